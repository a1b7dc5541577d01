#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileSystemWatcher>
#include <QMap>
#include <QProcess>
#include <QTimer>

#include <sqlite3.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "app/f_init.h"
#include "app/gfpassexpress.h"
#include "app/globals.h"
#include "app/ledger_intact.h"
#include "app/ledger_schema.h"
#include "app/password_hash.h"
#include "app/tallyra.h"
#include "app/test_seams.h"
#include "app/u_external_function_win32.h"
#include "app/w_login.h"
#include "platform/db/Transaction.h"
#include "platform/db/held/HeldDatabase.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/win/OdbcIni.h"
#include "platform/win/Registry.h"
#include "tests/app/AppFixture.h"
#include "tests/support/SqliteFaults.h"
#include "tests/support/Wait.h"

using tallyra::test::forgetTheStartFolder;
using tallyra::test::ShopFolder;
using tallyra::test::TempHome;
using tallyra::test::waitFor;
using tallyra::test::waitForExit;
using tallyra::test::waitForStart;

namespace
{

const QString kLdb = QStringLiteral("HKEY_CLASSES_ROOT\\.ldb");

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs SQL straight on a database file; false with the reason printed.
bool execOn(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    char *msg = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK)
        ADD_FAILURE() << (msg ? msg : sqlite3_errstr(rc));
    sqlite3_free(msg);
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// A save cut short: a child process begins a transaction on the ledger,
// runs `sql` with a page cache of `cachePages` pages (too small to hold the
// work, so changed pages go into the file itself) and is killed before it
// commits, leaving its journal behind.
void killedInTheMiddleOfASave(const QString &path, const char *sql, int cachePages = 2)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        const QByteArray cache = "PRAGMA cache_size = " + QByteArray::number(cachePages);
        sqlite3_exec(db, cache.constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        std::raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

void killedInTheMiddleOfASave(const QString &path)
{
    killedInTheMiddleOfASave(
        path, "UPDATE Sale SET Comments = 'changed';"
              "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
              "INSERT INTO Sale (ID, PName, Comments) SELECT i, 1, printf('%0200d', i) FROM n");
}

// Sales `from` to `to` with a comment of 80 characters each, committed.
bool addSales(const QString &path, int from, int to)
{
    if (from > to)
        return true;
    const QByteArray sql =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT %1 UNION ALL SELECT i + 1 FROM n WHERE "
                       "i < %2) INSERT INTO Sale (ID, PName, Comments) "
                       "SELECT i, 1, printf('%080d', i) FROM n")
            .arg(from)
            .arg(to)
            .toUtf8();
    return execOn(path, sql.constData());
}

// The sales of a ledger file in one line: count, smallest and largest id,
// and how many still have their saved comment.
QString salesOf(const QString &path)
{
    return tallyra::test::queryLedger(path, QStringLiteral("SELECT Count(*), Min(ID), Max(ID), "
                                                           "Sum(Comments = printf('%080d', ID)) FROM Sale"))
        .value(0);
}

// The files beside the ledger whose names begin with `prefix`.
QStringList filesStartingWith(const QString &ledger, const QString &prefix)
{
    QDir dat(QFileInfo(ledger).absolutePath());
    return dat.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden);
}

// A wrapper whose current directory is whatever the test says.
class FixedDirectory : public u_external_function_win32
{
public:
    explicit FixedDirectory(QString dir) : dir_(std::move(dir)) {}
    uint32_t uf_getcurrentdirectory(uint32_t, QString &as_dir) override
    {
        if (dir_.isEmpty())
            return 0; // failed: the caller's blanks stay
        as_dir = dir_;
        return uint32_t(dir_.size());
    }

private:
    QString dir_;
};

class Startup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resetHaltForTesting();
        setHaltHandler([this] { ++halts; });
        gbconnect = false;
        forgetTheStartFolder();
    }
    void TearDown() override
    {
        if (app.loginWindow() && pb::IsValid(app.loginWindow()))
            pb::Close(app.loginWindow());
        app.close();
        gbconnect = false;
        setExternalFunctionMaker({});
        setHaltHandler({});
        resetHaltForTesting();
        guextfunset.reset();
        gapp = nullptr;
        forgetTheStartFolder();
    }

    TempHome home;
    ShopFolder shop;
    appobject::tallyra app;
    int halts = 0;
};

TEST_F(Startup, FirstStartRegistersCreatesTheLedgerAndOpensTheLogin)
{
    ASSERT_EQ(pb::RegistrySet(kLdb, QStringLiteral("Content Type"), QStringLiteral("x")), 1);
    pb::ScopedMessageBoxAnswers boxes;
    app.TriggerEvent(QStringLiteral("open"), {pb::Value(QStringLiteral("--ignored -x"))});
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    EXPECT_TRUE(app.startedWindow());
    ASSERT_NE(w_login::instance(), nullptr);
    EXPECT_TRUE(gbconnect);
    EXPECT_EQ(gapp, &app);
    EXPECT_EQ(gskind, QStringLiteral("ACS"));
    EXPECT_EQ(gscurdir, QDir::currentPath() + u'/');
    EXPECT_TRUE(QFile::exists(shop.ledgerPath()));
    EXPECT_TRUE(pb::odbcini::dsnExists(QStringLiteral("tallyra_db")));
    QString v;
    EXPECT_EQ(pb::RegistryGet(kLdb, QStringLiteral("Content Type"), v), -1); // the key is gone

    // The login lists the operators of the new ledger.
    EXPECT_EQ(w_login::instance()->ddlb_login->Text(2), QStringLiteral("Admin"));

    // Closing the program disconnects.
    pb::Close(w_login::instance());
    app.TriggerEvent(QStringLiteral("close"));
    EXPECT_FALSE(pb::sqlca().isConnected());
}

TEST_F(Startup, ProgramEndsWhenTheLoginClosesAndDisconnects)
{
    pb::ScopedMessageBoxAnswers boxes;
    bool wasConnected = false;
    // Runs once the program waits for its windows: the user presses 取消.
    QTimer::singleShot(0, &app, [&] {
        wasConnected = pb::sqlca().isConnected();
        ASSERT_NE(w_login::instance(), nullptr);
        w_login::instance()->cb_cancel->Click();
    });
    tallyra::test::Deadline bound("the program to end once the login is cancelled", [&] { app.halt(); });
    EXPECT_EQ(app.run(QString()), 0);
    EXPECT_TRUE(wasConnected);
    EXPECT_FALSE(pb::sqlca().isConnected());
    EXPECT_EQ(w_login::instance(), nullptr);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Startup, ExistingLedgerIsKept)
{
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    ASSERT_TRUE(app.startedWindow());
    pb::Close(app.loginWindow());
    app.close();
    guextfunset.reset();
    const QByteArray before = fileBytes(shop.ledgerPath());

    appobject::tallyra again;
    again.open(QString());
    EXPECT_TRUE(again.startedWindow());
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    pb::Close(again.loginWindow());
    again.close();
    EXPECT_EQ(fileBytes(shop.ledgerPath()), before);
}

TEST_F(Startup, BadLedgerIsReportedAndLeftAlone)
{
    QDir().mkpath(QStringLiteral("dat"));
    QFile f(shop.ledgerPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a ledger at all");
    f.close();
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_FALSE(app.startedWindow());
    EXPECT_EQ(w_login::instance(), nullptr);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    EXPECT_EQ(boxes.last().icon, pb::Icon::Information);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("不是本软件的帐本数据文件")))
        << boxes.last().text.toStdString();
    // The message reads in Chinese; the driver's English words, when there
    // are any, come last on a line of their own behind a Chinese label.
    const QStringList lines = boxes.last().text.split(QStringLiteral("\r\n"));
    for (int i = 0; i + 1 < lines.size(); ++i)
        EXPECT_FALSE(lines[i].contains(QStringLiteral("database"))) << lines[i].toStdString();
    EXPECT_FALSE(boxes.last().text.endsWith(QStringLiteral(")")));
    if (boxes.last().text.contains(QStringLiteral("database"))) {
        EXPECT_TRUE(lines.last().startsWith(QStringLiteral("详细信息："))) << lines.last().toStdString();
    }
    EXPECT_EQ(app.exitCode(), 1) << "a failed start ends the process with an error code";
    EXPECT_EQ(fileBytes(shop.ledgerPath()), QByteArray("this is not a ledger at all"));
}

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

// Starts a copy of the program on the shop folder and closes it again; true
// when it came as far as its login.
bool startedAndClosed()
{
    appobject::tallyra copy;
    copy.open(QString());
    const bool started = copy.startedWindow();
    if (copy.loginWindow() && pb::IsValid(copy.loginWindow()))
        pb::Close(copy.loginWindow());
    copy.close();
    guextfunset.reset();
    return started;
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

// Everything in and under a folder, each entry with what it is: a link with
// its target, a folder, a file with its bytes.
QMap<QString, QByteArray> treeOf(const QString &root)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString name = QDir(root).relativeFilePath(entry.filePath());
        if (entry.isSymLink())
            tree.insert(name, "link to " + entry.symLinkTarget().toUtf8());
        else if (entry.isDir())
            tree.insert(name, "folder");
        else
            tree.insert(name, fileBytes(entry.filePath()));
    }
    return tree;
}

// What stands where the start must find the ledger, or write its journal,
// and cannot use: a link whose file is gone, a folder where the journal goes
// (beside a ledger, or beside no ledger at all), a folder around the ledger
// that may not be written into. The start names it with what it found there
// and what to do; the program does not start, and nothing is made, moved or
// changed: no new ledger, no journal set aside.
TEST_F(Startup, WhatStandsInTheLedgersWayIsNamedAndNothingIsMade)
{
    const QString dat = QFileInfo(shop.ledgerPath()).absolutePath();
    const QString journal = shop.ledgerPath() + QStringLiteral("-journal");
    const QString gone = QDir(shop.path()).filePath(QStringLiteral("移走的/tallyra.wdf"));
    auto native = [](const QString &path) { return QDir::toNativeSeparators(path); };
    auto ledgerWithSales = [&] {
        ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
        ASSERT_TRUE(addSales(shop.ledgerPath(), 1, 10));
    };
    const QStringList journalWords = {
        QStringLiteral("帐本数据文件 %1 的日志文件位置 %2 上是一个文件夹")
            .arg(native(shop.ledgerPath()), native(journal)),
        QStringLiteral("程序不能启动"),
        QStringLiteral("请把 %1 移到别处或改名后重新启动程序").arg(native(journal))};
    const struct {
        const char *name;
        std::function<void()> prepare;
        QStringList says;
    } cases[] = {
        {"a link to a ledger that is gone",
         [&] {
             ASSERT_TRUE(QDir().mkpath(dat));
             ASSERT_TRUE(QFile::link(gone, shop.ledgerPath()));
         },
         {QStringLiteral("帐本数据文件 %1 是一个链接，它指向的文件 %2 不存在")
              .arg(native(shop.ledgerPath()), native(gone)),
          QStringLiteral("程序没有建立新帐本"), QStringLiteral("请把帐本数据文件放回 %1").arg(native(gone))}},
        {"a folder where the journal goes",
         [&] {
             ledgerWithSales();
             ASSERT_TRUE(QDir().mkpath(journal));
         },
         journalWords},
        {"a folder where the journal goes, and no ledger", [&] { ASSERT_TRUE(QDir().mkpath(journal)); },
         journalWords},
        {"a read-only folder around a writable ledger",
         [&] {
             ledgerWithSales();
             ASSERT_TRUE(QFile::setPermissions(dat, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
         },
         {QStringLiteral("帐本数据文件 %1 所在的文件夹 %2 是只读的")
              .arg(native(shop.ledgerPath()), native(dat)),
          QStringLiteral("请修改该文件夹的权限（让它可以写入）后重新启动程序")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::setPermissions(dat, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(dat).removeRecursively();
        c.prepare();
        ASSERT_FALSE(HasFatalFailure());
        const QMap<QString, QByteArray> before = treeOf(shop.path());
        pb::ScopedMessageBoxAnswers boxes;
        app.open(QString());
        EXPECT_FALSE(app.startedWindow());
        EXPECT_EQ(app.exitCode(), 1);
        ASSERT_EQ(boxes.count(), 1) << boxes.last().text.toStdString();
        const QString told = boxes.last().text;
        for (const QString &words : c.says)
            EXPECT_TRUE(told.contains(words)) << words.toStdString() << " not in " << told.toStdString();
        for (const char *words : {"建立帐本数据文件失败", "disk I/O error", "损坏"})
            EXPECT_FALSE(told.contains(QString::fromUtf8(words))) << words << " in " << told.toStdString();
        EXPECT_EQ(treeOf(shop.path()), before);
        resetHaltForTesting();
    }
    QFile::setPermissions(dat, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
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

TEST_F(Startup, WhatABackupStoppedHalfWayLeftInItsFolderIsRemoved)
{
    ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
    const QDir backups(QDir(shop.path()).filePath(QStringLiteral("backups")));
    ASSERT_TRUE(QDir().mkpath(backups.path()));
    const QStringList ours = {".backup-a1B2c3", ".backup-a1B2c3-journal", ".backup-Zz9yX8-wal"};
    const QStringList others = {"tallyra2024-03-05.wbp", ".backup-toolong1", "备忘.txt"};
    for (const QString &name : ours + others) {
        QFile f(backups.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The last backup went into that folder.
    rememberBackupFolder(backups.path());
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_TRUE(app.startedWindow());
    QStringList left = backups.entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected = others;
    expected.sort();
    EXPECT_EQ(left, expected);
}

TEST_F(Startup, WhatInterruptedCopiesLeftIsRemovedAndNothingElse)
{
    ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
    const QDir dat(QFileInfo(shop.ledgerPath()).absolutePath());
    const QStringList ours = {".backup-a1B2c3", ".backup-a1B2c3-journal", ".restore-Zz9yX8",
                              ".restore-Zz9yX8-wal", ".restore-Zz9yX8-shm"};
    const QStringList others = {".backup-toolong1", "notes.restore-a1B2c3", "tallyra.wdf.bak",
                                "tallyra.wdf.backup", "备忘.txt"};
    for (const QString &name : ours + others) {
        QFile f(dat.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_TRUE(app.startedWindow());
    QStringList left = dat.entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected = others + QStringList{QStringLiteral("tallyra.wdf")};
    expected.sort();
    EXPECT_EQ(left, expected);
}

TEST_F(Startup, PasswordsInTheOldScrambledFormAreAllHashedAtOpen)
{
    ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
    const QStringList clear = {QStringLiteral("Admin2024"), QStringLiteral("abc"), QStringLiteral("Li2024")};
    const QString sql =
        QStringLiteral("UPDATE Operators SET OpPassword = '%1' WHERE OpName = 'Admin';"
                       "INSERT INTO Operators (OpName, OpPassword, Flag) VALUES ('老王', '%2', '0'),"
                       "('老李', '%3', '0'), ('新人', NULL, '0')")
            .arg(scramblePassword(clear[0], 1), scramblePassword(clear[1], 2), scramblePassword(clear[2], 3));
    ASSERT_TRUE(execOn(shop.ledgerPath(), sql.toUtf8().constData()));

    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_EQ(boxes.count(), 0);
    const QStringList stored = tallyra::test::queryLedger(
        shop.ledgerPath(), QStringLiteral("SELECT Coalesce(OpPassword, '') FROM Operators WHERE OpName IN "
                                          "('Admin', '老王', '老李', '新人') ORDER BY ID"));
    ASSERT_EQ(stored.size(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(stored[i].startsWith(QStringLiteral("$argon2id$"))) << stored[i].toStdString();
        EXPECT_EQ(verifyPassword(stored[i], clear[i]), PasswordCheck::Match);
    }
    EXPECT_EQ(stored[3], QString()); // no password stays no password
}

// A ledger whose tables still read but that fails the full integrity check
// is told as damaged, naming the folder of the last backup when there was
// one, and still opens so that the user can restore.
TEST_F(Startup, ADamagedLedgerIsReportedAndStillOpensForTheRestore)
{
    const QString backups = QDir(shop.path()).filePath(QStringLiteral("备份"));
    ASSERT_TRUE(QDir().mkpath(backups));
    auto garblePages = [](const QString &path) {
        // Pages 10 to 30 overwritten with noise.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 31 * 4096);
        f.seek(9 * 4096);
        QByteArray noise(21 * 4096, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 251);
        f.write(noise);
    };
    // Every page reads, so only the full check, which compares each index
    // with its table, finds it.
    auto indexDisagrees = [](const QString &path) {
        ASSERT_TRUE(execOn(path, "CREATE INDEX SaleComments ON Sale (Comments);"
                                 "PRAGMA writable_schema = ON;"
                                 "UPDATE sqlite_master SET sql = 'CREATE INDEX SaleComments ON Sale (PName)' "
                                 "WHERE name = 'SaleComments'"));
        const pb::FileCheckResult found = checkLedgerIntact(path, IntactCheck::Quick);
        ASSERT_EQ(found.outcome, pb::FileCheck::Whole) << found.detail.toStdString();
    };
    const struct {
        const char *name;
        std::function<void(const QString &)> damage;
        bool remembered; // a backup was written on this computer
    } cases[] = {
        {"pages garbled", garblePages, false},
        {"pages garbled, a backup folder remembered", garblePages, true},
        {"an index that disagrees with its table", indexDisagrees, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(shop.ledgerPath());
        ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
        ASSERT_TRUE(addSales(shop.ledgerPath(), 1, 3000));
        c.damage(shop.ledgerPath());
        if (c.remembered)
            rememberBackupFolder(backups);
        ASSERT_EQ(rememberedBackupFolder().isEmpty(), !c.remembered);
        pb::ScopedMessageBoxAnswers boxes;
        app.open(QString());
        ASSERT_EQ(boxes.count(), 1);
        const QString told = boxes.last().text;
        EXPECT_TRUE(told.contains(QStringLiteral("已损坏"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("恢复备份"))) << told.toStdString();
        EXPECT_EQ(told.contains(QDir::toNativeSeparators(backups)), c.remembered) << told.toStdString();
        EXPECT_TRUE(app.startedWindow());
        if (app.loginWindow() && pb::IsValid(app.loginWindow()))
            pb::Close(app.loginWindow());
        app.close();
        gbconnect = false;
    }
}

// A read of the start's check of the ledger that fails or comes back wrong
// once is no damage: the ledger is checked once more, and the program starts
// without a word. A ledger the check cannot read through is told as such,
// with its path, never as damaged, and the program starts.
TEST_F(Startup, AReadErrorOfTheStartsCheckIsNoDamage)
{
    using tallyra::test::SqliteFaults;
    const struct {
        const char *name;
        SqliteFaults::Fault fault;
        int failures;
        bool told; // the start says the ledger could not be checked
    } cases[] = {
        {"a read fails once", SqliteFaults::Fault::ReadError, 1, false},
        {"a read comes back wrong once", SqliteFaults::Fault::Garbage, 1, false},
        {"every read fails", SqliteFaults::Fault::ReadError, 1000000, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(shop.ledgerPath());
        ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
        ASSERT_TRUE(addSales(shop.ledgerPath(), 1, 3000));
        const QByteArray before = fileBytes(shop.ledgerPath());
        {
            SqliteFaults faults;
            setStartStepHookForTesting([&](const QString &step) {
                if (step == u"file checked")
                    faults.failReads(shop.ledgerPath(), c.fault, c.failures);
            });
            struct Unhook {
                ~Unhook() { setStartStepHookForTesting({}); }
            } unhook;
            pb::ScopedMessageBoxAnswers boxes;
            app.open(QString());
            EXPECT_LT(faults.failuresLeft(), c.failures);
            faults.failReads(shop.ledgerPath(), c.fault, 0);
            if (!c.told) {
                EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
            } else {
                // Then the login's own read fails too, and says so.
                ASSERT_GE(boxes.count(), 1);
                const QString told = boxes.shown().at(0).text;
                EXPECT_TRUE(told.contains(QStringLiteral("未能查明它是否完好"))) << told.toStdString();
                EXPECT_TRUE(told.contains(QDir::toNativeSeparators(shop.ledgerPath()))) << told.toStdString();
            }
            for (const auto &box : boxes.shown())
                for (const char *words : {"损坏", "恢复", "malformed"})
                    EXPECT_FALSE(box.text.contains(QString::fromUtf8(words)))
                        << words << " in " << box.text.toStdString();
            EXPECT_TRUE(app.startedWindow());
            // The program's connection goes before the layer under it.
            if (app.loginWindow() && pb::IsValid(app.loginWindow()))
                pb::Close(app.loginWindow());
            app.close();
            gbconnect = false;
        }
        EXPECT_EQ(fileBytes(shop.ledgerPath()), before);
    }
}

// A start under another program's hold says so in the start's own words:
// the program cannot start, and is started again once the other program is
// closed.
void expectToldHeldAtStart(const pb::MessageBoxRequest &told)
{
    EXPECT_EQ(told.icon, pb::Icon::Information);
    for (const char *words :
         {"占用（锁定）", "程序不能启动", "请关闭正在使用帐本的其他程序后重新启动本程序。"})
        EXPECT_TRUE(told.text.contains(QString::fromUtf8(words)))
            << words << " in " << told.text.toStdString();
    for (const char *words : {"后再试", "本次没有保存", "损坏"})
        EXPECT_FALSE(told.text.contains(QString::fromUtf8(words)))
            << words << " in " << told.text.toStdString();
}

// Another program that holds the ledger for a moment is waited for: the
// start goes on once it lets go (here as soon as the start begins to wait).
TEST_F(Startup, AStartWaitsForAHoldThatEndsWithinTheWait)
{
    ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
    tallyra::test::SqliteFaults faults;
    auto hold = std::make_unique<pb::HeldDatabase>(shop.ledgerPath(), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(hold->held());
    int waits = 0;
    faults.onSleep([&] {
        ++waits;
        hold.reset();
    });
    {
        pb::ScopedMessageBoxAnswers boxes;
        app.open(QString());
        EXPECT_GT(waits, 0) << "the start did not wait for the hold";
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        EXPECT_TRUE(app.startedWindow());
    }
    // The program's connection goes before the layer under it.
    if (app.loginWindow() && pb::IsValid(app.loginWindow()))
        pb::Close(app.loginWindow());
    app.close();
    gbconnect = false;
}

// A hold that the integrity check meets, after the file's first check went
// through, is a hold: told as one, the program does not start, and the ledger
// is left as it is; it is no damage.
TEST_F(Startup, AHoldMetByTheIntegrityCheckIsToldAsAHold)
{
    ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
    const QByteArray before = fileBytes(shop.ledgerPath());
    std::unique_ptr<pb::HeldDatabase> hold;
    setStartStepHookForTesting([&](const QString &step) {
        if (step == u"file checked")
            hold = std::make_unique<pb::HeldDatabase>(shop.ledgerPath(), "BEGIN EXCLUSIVE");
    });
    struct Unhook {
        ~Unhook() { setStartStepHookForTesting({}); }
    } unhook;
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    ASSERT_TRUE(hold && hold->held());
    EXPECT_FALSE(app.startedWindow());
    EXPECT_EQ(app.exitCode(), 1);
    ASSERT_EQ(boxes.count(), 1);
    expectToldHeldAtStart(boxes.last());
    EXPECT_EQ(fileBytes(shop.ledgerPath()), before);
}

// A ledger cut short is the program's ledger, damaged: told so with its path
// and the way to put the last backup in its place (naming the folder the
// last backup went to, when there was one), never as a file that is not the
// program's; the file is left as it is.
TEST_F(Startup, ALedgerCutShortIsToldAsDamagedWithTheWayToTheLastBackup)
{
    const QString backups = QDir(shop.path()).filePath(QStringLiteral("备份"));
    ASSERT_TRUE(QDir().mkpath(backups));
    for (const bool remembered : {false, true}) {
        SCOPED_TRACE(remembered ? "a backup folder remembered" : "no backup folder remembered");
        QFile::remove(shop.ledgerPath());
        ASSERT_TRUE(createLedgerFile(shop.ledgerPath()));
        ASSERT_TRUE(addSales(shop.ledgerPath(), 1, 5000));
        ASSERT_TRUE(QFile::resize(shop.ledgerPath(), 300000));
        if (remembered)
            rememberBackupFolder(backups);
        const QByteArray before = fileBytes(shop.ledgerPath());
        pb::ScopedMessageBoxAnswers boxes;
        app.open(QString());
        ASSERT_EQ(boxes.count(), 1);
        const QString told = boxes.last().text;
        EXPECT_EQ(boxes.last().icon, pb::Icon::Information);
        EXPECT_TRUE(told.contains(QStringLiteral("已损坏"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("不是本软件"))) << told.toStdString();
        EXPECT_TRUE(told.contains(QDir::toNativeSeparators(shop.ledgerPath()))) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("最近的备份文件"))) << told.toStdString();
        EXPECT_EQ(told.contains(QDir::toNativeSeparators(backups)), remembered) << told.toStdString();
        EXPECT_FALSE(app.startedWindow());
        EXPECT_EQ(app.exitCode(), 1);
        EXPECT_EQ(fileBytes(shop.ledgerPath()), before);
        resetHaltForTesting();
    }
}

TEST_F(Startup, FailedStartsRunToANonZeroExitCode)
{
    QDir().mkpath(QStringLiteral("dat"));
    QFile f(shop.ledgerPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SQLite format 3 but not really");
    f.close();
    pb::ScopedMessageBoxAnswers boxes;
    tallyra::test::Deadline bound("the failed start to end the program", [&] { app.halt(); });
    EXPECT_EQ(app.run(), 1);
    EXPECT_EQ(boxes.count(), 1);
}

TEST_F(Startup, RegistrationFailureEndsWithItsMessage)
{
    QFile blocker(QDir(home.path()).filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("ODBCINI", QDir(home.path()).filePath(QStringLiteral("blocker/odbc.ini")).toLocal8Bit());
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_FALSE(app.startedWindow());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("注册数据失败，请与软件供应商联系！"));
    EXPECT_EQ(boxes.last().icon, pb::Icon::Information);
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_FALSE(QFile::exists(shop.ledgerPath()));
}

TEST_F(Startup, InitFailuresStopTheProgram)
{
    struct Case {
        ExternalFunctionMaker maker;
        QString message;
    };
    const Case cases[] = {
        {[](const QString &) { return std::unique_ptr<u_external_function>(); }, "不能建立应用程序扩展环境!"},
        // The ancestor class does not fit the platform variable.
        {[](const QString &) { return std::make_unique<u_external_function>(); },
         "不能建立应用程序扩展环境!"},
        {[](const QString &) { return std::make_unique<FixedDirectory>(QString()); }, "无法取得当前路径!"},
    };
    for (const Case &c : cases) {
        resetHaltForTesting();
        halts = 0;
        setExternalFunctionMaker(c.maker);
        pb::ScopedMessageBoxAnswers boxes;
        app.open(QString());
        EXPECT_EQ(halts, 1);
        EXPECT_FALSE(app.startedWindow());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
        EXPECT_EQ(boxes.last().text, c.message);
        EXPECT_EQ(boxes.last().icon, pb::Icon::Information);
        EXPECT_EQ(app.exitCode(), 1);
        EXPECT_FALSE(QFile::exists(shop.ledgerPath()));
    }
}

TEST_F(Startup, WorkingDirectoryGetsOneTrailingSeparator)
{
    const struct {
        QString reported;
        QString expected;
    } cases[] = {{"/", "/"}, {"/srv/shop", "/srv/shop/"}, {"  /srv/shop  ", "/srv/shop/"}};
    for (const auto &c : cases) {
        const QString dir = c.reported;
        setExternalFunctionMaker([dir](const QString &) { return std::make_unique<FixedDirectory>(dir); });
        EXPECT_EQ(f_init(QStringLiteral("tallyra_wd_test")), 1);
        EXPECT_EQ(gscurdir, c.expected);
    }
    EXPECT_EQ(halts, 0);
}

#ifdef TALLYRA_PROGRAM
// Starts the real program in the shop folder and waits until it has done all
// its start-up writes: it holds the single-instance lock, has created the ledger
// (only after taking the lock) and, at its login, has stored the connect password.
// A test that writes the registry earlier could have its write lost when the
// first copy saves the registry file it had read before.
class RunningCopy : public Startup
{
protected:
    void SetUp() override
    {
        Startup::SetUp();
        const QString registryDir = QFileInfo(pb::registryFilePath()).absolutePath();
        ASSERT_TRUE(QDir().mkpath(registryDir));
        QFileSystemWatcher watcher({shop.path(), registryDir});
        auto started = [&] {
            QString password;
            return QFileInfo::exists(shop.ledgerPath()) &&
                   pb::RegistryGet(connectPasswordKey(), QStringLiteral("ConnectPassword"), password) == 1;
        };
        // Looked at as the folders change, not on every turn of the wait.
        bool up = false;
        auto check = [&] {
            if (QFileInfo::exists(QStringLiteral("dat")) &&
                !watcher.directories().contains(shop.path() + "/dat"))
                watcher.addPath(shop.path() + "/dat");
            up = started();
        };
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, check);
        child.setWorkingDirectory(shop.path());
        child.start(QStringLiteral(TALLYRA_PROGRAM), {});
        ASSERT_TRUE(waitForStart(child, "the program"));
        check();
        const ::testing::AssertionResult waited =
            waitFor([&] { return up || child.state() == QProcess::NotRunning; },
                    "the program to take its lock, create the ledger and store the connect password");
        ASSERT_TRUE(started()) << waited.message() << child.readAllStandardError().toStdString();
        ASSERT_EQ(child.state(), QProcess::Running);
    }
    void TearDown() override
    {
        child.kill();
        EXPECT_TRUE(waitForExit(child, "the killed program to end"));
        Startup::TearDown();
    }
    QProcess child;
};

TEST_F(RunningCopy, SecondCopyTellsTheUserAndTouchesNothing)
{
    ASSERT_EQ(pb::RegistrySet(kLdb, QStringLiteral("Content Type"), QStringLiteral("x")), 1);
    const QByteArray ini = fileBytes(pb::odbcini::userIniPath());
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_FALSE(app.startedWindow());
    EXPECT_EQ(w_login::instance(), nullptr);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Quenmar店铺帐本软件已经运行! 请按 Alt+Tab 键  \r\n"
                                                "切换至\"Quenmar店铺帐本软件\" !"));
    QString v;
    EXPECT_EQ(pb::RegistryGet(kLdb, QStringLiteral("Content Type"), v), 1); // not deleted
    EXPECT_EQ(fileBytes(pb::odbcini::userIniPath()), ini);
}

TEST_F(RunningCopy, SecondCopyBringsTheTitledWindowForward)
{
    pb::Window mainLike;
    mainLike.setTitle(QStringLiteral("Quenmar店铺帐本软件"));
    ASSERT_EQ(pb::Open(&mainLike), 1);
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_FALSE(app.startedWindow());
    EXPECT_EQ(boxes.count(), 0);
    pb::Close(&mainLike);
}
#endif

} // namespace
