// Nested reports in the DataWindow control: each parent row shows its own child
// rows inside the report's rectangle, two levels deep, sized to their rows.
#include <gtest/gtest.h>

#include <QScopeGuard>

#include "tests/platform/datawindow/control/DwControlFixture.h"

using namespace dwcontroltest;

namespace
{

// Orders with their lines nested: the report sits 25 px down the 100 px row,
// 100 px from the left, 60 px high (four lines of 15 px), boxed.
const char *kOrders = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=400 color="16777215" )
table(column=(type=long name=id dbname="orders.id" )
 column=(type=char(20) name=title dbname="orders.title" )
 retrieve="SELECT id, title FROM orders ORDER BY id" )
column(band=detail id=2 x="9" y="0" height="80" width="400" name=title font.face="Tahoma" background.mode="1" )
report(band=detail dataobject="d_lines_test" x="457" y="100" height="240" width="1143" border="2" nest_arguments=(("id")) name=dw_lines visible="1" )
)SRD";

// The middle of nested line `line` of parent row `row`, at 300 px across.
QPoint nestedLine(int row, int line)
{
    return QPoint(300, (row - 1) * 100 + 25 + (line - 1) * 15 + 7);
}

// No transaction is set and nothing is retrieved: the child gets its rows by ImportString through
// GetChild, and the same two rows must then appear in the report of both parent rows.
TEST_F(DwControl, NestedReportWithoutRetrieveShowsItsChildInEveryRow)
{
    DataWindow dw(nullptr, QStringLiteral("dw_orders"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kOrders)), 1);
    dw.view()->resize(400, 300);
    // A tab parts the columns and a line break the rows, so this makes orders 1 and 2 with their
    // titles.
    dw.ImportString(QString::fromUtf8("1\t甲\n2\t乙\n"));
    pb::DataWindowChild *child = nullptr;
    ASSERT_EQ(dw.GetChild(QStringLiteral("dw_lines"), &child), 1);
    child->ImportString(QStringLiteral("a\nb\n"));
    const QImage img = shot(dw);
    for (int row : {1, 2}) {
        EXPECT_TRUE(isGreen(img.pixel(nestedLine(row, 1)))) << row;
        EXPECT_EQ(QColor(img.pixel(nestedLine(row, 2))), QColor(255, 0, 0)) << row;
        EXPECT_EQ(QColor(img.pixel(nestedLine(row, 3))), QColor(255, 255, 255)) << row;
        // The report starts at 457 units, which is 100 px, so x = 50 lies left of it. White there
        // shows that the child's colours stay inside the report's rectangle.
        EXPECT_EQ(QColor(img.pixel(50, nestedLine(row, 1).y())), QColor(255, 255, 255)) << row;
    }
}

// Only the parent is retrieved here. nest_arguments passes each order's id to the child's query,
// so every parent row must show its own lines.
TEST_F(DwControl, NestedReportDrawsTheRowsOfEachParentRowInItsRectangle)
{
    pb::Transaction t;
    // A fatal failure inside a helper function only leaves that helper. This wrapper ends the test
    // too, so nothing below runs on a transaction that did not connect.
    ASSERT_NO_FATAL_FAILURE(connectLedger(t));
    ASSERT_EQ(t.Execute("CREATE TABLE orders (id INTEGER, title VARCHAR(20))"), 0);
    ASSERT_EQ(t.Execute("CREATE TABLE line (pid INTEGER, item VARCHAR(20))"), 0);
    QStringList inserts = {"INSERT INTO orders VALUES (1, 'x')", "INSERT INTO orders VALUES (2, 'y')",
                           "INSERT INTO orders VALUES (3, 'z')", "INSERT INTO line VALUES (1, 'a')",
                           "INSERT INTO line VALUES (1, 'b')",   "INSERT INTO line VALUES (2, 'c')"};
    // Nine lines for order 3 are more than the four that fit into the report's 60 px, which gives
    // the clipping and the growing below something to act on.
    for (int k = 1; k <= 9; ++k)
        inserts << QStringLiteral("INSERT INTO line VALUES (3, 'k%1')").arg(k);
    for (const QString &sql : inserts)
        ASSERT_EQ(t.Execute(sql), 0) << sql.toStdString();

    DataWindow dw(nullptr, QStringLiteral("dw_orders"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kOrders)), 1);
    dw.view()->resize(400, 400);
    // The transaction is handed over by address and must be set before Retrieve. Declared ahead of
    // dw, t is also destroyed after it.
    ASSERT_EQ(dw.SetTransObject(&t), 1);
    // The count is that of the parent's rows, three orders, not of the twelve nested lines.
    ASSERT_EQ(dw.Retrieve(), 3) << dw.lastDbErrText().toStdString();
    QImage img = shot(dw);
    const QColor red(255, 0, 0), white(255, 255, 255);
    // Order 1 has a and b, order 2 only c.
    EXPECT_TRUE(isGreen(img.pixel(nestedLine(1, 1))));
    EXPECT_EQ(QColor(img.pixel(nestedLine(1, 2))), red);
    EXPECT_EQ(QColor(img.pixel(nestedLine(1, 3))), white);
    EXPECT_TRUE(isGreen(img.pixel(nestedLine(2, 1))));
    EXPECT_EQ(QColor(img.pixel(nestedLine(2, 2))), white);
    // Order 3's nine lines are cut at the box: four show, and under the box's
    // bottom edge the parent's band goes on.
    EXPECT_TRUE(isGreen(img.pixel(nestedLine(3, 4))));
    // The third row starts at 200 px and the box 25 px below that. With a height of 60 px its last
    // pixel row is 225 + 59 = 284, where the border is black.
    EXPECT_EQ(QColor(img.pixel(300, 200 + 25 + 59)), QColor(0, 0, 0));
    // A fifth line would have its middle at 200 + 25 + 60 + 7 = 292, below the box, so any child
    // colour here would mean that the clipping failed.
    EXPECT_EQ(QColor(img.pixel(nestedLine(3, 5))), white);

    // Sized to its rows, the report grows with its parent row.
    ASSERT_EQ(dw.Modify(QStringLiteral("dw_lines.height.autosize=yes datawindow.detail.height.autosize=yes")),
              "");
    // Two lines need only 100 + 2 * 60 = 220 units, yet the row stays at the 400 of its design:
    // autosize makes a row taller but not shorter.
    EXPECT_EQ(dw.rowHeightUnits(1), 400);
    // The report starts 100 units down the row and each line takes 60 units (15 px), which makes
    // 640.
    EXPECT_EQ(dw.rowHeightUnits(3), 100 + 9 * 60);
    img = shot(dw);
    EXPECT_TRUE(isGreen(img.pixel(nestedLine(3, 9))));
    t.Disconnect();
}

// Two levels of nested reports: orders hold their lines, each line its parts
// (blue). A line is 30 px: its item (green, 15 px), then its parts (15 px).
const char *kLinesWithParts = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=120 color="536870912" )
table(column=(type=char(20) name=item dbname="line.item" )
 retrieve="SELECT item FROM line WHERE pid = :pid ORDER BY item" arguments=(("pid", number)) )
column(band=detail id=1 x="0" y="0" height="60" width="1000" name=item color="0" background.mode="2" background.color="65280" font.face="Tahoma" font.height="-8" )
report(band=detail dataobject="d_parts_test" x="0" y="60" height="60" width="1000" border="0" nest_arguments=(("item")) name=dw_parts visible="1" )
)SRD";

const char *kParts = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=60 color="536870912" )
table(column=(type=char(20) name=pname dbname="part.pname" )
 retrieve="SELECT pname FROM part WHERE item = :item ORDER BY pname" arguments=(("item", string)) )
column(band=detail id=1 x="0" y="0" height="60" width="1000" name=pname color="16777215" background.mode="2" background.color="16711680" font.face="Tahoma" font.height="-8" )
)SRD";

const char *kOrdersDeep = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=400 color="16777215" )
table(column=(type=long name=id dbname="orders.id" )
 column=(type=char(20) name=title dbname="orders.title" )
 retrieve="SELECT id, title FROM orders ORDER BY id" )
column(band=detail id=2 x="9" y="0" height="80" width="400" name=title font.face="Tahoma" background.mode="1" )
report(band=detail dataobject="d_lines_parts_test" x="457" y="100" height="240" width="1143" border="0" nest_arguments=(("id")) name=dw_lines visible="1" )
)SRD";

// A retrieve of the orders must fill both levels: the order's id selects its lines, and each
// line's item selects its parts.
TEST_F(DwControl, NestedReportsTwoLevelsDeepShowBothLevels)
{
    // Nested reports name their definitions by dataobject, and this loader turns those names into
    // the two sources above. It has to be in place before Create and Retrieve need them.
    pb::DwEngine::setObjectLoader([](const QString &name, QString *) {
        const QHash<QString, const char *> objects = {{"d_lines_parts_test", kLinesWithParts},
                                                      {"d_parts_test", kParts}};
        // For a name not in the table, value() gives a null pointer and fromUtf8 turns that into
        // an empty string.
        return QString::fromUtf8(objects.value(name.toLower()));
    });
    // The guard runs however the test ends, also when an ASSERT returns early, so the loader set
    // above does not stay in force for the tests that follow.
    const auto restoreLoader = qScopeGuard([] { SetUpTestSuite(); });
    pb::Transaction t;
    ASSERT_NO_FATAL_FAILURE(connectLedger(t));
    // Item b belongs to both orders and has no part, while a has the single part p1. That gives
    // one line with a part beneath it and two with an empty place there.
    for (const char *sql : {"CREATE TABLE orders (id INTEGER, title VARCHAR(20))",
                            "CREATE TABLE line (pid INTEGER, item VARCHAR(20))",
                            "CREATE TABLE part (item VARCHAR(20), pname VARCHAR(20))",
                            "INSERT INTO orders VALUES (1, 'x')", "INSERT INTO orders VALUES (2, 'y')",
                            "INSERT INTO line VALUES (1, 'a')", "INSERT INTO line VALUES (1, 'b')",
                            "INSERT INTO line VALUES (2, 'b')", "INSERT INTO part VALUES ('a', 'p1')"})
        ASSERT_EQ(t.Execute(QString::fromUtf8(sql)), 0) << sql;

    DataWindow dw(nullptr, QStringLiteral("dw_deep"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kOrdersDeep)), 1);
    dw.view()->resize(400, 250);
    ASSERT_EQ(dw.SetTransObject(&t), 1);
    ASSERT_EQ(dw.Retrieve(), 2) << dw.lastDbErrText().toStdString();
    const QImage img = shot(dw);
    const QColor blue(0, 0, 255), white(255, 255, 255);
    // Order 1: line a (green) with its part p1 (blue), then line b without parts.
    EXPECT_TRUE(isGreen(img.pixel(150, 25 + 7)));
    EXPECT_EQ(QColor(img.pixel(150, 25 + 15 + 7)), blue);
    EXPECT_TRUE(isGreen(img.pixel(150, 25 + 30 + 7)));
    // The place for b's parts, at y = 77, is still inside the 60 px box, which holds exactly two
    // lines. It is white because b has no parts, not because it was cut off.
    EXPECT_EQ(QColor(img.pixel(150, 25 + 45 + 7)), white);
    // Order 2: line b alone, no part.
    EXPECT_TRUE(isGreen(img.pixel(150, 125 + 7)));
    // White here also shows that p1, drawn for order 1, is not repeated under a line of another
    // order.
    EXPECT_EQ(QColor(img.pixel(150, 125 + 15 + 7)), white);
    t.Disconnect();
}

// Follows the row heights through three states: after the first retrieve, after an edit of the
// parent, and after a second retrieve over changed tables.
TEST_F(DwControl, AutosizedReportHeightsFollowEditsAndANewRetrieve)
{
    pb::Transaction t;
    ASSERT_NO_FATAL_FAILURE(connectLedger(t));
    for (const char *sql : {"CREATE TABLE orders (id INTEGER, title VARCHAR(20))",
                            "CREATE TABLE line (pid INTEGER, item VARCHAR(20))",
                            "INSERT INTO orders VALUES (1, 'x')", "INSERT INTO orders VALUES (2, 'y')",
                            "INSERT INTO line VALUES (1, 'a')", "INSERT INTO line VALUES (2, 'b')",
                            "INSERT INTO line VALUES (2, 'c')", "INSERT INTO line VALUES (2, 'd')",
                            "INSERT INTO line VALUES (2, 'e')", "INSERT INTO line VALUES (2, 'f')"})
        ASSERT_EQ(t.Execute(QString::fromUtf8(sql)), 0) << sql;
    DataWindow dw(nullptr, QStringLiteral("dw_orders"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kOrders)), 1);
    // The sizes are switched on before any row exists, so the first retrieve already has to lay
    // the rows out by the number of their lines.
    ASSERT_EQ(dw.Modify(QStringLiteral("dw_lines.height.autosize=yes datawindow.detail.height.autosize=yes")),
              "");
    dw.view()->resize(400, 400);
    ASSERT_EQ(dw.SetTransObject(&t), 1);
    ASSERT_EQ(dw.Retrieve(), 2);
    // One line needs 100 + 60 = 160 units, so the designed 400 stands.
    EXPECT_EQ(dw.rowHeightUnits(1), 400);
    // Five lines need 100 + 300 = 400 units, exactly the designed height.
    EXPECT_EQ(dw.rowHeightUnits(2), 100 + 5 * 60);
    // An edit lays the rows out again; the reports keep their heights.
    ASSERT_EQ(dw.SetItem(1, QStringLiteral("title"), Value("z")), 1);
    EXPECT_EQ(dw.rowHeightUnits(2), 100 + 5 * 60);
    // After the rows are read again, the heights are those of the new rows.
    for (int k = 0; k < 7; ++k)
        ASSERT_EQ(t.Execute(QStringLiteral("INSERT INTO line VALUES (1, 'n%1')").arg(k)), 0);
    // Leaves order 2 with b alone, while order 1 has gone from one line to eight: a and n0 to n6.
    ASSERT_EQ(t.Execute(QStringLiteral("DELETE FROM line WHERE pid = 2 AND item <> 'b'")), 0);
    ASSERT_EQ(dw.Retrieve(), 2);
    // Eight lines need 100 + 480 = 580 units, so the 400 of the first retrieve must not be kept.
    EXPECT_EQ(dw.rowHeightUnits(1), 100 + 8 * 60);
    // Down to one line, the row needs 160 units and rests on its designed 400.
    EXPECT_EQ(dw.rowHeightUnits(2), 400);
    t.Disconnect();
}

} // namespace
