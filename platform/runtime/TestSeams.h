#pragma once

#include <QDateTime>

// The seams through which tests hold the run time still: the screen's dpi and
// the clock. The program itself never calls them.
namespace pb
{

// Forces the logical dpi that units convert with; 0 or less returns to the
// screen's.
void setLogicalDpiForTesting(double dpi);

// Fixes the clock that Today/Now/TodayNow read (tests of date-dependent
// texts); an invalid date-time returns to the system clock.
void setNowForTesting(const QDateTime &now);

} // namespace pb
