#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>

#include "platform/gdi/Gdi.h"

using namespace pb;

namespace
{

struct TextSurface {
    TextSurface(int w = 200, int h = 100) : image(w, h, QImage::Format_ARGB32_Premultiplied)
    {
        image.fill(Qt::white);
        dc = CreateImageDC(&image);
        LOGFONTW lf;
        // A negative height sets the size of the characters themselves, here 12 pixels, not of the
        // line.
        lf.lfHeight = -12;
        lf.lfWeight = 400;
        lf.lfFaceName = QStringLiteral("Tahoma");
        font = CreateFontIndirectW(lf);
        old = SelectObject(dc, font);
        // With an opaque background the area behind the letters could count as ink too.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
    }
    ~TextSurface()
    {
        // The font must leave the context first, since a selected object cannot be deleted; the
        // context goes last.
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteDC(dc);
    }
    // Bounding box of the pixels that are not white.
    QRect inked() const
    {
        // Starts as a null rectangle, which adds nothing to a union, so an image without ink
        // returns QRect(). Pale edge pixels of smoothed letters count as ink as well.
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::white))
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    QImage image;
    HDC dc = 0;
    HFONT font = 0;
    HGDIOBJ old = 0;
};

} // namespace

TEST(Text, CalcRectMeasuresOneLine)
{
    TextSurface s;
    SIZE extent;
    ASSERT_TRUE(GetTextExtentPoint32W(s.dc, QStringLiteral("Hello 世界"), -1, &extent));
    // The rectangle starts without any size; measuring extends it from its top left corner (10,
    // 5). Length -1 takes the whole string.
    RECT rc{10, 5, 10, 5};
    int h = DrawTextW(s.dc, QStringLiteral("Hello 世界"), -1, &rc, DT_CALCRECT);
    EXPECT_EQ(rc.right - rc.left, extent.cx);
    EXPECT_EQ(rc.bottom - rc.top, extent.cy);
    EXPECT_EQ(h, extent.cy);
    EXPECT_GT(extent.cx, 20);
    EXPECT_EQ(s.inked(), QRect()); // measuring draws nothing
}

TEST(Text, WordBreakWrapsAndDrawsInsideTheMeasuredRectangle)
{
    TextSurface s;
    const QString text = QStringLiteral("alpha beta gamma delta");
    SIZE word;
    GetTextExtentPoint32W(s.dc, QStringLiteral("gamma"), -1, &word);
    // Room for two words the width of "gamma", too little for the four words, so the text has to
    // wrap.
    RECT rc{4, 4, 4 + word.cx * 2, 4};
    DrawTextW(s.dc, text, -1, &rc, DT_CALCRECT | DT_WORDBREAK);
    const int lines = (rc.bottom - rc.top) / word.cy;
    EXPECT_GE(lines, 2);
    // The height is a whole number of lines, with no extra space between them.
    EXPECT_EQ((rc.bottom - rc.top) % word.cy, 0);
    EXPECT_LE(rc.right - rc.left, word.cx * 2);
    // Without DT_CALCRECT the same call draws, using the rectangle just measured.
    DrawTextW(s.dc, text, -1, &rc, DT_WORDBREAK);
    QRect ink = s.inked();
    ASSERT_FALSE(ink.isEmpty());
    // right and bottom of a RECT lie outside it, whereas the corners of a QRect belong to it,
    // hence the - 1.
    EXPECT_TRUE(QRect(QPoint(rc.left, rc.top), QPoint(rc.right - 1, rc.bottom - 1)).contains(ink));
}

TEST(Text, ChineseTextBreaksBetweenCharacters)
{
    TextSurface s;
    SIZE one;
    GetTextExtentPoint32W(s.dc, QStringLiteral("销售"), -1, &one);
    // The width holds two characters. Six characters without a space must then take three lines.
    RECT rc{0, 0, one.cx, 0};
    DrawTextW(s.dc, QStringLiteral("销售管理系统"), -1, &rc, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(rc.bottom, 3 * one.cy);
}

TEST(Text, LongWordWidensTheMeasuredRectangle)
{
    TextSurface s;
    // 5 pixels are narrower than the word. It is not split: the rectangle grows to its width and
    // stays one line high.
    RECT rc{0, 0, 5, 0};
    DrawTextW(s.dc, QStringLiteral("unbreakable"), -1, &rc, DT_CALCRECT | DT_WORDBREAK);
    SIZE w;
    GetTextExtentPoint32W(s.dc, QStringLiteral("unbreakable"), -1, &w);
    EXPECT_EQ(rc.right, w.cx);
    EXPECT_EQ(rc.bottom, w.cy);
}

TEST(Text, AlignmentPlacesTheText)
{
    struct Case {
        quint32 format;
        const char *where;
    };
    const Case cases[] = {{DT_LEFT | DT_SINGLELINE | DT_VCENTER, "left"},
                          {DT_CENTER | DT_SINGLELINE | DT_VCENTER, "centre"},
                          {DT_RIGHT | DT_SINGLELINE | DT_BOTTOM, "right"}};
    for (const Case &c : cases) {
        TextSurface s;
        // The middle of this rectangle is (100, 50). The tolerances allow for the ink not filling
        // the character cells evenly.
        RECT rc{20, 10, 180, 90};
        DrawTextW(s.dc, QStringLiteral("Mid"), -1, &rc, c.format);
        QRect ink = s.inked();
        ASSERT_FALSE(ink.isEmpty()) << c.where;
        // DT_LEFT is 0 and cannot be tested as a bit, so it is what remains in the else branch.
        if (c.format & DT_CENTER) {
            EXPECT_NEAR(ink.center().x(), 100, 4) << c.where;
        } else if (c.format & DT_RIGHT) {
            EXPECT_GE(ink.left(), 140) << c.where;
        } else {
            EXPECT_LE(ink.left(), 24) << c.where;
        }
        if (c.format & DT_VCENTER) {
            EXPECT_NEAR(ink.center().y(), 50, 6) << c.where;
        }
        if (c.format & DT_BOTTOM) {
            EXPECT_GE(ink.top(), 70) << c.where;
        }
    }
}

TEST(Text, ClipsToTheRectangleUnlessNoClip)
{
    TextSurface clipped;
    RECT rc{10, 10, 20, 30};
    DrawTextW(clipped.dc, QStringLiteral("WWWWWWWW"), -1, &rc, DT_LEFT);
    // The right edge at 20 is excluded, so 19 is the last column that may hold ink.
    EXPECT_LE(clipped.inked().right(), 19);
    TextSurface free;
    RECT rc2{10, 10, 20, 30};
    DrawTextW(free.dc, QStringLiteral("WWWWWWWW"), -1, &rc2, DT_LEFT | DT_NOCLIP);
    EXPECT_GT(free.inked().right(), 30);
}

TEST(Text, EllipsisKeepsTheLineWithinTheWidth)
{
    TextSurface s;
    RECT rc{0, 0, 60, 20};
    DrawTextW(s.dc, QStringLiteral("a very long caption for a small button"), -1, &rc,
              DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    EXPECT_LE(s.inked().right(), 60);
}

TEST(Text, OpaqueBackgroundFillsBehindTheText)
{
    TextSurface s;
    SetBkMode(s.dc, OPAQUE);
    SetBkColor(s.dc, RGB(0, 255, 0));
    RECT rc{0, 0, 100, 40};
    DrawTextW(s.dc, QStringLiteral("x"), -1, &rc, DT_LEFT);
    // The corner pixel shows the background colour, so the fill covers the text's cell and not
    // just the strokes.
    EXPECT_EQ(s.image.pixelColor(0, 0), QColor(0, 255, 0));
}

TEST(Fonts, WindowsFacesMapToInstalledFamilies)
{
    // Must run before the fonts are created, so that the Windows names can resolve to their
    // substitutes.
    registerFontSubstitutes();
    struct Case {
        const char *face;
        qint32 height;
        qint32 weight;
        int pixelSize;
        bool bold;
    };
    // The pixel size is the height without its sign, and weight 700 is bold where 400 is not.
    const Case cases[] = {{"宋体", -12, 400, 12, false},
                          {"微软雅黑", -16, 700, 16, true},
                          {"Tahoma", -11, 400, 11, false},
                          {"MS Sans Serif", -13, 700, 13, true}};
    for (const Case &c : cases) {
        LOGFONTW lf;
        lf.lfFaceName = QString::fromUtf8(c.face);
        lf.lfHeight = c.height;
        lf.lfWeight = c.weight;
        HFONT f = CreateFontIndirectW(lf);
        QFont font = FontOf(f);
        EXPECT_EQ(font.pixelSize(), c.pixelSize) << c.face;
        EXPECT_EQ(font.bold(), c.bold) << c.face;
        // Both through QFontInfo: a family is shown under the name of the user's language.
        EXPECT_EQ(QFontInfo(font).family(),
                  QFontInfo(QFont(substituteFace(QString::fromUtf8(c.face)))).family())
            << c.face;
        DeleteObject(f);
    }
}

// The windows are laid out for these stand-ins; the user's language must not
// trade them for a taller face (the family list names them in that language).
TEST(Fonts, TheStandInsTheWindowsAreLaidOutForHoldInEveryLanguage)
{
    registerFontSubstitutes();
    const struct {
        const char *face;
        const char *standIn;
    } cases[] = {{"微软雅黑", "WenQuanYi Micro Hei"}, {"宋体", "AR PL UMing CN"}, {"Tahoma", "DejaVu Sans"}};
    for (const auto &c : cases) {
        const QString face = QString::fromUtf8(c.face);
        const QString standIn = QFontInfo(QFont(QString::fromUtf8(c.standIn))).family();
        // Qt quietly uses another family when one is missing. Both sides of the comparisons below
        // could then agree on that fallback, so the test stops here instead.
        ASSERT_TRUE(QFontDatabase::hasFamily(QString::fromUtf8(c.standIn)))
            << c.standIn << " is not installed (scripts/packages.txt)";
        EXPECT_EQ(substituteFace(face), QString::fromUtf8(c.standIn)) << c.face;

        LOGFONTW lf;
        lf.lfFaceName = face;
        lf.lfHeight = -12;
        HFONT f = CreateFontIndirectW(lf);
        EXPECT_EQ(QFontInfo(FontOf(f)).family(), standIn) << c.face << " drawn by the DataWindow";
        DeleteObject(f);

        // This font bypasses CreateFontIndirectW and gets the Windows name directly, so Qt itself
        // has to resolve it to the same family.
        QFont asAControlSetsIt;
        asAControlSetsIt.setFamily(face);
        EXPECT_EQ(QFontInfo(asAControlSetsIt).family(), standIn) << c.face << " set on a control";
    }
}

TEST(Fonts, SingleByteFormCarriesTheFaceAndFlags)
{
    LOGFONTA a;
    a.lfHeight = -14;
    a.lfUnderline = 1;
    a.lfItalic = 1;
    const QByteArray face = QStringLiteral("宋体").toLocal8Bit();
    std::copy(face.begin(), face.end(), a.lfFaceName);
    HFONT f = CreateFontIndirectA(a);
    QFont font = FontOf(f);
    EXPECT_TRUE(font.underline());
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(font.family(), substituteFace(QStringLiteral("宋体")));
    DeleteObject(f);
}

TEST(Fonts, TurnedFontRunsTextDownwards)
{
    TextSurface s(120, 120);
    LOGFONTW lf;
    lf.lfHeight = -14;
    // Angles are tenths of a degree, counted counterclockwise: 2700 is 270 degrees, which points
    // the text down.
    lf.lfEscapement = 2700;
    lf.lfOrientation = 2700;
    lf.lfFaceName = QStringLiteral("Tahoma");
    HFONT turned = CreateFontIndirectW(lf);
    SelectObject(s.dc, turned);
    // The rectangle is empty and only gives the start point (60, 10). DT_NOCLIP is needed, or the
    // text would be clipped away.
    RECT rc{60, 10, 60, 10};
    DrawTextW(s.dc, QStringLiteral("VERTICAL"), -1, &rc, DT_NOCLIP);
    // Puts the surface's own font back so that the turned one can be deleted; the destructor then
    // finds the state it expects.
    SelectObject(s.dc, s.font);
    DeleteObject(turned);
    QRect ink = s.inked();
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GT(ink.height(), 2 * ink.width()); // taller than wide
    EXPECT_LE(ink.right(), 60);               // the glyphs lie left of the start point
    EXPECT_GE(ink.top(), 10);
}
