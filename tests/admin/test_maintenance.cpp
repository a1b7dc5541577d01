// Data initialisation, backup and restore of the ledger.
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
#include "app/gf_ledger_still_there.h"
#include "app/gfpassexpress.h"
#include "app/ledger_intact.h"
#include "app/ledger_road.h"
#include "app/ledger_schema.h"
#include "app/password_hash.h"
#include "platform/db/held/HeldDatabase.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/TestSeams.h"
#include "tests/admin/AdminTest.h"
#include "tests/support/LockWaits.h"
#include "tests/support/SqliteFaults.h"
#include "tests/support/Wait.h"
#include "tests/support/WriteErrors.h"

namespace
{

using tallyra::test::AdminTest;
using tallyra::test::texts;
using tallyra::test::waitFor;
using tallyra::test::waitForExit;
using tallyra::test::waitForStart;

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The page size a database file's header gives.
qsizetype pageSizeOf(const QByteArray &bytes)
{
    const int v = (quint8(bytes.at(16)) << 8) | quint8(bytes.at(17));
    return v == 1 ? 65536 : v;
}

// Pages 10 to 30 of a database file overwritten with random bytes.
void garblePages10To30(QByteArray &bytes)
{
    const qsizetype page = pageSizeOf(bytes);
    ASSERT_GE(bytes.size(), 30 * page);
    QRandomGenerator random(29);
    for (qsizetype i = 9 * page; i < 30 * page; ++i)
        bytes[i] = char(random.bounded(256));
}

// The files in `folder`, hidden ones included, sorted.
QStringList filesIn(const QString &folder)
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
QByteArray journalModeBytes(const QString &path)
{
    return fileBytes(path).mid(18, 2);
}
const QByteArray kRollbackJournal("\x01\x01", 2);

// Every file of a folder with its bytes.
QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    QMap<QString, QByteArray> all;
    for (const QString &name : filesIn(folder))
        all.insert(name, fileBytes(QDir(folder).filePath(name)));
    return all;
}

// Access rights as the owner, group and others see them.
QFileDevice::Permissions rightsOf(const QString &path)
{
    const QFileDevice::Permissions all =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
        QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther |
        QFileDevice::ExeOther;
    return QFile::permissions(path) & all;
}
const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Runs `work` in a child process that is killed at the `nth` time it comes
// to the named step of a backup or restore, as a power cut or a kill would
// stop the program there.
void killedAtStep(const QString &step, const std::function<void()> &work, int nth = 1)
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
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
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
    static QString saleIdsIn(const QString &path)
    {
        return tallyra::test::queryLedger(path, QStringLiteral("SELECT ID FROM Sale ORDER BY ID")).join(u',');
    }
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

TEST_F(MaintenanceTest, BackupNameIsTheAppNameAndTheDate)
{
    EXPECT_EQ(admin::defaultBackupName(QDate(2024, 3, 5)), QStringLiteral("tallyra2024-03-05.wbp"));
    EXPECT_EQ(admin::defaultBackupName(QDate(2025, 12, 31)), QStringLiteral("tallyra2025-12-31.wbp"));
}

TEST_F(MaintenanceTest, InitialisationEmptiesTheBusinessTablesAndKeepsTheFixedRows)
{
    const QStringList config = rows(QStringLiteral("SELECT * FROM Config ORDER BY F_Key"));
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(admin::initData(), 1);
    EXPECT_EQ(texts(boxes), (QStringList{QStringLiteral("数据初始化，将把所有业务数据清除，是否继续？"),
                                         QStringLiteral("数据初始化完成,请重新登录软件!")}));
    EXPECT_EQ(boxes.shown().first().icon, pb::Icon::Exclamation);
    EXPECT_EQ(boxes.shown().first().buttons, pb::Buttons::YesNo);
    for (const char *t : {"Client", "Purchase", "Sale", "staging", "RecentItem"})
        EXPECT_EQ(count(t), QStringLiteral("0")) << t;
    EXPECT_EQ(rows(QStringLiteral("SELECT OpName FROM Operators ORDER BY ID")),
              (QStringList{"Admin", "全部"}));
    // The order states and "全部" stay, so sales and the query forms still work.
    EXPECT_EQ(rows(QStringLiteral("SELECT ID FROM DictDetail ORDER BY ID")),
              (QStringList{"1", "74", "75", "76"}));
    // The rights of the deleted operator go; Admin's stay.
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Purview WHERE OperID = 5")), QStringLiteral("0"));
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Purview WHERE OperID = 1")), QStringLiteral("8"));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM Config ORDER BY F_Key")), config);
    // A new sale can be entered right after.
    addSale(1);
    EXPECT_EQ(saleIds(), QStringLiteral("1"));
}

TEST_F(MaintenanceTest, InitialisationDeclinedOrFailingChangesNothing)
{
    const QString before = saleIds() + count("Client") + count("Operators") + count("DictDetail");
    {
        pb::ScopedMessageBoxAnswers boxes({2});
        EXPECT_EQ(admin::initData(), 0);
        EXPECT_EQ(boxes.count(), 1);
    }
    // The sixth table refuses: the five deletes before it are taken back.
    refuse(QStringLiteral("keep_sales"), QStringLiteral("DELETE ON Sale"));
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(admin::initData(), -1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("数据初始化失败 !\n")));
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("拒绝写入")));
    EXPECT_EQ(saleIds() + count("Client") + count("Operators") + count("DictDetail"), before);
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

// What stands where a backup is to be written, or where the file to restore
// was chosen, is named with what was found there: a folder the program may
// not write into, one that is not there (also one removed while the question
// whether to replace the file is open), a folder where a file was expected
// (also one put in the place of the chosen file while the question is
// open). The message says that nothing was written and what to do, and
// nothing is written: no backup, no copy beside it, the ledger as it was.
TEST_F(MaintenanceTest, WhatStandsWhereABackupOrARestoreGoesIsNamed)
{
    const QString shopFolder = shop->path();
    auto folder = [&](const char *name) { return QDir(shopFolder).filePath(QString::fromUtf8(name)); };
    auto native = [](const QString &path) { return QDir::toNativeSeparators(path); };
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(QStringLiteral("good.wbp")), &error))
        << error.toStdString();
    const struct {
        const char *name;
        std::function<QString()> prepare; // the path the user chooses
        std::function<void()> whileAsked; // the user's doing while the question is open
        bool restore;
        QString says;         // the message begins so
        QStringList alsoSays; // and holds these words besides
    } cases[] = {
        {"a backup into a read-only folder",
         [&] {
             QDir().mkpath(folder("只读"));
             QFile::setPermissions(folder("只读"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             return folder("只读") + QStringLiteral("/b.wbp");
         },
         {},
         false,
         QStringLiteral("备份失败\n文件夹 %1 是只读的（不允许写入），无法在其中写出备份文件 b.wbp，"
                        "本次没有写出备份。\n请修改该文件夹的权限（让它可以写入），或另选一个文件夹后再试。")
             .arg(native(folder("只读"))),
         {}},
        {"a backup into a folder that is not there",
         [&] { return folder("不在/b.wbp"); },
         {},
         false,
         QStringLiteral("备份失败\n文件夹 %1 不存在（已被删除或移走），无法在其中写出备份文件 b.wbp，"
                        "本次没有写出备份。\n请另选一个文件夹后再试。")
             .arg(native(folder("不在"))),
         {}},
        {"a backup over a file whose folder is removed while the user is asked",
         [&] {
             QDir().mkpath(folder("拔出的U盘"));
             writeBytes(folder("拔出的U盘/b.wbp"), "an older backup");
             return folder("拔出的U盘/b.wbp");
         },
         [&] { QDir(folder("拔出的U盘")).removeRecursively(); },
         false,
         QStringLiteral("备份失败\n文件夹 %1 不存在（已被删除或移走）").arg(native(folder("拔出的U盘"))),
         {QStringLiteral("本次没有写出备份。")}},
        {"a backup onto a folder",
         [&] {
             QDir().mkpath(folder("备份.wbp"));
             return folder("备份.wbp");
         },
         {},
         false,
         QStringLiteral("备份失败\n所选的 %1 是一个文件夹，不能写成备份文件，本次没有写出备份。\n"
                        "请另选一个文件名后再试。")
             .arg(native(folder("备份.wbp"))),
         {}},
        {"a restore of a folder",
         [&] {
             QDir().mkpath(folder("旧备份.wbp"));
             return folder("旧备份.wbp");
         },
         {},
         true,
         QStringLiteral(
             "恢复失败\n所选的 %1 是一个文件夹，不是备份文件，本次没有恢复任何数据，帐本保持原样。\n"
             "请选择一个备份文件（扩展名 .wbp）后再试。")
             .arg(native(folder("旧备份.wbp"))),
         {}},
        {"a restore of a file a folder takes the place of while the user is asked",
         [&] {
             QFile::copy(backupPath(QStringLiteral("good.wbp")), folder("换掉.wbp"));
             return folder("换掉.wbp");
         },
         [&] {
             QFile::remove(folder("换掉.wbp"));
             QDir().mkpath(folder("换掉.wbp"));
         },
         true,
         QStringLiteral(
             "恢复失败\n所选的 %1 是一个文件夹，不是备份文件，本次没有恢复任何数据，帐本保持原样。")
             .arg(native(folder("换掉.wbp"))),
         {}},
    };
    addSale(2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chosen = c.prepare();
        const QByteArray live = fileBytes(ledger());
        pb::ScopedFileDialogAnswers dialogs({{1, chosen}});
        pb::ScopedMessageBoxAnswers boxes;
        const WhileAsked asked(c.whileAsked);
        EXPECT_EQ(c.restore ? admin::restoreData() : admin::backupData(), -1);
        const QString told = boxes.last().text;
        EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
        EXPECT_TRUE(told.startsWith(c.says)) << told.toStdString();
        for (const QString &words : c.alsoSays)
            EXPECT_TRUE(told.contains(words)) << words.toStdString() << " not in " << told.toStdString();
        // Nothing written: no backup, no copy under way anywhere, the ledger as it was.
        if (!c.restore) {
            EXPECT_FALSE(QFileInfo(chosen).isFile()) << "a backup was written";
        }
        for (const QString &where :
             {shopFolder, QFileInfo(chosen).absolutePath(), QFileInfo(ledger()).absolutePath()})
            for (const QString &name : filesIn(where))
                EXPECT_FALSE(name.startsWith(QStringLiteral(".backup-")) ||
                             name.startsWith(QStringLiteral(".restore-")))
                    << name.toStdString();
        EXPECT_EQ(filesIn(QFileInfo(ledger()).absolutePath()), QStringList{QStringLiteral("tallyra.wdf")});
        EXPECT_EQ(fileBytes(ledger()), live);
        EXPECT_EQ(saleIdsThroughSqlca(), QStringLiteral("1,2"));
    }
    QFile::setPermissions(folder("只读"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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

TEST_F(MaintenanceTest, RestoreRoundTrip)
{
    pb::ScopedFileDialogAnswers dialogs;
    pb::ScopedMessageBoxAnswers boxes;
    dialogs.push({1, backupPath()});
    ASSERT_EQ(admin::backupData(), 1);
    addSale(2);
    const QFileDevice::Permissions rights =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(ledger(), rights));
    ASSERT_EQ(saleIds(), QStringLiteral("1,2"));

    // The program takes the ledger's identity at login; after its own
    // restore it must not take the restored file for a stranger.
    gf_ledger_remember();
    struct Forget {
        ~Forget() { gf_ledger_forget(); }
    } forget;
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
    addSale(3);
    EXPECT_EQ(saleIds(), QStringLiteral("1,3"));
    // The ledger as it was before the restore is kept beside it.
    EXPECT_EQ(tallyra::test::queryLedger(ledger() + QStringLiteral(".bak"),
                                         QStringLiteral("SELECT ID FROM Sale ORDER BY ID")),
              (QStringList{"1", "2"}));
}

TEST_F(MaintenanceTest, RestoreRefusesWhatIsNotALedger)
{
    // A text file, an empty file, and a database without the ledger's tables.
    QFile text(backupPath(QStringLiteral("text.wbp")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database at all, just some words in a file");
    text.close();
    QFile empty(backupPath(QStringLiteral("empty.wbp")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    const QString other = backupPath(QStringLiteral("other.wbp"));
    {
        QString error;
        ASSERT_TRUE(admin::backupLedger(ledger(), other, &error));
        tallyra::test::queryLedger(other, QStringLiteral("SELECT 1")); // readable
    }
    execLedger(QStringLiteral("ATTACH '%1' AS o; DROP TABLE o.Sale; DETACH o").arg(other));
    addSale(2);
    const QString before = saleIds();

    for (const QString &path : {text.fileName(), empty.fileName(), other}) {
        SCOPED_TRACE(path.toStdString());
        pb::ScopedFileDialogAnswers dialogs({{1, path}});
        pb::ScopedMessageBoxAnswers boxes({1});
        EXPECT_EQ(admin::restoreData(), -1);
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("恢复失败\n所选文件不是本软件的帐本数据。")))
            << boxes.last().text.toStdString();
        EXPECT_EQ(saleIds(), before);
        EXPECT_TRUE(pb::sqlca().isConnected());
        EXPECT_EQ(saleIdsThroughSqlca(), before);
    }
    // The live ledger itself is no backup to restore.
    QString error;
    EXPECT_FALSE(admin::restoreLedger(ledger(), ledger(), &error));
    EXPECT_EQ(saleIds(), before);
}

// A backup cut short is incomplete whatever its length (as a copy
// interrupted on a full stick would be), one grown (by bytes or by whole
// pages) or garbled is damaged; the reason says so, and the ledger stays as it
// was.
TEST_F(MaintenanceTest, RestoreRefusesACutOrGarbledBackupAndLeavesTheLedgerAlone)
{
    addManySales();
    execLedger(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 3001 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
                       "INSERT INTO Sale (ID, PName, Amount, Comments) "
                       "SELECT i, 100, i, printf('%080d', i) FROM n"));
    const QString good = backupPath(QStringLiteral("good.wbp"));
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), good, &error)) << error.toStdString();
    ASSERT_GT(QFileInfo(good).size(), 400000);
    addSale(9000);
    const QByteArray live = fileBytes(ledger());
    const QString ids = saleIdsThroughSqlca();

    const struct {
        const char *name;
        std::function<void(QByteArray &)> damage;
    } cases[] = {
        {"cut100.wbp", [](QByteArray &b) { b.chop(100); }},
        {"cut300000.wbp", [](QByteArray &b) { b.truncate(300000); }},
        {"cut4096.wbp", [](QByteArray &b) { b.truncate(4096); }},
        {"header.wbp", [](QByteArray &b) { b.truncate(100); }},
        {"grown.wbp", [](QByteArray &b) { b.append(QByteArray(100, '\x5a')); }}, // bytes past its last page
        // Whole pages past the count its header gives, which SQLite itself never reads.
        {"grownpages.wbp", [](QByteArray &b) { b.append(b.right(2 * pageSizeOf(b))); }},
        {"garbled.wbp", [](QByteArray &b) { garblePages10To30(b); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = fileBytes(good);
        c.damage(bytes);
        const QString path = backupPath(QString::fromLatin1(c.name));
        ASSERT_TRUE(writeBytes(path, bytes));
        pb::ScopedFileDialogAnswers dialogs({{1, path}});
        pb::ScopedMessageBoxAnswers boxes({1});
        EXPECT_EQ(admin::restoreData(), -1);
        const QString told = boxes.last().text;
        EXPECT_TRUE(told.startsWith(QStringLiteral("恢复失败\n所选文件已损坏或不完整。")))
            << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("不是本软件的帐本数据"))) << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("再试"))) << told.toStdString();
        EXPECT_EQ(fileBytes(ledger()), live);
        EXPECT_TRUE(pb::sqlca().isConnected());
        EXPECT_EQ(saleIdsThroughSqlca(), ids);
        EXPECT_EQ(filesIn(QFileInfo(ledger()).absolutePath()), QStringList{QStringLiteral("tallyra.wdf")});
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

TEST_F(MaintenanceTest, ARestoreHashesEveryPasswordKeptInTheOldScrambledForm)
{
    const QString admin = scramblePassword(QStringLiteral("Admin2024"), 2);
    const QString clerk = scramblePassword(QStringLiteral("abc"), 1);
    execLedger(QStringLiteral("UPDATE Operators SET OpPassword = '%1' WHERE OpName = 'Admin';"
                              "UPDATE Operators SET OpPassword = '%2' WHERE ID = 5")
                   .arg(admin, clerk));
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error));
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

TEST_F(MaintenanceTest, RestoreDeclinedOrMissingFileDoesNothing)
{
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error));
    addSale(2);
    {
        pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
        pb::ScopedMessageBoxAnswers boxes({2});
        EXPECT_EQ(admin::restoreData(), 0);
        EXPECT_EQ(boxes.count(), 1);
    }
    {
        pb::ScopedFileDialogAnswers dialogs({{1, backupPath(QStringLiteral("gone.wbp"))}});
        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_EQ(admin::restoreData(), 0);
        EXPECT_EQ(boxes.count(), 0);
    }
    EXPECT_EQ(saleIds(), QStringLiteral("1,2"));
}

TEST_F(MaintenanceTest, ARestoreThatCannotReconnectPutsTheOldLedgerBack)
{
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error));
    addSale(2);
    // The data source can't be reached once the connection is closed.
    pb::Transaction &tr = pb::sqlca();
    const QString parm = tr.DBParm;
    tr.DBParm = QStringLiteral("ConnectString='DSN=no_such_source;UID=;PWD='");
    EXPECT_FALSE(admin::restoreLedger(backupPath(), ledger(), &error));
    EXPECT_FALSE(error.isEmpty());
    tr.DBParm = parm;
    EXPECT_EQ(saleIds(), QStringLiteral("1,2"));
    EXPECT_EQ(checkLedgerFile(ledger()), LedgerFileState::Ok);
    if (!tr.isConnected()) {
        ASSERT_EQ(tr.Connect(), 0);
    }
    EXPECT_EQ(saleIdsThroughSqlca(), QStringLiteral("1,2"));
}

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
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("恢复失败\n帐本数据文件正被另一个程序占用")))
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
        EXPECT_TRUE(told.startsWith(QStringLiteral("恢复失败\n所选文件正被另一个程序占用（锁定）")))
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

    // A good backup restored over a ledger made read-only.
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error)) << error.toStdString();
    addSale(2);
    ASSERT_TRUE(QFile::setPermissions(ledger(), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    const QByteArray before = fileBytes(ledger());
    pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
    pb::ScopedMessageBoxAnswers boxes({1});
    EXPECT_EQ(admin::restoreData(), -1);
    // The file found read-only, named.
    EXPECT_TRUE(boxes.last().text.startsWith(
        QStringLiteral("恢复失败\n帐本数据文件 %1 是只读的").arg(QDir::toNativeSeparators(ledger()))))
        << boxes.last().text.toStdString();
    EXPECT_FALSE(boxes.last().text.contains(QStringLiteral("备份文件"))) << boxes.last().text.toStdString();
    EXPECT_EQ(fileBytes(ledger()), before);
    EXPECT_EQ(saleIds(), QStringLiteral("1,2"));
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
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("备份失败\n帐本数据文件正被另一个程序占用")))
        << boxes.last().text.toStdString();
    EXPECT_FALSE(QFile::exists(backupPath()));
    other.release();
    dialogs.push({1, backupPath()});
    EXPECT_EQ(admin::backupData(), 1);
    EXPECT_TRUE(whole(backupPath()));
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

TEST_F(MaintenanceTest, ARestoreRefusesAFileInTheMiddleOfASaveAndTouchesNothingBesideIt)
{
    const QString folder = QDir(shop->path()).filePath(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString chosen = QDir(folder).filePath(QStringLiteral("chosen.wbp"));
    const struct {
        const char *name;
        const char *sql; // run by a program killed before it ends
    } cases[] = {
        {"its journal beside it",
         "PRAGMA cache_size = 2; BEGIN; UPDATE Sale SET Comments = hex(randomblob(100))"},
        {"saves still in its -wal", "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; INSERT INTO "
                                    "Sale (ID, PName) VALUES (9999, 100)"},
    };
    addManySales();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : filesIn(folder))
            QFile::remove(QDir(folder).filePath(name));
        QString error;
        ASSERT_TRUE(admin::backupLedger(ledger(), chosen, &error)) << error.toStdString();
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            sqlite3 *db = nullptr;
            sqlite3_open_v2(QFile::encodeName(chosen).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr);
            std::raise(SIGKILL);
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_FALSE(unfinishedSaveBeside(chosen).isEmpty());
        const QMap<QString, QByteArray> files = folderBytes(folder);
        const QString ids = saleIds();

        pb::ScopedFileDialogAnswers dialogs({{1, chosen}});
        pb::ScopedMessageBoxAnswers boxes({1});
        EXPECT_EQ(admin::restoreData(), -1);
        EXPECT_TRUE(
            boxes.last().text.startsWith(QStringLiteral("恢复失败\n所选文件正处在一次未完成的保存之中")))
            << boxes.last().text.toStdString();
        EXPECT_EQ(folderBytes(folder), files);
        EXPECT_EQ(saleIds(), ids);
        EXPECT_EQ(saleIdsThroughSqlca(), ids);
    }
}

TEST_F(MaintenanceTest, AWalBackupIsReadWithNothingBesideItAndEveryLedgerKeepsARollbackJournal)
{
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
    const QMap<QString, QByteArray> files = folderBytes(folder);
    ASSERT_EQ(files.keys(), QStringList{QStringLiteral("wal.wbp")});
    addSale(2);

    pb::ScopedFileDialogAnswers dialogs({{1, wal}});
    pb::ScopedMessageBoxAnswers boxes({1});
    ASSERT_EQ(admin::restoreData(), 1) << boxes.last().text.toStdString();
    EXPECT_EQ(folderBytes(folder), files);
    EXPECT_EQ(journalModeBytes(ledger()), kRollbackJournal);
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
    tallyra::test::disconnectSqlca();
    execLedger(QStringLiteral("PRAGMA journal_mode = WAL"));
    ASSERT_TRUE(isWalFile(ledger()));
    const QString fromWal = QDir(folder).filePath(QStringLiteral("from-wal.wbp"));
    ASSERT_TRUE(admin::backupLedger(ledger(), fromWal, &error)) << error.toStdString();
    EXPECT_EQ(journalModeBytes(fromWal), kRollbackJournal);
    EXPECT_TRUE(whole(fromWal));
}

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

} // namespace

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

// A backup chosen and then deleted (or moved) before the restore reads it:
// the message says so, that nothing was restored, and to choose another.
TEST_F(MaintenanceTest, ABackupDeletedAfterItWasChosenIsToldWithWhatToDo)
{
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), backupPath(), &error)) << error.toStdString();
    addSale(2);
    const QByteArray live = fileBytes(ledger());
    pb::ScopedFileDialogAnswers dialogs({{1, backupPath()}});
    pb::ScopedMessageBoxAnswers boxes({1});
    const WhileAsked removed([this] { ASSERT_TRUE(QFile::remove(backupPath())); });
    EXPECT_EQ(admin::restoreData(), -1);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral(
                  "恢复失败\n所选文件 %1 不存在（已被删除或移走），本次没有恢复任何数据，帐本保持原样。\n"
                  "请另选一个备份文件后再试。")
                  .arg(QDir::toNativeSeparators(backupPath())));
    EXPECT_EQ(fileBytes(ledger()), live);
    EXPECT_EQ(saleIdsThroughSqlca(), QStringLiteral("1,2"));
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
        EXPECT_TRUE(boxes.last().text.startsWith(c.says + QStringLiteral("\r\n")))
            << boxes.last().text.toStdString();
        EXPECT_EQ(folderBytes(dat), before);
        EXPECT_FALSE(QFile::exists(backupPath()));
        EXPECT_EQ(saleIdsThroughSqlca(), QStringLiteral("1,2"));
    }
}
