/*
 * Checks the numbers the painter computes before it draws: the vertex tables filled by
 * of_setdevicecontext, the channel values from of_splitrgb, the bit helpers and the rounding to
 * whole pixels. Measuring a control writes its full size to dc_rect and, depending on the style,
 * inset corner and band coordinates to corner, vistacorner1 and vistacorner3. The tables belong to
 * the painter, so they keep their values between calls, and several tests rely on that. Nearly
 * everything runs from case tables, with plain widgets used only for their size.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "controls/paint/n_cst_toolbarstrip_gradient.h"
#include "platform/gdi/Gdi.h"

namespace
{

using P = n_cst_toolbarstrip_gradient;

struct XY {
    qint32 x, y;
};

// Compares only as many vertices as the list holds. Passing a pointer such as corner + 2 with one
// pair checks the third vertex alone; the printed number then restarts at 1, so the text in what
// has to name the real one.
void expectTable(const PainterCore::trivertex *t, std::initializer_list<XY> xy, const char *what)
{
    int i = 0;
    for (const XY &p : xy) {
        EXPECT_EQ(t[i].x, p.x) << what << " vertex " << i + 1;
        EXPECT_EQ(t[i].y, p.y) << what << " vertex " << i + 1;
        ++i;
    }
}

} // namespace

TEST(SplitRgb, ChannelsTimes256)
{
    struct Case {
        qint32 color, red, green, blue;
    };
    // Each channel is scaled by 256, so 255 becomes 65280. Only red and green are cut to one byte:
    // blue keeps whatever lies above it, so 1090519039 (0x40FFFFFF) gives 0x40FF * 256. A negative
    // colour keeps its sign in red, and -1 gives -256, 0, 0.
    const Case cases[] = {
        {255, 65280, 0, 0},
        {16711680, 0, 0, 65280},
        {8421504, 32768, 32768, 32768},
        {16777215, 65280, 65280, 65280},
        {0, 0, 0, 0},
        {-1, -256, 0, 0},
        {1090519039, 65280, 65280, 0x40FF * 256},
    };
    P p;
    for (const Case &c : cases) {
        // Non-zero start values show that zero channels are really written and not just left
        // alone.
        qint32 r = 7, g = 7, b = 7;
        p.of_splitrgb(c.color, r, g, b);
        EXPECT_EQ(r, c.red) << c.color;
        EXPECT_EQ(g, c.green) << c.color;
        EXPECT_EQ(b, c.blue) << c.color;
    }
}

// This form takes the border from ib_displayborder. Vertices go clockwise from the top left, with
// right and bottom as far edges: width 200 gives 200, or 199 inside a border. At height 40 the
// bands overlap, the first ending at 14 and the other starting at 12, or 13 with a border. A
// control of size zero is still accepted and yields negative edges, 0 - 1 = -1.
TEST(DeviceContext, OneArgumentTables)
{
    struct Case {
        int w, h;
        bool border;
        std::initializer_list<XY> corner, band1, band3;
    };
    const Case cases[] = {
        {200,
         40,
         false,
         {{0, 0}, {200, 0}, {200, 40}, {0, 40}},
         {{0, 0}, {200, 0}, {200, 14}, {0, 14}},
         {{0, 12}, {200, 12}, {200, 40}, {0, 40}}},
        {200,
         40,
         true,
         {{1, 1}, {199, 1}, {199, 39}, {1, 39}},
         {{1, 1}, {199, 1}, {199, 14}, {1, 14}},
         {{1, 13}, {199, 13}, {199, 39}, {1, 39}}},
        {100,
         40,
         false,
         {{0, 0}, {100, 0}, {100, 40}, {0, 40}},
         {{0, 0}, {100, 0}, {100, 14}, {0, 14}},
         {{0, 12}, {100, 12}, {100, 40}, {0, 40}}},
        {0,
         0,
         true,
         {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}},
         {{1, 1}, {-1, 1}, {-1, 0}, {1, 0}},
         {{1, 0}, {-1, 0}, {-1, -1}, {1, -1}}},
    };
    for (const Case &c : cases) {
        QWidget w;
        w.resize(c.w, c.h);
        P p;
        p.ib_displayborder = c.border;
        ASSERT_TRUE(p.of_setdevicecontext(&w));
        expectTable(p.corner, c.corner, "corner");
        expectTable(p.vistacorner1, c.band1, "vistacorner1");
        expectTable(p.vistacorner3, c.band3, "vistacorner3");
        EXPECT_EQ(p.dc_rect.right, c.w);
        EXPECT_EQ(p.dc_rect.bottom, c.h);
    }
}

// Style 2 insets corner by one pixel whether or not there is a border, while the bands are inset
// by two with a border and by none without. Height 100 splits at 52 and 53; height 25 gives 13 for
// both. Only the top-left and bottom-right vertices are compared.
TEST(DeviceContext, StyleTwoTables)
{
    struct Case {
        int w, h;
        bool border;
        XY c1, c3, b1a, b1c, b3a, b3c;
    };
    const Case cases[] = {
        {200, 25, true, {1, 1}, {199, 24}, {2, 2}, {198, 13}, {2, 13}, {198, 23}},
        {200, 25, false, {1, 1}, {199, 24}, {0, 0}, {200, 13}, {0, 13}, {200, 25}},
        {80, 100, true, {1, 1}, {79, 99}, {2, 2}, {78, 52}, {2, 53}, {78, 98}},
        {80, 0, true, {1, 1}, {79, -1}, {2, 2}, {78, 0}, {2, 0}, {78, -2}},
    };
    for (const Case &c : cases) {
        QWidget w;
        w.resize(c.w, c.h);
        P p;
        ASSERT_TRUE(p.of_setdevicecontext(&w, 2, c.border));
        expectTable(p.corner, {c.c1}, "corner[1]");
        expectTable(p.corner + 2, {c.c3}, "corner[3]");
        expectTable(p.vistacorner1, {c.b1a}, "vistacorner1[1]");
        expectTable(p.vistacorner1 + 2, {c.b1c}, "vistacorner1[3]");
        expectTable(p.vistacorner3, {c.b3a}, "vistacorner3[1]");
        expectTable(p.vistacorner3 + 2, {c.b3c}, "vistacorner3[3]");
    }
}

TEST(DeviceContext, OtherStylesAndDeadControlsKeepTheTables)
{
    P p;
    {
        // This widget is gone before the later calls; the tables hold plain numbers and stay valid
        // without it.
        QWidget first;
        first.resize(200, 40);
        ASSERT_TRUE(p.of_setdevicecontext(&first, 2, true));
    }
    QWidget other;
    other.resize(50, 50);
    // Style 1 succeeds and updates dc_rect but writes no tables. A null control returns false and
    // changes neither.
    EXPECT_TRUE(p.of_setdevicecontext(&other, 1, true));
    EXPECT_EQ(p.dc_rect.right, 50);
    EXPECT_EQ(p.corner[2].x, 199); // the style-2 layout of the first control stays
    EXPECT_FALSE(p.of_setdevicecontext(nullptr));
    EXPECT_FALSE(p.of_setdevicecontext(nullptr, 2, true));
    EXPECT_EQ(p.corner[2].x, 199);
    EXPECT_EQ(p.dc_rect.right, 50);
}

TEST(DeviceContext, ColoursSurviveANewMeasure)
{
    QWidget w;
    w.resize(30, 20);
    P p;
    QImage img(30, 20, QImage::Format_ARGB32_Premultiplied);
    pb::HDC dc = pb::CreateImageDC(&img);
    p.of_sethdc(qint32(dc));
    // Fills the vertex colours: corner[0] gets the start colour and corner[2] the end colour.
    // Measuring again may rewrite positions only, or the next fill would lose them.
    p.of_xpgradient(255, 16711680, &w, false, 0, true);
    p.of_setdevicecontext(&w);
    EXPECT_EQ(quint16(p.corner[0].red), 0xFF00);
    EXPECT_EQ(quint16(p.corner[2].blue), 0xFF00);
    pb::DeleteDC(dc);
    EXPECT_EQ(p.of_sethdc(0), 1);
    EXPECT_EQ(p.il_hdc, 0);
}

// Bits count from 1, so 5 (binary 101) has bits 1 and 3. Negative values do not follow two's
// complement: -1 has neither bit 1 nor bit 31, and -1 and -1 gives 0. INT32_MIN does report bit
// 32, and bit 40 as well.
TEST(BitHelpers, GetBitAndAnd)
{
    P p;
    struct Bit {
        qint32 value;
        int bit;
        bool set;
    };
    const Bit bits[] = {
        {5, 1, true},        {5, 2, false},         {5, 3, true},           {-1, 1, false},
        {-1, 31, false},     {INT32_MIN, 32, true}, {INT32_MAX, 32, false}, {INT32_MIN, 40, true},
        {1 << 30, 31, true}, {5, 0, false},         {5, -3, false}, // no bit below 1
    };
    for (const Bit &b : bits)
        EXPECT_EQ(p.of_getbit(b.value, b.bit), b.set) << b.value << " bit " << b.bit;

    struct And {
        qint32 a, b, result;
    };
    const And ands[] = {{12, 10, 8}, {6, 3, 2}, {-1, -1, 0}, {-1, 7, 0}, {INT32_MIN, INT32_MIN, INT32_MIN}};
    for (const And &a : ands)
        EXPECT_EQ(p.of_bitwiseand(a.a, a.b), a.result) << a.a << " & " << a.b;
}

// Negative operands give the ordinary result here, unlike in of_bitwiseand.
TEST(BitHelpers, OrGivesTheTrue32BitResult)
{
    P p;
    struct Or {
        qint32 a, b, result;
    };
    const Or ors[] = {{0, 0, 0},
                      {1024, 16, 1040},
                      {1, 4, 5},
                      {5, 2, 7},
                      {262144, 5, 262149},
                      {-1, 0, -1},
                      {INT32_MIN, 1, -2147483647},
                      {8, 1 | 256, 265}};
    for (const Or &o : ors)
        EXPECT_EQ(p.of_bitwiseor(o.a, o.b), o.result) << o.a << " | " << o.b;
}

// 265 / 10 = 26.5 becomes 27 and -2.5 becomes -3, while 13.25 and -2.4 go to the nearer whole
// number.
TEST(WholePixels, HalvesRoundAwayFromZero)
{
    EXPECT_EQ(PainterCore::wholePixels(265, 10), 27);
    EXPECT_EQ(PainterCore::wholePixels(1325, 100), 13);
    EXPECT_EQ(PainterCore::wholePixels(-25, 10), -3);
    EXPECT_EQ(PainterCore::wholePixels(-24, 10), -2);
}
