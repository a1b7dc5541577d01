// Several DataWindows placed side by side and line below line in one sheet.
#include "export/band/n_dwr_service_parm.h"
#include "export/service/gf_ri2roz.h"
#include "export/service/n_dwr_service.h"
#include "export/writer/n_dwr_workbook.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "tests/export/service/ProgressWatch.h"
#include "tests/export/service/ServiceFixture.h"

using namespace tallyra::test;

namespace
{

class MultiTest : public ServiceTest
{
protected:
    // A DataWindow of one header text `label` from x 0 to `width` and `rows` rows.
    std::unique_ptr<pb::DataStore> list(const QString &label, int width, int rows = 2)
    {
        auto ds = store(syntaxWith(QStringLiteral("header(height=80 color=\"536870912\" )\n"
                                                  "detail(height=80 color=\"536870912\" )\n") +
                                   textObject(label + "_t", "header", 0, 4, width, 64, label)));
        for (int i = 0; i < rows; ++i)
            ds->InsertRow(0);
        return ds;
    }
    // Where a text stands: row and column, (-1, -1) when it is not there.
    static std::pair<int, int> find(const QJsonObject &sheet, const QString &value)
    {
        for (const QJsonValue &v : sheet.value("cells").toArray())
            if (v.toObject().value("value").toString() == value)
                return {v.toObject().value("r").toInt(), v.toObject().value("c").toInt()};
        return {-1, -1};
    }
    // The width of columns [from, to) as the reader gives it.
    static double widthOf(const QJsonObject &sheet, int from, int to)
    {
        double w = 0;
        for (int c = from; c < to; ++c)
            w += sheet.value("col_widths").toObject().value(QString::number(c)).toDouble();
        return w;
    }

    n_dwr_service_parm parm;
    n_dwr_workbook book;
    n_dwr_service service;
};

} // namespace

TEST_F(MultiTest, PlacesDataWindowsAlongALineAndLineBelowLine)
{
    parm.ib_show_progress = false;
    const QString file = path("multi.xls");
    ASSERT_EQ(service.of_create_multidw(&book, file, &parm), 1);
    auto first = list("甲", 1500), second = list("乙", 600), third = list("丙", 300);
    EXPECT_EQ(service.of_export_to_current_sheet(first.get()), 1);
    EXPECT_EQ(service.il_multidw_base_x, 1500);
    EXPECT_EQ(service.of_multidw_add_hspacer(200), 1);
    EXPECT_EQ(service.of_export_to_current_sheet(second.get()), 1);
    EXPECT_EQ(service.il_multidw_base_x, 2300);
    EXPECT_EQ(service.of_multidw_endln(), 1);
    EXPECT_EQ(service.il_multidw_base_x, 0);
    EXPECT_EQ(service.il_last_multidw_base_x, 2300);
    EXPECT_EQ(service.of_export_to_current_sheet(third.get()), 1);
    EXPECT_EQ(service.of_store_multidw(), 1);
    EXPECT_EQ(service.of_close(), 1);
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();

    const QJsonObject sheet = readSheet(file);
    const auto a = find(sheet, "甲"), b = find(sheet, "乙"), c = find(sheet, "丙");
    // One line: both at the top; the second starts 1700 units to the right.
    EXPECT_EQ(a, std::make_pair(0, 0));
    EXPECT_EQ(b.first, 0);
    ASSERT_GT(b.second, 0);
    // The first column runs to the third list's right edge (300).
    const double unit = widthOf(sheet, 0, 1) / 300.0;
    EXPECT_NEAR(widthOf(sheet, 0, b.second) / unit, 1700, 40);
    // The next line starts at the left edge, below the taller of the two
    // (a header and two rows).
    EXPECT_EQ(c.second, 0);
    EXPECT_EQ(c.first, 1);
}

TEST_F(MultiTest, ASpacerAfterAnEmptyLineIsANarrowStrip)
{
    parm.ib_show_progress = false;
    const QString file = path("spacer.xls");
    ASSERT_EQ(service.of_create_multidw(&book, file, &parm), 1);
    EXPECT_EQ(service.of_multidw_add_vspacer(100), 1);
    EXPECT_EQ(service.il_multidw_base_x, 0);
    EXPECT_EQ(service.il_last_multidw_base_x, 0);
    auto only = list("甲", 800);
    EXPECT_EQ(service.of_export_to_current_sheet(only.get()), 1);
    EXPECT_EQ(service.of_store_multidw(), 1);
    EXPECT_EQ(service.of_close(), 1);
    const QJsonObject sheet = readSheet(file);
    // The list starts below the spacer's strip.
    EXPECT_EQ(find(sheet, "甲").first, 1);
}

TEST_F(MultiTest, ATitleMayOpenTheSheetAndAnEmptySheetIsStillSaved)
{
    parm.ib_show_progress = false;
    parm.is_title_text = QStringLiteral("汇总");
    const QString file = path("titled.xls");
    ASSERT_EQ(service.of_create_multidw(&book, file, &parm), 1);
    service.of_store_header();
    auto only = list("甲", 800);
    EXPECT_EQ(service.of_export_to_current_sheet(only.get()), 1);
    EXPECT_EQ(service.of_store_multidw(), 1);
    EXPECT_EQ(service.of_close(), 1);
    const QJsonObject sheet = readSheet(file);
    EXPECT_EQ(find(sheet, "汇总").first, 0);
    EXPECT_EQ(find(sheet, "甲").first, 2);

    n_dwr_workbook emptyBook;
    n_dwr_service empty;
    const QString none = path("empty.xls");
    ASSERT_EQ(empty.of_create_multidw(&emptyBook, none, &parm), 1);
    EXPECT_EQ(empty.of_store_multidw(), 1);
    EXPECT_EQ(empty.of_close(), 1);
    EXPECT_TRUE(QFile::exists(none));
}

TEST_F(MultiTest, EachDataWindowRunsUnderTheProgressWindow)
{
    gf_install_export_progress();
    const QString file = path("progress.xls");
    ASSERT_EQ(service.of_create_multidw(&book, file, &parm), 1);
    // Each DataWindow opens and closes its own window.
    auto first = list("甲", 800, 10), second = list("乙", 800, 10);
    ProgressWatch watch;
    EXPECT_EQ(service.of_export_to_current_sheet(first.get()), 1);
    EXPECT_EQ(service.of_export_to_current_sheet(second.get()), 1);
    EXPECT_EQ(watch.shown, 2);
    EXPECT_GT(watch.barPaints, 0);
    EXPECT_EQ(service.of_store_multidw(), 1);
    EXPECT_EQ(service.of_close(), 1);
    EXPECT_EQ(boxes.count(), 0);
    const QJsonObject sheet = readSheet(file);
    EXPECT_EQ(find(sheet, "甲").first, 0);
    EXPECT_EQ(find(sheet, "乙").first, 0);
}

TEST_F(MultiTest, CancelStopsTheDataWindowBeingWritten)
{
    parm.ib_show_progress = true;
    ASSERT_EQ(service.of_create_multidw(&book, path("cancel.xls"), &parm), 1);
    auto ds = list("甲", 800, 40);
    ProgressRecorder recorder;
    recorder.cancelAfter = 3;
    // Every row reports; the cancel comes with the third report and the
    // DataWindow stops at the next row.
    EXPECT_EQ(service.of_export_to_current_sheet(ds.get()), -1);
    EXPECT_EQ(recorder.reports.size(), 3);
    EXPECT_EQ(boxes.count(), 0);
}
