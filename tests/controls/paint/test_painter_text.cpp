/*
 * Checks what the painter's text routines measure, draw and clean up. A call leaves its measured
 * size in il_newwidth and il_newheight, and the tests compare that with extentOf, which measures
 * the same text through its own device context and font. Horizontal text reports layout units and
 * vertical text reports pixels, so the two must not be mixed. The tests also count live graphics
 * objects, since the fonts a routine creates must be gone when it returns.
 */
#include <gtest/gtest.h>

#include "controls/paint/n_cst_toolbarstrip_gradient.h"
#include "platform/runtime/Units.h"
#include "tests/controls/paint/PaintSurface.h"

namespace
{

const QString face = QStringLiteral("Tahoma");

// The extent of a text in the painter's regular font, measured independently.
pb::SIZE extentOf(const QString &text, int size, bool bold = false)
{
    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    pb::HDC dc = pb::CreateImageDC(&img);
    pb::LOGFONTW lf;
    // A negative height asks for the character height in pixels, not the height of the whole cell
    // including its leading.
    lf.lfHeight = -size;
    lf.lfWeight = bold ? 700 : 400;
    lf.lfFaceName = face;
    pb::HFONT f = pb::CreateFontIndirectW(lf);
    pb::HGDIOBJ old = pb::SelectObject(dc, f);
    pb::SIZE sz;
    pb::GetTextExtentPoint32W(dc, text, -1, &sz);
    // The old font goes back first, because a font must not be deleted while it is selected into a
    // device context.
    pb::SelectObject(dc, old);
    pb::DeleteObject(f);
    pb::DeleteDC(dc);
    return sz;
}

} // namespace

TEST(CoreText, MeasuresInLayoutUnitsAndDrawsInTheMeasuredRectangle)
{
    PaintSurface s(300, 60, Qt::white);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    const QString text = QStringLiteral("新增 Record");
    const pb::HGDIOBJ fontBefore = pb::GetCurrentObject(s.dc, pb::OBJ_FONT);
    const int live = pb::LiveObjectCount();
    EXPECT_EQ(p.of_drawtext(&s.control, text, 0, face, 12, false, 0, 0, 0, 0, 50, false, false, false, false),
              1);
    const pb::SIZE ext = extentOf(text, 12);
    EXPECT_EQ(p.il_newwidth, pb::xPixelsToUnits(ext.cx));
    EXPECT_EQ(p.il_newheight, pb::yPixelsToUnits(ext.cy));
    // The ink has to stay inside the measured size, so drawing and measuring must use the same
    // font.
    EXPECT_TRUE(QRect(0, 0, ext.cx, ext.cy).contains(s.inked(Qt::white)));
    EXPECT_FALSE(s.inked(Qt::white).isEmpty());
    EXPECT_EQ(pb::GetCurrentObject(s.dc, pb::OBJ_FONT), fontBefore);
    EXPECT_EQ(pb::LiveObjectCount(), live); // both fonts freed
}

// Ten wide letters add up any difference in width between the regular and the bold font, so
// measuring with the wrong one is likely to show.
TEST(CoreText, BoldMeasuresTheBoldFont)
{
    PaintSurface s(400, 60, Qt::white);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    const QString text = QStringLiteral("WWWWWWWWWW");
    p.of_drawtext(&s.control, text, 0, face, 14, true, 0, 0, 0, 0, 50, false, false, false, false);
    EXPECT_EQ(p.il_newwidth, pb::xPixelsToUnits(extentOf(text, 14, true).cx));
}

TEST(CoreText, BlankTextAndDeadPalette)
{
    PaintSurface s(100, 40, Qt::white);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    // Text made only of spaces counts as blank: the call returns 0, sets the width to 1 and copies
    // the height argument, 50, unchanged.
    EXPECT_EQ(p.of_drawtext(&s.control, QStringLiteral("   "), 0, face, 12, false, 0, 0, 0, 0, 50, false), 0);
    EXPECT_EQ(p.il_newwidth, 1);
    EXPECT_EQ(p.il_newheight, 50); // not converted
    // A marker value: with a null control the call must return before it touches the measured
    // size.
    p.il_newwidth = 77;
    EXPECT_EQ(p.of_drawtext(nullptr, QStringLiteral("x"), 0, face, 12, false, 0, 0, 0, 0, 50, false), 0);
    EXPECT_EQ(p.il_newwidth, 77);
    EXPECT_EQ(s.inked(Qt::white), QRect());
}

// With the ellipsis flag the size comes from the arguments and not from the text: the width is 10
// + 100 = 110 pixels, while the height is 40 without the y offset of 5.
TEST(CoreText, EllipsisSkipsMeasuringAndRightAlignmentUsesTheWidthAsEdge)
{
    PaintSurface s(300, 60, Qt::white);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    p.of_drawtext(&s.control, QStringLiteral("abc"), 0, face, 12, false, 0, 10, 5, 100, 40, false, true,
                  false, false);
    EXPECT_EQ(p.il_newwidth, pb::xPixelsToUnits(110));
    EXPECT_EQ(p.il_newheight, pb::yPixelsToUnits(40));

    PaintSurface r(300, 60, Qt::white);
    p.of_sethdc(qint32(r.dc));
    p.of_drawtext(&r.control, QStringLiteral("abc"), 0, face, 12, false, 2, 50, 0, 200, 40, false);
    // Right-aligned against x = al_width (200), not al_x + al_width (250).
    QRect ink = r.inked(Qt::white);
    EXPECT_LE(ink.right(), 200);
    // Leaves ten pixels for the blank space a font may keep beside its last letter.
    EXPECT_GE(ink.right(), 190);
    EXPECT_EQ(p.il_newwidth, pb::xPixelsToUnits(200));
}

TEST(CoreText, WordWrapMeasuresBelowTheLastLine)
{
    PaintSurface s(300, 200, Qt::white);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    const pb::SIZE word = extentOf(QStringLiteral("alpha"), 12);
    // The width holds one word but not two, so the text breaks into three lines. The height counts
    // from the top of the control and therefore includes the y offset of 10.
    p.of_drawtext(&s.control, QStringLiteral("alpha alpha alpha"), 0, face, 12, false, 0, 0, 10, word.cx + 2,
                  0, false, false, false, true);
    EXPECT_EQ(p.il_newheight, pb::yPixelsToUnits(10 + 3 * word.cy));
}

// Each call creates a regular and a bold font and first frees those of the call before, so the
// count stays at two. The rotated form also leaves two objects, one of them iul_fontv. The inner
// block ends the painter's life, and its destructor must free the rest.
TEST(CoreFonts, FontsMadeOutsideATextRoutineAreFreed)
{
    const int live = pb::LiveObjectCount();
    {
        n_cst_toolbarstrip_gradient p;
        EXPECT_EQ(p.of_createfont(face, 12, true), 1u);
        EXPECT_EQ(pb::LiveObjectCount(), live + 2);
        EXPECT_TRUE(pb::FontOf(p.iul_font).underline());
        EXPECT_TRUE(pb::FontOf(p.iul_fontbold).bold());
        p.of_createfont(face, 14, false); // the first two are freed, not leaked
        EXPECT_EQ(pb::LiveObjectCount(), live + 2);
        p.of_createfont(face, 14, false, 270);
        EXPECT_EQ(pb::LiveObjectCount(), live + 2);
        EXPECT_EQ(pb::FontOf(p.iul_fontv).pixelSize(), 14);
    }
    EXPECT_EQ(pb::LiveObjectCount(), live);
}

TEST(CoreVerticalText, WorkedExample)
{
    PaintSurface s(200, 300, Qt::white);
    n_cst_toolbarstrip_gradient p;
    p.of_sethdc(qint32(s.dc));
    const QString text = QStringLiteral("打印预览");
    const int live = pb::LiveObjectCount();
    // Set beforehand so that the check after the call shows the caller's graphics mode still in
    // force.
    pb::SetGraphicsMode(s.dc, pb::GM_ADVANCED);
    EXPECT_EQ(
        p.of_drawverticaltext(&s.control, text, 0, face, 12, true, 0, 0, 0, 0, 0, false, false, false, false),
        1);
    // Measured with the regular font although the call asks for bold: the reported size does not
    // follow the bold flag. The height is the text's height plus its width, less 15.
    const pb::SIZE ext = extentOf(text, 12);
    EXPECT_EQ(p.il_newwidth, ext.cx);
    EXPECT_EQ(p.il_newheight, ext.cy + ext.cx - 15);
    EXPECT_EQ(pb::GetGraphicsMode(s.dc), pb::GM_ADVANCED);
    EXPECT_EQ(pb::LiveObjectCount(), live);
    QRect ink = s.inked(Qt::white);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.height(), ink.width()); // runs downwards

    EXPECT_EQ(p.of_drawverticaltext(&s.control, QStringLiteral(" "), 0, face, 12, false, 0, 0, 0, 0, 9, false,
                                    false, false, false),
              0);
    // Blank text again reports the height argument as passed, with a width of 1.
    EXPECT_EQ(p.il_newheight, 9);
    EXPECT_EQ(p.il_newwidth, 1);
}
