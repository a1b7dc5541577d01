// Backup, restore and initialisation when the system refuses a read or a write: a full
// disk, a used-up quota, a disk error, damage, a read-only file.
#include <gtest/gtest.h>

#include "tests/admin/MaintenanceFixture.h"
#include "tests/support/ScratchDisk.h"
#include "tests/support/SystemWords.h"

using namespace tallyra::test;

namespace
{

// Picks the n-th copy a restore writes beside the ledger (1: the backup's
// copy it restores from, 2: the ledger's copy it keeps as ".bak"), in the
// order their first writes come.
std::function<bool(const QString &)> nthCopyIn(const QString &folder, int n)
{
    return [prefix = QDir(folder).absolutePath() + QStringLiteral("/.restore-"), n,
            seen = std::make_shared<QStringList>()](const QString &path) {
        if (!path.startsWith(prefix) || path.endsWith(QLatin1String("-journal")))
            return false;
        if (!seen->contains(path))
            seen->append(path);
        return seen->indexOf(path) == n - 1;
    };
}

// A full disk is told with the file whose disk it is: the backup file for a
// backup, which writes nothing else, the ledger for a save and a restore.
// Nothing is written.
TEST_F(MaintenanceTest, AFullDiskIsToldWithTheFileOnIt)
{
    using tallyra::test::SqliteFaults;
    const QString good = backupPath(QStringLiteral("good.wbp"));
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), good, &error)) << error.toStdString();
    addSale(2);
    const QString ledgerFile = QDir::toNativeSeparators(ledger());
    const QString backupFile = QDir::toNativeSeparators(backupPath());
    const struct {
        const char *name;
        std::function<void(SqliteFaults &)> fault;
        std::function<int()> command;
        QString says;
    } cases[] = {
        {"备份数据",
         [this](SqliteFaults &faults) {
             const QString copies = QFileInfo(backupPath()).absolutePath() + QStringLiteral("/.backup-");
             faults.onOpen([&faults, copies](const QString &opened) {
                 if (opened.startsWith(copies))
                     faults.failWrites(opened, 1, 0, SQLITE_FULL);
             });
         },
         [this] {
             pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
             return admin::backupData();
         },
         QStringLiteral("备份失败\n备份文件 %1 所在的磁盘空间不足，本次没有写出备份。\n"
                        "请清理该磁盘、腾出空间，或把备份写到另一个磁盘后再试。")
             .arg(backupFile)},
        {"数据初始化", [this](SqliteFaults &faults) { faults.failWrites(ledger(), 1, 0, SQLITE_FULL); },
         [] { return admin::initData(); },
         QStringLiteral("数据初始化失败 !\n帐本数据文件 %1 所在的磁盘空间不足，本次没有保存任何数据。\n"
                        "请清理该磁盘、腾出空间后再试。")
             .arg(ledgerFile)},
        {"恢复备份", [this](SqliteFaults &faults) { faults.failWrites(ledger(), 1, 0, SQLITE_FULL); },
         [&good] { return restoreFrom(good); },
         QStringLiteral("恢复失败\n帐本数据文件 %1 所在的磁盘空间不足，本次没有恢复任何数据，帐本保持原样。\n"
                        "请清理该磁盘、腾出空间后再试。")
             .arg(ledgerFile)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray live = fileBytes(ledger());
        {
            SqliteFaults faults;
            // The program's connection through the layer, as every other.
            tallyra::test::disconnectSqlca();
            ASSERT_EQ(tallyra::test::connectSqlca(), 0);
            gf_ledger_remember();
            c.fault(faults);
            pb::ScopedMessageBoxAnswers boxes;
            EXPECT_EQ(c.command(), -1);
            EXPECT_EQ(faults.writeFailuresLeft(), 0);
            EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
            EXPECT_TRUE(boxes.last().text.startsWith(c.says)) << boxes.last().text.toStdString();
            tallyra::test::disconnectSqlca();
        }
        ASSERT_EQ(tallyra::test::connectSqlca(), 0);
        gf_ledger_remember();
        EXPECT_FALSE(QFile::exists(backupPath()));
        EXPECT_EQ(fileBytes(ledger()), live);
        EXPECT_EQ(saleIdsThroughSqlca(), QStringLiteral("1,2"));
    }
}

// A whole backup one of whose reads fails (the disk answers an error, or
// bytes that are not the file's), while it is checked or while it is copied:
// the file is checked once more, and the user is told of a read error on that
// file, with its path, never that it is damaged. The ledger stays as it was,
// and the same restore goes through once the reads do.
TEST_F(MaintenanceTest, AReadOfTheChosenBackupThatFailsIsToldAsAReadErrorOnThatFile)
{
    using tallyra::test::SqliteFaults;
    const QString good = smallPagedBackup();
    const QString file = QDir::toNativeSeparators(QFileInfo(good).absoluteFilePath());
    auto restore = [&good] { return restoreFrom(good); };
    SqliteFaults faults;
    // A restore connects the program again, through the faults: it goes before them.
    struct Disconnect {
        ~Disconnect() { tallyra::test::disconnectSqlca(); }
    } disconnectFirst;
    // How many reads of the backup a restore makes: the copy comes last.
    {
        pb::ScopedMessageBoxAnswers boxes({1});
        ASSERT_EQ(restore(), 1) << boxes.last().text.toStdString();
    }
    const int reads = faults.readsOf(good);
    ASSERT_GT(reads, 100);
    // The copy reads each page once, the pages past the first 4096 bytes last.
    const QByteArray bytes = fileBytes(good);
    const int copyReads = int((bytes.size() - 4096) / pageSizeOf(bytes));
    addSale(5000);
    const QByteArray live = fileBytes(ledger());
    const QString ids = saleIdsThroughSqlca();

    const struct {
        const char *name;
        SqliteFaults::Fault fault;
        int skip;            // reads that go through first
        int count = 1;       // reads that fail
        QString detail = {}; // the detail line the message ends with
    } cases[] = {
        {"the 5th read fails", SqliteFaults::Fault::ReadError, 4},
        {"the 40th read fails", SqliteFaults::Fault::ReadError, 39},
        {"the 40th read comes back wrong", SqliteFaults::Fault::Garbage, 39},
        {"a read of the copy fails", SqliteFaults::Fault::ReadError, reads - 3},
        {"a read of the copy comes back wrong", SqliteFaults::Fault::Garbage, reads - 3},
        // The copy's list of tables among them: SQLite finds the copy damaged
        // as it puts it in rollback-journal mode, after the file checked out.
        {"every page the copy reads comes back wrong", SqliteFaults::Fault::Garbage, reads - copyReads,
         copyReads, QStringLiteral("详细信息：读取出错（SQLite 代码 11）")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        faults.failReads(good, c.fault, c.count, c.skip);
        pb::ScopedMessageBoxAnswers boxes({1});
        EXPECT_EQ(restore(), -1);
        EXPECT_EQ(faults.failuresLeft(), 0);
        const QString told = boxes.last().text;
        EXPECT_TRUE(told.startsWith(QStringLiteral("恢复失败\n读取所选文件 %1 时出错。\n"
                                                   "请再试一次，或选择另一个备份文件。")
                                        .arg(file)))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(c.detail)) << told.toStdString();
        for (const char *words : {"损坏", "不完整", "malformed", "不是本软件"})
            EXPECT_FALSE(told.contains(QString::fromUtf8(words), Qt::CaseInsensitive))
                << words << " in " << told.toStdString();
        EXPECT_EQ(fileBytes(ledger()), live);
        EXPECT_TRUE(pb::sqlca().isConnected());
        EXPECT_EQ(saleIdsThroughSqlca(), ids);
    }
    faults.failReads(good, SqliteFaults::Fault::ReadError, 0);
    pb::ScopedMessageBoxAnswers boxes({1});
    EXPECT_EQ(restore(), 1) << boxes.last().text.toStdString();
    EXPECT_NE(saleIdsThroughSqlca(), ids);
}

// What SQLite tells as damage during a backup or a restore is told as a
// damaged ledger, with the way to the backups, only when the ledger file is
// found damaged; on a file found whole a read came back wrong once, and the
// user is told to try again; on a file another program held through the
// check nothing is known of it, and the hold is told beside the failure. A
// failed write of the backup file is the backup's disk, and a file that
// could not be opened is named.
TEST_F(MaintenanceTest, DamageIsToldOnlyWhenTheLedgerFileIsDamaged)
{
    enum class Told { Damage, ReadError, Hold, BackupDisk, CannotOpen };
    using pb::HeldDatabase;
    using tallyra::test::SqliteFaults;
    const QString good = smallPagedBackup();
    auto restore = [&good] { return restoreFrom(good); };
    auto backup = [this] {
        pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
        return admin::backupData();
    };
    const struct {
        const char *name;
        std::function<void(SqliteFaults &, std::unique_ptr<HeldDatabase> &)> fault;
        std::function<int()> command;
        Told told;
        QStringList says = {}; // words the message holds besides
    } cases[] = {
        {"a read that comes back wrong as a restore keeps the ledger",
         [this](SqliteFaults &faults, std::unique_ptr<HeldDatabase> &) {
             faults.failReads(ledger(), SqliteFaults::Fault::Garbage);
         },
         restore, Told::ReadError},
        // Nothing is known of the file then: neither damage nor a whole file is told.
        {"the same, with the ledger held by another program as it is checked",
         [this](SqliteFaults &faults, std::unique_ptr<HeldDatabase> &hold) {
             faults.failReads(ledger(), SqliteFaults::Fault::Garbage);
             const QString path = QFileInfo(ledger()).absoluteFilePath();
             faults.onOpen([&faults, &hold, path, taken = false](const QString &opened) mutable {
                 if (opened != path || faults.failuresLeft() > 0 || taken)
                     return;
                 taken = true;
                 hold = std::make_unique<HeldDatabase>(path, "BEGIN EXCLUSIVE");
                 EXPECT_TRUE(hold->held());
             });
         },
         restore,
         Told::Hold,
         // The failure and what the check found.
         {QStringLiteral("详细信息：读取出错（SQLite 代码 11）"),
          QStringLiteral("检查发现：database is locked (5)")}},
        {"a backup of a ledger whose header is garbled",
         [this](SqliteFaults &, std::unique_ptr<HeldDatabase> &) {
             QByteArray bytes = fileBytes(ledger());
             bytes.replace(21, 3, "\x5a\x5a\x5a");
             ASSERT_TRUE(writeBytes(ledger(), bytes));
         },
         backup, Told::Damage},
        // SQLite's I/O error: the ledger is checked before anything is said of it.
        {"a read of a whole ledger fails during a backup",
         [this](SqliteFaults &faults, std::unique_ptr<HeldDatabase> &) {
             faults.failReads(ledger(), SqliteFaults::Fault::ReadError);
         },
         backup, Told::ReadError},
        {"a read of a ledger damaged further on fails during a backup",
         [this](SqliteFaults &faults, std::unique_ptr<HeldDatabase> &) {
             QByteArray bytes = fileBytes(ledger());
             garblePages10To30(bytes);
             ASSERT_TRUE(writeBytes(ledger(), bytes));
             faults.failReads(ledger(), SqliteFaults::Fault::ReadError);
         },
         backup, Told::Damage},
        {"a write of the backup file fails",
         [this](SqliteFaults &faults, std::unique_ptr<HeldDatabase> &) {
             const QString copies = QFileInfo(backupPath()).absolutePath() + QStringLiteral("/.backup-");
             faults.onOpen([&faults, copies](const QString &opened) {
                 if (opened.startsWith(copies))
                     faults.failWrites(opened, 1000000);
             });
         },
         backup,
         Told::BackupDisk,
         {QStringLiteral("写出备份文件 %1 时出错").arg(QDir::toNativeSeparators(backupPath())),
          QStringLiteral("请确认备份所在的磁盘工作正常")}},
        // The ledger is no part of it: held by another program as the
        // ledger would be checked, the backup's own words stay.
        {"a write of the backup file fails while the ledger is held as it would be checked",
         [this](SqliteFaults &faults, std::unique_ptr<HeldDatabase> &hold) {
             const QString copies = QFileInfo(backupPath()).absolutePath() + QStringLiteral("/.backup-");
             const QString path = QFileInfo(ledger()).absoluteFilePath();
             faults.onOpen([&faults, &hold, copies, path, writing = false,
                            taken = false](const QString &opened) mutable {
                 if (opened.startsWith(copies)) {
                     writing = true;
                     faults.failWrites(opened, 1000000);
                 } else if (opened == path && writing && faults.writeFailuresLeft() < 1000000 && !taken) {
                     taken = true;
                     hold = std::make_unique<HeldDatabase>(path, "BEGIN EXCLUSIVE");
                     EXPECT_TRUE(hold->held());
                 }
             });
             faults.skipSleeps();
         },
         backup,
         Told::BackupDisk,
         {QStringLiteral(
              "写出备份文件 %1 时出错，本次没有写出备份。\n请确认备份所在的磁盘工作正常后再试一次。")
              .arg(QDir::toNativeSeparators(backupPath()))}},
        {"the ledger cannot be opened for a backup",
         [this](SqliteFaults &faults, std::unique_ptr<HeldDatabase> &) { faults.failOpens(ledger()); },
         backup,
         Told::CannotOpen,
         {QStringLiteral("无法打开帐本数据文件 %1").arg(QDir::toNativeSeparators(ledger()))}},
    };
    const QByteArray pristine = fileBytes(ledger());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeBytes(ledger(), pristine));
        std::unique_ptr<HeldDatabase> hold;
        SqliteFaults faults;
        c.fault(faults, hold);
        const QByteArray before = fileBytes(ledger());
        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_EQ(c.command(), -1);
        EXPECT_EQ(faults.failuresLeft(), 0);
        const QString told = boxes.last().text;
        EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
        EXPECT_EQ(told.contains(QStringLiteral("已损坏")), c.told == Told::Damage) << told.toStdString();
        EXPECT_EQ(told.contains(QStringLiteral("请从备份恢复")), c.told == Told::Damage)
            << told.toStdString();
        EXPECT_EQ(told.contains(QStringLiteral("本身完好，请再试一次")), c.told == Told::ReadError)
            << told.toStdString();
        EXPECT_EQ(told.contains(QStringLiteral("请关闭正在使用帐本的其他程序")), c.told == Told::Hold)
            << told.toStdString();
        // A hold met by the check is told in SQLite's words and code.
        EXPECT_EQ(told.contains(QStringLiteral("database is locked (5)")), c.told == Told::Hold)
            << told.toStdString();
        for (const QString &words : c.says)
            EXPECT_TRUE(told.contains(words)) << words.toStdString() << " not in " << told.toStdString();
        EXPECT_FALSE(QFile::exists(backupPath())) << "a backup was left";
        // SQLite's words for damage only where the check found the file so.
        if (c.told != Told::Damage) {
            EXPECT_FALSE(told.contains(QStringLiteral("malformed"))) << told.toStdString();
        }
        hold.reset();
        EXPECT_EQ(fileBytes(ledger()), before);
    }
}

TEST_F(MaintenanceTest, AReadOnlyFileIsTheOneTheMessageBlames)
{
    // SQLite's refusal names no file: the ledger, which may be written now,
    // is named with what was found (a connection made while it could not).
    const QString ledgerFile = QStringLiteral("帐本数据文件 %1 现在可以写入，但本程序与它的连接是只读的")
                                   .arg(QDir::toNativeSeparators(ledger()));
    const QString backupFile = QStringLiteral("备份文件（或其所在文件夹）是只读的");
    // A backup writes the file the user chose; the others write the ledger.
    const struct {
        LedgerAction action;
        QString blamed, spared;
    } cases[] = {
        {LedgerAction::Backup, backupFile, ledgerFile},
        {LedgerAction::Restore, ledgerFile, backupFile},
        {LedgerAction::Write, ledgerFile, backupFile},
    };
    const pb::DbError readOnly{pb::DbFailure::ReadOnly, SQLITE_READONLY,
                               QStringLiteral("attempt to write a readonly database")};
    for (const auto &c : cases) {
        const QString text = ledgerFailureMessage(readOnly, c.action);
        EXPECT_TRUE(text.startsWith(c.blamed)) << text.toStdString();
        EXPECT_FALSE(text.contains(c.spared)) << text.toStdString();
    }

    // A good backup restored over a ledger made read-only (chmod 0440, 0444)
    // while the program works on it: the file found read-only, named, with
    // what to do; never the connection's words, which would send the user
    // to start the program again.
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error)) << error.toStdString();
    addSale(2);
    const QString file = QDir::toNativeSeparators(ledger());
    const QString told =
        QStringLiteral("恢复失败\n帐本数据文件 %1 是只读的，本次没有恢复任何数据，帐本保持原样。\n"
                       "请修改该文件的权限（让它可以写入）后再试。\r\n\r\n详细信息：%1 不可写。")
            .arg(file);
    for (const QFileDevice::Permissions readOnly :
         {QFileDevice::ReadOwner | QFileDevice::ReadGroup,
          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther}) {
        SCOPED_TRACE(QString::number(int(readOnly), 16).toStdString());
        ASSERT_TRUE(QFile::setPermissions(ledger(), readOnly));
        const QByteArray before = fileBytes(ledger());
        pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
        pb::ScopedMessageBoxAnswers boxes({1});
        EXPECT_EQ(admin::restoreData(), -1);
        EXPECT_EQ(boxes.last().text.toStdString(), told.toStdString());
        EXPECT_EQ(fileBytes(ledger()), before);
        EXPECT_EQ(saleIds(), QStringLiteral("1,2"));
        ASSERT_TRUE(QFile::setPermissions(ledger(), kOwnerOnly));
    }
}

// A restore whose write the system refuses is told with the file that could
// not be written (the copy of the backup it restores from, the copy of the
// ledger it keeps, the ledger's journal) and what the system answered, each
// with what helps; the ledger stays byte for byte as it was, nothing of the
// restore is left beside it (an earlier ".bak" stays as it was), and the
// same restore goes through once the writes do.
TEST_F(MaintenanceTest, AFailedWriteOfARestoreNamesTheFileAndLeavesNothingBehind)
{
    const QString good = smallPagedBackup();
    const QString goodIds = saleIdsIn(good);
    const QString dat = QFileInfo(ledger()).absolutePath();
    const QString ledgerPath = QFileInfo(ledger()).absoluteFilePath();
    const QString journal = ledgerPath + QStringLiteral("-journal");
    const QString copyName = QDir::toNativeSeparators(dat + QStringLiteral("/.restore-"));
    const QString nothing = QStringLiteral("，本次没有恢复任何数据，帐本保持原样。\n");
    const QString checkedWhole = QStringLiteral("经检查，帐本数据文件本身完好，请再试一次。");
    const QString remount = QStringLiteral("请让该磁盘可以写入（例如以可写方式重新挂载它）后再试。");
    const QString fullTodo = QStringLiteral("请清理该磁盘、腾出空间后再试。");
    const QString quotaTodo =
        QStringLiteral("请删除该磁盘上不再需要的文件、腾出配额，或请系统管理员提高配额后再试。");
    auto isJournal = [journal](const QString &path) { return path == journal; };
    const struct {
        const char *name;
        std::function<bool(const QString &)> which;
        int error;
        QString starts; // the message, up to the copy's random name where there is one
        QString ends;   // the rest
    } cases[] = {
        {"the copy restored from, a disk error", nthCopyIn(dat, 1), EIO,
         QStringLiteral("恢复失败\n写入恢复用的副本 ") + copyName,
         QStringLiteral(" 时出错") + nothing + checkedWhole},
        {"the copy kept, a disk error", nthCopyIn(dat, 2), EIO,
         QStringLiteral("恢复失败\n写入帐本原来内容的副本 ") + copyName,
         QStringLiteral(" 时出错") + nothing + checkedWhole},
        {"the ledger's journal, a disk error",
         isJournal,
         EIO,
         QStringLiteral("恢复失败\n写入帐本数据文件的日志文件 %1 时出错")
                 .arg(QDir::toNativeSeparators(journal)) +
             nothing + checkedWhole,
         {}},
        {"the copy restored from, a read-only file system", nthCopyIn(dat, 1), EROFS,
         QStringLiteral("恢复失败\n恢复用的副本 ") + copyName,
         QStringLiteral(" 所在的磁盘是只读的") + nothing + remount},
        {"the ledger's journal, a read-only file system",
         isJournal,
         EROFS,
         QStringLiteral("恢复失败\n帐本数据文件的日志文件 %1 所在的磁盘是只读的")
                 .arg(QDir::toNativeSeparators(journal)) +
             nothing + remount,
         {}},
        {"the ledger's journal, the quota used up",
         isJournal,
         EDQUOT,
         QStringLiteral("恢复失败\n帐本数据文件的日志文件 %1 所在的磁盘上，当前用户的磁盘配额已用完")
                 .arg(QDir::toNativeSeparators(journal)) +
             nothing + quotaTodo,
         {}},
        {"the ledger's journal, the disk full",
         isJournal,
         ENOSPC,
         QStringLiteral("恢复失败\n帐本数据文件的日志文件 %1 所在的磁盘空间不足")
                 .arg(QDir::toNativeSeparators(journal)) +
             nothing + fullTodo,
         {}},
        {"the copy restored from, the disk full", nthCopyIn(dat, 1), ENOSPC,
         QStringLiteral("恢复失败\n恢复用的副本 ") + copyName,
         QStringLiteral(" 所在的磁盘空间不足") + nothing + fullTodo},
        {"the copy kept, the quota used up", nthCopyIn(dat, 2), EDQUOT,
         QStringLiteral("恢复失败\n帐本原来内容的副本 ") + copyName,
         QStringLiteral(" 所在的磁盘上，当前用户的磁盘配额已用完") + nothing + quotaTodo},
    };
    const QString kept = ledger() + QStringLiteral(".bak");
    int sale = 5000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        addSale(++sale);
        ASSERT_TRUE(writeBytes(kept, "the ledger before an earlier restore"));
        const QMap<QString, QByteArray> before = folderBytes(dat);
        const QString ids = saleIds();
        ASSERT_NE(ids, goodIds);
        QString told;
        {
            tallyra::test::WriteErrors errors;
            ASSERT_TRUE(errors.inPlace());
            errors.fail(c.which, c.error);
            pb::ScopedFileDialogAnswers dialogs({{1, good}});
            pb::ScopedMessageBoxAnswers boxes({1});
            EXPECT_EQ(admin::restoreData(), -1);
            EXPECT_EQ(errors.failed(), 1);
            told = boxes.last().text;
            EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
        }
        EXPECT_TRUE(told.startsWith(c.starts)) << told.toStdString();
        // What the system said follows on the detail line.
        EXPECT_TRUE(told.contains(c.ends + QStringLiteral("\r\n"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("损坏"))) << told.toStdString();
        // The ledger and everything beside it as they were.
        EXPECT_EQ(folderBytes(dat), before) << filesIn(dat).join(u' ').toStdString();
        EXPECT_TRUE(pb::sqlca().isConnected());
        EXPECT_EQ(saleIdsThroughSqlca(), ids);
        // Tried again, the restore goes through, the ledger as it was kept.
        {
            pb::ScopedFileDialogAnswers dialogs({{1, good}});
            pb::ScopedMessageBoxAnswers boxes({1});
            EXPECT_EQ(admin::restoreData(), 1) << texts(boxes).join(u'\n').toStdString();
        }
        EXPECT_EQ(saleIdsThroughSqlca(), goodIds);
        EXPECT_EQ(saleIdsIn(kept), ids);
        EXPECT_EQ(filesIn(dat),
                  (QStringList{QStringLiteral("tallyra.wdf"), QStringLiteral("tallyra.wdf.bak")}));
    }
}

// When the ledger's own writes fail past the point where the rollback could
// put it back, part of the restore stays beside the ledger (to be taken back
// when it is next opened): then ".bak" keeps the ledger as it was before the
// restore, and the message says where.
TEST_F(MaintenanceTest, ARestoreThatLeavesPartOfItselfBesideTheLedgerNamesTheLedgerKept)
{
    const QString good = smallPagedBackup();
    addSale(5001);
    const QString ids = saleIds();
    const QString ledgerPath = QFileInfo(ledger()).absoluteFilePath();
    const QString kept = ledger() + QStringLiteral(".bak");
    QString told;
    {
        tallyra::test::WriteErrors errors;
        ASSERT_TRUE(errors.inPlace());
        errors.fail([ledgerPath](const QString &path) { return path == ledgerPath; }, EIO, 1000000);
        pb::ScopedFileDialogAnswers dialogs({{1, good}});
        pb::ScopedMessageBoxAnswers boxes({1});
        EXPECT_EQ(admin::restoreData(), -1);
        EXPECT_GE(errors.failed(), 1);
        told = boxes.last().text;
    }
    if (unfinishedSaveBeside(ledger()).isEmpty())
        GTEST_SKIP() << "SQLite took the restore back despite the failed writes: " << told.toStdString();
    EXPECT_TRUE(told.startsWith(
        QStringLiteral("恢复失败\n写入帐本数据文件 %1 时出错").arg(QDir::toNativeSeparators(ledgerPath))))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(
        QStringLiteral("\n帐本在这次恢复之前的内容已另存为 %1。").arg(QDir::toNativeSeparators(kept))))
        << told.toStdString();
    EXPECT_TRUE(whole(kept));
    EXPECT_EQ(saleIdsIn(kept), ids);
    // The next read takes the ledger back.
    EXPECT_EQ(saleIdsThroughSqlca(), ids);
}

// A new file the disk has no room (or no inode) for, or that would go past
// the user's quota: the copy a backup or a restore builds cannot even be
// created. Told as the full disk or the quota, with the file whose disk it
// is, never as a disk error.
TEST_F(MaintenanceTest, NoRoomForTheCopyUnderConstructionIsToldAsTheFullDisk)
{
    const QString good = backupPath(QStringLiteral("good.wbp"));
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), good, &error)) << error.toStdString();
    addSale(2);
    const QString ledgerFile = QDir::toNativeSeparators(ledger());
    const QString backupFile = QDir::toNativeSeparators(backupPath());
    const QString full = QStringLiteral("所在的磁盘空间不足");
    const QString quota = QStringLiteral("所在的磁盘上，当前用户的磁盘配额已用完");
    auto backup = [this] {
        pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
        return admin::backupData();
    };
    auto restore = [&good] { return restoreFrom(good); };
    const struct {
        const char *name;
        int error;
        int nth; // the copy whose creation fails
        std::function<int()> command;
        QString says;
    } cases[] = {
        {"a backup, no room", ENOSPC, 1, backup,
         QStringLiteral("备份失败\n备份文件 %1 %2，本次没有写出备份。\n"
                        "请清理该磁盘、腾出空间，或把备份写到另一个磁盘后再试。")
             .arg(backupFile, full)},
        {"a backup, the quota used up", EDQUOT, 1, backup,
         QStringLiteral("备份失败\n备份文件 %1 %2，本次没有写出备份。\n"
                        "请删除该磁盘上不再需要的文件、腾出配额，或请系统管理员提高配额，"
                        "或把备份写到另一个磁盘后再试。")
             .arg(backupFile, quota)},
        {"a restore, no room for the copy of the backup", ENOSPC, 1, restore,
         QStringLiteral("恢复失败\n帐本数据文件 %1 %2，本次没有恢复任何数据，帐本保持原样。\n"
                        "请清理该磁盘、腾出空间后再试。")
             .arg(ledgerFile, full)},
        {"a restore, no room for the copy of the ledger kept", ENOSPC, 2, restore,
         QStringLiteral("恢复失败\n帐本数据文件 %1 %2，本次没有恢复任何数据，帐本保持原样。\n"
                        "请清理该磁盘、腾出空间后再试。")
             .arg(ledgerFile, full)},
        {"a restore, the quota used up", EDQUOT, 1, restore,
         QStringLiteral("恢复失败\n帐本数据文件 %1 %2，本次没有恢复任何数据，帐本保持原样。\n"
                        "请删除该磁盘上不再需要的文件、腾出配额，或请系统管理员提高配额后再试。")
             .arg(ledgerFile, quota)},
    };
    const QString dat = QFileInfo(ledger()).absolutePath();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QMap<QString, QByteArray> before = folderBytes(dat);
        int created = 0;
        admin::setCopyCreationHookForTesting(
            [&](const QString &) { return ++created == c.nth ? c.error : 0; });
        pb::ScopedMessageBoxAnswers boxes({1});
        EXPECT_EQ(c.command(), -1);
        admin::setCopyCreationHookForTesting({});
        EXPECT_EQ(created, c.nth);
        // The system's words follow on the detail line.
        EXPECT_EQ(boxes.last().text, c.says + QStringLiteral("\r\n\r\n详细信息：") + systemWords(c.error));
        EXPECT_EQ(folderBytes(dat), before);
        EXPECT_FALSE(QFile::exists(backupPath()));
        EXPECT_EQ(saleIdsThroughSqlca(), QStringLiteral("1,2"));
    }
}

// A backup onto a disk that can hold no more files, though it has room: the
// copy under construction cannot even be made there. Told as a disk out of
// files, naming the disk by where it is mounted and what helps, never as a
// disk out of room; nothing is left on it, and once a file is deleted there
// the backup is written.
TEST_F(MaintenanceTest, ABackupOntoADiskWithNoFileLeftSaysSo)
{
    const QString folder = QDir(shop->path()).filePath(QStringLiteral("stick"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const ScratchDisk disk(folder, QStringLiteral("size=4m,nr_inodes=16"));
    if (!disk.made())
        GTEST_SKIP() << "no disk can be mounted here (" << disk.why().toStdString()
                     << "): a superuser where mounts may be made can";
    QStringList fillers;
    for (int i = 0;; ++i) {
        QFile filler(QDir(folder).filePath(QStringLiteral("filler-%1").arg(i)));
        if (!filler.open(QIODevice::WriteOnly))
            break;
        fillers << filler.fileName();
        ASSERT_LT(i, 100) << "the disk takes files without end";
    }
    ASSERT_FALSE(fillers.isEmpty());
    const QString target = QDir(folder).filePath(QStringLiteral("b.wbp"));
    const QStringList before = filesIn(folder);
    {
        pb::ScopedFileDialogAnswers dialogs({{1, target}});
        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_EQ(admin::backupData(), -1);
        const QString told = boxes.last().text;
        EXPECT_TRUE(told.startsWith(
            QStringLiteral(
                "备份失败\n无法建立备份文件 %1，它所在的磁盘（挂载在 %2）"
                "上的文件个数已达上限，不能再建立新文件（磁盘空间可能还有剩余），本次没有写出备份。\n"
                "请删除该磁盘上不再需要的文件（每删除一个文件，就能再建立一个），"
                "或把备份写到另一个磁盘后再试。")
                .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(folder))))
            << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("空间不足"))) << told.toStdString();
    }
    EXPECT_EQ(filesIn(folder), before);
    ASSERT_TRUE(QFile::remove(fillers.takeLast()));
    pb::ScopedFileDialogAnswers dialogs({{1, target}});
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(admin::backupData(), 1) << boxes.last().text.toStdString();
    EXPECT_TRUE(whole(target));
}

// A backup onto a full disk of its own (a stick): told as that disk's being
// full, naming it by where it is mounted, never as the ledger's disk; nothing
// is left on it, and once room is made there the backup is written.
TEST_F(MaintenanceTest, ABackupOntoAFullDiskNamesThatDiskByWhereItIsMounted)
{
    const QString folder = QDir(shop->path()).filePath(QStringLiteral("stick"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const ScratchDisk disk(folder, QStringLiteral("size=1m"));
    if (!disk.made())
        GTEST_SKIP() << "no disk can be mounted here (" << disk.why().toStdString()
                     << "): a superuser where mounts may be made can";
    const QString filler = QDir(folder).filePath(QStringLiteral("filler"));
    {
        QFile f(filler);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        for (int i = 0; f.write(block) == block.size() && f.flush(); ++i)
            ASSERT_LT(i, 1000) << "the disk takes data without end";
    }
    const QString target = QDir(folder).filePath(QStringLiteral("b.wbp"));
    const QStringList before = filesIn(folder);
    {
        pb::ScopedFileDialogAnswers dialogs({{1, target}});
        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_EQ(admin::backupData(), -1);
        EXPECT_TRUE(boxes.last().text.startsWith(
            QStringLiteral("备份失败\n备份文件 %1 所在的磁盘（挂载在 %2）空间不足，本次没有写出备份。\n"
                           "请清理该磁盘、腾出空间，或把备份写到另一个磁盘后再试。")
                .arg(QDir::toNativeSeparators(target), QDir::toNativeSeparators(folder))))
            << boxes.last().text.toStdString();
    }
    EXPECT_EQ(filesIn(folder), before);
    ASSERT_TRUE(QFile::remove(filler));
    pb::ScopedFileDialogAnswers dialogs({{1, target}});
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(admin::backupData(), 1) << boxes.last().text.toStdString();
    EXPECT_TRUE(whole(target));
}

// A copy that cannot take its name, the system refusing the renaming: a
// folder at the ledger's ".bak" (a restore keeps the ledger's content
// there), one that turns up at the backup's name while the backup is
// copied. Told with the file the copy was to become and the system's own
// words; nothing is restored or written, and nothing is left behind.
TEST_F(MaintenanceTest, ACopyThatCannotTakeItsNameIsToldWithTheSystemsWords)
{
    // A ledger of some dozens of pages: a backup copies it in several steps.
    addManySales();
    const QString good = backupPath(QStringLiteral("good.wbp"));
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), good, &error)) << error.toStdString();
    addSale(3001);
    const QString kept = ledger() + QStringLiteral(".bak");
    const QString target = backupPath();
    const struct {
        const char *name;
        std::function<void()> before;
        std::function<int()> command;
        QString says;
    } cases[] = {
        {"a restore, a folder where the ledger's content is kept", [&] { ASSERT_TRUE(QDir().mkpath(kept)); },
         [&] { return restoreFrom(good); },
         QStringLiteral("恢复失败\n无法把帐本原来的内容保存为 %1，本次没有恢复任何数据，帐本保持原样。\n"
                        "该名称已是一个文件夹，请把它移走后再试。")
             .arg(QDir::toNativeSeparators(kept))},
        {"a backup, a folder made at its name while it is copied",
         [&] {
             admin::setMaintenanceStepHookForTesting([&](const QString &step) {
                 if (step == QLatin1String("copying"))
                     QDir().mkpath(target);
             });
         },
         [&] {
             pb::ScopedFileDialogAnswers dialogs({{1, target}});
             return admin::backupData();
         },
         QStringLiteral("备份失败\n无法把备份写成文件 %1，本次没有写出备份。\n"
                        "该名称已是一个文件夹，请把它移走或另选一个文件名后再试。")
             .arg(QDir::toNativeSeparators(target))},
    };
    const QString dat = QFileInfo(ledger()).absolutePath();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QMap<QString, QByteArray> before = folderBytes(dat);
        const QStringList shopFiles = filesIn(shop->path());
        c.before();
        ASSERT_FALSE(HasFatalFailure());
        pb::ScopedMessageBoxAnswers boxes({1});
        EXPECT_EQ(c.command(), -1);
        admin::setMaintenanceStepHookForTesting({});
        EXPECT_EQ(boxes.last().text, c.says + QStringLiteral("\r\n\r\n详细信息：") + systemWords(EISDIR));
        EXPECT_EQ(folderBytes(dat), before);
        EXPECT_EQ(filesIn(shop->path()), shopFiles);
        EXPECT_EQ(pb::sqlca().SelectInto(QStringLiteral("SELECT Count(*) FROM Sale")).value(0).toLong(),
                  3001);
        QDir(kept).removeRecursively();
        QDir(target).removeRecursively();
    }
}

} // namespace
