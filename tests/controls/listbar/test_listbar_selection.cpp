/*
 * Drives a five-button list bar by direct calls, by mouse calls in layout units and by real Qt
 * events, then checks the selected index, the hovered index, the mouse capture, the button looks
 * and the events raised. The fixture gives each test a fresh bar and appends both selection events
 * to one list, so a test can check their order and arguments and clears the list between steps.
 * Order matters for hovering: the move that comes onto the bar only takes the capture, and the
 * next one finds the button, so many tests move twice to the same place.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>

#include "platform/gdi/Window.h"
#include "tests/controls/listbar/ListbarFixture.h"

using namespace listbar_test;
using Bar = u_cst_buttonlistbar;

namespace
{

// One event as it was raised. The two numbers are the event's first and second arguments as
// passed, so a "changing" record for the first selection of button 2 holds 2 and 2, while the
// "changed" record holds 0 and 2.
struct Raised {
    QString name;
    long oldindex, newindex;
};

class ListbarSelection : public ::testing::Test
{
protected:
    // Declared before the bar, so it is constructed first and destroyed last and covers the bar's
    // whole life.
    Dpi96 dpi;
    Bar bar{nullptr, barWidthUnits, barHeightUnits};
    std::vector<Raised> raised;
    // What the selectionchanging handler answers: 1 lets the selection go on, and the cancel test
    // sets other values to stop it.
    long changingAnswer = 1;

    void SetUp() override
    {
        bar.of_setsize(36);
        // The fifth caption differs from the first only in case, so a lookup that ignores case has
        // two candidates, positions 1 and 5.
        for (const char *c : {"Sales", "Purchases", "Stock", "Profit", "SALES"})
            bar.of_additem(QString::fromLatin1(c), QString());
        // centre() reads the corner points of each button, so they must be worked out before a
        // test aims the mouse.
        bar.of_updatepoints();
        bar.ib_dirty = false;
        // Both handlers capture the fixture and append to the same list, which is how a test can
        // tell that "changing" came before "changed".
        bar.events().setEvent(QStringLiteral("selectionchanging"), [this](const pb::EventArgs &a) {
            raised.push_back({QStringLiteral("changing"), long(a[0].toLong()), long(a[1].toLong())});
            return changingAnswer;
        });
        bar.events().setEvent(QStringLiteral("selectionchanged"), [this](const pb::EventArgs &a) {
            raised.push_back({QStringLiteral("changed"), long(a[0].toLong()), long(a[1].toLong())});
            return 0L;
        });
    }
    // The capture is held outside the bar, and some tests end with it taken. Giving it back here,
    // while the bar still exists, keeps it from reaching the next test.
    void TearDown() override
    {
        if (pb::GetCapture() != 0)
            pb::ReleaseCapture();
    }
    // Centre of a button, in layout units.
    std::pair<int, int> centre(int pos) const
    {
        // Positions count from 1 and the list from 0. Corners 0 and 1 span the width and corners 0
        // and 3 the height, in pixels; the middle is converted because mousemove takes layout
        // units.
        const QList<point> &o = bar.ist_buttons[pos - 1].ast_point;
        return {xu((o[0].px + o[1].px) / 2), yu((o[0].py + o[3].py) / 2)};
    }
    void moveTo(int xunits, int yunits) { bar.mousemove(0, xunits, yunits); }
    void moveOver(int pos)
    {
        auto [x, y] = centre(pos);
        moveTo(x, y);
    }
    // Compares both flags and both back colours exactly. A null colour name stands for the colour
    // value 0, which is what a button that is neither hovered nor selected carries.
    bool looks(int pos, bool over, bool sel, const char *c1, const char *c2) const
    {
        const buttons &b = bar.ist_buttons[pos - 1];
        const qint32 e1 = c1 ? bar.of_getcolor(QString::fromLatin1(c1)) : 0;
        const qint32 e2 = c2 ? bar.of_getcolor(QString::fromLatin1(c2)) : 0;
        return b.ab_mouseover == over && b.ab_selected == sel && b.al_backcolor1 == e1 &&
               b.al_backcolor2 == e2;
    }
};

} // namespace

TEST_F(ListbarSelection, SelectingRaisesBothEventsAndChangesTheLooks)
{
    EXPECT_EQ(bar.of_selectbutton(2), 1);
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0].name, u"changing");
    // The selectionchanging event already carries the new index in its first argument; only
    // selectionchanged reports the index being left.
    EXPECT_EQ(raised[0].oldindex, 2);
    EXPECT_EQ(raised[0].newindex, 2);
    EXPECT_EQ(raised[1].name, u"changed");
    EXPECT_EQ(raised[1].oldindex, 0) << "the first selection";
    EXPECT_EQ(raised[1].newindex, 2);
    EXPECT_EQ(bar.il_selected, 2);
    EXPECT_TRUE(looks(2, false, true, "SELECTED1", "SELECTED2"));

    raised.clear();
    EXPECT_EQ(bar.of_selectbutton(4), 1);
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[1].oldindex, 2);
    EXPECT_EQ(raised[1].newindex, 4);
    // The button that loses the selection must drop both colours back to 0, not just its selected
    // flag.
    EXPECT_TRUE(looks(2, false, false, nullptr, nullptr));
    EXPECT_TRUE(looks(4, false, true, "SELECTED1", "SELECTED2"));

    raised.clear();
    // Selecting the current button is not skipped: both events are raised, with 4 as old and new
    // index, and one more redraw is requested.
    const int redraws = bar.redrawRequests();
    EXPECT_EQ(bar.of_selectbutton(4), 1) << "the selected one again";
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[1].oldindex, 4);
    EXPECT_EQ(raised[1].newindex, 4);
    EXPECT_EQ(bar.redrawRequests(), redraws + 1);
}

TEST_F(ListbarSelection, AHandlerAnsweringOtherThanOneCancels)
{
    bar.of_selectbutton(1);
    // Only 1 lets the selection through. The 2 is there to show that a nonzero answer is not
    // enough.
    for (long answer : {0L, -1L, 2L}) {
        raised.clear();
        changingAnswer = answer;
        // A cancelled call still returns 1, so the return value does not tell a caller whether the
        // selection moved; il_selected does.
        EXPECT_EQ(bar.of_selectbutton(3), 1) << answer;
        ASSERT_EQ(raised.size(), 1u) << "no selectionchanged after a cancel";
        EXPECT_EQ(bar.il_selected, 1);
        EXPECT_TRUE(looks(1, false, true, "SELECTED1", "SELECTED2"));
        EXPECT_TRUE(looks(3, false, false, nullptr, nullptr));
    }
}

TEST_F(ListbarSelection, TheBarsOwnHandlerLetsEverySelectionGo)
{
    // This bar has no handlers set from outside, unlike the fixture's, so the answer to
    // selectionchanging comes from the class itself.
    Bar plain(nullptr, barWidthUnits, barHeightUnits);
    plain.of_additem(QStringLiteral("a"), QString());
    EXPECT_EQ(plain.of_selectbutton(1), 1);
    EXPECT_EQ(plain.il_selected, 1);
}

TEST_F(ListbarSelection, RefusedSelectionsChangeNothing)
{
    bar.of_selectbutton(1);
    bar.of_setenabled(3, false);
    raised.clear();
    // With five buttons, 0 and -3 lie below the range, 6 is the first index past it and 99 is far
    // beyond; 3 exists but is disabled. Each is refused with 0 before selectionchanging is raised,
    // unlike a cancel, which returns 1.
    for (qint32 index : {0, -3, 6, 99, 3}) {
        const int redraws = bar.redrawRequests();
        EXPECT_EQ(bar.of_selectbutton(index), 0) << index;
        EXPECT_TRUE(raised.empty()) << index;
        EXPECT_EQ(bar.il_selected, 1);
        EXPECT_EQ(bar.redrawRequests(), redraws) << index;
    }
}

TEST_F(ListbarSelection, SelectingByCaption)
{
    // Case is ignored but a trailing space counts, so "Stock " matches nothing. For "sales" the
    // expected 1 rules out the fifth button, whose caption matches as well.
    const struct {
        QString text;
        qint32 selected;
    } cases[] = {
        {QStringLiteral("stock"), 3},  {QStringLiteral("PURCHASES"), 2}, {QStringLiteral("sales"), 1},
        {QStringLiteral("Stock "), 1}, {QStringLiteral("nothing"), 1},   {QString(), 1},
    };
    bar.of_selectbutton(1);
    for (const auto &c : cases) {
        // Starting each case from button 1 makes "no match" visible as an unchanged 1. The call
        // returns 1 even then, so only il_selected shows the difference.
        bar.of_selectbutton(QStringLiteral("Sales")); // back to the first
        EXPECT_EQ(bar.of_selectbutton(c.text), 1) << c.text.toStdString();
        EXPECT_EQ(bar.il_selected, c.selected) << c.text.toStdString();
    }
}

TEST_F(ListbarSelection, HoverFollowsTheMouse)
{
    moveOver(2);
    EXPECT_TRUE(bar.of_ismousecaptured()) << "the first move takes the capture";
    EXPECT_EQ(pb::GetCapture(), pb::Handle(&bar));
    EXPECT_EQ(bar.il_index, 0) << "and finds no button yet";
    bar.lbuttonup(0, 0, 0);
    EXPECT_EQ(bar.il_selected, 0)
        << "a release with no press and no button under the pointer selects nothing";

    moveOver(2);
    EXPECT_EQ(bar.il_index, 2);
    EXPECT_TRUE(looks(2, true, false, "HOVER1", "HOVER2"));

    const int redraws = bar.redrawRequests();
    auto [x, y] = centre(2);
    moveTo(x + 10, y + 4);
    EXPECT_EQ(bar.redrawRequests(), redraws) << "moving within a button repaints nothing";

    moveOver(3);
    // One redraw request covers both the button that loses the hover and the one that gains it.
    EXPECT_EQ(bar.redrawRequests(), redraws + 1);
    EXPECT_TRUE(looks(2, false, false, nullptr, nullptr));
    EXPECT_TRUE(looks(3, true, false, "HOVER1", "HOVER2"));

    // The release is given position 0, 0 and still selects button 3: with no press before it, it
    // acts on the hovered index, not on its own coordinates.
    bar.lbuttonup(0, 0, 0);
    EXPECT_EQ(bar.il_selected, 3);
    EXPECT_TRUE(looks(3, false, true, "SELECTED1", "SELECTED2")) << "a click gives the selected look";

    moveOver(4);
    EXPECT_TRUE(looks(3, false, true, "SELECTED1", "SELECTED2"));
    moveOver(3);
    // A button that is both hovered and selected has its own pair of colours, and goes back to the
    // plain selected pair when the hover ends.
    EXPECT_TRUE(looks(3, true, true, "HOVERSELECTED1", "HOVERSELECTED2"));

    // Empty area below the last button.
    const QList<point> &last = bar.ist_buttons.last().ast_point;
    // One pixel below the last button's lower edge is still on the bar but over no button, which
    // gives index -1. Index 0 is the value after leaving the bar or before a button has been
    // looked for.
    moveTo(xu(60), yu(last[3].py + 1));
    EXPECT_EQ(bar.il_index, -1);
    EXPECT_TRUE(looks(3, false, true, "SELECTED1", "SELECTED2"));
    bar.lbuttonup(0, 0, 0);
    EXPECT_EQ(bar.il_selected, 3);
}

TEST_F(ListbarSelection, LeavingTheBarOrEnteringAnArrowBandClearsTheHover)
{
    auto [x, y] = centre(1);
    // The limits are exact: x equal to Width() is still on the bar and one unit more is not. In
    // the top band, y equal to the arrow's height counts as the bar and one less as the band.
    const struct {
        int x, y;
        bool leaves;
        const char *what;
    } cases[] = {
        {bar.Width(), y, false, "on the right edge"},
        {bar.Width() + 1, y, true, "one unit right of it"},
        {-1, y, true, "left of the bar"},
        {x, -1, true, "above the bar"},
        {x, bar.Height() + 1, true, "below the bar"},
        {x, bar.uo_scrolldown->Height() - 1, true, "in the top arrow band"},
        {x, bar.uo_scrolldown->Height(), false, "on the top band's edge"},
        {x, bar.uo_scrolldown->Y() + 1, true, "in the bottom arrow band"},
    };
    // With button 1 selected, leaving must take away only the hover and keep the selected look,
    // which is checked in each case that leaves.
    bar.of_selectbutton(1);
    for (const auto &c : cases) {
        // The first move takes the capture and the second finds button 1, so each case starts
        // hovered and captured.
        moveTo(x, y);
        moveTo(x, y);
        ASSERT_EQ(bar.il_index, 1) << c.what;
        ASSERT_TRUE(bar.of_ismousecaptured());
        moveTo(c.x, c.y);
        EXPECT_EQ(!bar.of_ismousecaptured(), c.leaves) << c.what;
        if (c.leaves) {
            EXPECT_EQ(bar.il_index, 0) << c.what;
            EXPECT_EQ(pb::GetCapture(), 0u) << c.what;
            EXPECT_TRUE(looks(1, false, true, "SELECTED1", "SELECTED2")) << c.what;
        }
        // From a captured bar this move gives the capture up. A bar that has already left may take
        // it again on this move, so the check below moves out once more and the next case starts
        // uncaptured.
        moveTo(bar.Width() + 50, 0); // away
        if (bar.of_ismousecaptured())
            moveTo(-5, -5);
    }
}

TEST_F(ListbarSelection, HiddenArrowBandsAlternateBetweenEnteringAndLeaving)
{
    auto [x, y] = centre(1);
    // Four units inside the top arrow band, where no button may be found.
    const int band = bar.uo_scrolldown->Height() - 4;
    bool captured = false;
    // A move that arrives uncaptured takes the capture without looking at the band; the next one
    // finds itself in the band and gives it up. The expected states are therefore true, false,
    // true, false.
    for (int i = 0; i < 4; ++i) {
        moveTo(x, band);
        captured = !captured;
        EXPECT_EQ(bar.of_ismousecaptured(), captured) << i;
        EXPECT_LE(bar.il_index, 0);
    }
    (void)y;
}

TEST_F(ListbarSelection, ALostCaptureClearsTheHover)
{
    QWidget other;
    moveOver(2);
    moveOver(2);
    ASSERT_EQ(bar.il_index, 2);
    pb::SetCapture(pb::Handle(&other)); // another window takes the mouse

    QEvent leave(QEvent::Leave);
    // The leave event has to clear the bar's own hover and capture state without releasing the
    // capture, which now belongs to the other window.
    QCoreApplication::sendEvent(&bar, &leave);
    EXPECT_FALSE(bar.of_ismousecaptured());
    EXPECT_EQ(bar.il_index, 0);
    EXPECT_TRUE(looks(2, false, false, nullptr, nullptr));
    EXPECT_EQ(pb::GetCapture(), pb::Handle(&other)) << "the other window keeps its capture";

    // Without a leave notice, the next move notices it.
    pb::ReleaseCapture();
    // The capture was released just above, so these two moves can take it and find button 3 as on
    // a fresh entry.
    moveOver(3);
    moveOver(3);
    ASSERT_EQ(bar.il_index, 3);
    pb::SetCapture(pb::Handle(&other));
    // This single move does two things: it drops the hover, because the capture is no longer the
    // bar's, and then takes the capture as a new entry. That is why the index ends at 0 although
    // the pointer is over button 3.
    moveOver(3);
    EXPECT_TRUE(looks(3, false, false, nullptr, nullptr));
    EXPECT_EQ(bar.il_index, 0);
    EXPECT_TRUE(bar.of_ismousecaptured()) << "that move counts as coming onto the bar";
    EXPECT_EQ(pb::GetCapture(), pb::Handle(&bar));
}

TEST_F(ListbarSelection, CaptureHelpersAndReset)
{
    // Both helpers answer -1 when there is nothing to do: releasing without holding the capture,
    // or taking it twice.
    EXPECT_EQ(bar.of_releasemouse(), -1);
    EXPECT_EQ(bar.of_capturemouse(), 1);
    EXPECT_EQ(bar.of_capturemouse(), -1);
    EXPECT_EQ(pb::GetCapture(), pb::Handle(&bar));
    bar.of_selectbutton(2);
    raised.clear();
    EXPECT_EQ(bar.of_reset(), 1);
    EXPECT_FALSE(bar.of_ismousecaptured());
    EXPECT_EQ(pb::GetCapture(), 0u) << "reset gives the capture back";
    EXPECT_EQ(bar.il_selected, 0);
    EXPECT_EQ(bar.il_index, 0);
    EXPECT_TRUE(raised.empty()) << "reset raises no selection event";
    bar.of_additem(QStringLiteral("again"), QString());
    bar.of_selectbutton(1);
    ASSERT_EQ(raised.size(), 2u);
    // An old index of 0 shows that the reset forgot the earlier selection of button 2.
    EXPECT_EQ(raised[1].oldindex, 0);
}

TEST_F(ListbarSelection, HandlerThatEmptiesTheBarDuringChangingIsSurvived)
{
    // The handler removes the buttons and still answers 1, so the selection is allowed to go on
    // for index 3 when no button 3 is left. An index checked before the event cannot be relied on
    // after it, and il_selected must stay 0.
    bar.events().setEvent(QStringLiteral("selectionchanging"), [this](const pb::EventArgs &) {
        bar.of_reset();
        return 1L;
    });
    EXPECT_EQ(bar.of_selectbutton(3), 1);
    EXPECT_EQ(bar.il_selected, 0);
    EXPECT_TRUE(bar.ist_buttons.isEmpty());
}

TEST_F(ListbarSelection, QtMouseEventsDriveTheSameStateMachine)
{
    // Qt events carry pixels, so positions here come straight from the corner points without the
    // conversion centre() makes.
    auto send = [this](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), bar.mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &e);
    };
    const QList<point> &o = bar.ist_buttons[1].ast_point;
    const QPoint inside((o[0].px + o[1].px) / 2, (o[0].py + o[3].py) / 2);
    send(QEvent::MouseMove, inside, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(bar.of_ismousecaptured());
    send(QEvent::MouseMove, inside, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(bar.il_index, 2);
    send(QEvent::MouseButtonPress, inside, Qt::LeftButton, Qt::LeftButton);
    // Qt reports the buttons still held after the event, so a release of the only pressed button
    // passes NoButton as the state.
    send(QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(bar.il_selected, 2);
    ASSERT_EQ(raised.size(), 2u);
    send(QEvent::MouseMove, QPoint(bar.width() + 5, inside.y()), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(bar.of_ismousecaptured());
    EXPECT_EQ(bar.il_index, 0);
}

TEST_F(ListbarSelection, APressAndReleaseSelectWhateverMovesCameBefore)
{
    auto send = [this](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), bar.mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &e);
    };
    auto inside = [this](int pos) {
        const QList<point> &o = bar.ist_buttons[pos - 1].ast_point;
        return QPoint((o[0].px + o[1].px) / 2, (o[0].py + o[3].py) / 2);
    };
    struct Case {
        const char *name;
        int moves; // moves onto the button before the press
        int button;
    };
    // Each case clicks a different button, so a selection left over from the case before cannot
    // pass for a new one. With no move at all there is no hovered index to use, and the click must
    // still find its button.
    const Case cases[] = {{"no move at all (a tap)", 0, 3}, {"one move", 1, 2}, {"two moves", 2, 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        raised.clear();
        for (int i = 0; i < c.moves; ++i)
            send(QEvent::MouseMove, inside(c.button), Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, inside(c.button), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, inside(c.button), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(bar.il_selected, c.button);
        ASSERT_EQ(raised.size(), 2u);
        EXPECT_EQ(raised[1].newindex, c.button);
        // The same click again still acts (and selects the same button).
        raised.clear();
        send(QEvent::MouseButtonPress, inside(c.button), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, inside(c.button), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(raised.size(), 2u);
        // Away from the bar between cases.
        send(QEvent::MouseMove, QPoint(bar.width() + 5, 5), Qt::NoButton, Qt::NoButton);
    }
}

TEST_F(ListbarSelection, AReleaseOverAnotherButtonThanThePressSelectsNothing)
{
    auto send = [this](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), bar.mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&bar, &e);
    };
    auto inside = [this](int pos) {
        const QList<point> &o = bar.ist_buttons[pos - 1].ast_point;
        return QPoint((o[0].px + o[1].px) / 2, (o[0].py + o[3].py) / 2);
    };
    send(QEvent::MouseButtonPress, inside(2), Qt::LeftButton, Qt::LeftButton);
    // The left button stays down during the move, so the press belongs to button 2 and the release
    // to button 3. Neither is selected and no event is raised, not even selectionchanging.
    send(QEvent::MouseMove, inside(3), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, inside(3), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(raised.empty());
    EXPECT_EQ(bar.il_selected, 0);
}
