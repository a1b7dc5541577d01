// Data initialisation, backup and restore of the ledger.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "admin/data_maintenance.h"
#include "app/gf_ledger_still_there.h"
#include "app/gfpassexpress.h"
#include "app/ledger_schema.h"
#include "app/password_hash.h"
#include "platform/runtime/Dialogs.h"
#include "tests/admin/AdminTest.h"

namespace
{

using tallyra::test::AdminTest;
using tallyra::test::texts;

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

// Runs `work` in a child process that is killed at the named step of a
// backup or restore, as a power cut or a kill would stop the program there.
void killedAtStep(const QString &step, const std::function<void()> &work)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        admin::setMaintenanceStepHookForTesting([step](const QString &at) {
            if (at == step)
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
    QString saleIds() const { return rows(QStringLiteral("SELECT ID FROM Sale ORDER BY ID")).join(u','); }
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
    EXPECT_EQ(admin::backupData(), 0);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.shown().first().title, QStringLiteral("备份数据"));
    EXPECT_EQ(dialogs.shown().first().pathname, admin::defaultBackupName(QDate::currentDate()));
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
    // The restored ledger keeps the access rights the ledger had.
    const QFileDevice::Permissions shown = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_EQ(QFile::permissions(ledger()) & shown, rights);
    addSale(3);
    EXPECT_EQ(saleIds(), QStringLiteral("1,3"));
    // The ledger as it was before the restore is kept beside it.
    EXPECT_EQ(tallyra::test::queryLedger(ledger() + QStringLiteral(".bak"),
                                         QStringLiteral("SELECT ID FROM Sale ORDER BY ID")),
              (QStringList{"1", "2"}));
}

TEST_F(MaintenanceTest, RestoreRefusesWhatIsNotALedger)
{
    // A text file, and a database without the ledger's tables.
    QFile text(backupPath(QStringLiteral("text.wbp")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a database at all, just some words in a file");
    text.close();
    const QString other = backupPath(QStringLiteral("other.wbp"));
    {
        QString error;
        ASSERT_TRUE(admin::backupLedger(ledger(), other, &error));
        tallyra::test::queryLedger(other, QStringLiteral("SELECT 1")); // readable
    }
    execLedger(QStringLiteral("ATTACH '%1' AS o; DROP TABLE o.Sale; DETACH o").arg(other));
    addSale(2);
    const QString before = saleIds();

    for (const QString &path : {text.fileName(), other}) {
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

TEST_F(MaintenanceTest, RestoreRefusesACutOrGarbledBackupAndLeavesTheLedgerAlone)
{
    addManySales();
    const QString good = backupPath(QStringLiteral("good.wbp"));
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), good, &error)) << error.toStdString();
    addSale(5000);
    const QByteArray live = fileBytes(ledger());
    const QString ids = saleIdsThroughSqlca();

    const struct {
        const char *name;
        std::function<void(QByteArray &)> damage;
    } cases[] = {
        {"cut.wbp", [](QByteArray &b) { b.chop(100); }},
        {"grown.wbp", [](QByteArray &b) { b.append(QByteArray(100, '\x5a')); }}, // bytes past its last page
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
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("恢复失败\n")))
            << boxes.last().text.toStdString();
        EXPECT_EQ(fileBytes(ledger()), live);
        EXPECT_TRUE(pb::sqlca().isConnected());
        EXPECT_EQ(saleIdsThroughSqlca(), ids);
        EXPECT_EQ(filesIn(QFileInfo(ledger()).absolutePath()), QStringList{QStringLiteral("tallyra.wdf")});
    }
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
    // A child would close the program's connection as its own before the swap.
    tallyra::test::disconnectSqlca();
    const QString backup = folder + QStringLiteral("/b.wbp");
    killedAtStep(QStringLiteral("copying"), [&] { admin::restoreLedger(backup, ledger(), nullptr); });
    EXPECT_GT(filesIn(dat).size(), 2);
    EXPECT_EQ(fileBytes(kept), QByteArray("the ledger before an earlier restore"));
    killedAtStep(QStringLiteral("swapping"), [&] { admin::restoreLedger(backup, ledger(), nullptr); });
    EXPECT_EQ(fileBytes(ledger()), live);
    // The previous .bak went only once its successor was there.
    EXPECT_EQ(fileBytes(kept), live);

    ASSERT_EQ(tallyra::test::connectSqlca(), 0);
    gf_ledger_remember();
    pb::ScopedFileDialogAnswers dialogs({{1, backup}});
    pb::ScopedMessageBoxAnswers boxes({1});
    ASSERT_EQ(admin::restoreData(), 1);
    EXPECT_EQ(filesIn(dat), (QStringList{QStringLiteral("tallyra.wdf"), QStringLiteral("tallyra.wdf.bak")}));
    EXPECT_EQ(fileBytes(kept), live);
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

} // namespace
