/*
 * Drives the listbar, XP and toolbar painters directly on surfaces in memory, without any control
 * window. A painter gets its target through of_sethdc, draws, and leaves the measured text size in
 * il_newheight and il_newwidth, which the tests compare with an independent measurement. The
 * listbar painter reports pixels, the other two layout units, so expected values are converted to
 * match. Painters keep state between calls, and some tests reuse one on purpose to show it. Counts
 * of live objects before and after a call reveal drawing objects that were not released.
 */
#include <gtest/gtest.h>

#include "controls/listbar/n_cst_buttonlistbar_gradient.h"
#include "controls/listbar/n_cst_xplistbar_gradient.h"
#include "controls/paint/n_cst_toolbarstrip_gradient.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"
#include "tests/controls/paint/PaintSurface.h"

using pb::RGB;

namespace
{

const QString face = QStringLiteral("tahoma");
constexpr qint32 red = qint32(RGB(255, 0, 0));
constexpr qint32 blue = qint32(RGB(0, 0, 255));
constexpr qint32 green = qint32(RGB(0, 160, 0));

// Measures text with the same face, weight and size as the regular caption font but without going
// through a painter, so it can serve as the expected value. The result is in pixels. The small
// image only provides a device context, as nothing is drawn on it.
pb::SIZE extentOf(const QString &text, int size)
{
    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    pb::HDC dc = pb::CreateImageDC(&img);
    pb::LOGFONTW lf;
    // A negative height asks for the character height rather than the taller cell height.
    lf.lfHeight = -size;
    lf.lfWeight = 400;
    lf.lfFaceName = face;
    pb::HFONT f = pb::CreateFontIndirectW(lf);
    pb::HGDIOBJ old = pb::SelectObject(dc, f);
    pb::SIZE sz;
    pb::GetTextExtentPoint32W(dc, text, -1, &sz);
    // The old font goes back in first, because a font must not be deleted while it is selected
    // into a device context.
    pb::SelectObject(dc, old);
    pb::DeleteObject(f);
    pb::DeleteDC(dc);
    return sz;
}

// Units and pixels convert at 96 dpi while it lives, whatever the screen says.
struct At96Dpi {
    At96Dpi() { pb::setLogicalDpiForTesting(96); }
    ~At96Dpi() { pb::setLogicalDpiForTesting(0); }
};

} // namespace

TEST(ListbarText, CaptionHeightInPixelsForTheLayout)
{
    PaintSurface s(200, 200, Qt::white);
    n_cst_buttonlistbar_gradient p;
    p.of_sethdc(qint32(s.dc));
    const pb::SIZE word = extentOf(QStringLiteral("purchase"), 11);
    const int live = pb::LiveObjectCount();
    // The right edge leaves room for one word and 4 spare pixels, too little for both words, so
    // the text must break at the space.
    EXPECT_EQ(p.of_drawtext(&s.control, QStringLiteral("purchase purchase"), 0, face, 11, false, 0, 0, 0,
                            word.cx + 4, 0, false, false, false, true),
              1);
    EXPECT_EQ(p.il_newheight, 2 * word.cy); // two wrapped lines, pixels
    EXPECT_EQ(p.il_newwidth, word.cx + 4);  // the right edge given
    EXPECT_EQ(pb::LiveObjectCount(), live);
}

TEST(ListbarText, CentredLinesUseTheFullSpan)
{
    PaintSurface s(300, 60, Qt::white);
    n_cst_buttonlistbar_gradient p;
    p.of_sethdc(qint32(s.dc));
    p.of_drawtext(&s.control, QStringLiteral("ab"), 0, face, 11, false, 1, 100, 0, 300, 40, false, false,
                  false, true);
    QRect ink = s.inked(Qt::white);
    ASSERT_FALSE(ink.isEmpty());
    // al_width is a right edge, not a width: (100 + 300) / 2 = 200. Read as a width it would put
    // the centre at 100 + 150 = 250.
    EXPECT_NEAR(ink.center().x(), 200, 3); // centred between al_x 100 and al_width 300
}

TEST(ListbarText, EllipsisAndBlank)
{
    PaintSurface s(300, 60, Qt::white);
    n_cst_buttonlistbar_gradient p;
    p.of_sethdc(qint32(s.dc));
    p.of_drawtext(&s.control, QStringLiteral("abc"), 0, face, 11, false, 0, 10, 5, 120, 33, false, true,
                  false, true);
    // With the ellipsis flag the painter reports the box it was given rather than the size of the
    // text.
    EXPECT_EQ(p.il_newheight, 33);
    EXPECT_EQ(p.il_newwidth, 120);
    // Uses the same painter, which still holds 33 and 120, so this also shows that blank text
    // overwrites the old measurements.
    EXPECT_EQ(p.of_drawtext(&s.control, QString(), 0, face, 11, false, 0, 0, 0, 100, 0, false), 0);
    EXPECT_EQ(p.il_newheight, 0);
    EXPECT_EQ(p.il_newwidth, 1);
}

TEST(TextRoutines, TheThreePaintersPlaceTheRightEdgeDifferently)
{
    // The unit values written out below hold only at 96 dpi.
    const At96Dpi dpi;
    // The same call: x 20, width 100, right alignment, no flags.
    PaintSurface a(300, 60, Qt::white), b(300, 60, Qt::white), c(300, 60, Qt::white);
    n_cst_toolbarstrip_gradient core;
    n_cst_buttonlistbar_gradient listbar;
    n_cst_xplistbar_gradient xp;
    core.of_sethdc(qint32(a.dc));
    listbar.of_sethdc(qint32(b.dc));
    xp.of_sethdc(qint32(c.dc));
    const QString t = QStringLiteral("edge");
    core.of_drawtext(&a.control, t, 0, face, 11, false, 2, 20, 0, 100, 40, false);
    listbar.of_drawtext(&b.control, t, 0, face, 11, false, 2, 20, 0, 100, 40, false);
    // The XP painter takes layout units: at 96 dpi 20 px across is 91 units, 100 px 457
    // (rounded), 40 px down 160.
    xp.of_drawtext(&c.control, t, 0, face, 11, false, 2, 91, 0, 457, 160, false);
    EXPECT_EQ(core.il_newwidth, 457);    // right edge al_width, in units
    EXPECT_EQ(listbar.il_newwidth, 100); // pixels
    // 457 units are 99.97 px, drawn to pixel 100, which reads back as 457 units.
    EXPECT_EQ(xp.il_newwidth, 457);
    const pb::SIZE ext = extentOf(t, 11);
    EXPECT_EQ(listbar.il_newheight, ext.cy);
    EXPECT_EQ(core.il_newheight, pb::yPixelsToUnits(ext.cy));
    EXPECT_EQ(xp.il_newheight, pb::yPixelsToUnits(ext.cy));
    for (PaintSurface *s : {&a, &b, &c}) {
        QRect ink = s->inked(Qt::white);
        // The text ends at pixel 100 for all three painters, not at 20 + 100 = 120. The lower
        // limit allows for the blank space a font may leave beside the last letter.
        EXPECT_LE(ink.right(), 100);
        EXPECT_GE(ink.right(), 90);
    }
}

TEST(XpText, ToolbarMeasuringCall)
{
    PaintSurface s(600, 60, Qt::white);
    n_cst_xplistbar_gradient p;
    p.of_sethdc(qint32(s.dc));
    const QString sample = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // With no width given and the flags off, the result is the size of the text itself, not the
    // height of 50 passed in.
    EXPECT_EQ(
        p.of_drawtext(&s.control, sample, 0, face, 12, false, 0, 0, 0, 0, 50, false, false, false, false), 1);
    const pb::SIZE ext = extentOf(sample, 12);
    EXPECT_EQ(p.il_newheight, pb::yPixelsToUnits(ext.cy));
    EXPECT_EQ(p.il_newwidth, pb::xPixelsToUnits(ext.cx));
    p.of_drawtext(&s.control, QStringLiteral("x"), 0, face, 12, false, 0, 0, 0, 320, 80, false, true, false,
                  false);
    // The width passes through pixels and back, so the expected value takes the same route. At 96
    // dpi 320 units are 70 pixels and come back as 320.
    EXPECT_EQ(p.il_newwidth, pb::xPixelsToUnits(pb::xUnitsToPixels(320)));
    EXPECT_EQ(p.il_newheight, 80);
}

TEST(ListbarBackgrounds, StyleZeroIsTheXpLookAndOtherStylesDrawNothing)
{
    PaintSurface a(40, 30), b(40, 30), c(40, 30);
    n_cst_buttonlistbar_gradient p, q;
    p.of_sethdc(qint32(a.dc));
    p.of_verticalgradient(red, blue, &a.control, true, green, 0);
    q.of_sethdc(qint32(b.dc));
    q.of_xpgradient(red, blue, &b.control, true, green);
    EXPECT_EQ(a.image, b.image);
    EXPECT_EQ(a.at(0, 0), colourOf(green));
    EXPECT_EQ(a.at(1, 1), colourOf(red));
    // The right-hand column starts with the same red as the left, so the colour changes only from
    // top to bottom.
    EXPECT_EQ(a.at(38, 1), colourOf(red)); // top to bottom always
    for (int style : {1, 2, 3}) {
        q.of_sethdc(qint32(c.dc));
        q.of_verticalgradient(red, blue, &c.control, true, green, style);
        // An empty rectangle means that no pixel differs from the background. The surface is
        // shared by the three styles, so it must still be untouched after the last.
        EXPECT_EQ(c.inked(c.background), QRect()) << style;
    }
    // A scroll arrow with one colour twice: a flat fill inside the frame.
    PaintSurface arrow(30, 10);
    n_cst_buttonlistbar_gradient r;
    r.of_sethdc(qint32(arrow.dc));
    r.of_verticalgradient(blue, blue, &arrow.control, true, green, 0);
    // Finds the pixels that are not blue. They span the whole surface, so the green frame reaches
    // all four sides.
    EXPECT_EQ(arrow.inked(colourOf(blue)), QRect(0, 0, 30, 10));
    EXPECT_EQ(arrow.at(15, 5), colourOf(blue));
    EXPECT_EQ(arrow.at(15, 8), colourOf(blue));
}

TEST(XpBackgrounds, HorizontalGradientBorderFlagTakesEffectNextTime)
{
    PaintSurface s(40, 20);
    // One painter serves all the calls below, because the test is about what it remembers: the
    // measured size and the border flag of the previous call. Their order matters.
    n_cst_xplistbar_gradient p;
    p.of_sethdc(qint32(s.dc));
    p.of_horizontalgradient(red, blue); // never measured: fills nothing
    EXPECT_EQ(s.inked(s.background), QRect());
    p.of_horizontalgradient(red, blue, &s.control, true);
    EXPECT_EQ(s.at(0, 0), colourOf(red)); // first call: no inset
    EXPECT_EQ(s.at(0, 19), colourOf(red));
    EXPECT_GT(s.at(39, 0).blue(), 200);
    PaintSurface t(40, 20);
    p.of_sethdc(qint32(t.dc));
    p.of_horizontalgradient(red, blue, &t.control, true);
    EXPECT_EQ(t.at(0, 0), t.background); // second call: inset, no outline
    EXPECT_EQ(t.at(1, 1), colourOf(red));
    PaintSurface u(40, 20);
    p.of_sethdc(qint32(u.dc));
    // Without a control there is nothing to measure, so the fill uses the positions kept from the
    // previous call.
    p.of_horizontalgradient(red, blue, nullptr, false); // dead palette: old positions
    EXPECT_EQ(u.at(1, 1), colourOf(red));
}

TEST(XpShapes, DoubleLineAndCircle)
{
    PaintSurface s(80, 80);
    n_cst_xplistbar_gradient p;
    p.of_sethdc(qint32(s.dc));
    p.of_drawline(0, 40, 320, 40, red); // units: (0,10) to (70,10)
    EXPECT_EQ(s.at(5, 10), colourOf(red));
    // By default a white line follows directly below the coloured one.
    EXPECT_EQ(s.at(5, 11), QColor(255, 255, 255));
    // 120 units are 30 pixels at 96 dpi. The last argument drops the white line, so row 31 keeps
    // the background.
    p.of_drawline(0, 120, 320, 120, red, false);
    EXPECT_EQ(s.at(5, 30), colourOf(red));
    EXPECT_EQ(s.at(5, 31), s.background);

    const int live = pb::LiveObjectCount();
    p.of_drawcircle(pb::xPixelsToUnits(40), pb::yPixelsToUnits(40), pb::xPixelsToUnits(70),
                    pb::yPixelsToUnits(70), blue, green);
    EXPECT_EQ(pb::LiveObjectCount(), live);
    EXPECT_EQ(s.at(55, 55), colourOf(green));
    // Converting to units and back can shift a position by rounding, so the expected edge goes
    // through the same conversions as the circle.
    const int x0 = pb::xUnitsToPixels(pb::xPixelsToUnits(40));
    EXPECT_EQ(s.at(x0 - 1, 55), colourOf(blue)); // outer outline one pixel further out
}

TEST(ListbarFonts, WideFontsAndOwnership)
{
    const int live = pb::LiveObjectCount();
    {
        n_cst_buttonlistbar_gradient p;
        p.of_createfont(QStringLiteral("宋体"), 11, false);
        EXPECT_EQ(pb::FontOf(p.iul_font).family(), pb::substituteFace(QStringLiteral("宋体")));
        EXPECT_TRUE(pb::FontOf(p.iul_fontbold).bold());
        EXPECT_EQ(pb::FontOf(p.iul_font).pixelSize(), 11);
    }
    EXPECT_EQ(pb::LiveObjectCount(), live);
}

TEST(ListbarRegions, HitTestDeclarations)
{
    n_cst_buttonlistbar_gradient p;
    const point outline[4] = {{0, 0}, {100, 0}, {100, 40}, {0, 40}};
    quint32 rgn = p.createpolygonrgn(outline, 4, 1);
    EXPECT_NE(p.ptinregion(rgn, 50, 20), 0);
    // The right edge is outside the region: an outline from 0 to 100 covers x 0 to 99.
    EXPECT_EQ(p.ptinregion(rgn, 100, 20), 0);
    EXPECT_EQ(p.ptinregion(rgn, 50, 70000), 0); // 32-bit coordinates are not cut
    // The caller owns the region and has to delete it.
    EXPECT_TRUE(p.deleteobject(rgn));
    EXPECT_EQ(p.of_bitwiseor(1, 4), 5);
    // -1 has every bit set, so the result must keep its sign.
    EXPECT_EQ(p.of_bitwiseor(-1, 0), -1);
}
