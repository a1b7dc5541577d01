/*
 * Checks drawing, regions, object handles and device context state pixel by pixel on small
 * in-memory images. A test paints through a device context and then compares single pixels with
 * the expected colour or with the known background. Many samples sit just inside and just outside
 * an edge, because the right and bottom edges and the end points of lines are left out. Objects
 * selected into a context are put back before they are deleted, since a selected object cannot be
 * freed.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "platform/gdi/Gdi.h"
#include "platform/win/SysColor.h"

using namespace pb;

namespace
{

// A small image with a device context on it, filled with a known colour.
struct Surface {
    explicit Surface(int w = 40, int h = 30, QColor fill = QColor(10, 20, 30))
        : image(w, h, QImage::Format_ARGB32_Premultiplied), background(fill)
    {
        image.fill(fill);
        dc = CreateImageDC(&image);
    }
    ~Surface() { DeleteDC(dc); }
    QColor at(int x, int y) const { return image.pixelColor(x, y); }
    // Tells painted from unpainted by colour alone, so a test has to draw in a colour other than
    // the background.
    bool untouched(int x, int y) const { return at(x, y) == background; }
    QImage image;
    QColor background;
    HDC dc = 0;
};

QColor rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

} // namespace

// The product needs more than 32 bits: INT32_MAX * INT32_MAX / INT32_MAX must come back whole.
// Halves move away from zero, so 7 * 255 / 10 = 178.5 gives 179 and -178.5 gives -179. A zero
// divisor and a result too large for 32 bits both answer -1.
TEST(MulDiv, RoundsHalvesAwayFromZero)
{
    struct Case {
        qint32 a, b, c, expected;
    };
    const Case cases[] = {
        {7, 255, 10, 179},
        {3, 255, 10, 77},
        {-7, 255, 10, -179},
        {5, 1, 2, 3},
        {-5, 1, 2, -3},
        {5, 1, -2, -3},
        {-5, 1, -2, 3},
        {9, 1, 4, 2},
        {10, 3, 4, 8},
        {0, 100, 7, 0},
        {1, 1, 0, -1},
        {INT32_MAX, 2, 1, -1},
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {100000, 100000, 100000, 100000},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(Shapes, RectangleExcludesRightAndBottomEdges)
{
    Surface s;
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    HGDIOBJ oldPen = SelectObject(s.dc, pen);
    HGDIOBJ oldBrush = SelectObject(s.dc, brush);
    // The outline runs over columns 2 to 8 and rows 3 to 7; column 9 and row 8 stay free.
    EXPECT_TRUE(Rectangle(s.dc, 2, 3, 9, 8));
    SelectObject(s.dc, oldPen);
    SelectObject(s.dc, oldBrush);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteObject(brush));

    EXPECT_EQ(s.at(2, 3), rgb(255, 0, 0));
    EXPECT_EQ(s.at(8, 7), rgb(255, 0, 0)); // last column and row of the outline
    EXPECT_EQ(s.at(8, 3), rgb(255, 0, 0));
    EXPECT_EQ(s.at(3, 4), rgb(0, 0, 255)); // inside: the brush
    EXPECT_EQ(s.at(7, 6), rgb(0, 0, 255));
    EXPECT_TRUE(s.untouched(9, 5));
    EXPECT_TRUE(s.untouched(5, 8));
    EXPECT_TRUE(s.untouched(1, 3));
}

TEST(Shapes, RectangleWithoutPenFillsOnePixelLess)
{
    Surface s;
    HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
    // Without an outline the fill loses one more column and row: (2, 2, 6, 5) paints columns 2 to
    // 4 and rows 2 to 3. A stock pen needs no deleting afterwards.
    SelectObject(s.dc, GetStockObject(NULL_PEN));
    HGDIOBJ old = SelectObject(s.dc, brush);
    Rectangle(s.dc, 2, 2, 6, 5);
    SelectObject(s.dc, old);
    DeleteObject(brush);
    EXPECT_EQ(s.at(2, 2), rgb(0, 200, 0));
    EXPECT_EQ(s.at(4, 3), rgb(0, 200, 0));
    EXPECT_TRUE(s.untouched(5, 3));
    EXPECT_TRUE(s.untouched(3, 4));
}

TEST(Shapes, LinesLeaveOutTheirEndPoint)
{
    struct Case {
        POINT from, to;
        std::vector<POINT> drawn;
        POINT notDrawn;
    };
    // The second case runs right to left, so the missing pixel is the left one: it is the last
    // point that is dropped, not the larger coordinate.
    const Case cases[] = {
        {{1, 1}, {5, 1}, {{1, 1}, {2, 1}, {4, 1}}, {5, 1}},
        {{5, 2}, {1, 2}, {{5, 2}, {2, 2}}, {1, 2}},
        {{3, 1}, {3, 6}, {{3, 1}, {3, 5}}, {3, 6}},
        {{0, 0}, {3, 3}, {{0, 0}, {1, 1}, {2, 2}}, {3, 3}},
    };
    for (const Case &c : cases) {
        Surface s;
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
        HGDIOBJ old = SelectObject(s.dc, pen);
        POINT pts[2] = {c.from, c.to};
        EXPECT_TRUE(Polyline(s.dc, pts, 2));
        SelectObject(s.dc, old);
        DeleteObject(pen);
        for (const POINT &p : c.drawn)
            EXPECT_EQ(s.at(p.x, p.y), rgb(255, 255, 0)) << p.x << "," << p.y;
        EXPECT_TRUE(s.untouched(c.notDrawn.x, c.notDrawn.y));
    }
}

TEST(Shapes, MoveToAndLineToFollowTheCurrentPosition)
{
    Surface s;
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(1, 2, 3));
    HGDIOBJ old = SelectObject(s.dc, pen);
    MoveToEx(s.dc, 2, 2);
    LineTo(s.dc, 6, 2);
    // The first line left out (6, 2); this one starts there and paints it.
    LineTo(s.dc, 6, 6);
    POINT where;
    // The last argument receives the position held before the move. It is (6, 6), although that
    // pixel was never painted.
    MoveToEx(s.dc, 0, 0, &where);
    SelectObject(s.dc, old);
    DeleteObject(pen);
    EXPECT_EQ(where, (POINT{6, 6}));
    EXPECT_EQ(s.at(2, 2), rgb(1, 2, 3));
    EXPECT_EQ(s.at(6, 2), rgb(1, 2, 3)); // start of the second line
    EXPECT_EQ(s.at(6, 5), rgb(1, 2, 3));
    EXPECT_TRUE(s.untouched(6, 6));
}

TEST(Shapes, NullPenDrawsNothing)
{
    Surface s;
    SelectObject(s.dc, GetStockObject(NULL_PEN));
    POINT pts[2] = {{0, 5}, {20, 5}};
    Polyline(s.dc, pts, 2);
    for (int x = 0; x < 20; ++x)
        EXPECT_TRUE(s.untouched(x, 5));
}

TEST(Gradient, HorizontalAndVerticalEndpoints)
{
    struct Case {
        quint32 mode;
    };
    for (quint32 mode : {GRADIENT_FILL_RECT_H, GRADIENT_FILL_RECT_V}) {
        Surface s;
        // The vertices span 10 x 10 pixels from (2, 3), with 16 bit channels whose high byte is
        // the colour. Pixel (11, 12) is nine steps from the start on both axes, so one expectation
        // serves both modes: 0xFF00 * 9 / 10 = 58752 gives red 229, the green remainder 6528 gives
        // 25, and 0x8000 * 9 / 10 = 29491 gives blue 115.
        TRIVERTEX v[2] = {{2, 3, 0, 0xFF00, 0, 0}, {12, 13, 0xFF00, 0, 0x8000, 0}};
        // The mesh holds indexes into v, not coordinates.
        GRADIENT_RECT mesh{0, 1};
        ASSERT_TRUE(GradientFill(s.dc, v, 2, &mesh, 1, mode));
        // First column/row: the first vertex's colour exactly.
        EXPECT_EQ(s.at(2, 3), rgb(0, 255, 0));
        // Last column/row: nine tenths of the way.
        EXPECT_EQ(s.at(11, 12),
                  rgb(0xFF00 * 9 / 10 >> 8, (0xFF00 - 0xFF00 * 9 / 10) >> 8, 0x8000 * 9 / 10 >> 8));
        if (mode == GRADIENT_FILL_RECT_H) {
            EXPECT_EQ(s.at(2, 12), s.at(2, 3)); // a column has one colour
            EXPECT_NE(s.at(11, 3), s.at(2, 3));
        } else {
            EXPECT_EQ(s.at(11, 3), s.at(2, 3)); // a row has one colour
            EXPECT_NE(s.at(2, 12), s.at(2, 3));
        }
        EXPECT_TRUE(s.untouched(12, 8));
        EXPECT_TRUE(s.untouched(6, 13));
        EXPECT_TRUE(s.untouched(1, 3));
    }
}

TEST(Gradient, EmptyRectangleFillsNothingAndBadMeshFails)
{
    Surface s;
    // Both vertices have x = 5, so the rectangle has no width. That counts as success with nothing
    // painted.
    TRIVERTEX v[2] = {{5, 5, 0xFF00, 0xFF00, 0xFF00, 0}, {5, 15, 0, 0, 0, 0}};
    GRADIENT_RECT mesh{0, 1};
    EXPECT_TRUE(GradientFill(s.dc, v, 2, &mesh, 1, GRADIENT_FILL_RECT_V));
    EXPECT_TRUE(s.untouched(5, 5));
    // Index 4 points past the two vertices, which is an error, unlike an empty rectangle.
    GRADIENT_RECT bad{0, 4};
    EXPECT_FALSE(GradientFill(s.dc, v, 2, &bad, 1, GRADIENT_FILL_RECT_V));
}

TEST(Regions, PolygonFillModes)
{
    // A five-pointed star: its middle is inside with WINDING, outside with ALTERNATE.
    const POINT star[5] = {{20, 2}, {32, 36}, {2, 14}, {38, 14}, {8, 36}};
    // The outline circles the middle twice. Two is even, so ALTERNATE leaves it out; two is not
    // zero, so WINDING takes it in. The tip at (20, 8) is circled once and belongs to both.
    HRGN alternate = CreatePolygonRgn(star, 5, ALTERNATE);
    HRGN winding = CreatePolygonRgn(star, 5, WINDING);
    EXPECT_FALSE(PtInRegion(alternate, 20, 20));
    EXPECT_TRUE(PtInRegion(winding, 20, 20));
    EXPECT_TRUE(PtInRegion(alternate, 20, 8)); // a point of the star
    EXPECT_TRUE(PtInRegion(winding, 20, 8));
    EXPECT_FALSE(PtInRegion(alternate, 2, 30));

    // The star reaches down to y = 36, beyond the default height of 30.
    Surface s(40, 40);
    HBRUSH brush = CreateSolidBrush(RGB(200, 0, 0));
    EXPECT_TRUE(FillRgn(s.dc, alternate, brush));
    EXPECT_EQ(s.at(20, 8), rgb(200, 0, 0));
    EXPECT_TRUE(s.untouched(20, 20));
    DeleteObject(brush);
    DeleteObject(alternate);
    DeleteObject(winding);
}

TEST(Regions, RectanglesExcludeRightAndBottomEdges)
{
    const POINT square[4] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    HRGN poly = CreatePolygonRgn(square, 4, ALTERNATE);
    HRGN rect = CreateRectRgn(0, 0, 10, 10);
    // Corners of size 0 make a plain rectangle, so the three regions must agree on every sample.
    HRGN round0 = CreateRoundRectRgn(0, 0, 10, 10, 0, 0);
    for (HRGN r : {poly, rect, round0}) {
        EXPECT_TRUE(PtInRegion(r, 0, 0));
        EXPECT_TRUE(PtInRegion(r, 9, 9));
        EXPECT_FALSE(PtInRegion(r, 10, 5));
        EXPECT_FALSE(PtInRegion(r, 5, 10));
        EXPECT_FALSE(PtInRegion(r, -1, 5));
        DeleteObject(r);
    }
    // Corner ellipses of 8 x 8 have a radius of 4, so the middles of the edges at (10, 0) and (0,
    // 5) remain inside.
    HRGN rounded = CreateRoundRectRgn(0, 0, 20, 10, 8, 8);
    EXPECT_FALSE(PtInRegion(rounded, 0, 0)); // the corner is cut
    EXPECT_TRUE(PtInRegion(rounded, 10, 0));
    EXPECT_TRUE(PtInRegion(rounded, 0, 5));
    EXPECT_FALSE(PtInRegion(rounded, 20, 5));
    DeleteObject(rounded);
    // A null region contains no point and must not crash.
    EXPECT_FALSE(PtInRegion(0, 0, 0));
}

TEST(Regions, ClipRegionLimitsDrawing)
{
    Surface s;
    HRGN clip = CreateRectRgn(5, 5, 10, 10);
    EXPECT_EQ(SelectClipRgn(s.dc, clip), SIMPLEREGION);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    // The fill is larger than the clip on every side, so the pixels at (4, 5) and (10, 9) are
    // spared by the clip alone.
    FillRect(s.dc, RECT{0, 0, 20, 20}, brush);
    EXPECT_EQ(s.at(5, 5), rgb(0, 0, 0));
    EXPECT_TRUE(s.untouched(4, 5));
    EXPECT_TRUE(s.untouched(10, 9));
    // A null region removes the clip; otherwise the fill at (0, 0) would have no effect.
    SelectClipRgn(s.dc, 0);
    FillRect(s.dc, RECT{0, 0, 2, 2}, brush);
    EXPECT_EQ(s.at(0, 0), rgb(0, 0, 0));
    DeleteObject(brush);
    DeleteObject(clip);
}

TEST(Regions, CombineModes)
{
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 0, 15, 10);
    // The destination has to exist before CombineRgn is called. It starts empty and each mode
    // replaces its contents.
    HRGN d = CreateRectRgn(0, 0, 0, 0);
    struct Case {
        int mode;
        bool at2, at7, at12;
    };
    // x = 2 lies only in a, x = 7 in both and x = 12 only in b, so the three samples tell the
    // modes apart. RGN_DIFF is a without b.
    const Case cases[] = {{RGN_AND, false, true, false},
                          {RGN_OR, true, true, true},
                          {RGN_XOR, true, false, true},
                          {RGN_DIFF, true, false, false}};
    for (const Case &c : cases) {
        EXPECT_NE(CombineRgn(d, a, b, c.mode), RGN_ERROR);
        EXPECT_EQ(PtInRegion(d, 2, 5), c.at2) << c.mode;
        EXPECT_EQ(PtInRegion(d, 7, 5), c.at7) << c.mode;
        EXPECT_EQ(PtInRegion(d, 12, 5), c.at12) << c.mode;
    }
    for (HRGN r : {a, b, d})
        DeleteObject(r);
}

TEST(Objects, SelectedObjectsAreNotFreedAndNothingLeaks)
{
    const int before = LiveObjectCount();
    Surface s;
    HPEN pen = CreatePen(PS_SOLID, 0, 0);
    HGDIOBJ old = SelectObject(s.dc, pen);
    EXPECT_EQ(GetObjectType(old), OBJ_PEN);
    EXPECT_FALSE(DeleteObject(pen)); // still selected
    // The refused deletion must leave the pen intact, so swapping the old one back still answers
    // its handle.
    EXPECT_EQ(SelectObject(s.dc, old), pen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(pen)); // gone
    // Deleting a stock object reports success but leaves it usable, as the next line checks.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_NE(GetStockObject(BLACK_PEN), 0u);
    // The surface is still alive here, so the counts match only if its device context is not
    // counted.
    EXPECT_EQ(LiveObjectCount(), before);
    // An unknown pen style yields a null handle.
    EXPECT_EQ(CreatePen(99, 0, 0), 0u);
}

TEST(Objects, PenColourIgnoresTheHighByte)
{
    Surface s;
    // Only the low three bytes carry the colour, here white.
    HPEN pen = CreatePen(PS_SOLID, 0, 1090519039); // 0x40FFFFFF
    HGDIOBJ old = SelectObject(s.dc, pen);
    POINT pts[2] = {{0, 0}, {3, 0}};
    Polyline(s.dc, pts, 2);
    SelectObject(s.dc, old);
    DeleteObject(pen);
    EXPECT_EQ(s.at(1, 0), rgb(255, 255, 255));
}

TEST(Pixels, SetAndGetPixel)
{
    Surface s;
    EXPECT_EQ(SetPixel(s.dc, 3, 4, RGB(9, 8, 7)), RGB(9, 8, 7));
    EXPECT_EQ(GetPixel(s.dc, 3, 4), RGB(9, 8, 7));
    // A point outside the image and a null context both answer CLR_INVALID, not black.
    EXPECT_EQ(GetPixel(s.dc, -1, 4), CLR_INVALID);
    EXPECT_EQ(GetPixel(0, 0, 0), CLR_INVALID);
}

TEST(DeviceContext, ModesAnswerThePreviousValue)
{
    Surface s;
    EXPECT_EQ(SetBkMode(s.dc, TRANSPARENT), OPAQUE);
    EXPECT_EQ(SetBkMode(s.dc, OPAQUE), TRANSPARENT);
    // 0 reports failure here: 7 is not a background mode. SetGraphicsMode below treats 0 as a bad
    // mode in the same way.
    EXPECT_EQ(SetBkMode(s.dc, 7), 0);
    // The previous text colour is 0, so a new context writes in black.
    EXPECT_EQ(SetTextColor(s.dc, 255), 0u);
    EXPECT_EQ(GetTextColor(s.dc), 255u);
    EXPECT_EQ(GetGraphicsMode(s.dc), GM_COMPATIBLE);
    EXPECT_EQ(SetGraphicsMode(s.dc, GM_ADVANCED), GM_COMPATIBLE);
    EXPECT_EQ(SetGraphicsMode(s.dc, 0), 0);
    EXPECT_EQ(SetBkMode(0, OPAQUE), 0);
}

TEST(DeviceContext, SystemColourBrushIndexFillsWithTheSystemColour)
{
    Surface s;
    // A system colour stands in for a brush handle as its index plus one, which keeps 0 free for
    // the null handle.
    FillRect(s.dc, RECT{0, 0, 4, 4}, HBRUSH(15 + 1)); // button face
    EXPECT_EQ(RGB(s.at(1, 1).red(), s.at(1, 1).green(), s.at(1, 1).blue()), GetSysColor(15));
}
