// Where the DataWindow control lays its rows: measured row heights, column
// widths dragged at the header, scrolling, group bands and several rows a
// detail line.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "platform/datawindow/DataStore.h"
#include "platform/win/SysColor.h"

#include "tests/platform/datawindow/control/DwControlFixture.h"

using namespace dwcontroltest;

namespace
{

const char *kAutosize = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=1 )
header(height=0 color="536870912" )
detail(height=80 color="536870912" height.autosize=yes )
table(column=(type=char(400) name=memo dbname="t.memo" ) )
column(band=detail id=1 alignment="0" tabsequence=10 border="0" color="0" x="9" y="0" height="80" width="600" name=memo height.autosize=yes font.face="宋体" font.height="-10" background.mode="1" )
)SRD";

TEST_F(DwControl, RowHeightMeasuresWrappedText)
{
    DataWindow dw(nullptr, QStringLiteral("dw_measure"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kAutosize)), 1);
    dw.ImportString(QString::fromUtf8("短\n") + QString::fromUtf8("很长的备注文字").repeated(12) + "\n" +
                    QString::fromUtf8("很长的备注文字").repeated(24) + "\n");
    const long h1 = dw.Describe(QStringLiteral("evaluate('rowheight()', 1)")).toLong();
    const long h2 = dw.Describe(QStringLiteral("evaluate('rowheight()', 2)")).toLong();
    const long h3 = dw.Describe(QStringLiteral("evaluate('rowheight()', 3)")).toLong();
    EXPECT_EQ(h1, 80);
    EXPECT_GT(h2, 160);
    EXPECT_GT(h3, h2 + 80);
    EXPECT_EQ(dw.rowHeightUnits(2), h2);
    // The rows are laid out at those heights.
    dw.view()->resize(400, 600);
    EXPECT_EQ(dw.GetRowAtPoint(QPoint(5, pb::yUnitsToPixels(h1) + 2)), 2);
    EXPECT_EQ(dw.GetRowAtPoint(QPoint(5, pb::yUnitsToPixels(h1) + pb::yUnitsToPixels(h2) + 2)), 3);
}

TEST_F(DwControl, RowHeightInEngineExpressionsIsTheDrawnHeight)
{
    const QString withCompute = QStringLiteral(
        "create compute(band=detail expression=\"rowheight()\" x=\"700\" y=\"0\" height=\"80\" "
        "width=\"300\" name=c_h )");
    const QString rows = QString::fromUtf8("短\n") + QString::fromUtf8("很长的备注文字").repeated(12) + "\n";
    DataWindow dw(nullptr, QStringLiteral("dw_measure"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kAutosize)), 1);
    ASSERT_EQ(dw.Modify(withCompute), "");
    dw.ImportString(rows);
    pb::DataStore alone;
    ASSERT_EQ(alone.Create(QString::fromUtf8(kAutosize)), 1);
    alone.Modify(withCompute);
    alone.ImportString(rows);

    pb::DwEngine &engine = dw;
    EXPECT_EQ(dw.rowHeightUnits(1), 80);
    EXPECT_GT(dw.rowHeightUnits(2), 160);
    for (long row : {1L, 2L}) {
        const QString measured = QString::number(dw.rowHeightUnits(row));
        EXPECT_EQ(engine.Describe(QStringLiteral("evaluate('rowheight()', %1)").arg(row)), measured) << row;
        EXPECT_EQ(engine.displayText(QStringLiteral("c_h"), row), measured) << row;
        // Without a control the engine knows only the design.
        EXPECT_EQ(alone.displayText(QStringLiteral("c_h"), row), "80") << row;
    }
}

TEST_F(DwControl, GridColumnResizeByDraggingTheHeaderEdge)
{
    auto dw = makeGrid(1);
    const int edge = pb::xUnitsToPixels(9 + 800);
    QWidget *vp = dw->view()->viewport();
    QMouseEvent press(QEvent::MouseButtonPress, QPoint(edge, 8), vp->mapToGlobal(QPoint(edge, 8)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &press);
    QMouseEvent move(QEvent::MouseMove, QPoint(edge + 35, 8), vp->mapToGlobal(QPoint(edge + 35, 8)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPoint(edge + 35, 8),
                        vp->mapToGlobal(QPoint(edge + 35, 8)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &release);
    const int grown = pb::xPixelsToUnits(35);
    EXPECT_EQ(dw->Describe("name_t.width").toInt(), 800 + grown);
    EXPECT_EQ(dw->Describe("name.width").toInt(), 800 + grown);
    EXPECT_EQ(dw->Describe("qty.x").toInt(), 818 + grown);
}

TEST_F(DwControl, HundredThousandRowsScrollToTheMiddle)
{
    DataWindow dw(nullptr, QStringLiteral("dw_big"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kGrid)), 1);
    dw.view()->resize(700, 300);
    QString data;
    data.reserve(100000 * 40);
    for (int i = 0; i < 100000; ++i)
        data += QStringLiteral("r%1\t%2\t0\t2024-03-01 10:00:00\t7\n").arg(i + 1).arg(i % 300);
    ASSERT_EQ(dw.ImportString(data), 100000);
    ASSERT_EQ(dw.ScrollToRow(50000), 1);
    EXPECT_EQ(dw.GetRow(), 50000);
    EXPECT_EQ(dw.GetRowAtPoint(QPoint(680, rowMid(1))), 50000);
    EXPECT_EQ(dw.GetRowAtPoint(QPoint(680, rowMid(3))), 50002);
    QImage img = shot(dw);
    EXPECT_TRUE(isGreen(img.pixel(680, rowMid(1))));
    EXPECT_EQ(dw.view()->verticalScrollBar()->value(), 49999 * pb::yUnitsToPixels(80));
}

TEST_F(DwControl, GroupBandsAreLaidOutBetweenRows)
{
    DataWindow dw(nullptr, QStringLiteral("dw_groups"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kGroups)), 1);
    dw.view()->resize(400, 400);
    dw.ImportString("a\t1\na\t2\nb\t5\n");
    using pb::yUnitsToPixels;
    const int top = yUnitsToPixels(40);
    const int gh = yUnitsToPixels(60), rh = yUnitsToPixels(80), gt = yUnitsToPixels(100);
    struct Case {
        int y;
        long row;
    };
    const Case cases[] = {
        {top + gh / 2, 0},                         // group header of a
        {top + gh + rh / 2, 1},                    // row 1
        {top + gh + rh + rh / 2, 2},               // row 2
        {top + gh + 2 * rh + gt / 2, 0},           // trailer of a
        {top + gh + 2 * rh + gt + gh + rh / 2, 3}, // row 3 after b's header
    };
    for (const Case &c : cases)
        EXPECT_EQ(dw.GetRowAtPoint(QPoint(350, c.y)), c.row) << c.y;
    QImage img = shot(dw);
    EXPECT_EQ(QColor(img.pixel(350, top + gh / 2)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(img.pixel(350, top + gh + 2 * rh + gt / 2)), QColor(0, 255, 0));
    EXPECT_EQ(dw.EvaluateText(QStringLiteral("sum(amount for group 1)"), 2), "3");
}

// Two rows a detail line. Each row's copy of the name, of its row number and
// of the current-row rectangle is its own object placed for that row; the
// row number's box is red on row 4.
const char *kNup = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 rows_per_detail=2 )
header(height=0 color="536870912" )
detail(height=80 color="16777215" )
table(column=(type=char(20) name=name dbname="t.name" ) )
rectangle(band=detail x="0" y="0" height="80" width="900" name=r_cur_1 visible="0~tif(currentrow() = getrow(),1,0)" brush.hatch="6" brush.color="65280" pen.style="5" pen.width="5" pen.color="65280" background.mode="2" background.color="0" row_in_detail=1 )
rectangle(band=detail x="1000" y="0" height="80" width="900" name=r_cur_2 visible="0~tif(currentrow() = getrow(),1,0)" brush.hatch="6" brush.color="65280" pen.style="5" pen.width="5" pen.color="65280" background.mode="2" background.color="0" row_in_detail=2 )
column(band=detail id=1 tabsequence=10 border="0" color="0" x="9" y="0" height="80" width="400" name=name font.face="Tahoma" font.height="-10" background.mode="1" row_in_detail=1 )
compute(band=detail alignment="0" expression="getrow()" border="0" color="0" x="420" y="0" height="80" width="200" name=c_row_1 font.face="Tahoma" font.height="-10" background.mode="2" background.color="16777215~tif(getrow() = 4, 255, 16777215)" row_in_detail=1 )
column(band=detail id=1 tabsequence=10 border="0" color="0" x="1009" y="0" height="80" width="400" name=name_2 font.face="Tahoma" font.height="-10" background.mode="1" row_in_detail=2 )
compute(band=detail alignment="0" expression="getrow()" border="0" color="0" x="1420" y="0" height="80" width="200" name=c_row_2 font.face="Tahoma" font.height="-10" background.mode="2" background.color="16777215~tif(getrow() = 4, 255, 16777215)" row_in_detail=2 )
)SRD";

std::unique_ptr<DataWindow> makeNup(int rows)
{
    auto dw = std::make_unique<DataWindow>(nullptr, QStringLiteral("dw_nup"));
    EXPECT_EQ(dw->Create(QString::fromUtf8(kNup)), 1);
    dw->view()->resize(500, 100);
    QString data;
    for (int i = 1; i <= rows; ++i)
        data += QStringLiteral("n%1\n").arg(i);
    dw->ImportString(data);
    QApplication::processEvents();
    return dw;
}

// The viewport point at PBU x in the middle of detail line `line` (20 px a line).
QPoint inLine(int xUnits, int line)
{
    return QPoint(pb::xUnitsToPixels(xUnits), (line - 1) * pb::yUnitsToPixels(80) + 10);
}

// Dark pixels between two PBU x positions in detail line `line`.
int inkIn(const QImage &img, int fromUnits, int toUnits, int line)
{
    int n = 0;
    const int top = (line - 1) * pb::yUnitsToPixels(80);
    for (int x = pb::xUnitsToPixels(fromUnits); x < pb::xUnitsToPixels(toUnits); ++x)
        for (int y = top; y < top + pb::yUnitsToPixels(80); ++y)
            n += qGray(img.pixel(x, y)) < 100;
    return n;
}

TEST_F(DwControl, RowsPerDetailShowConsecutiveRowsSideBySide)
{
    auto dw = makeNup(5);
    EXPECT_EQ(dw->Describe(QStringLiteral("DataWindow.Rows_Per_Detail")), "2");
    // Each copy answers its own row; between the copies, the row whose objects lie there.
    struct Case {
        int x;
        int line;
        long row;
    };
    const Case cases[] = {{200, 1, 1}, {1200, 1, 2}, {200, 2, 3}, {1200, 2, 4},
                          {200, 3, 5}, {950, 2, 3},  {1950, 2, 4}};
    for (const Case &c : cases)
        EXPECT_EQ(dw->GetRowAtPoint(inLine(c.x, c.line)), c.row) << c.x << " in line " << c.line;

    const QColor red(255, 0, 0), white(255, 255, 255);
    QImage img = shot(*dw);
    // getrow() is each copy's row: only row 4's box, the second of line 2, is red.
    EXPECT_EQ(QColor(img.pixel(inLine(1600, 2))), red);
    EXPECT_EQ(QColor(img.pixel(inLine(600, 2))), white);
    EXPECT_EQ(QColor(img.pixel(inLine(1600, 1))), white);
    EXPECT_TRUE(isGreen(img.pixel(inLine(750, 1))));
    EXPECT_FALSE(isGreen(img.pixel(inLine(1750, 1))));
    // The last line holds one row: its second copy shows nothing.
    EXPECT_GT(inkIn(img, 9, 620, 3), 0);
    EXPECT_EQ(inkIn(img, 1009, 1900, 3), 0);

    // A click on the second copy makes its row current, and the edit opens there.
    Recorder rec;
    rec.watch(*dw, {"rowfocuschanged"});
    click(dw->view()->viewport(), inLine(1200, 1));
    EXPECT_EQ(dw->GetRow(), 2);
    EXPECT_EQ(rec.log, QStringList({"rowfocuschanged(2)"}));
    ASSERT_TRUE(dw->editing());
    EXPECT_EQ(dw->editor()->text(), "n2");
    EXPECT_NEAR(dw->editor()->x(), pb::xUnitsToPixels(1009), 2);
    img = shot(*dw);
    EXPECT_TRUE(isGreen(img.pixel(inLine(1750, 1))));
    EXPECT_FALSE(isGreen(img.pixel(inLine(750, 1))));

    // A selected row is marked over its own part of the line only.
    dw->SelectRow(3, true);
    img = shot(*dw);
    EXPECT_EQ(QColor(img.pixel(inLine(750, 2))), pb::toQColor(pb::PBCOLOR_SYSTEM + pb::COLOR_HIGHLIGHT));
    EXPECT_EQ(QColor(img.pixel(inLine(1750, 2))), white);
}

TEST_F(DwControl, RowsPerDetailScrollByLines)
{
    auto dw = makeNup(1001);
    const int linePx = pb::yUnitsToPixels(80);
    ASSERT_EQ(dw->ScrollToRow(502), 1);
    EXPECT_EQ(dw->view()->verticalScrollBar()->value(), 250 * linePx);
    EXPECT_EQ(dw->GetRowAtPoint(inLine(200, 1)), 501);
    EXPECT_EQ(dw->GetRowAtPoint(inLine(1200, 1)), 502);
    // A page is the lines that fit, two rows each.
    key(dw->view(), Qt::Key_PageDown);
    EXPECT_EQ(dw->GetRow(), 502 + 2 * (dw->view()->viewport()->height() / linePx));
    ASSERT_EQ(dw->ScrollToRow(1001), 1);
    EXPECT_EQ(dw->view()->verticalScrollBar()->maximum(), 501 * linePx - dw->view()->viewport()->height());
    EXPECT_EQ(dw->GetRowAtPoint(QPoint(pb::xUnitsToPixels(200), dw->view()->viewport()->height() - 5)), 1001);
}

// Two rows a line and a group by kind: a line never runs across the start of a
// group, and each group has its header (red) and trailer (green, with a count).
const char *kNupGroups = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 rows_per_detail=2 )
header(height=0 color="536870912" )
detail(height=80 color="16777215" )
table(column=(type=char(20) name=name dbname="t.name" )
 column=(type=char(1) name=kind dbname="t.kind" ) )
group(level=1 header.height=40 trailer.height=40 by=("kind" ) header.color="255" trailer.color="65280" )
column(band=detail id=1 tabsequence=10 border="0" color="0" x="9" y="0" height="80" width="400" name=name font.face="Tahoma" font.height="-10" background.mode="1" row_in_detail=1 )
column(band=detail id=1 tabsequence=10 border="0" color="0" x="1009" y="0" height="80" width="400" name=name_2 font.face="Tahoma" font.height="-10" background.mode="1" row_in_detail=2 )
compute(band=trailer.1 expression="count(name for group 1)" x="1500" y="0" height="40" width="200" name=c_count font.face="Tahoma" font.height="-6" )
)SRD";

TEST_F(DwControl, RowsPerDetailWithGroups)
{
    DataWindow dw(nullptr, QStringLiteral("dw_nupg"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kNupGroups)), 1);
    dw.view()->resize(500, 300);
    dw.ImportString(QStringLiteral("a\tA\nb\tA\nc\tA\nd\tB\ne\tB\n"));
    QApplication::processEvents();
    using pb::yUnitsToPixels;
    const int gh = yUnitsToPixels(40), lh = yUnitsToPixels(80);
    // header A, [a b], [c], trailer A, header B, [d e], trailer B
    const int lineA1 = gh, lineA2 = gh + lh, trailerA = gh + 2 * lh, headerB = trailerA + gh,
              lineB = headerB + gh, trailerB = lineB + lh;
    struct Case {
        int xUnits;
        int y;
        long row;
    };
    const Case cases[] = {{200, gh / 2, 0},      {200, lineA1 + 10, 1},  {1200, lineA1 + 10, 2},
                          {200, lineA2 + 10, 3}, {200, trailerA + 5, 0}, {200, headerB + 5, 0},
                          {200, lineB + 10, 4},  {1200, lineB + 10, 5},  {200, trailerB + 5, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(dw.GetRowAtPoint(QPoint(pb::xUnitsToPixels(c.xUnits), c.y)), c.row)
            << c.xUnits << "," << c.y;
    QImage img = shot(dw);
    const QColor red(255, 0, 0), green(0, 255, 0);
    EXPECT_EQ(QColor(img.pixel(5, gh / 2)), red);
    EXPECT_EQ(QColor(img.pixel(5, trailerA + 5)), green);
    EXPECT_EQ(QColor(img.pixel(5, headerB + 5)), red);
    EXPECT_EQ(QColor(img.pixel(5, trailerB + 5)), green);
    // c ends group A alone: the second place of its line is empty.
    auto inkBetween = [&](int fromUnits, int toUnits, int top) {
        int n = 0;
        for (int x = pb::xUnitsToPixels(fromUnits); x < pb::xUnitsToPixels(toUnits); ++x)
            for (int y = top; y < top + lh; ++y)
                n += qGray(img.pixel(x, y)) < 100;
        return n;
    };
    EXPECT_GT(inkBetween(9, 409, lineA2), 0);
    EXPECT_EQ(inkBetween(1009, 1409, lineA2), 0);
    EXPECT_GT(inkBetween(1009, 1409, lineB), 0);
    // The trailers count their own group's rows.
    EXPECT_EQ(dw.EvaluateText(QStringLiteral("count(name for group 1)"), 3), "3");
    EXPECT_EQ(dw.EvaluateText(QStringLiteral("count(name for group 1)"), 5), "2");

    // A click on e's copy makes row 5 current and opens the edit on that copy.
    click(dw.view()->viewport(), QPoint(pb::xUnitsToPixels(1200), lineB + 10));
    EXPECT_EQ(dw.GetRow(), 5);
    ASSERT_TRUE(dw.editing());
    EXPECT_EQ(dw.editor()->text(), "e");
    EXPECT_NEAR(dw.editor()->x(), pb::xUnitsToPixels(1009), 2);
    EXPECT_NEAR(dw.editor()->y(), lineB, 2);
    // Up goes to d (first place of the same line), then to c across the group bands.
    key(dw.view(), Qt::Key_Up);
    EXPECT_EQ(dw.GetRow(), 4);
    EXPECT_NEAR(dw.editor()->x(), pb::xUnitsToPixels(9), 2);
    key(dw.view(), Qt::Key_Up);
    EXPECT_EQ(dw.GetRow(), 3);
    EXPECT_NEAR(dw.editor()->y(), lineA2, 2);
    // A selected row is marked over its own place only.
    dw.SelectRow(4, true);
    img = shot(dw);
    const QColor highlight = pb::toQColor(pb::PBCOLOR_SYSTEM + pb::COLOR_HIGHLIGHT);
    EXPECT_EQ(QColor(img.pixel(pb::xUnitsToPixels(300), lineB + 10)), highlight);
    EXPECT_NE(QColor(img.pixel(pb::xUnitsToPixels(1300), lineB + 10)), highlight);
}

} // namespace
