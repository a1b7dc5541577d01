// The main window's commands beyond switching modules: the answers of the
// dialogs it opens, the profit range, the help, the legacy list switch, the
// operator's rights on its menu and its small controls.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QUrl>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "admin/m_file.h"
#include "admin/m_help.h"
#include "admin/m_main.h"
#include "admin/m_system.h"
#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "mainwin/w_help.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/Run.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedRunRecorder.h"
#include "tests/mainwin/MainFixture.h"

using tallyra::test::MainTest;

namespace
{

// Puts a stand-in dialog under its window name for the test's lifetime, then
// wires back what was there.
class ScopedDialog
{
public:
    ScopedDialog(const char *window, w_main::DialogOpener opener)
        : window_(QString::fromLatin1(window)), previous_(w_main::dialogOpener(window_))
    {
        // Registration refuses unknown window names, so a misspelt name fails here instead of
        // leaving the real dialog in place.
        EXPECT_TRUE(w_main::setDialogOpener(window_, std::move(opener))) << window;
    }
    ~ScopedDialog() { w_main::setDialogOpener(window_, previous_); }

private:
    // Must stay declared before previous_, whose initializer reads it; members are initialized in
    // declaration order.
    QString window_;
    w_main::DialogOpener previous_;
};

// Values fill the ? placeholders in order. Each statement is committed on its own, so a later
// rollback by the program cannot undo test data. A failure ends this helper, not the calling test.
void exec(const char *sql, const QList<pb::Value> &values = {})
{
    pb::Transaction &t = pb::sqlca();
    ASSERT_EQ(t.Execute(QString::fromUtf8(sql), values), 0) << t.SQLErrText.toStdString();
    t.Commit();
}

// Two products: "apple" bought 10 for 50 and sold in March and April 2016,
// and "pear" whose purchases cancel out to no quantity at all.
void profitLedger()
{
    exec("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
         "(501, 'pname', 1, 'apple', 'apple'), (502, 'pname', 2, 'pear', 'pear')");
    // Apple's unit price is 50 / 10 = 5. Pear sums to 4 - 4 = 0 pieces for 8 - 8 = 0, so its
    // average price would be 0 / 0.
    exec("INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount) VALUES "
         "(1, '2016-01-05 00:00:00', 501, 10, 5, 50), (2, '2016-01-05 00:00:00', 502, 4, 2, 8), "
         "(3, '2016-01-06 00:00:00', 502, -4, 2, -8)");
    // March holds sales 1 to 3: quantity 1 + 2 + 1 = 4, amount 8 + 16 + 9 = 33. April adds 3 for
    // 21, which makes 7 for 54 in total. The times sit on the edges of the month to catch a range
    // that drops its first or last second.
    exec("INSERT INTO Sale (ID, OrderNo, PName, Qty, Price, Amount, PayTime) VALUES "
         "(1, 'a', 501, 1, 8, 8, '2016-03-01 00:00:00'), "  // the range's first second
         "(2, 'b', 501, 2, 8, 16, '2016-03-01 00:00:01'), " // a second later
         "(3, 'c', 501, 1, 9, 9, '2016-03-31 23:59:59'), "  // its last second
         "(4, 'd', 501, 3, 7, 21, '2016-04-01 00:00:00')");
}

// The pname column holds the dictionary ID, not the product name, so callers pass "501" for apple.
// Rows count from 1, which leaves 0 free to mean not found.
long rowOf(pb::DataWindow *dw, const QString &pname)
{
    for (long r = 1; r <= dw->RowCount(); ++r)
        if (dw->GetItemNumber(r, QStringLiteral("pname")) == pname.toDouble())
            return r;
    return 0;
}

} // namespace

TEST_F(MainTest, ProfitQueryNarrowsTheSalesToTheDateRange)
{
    profitLedger();
    QString answer;
    ScopedDialog dialog("w_query_analyse", [&](const QString &) { return answer; });
    w_main &w = open();
    w.uo_listbar->of_selectbutton(qint32(4));
    // The object's own statement is the one rebuilt without a range.
    EXPECT_EQ(w.dw_analyse->Describe(QStringLiteral("DataWindow.Table.Select")), w_main::profitStatement());

    // An answer is a filter, optionally followed by ";;" and two dates separated by a comma. The
    // filter picks rows of the list; the dates narrow the sales that are summed.
    struct Case {
        const char *answer;
        double appleQty, appleAmount; // sales counted for "apple"
        const char *label;
        long rows; // rows left by the filter
    };
    // The order matters: the plain "1=1" follows a ranged query and must bring back both the full
    // totals and the label without dates.
    const Case cases[] = {
        {"1=1;;2016-03-01,2016-03-31", 4, 33, "(2016-03-01 - 2016-03-31)      合计", 2},
        {"1=1", 7, 54, "合计", 2},
        // The April sale, paid at midnight of the range's first day, counts.
        {"1=1;;2016-04-01,2016-04-30", 3, 21, "(2016-04-01 - 2016-04-30)      合计", 2},
        {"1=1 and pname = 501", 7, 54, "合计", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        answer = QString::fromUtf8(c.answer);
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("查询"));
        // Pear has no sales at all but still keeps its row under a date range; only the filter on
        // pname removes it.
        ASSERT_EQ(w.dw_analyse->RowCount(), c.rows);
        const long apple = rowOf(w.dw_analyse, QStringLiteral("501"));
        ASSERT_GT(apple, 0);
        EXPECT_DOUBLE_EQ(w.dw_analyse->GetItemNumber(apple, QStringLiteral("sqty")), c.appleQty);
        EXPECT_DOUBLE_EQ(w.dw_analyse->GetItemNumber(apple, QStringLiteral("samount")), c.appleAmount);
        // Purchases date from January, outside both ranges, yet the price stays 5: the range
        // applies to sales and not to purchases.
        EXPECT_DOUBLE_EQ(w.dw_analyse->GetItemNumber(apple, QStringLiteral("pprice")), 5);
        // Profit is the sales amount less cost: 33 - 5 * 4 = 13 for March, 21 - 5 * 3 = 6 for
        // April and 54 - 5 * 7 = 19 without a range.
        EXPECT_DOUBLE_EQ(w.dw_analyse->GetItemNumber(apple, QStringLiteral("sprofit")),
                         c.appleAmount - 5 * c.appleQty);
        EXPECT_EQ(w.dw_analyse->Describe(QStringLiteral("t_2.Text")), QString::fromUtf8(c.label));
    }
}

TEST_F(MainTest, ProductWhosePurchasesCancelOutHasPriceZeroInStockAndProfit)
{
    profitLedger();
    w_main &w = open();
    // Both lists are checked straight after opening, without switching to their modules.
    for (pb::DataWindow *dw : {w.dw_stock, w.dw_analyse}) {
        SCOPED_TRACE(dw->ClassName().toStdString());
        ASSERT_EQ(dw->RowCount(), 2);
        const long pear = rowOf(dw, QStringLiteral("502"));
        ASSERT_GT(pear, 0);
        // The stock list shows the price through the value of what is left, the profit list as the
        // purchase price itself.
        const char *valued = dw == w.dw_stock ? "amount" : "pprice";
        const pb::Value v = dw->GetItem(pear, QString::fromLatin1(valued));
        // SQLite yields NULL for a division by zero. Null is ruled out separately, so that it
        // cannot pass for the expected 0.
        ASSERT_FALSE(v.isNull());
        EXPECT_DOUBLE_EQ(v.toDouble(), 0);
    }
}

TEST_F(MainTest, UnreadableProfitRangeChangesNothingAndSaysSo)
{
    profitLedger();
    QString answer = QStringLiteral("1=1;;2016-03-01,2016-03-31");
    ScopedDialog dialog("w_query_analyse", [&](const QString &) { return answer; });
    w_main &w = open();
    w.uo_listbar->of_selectbutton(qint32(4));
    // A valid range is applied first. "Unchanged" then means this particular statement and label,
    // which differ from those of a newly opened window.
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("查询"));
    const QString select = w.dw_analyse->Describe(QStringLiteral("DataWindow.Table.Select"));
    // One date missing, a month 13, and text with a quote that would change the statement if it
    // were pasted in as a date.
    for (const char *bad : {"1=1;;2016-03-01", "1=1;;2016-13-01,2016-03-31", "1=1;;x' OR 1=1,2016-03-31"}) {
        SCOPED_TRACE(bad);
        // A new recorder for each answer, so the expected count is 1 every time.
        pb::ScopedMessageBoxAnswers boxes;
        answer = QString::fromUtf8(bad);
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("查询"));
        EXPECT_EQ(boxes.count(), 1);
        EXPECT_EQ(w.dw_analyse->Describe(QStringLiteral("DataWindow.Table.Select")), select);
        EXPECT_EQ(w.dw_analyse->Describe(QStringLiteral("t_2.Text")),
                  QStringLiteral("(2016-03-01 - 2016-03-31)      合计"));
    }
}

TEST_F(MainTest, QueryAnswersFilterTheCurrentListOrLeaveIt)
{
    exec("INSERT INTO Client (ID, UserName) VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    QString answer;
    ScopedDialog dialog("w_query_client", [&](const QString &) { return answer; });
    w_main &w = open();
    w.uo_listbar->of_selectbutton(qint32(6));
    struct Case {
        const char *answer; // null: the dialog closed without one
        long rows;
    };
    // Cases build on each other. The first filter leaves 2 rows; "cancel", an empty answer and no
    // answer must all keep those 2. Then "1=1" shows all 3 again, and the last filter leaves the
    // single row that the refresh below expects.
    const Case cases[] = {
        {"1=1 and id >= 2", 2}, {"cancel", 2}, {"", 2}, {nullptr, 2}, {"1=1", 3}, {"1=1 and id = 3", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer ? c.answer : "(none)");
        // Keeps a null string apart from an empty one: the first stands for a dialog closed
        // without an answer, the second for one that answered with nothing.
        answer = c.answer ? QString::fromUtf8(c.answer) : QString();
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("查询"));
        EXPECT_EQ(w.dw_client->RowCount(), c.rows);
    }
    // The filter stays for later reads.
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
    EXPECT_EQ(w.dw_client->RowCount(), 1);
}

TEST_F(MainTest, EditorAnswersDecideWhatTheDispatcherReadsAgain)
{
    exec("INSERT INTO Client (ID, UserName) VALUES (1, 'a')");
    exec("INSERT INTO Sale (ID, OrderNo) VALUES (1, 'a')");
    // Each editor adds a row behind the list's back and answers as told; a
    // list read again shows every row added so far.
    QString answer;
    // Shared by both editors and raised before use, so the added rows get IDs from 101 on and
    // never collide with the seeded ID 1.
    int next = 100;
    auto editor = [&](const char *table) {
        // The table is captured by value because the parameter is gone once the factory returns.
        // The answer and the counter are captured by reference and outlive the openers.
        return [&, table](const QString &) {
            exec((QStringLiteral("INSERT INTO %1 (ID) VALUES (?)").arg(QString::fromLatin1(table))).toUtf8(),
                 {pb::Value(long(++next))});
            return answer;
        };
    };
    // Counts what the database holds, which runs ahead of the list whenever an editor's row has
    // not been read yet.
    auto rowsIn = [](const char *table) {
        return pb::sqlca()
            .SelectInto(QStringLiteral("SELECT Count(*) FROM %1").arg(QString::fromLatin1(table)))
            .value(0)
            .toLong();
    };
    ScopedDialog sale("w_sale", editor("Sale"));
    ScopedDialog client("w_client", editor("Client"));
    w_main &w = open();
    struct Case {
        int module;
        const char *command;
        const char *answer;
        bool listRead;
    };
    // Sales trace: the list starts with 1 row. The first editor adds one but answers nothing, so 1
    // is still shown; the second adds another and answers "ok", so 3 appear. The third leaves 3,
    // and the fourth shows 5.
    const Case cases[] = {
        {1, "新增", "", false},  {1, "新增", "ok", true}, {1, "修改", "", false},
        {1, "修改", "ok", true}, {6, "修改", "ok", true}, {6, "新增", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.module) + c.command + c.answer);
        w.uo_listbar->of_selectbutton(qint32(c.module));
        pb::DataWindow *list = c.module == 1 ? w.dw_sale : w.dw_client;
        // Taken after the module switch, so anything the switch itself reads is not credited to
        // the editor.
        const long before = list->RowCount();
        answer = QString::fromUtf8(c.answer);
        w.uo_toolbar->ue_buttonclicked(QString::fromUtf8(c.command));
        EXPECT_EQ(list->RowCount(), c.listRead ? rowsIn(c.module == 1 ? "Sale" : "Client") : before);
    }
}

TEST_F(MainTest, ImportOpensTheOrderImportAndReadsTheListsAgainAfterARun)
{
    exec("INSERT INTO Client (ID, UserName) VALUES (1, 'a')");
    exec("INSERT INTO Sale (ID, OrderNo) VALUES (1, 'a')");
    // The import adds a sale and a client behind the lists' backs.
    QString answer;
    QStringList asked;
    int next = 100;
    // Adds its rows whatever it answers, so only the answer can explain whether the lists are read
    // again.
    ScopedDialog import("w_import_taobao", [&](const QString &parameter) {
        asked << parameter;
        ++next;
        exec("INSERT INTO Sale (ID) VALUES (?)", {pb::Value(long(next))});
        exec("INSERT INTO Client (ID) VALUES (?)", {pb::Value(long(next))});
        return answer;
    });
    w_main &w = open();
    w.uo_listbar->of_selectbutton(qint32(1));
    const long sales = w.dw_sale->RowCount();
    const long clients = w.dw_client->RowCount();
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("导入"));
    // One call so far, with an empty parameter.
    EXPECT_EQ(asked, QStringList{QString()});
    // The database already has the new sale and client here; the lists stay behind because the
    // dialog did not answer "ok".
    EXPECT_EQ(w.dw_sale->RowCount(), sales);
    EXPECT_EQ(w.dw_client->RowCount(), clients);
    answer = QStringLiteral("ok");
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("导入"));
    EXPECT_EQ(asked.size(), 2);
    // Two more, not one: the read after the second run also picks up the row left unseen by the
    // first.
    EXPECT_EQ(w.dw_sale->RowCount(), sales + 2);
    EXPECT_EQ(w.dw_client->RowCount(), clients + 2);
}

TEST_F(MainTest, HelpOpensTheHelpPageFromTheMenuAndTheEvent)
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("index.html"));
    // The page is an empty file; it has to exist, but its content plays no part in this test.
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Maps the one help file name to the page and answers nothing for other names, so a request
    // under a different name would not reach the page.
    pb::setHelpFileMapper([&](const QString &chm) { return chm == u"help_ty.chm" ? page : QString(); });
    w_main &w = open();
    pb::ScopedRunRecorder runs;
    EXPECT_EQ(w.menu()->m_help->m_contents->Click(), 1);
    w.TriggerEvent(QStringLiteral("ue_help"));
    // The mapper is global and its lambda refers to a local variable, so it is cleared before that
    // variable goes out of scope.
    pb::setHelpFileMapper({});
    // One start from the menu item and one from the event, both leading to the same page.
    ASSERT_EQ(runs.started().size(), 2);
    for (const pb::RunTarget &r : runs.started())
        EXPECT_TRUE(r.arguments.contains(page)) << r.arguments.join(u' ').toStdString();
}

TEST_F(MainTest, LegacyQueryEventFiltersByTheOldListNumbers)
{
    exec("INSERT INTO Sale (ID, OrderNo) VALUES (1, 'a'), (2, 'b')");
    exec("INSERT INTO Purchase (ID) VALUES (1), (2), (3)");
    w_main &w = open();
    struct Case {
        int32_t funcno;
        const char *filter;
        long sales, purchases;
    };
    // In the old numbering 1 is purchases and 2 is sales, the reverse of the list bar. Results
    // accumulate: "id = 1" cuts purchases from 3 to 1, "id = 2" cuts sales from 2 to 1. An empty
    // filter and list number 5 then change neither.
    const Case cases[] = {{1, "id = 1", 2, 1}, {2, "id = 2", 1, 1}, {2, "", 1, 1}, {5, "id = 9", 1, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        w.ilfuncno = c.funcno;
        // The event takes its filter from the global message object, so the parameter has to be
        // set before the event is triggered.
        pb::Message().setParm(pb::Value(QString::fromUtf8(c.filter)));
        w.TriggerEvent(QStringLiteral("ue_query"));
        EXPECT_EQ(w.dw_sale->RowCount(), c.sales);
        EXPECT_EQ(w.dw_purchase->RowCount(), c.purchases);
    }
}

TEST_F(MainTest, FileMenuListSwitchChecksItsItemAndShowsTheButtonBar)
{
    w_main &w = open();
    admin::m_file *file = w.menu()->m_file;
    // In the order of the case numbers, so case n is the item at index n - 1.
    admin::MenuItem *items[] = {file->m_purchase, file->m_sale, file->m_stock, file->m_analyse,
                                file->m_report};
    struct Case {
        int n;
        pb::Control *front;
        int32_t funcno; // in the list bar's numbers
        bool buttonBar, range;
        const char *newEnabled;
    };
    // Menu position and list number differ for the first two: purchases are item 1 but list 2,
    // sales are item 2 but list 1. From 3 on they agree.
    const Case cases[] = {
        {1, w.dw_purchase, 2, true, true, "1"}, {2, w.dw_sale, 1, true, true, "1"},
        {3, w.dw_stock, 3, true, false, "0"},   {4, w.dw_analyse, 4, true, false, "0"},
        {5, w.dw_report, 5, false, false, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        // Hidden before each switch, so a visible range box must come from this switch and not
        // from the previous case.
        w.ddlb_show->setVisible(false);
        // The File menu is hidden, so its items are raised by code.
        items[c.n - 1]->TriggerEvent(QStringLiteral("clicked"));
        EXPECT_EQ(w.ilfuncno, c.funcno);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(items[i]->Checked(), i == c.n - 1) << i;
        // Qt keeps sibling widgets in stacking order, the topmost last. A higher index therefore
        // means that the list lies in front.
        const QObjectList &z = w.clientWidget()->children();
        for (pb::Control *other :
             {static_cast<pb::Control *>(w.dw_purchase), static_cast<pb::Control *>(w.dw_sale),
              static_cast<pb::Control *>(w.dw_stock), static_cast<pb::Control *>(w.dw_analyse)})
            if (other != c.front) {
                EXPECT_GT(z.indexOf(c.front->widget()), z.indexOf(other->widget()));
            }
        EXPECT_EQ(w.dw_button->Visible(), c.buttonBar);
        EXPECT_EQ(w.ddlb_show->Visible(), c.range);
        EXPECT_EQ(w.dw_button->Describe(QStringLiteral("b_new.Enabled")), QString::fromLatin1(c.newEnabled));
    }
}

TEST_F(MainTest, OperatorsRightsGreyTheSystemMenuOfTheMainWindow)
{
    exec("INSERT INTO Operators (ID, OpName, AutoLogin) VALUES (40, 'clerk', 0), (41, 'keeper', 0)");
    exec("INSERT INTO Purview (OperID, FuncId, Flag) VALUES (41, 6, 1), (41, 7, 1)");
    struct Case {
        const char *name;
        int32_t id;
        bool operators, dict, backup, restore;
    };
    // Keeper holds rights 6 and 7 and gets the dictionary and backup items; restore opens only in
    // the row that also holds 8. The operator and initialization items share one flag, true just
    // for operator 1.
    const Case cases[] = {
        {"Admin", 1, true, true, true, true},
        {"clerk", 40, false, false, false, false},
        {"keeper", 41, false, true, true, false},
    };
    // The operator ID is a global that outlives this test, so it is put back at the end. The
    // checks in the loop are EXPECTs, which do not return early and skip that.
    const int32_t savedId = glopid;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        gsopname = QString::fromLatin1(c.name);
        glopid = c.id;
        // Clears operator 1's rights first, so the Admin case works with precisely the three rows
        // inserted next.
        pb::sqlca().Execute(QStringLiteral("DELETE FROM Purview WHERE OperID = 1"));
        if (c.id == 1)
            exec("INSERT INTO Purview (OperID, FuncId, Flag) VALUES (1, 6, 1), (1, 7, 1), (1, 8, 1)");
        // Opened after the globals and rights are set, since the checks right after opening expect
        // this operator's menu.
        w_main &w = open();
        admin::m_system *sys = w.menu()->m_system;
        EXPECT_EQ(sys->m_operator->Enabled(), c.operators);
        EXPECT_EQ(sys->m_initdata->Enabled(), c.operators);
        EXPECT_EQ(sys->m_dict->Enabled(), c.dict);
        EXPECT_EQ(sys->m_backup->Enabled(), c.backup);
        EXPECT_EQ(sys->m_restore->Enabled(), c.restore);
        EXPECT_EQ(w.dw_status_bar->Describe(QStringLiteral("st_2.Text")),
                  QStringLiteral("操作员:") + QString::fromLatin1(c.name));
        // Closes this operator's window so that the next case opens one under its own rights.
        window.reset();
    }
    glopid = savedId;
}

TEST_F(MainTest, StockAlarmMarksComeBackAfterEveryRead)
{
    profitLedger();
    w_main &w = open();
    w.uo_listbar->of_selectbutton(qint32(3));
    w.sle_alarm->setText(QStringLiteral("5"));
    // The event is raised by hand here so that the alarm quantity is taken over, as it would be
    // after typing.
    w.sle_alarm->TriggerEvent(QStringLiteral("editchanged"));
    // apple: 10 bought, 7 sold, 3 left; pear: nothing left.
    const long apple = rowOf(w.dw_stock, QStringLiteral("501"));
    ASSERT_GT(apple, 0);
    // Two different ways to read the stock again: the refresh command, and the event sent after an
    // editor has saved.
    for (const char *how : {"刷新", "ue_afteradd"}) {
        SCOPED_TRACE(how);
        if (QString::fromUtf8(how) == u"刷新")
            w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
        else {
            w.uo_listbar->of_selectbutton(qint32(2)); // after-save reads come from an editor's module
            w.TriggerEvent(QStringLiteral("ue_AfterAdd"));
            w.uo_listbar->of_selectbutton(qint32(3));
        }
        ASSERT_EQ(w.dw_stock->RowCount(), 2);
        // The alarm quantity was typed on screen and not stored with the products, so it must be
        // put back into every row after a read.
        for (long r = 1; r <= w.dw_stock->RowCount(); ++r)
            EXPECT_EQ(w.dw_stock->GetItemNumber(r, QStringLiteral("alarmqty")), 5);
        // 10 bought less 1 + 2 + 1 + 3 sold leaves 3.
        EXPECT_DOUBLE_EQ(w.dw_stock->GetItemNumber(apple, QStringLiteral("stock")), 3);
    }
}

TEST_F(MainTest, WheelOverTheStatusBarDoesNotScrollItButScrollsAList)
{
    // Sixty clients are more than the window's height can show, which gives the list something to
    // scroll.
    for (int i = 1; i <= 60; ++i)
        exec("INSERT INTO Client (ID, UserName) VALUES (?, 'c')", {pb::Value(long(i))});
    w_main &w = open();
    w.uo_listbar->of_selectbutton(qint32(6));
    w.wf_setmicrohelp(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
    w.widget()->resize(1000, 700);
    w.widget()->show();
    struct Case {
        pb::DataWindow *dw;
        bool scrolls;
    };
    for (const Case &c : {Case{w.dw_status_bar, false}, Case{w.dw_client, true}}) {
        SCOPED_TRACE(c.dw->ClassName().toStdString());
        QAbstractScrollArea *view = c.dw->view();
        QScrollBar *bar = view->verticalScrollBar();
        // Needed for both views. Without any scroll range the bar could not move, and the status
        // bar half would pass without testing anything.
        ASSERT_GT(bar->maximum(), 0); // there is something to scroll to
        bar->setValue(0);
        const QPointF at(5, 5);
        // An angle of -120 is one wheel notch downwards, which moves a normal view away from its
        // top.
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Delivered synchronously, so the bar's value can be read on the next line.
        QApplication::sendEvent(view->viewport(), &wheel);
        EXPECT_EQ(bar->value() > 0, c.scrolls);
    }
}

TEST_F(MainTest, WiringKnowsEveryCommandDialogAndRefusesOtherNames)
{
    for (const QString &name : w_main::dialogNames()) {
        SCOPED_TRACE(name.toStdString());
        const w_main::DialogOpener wired = w_main::dialogOpener(name);
        EXPECT_TRUE(wired) << "every command's dialog is wired";
        // Puts the same opener back, which tests acceptance of the name without altering the
        // wiring for later tests.
        EXPECT_TRUE(w_main::setDialogOpener(name, wired));
    }
    // Near misses: a plural, other case with a trailing blank, a mere prefix and the empty name.
    // Names have to match exactly.
    for (const char *name : {"w_sales", "W_SALE ", "w_query", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(
            w_main::setDialogOpener(QString::fromLatin1(name), [](const QString &) { return QString(); }));
        EXPECT_FALSE(w_main::dialogOpener(QString::fromLatin1(name)));
    }
}

TEST_F(MainTest, CommandWhoseDialogIsNotWiredSaysSo)
{
    exec("INSERT INTO Client (ID, UserName) VALUES (1, 'a')");
    w_main &w = open();
    w.uo_listbar->of_selectbutton(qint32(6));
    // An empty opener is accepted for a known name and means not wired. It is set after the window
    // opened, so the command has to look the opener up when it runs.
    ScopedDialog unwired("w_client", {});
    for (const char *command : {"新增", "修改"}) {
        SCOPED_TRACE(command);
        pb::ScopedMessageBoxAnswers boxes;
        w.uo_toolbar->ue_buttonclicked(QString::fromUtf8(command));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("w_client")));
    }
    // A double-click on a row asks for the same editor.
    pb::ScopedMessageBoxAnswers boxes;
    // The third argument is the row, here the first and only client.
    w.dw_client->TriggerEvent(QStringLiteral("doubleclicked"),
                              {pb::Value(0L), pb::Value(0L), pb::Value(1L), pb::Value(QString())});
    EXPECT_EQ(boxes.count(), 1);
}

TEST_F(MainTest, ExportAsksWhereToSaveEachListUnderItsTitle)
{
    const struct {
        int module;
        const char *title;
    } cases[] = {{1, "卖出记录"}, {2, "进货记录"}, {3, "库存余量"}, {4, "利润分析"}, {6, "买家客户"}};
    w_main &w = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.module);
        w.uo_listbar->of_selectbutton(qint32(c.module));
        pb::ScopedMessageBoxAnswers boxes;
        // The user cancels the dialog: nothing else happens.
        pb::ScopedFileDialogAnswers dialogs({{0, QString()}});
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("导出"));
        ASSERT_EQ(dialogs.count(), 1);
        const pb::FileDialogRequest &r = dialogs.shown().first();
        EXPECT_EQ(r.kind, pb::FileDialogRequest::Kind::Save);
        EXPECT_EQ(r.title, QStringLiteral("导出Excel"));
        // The list's title is offered as the file name.
        EXPECT_EQ(r.pathname, QString::fromUtf8(c.title));
        EXPECT_EQ(r.extension, QStringLiteral("xls"));
        EXPECT_EQ(r.filter, QStringLiteral("Excel 文件 (*.xls),*.xls"));
        EXPECT_EQ(r.initdir, gscurdir);
        // Asks before overwriting an existing file.
        EXPECT_TRUE(r.flags & 2);
        EXPECT_EQ(boxes.count(), 0);
    }
    // The chart module has nothing to export.
    w.uo_listbar->of_selectbutton(qint32(5));
    pb::ScopedMessageBoxAnswers boxes;
    // No answer is scripted, as this module must not reach the file dialog.
    pb::ScopedFileDialogAnswers dialogs;
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("导出"));
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(MainTest, HelpOpensTheGuideInTheProgramsOwnWindowWithoutABrowser)
{
    // No help folder in the shop and no browser: the guide compiled into
    // the program shows in its help window.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray("/nonexistent"));
    pb::ScopedMessageBoxAnswers boxes;
    w_main &w = open();
    w.TriggerEvent(QStringLiteral("ue_help"));
    // Restored before the first check, because a failing ASSERT would leave the test and skip it.
    qputenv("PATH", path);
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    w_help *help = w_help::instance();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(pb::IsValid(help));
    EXPECT_TRUE(help->widget()->isVisible());
    // The ":/" prefix is Qt's path for resources compiled into the program, so the page does not
    // come from disk.
    EXPECT_EQ(help->page(), QStringLiteral(":/help/index.html"));
    EXPECT_TRUE(help->browser()->toPlainText().contains(QStringLiteral("销售记录")));
    // A link of the guide leads to its page (links are relative to the page).
    help->browser()->setSource(help->browser()->source().resolved(QUrl(QStringLiteral("sales.html"))));
    EXPECT_EQ(help->page(), QStringLiteral(":/help/sales.html"));
    EXPECT_FALSE(help->browser()->toPlainText().trimmed().isEmpty());
    // Asking again brings the same window back to the guide's first page.
    w.TriggerEvent(QStringLiteral("ue_help"));
    // Same instance as before: a second request reuses the window and discards the page reached
    // through the link.
    EXPECT_EQ(w_help::instance(), help);
    EXPECT_EQ(help->page(), QStringLiteral(":/help/index.html"));
    // The help window goes with the main window.
    pb::Close(&w);
    // The pointer is merely handed to the validity check here; it must not be dereferenced once
    // the main window is closed.
    EXPECT_FALSE(pb::IsValid(help));
}
