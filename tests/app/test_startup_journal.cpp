#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "app/ledger_schema.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/app/StartupFixture.h"
#include "tests/support/SqliteFaults.h"
#include "tests/support/Wait.h"

using tallyra::test::addSales;
using tallyra::test::execOn;
using tallyra::test::fileBytes;
using tallyra::test::filesStartingWith;
using tallyra::test::killedInTheMiddleOfASave;
using tallyra::test::salesOf;
using tallyra::test::startedAndClosed;
using tallyra::test::Startup;

namespace
{

TEST_F(Startup, ASaveCutShortByACrashIsRolledBackAndTheProgramStarts)
{
    ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
    ASSERT_TRUE(execOn(shop.ledgerPath(), "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                          "WHERE i < 10) INSERT INTO Sale (ID, PName, Comments) "
                                          "SELECT i, 1, 'saved' FROM n"));
    killedInTheMiddleOfASave(shop.ledgerPath());
    // The unfinished save lies in the file, its journal beside it.
    ASSERT_TRUE(QFile::exists(shop.ledgerPath() + QStringLiteral("-journal")));

    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    EXPECT_TRUE(app.startedWindow());
    EXPECT_TRUE(gbconnect);
    // The last committed state: the ten saved sales as they were saved.
    EXPECT_EQ(
        tallyra::test::queryLedger(shop.ledgerPath(), QStringLiteral("SELECT Count(*), Min(ID), Max(ID), "
                                                                     "Sum(Comments = 'saved') FROM Sale")),
        QStringList{QStringLiteral("10|1|10|10")});
    EXPECT_EQ(tallyra::test::queryLedger(shop.ledgerPath(), QStringLiteral("PRAGMA integrity_check")),
              QStringList{QStringLiteral("ok")});
    EXPECT_FALSE(QFile::exists(shop.ledgerPath() + QStringLiteral("-journal")));
}

// The journal of a save cut short that cannot be read (its permissions) is
// named at start, as what holds the unfinished save that must be read before
// the ledger can open, with what to do: make it readable, not delete it. The
// program does not start and leaves both files as they are; once the journal
// can be read, the next start rolls the save back.
TEST_F(Startup, AJournalThatCannotBeReadIsNamedAndKept)
{
    ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
    ASSERT_TRUE(addSales(shop.ledgerPath(), 1, 3000));
    const QString saved = salesOf(shop.ledgerPath());
    killedInTheMiddleOfASave(shop.ledgerPath());
    const QString journal = shop.ledgerPath() + QStringLiteral("-journal");
    ASSERT_FALSE(unfinishedSaveBeside(shop.ledgerPath()).isEmpty());
    const QByteArray ledgerBefore = fileBytes(shop.ledgerPath());
    const QByteArray journalBefore = fileBytes(journal);
    {
        tallyra::test::SqliteFaults faults;
        faults.failOpens(journal);
        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_FALSE(startedAndClosed());
        EXPECT_GT(faults.failedOpens(), 0);
        ASSERT_EQ(boxes.count(), 1);
        const QString told = boxes.last().text;
        for (const QString &words : {QDir::toNativeSeparators(journal), QStringLiteral("没有完成的保存"),
                                     QStringLiteral("帐本才能打开"), QStringLiteral("程序不能启动"),
                                     QStringLiteral("请修改该日志文件的权限"), QStringLiteral("不要删除它")})
            EXPECT_TRUE(told.contains(words)) << words.toStdString() << " not in " << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("无法打开帐本数据文件"))) << told.toStdString();
    }
    EXPECT_EQ(fileBytes(shop.ledgerPath()), ledgerBefore);
    EXPECT_EQ(fileBytes(journal), journalBefore);

    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_TRUE(startedAndClosed());
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    EXPECT_EQ(salesOf(shop.ledgerPath()), saved);
    EXPECT_FALSE(QFile::exists(journal));
}

// A save that another program is still making, its journal beside the
// ledger and the ledger locked, is no save cut short: the start waits for it
// as a connection waits, then tells the hold as a hold, never as a ledger
// that cannot be opened; both files are left as they are. Once that program
// is gone, the next start rolls its save back.
TEST_F(Startup, ASaveAnotherProgramIsStillMakingIsToldAsAHold)
{
    ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
    ASSERT_TRUE(addSales(shop.ledgerPath(), 1, 3000));
    const QString saved = salesOf(shop.ledgerPath());
    const QString journal = shop.ledgerPath() + QStringLiteral("-journal");
    {
        const tallyra::test::SaveUnderWay other(shop.ledgerPath(), "UPDATE Sale SET Comments = 'changed'");
        ASSERT_TRUE(other.held());
        ASSERT_FALSE(unfinishedSaveBeside(shop.ledgerPath()).isEmpty());
        const QByteArray ledgerBefore = fileBytes(shop.ledgerPath());
        const QByteArray journalBefore = fileBytes(journal);
        tallyra::test::SqliteFaults faults;
        faults.skipSleeps();
        pb::ScopedMessageBoxAnswers boxes;
        app.open(QString());
        EXPECT_GT(faults.sleepAsked(), 0) << "the start did not wait for the other program";
        EXPECT_FALSE(app.startedWindow());
        EXPECT_EQ(app.exitCode(), 1);
        ASSERT_EQ(boxes.count(), 1);
        tallyra::test::expectToldHeldAtStart(boxes.last());
        EXPECT_FALSE(boxes.last().text.contains(QStringLiteral("无法打开帐本数据文件")))
            << boxes.last().text.toStdString();
        EXPECT_EQ(fileBytes(shop.ledgerPath()), ledgerBefore);
        EXPECT_EQ(fileBytes(journal), journalBefore);
        closeApp();
        resetHaltForTesting();
    }
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_TRUE(startedAndClosed());
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    EXPECT_EQ(salesOf(shop.ledgerPath()), saved);
    EXPECT_FALSE(QFile::exists(journal));
}

TEST_F(Startup, EverySaveCutShortIsRolledBackIntoItsOwnLedger)
{
    // Saves that change the file in different ways before they are cut
    // short: pages added at the end, rows changed in place, pages freed,
    // a table created.
    const struct {
        const char *name;
        const char *sql;
        int cachePages;
    } cases[] = {
        {"rows added",
         "WITH RECURSIVE n(i) AS (SELECT 5000 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
         "INSERT INTO Sale (ID, PName, Comments) SELECT i, 1, printf('%0200d', i) FROM n",
         2},
        {"rows changed in place", "UPDATE Sale SET PName = 7", 2},
        {"rows changed, a larger cache", "UPDATE Sale SET Comments = hex(randomblob(40))", 5},
        {"pages freed, then rows added",
         "DELETE FROM Sale WHERE ID < 1500;"
         "WITH RECURSIVE n(i) AS (SELECT 5000 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
         "INSERT INTO Sale (ID, PName, Comments) SELECT i, 1, printf('%0200d', i) FROM n",
         2},
        {"a table created", "CREATE TABLE Notes (x); UPDATE Sale SET Comments = 'x' || Comments", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(shop.ledgerPath());
        ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
        ASSERT_TRUE(addSales(shop.ledgerPath(), 1, 3000));
        const QString saved = salesOf(shop.ledgerPath());
        killedInTheMiddleOfASave(shop.ledgerPath(), c.sql, c.cachePages);
        const QString journal = shop.ledgerPath() + QStringLiteral("-journal");
        ASSERT_FALSE(unfinishedSaveBeside(shop.ledgerPath()).isEmpty());
        QString why;
        EXPECT_TRUE(journalBelongsToFile(journal, shop.ledgerPath(), &why)) << why.toStdString();

        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_TRUE(startedAndClosed());
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        EXPECT_EQ(salesOf(shop.ledgerPath()), saved);
        EXPECT_EQ(tallyra::test::queryLedger(shop.ledgerPath(), QStringLiteral("PRAGMA integrity_check")),
                  QStringList{QStringLiteral("ok")});
        EXPECT_FALSE(QFile::exists(journal));
    }
}

TEST_F(Startup, AJournalWhoseLedgerIsGoneIsSetAsideBeforeANewLedgerIsMade)
{
    ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
    ASSERT_TRUE(addSales(shop.ledgerPath(), 1, 10));
    killedInTheMiddleOfASave(shop.ledgerPath());
    const QString journal = shop.ledgerPath() + QStringLiteral("-journal");
    const QByteArray written = fileBytes(journal);
    ASSERT_FALSE(written.isEmpty());
    // The ledger is moved away; its journal stays.
    ASSERT_TRUE(QFile::rename(shop.ledgerPath(), QDir(shop.path()).filePath(QStringLiteral("moved.wdf"))));

    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_TRUE(app.startedWindow());
    ASSERT_EQ(boxes.count(), 1);
    const QString text = boxes.last().text;
    EXPECT_EQ(boxes.last().icon, pb::Icon::Information);
    EXPECT_TRUE(text.startsWith(QStringLiteral("找不到帐本数据文件"))) << text.toStdString();
    // The journal is kept whole under a new name, which the message gives.
    EXPECT_FALSE(QFile::exists(journal));
    const QStringList kept = filesStartingWith(shop.ledgerPath(), QStringLiteral("tallyra.wdf-journal."));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_TRUE(text.contains(kept.first())) << text.toStdString();
    EXPECT_EQ(fileBytes(QFileInfo(journal).absolutePath() + u'/' + kept.first()), written);
    // The new ledger is empty and whole: none of the old ledger's pages went into it.
    EXPECT_EQ(tallyra::test::queryLedger(shop.ledgerPath(), QStringLiteral("SELECT Count(*) FROM Sale")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(tallyra::test::queryLedger(shop.ledgerPath(), QStringLiteral("PRAGMA integrity_check")),
              QStringList{QStringLiteral("ok")});
}

TEST_F(Startup, AJournalBesideAnOlderCopyOfTheLedgerIsSetAsideAndTheCopyLeftAsItIs)
{
    const struct {
        const char *name;
        int salesInCopy;  // the ledger when the copy was taken
        const char *then; // committed after the copy
        const char *cut;  // the save cut short
    } cases[] = {
        // The ledger grew since the copy: the journal records a longer file
        // (the save did not reach page 1).
        {"sales added since", 10, "SELECT 1",
         "UPDATE Sale SET Comments = 'changed';"
         "WITH RECURSIVE n(i) AS (SELECT 5000 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
         "INSERT INTO Sale (ID, PName, Comments) SELECT i, 1, printf('%0200d', i) FROM n"},
        // The same length, changed in place since the copy; the save freed
        // pages, so the journal holds page 1 with a later change counter.
        {"sales changed since", 3000,
         "UPDATE Sale SET PName = 2 WHERE ID = 5; UPDATE Sale SET PName = 3 WHERE ID = 6",
         "DELETE FROM Sale WHERE ID < 1500;"
         "WITH RECURSIVE n(i) AS (SELECT 5000 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
         "INSERT INTO Sale (ID, PName, Comments) SELECT i, 1, printf('%0200d', i) FROM n"},
    };
    const QString older = QDir(shop.path()).filePath(QStringLiteral("older.wdf"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : QDir(QFileInfo(shop.ledgerPath()).absolutePath()).entryList(QDir::Files))
            QFile::remove(QFileInfo(shop.ledgerPath()).absolutePath() + u'/' + name);
        ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
        ASSERT_TRUE(addSales(shop.ledgerPath(), 1, c.salesInCopy));
        QFile::remove(older);
        ASSERT_TRUE(QFile::copy(shop.ledgerPath(), older));
        ASSERT_TRUE(addSales(shop.ledgerPath(), c.salesInCopy + 1, 3000));
        ASSERT_TRUE(execOn(shop.ledgerPath(), c.then));
        killedInTheMiddleOfASave(shop.ledgerPath(), c.cut);
        const QString journal = shop.ledgerPath() + QStringLiteral("-journal");
        ASSERT_FALSE(unfinishedSaveBeside(shop.ledgerPath()).isEmpty());
        // The older copy is put in the ledger's place by hand.
        ASSERT_EQ(std::rename(QFile::encodeName(older).constData(),
                              QFile::encodeName(shop.ledgerPath()).constData()),
                  0);
        const QByteArray copy = fileBytes(shop.ledgerPath());

        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_TRUE(startedAndClosed());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("不属于现在的帐本文件")))
            << boxes.last().text.toStdString();
        EXPECT_FALSE(boxes.last().text.contains(QStringLiteral("已损坏")));
        EXPECT_EQ(fileBytes(shop.ledgerPath()), copy);
        EXPECT_FALSE(QFile::exists(journal));
        EXPECT_EQ(filesStartingWith(shop.ledgerPath(), QStringLiteral("tallyra.wdf-journal.")).size(), 1);
    }
}

TEST_F(Startup, ALedgerLeftInWalModeGetsItsRollbackJournalBackWithEverySale)
{
    ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
    ASSERT_TRUE(addSales(shop.ledgerPath(), 1, 10));
    // An earlier version's restore left the ledger in WAL mode; the last
    // sales are still in its -wal when the program is killed.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(shop.ledgerPath()).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr);
        sqlite3_exec(db,
                     "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                     "WITH RECURSIVE n(i) AS (SELECT 11 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
                     "INSERT INTO Sale (ID, PName, Comments) SELECT i, 1, printf('%080d', i) FROM n",
                     nullptr, nullptr, nullptr);
        std::raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_TRUE(tallyra::test::waitForChild(pid, status, "the program killed in its save"));
    ASSERT_TRUE(isWalFile(shop.ledgerPath()));
    ASSERT_GT(QFileInfo(shop.ledgerPath() + QStringLiteral("-wal")).size(), 0);

    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_TRUE(app.startedWindow());
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    const QByteArray header = fileBytes(shop.ledgerPath()).left(20);
    EXPECT_EQ(header.mid(18, 2), QByteArray("\x01\x01", 2));
    EXPECT_FALSE(QFile::exists(shop.ledgerPath() + QStringLiteral("-wal")));
    EXPECT_EQ(salesOf(shop.ledgerPath()), QStringLiteral("50|1|50|50"));
}

} // namespace
