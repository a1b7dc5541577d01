// Backup: the command, and the copy it writes.
#include <gtest/gtest.h>

#include <linux/fs.h>

#include "tests/admin/MaintenanceFixture.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/FileMark.h"
#include "tests/support/SystemWords.h"

using namespace tallyra::test;

namespace
{

TEST_F(MaintenanceTest, BackupNameIsTheAppNameAndTheDate)
{
    EXPECT_EQ(admin::defaultBackupName(QDate(2024, 3, 5)), QStringLiteral("tallyra2024-03-05.wbp"));
    EXPECT_EQ(admin::defaultBackupName(QDate(2025, 12, 31)), QStringLiteral("tallyra2025-12-31.wbp"));
}

TEST_F(MaintenanceTest, BackupIsAConsistentCopyAlsoWithATransactionOpen)
{
    // An insert of the program's own connection, not yet committed.
    ASSERT_EQ(pb::sqlca().Execute(QStringLiteral("INSERT INTO Sale (ID, PName) VALUES (2, 100)")), 0);
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error)) << error.toStdString();
    EXPECT_EQ(checkLedgerFile(backupPath()), LedgerFileState::Ok);
    EXPECT_EQ(tallyra::test::queryLedger(backupPath(), QStringLiteral("SELECT ID FROM Sale")),
              QStringList{"1"});
    // The open transaction goes on undisturbed.
    ASSERT_EQ(pb::sqlca().Commit(), 0);
    EXPECT_EQ(saleIds(), QStringLiteral("1,2"));
    // No scratch file is left beside the backup.
    EXPECT_EQ(QDir(shop->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"b.wbp"});
}

TEST_F(MaintenanceTest, BackupNeverTargetsTheLiveLedger)
{
    const QByteArray before = [&] {
        QFile f(ledger());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QString error;
    EXPECT_FALSE(admin::backupLedger(ledger(), ledger(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(admin::backupLedger(
        ledger(), QDir(shop->path()).filePath(QStringLiteral("dat/../dat/tallyra.wdf")), &error));
    QFile f(ledger());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST_F(MaintenanceTest, BackupCommandAsksBeforeReplacingAndReportsFailures)
{
    QFile old(backupPath());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old backup");
    old.close();

    pb::ScopedFileDialogAnswers dialogs;
    pb::ScopedMessageBoxAnswers boxes({2}); // "No" to replacing
    dialogs.push({1, backupPath()});
    // The day the name was made on: the run may cross midnight.
    const QDate before = QDate::currentDate();
    EXPECT_EQ(admin::backupData(), 0);
    const QDate after = QDate::currentDate();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.shown().first().title, QStringLiteral("备份数据"));
    const QString proposed = dialogs.shown().first().pathname;
    EXPECT_TRUE(proposed == admin::defaultBackupName(before) || proposed == admin::defaultBackupName(after))
        << proposed.toStdString();
    EXPECT_EQ(dialogs.shown().first().extension, QStringLiteral("wbp"));
    EXPECT_EQ(dialogs.shown().first().filter, QStringLiteral("数据文件 (*.wbp),*.wbp"));
    EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("文件已存在，是否覆盖原有文件？")});
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old backup"));
    old.close();

    boxes.clear();
    boxes.push(1);
    dialogs.push({1, backupPath()});
    EXPECT_EQ(admin::backupData(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("备份成功"));
    EXPECT_EQ(checkLedgerFile(backupPath()), LedgerFileState::Ok);

    // A folder that does not exist: the failure is said, with its reason.
    boxes.clear();
    dialogs.push({1, backupPath(QStringLiteral("nowhere/x.wbp"))});
    EXPECT_EQ(admin::backupData(), -1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("备份失败\n")));
    EXPECT_GT(boxes.last().text.size(), QStringLiteral("备份失败\n").size());

    // Cancelled: nothing at all.
    boxes.clear();
    EXPECT_EQ(admin::backupData(), 0);
    EXPECT_EQ(boxes.count(), 0);
}

// A folder marked so that nobody may make a file in it (immutable, or
// append only: no permission lifts either) is told by its mark, with what
// lifts it and the system's own words; nothing is written.
TEST_F(MaintenanceTest, ABackupIntoAMarkedFolderNamesTheMarkAndTheSystemsWords)
{
    const QString folder = backupPath(QStringLiteral("marked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const struct {
        const char *name;
        int flag;
        QString mark;
        char letter;
    } cases[] = {
        {"immutable", FS_IMMUTABLE_FL, QStringLiteral("“不可更改”标记（immutable 属性）"), 'i'},
        {"append only", FS_APPEND_FL, QStringLiteral("“只能追加”标记（append-only 属性）"), 'a'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FileMark mark(folder, c.flag);
        if (!mark.set())
            GTEST_SKIP() << "the file system (or the user) cannot mark a folder";
        pb::ScopedFileDialogAnswers dialogs({{1, QDir(folder).filePath(QStringLiteral("x.wbp"))}});
        pb::ScopedMessageBoxAnswers boxes({1});
        EXPECT_EQ(admin::backupData(), -1);
        const QString native = QDir::toNativeSeparators(folder);
        EXPECT_EQ(
            texts(boxes),
            QStringList{QStringLiteral(
                            "备份失败\n文件夹 %1 带有%2，无法在其中写出备份文件 x.wbp，本次没有写出备份。\n"
                            "这个标记与文件权限无关：请由系统管理员去掉它（chattr -%3 %1），"
                            "或另选一个文件夹后再试。\r\n\r\n详细信息：")
                            .arg(native, c.mark, QChar::fromLatin1(c.letter)) +
                        systemWords(EPERM)});
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

namespace
{

// A name a dialog of old read as q.wbp: quotes, ";", "{}", an emoji with its
// selector, 𠀀.
const QString kQuotedName = QStringLiteral("备份☕️𠀀 \"q\";{}.wbp");

// Types kQuotedName in the shop folder into the file dialog, as its whole
// path (the dialog opens in the folder last shown), and Enter.
void typeQuotedName(QFileDialog &d, const QString &shopFolder)
{
    ASSERT_NO_FATAL_FAILURE(enterName(d, QDir(shopFolder).filePath(kQuotedName)));
    press(d.window(), Qt::Key_Return);
}

} // namespace

// The name typed into 备份数据's dialog is the file written and the one
// 备份成功 is said of, whatever it holds; no other file is written.
TEST_F(MaintenanceTest, TheNameTypedIsTheBackupWritten)
{
    pb::setFileDialogHandler(nullptr);
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(driveFileDialog([] { return admin::backupData(); },
                              [&](QFileDialog &d) { typeQuotedName(d, shop->path()); }),
              1);
    EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("备份成功")});
    EXPECT_EQ(filesIn(shop->path()).filter(QStringLiteral(".wbp")), QStringList{kQuotedName});
    ASSERT_TRUE(whole(backupPath(kQuotedName)));
    EXPECT_EQ(saleIdsIn(backupPath(kQuotedName)), QStringLiteral("1"));
}

// 恢复备份 of that name typed restores that file, not q.wbp beside it.
TEST_F(MaintenanceTest, TheNameTypedIsTheBackupRestored)
{
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(kQuotedName), &error)) << error.toStdString();
    addSale(2);
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(QStringLiteral("q.wbp")), &error))
        << error.toStdString();
    pb::setFileDialogHandler(nullptr);
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(driveFileDialog([] { return admin::restoreData(); },
                              [&](QFileDialog &d) { typeQuotedName(d, shop->path()); }),
              1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("恢复成功！"));
    EXPECT_EQ(saleIds(), QStringLiteral("1"));
}

TEST_F(MaintenanceTest, ABackupThatDoesNotCheckOutIsReportedAndLeavesNoFile)
{
    addManySales();
    QByteArray bytes = fileBytes(ledger());
    garblePages10To30(bytes);
    ASSERT_TRUE(writeBytes(ledger(), bytes));
    pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(admin::backupData(), -1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("备份失败"))) << boxes.last().text.toStdString();
    for (const QString &name : filesIn(shop->path()))
        EXPECT_FALSE(name.endsWith(QStringLiteral(".wbp")) || name.startsWith(QStringLiteral(".backup-")))
            << name.toStdString();
}

TEST_F(MaintenanceTest, BackupsAreForTheOwnerAlone)
{
    // A new file, and one that was readable by all before.
    QFile old(backupPath(QStringLiteral("old.wbp")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.close();
    ASSERT_TRUE(QFile::setPermissions(old.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                          QFileDevice::ReadGroup | QFileDevice::ReadOther));
    for (const QString &path : {backupPath(), old.fileName()}) {
        SCOPED_TRACE(path.toStdString());
        QString error;
        ASSERT_TRUE(admin::backupLedger(ledger(), path, &error)) << error.toStdString();
        const QFileDevice::Permissions all =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
            QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_EQ(QFile::permissions(path) & all, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

// A backup is never written over a file the ledger itself uses, whatever
// name or way leads to it: the ledger, its journal (which the next save would
// take for its own and delete), its -wal and -shm, the ".bak" the next
// restore replaces, and the names the program gives its working copies
// (removed as leftovers). Refused before the user is asked to replace it;
// nothing is written, and the ledger goes on as before.
TEST_F(MaintenanceTest, ABackupIsNeverWrittenOverAFileTheLedgerItselfUses)
{
    const QString dat = QFileInfo(ledger()).absolutePath();
    const QString journal = QStringLiteral("帐本数据文件的日志文件（本程序保存数据时使用它）");
    // The shop folder reached through a link.
    const QString linked = QDir(shop->path()).filePath(QStringLiteral("店"));
    ASSERT_TRUE(QFile::link(shop->path(), linked));
    const QString backups = QDir(shop->path()).filePath(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(backups));
    {
        QString error;
        ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error)) << error.toStdString();
        pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
        pb::ScopedMessageBoxAnswers boxes({1});
        ASSERT_EQ(admin::restoreData(), 1); // leaves the ledger as it was in ".bak"
    }
    const struct {
        const char *name;
        std::function<QString()> target; // made as it needs
        QString is;                      // what the message calls it
    } cases[] = {
        {"the ledger's journal", [&] { return dat + QStringLiteral("/tallyra.wdf-journal"); }, journal},
        {"its -wal", [&] { return dat + QStringLiteral("/tallyra.wdf-wal"); }, journal},
        {"its -shm", [&] { return dat + QStringLiteral("/tallyra.wdf-shm"); }, journal},
        {"the journal through a linked folder",
         [&] { return linked + QStringLiteral("/dat/tallyra.wdf-journal"); }, journal},
        {"the journal written with a folder's '..'",
         [&] { return backups + QStringLiteral("/../dat/tallyra.wdf-journal"); }, journal},
        {"the ledger kept by a restore", [&] { return dat + QStringLiteral("/tallyra.wdf.bak"); },
         QStringLiteral("恢复备份时保存帐本原来内容的文件（下次恢复备份时会被替换）")},
        {"another name of the ledger",
         [&] {
             const QString other = QDir(backups).filePath(QStringLiteral("同一个文件.wbp"));
             EXPECT_EQ(::link(QFile::encodeName(ledger()).constData(), QFile::encodeName(other).constData()),
                       0);
             return other;
         },
         QStringLiteral("正在使用的帐本数据文件")},
        {"the ledger through a linked folder", [&] { return linked + QStringLiteral("/dat/tallyra.wdf"); },
         QStringLiteral("正在使用的帐本数据文件")},
        {"a working copy's name", [&] { return QDir(backups).filePath(QStringLiteral(".backup-a1B2c3")); },
         QStringLiteral("本程序备份或恢复时给临时文件用的名字（这样的文件会被本程序自动删除）")},
        {"a restore's copy's name", [&] { return dat + QStringLiteral("/.restore-Zz9yX8.kept"); },
         QStringLiteral("本程序备份或恢复时给临时文件用的名字（这样的文件会被本程序自动删除）")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = c.target();
        const QMap<QString, QByteArray> before = folderBytes(dat);
        const bool existed = QFileInfo::exists(target);
        const QByteArray was = fileBytes(target);
        pb::ScopedFileDialogAnswers dialogs({{1, target}});
        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_EQ(admin::backupData(), -1);
        EXPECT_EQ(texts(boxes).join(u'|').toStdString(),
                  QStringLiteral("备份失败\n所选的 %1 是%2，不能写成备份文件，本次没有写出备份。\n"
                                 "请另选一个文件名后再试。")
                      .arg(QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()), c.is)
                      .toStdString());
        EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
        EXPECT_EQ(QFileInfo::exists(target), existed);
        EXPECT_EQ(fileBytes(target), was);
        EXPECT_EQ(folderBytes(dat), before);
        // The next save is the ledger's own, and nothing of a backup is lost by it.
        addSale(int(2 + (&c - cases)));
        EXPECT_TRUE(whole(ledger()));
        EXPECT_EQ(filesIn(dat),
                  (QStringList{QStringLiteral("tallyra.wdf"), QStringLiteral("tallyra.wdf.bak")}));
    }
    // A name that only looks like one of them is a backup like any other.
    const QString alike = QDir(backups).filePath(QStringLiteral("tallyra.wdf-journal.wbp"));
    pb::ScopedFileDialogAnswers dialogs({{1, alike}});
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(admin::backupData(), 1);
    EXPECT_TRUE(whole(alike));
}

} // namespace
