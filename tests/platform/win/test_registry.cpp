#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <iostream>

#include <fcntl.h>
#include <linux/fs.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win/OdbcIni.h"
#include "platform/win/Registry.h"
#include "tests/support/FileMark.h"

namespace
{

const QString kKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Tallyra\\Test");
const QString kOdbc = QStringLiteral("HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI\\");

// Reads a user data source value the way the driver manager does.
QString odbcValue(const QString &dsn, const QString &name)
{
    UWORD old = ODBC_BOTH_DSN;
    SQLGetConfigMode(&old);
    SQLSetConfigMode(ODBC_USER_DSN);
    char buf[2048] = {0};
    SQLGetPrivateProfileString(dsn.toUtf8().constData(), name.toUtf8().constData(), "<none>", buf, sizeof buf,
                               "odbc.ini");
    SQLSetConfigMode(old);
    return QString::fromUtf8(buf);
}

class RegistryTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        pb::RegistryDelete(QStringLiteral("HKEY_CURRENT_USER\\Software\\Tallyra"), QString());
        pb::RegistryDelete(kOdbc + "reg_test_db", QString());
    }
};

TEST_F(RegistryTest, StringAndNumberValuesRoundTrip)
{
    struct Case {
        QString name;
        pb::RegType type;
        QString written;
    };
    const Case cases[] = {
        {"Text", pb::RegType::String, QStringLiteral("店铺 = \"帐本\"\\path\\x")},
        {"Empty", pb::RegType::String, QString()},
        {"Lines", pb::RegType::String, QStringLiteral("one\ntwo\r\nthree")},
        {"=odd name[", pb::RegType::String, QStringLiteral("v")},
        {"Expand", pb::RegType::ExpandString, QStringLiteral("%HOME%\\x")},
        {"Count", pb::RegType::ULong, QStringLiteral("800")},
        {"Big", pb::RegType::QWord, QStringLiteral("8589934592")},
    };
    for (const Case &c : cases)
        ASSERT_EQ(pb::RegistrySet(kKey, c.name, c.type, c.written), 1) << c.name.toStdString();
    for (const Case &c : cases) {
        QString read = QStringLiteral("unchanged");
        ASSERT_EQ(pb::RegistryGet(kKey, c.name, read), 1) << c.name.toStdString();
        EXPECT_EQ(read, c.written) << c.name.toStdString();
        pb::RegType t;
        ASSERT_TRUE(pb::RegistryValueType(kKey, c.name, t));
        EXPECT_EQ(t, c.type);
    }
    qint64 n = 0;
    EXPECT_EQ(pb::RegistryGet(kKey, "count", n), 1); // names match without regard to case
    EXPECT_EQ(n, 800);
    EXPECT_EQ(pb::RegistryGet(kKey, "Text", n), -1); // not a number
}

TEST_F(RegistryTest, RejectsBadValuesAndMissingKeys)
{
    QString v;
    EXPECT_EQ(pb::RegistryGet(kKey, "Nothing", v), -1);
    EXPECT_EQ(pb::RegistrySet(kKey, "Neg", pb::RegType::ULong, qint64(-1)), -1);
    EXPECT_EQ(pb::RegistrySet(kKey, "Huge", pb::RegType::ULong, qint64(0x100000000LL)), -1);
    EXPECT_EQ(pb::RegistrySet(kKey, "NaN", pb::RegType::ULong, QStringLiteral("abc")), -1);
    EXPECT_EQ(pb::RegistrySet(QStringLiteral("HKEY_NOWHERE\\X"), "a", QStringLiteral("b")), -1);
    EXPECT_EQ(pb::RegistrySet(QStringLiteral("HKEY_CURRENT_USER"), "a", QStringLiteral("b")), -1);
    EXPECT_EQ(pb::RegistryDelete(QStringLiteral("HKEY_CLASSES_ROOT\\.ldb"), QString()), -1);
    QStringList l;
    EXPECT_EQ(pb::RegistryKeys(kKey + "\\Missing", l), -1);
    EXPECT_EQ(pb::RegistryValues(kKey + "\\Missing", l), -1);
}

TEST_F(RegistryTest, KeysValuesAndDelete)
{
    ASSERT_EQ(pb::RegistrySet(kKey + "\\A\\Deep", "x", QStringLiteral("1")), 1);
    ASSERT_EQ(pb::RegistrySet(QStringLiteral("HKCU\\Software\\Tallyra\\Test\\B"), "y", QStringLiteral("2")),
              1);
    ASSERT_EQ(pb::RegistrySet(kKey, "v1", QStringLiteral("a")), 1);
    ASSERT_EQ(pb::RegistrySet(kKey, "v2", QStringLiteral("b")), 1);
    ASSERT_EQ(pb::RegistrySet(kKey, "", QStringLiteral("default")), 1);

    QStringList keys, values;
    ASSERT_EQ(pb::RegistryKeys(kKey, keys), 1);
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"A", "B"}));
    ASSERT_EQ(pb::RegistryValues(kKey, values), 1);
    values.sort();
    EXPECT_EQ(values, (QStringList{"", "v1", "v2"}));
    QString def;
    EXPECT_EQ(pb::RegistryGet(kKey, "", def), 1);
    EXPECT_EQ(def, "default");

    EXPECT_EQ(pb::RegistryDelete(kKey, "v1"), 1);
    EXPECT_EQ(pb::RegistryDelete(kKey, "v1"), -1);
    QString v;
    EXPECT_EQ(pb::RegistryGet(kKey, "v1", v), -1);
    EXPECT_EQ(pb::RegistryGet(kKey, "v2", v), 1);

    // The whole key goes with everything below it.
    EXPECT_EQ(pb::RegistryDelete(QStringLiteral("hkey_current_user\\SOFTWARE\\tallyra\\test\\a"), QString()),
              1);
    EXPECT_EQ(pb::RegistryGet(kKey + "\\A\\Deep", "x", v), -1);
    EXPECT_EQ(pb::RegistryGet(kKey + "\\B", "y", v), 1);
    EXPECT_TRUE(QFileInfo::exists(pb::registryFilePath()));
}

TEST_F(RegistryTest, MultiStrings)
{
    const QStringList parts = {"一", "two", "three"};
    ASSERT_EQ(pb::RegistrySet(kKey, "Multi", parts), 1);
    QStringList back;
    ASSERT_EQ(pb::RegistryGet(kKey, "Multi", back), 1);
    EXPECT_EQ(back, parts);
    EXPECT_EQ(pb::RegistrySet(kKey, "Bad", QStringList{"a", ""}), -1);
}

TEST_F(RegistryTest, RegionalSettingsComeFromTheLocaleUnlessWritten)
{
    const QString intl = QStringLiteral("HKEY_CURRENT_USER\\Control Panel\\International");
    const char *names[] = {"sShortDate", "sLongDate", "sTimeFormat", "sCurrency",       "iCurrency",
                           "iNegCurr",   "sDecimal",  "sThousand",   "sMonThousandSep", "sMonGrouping"};
    for (const char *n : names) {
        QString v = QStringLiteral("unset");
        EXPECT_EQ(pb::RegistryGet(intl, n, v), 1) << n;
        EXPECT_NE(v, "unset") << n;
    }
    QString v;
    ASSERT_EQ(pb::RegistryGet(intl, "iCurrency", v), 1);
    EXPECT_GE(v.toInt(), 0);
    EXPECT_LE(v.toInt(), 3);
    ASSERT_EQ(pb::RegistryGet(intl, "iNegCurr", v), 1);
    EXPECT_LE(v.toInt(), 15);
    EXPECT_EQ(pb::RegistryGet(intl, "sNoSuchValue", v), -1);

    // A sign no language has for its money (the code kept for tests), so that
    // what was written and the language's own cannot be the same.
    const QString written = QStringLiteral("XTS");
    ASSERT_EQ(pb::RegistrySet(intl, "sCurrency", written), 1);
    ASSERT_EQ(pb::RegistryGet(intl, "sCurrency", v), 1);
    EXPECT_EQ(v, written);
    ASSERT_EQ(pb::RegistryDelete(intl, "sCurrency"), 1);
    ASSERT_EQ(pb::RegistryGet(intl, "sCurrency", v), 1);
    EXPECT_NE(v, written);
    EXPECT_EQ(v, QLocale::system().currencySymbol());
}

TEST_F(RegistryTest, DataSourceValuesLiveInOdbcIni)
{
    const QString key = kOdbc + "reg_test_db";
    QString v;
    EXPECT_EQ(pb::RegistryGet(key, "DBQ", v), -1); // how a first start is recognised

    ASSERT_EQ(pb::RegistrySet(key, "DBQ", QStringLiteral("\\home\\shop\\dat\\tallyra.wdf")), 1);
    ASSERT_EQ(pb::RegistrySet(key, "Description", QStringLiteral("reg_test_db")), 1);
    ASSERT_EQ(pb::RegistrySet(key, "Driver", QStringLiteral("C:\\Windows\\system32\\odbcjt32.dll")), 1);
    ASSERT_EQ(pb::RegistrySet(key, "DriverId", pb::RegType::ULong, qint64(25)), 1);
    ASSERT_EQ(pb::RegistrySet(key, "UID", QString()), 1);
    ASSERT_EQ(pb::RegistrySet(key + "\\Engines\\Jet", "MaxBufferSize", pb::RegType::ULong, qint64(800)), 1);

    // What the driver manager itself reads.
    EXPECT_EQ(odbcValue("reg_test_db", "DBQ"), "\\home\\shop\\dat\\tallyra.wdf");
    EXPECT_EQ(odbcValue("reg_test_db", "Database"), "/home/shop/dat/tallyra.wdf");
    EXPECT_EQ(odbcValue("reg_test_db", "Driver"), pb::odbcini::sqliteDriver());
    EXPECT_FALSE(pb::odbcini::sqliteDriver().isEmpty());
    EXPECT_EQ(odbcValue("reg_test_db", "DriverId"), "25");
    EXPECT_EQ(odbcValue("reg_test_db", "LoadExt"), pb::jetExtensionPath());
    EXPECT_FALSE(pb::jetExtensionPath().isEmpty());
    EXPECT_EQ(odbcValue("reg_test_db", "StepAPI"), "1"); // rows streamed as fetched
    EXPECT_EQ(odbcValue("reg_test_db", "MaxBufferSize"), "<none>");

    QFile ini(pb::odbcini::userIniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("[reg_test_db]"));

    ASSERT_EQ(pb::RegistryGet(key, "dbq", v), 1);
    EXPECT_EQ(v, "\\home\\shop\\dat\\tallyra.wdf");
    ASSERT_EQ(pb::RegistryGet(key + "\\Engines\\Jet", "MaxBufferSize", v), 1);
    EXPECT_EQ(v, "800");

    QStringList dsns;
    ASSERT_EQ(pb::RegistryKeys(kOdbc.chopped(1), dsns), 1);
    EXPECT_TRUE(dsns.contains("reg_test_db"));
    QStringList values;
    ASSERT_EQ(pb::RegistryValues(key, values), 1);
    EXPECT_TRUE(values.contains("DBQ"));
    EXPECT_TRUE(values.contains("LoadExt"));

    // A moved ledger: only DBQ (and the driver's Database) change.
    ASSERT_EQ(pb::RegistrySet(key, "DBQ", QStringLiteral("/srv/shop2/dat/tallyra.wdf")), 1);
    EXPECT_EQ(odbcValue("reg_test_db", "Database"), "/srv/shop2/dat/tallyra.wdf");
    EXPECT_EQ(odbcValue("reg_test_db", "Description"), "reg_test_db");

    EXPECT_EQ(pb::RegistryDelete(key, "Description"), 1);
    EXPECT_EQ(odbcValue("reg_test_db", "Description"), "<none>");

    ASSERT_EQ(pb::RegistryDelete(key, QString()), 1);
    EXPECT_FALSE(pb::odbcini::dsnExists("reg_test_db"));
    EXPECT_EQ(pb::RegistryGet(key, "DBQ", v), -1);
    EXPECT_EQ(pb::RegistryGet(key + "\\Engines\\Jet", "MaxBufferSize", v), -1);
}

// The database file DBQ names, as the driver is led to it: a path in the
// Windows form (no '/' in it) with '/' for '\\', a path of this system as it
// stands, whose '\\' are letters of its folders' names. DBQ keeps what was
// written.
TEST_F(RegistryTest, ADatabasePathOfThisSystemIsTakenAsItStands)
{
    const QString key = kOdbc + "reg_test_db";
    const struct {
        QString dbq;
        QString database;
    } cases[] = {
        {QStringLiteral("\\srv\\shop\\dat\\tallyra.wdf"), QStringLiteral("/srv/shop/dat/tallyra.wdf")},
        {QStringLiteral("C:\\Shop\\dat\\tallyra.wdf"), QStringLiteral("C:/Shop/dat/tallyra.wdf")},
        {QStringLiteral("/srv/sh\\op/dat/tallyra.wdf"), QStringLiteral("/srv/sh\\op/dat/tallyra.wdf")},
        {QStringLiteral("/srv/shop\\/dat/tallyra.wdf"), QStringLiteral("/srv/shop\\/dat/tallyra.wdf")},
        {QStringLiteral("/srv/\\/dat/tallyra.wdf"), QStringLiteral("/srv/\\/dat/tallyra.wdf")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dbq.toStdString());
        ASSERT_EQ(pb::RegistrySet(key, "DBQ", c.dbq), 1);
        EXPECT_EQ(odbcValue("reg_test_db", "DBQ"), c.dbq);
        EXPECT_EQ(odbcValue("reg_test_db", "Database"), c.database);
        EXPECT_EQ(pb::odbcini::sqliteDsnDifferences(QStringLiteral("reg_test_db"), c.database),
                  QStringList());
    }
}

TEST_F(RegistryTest, RegisteredDataSourceConnects)
{
    QTemporaryDir dir;
    const QString db = dir.filePath("ledger.wdf");
    const QString key = kOdbc + "reg_test_db";
    ASSERT_EQ(pb::RegistrySet(key, "DBQ", QDir::toNativeSeparators(db).replace('/', '\\')), 1);

    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)));
    SQLCHAR cs[] = "DSN=reg_test_db;UID=;PWD=";
    const SQLRETURN rc =
        SQLDriverConnect(dbc, nullptr, cs, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    EXPECT_TRUE(SQL_SUCCEEDED(rc));
    if (SQL_SUCCEEDED(rc)) {
        SQLHSTMT st = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        // The function library came in through LoadExt.
        SQLCHAR q[] = "SELECT jet_format('2024-03-05 00:00:00','yyyy-mm')";
        ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(st, q, SQL_NTS)));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(st)));
        char out[64] = {0};
        SQLLEN ind = 0;
        SQLGetData(st, 1, SQL_C_CHAR, out, sizeof out, &ind);
        EXPECT_STREQ(out, "2024-03");
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    EXPECT_TRUE(QFileInfo::exists(db)); // the driver opened the file DBQ names
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens the data source reg_test_db through the driver and answers whether
// the SQL functions came with it.
bool connectsWithFunctions(const char *connectionString)
{
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    bool functions = false;
    if (SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR *)connectionString, SQL_NTS, nullptr, 0,
                                       nullptr, SQL_DRIVER_NOPROMPT))) {
        SQLHSTMT st = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
        SQLCHAR q[] = "SELECT jet_format('2024-03-05 00:00:00','yyyy-mm')";
        functions = SQL_SUCCEEDED(SQLExecDirect(st, q, SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(st));
        SQLFreeHandle(SQL_HANDLE_STMT, st);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return functions;
}

} // namespace

// The path of a ledger in any folder the system can name is written to
// odbc.ini as its UTF-8, and the driver opens exactly that file.
TEST_F(RegistryTest, ALedgerInAnyFolderIsRegisteredAsItsPathReads)
{
    QTemporaryDir dir;
    const QString key = kOdbc + "reg_test_db";
    for (const char *name : {"我的 店铺", "a;b", "a,b", "it's", "x=y", "{z}", "#h [s]", "\\back"}) {
        SCOPED_TRACE(name);
        const QString folder = dir.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString db = QDir(folder).filePath("tallyra.wdf");
        ASSERT_EQ(pb::RegistrySet(key, "DBQ", db), 1);
        EXPECT_TRUE(bytesOf(pb::odbcini::userIniPath()).contains("\nDatabase=" + db.toUtf8() + "\n"));
        EXPECT_EQ(odbcValue("reg_test_db", "Database"), db);
        EXPECT_TRUE(connectsWithFunctions("DSN=reg_test_db"));
        EXPECT_TRUE(QFileInfo::exists(db));
    }
}

// What the driver manager and the driver read of a value, in a connection
// text and in odbc.ini, as found by trying them (see driverRoadsFor).
TEST_F(RegistryTest, TheRoadsOfAValueToTheDriverAreKnown)
{
    const QString deep = QString(170, QChar(0x957F)); // 510 bytes
    const struct {
        const char *key;
        QString value;
        bool connectionString, odbcIni;
    } cases[] = {
        {"LoadExt", QStringLiteral("/我的 项目/lib.so"), true, true},
        {"LoadExt", QStringLiteral("/a'b=c{d}#e/lib.so"), true, true},
        {"LoadExt", QStringLiteral("/a;b/lib.so"), false, true},
        {"LoadExt", QStringLiteral("/a\nb/lib.so"), true, false},
        {"LoadExt", QStringLiteral("/a,b/lib.so"), false, false},
        {"LoadExt", QStringLiteral("/") + deep, true, true},
        {"LoadExt", QStringLiteral("/x") + deep, false, false},
        {"Database", QStringLiteral("/a,b;c/tallyra.wdf"), false, true},
        {"Database", QStringLiteral("/a\nb/tallyra.wdf "), true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        const pb::DriverRoads roads = pb::driverRoadsFor(QString::fromLatin1(c.key), c.value);
        EXPECT_EQ(roads.connectionString, c.connectionString);
        EXPECT_EQ(roads.odbcIni, c.odbcIni);
    }
}

// A library in a folder with ';' comes through odbc.ini; the driver takes
// the connection text's own where it names one.
TEST_F(RegistryTest, ALibraryTheConnectionTextCannotNameComesThroughOdbcIni)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("程序;目录"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString library = QDir(folder).filePath("libtallyra_jetext.so");
    ASSERT_TRUE(QFile::copy(pb::jetExtensionPath(), library));
    const QString db = dir.filePath("ledger.wdf");
    ASSERT_EQ(pb::RegistrySet(kOdbc + "reg_test_db", "DBQ", db), 1);
    ASSERT_TRUE(pb::odbcini::writeValue(QStringLiteral("reg_test_db"), QStringLiteral("LoadExt"), library));
    EXPECT_TRUE(connectsWithFunctions("DSN=reg_test_db"));
    EXPECT_FALSE(connectsWithFunctions(("DSN=reg_test_db;LoadExt=" + library.toUtf8()).constData()));
}

namespace
{

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Whether the driver manager reads any data source out of the user's file.
bool driverManagerReadsTheFile()
{
    pb::odbcini::forgetCachedReads();
    UWORD old = ODBC_BOTH_DSN;
    SQLGetConfigMode(&old);
    SQLSetConfigMode(ODBC_USER_DSN);
    char buf[4096] = {0};
    const int n = SQLGetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, "odbc.ini");
    SQLSetConfigMode(old);
    return n >= 0;
}

// The user's odbc.ini is read as the driver manager reads it: a file it
// cannot read at all (a line before the first section that is none of a
// section, a comment or a blank) is found malformed at that line, and any
// other is updated so that the driver manager then reads the value written,
// in the first section of the data source's name, as the first key of its
// name there; every other line stays as it was, comments included, and the
// last line of another data source keeps its missing line break.
TEST_F(RegistryTest, OdbcIniIsReadAndWrittenAsTheDriverManagerReadsIt)
{
    const QString ini = pb::odbcini::userIniPath();
    const struct {
        const char *name;
        QByteArray text;
        int malformedLine; // 0: none
        QByteArray kept;   // lines that must stay, in this order
        QByteArray after;  // the whole file afterwards, when given
    } cases[] = {
        {"empty", "", 0, "", {}},
        {"comments and blanks before the first section",
         "# c\n\n; d\n  \n\t# e\n[a]\nk=v\n",
         0,
         "# c\n\n; d\n  \n\t# e\n[a]\nk=v\n",
         {}},
        {"a line of nothing known first", "junk\n[a]\nk=v\n", 1, "", {}},
        {"a key before any section", "# c\n=x\n[a]\n", 2, "", {}},
        {"a section indented first", "# c\n [a]\nk=v\n", 2, "", {}},
        {"a byte order mark", "\xEF\xBB\xBF[a]\nk=v\n", 1, "", {}},
        {"lines of nothing known inside sections",
         "[a]\njunk\n [b]\n\tk = v \n",
         0,
         "[a]\njunk\n [b]\n\tk = v \n",
         {}},
        {"the section without its ]", "[reg_test_db\nDatabase=/old\n[b]\nk=v\n", 0, "[b]\nk=v\n", {}},
        {"the name in other letters, the key twice",
         "[REG_TEST_DB]\nDATABASE=/old\n# mine\nDatabase=/older\n",
         0,
         "# mine\n",
         {}},
        {"the section twice",
         "[reg_test_db]\nDatabase=/old\n[other]\nk=v\n[reg_test_db]\nDatabase=/second\n",
         0,
         "[other]\nk=v\n[reg_test_db]\nDatabase=/second\n",
         {}},
        {"keys without =", "[reg_test_db]\nDriver\n# mine\nDatabase\n", 0, "# mine\n", {}},
        {"lines ended by CR LF", "[a]\r\nk=v\r\n[reg_test_db]\r\nDatabase=/old\r\n", 0, "[a]\r\nk=v\r\n", {}},
        {"no line break at the end", "[a]\nk=v", 0, "[a]\nk=v\n",
         "[a]\nk=v\n\n[reg_test_db]\nDatabase=/new/tallyra.wdf\nDriver=SQLite3\n"},
        {"another data source last, without a line break", "[reg_test_db]\nDatabase=/old\n[b]\nk=v", 0,
         "[b]\nk=v", "[reg_test_db]\nDatabase=/new/tallyra.wdf\nDriver=SQLite3\n[b]\nk=v"},
        {"the data source last, without a line break", "[b]\nk=v\n[reg_test_db]\nDatabase=/old", 0,
         "[b]\nk=v\n", "[b]\nk=v\n[reg_test_db]\nDatabase=/new/tallyra.wdf\nDriver=SQLite3\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeBytes(ini, c.text));
        const pb::odbcini::UserIni found = pb::odbcini::inspectUserIni();
        EXPECT_EQ(found.path, QFileInfo(ini).absoluteFilePath());
        EXPECT_EQ(driverManagerReadsTheFile(), c.malformedLine == 0)
            << "the driver manager reads it otherwise";
        if (c.malformedLine) {
            EXPECT_EQ(found.found, pb::odbcini::UserIni::Found::Malformed);
            EXPECT_EQ(found.line, c.malformedLine);
            EXPECT_FALSE(pb::odbcini::updateDsn("reg_test_db", {{"Database", "/new/tallyra.wdf"}}));
            EXPECT_EQ(pb::odbcini::lastWriteFailure().stage, pb::odbcini::WriteFailure::Stage::Malformed);
            EXPECT_EQ(bytesOf(ini), c.text);
            continue;
        }
        EXPECT_EQ(found.found, pb::odbcini::UserIni::Found::File);
        ASSERT_TRUE(
            pb::odbcini::updateDsn("reg_test_db", {{"Database", "/new/tallyra.wdf"}, {"Driver", "SQLite3"}}))
            << pb::odbcini::lastWriteFailure().osError;
        EXPECT_EQ(odbcValue("reg_test_db", "Database"), "/new/tallyra.wdf");
        EXPECT_EQ(odbcValue("reg_test_db", "Driver"), "SQLite3");
        const QByteArray after = bytesOf(ini);
        // The kept lines, in their order.
        qsizetype at = 0;
        for (const QByteArray &line : c.kept.split('\n')) {
            if (line.isEmpty())
                continue;
            at = after.indexOf(line, at);
            EXPECT_GE(at, 0) << line.toStdString() << " lost from " << after.toStdString();
            if (at < 0)
                break;
            at += line.size();
        }
        if (!c.after.isEmpty()) {
            EXPECT_EQ(after, c.after);
        }
        // Nothing that reads as a second value of the key in the data source's section.
        EXPECT_EQ(after.count("/old"), 0) << after.toStdString();
        EXPECT_EQ(after.count("/older"), 0) << after.toStdString();
    }
}

// A change of odbc.ini replaces the file whole, never writing it in place:
// a new file beside it, synced, renamed over it, with the old one's
// permissions; a link at the file's place stays a link to the file changed.
// A file that cannot be replaced is left as it was, and nothing is left
// beside it.
TEST_F(RegistryTest, OdbcIniIsReplacedWholeAndNeverLeftHalfWritten)
{
    const QString ini = pb::odbcini::userIniPath();
    const QString folder = QFileInfo(ini).absolutePath();
    auto leftBeside = [&] {
        return QDir(folder).entryList({QStringLiteral(".*.??????")}, QDir::Files | QDir::Hidden);
    };
    ASSERT_TRUE(writeBytes(ini, "# mine\n[other]\nk=v\n"));
    ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadGroup));
    struct stat before = {};
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &before), 0);
    ASSERT_TRUE(pb::odbcini::updateDsn("reg_test_db", {{"Database", "/a/tallyra.wdf"}}));
    struct stat after = {};
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(bytesOf(ini), QByteArray("# mine\n[other]\nk=v\n\n[reg_test_db]\nDatabase=/a/tallyra.wdf\n"));
    EXPECT_EQ(leftBeside(), QStringList());

    // A link at its place, to a file kept elsewhere.
    const QString kept = QDir(folder).filePath(QStringLiteral("dotfiles/odbc.ini"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept).absolutePath()));
    ASSERT_TRUE(QFile::rename(ini, kept));
    ASSERT_TRUE(QFile::link(kept, ini));
    ASSERT_TRUE(pb::odbcini::updateDsn("reg_test_db", {{"Database", "/b/tallyra.wdf"}}));
    EXPECT_TRUE(QFileInfo(ini).isSymLink());
    EXPECT_EQ(odbcValue("reg_test_db", "Database"), "/b/tallyra.wdf");
    EXPECT_TRUE(bytesOf(kept).contains("Database=/b/tallyra.wdf"));
    QFile::remove(ini);
    ASSERT_TRUE(QFile::rename(kept, ini));

    // A link to a file whose name is nearly as long as a folder takes, Chinese
    // characters where a name of the new file's would be cut.
    const QString longKept = QDir(folder).filePath(QStringLiteral("dotfiles/ab") +
                                                   QString(83, QChar(0x914D)) + QStringLiteral(".x"));
    ASSERT_EQ(QFile::encodeName(QFileInfo(longKept).fileName()).size(), 253);
    ASSERT_TRUE(QFile::rename(ini, longKept));
    ASSERT_TRUE(QFile::link(longKept, ini));
    ASSERT_TRUE(pb::odbcini::updateDsn("reg_test_db", {{"Database", "/d/tallyra.wdf"}}))
        << pb::odbcini::lastWriteFailure().osError;
    EXPECT_TRUE(QFileInfo(ini).isSymLink());
    EXPECT_TRUE(bytesOf(longKept).contains("Database=/d/tallyra.wdf"));
    EXPECT_EQ(QDir(QFileInfo(longKept).absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(longKept).fileName()});
    QFile::remove(ini);
    ASSERT_TRUE(QFile::rename(longKept, ini));

    // One that cannot be replaced.
    const QByteArray was = bytesOf(ini);
    {
        const tallyra::test::FileMark immutable(ini, FS_IMMUTABLE_FL);
        if (immutable.set()) {
            EXPECT_FALSE(pb::odbcini::updateDsn("reg_test_db", {{"Database", "/c/tallyra.wdf"}}));
            EXPECT_EQ(pb::odbcini::lastWriteFailure().stage, pb::odbcini::WriteFailure::Stage::Replace);
            EXPECT_EQ(pb::odbcini::lastWriteFailure().osError, EPERM);
            EXPECT_EQ(pb::odbcini::lastWriteFailure().file, QFileInfo(ini).absoluteFilePath());
        } else {
            std::cout << "skipped the immutable file: the file system (or the user) cannot mark it\n";
        }
    }
    EXPECT_EQ(bytesOf(ini), was);
    EXPECT_EQ(leftBeside(), QStringList());
}

// A replacement stopped before its rename (the program killed, the power cut)
// leaves its new file beside odbc.ini, under a name cut to what a folder
// takes where the file's is long; the next replacement removes it, and
// leaves alone one that a replacement is still writing (it holds it locked)
// and files that only look alike. So too beside the file a link at
// odbc.ini's place leads to.
TEST_F(RegistryTest, WhatAStoppedReplacementLeftBesideOdbcIniIsRemovedByTheNext)
{
    const QString ini = pb::odbcini::userIniPath();
    const QDir home = QFileInfo(ini).absoluteDir();
    // 253 bytes: the new file's name, a dot before and seven bytes after, is cut.
    const QString longName = QStringLiteral("ab") + QString(83, QChar(0x914D)) + QStringLiteral(".x");
    ASSERT_EQ(QFile::encodeName(longName).size(), 253);
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "a link to a file of a long name" : "the file itself");
        QString file = ini;
        if (linked) {
            ASSERT_TRUE(home.mkpath(QStringLiteral("dotfiles")));
            file = home.filePath(QStringLiteral("dotfiles/") + longName);
            ASSERT_TRUE(QFile::link(file, ini));
        }
        ASSERT_TRUE(writeBytes(file, "[reg_test_db]\nDatabase=/a/tallyra.wdf\n"));
        const QDir folder = QFileInfo(file).absoluteDir();
        QString start = QFileInfo(file).fileName();
        while (QFile::encodeName(start).size() > 255 - 8)
            start.chop(1);
        start = QStringLiteral(".") + start + QStringLiteral(".");
        const QString stopped = folder.filePath(start + QStringLiteral("Ab3xQz"));
        const QString writing = folder.filePath(start + QStringLiteral("Wr1t3s"));
        const QString other = folder.filePath(start.mid(1) + QStringLiteral("Ab3xQz"));
        const QString longer = folder.filePath(start + QStringLiteral("backup1"));
        for (const QString &f : {stopped, writing, other, longer})
            ASSERT_TRUE(writeBytes(f, "[reg_test_db]\nDatabase=/half"));
        const int held = ::open(QFile::encodeName(writing).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        ASSERT_TRUE(pb::odbcini::updateDsn("reg_test_db", {{"Database", "/b/tallyra.wdf"}}));
        ::close(held);
        EXPECT_EQ(odbcValue("reg_test_db", "Database"), "/b/tallyra.wdf");
        EXPECT_FALSE(QFileInfo::exists(stopped));
        EXPECT_TRUE(QFileInfo::exists(writing));
        EXPECT_TRUE(QFileInfo::exists(other));
        EXPECT_TRUE(QFileInfo::exists(longer));
        EXPECT_EQ(QFileInfo(ini).isSymLink(), linked);
        for (const QString &f : {writing, other, longer, ini, file})
            QFile::remove(f);
    }
}

// The driver manager keeps what it read of odbc.ini in the process for a
// while: a read, and the driver's at a connect, sees the file as another
// program (or a hand) left it since.
TEST_F(RegistryTest, AReadSeesOdbcIniAsItIsNow)
{
    const QString key = kOdbc + "reg_test_db";
    const QString ini = pb::odbcini::userIniPath();
    ASSERT_TRUE(writeBytes(ini, "[reg_test_db]\nDBQ=/first/tallyra.wdf\n"));
    QString v;
    ASSERT_EQ(pb::RegistryGet(key, "DBQ", v), 1);
    EXPECT_EQ(v, "/first/tallyra.wdf");
    ASSERT_TRUE(writeBytes(ini, "[reg_test_db]\nDBQ=/second/tallyra.wdf\n"));
    ASSERT_EQ(pb::RegistryGet(key, "DBQ", v), 1);
    EXPECT_EQ(v, "/second/tallyra.wdf");
}

} // namespace
