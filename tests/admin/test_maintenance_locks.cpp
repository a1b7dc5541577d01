// Backup and restore while another program holds the ledger or the chosen file.
#include <gtest/gtest.h>

#include "tests/admin/MaintenanceFixture.h"

using namespace tallyra::test;

namespace
{

TEST_F(MaintenanceTest, ARestoreUnderAnotherProgramsLockChangesNothingAndWorksOnceItIsGone)
{
    addManySales();
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error)) << error.toStdString();
    addSale(5000);
    const QString before = saleIds();
    const QString kept = ledger() + QStringLiteral(".bak");
    ASSERT_TRUE(writeBytes(kept, "the ledger before an earlier restore"));
    const QString journal = ledger() + QStringLiteral("-journal");

    const struct {
        const char *name;
        const char *sql;
        bool journalOnDisk;
    } holders[] = {
        {"a lock for itself alone", "BEGIN EXCLUSIVE", false},
        // Its changed pages are in the file already, the originals in its journal.
        {"a save whose journal is on disk",
         "PRAGMA cache_size = 5; BEGIN EXCLUSIVE; UPDATE Sale SET Comments = hex(randomblob(40))", true},
        // Readers may still read; nobody else may write.
        {"a save not yet written", "BEGIN IMMEDIATE; UPDATE Sale SET Amount = Amount + 1", false},
    };
    for (const auto &h : holders) {
        SCOPED_TRACE(h.name);
        OtherProgram other(ledger(), QString::fromLatin1(h.sql));
        ASSERT_TRUE(other.holding());
        ASSERT_EQ(!unfinishedSaveBeside(ledger()).isEmpty(), h.journalOnDisk);
        const QByteArray live = fileBytes(ledger());
        const QByteArray itsJournal = fileBytes(journal);

        pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
        pb::ScopedMessageBoxAnswers boxes({1});
        const tallyra::test::LockWaits waits;
        EXPECT_EQ(admin::restoreData(), -1);
        // The lock is answered as a save answers it, after one wait.
        EXPECT_EQ(waits.count(), 1);
        // Named, as every other refusal of a restore names its file.
        EXPECT_TRUE(boxes.last().text.startsWith(
            QStringLiteral("恢复失败\n帐本数据文件 %1 "
                           "正被另一个程序占用（锁定），本次没有恢复任何数据，帐本保持原样。\n")
                .arg(QDir::toNativeSeparators(ledger()))))
            << boxes.last().text.toStdString();
        EXPECT_EQ(fileBytes(ledger()), live);
        EXPECT_EQ(fileBytes(journal), itsJournal);
        EXPECT_EQ(fileBytes(kept), QByteArray("the ledger before an earlier restore"));
        QStringList expected = {QStringLiteral("tallyra.wdf"), QStringLiteral("tallyra.wdf.bak")};
        if (QFile::exists(journal))
            expected << QStringLiteral("tallyra.wdf-journal");
        expected.sort();
        EXPECT_EQ(filesIn(QFileInfo(ledger()).absolutePath()), expected);
        EXPECT_TRUE(pb::sqlca().isConnected());

        other.release();
        EXPECT_TRUE(whole(ledger()));
        EXPECT_EQ(saleIds(), before);
    }
    // Once the other program is gone, the same restore goes through.
    pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
    pb::ScopedMessageBoxAnswers boxes({1});
    ASSERT_EQ(admin::restoreData(), 1);
    EXPECT_TRUE(whole(ledger()));
    EXPECT_TRUE(whole(kept));
    EXPECT_EQ(saleIdsIn(kept), before);
    EXPECT_EQ(saleIdsThroughSqlca(), saleIdsIn(backupPath()));
}

// A backup file another program holds is neither "not a ledger" nor "damaged":
// the check says it is held, whether the hold meets the first look at the
// file or its integrity check.
TEST_F(MaintenanceTest, AChosenFileAnotherProgramHoldsIsToldAsHeld)
{
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error)) << error.toStdString();
    addSale(5000);
    const QByteArray live = fileBytes(ledger());
    const QString chosen = QFileInfo(backupPath()).absoluteFilePath();
    const struct {
        const char *name;
        int holdAtOpen; // the hold is taken as the check opens the file this often
    } cases[] = {{"held from before", 0}, {"held from the integrity check on", 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<pb::HeldDatabase> hold;
        auto take = [&] {
            hold = std::make_unique<pb::HeldDatabase>(chosen, "BEGIN EXCLUSIVE");
            EXPECT_TRUE(hold->held());
        };
        tallyra::test::SqliteFaults faults;
        int opens = 0;
        faults.onOpen([&](const QString &path) {
            if (path == chosen && !hold && ++opens == c.holdAtOpen)
                take();
        });
        if (c.holdAtOpen == 0)
            take();
        pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
        pb::ScopedMessageBoxAnswers boxes({1});
        EXPECT_EQ(admin::restoreData(), -1);
        ASSERT_TRUE(hold);
        const QString told = boxes.last().text;
        EXPECT_TRUE(told.startsWith(QStringLiteral("恢复失败\n所选文件 %1 正被另一个程序占用（锁定）")
                                        .arg(QDir::toNativeSeparators(chosen))))
            << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("不是本软件"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("损坏"))) << told.toStdString();
        EXPECT_EQ(fileBytes(ledger()), live);
        EXPECT_TRUE(pb::sqlca().isConnected());
    }
}

TEST_F(MaintenanceTest, ARestoreTellsTheKindOfARefusalOfTheDatabase)
{
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error));
    OtherProgram other(ledger(), QStringLiteral("BEGIN EXCLUSIVE"));
    ASSERT_TRUE(other.holding());
    pb::DbError failure;
    EXPECT_FALSE(admin::restoreLedger(backupPath(), ledger(), &error, &failure));
    EXPECT_EQ(failure.kind, pb::DbFailure::Busy);
    EXPECT_FALSE(failure.text.isEmpty());
    // A reason of ours is no refusal of the database.
    other.release();
    EXPECT_FALSE(admin::restoreLedger(ledger(), ledger(), &error, &failure));
    EXPECT_EQ(failure.kind, pb::DbFailure::None);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(MaintenanceTest, ABackupUnderAnotherProgramsLockSaysSoAndWritesNothing)
{
    OtherProgram other(ledger(), QStringLiteral("BEGIN EXCLUSIVE"));
    ASSERT_TRUE(other.holding());
    pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
    pb::ScopedMessageBoxAnswers boxes;
    const tallyra::test::LockWaits waits;
    EXPECT_EQ(admin::backupData(), -1);
    EXPECT_EQ(waits.count(), 1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("备份失败\n帐本数据文件 %1 正被另一个程序占用")
                                                 .arg(QDir::toNativeSeparators(ledger()))))
        << boxes.last().text.toStdString();
    EXPECT_FALSE(QFile::exists(backupPath()));
    other.release();
    dialogs.push({1, backupPath()});
    EXPECT_EQ(admin::backupData(), 1);
    EXPECT_TRUE(whole(backupPath()));
}

// Another copy of the program started on the same shop folder (another user's,
// on a folder they share) while a restore is at work leaves the restore's
// files alone, wherever the restore stands, and the restore goes through. A
// copy of the restore's that somebody removes all the same is named for what
// it is.
TEST_F(MaintenanceTest, AStartLeavesTheFilesOfARestoreAtWorkAlone)
{
    addManySales();
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error)) << error.toStdString();
    const QString restored = saleIdsIn(backupPath());
    const QString dat = QFileInfo(ledger()).absolutePath();
    int sale = 5000;
    const struct {
        const char *step;
        bool starts; // else the start is told the ledger is held
    } stops[] = {
        {"copying", true},   // the backup copied beside the ledger
        {"keeping", true},   // the ledger copied for ".bak"
        {"swapping", false}, // the ledger locked for the replacement
    };
    for (const auto &stop : stops) {
        SCOPED_TRACE(stop.step);
        addSale(++sale);
        const QString before = saleIds();
        RestoreAtWork restore(backupPath(), QString::fromLatin1(stop.step));
        ASSERT_TRUE(restore.reached());
        const QStringList atWork = filesIn(dat);
        const StartSeen start = startTheProgram();
        EXPECT_EQ(start.started, stop.starts);
        if (stop.starts) {
            EXPECT_EQ(start.told, QStringList()) << start.told.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(start.told.size(), 1);
            EXPECT_TRUE(start.told.first().startsWith(
                QStringLiteral("帐本数据文件 %1 正被另一个程序占用").arg(QDir::toNativeSeparators(ledger()))))
                << start.told.first().toStdString();
        }
        EXPECT_EQ(filesIn(dat), atWork);
        bool done = false;
        const QString told = restore.goOn(&done);
        EXPECT_TRUE(done) << told.toStdString();
        EXPECT_EQ(told, QStringLiteral("恢复成功！"));
        EXPECT_EQ(saleIds(), restored);
        EXPECT_EQ(saleIdsIn(ledger() + QStringLiteral(".bak")), before);
        EXPECT_EQ(filesIn(dat),
                  (QStringList{QStringLiteral("tallyra.wdf"), QStringLiteral("tallyra.wdf.bak")}));
        ASSERT_EQ(tallyra::test::connectSqlca(), 0);
    }
    // Removed by hand (or by an older copy of the program) while the restore copies the backup.
    addSale(++sale);
    const QString before = saleIds();
    RestoreAtWork restore(backupPath(), QStringLiteral("copying"));
    ASSERT_TRUE(restore.reached());
    QString copy;
    for (const QString &name : filesIn(dat))
        if (name.startsWith(QStringLiteral(".restore-")) && name.size() == int(qstrlen(".restore-XXXXXX")))
            copy = QDir(dat).filePath(name);
    ASSERT_FALSE(copy.isEmpty()) << filesIn(dat).join(u' ').toStdString();
    ASSERT_TRUE(QFile::remove(copy));
    bool done = true;
    const QString told = restore.goOn(&done);
    EXPECT_FALSE(done);
    EXPECT_EQ(told.toStdString(),
              QStringLiteral("恢复失败\n恢复用的副本 %1 在写入途中被删除或替换了（可能是另一个程序所为），"
                             "本次没有恢复任何数据，帐本保持原样。\n请再试一次。")
                  .arg(QDir::toNativeSeparators(copy))
                  .toStdString());
    EXPECT_EQ(saleIds(), before);
    EXPECT_TRUE(whole(ledger()));
    EXPECT_EQ(filesIn(dat), (QStringList{QStringLiteral("tallyra.wdf"), QStringLiteral("tallyra.wdf.bak")}));
}

} // namespace
