// Backup and restore stopped half-way (the program killed, the power gone), and what
// the next one and start-up do with what they left.
#include <gtest/gtest.h>

#include "tests/admin/MaintenanceFixture.h"

using namespace tallyra::test;

namespace
{

TEST_F(MaintenanceTest, WhatAnInterruptedBackupOrRestoreLeftIsGoneAfterTheNextOne)
{
    addManySales();
    const QString folder = QDir(shop->path()).filePath(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString dat = QFileInfo(ledger()).absolutePath();

    killedAtStep(QStringLiteral("copying"),
                 [&] { admin::backupLedger(ledger(), folder + QStringLiteral("/a.wbp"), nullptr); });
    ASSERT_FALSE(filesIn(folder).isEmpty()); // the copy under way stayed behind
    {
        pb::ScopedFileDialogAnswers dialogs({{1, folder + QStringLiteral("/b.wbp")}});
        pb::ScopedMessageBoxAnswers boxes;
        ASSERT_EQ(admin::backupData(), 1);
    }
    EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("b.wbp")});

    // The ledger kept by an earlier restore.
    const QString kept = ledger() + QStringLiteral(".bak");
    ASSERT_TRUE(writeBytes(kept, "the ledger before an earlier restore"));
    addSale(5000);
    const QByteArray live = fileBytes(ledger());
    const QString liveIds = saleIds();
    // A child would close the program's connection as its own before the swap.
    tallyra::test::disconnectSqlca();
    const QString backup = folder + QStringLiteral("/b.wbp");
    killedAtStep(QStringLiteral("copying"), [&] { admin::restoreLedger(backup, ledger(), nullptr); });
    EXPECT_GT(filesIn(dat).size(), 2);
    EXPECT_EQ(fileBytes(kept), QByteArray("the ledger before an earlier restore"));
    killedAtStep(QStringLiteral("swapping"), [&] { admin::restoreLedger(backup, ledger(), nullptr); });
    EXPECT_EQ(fileBytes(ledger()), live);
    // The previous .bak went only once its successor, a whole copy of the
    // ledger, was there.
    EXPECT_TRUE(whole(kept));
    EXPECT_EQ(saleIdsIn(kept), liveIds);

    ASSERT_EQ(tallyra::test::connectSqlca(), 0);
    gf_ledger_remember();
    pb::ScopedFileDialogAnswers dialogs({{1, backup}});
    pb::ScopedMessageBoxAnswers boxes({1});
    ASSERT_EQ(admin::restoreData(), 1);
    EXPECT_EQ(filesIn(dat), (QStringList{QStringLiteral("tallyra.wdf"), QStringLiteral("tallyra.wdf.bak")}));
    EXPECT_TRUE(whole(kept));
    EXPECT_EQ(saleIdsIn(kept), liveIds);
}

TEST_F(MaintenanceTest, ARestoreKilledAtAnyStepLeavesAWholeLedgerAndAWholeBak)
{
    // More than SQLite's page cache holds, so the restore writes into the
    // ledger file before it commits.
    execLedger(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 25000) "
                       "INSERT INTO Sale (ID, PName, Comments) SELECT i, 100, printf('%0150d', i) FROM n"));
    ASSERT_GT(QFileInfo(ledger()).size(), 3 * 1024 * 1024);
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error)) << error.toStdString();
    execLedger(QStringLiteral("DELETE FROM Sale WHERE ID > 20000; UPDATE Sale SET Comments = 'old'"));
    const QString old = saleIds() + one(QStringLiteral("SELECT Count(*) FROM Sale WHERE Comments = 'old'"));
    const QString kept = ledger() + QStringLiteral(".bak");
    const QString journal = ledger() + QStringLiteral("-journal");
    tallyra::test::disconnectSqlca();

    const struct {
        const char *step;
        int nth;
        bool keptReplaced;  // the new .bak was in place
        bool ledgerWritten; // pages of the backup were in the ledger file
    } stops[] = {
        {"copying", 1, false, false},  // the backup copied beside the ledger
        {"keeping", 1, false, false},  // the ledger copied for .bak
        {"swapping", 1, true, false},  // locked, .bak in place
        {"replacing", 1, true, false}, // the first pages in SQLite's cache
        {"replacing", 14, true, true}, // most pages written, the journal on disk
    };
    for (const auto &stop : stops) {
        SCOPED_TRACE(std::string(stop.step) + " " + std::to_string(stop.nth));
        ASSERT_TRUE(writeBytes(kept, "the ledger before an earlier restore"));
        const QByteArray live = fileBytes(ledger());
        killedAtStep(
            QString::fromLatin1(stop.step), [&] { admin::restoreLedger(backupPath(), ledger(), nullptr); },
            stop.nth);
        EXPECT_EQ(fileBytes(ledger()) != live, stop.ledgerWritten);
        EXPECT_EQ(!unfinishedSaveBeside(ledger()).isEmpty(), stop.ledgerWritten);
        // As start-up finds it: the journal takes the ledger back to its old state.
        const JournalRecovery r = recoverLedgerJournal(ledger());
        EXPECT_EQ(r.outcome, stop.ledgerWritten ? JournalRecovery::RolledBack : JournalRecovery::Nothing)
            << r.detail.toStdString();
        EXPECT_TRUE(whole(ledger()));
        EXPECT_EQ(saleIds() + one(QStringLiteral("SELECT Count(*) FROM Sale WHERE Comments = 'old'")), old);
        if (stop.keptReplaced) {
            EXPECT_TRUE(whole(kept));
            EXPECT_EQ(saleIdsIn(kept), saleIds());
        } else {
            EXPECT_EQ(fileBytes(kept), QByteArray("the ledger before an earlier restore"));
        }
        removeLeftoverCopies(QFileInfo(ledger()).absolutePath());
    }
}

TEST_F(MaintenanceTest, ABackupNamesItsFolderBeforeItStartsSoThatStartUpCanClearIt)
{
    addManySales();
    const QString folder = QDir(shop->path()).filePath(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(folder));
    killedAtStep(QStringLiteral("copying"),
                 [&] { admin::backupLedger(ledger(), folder + QStringLiteral("/a.wbp"), nullptr); });
    ASSERT_FALSE(filesIn(folder).isEmpty());
    EXPECT_EQ(rememberedBackupFolder(), QDir(folder).absolutePath());
    // What start-up does with it.
    removeLeftoverCopies(rememberedBackupFolder());
    EXPECT_EQ(filesIn(folder), QStringList());
}

} // namespace
