// What the DataWindow control draws: band colours and expressions, the
// current-row rectangle, objects at their units, check box ticks, pictures
// and text wrapped into its box.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "platform/runtime/Paths.h"

#include "tests/platform/datawindow/control/DwControlFixture.h"

using namespace dwcontroltest;

namespace
{

// Reads single pixels beside the columns: the current row must be green and the others must
// alternate, and the green must move along when the current row changes.
TEST_F(DwControl, GridPaintsBandExpressionsAndCurrentRowRectangle)
{
    auto dw = makeGrid(4);
    ASSERT_EQ(dw->GetRow(), 1);
    const int x = 680; // right of every column, only the band colour there
    QImage img = shot(*dw);
    EXPECT_TRUE(isGreen(img.pixel(x, rowMid(1)))) << std::hex << img.pixel(x, rowMid(1));
    EXPECT_EQ(QColor(img.pixel(x, rowMid(2))), QColor(200, 200, 200));
    EXPECT_EQ(QColor(img.pixel(x, rowMid(3))), QColor(255, 255, 255));
    // 12632256 is 192 * (1 + 256 + 65536), the same 192 in red, green and blue.
    EXPECT_EQ(QColor(img.pixel(x, 5)), QColor(192, 192, 192)); // header colour 12632256

    ASSERT_EQ(dw->SetRow(3), 1);
    // shot returns a picture of that moment, so the move of the current row shows only in a new
    // one. Row 1 drops back to white, the colour row 3 had before as the other odd row.
    img = shot(*dw);
    EXPECT_EQ(QColor(img.pixel(x, rowMid(1))), QColor(255, 255, 255));
    EXPECT_TRUE(isGreen(img.pixel(x, rowMid(3))));
}

TEST_F(DwControl, NumberUnderThresholdIsRed)
{
    auto dw = makeGrid(3); // qty 5, 50, 200
    // Takes the current row away from rows 1 and 2, whose pixels are counted, so that its green
    // does not lie behind their numbers.
    dw->SetRow(3);
    QImage img = shot(*dw);
    // Counts clearly red pixels between 818 and 1218 units across, 8 px above and below the row's
    // middle. The limits leave room for the blended edges of the glyphs.
    auto redPixels = [&](int r) {
        int n = 0;
        for (int x = pb::xUnitsToPixels(818); x < pb::xUnitsToPixels(1218); ++x)
            for (int y = rowMid(r) - 8; y < rowMid(r) + 8; ++y) {
                QRgb c = img.pixel(x, y);
                n += qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90;
            }
        return n;
    };
    // Quantity 5 must be drawn in red and 50 must not. A few pixels are enough, since a single
    // digit covers little.
    EXPECT_GT(redPixels(1), 5);
    EXPECT_EQ(redPixels(2), 0);
}

// Finds the leftmost and topmost dark pixels in the upper 200 units of the form and checks that
// they lie where the text's x and y put them.
TEST_F(DwControl, FreeformTextSitsAtItsUnits)
{
    DataWindow dw(nullptr, QStringLiteral("dw_form"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kForm)), 1);
    dw.view()->resize(500, 300);
    // The detail band is drawn once for each row, so an empty form needs this row before its text
    // appears.
    dw.InsertRow(0);
    QImage img = shot(dw);
    // Both start at the largest int. If nothing dark is found they keep it, and the upper limits
    // below fail instead of passing on a blank picture.
    int left = INT_MAX, top = INT_MAX;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 100 && y < pb::yUnitsToPixels(200)) {
                left = std::min(left, x);
                top = std::min(top, y);
            }
    // 457 and 100 units are 100 and 25 px, so left may run from 100 to 106 and top from 25 to 45.
    // The slack covers the space between the box's edge and the first ink.
    const int x0 = pb::xUnitsToPixels(457), y0 = pb::yUnitsToPixels(100);
    EXPECT_GE(left, x0);
    EXPECT_LE(left, x0 + 6);
    EXPECT_GE(top, y0);
    EXPECT_LE(top, y0 + pb::yUnitsToPixels(80));
}

TEST_F(DwControl, CheckBoxTickShowsOnAHighlightedRow)
{
    auto dw = makeGrid(2);
    dw->SetItem(1, QStringLiteral("flag"), Value(QStringLiteral("1")));
    dw->SetItem(2, QStringLiteral("flag"), Value(QStringLiteral("0")));
    // Both rows are highlighted, so the flag is the only thing that sets them apart.
    dw->SelectRow(1, true);
    dw->SelectRow(2, true);
    QApplication::processEvents();
    const QImage img = shot(*dw);
    // Dark pixels inside the box (its frame left out): the tick.
    auto darkInBox = [&](int row) {
        // The box's side is the smaller of 20 - 2 = 18 and 13 px, so 13. The next lines centre it
        // in the 20 px cell, and the loops skip 2 px on each side, which leaves 9 by 9 pixels to
        // search.
        const int s = std::min(pb::yUnitsToPixels(80) - 2, pb::yUnitsToPixels(52));
        const int left = pb::xUnitsToPixels(1227) + 2,
                  top = rowMid(row) - 10 + (pb::yUnitsToPixels(80) - s) / 2;
        int dark = 0;
        for (int x = left + 2; x < left + s - 2; ++x)
            for (int y = top + 2; y < top + s - 2; ++y)
                dark += qGray(img.pixel(x, y)) < 100;
        return dark;
    };
    EXPECT_GT(darkInBox(1), 3) << "the tick of a ticked, highlighted row";
    EXPECT_EQ(darkInBox(2), 0) << "no tick when not ticked";
}

TEST_F(DwControl, BitmapIsFoundByItsDeliveredNameAndScrollBarsFollowTheDesign)
{
    // A picture named as the program writes it ("src\banner.png") is found
    // under the start folder, and a control designed without scroll bars shows none.
    QTemporaryDir shop;
    QDir(shop.path()).mkpath(QStringLiteral("src"));
    // 40 by 20 px is also the size of the bitmap object, 183 by 80 units, so the picture fills it.
    QImage red(40, 20, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(shop.filePath(QStringLiteral("src/banner.png"))));
    // The start folder is shared by the whole program, so the old one is kept and put back once
    // the picture has been drawn.
    const QString oldStart = pb::StartDirectory();
    pb::setStartDirectory(shop.path());

    DataWindow dw(nullptr, QStringLiteral("dw_1"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(
                  "release 12.5;\ndatawindow(units=0 processing=0 color=16777215)\n"
                  "detail(height=400)\n"
                  "table(column=(type=char(30) name=f_login dbname=\"f_login\"))\n"
                  "bitmap(band=detail filename=\"src\\banner.png\" x=\"0\" y=\"0\" height=\"80\" "
                  "width=\"183\" border=\"0\" name=p_1 visible=\"1\")\n")),
              1);
    dw.setHScrollBar(false);
    dw.setVScrollBar(false);
    // The 400-unit row is 100 px high and does not fit into 30 px, so a vertical scroll bar would
    // have a reason to appear if it were not switched off.
    dw.view()->resize(60, 30);
    dw.InsertRow(0);
    QApplication::processEvents();
    const QImage img = shot(dw);
    pb::setStartDirectory(oldStart);

    // This is about the middle of the picture, well away from its edges.
    const QRgb c = img.pixel(pb::xUnitsToPixels(90), pb::yUnitsToPixels(40));
    EXPECT_GT(qRed(c), 200);
    EXPECT_LT(qGreen(c), 60);
    EXPECT_FALSE(dw.view()->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(dw.view()->verticalScrollBar()->isVisible());
}

TEST_F(DwControl, TallNarrowTextWrapsIntoAColumn)
{
    // A text box narrower than two characters and several lines high shows
    // its characters one under another, not one clipped line.
    DataWindow dw(nullptr, QStringLiteral("dw_text"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(
                  "release 12.5;\ndatawindow(units=0 processing=0 color=16777215)\n"
                  "detail(height=800)\n"
                  "table(column=(type=char(10) name=a dbname=\"a\"))\n"
                  "text(band=detail alignment=\"0\" text=\"欢迎使用\" x=\"0\" y=\"0\" height=\"800\" "
                  "width=\"110\" color=\"0\" font.face=\"宋体\" font.height=\"-12\" name=t_1 visible=\"1\" "
                  "background.mode=\"1\")\n")),
              1);
    // The text box is 800 units, or 200 px, high and fits into the 220 px view, so the view cuts
    // off none of the column.
    dw.view()->resize(100, 220);
    dw.InsertRow(0);
    QApplication::processEvents();
    const QImage img = shot(dw);
    // Counts the pixel rows that hold any dark pixel. The inner loop stops at the first one, so a
    // row counts once however wide its ink is.
    int inkRows = 0;
    for (int y = 0; y < img.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < img.width() && !ink; ++x)
            ink = qGray(img.pixel(x, y)) < 100;
        inkRows += ink;
    }
    // Each dark pixel overwrites the last, so this ends as the lowest row with ink, or stays -1 on
    // a blank picture.
    int lastInk = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 100)
                lastInk = y;
    int firstInk = -1;
    for (int y = 0; y < img.height() && firstInk < 0; ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 100) {
                firstInk = y;
                break;
            }
    // Four characters of about 16 pixels stacked from the top: one line of
    // text would give some 12-16 rows of ink, centred.
    EXPECT_GE(firstInk, 0);
    // A single line centred in the 200 px box would start near (200 - 16) / 2 = 92, so ink within
    // the first 8 rows means that the text starts at the top.
    EXPECT_LT(firstInk, 8);
    // The fourth character starts at about 3 * 16 = 48, so ink below that means the text reached
    // it.
    EXPECT_GT(lastInk, 3 * 16);
    EXPECT_GT(inkRows, 3 * 10);
}

} // namespace
