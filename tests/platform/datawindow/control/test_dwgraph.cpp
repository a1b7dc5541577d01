// The DataWindow control's graphs: the data taken from the rows of the graph's
// range, columns and pie slices drawn to the values, and what lies under a point.
#include <gtest/gtest.h>

#include "tests/platform/datawindow/control/DwControlFixture.h"

using namespace dwcontroltest;

namespace
{

QString graphSource(int type)
{
    return QStringLiteral(R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=3 )
header(height=0 color="536870912" )
detail(height=0 color="536870912" )
table(column=(type=char(20) name=stime dbname="t.stime" )
 column=(type=number name=samount dbname="t.samount" ) )
graph(band=background height="1200" width="2400" graphtype="%1" title="销售分析" category="stime" values="sum(samount for graph)" series="" backcolor="16777215" x="0" y="0" name=gr_1 visible="1" )
)SRD")
        .arg(type);
}

TEST_F(DwControl, ColumnGraphDataAndHitTest)
{
    DataWindow dw(nullptr, QStringLiteral("dw_report"));
    ASSERT_EQ(dw.Create(graphSource(11)), 1);
    dw.view()->resize(pb::xUnitsToPixels(2400) + 20, pb::yUnitsToPixels(1200) + 20);
    dw.ImportString(QString::fromUtf8("2024年01月\t100\n2024年02月\t300\n2024年01月\t50\n2024年03月\t200\n"));
    EXPECT_EQ(dw.SeriesCount("gr_1"), 1);
    EXPECT_EQ(dw.CategoryCount("gr_1"), 3);
    EXPECT_EQ(dw.CategoryName("gr_1", 2), QString::fromUtf8("2024年02月"));
    EXPECT_DOUBLE_EQ(dw.GetData("gr_1", 1, 1), 150);
    EXPECT_DOUBLE_EQ(dw.GetData("gr_1", 1, 3), 200);
    EXPECT_EQ(dw.CategoryName("gr_1", 4), "");
    QImage img = shot(dw);
    // Find the tallest column by colour along a horizontal line low in the plot.
    int hits[3] = {0, 0, 0};
    for (int x = 0; x < img.width(); ++x) {
        const QPoint p(x, img.height() * 2 / 3);
        int s = 0, point = 0;
        if (dw.ObjectAtPoint("gr_1", p, s, point) == pb::GrObjectType::TypeData) {
            ASSERT_EQ(s, 1);
            ASSERT_GE(point, 1);
            ++hits[point - 1];
            QRgb c = img.pixel(p);
            EXPECT_FALSE(qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240) << x;
        }
    }
    EXPECT_GT(hits[0], 5);
    EXPECT_EQ(hits[0], hits[1]);
    // A mouse move then ObjectAtPointer reports the column under the pointer.
    int s = 0, point = 0;
    QPoint onSecond;
    for (int x = 0; x < img.width() && onSecond.isNull(); ++x)
        if (dw.ObjectAtPoint("gr_1", QPoint(x, img.height() * 2 / 3), s, point) ==
                pb::GrObjectType::TypeData &&
            point == 2)
            onSecond = QPoint(x + 3, img.height() * 2 / 3);
    Recorder rec;
    rec.watch(dw, {"mousemove"});
    QMouseEvent move(QEvent::MouseMove, onSecond, dw.view()->viewport()->mapToGlobal(onSecond), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(dw.view()->viewport(), &move);
    ASSERT_EQ(rec.log.size(), 1);
    EXPECT_TRUE(rec.log[0].endsWith(",gr_1)"));
    EXPECT_EQ(dw.ObjectAtPointer("gr_1", s, point), pb::GrObjectType::TypeData);
    EXPECT_EQ(point, 2);
}

TEST_F(DwControl, PieSlicesFollowTheShares)
{
    DataWindow dw(nullptr, QStringLiteral("dw_pie"));
    ASSERT_EQ(dw.Create(graphSource(13)), 1);
    dw.view()->resize(pb::xUnitsToPixels(2400) + 20, pb::yUnitsToPixels(1200) + 20);
    dw.ImportString(QString::fromUtf8("甲\t75\n乙\t25\n"));
    QImage img = shot(dw);
    // Find the pie's centre as the middle of the painted non-white area left of the legend.
    int s = 0, point = 0;
    int firstSlice = 0, secondSlice = 0;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3) {
            if (dw.ObjectAtPoint("gr_1", QPoint(x, y), s, point) != pb::GrObjectType::TypeData)
                continue;
            (point == 1 ? firstSlice : secondSlice)++;
        }
    ASSERT_GT(firstSlice + secondSlice, 100);
    const double share = double(firstSlice) / (firstSlice + secondSlice);
    EXPECT_NEAR(share, 0.75, 0.03);
}

// Sales by month in two regions, grouped by region; the graph's Rows option
// (range) decides which rows it takes.
QString rangedGraph(int range)
{
    return QStringLiteral(R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=80 color="536870912" )
table(column=(type=char(10) name=region dbname="t.region" )
 column=(type=char(20) name=stime dbname="t.stime" )
 column=(type=number name=samount dbname="t.samount" ) )
group(level=1 header.height=0 trailer.height=0 by=("region" ) )
graph(band=foreground height="1200" width="2400" graphtype="7" category="stime" values="sum(samount for graph)" series="" range=%1 x="0" y="0" name=gr_1 visible="1" )
)SRD")
        .arg(range);
}

TEST_F(DwControl, GraphTakesTheRowsOfItsRange)
{
    struct Case {
        int range;
        long currentRow;
        QStringList categories;
        QList<double> values;
        const char *objectSum; // sum(samount for graph) as the graph sees it from the current row
    };
    const Case cases[] = {
        {0, 1, {"jan", "feb"}, {15, 20}, "35"},
        {1, 1, {"jan", "feb"}, {10, 20}, "30"},
        {1, 3, {"jan"}, {5}, "5"},
        {-2, 2, {"feb"}, {20}, "20"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.range);
        DataWindow dw(nullptr, QStringLiteral("dw_graph"));
        ASSERT_EQ(dw.Create(rangedGraph(c.range)), 1);
        dw.ImportString(QStringLiteral("north\tjan\t10\nnorth\tfeb\t20\nsouth\tjan\t5\n"));
        ASSERT_EQ(dw.SetRow(c.currentRow), 1);
        const pb::DwGraphData d = dw.graphData(QStringLiteral("gr_1"));
        EXPECT_EQ(d.categories, c.categories);
        ASSERT_EQ(d.values.size(), 1);
        EXPECT_EQ(d.values[0], c.values);
        EXPECT_EQ(
            dw.EvaluateFor(QStringLiteral("sum(samount for graph)"), c.currentRow, QStringLiteral("gr_1"))
                .value.toString(),
            QString::fromUtf8(c.objectSum));
        // Outside an object `for graph` covers every row.
        EXPECT_EQ(dw.EvaluateText(QStringLiteral("sum(samount for graph)"), c.currentRow), "35");
    }
}

} // namespace
