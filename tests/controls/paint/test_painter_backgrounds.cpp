/*
 * Paints the toolbar strip's backgrounds and separator lines onto small surfaces and compares
 * single pixels with the expected colours. Every test hands a surface's device context to the
 * painter with of_sethdc before it draws, and the gradient calls also get the control whose size
 * they fill. Expected colours are plain constants, hand-worked numbers or results of the painter's
 * own n_theme, so a change in the colour arithmetic can show up here as well. Checks beside the
 * edges pin the last painted pixel, where an off-by-one would otherwise go unnoticed.
 */
#include <gtest/gtest.h>

#include "controls/paint/n_cst_toolbarstrip_gradient.h"
#include "platform/runtime/Units.h"
#include "tests/controls/paint/PaintSurface.h"

using pb::RGB;

namespace
{

// Colours keep red in the low byte, so red is 255 and blue is 255 * 65536 = 16711680.
constexpr qint32 red = qint32(RGB(255, 0, 0));
constexpr qint32 blue = qint32(RGB(0, 0, 255));
constexpr qint32 green = qint32(RGB(0, 160, 0));
constexpr qint32 white = 16777215;

} // namespace

// Runs all four combinations of border and direction on a 60 by 30 surface, whose last column is
// 59 and last row 29.
TEST(XpGradient, VerticalAndHorizontalWithAndWithoutBorder)
{
    struct Case {
        bool border, vertical;
    };
    for (Case c : {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}}) {
        PaintSurface s(60, 30);
        n_cst_toolbarstrip_gradient p;
        p.of_sethdc(qint32(s.dc));
        // Counted after the surface and painter exist, so a difference can only come from the call
        // itself.
        const int before = pb::LiveObjectCount();
        p.of_xpgradient(red, blue, &s.control, c.border, green, c.vertical);
        EXPECT_EQ(pb::LiveObjectCount(), before) << "no pen outlives the call";
        // A border takes one pixel on each side, so the gradient then runs from 1 to 58 across and
        // from 1 to 28 down.
        const int in = c.border ? 1 : 0;
        if (c.border) {
            for (QPoint pt : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 29), QPoint(59, 29), QPoint(30, 29)})
                EXPECT_EQ(s.at(pt.x(), pt.y()), colourOf(green)) << pt.x() << "," << pt.y();
        }
        // The first row (vertical) or column (horizontal) inside is exactly al_color1.
        EXPECT_EQ(s.at(in, in), colourOf(red));
        if (c.vertical) {
            EXPECT_EQ(s.at(59 - in, in), colourOf(red));
            // The far end only has to be mostly blue: the last row need not reach the second
            // colour exactly, unlike the first row, which must equal red.
            EXPECT_GT(s.at(in, 29 - in).blue(), 200);
            EXPECT_EQ(s.at(in, 15), s.at(59 - in, 15)); // a row is one colour
        } else {
            EXPECT_EQ(s.at(in, 29 - in), colourOf(red));
            EXPECT_GT(s.at(59 - in, in).blue(), 200);
            EXPECT_EQ(s.at(30, in), s.at(30, 29 - in)); // a column is one colour
        }
        EXPECT_EQ(p.ib_displayborder, c.border);
    }
}

// With a null control there is no size to fill, so no pixel changes, yet the border argument is
// still stored in ib_displayborder. Moving that assignment behind the null check would break this.
TEST(XpGradient, DeadPaletteDrawsNothingButTakesTheBorderFlag)
{
    PaintSurface s(20, 20);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    p.of_xpgradient(red, blue, nullptr, true, green, true);
    EXPECT_TRUE(p.ib_displayborder);
    EXPECT_EQ(s.inked(s.background), QRect());
}

// The three-argument form has no border parameter and reads ib_displayborder instead, which is why
// the test sets the field between calls.
TEST(VerticalGradient, PlainFormFramesInWhiteAndSixArgumentFormDrawsNothing)
{
    PaintSurface s(40, 20);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    p.of_verticalgradient(red, blue, &s.control, true, green, 0);
    EXPECT_EQ(s.inked(s.background), QRect());
    p.ib_displayborder = true;
    p.of_verticalgradient(red, blue, &s.control);
    EXPECT_EQ(s.at(0, 0), QColor(255, 255, 255)); // 0x40FFFFFF: white
    EXPECT_EQ(s.at(39, 19), QColor(255, 255, 255));
    EXPECT_EQ(s.at(1, 1), colourOf(red));
    p.ib_displayborder = false;
    // Painted over the framed result: the corners turn from white to blue, which proves that
    // without a border the fill covers the old frame too.
    p.of_verticalgradient(blue, blue, &s.control);
    EXPECT_EQ(s.at(0, 0), colourOf(blue));
    EXPECT_EQ(s.at(39, 19), colourOf(blue)); // flat fill reaches every edge
}

// At height 100 the upper band covers rows 2 to 51 and the lower one starts at row 53, leaving row
// 52 uncovered. Across, the bands run from column 2 to 47, because the right coordinate, 50 - 2 =
// 48, is not painted.
TEST(EmbossedBackground, BandsAndBorderOfAHundredPixelStrip)
{
    PaintSurface s(50, 100);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    p.of_vista1gradient(blue, red, &s.control, true, green, true);
    // The cast selects the overload that takes an amount from 0 to 255; a floating-point argument
    // would select the one that takes a factor. For blue, an amount of 90 gives (90, 90, 255).
    const QColor outer = colourOf(p.n_theme.of_lightencolor(qint32(90), blue));
    for (QPoint pt : {QPoint(0, 0), QPoint(49, 50), QPoint(20, 99), QPoint(20, 0)})
        EXPECT_EQ(s.at(pt.x(), pt.y()), colourOf(green));
    EXPECT_EQ(s.at(2, 2), outer);                   // top of the upper band
    EXPECT_EQ(s.at(20, 52), QColor(255, 255, 255)); // row 52: the rectangle's inside (white brush)
    EXPECT_EQ(s.at(1, 30), QColor(255, 255, 255));  // the ring inside the border
    EXPECT_EQ(s.at(2, 53), colourOf(red));          // top of the lower band: inner colour
    EXPECT_EQ(s.at(47, 53), colourOf(red));
    EXPECT_EQ(s.at(48, 53), QColor(255, 255, 255)); // the band stops two pixels short
    EXPECT_NE(s.at(20, 97), colourOf(red));         // runs back towards the outer colour
}

// No rectangle is drawn beneath the bands here, so the gap at row 52 shows the surface's
// background instead of white.
TEST(EmbossedBackground, WithoutBorderTheBandsReachTheEdges)
{
    PaintSurface s(50, 100);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    p.of_vista1gradient(blue, red, &s.control, false, green, false); // vertical strip: left to right
    const QColor outer = colourOf(p.n_theme.of_lightencolor(qint32(90), blue));
    EXPECT_EQ(s.at(0, 0), outer);
    EXPECT_EQ(s.at(0, 51), outer);         // every column of a band in one colour
    EXPECT_EQ(s.at(20, 52), s.background); // row 52 keeps what was there
    // The lower band begins with the inner colour at its left edge, the reverse of the upper band,
    // and reaches the last row.
    EXPECT_EQ(s.at(0, 99), colourOf(red));
}

// The lower part is one solid colour from row 52 on, with no gap row. Inside a border it reaches
// column 48 and row 98, right up to the green frame.
TEST(OriginalVistaBackground, SolidLowerPart)
{
    for (bool border : {true, false}) {
        PaintSurface s(50, 100);
        n_cst_toolbarstrip_gradient p;
        p.of_sethdc(qint32(s.dc));
        const int before = pb::LiveObjectCount();
        p.of_vista2gradient(blue, qint32(RGB(255, 100, 0)), &s.control, border, green, true);
        EXPECT_EQ(pb::LiveObjectCount(), before);
        // inner = (255, 131, 51) after lightening by 0.2; mixed twice with black: 233, 120, 47.
        const QColor fill(233, 120, 47);
        // Here the factor overload is used: 0.9 moves each channel nine tenths of the way to 255,
        // far lighter than the amount of 90 in the embossed look.
        const QColor outer = colourOf(p.n_theme.of_lightencolor(0.9, blue));
        if (border) {
            EXPECT_EQ(s.at(2, 52), fill);
            EXPECT_EQ(s.at(48, 98), fill);
            EXPECT_EQ(s.at(49, 98), colourOf(green));
            EXPECT_EQ(s.at(2, 2), outer);
        } else {
            EXPECT_EQ(s.at(0, 52), fill);
            EXPECT_EQ(s.at(49, 99), fill);
            EXPECT_EQ(s.at(0, 0), outer);
        }
        // Row 51 still belongs to the upper gradient, so the solid part must not start a row
        // early.
        EXPECT_NE(s.at(20, 51), fill);
    }
}

TEST(GlassBackground, FortyPixelStripWithBorder)
{
    PaintSurface s(60, 40);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    p.of_vista3gradient(red /* not used */, blue, &s.control, true, green, true);
    EXPECT_EQ(s.at(0, 0), colourOf(green));
    EXPECT_EQ(s.at(59, 39), colourOf(green));
    EXPECT_EQ(s.at(1, 1), QColor(255, 255, 255)); // edge colour: white
    EXPECT_EQ(s.at(30, 11), colourOf(blue));      // rows 11 and 12: the rounded band
    EXPECT_EQ(s.at(30, 12), colourOf(blue));
    EXPECT_NE(s.at(30, 10), colourOf(blue));
    EXPECT_EQ(s.at(1, 13), colourOf(blue)); // top of the lower band (y3 = 13)
    EXPECT_GT(s.at(30, 38).red(), 200);     // back towards white at the bottom

    PaintSurface other(60, 40);
    n_cst_toolbarstrip_gradient q;
    q.of_sethdc(qint32(other.dc));
    q.of_vista3gradient(green, blue, &other.control, true, green, true);
    // Comparing whole images catches any pixel that depends on the first argument, which differs
    // between the two runs.
    EXPECT_EQ(other.image, s.image); // the first colour plays no part
}

// The last argument asks for left to right in the first call and has no effect: both ends of the
// top row are red, and both ends of the bottom row have equal red.
TEST(CustomBackground, AlwaysTopToBottomAndSolidWithOneColour)
{
    PaintSurface s(60, 40);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    p.of_customgradient(red, blue, &s.control, false, green, false);
    EXPECT_EQ(s.at(0, 0), colourOf(red));
    EXPECT_EQ(s.at(59, 0), colourOf(red)); // top to bottom even for a vertical strip
    EXPECT_EQ(s.at(0, 39).red(), s.at(59, 39).red());

    PaintSurface solid(60, 40);
    n_cst_toolbarstrip_gradient q;
    q.of_sethdc(qint32(solid.dc));
    q.of_customgradient(blue, blue, &solid.control, true, green, true);
    // Measures the extent of everything that is not blue. The green frame touches all four sides,
    // so that extent is the whole surface; the loop below then checks that the inside is solid.
    EXPECT_EQ(solid.inked(colourOf(blue)), QRect(0, 0, 60, 40));
    for (int y = 1; y < 39; ++y)
        EXPECT_EQ(solid.at(30, y), colourOf(blue)) << y;
}

// The twin lies one pixel to the right of a vertical line and one pixel below a horizontal one.
// The end coordinate is left out, so a line from 2 to 20 paints 2 to 19.
TEST(Lines, EtchedLinesDrawTheirWhiteTwin)
{
    PaintSurface s(30, 30);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    p.of_drawverticalline(10, 2, 10, 20, red);
    for (int y = 2; y < 20; ++y) {
        EXPECT_EQ(s.at(10, y), colourOf(red)) << y;
        EXPECT_EQ(s.at(11, y), QColor(255, 255, 255)) << y;
    }
    EXPECT_EQ(s.at(10, 20), s.background);
    p.of_drawhorizontalline(2, 25, 20, 25, blue);
    EXPECT_EQ(s.at(2, 25), colourOf(blue));
    EXPECT_EQ(s.at(19, 26), QColor(255, 255, 255));
    EXPECT_EQ(s.at(20, 25), s.background);

    PaintSurface z(10, 10);
    // The painter keeps the last context it was given, so it must be pointed at the new surface
    // before drawing there.
    p.of_sethdc(qint32(z.dc));
    // Start and end are equal and the end is not painted, which leaves nothing to draw. The next
    // line and its twin use rows 4 and 5, so they cannot disturb the check at (3, 3).
    p.of_drawverticalline(3, 3, 3, 3, red); // a point: nothing, white twin included
    p.of_drawhorizontalline(-5, 4, 5, 4, red);
    EXPECT_EQ(z.at(0, 4), colourOf(red)); // negative start stays negative
    EXPECT_EQ(z.at(3, 3), z.background);
}

TEST(Lines, PlainLineConvertsLayoutUnits)
{
    PaintSurface s(60, 60);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    p.of_drawline(32, 40, 32, 120, red); // x: 32 units = 7 px; y: 40 units = 10 px, 120 = 30 px
    const int x = pb::xUnitsToPixels(32);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(s.at(x, pb::yUnitsToPixels(40)), colourOf(red));
    EXPECT_EQ(s.at(x, pb::yUnitsToPixels(120) - 1), colourOf(red));
    // Unlike the etched lines, this one has no white twin in the next column.
    EXPECT_EQ(s.at(x + 1, 20), s.background);
}

// The surface is 20 pixels wide so that a coordinate wrapped to 5 would land inside it and be
// seen.
TEST(Lines, CoordinatesBeyondSixteenBits)
{
    PaintSurface s(20, 20);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    // 65541 would wrap to 5 in 16 bits; in 32 bits the line lies far outside.
    p.of_drawverticalline(65541, 0, 65541, 20, red);
    EXPECT_EQ(s.inked(s.background), QRect());
}
