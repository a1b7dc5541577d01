#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <dlfcn.h>
#include <grp.h>
#include <map>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/gfpassexpress.h"
#include "app/ledger_schema.h"
#include "app/password_hash.h"
#include "app/w_login.h"
#include "platform/db/TestSeams.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/SystemText.h"
#include "platform/win/OdbcIni.h"
#include "platform/win/Registry.h"
#include "tests/app/StartupFixture.h"
#include "tests/support/DamagedLibrary.h"
#include "tests/support/Wait.h"

using tallyra::test::addSales;
using tallyra::test::execOn;
using tallyra::test::fileBytes;
using tallyra::test::forgetTheStartFolder;
using tallyra::test::ShopFolder;
using tallyra::test::Startup;
using tallyra::test::waitFor;
using tallyra::test::waitForExit;
using tallyra::test::waitForStart;

namespace
{

const QString kLdb = QStringLiteral("HKEY_CLASSES_ROOT\\.ldb");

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

// A registration that fails ends the start with its message, naming the
// place that cannot hold the data source and what to do.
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
    for (const QString &words : {QStringLiteral("数据源设置文件 %1 所在的文件夹 %2 不是文件夹，而是一个文件")
                                     .arg(QDir(home.path()).filePath(QStringLiteral("blocker/odbc.ini")),
                                          QDir(home.path()).filePath(QStringLiteral("blocker"))),
                                 QStringLiteral("请建立文件夹")})
        EXPECT_TRUE(boxes.last().text.contains(words))
            << words.toStdString() << " not in " << boxes.last().text.toStdString();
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

// A start in a folder that was removed under it (the shell still in it, or
// a folder moved to another disk, which removes it here) says that the
// folder is gone, naming it as the system still knows it, and where to start
// the program instead; it stops before anything is written or made.
TEST_F(Startup, AStartInAFolderRemovedUnderItNamesTheFolderAndWhatToDo)
{
    const struct {
        const char *name;
        QString folder;
        bool madeAgain; // another folder made at its place since
    } cases[] = {
        {"removed", shop.path() + QStringLiteral("/小店"), false},
        {"removed, and another made at its place", shop.path() + QStringLiteral("/小店 2"), true},
        {"named as the system marks a removed folder", shop.path() + QStringLiteral("/店 (deleted)"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(c.folder));
        const QByteArray ini = fileBytes(pb::odbcini::userIniPath());
        ASSERT_TRUE(QDir::setCurrent(c.folder));
        ASSERT_TRUE(QDir().rmdir(c.folder));
        if (c.madeAgain) {
            ASSERT_TRUE(QDir().mkpath(c.folder));
        }
        resetHaltForTesting();
        halts = 0;
        pb::ScopedMessageBoxAnswers boxes;
        app.open(QString());
        ASSERT_TRUE(QDir::setCurrent(shop.path()));
        EXPECT_EQ(halts, 1);
        EXPECT_FALSE(app.startedWindow());
        EXPECT_EQ(app.exitCode(), 1);
        ASSERT_EQ(boxes.count(), 1);
        const QString told = boxes.last().text;
        EXPECT_TRUE(told.startsWith(QStringLiteral("无法取得当前路径!\r\n"))) << told.toStdString();
        for (const QString &words :
             {QStringLiteral("程序启动时所在的文件夹 %1 已不存在（已被删除，或被移到了别处）")
                  .arg(QDir::toNativeSeparators(c.folder)),
              QStringLiteral("程序没有建立新帐本，也没有改动任何文件和数据源设置"),
              QStringLiteral("请进入店铺文件夹现在所在的位置"),
              QStringLiteral("请先把它放回 %1）").arg(QDir::toNativeSeparators(c.folder))})
            EXPECT_TRUE(told.contains(words)) << words.toStdString() << " not in " << told.toStdString();
        EXPECT_EQ(fileBytes(pb::odbcini::userIniPath()), ini);
        EXPECT_FALSE(QFileInfo::exists(c.folder + QStringLiteral("/dat"))) << "a ledger was made";
        EXPECT_FALSE(QFileInfo::exists(shop.ledgerPath())) << "a ledger was made";
        guextfunset.reset();
        forgetTheStartFolder();
    }
}

// A start with HOME unset or empty (a service, `env -u HOME`) has no home
// for the user's settings: it says so and what to do, before anything is
// written anywhere (the data source, the program's settings, the
// single-instance mark, a ledger).
TEST_F(Startup, AStartWithoutAHomeSaysSoAndWritesNothing)
{
    // Everything below the folders the start could write in.
    auto everything = [&] {
        QStringList found;
        for (const QString &top : {home.path(), shop.path()}) {
            QDirIterator it(top, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                found << it.next();
        }
        found.sort();
        return found;
    };
    const QStringList before = everything();
    const QByteArray homeWas = qgetenv("HOME");
    const auto putBack = qScopeGuard([&] { qputenv("HOME", homeWas); });
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "HOME empty" : "HOME unset");
        if (empty)
            qputenv("HOME", "");
        else
            qunsetenv("HOME");
        const QString told = tallyra::test::refusedStartMessage(app);
        for (const QString &words :
             {empty ? QStringLiteral("环境变量 HOME 是空的") : QStringLiteral("环境变量 HOME 没有设置"),
              QStringLiteral("程序没有建立新帐本，也没有改动任何文件和数据源设置"),
              QStringLiteral("请把环境变量 HOME 设为当前用户的主文件夹")})
            EXPECT_TRUE(told.contains(words)) << words.toStdString() << " not in " << told.toStdString();
        EXPECT_EQ(everything(), before);
        guextfunset.reset();
        forgetTheStartFolder();
    }
}

// The folder is kept exactly as the system gives it: blanks in its name,
// at its end too, are part of it.
TEST_F(Startup, WorkingDirectoryGetsOneTrailingSeparator)
{
    const struct {
        QString reported;
        QString expected;
    } cases[] = {{"/", "/"},
                 {"/srv/shop", "/srv/shop/"},
                 {"/srv/shop ", "/srv/shop /"},
                 {"  /srv/shop  ", "  /srv/shop  /"}};
    for (const auto &c : cases) {
        const QString dir = c.reported;
        setExternalFunctionMaker([dir](const QString &) { return std::make_unique<FixedDirectory>(dir); });
        EXPECT_EQ(f_init(QStringLiteral("tallyra_wd_test")), 1);
        EXPECT_EQ(gscurdir, c.expected);
    }
    EXPECT_EQ(halts, 0);
}

// The bytes of the file at `path`, a name the system takes as it stands.
std::string bytesAt(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The names in a folder, as the system holds them.
std::set<std::string> namesIn(const std::filesystem::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().native());
    return names;
}

// The ledger is the one in the folder the program is started in, whatever
// the folder's name. A name whose letters are written decomposed (a letter,
// then its accent) opens the ledger in it. A name with bytes that are no
// UTF-8 (a folder unpacked from an archive made on a system with another
// code page) cannot be carried in the program's paths, nor can a name with a
// line break be carried in odbc.ini: the start refuses, naming the folder
// with those bytes (or the break) shown, and makes no ledger and no data
// source elsewhere; the ledger in it is left as it is. Every other byte a
// file name may hold, each of the signs the data source's files, the driver
// manager and the driver read apart (; { } = [ ] # \ $ % among them) and
// blanks at the ends of the name, is carried as it is: the data source's
// keys name the ledger's path byte for byte, and the connection opens the
// ledger itself (the same file, not a file of a similar name).
TEST_F(Startup, TheLedgerIsTheOneInTheFolderStartedInOrTheStartRefuses)
{
    namespace fs = std::filesystem;
    struct Case {
        std::string name;
        std::string folder;
        bool opens;
        QString shown; // refused: the folder's name in the message
    };
    std::vector<Case> cases = {
        {"a byte that is no UTF-8", "小店\xFF", false, QStringLiteral("小店\\xFF")},
        {"a name written in GBK", "\xB5\xEA", false, QStringLiteral("\\xB5\\xEA")},
        {"letters written decomposed", "Cafe\xCC\x81", true, {}},
        // odbc.ini ends a value at a line break.
        {"a line break", "sh\nop", false, QStringLiteral("sh↵op")},
        // What the files and texts of the data source might take apart, and carry.
        {"signs of the ini file and of a connection string", "a;b{c}d=e[f]g#h,i'j\"k", true, {}},
        {"blanks around the name", " 小店 ", true, {}},
        {"a comment's sign first", "#小店", true, {}},
        {"the other comment's sign first", ";小店", true, {}},
        {"a carriage return and a tab", "a\rb\tc", true, {}},
        // A Windows path's separator is a letter of a name here.
        {"a backslash", "sh\\op", true, {}},
        {"a backslash at the end", "shop\\", true, {}},
        {"a backslash alone", "\\", true, {}},
        {"backslashes that read as escapes", "a\\nb\\\\c\\x41", true, {}},
        {"signs of variables and of the home folder", "$HOME${HOME}%HOME%~", true, {}},
        {"a name the ini file would read as a section", "[tallyra_db]", true, {}},
        {"a name of an equals sign", "=", true, {}},
        {"a name that reads as a connection's attribute", "Database=x;DSN=y", true, {}},
        {"a name that reads as an address", "file:shop?mode=ro", true, {}},
        {"tabs and blanks at the ends", "\t \t小店 \t", true, {}},
        {"an emoji", "\xF0\x9F\x98\x80小店", true, {}},
        {"no-break spaces and a byte order mark", "\xC2\xA0\xEF\xBB\xBF小店\xC2\xA0", true, {}},
    };
    // A long Chinese name: 84 letters of three bytes each, near the 255 bytes a name may have.
    std::string chinese;
    for (int i = 0; i < 21; ++i)
        chinese += "小店帐本";
    cases.push_back({"a long Chinese name", chinese, true, {}});
    // Every ASCII sign and control byte a name may hold, at its start, inside and at its end.
    for (int byte = 1; byte < 0x80; ++byte) {
        const char c = char(byte);
        if (c == '/' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            continue;
        const std::string one(1, c);
        const QString shown = c == '\n' ? QStringLiteral("↵") : QString();
        cases.push_back({QStringLiteral("byte 0x%1").arg(byte, 2, 16, QLatin1Char('0')).toStdString(),
                         one + "店" + one + "b" + one, c != '\n',
                         shown.isEmpty() ? QString() : shown + QStringLiteral("店") + shown + u'b' + shown});
    }

    const fs::path base(QFile::encodeName(shop.path()).toStdString());
    const std::string dsnKey = "HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI\\tallyra_db";
    // A ledger of 3,000 sales, moved into each case's folder and back.
    const QString made = QDir(shop.path()).filePath(QStringLiteral("made.wdf"));
    ASSERT_TRUE(createLedgerFile(made));
    ASSERT_TRUE(addSales(made, 1, 3000));
    const fs::path kept(QFile::encodeName(made).toStdString());
    const std::string before = bytesAt(kept);
    ASSERT_GT(before.size(), 100000u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = base / c.folder;
        const fs::path ledger = folder / "dat" / "tallyra.wdf";
        // Out of the folder and rid of it, the ledger kept, whatever the case ends in.
        struct Leave {
            fs::path base, folder, ledger, kept;
            ~Leave()
            {
                std::error_code ignored;
                fs::current_path(base, ignored);
                fs::rename(ledger, kept, ignored);
                fs::remove_all(folder, ignored);
            }
        } leave{base, folder, ledger, kept};
        ASSERT_TRUE(fs::create_directories(folder / "dat"));
        fs::rename(kept, ledger);
        struct stat ledgerFile = {};
        ASSERT_EQ(::stat(ledger.c_str(), &ledgerFile), 0);
        const QByteArray ini = fileBytes(pb::odbcini::userIniPath());
        const std::set<std::string> names = namesIn(base);
        fs::current_path(folder);

        pb::ScopedMessageBoxAnswers boxes;
        app.open(QString());
        if (c.opens) {
            EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
            EXPECT_TRUE(app.startedWindow());
            EXPECT_TRUE(gbconnect);
            // Every key that names the ledger names it byte for byte.
            QString dbq, database;
            EXPECT_EQ(pb::RegistryGet(QString::fromStdString(dsnKey), QStringLiteral("DBQ"), dbq), 1);
            EXPECT_EQ(QFile::encodeName(dbq).toStdString(), ledger.native());
            EXPECT_TRUE(
                pb::odbcini::readValue(QStringLiteral("tallyra_db"), QStringLiteral("Database"), database));
            EXPECT_EQ(QFile::encodeName(database).toStdString(), ledger.native());
            // The connection opened the ledger itself, and reads it.
            const QList<pb::OpenedDatabase> opened = pb::sqlca().openedFiles();
            ASSERT_EQ(opened.size(), 1);
            EXPECT_EQ(opened.first().device, quint64(ledgerFile.st_dev));
            EXPECT_EQ(opened.first().inode, quint64(ledgerFile.st_ino));
            EXPECT_EQ(pb::sqlca().SelectInto(QStringLiteral("SELECT Count(*) FROM Sale")).value(0).toLong(),
                      3000);
        } else {
            EXPECT_FALSE(app.startedWindow());
            EXPECT_EQ(app.exitCode(), 1);
            ASSERT_EQ(boxes.count(), 1) << boxes.last().text.toStdString();
            const QString told = boxes.last().text;
            EXPECT_EQ(boxes.last().icon, pb::Icon::Information);
            for (const QString &words : {shop.path() + u'/' + c.shown, QStringLiteral("请将文件夹"),
                                         QStringLiteral("程序没有建立新帐本")})
                EXPECT_TRUE(told.contains(words)) << words.toStdString() << " not in " << told.toStdString();
            EXPECT_EQ(fileBytes(pb::odbcini::userIniPath()), ini) << "the data source was changed";
        }
        closeApp();
        resetHaltForTesting();
        guextfunset.reset();
        forgetTheStartFolder();
        EXPECT_EQ(namesIn(base), names) << "a folder was made beside the one started in";
        EXPECT_EQ(bytesAt(ledger), before);
    }
}

#ifdef TALLYRA_PROGRAM
// Starts `program` (the real program, or a copy of it) in the shop folder
// `shop` and waits until it has done all its start-up writes: it holds the
// single-instance lock, has created the ledger (only after taking the lock)
// and, at its login, has stored the connect password.
::testing::AssertionResult startedInShop(QProcess &child, const QString &program, const ShopFolder &shop)
{
    const QString registryDir = QFileInfo(pb::registryFilePath()).absolutePath();
    if (!QDir().mkpath(registryDir))
        return ::testing::AssertionFailure() << "cannot make " << registryDir.toStdString();
    QFileSystemWatcher watcher({shop.path(), registryDir});
    auto started = [&] {
        QString password;
        return QFileInfo::exists(shop.ledgerPath()) &&
               pb::RegistryGet(connectPasswordKey(), QStringLiteral("ConnectPassword"), password) == 1;
    };
    // Looked at as the folders change, not on every turn of the wait.
    bool up = false;
    auto check = [&] {
        if (QFileInfo::exists(QStringLiteral("dat")) && !watcher.directories().contains(shop.path() + "/dat"))
            watcher.addPath(shop.path() + "/dat");
        up = started();
    };
    QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, check);
    child.setWorkingDirectory(shop.path());
    child.start(program, {});
    if (const auto running = waitForStart(child, "the program"); !running)
        return running;
    check();
    const ::testing::AssertionResult waited =
        waitFor([&] { return up || child.state() == QProcess::NotRunning; },
                "the program to take its lock, create the ledger and store the connect password");
    if (!started() || child.state() != QProcess::Running)
        return ::testing::AssertionFailure()
               << waited.message() << child.readAllStandardError().toStdString();
    return ::testing::AssertionSuccess();
}

// The real program, started as startedInShop does. A test that writes the
// registry earlier could have its write lost when the first copy saves the
// registry file it had read before.
class RunningCopy : public Startup
{
protected:
    void SetUp() override
    {
        Startup::SetUp();
        ASSERT_TRUE(startedInShop(child, QStringLiteral(TALLYRA_PROGRAM), shop));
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

// The files of the SQL function library a running process has loaded.
QStringList loadedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList found;
    if (!maps.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.endsWith("/libtallyra_jetext.so"))
            found << QString::fromUtf8(line.mid(path));
    }
    found.removeDuplicates();
    return found;
}

// The program copied as the build lays it out into a folder of its own, the
// SQL function library with it (beside it, or in the bin folder beside it):
// the copy loads that library and registers it, never the build's.
class ProgramCopy : public Startup, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(ProgramCopy, LoadsTheLibraryThatCameWithIt)
{
    QTemporaryDir root;
    const QString folder = QDir(root.path()).filePath(QStringLiteral("我的 程序"));
    const QString libraryFolder = QDir(folder).filePath(QString::fromLatin1(GetParam()));
    const QString library =
        QDir::cleanPath(QDir(libraryFolder).filePath(QStringLiteral("libtallyra_jetext.so")));
    const QString program = QDir(folder).filePath(QStringLiteral("tallyra"));
    ASSERT_TRUE(QDir().mkpath(libraryFolder));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TALLYRA_PROGRAM), program));
    ASSERT_TRUE(QFile::copy(pb::jetExtensionPath(), library));
    QProcess child;
    ASSERT_TRUE(startedInShop(child, program, shop));
    // The login connects once it has the connect password, after the start
    // has registered the data source. (The checks of the library before the
    // registration and before the connection load it for a moment each.)
    QString registered;
    QStringList loaded;
    EXPECT_TRUE(waitFor(
        [&] {
            loaded = loadedLibraries(child.processId());
            return !loaded.isEmpty() && pb::odbcini::readValue(QStringLiteral("tallyra_db"),
                                                               QStringLiteral("LoadExt"), registered);
        },
        "the copy's connection to load the SQL functions"));
    EXPECT_EQ(loaded, QStringList{library});
    EXPECT_EQ(registered, library);
    child.kill();
    EXPECT_TRUE(waitForExit(child, "the killed copy to end"));
}

INSTANTIATE_TEST_SUITE_P(LibraryPlaces, ProgramCopy, ::testing::Values("", "bin"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             return *info.param ? std::string(info.param) : std::string("beside");
                         });
#endif

} // namespace

// Set in a copy of this test program that runs from a program folder the
// ODBC driver cannot be given the SQL function library from, or that has
// none: the words the start's message must hold there, one a line.
constexpr const char *kUnreadableProgramFolder = "TALLYRA_TEST_UNREADABLE_PROGRAM_FOLDER";
// Set beside it: words the message must not hold, one a line.
constexpr const char *kNotInTheRefusal = "TALLYRA_TEST_NOT_IN_THE_REFUSAL";
// Set beside a library that never ends: the bound of each trial of it, in
// milliseconds.
constexpr const char *kTrialBound = "TALLYRA_TEST_TRIAL_BOUND_MS";

// The bound of each trial of the library as the copy was told.
void trialBoundAsTold()
{
    if (qEnvironmentVariableIsSet(kTrialBound))
        pb::setJetExtensionTrialBoundForTesting(
            std::chrono::milliseconds(qEnvironmentVariableIntValue(kTrialBound)));
}

// The processes this one started that are still there, living or ended and
// not yet waited for.
QStringList childProcesses()
{
    QStringList found;
    const QString me = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // pid (name) state ppid ...: the name may hold spaces and brackets.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest.at(1) == me.toLatin1())
            found << QString::fromUtf8(line.trimmed());
    }
    return found;
}

// Runs in that copy (below): the start tells the folder and stops before it
// registers or makes anything.
TEST_F(Startup, AProgramFolderTheDriverCannotLoadFromStopsTheStart)
{
    if (!qEnvironmentVariableIsSet(kUnreadableProgramFolder))
        GTEST_SKIP() << "runs in a copy of the test program in such a folder";
    trialBoundAsTold();
    pb::ScopedMessageBoxAnswers boxes;
    app.open(QString());
    EXPECT_FALSE(app.startedWindow());
    EXPECT_EQ(w_login::instance(), nullptr);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    QStringList words = qEnvironmentVariable(kUnreadableProgramFolder).split(u'\n');
    // A line break in the folder's name shown marked.
    words << QDir::toNativeSeparators(QCoreApplication::applicationDirPath())
                 .replace(u'\n', QStringLiteral("↵"))
          << QStringLiteral("没有改动任何文件和数据源设置");
    for (const QString &word : std::as_const(words))
        EXPECT_TRUE(boxes.last().text.contains(word))
            << word.toStdString() << " not in " << boxes.last().text.toStdString();
    for (const QString &word : qEnvironmentVariable(kNotInTheRefusal).split(u'\n', Qt::SkipEmptyParts))
        EXPECT_FALSE(boxes.last().text.contains(word))
            << word.toStdString() << " in " << boxes.last().text.toStdString();
    // Its three lines (what is wrong, that nothing was changed, what to do),
    // and no break of a line inside one: the words of a path, of the system
    // or of the library show theirs marked.
    const QStringList lines = boxes.last().text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.size(), 3) << boxes.last().text.toStdString();
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(u'\n') || line.contains(u'\r')) << line.toStdString();
    // A library tried in a process of its own leaves none behind.
    EXPECT_EQ(childProcesses(), QStringList());
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("dat")));
    EXPECT_FALSE(QFileInfo::exists(pb::odbcini::userIniPath()));
    EXPECT_FALSE(pb::odbcini::dsnExists(QStringLiteral("tallyra_db")));
}

// Why a connection to the program's data source was refused; it must be.
QString refusedConnection()
{
    pb::Transaction t;
    t.DBParm = QStringLiteral("ConnectString='DSN=tallyra_db;UID=;PWD='");
    EXPECT_EQ(t.Connect(), -1);
    EXPECT_EQ(t.SQLCode, -1);
    return t.SQLErrText;
}

// Runs in a copy without the library: no connection is made without it
// (the driver would load what the data source names instead).
TEST(StartupFolders, WithoutItsLibraryNoConnectionIsMade)
{
    if (!qEnvironmentVariableIsSet(kUnreadableProgramFolder))
        GTEST_SKIP() << "runs in a copy of the test program in such a folder";
    const QString why = refusedConnection();
    const QString program = QCoreApplication::applicationDirPath();
    EXPECT_TRUE(why.contains(program + QStringLiteral(", ") + program + QStringLiteral("/bin")))
        << why.toStdString();
}

// Set in a copy of this test program beside a library that is not the
// program's SQL functions, or one the driver cannot be given: the words a
// connection's refusal must hold, one a line, besides the library's path.
constexpr const char *kDamagedLibrary = "TALLYRA_TEST_DAMAGED_LIBRARY";

// Runs in a copy beside such a library: no connection is made with it (the
// driver would connect, and every statement with a function of it fail),
// also where the data source names the library itself, as an older copy of
// the program or a user may have written it.
TEST(StartupFolders, WithADamagedLibraryNoConnectionIsMade)
{
    if (!qEnvironmentVariableIsSet(kDamagedLibrary))
        GTEST_SKIP() << "runs in a copy of the test program beside such a library";
    trialBoundAsTold();
    const QString library =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libtallyra_jetext.so"));
    ASSERT_TRUE(pb::odbcini::writeSqliteDsn(
        QStringLiteral("tallyra_db"), QDir(QDir::homePath()).filePath(QStringLiteral("ledger.wdf")), {}));
    ASSERT_TRUE(pb::odbcini::writeValue(QStringLiteral("tallyra_db"), QStringLiteral("LoadExt"), library));
    const QString why = refusedConnection();
    QStringList words = qEnvironmentVariable(kDamagedLibrary).split(u'\n');
    words << library;
    for (const QString &word : std::as_const(words))
        EXPECT_TRUE(why.contains(word)) << word.toStdString() << " not in " << why.toStdString();
    EXPECT_EQ(childProcesses(), QStringList());
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The system loader's words on a file that is not a library it can load, or
// lacks the entry point of an SQLite extension, after the file's path.
QString loaderWordsOn(const QString &path)
{
    const QByteArray file = QFile::encodeName(path);
    dlerror();
    void *handle = dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    if (handle && dlsym(handle, "sqlite3_extension_init"))
        ADD_FAILURE() << path.toStdString() << " is an SQLite extension";
    QByteArray words = dlerror();
    if (handle)
        dlclose(handle);
    EXPECT_TRUE(words.startsWith(file + ": ")) << words.toStdString();
    // In the language setting's character set (tested on its own).
    return pb::fromLocaleCharset(words.mid(file.size() + 2).constData());
}

// A user of no name, whose own nothing else is: the one a superuser's test
// runs a copy as where the superuser would read what the user cannot.
constexpr uid_t kAnotherUser = 54321;

// Makes the calling process that user, with no groups of the superuser's;
// false where the system does not let it.
bool becomeAnotherUser()
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kAnotherUser, kAnotherUser, kAnotherUser) == 0 &&
           ::setresuid(kAnotherUser, kAnotherUser, kAnotherUser) == 0;
}

// Whether a child of this process can become that user.
bool canBecomeAnotherUser()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(becomeAnotherUser() ? 0 : 1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A copy of this test program in a program folder of its own, with the
// library beside it, without it, or with a file of its name that is no such
// library, or is damaged, or cannot be read: the start refuses, naming the
// folder or the file and what is wrong, with nothing written; a connection is
// refused alike.
TEST(StartupFolders, TheProgramDoesNotStartFromAFolderTheDriverCannotLoadFrom)
{
    if (qEnvironmentVariableIsSet(kUnreadableProgramFolder))
        GTEST_SKIP() << "runs in the test program's first copy only";
    // What lies beside the copy under the library's name.
    enum class Library {
        None,
        Real,
        Empty,
        Text,
        NoExtension,
        FewFunctions,
        CutShort,
        LacksAForm,      // every function, but one of them not with every argument count
        EndsOnLoad,      // a library that ends the process that loads it
        SaysAndEnds,     // the same, saying two lines first
        ZerosFrom,       // the real one of its whole size, with zeros from `at` on
        ErasedBlock,     // the real one with 4 KiB of 0xff bytes from `at` on
        TrapAtEntry,     // the real one with an invalid instruction at its entry point
        DestructorsLoop, // the real one whose destructors never return
        OtherMachine,    // the real one, its header saying it is for AArch64
        LinkToNothing,   // a link to a file that is not there
        LinkLoop,        // a link to itself
        Unreadable       // the real one, which no one but its owner may read
    };
    const char *const start = "Startup.AProgramFolderTheDriverCannotLoadFromStopsTheStart";
    const QString notLoaded = QStringLiteral("无法载入（%1）\ncannot be loaded: %1");
    // The words of a trial load ended by `signal`: of the start's refusal,
    // and of a connection's.
    auto endedBy = [](int signal) {
        return QStringLiteral("已损坏：在单独的进程中试着载入、启动和卸载它时，该进程因“%1”而终止，不能载入")
            .arg(pb::SystemSignalText(signal));
    };
    auto endedWith = [](int signal) {
        return QStringLiteral("is damaged: loading, starting and unloading it in a process of its own ended "
                              "that process with the signal \"%1\"")
            .arg(pb::SystemSignalText(signal));
    };
    // The functions a library lacks where it has one of them alone: the first
    // five by name and how many, each function once whatever its forms.
    std::map<QString, int> functions;
#define JET_FUNCTION(name, argc, deterministic, fn) ++functions[QStringLiteral(#name)];
#include "platform/db/JetFunctions.h"
#undef JET_FUNCTION
    functions.erase(QStringLiteral("jet_len"));
    QStringList firstFive;
    for (auto f = functions.begin(); firstFive.size() < 5 && f != functions.end(); ++f)
        firstFive << f->first;
    const QString fewFunctions = QStringLiteral("缺少程序要用的函数 %1 等共 %2 个，它不是")
                                     .arg(firstFive.join(QStringLiteral("、")))
                                     .arg(functions.size());
    utsname system = {};
    ASSERT_EQ(::uname(&system), 0);
    const QString machine = QString::fromLatin1(system.machine);
    // How long each trial of a library that never ends is given here.
    constexpr int kShortTrialMs = 300;
    const QString denied = pb::SystemErrorText(EACCES);
    const struct {
        const char *folder;
        Library library;
        QString words;      // of the start's refusal, one a line
        QString connection; // of a connection's refusal, one a line: the loader's words for %1
        qint64 at = 0;
        QString never = {}; // not in the start's refusal, one a line
    } cases[] = {
        // The driver could be given the library through neither road: not even
        // a data source that names it serves.
        {"程序,副本", Library::Real, QStringLiteral("逗号"),
         QStringLiteral("cannot be handed to the ODBC driver: the driver splits it at each ','")},
        {"程序 副本",
         Library::None,
         QStringLiteral("找不到程序的函数库 libtallyra_jetext.so\n/bin 中都没有"),
         {}},
        {"程序\n副本",
         Library::None,
         QStringLiteral("找不到程序的函数库 libtallyra_jetext.so\n/bin 中都没有"),
         {}},
        {"程序 副本", Library::Empty, {}, notLoaded},
        {"程序 副本", Library::Text, {}, notLoaded},
        {"程序 副本", Library::NoExtension, {}, notLoaded},
        {"程序 副本", Library::FewFunctions, fewFunctions,
         QStringLiteral("lacks functions its statements call: jet_abs, jet_asc, ")},
        {"程序 副本", Library::LacksAForm,
         QStringLiteral("缺少程序要用的函数 jet_format（2 个参数的形式），它不是"),
         QStringLiteral("lacks functions its statements call: jet_format (with 2 arguments)")},
        {"程序 副本", Library::CutShort, QStringLiteral("不完整（"), QStringLiteral("is cut short")},
        {"程序 副本", Library::EndsOnLoad,
         QStringLiteral("已损坏：在单独的进程中试着载入、启动和卸载它时，该进程意外终止，不能载入"),
         QStringLiteral(
             "is damaged: loading, starting and unloading it in a process of its own ended that process")},
        // Its words kept on their line, the break in them marked.
        {"程序 副本", Library::SaysAndEnds,
         QStringLiteral("该进程在载入程序报错（the library is damaged↵beyond repair）后终止，不能载入"),
         QStringLiteral("ended that process, the loader saying: the library is damaged")},
        {"程序 副本", Library::TrapAtEntry, endedBy(SIGILL), endedWith(SIGILL)},
        {"程序 副本", Library::DestructorsLoop,
         QStringLiteral("已损坏：在单独的进程中试着载入、启动和卸载它时，该进程过了 %1 秒仍没有结束"
                        "（可能陷入了死循环），不能载入")
             .arg(QString::number(kShortTrialMs / 1000.0)),
         QStringLiteral("in a process of its own did not end within %1 s")
             .arg(QString::number(kShortTrialMs / 1000.0))},
        // The loader would have said there is no such file.
        {"程序 副本", Library::OtherMachine,
         QStringLiteral("是为另一种处理器（AArch64）编译的，不能在这台计算机（%1）上载入").arg(machine),
         QStringLiteral("is built for another machine (AArch64), not for this one (%1)").arg(machine), 0,
         pb::SystemErrorText(ENOENT)},
        // A copy whose end was lost with its size kept: the loader's own
        // parts (its relocations, its table of the library) read as zeros.
        {"程序 副本", Library::ZerosFrom, endedBy(SIGSEGV), endedWith(SIGSEGV), 20480},
        {"程序 副本", Library::ZerosFrom, endedBy(SIGSEGV), endedWith(SIGSEGV), 40960},
        {"程序 副本", Library::ZerosFrom, endedBy(SIGSEGV), endedWith(SIGSEGV), 53248},
        {"程序 副本", Library::ZerosFrom, endedBy(SIGSEGV), endedWith(SIGSEGV), 55000},
        // A block read back erased, as from a failing flash disk: among the
        // relocations, where the loader stops the process itself with its
        // words; at the start of the code, which holds no instruction then.
        {"程序 副本", Library::ErasedBlock,
         QStringLiteral("已损坏：在单独的进程中试着载入、启动和卸载它时，该进程在载入程序报错（"),
         QStringLiteral("ended that process, the loader saying: "), 4096},
        {"程序 副本", Library::ErasedBlock, endedBy(SIGILL), endedWith(SIGILL), 16384},
        // A link where the library was, leading nowhere.
        {"程序 副本", Library::LinkToNothing,
         QStringLiteral("是一个链接，而它指向的 %1 不存在，程序不能启动"),
         QStringLiteral("is a link to %1, which does not exist"), 0, QStringLiteral("找不到")},
        {"程序 副本", Library::LinkLoop, QStringLiteral("是一个链接，但链接绕成了一个圈，没有指向任何文件"),
         QStringLiteral("is a link that leads round in a circle to no file"), 0, QStringLiteral("找不到")},
        // Nothing wrong with it but who may read it.
        {"程序 副本", Library::Unreadable,
         QStringLiteral("读不出（%1），程序不能启动。\n让当前用户可以读取它").arg(denied),
         QStringLiteral("cannot be read: %1").arg(denied), 0, QStringLiteral("已损坏\n替换")},
    };
    QStringList unrun;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " library " + std::to_string(int(c.library)) + " at " +
                     std::to_string(c.at));
        // The superuser reads any file: the copy runs as another user then.
        const bool asAnotherUser = c.library == Library::Unreadable && ::geteuid() == 0;
        if (asAnotherUser && !canBecomeAnotherUser()) {
            unrun << QStringLiteral("an unreadable library (the superuser reads it, and cannot become "
                                    "another user here)");
            continue;
        }
        QTemporaryDir root;
        if (asAnotherUser) {
            ASSERT_TRUE(QFile::setPermissions(root.path(), QFile::permissions(root.path()) |
                                                               QFile::ReadOther | QFile::ExeOther));
        }
        const QString folder = QDir(root.path()).filePath(QString::fromUtf8(c.folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString program = QDir(folder).filePath(QStringLiteral("test_app"));
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
        const QString library = QDir(folder).filePath(QStringLiteral("libtallyra_jetext.so"));
        QFile real(pb::jetExtensionPath());
        switch (c.library) {
        case Library::None:
            break;
        case Library::Real:
            ASSERT_TRUE(real.copy(library));
            break;
        case Library::Empty:
            ASSERT_TRUE(writeFile(library, {}));
            break;
        case Library::Text:
            ASSERT_TRUE(
                writeFile(library, QStringLiteral("这是一段文字，不是函数库：程序的函数库应与程序放在同一个"
                                                  "文件夹中。\n")
                                       .toUtf8()));
            break;
        case Library::NoExtension:
            ASSERT_TRUE(QFile::copy(QStringLiteral(TALLYRA_TEST_NO_ENTRY), library));
            break;
        case Library::FewFunctions:
            ASSERT_TRUE(QFile::copy(QStringLiteral(TALLYRA_TEST_FEW_FUNCTIONS), library));
            break;
        case Library::CutShort:
            // A copy that stopped after its first 4 KiB: its headers whole.
            ASSERT_TRUE(real.open(QIODevice::ReadOnly));
            ASSERT_TRUE(writeFile(library, real.read(4096)));
            break;
        case Library::LacksAForm:
            ASSERT_TRUE(QFile::copy(QStringLiteral(TALLYRA_TEST_ALL_BUT_ONE_FORM), library));
            break;
        case Library::EndsOnLoad:
            ASSERT_TRUE(QFile::copy(QStringLiteral(TALLYRA_TEST_ENDS), library));
            break;
        case Library::SaysAndEnds:
            ASSERT_TRUE(QFile::copy(QStringLiteral(TALLYRA_TEST_SAYS), library));
            break;
        case Library::TrapAtEntry:
        case Library::DestructorsLoop:
        case Library::OtherMachine: {
            ASSERT_TRUE(real.open(QIODevice::ReadOnly));
            tallyra::test::DamagedLibrary damaged(real.readAll());
            ASSERT_TRUE(damaged.valid());
            const tallyra::test::DamagingCode code;
            if (c.library == Library::OtherMachine) {
                damaged.setMachine(EM_AARCH64);
            } else if (code.trap.isEmpty()) {
                unrun << QStringLiteral(
                    "a library damaged in its code (no machine code of this machine known)");
                continue;
            } else if (c.library == Library::TrapAtEntry) {
                damaged.writeAt(damaged.functionOffset("sqlite3_extension_init"), code.trap);
            } else {
                for (const qint64 at : damaged.destructorOffsets())
                    damaged.writeAt(at, code.loop);
            }
            ASSERT_TRUE(writeFile(library, damaged.bytes()));
            break;
        }
        case Library::LinkToNothing:
            ASSERT_TRUE(
                QFile::link(QDir(folder).filePath(QStringLiteral("gone/libtallyra_jetext.so")), library));
            break;
        case Library::LinkLoop:
            ASSERT_TRUE(QFile::link(library, library));
            break;
        case Library::ZerosFrom:
        case Library::ErasedBlock: {
            ASSERT_TRUE(real.open(QIODevice::ReadOnly));
            QByteArray bytes = real.readAll();
            ASSERT_LT(c.at + 4096, bytes.size());
            const qint64 n = c.library == Library::ZerosFrom ? bytes.size() - c.at : 4096;
            bytes.replace(c.at, n, QByteArray(n, c.library == Library::ZerosFrom ? '\0' : '\xff'));
            ASSERT_TRUE(writeFile(library, bytes));
            break;
        }
        case Library::Unreadable:
            ASSERT_TRUE(real.copy(library));
            ASSERT_TRUE(QFile::setPermissions(library, {}));
            break;
        }
        QString words = c.words, connection = c.connection;
        if (c.library == Library::LinkToNothing) {
            const QString target = QDir(folder).filePath(QStringLiteral("gone/libtallyra_jetext.so"));
            words = words.arg(QDir::toNativeSeparators(target));
            connection = connection.arg(target);
        } else if (connection.contains(QLatin1String("%1"))) {
            const QString loader = loaderWordsOn(library);
            ASSERT_FALSE(loader.isEmpty());
            words = connection.section(u'\n', 0, 0).arg(loader);
            connection = connection.section(u'\n', 1).arg(loader);
        }
        if (c.library != Library::None && c.library != Library::Real)
            words += QStringLiteral("\n") + QDir::toNativeSeparators(library);
        QString tests = QLatin1String(start);
        if (c.library == Library::None)
            tests += QStringLiteral(":StartupFolders.WithoutItsLibraryNoConnectionIsMade");
        if (!connection.isEmpty())
            tests += QStringLiteral(":StartupFolders.WithADamagedLibraryNoConnectionIsMade");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kUnreadableProgramFolder), words);
        env.insert(QString::fromLatin1(kNotInTheRefusal), c.never);
        if (!connection.isEmpty())
            env.insert(QString::fromLatin1(kDamagedLibrary), connection);
        if (c.library == Library::DestructorsLoop)
            env.insert(QString::fromLatin1(kTrialBound), QString::number(kShortTrialMs));
        child.setProcessEnvironment(env);
        if (asAnotherUser)
            child.setChildProcessModifier([] {
                if (!becomeAnotherUser())
                    ::_exit(1);
            });
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(program, {QStringLiteral("--gtest_filter=") + tests});
        ASSERT_TRUE(waitForStart(child, "the copy of the tests"));
        ASSERT_TRUE(waitForExit(child, "the copy of the tests"));
        const QString out = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] %1 test").arg(tests.count(u':') + 1)))
            << out.toStdString();
    }
    if (!unrun.isEmpty())
        GTEST_SKIP() << "not run: " << unrun.join(QStringLiteral("; ")).toStdString();
}
