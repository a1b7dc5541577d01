// Backup: the command, and the copy it writes.
#include <gtest/gtest.h>

#include "tests/admin/MaintenanceFixture.h"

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

} // namespace
