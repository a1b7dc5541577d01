/*
 * Drives the main window as its user does, by choosing modules in the list bar, sending toolbar
 * commands and triggering control events, and checks what is shown, opened and read. Rows go into
 * the database through pb::sqlca and are committed, and the lists' row counts, current rows and
 * items then tell whether a read took place. Dialogs are replaced by openers registered on w_main
 * under the window's name, which note the parameter and give the answer the dialog would give.
 * Settings, rows and the fixed clock that a window needs at its start must be in place before
 * open().
 */
#include <QDate>
#include <QStringList>

#include <gtest/gtest.h>

#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "tests/mainwin/MainFixture.h"
#include "tests/support/FixedClock.h"

using tallyra::test::MainTest;

namespace
{

// The toolbar as a line: each visible entry's text, "|" for a separator.
QString visibleItems(const u_cst_toolbarstrip &t)
{
    QStringList out;
    for (const toolbaritem &i : t.toolbaritemsleft)
        if (i.visible)
            out << (i.separator ? QStringLiteral("|") : i.text);
    return out.join(u' ');
}

// The list bar counts its buttons from 1, one for each of the six modules.
QStringList captions(u_cst_buttonlistbar &bar)
{
    QStringList out;
    for (int i = 1; i <= 6; ++i)
        out << bar.of_gettext(i);
    return out;
}

// Which of the five lists and the chart frame lies in front.
QString frontModule(const w_main &w)
{
    const QList<pb::Control *> modules{w.dw_sale,    w.dw_purchase, w.dw_stock,
                                       w.dw_analyse, w.gb_graph,    w.dw_client};
    // Qt moves a raised widget to the end of its parent's child list, so the last of the modules
    // met in that list is the one in front. The name stays empty when none of them is a direct
    // child of the client widget.
    QString front;
    for (QObject *child : w.clientWidget()->children())
        for (pb::Control *c : modules)
            if (c->widget() == child)
                front = c->ClassName();
    return front;
}

// Place of a widget among its siblings; larger lies more in front.
int stackIndex(const w_main &w, const QWidget *widget)
{
    // The cast is there because the child list holds non-const pointers; the widget is only looked
    // up. A widget that is not a direct child gives -1, so the comparison makes sense between
    // siblings alone.
    return int(w.clientWidget()->children().indexOf(const_cast<QWidget *>(widget)));
}

} // namespace

// il_import and il_refresh are places in the toolbar counted from 1, separators included. In
// edition 2 the line "| 导入 新增 修改 删除 | 查询 导出 刷新 |" puts 导入 at 2 and 刷新 at 9; without 导入, as in
// edition 1, 刷新 moves to 8 and il_import is 0, meaning no such item.
TEST_F(MainTest, EditionDecidesCaptionsToolbarAndListWording)
{
    struct Case {
        QString version;
        QStringList captions;
        QString toolbar;
        int32_t import, refresh;
        QString orderHeading, buyerHeading, carrierVisible;
    };
    const Case cases[] = {
        {QStringLiteral("1"),
         {QStringLiteral("销售记录"), QStringLiteral("进货记录"), QStringLiteral("库存余量"),
          QStringLiteral("利润分析"), QStringLiteral("销售图表"), QStringLiteral("客户资料")},
         QStringLiteral("| 新增 修改 删除 | 查询 导出 刷新 |"),
         0,
         8,
         QStringLiteral("送货单号"),
         QStringLiteral("客户名称"),
         QStringLiteral("0")},
        {QStringLiteral("2"),
         {QStringLiteral("卖出记录"), QStringLiteral("进货记录"), QStringLiteral("库存余量"),
          QStringLiteral("利润分析"), QStringLiteral("销售图表"), QStringLiteral("买家客户")},
         QStringLiteral("| 导入 新增 修改 删除 | 查询 导出 刷新 |"),
         2,
         9,
         QStringLiteral("订单编号"),
         QStringLiteral("买家会员名"),
         QStringLiteral("1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        // The edition is kept in a global that outlives the window, so it is emptied to have the
        // next window take it from the configuration.
        gsversion.clear();
        setConfig(QStringLiteral("Version"), c.version);
        w_main &w = open();
        EXPECT_EQ(gsversion, c.version);
        EXPECT_EQ(captions(*w.uo_listbar), c.captions);
        EXPECT_EQ(w.uo_listbar->il_selected, 1);
        EXPECT_EQ(visibleItems(*w.uo_toolbar), c.toolbar);
        EXPECT_EQ(w.il_import, c.import);
        EXPECT_EQ(w.il_refresh, c.refresh);
        EXPECT_EQ(w.dw_sale->Describe(QStringLiteral("orderno_t.Text")), c.orderHeading);
        EXPECT_EQ(w.dw_client->Describe(QStringLiteral("username_t.Text")), c.buyerHeading);
        EXPECT_EQ(w.dw_sale->Describe(QStringLiteral("deliverycmp.Visible")), c.carrierVisible);
        // The client's phone column is switched together with the carrier column, so both are held
        // against the same flag.
        EXPECT_EQ(w.dw_sale->Describe(QStringLiteral("client_phone.Visible")), c.carrierVisible);
        // The window goes before the next edition is set, as captions, toolbar and headings are
        // checked on a newly opened one.
        window.reset();
    }
}

TEST_F(MainTest, UnknownEditionLeavesCaptionsEmptyAndNoImport)
{
    setConfig(QStringLiteral("Version"), QStringLiteral("3"));
    w_main &w = open();
    // An edition that is not known ends as an empty gsversion, not as "3". The window still opens
    // on the first module, and the order heading reads as in edition 2.
    EXPECT_EQ(gsversion, QString());
    EXPECT_EQ(w.uo_listbar->of_gettext(1), QString());
    EXPECT_EQ(w.uo_listbar->il_selected, 1);
    EXPECT_EQ(w.il_import, 0);
    EXPECT_EQ(w.dw_sale->Describe(QStringLiteral("orderno_t.Text")), QStringLiteral("订单编号"));
    EXPECT_EQ(w.ilfuncno, 1);
}

TEST_F(MainTest, EachModuleShowsItsListControlsAndToolbarItems)
{
    setConfig(QStringLiteral("Version"), QStringLiteral("2"));
    w_main &w = open();
    struct Case {
        int module;
        const char *front;
        const char *toolbar;
        bool alarm, chart, range;
    };
    // The order of the cases matters. Module 5 leaves the range box as the module before it had
    // it, so it appears twice: after module 4, where the box is hidden, and after module 1, where
    // it is shown.
    const Case cases[] = {
        {2, "dw_purchase", "| 新增 修改 删除 | 查询 导出 刷新 |", false, false, true},
        {3, "dw_stock", "| 查询 导出 刷新 |", true, false, false},
        {4, "dw_analyse", "| 查询 导出 刷新 |", false, false, false},
        {5, "gb_graph", "刷新 |", false, true, false}, // range box kept hidden from module 4
        {6, "dw_client", "| 新增 修改 删除 | 查询 导出 刷新 |", false, false, false},
        {1, "dw_sale", "| 导入 新增 修改 删除 | 查询 导出 刷新 |", false, false, true},
        {1, "dw_sale", "| 导入 新增 修改 删除 | 查询 导出 刷新 |", false, false, true}, // again: no change
        {5, "gb_graph", "刷新 |", false, true, true}, // range box kept shown from module 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.module);
        // Disabled before each choice, so that the check below proves that choosing a module
        // enables the toolbar again. This includes choosing module 1 while it is already the
        // current one.
        w.uo_toolbar->setEnabled(false);
        w.uo_listbar->of_selectbutton(qint32(c.module));
        EXPECT_EQ(w.ilfuncno, c.module);
        EXPECT_EQ(frontModule(w), QString::fromUtf8(c.front));
        EXPECT_EQ(visibleItems(*w.uo_toolbar), QString::fromUtf8(c.toolbar));
        EXPECT_TRUE(w.uo_toolbar->isEnabled());
        for (pb::Control *a :
             {static_cast<pb::Control *>(w.st_alarm1), static_cast<pb::Control *>(w.sle_alarm),
              static_cast<pb::Control *>(w.st_alarm2)})
            EXPECT_EQ(a->Visible(), c.alarm) << a->ClassName().toStdString();
        for (pb::Control *a : {static_cast<pb::Control *>(w.em_1), static_cast<pb::Control *>(w.st_3),
                               static_cast<pb::Control *>(w.em_2), static_cast<pb::Control *>(w.cb_report),
                               static_cast<pb::Control *>(w.st_border)})
            EXPECT_EQ(a->Visible(), c.chart) << a->ClassName().toStdString();
        EXPECT_EQ(w.ddlb_show->Visible(), c.range);
        // What is shown in the toolbar band or the chart frame is not covered by them.
        EXPECT_GT(stackIndex(w, w.ddlb_show->widget()), stackIndex(w, w.uo_toolbar));
        EXPECT_GT(stackIndex(w, w.sle_alarm->widget()), stackIndex(w, w.uo_toolbar));
        // The chart's controls lie on top of the frame only where they are shown, so their order
        // is compared for module 5 alone.
        if (c.chart) {
            EXPECT_GT(stackIndex(w, w.em_1->widget()), stackIndex(w, w.gb_graph->widget()));
        }
        // The message text comes and goes with the range box.
        EXPECT_EQ(w.st_mess->Visible(), c.range);
        // Lists are never hidden; the module only comes to the front.
        for (pb::Control *l :
             {static_cast<pb::Control *>(w.dw_sale), static_cast<pb::Control *>(w.dw_client)})
            EXPECT_TRUE(l->Visible());
    }
}

TEST_F(MainTest, ToolbarCommandsOpenTheModulesDialogsWithTheirParameters)
{
    pb::sqlca().Execute(QStringLiteral("INSERT INTO Sale (ID, OrderNo) VALUES (41, 'a'), (42, 'b')"));
    pb::sqlca().Execute(QStringLiteral("INSERT INTO Client (ID, UserName) VALUES (7, 'x')"));
    pb::sqlca().Commit();
    QStringList opened;
    const char *windows[] = {"w_sale",        "w_purchase",      "w_client",       "w_query_purchase",
                             "w_query_stock", "w_query_analyse", "w_query_client", "w_import_taobao"};
    // Each opener copies its window's name but refers to the local list of calls, so the openers
    // have to be taken away before this test ends. The empty answer stands for a dialog left
    // without a saved change.
    for (const char *name : windows)
        w_main::setDialogOpener(QString::fromLatin1(name), [&opened, name](const QString &parm) {
            opened << QString::fromLatin1(name) + u':' + parm;
            return QString();
        });
    w_main &w = open();
    // Makes sale 42 with order b current, while the other lists stay on their first row. The
    // parameters below therefore tell which list a command took its record from.
    w.dw_sale->SetRow(2);
    struct Case {
        int module;
        const char *command;
        const char *opened; // "window:parameter", or empty for nothing
    };
    // An editor gets the record's id, and the query of modules 1 and 2 shares one window that gets
    // "b" for sales and "a" for purchases. The remaining queries are opened with an empty
    // parameter.
    const Case cases[] = {
        {1, "新增", "w_sale:new"},
        {2, "新增", "w_purchase:new"},
        {6, "新增", "w_client:new"},
        {3, "新增", ""},
        {1, "修改", "w_sale:42"}, // the current row's record, as decimal text
        {6, "修改", "w_client:7"},
        {2, "修改", ""}, // no purchase: no current row
        {4, "修改", ""},
        {1, "查询", "w_query_purchase:b"},
        {2, "查询", "w_query_purchase:a"},
        {3, "查询", "w_query_stock:"},
        {4, "查询", "w_query_analyse:"},
        {6, "查询", "w_query_client:"},
        {5, "查询", ""},
        {1, "打印", ""}, // no command of the toolbar
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.module) + c.command);
        w.uo_listbar->of_selectbutton(qint32(c.module));
        opened.clear();
        // The command is sent by its text rather than by a click, so that commands a module does
        // not show, such as 新增 in module 3, can be tried too.
        w.uo_toolbar->ue_buttonclicked(QString::fromUtf8(c.command));
        EXPECT_EQ(opened, *c.opened ? QStringList{QString::fromUtf8(c.opened)} : QStringList());
    }
    for (const char *name : windows)
        w_main::setDialogOpener(QString::fromLatin1(name), {});
    // il_export counts from 1 and the item list from 0, hence the 1 taken off.
    const toolbaritem &exportItem = w.uo_toolbar->toolbaritemsleft[w.il_export - 1];
    EXPECT_EQ(exportItem.text, QStringLiteral("导出"));
    EXPECT_EQ(exportItem.tiptext, QStringLiteral("导出Excel"));
}

// A list remembers the id of the record it opened, not the row number. After each read it looks
// that id up and makes its row current, so the record is followed when rows are added before it.
TEST_F(MainTest, EachListMakesItsOwnOpenedRecordCurrentAgainAfterARead)
{
    pb::Transaction &t = pb::sqlca();
    t.Execute(QStringLiteral("INSERT INTO Client (ID, UserName) VALUES (10, 'a'), (20, 'b'), (30, 'c')"));
    t.Execute(QStringLiteral("INSERT INTO Sale (ID, OrderNo) VALUES (1, 'x'), (2, 'y'), (3, 'z')"));
    t.Commit();
    QString opened;
    w_main::setDialogOpener(QStringLiteral("w_client"), [&](const QString &parm) {
        opened = parm;
        return QString();
    });
    w_main &w = open();
    w.uo_listbar->of_selectbutton(qint32(6));
    w.dw_client->SetRow(2);
    w.dw_client->TriggerEvent(QStringLiteral("doubleclicked"),
                              {pb::Value(0L), pb::Value(0L), pb::Value(2L), pb::Value(QString())});
    // The editor opened the record of row 2, which stays current.
    ASSERT_EQ(opened, QStringLiteral("20"));
    ASSERT_EQ(w.dw_client->GetRow(), 2);

    struct Case {
        const char *change; // run before the refresh
        long wantRow;       // current row of the client list afterwards
    };
    // The changes add up. The list starts as 10, 20, 30 with record 20 in row 2; client 5 then
    // makes it 5, 10, 20, 30 with the record in row 3; the deletion leaves 5, 10, 30 and nothing
    // to find.
    const Case cases[] = {
        {"", 2},
        // A client before it in the list: the record moved one row down.
        {"INSERT INTO Client (ID, UserName) VALUES (5, 'first')", 3},
        // The record itself is gone: the read leaves the first row current.
        {"DELETE FROM Client WHERE ID = 20", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        if (*c.change) {
            // Execute answers 0 on success; a change that failed would make the wanted row
            // meaningless, so the test stops there.
            ASSERT_EQ(t.Execute(QString::fromUtf8(c.change)), 0);
            t.Commit();
        }
        // Moves away from the remembered record first. Otherwise row 2 could be current just
        // because nothing had touched it.
        w.dw_client->SetRow(1);
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
        EXPECT_EQ(w.dw_client->GetRow(), c.wantRow);
    }

    // The sales list opened nothing: its reads keep the first row, whatever
    // the client list remembers.
    w.uo_listbar->of_selectbutton(qint32(1));
    // Row 3 is made current without opening its record, so the read has nothing to go back to and
    // ends on row 1.
    w.dw_sale->SetRow(3);
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
    EXPECT_EQ(w.dw_sale->GetRow(), 1);
    w_main::setDialogOpener(QStringLiteral("w_client"), {});
}

// The after-save event reads the client list from modules 1, 2 and 6 but not from 3, while 刷新
// reads it in module 6 and not in 1 or 5.
TEST_F(MainTest, RereadsReachTheListsOfTheCurrentModule)
{
    w_main &w = open();
    struct Case {
        int module;
        const char *command; // a toolbar item, or empty for the after-save event
        bool clientRead;
    };
    const Case cases[] = {
        {1, "", true},      {2, "", true},     {6, "", true},      {3, "", false},
        {1, "刷新", false}, {6, "刷新", true}, {5, "刷新", false},
    };
    // Counts the clients in the table, while the list may lag behind. Starting from none, both
    // stand at 3 after the first three cases; two cases without a read leave 5 in the table and 3
    // in the list, and 刷新 in module 6 then brings the list to 6.
    long clients = w.dw_client->RowCount();
    int id = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.module) + c.command);
        w.uo_listbar->of_selectbutton(qint32(c.module));
        pb::sqlca().Execute(QStringLiteral("INSERT INTO Client (ID, UserName) VALUES (?, 'n')"),
                            {pb::Value(long(++id))});
        pb::sqlca().Commit();
        ++clients;
        // Taken after the module is chosen and the client inserted, so that a difference can come
        // only from the command that follows.
        const long before = w.dw_client->RowCount();
        if (*c.command)
            w.uo_toolbar->ue_buttonclicked(QString::fromUtf8(c.command));
        else
            w.TriggerEvent(QStringLiteral("ue_AfterAdd"));
        EXPECT_EQ(w.dw_client->RowCount(), c.clientRead ? clients : before);
    }
}

TEST_F(MainTest, DoubleClickOpensTheEditorOfTheCurrentRecord)
{
    pb::sqlca().Execute(
        QStringLiteral("INSERT INTO Client (ID, UserName) VALUES (15, 'a'), (27, 'b'), (31, 'c')"));
    pb::sqlca().Commit();
    QStringList parms;
    // The opener refers to this text, so the test can change the dialog's answer later without
    // registering it again.
    QString answer;
    w_main::setDialogOpener(QStringLiteral("w_client"), [&](const QString &parm) {
        parms << parm;
        // A saved change: another client arrives before the list is read again.
        if (answer == u"ok") {
            pb::sqlca().Execute(QStringLiteral("INSERT INTO Client (ID, UserName) VALUES (40, 'd')"));
            pb::sqlca().Commit();
        }
        return answer;
    });
    w_main &w = open();
    w.uo_listbar->of_selectbutton(qint32(6));
    ASSERT_EQ(w.dw_client->RowCount(), 3);

    // No answer: nothing is read again.
    w.dw_client->SetRow(2);
    // The event's row argument is 0 here and 1 further down, yet the records of rows 2 and 3 are
    // opened: the current row decides, not the argument.
    w.dw_client->TriggerEvent(QStringLiteral("doubleclicked"),
                              {pb::Value(0L), pb::Value(0L), pb::Value(0L), pb::Value(QString())});
    EXPECT_EQ(parms, QStringList{QStringLiteral("27")});
    EXPECT_EQ(w.dw_client->RowCount(), 3);
    // The record is remembered: a read makes its row current again.
    w.dw_client->SetRow(1);
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
    EXPECT_EQ(w.dw_client->GetRow(), 2);

    // "ok": the list is read again and the remembered row is current again.
    answer = QStringLiteral("ok");
    w.dw_client->SetRow(3);
    w.dw_client->TriggerEvent(QStringLiteral("doubleclicked"),
                              {pb::Value(0L), pb::Value(0L), pb::Value(1L), pb::Value(QString())});
    EXPECT_EQ(parms.last(), QStringLiteral("31"));
    // The fourth row is the client the opener inserted, which shows that the "ok" led to a new
    // read. The same read has to bring row 3 back, the place of record 31.
    EXPECT_EQ(w.dw_client->RowCount(), 4);
    EXPECT_EQ(w.dw_client->GetRow(), 3);

    // An empty list opens nothing and keeps the remembered row.
    w.dw_client->Reset();
    w.dw_client->TriggerEvent(QStringLiteral("doubleclicked"),
                              {pb::Value(0L), pb::Value(0L), pb::Value(0L), pb::Value(QString())});
    // Still two calls, so the double click on the empty list did not reach the opener. The read
    // below then finds record 31 again, which shows that the remembered id was not overwritten
    // either.
    EXPECT_EQ(parms.size(), 2);
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
    EXPECT_EQ(w.dw_client->RowCount(), 4);
    EXPECT_EQ(w.dw_client->GetRow(), 3);
    w_main::setDialogOpener(QStringLiteral("w_client"), {});
}

TEST_F(MainTest, AlarmThresholdReachesEveryStockRow)
{
    w_main &w = open();
    // The rows exist in the list alone, not in the database; two of them show that the threshold
    // is not written to the current row only.
    w.dw_stock->InsertRow(0);
    w.dw_stock->InsertRow(0);
    struct Case {
        const char *typed;
        double want;
    };
    // Text that is no number counts as 0. As "abc" comes after 12, the 0 has to be written over
    // the earlier threshold and cannot be a row's starting value.
    for (const Case &c : {Case{"5", 5}, Case{"12", 12}, Case{"abc", 0}, Case{"", 0}}) {
        SCOPED_TRACE(c.typed);
        w.sle_alarm->setText(QString::fromUtf8(c.typed));
        w.sle_alarm->TriggerEvent(QStringLiteral("editchanged"));
        for (long row : {1L, 2L})
            EXPECT_EQ(w.dw_stock->GetItemNumber(row, QStringLiteral("alarmqty")), c.want);
    }
}

TEST_F(MainTest, RangeBoxNarrowsSalesAndPurchases)
{
    // Once on a day within the month and once on its first day, when "earlier this
    // month" is the same day.
    for (const QDate today : {QDate(2024, 5, 17), QDate(2024, 5, 1)}) {
        SCOPED_TRACE(today.toString(Qt::ISODate).toStdString());
        // Holds the time at 10:30 of the chosen day for this pass of the loop. It is set before
        // the window opens, so the lists' ranges are worked out from this day.
        const tallyra::test::FixedClock clock(QDateTime(today, QTime(10, 30)));
        const QString d = today.toString(QStringLiteral("yyyy-MM-dd"));
        const QString earlier = QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy-MM-dd"));
        const bool firstOfMonth = today.day() == 1;
        pb::Transaction &t = pb::sqlca();
        // Both passes use the same database and the same ids, so the rows of the first have to go
        // before the second inserts its own.
        t.Execute(QStringLiteral("DELETE FROM Sale"));
        t.Execute(QStringLiteral("DELETE FROM Purchase"));
        // Sales 1 and 2 are today's, sale 3 is from noon on the first of the month and sale 4 is
        // years old. On May 1 sale 3 lies later than the clock's 10:30 and still counts as
        // today's, because the range covers the whole day.
        t.Execute(QStringLiteral(
                      "INSERT INTO Sale (ID, OrderNo, PayTime) VALUES (1, 'a', ?), (2, 'b', ?), (3, 'c', ?), "
                      "(4, 'd', ?)"),
                  {pb::Value(d + QStringLiteral(" 10:00:00")), pb::Value(d + QStringLiteral(" 00:00:30")),
                   pb::Value(earlier + QStringLiteral(" 12:00:00")),
                   pb::Value(QStringLiteral("2001-05-05 12:00:00"))});
        // Purchases 1 and 2 are today's, at midnight and in the morning.
        for (int i = 1; i <= 25; ++i)
            t.Execute(QStringLiteral("INSERT INTO Purchase (ID, DealTime) VALUES (?, ?)"),
                      {pb::Value(long(i)), pb::Value(i == 1   ? d + QStringLiteral(" 00:00:00")
                                                     : i == 2 ? d + QStringLiteral(" 09:30:00")
                                                              : QStringLiteral("2001-01-01 00:00:00"))});
        t.Commit();
        w_main &w = open();
        ASSERT_EQ(w.dw_sale->RowCount(), 4);

        struct Case {
            int module;
            const char *choice;
            long rows;
            long firstId, lastId; // ids of the first and last rows shown
        };
        // "Newest" goes by id and not by time: sale 4 from 2001 comes first, and of the 25
        // purchases the ids 25 down to 6 make up the 20 rows, although today's two have the ids 1
        // and 2. The other choices list the ids upwards.
        const Case cases[] = {
            // The sale 30 seconds past midnight is today's; on the first of the month
            // "earlier this month" is today too.
            {1, "当天收据", firstOfMonth ? 3L : 2L, 1, firstOfMonth ? 3L : 2L},
            {1, "当月收据", 3, 1, 3},
            {1, "最近20条", 4, 4, 1}, // newest first
            {1, "全部", 4, 1, 4},
            {2, "当天收据", 2, 1, 2}, // the whole day
            {2, "最近20条", 20, 25, 6},
            {2, "当月收据", 2, 1, 2},
            {2, "全部", 25, 1, 25},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.choice);
            w.uo_listbar->of_selectbutton(qint32(c.module));
            w.ddlb_show->SelectItem(QString::fromUtf8(c.choice));
            // The argument is 1 for each choice, so the range has to come from the text selected
            // in the box.
            w.ddlb_show->TriggerEvent(QStringLiteral("selectionchanged"), {pb::Value(1L)});
            pb::DataWindow *list = c.module == 1 ? w.dw_sale : w.dw_purchase;
            // Stops here on a wrong count, since the check of the last id below reads row c.rows.
            ASSERT_EQ(list->RowCount(), c.rows);
            EXPECT_EQ(list->GetItemNumber(1, QStringLiteral("id")), c.firstId);
            EXPECT_EQ(list->GetItemNumber(c.rows, QStringLiteral("id")), c.lastId);
        }
        // The statement stays for later reads.
        w.ddlb_show->SelectItem(QStringLiteral("当天收据"));
        // Module 2 is still current from the last case, so this narrows the purchases. The refresh
        // has to find 2 rows again and not all 25.
        w.ddlb_show->TriggerEvent(QStringLiteral("selectionchanged"), {pb::Value(1L)});
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
        EXPECT_EQ(w.dw_purchase->RowCount(), 2);
        // The window has to go before the next pass fixes another day and opens a new one.
        window.reset();
    }
}
