/*
 * Drives a strip with pointer moves, presses and releases and checks the clicks, hover state,
 * mouse capture and tooltips that result. A move sets il_index to the item under the pointer, a
 * press remembers an item, and a release on that same item makes the click. The strip captures the
 * mouse while the pointer is over it, so it learns of a departure from its own moves rather than
 * from a leave event. Many checks therefore depend on the exact order of the steps, and on whether
 * a move carries the left button.
 */
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QLabel>

#include "ToolbarFixture.h"

using S = u_cst_toolbarstrip;

namespace
{

// Three picture items at x 2-24, 26-48, 50-72 (pixels); the row is y 3-24.
struct Strip : ToolbarFixture {
    Strip()
    {
        const QString pic = picture("p.png");
        strip->of_additem("A", pic, "tip A");
        strip->of_additem("B", pic, "tip B");
        // A tip of blanks only, which the hover test needs to show that such a tip does not
        // replace the one before it.
        strip->of_additem("C", pic, "  ");
    }
};

// Move steps carry no button and Drag steps hold the left one; the strip treats them differently,
// because a move without a button ends a press.
enum Step {
    MoveA,
    MoveB,
    MoveEmpty,
    MoveOut,
    DragA,
    DragB,
    DragOut,
    DragEmpty,
    PressA,
    PressB,
    PressEmpty,
    PressOut,
    ReleaseA,
    ReleaseB,
    ReleaseOut,
    ReleaseEmpty,
    Settle
};

// Plays the steps in order. Points are in pixels on the default strip of 109 x 26: A and B are hit
// near their centres, and x 90 lies past C's end at 72 but still on the strip.
void run(Strip &s, std::initializer_list<Step> steps)
{
    for (Step st : steps) {
        switch (st) {
        case MoveA:
            s.move(13, 13);
            break;
        case MoveB:
            s.move(37, 13);
            break;
        case MoveEmpty:
            s.move(90, 13);
            break;
        case MoveOut:
            s.move(200, 13);
            break;
        case DragA:
            s.move(13, 13, Qt::LeftButton);
            break;
        case DragB:
            s.move(37, 13, Qt::LeftButton);
            break;
        case DragOut:
            // Leaves through the bottom edge, at A's own x, so a check on x alone would still take
            // the pointer to be on A.
            s.move(13, 60, Qt::LeftButton);
            break;
        case DragEmpty:
            s.move(90, 13, Qt::LeftButton);
            break;
        case PressA:
            s.press(13, 13);
            break;
        case PressB:
            s.press(37, 13);
            break;
        case PressEmpty:
            s.press(90, 13);
            break;
        case PressOut:
            s.press(200, 13);
            break;
        case ReleaseA:
            s.release(13, 13);
            break;
        case ReleaseB:
            s.release(37, 13);
            break;
        case ReleaseOut:
            s.release(13, 60);
            break;
        case ReleaseEmpty:
            s.release(90, 13);
            break;
        case Settle:
            // Lets queued events run, for results that arrive only after the move itself has
            // returned.
            QCoreApplication::processEvents();
            break;
        }
    }
}

} // namespace

TEST(ToolbarMouse, ClickRules)
{
    const struct {
        const char *what;
        // An initializer_list does not own its steps. They live as long as this table because they
        // are written in its declaration; a list copied out of it must not outlive it.
        std::initializer_list<Step> steps;
        QStringList clicks;
    } cases[] = {
        {"press and release on A", {MoveA, PressA, ReleaseA}, {"A"}},
        {"press without a move first", {PressB, ReleaseB}, {"B"}},
        {"press A, release on B", {MoveA, PressA, DragB, ReleaseB}, {}},
        {"leave and come back", {MoveA, PressA, DragOut, DragA, ReleaseA}, {"A"}},
        {"release outside", {MoveA, PressA, DragOut, ReleaseOut}, {}},
        {"press on empty area, release on A", {MoveEmpty, PressEmpty, DragA, ReleaseA}, {}},
        {"two clicks", {MoveA, PressA, ReleaseA, MoveB, PressB, ReleaseB}, {"A", "B"}},
        {"press outside, release on A", {PressOut, DragA, ReleaseA}, {}},
    };
    for (const auto &c : cases) {
        Strip s;
        run(s, c.steps);
        EXPECT_EQ(s.clicks, c.clicks) << c.what;
        // Both press flags must be down after every case, including those that end without a
        // click, or the next release could count as one.
        EXPECT_FALSE(s.strip->ib_mousedown) << c.what;
        EXPECT_FALSE(s.strip->ib_selected) << c.what;
    }
}

TEST(ToolbarMouse, PressedLookFollowsThePointer)
{
    Strip s;
    run(s, {MoveA, PressA});
    const qint32 pressed = S::colorOf(S::classic, "SELECTED1"), hover = S::colorOf(S::classic, "HIGHLIGHT1");
    EXPECT_EQ(s.item(1).backcolor1, pressed);
    run(s, {DragB});
    // While the button is held, A keeps the hover colour even with the pointer on B, and B gets no
    // look at all: the press still belongs to A.
    EXPECT_EQ(s.item(1).backcolor1, hover);
    EXPECT_EQ(s.item(2).backcolor1, -1);
    run(s, {DragOut});
    EXPECT_TRUE(s.strip->ib_mouseleave);
    EXPECT_EQ(s.item(1).backcolor1, hover);
    run(s, {DragA});
    EXPECT_EQ(s.item(1).backcolor1, pressed);
}

TEST(ToolbarMouse, ReleaseTheStripNeverSawLeavesNoPressBehind)
{
    Strip s;
    run(s, {MoveA, PressA, DragOut});
    // The button came up somewhere else; the next move carries no button.
    s.move(37, 13);
    // A move without a button proves that the press is over, so it clears the flags and hovering
    // starts afresh on B.
    EXPECT_FALSE(s.strip->ib_mousedown);
    EXPECT_FALSE(s.strip->ib_selected);
    EXPECT_EQ(s.strip->il_index, 2);
    EXPECT_EQ(s.item(2).backcolor1, S::colorOf(S::classic, "HIGHLIGHT1"));
    EXPECT_EQ(s.item(1).backcolor1, -1);
    // B is hovered but was never pressed, so this release makes no click.
    run(s, {ReleaseB});
    EXPECT_TRUE(s.clicks.isEmpty());
}

TEST(ToolbarMouse, HoverSetsTipsAndLeavingClearsIt)
{
    Strip s;
    QStringList entered;
    // Records the tip passed with each enter event, which shows both how often the event is raised
    // and for which item.
    s.strip->events().setEvent("ue_mouseenter", [&](const pb::EventArgs &a) {
        entered << a.value(0).toString();
        return 0L;
    });
    // The second move on A stays within the same item and raises no event, so three moves give two
    // entries.
    run(s, {MoveA, MoveA, MoveB});
    EXPECT_EQ(entered, QStringList({"tip A", "tip B"}));
    EXPECT_TRUE(s.strip->of_ismousecaptured());
    EXPECT_EQ(s.strip->inv_tooltip.tipAt(s.strip, QPoint(5, 5)), "tip B");
    run(s, {MoveEmpty});
    // -1 means on the strip but on no item; once the pointer has left and pending events have run,
    // the value is 0 instead, as checked at the end.
    EXPECT_EQ(s.strip->il_index, -1);
    EXPECT_TRUE(s.strip->inv_tooltip.tipAt(s.strip, QPoint(5, 5)).isEmpty());
    // A blank tip leaves the tooltip as it was.
    run(s, {MoveA});
    s.move(61, 13);
    // The event is still raised for C with its blank tip; only the tooltip text is left alone.
    EXPECT_EQ(entered.last(), "  ");
    EXPECT_EQ(s.strip->inv_tooltip.tipAt(s.strip, QPoint(5, 5)), "tip A");
    run(s, {MoveOut});
    EXPECT_FALSE(s.strip->of_ismousecaptured());
    run(s, {Settle});
    EXPECT_EQ(s.strip->il_index, 0);
}

TEST(ToolbarMouse, ChevronBandIsOutsideOnlyWhileTheChevronShows)
{
    ToolbarFixture f;
    const QString pic = f.picture("p.png");
    f.strip->of_additem("R", pic, S::right); // x 85-107, partly in the band from 96 on
    ASSERT_TRUE(f.strip->uo_toolbarchevron->isHidden());
    f.move(100, 13);
    EXPECT_EQ(f.strip->il_index, 1);
    f.press(100, 13);
    f.release(100, 13);
    EXPECT_EQ(f.clicks, QStringList({"R"}));

    // Six left items need 144 pixels, more than the strip has, so the chevron appears and takes
    // over the band in which x 100 lies.
    for (int i = 0; i < 6; ++i)
        f.strip->of_additem(QString("L%1").arg(i), pic);
    ASSERT_FALSE(f.strip->uo_toolbarchevron->isHidden());
    f.move(100, 13);
    // The same point that hit R before now counts as outside, so the strip does not hold the mouse
    // there.
    EXPECT_FALSE(f.strip->of_ismousecaptured());
}

TEST(ToolbarMouse, HiddenDisabledAndSeparatorItemsAreNotHit)
{
    ToolbarFixture f;
    const QString pic = f.picture("p.png");
    f.strip->of_additem("A", pic);
    f.strip->of_addseparator();
    f.strip->of_additem("B", pic);
    f.strip->of_setenabled("B", false);
    // Points in pixels against the item expected: 13 is on A, 26 on the separator's line, 40 on
    // the disabled B (31 to 53), and 1 before the first item. Anything that cannot be clicked
    // answers -1.
    const struct {
        int x;
        int index;
    } cases[] = {{13, 1}, {26, -1}, {40, -1}, {1, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(f.strip->of_indexfrompoint(pb::xPixelsToUnits(c.x), pb::yPixelsToUnits(13)), c.index)
            << c.x;
}

TEST(ToolbarMouse, RestingPointerShowsTheHoveredItemsTip)
{
    Strip s;
    run(s, {MoveB});
    // Sent by hand, this stands for the request that Qt makes after the pointer has rested, so the
    // test need not wait.
    QHelpEvent help(QEvent::ToolTip, QPoint(37, 13), s.strip->mapToGlobal(QPoint(37, 13)));
    QCoreApplication::sendEvent(s.strip, &help);
    auto *tip = qobject_cast<QLabel *>(s.strip->inv_tooltip.tipWindow());
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->text(), "tip B");
    run(s, {MoveEmpty});
    // The request still names the old place over B, but the strip is on no item now, so the tip
    // must go away instead of showing again.
    QCoreApplication::sendEvent(s.strip, &help);
    EXPECT_FALSE(tip->isVisible());
}

TEST(ToolbarMouse, TheTipGoesWhenThePointerLeavesOrTheWindowLosesFocus)
{
    // The strip holds the mouse while the pointer is over it, so no leave
    // notice reaches it: its own moves and the window's deactivation decide.
    struct Case {
        const char *name;
        // Each action gets a strip whose tip is already on show and takes the pointer or the
        // window away in its own manner.
        std::function<void(Strip &)> away;
    };
    const Case cases[] = {
        {"a move past the strip's end", [](Strip &s) { run(s, {MoveOut}); }},
        {"a move above the strip", [](Strip &s) { s.move(13, -5); }},
        {"the window loses focus",
         [](Strip &s) {
             QEvent deactivate(QEvent::WindowDeactivate);
             QCoreApplication::sendEvent(s.strip, &deactivate);
         }},
        {"the strip hides", [](Strip &s) { s.strip->hide(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Strip s;
        run(s, {MoveA});
        QHelpEvent help(QEvent::ToolTip, QPoint(13, 13), s.strip->mapToGlobal(QPoint(13, 13)));
        QCoreApplication::sendEvent(s.strip, &help);
        QWidget *tip = s.strip->inv_tooltip.tipWindow();
        // Without a visible tip at this stage, the checks after the action would pass and prove
        // nothing.
        ASSERT_TRUE(tip && tip->isVisible());
        c.away(s);
        EXPECT_FALSE(tip->isVisible());
        // A late tooltip request for the old place shows nothing either.
        QCoreApplication::sendEvent(s.strip, &help);
        EXPECT_FALSE(tip->isVisible());
    }
}
