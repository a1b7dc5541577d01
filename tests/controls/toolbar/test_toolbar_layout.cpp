/*
 * Pins down where the strip puts its items, which ones it hides, and which colours their state
 * gives them. Adding or changing items lays the strip out; the tests then compare each item's
 * paintregion, in pixels, with worked positions. The left group runs from the start of the strip
 * and the right group from its far end, in a row or, on a vertical strip, in a column. Items that
 * do not fit are marked hidden and handed to the chevron, which shows only while it has some.
 * Strip and chevron sizes are in units, so mixing them with paintregion needs a conversion.
 */
#include <gtest/gtest.h>

#include "ToolbarFixture.h"

using S = u_cst_toolbarstrip;

namespace
{

QList<point> pts(std::initializer_list<std::pair<int, int>> list)
{
    QList<point> out;
    for (auto [x, y] : list)
        out.append(point{x, y});
    return out;
}

// Order counts as well as position: the same four corners listed from another starting corner are
// not equal. The size check comes first so that the loop cannot index past the end of b.
bool samePoints(const QList<point> &a, const QList<point> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].px != b[i].px || a[i].py != b[i].py)
            return false;
    return true;
}

// Turns an outline into text such as "(2,3)(24,3)" for failure messages.
std::string show(const QList<point> &a)
{
    std::string s;
    for (const point &p : a)
        s += "(" + std::to_string(p.px) + "," + std::to_string(p.py) + ")";
    return s;
}

} // namespace

// The default strip, 498 x 104 units, is 109 x 26 pixels at 96 dpi; the room
// for items leaves out the chevron's 59 units: 439 units, 96 pixels.
TEST(ToolbarLayout, HorizontalLeftGroupPlacesItemsFromX2)
{
    const struct {
        const char *kinds; // i: picture item, s: separator, t: item without picture or text
        // An item has four corners, clockwise from the top left; a separator has just the two ends
        // of its line. A picture item is 22 pixels wide (2 to 24) and the next one starts 2
        // further on, at 26. After a separator the next item starts 5 past the line: 2 to 7, or 26
        // to 31. An item with neither picture nor shown text shrinks to 4 pixels, 2 to 6.
        QList<QList<point>> outlines;
    } cases[] = {
        {"ii", {pts({{2, 3}, {24, 3}, {24, 24}, {2, 24}}), pts({{26, 3}, {48, 3}, {48, 24}, {26, 24}})}},
        {"si", {pts({{2, 6}, {2, 19}}), pts({{7, 3}, {29, 3}, {29, 24}, {7, 24}})}},
        {"isi",
         {pts({{2, 3}, {24, 3}, {24, 24}, {2, 24}}), pts({{26, 6}, {26, 19}}),
          pts({{31, 3}, {53, 3}, {53, 24}, {31, 24}})}},
        {"t", {pts({{2, 3}, {6, 3}, {6, 24}, {2, 24}})}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kinds);
        ToolbarFixture f;
        const QString pic = f.picture("p.png");
        for (const char *k = c.kinds; *k; ++k) {
            if (*k == 'i')
                f.strip->of_additem("x", pic);
            else if (*k == 's')
                f.strip->of_addseparator();
            else
                f.strip->of_additem("x", QString());
        }
        // Outlines count from 0 and items from 1, hence the i + 1.
        for (int i = 0; i < c.outlines.size(); ++i) {
            EXPECT_TRUE(samePoints(f.item(i + 1).paintregion, c.outlines[i]))
                << i + 1 << ": " << show(f.item(i + 1).paintregion);
            EXPECT_FALSE(f.item(i + 1).hidden);
        }
    }
}

TEST(ToolbarLayout, ItemsFitUpToTheRoomAndTheRestGoToTheChevron)
{
    ToolbarFixture f;
    const QString pic = f.picture("p.png");
    // Items 22 pixels wide, 2 apart: right edges 24, 48, 72, 96 (= the room), 120.
    for (int i = 0; i < 6; ++i)
        f.strip->of_additem(QString("I%1").arg(i + 1), pic);
    // The limit is inclusive: the fourth item ends at 96, exactly the room, and stays; the fifth
    // would end at 120.
    const bool hidden[] = {false, false, false, false, true, true};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f.item(i + 1).hidden, hidden[i]) << i + 1;
    EXPECT_EQ(f.item(4).paintregion[2].px, 96);
    // The end point includes the gap after the last item shown: 96 + 2.
    EXPECT_EQ(f.strip->il_leftendpoint, 98);
    EXPECT_TRUE(f.strip->ib_lefthidden);
    u_cst_toolbarchevron *c = f.strip->uo_toolbarchevron;
    EXPECT_FALSE(c->isHidden());
    // The chevron receives the overflowing items in strip order, still marked hidden.
    ASSERT_EQ(c->itoolbaritems.size(), 2);
    EXPECT_EQ(c->itoolbaritems[0].text, "I5");
    EXPECT_TRUE(c->itoolbaritems[0].hidden);
    EXPECT_EQ(c->itoolbaritems[1].text, "I6");

    // Once I5 and I6 are made invisible the other four fit, so nothing overflows and the chevron
    // must both hide and drop its list.
    f.strip->of_setvisible(6, false);
    f.strip->of_setvisible(5, false);
    EXPECT_TRUE(c->isHidden());
    EXPECT_TRUE(c->itoolbaritems.isEmpty());
}

TEST(ToolbarLayout, ChevronGeometryByOrientationAndBorder)
{
    const struct {
        // All sizes and positions in this table are in units, not pixels.
        int w, h;
        bool border;
        int x, y, cw, ch;
    } cases[] = {
        {498, 104, true, 498 - 59 - 4, 2, 59, 94},
        {498, 104, false, 498 - 59 - 2, 2, 59, 96},
        {121, 400, true, 4, 400 - 50 - 8, 113, 50},
        {121, 400, false, 4, 400 - 50, 115, 50},
    };
    for (const auto &c : cases) {
        // Gives each row its own trace number: 4981 is width 498 with a border, 4980 the same
        // without.
        SCOPED_TRACE(c.w * 10 + c.border);
        ToolbarFixture f(c.w, c.h);
        f.strip->Resize(c.w, c.h);
        const QString pic = f.picture("p.png");
        // Thirty items at 24 pixels each need about 720 pixels, far more than either strip has, so
        // the chevron is sure to show.
        for (int i = 0; i < 30; ++i)
            f.strip->of_additem("x", pic);
        // The border is set after the items are in place, so the expected chevron position must
        // hold without another resize.
        f.strip->of_displayborder(c.border);
        u_cst_toolbarchevron *ch = f.strip->uo_toolbarchevron;
        ASSERT_FALSE(ch->isHidden());
        EXPECT_EQ(ch->X(), c.x);
        EXPECT_EQ(ch->Y(), c.y);
        EXPECT_EQ(ch->Width(), c.cw);
        EXPECT_EQ(ch->Height(), c.ch);
    }
}

// The first item added to the right group is the outermost, and later ones are placed further
// inwards.
TEST(ToolbarLayout, RightGroupStartsFromTheRightEdge)
{
    ToolbarFixture f;
    const QString pic = f.picture("p.png");
    f.strip->of_additem("L", pic);
    f.strip->of_additem("R1", pic, S::right);
    f.strip->of_addseparator(S::right);
    f.strip->of_additem("R2", pic, S::right);
    // 109 pixels wide: R1 ends at 107, the separator's line at 105 - 2, R2 ends at 101.
    EXPECT_TRUE(samePoints(f.item(2).paintregion, pts({{85, 3}, {107, 3}, {107, 24}, {85, 24}})))
        << show(f.item(2).paintregion);
    // R1 starts at 85; the separator's line stands 4 pixels before it, at 81, and R2 ends 2 before
    // the line, at 79, so it starts at 57.
    EXPECT_TRUE(samePoints(f.item(3).paintregion, pts({{81, 6}, {81, 19}}))) << show(f.item(3).paintregion);
    EXPECT_TRUE(samePoints(f.item(4).paintregion, pts({{57, 3}, {79, 3}, {79, 24}, {57, 24}})))
        << show(f.item(4).paintregion);
    EXPECT_TRUE(f.strip->uo_toolbarchevron->isHidden());
}

TEST(ToolbarLayout, RightGroupNeverOverlapsTheLeftGroupOrTheChevron)
{
    ToolbarFixture f;
    const QString pic = f.picture("p.png");
    f.strip->of_additem("L1", pic);
    f.strip->of_additem("L2", pic); // the left group ends at 48 (+2)
    f.strip->of_additem("R1", pic, S::right);
    f.strip->of_additem("R2", pic, S::right);
    f.strip->of_additem("R3", pic, S::right);
    u_cst_toolbarchevron *c = f.strip->uo_toolbarchevron;
    ASSERT_FALSE(c->isHidden());
    // The chevron's X is in units while the outlines are in pixels, so it is converted before the
    // comparison.
    const int chevronLeft = pb::xUnitsToPixels(c->X());
    for (int i = 3; i <= 5; ++i) {
        const toolbaritem &it = f.item(i);
        // Only items on show can overlap anything. R2 is not required to be hidden or shown; if it
        // is shown, it must keep within these bounds.
        if (it.hidden)
            continue;
        EXPECT_GE(it.paintregion[0].px, f.strip->il_leftendpoint) << i;
        EXPECT_LE(it.paintregion[2].px, chevronLeft) << i;
    }
    EXPECT_FALSE(f.item(3).hidden);
    EXPECT_TRUE(f.item(5).hidden);
    ASSERT_FALSE(c->itoolbaritems.isEmpty());
    EXPECT_EQ(c->itoolbaritems.last().text, "R3");
}

TEST(ToolbarLayout, EmptyLeftGroupLeavesTheWholeRowToTheRightGroup)
{
    ToolbarFixture f;
    const QString pic = f.picture("p.png");
    // Adding and then removing an item makes sure that the end point falls back to the start of
    // the row, 2, rather than keeping the old end of L1.
    f.strip->of_additem("L1", pic);
    f.strip->of_removeitem("L1");
    f.strip->of_additem("R1", pic, S::right);
    EXPECT_EQ(f.strip->il_leftendpoint, 2);
    EXPECT_FALSE(f.item(1).hidden);
}

TEST(ToolbarLayout, StateColoursFollowHoverPressAndToggle)
{
    ToolbarFixture f;
    f.strip->of_additem("A", QString());
    f.strip->of_additem("B", QString());
    const qint32 H1 = S::colorOf(S::classic, "HIGHLIGHT1"), P1 = S::colorOf(S::classic, "SELECTED1");
    // Each row sets the strip's state directly: index is the hovered item, moindex the pressed
    // one, and a and b are the fills expected for items A and B, with -1 for no fill. The pressed
    // colour needs the button down and the pointer on the very item that was pressed; a toggled
    // item keeps the highlight colour in either case.
    const struct {
        int index, moindex;
        bool down, leave, toggleA;
        qint32 a, b;
    } cases[] = {
        {1, 0, false, false, false, H1, -1}, // hovered
        {1, 1, true, false, false, P1, -1},  // pressed
        {1, 2, true, false, false, H1, -1},  // pressed, pointer on B
        {1, 1, true, true, false, H1, -1},   // pressed, pointer outside
        {1, 1, true, false, true, H1, -1},   // toggled beats pressed
        {0, 0, false, false, true, H1, -1},  // toggled, not hovered
        {2, 0, false, false, false, -1, H1}, {-1, 0, false, false, false, -1, -1},
    };
    for (const auto &c : cases) {
        f.strip->il_index = c.index;
        f.strip->il_moindex = c.moindex;
        f.strip->ib_mousedown = c.down;
        f.strip->ib_mouseleave = c.leave;
        // The list counts from 0, so entry 0 is A, item 1. All five inputs are written for every
        // row, which keeps the rows independent of their order.
        f.strip->toolbaritemsleft[0].toggle = c.toggleA;
        // Colours are worked out here, not when the fields are set, so without this call the
        // checks would see the previous row's result.
        f.strip->of_updatepoints();
        EXPECT_EQ(f.item(1).backcolor1, c.a) << c.index << c.moindex << c.down << c.leave << c.toggleA;
        EXPECT_EQ(f.item(2).backcolor1, c.b);
    }
}

// A vertical strip 121 units wide (26 pixels) and 500 high (125 pixels).
TEST(ToolbarLayout, VerticalColumnsFromTheTopAndTheBottom)
{
    ToolbarFixture f(121, 500);
    // The positions below hold only for a column, so stop here if the strip is laid out as a row.
    ASSERT_EQ(f.strip->il_currentorientation, S::vertical);
    const QString pic = f.picture("p.png");
    f.strip->of_additem("A", pic);
    f.strip->of_addseparator();
    f.strip->of_additem("B", pic);
    f.strip->of_additem("R", pic, S::right);
    f.strip->of_addseparator(S::right);
    EXPECT_TRUE(samePoints(f.item(1).paintregion, pts({{2, 3}, {24, 3}, {24, 25}, {2, 25}})))
        << show(f.item(1).paintregion);
    // The line lies 2 pixels below A's bottom edge (25 + 2 = 27) and runs across the strip; B
    // starts 4 below it, at 31.
    EXPECT_TRUE(samePoints(f.item(2).paintregion, pts({{5, 27}, {20, 27}}))) << show(f.item(2).paintregion);
    EXPECT_TRUE(samePoints(f.item(3).paintregion, pts({{2, 31}, {24, 31}, {24, 53}, {2, 53}})))
        << show(f.item(3).paintregion);
    EXPECT_TRUE(samePoints(f.item(4).paintregion, pts({{2, 100}, {24, 100}, {24, 122}, {2, 122}})))
        << show(f.item(4).paintregion);
    // Counted from the bottom: R ends at 122, 3 short of 125, starts at 100, and the line is 4
    // above that, at 96.
    EXPECT_TRUE(samePoints(f.item(5).paintregion, pts({{5, 96}, {20, 96}}))) << show(f.item(5).paintregion);
}

TEST(ToolbarLayout, VerticalFitKeepsTwelvePixelsBelowTheLastItem)
{
    ToolbarFixture f(121, 500);
    const QString pic = f.picture("p.png");
    // Bottoms at 25, 49, 73, 97, 121: the fifth needs 133 > 125.
    for (int i = 0; i < 6; ++i)
        f.strip->of_additem(QString("V%1").arg(i + 1), pic);
    // The fourth item still fits because 97 + 12 = 109 is within 125. The row layout has no such
    // margin, as there an item may end exactly at the limit.
    const bool hidden[] = {false, false, false, false, true, true};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(f.item(i + 1).hidden, hidden[i]) << i + 1;
    EXPECT_EQ(f.strip->uo_toolbarchevron->itoolbaritems.size(), 2);
}
