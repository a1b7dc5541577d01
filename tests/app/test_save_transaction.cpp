#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <cerrno>
#include <functional>
#include <memory>

#include "app/SaveTransaction.h"
#include "app/gf_ledger_still_there.h"
#include "app/ledger_intact.h"
#include "app/ledger_schema.h"
#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DwEngine.h"
#include "platform/db/Transaction.h"
#include "platform/db/held/HeldDatabase.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/app/AppFixture.h"
#include "tests/support/FileMark.h"
#include "tests/support/SqliteFaults.h"
#include "tests/support/SystemWords.h"
#include "tests/support/WriteErrors.h"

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

// A list's save checks the texts its Update would send, and those alone:
// the rows its filter hides too, told without a row number (the list shows
// none for them); a new row's items, and a changed row's changed items, in
// the columns it writes. Here the dictionary's list, its 助记码 shown but not
// written.
TEST_F(LedgerTest, AListsSaveChecksTheTextsItsUpdateWouldSend)
{
    const QString half = QStringLiteral("茶") + QChar(char16_t(0xD83D));
    {
        SaveTransaction stored(pb::sqlca());
        ASSERT_TRUE(stored.exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) "
                                               "VALUES (500, 'pname', 1, '苹果', '苹果')"),
                                {}));
        ASSERT_TRUE(stored.commit());
    }
    QString syntax = pb::DwEngine::loadObjectSource(QStringLiteral("d_dict"), nullptr);
    const QString written = QStringLiteral("update=yes updatewhereclause=yes name=dzjm");
    ASSERT_TRUE(syntax.contains(written));
    syntax.replace(written, QStringLiteral("update=no updatewhereclause=yes name=dzjm"));
    const auto add = [](pb::DwEngine &list, const QString &name, const QString &dzjm = QString()) {
        const long row = list.InsertRow(0);
        list.SetItem(row, QStringLiteral("class"), pb::Value(QStringLiteral("pname")));
        list.SetItem(row, QStringLiteral("dcode"), pb::Value(row));
        list.SetItem(row, QStringLiteral("dname"), pb::Value(name));
        if (!dzjm.isNull())
            list.SetItem(row, QStringLiteral("dzjm"), pb::Value(dzjm));
    };
    const struct {
        const char *what;
        std::function<void(pb::DwEngine &)> change;
        QString refused; // empty: saved
        QStringList stored;
    } cases[] = {
        {"a row the filter hides, after others it hides, with fewer rows shown",
         [&](pb::DwEngine &list) {
             add(list, QStringLiteral("甲"));
             add(list, QStringLiteral("乙"));
             add(list, half);
             list.SetFilter(QStringLiteral("dcode < 2"));
             list.Filter();
             ASSERT_EQ(list.RowCount(), 1);
             ASSERT_EQ(list.FilteredCount(), 3);
         },
         QStringLiteral("内容“茶<U+D83D>”含有残缺的字符（引号中以 <U+D83D> 标出），请删去后再保存。"),
         {QStringLiteral("苹果|<null>|苹果")}},
        {"a column the list does not write",
         [&](pb::DwEngine &list) { add(list, QStringLiteral("丙"), half); },
         QString(),
         {QStringLiteral("苹果|<null>|苹果"), QStringLiteral("丙|<null>|<null>")}},
        {"an item of a changed row left as it was",
         [&](pb::DwEngine &list) {
             list.SetItem(1, QStringLiteral("referred"), pb::Value(half));
             list.SetItemStatus(1, QStringLiteral("referred"), pb::DwBuffer::Primary,
                                pb::DwItemStatus::NotModified);
             list.SetItem(1, QStringLiteral("dname"), pb::Value(QStringLiteral("红苹果")));
         },
         QString(),
         {QStringLiteral("红苹果|<null>|苹果"), QStringLiteral("丙|<null>|<null>")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pb::DataStore list;
        QString err;
        ASSERT_EQ(list.Create(syntax, &err), 1) << err.toStdString();
        list.SetTransObject(&pb::sqlca());
        ASSERT_GE(list.Retrieve({pb::Value(QStringLiteral("pname"))}), 0);
        ASSERT_NO_FATAL_FAILURE(c.change(list));
        SaveTransaction save(pb::sqlca());
        EXPECT_EQ(save.update(list), c.refused.isEmpty());
        EXPECT_EQ(save.errorText().toStdString(), c.refused.toStdString());
        EXPECT_EQ(save.commit(), c.refused.isEmpty());
        EXPECT_EQ(tallyra::test::queryLedger(shop->ledgerPath(),
                                             QStringLiteral("SELECT DName, DZJM, Referred FROM DictDetail "
                                                            "WHERE Class = 'pname' ORDER BY DCode, ID"))
                      .join(u',')
                      .toStdString(),
                  c.stored.join(u',').toStdString());
    }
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
         {QStringLiteral("帐本数据文件 %1 正被另一个程序占用（锁定）").arg(QDir::toNativeSeparators(ledger)),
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

namespace
{

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// A save whose write the system refuses is told with the file that could not
// be written (the ledger, or its journal beside it) and what the system
// answered: a disk error (after the check of the ledger), a file system
// mounted read-only, a quota used up and a full disk each with what helps.
// Nothing is saved, the ledger stays byte for byte as it was, and the same
// save goes through once the writes do.
TEST_F(LedgerTest, AFailedWriteOfASaveNamesTheFileAndWhatTheSystemAnswered)
{
    const QString ledger = QFileInfo(shop->ledgerPath()).absoluteFilePath();
    const QString journal = ledger + QStringLiteral("-journal");
    const QString ledgerName = QDir::toNativeSeparators(ledger);
    const QString journalName = QDir::toNativeSeparators(journal);
    // The program's connection goes through SQLite's file layer as it is now.
    tallyra::test::WriteErrors errors;
    ASSERT_TRUE(errors.inPlace());
    tallyra::test::disconnectSqlca();
    ASSERT_EQ(tallyra::test::connectSqlca(), 0);
    gf_ledger_remember();

    const QString nothingSaved = QStringLiteral("，本次没有保存任何数据。\n");
    const QString checkedWhole = QStringLiteral("经检查，帐本数据文件本身完好，请再试一次。");
    const QString remount = QStringLiteral("请让该磁盘可以写入（例如以可写方式重新挂载它）后再试。");
    // The disk of the file whose write failed.
    auto quota = [&nothingSaved](const QString &file) {
        return file + QStringLiteral(" 所在的磁盘上，当前用户的磁盘配额已用完") + nothingSaved +
               QStringLiteral("请删除该磁盘上不再需要的文件、腾出配额，或请系统管理员提高配额后再试。");
    };
    const QString ledgerWords = QStringLiteral("帐本数据文件 %1").arg(ledgerName);
    const QString journalWords = QStringLiteral("帐本数据文件的日志文件 %1").arg(journalName);
    const struct {
        const char *name;
        QString file; // whose writes fail
        int error;
        int skip; // writes of it that go through first
        QString told;
    } cases[] = {
        {"the journal, a disk error", journal, EIO, 0,
         QStringLiteral("写入帐本数据文件的日志文件 %1 时出错").arg(journalName) + nothingSaved +
             checkedWhole},
        {"the journal, past its header", journal, EIO, 1,
         QStringLiteral("写入帐本数据文件的日志文件 %1 时出错").arg(journalName) + nothingSaved +
             checkedWhole},
        {"the journal, a read-only file system", journal, EROFS, 0,
         QStringLiteral("帐本数据文件的日志文件 %1 所在的磁盘是只读的").arg(journalName) + nothingSaved +
             remount},
        {"the journal, the quota used up", journal, EDQUOT, 0, quota(journalWords)},
        {"the journal, the disk full", journal, ENOSPC, 0,
         journalWords + QStringLiteral(" 所在的磁盘空间不足") + nothingSaved +
             QStringLiteral("请清理该磁盘、腾出空间后再试。")},
        // The journal is whole on the disk by then: the rollback puts the
        // ledger back from it.
        {"the ledger, a disk error", ledger, EIO, 0,
         QStringLiteral("写入帐本数据文件 %1 时出错").arg(ledgerName) + nothingSaved + checkedWhole},
        {"the ledger, a read-only file system", ledger, EROFS, 0,
         QStringLiteral("帐本数据文件 %1 所在的磁盘是只读的").arg(ledgerName) + nothingSaved + remount},
        {"the ledger, the quota used up", ledger, EDQUOT, 0, quota(ledgerWords)},
    };
    long id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = bytesOf(ledger);
        ++id;
        errors.fail([&c](const QString &path) { return path == c.file; }, c.error, 1, c.skip);
        QString told;
        {
            SaveTransaction save(pb::sqlca());
            save.exec(kInsert, {pb::Value(id), pb::Value(QStringLiteral("丙"))});
            EXPECT_FALSE(save.commit());
            told = save.errorText();
        }
        EXPECT_EQ(errors.failed(), 1);
        errors.stop();
        // What the system said follows on the detail line, in its own words.
        EXPECT_TRUE(told.startsWith(c.told + QStringLiteral("\r\n"))) << told.toStdString();
        EXPECT_TRUE(
            told.endsWith(QStringLiteral("\n%1: %2")
                              .arg(QDir::toNativeSeparators(c.file), tallyra::test::systemWords(c.error))))
            << told.toStdString();
        // "Checked" only after a check, damage and the backups never.
        EXPECT_EQ(told.contains(QStringLiteral("经检查")), c.error == EIO) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("损坏"))) << told.toStdString();
        EXPECT_EQ(clients(), 0);
        pb::sqlca().Rollback();
        EXPECT_EQ(bytesOf(ledger), before);
        EXPECT_FALSE(QFile::exists(journal));
        // Tried again, the save lands once.
        SaveTransaction again(pb::sqlca());
        again.exec(kInsert, {pb::Value(id), pb::Value(QStringLiteral("丙"))});
        EXPECT_TRUE(again.commit()) << again.errorText().toStdString();
        EXPECT_EQ(clients(), 1);
        ASSERT_NE(pb::sqlca().Execute(QStringLiteral("DELETE FROM Client")), -1);
        ASSERT_EQ(pb::sqlca().Commit(), 0);
    }
    tallyra::test::disconnectSqlca();
}

// A write the system refused, with another program taking the ledger before
// the check of it: the failed write is told with its file, and the check as
// not done; the lock did not keep the save from its file, so the user is not
// sent to close other programs. Nothing is saved.
TEST_F(LedgerTest, AFailedWriteIsToldAsSuchWhenTheLedgerIsHeldAsItIsChecked)
{
    const QString ledger = QFileInfo(shop->ledgerPath()).absoluteFilePath();
    const QString journal = ledger + QStringLiteral("-journal");
    tallyra::test::WriteErrors errors;
    ASSERT_TRUE(errors.inPlace());
    tallyra::test::disconnectSqlca();
    ASSERT_EQ(tallyra::test::connectSqlca(), 0);
    gf_ledger_remember();
    std::unique_ptr<pb::HeldDatabase> hold;
    pb::sqlca().setFileCheckOnFailure([&] {
        hold = std::make_unique<pb::HeldDatabase>(ledger, "BEGIN EXCLUSIVE");
        EXPECT_TRUE(hold->held());
        return checkLedgerIntact(ledger, IntactCheck::Quick);
    });
    const QByteArray before = bytesOf(ledger);
    errors.fail([&journal](const QString &path) { return path == journal; }, EIO);
    QString told;
    {
        SaveTransaction save(pb::sqlca());
        save.exec(kInsert, {pb::Value(long(1)), pb::Value(QStringLiteral("丙"))});
        EXPECT_FALSE(save.commit());
        told = save.errorText();
    }
    errors.stop();
    EXPECT_TRUE(hold != nullptr);
    hold.reset();
    gf_ledger_remember();

    EXPECT_TRUE(told.startsWith(
        QStringLiteral("写入帐本数据文件的日志文件 %1 时出错，本次没有保存任何数据。\n"
                       "未能检查帐本数据文件是否完好：它正被另一个程序占用（锁定），读不出来。\n")
            .arg(QDir::toNativeSeparators(journal))))
        << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("请关闭正在使用帐本的其他程序"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("经检查"))) << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("损坏"))) << told.toStdString();
    EXPECT_EQ(clients(), 0);
    pb::sqlca().Rollback();
    EXPECT_EQ(bytesOf(ledger), before);
    tallyra::test::disconnectSqlca();
}

// A ledger (or its folder) that cannot be written because of a mark the file
// system keeps on it, not because of its permissions: the save names what it
// found and how the mark goes, and never sends the user to the permissions,
// which allow writing. A ledger whose permissions forbid it is still told as
// read-only, with the permissions to change.
TEST_F(LedgerTest, ASaveNamesTheMarkThatKeepsTheLedgerFromBeingWritten)
{
    const QString ledger = QFileInfo(shop->ledgerPath()).absoluteFilePath();
    const QString folder = QFileInfo(ledger).absolutePath();
    const QString ledgerName = QDir::toNativeSeparators(ledger);
    const QString folderName = QDir::toNativeSeparators(folder);
    const QString nothingSaved = QStringLiteral("，本次没有保存任何数据。\n");
    const struct {
        const char *name;
        QString marked;
        int flag; // 0: the owner's write permission taken away instead
        QString told;
    } cases[] = {
        {"the ledger append-only", ledger, FS_APPEND_FL,
         QStringLiteral("帐本数据文件 %1 带有“只能追加”标记（append-only 属性），已有的内容不能修改")
                 .arg(ledgerName) +
             nothingSaved +
             QStringLiteral("这个标记与文件权限无关：请由系统管理员去掉它（chattr -a %1）后再试。")
                 .arg(ledgerName)},
        {"the ledger immutable", ledger, FS_IMMUTABLE_FL,
         QStringLiteral("帐本数据文件 %1 带有“不可更改”标记（immutable 属性），不能写入").arg(ledgerName) +
             nothingSaved +
             QStringLiteral("这个标记与文件权限无关：请由系统管理员去掉它（chattr -i %1）后再试。")
                 .arg(ledgerName)},
        {"its folder immutable", folder, FS_IMMUTABLE_FL,
         QStringLiteral("帐本数据文件 %1 所在的文件夹 %2 带有“不可更改”标记（immutable 属性），"
                        "不能在其中建立或删除文件")
                 .arg(ledgerName, folderName) +
             nothingSaved +
             QStringLiteral("这个标记与文件权限无关：请由系统管理员去掉它（chattr -i %1）后再试。")
                 .arg(folderName)},
        {"the ledger's permissions", ledger, 0,
         QStringLiteral("帐本数据文件 %1 是只读的").arg(ledgerName) + nothingSaved +
             QStringLiteral("请修改该文件的权限（让它可以写入）后再试。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = bytesOf(ledger);
        // Marked before the program connects, as a user would find the file.
        tallyra::test::disconnectSqlca();
        std::unique_ptr<tallyra::test::FileMark> mark;
        if (c.flag != 0) {
            mark = std::make_unique<tallyra::test::FileMark>(c.marked, c.flag);
            if (!mark->set())
                GTEST_SKIP() << "this file system or user cannot mark a file (chattr)";
        } else {
            ASSERT_TRUE(QFile::setPermissions(ledger, QFileDevice::ReadOwner));
        }
        ASSERT_EQ(tallyra::test::connectSqlca(), 0);
        gf_ledger_remember();
        QString told;
        {
            SaveTransaction save(pb::sqlca());
            save.exec(kInsert, {pb::Value(long(1)), pb::Value(QStringLiteral("丙"))});
            EXPECT_FALSE(save.commit());
            told = save.errorText();
        }
        EXPECT_TRUE(told.startsWith(c.told)) << told.toStdString();
        // The permissions only where they are the cause.
        EXPECT_EQ(told.contains(QStringLiteral("权限（")), c.flag == 0) << told.toStdString();
        tallyra::test::disconnectSqlca();
        mark.reset();
        QFile::setPermissions(ledger, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(bytesOf(ledger), before);
        ASSERT_EQ(tallyra::test::connectSqlca(), 0);
        gf_ledger_remember();
        EXPECT_EQ(clients(), 0);
    }
}

// Half of an emoji is no text: the save that would store it fails before the
// statement reaches the ledger, with the place shown, and what it wrote
// before is rolled back with it.
TEST_F(LedgerTest, ATextThatIsNoUnicodeFailsTheSaveAndKeepsNothing)
{
    const QString half = QString(199, u'a') + QChar(char16_t(0xD83D));
    pb::ScopedMessageBoxAnswers boxes;
    {
        SaveTransaction save(pb::sqlca());
        ASSERT_TRUE(save.exec(kInsert, {pb::Value(long(1)), pb::Value(QStringLiteral("甲"))}));
        EXPECT_FALSE(save.exec(kInsert, {pb::Value(long(2)), pb::Value(half)}));
        EXPECT_TRUE(save.errorText().contains(QStringLiteral("<U+D83D>"))) << save.errorText().toStdString();
        EXPECT_FALSE(save.exec(kInsert, {pb::Value(long(3)), pb::Value(QStringLiteral("乙"))}));
        EXPECT_FALSE(save.commit());
        save.showFailure();
    }
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("not valid Unicode")))
        << boxes.last().text.toStdString();
    pb::sqlca().Commit();
    EXPECT_EQ(clients(), 0);
    // The connection goes on as before.
    SaveTransaction again(pb::sqlca());
    EXPECT_TRUE(again.exec(kInsert, {pb::Value(long(1)), pb::Value(QStringLiteral("👍甲"))}));
    EXPECT_TRUE(again.commit());
    EXPECT_EQ(clients(), 1);
}
