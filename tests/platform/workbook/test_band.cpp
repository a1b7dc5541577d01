// The band helpers: trimming of overlapped objects and the band background.

#include "platform/workbook/Workbook.h"
#include "tests/support/XlsReader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace wbl;
using tallyra::test::cellAt;

namespace
{

// Compares all four edges; the trimming test uses it to check the rectangle that comes back.
bool operator==(const Rect &a, const Rect &b)
{
    return a.x1 == b.x1 && a.x2 == b.x2 && a.y1 == b.y1 && a.y2 == b.y2;
}

// One trimming case: the rectangles already stored, the one added, the expected return value (1
// when it was trimmed, 0 when it was left as it is) and the rectangle as it must read after the
// call.
struct OverlapCase {
    const char *name;
    std::vector<Rect> before;
    Rect added;
    qint32 result;
    Rect after;
};

// GoogleTest finds this overload by argument lookup and prints the case's name in failures instead
// of the raw bytes of the struct.
void PrintTo(const OverlapCase &c, std::ostream *os)
{
    *os << c.name;
}

class OverlapStoreTrims : public ::testing::TestWithParam<OverlapCase>
{
};

TEST_P(OverlapStoreTrims, NewRectangleAgainstStoredOnes)
{
    const OverlapCase &t = GetParam();
    const Handle h = g_createOverlappedObjects();
    ASSERT_NE(h, 0u);
    // The loop copies each rectangle because oo_addObject may change the one it is given, and the
    // test parameter is const.
    for (Rect r : t.before)
        oo_addObject(h, r);
    Rect r = t.added;
    EXPECT_EQ(oo_addObject(h, r), t.result);
    EXPECT_TRUE(r == t.after) << r.x1 << "," << r.x2 << "," << r.y1 << "," << r.y2;
    oo_destroy(h);
}

// Rectangles read x1, x2, y1, y2. Edges that only touch are no overlap, as at x = 100 in "apart".
// Otherwise the new rectangle gives way and the stored one stays: 90..200 against 0..100 becomes
// 100..200. In the corner case a cut at 100 would leave 20 of the 60 units, so nothing is trimmed.
// With two neighbours both sides are cut, 95..205 to 100..200.
INSTANTIATE_TEST_SUITE_P(
    Band, OverlapStoreTrims,
    ::testing::Values(
        OverlapCase{"apart", {{0, 100, 0, 50}}, {100, 200, 0, 50}, 0, {100, 200, 0, 50}},
        OverlapCase{"overlapping_right", {{0, 100, 0, 50}}, {90, 200, 0, 50}, 1, {100, 200, 0, 50}},
        OverlapCase{"overlapping_left", {{100, 200, 0, 50}}, {0, 110, 0, 50}, 1, {0, 100, 0, 50}},
        OverlapCase{"overlapping_below", {{0, 100, 0, 50}}, {0, 100, 40, 90}, 1, {0, 100, 50, 90}},
        OverlapCase{"inside_another", {{0, 200, 0, 100}}, {50, 100, 20, 40}, 0, {50, 100, 20, 40}},
        OverlapCase{"around_another", {{50, 100, 20, 40}}, {0, 200, 0, 100}, 0, {0, 200, 0, 100}},
        OverlapCase{"corner_overlap_keeps_less_than_half",
                    {{0, 100, 0, 100}},
                    {60, 120, 60, 120},
                    0,
                    {60, 120, 60, 120}},
        OverlapCase{
            "two_neighbours", {{0, 100, 0, 50}, {200, 300, 0, 50}}, {95, 205, 0, 50}, 1, {100, 200, 0, 50}}),
    [](const auto &info) { return std::string(info.param.name); });

// Handle 0 and a destroyed handle both give -1, which stays distinct from 0 for "not trimmed".
TEST(OverlapStore, WrongHandle)
{
    Rect r{0, 1, 0, 1};
    EXPECT_EQ(oo_addObject(0, r), -1);
    const Handle h = g_createOverlappedObjects();
    oo_destroy(h);
    EXPECT_EQ(oo_addObject(h, r), -1);
}

TEST(BandBackground, FillsAroundTheObjects)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bg.xls"));
    qint32 err = 0;
    const Handle wb = g_createWorkbook(QStringLiteral("97"), path, true, err);
    const Handle ws = wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    const Handle bgFormat = wb_createFormat(wb);
    fmt_setBgColor(bgFormat, 0xFFCC99); // RGB 99 CC FF
    const qint32 bgIx = wb_addFormat(wb, bgFormat);
    const Handle objFormat = wb_createFormat(wb);
    fmt_setFontWeight(objFormat, 700);
    const qint32 objIx = wb_addFormat(wb, objFormat);
    const Handle bb = g_createBandBackground();

    // Two occurrences of a band 30 characters wide: an object at the left, one at the
    // right twice as high; the background fills the middle and the space below.
    for (int occurrence = 0; occurrence < 2; ++occurrence) {
        // The area starts with no height, and the objects reported below give the band its depth.
        // It is set up anew for each occurrence because the y coordinates start again at 0.
        bb_init(bb, Rect{0, 960, 0, 0}, Rect{-1, -1, -1, -1});
        bb_addObject(bb, ws, 0, 320, 0, 51);
        ws_addCellString(ws, QStringLiteral("左%1").arg(occurrence), 0, 320, 0, 51, objIx, 0);
        bb_addObject(bb, ws, 640, 960, 0, 102);
        ws_addCellDouble(ws, occurrence, 640, 960, 0, 102, objIx, 0);
        // Must come after the occurrence's objects are reported and before ws_updateY. The fillers
        // are the middle, 320..640 by 0..51, and the strip below, 0..640 by 51..102.
        ws_fillBandBackground(ws, bb, bgIx, 0);
        // Closes the occurrence, so that the next one's y = 0 lies below it. Each occurrence takes
        // two sheet rows, split at y = 51.
        ws_updateY(ws);
    }
    EXPECT_EQ(ws_getCellCount(ws), 8) << "two objects and two filler areas per occurrence";
    // The column edges are settled once all cells are known, then the cells are written, then the
    // book is saved.
    ws_updateX(ws);
    ws_writeCells(ws, 0, ws_getCellCount(ws), 0, true);
    ASSERT_EQ(wb_save(wb), 1) << wb_lastError(wb).toStdString();
    bb_destroy(bb);
    wb_destroy(wb);
    fmt_destroyFormat(bgFormat);
    fmt_destroyFormat(objFormat);

    QString readError;
    const QJsonObject book = tallyra::test::dumpWorkbook(path, &readError);
    ASSERT_FALSE(book.isEmpty()) << readError.toStdString();
    const QJsonObject sheet = book.value(QStringLiteral("sheets")).toArray().at(0).toObject();
    for (int occurrence = 0; occurrence < 2; ++occurrence) {
        const int top = occurrence * 2;
        EXPECT_EQ(cellAt(sheet, top, 0).value(QStringLiteral("value")).toString(),
                  QStringLiteral("左%1").arg(occurrence));
        EXPECT_TRUE(cellAt(sheet, top, 0).value(QStringLiteral("fill")).isNull())
            << "objects keep their look";
        EXPECT_EQ(cellAt(sheet, top, 2).value(QStringLiteral("value")).toDouble(), occurrence);
        EXPECT_EQ(cellAt(sheet, top, 1).value(QStringLiteral("fill")).toString(), QStringLiteral("99CCFF"));
        EXPECT_EQ(cellAt(sheet, top + 1, 0).value(QStringLiteral("fill")).toString(),
                  QStringLiteral("99CCFF"));
        EXPECT_EQ(cellAt(sheet, top + 1, 1).value(QStringLiteral("fill")).toString(),
                  QStringLiteral("99CCFF"));
    }
    // The filler below the left object spans two columns and is merged, like the tall object.
    const QJsonArray merged = sheet.value(QStringLiteral("merged")).toArray();
    // Merges are listed as first row, row past the last, first column, column past the last: here
    // row 1, columns 0 and 1. The next check is the tall object, rows 0 and 1 in column 2. Two for
    // each occurrence make the four counted.
    EXPECT_TRUE(merged.contains(QJsonArray({1, 2, 0, 2})));
    EXPECT_TRUE(merged.contains(QJsonArray({0, 2, 2, 3})));
    EXPECT_EQ(merged.size(), 4);
}

// The objects are reported to the background only and never added to the sheet, so a cell counted
// here could only be a filler.
TEST(BandBackground, FillerNeverCoversACell)
{
    QTemporaryDir dir;
    qint32 err = 0;
    const Handle wb =
        g_createWorkbook(QStringLiteral("97"), dir.filePath(QStringLiteral("a.xls")), true, err);
    const Handle ws = wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    const Handle bb = g_createBandBackground();
    bb_init(bb, Rect{0, 640, 0, 0}, Rect{-1, -1, -1, -1});
    // Objects that fill the whole area leave nothing to fill.
    bb_addObject(bb, ws, 0, 320, 0, 51);
    bb_addObject(bb, ws, 320, 640, 0, 51);
    ws_fillBandBackground(ws, bb, 0, 0);
    EXPECT_EQ(ws_getCellCount(ws), 0);
    // Without objects there is no occurrence to fill.
    bb_clear(bb);
    ws_fillBandBackground(ws, bb, 0, 0);
    EXPECT_EQ(ws_getCellCount(ws), 0);
    bb_destroy(bb);
    wb_destroy(wb);
}

} // namespace
