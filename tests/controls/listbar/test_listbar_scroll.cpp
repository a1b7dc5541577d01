/*
 * Tests how resting the mouse on an arrow scrolls the bar's buttons. The arrow takes the capture
 * and the bar starts a timer, whose ticks shift all the button outlines by the scroll speed until
 * the end is reached or the capture is lost. One test waits for the real timer; the others call
 * of_scrollstep themselves, which makes the number of steps exact. It returns 1 while the scroll
 * goes on and 0 once it has stopped. The outlines must have been laid out before a scroll begins,
 * which the fixture does without painting.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include <functional>

#include "platform/gdi/Window.h"
#include "tests/controls/listbar/ListbarFixture.h"
#include "tests/support/Wait.h"

using namespace listbar_test;
using Bar = u_cst_buttonlistbar;
using tallyra::test::waitFor;

namespace
{

class ListbarScroll : public ::testing::Test
{
protected:
    Dpi96 dpi;
    // Held by pointer so that a test can replace the bar for each case or destroy it in
    // mid-scroll.
    std::unique_ptr<Bar> bar = std::make_unique<Bar>(nullptr, barWidthUnits, barHeightUnits);
    int H = pb::yUnitsToPixels(barHeightUnits);

    void fill(int n)
    {
        bar->of_setsize(36);
        for (int i = 0; i < n; ++i)
            bar->of_additem(QStringLiteral("Module %1").arg(i + 1), QString());
        // Lays the buttons out at once, so that tops() has corners to read and the arrows show or
        // hide to suit the content.
        paintLayout();
    }
    // What a paint does with a pending layout.
    void paintLayout()
    {
        bar->of_updatepoints();
        bar->ib_dirty = false;
    }
    std::vector<qint32> tops() const
    {
        std::vector<qint32> v;
        for (const buttons &b : bar->ist_buttons)
            v.push_back(b.ast_point[0].py);
        return v;
    }
    // The pointer comes to rest on an arrow: the arrow takes the capture and starts the scroll.
    void restOn(u_cst_buttonlistbarscroll *arrow) { arrow->mousemove(0, 100, 10); }
    // Runs before the fixture's members are destroyed. The mouse capture is shared by the whole
    // process, so one left behind would carry over into the next test.
    void TearDown() override
    {
        QCoreApplication::sendPostedEvents();
        if (pb::GetCapture() != 0)
            pb::ReleaseCapture();
    }
};

} // namespace

TEST_F(ListbarScroll, TheStepComesFromATimerOfAboutTwentyFiveMilliseconds)
{
    EXPECT_GE(Bar::scrollinterval, 20);
    EXPECT_LE(Bar::scrollinterval, 30);
    fill(8);
    ASSERT_TRUE(bar->uo_scrolldown->Visible());
    const std::vector<qint32> before = tops();
    restOn(bar->uo_scrolldown);
    EXPECT_TRUE(bar->uo_scrolldown->of_ismousecaptured());
    EXPECT_TRUE(bar->of_isscrolling()) << "resting on the arrow starts the timer";
    // No events have been processed since the mouse move, so the timer has had no chance to tick.
    EXPECT_EQ(tops(), before) << "nothing moves before the first tick";
}

TEST_F(ListbarScroll, TheTimerDrivesTheStepsToTheEnd)
{
    fill(8);
    restOn(bar->uo_scrolldown);
    // The timer's ticks drive the scroll, which ends by itself.
    ASSERT_TRUE(waitFor([&] { return !bar->of_isscrolling(); }, "the scroll to end by itself"));
    EXPECT_FALSE(bar->uo_scrolldown->Visible());
    EXPECT_TRUE(bar->uo_scrollup->Visible());
    EXPECT_LE(pb::yPixelsToUnits(bar->ist_buttons.last().ast_point[3].py), barHeightUnits);
}

TEST_F(ListbarScroll, ScrollingDownMovesEveryOutlineUntilTheLastButtonFits)
{
    const struct {
        qint32 speed;
    } cases[] = {{10}, {25}};
    for (const auto &c : cases) {
        bar = std::make_unique<Bar>(nullptr, barWidthUnits, barHeightUnits);
        fill(8);
        bar->of_setscrollspeed(c.speed);
        restOn(bar->uo_scrolldown);
        int steps = 0;
        std::vector<qint32> before = tops();
        // The call that returns 0 moves nothing, so "before" still holds the final positions when
        // they are compared after the loop.
        while (bar->of_scrollstep() == 1) {
            ++steps;
            const std::vector<qint32> after = tops();
            for (size_t i = 0; i < after.size(); ++i)
                ASSERT_EQ(after[i], before[i] - c.speed) << "step " << steps;
            before = after;
            EXPECT_FALSE(bar->ib_dirty);
            if (steps == 1) {
                EXPECT_TRUE(bar->uo_scrollup->Visible()) << "the upper arrow shows after the first step";
            }
            // Makes a scroll that never ends fail instead of hanging the run.
            ASSERT_LT(steps, 200);
        }
        EXPECT_FALSE(bar->of_isscrolling());
        EXPECT_FALSE(bar->uo_scrolldown->Visible()) << "the end hides the lower arrow";
        const qint32 bottom = bar->ist_buttons.last().ast_point[3].py;
        EXPECT_LE(pb::yPixelsToUnits(bottom), barHeightUnits) << c.speed;
        // Shows that the scroll did not go a step too far: at speed 25 the last button ends within
        // 25 pixels of the bottom edge.
        EXPECT_GT(bottom + c.speed, H - 1) << "less than one step above the bottom edge";
        EXPECT_EQ(bar->of_scrollstep(), 0);
        EXPECT_EQ(tops(), before) << "a stopped scroll moves nothing";
    }
}

TEST_F(ListbarScroll, LeavingTheArrowStopsTheScroll)
{
    fill(8);
    restOn(bar->uo_scrolldown);
    ASSERT_EQ(bar->of_scrollstep(), 1);
    ASSERT_EQ(bar->of_scrollstep(), 1);
    const std::vector<qint32> moved = tops();
    bar->uo_scrolldown->mousemove(0, -1, 5); // seen outside the arrow
    EXPECT_FALSE(bar->uo_scrolldown->of_ismousecaptured());
    // No posted events have been delivered since the arrow was left, so the stop does not wait for
    // its mouseleave.
    EXPECT_EQ(bar->of_scrollstep(), 0);
    EXPECT_EQ(tops(), moved) << "the buttons stay scrolled";
    EXPECT_TRUE(bar->uo_scrollup->Visible());
    EXPECT_TRUE(bar->uo_scrolldown->Visible());
}

TEST_F(ListbarScroll, ScrollingBackUpEndsAtTheRestingLayout)
{
    fill(8);
    restOn(bar->uo_scrolldown);
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(bar->of_scrollstep(), 1);
    bar->uo_scrolldown->mousemove(0, -1, -1);
    // Delivers the lower arrow's mouseleave before the upper arrow takes over.
    QCoreApplication::sendPostedEvents();
    restOn(bar->uo_scrollup);
    ASSERT_TRUE(bar->of_isscrolling());
    int steps = 0;
    while (bar->of_scrollstep() == 1 && steps < 200)
        ++steps;
    // Five steps down need five steps back; the sixth call finds the top reached and returns 0.
    EXPECT_EQ(steps, 5);
    // The resting offset is in units: 20 units are 5 pixels at 96 dpi, where the first button has
    // to be again.
    EXPECT_EQ(bar->il_y, 20);
    EXPECT_FALSE(bar->uo_scrollup->Visible());
    EXPECT_FALSE(bar->uo_scrollup->of_ismousecaptured()) << "hiding the arrow gave its capture back";
    EXPECT_TRUE(bar->uo_scrolldown->Visible());
    EXPECT_EQ(tops()[0], pb::yUnitsToPixels(20));
}

TEST_F(ListbarScroll, ArrowsInABarWhoseButtonsFit)
{
    fill(2);
    EXPECT_FALSE(bar->uo_scrolldown->Visible());
    EXPECT_FALSE(bar->uo_scrollup->Visible());
}

TEST_F(ListbarScroll, NoButtonsStopsAtOnce)
{
    // A bar without buttons has nothing to scroll, so the test shows the arrow itself.
    bar->uo_scrolldown->Show();
    restOn(bar->uo_scrolldown);
    ASSERT_TRUE(bar->of_isscrolling());
    EXPECT_EQ(bar->of_scrollstep(), 0);
    EXPECT_FALSE(bar->of_isscrolling());
    EXPECT_FALSE(bar->uo_scrolldown->Visible());
}

TEST_F(ListbarScroll, ButtonsChangedDuringAScrollStopIt)
{
    const struct {
        const char *what;
        std::function<void(Bar &)> change;
        // Whether a layout is still pending after the change. Removing all the buttons leaves
        // nothing to lay out.
        bool layoutDue;
    } cases[] = {
        {"a button added", [](Bar &b) { b.of_additem(QStringLiteral("late"), QString()); }, true},
        {"all removed", [](Bar &b) { b.of_reset(); }, false},
        {"a caption changed", [](Bar &b) { b.of_settext(1, QStringLiteral("renamed")); }, true},
    };
    for (const auto &c : cases) {
        bar = std::make_unique<Bar>(nullptr, barWidthUnits, barHeightUnits);
        fill(8);
        restOn(bar->uo_scrolldown);
        ASSERT_EQ(bar->of_scrollstep(), 1);
        c.change(*bar);
        EXPECT_EQ(bar->of_scrollstep(), 0) << c.what;
        EXPECT_FALSE(bar->of_isscrolling()) << c.what;
        // The stopped step must not clear the flag, or the next paint would skip the layout that
        // the changed buttons need.
        EXPECT_EQ(bar->ib_dirty, c.layoutDue) << c.what << ": the new layout is still due";
    }
}

TEST_F(ListbarScroll, ABarDestroyedWhileScrollingTakesItsScrollWithIt)
{
    fill(8);
    restOn(bar->uo_scrolldown);
    ASSERT_TRUE(bar->of_isscrolling());
    // A QPointer turns null when its object is destroyed, so it can be asked about the bar
    // afterwards.
    QPointer<Bar> watch(bar.get());
    bar.reset();
    EXPECT_TRUE(watch.isNull());
    QCoreApplication::sendPostedEvents(); // the arrow's posted events die with it
    QCoreApplication::processEvents();
    EXPECT_EQ(pb::GetCapture(), 0u) << "the arrow gave its capture back";
}

TEST_F(ListbarScroll, ZeroAndNegativeSpeeds)
{
    fill(8);
    EXPECT_EQ(bar->of_setscrollspeed(0), 1);
    restOn(bar->uo_scrolldown);
    const std::vector<qint32> start = tops();
    // A step of zero pixels still counts as a step, so this scroll never reaches an end and the
    // loop needs a fixed count.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bar->of_scrollstep(), 1);
    EXPECT_EQ(tops(), start);
    bar->of_setscrollspeed(-10);
    bar->of_scrollstep();
    // A step subtracts the speed, and subtracting -10 moves the buttons down by 10.
    EXPECT_EQ(tops()[0], start[0] + 10) << "a negative step moves the other way";
}
