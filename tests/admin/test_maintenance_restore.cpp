// Restore: the command, and the ledger it puts in place.
#include <gtest/gtest.h>

#include "tests/admin/MaintenanceFixture.h"

using namespace tallyra::test;

namespace
{

// Backup and restore run through the user's commands with one queue of dialog answers. Sale 1 is
// in the backup, sale 2 is added after it and sale 3 after the restore, so the IDs alone tell
// which content a file holds.
TEST_F(MaintenanceTest, RestoreRoundTrip)
{
    pb::ScopedFileDialogAnswers dialogs;
    pb::ScopedMessageBoxAnswers boxes;
    dialogs.push({1, backupPath()});
    ASSERT_EQ(admin::backupData(), 1);
    addSale(2);
    // Group read is given on purpose: a restore that carried the ledger's rights over to the new
    // file would fail the owner-only check below.
    const QFileDevice::Permissions rights =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(ledger(), rights));
    ASSERT_EQ(saleIds(), QStringLiteral("1,2"));

    // The program takes the ledger's identity at login; after its own
    // restore it must not take the restored file for a stranger.
    gf_ledger_remember();
    // A failed ASSERT returns from the test at once. The destructor still runs then, so the
    // remembered identity does not reach the tests that follow.
    struct Forget {
        ~Forget() { gf_ledger_forget(); }
    } forget;
    // Drops the backup's own message, so that the list compared below holds just the restore's
    // question and its success text.
    boxes.clear();
    dialogs.push({1, backupPath()});
    ASSERT_EQ(admin::restoreData(), 1);
    QString why;
    EXPECT_TRUE(ledgerStillThere(&why)) << why.toStdString();
    EXPECT_EQ(texts(boxes), (QStringList{QStringLiteral("恢复备份，将把数据恢复为之前备份的数据，是否继续？"),
                                         QStringLiteral("恢复成功！")}));
    EXPECT_EQ(dialogs.shown().last().title, QStringLiteral("恢复备份"));
    // The sale added after the backup is gone, and the connection works on
    // the restored ledger.
    EXPECT_EQ(saleIds(), QStringLiteral("1"));
    ASSERT_TRUE(pb::sqlca().isConnected());
    EXPECT_EQ(saleIdsThroughSqlca(), QStringLiteral("1"));
    // The restored ledger, like a backup, is for the owner alone, whatever
    // rights the ledger had.
    EXPECT_EQ(rightsOf(ledger()), kOwnerOnly);
    // A write after the restore shows the file put in place takes new sales: 1 and 3, with 2 still
    // gone.
    addSale(3);
    EXPECT_EQ(saleIds(), QStringLiteral("1,3"));
    // The ledger as it was before the restore is kept beside it.
    EXPECT_EQ(tallyra::test::queryLedger(ledger() + QStringLiteral(".bak"),
                                         QStringLiteral("SELECT ID FROM Sale ORDER BY ID")),
              (QStringList{"1", "2"}));
}

TEST_F(MaintenanceTest, ARestoreHashesEveryPasswordKeptInTheOldScrambledForm)
{
    const QString admin = scramblePassword(QStringLiteral("Admin2024"), 2);
    const QString clerk = scramblePassword(QStringLiteral("abc"), 1);
    execLedger(QStringLiteral("UPDATE Operators SET OpPassword = '%1' WHERE OpName = 'Admin';"
                              "UPDATE Operators SET OpPassword = '%2' WHERE ID = 5")
                   .arg(admin, clerk));
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error));
    // With the live passwords emptied after the backup, a password that matches below can have
    // come from the backup alone.
    execLedger(QStringLiteral("UPDATE Operators SET OpPassword = NULL"));

    pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
    pb::ScopedMessageBoxAnswers boxes({1});
    ASSERT_EQ(admin::restoreData(), 1);
    const QString adminNow = one(QStringLiteral("SELECT OpPassword FROM Operators WHERE OpName = 'Admin'"));
    const QString clerkNow = one(QStringLiteral("SELECT OpPassword FROM Operators WHERE ID = 5"));
    EXPECT_EQ(verifyPassword(adminNow, QStringLiteral("Admin2024")), PasswordCheck::Match)
        << adminNow.toStdString();
    EXPECT_EQ(verifyPassword(clerkNow, QStringLiteral("abc")), PasswordCheck::Match)
        << clerkNow.toStdString();
    // The backup itself is the user's file and stays as it was.
    EXPECT_EQ(tallyra::test::queryLedger(backupPath(), QStringLiteral("SELECT OpPassword FROM Operators "
                                                                      "WHERE ID = 5")),
              QStringList{clerk});
}

// Both ways out return 0, which keeps "nothing was done" apart from the -1 of a refused or failed
// restore.
TEST_F(MaintenanceTest, RestoreDeclinedOrMissingFileDoesNothing)
{
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error));
    addSale(2);
    {
        // The file is chosen but the question is answered with button 2. One box means the
        // question was asked and nothing was told after it.
        pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
        pb::ScopedMessageBoxAnswers boxes({2});
        EXPECT_EQ(admin::restoreData(), 0);
        EXPECT_EQ(boxes.count(), 1);
    }
    {
        // A chosen file that does not exist ends the command before the question, hence no box at
        // all.
        pb::ScopedFileDialogAnswers dialogs({{1, backupPath(QStringLiteral("gone.wbp"))}});
        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_EQ(admin::restoreData(), 0);
        EXPECT_EQ(boxes.count(), 0);
    }
    // Sale 2 is missing from the backup, so finding it here proves that neither call replaced the
    // ledger.
    EXPECT_EQ(saleIds(), QStringLiteral("1,2"));
}

// The restore fails at its last stage, after the connection was closed, and must undo the
// replacement. The rows, the file check and a working connection are each tested afterwards.
TEST_F(MaintenanceTest, ARestoreThatCannotReconnectPutsTheOldLedgerBack)
{
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error));
    addSale(2);
    // The data source can't be reached once the connection is closed.
    pb::Transaction &tr = pb::sqlca();
    // tr is the program's own connection, not a copy, so the changed setting would outlast this
    // test. Up to the line that puts it back there are only EXPECTs, which do not return early.
    const QString parm = tr.DBParm;
    tr.DBParm = QStringLiteral("ConnectString='DSN=no_such_source;UID=;PWD='");
    EXPECT_FALSE(admin::restoreLedger(backupPath(), ledger(), &error));
    EXPECT_FALSE(error.isEmpty());
    tr.DBParm = parm;
    EXPECT_EQ(saleIds(), QStringLiteral("1,2"));
    EXPECT_EQ(checkLedgerFile(ledger()), LedgerFileState::Ok);
    // The restore may leave the connection open or closed after such a failure; the test accepts
    // both and connects again if needed.
    if (!tr.isConnected()) {
        ASSERT_EQ(tr.Connect(), 0);
    }
    EXPECT_EQ(saleIdsThroughSqlca(), QStringLiteral("1,2"));
}

TEST_F(MaintenanceTest, AWalBackupIsReadWithNothingBesideItAndEveryLedgerKeepsARollbackJournal)
{
    // The backup gets a folder to itself, so a snapshot of the folder shows any file made beside
    // it.
    const QString folder = QDir(shop->path()).filePath(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString wal = QDir(folder).filePath(QStringLiteral("wal.wbp"));
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), wal, &error)) << error.toStdString();
    EXPECT_EQ(journalModeBytes(wal), kRollbackJournal);
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(wal).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_TRUE(isWalFile(wal));
    // Closing the last connection removed the -wal and -shm files, leaving one file. Opening a WAL
    // database in the ordinary way would make them again, and converting it in place would change
    // its bytes; the comparison after the restore catches both.
    const QMap<QString, QByteArray> files = folderBytes(folder);
    ASSERT_EQ(files.keys(), QStringList{QStringLiteral("wal.wbp")});
    addSale(2);

    pb::ScopedFileDialogAnswers dialogs({{1, wal}});
    pb::ScopedMessageBoxAnswers boxes({1});
    ASSERT_EQ(admin::restoreData(), 1) << boxes.last().text.toStdString();
    EXPECT_EQ(folderBytes(folder), files);
    EXPECT_EQ(journalModeBytes(ledger()), kRollbackJournal);
    // The exact list also rules out a leftover journal, -wal, -shm or temporary copy beside the
    // ledger.
    EXPECT_EQ(filesIn(QFileInfo(ledger()).absolutePath()),
              (QStringList{QStringLiteral("tallyra.wdf"), QStringLiteral("tallyra.wdf.bak")}));
    EXPECT_EQ(journalModeBytes(ledger() + QStringLiteral(".bak")), kRollbackJournal);
    EXPECT_EQ(saleIdsThroughSqlca(), QStringLiteral("1"));

    // Backups after it, and the backup of a ledger an earlier version left in
    // WAL mode, keep a rollback journal.
    dialogs.push({1, QDir(folder).filePath(QStringLiteral("after.wbp"))});
    boxes.clear();
    ASSERT_EQ(admin::backupData(), 1);
    EXPECT_EQ(journalModeBytes(QDir(folder).filePath(QStringLiteral("after.wbp"))), kRollbackJournal);
    // The program's connection is closed first so that it cannot stand in the way of the mode
    // change or keep -wal and -shm files open.
    tallyra::test::disconnectSqlca();
    execLedger(QStringLiteral("PRAGMA journal_mode = WAL"));
    ASSERT_TRUE(isWalFile(ledger()));
    const QString fromWal = QDir(folder).filePath(QStringLiteral("from-wal.wbp"));
    ASSERT_TRUE(admin::backupLedger(ledger(), fromWal, &error)) << error.toStdString();
    EXPECT_EQ(journalModeBytes(fromWal), kRollbackJournal);
    EXPECT_TRUE(whole(fromWal));
}

// The kept ".bak" is checked as well as the ledger: it holds the old content, which everybody
// could read, and must not keep those wider rights.
TEST_F(MaintenanceTest, ARestoredLedgerAndTheOldOneKeptAreForTheOwnerAlone)
{
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error));
    // A ledger readable by everybody, as a copy by hand can leave it.
    ASSERT_TRUE(
        QFile::setPermissions(ledger(), kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    ASSERT_TRUE(admin::restoreLedger(backupPath(), ledger(), &error)) << error.toStdString();
    EXPECT_EQ(rightsOf(ledger()), kOwnerOnly);
    EXPECT_EQ(rightsOf(ledger() + QStringLiteral(".bak")), kOwnerOnly);
}

} // namespace
