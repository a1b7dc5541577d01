/*
 * Drives the main window's delete command and checks what it asks, what it writes and what the
 * list shows afterwards. Most tests fill a small ledger, bring one module's list to the front with
 * a chosen row current, script the message box answers and then press the command. The answers
 * have to be in place before the command runs, because the confirmation is asked while it is being
 * handled. Results are read back through the shared transaction, so list and tables can be
 * compared. The last test swaps the ledger file itself while the window is open and expects an
 * error instead of a delete.
 */
#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

#include "app/ledger_schema.h"
#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/mainwin/MainFixture.h"

using tallyra::test::MainTest;

namespace
{

// Number of rows a count query answers on the open transaction.
long countOf(const QString &sql)
{
    // A query that yields no row gives -1, which no real count can equal, so a failing statement
    // is never mistaken for an empty table.
    const auto row = pb::sqlca().SelectInto(sql);
    return row.hasRow() ? row.value(0).toLong() : -1;
}

class DeleteTest : public MainTest
{
protected:
    // Two products, two clients sharing a consignee entry, two purchases,
    // two sales of which the first is paid in two instalments.
    void seed()
    {
        pb::Transaction &t = pb::sqlca();
        // Dictionary rows come first because the later rows refer to them by ID. Client 2 is
        // username 911 (bob) with consignee 920, the same consignee as client 1, while 921 belongs
        // to no client. Sale 1 amounts to 4 and has two instalments of 2.
        const char *const rows[] = {
            "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
            "(900, 'pname', 1, '茶叶', ''), (901, 'pname', 2, '茶杯', ''), "
            "(910, 'username', 1, 'alice', ''), (911, 'username', 2, 'bob', ''), "
            "(920, 'consignee', 1, '张三', ''), (921, 'consignee', 2, '李四', '')",
            "INSERT INTO Client (ID, Username, Consignee) VALUES (1, 910, 920), (2, 911, 920)",
            "INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount) VALUES "
            "(1, '2024-01-02 10:00:00', 900, 5, 2, 10), (2, '2024-01-03 10:00:00', 901, 3, 1, 3)",
            "INSERT INTO Sale (ID, OrderNo, ClientID, PName, Qty, Amount, PayTime) VALUES "
            "(1, 'a', 1, 900, 1, 4, '2024-02-01 10:00:00'), (2, 'b', 2, 901, 1, 2, '2024-02-02 10:00:00')",
            "INSERT INTO staging (saleid, paytime, payamount) VALUES "
            "(1, '2024-02-01 10:00:00', 2), (1, '2024-03-01 10:00:00', 2), (2, '2024-02-02 10:00:00', 2)",
        };
        // A failed ASSERT returns from seed() alone, not from the calling test, so look at the
        // first reported failure when later counts are off.
        for (const char *sql : rows)
            ASSERT_EQ(t.Execute(QString::fromUtf8(sql)), 0) << sql << " " << t.SQLErrText.toStdString();
        // The seed must be committed, otherwise a rollback in the code under test would take these
        // rows with it.
        t.Commit();
    }
    // Opens the window if needed, brings a module to the front and makes the
    // row whose id is `id` current.
    pb::DataWindow *openOn(int module, long id)
    {
        // An open window is reused, so one test can walk through several modules.
        w_main &w = window ? *window : open();
        w.uo_listbar->of_selectbutton(qint32(module));
        // Anything other than 1 or 2 falls through to the client list, so callers pass 1, 2 or 6.
        pb::DataWindow *dw = module == 1 ? w.dw_sale : module == 2 ? w.dw_purchase : w.dw_client;
        // Rows count from 1. If no row has the id, the current row stays as it was; the empty list
        // test passes id 0 and relies on that.
        for (long r = 1; r <= dw->RowCount(); ++r)
            if (dw->GetItem(r, QStringLiteral("id")).toLong() == id)
                dw->SetRow(r);
        return dw;
    }
};

} // namespace

// All three cases share one seed and one window. That works because each deletes from a different
// table, so every list still starts with two rows.
TEST_F(DeleteTest, ConfirmedDeleteRemovesTheCurrentRecordAndReadsTheListAgain)
{
    struct Case {
        int module;
        long id;
        QString prefix, name, table;
    };
    const Case cases[] = {
        {1, 1, QStringLiteral("确定删除卖出记录"), QStringLiteral("茶叶"), QStringLiteral("Sale")},
        {2, 2, QStringLiteral("确定删除进货记录"), QStringLiteral("茶杯"), QStringLiteral("Purchase")},
        {6, 2, QStringLiteral("确定删除买家客户"), QStringLiteral("bob"), QStringLiteral("Client")},
    };
    seed();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.module);
        pb::DataWindow *dw = openOn(c.module, c.id);
        ASSERT_EQ(dw->RowCount(), 2);
        // Taken before the command, since the question quotes the row number and the list is
        // shorter afterwards.
        const long row = dw->GetRow();
        ASSERT_EQ(dw->GetItem(row, QStringLiteral("id")).toLong(), c.id);

        // Answers are button numbers: 1 presses OK, 2 presses Cancel.
        pb::ScopedMessageBoxAnswers boxes({1});
        window->uo_toolbar->ue_buttonclicked(QStringLiteral("删除"));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
        // For the first case, with the sale in row 1, the text is the prefix followed by "1 <茶叶>
        // ?".
        EXPECT_EQ(boxes.last().text, QStringLiteral("%1 %2 <%3> ?").arg(c.prefix).arg(row).arg(c.name));
        EXPECT_EQ(boxes.last().buttons, pb::Buttons::OKCancel);
        // Cancel is the default, so a stray Enter key does not delete.
        EXPECT_EQ(boxes.last().defaultButton, 2);

        EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM %1 WHERE ID = %2").arg(c.table).arg(c.id)), 0);
        // Together with the zero above, a total of 1 shows that the chosen record went and its
        // neighbour stayed.
        EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM %1").arg(c.table)), 1);
        EXPECT_EQ(dw->RowCount(), 1);
        if (c.module == 1) {
            // The sale's instalments went with it; the other sale's stay.
            EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM staging WHERE saleid = 1")), 0);
            EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM staging WHERE saleid = 2")), 1);
        }
    }
}

TEST_F(DeleteTest, CancelDeletesNothing)
{
    seed();
    pb::DataWindow *dw = openOn(1, 1);
    pb::ScopedMessageBoxAnswers boxes({2});
    window->uo_toolbar->ue_buttonclicked(QStringLiteral("删除"));
    EXPECT_EQ(boxes.count(), 1);
    EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM Sale")), 2);
    // Two instalments of sale 1 and one of sale 2: cancelling must leave the dependent rows alone
    // as well.
    EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM staging")), 3);
    EXPECT_EQ(dw->RowCount(), 2);
}

TEST_F(DeleteTest, FailingDeleteRollsBackEverythingAndShowsTheDatabaseMessage)
{
    seed();
    pb::Transaction &t = pb::sqlca();
    // In SQLite, RAISE(ABORT) undoes the failing statement but keeps earlier changes of the same
    // transaction. The instalments already deleted therefore return only if the program rolls back
    // explicitly.
    ASSERT_EQ(t.Execute(QStringLiteral("CREATE TRIGGER no_sale_delete BEFORE DELETE ON Sale "
                                       "BEGIN SELECT RAISE(ABORT, 'sale is locked'); END")),
              0)
        << t.SQLErrText.toStdString();
    // Commits the trigger, so that the rollback under test does not remove it.
    t.Commit();
    pb::DataWindow *dw = openOn(1, 1);
    pb::ScopedMessageBoxAnswers boxes({1});
    window->uo_toolbar->ue_buttonclicked(QStringLiteral("删除"));
    // The first box is the confirmation, the second the error report.
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("sale is locked")))
        << boxes.last().text.toStdString();
    // The instalments deleted before the failing statement are back.
    t.Commit();
    EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM Sale")), 2);
    // Had the instalment delete been left pending, the commit above would have made it permanent
    // and this would be 0 instead of 2.
    EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM staging WHERE saleid = 1")), 2);
    EXPECT_EQ(dw->RowCount(), 2);
}

TEST_F(DeleteTest, ClientDeleteKeepsDictionaryEntriesAnotherClientUses)
{
    seed();
    openOn(6, 1);
    pb::ScopedMessageBoxAnswers boxes({1});
    window->uo_toolbar->ue_buttonclicked(QStringLiteral("删除"));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM Client WHERE ID = 1")), 0);
    // Its own member name goes; the consignee shared with client 2 stays.
    EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM DictDetail WHERE ID = 910")), 0);
    EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM DictDetail WHERE ID = 920")), 1);
    // Entry 921 is used by no client, yet it stays: deleting a client considers that client's own
    // entries and does not sweep the dictionary.
    EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM DictDetail WHERE ID IN (911, 921)")), 2);
    // Its sales keep their client number.
    EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM Sale WHERE ClientID = 1")), 1);
}

TEST_F(DeleteTest, EmptyListAsksNothing)
{
    for (int module : {1, 2, 6}) {
        SCOPED_TRACE(module);
        pb::DataWindow *dw = openOn(module, 0);
        ASSERT_EQ(dw->RowCount(), 0);
        // OK is scripted although no question is expected, so the count alone decides the test.
        pb::ScopedMessageBoxAnswers boxes({1});
        window->uo_toolbar->ue_buttonclicked(QStringLiteral("删除"));
        EXPECT_EQ(boxes.count(), 0);
    }
}

TEST_F(DeleteTest, ModulesWithoutRecordsToDeleteAskNothing)
{
    seed();
    for (int module : {3, 4, 5}) {
        SCOPED_TRACE(module);
        w_main &w = window ? *window : open();
        w.uo_listbar->of_selectbutton(qint32(module));
        pb::ScopedMessageBoxAnswers boxes({1});
        w.wf_button(QStringLiteral("删除"));
        EXPECT_EQ(boxes.count(), 0);
    }
    EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM Purchase")), 2);
    EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM Sale")), 2);
}

// Relies on POSIX file behaviour: a file that is removed or renamed stays readable through a
// handle opened earlier. The program must therefore notice the change at the path, since its own
// reads would still succeed.
TEST_F(DeleteTest, ALedgerGoneOrReplacedUnderTheProgramIsReportedAndNothingIsWritten)
{
    struct Case {
        const char *name;
        std::function<void(const QString &path)> change;
        const char *says;
    };
    const Case cases[] = {
        {"deleted", [](const QString &path) { ASSERT_TRUE(QFile::remove(path)); }, "已不存在"},
        // Renamed: told with where it is now.
        {"moved away",
         [](const QString &path) { ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".moved"))); },
         "被改名或移到了"},
        {"replaced by another ledger",
         [](const QString &path) {
             const QString other = path + QStringLiteral(".other");
             QString error;
             // The new ledger is created while the old one still exists, so the two are distinct
             // files even though the path ends up the same.
             ASSERT_TRUE(createLedgerFile(other, &error)) << error.toStdString();
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::rename(other, path));
         },
         "替换"},
        // Something that is no ledger file in its place: said for what it is, not as gone.
        {"replaced by a folder",
         [](const QString &path) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QDir().mkdir(path));
         },
         "的位置上现在是一个文件夹"},
        {"replaced by a pipe",
         [](const QString &path) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         },
         "的位置上现在不是普通文件"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh ledger for each case.
        TearDown();
        // The fixture is cycled by hand, as each change ruins the ledger for the next case.
        SetUp();
        seed();
        pb::DataWindow *dw = openOn(2, 1);
        ASSERT_EQ(dw->RowCount(), 2);
        {
            // Control step: a refresh before the change shows no box, so the boxes further down
            // are caused by the change.
            pb::ScopedMessageBoxAnswers boxes;
            window->wf_button(QStringLiteral("刷新"));
            EXPECT_EQ(boxes.count(), 0) << "the ledger is where it was";
        }
        c.change(shop->ledgerPath());
        // The delete first: a refresh that cannot read leaves the list empty.
        for (const char *command : {"删除", "刷新"}) {
            SCOPED_TRACE(command);
            // Two answers cover a confirmation followed by an error. The checks look at the last
            // box, whichever number appears.
            pb::ScopedMessageBoxAnswers boxes({1, 1});
            window->wf_button(QString::fromUtf8(command));
            ASSERT_GE(boxes.count(), 1);
            EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
            EXPECT_TRUE(boxes.last().text.contains(QString::fromUtf8(c.says)))
                << boxes.last().text.toStdString();
            EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("tallyra.wdf")));
            // Compares two truth values: the "no longer exists" wording has to appear in the
            // deleted case and must be absent from the other four.
            EXPECT_EQ(boxes.last().text.contains(QStringLiteral("已不存在")),
                      QString::fromUtf8(c.says) == u"已不存在")
                << boxes.last().text.toStdString();
        }
        // The file the program still holds open, read past the check.
        pb::sqlca().setFileGuard({});
        // Purchase 1 was the current row when the delete was pressed, so finding it proves that
        // the command stopped before writing.
        EXPECT_EQ(countOf(QStringLiteral("SELECT count(*) FROM Purchase WHERE ID = 1")), 1)
            << "nothing deleted";
        // Without this, openOn would reuse the window belonging to the previous ledger.
        window.reset();
    }
}
