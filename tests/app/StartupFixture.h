#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "app/f_init.h"
#include "app/globals.h"
#include "app/tallyra.h"
#include "app/test_seams.h"
#include "app/u_external_function_win32.h"
#include "app/w_login.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/app/AppFixture.h"
#include "tests/support/TempHome.h"

// The start of the program on a shop folder of the test's own: the fixture
// and what the tests of the start do to a ledger file beforehand.
namespace tallyra::test
{

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs SQL straight on a database file; false with the reason printed.
inline bool execOn(const QString &path, const char *sql)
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

// Another program in the middle of a save for as long as it lives: a child
// process begins a transaction on the ledger, runs `sql` with a page cache of
// `cachePages` pages (too small to hold the work, so changed pages go into
// the file itself, its journal beside it) and holds the ledger locked,
// neither committing nor rolling back; at the end it is killed, as a program
// that dies in the middle of a save, leaving its journal behind. held() says
// whether its transaction is open. It never outlives a minute.
class SaveUnderWay
{
public:
    SaveUnderWay(const QString &path, const char *sql, int cachePages = 2)
    {
        int ready[2] = {-1, -1};
        if (::pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::alarm(60);
            sqlite3 *db = nullptr;
            sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            const QByteArray cache = "PRAGMA cache_size = " + QByteArray::number(cachePages);
            sqlite3_exec(db, cache.constData(), nullptr, nullptr, nullptr);
            sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
            // A statement that fails (a row already there) leaves what it
            // wrote before it, and the transaction open.
            sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            const char done = sqlite3_get_autocommit(db) == 0 ? 1 : 0;
            if (::write(ready[1], &done, 1) != 1)
                _exit(1);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char done = 0;
        held_ = pid_ > 0 && ::read(ready[0], &done, 1) == 1 && done == 1;
        ::close(ready[0]);
    }
    ~SaveUnderWay()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    SaveUnderWay(const SaveUnderWay &) = delete;
    SaveUnderWay &operator=(const SaveUnderWay &) = delete;

    bool held() const { return held_; }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

// A save cut short: killed before it commits, leaving its journal behind.
inline void killedInTheMiddleOfASave(const QString &path, const char *sql, int cachePages = 2)
{
    const SaveUnderWay save(path, sql, cachePages);
    ASSERT_TRUE(save.held());
}

inline void killedInTheMiddleOfASave(const QString &path)
{
    killedInTheMiddleOfASave(
        path, "UPDATE Sale SET Comments = 'changed';"
              "WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
              "INSERT INTO Sale (ID, PName, Comments) SELECT i, 1, printf('%0200d', i) FROM n");
}

// Sales `from` to `to` with a comment of 80 characters each, committed.
inline bool addSales(const QString &path, int from, int to)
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
inline QString salesOf(const QString &path)
{
    return queryLedger(path, QStringLiteral("SELECT Count(*), Min(ID), Max(ID), "
                                            "Sum(Comments = printf('%080d', ID)) FROM Sale"))
        .value(0);
}

// The files beside the ledger whose names begin with `prefix`.
inline QStringList filesStartingWith(const QString &ledger, const QString &prefix)
{
    QDir dat(QFileInfo(ledger).absolutePath());
    return dat.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden);
}

// A start under another program's hold says so in the start's own words:
// the program cannot start, and is started again once the other program is
// closed.
inline void expectToldHeldAtStart(const pb::MessageBoxRequest &told)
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

// The application object on a private HOME and a shop folder of its own,
// made the current folder; a stop of the program at once is counted, not made.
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
        closeApp();
        setExternalFunctionMaker({});
        setHaltHandler({});
        resetHaltForTesting();
        guextfunset.reset();
        gapp = nullptr;
        forgetTheStartFolder();
    }

    // Closes the login and the program's connection, as the end of a test does.
    void closeApp()
    {
        if (app.loginWindow() && pb::IsValid(app.loginWindow()))
            pb::Close(app.loginWindow());
        app.close();
        gbconnect = false;
    }

    TempHome home;
    ShopFolder shop;
    appobject::tallyra app;
    int halts = 0;
};

// Opens `app`, whose start must be refused with exit code 1 and one message
// of start-up: that message's text ("" when none came).
inline QString refusedStartMessage(appobject::tallyra &app)
{
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_FALSE(app.startedWindow());
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_EQ(boxes.count(), 1);
    if (boxes.count() == 0)
        return {};
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    return boxes.last().text;
}

// Starts a copy of the program on the shop folder and closes it again; true
// when it came as far as its login.
inline bool startedAndClosed()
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

} // namespace tallyra::test
