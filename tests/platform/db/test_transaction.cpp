#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <sqlite3.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "platform/db/TestSeams.h"
#include "platform/db/Transaction.h"
#include "platform/db/held/HeldDatabase.h"
#include "platform/win/OdbcIni.h"
#include "platform/win/Registry.h"
#include "tests/support/FileMark.h"
#include "tests/support/InZone.h"
#include "tests/support/SqliteFaults.h"
#include "tests/support/WallClock.h"

using tallyra::test::readsOnTheClock;

namespace
{

const QString kDsn = QStringLiteral("tallyra_test_db");
const QString kParm = QStringLiteral("ConnectString='DSN=tallyra_test_db;UID=;PWD=s3cr3t-pw'");

// A ledger-like database reached through a data source registered the way the
// program registers its own.
class TransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString dbq = QDir::toNativeSeparators(dir.filePath("tallyra.wdf")).replace('/', '\\');
        ASSERT_EQ(pb::RegistrySet("HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI\\" + kDsn, "DBQ", dbq), 1);
        t.DBParm = kParm;
        ASSERT_EQ(t.Connect(), 0) << t.SQLErrText.toStdString();
        const char *ddl[] = {
            "CREATE TABLE Sale (ID INTEGER PRIMARY KEY, PName INTEGER, Qty REAL, Amount REAL, "
            "Status VARCHAR(10) COLLATE NOCASE, Comments VARCHAR(200) COLLATE NOCASE, PayTime DATETIME)",
            "CREATE TABLE Purchase (ID INTEGER PRIMARY KEY, DealTime DATETIME, PName INTEGER, Qty REAL, "
            "Price REAL, Amount REAL)",
            "CREATE TABLE DictDetail (ID INTEGER PRIMARY KEY AUTOINCREMENT, Class VARCHAR(20) COLLATE "
            "NOCASE, "
            "DName VARCHAR(255) COLLATE NOCASE, Referred VARCHAR(10) COLLATE NOCASE)",
        };
        for (const char *s : ddl)
            ASSERT_EQ(t.Execute(QString::fromUtf8(s)), 0) << t.SQLErrText.toStdString();
        ASSERT_EQ(t.Commit(), 0);
    }

    void TearDown() override
    {
        if (t.isConnected())
            t.Disconnect();
    }

    void addSale(int id, int pname, double qty, double amount, const QString &payTime)
    {
        ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, PName, Qty, Amount, Status, PayTime) VALUES (?,?,?,?,?,?)",
                            {id, pname, qty, amount, "74", payTime}),
                  0)
            << t.SQLErrText.toStdString();
    }

    QList<QList<pb::Value>> all(const QString &sql, const QList<pb::Value> &params = {})
    {
        QList<QList<pb::Value>> rows;
        auto c = t.Declare(sql, params);
        EXPECT_TRUE(c) << t.SQLErrText.toStdString();
        if (!c)
            return rows;
        QList<pb::Value> row;
        while (c->Fetch(row))
            rows << row;
        EXPECT_EQ(t.SQLCode, 100) << t.SQLErrText.toStdString();
        return rows;
    }

    QTemporaryDir dir;
    pb::Transaction t;
};

TEST_F(TransactionTest, BoundValuesComeBackByColumnType)
{
    const QDateTime when(QDate(2024, 3, 1), QTime(9, 30, 5));
    ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, PName, Qty, Amount, Status, Comments, PayTime) "
                        "VALUES (?,?,?,?,?,?,?)",
                        {1, 7, 2.5, 1234.5, 74, QStringLiteral("买家留言：尽快发货 'quoted'"), when}),
              0)
        << t.SQLErrText.toStdString();
    EXPECT_EQ(t.SQLNRows, 1);
    ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, PName, Comments, PayTime) VALUES (?,?,?,?)",
                        {2, pb::Value::null(), pb::Value::null(), QDate(2024, 3, 2)}),
              0);

    auto row =
        t.SelectInto("SELECT ID, PName, Qty, Amount, Status, Comments, PayTime FROM Sale WHERE ID = ?", {1});
    ASSERT_TRUE(row.hasRow()) << t.SQLErrText.toStdString();
    EXPECT_EQ(t.SQLCode, 0);
    EXPECT_EQ(t.SQLNRows, 1);
    ASSERT_EQ(row.values().size(), 7);
    EXPECT_EQ(row.value(0), pb::Value(1.0));
    EXPECT_EQ(row.value(1), pb::Value(7.0));
    EXPECT_EQ(row.value(2), pb::Value(2.5));
    EXPECT_EQ(row.value(3), pb::Value(1234.5));
    EXPECT_EQ(row.value(4), pb::Value(QStringLiteral("74"))); // a whole number stored in text has no ".0"
    EXPECT_EQ(row.value(5), pb::Value(QStringLiteral("买家留言：尽快发货 'quoted'")));
    EXPECT_TRUE(readsOnTheClock(row.value(6), when.date(), when.time()));

    row = t.SelectInto("SELECT PName, Comments, PayTime, Qty FROM Sale WHERE ID = 2");
    ASSERT_TRUE(row.hasRow());
    EXPECT_TRUE(row.value(0).isNull());
    EXPECT_TRUE(row.value(1).isNull());
    EXPECT_TRUE(readsOnTheClock(row.value(2), QDate(2024, 3, 2)));
    EXPECT_TRUE(row.value(3).isNull());

    // Text longer than one read of the driver arrives whole.
    QString longText;
    for (int i = 0; i < 5000; ++i)
        longText += QChar(0x4E00 + i % 500);
    ASSERT_EQ(t.Execute("UPDATE Sale SET Comments = ? WHERE ID = 2", {longText}), 0);
    row = t.SelectInto("SELECT Comments FROM Sale WHERE ID = 2");
    ASSERT_TRUE(row.hasRow());
    EXPECT_EQ(row.value(0).toString(), longText);

    // The stored form of a date-time is the text the ledger keeps.
    row = t.SelectInto("SELECT CAST(PayTime AS TEXT) FROM Sale WHERE ID = 1");
    ASSERT_TRUE(row.hasRow());
    EXPECT_EQ(row.value(0), pb::Value(QStringLiteral("2024-03-01 09:30:05")));
}

// Stored date-time texts, the usual form and odd ones, each read as the column's kind
// or kept as text when it is no date.
TEST_F(TransactionTest, StoredDateTimeTextsReadByColumnKind)
{
    const QDateTime noon(QDate(2024, 2, 29), QTime(12, 0, 0));
    const struct {
        const char *stored;
        pb::Value expected;
    } cases[] = {
        {"2024-02-29 12:00:00", pb::Value(noon)},
        {"2016-12-31 23:59:59", pb::Value(QDateTime(QDate(2016, 12, 31), QTime(23, 59, 59)))},
        {"2024-02-29", pb::Value(QDateTime(QDate(2024, 2, 29), QTime(0, 0)))},
        {" 2024-02-29 12:00:00 ", pb::Value(noon)},
        {"2024-02-29 12:00:00.250", pb::Value(QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0, 250)))},
        {"2024-02-29 12:00", pb::Value(noon)},
        {"2024-02-29T12:00:00", pb::Value(noon)},
        {"2024-2-9 8:05:00", pb::Value(QDateTime(QDate(2024, 2, 9), QTime(8, 5, 0)))},
        {"2023-02-29 12:00:00", pb::Value(QStringLiteral("2023-02-29 12:00:00"))},
        {"2024-13-01 00:00:00", pb::Value(QStringLiteral("2024-13-01 00:00:00"))},
        {"2024-01-01 24:00:00", pb::Value(QStringLiteral("2024-01-01 24:00:00"))},
        {"2024-01-01 10:61:00", pb::Value(QStringLiteral("2024-01-01 10:61:00"))},
        {"2024/01/01 10:00:00", pb::Value(QStringLiteral("2024/01/01 10:00:00"))},
        {"2024-0a-01 10:00:00", pb::Value(QStringLiteral("2024-0a-01 10:00:00"))},
        {"２０２４-01-01", pb::Value(QStringLiteral("２０２４-01-01"))},
        {"not a date", pb::Value(QStringLiteral("not a date"))},
        {"", pb::Value(QString())},
    };
    int id = 0;
    for (const auto &c : cases)
        ASSERT_EQ(
            t.Execute("INSERT INTO Sale (ID, PayTime) VALUES (?, ?)", {++id, QString::fromUtf8(c.stored)}), 0)
            << t.SQLErrText.toStdString();
    const auto rows = all("SELECT ID, PayTime FROM Sale ORDER BY ID");
    ASSERT_EQ(rows.size(), qsizetype(std::size(cases)));
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].stored);
        EXPECT_EQ(rows[i][1], cases[i].expected);
    }
    // A date column gives the date alone.
    ASSERT_EQ(t.Execute("CREATE TABLE Days (ID INTEGER PRIMARY KEY, Day DATE)"), 0);
    ASSERT_EQ(t.Execute("INSERT INTO Days VALUES (1, '2024-02-29 12:00:00'), (2, '2024-03-01'), (3, 'x')"),
              0);
    const auto days = all("SELECT Day FROM Days ORDER BY ID");
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0][0], pb::Value(QDate(2024, 2, 29)));
    EXPECT_EQ(days[1][0], pb::Value(QDate(2024, 3, 1)));
    EXPECT_EQ(days[2][0], pb::Value(QStringLiteral("x")));
}

// A date-time that the machine's zone skips (New York's clocks go from 2:00 to
// 3:00 that night) is read as the clock reading it was stored as, not as text,
// in the usual form and in the odd ones.
TEST_F(TransactionTest, ADateTimeTheLocalZoneSkipsIsReadAsStored)
{
    const tallyra::test::InZone newYork("America/New_York");
    const QDate day(2024, 3, 10);
    const struct {
        const char *stored;
        QTime time;
    } cases[] = {
        {"2024-03-10 02:30:00", QTime(2, 30)},
        {"2024-03-10 02:30", QTime(2, 30)},
        {"2024-03-10T02:30:00", QTime(2, 30)},
        {"2024-03-10 02:30:00.250", QTime(2, 30, 0, 250)},
    };
    int id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        addSale(++id, 7, 1, 1, QString::fromLatin1(c.stored));
        const auto row = t.SelectInto("SELECT PayTime FROM Sale WHERE ID = ?", {id});
        ASSERT_TRUE(row.hasRow()) << t.SQLErrText.toStdString();
        EXPECT_TRUE(readsOnTheClock(row.value(0), day, c.time));
    }
}

// Declared text sizes bound nothing in the database: a longer value, a NULL and a
// short value in the same column, row after row, each arrive whole and in place.
TEST_F(TransactionTest, TextLongerThanItsDeclaredSizeArrivesWhole)
{
    QString longText;
    for (int i = 0; i < 3000; ++i)
        longText += QChar(0x4E00 + i % 700);
    const QString mid = longText.left(1025);
    ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, Status, Comments, Qty, PayTime) VALUES "
                        "(1, ?, ?, 2, '2024-01-02 03:04:05'), (2, NULL, NULL, NULL, NULL), "
                        "(3, ?, ?, 3.5, '2024-01-03'), (4, '短', '', 0, 'x')",
                        {longText, longText, mid, mid}),
              0)
        << t.SQLErrText.toStdString();
    const auto rows = all("SELECT Status, Comments, Qty, PayTime, ID FROM Sale ORDER BY ID");
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0][0].toString(), longText);
    EXPECT_EQ(rows[0][1].toString(), longText);
    EXPECT_EQ(rows[0][2], pb::Value(2.0));
    EXPECT_TRUE(readsOnTheClock(rows[0][3], QDate(2024, 1, 2), QTime(3, 4, 5)));
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(rows[1][c].isNull()) << c;
    EXPECT_EQ(rows[1][4], pb::Value(2.0));
    EXPECT_EQ(rows[2][0].toString(), mid);
    EXPECT_EQ(rows[2][1].toString(), mid);
    EXPECT_EQ(rows[2][2], pb::Value(3.5));
    EXPECT_TRUE(readsOnTheClock(rows[2][3], QDate(2024, 1, 3)));
    EXPECT_EQ(rows[3][0], pb::Value(QStringLiteral("短")));
    EXPECT_EQ(rows[3][1], pb::Value(QString()));
    EXPECT_FALSE(rows[3][1].isNull());
    EXPECT_EQ(rows[3][2], pb::Value(0.0));
    EXPECT_EQ(rows[3][3], pb::Value(QStringLiteral("x")));

    // The row a caller passes in is refilled, not appended to.
    auto c = t.Declare("SELECT Status, ID FROM Sale WHERE ID >= 3 ORDER BY ID");
    ASSERT_TRUE(c);
    QList<pb::Value> row = {pb::Value(1), pb::Value(2), pb::Value(3)};
    ASSERT_TRUE(c->Fetch(row));
    ASSERT_EQ(row.size(), 2);
    EXPECT_EQ(row[0].toString(), mid);
    const QList<pb::Value> kept = row;
    ASSERT_TRUE(c->Fetch(row));
    EXPECT_EQ(row, QList<pb::Value>({pb::Value(QStringLiteral("短")), pb::Value(4.0)}));
    EXPECT_EQ(kept, QList<pb::Value>({pb::Value(mid), pb::Value(3.0)}));
    EXPECT_FALSE(c->Fetch(row));
    EXPECT_EQ(t.SQLCode, 100);
}

// SQLite keeps any text in a number column. Numbers are read from their text here;
// whatever is no plain number text must read as the driver's own conversion to a
// double reads it, asked directly on a connection of its own.
TEST_F(TransactionTest, NumberColumnsReadAsTheDriverConvertsThem)
{
    const char *stored[] = {"12abc",
                            "abc",
                            " 5",
                            "5 ",
                            "",
                            "1e400",
                            "-1e400",
                            "0x10",
                            "-0",
                            "+7",
                            "1.5e3",
                            "9007199254740993",
                            ".5",
                            "5.",
                            "inf",
                            "nan",
                            "1,5",
                            "２",
                            "12345678901234567890123456789012345678901234567890"};
    int id = 0;
    for (const char *s : stored)
        ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, Qty) VALUES (?, ?)", {++id, QString::fromUtf8(s)}), 0);
    ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, Qty) VALUES (?, ?)", {++id, 2.5}), 0);
    ASSERT_EQ(t.Commit(), 0);
    const auto rows = all("SELECT ID, Qty FROM Sale ORDER BY ID");
    ASSERT_EQ(rows.size(), id);

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT st = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)));
    const QByteArray cs = "DSN=" + kDsn.toUtf8();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR *)cs.constData(), SQL_NTS, nullptr, 0,
                                               nullptr, SQL_DRIVER_NOPROMPT)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(st, (SQLCHAR *)"SELECT Qty FROM Sale ORDER BY ID", SQL_NTS)));
    for (int i = 0; i < id; ++i) {
        SCOPED_TRACE(i < int(std::size(stored)) ? stored[i] : "2.5");
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(st)));
        double d = 0;
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(st, 1, SQL_C_DOUBLE, &d, sizeof d, &ind);
        if (!SQL_SUCCEEDED(rc) || ind == SQL_NULL_DATA) {
            EXPECT_TRUE(rows[i][1].isNull());
            continue;
        }
        ASSERT_EQ(rows[i][1].type(), pb::Value::Type::Number);
        const double got = rows[i][1].toDouble();
        if (std::isnan(d))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(std::memcmp(&got, &d, sizeof d), 0) << got << " against " << d;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

TEST_F(TransactionTest, StatusCodes)
{
    struct Case {
        const char *sql;
        long code;
    };
    addSale(1, 7, 1, 10, "2024-03-01 10:00:00");
    const Case cases[] = {
        {"UPDATE Sale SET Qty = 3 WHERE ID = 1", 0},
        {"UPDATE Sale SET Qty = 3 WHERE ID = 999", 100},
        {"DELETE FROM Purchase", 100},
        {"INSERT INTO NoSuchTable VALUES (1)", -1},
        {"SELEKT 1", -1},
    };
    for (const Case &c : cases) {
        const int rc = t.Execute(QString::fromUtf8(c.sql));
        EXPECT_EQ(rc, c.code) << c.sql;
        EXPECT_EQ(t.SQLCode, c.code) << c.sql;
        if (c.code == -1)
            EXPECT_FALSE(t.SQLErrText.isEmpty()) << c.sql;
        else
            EXPECT_TRUE(t.SQLErrText.isEmpty()) << c.sql;
    }
    EXPECT_EQ(t.Execute("INSERT INTO NoSuchTable VALUES (1)"), -1);
    EXPECT_TRUE(t.SQLErrText.contains("NoSuchTable", Qt::CaseInsensitive)) << t.SQLErrText.toStdString();

    EXPECT_FALSE(t.SelectInto("SELECT ID FROM Sale WHERE ID = ?", {42}).hasRow());
    EXPECT_EQ(t.SQLCode, 100);
    EXPECT_EQ(t.SQLNRows, 0);
    EXPECT_FALSE(t.SelectInto("SELECT nothing FROM Sale").hasRow());
    EXPECT_EQ(t.SQLCode, -1);
    EXPECT_FALSE(t.Declare("SELECT FROM WHERE"));
    EXPECT_EQ(t.SQLCode, -1);

    // Rows affected.
    addSale(2, 7, 1, 10, "2024-03-01 10:00:00");
    EXPECT_EQ(t.Execute("UPDATE Sale SET Qty = Qty + 1"), 0);
    EXPECT_EQ(t.SQLNRows, 2);
}

TEST_F(TransactionTest, CommitRollbackAndDisconnect)
{
    addSale(1, 7, 1, 10, "2024-03-01 10:00:00");
    ASSERT_EQ(t.Rollback(), 0);
    EXPECT_FALSE(t.SelectInto("SELECT ID FROM Sale WHERE ID = 1").hasRow());
    EXPECT_EQ(t.SQLCode, 100);

    addSale(2, 7, 1, 10, "2024-03-01 10:00:00");
    ASSERT_EQ(t.Commit(), 0);
    addSale(3, 7, 1, 10, "2024-03-01 10:00:00"); // left open

    // A second connection sees what was committed, not what is pending.
    pb::Transaction other;
    other.DBParm = kParm;
    ASSERT_EQ(other.Connect(), 0) << other.SQLErrText.toStdString();
    const auto rows = [&] {
        QList<double> ids;
        auto c = other.Declare("SELECT ID FROM Sale ORDER BY ID");
        QList<pb::Value> r;
        while (c && c->Fetch(r))
            ids << r[0].toDouble();
        other.Commit(); // ends its read, so the writer can commit
        return ids;
    };
    EXPECT_EQ(rows(), (QList<double>{2}));

    // DISCONNECT commits what is pending.
    ASSERT_EQ(t.Disconnect(), 0);
    EXPECT_FALSE(t.isConnected());
    EXPECT_EQ(rows(), (QList<double>{2, 3}));
    other.Disconnect();

    // A closed transaction refuses work with a clear error.
    EXPECT_EQ(t.Execute("DELETE FROM Sale"), -1);
    EXPECT_TRUE(t.SQLErrText.contains("not connected"));
    EXPECT_EQ(t.Commit(), -1);
    EXPECT_EQ(t.Disconnect(), -1);
    ASSERT_EQ(t.Connect(), 0);
    EXPECT_EQ(t.Connect(), -1); // already connected
}

// The connection knows the file the driver opened, as the file system told
// it: its path and its identity (device and inode), so that its caller can
// tell it from another file at the same path; none for a database the
// driver keeps in a temporary file (a data source naming no file).
TEST_F(TransactionTest, TheFileTheDriverOpenedIsKnownByItsIdentity)
{
    const QString db = dir.filePath("tallyra.wdf");
    QList<pb::OpenedDatabase> opened = t.openedFiles();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().path, db);
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(db).constData(), &st), 0);
    EXPECT_EQ(opened.first().device, quint64(st.st_dev));
    EXPECT_EQ(opened.first().inode, quint64(st.st_ino));
    EXPECT_FALSE(opened.first().moved);
    ASSERT_EQ(t.Disconnect(), 0);
    EXPECT_TRUE(t.openedFiles().isEmpty());

    // A data source whose database is no file.
    ASSERT_TRUE(pb::odbcini::updateDsn(kDsn, {{"Database", ""}}));
    ASSERT_EQ(t.Connect(), 0) << t.SQLErrText.toStdString();
    EXPECT_TRUE(t.openedFiles().isEmpty());
}

// A connect made as a program's first: the driver manager's cache of what
// this process read of odbc.ini before is emptied (it forgets it after a
// write it commits, here to the null device).
void asInANewProcess()
{
    SQLWritePrivateProfileString("ODBC", nullptr, nullptr, "/dev/null");
}

// The data source is read from the user's odbc.ini alone, as the file is
// now: a user file the driver manager cannot open to append to (immutable
// here; made read-only for an ordinary user alike) still leads the driver
// to its database, never to what the system's odbc.ini (ODBCSYSINI, read
// once per process) or an earlier read in the process said.
TEST_F(TransactionTest, TheDataSourceIsReadFromTheUsersFileAsItIsNow)
{
    addSale(1, 7, 1, 10, "2024-03-01 10:00:00");
    ASSERT_EQ(t.Disconnect(), 0);
    const QString other = dir.filePath("other.wdf");
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(other).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE Other (x)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // Read once by the driver, then changed by another program.
    ASSERT_TRUE(pb::odbcini::updateDsn(kDsn, {{"Database", other}}));
    ASSERT_EQ(t.Connect(), 0) << t.SQLErrText.toStdString();
    ASSERT_EQ(t.Disconnect(), 0);
    const QString ini = pb::odbcini::userIniPath();
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    text.replace(QFile::encodeName(other), QFile::encodeName(dir.filePath("tallyra.wdf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    ASSERT_EQ(t.Connect(), 0) << t.SQLErrText.toStdString();
    const pb::RowResult read = t.SelectInto("SELECT Count(*) FROM Sale");
    ASSERT_TRUE(read.hasRow()) << t.SQLErrText.toStdString();
    EXPECT_EQ(read.value(0).toLong(), 1);
    ASSERT_EQ(t.Disconnect(), 0);

    int connected = -1;
    long sales = -1;
    QString error;
    {
        const tallyra::test::FileMark immutable(ini, FS_IMMUTABLE_FL);
        if (!immutable.set())
            GTEST_SKIP() << "the file system (or the user) cannot mark odbc.ini immutable";
        asInANewProcess();
        connected = t.Connect();
        if (connected == 0) {
            const pb::RowResult row = t.SelectInto("SELECT Count(*) FROM Sale");
            sales = row.hasRow() ? row.value(0).toLong() : -1;
        }
        error = t.SQLErrText;
    }
    ASSERT_EQ(connected, 0) << error.toStdString();
    EXPECT_EQ(sales, 1) << error.toStdString();
}

TEST_F(TransactionTest, ACursorClosedByDisconnectFetchesNothing)
{
    addSale(1, 7, 1, 10, "2024-03-01 10:00:00");
    auto c = t.Declare("SELECT ID, Qty AS Quantity FROM Sale");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->columnNames(), (QStringList{"ID", "Quantity"}));
    ASSERT_EQ(t.Disconnect(), 0);
    QList<pb::Value> row;
    EXPECT_FALSE(c->Fetch(row));
    EXPECT_EQ(t.SQLCode, -1);
}

TEST_F(TransactionTest, ConnectFailureKeepsThePasswordOut)
{
    pb::Transaction bad;
    bad.DBParm = QStringLiteral("ConnectString='DSN=no_such_source;UID=;PWD=s3cr3t-pw'");
    EXPECT_EQ(bad.Connect(), -1);
    EXPECT_EQ(bad.SQLCode, -1);
    EXPECT_FALSE(bad.isConnected());
    EXPECT_FALSE(bad.SQLErrText.isEmpty());
    EXPECT_FALSE(bad.SQLErrText.contains("s3cr3t"));
}

// The main window's range box: which sales and purchases each statement lists.
TEST_F(TransactionTest, DateConstantsCompareWithStoredTimes)
{
    const struct {
        int id;
        const char *payTime;
        bool today; // 当天收据 on 2024-03-05
    } sales[] = {
        {1, "2024-03-05 00:00:00", false}, {2, "2024-03-05 00:01:00", false},
        {3, "2024-03-05 00:01:01", true},  {4, "2024-03-05 23:59:59", true},
        {5, "2024-03-06 00:00:00", false}, {6, "2024-03-04 12:00:00", false},
    };
    for (const auto &s : sales)
        addSale(s.id, 1, 1, 1, s.payTime);
    QList<double> expected;
    for (const auto &s : sales)
        if (s.today)
            expected << s.id;
    QList<double> got;
    for (const auto &r : all("SELECT ID FROM Sale WHERE PAYTIME >= #2024-03-05 0:01:01# AND PAYTIME <= "
                             "#2024-03-05 23:59:59# ORDER BY ID"))
        got << r[0].toDouble();
    EXPECT_EQ(got, expected);

    ASSERT_EQ(t.Execute("INSERT INTO Purchase (ID, DealTime) VALUES (1, ?), (2, ?), (3, ?)",
                        {QDateTime(QDate(2024, 3, 5), QTime(0, 0)),
                         QDateTime(QDate(2024, 3, 5), QTime(9, 30)), QDate(2024, 3, 4)}),
              0)
        << t.SQLErrText.toStdString();
    auto day = all("SELECT * FROM Purchase WHERE DEALTIME = #2024-03-05# ");
    ASSERT_EQ(day.size(), 1);
    EXPECT_EQ(day[0][0].toDouble(), 1);
    EXPECT_EQ(all("SELECT * FROM Purchase WHERE DEALTIME >= #2024-03-01# ").size(), 3);
    EXPECT_EQ(all("SELECT TOP 2 * FROM Purchase WHERE 1=1 ").size(), 2);
}

TEST_F(TransactionTest, JetFunctionsReachTheExtension)
{
    addSale(1, 10, 2, 100, "2024-03-01 10:00:00");
    addSale(2, 10, 1, 50.5, "2024-03-31 23:59:59");
    addSale(3, 11, 4, 80, "2024-04-02 08:00:00");
    addSale(4, 11, 1, 20, "1900-01-01 00:00:01");

    const auto months = all("SELECT Format(PayTime,'yyyy年mm月') as Stime,sum(Amount) as Samount\nFROM Sale\n"
                            "GROUP BY Format(PayTime,'yyyy年mm月') ORDER BY 1");
    ASSERT_EQ(months.size(), 3);
    EXPECT_EQ(months[0][0].toString(), QStringLiteral("1900年01月"));
    EXPECT_EQ(months[1][0].toString(), QStringLiteral("2024年03月"));
    EXPECT_DOUBLE_EQ(months[1][1].toDouble(), 150.5);
    EXPECT_EQ(months[2][0].toString(), QStringLiteral("2024年04月"));

    auto r = t.SelectInto("SELECT Mid(Format(PayTime,'yyyy-mm-dd'), 6, 2) & '/' & Year(PayTime), "
                          "DateDiff('d', #2024-02-28#, PayTime), DateAdd('m', 1, PayTime), IsNull(PName), "
                          "Len('帐本'), InStr('abcABC', 'C'), CLng(2.5), Val('12.5kg') "
                          "FROM Sale WHERE ID = 2");
    ASSERT_TRUE(r.hasRow()) << t.SQLErrText.toStdString();
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("03/2024"));
    EXPECT_EQ(r.value(1).toDouble(), 32);
    EXPECT_EQ(r.value(2).toString(), QStringLiteral("2024-04-30 23:59:59"));
    EXPECT_EQ(r.value(3).toDouble(), 0);
    EXPECT_EQ(r.value(4).toDouble(), 2);
    EXPECT_EQ(r.value(5).toDouble(), 3);
    EXPECT_EQ(r.value(6).toDouble(), 2);
    EXPECT_EQ(r.value(7).toDouble(), 12.5);

    EXPECT_EQ(all("SELECT ID FROM Sale WHERE Comments LIKE '*x*' OR IsNull(Comments)").size(), 4);
}

// The stock and profit lists: products bought, with and without sales.
TEST_F(TransactionTest, ProfitAnalysisStatement)
{
    ASSERT_EQ(
        t.Execute("INSERT INTO Purchase (ID, PName, Qty, Amount) VALUES (1, 10, 4, 40), (2, 10, 6, 80), "
                  "(3, 11, 5, 25)"),
        0);
    addSale(1, 10, 2, 60, "2024-03-10 10:00:00");
    addSale(2, 10, 1, 35, "2024-04-10 10:00:00");
    const QString sql =
        " SELECT P.PName as PName,  iif(IsNull(S1.Qty),0,S1.Qty) as Sqty, sum(P.Amount) / sum(P.Qty) as "
        "Pprice, "
        "  sum(P.Amount) / sum(P.Qty) * iif(IsNull(S1.Qty),0,S1.Qty) as Pamount, "
        "  iif(IsNull(S1.Amount / S1.Qty),0,S1.Amount / S1.Qty) as Sprice, "
        "iif(IsNull(S1.Amount),0,S1.Amount) as "
        "Samount,  iif(IsNull(S1.Amount),0,S1.Amount) - sum(P.Amount) / sum(P.Qty) * "
        "iif(IsNull(S1.Qty),0,S1.Qty) "
        "as SProfit  FROM Purchase P LEFT JOIN   \t(SELECT S.PName,sum(S.Qty) AS Qty,sum(S.Amount) AS Amount "
        "FROM Sale S  WHERE S.Paytime >= #2024-03-01 00:00:01# AND S.Paytime <= #2024-03-31 23:59:59#  group "
        "by "
        "S.PName) S1  ON P.PName=S1.PName   GROUP BY P.PName,S1.Qty,S1.Amount ";
    const auto rows = all(sql + " ORDER BY 1");
    ASSERT_EQ(rows.size(), 2);
    // Product 10: 10 bought for 120 (12 each); in March 2 sold for 60.
    EXPECT_EQ(rows[0][0].toDouble(), 10);
    EXPECT_EQ(rows[0][1].toDouble(), 2);
    EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), 12);
    EXPECT_DOUBLE_EQ(rows[0][3].toDouble(), 24);
    EXPECT_DOUBLE_EQ(rows[0][4].toDouble(), 30);
    EXPECT_DOUBLE_EQ(rows[0][5].toDouble(), 60);
    EXPECT_DOUBLE_EQ(rows[0][6].toDouble(), 36);
    // Product 11: never sold in the range.
    EXPECT_EQ(rows[1][1].toDouble(), 0);
    EXPECT_DOUBLE_EQ(rows[1][2].toDouble(), 5);
    EXPECT_DOUBLE_EQ(rows[1][6].toDouble(), 0);
}

// Rows are read from the database as they are fetched: other statements, a commit
// and a rollback may come between two fetches of an open cursor.
TEST_F(TransactionTest, OtherStatementsRunBetweenTheFetchesOfACursor)
{
    for (int id = 1; id <= 40; ++id)
        addSale(id, 7, 1, id, "2024-03-01 10:00:00");
    ASSERT_EQ(t.Commit(), 0);

    auto c = t.Declare("SELECT ID FROM Sale ORDER BY ID");
    ASSERT_TRUE(c) << t.SQLErrText.toStdString();
    QList<pb::Value> row;
    ASSERT_TRUE(c->Fetch(row));
    EXPECT_EQ(row[0].toDouble(), 1);

    // A second cursor runs to its end while the first is open.
    const auto count = all("SELECT COUNT(*) FROM Sale");
    ASSERT_EQ(count.size(), 1);
    EXPECT_EQ(count[0][0].toDouble(), 40);

    ASSERT_EQ(t.Execute("INSERT INTO Purchase (ID, PName, Qty) VALUES (1, 7, 2), (2, 7, 3)"), 0)
        << t.SQLErrText.toStdString();
    EXPECT_EQ(t.SQLNRows, 2);
    // A read after a write sees it before the commit.
    const auto pending = all("SELECT COUNT(*) FROM Purchase");
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0][0].toDouble(), 2);
    ASSERT_EQ(t.Commit(), 0) << t.SQLErrText.toStdString();
    ASSERT_EQ(t.Execute("UPDATE Purchase SET Qty = 9"), 0);
    EXPECT_EQ(t.SQLNRows, 2);
    ASSERT_EQ(t.Rollback(), 0) << t.SQLErrText.toStdString();

    // The first cursor goes on where it stopped.
    QList<double> ids;
    while (c->Fetch(row))
        ids << row[0].toDouble();
    EXPECT_EQ(t.SQLCode, 100) << t.SQLErrText.toStdString();
    ASSERT_EQ(ids.size(), 39);
    EXPECT_EQ(ids.front(), 2);
    EXPECT_EQ(ids.back(), 40);
    c->Close();

    // What was committed stays, what was rolled back is gone: another connection's view.
    pb::Transaction other;
    other.DBParm = kParm;
    ASSERT_EQ(other.Connect(), 0) << other.SQLErrText.toStdString();
    auto qty = other.SelectInto("SELECT SUM(Qty) FROM Purchase");
    ASSERT_TRUE(qty.hasRow()) << other.SQLErrText.toStdString();
    EXPECT_EQ(qty.value(0).toDouble(), 5);
    other.Disconnect();
}

// A statement that fails on a later row gives the rows before it (they are read
// as they are fetched), then the database's own reason; the transaction stays usable.
TEST_F(TransactionTest, AFailureAfterTheFirstRowsCarriesTheDatabaseText)
{
    for (int id = 1; id <= 5; ++id)
        addSale(id, 7, 1, id, "2024-03-01 10:00:00");
    ASSERT_EQ(t.Commit(), 0);
    auto c = t.Declare("SELECT CASE WHEN ID = 3 THEN abs(-9223372036854775807 - 1) ELSE ID END FROM Sale "
                       "ORDER BY ID");
    ASSERT_TRUE(c) << t.SQLErrText.toStdString();
    QList<pb::Value> row;
    int fetched = 0;
    while (c->Fetch(row))
        ++fetched;
    EXPECT_EQ(fetched, 2);
    EXPECT_EQ(t.SQLCode, -1);
    EXPECT_TRUE(t.SQLErrText.contains("integer overflow")) << t.SQLErrText.toStdString();
    c->Close();

    EXPECT_EQ(t.Execute("UPDATE Sale SET Qty = 2 WHERE ID <= 3"), 0) << t.SQLErrText.toStdString();
    EXPECT_EQ(t.SQLNRows, 3);
}

// A read that fails while the rest of a result is read ahead (the connection
// is needed for something else, here the end of its transaction) is told at
// the fetch that reaches it, and told as every other failure of the file: as
// far as the check of the file bears it out.
TEST_F(TransactionTest, AReadErrorMetWhileTheRestOfAResultIsReadAheadIsCheckedAgainstTheFile)
{
    ASSERT_EQ(t.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                        "INSERT INTO Sale (ID, PName, Comments) SELECT i, 7, printf('%0180d', i) FROM n"),
              0)
        << t.SQLErrText.toStdString();
    ASSERT_EQ(t.Commit(), 0);
    // The connection reads through the faults: it goes after them.
    tallyra::test::SqliteFaults faults;
    ASSERT_EQ(t.Disconnect(), 0);
    ASSERT_EQ(t.Connect(), 0) << t.SQLErrText.toStdString();
    int checks = 0;
    t.setFileCheckOnFailure([&checks] {
        ++checks;
        return pb::FileCheckResult{pb::FileCheck::Whole, {}};
    });
    auto c = t.Declare("SELECT ID FROM Sale ORDER BY ID");
    ASSERT_TRUE(c) << t.SQLErrText.toStdString();
    QList<pb::Value> row;
    ASSERT_TRUE(c->Fetch(row));
    faults.failReads(dir.filePath("tallyra.wdf"), tallyra::test::SqliteFaults::Fault::ReadError);
    ASSERT_EQ(t.Rollback(), 0) << t.SQLErrText.toStdString();
    EXPECT_EQ(faults.failuresLeft(), 0) << "the rest was not read ahead";
    int fetched = 1;
    while (c->Fetch(row))
        ++fetched;
    EXPECT_LT(fetched, 400);
    EXPECT_EQ(t.SQLCode, -1);
    const pb::DbError failure = t.lastError();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(failure.kind, pb::DbFailure::IoError);
    EXPECT_EQ(failure.checked, pb::FileCheck::Whole);
    c->Close();
    t.setFileCheckOnFailure({});
    // Its files were opened through the faults, which go first.
    t.Disconnect();
}

// Rows of a query read straight from the file, past the driver.
QStringList fileRows(const QString &path, const char *sql)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

using OtherProgram = pb::HeldDatabase;

TEST(DbFailureKinds, FromSqlitesCodeOrItsWords)
{
    struct Case {
        long code;
        const char *text;
        pb::DbFailure kind;
    };
    const Case cases[] = {
        {SQLITE_BUSY, "database is locked (5)", pb::DbFailure::Busy},
        {SQLITE_BUSY | (2 << 8), "", pb::DbFailure::Busy}, // an extended busy code
        {-1, "[SQLite]database is locked (5)", pb::DbFailure::Busy},
        {-1, "database table is locked", pb::DbFailure::Busy},
        {SQLITE_READONLY, "attempt to write a readonly database (8)", pb::DbFailure::ReadOnly},
        {SQLITE_READONLY | (4 << 8), "", pb::DbFailure::Replaced},
        {SQLITE_CORRUPT, "", pb::DbFailure::Damaged},
        {-1, "file is not a database (26)", pb::DbFailure::Damaged},
        {-1, "database disk image is malformed", pb::DbFailure::Damaged},
        {SQLITE_FULL, "", pb::DbFailure::DiskFull},
        {-1, "database or disk is full (13)", pb::DbFailure::DiskFull},
        {SQLITE_CANTOPEN, "", pb::DbFailure::CannotOpen},
        {SQLITE_CANTOPEN | (1 << 8), "", pb::DbFailure::CannotOpen}, // an extended cannot-open code
        {-1, "unable to open database file (14)", pb::DbFailure::CannotOpen},
        {SQLITE_CONSTRAINT, "UNIQUE constraint failed: Sale.ID", pb::DbFailure::Other},
        {-1, "no such table: NoSuchTable", pb::DbFailure::Other},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pb::classifyDbFailure(c.code, QString::fromUtf8(c.text)), c.kind)
            << c.code << " " << c.text;
}

// A failure SQLite tells as damage or as an I/O error is told as far as a
// check of the file bears it out: damage only on a damaged file, "found
// whole" only after a check that found it whole, a hold with the words of a
// hold (a failed write stays a failed write, its file not checked), and a
// file that was not read through as not checked. The failure's own words
// stay beside what the check found; damage is never told in the driver's
// words for it unless the file is damaged.
TEST(DbFailureKinds, AFailureOfTheFileIsToldAsFarAsTheCheckOfTheFileBearsItOut)
{
    using pb::DbFailure;
    using pb::FileCheck;
    const pb::DbError malformed{DbFailure::Damaged, SQLITE_CORRUPT,
                                QStringLiteral("[SQLite]database disk image is malformed (11)")};
    const pb::DbError ioError{DbFailure::IoError, SQLITE_IOERR_WRITE, QStringLiteral("[SQLite]disk I/O error")};
    const pb::DbError locked{DbFailure::Busy, SQLITE_BUSY, QStringLiteral("database is locked (5)")};
    const QString readError = QStringLiteral("读取出错（SQLite 代码 11）");
    const QString lockWords = QStringLiteral("database is locked (5)");
    const pb::DbError readIo{DbFailure::IoError, SQLITE_IOERR_READ, ioError.text};
    // Told under another kind's code, the I/O error keeps its own in its words.
    const QString ioErrorWithCode = ioError.text + QStringLiteral("（SQLite 代码 778）");
    const QString readIoWithCode = ioError.text + QStringLiteral("（SQLite 代码 266）");
    // A write the system refused is no lock: it stays the write error, and
    // the check, kept from reading the file, learnt nothing of it.
    const QString heldWords = QStringLiteral("它正被另一个程序占用（锁定），读不出来。");
    struct Case {
        const char *name;
        pb::DbError error;
        std::optional<pb::FileCheckResult> found; // none: no check is set
        DbFailure kind;                           // the kind told
        long code;
        QString text; // "" for the error's own
        FileCheck checked;
        QString checkDetail;
        bool asked; // whether the file was looked at
    };
    const pb::FileCheckResult whole{FileCheck::Whole, {}};
    const pb::FileCheckResult damaged{FileCheck::Damaged, QStringLiteral("文件不完整。")};
    const pb::FileCheckResult held{FileCheck::Held, QStringLiteral("database is locked")};
    const pb::FileCheckResult missing{FileCheck::Missing, QStringLiteral("文件 /x 不存在。")};
    const pb::FileCheckResult unreadable{FileCheck::Unreadable, QStringLiteral("文件 /x 不可读。")};
    const pb::FileCheckResult inconclusive{FileCheck::Inconclusive, QStringLiteral("读取文件 /x 时出错。")};
    const Case cases[] = {
        {"damage on a damaged file", malformed, damaged, DbFailure::Damaged, SQLITE_CORRUPT, {},
         FileCheck::Damaged, damaged.detail, true},
        {"damage on a whole file", malformed, whole, DbFailure::IoError, SQLITE_IOERR, readError,
         FileCheck::Whole, {}, true},
        {"damage on a file held through the check", malformed, held, DbFailure::Busy, SQLITE_BUSY, readError,
         FileCheck::Held, lockWords, true},
        {"damage on a file that could not be read through", malformed, inconclusive, DbFailure::IoError,
         SQLITE_IOERR, readError, FileCheck::Inconclusive, inconclusive.detail, true},
        {"damage on a file gone", malformed, missing, DbFailure::Replaced, SQLITE_READONLY_DBMOVED, readError,
         FileCheck::Missing, missing.detail, true},
        {"damage without a check", malformed, std::nullopt, DbFailure::Damaged, SQLITE_CORRUPT, {},
         FileCheck::NotRun, {}, false},
        {"an I/O error on a whole file", ioError, whole, DbFailure::IoError, SQLITE_IOERR_WRITE, {},
         FileCheck::Whole, {}, true},
        {"an I/O error on a damaged file", ioError, damaged, DbFailure::Damaged, SQLITE_CORRUPT, {},
         FileCheck::Damaged, damaged.detail, true},
        {"a failed write on a held file", ioError, held, DbFailure::IoError, SQLITE_IOERR_WRITE, {},
         FileCheck::Inconclusive, heldWords, true},
        {"a failed read on a held file", readIo, held, DbFailure::Busy, SQLITE_BUSY, readIoWithCode,
         FileCheck::Held, lockWords, true},
        {"an I/O error on a file not read through", ioError, inconclusive, DbFailure::IoError,
         SQLITE_IOERR_WRITE, {}, FileCheck::Inconclusive, inconclusive.detail, true},
        {"an I/O error on an unreadable file", ioError, unreadable, DbFailure::Unreadable, SQLITE_PERM,
         ioErrorWithCode, FileCheck::Unreadable, unreadable.detail, true},
        {"an I/O error on a file gone", ioError, missing, DbFailure::Replaced, SQLITE_READONLY_DBMOVED,
         ioErrorWithCode, FileCheck::Missing, missing.detail, true},
        {"an I/O error without a check", ioError, std::nullopt, DbFailure::IoError, SQLITE_IOERR_WRITE, {},
         FileCheck::NotRun, {}, false},
        {"a lock", locked, whole, DbFailure::Busy, SQLITE_BUSY, {}, FileCheck::NotRun, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        std::function<pb::FileCheckResult()> check;
        if (c.found)
            check = [&] {
                ++asked;
                return *c.found;
            };
        const pb::DbError told = pb::failureAsFileFound(c.error, check);
        EXPECT_EQ(told.kind, c.kind);
        EXPECT_EQ(told.code, c.code);
        EXPECT_EQ(told.text, c.text.isEmpty() ? c.error.text : c.text);
        EXPECT_EQ(told.checked, c.checked);
        EXPECT_EQ(told.checkDetail, c.checkDetail);
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        EXPECT_EQ(pb::classifyDbFailure(told.code, told.text), c.kind);
        // A failure checked once is not checked again.
        EXPECT_EQ(pb::failureAsFileFound(told, check).checked, told.checked);
        EXPECT_EQ(asked, c.asked ? 1 : 0);
    }
}

// Told under the code of what the check found, a failure keeps its own code
// in its words once: words that end with that code already (the driver's
// "(N)", the program's "（SQLite 代码 N）") stay as they are; other words get
// it, also when its digits stand in them as something else.
TEST(DbFailureKinds, AFailureToldUnderAnotherCodeKeepsItsOwnInItsWords)
{
    // A file found unreadable is told under SQLite's code for a refused access.
    const pb::FileCheckResult unreadable{pb::FileCheck::Unreadable, QStringLiteral("文件 /x 不可读。")};
    const QString io = QStringLiteral("[SQLite]disk I/O error");
    const struct {
        const char *name;
        long code;
        QString text;
        QString told;
    } cases[] = {
        {"the driver's code", SQLITE_IOERR_WRITE, io + " (778)", io + " (778)"},
        {"the program's form of the code", SQLITE_IOERR_WRITE, io + "（SQLite 代码 778）",
         io + "（SQLite 代码 778）"},
        {"the code on a line of its own", SQLITE_IOERR_WRITE, io + " (778)\n[SQLite]rolled back",
         io + " (778)\n[SQLite]rolled back"},
        {"no code", SQLITE_IOERR_WRITE, io, io + "（SQLite 代码 778）"},
        {"the code's digits in a page number", SQLITE_IOERR_WRITE, io + " on page 17781",
         io + " on page 17781（SQLite 代码 778）"},
        {"the code's digits in a longer code", SQLITE_IOERR_WRITE, io + "（SQLite 代码 7780）",
         io + "（SQLite 代码 7780）（SQLite 代码 778）"},
        {"another code", SQLITE_IOERR_SHORT_READ, io + " (10)", io + " (10)（SQLite 代码 522）"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const pb::DbError told =
            pb::failureAsFileFound({pb::DbFailure::IoError, c.code, c.text}, [&] { return unreadable; });
        EXPECT_EQ(told.code, SQLITE_PERM);
        EXPECT_EQ(told.text.toStdString(), c.told.toStdString());
    }
}

TEST_F(TransactionTest, AReadAnswersARowNoRowOrAFailureWithItsKind)
{
    addSale(1, 7, 1, 10, "2024-03-01 10:00:00");
    ASSERT_EQ(t.Commit(), 0);
    const pb::RowResult row = t.SelectInto("SELECT Qty FROM Sale WHERE ID = ?", {1});
    EXPECT_TRUE(row.hasRow());
    EXPECT_EQ(row.value(0).toDouble(), 1);
    const pb::RowResult none = t.SelectInto("SELECT Qty FROM Sale WHERE ID = ?", {2});
    EXPECT_TRUE(none.isNoRow());
    EXPECT_FALSE(none.failed());
    EXPECT_FALSE(t.lastError().failed());
    t.Rollback(); // a read with values keeps its read lock until the transaction ends

    OtherProgram other(dir.filePath("tallyra.wdf"), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(other.held());
    const pb::RowResult locked = t.SelectInto("SELECT Qty FROM Sale WHERE ID = ?", {1});
    EXPECT_TRUE(locked.failed());
    EXPECT_FALSE(locked.isNoRow());
    EXPECT_EQ(locked.error().kind, pb::DbFailure::Busy) << locked.error().text.toStdString();
    EXPECT_EQ(t.lastError().kind, pb::DbFailure::Busy);
}

// Every statement waits the whole time for another program's lock before it
// fails as busy, whether it is a read with values or without (the driver
// runs these at different moments), a write or a commit; a batch of reads
// waits once for all of them. How long the waits take on the clock beyond
// that is a speed target (bench_lockwait): a loaded machine only lengthens
// them.
TEST_F(TransactionTest, ABatchOfReadsWaitsForALockOnce)
{
    addSale(1, 7, 1, 10, "2024-03-01 10:00:00");
    ASSERT_EQ(t.Commit(), 0);
    using Clock = std::chrono::steady_clock;
    using Ms = std::chrono::milliseconds;
    // A statement that waits the driver's half of the time only stays below this.
    constexpr Ms kLeast(pb::Transaction::kBusyTimeoutMs * 9 / 10);
    auto read = [this](const char *sql, bool values) {
        return (values ? t.SelectInto(QString::fromUtf8(sql), {1}) : t.SelectInto(QString::fromUtf8(sql)))
            .error()
            .kind;
    };
    struct Case {
        const char *name;
        const char *hold; // how the other program holds the ledger
        std::function<QList<pb::DbFailure>()> run;
    };
    const Case cases[] = {
        {"a read with values", "BEGIN EXCLUSIVE",
         [&] { return QList<pb::DbFailure>{read("SELECT Qty FROM Sale WHERE ID = ?", true)}; }},
        {"a read without values", "BEGIN EXCLUSIVE",
         [&] { return QList<pb::DbFailure>{read("SELECT Qty FROM Sale WHERE ID = 1", false)}; }},
        {"the rows of a list", "BEGIN EXCLUSIVE",
         [&] {
             auto c = t.Declare(QStringLiteral("SELECT ID, Qty FROM Sale"));
             QList<pb::Value> row;
             while (c && c->Fetch(row)) {
             }
             return QList<pb::DbFailure>{t.lastError().kind};
         }},
        {"a write", "BEGIN IMMEDIATE",
         [&] {
             t.Execute(QStringLiteral("UPDATE Sale SET Qty = 2 WHERE ID = ?"), {1});
             const pb::DbFailure kind = t.lastError().kind;
             t.Rollback();
             return QList<pb::DbFailure>{kind};
         }},
        {"a commit", "BEGIN; SELECT Count(*) FROM Sale",
         [&] {
             EXPECT_EQ(t.Execute(QStringLiteral("UPDATE Sale SET Qty = 2 WHERE ID = ?"), {1}), 0)
                 << t.SQLErrText.toStdString();
             t.Commit();
             const pb::DbFailure kind = t.lastError().kind;
             t.Rollback();
             return QList<pb::DbFailure>{kind};
         }},
        // The first read waits, the others fail at once.
        {"a batch of three reads", "BEGIN EXCLUSIVE",
         [&] {
             QList<pb::DbFailure> kinds;
             pb::ReadBatch batch(t);
             kinds << read("SELECT Qty FROM Sale WHERE ID = ?", true)
                   << read("SELECT ID FROM Purchase WHERE ID = 1", false)
                   << read("SELECT Amount FROM Sale WHERE ID = ?", true);
             EXPECT_TRUE(batch.failed());
             EXPECT_EQ(batch.error().kind, pb::DbFailure::Busy);
             pb::ReadBatch inner(t);
             EXPECT_TRUE(inner.failed()); // an inner batch shares the failure
             EXPECT_FALSE(inner.outermost());
             return kinds;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OtherProgram other(dir.filePath("tallyra.wdf"), c.hold);
        ASSERT_TRUE(other.held());
        const long waitsBefore = pb::lockWaitsRanOut();
        const auto started = Clock::now();
        const QList<pb::DbFailure> kinds = c.run();
        const long waited = long(std::chrono::duration_cast<Ms>(Clock::now() - started).count());
        EXPECT_EQ(kinds, QList<pb::DbFailure>(kinds.size(), pb::DbFailure::Busy));
        EXPECT_EQ(pb::lockWaitsRanOut() - waitsBefore, 1) << c.name << " waited " << waited << " ms";
        EXPECT_GE(waited, kLeast.count()) << c.name << " waited " << waited << " ms, shorter than one wait ("
                                          << pb::Transaction::kBusyTimeoutMs << " ms)";
        // Once the batch is over, reads reach the database again.
        EXPECT_FALSE(pb::ReadBatch::open(t));
    }
}

TEST_F(TransactionTest, AFileGuardStopsStatementsBeforeTheDatabase)
{
    addSale(1, 7, 1, 10, "2024-03-01 10:00:00");
    ASSERT_EQ(t.Commit(), 0);
    QList<bool> asked;
    bool refuse = true;
    t.setFileGuard([&](bool forWrite) {
        asked << forWrite;
        return refuse && forWrite ? pb::DbError{pb::DbFailure::ReadOnly, SQLITE_READONLY, "read-only"}
                                  : pb::DbError{};
    });
    EXPECT_TRUE(t.SelectInto("SELECT Qty FROM Sale WHERE ID = 1").hasRow());
    EXPECT_EQ(t.Execute("UPDATE Sale SET Qty = 5 WHERE ID = 1"), -1);
    EXPECT_EQ(t.lastError().kind, pb::DbFailure::ReadOnly);
    EXPECT_EQ(t.checkFile(true).kind, pb::DbFailure::ReadOnly);
    EXPECT_EQ(asked, (QList<bool>{false, true, true}));
    t.Rollback();
    EXPECT_EQ(fileRows(dir.filePath("tallyra.wdf"), "SELECT Qty FROM Sale"), QStringList{"1.0"});

    refuse = false;
    EXPECT_EQ(t.Execute("UPDATE Sale SET Qty = 5 WHERE ID = 1"), 0);
    EXPECT_EQ(t.Commit(), 0);
    EXPECT_EQ(fileRows(dir.filePath("tallyra.wdf"), "SELECT Qty FROM Sale"), QStringList{"5.0"});
    t.setFileGuard({});
}

// A save that fails so that SQLite ends its whole transaction (a full disk)
// must not leave the connection committing statement by statement: the next
// save that fails half-way leaves nothing behind.
TEST_F(TransactionTest, AfterASaveEndedByTheDatabaseTheNextSaveIsStillAllOrNothing)
{
    struct Case {
        const char *name;
        std::function<void(pb::Transaction &)> failSave;
    };
    const Case cases[] = {
        {"a full disk ends the transaction",
         [](pb::Transaction &t) {
             ASSERT_EQ(t.Execute("PRAGMA max_page_count = 8"), 0) << t.SQLErrText.toStdString();
             ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, Comments) VALUES (100, 'x')"), 0);
             EXPECT_EQ(t.Execute("INSERT INTO Sale (ID, Comments) VALUES (101, zeroblob(200000))"), -1);
             EXPECT_EQ(t.lastError().kind, pb::DbFailure::DiskFull) << t.SQLErrText.toStdString();
             // What SQLite rolled back can be neither written to nor committed.
             EXPECT_EQ(t.Execute("INSERT INTO Sale (ID) VALUES (102)"), -1);
             EXPECT_EQ(t.Commit(), -1);
             t.Rollback();
             ASSERT_EQ(t.Execute("PRAGMA max_page_count = 1073741823"), 0) << t.SQLErrText.toStdString();
             t.Commit();
         }},
        {"a commit refused for another program's read",
         [this](pb::Transaction &t) {
             ASSERT_EQ(t.Execute("INSERT INTO Sale (ID) VALUES (110)"), 0);
             {
                 OtherProgram reader(dir.filePath("tallyra.wdf"), "BEGIN; SELECT Count(*) FROM Sale");
                 ASSERT_TRUE(reader.held());
                 EXPECT_EQ(t.Commit(), -1);
                 EXPECT_EQ(t.lastError().kind, pb::DbFailure::Busy) << t.SQLErrText.toStdString();
                 EXPECT_EQ(t.Execute("INSERT INTO Sale (ID) VALUES (111)"), -1);
             }
             t.Rollback();
         }},
        {"a read after a failed write, in read mode",
         [](pb::Transaction &t) {
             EXPECT_EQ(t.Execute("INSERT INTO NoSuchTable VALUES (1)"), -1);
             t.Rollback();
             EXPECT_TRUE(t.SelectInto("SELECT Count(*) FROM Sale").hasRow());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.failSave(t);
        // A save of two statements whose second one fails.
        EXPECT_EQ(t.Execute("INSERT INTO Sale (ID, PName) VALUES (200, 1)"), 0) << t.SQLErrText.toStdString();
        EXPECT_EQ(t.Execute("INSERT INTO Sale (ID, PName) VALUES (200, 2)"), -1);
        t.Rollback();
        EXPECT_EQ(fileRows(dir.filePath("tallyra.wdf"), "SELECT ID FROM Sale WHERE ID >= 100"),
                  QStringList{});
        // And a save that goes through is one transaction too.
        EXPECT_EQ(t.Execute("INSERT INTO Sale (ID, PName) VALUES (300, 1)"), 0);
        EXPECT_EQ(fileRows(dir.filePath("tallyra.wdf"), "SELECT ID FROM Sale WHERE ID = 300"), QStringList{});
        EXPECT_EQ(t.Commit(), 0);
        EXPECT_EQ(fileRows(dir.filePath("tallyra.wdf"), "SELECT ID FROM Sale WHERE ID = 300"),
                  QStringList{"300"});
        ASSERT_EQ(t.Execute("DELETE FROM Sale WHERE ID = 300"), 0);
        ASSERT_EQ(t.Commit(), 0);
    }
}

TEST_F(TransactionTest, AReadOnlyTransactionLetsGoOfItsLock)
{
    addSale(1, 7, 1, 10, "2024-03-01 10:00:00");
    ASSERT_EQ(t.Commit(), 0);
    const QString path = dir.filePath("tallyra.wdf");
    // A read made with values keeps the driver's transaction and its read lock.
    ASSERT_TRUE(t.SelectInto("SELECT Qty FROM Sale WHERE ID = ?", {1}).hasRow());
    EXPECT_FALSE(OtherProgram(path, "BEGIN EXCLUSIVE").held());
    t.releaseReadLock();
    EXPECT_TRUE(OtherProgram(path, "BEGIN EXCLUSIVE").held());

    // Work not yet committed is kept.
    addSale(2, 7, 1, 10, "2024-03-01 10:00:00");
    ASSERT_TRUE(t.SelectInto("SELECT Qty FROM Sale WHERE ID = ?", {2}).hasRow());
    t.releaseReadLock();
    EXPECT_TRUE(t.pendingWrites());
    ASSERT_EQ(t.Commit(), 0);
    EXPECT_EQ(fileRows(path, "SELECT Count(*) FROM Sale"), QStringList{"2"});
}

// How often SQLite began to run each statement, by its text, on every
// connection opened while this lives (the driver's included): a count that
// does not depend on the machine's speed.
class StatementRuns
{
public:
    StatementRuns()
    {
        counts().clear();
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install));
    }
    ~StatementRuns() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&install)); }
    StatementRuns(const StatementRuns &) = delete;
    StatementRuns &operator=(const StatementRuns &) = delete;

    // The runs of a Jet statement since the last call.
    int take(const QString &jetSql) { return counts().take(pb::Transaction::translate(jetSql)); }

private:
    static QHash<QString, int> &counts()
    {
        static QHash<QString, int> c;
        return c;
    }
    static int install(sqlite3 *db, char **, const sqlite3_api_routines *)
    {
        return sqlite3_trace_v2(db, SQLITE_TRACE_STMT, &traced, nullptr);
    }
    static int traced(unsigned, void *, void *stmt, void *)
    {
        ++counts()[QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(stmt)))];
        return 0;
    }
};

// A statement that meets another program's lock is run once more before it
// fails (so that it waits as long as any other); a statement that fails for
// any other reason is run once, also when the failure comes at its first
// fetch, where the driver meets a lock for a read on its own.
TEST_F(TransactionTest, OnlyAStatementThatMeetsALockIsRunAgain)
{
    addSale(1, 7, 1, 10, "2024-03-01 10:00:00");
    ASSERT_EQ(t.Commit(), 0);
    ASSERT_EQ(t.Disconnect(), 0);
    StatementRuns runs;
    // The runs are counted, not the time: a short wait will do.
    t.DBParm = QStringLiteral("ConnectString='DSN=tallyra_test_db;UID=;PWD=s3cr3t-pw;Timeout=50'");
    ASSERT_EQ(t.Connect(), 0) << t.SQLErrText.toStdString();
    auto list = [this](const QString &sql) {
        auto c = t.Declare(sql);
        QList<pb::Value> row;
        while (c && c->Fetch(row)) {
        }
        return t.lastError().kind;
    };
    struct Case {
        const char *name;
        const char *hold; // how another program holds the file; none when null
        QString sql;
        std::function<pb::DbFailure(const QString &)> run;
        pb::DbFailure kind;
        int runs;
    };
    const QString overflow =
        QStringLiteral("SELECT CASE WHEN ID = 1 THEN abs(-9223372036854775807 - 1) ELSE ID END FROM Sale");
    const Case cases[] = {
        {"the rows of a list under a lock", "BEGIN EXCLUSIVE", QStringLiteral("SELECT ID, Qty FROM Sale"),
         list, pb::DbFailure::Busy, 2},
        {"a read with values under a lock", "BEGIN EXCLUSIVE",
         QStringLiteral("SELECT Qty FROM Sale WHERE ID = ?"),
         [this](const QString &sql) { return t.SelectInto(sql, {1}).error().kind; }, pb::DbFailure::Busy, 2},
        {"the rows of a list", nullptr, QStringLiteral("SELECT ID, Qty FROM Sale"), list, pb::DbFailure::None,
         1},
        {"a list whose first row fails", nullptr, overflow, list, pb::DbFailure::Other, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<OtherProgram> other;
        if (c.hold) {
            other = std::make_unique<OtherProgram>(dir.filePath("tallyra.wdf"), c.hold);
            ASSERT_TRUE(other->held());
        }
        runs.take(c.sql);
        EXPECT_EQ(c.run(c.sql), c.kind) << t.SQLErrText.toStdString();
        EXPECT_EQ(runs.take(c.sql), c.runs);
        other.reset();
        t.Rollback();
    }
}

TEST(Sqlca, IsOneObject)
{
    EXPECT_EQ(&pb::sqlca(), &pb::sqlca());
    EXPECT_FALSE(pb::sqlca().isConnected());
}

} // namespace
