#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/platform/db/TransactionFixture.h"

#include <odbcinst.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "platform/win/OdbcIni.h"
#include "tests/support/FileMark.h"

using tallyra::test::kDsn;
using tallyra::test::kParm;
using tallyra::test::TransactionTest;

// The connection and its transactions: status codes, commit, rollback and
// disconnect, a cursor beside other statements, the one sqlca.
namespace
{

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

// A transaction whose connection was let go asks its reconnect hook before
// a statement and before the file check: a hook that could not connect fails
// the work with its own words (never "not connected"), asked once per
// statement and not again inside a batch of reads that failed; a hook that
// connects lets the same work run.
TEST_F(TransactionTest, WorkThatFindsNoConnectionConnectsAgainThroughTheHook)
{
    addSale(1, 7, 1, 10, "2024-03-01 10:00:00");
    ASSERT_EQ(t.Disconnect(), 0);
    int asked = 0;
    bool connects = false;
    t.setReconnect([&] {
        ++asked;
        if (!connects)
            return pb::DbError{pb::DbFailure::NotConnected, -1, QStringLiteral("数据源设置文件是只读的")};
        return t.Connect() == 0 ? pb::DbError{} : t.lastError();
    });
    const struct {
        const char *name;
        std::function<bool()> work;
    } works[] = {
        {"Execute", [&] { return t.Execute("UPDATE Sale SET Qty = 2 WHERE ID = 1") == 0; }},
        {"SelectInto", [&] { return t.SelectInto("SELECT ID FROM Sale WHERE ID = 1").hasRow(); }},
        {"Declare", [&] { return t.Declare("SELECT ID FROM Sale") != nullptr; }},
        {"checkFile", [&] { return !t.checkFile(true).failed(); }},
    };
    for (const auto &w : works) {
        SCOPED_TRACE(w.name);
        connects = false;
        asked = 0;
        EXPECT_FALSE(w.work());
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(t.isConnected());
        if (std::string(w.name) != "checkFile") {
            EXPECT_EQ(t.SQLCode, -1);
            EXPECT_EQ(t.SQLErrText, QStringLiteral("数据源设置文件是只读的"));
            EXPECT_EQ(t.lastError().kind, pb::DbFailure::NotConnected);
        }
        connects = true;
        EXPECT_TRUE(w.work()) << t.SQLErrText.toStdString();
        EXPECT_TRUE(t.isConnected());
        t.Rollback();
        ASSERT_EQ(t.Disconnect(), 0);
    }
    // A batch of reads that failed does not ask again.
    connects = false;
    asked = 0;
    {
        pb::ReadBatch batch(t);
        EXPECT_FALSE(t.SelectInto("SELECT ID FROM Sale").hasRow());
        EXPECT_FALSE(t.Declare("SELECT ID FROM Sale"));
        EXPECT_EQ(batch.error().kind, pb::DbFailure::NotConnected);
    }
    EXPECT_EQ(asked, 1);
    t.setReconnect({});
    EXPECT_EQ(t.Execute("DELETE FROM Sale"), -1);
    EXPECT_TRUE(t.SQLErrText.contains("not connected"));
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

TEST(Sqlca, IsOneObject)
{
    EXPECT_EQ(&pb::sqlca(), &pb::sqlca());
    EXPECT_FALSE(pb::sqlca().isConnected());
}

} // namespace
