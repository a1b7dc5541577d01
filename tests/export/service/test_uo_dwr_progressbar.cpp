/*
 * Checks a progress control that keeps its own numbers and shows them through a QProgressBar
 * placed on the window. The fields hold what the caller set, even out of range, while the bar is
 * only given positions and ranges it can show. Setting a value or stepping first raises an event
 * with the old and new value and then moves the bar. The bar sits beside the hidden control, not
 * inside it, so its geometry and its lifetime have to follow the control explicitly, and the tests
 * cover both.
 */
#include "export/service/uo_dwr_progressbar.h"

#include <QImage>
#include <QPixmap>
#include <QProgressBar>
#include <QRect>
#include <gtest/gtest.h>

#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"

using namespace pb;

namespace
{

// Each measure is converted by itself, with separate scales for x and y, because PowerBuilder
// units differ in the two directions.
QRect pixelsOf(int x, int y, int width, int height)
{
    return QRect(xUnitsToPixels(x), yUnitsToPixels(y), xUnitsToPixels(width), yUnitsToPixels(height));
}

// Gives null when there is no window handle, so a test can assert on it before using the bar.
QProgressBar *shownBar(const uo_dwr_progressbar &uo)
{
    return uo.hhwnd() ? uo.hhwnd()->progressBar() : nullptr;
}

} // namespace

TEST(uo_dwr_progressbar, PutsTheBarOnItsWindowOverItsOwnRectangle)
{
    Window w;
    auto *uo = new uo_dwr_progressbar(&w, "uo_prog", 82, 84, 1710, 76);
    QProgressBar *bar = shownBar(*uo);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->parentWidget(), w.clientWidget());
    EXPECT_EQ(bar->geometry(), pixelsOf(82, 84, 1710, 76));
    // The user sees the bar only.
    EXPECT_FALSE(uo->Visible());
    // The window is not open yet, so isVisible() would be false for both widgets; isVisibleTo()
    // tells which of them would appear with it.
    EXPECT_FALSE(uo->widget()->isVisibleTo(w.widget()));
    EXPECT_TRUE(bar->isVisibleTo(w.widget()));
    // Nothing set yet.
    EXPECT_EQ(uo->value, 0);
    EXPECT_EQ(uo->minvalue, 0);
    EXPECT_EQ(uo->maxvalue, 0);
    EXPECT_EQ(uo->stepvalue, 0);
    EXPECT_EQ(bar->value(), bar->minimum());

    uo->setGeometry(100, 200, 800, 60);
    EXPECT_EQ(bar->geometry(), pixelsOf(100, 200, 800, 60));

    // On the open window the bar is on screen, the object is not.
    w.Resize(1883, 440);
    ASSERT_EQ(Open(&w), 1);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(uo->widget()->isVisible());
    uo->setrange(1, 100);
    uo->setvalue(40);
    const QImage shot = w.widget()->grab().toImage();
    // The filled part of the bar is drawn in another colour than its empty part.
    const QRect r = bar->geometry();
    const int midY = r.center().y();
    // At 40 in a range of 1 to 100 about 39 % is filled, so a point one fifth from the left lies
    // in the filled part and one a fifth from the right in the empty part.
    EXPECT_NE(shot.pixel(r.left() + r.width() / 5, midY), shot.pixel(r.right() - r.width() / 5, midY));
    // The variable holds the path the picture is written to; without it nothing is saved.
    if (qEnvironmentVariableIsSet("TALLYRA_SHOT"))
        shot.save(qEnvironmentVariable("TALLYRA_SHOT"));
    Close(&w);
}

TEST(uo_dwr_progressbar, TheBarShowsPositionsWithinItsRange)
{
    Window w;
    uo_dwr_progressbar uo(&w, "uo_prog");
    uo.setrange(1, 100);
    EXPECT_EQ(uo.minvalue, 1);
    EXPECT_EQ(uo.maxvalue, 100);
    struct Case {
        int32_t set;
        int shown;
    };
    // The order matters: QProgressBar ignores a value outside its range, so passing 0 on unclamped
    // right after 100 would leave the bar at 100 instead of 1.
    const Case cases[] = {{50, 50}, {1, 1}, {100, 100}, {0, 1}, {-3, 1}, {515, 100}, {75, 75}};
    for (const Case &c : cases) {
        uo.setvalue(c.set);
        EXPECT_EQ(uo.value, c.set);
        EXPECT_EQ(shownBar(uo)->value(), c.shown) << c.set;
    }
}

TEST(uo_dwr_progressbar, RaisesValueChangedBeforeEachMove)
{
    Window w;
    uo_dwr_progressbar uo(&w, "uo_prog");
    uo.setrange(1, 100);
    uo.setstep(10);
    QList<std::pair<long, long>> seen;
    int shownAtEvent = -1;
    // The handler reads the bar while the event runs, which shows whether the event comes before
    // the move.
    uo.setEvent("valuechanged", [&](const EventArgs &a) {
        seen.append({long(a.value(0).toLong()), long(a.value(1).toLong())});
        shownAtEvent = shownBar(uo)->value();
        return 0L;
    });
    const int before = shownBar(uo)->value();
    uo.setvalue(30);
    EXPECT_EQ(shownAtEvent, before); // the bar had not moved yet
    // Without this, a bar already at 30 would make the check above meaningless.
    EXPECT_NE(before, 30);
    uo.setvalue(30); // the same position is reported too
    uo.stepit();
    // The first pair starts at 0 because setting the range to 1 to 100 does not lift the value to
    // the minimum. The last is the step: 30 plus 10.
    const QList<std::pair<long, long>> expected{{0, 30}, {30, 30}, {30, 40}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(uo.value, 40);
    EXPECT_EQ(shownBar(uo)->value(), 40);
}

TEST(uo_dwr_progressbar, SteppingPastTheEndKeepsCounting)
{
    Window w;
    uo_dwr_progressbar uo(&w, "uo_prog");
    uo.setrange(1, 100);
    uo.setstep(40);
    EXPECT_EQ(uo.stepvalue, 40);
    uo.setvalue(90);
    uo.stepit();
    // 90 plus 40 is kept as 130; for the bar only a position within its range is required.
    EXPECT_EQ(uo.value, 130);
    const int shown = shownBar(uo)->value();
    EXPECT_GE(shown, 1);
    EXPECT_LE(shown, 100);
}

// Cut to sixteen bits, 70000 would arrive as 4464, and 35000 is already past the signed limit of
// 32767.
TEST(uo_dwr_progressbar, RangesBeyondSixteenBitsReachTheBarWhole)
{
    Window w;
    uo_dwr_progressbar uo(&w, "uo_prog");
    uo.setrange(0, 70000);
    EXPECT_EQ(shownBar(uo)->maximum(), 70000);
    uo.setvalue(35000);
    EXPECT_EQ(shownBar(uo)->value(), 35000);
}

TEST(uo_dwr_progressbar, AnEmptyOrReversedRangeLeavesTheBarAsItWas)
{
    Window w;
    uo_dwr_progressbar uo(&w, "uo_prog");
    uo.setrange(1, 100);
    // Qt would turn this into a range holding only 100, so the bar must not receive it; 60 can
    // then still be shown within 1 to 100.
    uo.setrange(100, 1);
    EXPECT_EQ(uo.minvalue, 100);
    EXPECT_EQ(uo.maxvalue, 1);
    EXPECT_EQ(shownBar(uo)->minimum(), 1);
    EXPECT_EQ(shownBar(uo)->maximum(), 100);
    uo.setvalue(60);
    EXPECT_EQ(shownBar(uo)->value(), 60);
}

// The bar's parent is the window's client area, so deleting the control does not remove it through
// Qt's ownership; the control has to do that and also leave the window's list of controls.
TEST(uo_dwr_progressbar, GoesWithItsBar)
{
    Window w;
    auto *uo = new uo_dwr_progressbar(&w, "uo_prog");
    QPointer<QProgressBar> bar = shownBar(*uo);
    ASSERT_TRUE(bar);
    delete uo;
    EXPECT_TRUE(bar.isNull());
    EXPECT_TRUE(w.clientWidget()->findChildren<QProgressBar *>().isEmpty());
    EXPECT_EQ(w.control("uo_prog"), nullptr);
}

TEST(uo_dwr_progressbar, AWindowClosingTakesBothAlong)
{
    // Declared outside the block so that it outlives the window; a QPointer turns null once its
    // object is destroyed.
    QPointer<QProgressBar> bar;
    {
        Window w;
        auto *uo = new uo_dwr_progressbar(&w, "uo_prog");
        bar = shownBar(*uo);
        ASSERT_TRUE(bar);
    }
    EXPECT_TRUE(bar.isNull());
}
