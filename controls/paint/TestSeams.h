#pragma once

#include "controls/paint/n_cst_theme.h"

// The seams through which tests steer the painting helpers. The program itself
// never calls them.

// The environment that new n_cst_theme instances read in place of this
// platform's; nullptr returns to it.
void setThemeEnvironmentForTesting(const n_cst_theme::Environment *env);
