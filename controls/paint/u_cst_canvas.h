#pragma once

#include "controls/paint/u_canvas.h"

// Base of the owner-drawn controls; adds nothing to the canvas.
class u_cst_canvas : public u_canvas
{
    Q_OBJECT
public:
    explicit u_cst_canvas(QWidget *parent = nullptr) : u_canvas(parent) {}
};
