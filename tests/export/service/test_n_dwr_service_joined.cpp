// Lines, rectangles and nested reports exported through the real service
// with the program's wiring, read back from the written workbook.
#include "export/band/n_dwr_band.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/field/n_dwr_field.h"
#include "export/field/n_dwr_nested_service_parm.h"
#include "export/service/wire_export_extensions.h"
#include "export/writer/n_dwr_workbook.h"
#include "export/writer/n_dwr_worksheet.h"

#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/export/nested/NestedFixture.h"
#include "tests/export/service/ServiceFixture.h"
#include "tests/export/shapes/ShapeFixture.h"
#include "tests/support/XlsReader.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QMap>

using namespace tallyra::test;

namespace
{

class JoinedShapes : public ServiceTest
{
protected:
    void SetUp() override { wire_export_extensions(); }
    // Exports the store with lines and rectangles switched on (or off) and
    // answers the fills of the written sheet.
    Grid exportShapes(pb::DataStore &ds, bool on, const QString &name = QStringLiteral("shapes.xls"))
    {
        n_dwr_service_parm parm;
        parm.ib_lines = on;
        parm.ib_rectangles = on;
        EXPECT_EQ(exportTo(&ds, path(name), &parm), 1);
        return fills(path(name));
    }
};

// The sheet row of the first cell whose text is `value`, -1 when none.
int rowOf(const QJsonObject &sheet, const QString &value)
{
    for (const QJsonValue &v : sheet.value("cells").toArray()) {
        const QJsonObject c = v.toObject();
        const QJsonValue x = c.value("value");
        if ((x.isDouble() ? QString::number(x.toDouble()) : x.toString()) == value)
            return c.value("r").toInt();
    }
    return -1;
}

// The texts of one sheet row, left to right.
QStringList rowTexts(const QJsonObject &sheet, int row)
{
    QMap<int, QString> byColumn;
    for (const QJsonValue &v : sheet.value("cells").toArray()) {
        const QJsonObject c = v.toObject();
        const QJsonValue x = c.value("value");
        const QString text = x.isDouble() ? QString::number(x.toDouble()) : x.toString();
        if (c.value("r").toInt() == row && !text.isEmpty())
            byColumn.insert(c.value("c").toInt(), text);
    }
    return byColumn.values();
}

} // namespace

TEST_F(JoinedShapes, LinesAndRectanglesOfAReportBecomeFilledCellsInPlace)
{
    auto ds = shapeStore(shapeObjects(), 1, 2000);
    // A line has no width of its own: the band's test for controls of width 0 does not catch it.
    EXPECT_EQ(ds->Describe("l_red.width"), "!");
    EXPECT_EQ(ds->Describe("l_red.x"), "!");
    const Grid grid = exportShapes(*ds, true);
    ASSERT_FALSE(grid.isEmpty());

    expectShapesInPlace(grid);
}

TEST_F(JoinedShapes, WithTheOptionsOffNoLineOrRectangleIsWritten)
{
    auto ds = shapeStore(shapeObjects(), 1, 2000);
    EXPECT_TRUE(exportShapes(*ds, false).isEmpty());
}

TEST_F(JoinedShapes, AControlInsideAFilledRectangleStandsOnItsFill)
{
    const QString rect =
        "rectangle(band=detail x=\"2000\" y=\"900\" height=\"400\" width=\"400\" name=r_both "
        "visible=\"1\" brush.hatch=\"6\" brush.color=\"16776960\" pen.style=\"0\" "
        "pen.width=\"40\" pen.color=\"8388608\" background.mode=\"2\" background.color=\"0\" )\n";
    auto ds = shapeStore(rect + textObject("t_in", "detail", 2100, 1000, 200, 100, "在内"), 2, 1500);
    const Grid grid = exportShapes(*ds, true);
    const Box navy = boxOf(grid, "000080"), cyan = boxOf(grid, "00FFFF");
    ASSERT_FALSE(cyan.empty()) << picture(grid);
    // Two rows, each a framed rectangle; the fill stays inside the frames.
    EXPECT_EQ(navy.c1 + 1, cyan.c1);
    EXPECT_EQ(navy.c2 - 1, cyan.c2);
    for (auto it = grid.constBegin(); it != grid.constEnd(); ++it) {
        if (it.value() == "00FFFF") {
            EXPECT_NE(grid.value({it.key().first - 1, it.key().second}), QString()) << picture(grid);
        }
    }
    // The text is written once per row in the rectangle's brush colour.
    const QJsonObject sheet = readSheet(path("shapes.xls"));
    int texts = 0;
    for (const QJsonValue &v : sheet.value("cells").toArray()) {
        const QJsonObject c = v.toObject();
        if (c.value("value").toString() != "在内")
            continue;
        ++texts;
        EXPECT_EQ(c.value("fill").toString(), "00FFFF");
        EXPECT_EQ(grid.value({c.value("r").toInt(), c.value("c").toInt() - 1}), "00FFFF") << picture(grid);
    }
    EXPECT_EQ(texts, 2);
}

TEST_F(JoinedShapes, StatusBarRectanglesAreFramedPanels)
{
    QFile source(":/dw/d_status_bar.srd");
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    auto ds = store(QString::fromUtf8(source.readAll()));
    ds->InsertRow(0);
    const Grid grid = exportShapes(*ds, true, "status.xls");
    const QString frame = hexOf(8421504), face = hexOf(67108864);
    // The texts of panels 2 to 4 lie inside their frames and stand on the
    // face colour; the first panel's text reaches 2 units past its frame, so
    // it stays with the band and its empty cell, without fill, covers that
    // panel's face. Each face has its frame's bottom strip below it.
    const Box panels = boxOf(grid, face);
    EXPECT_EQ(panels.count, 3) << picture(grid);
    EXPECT_EQ(panels.r1, panels.r2) << picture(grid);
    for (auto it = grid.constBegin(); it != grid.constEnd(); ++it) {
        if (it.value() == face) {
            EXPECT_EQ(grid.value({it.key().first + 1, it.key().second}), frame) << picture(grid);
        }
    }
    EXPECT_GE(boxOf(grid, frame).count, 8) << picture(grid);
}

namespace
{

class JoinedNested : public ClientSalesTest
{
protected:
    void SetUp() override
    {
        ClientSalesTest::SetUp();
        wire_export_extensions();
        // Reports of a test beside the fixture's own.
        pb::DwEngine::setObjectLoader([this](const QString &name, QString *) {
            return syntaxes.contains(name.toLower()) ? syntaxes.value(name.toLower()) : objectSource(name);
        });
    }

    // Exports the retrieved clients through the service; answers the first sheet.
    QJsonObject exportClients(bool nested = true)
    {
        n_dwr_service_parm parm;
        parm.ib_nested = nested;
        n_dwr_workbook book;
        n_dwr_service service;
        const QString file = out.filePath("clients.xls");
        EXPECT_EQ(service.of_create(&clients, &book, file, &parm, nullptr), 1);
        EXPECT_EQ(service.of_process(), 1);
        EXPECT_EQ(service.of_close(), 1);
        QString error;
        const QJsonObject dump = dumpWorkbook(file, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        return dump.value("sheets").toArray().at(0).toObject();
    }

    QMap<QString, QString> syntaxes;
    QTemporaryDir out;
    pb::ScopedMessageBoxAnswers boxes;
};

// A detail band over the retrieved clients holding the report control
// dw_sales, registered as the service registers it, on a sheet of a real workbook.
struct ReportBand {
    explicit ReportBand(pb::DataStore &clients, const QString &file)
    {
        EXPECT_EQ(book.of_create("97", file, true), 0);
        sheet = book.of_addworksheet("Sheet1");
        EXPECT_EQ(band.of_register(&clients, &book, sheet.get(), &parm, nullptr, 1, 0, 0, 0), 1);
        EXPECT_EQ(band.of_init("detail", 3, 0, false, nullptr), 1);
        EXPECT_EQ(band.of_add_field("dw_sales", 1, report), 1);
    }
    int32_t cells() { return sheet->getcellcount(sheet->handle); }

    n_dwr_service_parm parm;
    n_dwr_workbook book;
    std::shared_ptr<n_dwr_worksheet> sheet;
    n_dwr_band band;
    std::shared_ptr<n_dwr_field> report;
};

} // namespace

TEST_F(JoinedNested, EachClientsSalesStandUnderTheClientsRow)
{
    retrieveClients();
    const QJsonObject sheet = exportClients();
    const int zhang = rowOf(sheet, "张三"), li = rowOf(sheet, "李四"), wang = rowOf(sheet, "王五");
    ASSERT_GE(zhang, 0);
    EXPECT_EQ(rowTexts(sheet, zhang + 1), QStringList({"A1", "10"}));
    EXPECT_EQ(rowTexts(sheet, zhang + 2), QStringList({"A2", "20"}));
    // 李四 has no sales: 王五 follows at once.
    EXPECT_EQ(li, zhang + 3);
    EXPECT_EQ(wang, li + 1);
    EXPECT_EQ(rowTexts(sheet, wang + 1), QStringList({"B1", "30"}));
    // The sales stand in the report's columns, at its left edge like the names.
    EXPECT_EQ(cellAt(sheet, zhang + 1, 0).value("value").toString(), "A1");
}

TEST_F(JoinedNested, WithoutNestedReportsOnlyTheClientsAreWritten)
{
    retrieveClients();
    const QJsonObject sheet = exportClients(false);
    EXPECT_EQ(rowTexts(sheet, rowOf(sheet, "张三") + 1), QStringList({"李四"}));
    EXPECT_EQ(rowOf(sheet, "A1"), -1);
    EXPECT_EQ(rowOf(sheet, "B1"), -1);
}

TEST_F(JoinedNested, AReportInsideTheNestedReportIsLeftOutAndTheFirstLevelWritten)
{
    // Each sale holds its items in a report of its own: nested reports go one
    // level deep, so the items are left out and the sales are still written.
    ASSERT_EQ(t.Execute("CREATE TABLE Item (ID INTEGER PRIMARY KEY, SaleID INTEGER, Product VARCHAR(20))"),
              0);
    ASSERT_EQ(t.Execute(QString::fromUtf8("INSERT INTO Item VALUES (1, 1, '茶叶'), (2, 2, '瓷器')")), 0);
    ASSERT_EQ(t.Commit(), 0);
    syntaxes.insert("d_client_sales", QStringLiteral(R"SRD(release 12.5;
datawindow(units=0 processing=0 )
header(height=0 )
detail(height=200 )
table(column=(type=long name=id dbname="Sale.ID" )
 column=(type=char(30) name=orderno dbname="Sale.OrderNo" )
 column=(type=real name=amount dbname="Sale.Amount" )
 retrieve="SELECT ID, OrderNo, Amount FROM Sale WHERE ClientID = :al_client ORDER BY ID" arguments=(("al_client", number)) )
column(band=detail id=2 x="0" y="0" height="80" width="400" name=orderno )
column(band=detail id=3 x="400" y="0" height="80" width="300" name=amount )
report(band=detail dataobject="d_sale_items" x="0" y="80" height="100" width="600" nest_arguments=(("id")) name=dw_items visible="1" )
)SRD"));
    syntaxes.insert("d_sale_items", QStringLiteral(R"SRD(release 12.5;
datawindow(units=0 processing=0 )
header(height=0 )
detail(height=80 )
table(column=(type=char(20) name=product dbname="Item.Product" )
 retrieve="SELECT Product FROM Item WHERE SaleID = :al_sale ORDER BY ID" arguments=(("al_sale", number)) )
column(band=detail id=1 x="0" y="0" height="80" width="400" name=product )
)SRD"));
    retrieveClients();
    const QJsonObject sheet = exportClients();
    const int zhang = rowOf(sheet, "张三");
    EXPECT_EQ(rowTexts(sheet, zhang + 1), QStringList({"A1", "10"}));
    EXPECT_EQ(rowTexts(sheet, zhang + 2), QStringList({"A2", "20"}));
    EXPECT_EQ(rowOf(sheet, "李四"), zhang + 3);
    EXPECT_EQ(rowTexts(sheet, rowOf(sheet, "王五") + 1), QStringList({"B1", "30"}));
    EXPECT_EQ(rowOf(sheet, "茶叶"), -1);
    EXPECT_EQ(rowOf(sheet, "瓷器"), -1);
}

TEST_F(JoinedNested, TheReportAnswersHowFarItsRowsReachedFromTheParentRow)
{
    retrieveClients();
    ReportBand b(clients, out.filePath("reach.xls"));
    ASSERT_TRUE(b.report);
    ASSERT_NE(b.report->nestedService(), nullptr);
    // Each parent row's report starts at the row's position and reaches below
    // it by the report's top (80) and its rows: 2 sales, none, 1 sale.
    const int32_t two = b.report->of_process_nested(1, 1000, nullptr, nullptr);
    b.sheet->updatey(b.sheet->handle);
    const int32_t none = b.report->of_process_nested(2, 500, nullptr, nullptr);
    b.sheet->updatey(b.sheet->handle);
    const int32_t one = b.report->of_process_nested(3, 0, nullptr, nullptr);
    EXPECT_GT(two, one);
    EXPECT_GT(one, none);
    EXPECT_GE(none, 80);
    // The record keeps where the rows ended, not a reset position.
    EXPECT_EQ(b.report->nestedParm()->il_writer_row, one);
}

TEST_F(JoinedNested, CancellingTheBandStopsItsNestedExport)
{
    retrieveClients();
    ReportBand b(clients, out.filePath("cancel.xls"));
    ASSERT_TRUE(b.report);
    auto *nested = qobject_cast<n_dwr_service *>(b.report->nestedService());
    ASSERT_NE(nested, nullptr);
    b.band.of_cancel();
    EXPECT_TRUE(nested->ib_cancel);
    // The nested export stops after the first band it writes: of the first
    // client's two sales at most the first is written, and the report
    // answers that nothing was.
    EXPECT_EQ(b.report->of_process_nested(1, 0, nullptr, nullptr), 0);
    ReportBand whole(clients, out.filePath("whole.xls"));
    EXPECT_GT(whole.report->of_process_nested(1, 0, nullptr, nullptr), 0);
    EXPECT_LT(b.cells(), whole.cells());
    EXPECT_LE(b.cells(), 2);
}
