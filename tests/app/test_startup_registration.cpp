#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <odbcinst.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/gf_setodbc_access.h"
#include "app/ledger_schema.h"
#include "app/test_seams.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/win/OdbcIni.h"
#include "platform/win/TestSeams.h"
#include "tests/app/StartupFixture.h"
#include "tests/app/TwoShopsFixture.h"
#include "tests/support/FileMark.h"
#include "tests/support/RefusedInAChild.h"
#include "tests/support/ScratchDisk.h"
#include "tests/support/SystemWords.h"

using tallyra::test::addSales;
using tallyra::test::asInANewProcess;
using tallyra::test::fileBytes;
using tallyra::test::forgetTheStartFolder;
using tallyra::test::queryLedger;
using tallyra::test::Startup;
using tallyra::test::TwoShops;

namespace
{

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString iniPath()
{
    return pb::odbcini::userIniPath();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A value written as the driver manager's own writer writes it: the whole
// file read, changed and written again in place (as the program did, one
// value at a time).
void driverManagerWrites(const char *key, const QString &value)
{
    UWORD old = ODBC_BOTH_DSN;
    SQLGetConfigMode(&old);
    SQLSetConfigMode(ODBC_USER_DSN);
    ASSERT_TRUE(SQLWritePrivateProfileString("tallyra_db", key, value.toUtf8().constData(), "odbc.ini"));
    SQLSetConfigMode(old);
}

// Whatever a start stopped between two of its writes of odbc.ini left there
// (each value was a rewrite of the whole file: the path of the ledger, the
// driver, the database the driver opens, the driver's options; and a rewrite
// cut off by a kill or a full disk), and what a hand may write there (a data
// source naming another shop's ledger), a start in shop B works on B's ledger:
// a sale saved lands in B's file and A's file is left as it was. The data
// source is mended in one replacement; another data source and the comments
// in the file stay as they were.
TEST_F(TwoShops, EveryHalfWrittenRegistrationLeadsTheStartToItsOwnLedger)
{
    const QByteArray others = "# my own data sources\n[other_db]\nDriver=SQLite3\nDatabase=/srv/other.db\n\n";
    ASSERT_TRUE(writeFile(iniPath(), others));
    enter(shopA);
    ASSERT_EQ(gf_setodbc_access(), 1);
    const QByteArray registeredForA = fileBytes(iniPath());
    ASSERT_TRUE(registeredForA.contains(ledgerA.toUtf8()));

    // The states the program's old start in B left, one value after another.
    struct State {
        QString name;
        QByteArray ini;
    };
    QList<State> states;
    const QString b = ledgerB;
    const QList<std::pair<const char *, QString>> moved = {{"DBQ", b},
                                                           {"Driver", pb::odbcini::sqliteDriver()},
                                                           {"Database", b},
                                                           {"StepAPI", QStringLiteral("1")},
                                                           {"LoadExt", pb::jetExtensionPath()}};
    states << State{QStringLiteral("registered for shop A"), registeredForA};
    for (const auto &[key, value] : moved) {
        driverManagerWrites(key, value);
        states << State{QStringLiteral("a start in B stopped after writing %1").arg(QLatin1String(key)),
                        fileBytes(iniPath())};
    }
    // A first start stopped after each of its values: DBQ brought the
    // driver's four with it.
    ASSERT_TRUE(writeFile(iniPath(), others));
    const QList<std::pair<const char *, QString>> first = {{"DBQ", b},
                                                           {"Driver", pb::odbcini::sqliteDriver()},
                                                           {"Database", b},
                                                           {"StepAPI", QStringLiteral("1")},
                                                           {"LoadExt", pb::jetExtensionPath()},
                                                           {"Description", QStringLiteral("tallyra_db")},
                                                           {"DriverId", QStringLiteral("25")},
                                                           {"FIL", QStringLiteral("MS Access")}};
    for (const auto &[key, value] : first) {
        driverManagerWrites(key, value);
        states << State{QStringLiteral("a first start in B stopped after writing %1").arg(QLatin1String(key)),
                        fileBytes(iniPath())};
    }
    // A rewrite cut off part way: the file truncated, then written up to some byte.
    for (qsizetype cut = 0; cut < registeredForA.size(); cut += 11)
        states << State{QStringLiteral("the file for A cut after %1 bytes").arg(cut),
                        registeredForA.left(cut)};
    // Written by hand.
    const QByteArray ext = pb::jetExtensionPath().toUtf8();
    states << State{QStringLiteral("by hand: DBQ names B, Database names A"),
                    others + "[tallyra_db]\nDBQ=" + b.toUtf8() + "\nDriver=SQLite3\nDatabase=" +
                        ledgerA.toUtf8() + "\nStepAPI=1\nLoadExt=" + ext + "\n"};
    states << State{QStringLiteral("by hand: A's ledger first, B's second"),
                    others + "[TALLYRA_DB]\nDBQ=" + b.toUtf8() +
                        "\nDriver=SQLite3\ndatabase = " + ledgerA.toUtf8() + " \nDatabase=" + b.toUtf8() +
                        "\nStepAPI=1\nLoadExt=" + ext + "\n"};
    states << State{QStringLiteral("by hand: B's ledger after a U+FEFF, which the driver reads too"),
                    others + "[tallyra_db]\nDBQ=" + b.toUtf8() + "\nDriver=SQLite3\nDatabase=\xEF\xBB\xBF" +
                        b.toUtf8() + "\nStepAPI=1\nLoadExt=" + ext + "\n"};
    states << State{QStringLiteral("by hand: a section without its ] and a driver without ="),
                    others + "[tallyra_db\nDBQ=" + b.toUtf8() + "\nDriver\nDatabase=" + ledgerA.toUtf8() +
                        "\nStepAPI=1\n"};

    const QByteArray ledgerABefore = fileBytes(ledgerA);
    int sale = 100;
    for (const State &state : std::as_const(states)) {
        SCOPED_TRACE(state.name.toStdString());
        ASSERT_TRUE(writeFile(iniPath(), state.ini));
        const QString salesBefore = countOf(ledgerB);
        pb::ScopedMessageBoxAnswers boxes;
        startAndSaveASale(shopB, ++sale, boxes);
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        EXPECT_EQ(countOf(ledgerB).toInt(), salesBefore.toInt() + 1);
        EXPECT_EQ(queryLedger(ledgerB, QStringLiteral("SELECT Count(*) FROM Sale WHERE ID = %1").arg(sale)),
                  QStringList{QStringLiteral("1")});
        EXPECT_EQ(fileBytes(ledgerA), ledgerABefore) << "the sale went into shop A's ledger";
        // What the driver reads now names B, and what else the file held stays.
        QString database;
        EXPECT_TRUE(
            pb::odbcini::readValue(QStringLiteral("tallyra_db"), QStringLiteral("Database"), database));
        EXPECT_EQ(database, b);
        const QByteArray after = fileBytes(iniPath());
        if (state.ini.startsWith(others)) {
            EXPECT_TRUE(after.startsWith(others)) << after.toStdString();
        }
        QDir home(QFileInfo(iniPath()).absolutePath());
        EXPECT_EQ(home.entryList({QStringLiteral("..odbc.ini.*")}, QDir::Files | QDir::Hidden), QStringList())
            << "a new file was left beside odbc.ini";
    }
    EXPECT_EQ(queryLedger(ledgerA, QStringLiteral("PRAGMA integrity_check")),
              QStringList{QStringLiteral("ok")});
    EXPECT_EQ(queryLedger(ledgerB, QStringLiteral("PRAGMA integrity_check")),
              QStringList{QStringLiteral("ok")});
    EXPECT_EQ(countOf(ledgerA), QStringLiteral("10"));
}

// The last word on the data source, after it was checked and before
// anything is read: the file the connection opened must be the shop's ledger
// itself. Changed by another program between the login's check of it and
// the connect, the data source leads the driver to another shop's ledger,
// or to no file at all: the login refuses with a message naming what it
// opened, reads nothing there and changes nothing; a data source naming the
// ledger by another path (a link to it) is the same file and works.
TEST_F(TwoShops, AConnectionThatOpensAnotherFileThanTheShopsLedgerIsRefused)
{
    const QString linkToB = shop.path() + QStringLiteral("/B-link.wdf");
    ASSERT_TRUE(QFile::link(ledgerB, linkToB));
    const struct {
        const char *name;
        QString database;
        QStringList says; // empty: the start works
    } cases[] = {
        {"another shop's ledger",
         ledgerA,
         {QStringLiteral("连接数据错误：数据源 tallyra_db 打开的数据库文件 %1 不是本店的帐本数据文件 %2")
              .arg(native(ledgerA), native(ledgerB)),
          QStringLiteral("程序没有从中读取任何数据，也没有改动它"), native(iniPath())}},
        {"no file at all",
         QString(),
         {QStringLiteral("数据源 tallyra_db 没有打开本店的帐本数据文件 %1").arg(native(ledgerB)),
          QStringLiteral("空的临时数据库"), native(iniPath())}},
        {"the ledger through a link", linkToB, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray ledgerABefore = fileBytes(ledgerA);
        const QString salesB = countOf(ledgerB);
        // Once the login has checked the data source, as it connects.
        setConnectStepHookForTesting([&](const QString &step) {
            if (step == QStringLiteral("connecting")) {
                ASSERT_TRUE(pb::odbcini::updateDsn(QStringLiteral("tallyra_db"),
                                                   {{QStringLiteral("Database"), c.database}}));
            }
        });
        enter(shopB);
        asInANewProcess();
        pb::ScopedMessageBoxAnswers boxes;
        appobject::tallyra copy;
        copy.open(QString());
        setConnectStepHookForTesting({});
        if (c.says.isEmpty()) {
            EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
            EXPECT_TRUE(gbconnect);
            EXPECT_EQ(pb::sqlca().SelectInto(QStringLiteral("SELECT Count(*) FROM Sale")).value(0).toString(),
                      salesB);
        } else {
            ASSERT_EQ(boxes.count(), 1);
            for (const QString &words : c.says)
                EXPECT_TRUE(boxes.last().text.contains(words))
                    << words.toStdString() << " not in " << boxes.last().text.toStdString();
            EXPECT_FALSE(gbconnect);
            EXPECT_FALSE(pb::sqlca().isConnected());
            ASSERT_NE(copy.loginWindow(), nullptr);
            EXPECT_FALSE(copy.loginWindow()->cb_ok->Enabled());
            EXPECT_EQ(copy.loginWindow()->ddlb_login->TotalItems(), 1) << "operators were read";
            EXPECT_EQ(copy.exitCode(), 1);
        }
        closeCopy(copy);
        EXPECT_EQ(fileBytes(ledgerA), ledgerABefore);
        EXPECT_EQ(countOf(ledgerB), salesB);
    }
}

// The data source pointed elsewhere after the start registered it (another
// copy of the program started in shop A, a hand edit) is put back by the
// login before it connects, as the start does: the login works on B's
// ledger, and A's is left as it was.
TEST_F(TwoShops, ADataSourcePointedElsewhereSinceTheStartIsPutBackBeforeTheLoginConnects)
{
    const struct {
        const char *name;
        std::function<void()> points;
    } cases[] = {
        {"a second copy started in A",
         [&] {
             ASSERT_TRUE(QDir::setCurrent(shopA));
             EXPECT_EQ(gf_setodbc_access(), 0);
             ASSERT_TRUE(QDir::setCurrent(shopB));
         }},
        {"a hand edit naming A",
         [&] {
             ASSERT_TRUE(pb::odbcini::updateDsn(QStringLiteral("tallyra_db"),
                                                {{QStringLiteral("Database"), ledgerA}}));
         }},
        {"a hand edit naming no file",
         [&] {
             ASSERT_TRUE(pb::odbcini::updateDsn(QStringLiteral("tallyra_db"),
                                                {{QStringLiteral("Database"), QString()}}));
         }},
    };
    const QByteArray ledgerABefore = fileBytes(ledgerA);
    int sale = 300;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setStartStepHookForTesting([&](const QString &step) {
            if (step == QStringLiteral("file checked"))
                c.points();
        });
        const QString salesB = countOf(ledgerB);
        pb::ScopedMessageBoxAnswers boxes;
        startAndSaveASale(shopB, ++sale, boxes);
        setStartStepHookForTesting({});
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        EXPECT_EQ(countOf(ledgerB).toInt(), salesB.toInt() + 1);
        EXPECT_EQ(fileBytes(ledgerA), ledgerABefore) << "the sale went into shop A's ledger";
        QString database;
        EXPECT_TRUE(
            pb::odbcini::readValue(QStringLiteral("tallyra_db"), QStringLiteral("Database"), database));
        EXPECT_EQ(database, ledgerB);
    }
}

// A registration that is right is used as it is, also in a file that cannot
// be written: one made read-only, immutable or append only, or in a folder
// that cannot be written. The driver still reads it (the driver manager's
// user mode), never the system's file in its place; the file is not touched.
// Values that decide nothing of the connection (the program's own DBQ, the
// function library the connection names itself) are borne with there.
TEST_F(TwoShops, ARightRegistrationIsUsedAsItIsInAFileThatCannotBeWritten)
{
    enter(shopB);
    ASSERT_EQ(gf_setodbc_access(), 1);
    const QByteArray registered = fileBytes(iniPath());
    const QString folder = QFileInfo(iniPath()).absolutePath();
    const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const struct {
        const char *name;
        QString path;  // whose permissions become `permissions`, or gets `attribute`
        int attribute; // FS_*_FL, or 0 for permissions
        QFileDevice::Permissions permissions;
        bool stale; // DBQ and LoadExt of the place the shop and the program were in before
    } cases[] = {
        {"read-only", iniPath(), 0, QFileDevice::ReadOwner | QFileDevice::ReadGroup, false},
        {"immutable", iniPath(), FS_IMMUTABLE_FL, {}, false},
        {"append only", iniPath(), FS_APPEND_FL, {}, false},
        {"in a read-only folder", folder, 0, QFileDevice::ReadOwner | QFileDevice::ExeOwner, false},
        {"read-only, with DBQ and LoadExt of an earlier place", iniPath(), 0, QFileDevice::ReadOwner, true},
    };
    int sale = 200;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(iniPath(), registered));
        if (c.stale) {
            ASSERT_TRUE(pb::odbcini::updateDsn(
                QStringLiteral("tallyra_db"),
                {{QStringLiteral("DBQ"), QStringLiteral("/old/dat/tallyra.wdf")},
                 {QStringLiteral("LoadExt"), QStringLiteral("/old/libtallyra_jetext.so")}}));
        }
        const QByteArray before = fileBytes(iniPath());
        const QString salesB = countOf(ledgerB);
        const QFileDevice::Permissions was = QFileInfo(c.path).permissions();
        {
            std::unique_ptr<tallyra::test::FileMark> mark;
            if (c.attribute) {
                mark = std::make_unique<tallyra::test::FileMark>(c.path, c.attribute);
                if (!mark->set()) {
                    std::cout << "skipped: the file system (or the user) cannot set the attribute " << c.name
                              << "\n";
                    continue;
                }
            } else {
                ASSERT_TRUE(QFile::setPermissions(c.path, c.permissions));
            }
            pb::ScopedMessageBoxAnswers boxes;
            startAndSaveASale(shopB, ++sale, boxes);
            EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        }
        QFile::setPermissions(c.path, was | writable);
        EXPECT_EQ(countOf(ledgerB).toInt(), salesB.toInt() + 1);
        EXPECT_EQ(fileBytes(iniPath()), before);
    }
}

// What the data source may say of how the driver works besides the file it
// opens (a journal mode, a file to trace into, transactions only pretended)
// never makes the driver work otherwise on the program's connection: where
// odbc.ini can be written the key is taken out, the connection names the
// driver's own value for what it can, and the start works; a key that would
// change the ledger itself in a file that cannot be written refuses the
// start, naming the key, with nothing changed. The ledger keeps its rollback
// journal, the driver writes no trace, and a save rolled back leaves nothing.
TEST_F(TwoShops, NoSettingOfTheDataSourceMakesTheDriverWorkOtherwise)
{
    enter(shopB);
    ASSERT_EQ(gf_setodbc_access(), 1);
    const QByteArray registered = fileBytes(iniPath());
    const QString trace = QFileInfo(iniPath()).absolutePath() + QStringLiteral("/driver-trace.log");
    const struct {
        const char *name;
        const char *key;
        QString value;
        bool readOnly; // odbc.ini made read-only
        bool takenOut; // the start takes the key out of a writable odbc.ini
        bool refused;  // the start refuses
    } cases[] = {
        {"a journal mode", "JournalMode", QStringLiteral("WAL"), false, true, false},
        {"a journal mode in a read-only odbc.ini", "JournalMode", QStringLiteral("WAL"), true, false, true},
        {"a trace file", "Tracefile", trace, false, true, false},
        {"a trace file in a read-only odbc.ini", "Tracefile", trace, true, false, false},
        {"transactions pretended", "NoTXN", QStringLiteral("1"), false, false, false},
        {"transactions pretended in a read-only odbc.ini", "NoTXN", QStringLiteral("1"), true, false, false},
    };
    int sale = 300;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(iniPath(), registered));
        ASSERT_TRUE(pb::odbcini::updateDsn(QStringLiteral("tallyra_db"), {{QLatin1String(c.key), c.value}}));
        if (c.readOnly) {
            ASSERT_TRUE(QFile::setPermissions(iniPath(), QFileDevice::ReadOwner));
        }
        const QByteArray ini = fileBytes(iniPath());
        const QByteArray ledgerBefore = fileBytes(ledgerB);
        const QString salesB = countOf(ledgerB);
        enter(shopB);
        asInANewProcess();
        pb::ScopedMessageBoxAnswers boxes;
        appobject::tallyra copy;
        copy.open(QString());
        if (c.refused) {
            EXPECT_EQ(boxes.count(), 1);
            for (const QString &words : {QStringLiteral("数据源设置文件 %1 中").arg(native(iniPath())),
                                         QString::fromLatin1(c.key), QStringLiteral("而该文件是只读的")})
                EXPECT_TRUE(boxes.last().text.contains(words))
                    << words.toStdString() << " not in " << boxes.last().text.toStdString();
            EXPECT_FALSE(gbconnect);
        } else {
            EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
            ASSERT_TRUE(gbconnect);
            pb::Transaction &tr = pb::sqlca();
            EXPECT_EQ(tr.Execute(QStringLiteral("INSERT INTO Sale (ID, PName) VALUES (?, 1)"), {++sale}), 0)
                << tr.SQLErrText.toStdString();
            EXPECT_EQ(tr.Rollback(), 0) << tr.SQLErrText.toStdString();
            EXPECT_EQ(countOf(ledgerB), salesB) << "a save rolled back stayed in the ledger";
            EXPECT_EQ(tr.Execute(QStringLiteral("INSERT INTO Sale (ID, PName) VALUES (?, 1)"), {sale}), 0)
                << tr.SQLErrText.toStdString();
            EXPECT_EQ(tr.Commit(), 0) << tr.SQLErrText.toStdString();
            EXPECT_EQ(countOf(ledgerB).toInt(), salesB.toInt() + 1);
        }
        closeCopy(copy);
        EXPECT_EQ(fileBytes(ledgerB).mid(18, 2), QByteArray("\x01\x01", 2)) << "the ledger went to WAL";
        EXPECT_FALSE(QFileInfo::exists(ledgerB + QStringLiteral("-wal")));
        EXPECT_FALSE(QFileInfo::exists(trace)) << "the driver traced into " << trace.toStdString();
        if (c.refused) {
            EXPECT_EQ(fileBytes(ledgerB), ledgerBefore);
        }
        QString value;
        EXPECT_EQ(pb::odbcini::readValue(QStringLiteral("tallyra_db"), QString::fromLatin1(c.key), value),
                  !c.takenOut);
        if (c.readOnly) {
            EXPECT_EQ(fileBytes(iniPath()), ini);
            ASSERT_TRUE(QFile::setPermissions(iniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        QFile::remove(trace);
    }
}

// A registration that must change (it names shop A's ledger, or is missing)
// but cannot be written, or a file that cannot be read, is told naming
// odbc.ini (or its folder), what was found there and what to do; the start
// ends with nothing written or made: odbc.ini, and the shop folder, are as
// they were.
TEST_F(TwoShops, ARegistrationThatCannotBeMadeIsNamedWithWhatToDo)
{
    enter(shopA);
    ASSERT_EQ(gf_setodbc_access(), 1);
    const QString ini = iniPath();
    const QString home = QFileInfo(ini).absolutePath();
    QFile::remove(ledgerB); // a first start in B: a ledger would be made
    const QString registeredA =
        QStringLiteral(
            "数据源设置文件 %1 中登记的数据源 tallyra_db 指向帐本数据文件 %2，不是本店的帐本数据文件 %3")
            .arg(native(ini), native(ledgerA), native(ledgerB));
    const QString elsewhere = home + QStringLiteral("/elsewhere");
    const QString noFolder = home + QStringLiteral("/no such folder");
    const QString blocker = home + QStringLiteral("/blocker");
    const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const struct {
        const char *name;
        QString at;                 // odbc.ini's path for the case (ODBCINI), "" for the usual
        std::function<void()> make; // what is done to it
        QString marked;             // what gets `attribute`, or `permissions` when no attribute
        int attribute;
        QFileDevice::Permissions permissions;
        QStringList says;
    } cases[] = {
        {"read-only",
         {},
         {},
         ini,
         0,
         QFileDevice::ReadOwner,
         {registeredA, QStringLiteral("而该文件是只读的"), QStringLiteral("chmod u+w %1").arg(native(ini))}},
        {"immutable",
         {},
         {},
         ini,
         FS_IMMUTABLE_FL,
         {},
         {registeredA, QStringLiteral("“不可修改”属性"), QStringLiteral("chattr -i %1").arg(native(ini))}},
        {"append only",
         {},
         {},
         ini,
         FS_APPEND_FL,
         {},
         {registeredA, QStringLiteral("“只允许追加”属性"), QStringLiteral("chattr -a %1").arg(native(ini))}},
        {"in a read-only folder",
         {},
         {},
         home,
         0,
         QFileDevice::ReadOwner | QFileDevice::ExeOwner,
         {registeredA, QStringLiteral("所在的文件夹 %1 不可写").arg(native(home)),
          QStringLiteral("请修改该文件夹的权限")}},
        {"a line before the first data source that is none",
         {},
         [&] { ASSERT_TRUE(writeFile(ini, "# mine\nDriver=SQLite3\n" + fileBytes(ini))); },
         {},
         0,
         {},
         {QStringLiteral("数据源设置文件 %1 的第 2 行“Driver=SQLite3”不是数据源设置的写法").arg(native(ini)),
          QStringLiteral("读不出该文件中的任何数据源"), QStringLiteral("改正或删除这一行")}},
        {"a byte order mark before the first data source",
         {},
         [&] { ASSERT_TRUE(writeFile(ini, "\xEF\xBB\xBF" + fileBytes(ini))); },
         {},
         0,
         {},
         {QStringLiteral("数据源设置文件 %1 的第 1 行").arg(native(ini)), QStringLiteral("字节顺序标记 BOM"),
          QStringLiteral("不带 BOM")}},
        {"a folder in its place",
         elsewhere + QStringLiteral("/odbc.ini"),
         [&] { ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/odbc.ini"))); },
         {},
         0,
         {},
         {QStringLiteral("数据源设置文件 %1 的位置上是一个文件夹").arg(native(elsewhere + "/odbc.ini")),
          QStringLiteral("请把文件夹 %1 移到别处或改名").arg(native(elsewhere + "/odbc.ini"))}},
        {"a pipe in its place",
         elsewhere + QStringLiteral("/pipe.ini"),
         [&] {
             ASSERT_TRUE(QDir().mkpath(elsewhere));
             ASSERT_EQ(::mkfifo(QFile::encodeName(elsewhere + QStringLiteral("/pipe.ini")).constData(), 0600),
                       0);
         },
         {},
         0,
         {},
         {QStringLiteral("数据源设置文件 %1 的位置上不是普通文件").arg(native(elsewhere + "/pipe.ini"))}},
        // A device named in ODBCINI is no file for the user to move away.
        {"ODBCINI naming the null device",
         QStringLiteral("/dev/null"),
         {},
         {},
         0,
         {},
         {QStringLiteral("数据源设置文件 /dev/null 的位置上不是普通文件"),
          QStringLiteral("请把环境变量 ODBCINI 改为一个数据源设置文件的位置")}},
        {"its folder missing",
         noFolder + QStringLiteral("/odbc.ini"),
         {},
         {},
         0,
         {},
         {QStringLiteral("数据源设置文件 %1 所在的文件夹 %2 不存在")
              .arg(native(noFolder + "/odbc.ini"), native(noFolder)),
          QStringLiteral("请建立文件夹 %1").arg(native(noFolder))}},
        {"a file where its folder would be",
         blocker + QStringLiteral("/odbc.ini"),
         [&] { ASSERT_TRUE(writeFile(blocker, "x")); },
         {},
         0,
         {},
         {QStringLiteral("所在的文件夹 %1 不是文件夹，而是一个文件").arg(native(blocker))}},
        // A link leading to no file: the link is what the user can remove.
        {"a link to the null device",
         {},
         [&] { ASSERT_TRUE(QFile::remove(ini) && QFile::link(QStringLiteral("/dev/null"), ini)); },
         {},
         0,
         {},
         {QStringLiteral("数据源设置文件 %1 是一个链接，它指向的 /dev/null 不是普通文件").arg(native(ini)),
          QStringLiteral("请删除这个链接 %1").arg(native(ini)),
          QStringLiteral("换成指向一个数据源设置文件的链接")}},
        {"a link to a folder",
         {},
         [&] {
             ASSERT_TRUE(QDir().mkpath(elsewhere));
             ASSERT_TRUE(QFile::remove(ini) && QFile::link(elsewhere, ini));
         },
         {},
         0,
         {},
         {QStringLiteral("数据源设置文件 %1 是一个链接，它指向的 %2 是一个文件夹")
              .arg(native(ini), native(elsewhere)),
          QStringLiteral("请删除这个链接 %1").arg(native(ini))}},
        {"links that lead round",
         {},
         [&] {
             ASSERT_TRUE(QFile::remove(ini) && QFile::link(home + QStringLiteral("/loop"), ini));
             ASSERT_TRUE(QFile::link(ini, home + QStringLiteral("/loop")));
         },
         {},
         0,
         {},
         {QStringLiteral("数据源设置文件 %1 是一个链接，但链接绕成了一个圈（%1 → %2 → %1）")
              .arg(native(ini), native(home + QStringLiteral("/loop"))),
          QStringLiteral("请删除这个链接 %1").arg(native(ini))}},
    };
    const QByteArray odbcIniOld = qgetenv("ODBCINI");
    const QByteArray registered = fileBytes(ini);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(home + QStringLiteral("/loop"));
        QFile::remove(ini); // a link an earlier case left
        ASSERT_TRUE(writeFile(ini, registered));
        if (!c.at.isEmpty())
            qputenv("ODBCINI", QFile::encodeName(c.at));
        if (c.make)
            c.make();
        ASSERT_FALSE(HasFatalFailure());
        const QFileDevice::Permissions was =
            c.marked.isEmpty() ? QFileDevice::Permissions() : QFileInfo(c.marked).permissions();
        {
            std::unique_ptr<tallyra::test::FileMark> mark;
            if (c.attribute) {
                mark = std::make_unique<tallyra::test::FileMark>(c.marked, c.attribute);
                if (!mark->set()) {
                    std::cout << "skipped: the file system (or the user) cannot set the attribute " << c.name
                              << "\n";
                    qputenv("ODBCINI", odbcIniOld);
                    continue;
                }
            } else if (!c.marked.isEmpty()) {
                ASSERT_TRUE(QFile::setPermissions(c.marked, c.permissions));
            }
            const QByteArray found = QFileInfo(iniPath()).isFile() ? fileBytes(iniPath()) : QByteArray();
            enter(shopB);
            asInANewProcess();
            pb::ScopedMessageBoxAnswers boxes;
            app.open(QString());
            EXPECT_FALSE(app.startedWindow());
            EXPECT_EQ(app.exitCode(), 1);
            ASSERT_EQ(boxes.count(), 1);
            const QString told = boxes.last().text;
            for (const QString &words : c.says)
                EXPECT_TRUE(told.contains(words)) << words.toStdString() << " not in " << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("程序没有建立新帐本，也没有改动任何文件")) ||
                        told.contains(QStringLiteral("程序没有建立新帐本，也没有改动这个文件夹")))
                << told.toStdString();
            EXPECT_FALSE(told.contains(QStringLiteral("请与软件供应商联系"))) << told.toStdString();
            // Nothing that shows nowhere is quoted (a byte order mark).
            EXPECT_FALSE(told.contains(QChar(0xFEFF))) << told.toStdString();
            EXPECT_EQ(QFileInfo(iniPath()).isFile() ? fileBytes(iniPath()) : QByteArray(), found);
            EXPECT_FALSE(QFileInfo::exists(ledgerB)) << "a ledger was made";
            resetHaltForTesting();
            guextfunset.reset();
        }
        if (!c.marked.isEmpty() && !c.attribute)
            QFile::setPermissions(c.marked, was | writable);
        qputenv("ODBCINI", odbcIniOld);
    }
}

// A registration the program writes as another user: a child process of
// the user `uid`, started in `folder`; what gf_setodbc_access answered there,
// and its message. False when the child could not become that user.
bool registerAsUser(uid_t uid, const QString &folder, int &result, QString &why)
{
    int out[2];
    if (::pipe(out) != 0)
        return false;
    const QByteArray where = QFile::encodeName(folder);
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::alarm(60); // a child that hangs ends, and the test with it
        ::close(out[0]);
        if (::chdir(where.constData()) != 0 || ::setgroups(0, nullptr) != 0 ||
            ::setresgid(uid, uid, uid) != 0 || ::setresuid(uid, uid, uid) != 0)
            ::_exit(2);
        QString told;
        const int registered = gf_setodbc_access(&told);
        const QByteArray answer = QByteArray::number(registered) + '\n' + told.toUtf8();
        const bool sent = ::write(out[1], answer.constData(), size_t(answer.size())) == answer.size();
        ::_exit(sent ? 0 : 3);
    }
    ::close(out[1]);
    QByteArray answer;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        answer.append(buf, n);
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    const qsizetype line = answer.indexOf('\n');
    result = answer.left(line).toInt();
    why = QString::fromUtf8(answer.mid(line + 1));
    return true;
}

// An odbc.ini of another user's (the superuser's, made by a command run with
// sudo in the user's home) that names another shop's ledger, readable but
// not writable by the user, whose permissions the user cannot change: in a
// folder of the user's own the program replaces it as any other (the new
// file the user's, with the same permissions; the other lines kept), and the
// start goes on with the shop's own ledger. Where the user cannot replace it
// either (a shared folder whose sticky bit keeps others' files), the start
// is refused naming the file's owner and what the system's administrator can
// do, never a command the user cannot run on the file.
TEST_F(TwoShops, AnotherUsersRegistrationIsReplacedInTheUsersFolderOrToldWhoCanChangeIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can make a file of another user's and become that user";
    const uid_t user = 54321; // a user of no name, whose own nothing else is
    const QString user_ = QString::number(user);
    enter(shopA);
    ASSERT_EQ(gf_setodbc_access(), 1);
    const QByteArray registered = "# root's\n[other_db]\nDatabase=/srv/other.db\n\n" + fileBytes(iniPath());
    const struct {
        const char *name;
        bool usersOwn;    // the folder is the user's; else a shared one with the sticky bit
        QStringList says; // empty: replaced, and the start goes on
    } cases[] = {
        {"in the user's own home", true, {}},
        {"in a shared folder with the sticky bit",
         false,
         {QStringLiteral("而该文件属于用户 root，当前用户 %1 不能改写它").arg(user_),
          QStringLiteral("请系统管理员把该文件交给当前用户（例如用命令 sudo chown %1 ").arg(user_)}},
    };
    const QByteArray odbcIniOld = qgetenv("ODBCINI");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QByteArray where = QFile::encodeName(folder.path());
        if (c.usersOwn) {
            ASSERT_EQ(::chown(where.constData(), user, user), 0);
            ASSERT_EQ(::chmod(where.constData(), 0755), 0);
        } else {
            ASSERT_EQ(::chmod(where.constData(), 01777), 0);
        }
        const QString ini = folder.filePath(QStringLiteral(".odbc.ini"));
        ASSERT_TRUE(writeFile(ini, registered));
        ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0644), 0);
        qputenv("ODBCINI", QFile::encodeName(ini));
        asInANewProcess();
        int result = 0;
        QString why;
        const bool ran = registerAsUser(user, shopB, result, why);
        qputenv("ODBCINI", QFile::encodeName(ini));
        ASSERT_TRUE(ran) << "the registration could not be run as user " << user;
        struct stat st = {};
        ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
        if (c.says.isEmpty()) {
            EXPECT_EQ(result, 0) << why.toStdString();
            EXPECT_EQ(why, QString());
            EXPECT_EQ(st.st_uid, user);
            EXPECT_EQ(st.st_mode & 07777, 0644u);
            QString database;
            EXPECT_TRUE(
                pb::odbcini::readValue(QStringLiteral("tallyra_db"), QStringLiteral("Database"), database));
            EXPECT_EQ(database, ledgerB);
            EXPECT_TRUE(fileBytes(ini).startsWith("# root's\n[other_db]\nDatabase=/srv/other.db\n\n"));
            // The start in B then works on B's ledger.
            pb::ScopedMessageBoxAnswers boxes;
            const QString salesB = countOf(ledgerB);
            startAndSaveASale(shopB, 900, boxes);
            EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
            EXPECT_EQ(countOf(ledgerB).toInt(), salesB.toInt() + 1);
        } else {
            EXPECT_EQ(result, -1) << why.toStdString();
            for (const QString &words : c.says)
                EXPECT_TRUE(why.contains(words))
                    << words.toStdString() << " not in [" << why.toStdString() << "]";
            EXPECT_FALSE(why.contains(QStringLiteral("chmod"))) << why.toStdString();
            EXPECT_EQ(fileBytes(ini), registered);
            EXPECT_EQ(st.st_uid, 0u);
        }
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral(".odbc.ini.*")}, QDir::Files | QDir::Hidden),
                  QStringList())
            << "a new file was left beside odbc.ini";
        qputenv("ODBCINI", odbcIniOld);
    }
    EXPECT_EQ(countOf(ledgerA), QStringLiteral("10"));
}

// A rewrite of odbc.ini that the disk it is on refuses is told as that
// disk's trouble: a disk that holds as many files as it can (room left on
// it or not) as one on which no new file can be made, a full one as full, a
// failing one as failing, each with what can be done about that disk. The
// message names the file, which is as it was, and the folder where the new
// file could not be made or written (the new file is not there, and neither
// is anything else of the rewrite).
TEST_F(TwoShops, ARegistrationTheDiskRefusesIsToldAsTheDisksTrouble)
{
    enter(shopA);
    ASSERT_EQ(gf_setodbc_access(), 1);
    const QByteArray registered = fileBytes(iniPath());
    const QString disk = shop.path() + QStringLiteral("/disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    const QString ini = disk + QStringLiteral("/odbc.ini");
    enum class Fill { Nothing, Files, Space };
    const struct {
        const char *name;
        QString mount; // tmpfs options of the disk, "" for none
        Fill fill;     // what of the disk is used up before the start
        int error;     // an error the writes of the new file meet, 0 for none
        QStringList says;
        QStringList notSaid;
    } cases[] = {
        {"no file left on the disk",
         QStringLiteral("size=1m,nr_inodes=16"),
         Fill::Files,
         0,
         {QStringLiteral("改写数据源设置文件 %1 时出错（无法在它所在的文件夹 %2 中建立新文件："
                         "磁盘上的文件个数已达上限，不能再建立新文件（磁盘空间可能还有剩余））")
              .arg(native(ini), native(disk)),
          QStringLiteral("请删除该磁盘上不再需要的文件（每删除一个文件，就能再建立一个）")},
         {QStringLiteral("XXXXXX"), QStringLiteral("空间不足"),
          native(disk + QStringLiteral("/.odbc.ini."))}},
        {"no room left on the disk",
         QStringLiteral("size=256k"),
         Fill::Space,
         0,
         {QStringLiteral("改写数据源设置文件 %1 时出错（在它所在的文件夹 %2 中写入新文件时磁盘空间不足）")
              .arg(native(ini), native(disk)),
          QStringLiteral("请清理该磁盘、腾出空间")},
         {native(disk + QStringLiteral("/.odbc.ini."))}},
        {"a failing disk",
         {},
         Fill::Nothing,
         EIO,
         {QStringLiteral("改写数据源设置文件 %1 时出错（在它所在的文件夹 %2 中写入新文件时磁盘读写出错）")
              .arg(native(ini), native(disk)),
          QStringLiteral("请确认该磁盘工作正常")},
         {QStringLiteral("可以写入"), QStringLiteral("权限"), native(disk + QStringLiteral("/.odbc.ini."))}},
        // No trouble of the disk's: the system's own words.
        {"a write past the file size the system allows",
         {},
         Fill::Nothing,
         EFBIG,
         {QStringLiteral("改写数据源设置文件 %1 时出错（在它所在的文件夹 %2 中写入新文件时%3）")
              .arg(native(ini), native(disk), tallyra::test::systemWords(EFBIG))},
         {native(disk + QStringLiteral("/.odbc.ini."))}},
    };
    const QByteArray odbcIniOld = qgetenv("ODBCINI");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<tallyra::test::ScratchDisk> mounted;
        if (!c.mount.isEmpty()) {
            mounted = std::make_unique<tallyra::test::ScratchDisk>(disk, c.mount);
            if (!mounted->made()) {
                std::cout << "skipped: no disk can be mounted here (" << mounted->why().toStdString()
                          << "): " << c.name << "\n";
                continue;
            }
        }
        ASSERT_TRUE(writeFile(ini, registered));
        if (c.fill == Fill::Files) {
            for (int n = 0; writeFile(disk + QStringLiteral("/f%1").arg(n), {}); ++n)
                ASSERT_LT(n, 100);
        } else if (c.fill == Fill::Space) {
            const int fd = ::open(QFile::encodeName(disk + QStringLiteral("/big")).constData(),
                                  O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            const QByteArray block(4096, 'x');
            while (::write(fd, block.constData(), size_t(block.size())) > 0) {
            }
            ::close(fd);
        }
        const QByteArray ledgerBBefore = fileBytes(ledgerB);
        qputenv("ODBCINI", QFile::encodeName(ini));
        pb::odbcini::failOdbcIniWritesForTesting(c.error);
        enter(shopB);
        asInANewProcess();
        pb::ScopedMessageBoxAnswers boxes;
        app.open(QString());
        pb::odbcini::failOdbcIniWritesForTesting(0);
        EXPECT_FALSE(app.startedWindow());
        ASSERT_EQ(boxes.count(), 1);
        const QString told = boxes.last().text;
        for (const QString &words : c.says)
            EXPECT_TRUE(told.contains(words)) << words.toStdString() << " not in " << told.toStdString();
        for (const QString &words : c.notSaid)
            EXPECT_FALSE(told.contains(words)) << words.toStdString() << " in " << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral("该文件保持原样，没有被改动"))) << told.toStdString();
        EXPECT_EQ(fileBytes(ini), registered);
        EXPECT_EQ(QDir(disk).entryList({QStringLiteral(".odbc.ini.*")}, QDir::Files | QDir::Hidden),
                  QStringList())
            << "a new file was left beside odbc.ini";
        EXPECT_EQ(fileBytes(ledgerB), ledgerBBefore);
        resetHaltForTesting();
        guextfunset.reset();
        qputenv("ODBCINI", odbcIniOld);
        mounted.reset();
        QDir(disk).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(disk));
    }
}

// A home on a disk mounted read-only, which no permission lifts: the start
// that would write the data source or the program's settings there says that
// the disk is read-only and how to make it writable, never to change the
// folder's permissions, and writes nothing anywhere.
TEST_F(TwoShops, AHomeOnAReadOnlyDiskIsToldAsTheDisksTrouble)
{
    enter(shopA);
    ASSERT_EQ(gf_setodbc_access(), 1);
    const QByteArray registeredA = fileBytes(iniPath());
    const QString disk = shop.path() + QStringLiteral("/home");
    const QString elsewhere = shop.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(disk));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    tallyra::test::ScratchDisk mounted(disk, QStringLiteral("size=1m"));
    if (!mounted.made())
        GTEST_SKIP() << "no disk can be mounted here (" << mounted.why().toStdString() << ")";
    ASSERT_TRUE(QDir().mkpath(disk + QStringLiteral("/.config")));
    ASSERT_TRUE(writeFile(disk + QStringLiteral("/A.ini"), registeredA));
    ASSERT_TRUE(mounted.remount(true));
    const QString entry =
        QStringLiteral("帐本的数据源 tallyra_db（它应指向本店的帐本数据文件 %1）").arg(native(ledgerB));
    const QString onTheDisk = QStringLiteral("，而该文件所在的文件夹 %1 位于只读的磁盘上").arg(native(disk));
    const struct {
        const char *name;
        QString odbcIni;
        QString says;
    } cases[] = {
        {"nothing registered yet", disk + QStringLiteral("/.odbc.ini"),
         QStringLiteral("数据源设置文件 %1 中还没有登记%2")
                 .arg(native(disk + QStringLiteral("/.odbc.ini")), entry) +
             onTheDisk},
        {"another shop's ledger registered", disk + QStringLiteral("/A.ini"),
         QStringLiteral(
             "数据源设置文件 %1 中登记的数据源 tallyra_db 指向帐本数据文件 %2，不是本店的帐本数据文件 %3")
                 .arg(native(disk + QStringLiteral("/A.ini")), native(ledgerA), native(ledgerB)) +
             onTheDisk},
        {"the data source elsewhere, the program's settings there", elsewhere + QStringLiteral("/odbc.ini"),
         QStringLiteral("程序的设置文件 %1 所在的文件夹 %2 位于只读的磁盘上")
             .arg(native(disk + QStringLiteral("/.config/tallyra/registry.ini")),
                  native(disk + QStringLiteral("/.config")))},
    };
    const QByteArray odbcIniOld = qgetenv("ODBCINI");
    const QByteArray homeOld = qgetenv("HOME");
    const QByteArray configOld = qgetenv("XDG_CONFIG_HOME");
    const auto putBack = qScopeGuard([&] {
        qputenv("ODBCINI", odbcIniOld);
        qputenv("HOME", homeOld);
        qputenv("XDG_CONFIG_HOME", configOld);
    });
    qputenv("HOME", QFile::encodeName(disk));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk + QStringLiteral("/.config")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("ODBCINI", QFile::encodeName(c.odbcIni));
        const QByteArray ledgerBBefore = fileBytes(ledgerB);
        enter(shopB);
        asInANewProcess();
        const QString told = tallyra::test::refusedStartMessage(app);
        for (const QString &words :
             {c.says, QStringLiteral("不能启动"), QStringLiteral("程序没有建立新帐本，也没有改动任何文件"),
              QStringLiteral("请让该磁盘可以写入（例如以可写方式重新挂载它），然后重新启动程序")})
            EXPECT_TRUE(told.contains(words)) << words.toStdString() << " not in " << told.toStdString();
        for (const QString &words : {QStringLiteral("权限"), QStringLiteral("不可写")})
            EXPECT_FALSE(told.contains(words)) << words.toStdString() << " in " << told.toStdString();
        EXPECT_EQ(fileBytes(disk + QStringLiteral("/A.ini")), registeredA);
        EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList())
            << fileBytes(elsewhere + QStringLiteral("/odbc.ini")).toStdString();
        EXPECT_EQ(fileBytes(ledgerB), ledgerBBefore);
        resetHaltForTesting();
        guextfunset.reset();
    }
}

// A rewrite of odbc.ini that the system refuses is told with the system's
// reason in the program's words: a used-up quota (which a disk may answer
// only as the new file is synced) as the quota. The start ends with odbc.ini
// as it was and nothing left beside it.
TEST_F(TwoShops, ARewriteOfTheRegistrationTheSystemRefusesIsToldWithItsReason)
{
    enter(shopA);
    ASSERT_EQ(gf_setodbc_access(), 1);
    const QByteArray registered = fileBytes(iniPath());
    const QString home = QFileInfo(iniPath()).absolutePath();
    const struct {
        const char *name;
        long call; // the call the system refuses
        int error;
        QStringList says;
    } cases[] = {
        {"the quota used up at the sync", SYS_fsync, EDQUOT, {QStringLiteral("配额")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(iniPath(), registered));
        const QStringList there = QDir(home).entryList(QDir::Files | QDir::Hidden);
        enter(shopB);
        asInANewProcess();
        const std::optional<QByteArray> told =
            tallyra::test::inAChildWhereTheSystemRefuses(c.call, c.error, [] {
                QString why;
                const int answer = gf_setodbc_access(&why);
                return QByteArray::number(answer) + '\n' + why.toUtf8();
            });
        if (!told)
            GTEST_SKIP() << "the system takes no filter of its calls here";
        const QString text = QString::fromUtf8(*told);
        EXPECT_TRUE(text.startsWith(QStringLiteral("-1\n"))) << text.toStdString();
        for (const QString &words : QStringList{native(iniPath())} + c.says)
            EXPECT_TRUE(text.contains(words)) << words.toStdString() << " not in " << text.toStdString();
        EXPECT_EQ(fileBytes(iniPath()), registered);
        EXPECT_EQ(QDir(home).entryList(QDir::Files | QDir::Hidden), there)
            << "a file was left beside odbc.ini";
    }
}

// What stands in the way of the ledger is told before the data source is
// written: the start's words that it changed no file are true, and odbc.ini
// still names the ledger it named.
TEST_F(TwoShops, ARefusalAtTheLedgersPlaceLeavesTheDataSourceAsItWas)
{
    enter(shopA);
    ASSERT_EQ(gf_setodbc_access(), 1);
    const QByteArray registered = fileBytes(iniPath());
    const struct {
        const char *name;
        std::function<void()> make;
    } cases[] = {
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(ledgerB)); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(ledgerB).constData(), 0600), 0); }},
        {"a link to a ledger that is gone",
         [&] { ASSERT_TRUE(QFile::link(shopB + QStringLiteral("/gone.wdf"), ledgerB)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(ledgerB).removeRecursively();
        QFile::remove(ledgerB);
        c.make();
        enter(shopB);
        asInANewProcess();
        pb::ScopedMessageBoxAnswers boxes;
        app.open(QString());
        EXPECT_FALSE(app.startedWindow());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("程序没有建立新帐本，也没有改动任何文件")))
            << boxes.last().text.toStdString();
        EXPECT_EQ(fileBytes(iniPath()), registered) << "odbc.ini was written";
        resetHaltForTesting();
        guextfunset.reset();
    }
}

// A folder at `base` whose ledger's path is `length` bytes long, made with
// its dat folder; its path.
QString folderWithLedgerPathOf(const QString &base, int length)
{
    const QString tail = QStringLiteral("/dat/tallyra.wdf");
    int left = length - int(QFile::encodeName(base).size()) - int(tail.size());
    QString folder = base;
    while (left > 0) {
        const int part = std::min(left - 1, 200); // a '/' and at most 200 letters
        folder += u'/' + QString(part, u'x');
        left -= part + 1;
    }
    EXPECT_EQ(QFile::encodeName(folder + tail).size(), length);
    EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("/dat")));
    return folder;
}

// The start takes a folder of any path the ledger's database can open, up
// to the length it takes; past it the start says so plainly, naming the
// folder, before anything is written or made. A folder whose path is longer
// than the system gives at all is told as a path that cannot be had, with why.
TEST_F(Startup, AFolderOfAnyPathTheLedgerOpensInStartsAndALongerOneIsToldPlainly)
{
    const sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    ASSERT_NE(vfs, nullptr);
    // SQLite takes no database path that is longer with "-journal" after it;
    // a new ledger is first made beside its place, as "tallyra.wdf.XXXXXX".
    const int longest = vfs->mxPathname - int(std::strlen("-journal") + std::strlen(".XXXXXX"));
    const struct {
        int length;
        bool opens;
        bool ledgerThere; // else the start makes it
    } cases[] = {{249, true, true},      {250, true, true},     {300, true, true},
                 {longest, true, false}, {longest, true, true}, {longest + 1, false, false},
                 {1000, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const QString base = shop.path() + QStringLiteral("/long") + QString::number(c.length);
        const QString folder = folderWithLedgerPathOf(base, c.length);
        const QString ledger = folder + QStringLiteral("/dat/tallyra.wdf");
        if (c.ledgerThere) {
            ASSERT_TRUE(createLedgerFile(ledger));
            ASSERT_TRUE(addSales(ledger, 1, 7));
        }
        const QByteArray ini = fileBytes(iniPath());
        ASSERT_TRUE(QDir::setCurrent(folder));
        forgetTheStartFolder();
        asInANewProcess();
        pb::ScopedMessageBoxAnswers boxes;
        app.open(QString());
        if (c.opens) {
            EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
            EXPECT_TRUE(gbconnect);
            EXPECT_EQ(gscurdir, folder + u'/');
            EXPECT_EQ(pb::sqlca().SelectInto(QStringLiteral("SELECT Count(*) FROM Sale")).value(0).toLong(),
                      c.ledgerThere ? 7 : 0);
            EXPECT_EQ(pb::sqlca().Execute(QStringLiteral("INSERT INTO Sale (ID, PName) VALUES (99, 1)")), 0)
                << pb::sqlca().SQLErrText.toStdString();
            EXPECT_EQ(pb::sqlca().Commit(), 0) << pb::sqlca().SQLErrText.toStdString();
        } else {
            EXPECT_FALSE(app.startedWindow());
            ASSERT_EQ(boxes.count(), 1);
            for (const QString &words :
                 {QStringLiteral("程序启动时所在的文件夹 %1 的路径太长").arg(native(folder)),
                  QStringLiteral("完整路径有 %1 字节").arg(c.length),
                  QStringLiteral("最多只能打开 %1 字节长的路径").arg(longest),
                  QStringLiteral("请把店铺文件夹移到路径较短的位置")})
                EXPECT_TRUE(boxes.last().text.contains(words))
                    << words.toStdString() << " not in " << boxes.last().text.toStdString();
            EXPECT_EQ(fileBytes(iniPath()), ini);
            EXPECT_FALSE(QFileInfo::exists(ledger));
        }
        closeApp();
        if (c.opens) {
            EXPECT_EQ(queryLedger(ledger, QStringLiteral("SELECT Count(*) FROM Sale WHERE ID = 99")),
                      QStringList{QStringLiteral("1")});
        }
        resetHaltForTesting();
        guextfunset.reset();
        ASSERT_TRUE(QDir::setCurrent(shop.path()));
        forgetTheStartFolder();
        QDir(base).removeRecursively();
    }

    // Deeper than the system gives a path for: made and left one step at a time.
    const QString deep = shop.path() + QStringLiteral("/deep");
    ASSERT_TRUE(QDir().mkpath(deep));
    ASSERT_TRUE(QDir::setCurrent(deep));
    const QByteArray step(200, 'y');
    int depth = 0;
    for (; depth * 201 <= PATH_MAX; ++depth) {
        ASSERT_EQ(::mkdir(step.constData(), 0700), 0);
        ASSERT_EQ(::chdir(step.constData()), 0);
    }
    {
        pb::ScopedMessageBoxAnswers boxes;
        app.open(QString());
        EXPECT_FALSE(app.startedWindow());
        EXPECT_EQ(halts, 1);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("无法取得当前路径!")))
            << boxes.last().text.toStdString();
        EXPECT_TRUE(
            boxes.last().text.contains(QStringLiteral("超过了系统允许的最大长度（%1 字节）").arg(PATH_MAX)))
            << boxes.last().text.toStdString();
    }
    for (; depth > 0; --depth) {
        ASSERT_EQ(::chdir(".."), 0);
        ASSERT_EQ(::rmdir(step.constData()), 0);
    }
    ASSERT_TRUE(QDir::setCurrent(shop.path()));
}

// The registration's advice is what the user (not the superuser) can do: an
// ODBCINI that names a folder of another user's is a setting to change, never
// a folder to move away; a folder of another user's at ~/.odbc.ini while
// ODBCINI is not set is to be moved, and no setting that is not set is named;
// an ODBCINI that names another user's read-only file, in a folder the user
// cannot write, is for the system's administrator to hand over, never told as
// a write that failed. Nothing is written.
TEST_F(TwoShops, TheRegistrationAdvisesWhatTheUserCanDo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can make a file of another user's and become that user";
    const uid_t user = 54321; // a user of no name, whose own nothing else is
    const QString user_ = QString::number(user);
    enter(shopA);
    ASSERT_EQ(gf_setodbc_access(), 1);
    const QByteArray registeredForA = fileBytes(iniPath());
    const QByteArray odbcIniOld = qgetenv("ODBCINI");
    const QByteArray homeOld = qgetenv("HOME");
    const struct {
        const char *name;
        // Makes the user's data source file in `folder` (the superuser's,
        // open to all to read); answers its path.
        std::function<QString(const QString &folder)> make;
        bool named; // ODBCINI names it; else it is ~/.odbc.ini of the user's home `folder`
        QStringList says;
        QStringList never;
    } cases[] = {
        {"ODBCINI naming another user's folder",
         [](const QString &folder) {
             const QString at = folder + QStringLiteral("/odbc.ini");
             EXPECT_TRUE(QDir().mkdir(at));
             return at;
         },
         true,
         {QStringLiteral("的位置上是一个文件夹"),
          QStringLiteral("请把环境变量 ODBCINI 改为一个数据源设置文件的位置")},
         {QStringLiteral("移到别处或改名")}},
        {"another user's folder at ~/.odbc.ini, ODBCINI not set",
         [user](const QString &folder) {
             EXPECT_EQ(::chown(QFile::encodeName(folder).constData(), user, user), 0);
             const QString at = folder + QStringLiteral("/.odbc.ini");
             EXPECT_TRUE(QDir().mkdir(at));
             return at;
         },
         false,
         {QStringLiteral("的位置上是一个文件夹"), QStringLiteral("移到别处或改名")},
         {QStringLiteral("ODBCINI")}},
        {"ODBCINI naming another user's read-only file in a folder the user cannot write",
         [&](const QString &folder) {
             const QString at = folder + QStringLiteral("/odbc.ini");
             EXPECT_TRUE(writeFile(at, registeredForA));
             EXPECT_EQ(::chmod(QFile::encodeName(at).constData(), 0444), 0);
             return at;
         },
         true,
         {QStringLiteral("而该文件属于用户 root，当前用户 %1 不能改写它").arg(user_),
          QStringLiteral("请系统管理员把该文件交给当前用户（例如用命令 sudo chown %1 ").arg(user_)},
         {QStringLiteral("时出错"), QStringLiteral("chmod")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0755), 0);
        const QString at = c.make(folder.path());
        ASSERT_FALSE(HasFatalFailure());
        if (c.named) {
            qputenv("ODBCINI", QFile::encodeName(at));
        } else {
            qunsetenv("ODBCINI");
            qputenv("HOME", QFile::encodeName(folder.path()));
        }
        asInANewProcess();
        int result = 0;
        QString why;
        const bool ran = registerAsUser(user, shopB, result, why);
        qputenv("ODBCINI", odbcIniOld);
        qputenv("HOME", homeOld);
        ASSERT_TRUE(ran) << "the registration could not be run as user " << user;
        EXPECT_EQ(result, -1);
        for (const QString &words : c.says)
            EXPECT_TRUE(why.contains(words))
                << words.toStdString() << " not in [" << why.toStdString() << "]";
        for (const QString &words : c.never)
            EXPECT_FALSE(why.contains(words)) << words.toStdString() << " in [" << why.toStdString() << "]";
        if (QFileInfo(at).isFile()) {
            EXPECT_EQ(fileBytes(at), registeredForA);
        }
        EXPECT_EQ(
            QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1)
            << "a file was left beside it";
    }
    EXPECT_EQ(fileBytes(iniPath()), registeredForA);
}

} // namespace
