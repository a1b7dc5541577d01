#pragma once

#include <QPointer>

#include <cmath>
#include <cstdint>

namespace pb
{
class Window;
}

// How far an export has come, shared by the export service with its progress
// window and with the nested services that write report controls. The export
// is counted in three stages of percent points (analysis 5, rows 70, cells
// 25); each stage sets the units it counts in and how often it reports.
class n_dwr_progress
{
public:
    // The open progress window; null when none is open.
    QPointer<pb::Window> iw_progress;
    // Work units of the current stage (rows with nested reports weighted, or cells).
    int32_t il_progress_rown = 0;
    // Steps between two reports to the window.
    int32_t il_change_progress_each = 1;
    // Steps since the last report.
    int32_t il_cur_change_progress = 0;
    // Work units done in the current stage.
    int32_t il_progress_row = 0;
    // Percent points the current stage covers.
    int32_t il_percent_of_process = 100;
    // Percent points reached before the current stage began.
    int32_t il_percent_of_analyse = 0;
};

// Rounds to a whole number with halves away from zero (2.5 -> 3, -2.5 -> -3),
// as every share and estimate of the export's progress is rounded.
inline double roundHalfAway(double x)
{
    return std::round(x);
}

// A share rounded that way; 0 for an empty whole.
inline int32_t roundedShare(double part, double whole)
{
    return whole == 0 ? 0 : int32_t(roundHalfAway(part / whole));
}
