#pragma once

#include <functional>

// The seams through which tests steer the export's helpers. The program itself
// never calls them.

// Replaces the pause of every wait of n_dwr_datetime (tests, which hold the
// clock still and move it on in the pause), given the milliseconds to pause
// for at most; an empty one returns to n_dwr_datetime::pauseInEventLoop.
void setWaitPauseForTesting(std::function<void(int milliseconds)> pause);
