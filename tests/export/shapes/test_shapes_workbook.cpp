// Lines and rectangles of generated DataWindows written through the shape
// objects into a workbook and read back by an independent reader: each shape
// must come out as filled cells of its colour in the right place.
#include "export/band/n_dwr_band.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/shapes/n_dwr_line.h"
#include "export/shapes/n_dwr_rect.h"
#include "export/writer/n_dwr_workbook.h"
#include "platform/win/SysColor.h"

#include "tests/export/shapes/ShapeFixture.h"
#include "tests/support/XlsReader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QTemporaryDir>

#include <algorithm>

using namespace tallyra::test;

namespace
{

// Writes the detail band's lines and rectangles for every row, one band
// occurrence below the other, the way the band registers and renders them:
// lines and rectangles only (no other shape), a line only when horizontal or
// vertical, a rectangle drawing itself.
void exportShapes(pb::DataStore &ds, const QString &path, int32_t detailHeight)
{
    // The ASSERT_ macros return from this helper alone, so a caller goes on after a failure here
    // and has to check what it reads back. The workbook, parm and band are handed out by raw
    // pointer; they are declared before the shapes so that they outlive them.
    n_dwr_workbook book;
    ASSERT_EQ(book.of_create("97", path, true), 0);
    auto sheet = book.of_addworksheet("Sheet1");
    ASSERT_TRUE(sheet);
    n_dwr_service_parm parm;
    n_dwr_band band;
    ASSERT_EQ(band.of_register(&ds, &book, sheet.get(), &parm, nullptr, 1, 0, 0, 0), 1);
    ASSERT_EQ(band.of_init("detail", 3, 0, false, nullptr), 1);

    // Shapes are created once and then asked again for every row, so an attribute given as an
    // expression can differ from row to row.
    std::vector<std::shared_ptr<n_dwr_line>> lines;
    std::vector<std::shared_ptr<n_dwr_rect>> rects;
    for (const QString &name : ds.Describe("datawindow.objects").split('\t', Qt::SkipEmptyParts)) {
        const QString type = ds.Describe(name + ".type");
        if (type == "line") {
            // Describe yields text, so the ends are compared as strings. A line is skipped when
            // both its x ends and its y ends differ; one with y1 and y2 both 100 is horizontal and
            // stays.
            const bool slanted = ds.Describe(name + ".x1") != ds.Describe(name + ".x2") &&
                                 ds.Describe(name + ".y1") != ds.Describe(name + ".y2");
            if (slanted)
                continue;
            auto line = std::make_shared<n_dwr_line>();
            line->of_setparentband(&band);
            line->of_register(&ds, &book, nullptr, 0, 0, 0, false);
            ASSERT_EQ(line->of_init(name, n_dwr_field::dt_line), 1) << name.toStdString();
            lines.push_back(line);
        } else if (type == "rectangle") {
            auto rect = std::make_shared<n_dwr_rect>();
            rect->of_setparentband(&band);
            rect->of_register(&ds, &book, nullptr, 0, 0, 0, false);
            // A failed of_init on a line ends the export, but a rectangle that does not initialise
            // is simply left out.
            if (rect->of_init(name, n_dwr_field::dt_rect) == 1) {
                rect->of_initband(&band);
                rects.push_back(rect);
            }
        }
    }
    for (int32_t row = 1; row <= int32_t(ds.RowCount()); ++row) {
        // Rows count from 1, so with a height of 2000 the first starts at 0 and the third at 4000.
        // The height is the caller's figure; one smaller than the shapes' extent would lay rows
        // over each other.
        const int32_t baseY = (row - 1) * detailHeight;
        for (const auto &line : lines) {
            if (line->of_get_visible(row) != 1)
                continue;
            const int32_t x1 = line->of_get_x1(row), x2 = line->of_get_x2(row);
            const int32_t y1 = line->of_get_y1(row) + baseY, y2 = line->of_get_y2(row) + baseY;
            // A line's box, value and format are turned into a cell here, with baseY already added
            // to both y ends. A rectangle gets baseY as an argument instead.
            sheet->of_create_cell(x1, x2, y1, y2, line->of_getvalue(row).toString(), line->of_get_format(row),
                                  0);
        }
        for (const auto &rect : rects)
            EXPECT_TRUE(rect->of_render(sheet.get(), row, baseY, 0, nullptr));
    }
    // Both axes are updated after the last row's shapes have been added and before cells are
    // written. The cell count is read only then, so the range takes in the cells of all rows.
    sheet->updatey(sheet->handle);
    sheet->updatex(sheet->handle);
    sheet->writecells(sheet->handle, 0, sheet->getcellcount(sheet->handle), 0, true);
    ASSERT_EQ(book.save(book.handle), 1);
}

} // namespace

TEST(ShapesWorkbook, LinesAndRectanglesBecomeFilledCellsInPlace)
{
    auto ds = shapeStore(shapeObjects(), 1, 2000);
    QTemporaryDir dir;
    const QString path = dir.filePath("shapes.xls");
    exportShapes(*ds, path, 2000);
    const Grid grid = fills(path);
    ASSERT_FALSE(grid.isEmpty());

    expectShapesInPlace(grid);
}

TEST(ShapesWorkbook, EachRowRepeatsTheShapesBelowTheLast)
{
    auto one = shapeStore(shapeObjects(), 1, 2000);
    auto three = shapeStore(shapeObjects(), 3, 2000);
    QTemporaryDir dir;
    exportShapes(*one, dir.filePath("one.xls"), 2000);
    exportShapes(*three, dir.filePath("three.xls"), 2000);
    const Grid single = fills(dir.filePath("one.xls")), triple = fills(dir.filePath("three.xls"));
    // Three rows must give exactly three times the cells of one. The lower edge r2 must also move
    // down, which it would not if the copies landed on the first row's shapes.
    for (const QString colour : {"FF0000", "00FF00", "FFFF00", "FF00FF", "000080", "00FFFF"}) {
        EXPECT_EQ(boxOf(triple, colour).count, 3 * boxOf(single, colour).count) << colour.toStdString();
        EXPECT_GT(boxOf(triple, colour).r2, boxOf(single, colour).r2) << colour.toStdString();
    }
}

TEST(ShapesWorkbook, StatusBarRectanglesAreFramedPanels)
{
    QFile source(":/dw/d_status_bar.srd");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    pb::DataStore ds;
    QString error;
    ASSERT_EQ(ds.Create(QString::fromUtf8(source.readAll()), &error), 1) << error.toStdString();
    // exportShapes loops over existing rows, so an empty store would draw nothing. With one row
    // baseY is 0, and the 140 passed below does not affect the positions.
    ds.InsertRow(0);
    QTemporaryDir dir;
    const QString path = dir.filePath("status.xls");
    exportShapes(ds, path, 140);
    const Grid grid = fills(path);

    // Four panels side by side, each in the button-face colour over the grey
    // bottom strip of its frame. Strips of 3 or 4 units are thinner than the
    // sheet's narrowest cell: the sides and the top share their cells with the
    // panel's face, which is written after them.
    const QString frame = hexOf(8421504), face = hexOf(67108864);
    // If the two colours came out equal, face and frame cells could not be told apart and the
    // checks below would prove nothing.
    ASSERT_NE(frame, face);
    const Box panels = boxOf(grid, face);
    // One cell per panel: four cells in a single sheet row, with no other fill between them. The
    // loop then looks one row lower, under each of those columns, for the frame colour.
    EXPECT_EQ(panels.count, 4) << picture(grid);
    EXPECT_TRUE(solid(grid, panels, face)) << picture(grid);
    EXPECT_EQ(panels.r1, panels.r2);
    for (int c = panels.c1; c <= panels.c2; ++c)
        EXPECT_EQ(grid.value({panels.r2 + 1, c}), frame) << "column " << c << "\n" << picture(grid);
}

TEST(ShapesWorkbook, FillFormatsTakeThePenColourPerRowAndOnlyLinesTheGridBorder)
{
    // The text after the tab is an expression worked out per row: 255 when id is 2, otherwise
    // 65280. Red sits in the lowest byte, so 255 reads back as FF0000 and 65280 as 00FF00. For r_1
    // the brush and background colours are 0, so magenta can only come from pen.color.
    const QString objects =
        "line(band=detail x1=\"0\" y1=\"100\" x2=\"1000\" y2=\"100\" name=l_1 visible=\"1\" pen.style=\"0\" "
        "pen.width=\"8\" pen.color=\"0~tif(id=2,255,65280)\" background.mode=\"2\" background.color=\"0\" )\n"
        "rectangle(band=detail x=\"1400\" y=\"0\" height=\"300\" width=\"400\" name=r_1 visible=\"1\" "
        "brush.hatch=\"7\" brush.color=\"0\" pen.style=\"0\" pen.width=\"40\" pen.color=\"16711935\" "
        "background.mode=\"2\" background.color=\"0\" )\n";
    for (const QString &processing : {QString("units=0 processing=0"), QString("units=0 processing=1")}) {
        auto ds = shapeStore(objects, 2, 500, processing);
        QTemporaryDir dir;
        const QString path = dir.filePath("formats.xls");
        // With a height of 500, row 2's line lies at 100 + 500 = 600 and its rectangle spans 500
        // to 800, clear of row 1's, which ends at 300.
        exportShapes(*ds, path, 500);
        QString error;
        const QJsonObject dump = dumpWorkbook(path, &error);
        ASSERT_FALSE(dump.isEmpty()) << error.toStdString();
        QList<QJsonObject> green, red, magenta, other;
        for (const QJsonValue &v : dump["sheets"].toArray().at(0).toObject()["cells"].toArray()) {
            const QJsonObject cell = v.toObject();
            const QString fill = cell["fill"].toString();
            (fill == "00FF00"   ? green
             : fill == "FF0000" ? red
             : fill == "FF00FF" ? magenta
                                : green)
                .append(cell);
        }
        // Each of these colours belongs to one row's line, so a single cell shows that the line
        // was not split up, and it makes at(0) below valid.
        ASSERT_EQ(green.size(), 1) << processing.toStdString();
        ASSERT_EQ(red.size(), 1) << processing.toStdString();
        EXPECT_TRUE(other.isEmpty());
        ASSERT_FALSE(magenta.isEmpty());
        // A line's cell is expected to have border value 7 on its four sides with processing=1 and
        // 0 otherwise; the rectangle's cells keep 0 in both runs.
        const int hair = processing.endsWith("processing=1") ? 7 : 0;
        for (const QJsonObject &line : {green.at(0), red.at(0)}) {
            EXPECT_EQ(line["font"].toString(), "Arial");
            EXPECT_EQ(line["wrap"].toInt(), 1);
            EXPECT_EQ(line["border"].toArray(), QJsonArray({hair, hair, hair, hair}))
                << processing.toStdString();
        }
        EXPECT_LT(green.at(0)["r"].toInt(), red.at(0)["r"].toInt()); // row 1 green, row 2 red
        for (const QJsonObject &frame : magenta)
            EXPECT_EQ(frame["border"].toArray(), QJsonArray({0, 0, 0, 0})) << processing.toStdString();
    }
}
