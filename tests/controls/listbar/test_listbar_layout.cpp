/*
 * Checks where the bar places its buttons and which one a point hits. The tests fill a bar, run
 * of_updatepoints and compare the four-point outlines it writes into the buttons, in pixels, while
 * the bar's size, its offset and the points given to the hit test are in units. Outlines, hover
 * and selection looks and the lower arrow are refreshed only by that layout pass, so it has to run
 * after a change and before the checks. Caption heights are measured separately from the bar, so
 * the expected numbers hold whatever font the machine supplies.
 */
#include <gtest/gtest.h>

#include "tests/controls/listbar/ListbarFixture.h"

using namespace listbar_test;
using Bar = u_cst_buttonlistbar;

namespace
{

// Runs clockwise from the top-left corner, so point 0 holds the top, point 1 the right edge and
// point 3 the bottom. The tests read tile heights as o[3].py - o[0].py on that basis.
QList<point> rectOutline(int l, int t, int r, int b)
{
    return {point{l, t}, point{r, t}, point{r, b}, point{l, b}};
}

// Order counts: the same rectangle started from another corner is not equal.
bool sameOutline(const QList<point> &a, const QList<point> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].px != b[i].px || a[i].py != b[i].py)
            return false;
    return true;
}

std::string describe(const QList<point> &pts)
{
    std::string s;
    for (const point &p : pts)
        s += "(" + std::to_string(p.px) + "," + std::to_string(p.py) + ")";
    return s;
}

// Declaration order matters here. The dpi is fixed before the bar is built and before W and H are
// converted, and it is released only after the bar is gone. Moving it lower would let the sizes
// depend on the machine's own dpi.
class ListbarLayout : public ::testing::Test
{
protected:
    Dpi96 dpi;
    Bar bar{nullptr, barWidthUnits, barHeightUnits};
    int W = pb::xUnitsToPixels(barWidthUnits);
    int H = pb::yUnitsToPixels(barHeightUnits);
    int line = captionLineHeight();

    void add(std::initializer_list<const char *> captions)
    {
        for (const char *c : captions)
            bar.of_additem(QString::fromUtf8(c), QString());
    }
};

} // namespace

TEST_F(ListbarLayout, StackedTilesOutlinesAndNextPositions)
{
    bar.of_setsize(36);
    add({"Sales", "", "Stock"});
    ASSERT_EQ(bar.of_updatepoints(), 1);
    // The offset is held in units and outlines in pixels, hence the conversion before the two are
    // added.
    const int y0 = pb::yUnitsToPixels(20);
    // A caption of one line is `line` high; a blank caption takes no height.
    const int t1 = line, t2 = 0, t3 = line;
    // A tile is its caption plus 48 pixels, the 36-pixel picture and 12 of padding, and the next
    // starts 2 pixels below it. With a line of 13, the first tile covers 61 pixels, the second
    // starts at y0 + 63 with no caption height and ends at y0 + 111, and the third starts at y0 +
    // 113.
    const QList<point> expected[] = {
        rectOutline(10, y0, W - 10, y0 + t1 + 48),
        rectOutline(10, y0 + t1 + 50, W - 10, y0 + t1 + 50 + t2 + 48),
        rectOutline(10, y0 + t1 + t2 + 100, W - 10, y0 + t1 + t2 + 100 + t3 + 48),
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sameOutline(bar.ist_buttons[i].ast_point, expected[i]))
            << i << ": " << describe(bar.ist_buttons[i].ast_point) << " vs " << describe(expected[i]);
    // The button style leaves the list style's caption height alone.
    EXPECT_EQ(bar.ist_buttons[0].al_textheight, 0);
}

TEST_F(ListbarLayout, LongCaptionWrapsAndMakesItsTileTaller)
{
    // The smaller picture changes the fixed part to 24 + 12 = 36 pixels; what remains of the
    // tile's height is caption.
    bar.of_setsize(24);
    add({"word word word word word word word word word word word word"});
    bar.of_updatepoints();
    const QList<point> &o = bar.ist_buttons[0].ast_point;
    const int height = o[3].py - o[0].py;
    EXPECT_GE(height, 24 + 2 * line + 12);
    // The exact number of lines depends on the font, so only a whole multiple of the line height
    // is required.
    EXPECT_EQ((height - 24 - 12) % line, 0) << "whole lines";
    EXPECT_EQ(o[1].px, W - 10);
}

TEST_F(ListbarLayout, HitTestFindsTilesButNotGapsMarginsOrDisabledButtons)
{
    bar.of_setsize(36);
    add({"Sales", "Purchases", "Stock"});
    bar.of_setenabled(3, false);
    bar.of_updatepoints();
    const QList<point> &a = bar.ist_buttons[0].ast_point;
    const QList<point> &b = bar.ist_buttons[1].ast_point;
    const QList<point> &c = bar.ist_buttons[2].ast_point;
    // The top and left edges belong to a tile, the bottom and right edges do not. The bottom row
    // a[3].py is therefore already the gap, and the second tile begins 2 pixels further down.
    const struct {
        int x, y, expected;
        const char *what;
    } cases[] = {
        {a[0].px, a[0].py, 1, "top-left corner of the first tile"},
        {W / 2, (a[0].py + a[3].py) / 2, 1, "middle of the first tile"},
        {a[1].px - 1, a[2].py - 1, 1, "last pixel of the first tile"},
        {a[1].px, a[0].py + 5, -1, "right edge is outside"},
        {9, a[0].py + 5, -1, "left margin"},
        {W / 2, a[3].py, -1, "first row of the gap"},
        {W / 2, a[3].py + 1, -1, "second row of the gap"},
        {W / 2, b[0].py, 2, "top of the second tile"},
        {W / 2, a[0].py - 1, -1, "above the first tile"},
        {W / 2, (c[0].py + c[3].py) / 2, -1, "a disabled tile"},
        {W / 2, c[3].py + 20, -1, "below the last tile"},
    };
    for (const auto &t : cases)
        EXPECT_EQ(bar.of_indexfrompoint(xu(t.x), yu(t.y)), t.expected) << t.what;
    // Enabling needs no new layout: the outline was written while the button was disabled, and the
    // hit test reads the flag at the time of the call.
    bar.of_setenabled(3, true);
    EXPECT_EQ(bar.of_indexfrompoint(xu(W / 2), yu((c[0].py + c[3].py) / 2)), 3);
}

// A zero-size outline contains no point, not even its own corner at (0, 0), so a button cannot be
// hit before its first layout. The dirty flag is what asks for that layout.
TEST_F(ListbarLayout, NewButtonHasNoOutlineUntilTheNextLayout)
{
    add({"Sales"});
    EXPECT_TRUE(sameOutline(bar.ist_buttons[0].ast_point, rectOutline(0, 0, 0, 0)));
    EXPECT_EQ(bar.of_indexfrompoint(0, 0), -1);
    EXPECT_TRUE(bar.ib_dirty);
}

TEST_F(ListbarLayout, StateLooksComeFromHoverAndSelection)
{
    bar.of_settheme(Bar::blue);
    add({"a", "b", "c", "d"});
    // Button 2 is first laid out as both hovered and selected, then loses the hover and finally
    // the selection. That way the table also shows that old flags and colours are cleared, not
    // just that new ones are set.
    bar.il_selected = 2;
    bar.il_index = 2;
    bar.of_updatepoints();
    bar.il_index = 3;
    bar.of_updatepoints();
    bar.il_selected = 1;
    bar.of_updatepoints();
    const struct {
        int pos;
        bool over, sel;
        const char *c1, *c2;
    } cases[] = {
        {1, false, true, "SELECTED1", "SELECTED2"},
        {2, false, false, nullptr, nullptr},
        {3, true, false, "HOVER1", "HOVER2"},
        {4, false, false, nullptr, nullptr},
    };
    for (const auto &c : cases) {
        const buttons &b = bar.ist_buttons[c.pos - 1];
        EXPECT_EQ(b.ab_mouseover, c.over) << c.pos;
        EXPECT_EQ(b.ab_selected, c.sel) << c.pos;
        // A button in its plain state has both colours at 0, so 0 means no highlight here.
        EXPECT_EQ(b.al_backcolor1, c.c1 ? bar.of_getcolor(QString::fromLatin1(c.c1)) : 0) << c.pos;
        EXPECT_EQ(b.al_backcolor2, c.c2 ? bar.of_getcolor(QString::fromLatin1(c.c2)) : 0) << c.pos;
    }
    bar.il_index = 1;
    bar.of_updatepoints();
    EXPECT_TRUE(bar.ist_buttons[0].ab_mouseover && bar.ist_buttons[0].ab_selected);
    // Hover and selection together have colours of their own, HOVERSELECTED1 and HOVERSELECTED2 of
    // the blue theme, rather than one state winning over the other.
    EXPECT_EQ(bar.ist_buttons[0].al_backcolor1, 557032);
    EXPECT_EQ(bar.ist_buttons[0].al_backcolor2, 8182775);
}

TEST_F(ListbarLayout, LowerArrowShowsOnlyWhenTheTilesOverflow)
{
    bar.of_setsize(36);
    const int y0 = pb::yUnitsToPixels(20);
    // The step from one tile to the next: one caption line, 48 pixels for picture and padding, and
    // the 2-pixel gap.
    const int tile = line + 50;
    // The number of one-line tiles whose running y still fits, and one more.
    int fit = 0;
    // Compares in units, after converting the whole sum, because converting tile by tile could
    // round differently. The gap after the last tile counts too, and a sum equal to the bar height
    // still fits.
    while (pb::yPixelsToUnits(y0 + (fit + 1) * tile) <= barHeightUnits)
        ++fit;
    // The counts go up on one bar, which is emptied each time, so the arrow must stay hidden up to
    // fit tiles and appear with the next.
    for (int n = 1; n <= fit + 1; ++n) {
        bar.of_reset();
        for (int i = 0; i < n; ++i)
            bar.of_additem(QStringLiteral("Item"), QString());
        bar.of_updatepoints();
        EXPECT_EQ(bar.uo_scrolldown->Visible(), n > fit) << n << " tiles";
    }
    // Every tile gets its full outline, also below the bar's edge.
    const QList<point> &last = bar.ist_buttons.last().ast_point;
    EXPECT_GT(last[3].py, H);
}

TEST_F(ListbarLayout, SideBySideTilesInAWideBar)
{
    // Wider than tall, so it is horizontal from construction; the fixture's own bar is vertical
    // and cannot be turned.
    Bar wide(nullptr, 2000, 200);
    ASSERT_EQ(wide.il_currentorientation, Bar::horizontal);
    const int h = pb::yUnitsToPixels(200);
    const QString longCaption = QStringLiteral("A rather long caption");
    wide.of_additem(QStringLiteral(""), QString());
    wide.of_additem(longCaption, QString());
    wide.of_additem(QStringLiteral("i"), QString());
    wide.of_updatepoints();
    // The width the bar uses for a caption is the measured text plus 4 pixels, which is why an
    // empty caption answers 4.
    const int w2 = labelTextWidth(longCaption) + 4;
    // Makes sure the long caption, not the 24-pixel picture, decides the second tile's width;
    // otherwise the outlines below would not hold.
    ASSERT_GT(w2, 24);
    EXPECT_EQ(wide.of_gettextwidth(QString()), 4);
    EXPECT_EQ(wide.of_gettextwidth(longCaption), w2);
    // A tile is as wide as the larger of picture and caption, with 12 pixels between tiles. The
    // empty one spans 10 to 34, the next starts at 34 + 12 = 46, and the third 12 pixels after 46
    // + w2. Top and bottom keep a margin of 10.
    const QList<point> expected[] = {
        rectOutline(10, 10, 34, h - 10), rectOutline(46, 10, 46 + w2, h - 10),
        rectOutline(58 + w2, 10, 58 + w2 + 24, h - 10), // "i" is narrower than the picture
    };
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(sameOutline(wide.ist_buttons[i].ast_point, expected[i]))
            << i << ": " << describe(wide.ist_buttons[i].ast_point) << " vs " << describe(expected[i]);
    EXPECT_FALSE(wide.uo_scrolldown->Visible());
    EXPECT_EQ(wide.of_indexfrompoint(xu(40), yu(20)), -1) << "the 12-pixel gap";
    EXPECT_EQ(wide.of_indexfrompoint(xu(50), yu(20)), 2);
    EXPECT_EQ(wide.of_indexfrompoint(xu(50), yu(h - 10)), -1) << "the bottom margin";
}

TEST_F(ListbarLayout, ListStyleRows)
{
    bar.of_setsize(36);
    bar.of_setstyle(Bar::list);
    add({"Sales", "", "Stock"});
    bar.ist_buttons[1].ab_invalid = true;
    // A recognisable outline that no layout would produce, so any write to the invalid row would
    // show.
    bar.ist_buttons[1].ast_point = rectOutline(1, 2, 3, 4);
    ASSERT_EQ(bar.of_updatepoints(), 1);
    const int y0 = pb::yUnitsToPixels(20);
    // A row is the 36-pixel picture plus 4, and the next valid row starts 2 pixels after it: 40
    // high, then from 42 to 82.
    EXPECT_TRUE(sameOutline(bar.ist_buttons[0].ast_point, rectOutline(10, y0, W - 10, y0 + 40)));
    EXPECT_EQ(bar.ist_buttons[0].al_textheight, line);
    // The invalid row keeps what it had and takes no room.
    EXPECT_TRUE(sameOutline(bar.ist_buttons[1].ast_point, rectOutline(1, 2, 3, 4)));
    EXPECT_TRUE(sameOutline(bar.ist_buttons[2].ast_point, rectOutline(10, y0 + 42, W - 10, y0 + 82)));
}

TEST_F(ListbarLayout, ListStyleRowGrowsWithATallCaption)
{
    bar.of_setsize(16);
    bar.of_setstyle(Bar::list);
    add({"x", ""});
    bar.of_updatepoints();
    const int y0 = pb::yUnitsToPixels(20);
    // The taller of caption and picture sets the row height, with 4 pixels added. A line of 13
    // gives 16 + 4 = 20, a line of 18 gives 22.
    const int rowHeight = std::max(line, 16) + 4;
    EXPECT_TRUE(sameOutline(bar.ist_buttons[0].ast_point, rectOutline(10, y0, W - 10, y0 + rowHeight)));
    EXPECT_EQ(bar.ist_buttons[1].al_textheight, 0) << "a blank caption";
    // Without a caption the picture alone decides: 16 + 4 = 20.
    EXPECT_EQ(bar.ist_buttons[1].ast_point[3].py - bar.ist_buttons[1].ast_point[0].py, 20);
}

// An unknown style is accepted and stored with the answer 1. Only the layout then answers 0,
// leaving the old outlines in place.
TEST_F(ListbarLayout, UnknownStyleLaysNothingOutAndSetStyleResetsTheOffset)
{
    add({"a"});
    bar.of_updatepoints();
    const QList<point> before = bar.ist_buttons[0].ast_point;
    // Moves the offset away from 20 first, so the reset can be seen.
    bar.il_y = -100;
    EXPECT_EQ(bar.of_setstyle(3), 1);
    EXPECT_EQ(bar.il_y, 20);
    EXPECT_EQ(bar.of_updatepoints(), 0);
    EXPECT_TRUE(sameOutline(bar.ist_buttons[0].ast_point, before));
}

TEST_F(ListbarLayout, SizeChoosesTheImageList)
{
    bar.of_additem(QStringLiteral("a"), QString()); // fills the image-list handles
    const struct {
        int size;
        qint32 Bar::*list;
    } cases[] = {{16, &Bar::il_imagelistsmall},
                 {24, &Bar::il_imagelistmedium},
                 {36, &Bar::il_imagelistlarge},
                 {48, &Bar::il_imagelistxlarge}};
    for (const auto &c : cases) {
        EXPECT_EQ(bar.of_setsize(c.size), 1);
        // The handle is compared with the member it should come from, and the check against 0
        // keeps two unfilled handles from passing as equal.
        EXPECT_EQ(bar.il_imagelist, bar.*c.list) << c.size;
        EXPECT_NE(bar.il_imagelist, 0);
    }
    // The size is stored even though no list has it. The current list stays the one chosen last,
    // here that of 48, so size and list can disagree afterwards.
    bar.of_setsize(32);
    EXPECT_EQ(bar.il_currentsize, 32);
    EXPECT_EQ(bar.il_imagelist, bar.il_imagelistxlarge) << "an odd size keeps the list";
}
