// What the user chose to back up into or restore from: a path that is no file, a file
// that is no ledger, or one cut short, in the middle of a save, or gone.
#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

#include "tests/admin/MaintenanceFixture.h"
#include "tests/support/PermissionsKept.h"
#include "tests/support/PipeOpens.h"

using namespace tallyra::test;

namespace
{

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
    std::optional<PermissionsKept> writableAgain;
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
             writableAgain.emplace(folder("只读"));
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

TEST_F(MaintenanceTest, ARestoreRefusesAFileInTheMiddleOfASaveAndTouchesNothingBesideIt)
{
    const QString folder = QDir(shop->path()).filePath(QStringLiteral("backups"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString chosen = QDir(folder).filePath(QStringLiteral("chosen.wbp"));
    const QString links = QDir(shop->path()).filePath(QStringLiteral("links"));
    const QString linkToChosen = QDir(links).filePath(QStringLiteral("link.wbp"));
    ASSERT_TRUE(QDir().mkpath(links));
    ASSERT_TRUE(QFile::link(QStringLiteral("../backups/chosen.wbp"), linkToChosen));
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
        ASSERT_TRUE(waitForChild(pid, status, "the program killed in its save"));
        ASSERT_FALSE(unfinishedSaveBeside(chosen).isEmpty());
        const QMap<QString, QByteArray> files = folderBytes(folder);
        const QString ids = saleIds();

        // Chosen by its name, and by a link to it in another folder: what
        // lies beside the file decides, not what lies beside the link.
        for (const QString &picked : {chosen, linkToChosen}) {
            SCOPED_TRACE(picked.toStdString());
            pb::ScopedFileDialogAnswers dialogs({{1, picked}});
            pb::ScopedMessageBoxAnswers boxes({1});
            EXPECT_EQ(admin::restoreData(), -1);
            EXPECT_TRUE(boxes.last().text.startsWith(
                QStringLiteral("恢复失败\n所选文件正处在一次未完成的保存之中（旁边有它的日志文件 %1），")
                    .arg(QDir::toNativeSeparators(unfinishedSaveBeside(chosen)))))
                << boxes.last().text.toStdString();
            EXPECT_EQ(folderBytes(folder), files);
            EXPECT_EQ(filesIn(links), QStringList{QStringLiteral("link.wbp")});
            EXPECT_EQ(saleIds(), ids);
            EXPECT_EQ(saleIdsThroughSqlca(), ids);
        }
    }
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

// SQLite opens the journal beside a database file before it reads the file:
// a pipe at the chosen backup's journal, or at the ledger's own, would hold
// the restore there, with no message, until something writes into it; a
// folder keeps the file from being read. Each is told at once, before
// anything opens the file, naming what stands there; nothing is restored.
TEST_F(MaintenanceTest, WhatStandsAtTheJournalOfTheChosenBackupIsToldAtOnce)
{
    const QString good = backupPath(QStringLiteral("good.wbp"));
    QString error;
    ASSERT_TRUE(admin::backupLedger(ledger(), good, &error)) << error.toStdString();
    addSale(2);
    const QString chosen = good + QStringLiteral("-journal");
    const QString live = QFileInfo(ledger()).absoluteFilePath() + QStringLiteral("-journal");
    auto pipe = [](const QString &at) { ASSERT_EQ(::mkfifo(QFile::encodeName(at).constData(), 0600), 0); };
    auto folder = [](const QString &at) { ASSERT_TRUE(QDir().mkpath(at)); };
    const QString noFile = QStringLiteral("不是普通文件（而是设备、管道等）");
    const QString isFolder = QStringLiteral("是一个文件夹");
    auto atChosen = [&](const QString &is) {
        return QStringLiteral("恢复失败\n所选文件 %1 的日志文件位置 %2 上%3，在它被移走之前读不出所选文件，"
                              "本次没有恢复任何数据，帐本保持原样。\n请把 %2 移到别处或改名后再试，"
                              "或另选一个备份文件。")
            .arg(QDir::toNativeSeparators(good), QDir::toNativeSeparators(chosen), is);
    };
    auto atLive = [&](const QString &is) {
        const QString journal = QDir::toNativeSeparators(live);
        return QStringLiteral(
                   "恢复失败\n帐本数据文件的日志文件位置 %1 上%2，本次没有恢复任何数据，帐本保持原样。\n"
                   "读写帐本时要在这个位置建立日志文件：请把 %1 移到别处或改名后再试。"
                   "\r\n\r\n详细信息：%1 %2。")
            .arg(journal, is);
    };
    const struct {
        const char *name;
        QString at;
        std::function<void(const QString &)> make;
        QString told;
    } cases[] = {
        {"a pipe at the chosen file's journal", chosen, pipe, atChosen(noFile)},
        {"a folder at the chosen file's journal", chosen, folder, atChosen(isFolder)},
        {"a pipe at the ledger's journal", live, pipe, atLive(noFile)},
        {"a folder at the ledger's journal", live, folder, atLive(isFolder)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.make(c.at));
        const QByteArray ledgerBefore = fileBytes(ledger());
        const QMap<QString, QByteArray> files = folderBytes(shop->path());
        pb::ScopedMessageBoxAnswers boxes({1});
        {
            const PipeOpens watch({c.at});
            EXPECT_EQ(restoreFrom(good), -1);
            EXPECT_EQ(watch.count(), 0) << "the restore opened what stands at " << c.at.toStdString();
        }
        EXPECT_EQ(boxes.last().text.toStdString(), c.told.toStdString());
        EXPECT_EQ(fileBytes(ledger()), ledgerBefore);
        EXPECT_EQ(folderBytes(shop->path()), files);
        QFile::remove(c.at);
        QDir().rmdir(c.at);
        EXPECT_EQ(saleIdsThroughSqlca(), QStringLiteral("1,2"));
    }
}

// A file chosen for a restore that is no ledger of ours, or a damaged one, is
// told in the shop's words: what the file is instead (an empty file, another
// program's file, a database without the ledger's records, or with a record
// that lacks a column), that nothing was restored and the ledger is as it
// was, and to choose another file; the technical words stay on the detail
// line.
TEST_F(MaintenanceTest, AFileThatIsNoUsableLedgerIsToldInTheShopsWordsWithWhatToDo)
{
    const QString good = backupPath(QStringLiteral("good.wbp"));
    QString error;
    addManySales();
    ASSERT_TRUE(admin::backupLedger(ledger(), good, &error)) << error.toStdString();
    addSale(9000);
    const QString notOurs =
        QStringLiteral("，不能用来恢复，本次没有恢复任何数据，帐本保持原样。\n"
                       "请另选一个由本软件“备份数据”写出的备份文件（扩展名 .wbp）后再试。");
    auto sqlOn = [](const QString &path, const QString &sql) {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        char *msg = nullptr;
        const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &msg);
        ASSERT_EQ(rc, SQLITE_OK) << (msg ? msg : "");
        sqlite3_free(msg);
        sqlite3_close(db);
    };
    const struct {
        const char *name;
        std::function<void(const QString &)> make;
        QString says; // after "恢复失败\n所选文件", with the file's path as %1
        QString detail;
    } cases[] = {
        {"another program's database",
         [&](const QString &path) {
             sqlOn(path,
                   QStringLiteral(
                       "CREATE TABLE Orders (No INTEGER, Item TEXT); INSERT INTO Orders VALUES (1, 'x')"));
         },
         QStringLiteral("不是本软件的帐本数据。%1 是一个数据库文件，但其中没有本软件帐本的任何数据"
                        "（没有销售、进货、客户等记录），可能是其他软件的数据库") +
             notOurs,
         QStringLiteral("文件中没有帐本的数据表（Sale、Purchase、Client 等）")},
        {"a ledger without its sales",
         [&](const QString &path) {
             ASSERT_TRUE(QFile::copy(good, path));
             sqlOn(path, QStringLiteral("DROP TABLE Sale"));
         },
         QStringLiteral("不是本软件的帐本数据。%1 是一个数据库文件，但缺少帐本的“销售记录”（数据表 Sale），"
                        "可能是其他软件的数据库，或者是不完整的帐本") +
             notOurs,
         QStringLiteral("缺少数据表 Sale")},
        {"a ledger whose clients lack a column",
         [&](const QString &path) {
             ASSERT_TRUE(QFile::copy(good, path));
             sqlOn(path, QStringLiteral("ALTER TABLE Client DROP COLUMN Email"));
         },
         QStringLiteral("不是本软件的帐本数据。%1 是一个数据库文件，但其中帐本的“客户资料”（数据表 Client）"
                        "缺少“Email”一栏，可能是其他软件或其他版本的软件写出的文件") +
             notOurs,
         QStringLiteral("数据表 Client 缺少列 Email")},
        {"an empty file", [](const QString &path) { ASSERT_TRUE(writeBytes(path, {})); },
         QStringLiteral("不是本软件的帐本数据。%1 是一个空文件（0 字节）") + notOurs,
         QStringLiteral("文件头不是数据库文件头。")},
        {"a text", [](const QString &path) { ASSERT_TRUE(writeBytes(path, "今天进货三箱")); },
         QStringLiteral("不是本软件的帐本数据。%1 不是数据库文件（可能是其他软件的文件）") + notOurs,
         QStringLiteral("file is not a database")},
        {"a backup cut in half",
         [&](const QString &path) {
             QByteArray bytes = fileBytes(good);
             bytes.truncate(bytes.size() / 2);
             ASSERT_TRUE(writeBytes(path, bytes));
         },
         QStringLiteral(
             "已损坏或不完整。%1 的内容缺了一部分或有错（可能没有复制完整，或者在写入、复制时出了错），"
             "不能用来恢复，本次没有恢复任何数据，帐本保持原样。\n"
             "请另选一个备份文件（例如更早写出的一个）。"),
         QStringLiteral("database disk image is malformed")},
    };
    const QByteArray live = fileBytes(ledger());
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = backupPath(QStringLiteral("chosen%1.wbp").arg(++n));
        c.make(path);
        pb::ScopedMessageBoxAnswers boxes({1});
        EXPECT_EQ(restoreFrom(path), -1);
        EXPECT_EQ(boxes.last().text.toStdString(),
                  (QStringLiteral("恢复失败\n所选文件") + c.says.arg(QDir::toNativeSeparators(path)) +
                   QStringLiteral("\r\n\r\n详细信息：") + c.detail)
                      .toStdString());
        EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
        EXPECT_EQ(fileBytes(ledger()), live);
        EXPECT_EQ(filesIn(QFileInfo(ledger()).absolutePath()), QStringList{QStringLiteral("tallyra.wdf")});
        EXPECT_TRUE(pb::sqlca().isConnected());
    }
}

} // namespace
