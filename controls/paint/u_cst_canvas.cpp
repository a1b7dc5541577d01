#include "controls/paint/u_cst_canvas.h"
