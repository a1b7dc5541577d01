/*
 * Checks how gf_setodbc_access registers the tallyra_db data source for the ledger in the current
 * shop folder. It returns 1 when it writes the whole entry, 0 when an entry with a DBQ value is
 * already there, and -1 when writing fails. A result of 0 can still include a small repair: a
 * moved path or a missing StepAPI value is put right. The tests read the result both through the
 * registry calls and through the ODBC ini functions, and compare file snapshots to prove that
 * nothing was written.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/gf_setodbc_access.h"
#include "platform/win/OdbcIni.h"
#include "platform/win/Registry.h"
#include "tests/app/AppFixture.h"

using tallyra::test::ShopFolder;
using tallyra::test::TempHome;

namespace
{

const QString kKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI\\tallyra_db");
const QString kJet = kKey + QStringLiteral("\\Engines\\Jet");

// The marker keeps an absent value apart from one stored as empty, which is what UID and PWD are
// expected to be.
QString regString(const QString &key, const char *name)
{
    QString v;
    return pb::RegistryGet(key, QString::fromLatin1(name), v) == 1 ? v : QStringLiteral("<missing>");
}

// -1 stands for absent or unreadable, so a stored 0, as in SafeTransactions, still counts as
// present. A stored -1 could not be told apart.
qint64 regNumber(const QString &key, const char *name)
{
    qint64 v = -1;
    return pb::RegistryGet(key, QString::fromLatin1(name), v) == 1 ? v : -1;
}

// A file that can't be opened reads as empty, so a snapshot can be taken before the file exists.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything the registration may have written.
QByteArray snapshot()
{
    return fileBytes(pb::odbcini::userIniPath()) + "\n--\n" + fileBytes(pb::registryFilePath());
}

// Members are built in this order and destroyed in reverse, so the home outlives the shop folder.
class Registration : public ::testing::Test
{
protected:
    TempHome home;
    ShopFolder shop;
};

TEST_F(Registration, FirstStartWritesTheWholeEntry)
{
    ASSERT_EQ(gf_setodbc_access(), 1);
    const QString db = QDir(shop.path()).filePath(QStringLiteral("dat/tallyra.wdf"));
    EXPECT_EQ(regString(kKey, "DBQ"), db);
    EXPECT_EQ(regString(kKey, "Description"), QStringLiteral("tallyra_db"));
    EXPECT_EQ(regNumber(kKey, "DriverId"), 25);
    EXPECT_EQ(regString(kKey, "FIL"), QStringLiteral("MS Access"));
    EXPECT_EQ(regString(kKey, "UID"), QString());
    EXPECT_EQ(regString(kKey, "PWD"), QString());
    EXPECT_EQ(regNumber(kKey, "SafeTransactions"), 0);
    EXPECT_EQ(regNumber(kJet, "ImplicitCommitSync"), 0);
    EXPECT_EQ(regNumber(kJet, "MaxBufferSize"), 800);
    EXPECT_EQ(regNumber(kJet, "PageTimeout"), 5);
    EXPECT_EQ(regNumber(kJet, "Threads"), 3);
    EXPECT_EQ(regString(kJet, "UserCommitSync"), QStringLiteral("Yes"));

    // The driver manager finds the data source and the SQLite driver behind it.
    EXPECT_TRUE(pb::odbcini::dsnExists(QStringLiteral("tallyra_db")));
    QString database, driver;
    // The ledger's path is kept twice, as DBQ and as Database; both must name the same file.
    EXPECT_TRUE(pb::odbcini::readValue(QStringLiteral("tallyra_db"), QStringLiteral("Database"), database));
    EXPECT_EQ(database, db);
    EXPECT_TRUE(pb::odbcini::readValue(QStringLiteral("tallyra_db"), QStringLiteral("Driver"), driver));
    EXPECT_EQ(driver, pb::odbcini::sqliteDriver());
    EXPECT_EQ(regString(kKey, "StepAPI"), QStringLiteral("1")); // rows streamed as fetched
}

// StepAPI is removed through the ini functions and found missing through the registry call, so
// both reach the same stored value. Adding it back does not count as a new registration, hence 0,
// and the next start must leave the files byte for byte alike.
TEST_F(Registration, AnEntryWithoutStreamingGetsItOnce)
{
    ASSERT_EQ(gf_setodbc_access(), 1);
    ASSERT_TRUE(pb::odbcini::removeValue(QStringLiteral("tallyra_db"), QStringLiteral("StepAPI")));
    ASSERT_EQ(regString(kKey, "StepAPI"), QStringLiteral("<missing>"));

    EXPECT_EQ(gf_setodbc_access(), 0);
    EXPECT_EQ(regString(kKey, "StepAPI"), QStringLiteral("1"));
    const QByteArray after = snapshot();
    EXPECT_EQ(gf_setodbc_access(), 0);
    EXPECT_EQ(snapshot(), after);
}

// Each move is compared with the folder before it, not with the first one: entering Shop2 a second
// time writes nothing, while shop2 after Shop2 does.
TEST_F(Registration, LaterStartsRewriteOnlyAMovedPath)
{
    ASSERT_EQ(gf_setodbc_access(), 1);
    const QByteArray first = snapshot();

    // Same folder: nothing is written.
    EXPECT_EQ(gf_setodbc_access(), 0);
    EXPECT_EQ(snapshot(), first);

    struct Move {
        const char *folder;
        bool rewritten;
    };
    // On this system a path differing only in letter case is another folder.
    const Move moves[] = {{"Shop2", true}, {"Shop2", false}, {"shop2", true}, {"shop2/../Shop2", true}};
    QString last = QDir(shop.path()).filePath(QStringLiteral("dat/tallyra.wdf"));
    for (const Move &m : moves) {
        const QString folder = shop.enter(QString::fromLatin1(m.folder));
        const QByteArray before = snapshot();
        EXPECT_EQ(gf_setodbc_access(), 0) << m.folder;
        // Built from the current directory after enter(), not from the name given, so a spelling
        // such as "shop2/../Shop2" is not compared literally.
        const QString expected = QDir(QDir::currentPath()).filePath(QStringLiteral("dat/tallyra.wdf"));
        EXPECT_EQ(regString(kKey, "DBQ"), expected) << m.folder;
        QString database;
        pb::odbcini::readValue(QStringLiteral("tallyra_db"), QStringLiteral("Database"), database);
        EXPECT_EQ(database, expected) << m.folder;
        // A write is expected only if the table says so and the path really differs from the last
        // one registered.
        EXPECT_EQ(snapshot() != before, m.rewritten && expected != last) << m.folder;
        // The other values stay as the first start wrote them.
        EXPECT_EQ(regString(kKey, "Description"), QStringLiteral("tallyra_db"));
        EXPECT_EQ(regNumber(kJet, "MaxBufferSize"), 800);
        last = expected;
        Q_UNUSED(folder);
    }
}

// A missing DBQ makes the entry count as absent, unlike a missing StepAPI, which is only filled
// in.
TEST_F(Registration, EntryWithoutDbqIsWrittenAnew)
{
    ASSERT_EQ(gf_setodbc_access(), 1);
    ASSERT_EQ(pb::RegistryDelete(kKey, QStringLiteral("DBQ")), 1);
    // A value off the default shows that the whole entry is rewritten: Threads must go from 9 back
    // to 3.
    ASSERT_EQ(pb::RegistrySet(kJet, QStringLiteral("Threads"), pb::RegType::ULong, qint64(9)), 1);
    EXPECT_EQ(gf_setodbc_access(), 1);
    EXPECT_EQ(regNumber(kJet, "Threads"), 3);
    EXPECT_NE(regString(kKey, "DBQ"), QStringLiteral("<missing>"));
}

TEST_F(Registration, UnwritableOdbcIniFails)
{
    // A path below a plain file can be created by nobody, not even the superuser.
    QFile blocker(QDir(home.path()).filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray old = qgetenv("ODBCINI");
    qputenv("ODBCINI", QDir(home.path()).filePath(QStringLiteral("blocker/odbc.ini")).toLocal8Bit());
    EXPECT_EQ(gf_setodbc_access(), -1);
    // The environment belongs to the whole process, so the old value is put back for the tests
    // that follow. The check before it is an EXPECT, which doesn't leave the test early and skip
    // this.
    qputenv("ODBCINI", old);
}

} // namespace
