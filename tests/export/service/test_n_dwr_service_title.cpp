// The title strip above an exported DataWindow.
#include "export/service/n_dwr_service_title.h"

#include "export/band/n_dwr_service_parm.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "tests/export/service/ServiceFixture.h"

using namespace tallyra::test;

// The first argument is matched without regard to case, and a word that is neither "center" nor
// "right" counts as left. On a page 2800 wide, a centred cell of 2001 leaves 799, and half of that
// cut to a whole number is 399. A right-aligned cell of 100 starts at 2700. A cell wider than the
// page would get a negative start, so 3000 gives 0 for both alignments.
TEST(TitleRow, PlacesTheCellAcrossThePageByItsAlignment)
{
    const struct {
        const char *align;
        int width;
        int x1;
    } cases[] = {
        {"center", 2000, 400}, {"right", 2000, 800}, {"left", 2000, 0},    {"center", 2001, 399},
        {"center", 2800, 0},   {"center", 3000, 0},  {"right", 3000, 0},   {"CENTER", 2000, 400},
        {"Center", 2000, 400}, {"Right", 100, 2700}, {"justify", 2000, 0}, {"", 2000, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.align << " " << c.width);
        EXPECT_EQ(titleCellLeft(QString::fromUtf8(c.align), 2800, c.width), c.x1);
    }
}

namespace
{

class TitleTest : public ServiceTest
{
protected:
    // The two header texts meet at x 300, so the first sheet column is expected to run from 0 to
    // 300, and the width checks take their scale from it.
    QString syntax()
    {
        return syntaxWith(QStringLiteral("header(height=80 color=\"536870912\" )\n"
                                         "detail(height=80 color=\"536870912\" )\n") +
                          textObject("id_t", "header", 0, 4, 300, 64, "编号") +
                          textObject("name_t", "header", 300, 4, 600, 64, "名称"));
    }
    // A column without an entry counts as 0, so it adds nothing to the sums below.
    static double widthOf(const QJsonObject &sheet, int col)
    {
        return sheet.value("col_widths").toObject().value(QString::number(col)).toDouble();
    }
};

} // namespace

TEST_F(TitleTest, ACentredTitleOpensTheSheetAboveTheList)
{
    auto ds = store(syntax());
    ds->InsertRow(0);
    n_dwr_service_parm parm;
    parm.ib_show_progress = false;
    parm.is_title_text = QStringLiteral("三月销售");
    parm.il_title_width = 2001;
    const QString file = path("title.xls");
    ASSERT_EQ(exportTo(ds.get(), file, &parm), 1);
    EXPECT_EQ(boxes.count(), 0);
    const QJsonObject sheet = readSheet(file);

    // The title: the first row, bold Arial 10, centred, wrapping, text format.
    QJsonObject title;
    int titleCol = -1;
    for (const QJsonValue &v : sheet.value("cells").toArray()) {
        if (v.toObject().value("value").toString() == u"三月销售") {
            title = v.toObject();
            titleCol = title.value("c").toInt();
        }
    }
    // This has to stop the test: an empty object reads as 0 for a missing "r" or "valign", and
    // those two checks would pass with no title in the sheet.
    ASSERT_FALSE(title.isEmpty());
    EXPECT_EQ(title.value("r").toInt(), 0);
    EXPECT_EQ(title.value("font").toString(), QStringLiteral("Arial"));
    EXPECT_EQ(title.value("size").toDouble(), 10.0);
    EXPECT_EQ(title.value("weight").toInt(), 700);
    EXPECT_EQ(title.value("halign").toInt(), 2);
    EXPECT_EQ(title.value("valign").toInt(), 0);
    EXPECT_EQ(title.value("wrap").toInt(), 1);
    EXPECT_EQ(title.value("format").toString(), QStringLiteral("@"));

    // The list starts below the title and the empty separator strip.
    int headerRow = -1;
    for (const QJsonValue &v : sheet.value("cells").toArray())
        if (v.toObject().value("value").toString() == u"编号")
            headerRow = v.toObject().value("r").toInt();
    EXPECT_EQ(headerRow, 2);

    // Across the page: 2001 units wide from x 399 (centred on 2800, the
    // half unit cut). The list's first column (0 to 300) gives the scale.
    int idCol = -1;
    for (const QJsonValue &v : sheet.value("cells").toArray())
        if (v.toObject().value("value").toString() == u"编号")
            idCol = v.toObject().value("c").toInt();
    // The scale below divides the width of column 0 by 300, which holds only if the first list
    // column is that column.
    ASSERT_EQ(idCol, 0);
    ASSERT_GT(titleCol, 0);
    const double unit = widthOf(sheet, 0) / 300.0;
    double left = 0;
    for (int c = 0; c < titleCol; ++c)
        left += widthOf(sheet, c);
    // Dividing by the scale turns the reader's widths back into DataWindow units; 369 to 429 is
    // accepted.
    EXPECT_NEAR(left / unit, 399, 30);
    int lastCol = titleCol;
    // The upper bounds of a merged range are exclusive, hence the minus one: a range with clo 1
    // and chi 4 covers columns 1 to 3. A title that is not merged keeps its single column.
    for (const QJsonValue &m : sheet.value("merged").toArray()) {
        const QJsonArray r = m.toArray(); // rlo, rhi, clo, chi
        if (r.at(0).toInt() == 0 && r.at(2).toInt() == titleCol)
            lastCol = r.at(3).toInt() - 1;
    }
    double span = 0;
    for (int c = titleCol; c <= lastCol; ++c)
        span += widthOf(sheet, c);
    EXPECT_NEAR(span / unit, 2001, 60);
}

// With no title text set, the separator strip must go as well: the header stands in row 0, not in
// row 2 as under a title.
TEST_F(TitleTest, AnEmptyTitleWritesNothingAboveTheList)
{
    auto ds = store(syntax());
    ds->InsertRow(0);
    n_dwr_service_parm parm;
    parm.ib_show_progress = false;
    const QString file = path("plain.xls");
    ASSERT_EQ(exportTo(ds.get(), file, &parm), 1);
    const QJsonObject sheet = readSheet(file);
    EXPECT_EQ(text(sheet, 0, 0), QStringLiteral("编号"));
}
