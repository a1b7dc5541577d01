// A list of the main window whose read failed after a good one: neither
// shown nor exported nor deleted from as if the ledger held nothing.
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

#include "app/gf_ledger_still_there.h"
#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "platform/db/held/HeldDatabase.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/mainwin/MainFixture.h"
#include "tests/support/SqliteFaults.h"
#include "tests/support/UnreadList.h"

namespace tallyra::test
{

namespace
{

// What 导出 tells of a list whose read failed, before any file is asked for.
QString exportRefusal(w_main &w)
{
    pb::ScopedMessageBoxAnswers boxes;
    pb::ScopedFileDialogAnswers files;
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("导出"));
    EXPECT_EQ(files.count(), 0) << "a file was asked for";
    EXPECT_EQ(boxes.count(), 1);
    return boxes.last().text;
}

} // namespace

TEST_F(MainTest, ASalesListWhoseReadFailedIsNeitherShownNorExportedNorDeletedFromAsEmpty)
{
    pb::Transaction &t = pb::sqlca();
    ASSERT_EQ(t.Execute(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                                       "(201, 'pname', 1, '茶叶', '茶叶')")),
              0);
    ASSERT_EQ(
        t.Execute(QStringLiteral("INSERT INTO Sale (ID, OrderNo, PName, Qty, Price, Amount, PayTime) VALUES "
                                 "(1, 'a', 201, 1, 50, 50, '2026-01-05 10:00:00'), "
                                 "(2, 'b', 201, 2, 12.5, 25, '2026-01-06 10:00:00')")),
        0);
    t.Commit();
    const QStringList totals{QStringLiteral("3"), QStringLiteral("75.00")};
    w_main &w = open();
    expectListRead(*w.dw_sale, 2, totals);

    auto lock = std::make_unique<pb::HeldDatabase>(shop->ledgerPath(), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(lock->held());
    {
        pb::ScopedMessageBoxAnswers boxes;
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("占用（锁定）")))
            << boxes.last().text.toStdString();
    }
    expectListNotRead(w, *w.dw_sale, totals);
    {
        // No row was read, so none is offered for deletion.
        pb::ScopedMessageBoxAnswers boxes;
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("删除"));
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    }

    lock.reset();
    {
        // The lock is gone: 导出 says that the last read failed, and why, as
        // what was, not as what holds now.
        const QString told = exportRefusal(w);
        EXPECT_TRUE(told.contains(QStringLiteral("上次读取时，帐本数据文件 %1 正被另一个程序占用（锁定）")
                                      .arg(QDir::toNativeSeparators(shop->ledgerPath()))))
            << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("请关闭"))) << told.toStdString();
    }
    pb::ScopedMessageBoxAnswers boxes;
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
    EXPECT_EQ(boxes.count(), 0);
    expectListRead(*w.dw_sale, 2, totals);
    EXPECT_EQ(queryLedger(shop->ledgerPath(), QStringLiteral("SELECT Count(*) FROM Sale")),
              QStringList{QStringLiteral("2")});
}

TEST_F(MainTest, RefreshOnTheChartReadsAPieWhoseReadFailedAgain)
{
    w_main &w = open();
    w.uo_listbar->of_selectbutton(5);
    ASSERT_EQ(w.ilfuncno, 5);
    auto lock = std::make_unique<pb::HeldDatabase>(shop->ledgerPath(), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(lock->held());
    {
        pb::ScopedMessageBoxAnswers boxes;
        // A click on the chart reads the pie for all months.
        w.dw_report_clicked();
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
        EXPECT_EQ(boxes.count(), 2);
    }
    ASSERT_TRUE(w.dw_pie->retrieveFailed());
    ASSERT_TRUE(w.dw_report->retrieveFailed());

    lock.reset();
    pb::ScopedMessageBoxAnswers boxes;
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_FALSE(w.dw_report->retrieveFailed());
    EXPECT_FALSE(w.dw_pie->retrieveFailed());
}

} // namespace tallyra::test

namespace tallyra::test
{

namespace
{

// 3000 sales, each with a comment of 80 characters, paid on one day: more
// pages than the first one, where the faults of the SQLite layer start.
void addManySales()
{
    pb::Transaction &t = pb::sqlca();
    ASSERT_EQ(t.Execute(QStringLiteral(
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                  "INSERT INTO Sale (ID, OrderNo, PName, Qty, Amount, Comments, PayTime) "
                  "SELECT i, printf('%08d', i), 1, 1, 10, printf('%080d', i), '2026-01-05 10:00:00' FROM n")),
              0)
        << t.SQLErrText.toStdString();
    t.Commit();
}

// The program's connection made again, so that it reads through the SQLite
// layer made before; it ends before the layer goes.
struct ConnectedThroughFaults {
    ConnectedThroughFaults()
    {
        disconnectSqlca();
        connected = connectSqlca() == 0;
        gf_ledger_remember();
    }
    ~ConnectedThroughFaults() { disconnectSqlca(); }
    bool connected = false;
};

// Another program's save: the program reads the file again, not what it kept
// of it.
void anotherProgramSaves(const QString &ledger)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(ledger).constData(), &db);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE Sale SET Qty = Qty + 1 WHERE ID = 1", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

// A read that fails on a ledger file that is whole (the disk answered an
// error, or bytes that were not the file's) is told as a read that failed, to
// be tried again, never as a damaged ledger to be restored from a backup; the
// next 刷新 reads every row.
TEST_F(MainTest, AReadErrorOnAWholeLedgerIsNoDamage)
{
    addManySales();
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        const char *name;
        SqliteFaults::Fault fault;
    } cases[] = {{"the disk answers an error", SqliteFaults::Fault::ReadError},
                 {"the disk answers other bytes", SqliteFaults::Fault::Garbage}};
    SqliteFaults faults;
    const ConnectedThroughFaults connection;
    ASSERT_TRUE(connection.connected);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        w_main &w = open();
        ASSERT_EQ(w.dw_sale->RowCount(), 3000);
        anotherProgramSaves(shop->ledgerPath());
        auto bytes = [this] {
            QFile f(shop->ledgerPath());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = bytes();

        // Neither the words nor the detail line speak of damage.
        auto expectNoDamage = [](const QString &told) {
            for (const char *words : {"损坏", "恢复", "malformed", "not a database"})
                EXPECT_FALSE(told.contains(QString::fromUtf8(words), Qt::CaseInsensitive))
                    << words << " in " << told.toStdString();
        };
        faults.failReads(shop->ledgerPath(), c.fault);
        {
            pb::ScopedMessageBoxAnswers boxes;
            w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
            EXPECT_EQ(faults.failuresLeft(), 0);
            ASSERT_EQ(boxes.count(), 1);
            const QString told = boxes.last().text;
            expectNoDamage(told);
            EXPECT_TRUE(told.contains(QStringLiteral("再试"))) << told.toStdString();
        }
        EXPECT_TRUE(w.dw_sale->retrieveFailed());
        EXPECT_EQ(w.dw_sale->RowCount(), 0);
        EXPECT_TRUE(bytes() == before) << "the ledger changed";
        {
            // 导出 of the list that was not read says why, in the same words.
            const QString told = exportRefusal(w);
            EXPECT_TRUE(told.contains(QStringLiteral("上次读取帐本数据文件时出错"))) << told.toStdString();
            expectNoDamage(told);
        }

        pb::ScopedMessageBoxAnswers boxes;
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        EXPECT_EQ(w.dw_sale->RowCount(), 3000);
        window.reset();
    }

    // A ledger damaged indeed is told so, with the way to the backup.
    w_main &w = open();
    {
        QFile f(shop->ledgerPath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 40 * 4096);
        f.seek(9 * 4096);
        f.write(QByteArray(30 * 4096, '\x5a'));
        // The header's change counter moves on, so the program reads the file again.
        f.seek(24);
        QByteArray counter = f.read(4);
        counter[3] = char(counter[3] + 1);
        for (qint64 at : {24, 92}) {
            f.seek(at);
            f.write(counter);
        }
    }
    pb::ScopedMessageBoxAnswers boxes;
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("已损坏"))) << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("恢复备份"))) << boxes.last().text.toStdString();
}

// A list read that fails outside a window's opening (the pie that a click on
// the chart reads) is told with what the check of the ledger found, as every
// read: "checked, whole" for a whole file, what the check found in a damaged
// one, and that a file the check could not read through was not checked.
TEST_F(MainTest, AListReadOutsideAnOpeningIsToldWithWhatTheCheckFound)
{
    addManySales();
    ASSERT_FALSE(HasFatalFailure());
    const QString ledger = shop->ledgerPath();
    auto bytes = [&ledger] {
        QFile f(ledger);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray pristine = bytes();
    SqliteFaults faults;
    const ConnectedThroughFaults connection;
    ASSERT_TRUE(connection.connected);
    const struct {
        const char *name;
        std::function<void()> fault;
        QString says;
    } cases[] = {
        {"a read fails on a whole ledger", [&] { faults.failReads(ledger, SqliteFaults::Fault::ReadError); },
         QStringLiteral("经检查，帐本数据文件本身完好")},
        {"every read fails, the check's too",
         [&] { faults.failReads(ledger, SqliteFaults::Fault::ReadError, 1000000); },
         QStringLiteral("未能检查帐本数据文件是否完好：")},
        {"pages of the sales are garbled",
         [&] {
             QFile f(ledger);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_GT(f.size(), 40 * 4096);
             f.seek(9 * 4096);
             f.write(QByteArray(30 * 4096, '\x5a'));
         },
         QStringLiteral("\r\n检查发现：")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        w_main &w = open();
        w.uo_listbar->of_selectbutton(5);
        anotherProgramSaves(ledger);
        c.fault();
        {
            pb::ScopedMessageBoxAnswers boxes;
            // A click on the chart reads the pie for all months.
            w.dw_report_clicked();
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_TRUE(boxes.last().text.contains(c.says)) << boxes.last().text.toStdString();
            EXPECT_TRUE(w.dw_pie->retrieveFailed());
        }
        faults.failReads(ledger, SqliteFaults::Fault::ReadError, 0);
        window.reset();
        QFile f(ledger);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pristine);
    }
}

} // namespace tallyra::test
