#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <optional>

#include "export/service/uo_dwr_progressbar.h"
#include "export/util/n_dwr_datetime.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Window.h"

// The export's progress window: a bar, the time left and Cancel. Opened
// modally with the export service as its parameter; as it opens it posts the
// work ("ue_process_work") to the service, which runs the rows inside the
// window's modal loop and reports each percentage through "ue_show_progress".
// Cancel (also Enter) triggers "ue_cancel" on the service and closes the
// window. The service is reached only through those events, by name.
//
// Events by name: "ue_show_progress" (integer percentage), answers 1.
class w_n_dwr_service_progress : public pb::Window
{
    Q_OBJECT
public:
    w_n_dwr_service_progress();
    ~w_n_dwr_service_progress() override;

    pb::StaticText *st_title;
    pb::StaticText *st_remain;
    pb::CommandButton *cb_cancel;
    uo_dwr_progressbar *uo_prog;

    // The export service that opened the window.
    QPointer<pb::PowerObject> parm;
    // When the window opened, and when the time left was last looked at.
    QDateTime idt_start;
    QDateTime idt_last;
    n_dwr_datetime invo_dt_srv;

    // One progress report: moves the bar and, at most every six seconds,
    // renews the time left. What the bar and the estimate see is held to
    // 0..100, whatever the caller computed. Answers 1.
    int ue_show_progress(int32_t ai_progress);

    // The time-left text for an estimate in seconds, stepped to 5 seconds:
    // "3 Minutes 45 Seconds Remaining"; "" when nothing is left.
    static QString of_remaining_text(int32_t al_remaining);
    // The estimate in seconds from the seconds elapsed and the percentage
    // reached; null when there is none yet (3 seconds or less, or no progress).
    static std::optional<int32_t> of_estimate(std::optional<int32_t> al_elapsed, int32_t ai_progress);

private:
    void ue_open();
    void cancelClicked();
    // Runs the service's work and closes the window if the work left it open,
    // so that no exit of the work leaves the modal window waiting.
    void runWork();
};
