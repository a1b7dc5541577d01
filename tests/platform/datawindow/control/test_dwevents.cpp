// The events the DataWindow control raises and their order: row focus, clicks,
// buttons, retrieve, calls made through the engine and rows put in from outside.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QScrollBar>

#include <functional>

#include "platform/datawindow/DataStore.h"

#include "tests/platform/datawindow/control/DwControlFixture.h"

using namespace dwcontroltest;

namespace
{

// Row 1 of the four is already current at the start, so SetRow(1) succeeds without an event. A
// real move raises rowfocuschanging with the old and the new row, then rowfocuschanged with the
// new one.
TEST_F(DwControl, SetRowAndClickRaiseFocusEventsInOrder)
{
    auto dw = makeGrid(4);
    Recorder rec;
    rec.watch(*dw, {"clicked", "rowfocuschanging", "rowfocuschanged"});
    EXPECT_EQ(dw->SetRow(1), 1);
    EXPECT_TRUE(rec.log.isEmpty()) << rec.log.join(' ').toStdString();
    // Row 9 is past the end. The log is not cleared before the next call, so the exact list after
    // SetRow(2) also proves that this failed call raised nothing.
    EXPECT_EQ(dw->SetRow(9), -1);
    EXPECT_EQ(dw->SetRow(2), 1);
    EXPECT_EQ(rec.log, QStringList({"rowfocuschanging(1,2)", "rowfocuschanged(2)"}));
    rec.log.clear();
    // A click raises clicked first, with the row under the mouse, and only then moves the row,
    // which gives three entries. The object named last may be either of two, so both are accepted.
    click(dw->view()->viewport(), QPoint(680, rowMid(3)));
    ASSERT_EQ(rec.log.size(), 3);
    EXPECT_TRUE(rec.log[0].startsWith("clicked(")) << rec.log[0].toStdString();
    EXPECT_TRUE(rec.log[0].endsWith(",3,datawindow)") || rec.log[0].contains(",3,r_cur)"))
        << rec.log[0].toStdString();
    EXPECT_EQ(rec.log[2], "rowfocuschanged(3)");
    EXPECT_EQ(dw->GetRow(), 3);
    // A click in the header gives row 0 and moves nothing; answer 1 keeps the row.
    rec.log.clear();
    click(dw->view()->viewport(), QPoint(20, 8));
    // clicked reports the position in units, not pixels, so the expected text converts 20 and 8
    // the same way.
    EXPECT_EQ(rec.log, QStringList({QStringLiteral("clicked(%1,%2,0,name_t)")
                                        .arg(pb::xPixelsToUnits(20))
                                        .arg(pb::yPixelsToUnits(8))}));
    dw->setEvent("clicked", [](const pb::EventArgs &) { return 1L; });
    click(dw->view()->viewport(), QPoint(680, rowMid(1)));
    EXPECT_EQ(dw->GetRow(), 3);
}

TEST_F(DwControl, KeyboardSelectionAndScrolling)
{
    auto dw = makeGrid(4);
    key(dw->view(), Qt::Key_Down);
    EXPECT_EQ(dw->GetRow(), 2);
    key(dw->view(), Qt::Key_Up);
    // The second Up is pressed on row 1 already and must leave it there.
    key(dw->view(), Qt::Key_Up);
    EXPECT_EQ(dw->GetRow(), 1);
    EXPECT_EQ(dw->SelectRow(2, true), 1);
    EXPECT_TRUE(dw->IsSelected(2));
    EXPECT_FALSE(dw->IsSelected(1));
    EXPECT_EQ(dw->GetSelectedRow(0), 2);
    // Row 0 stands for every row, so this clears the selection. GetSelectedRow(0) searches from
    // the top and answers 0 when nothing is selected.
    dw->SelectRow(0, false);
    EXPECT_EQ(dw->GetSelectedRow(0), 0);
    EXPECT_EQ(dw->SelectRow(7, true), -1);
}

TEST_F(DwControl, ButtonDoubleClickAndEditChangedEvents)
{
    DataWindow dw(nullptr, QStringLiteral("dw_groups"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kGroups)), 1);
    dw.view()->resize(400, 400);
    dw.ImportString("a\t1\n");
    Recorder rec;
    rec.watch(dw, {"clicked", "buttonclicked", "doubleclicked", "editchanged", "itemchanged"});
    const int y = pb::yUnitsToPixels(40 + 60) + 5;
    QWidget *vp = dw.view()->viewport();
    click(vp, QPoint(pb::xUnitsToPixels(600), y));
    ASSERT_EQ(rec.log.size(), 2);
    EXPECT_TRUE(rec.log[0].startsWith("clicked(") && rec.log[0].endsWith(",1,b_more)"))
        << rec.log[0].toStdString();
    EXPECT_EQ(rec.log[1], "buttonclicked(1,0,b_more)");
    rec.log.clear();
    const QPoint at(pb::xUnitsToPixels(100), y);
    // sendEvent delivers at once, so the event can live on the stack and the log can be read
    // straight afterwards.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, vp->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(vp, &dbl);
    // value(0) gives an empty string for an empty log, so a missing event fails the check instead
    // of indexing out of range.
    EXPECT_TRUE(rec.log.value(0).startsWith("doubleclicked(") && rec.log.value(0).endsWith(",1,amount)"));
    rec.log.clear();
    ASSERT_TRUE(dw.editing());
    // With the old value selected, the first key replaces it. Otherwise the logged texts would
    // still hold the imported 1 beside the typed digits.
    dw.editor()->selectAll();
    type(dw.editor(), "42");
    // Each key raises its own editchanged. itemchanged is watched too, so the exact list shows
    // that it waits for AcceptText.
    EXPECT_EQ(rec.log, QStringList({"editchanged(1,amount,4)", "editchanged(1,amount,42)"}));
    // Redraw off: the item still changes, the painting waits.
    dw.SetRedraw(false);
    EXPECT_EQ(dw.AcceptText(), 1);
    EXPECT_EQ(dw.GetItemNumber(1, QStringLiteral("amount")), 42);
    dw.SetRedraw(true);
    EXPECT_EQ(rec.log.last(), "itemchanged(1,amount,42)");
}

// Retrieve from a real data source: the first row becomes current and
// rowfocuschanged runs before retrieveend.
TEST_F(DwControl, RetrieveRaisesRowFocusChangedBeforeRetrieveEnd)
{
    // Declared before the control, which is given its address, so it is destroyed after the
    // control.
    pb::Transaction t;
    // A fatal assertion only returns from the helper it stands in; this macro makes it end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(connectLedger(t));
    ASSERT_EQ(
        t.Execute("CREATE TABLE t (name VARCHAR(20), qty INTEGER, flag VARCHAR(1), paytime DATETIME, pid "
                  "INTEGER)"),
        0);
    ASSERT_EQ(t.Execute("INSERT INTO t VALUES ('a', 1, '0', '2024-03-01 10:00:00', 7)"), 0);
    ASSERT_EQ(t.Execute("INSERT INTO t VALUES ('b', 2, '1', '2024-03-02 10:00:00', 12)"), 0);
    auto dw = makeGrid(0);
    dw->Modify(QStringLiteral("datawindow.table.select=\"SELECT name, qty, flag, paytime, pid FROM t\""));
    ASSERT_EQ(dw->SetTransObject(&t), 1);
    Recorder rec;
    rec.watch(*dw, {"rowfocuschanged", "retrieveend", "retrievestart"});
    ASSERT_EQ(dw->Retrieve(), 2) << dw->lastDbErrText().toStdString();
    EXPECT_EQ(rec.log, QStringList({"retrievestart()", "rowfocuschanged(1)", "retrieveend(2)"}));
    EXPECT_EQ(dw->GetRow(), 1);
    EXPECT_TRUE(isGreen(shot(*dw).pixel(680, rowMid(1))));
    t.Disconnect();
}

TEST_F(DwControl, CallsThroughTheEngineReachTheControl)
{
    DataWindow dw(nullptr, QStringLiteral("dw_engine"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kGrid)), 1);
    dw.view()->resize(700, 300);
    Recorder rec;
    rec.watch(dw, {"rowfocuschanging", "rowfocuschanged"});
    // The same object seen through its base type. Calls made this way must still reach the
    // control's own versions, or the row would move without events.
    pb::DwEngine &engine = dw;
    ASSERT_EQ(engine.ImportString(QStringLiteral("a\t1\t0\t2024-03-01 10:00:00\t7\n"
                                                 "b\t2\t0\t2024-03-01 10:00:00\t7\n"
                                                 "c\t3\t0\t2024-03-01 10:00:00\t7\n")),
              3);
    EXPECT_EQ(engine.SetRow(2), 1);
    // The first entry comes from the import: it makes row 1 current in an empty control, with no
    // rowfocuschanging before it. SetRow(2) adds the other two.
    EXPECT_EQ(rec.log, QStringList({"rowfocuschanged(1)", "rowfocuschanging(1,2)", "rowfocuschanged(2)"}));
    // The edit shows an item set through the engine.
    ASSERT_TRUE(dw.editing());
    EXPECT_EQ(engine.SetItem(2, QStringLiteral("name"), Value("zz")), 1);
    EXPECT_EQ(dw.editor()->text(), "zz");
    // A taller detail band moves the rows at once.
    EXPECT_EQ(engine.Modify(QStringLiteral("datawindow.detail.height=160")), "");
    // Row 1 now covers 80 to 240 units, so a point 10 pixels below 240 lies in row 2.
    EXPECT_EQ(dw.GetRowAtPoint(QPoint(680, pb::yUnitsToPixels(80 + 160) + 10)), 2);
}

// Counts the paints a widget gets.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        // False lets the paint go on to the widget. True would swallow it and leave the widget
        // undrawn.
        return false;
    }
};

// The header has no height, so the scroll range depends on the 80-unit rows alone. The nonzero
// tabsequence lets the column take an edit.
const char *kNames = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=80 color="16777215" )
table(column=(type=char(20) name=name dbname="t.name" ) )
column(band=detail id=1 tabsequence=10 x="9" y="0" height="80" width="400" name=name font.face="Tahoma" font.height="-10" )
)SRD";

TEST_F(DwControl, RowsPutInFromOutsideAreShownAtOnce)
{
    using Op = std::function<int(pb::DataStore &, DataWindow &)>;
    struct Case {
        const char *name;
        Op run;
        // Rows the target must hold afterwards. The expected scroll range is this count times the
        // pixel height of one row, less the viewport height.
        long rows;
    };
    const Case cases[] = {
        {"RowsCopy",
         [](pb::DataStore &ds, DataWindow &dw) {
             return ds.RowsCopy(1, 30, pb::DwBuffer::Primary, dw, 1, pb::DwBuffer::Primary);
         },
         30},
        {"RowsMove",
         [](pb::DataStore &ds, DataWindow &dw) {
             // Moves 20 of the 30 rows, so the expected count differs from the source's original
             // one.
             return ds.RowsMove(1, 20, pb::DwBuffer::Primary, dw, 1, pb::DwBuffer::Primary);
         },
         20},
        {"ShareData", [](pb::DataStore &ds, DataWindow &dw) { return ds.ShareData(dw); }, 30},
        {"SetFullState",
         [](pb::DataStore &ds, DataWindow &dw) {
             QByteArray blob;
             ds.GetFullState(blob);
             // Any positive answer becomes 1, so the loop can check all the cases against the same
             // value.
             return dw.SetFullState(blob) > 0 ? 1 : -1;
         },
         30},
    };
    QString data;
    for (int i = 1; i <= 30; ++i)
        data += QStringLiteral("n%1\n").arg(i);
    // Source and target are built anew for each case, so rows moved or shared by one never reach
    // the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pb::DataStore ds;
        ASSERT_EQ(ds.Create(QString::fromUtf8(kNames)), 1);
        ds.ImportString(data);
        DataWindow dw(nullptr, QStringLiteral("dw_names"));
        ASSERT_EQ(dw.Create(QString::fromUtf8(kNames)), 1);
        // Small enough that even 20 rows overflow and need scrolling.
        dw.view()->resize(200, 100);
        dw.view()->show();
        // Lets the paints caused by show() run before the counter is installed, so that those
        // counted later come from the new rows.
        QApplication::processEvents();
        ASSERT_EQ(dw.view()->verticalScrollBar()->maximum(), 0);
        PaintCounter counter;
        dw.view()->viewport()->installEventFilter(&counter);
        ASSERT_EQ(c.run(ds, dw), 1);
        QApplication::processEvents();
        EXPECT_EQ(dw.RowCount(), c.rows);
        EXPECT_GT(counter.paints, 0);
        // The scroll range follows the rows at once, with the first row current and in its edit.
        EXPECT_EQ(dw.view()->verticalScrollBar()->maximum(),
                  int(c.rows) * pb::yUnitsToPixels(80) - dw.view()->viewport()->height());
        EXPECT_EQ(dw.GetRow(), 1);
        ASSERT_TRUE(dw.editing());
        EXPECT_EQ(dw.editor()->text(), "n1");
        dw.view()->viewport()->removeEventFilter(&counter);
        // Ends the sharing made by the ShareData case while both objects still exist.
        ds.ShareDataOff();
    }
}

} // namespace
