#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <functional>
#include <memory>

#include "app/SaveTransaction.h"
#include "app/gf_ledger_still_there.h"
#include "app/ledger_schema.h"
#include "platform/datawindow/DataStore.h"
#include "platform/db/Transaction.h"
#include "platform/db/held/HeldDatabase.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/app/AppFixture.h"
#include "tests/support/SqliteFaults.h"

using tallyra::test::LedgerTest;

namespace
{

long clients()
{
    return pb::sqlca().SelectInto(QStringLiteral("SELECT Count(*) FROM Client")).value(0).toLong();
}

const QString kInsert = QStringLiteral("INSERT INTO Client (ID, UserName) VALUES (?, ?)");

} // namespace

TEST_F(LedgerTest, EveryWayOutButCommitLeavesNothingPending)
{
    // Each way the save can end after its first statement; only the last keeps the row.
    enum class End { FailedStatement, Refusal, LeftScope, Commit };
    const struct {
        End end;
        long kept;
    } cases[] = {{End::FailedStatement, 0}, {End::Refusal, 0}, {End::LeftScope, 0}, {End::Commit, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.end));
        {
            SaveTransaction save(pb::sqlca());
            ASSERT_TRUE(save.exec(kInsert, {pb::Value(long(1)), pb::Value(QStringLiteral("甲"))}));
            switch (c.end) {
            case End::FailedStatement:
                EXPECT_FALSE(save.exec(QStringLiteral("INSERT INTO NoSuchTable (X) VALUES (1)")));
                EXPECT_FALSE(save.errorText().isEmpty());
                // Nothing runs after a failure, and the commit refuses.
                EXPECT_FALSE(save.exec(kInsert, {pb::Value(long(2)), pb::Value(QStringLiteral("乙"))}));
                EXPECT_FALSE(save.commit());
                break;
            case End::Refusal:
                EXPECT_FALSE(save.refuse(QStringLiteral("商品名称不能为空!")));
                EXPECT_EQ(save.errorText(), QStringLiteral("商品名称不能为空!"));
                EXPECT_FALSE(save.commit());
                break;
            case End::LeftScope:
                break;
            case End::Commit:
                EXPECT_TRUE(save.commit());
                EXPECT_TRUE(save.committed());
                break;
            }
        }
        // Whatever was pending is gone: a commit now adds nothing that the save left.
        pb::sqlca().Commit();
        EXPECT_EQ(clients(), c.kept);
        pb::sqlca().Execute(QStringLiteral("DELETE FROM Client"));
        pb::sqlca().Commit();
    }
}

TEST_F(LedgerTest, UpdateThatMustMeetItsRowFailsWhenTheRowIsGone)
{
    SaveTransaction save(pb::sqlca());
    EXPECT_TRUE(save.exec(QStringLiteral("UPDATE Client SET UserName = ? WHERE ID = ?"),
                          {pb::Value(QStringLiteral("x")), pb::Value(long(9))}));
    EXPECT_FALSE(save.exec(QStringLiteral("UPDATE Client SET UserName = ? WHERE ID = ?"),
                           {pb::Value(QStringLiteral("x")), pb::Value(long(9))}, true));
    EXPECT_FALSE(save.ok());
}

TEST_F(LedgerTest, FailureIsShownWithTheDatabaseReason)
{
    pb::ScopedMessageBoxAnswers boxes;
    SaveTransaction save(pb::sqlca());
    save.exec(QStringLiteral("INSERT INTO NoSuchTable (X) VALUES (1)"));
    save.showFailure();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !\n")));
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("NoSuchTable"), Qt::CaseInsensitive));
    EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
}

TEST_F(LedgerTest, AListWhoseReadFailedIsNotSavedOverTheLedger)
{
    pb::DataStore list;
    ASSERT_EQ(list.SetDataObject(QStringLiteral("d_dict")), 1);
    list.SetTransObject(&pb::sqlca());
    const QList<pb::Value> products{pb::Value(QStringLiteral("pname"))};
    auto entries = [this] {
        return tallyra::test::queryLedger(shop->ledgerPath(),
                                          QStringLiteral("SELECT DName FROM DictDetail ORDER BY ID"))
            .join(u',')
            .toStdString();
    };
    auto addCup = [&list] {
        const long row = list.InsertRow(0);
        list.SetItem(row, QStringLiteral("class"), pb::Value(QStringLiteral("pname")));
        list.SetItem(row, QStringLiteral("dcode"), pb::Value(1));
        list.SetItem(row, QStringLiteral("dname"), pb::Value(QStringLiteral("茶杯")));
    };
    const std::string before = entries();
    pb::sqlca().Rollback();
    {
        // The list's first read meets another program's lock.
        pb::HeldDatabase other(shop->ledgerPath(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.held());
        ASSERT_EQ(list.Retrieve(products), -1);
    }
    addCup();
    {
        SaveTransaction save(pb::sqlca());
        EXPECT_FALSE(save.update(list));
        EXPECT_TRUE(save.errorText().contains(QStringLiteral("列表中的数据没有读出")))
            << save.errorText().toStdString();
        EXPECT_FALSE(save.commit());
    }
    EXPECT_EQ(entries(), before);

    // Read once, the same list saves what is added to it.
    ASSERT_GE(list.Retrieve(products), 0);
    addCup();
    SaveTransaction save(pb::sqlca());
    EXPECT_TRUE(save.update(list)) << save.errorText().toStdString();
    EXPECT_TRUE(save.commit()) << save.errorText().toStdString();
    EXPECT_EQ(entries(), before + ",茶杯");
}

namespace
{

// Another program's save: the program's connection reads the file again
// instead of the pages it kept.
void anotherProgramSaves(const QString &ledger)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(ledger).constData(), &db);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE Config SET F_Val = F_Val WHERE F_Key = 'Version'", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

} // namespace

// A save that meets an I/O error is told as far as a check of the ledger file
// made after the rollback bears it out: "checked, whole" only when the check
// ran and found the file whole; damage, with the way to the backups, only
// when it found the file damaged; otherwise what the check met (a hold, the
// file gone, a file nobody may read, a file it could not read through), with
// the ledger's path where that is what the user must look at, beside the
// failure's own words. Nothing is saved.
// The check waits for the rollback: until then the save may hold the ledger
// locked itself, with pages of its own already written into the file.
TEST_F(LedgerTest, AnIoErrorOfASaveIsToldAsFarAsTheCheckOfTheLedgerBearsItOut)
{
    using pb::HeldDatabase;
    using tallyra::test::SqliteFaults;
    const QString ledger = shop->ledgerPath();
    const QString file = QDir::toNativeSeparators(QFileInfo(ledger).absoluteFilePath());
    ASSERT_EQ(pb::sqlca().Execute(QStringLiteral(
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                  "INSERT INTO Sale (ID, OrderNo, PName, Qty, Amount, Comments) "
                  "SELECT i, printf('%08d', i), 1, 1, 10, printf('%080d', i) FROM n")),
              0);
    ASSERT_EQ(pb::sqlca().Commit(), 0);
    // The program's connection reads and writes through the faults: it goes after them.
    SqliteFaults faults;
    faults.skipSleeps();
    tallyra::test::disconnectSqlca();
    ASSERT_EQ(tallyra::test::connectSqlca(), 0);
    gf_ledger_remember();

    const QByteArray whole = [&] {
        QFile f(ledger);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    std::unique_ptr<HeldDatabase> hold;
    bool moved = false;
    const long cacheSize = pb::sqlca().SelectInto(QStringLiteral("PRAGMA cache_size")).value(0).toLong();
    ASSERT_NE(cacheSize, 0);
    ASSERT_EQ(pb::sqlca().Rollback(), 0);
    auto readSales = [](SaveTransaction &save) { save.sumDecimals(QStringLiteral("SELECT Qty FROM Sale")); };
    auto damagePages = [&] {
        QByteArray bytes = whole;
        for (qsizetype i = 20 * 4096; i < 40 * 4096; ++i)
            bytes[i] = char(i * 7919 % 251);
        QFile f(ledger);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        faults.failWrites(ledger, 1, 1);
    };
    const QString backups = QDir(shop->path()).filePath(QStringLiteral("备份"));
    const struct {
        const char *name;
        std::function<void()> fault;                  // made before the save
        std::function<void(SaveTransaction &)> first; // what the save does before its own write
        QStringList told;                             // words the message holds
        bool remembered = false; // a backup folder is remembered; it stays so, hence such rows come last
    } cases[] = {
        {"a read fails on a whole ledger",
         [&] { faults.failReads(ledger, SqliteFaults::Fault::ReadError); },
         readSales,
         {QStringLiteral("经检查，帐本数据文件本身完好，请再试一次。")}},
        {"a write fails once, and the rollback puts the ledger back whole",
         [&] { faults.failWrites(ledger, 1, 1); },
         {},
         {QStringLiteral("读写帐本数据文件时出错"),
          QStringLiteral("经检查，帐本数据文件本身完好，请再试一次。")}},
        // The ledger keeps the journal of the save that could not be taken back.
        {"every write after the first fails",
         [&] { faults.failWrites(ledger, 1000000, 1); },
         {},
         {QStringLiteral("未能检查帐本数据文件是否完好"), file, QStringLiteral("disk I/O error")}},
        {"another program holds the ledger as it is checked",
         [&] {
             faults.failWrites(ledger, 1, 1);
             faults.onOpen([&, taken = false](const QString &opened) mutable {
                 if (opened != QFileInfo(ledger).absoluteFilePath() || taken)
                     return;
                 taken = true; // the hold's own connection opens the ledger too
                 hold = std::make_unique<HeldDatabase>(ledger, "BEGIN EXCLUSIVE");
                 EXPECT_TRUE(hold->held());
             });
         },
         {},
         {QStringLiteral("帐本数据文件正被另一个程序占用（锁定）"),
          QStringLiteral("详细信息：[SQLite]disk I/O error"),
          QStringLiteral("检查发现：database is locked (5)")}},
        {"the ledger is moved away during the save",
         [&] {
             faults.failWrites(ledger, 1, 1);
             faults.onChange([&](const QString &name) {
                 if (!moved && QFileInfo(name).absoluteFilePath() == QFileInfo(ledger).absoluteFilePath())
                     moved = QFile::rename(ledger, ledger + QStringLiteral(".moved"));
             });
         },
         {},
         {QStringLiteral("帐本数据文件已被移走、删除或替换"),
          QStringLiteral("详细信息：[SQLite]disk I/O error"),
          QStringLiteral("检查发现：文件 %1 不存在").arg(file)}},
        {"the ledger is made unreadable during the save",
         [&] {
             faults.failWrites(ledger, 1, 1);
             faults.onChange([&](const QString &name) {
                 if (QFileInfo(name).absoluteFilePath() == QFileInfo(ledger).absoluteFilePath())
                     QFile::setPermissions(ledger, QFileDevice::WriteOwner);
             });
         },
         {},
         {QStringLiteral("帐本数据文件不可读"), QStringLiteral("请修改帐本数据文件的权限"),
          QStringLiteral("详细信息：[SQLite]disk I/O error"),
          QStringLiteral("检查发现：文件 %1 不可读").arg(file)}},
        {"pages of the sales are damaged",
         damagePages,
         {},
         {QStringLiteral("帐本数据文件已损坏"), QStringLiteral("请从备份恢复")}},
        // A save larger than the connection's page cache: SQLite has written
        // pages of it into the ledger file, and holds the file locked, when a
        // read comes back wrong. That failure leaves the transaction open; the
        // rollback puts the file back and lets go of it.
        {"a read comes back wrong after the save has begun writing the ledger file",
         [&] {
             ASSERT_NE(pb::sqlca().Execute(QStringLiteral("PRAGMA cache_size = 10")), -1);
             ASSERT_EQ(pb::sqlca().Rollback(), 0);
         },
         [&](SaveTransaction &save) {
             bool written = false;
             faults.onChange([&](const QString &name) {
                 written =
                     written || QFileInfo(name).absoluteFilePath() == QFileInfo(ledger).absoluteFilePath();
             });
             ASSERT_TRUE(save.exec(QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                 "INSERT INTO Client (ID, UserName) SELECT 1000 + i, printf('%0200d', i) FROM n")))
                 << save.errorText().toStdString();
             faults.onChange({});
             ASSERT_TRUE(written) << "the save wrote nothing into the ledger file before its commit";
             faults.failReads(ledger, SqliteFaults::Fault::Garbage);
             readSales(save);
         },
         {QStringLiteral("读写帐本数据文件时出错"),
          QStringLiteral("经检查，帐本数据文件本身完好，请再试一次。")}},
        // The way to the backups names the folder the last one was written to.
        {"pages of the sales are damaged, the last backup's folder remembered",
         [&] {
             rememberBackupFolder(backups);
             damagePages();
         },
         {},
         {QStringLiteral("帐本数据文件已损坏"),
          QStringLiteral("请从备份恢复（系统管理 → 恢复备份；最近一次备份写在文件夹 %1 中）。")
              .arg(QDir::toNativeSeparators(backups))},
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        anotherProgramSaves(ledger);
        c.fault();
        ASSERT_EQ(rememberedBackupFolder().isEmpty(), !c.remembered);
        QString told;
        {
            SaveTransaction save(pb::sqlca());
            if (c.first)
                c.first(save);
            save.exec(kInsert, {pb::Value(long(900)), pb::Value(QStringLiteral("丙"))});
            EXPECT_FALSE(save.commit());
            told = save.errorText();
        }
        faults.failReads(ledger, SqliteFaults::Fault::ReadError, 0);
        faults.failWrites(ledger, 0);
        faults.onOpen({});
        faults.onChange({});
        hold.reset();
        if (moved) {
            ASSERT_TRUE(QFile::rename(ledger + QStringLiteral(".moved"), ledger));
        }
        moved = false;
        QFile::setPermissions(ledger, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        EXPECT_TRUE(told.startsWith(QStringLiteral("读写帐本数据文件时出错")) ||
                    told.startsWith(QStringLiteral("读取帐本数据文件时出错")) ||
                    !told.contains(QStringLiteral("出错，")))
            << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("本次没有保存任何数据。"))) << told.toStdString();
        for (const QString &words : c.told)
            EXPECT_TRUE(told.contains(words)) << words.toStdString() << " not in " << told.toStdString();
        // "Checked" only where the check ran and found the file whole, and
        // the way to the backups only for a file found damaged.
        const bool foundWhole = c.told.contains(QStringLiteral("经检查，帐本数据文件本身完好，请再试一次。"));
        const bool foundDamaged = c.told.contains(QStringLiteral("帐本数据文件已损坏"));
        EXPECT_EQ(told.contains(QStringLiteral("经检查")), foundWhole) << told.toStdString();
        EXPECT_EQ(told.contains(QStringLiteral("损坏")), foundDamaged) << told.toStdString();
        EXPECT_EQ(told.contains(QStringLiteral("请从备份恢复")), foundDamaged) << told.toStdString();
        // A folder of the last backup is named only when one is remembered.
        EXPECT_EQ(told.contains(QStringLiteral("备份写在文件夹")), foundDamaged && c.remembered)
            << told.toStdString();

        // Nothing of the save is in the ledger (the program's next statement
        // takes back a save its journal still holds).
        EXPECT_EQ(clients(), 0);
        pb::sqlca().Rollback();
        ASSERT_NE(pb::sqlca().Execute(QStringLiteral("PRAGMA cache_size = %1").arg(cacheSize)), -1);
        ASSERT_EQ(pb::sqlca().Rollback(), 0);
        QFile f(ledger);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(whole);
    }
    tallyra::test::disconnectSqlca();
}
