#include "export/service/w_n_dwr_service_progress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/runtime/Builtins.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Yield.h"
#include "tests/support/FixedClock.h"

using tallyra::test::FixedClock;

namespace
{

// Stands for the export service: the window reaches it only through its two
// events. `work` runs as the posted work, inside the window's modal loop.
class FakeService : public pb::PowerObject
{
public:
    FakeService()
    {
        setEvent(QStringLiteral("ue_process_work"), [this](const pb::EventArgs &) {
            ++worked;
            if (work)
                work();
            return 0L;
        });
        setEvent(QStringLiteral("ue_cancel"), [this](const pb::EventArgs &) {
            ++cancelled;
            windowOpenAtCancel = window && pb::IsValid(window);
            return 0L;
        });
    }
    std::function<void()> work;
    w_n_dwr_service_progress *window = nullptr;
    int worked = 0;
    int cancelled = 0;
    bool windowOpenAtCancel = false;
};

const QDateTime kStart(QDate(2024, 3, 1), QTime(10, 0, 0));

void setClock(int secondsAfterStart)
{
    pb::setNowForTesting(kStart.addSecs(secondsAfterStart));
}

void pressKey(pb::Window &w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w.widget(), &press);
}

} // namespace

TEST(w_n_dwr_service_progress, RunsTheWorkInsideItsModalLoopAndShowsTheTimeLeft)
{
    FixedClock clock(kStart);
    FakeService service;
    w_n_dwr_service_progress w;
    service.window = &w;
    QStringList seen;
    service.work = [&] {
        // The window is on screen while the work runs.
        EXPECT_TRUE(pb::IsValid(&w));
        EXPECT_TRUE(w.widget()->isVisible());
        EXPECT_EQ(w.Title(), QStringLiteral("Save as Excel"));
        EXPECT_EQ(w.parm, &service);
        EXPECT_EQ(w.uo_prog->minvalue, 1);
        EXPECT_EQ(w.uo_prog->maxvalue, 100);
        EXPECT_EQ(w.st_remain->Text(), QString());

        // Within the first six seconds only the bar moves.
        setClock(5);
        EXPECT_EQ(w.TriggerEvent(QStringLiteral("ue_show_progress"), {2L}), 1);
        EXPECT_EQ(w.uo_prog->value, 2);
        seen << w.st_remain->Text();
        // 7 s at 3 %: 226.33 s, stepped to 225.
        setClock(7);
        w.ue_show_progress(3);
        seen << w.st_remain->Text();
        // 2 s after the last look: the bar moves, the text stays.
        setClock(9);
        w.ue_show_progress(50);
        EXPECT_EQ(w.uo_prog->value, 50);
        seen << w.st_remain->Text();
        // 14 s at 50 %: 14 s left, stepped to 15.
        setClock(14);
        w.ue_show_progress(50);
        seen << w.st_remain->Text();
        // Done: nothing left, the text clears.
        setClock(21);
        w.ue_show_progress(100);
        seen << w.st_remain->Text();

        // The bar the user sees follows, and is painted while the work runs.
        pb::Yield();
        QProgressBar *bar = w.uo_prog->hhwnd()->progressBar();
        EXPECT_EQ(bar->value(), 100);
        EXPECT_TRUE(bar->isVisible());
        // The work ends without closing the window.
    };
    ASSERT_EQ(pb::OpenWithParm(&w, &service), 1);
    EXPECT_EQ(service.worked, 1);
    EXPECT_EQ(seen, QStringList({QString(), QStringLiteral("3 Minutes 45 Seconds Remaining"),
                                 QStringLiteral("3 Minutes 45 Seconds Remaining"),
                                 QStringLiteral("15 Seconds Remaining"), QString()}));
    // Whatever way the work ended, the modal window did not stay behind.
    EXPECT_FALSE(pb::IsValid(&w));
    EXPECT_EQ(service.cancelled, 0);
}

TEST(w_n_dwr_service_progress, HasItsLayoutAndNoWayOutButCancel)
{
    FakeService service;
    w_n_dwr_service_progress w;
    service.work = [&] {
        EXPECT_EQ(w.Width(), 1883);
        EXPECT_EQ(w.Height(), 440);
        const QList<pb::Control *> &controls = w.controls();
        QStringList names;
        for (pb::Control *c : controls)
            names << c->ClassName();
        EXPECT_EQ(names, QStringList({"st_title", "st_remain", "cb_cancel", "uo_prog", "uo_prog_bar"}));
        EXPECT_EQ(w.cb_cancel->Text(), QStringLiteral("Cancel"));
        EXPECT_EQ(w.defaultButton(), w.cb_cancel);
        EXPECT_EQ(w.uo_prog->X(), 82);
        EXPECT_EQ(w.uo_prog->Y(), 84);
        EXPECT_EQ(w.uo_prog->Width(), 1710);
        EXPECT_EQ(w.uo_prog->Height(), 76);
        EXPECT_EQ(w.st_remain->Y(), 160);
        EXPECT_EQ(w.cb_cancel->X(), 1399);
        // No close box: the window manager cannot end the export behind its back.
        EXPECT_FALSE(w.widget()->windowFlags() & Qt::WindowCloseButtonHint);
        pb::Close(&w);
    };
    pb::OpenWithParm(&w, &service);
    EXPECT_EQ(service.worked, 1);
}

TEST(w_n_dwr_service_progress, HoldsWhatItShowsBetweenNoneAndAll)
{
    const struct {
        int reported, shown;
    } cases[] = {{515, 100}, {101, 100}, {100, 100}, {42, 42}, {0, 0}, {-3, 0}};
    FixedClock clock(kStart);
    FakeService service;
    w_n_dwr_service_progress w;
    QList<int> shown;
    QStringList texts;
    service.work = [&] {
        int second = 0;
        for (const auto &c : cases) {
            // Every report is also a look at the time left.
            second += 10;
            setClock(second);
            w.ue_show_progress(c.reported);
            shown << w.uo_prog->value;
            texts << w.st_remain->Text();
        }
    };
    pb::OpenWithParm(&w, &service);
    ASSERT_EQ(shown.size(), int(std::size(cases)));
    for (int i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(cases[i].reported);
        EXPECT_EQ(shown[i], cases[i].shown);
    }
    // An overcounted stage never claims that time is left or negative.
    EXPECT_EQ(texts[0], QString());
    EXPECT_EQ(texts[1], QString());
}

TEST(w_n_dwr_service_progress, CancelReachesTheServiceAndClosesTheWindowDuringTheWork)
{
    enum class Way { Click, Enter, CloseBox };
    for (const Way way : {Way::Click, Way::Enter, Way::CloseBox}) {
        SCOPED_TRACE(way == Way::Click ? "click" : way == Way::Enter ? "Enter" : "the window manager's close");
        FakeService service;
        w_n_dwr_service_progress w;
        service.window = &w;
        int rowsAfterCancel = -1;
        service.work = [&] {
            // The user acts while the rows are written; the rows let events
            // through between them and stop once cancelled.
            QTimer::singleShot(0, w.widget(), [&] {
                if (way == Way::Enter)
                    pressKey(w, Qt::Key_Return);
                else if (way == Way::Click)
                    w.cb_cancel->button()->click();
                else
                    w.widget()->close();
            });
            for (int row = 0; row < 1000; ++row) {
                pb::Yield();
                if (service.cancelled) {
                    rowsAfterCancel = row;
                    break;
                }
            }
        };
        pb::OpenWithParm(&w, &service);
        EXPECT_EQ(service.cancelled, 1);
        // The service is told before the window goes.
        EXPECT_TRUE(service.windowOpenAtCancel);
        EXPECT_GE(rowsAfterCancel, 0);
        EXPECT_LT(rowsAfterCancel, 1000);
        EXPECT_FALSE(pb::IsValid(&w));
    }
}

TEST(w_n_dwr_service_progress, EstimatesInStepsOfFiveSeconds)
{
    const struct {
        std::optional<int32_t> elapsed;
        int32_t progress;
        std::optional<int32_t> remaining;
    } cases[] = {
        {7, 3, 225},           // 226.33 -> 226 -> 225
        {30, 20, 120},         // 2 minutes
        {10, 100, 0},          // done
        {5, 99, 0},            // 0.05 s
        {4, 1, 395},           // 396 -> 395
        {13, 50, 15},          // 13 -> 15 (2.6 steps round up)
        {3, 50, std::nullopt}, // too early to say
        {10, 0, std::nullopt}, // nothing done yet
        {std::nullopt, 5, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.elapsed.value_or(-1) << " s at " << c.progress << " %");
        EXPECT_EQ(w_n_dwr_service_progress::of_estimate(c.elapsed, c.progress), c.remaining);
    }
}

TEST(w_n_dwr_service_progress, WritesTheTimeLeftInHoursMinutesAndSeconds)
{
    const struct {
        int32_t seconds;
        const char *text;
    } cases[] = {
        {225, "3 Minutes 45 Seconds Remaining"},
        {120, "2 Minutes 0 Seconds Remaining"},
        {60, "1 Minute 0 Seconds Remaining"},
        {65, "1 Minute 5 Seconds Remaining"},
        {3600, "1 Hour 0 Minutes 0 Seconds Remaining"},
        {7200, "2 Hours 0 Minutes 0 Seconds Remaining"},
        {3661, "1 Hour 1 Minute 1 Second Remaining"},
        {1, "1 Second Remaining"},
        {45, "45 Seconds Remaining"},
        {0, ""},
        {-60, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(w_n_dwr_service_progress::of_remaining_text(c.seconds), QString::fromUtf8(c.text));
    }
}
