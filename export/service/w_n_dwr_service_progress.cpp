#include "export/service/w_n_dwr_service_progress.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "export/service/n_dwr_progress.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/Environment.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Units.h"

#include <algorithm>
#include <cmath>

namespace
{

const qint64 kWindowText = 33554432;
const qint64 kButtonFace = 67108864;

// The time left is looked at only when more than this many seconds have
// passed since the last look, however often the service reports.
const int32_t kRefreshSeconds = 5;

pb::StaticText *progressText(w_n_dwr_service_progress *w, const QString &name, int x, int y, int width,
                             int height)
{
    auto *t = new pb::StaticText(w, name);
    t->setGeometry(x, y, width, height);
    t->setFont(QStringLiteral("MS Sans Serif"), 8, 400);
    t->setTextColor(kWindowText);
    t->setBackColor(kButtonFace);
    t->setEnabled(false);
    return t;
}

} // namespace

w_n_dwr_service_progress::w_n_dwr_service_progress()
{
    setResponseFrame(QStringLiteral("w_n_dwr_service_progress"), QString(), 79741120);
    // No control menu: the only way out is Cancel (or the end of the work).
    setControlMenu(false);
    // The open event centres the window itself; without a screen it stays
    // at its design place.
    setCenter(false);
    Move(1056, 484);
    Resize(1883, 440);

    st_title = progressText(this, QStringLiteral("st_title"), 82, 4, 1701, 76);
    st_remain = progressText(this, QStringLiteral("st_remain"), 82, 160, 1303, 76);

    cb_cancel = new pb::CommandButton(this, QStringLiteral("cb_cancel"));
    cb_cancel->setGeometry(1399, 184, 393, 108);
    cb_cancel->setFont(QStringLiteral("MS Sans Serif"), 8, 400);
    cb_cancel->setTabOrder(20);
    cb_cancel->setDefault(true);
    cb_cancel->setText(QStringLiteral("Cancel"));
    cb_cancel->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        cancelClicked();
        return 0L;
    });

    uo_prog = new uo_dwr_progressbar(this, QStringLiteral("uo_prog"), 82, 84, 1710, 76);
    uo_prog->setTabOrder(10);
    uo_prog->BringToTop();

    setEvent(QStringLiteral("open"), [this](const pb::EventArgs &) {
        ue_open();
        return 0L;
    });
    setEvent(QStringLiteral("ue_show_progress"), [this](const pb::EventArgs &args) {
        return long(ue_show_progress(args.isEmpty() ? 0 : int32_t(args.first().toLong())));
    });
}

w_n_dwr_service_progress::~w_n_dwr_service_progress() = default;

void w_n_dwr_service_progress::ue_open()
{
    parm = qobject_cast<pb::PowerObject *>(pb::Message().PowerObjectParm.data());
    setTitle(QStringLiteral("Save as Excel"));

    pb::Environment env;
    if (pb::GetEnvironment(env) != 1)
        return;
    Move(int((pb::xPixelsToUnits(env.ScreenWidth) - Width()) / 2),
         int((pb::yPixelsToUnits(env.ScreenHeight) - Height()) / 2));
    uo_prog->setrange(1, 100);
    idt_start = pb::TodayNow();
    idt_last = idt_start;
    // The work starts once the window shows and its modal loop runs.
    QTimer::singleShot(0, this, [this] { runWork(); });
}

void w_n_dwr_service_progress::runWork()
{
    QPointer<w_n_dwr_service_progress> self(this);
    ib_working = true;
    if (parm)
        parm->TriggerEvent(QStringLiteral("ue_process_work"));
    if (self)
        ib_working = false;
    // The work closes the window when it ends; whatever way it ended, the
    // modal window must not stay behind waiting for a click.
    if (self && pb::IsValid(self))
        pb::Close(self);
}

void w_n_dwr_service_progress::cancelClicked()
{
    if (parm)
        parm->TriggerEvent(QStringLiteral("ue_cancel"));
    pb::Close(this);
}

bool w_n_dwr_service_progress::eventFilter(QObject *watched, QEvent *event)
{
    // Close() only hides the widget; a close event comes from the window
    // manager (or the widget's own close()), never from the work or Cancel.
    if (watched == widget() && event->type() == QEvent::Close && ib_working && parm)
        parm->TriggerEvent(QStringLiteral("ue_cancel"));
    return pb::Window::eventFilter(watched, event);
}

std::optional<int32_t> w_n_dwr_service_progress::of_estimate(std::optional<int32_t> al_elapsed,
                                                             int32_t ai_progress)
{
    if (!al_elapsed || *al_elapsed <= 3 || ai_progress <= 0)
        return std::nullopt;
    const int32_t elapsed = *al_elapsed;
    // The product is taken in 32 bits, as the counters are.
    const int32_t hundredfold = int32_t(uint32_t(elapsed) * 100u);
    double remaining = double(hundredfold) / ai_progress - elapsed;
    remaining = roundHalfAway(remaining);
    // The estimate moves in steps of 5 seconds.
    return int32_t(roundHalfAway(remaining / 5) * 5);
}

QString w_n_dwr_service_progress::of_remaining_text(int32_t al_remaining)
{
    const int32_t seconds = al_remaining % 60;
    const int32_t totalMinutes = al_remaining / 60;
    const int32_t minutes = totalMinutes % 60;
    const int32_t hours = totalMinutes / 60;

    QString text;
    if (hours == 1)
        text += QString::number(hours) + QStringLiteral(" Hour ");
    else if (hours > 1)
        text += QString::number(hours) + QStringLiteral(" Hours ");
    if (minutes == 1)
        text += QString::number(minutes) + QStringLiteral(" Minute ");
    else if (minutes > 1 || hours > 0)
        text += QString::number(minutes) + QStringLiteral(" Minutes ");
    if (seconds == 1)
        text += QString::number(seconds) + QStringLiteral(" Second ");
    else if (seconds > 1 || hours > 0 || minutes > 0)
        text += QString::number(seconds) + QStringLiteral(" Seconds ");
    if (!text.isEmpty())
        text += QStringLiteral("Remaining");
    return text;
}

int w_n_dwr_service_progress::ue_show_progress(int32_t ai_progress)
{
    // A stage that overcounts (or a report before any work) must not push
    // the bar or the estimate past its ends.
    const int32_t progress = std::clamp(ai_progress, 0, 100);
    const QDateTime now = pb::TodayNow();
    const std::optional<int32_t> sinceLast = invo_dt_srv.of_secondsafter(idt_last, now);
    if (sinceLast && *sinceLast > kRefreshSeconds) {
        idt_last = now;
        const std::optional<int32_t> remaining =
            of_estimate(invo_dt_srv.of_secondsafter(idt_start, now), progress);
        if (remaining)
            st_remain->setText(of_remaining_text(*remaining));
    }
    uo_prog->setvalue(progress);
    return 1;
}
