#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>

#include <sqlite3.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "admin/data_maintenance.h"
#include "admin/test_seams.h"
#include "app/f_init.h"
#include "app/gf_ledger_still_there.h"
#include "app/gfpassexpress.h"
#include "app/ledger_intact.h"
#include "app/ledger_road.h"
#include "app/ledger_schema.h"
#include "app/password_hash.h"
#include "app/tallyra.h"
#include "app/test_seams.h"
#include "app/u_external_function_win32.h"
#include "app/w_login.h"
#include "platform/db/held/HeldDatabase.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Window.h"
#include "tests/admin/AdminTest.h"
#include "tests/support/LockWaits.h"
#include "tests/support/SqliteFaults.h"
#include "tests/support/Wait.h"
#include "tests/support/WriteErrors.h"

// The ledger of a shop with a few rows in every table, sqlca connected, and
// what the tests of data initialisation, backup and restore do to files.
namespace tallyra::test
{

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The page size a database file's header gives.
inline qsizetype pageSizeOf(const QByteArray &bytes)
{
    const int v = (quint8(bytes.at(16)) << 8) | quint8(bytes.at(17));
    return v == 1 ? 65536 : v;
}

// Pages 10 to 30 of a database file overwritten with random bytes.
inline void garblePages10To30(QByteArray &bytes)
{
    const qsizetype page = pageSizeOf(bytes);
    ASSERT_GE(bytes.size(), 30 * page);
    QRandomGenerator random(29);
    for (qsizetype i = 9 * page; i < 30 * page; ++i)
        bytes[i] = char(random.bounded(256));
}

// The files in `folder`, hidden ones included, sorted.
inline QStringList filesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

// Another program at work on a database file: the sqlite3 shell runs `sql`
// on it and holds the transaction open until release() (or the end).
class OtherProgram
{
public:
    OtherProgram(const QString &path, const QString &sql)
    {
        shell_.start(QStringLiteral("sqlite3"), {path});
        const ::testing::AssertionResult started = waitForStart(shell_, "the sqlite3 shell");
        if (!started) {
            ADD_FAILURE() << started.message();
            return;
        }
        shell_.write((sql + QStringLiteral(";\nSELECT 'held';\n")).toUtf8());
        QByteArray out;
        const ::testing::AssertionResult answered = waitFor(
            [&] {
                out += shell_.readAllStandardOutput();
                return out.contains("held") || shell_.state() == QProcess::NotRunning;
            },
            "the sqlite3 shell to run " + sql.toStdString());
        if (!answered)
            ADD_FAILURE() << answered.message();
        holding_ = out.contains("held");
    }
    ~OtherProgram() { release(); }
    bool holding() const { return holding_; }
    // Rolls the transaction back and ends the program.
    void release()
    {
        if (shell_.state() == QProcess::NotRunning)
            return;
        shell_.write("ROLLBACK;\n.quit\n");
        shell_.closeWriteChannel();
        EXPECT_TRUE(waitForExit(shell_, "the sqlite3 shell to roll back and quit"));
    }

private:
    QProcess shell_;
    bool holding_ = false;
};

// File format bytes 18 and 19 of a database file: 1 1 in rollback-journal
// mode, 2 2 in WAL mode.
inline QByteArray journalModeBytes(const QString &path)
{
    return fileBytes(path).mid(18, 2);
}
inline const QByteArray kRollbackJournal("\x01\x01", 2);

// Every file of a folder with its bytes.
inline QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    QMap<QString, QByteArray> all;
    for (const QString &name : filesIn(folder))
        all.insert(name, fileBytes(QDir(folder).filePath(name)));
    return all;
}

// Access rights as the owner, group and others see them.
inline QFileDevice::Permissions rightsOf(const QString &path)
{
    const QFileDevice::Permissions all =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
        QFileDevice::ExeOther;
    return QFile::permissions(path) & all;
}
inline const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Runs `work` in a child process that is killed at the `nth` time it comes
// to the named step of a backup or restore, as a power cut or a kill would
// stop the program there.
inline void killedAtStep(const QString &step, const std::function<void()> &work, int nth = 1)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        admin::setMaintenanceStepHookForTesting([step, nth, seen = 0](const QString &at) mutable {
            if (at == step && ++seen == nth)
                std::raise(SIGKILL);
        });
        work();
        _exit(0); // the step never came
    }
    int status = 0;
    ASSERT_TRUE(waitForChild(pid, status, "the work to be killed at " + step.toStdString()));
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the work ended before " << step.toStdString();
}

// While alive, runs `asked` once, when the first question (a Yes/No box) is
// shown and before it is answered, as a user could change files meanwhile.
class WhileAsked
{
public:
    explicit WhileAsked(std::function<void()> asked)
        : asked_(std::move(asked)), previous_(pb::messageBoxHandler())
    {
        pb::setMessageBoxHandler([this](const pb::MessageBoxRequest &r) {
            if (asked_ && r.buttons == pb::Buttons::YesNo)
                std::exchange(asked_, {})();
            return previous_(r);
        });
    }
    ~WhileAsked() { pb::setMessageBoxHandler(std::move(previous_)); }
    WhileAsked(const WhileAsked &) = delete;
    WhileAsked &operator=(const WhileAsked &) = delete;

private:
    std::function<void()> asked_;
    pb::MessageBoxHandler previous_;
};

// What a start of the program on the shop folder showed, and whether it came
// as far as its login.
struct StartSeen {
    bool started = false;
    QStringList told;
};

// Starts the program on the shop folder, as the next start (or another copy of
// the program) does, and closes it again. The test's own connection is closed
// first; a stop of the program is counted, not made.
inline StartSeen startTheProgram()
{
    disconnectSqlca();
    resetHaltForTesting();
    setHaltHandler([] {});
    forgetTheStartFolder();
    StartSeen seen;
    {
        pb::ScopedMessageBoxAnswers boxes;
        appobject::tallyra copy;
        copy.open(QString());
        seen.started = copy.startedWindow();
        if (copy.loginWindow() && pb::IsValid(copy.loginWindow()))
            pb::Close(copy.loginWindow());
        copy.close();
        seen.told = texts(boxes);
    }
    guextfunset.reset();
    gapp = nullptr;
    setHaltHandler({});
    resetHaltForTesting();
    forgetTheStartFolder();
    return seen;
}

// A restore of a backup (恢复备份, confirmed) in a process of its own, another
// copy of the program at work: it stops at the first `step` of its work until
// goOn(), so the test can act meanwhile. The test's own connection is closed
// first.
class RestoreAtWork
{
public:
    RestoreAtWork(const QString &backup, const QString &step)
    {
        disconnectSqlca();
        if (::pipe(arrived_) != 0 || ::pipe(goOn_) != 0 || ::pipe(told_) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        pid_ = fork();
        if (pid_ < 0) {
            ADD_FAILURE() << "no fork";
            return;
        }
        if (pid_ == 0) {
            admin::setMaintenanceStepHookForTesting([this, step, seen = false](const QString &at) mutable {
                if (at != step || std::exchange(seen, true))
                    return;
                char c = 1;
                ::write(arrived_[1], &c, 1);
                ::read(goOn_[0], &c, 1);
            });
            pb::ScopedFileDialogAnswers dialogs({{1, backup}});
            pb::ScopedMessageBoxAnswers boxes({1});
            const int done = admin::restoreData();
            const QByteArray text = boxes.last().text.toUtf8();
            ::write(told_[1], text.constData(), size_t(text.size()));
            _exit(done == 1 ? 0 : 1);
        }
        ::close(arrived_[1]);
        ::close(goOn_[0]);
        ::close(told_[1]);
        char c = 0;
        // It never came there when it ends first.
        reached_ = ::read(arrived_[0], &c, 1) == 1;
    }
    ~RestoreAtWork()
    {
        if (pid_ > 0 && !finished_)
            goOn();
    }
    RestoreAtWork(const RestoreAtWork &) = delete;
    RestoreAtWork &operator=(const RestoreAtWork &) = delete;

    bool reached() const { return reached_; }
    // Lets it go on to its end: its last message; `done` receives whether it
    // restored.
    QString goOn(bool *done = nullptr)
    {
        finished_ = true;
        char c = 1;
        // A process that ended already reads nothing any more.
        if (reached_ && ::write(goOn_[1], &c, 1) != 1)
            ADD_FAILURE() << "the restore could not be let go on";
        ::close(goOn_[1]);
        QByteArray text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(told_[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, n);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(arrived_[0]);
        ::close(told_[0]);
        if (done)
            *done = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        return QString::fromUtf8(text);
    }

private:
    pid_t pid_ = -1;
    int arrived_[2] = {-1, -1};
    int goOn_[2] = {-1, -1};
    int told_[2] = {-1, -1};
    bool reached_ = false;
    bool finished_ = false;
};

class MaintenanceTest : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        execLedger(QStringLiteral(
            "INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (100, 'pname', 1, '苹果');"
            "INSERT INTO Client (ID, Username) VALUES (1, 100);"
            "INSERT INTO Purchase (ID, PName) VALUES (1, 100);"
            "INSERT INTO Sale (ID, PName, Status) VALUES (1, 100, '74');"
            "INSERT INTO staging (saleid, payamount) VALUES (1, 5);"
            "INSERT INTO RecentItem (pID) VALUES (100);"
            "INSERT INTO Operators (ID, OpName) VALUES (5, '收银员');"
            "INSERT INTO Purview (OperID, FuncId, Flag) VALUES (5, 1, 1), (5, 7, 1)"));
    }
    QString count(const char *table) const
    {
        return one(QStringLiteral("SELECT Count(*) FROM %1").arg(QString::fromLatin1(table)));
    }
    // A sale added through the program's connection and committed.
    void addSale(int id)
    {
        ASSERT_EQ(pb::sqlca().Execute(QStringLiteral("INSERT INTO Sale (ID, PName) VALUES (?, 100)"), {id}),
                  0);
        ASSERT_EQ(pb::sqlca().Commit(), 0);
    }
    QString saleIds() const { return saleIdsIn(ledger()); }
    static QString saleIdsIn(const QString &path) { return tallyra::test::saleIdsOf(path); }
    // True when the file is a whole ledger; the reason is printed otherwise.
    static bool whole(const QString &path)
    {
        const pb::FileCheckResult found = checkLedgerIntact(path);
        if (found.outcome == pb::FileCheck::Whole)
            return true;
        ADD_FAILURE() << path.toStdString() << ": " << found.detail.toStdString();
        return false;
    }
    // The connection works on the file at the ledger's path.
    QString saleIdsThroughSqlca()
    {
        QStringList ids;
        auto cur = pb::sqlca().Declare(QStringLiteral("SELECT ID FROM Sale ORDER BY ID"));
        if (!cur)
            return QStringLiteral("<no cursor>");
        QList<pb::Value> row;
        while (cur->Fetch(row))
            ids << QString::number(row.first().toLong());
        pb::sqlca().Rollback();
        return ids.join(u',');
    }
    // Sales 2 to 3000, each with its amount and a comment: a ledger of some
    // dozens of pages.
    void addManySales()
    {
        execLedger(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                           "INSERT INTO Sale (ID, PName, Amount, Comments) "
                           "SELECT i, 100, i, '第' || i || '单的备注' FROM n"));
    }
    QString backupPath(const QString &name = QStringLiteral("b.wbp")) const
    {
        return QDir(shop->path()).filePath(name);
    }
    // A backup "good.wbp" of a ledger of many sales in small pages: the
    // ledger's list of tables spans pages past the first ones, and a copy or
    // a check of either file reads many pages.
    QString smallPagedBackup()
    {
        addManySales();
        execLedger(QStringLiteral("PRAGMA page_size = 1024; VACUUM"));
        const QString good = backupPath(QStringLiteral("good.wbp"));
        QString error;
        EXPECT_TRUE(admin::backupLedger(ledger(), good, &error)) << error.toStdString();
        return good;
    }
    // 恢复备份 of the file at `path`, confirmed.
    static int restoreFrom(const QString &path)
    {
        pb::ScopedFileDialogAnswers dialogs({{1, path}});
        return admin::restoreData();
    }
};

} // namespace tallyra::test
