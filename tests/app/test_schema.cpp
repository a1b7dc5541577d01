#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "app/ledger_schema.h"
#include "platform/db/Transaction.h"
#include "tests/app/AppFixture.h"

using tallyra::test::queryLedger;

namespace
{

QByteArray digest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void runSql(const QString &path, const char *sql)
{
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

class LedgerFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("dat/tallyra.wdf")); }
};

TEST_F(LedgerFile, NewLedgerHoldsTablesAndFixedRows)
{
    QString error;
    ASSERT_TRUE(createLedgerFile(path(), &error)) << error.toStdString();
    EXPECT_EQ(checkLedgerFile(path()), LedgerFileState::Ok);

    QStringList tables = queryLedger(path(), "SELECT name FROM sqlite_master WHERE type = 'table' "
                                             "AND name NOT LIKE 'sqlite_%' ORDER BY name");
    QStringList expected = ledgerTableNames();
    std::sort(expected.begin(), expected.end());
    std::sort(tables.begin(), tables.end());
    EXPECT_EQ(tables, expected);

    // The purchase list reads all columns by position.
    EXPECT_EQ(queryLedger(path(), "SELECT group_concat(name, ',') FROM pragma_table_info('Purchase')"),
              QStringList{
                  "ID,DealTime,PName,Qty,Price,Amount,Ispay,Supplier,Handled,Supplierno,PreparedBy,Remark"});

    struct Query {
        const char *sql;
        QStringList rows;
    };
    const Query checks[] = {
        {"SELECT ID, Class FROM DictDetail WHERE Class = 'status' ORDER BY ID",
         {"74|status", "75|status", "76|status"}},
        {"SELECT Class FROM DictDetail WHERE DName = '全部'", {"All"}},
        {"SELECT OpName, coalesce(OpPassword, ''), Flag FROM Operators ORDER BY ID", {"Admin||0", "全部||1"}},
        {"SELECT F_Key FROM Config ORDER BY F_Key", {"Company", "Payway", "Version"}},
        {"SELECT F_Val FROM Config WHERE F_Key = 'Version'", {"1"}},
        {"SELECT FuncID FROM Func WHERE FuncID IN (6, 7, 8) ORDER BY FuncID", {"6", "7", "8"}},
        {"SELECT p.FuncId FROM Purview p JOIN Operators o ON o.ID = p.OperID WHERE o.OpName = 'Admin' "
         "AND p.FuncId IN (6, 7, 8) ORDER BY 1",
         {"6", "7", "8"}},
        {"SELECT count(*) FROM Sale", {"0"}},
        {"SELECT count(*) FROM Purchase", {"0"}},
        {"SELECT count(*) FROM Client", {"0"}},
    };
    for (const Query &q : checks)
        EXPECT_EQ(queryLedger(path(), q.sql), q.rows) << q.sql;
}

TEST_F(LedgerFile, DefaultsCountersAndTextComparison)
{
    ASSERT_TRUE(createLedgerFile(path()));
    runSql(path(), "INSERT INTO Operators (OpName, AutoLogin) VALUES ('张三', 1);"
                   "INSERT INTO DictDetail (Class, DCode, DName) VALUES ('pname', 1, 'Green Tea');"
                   "INSERT INTO Sale (ID, PName) VALUES (1, 5);"
                   "DELETE FROM DictDetail WHERE DName = 'Green Tea';"
                   "INSERT INTO DictDetail (Class, DCode, DName) VALUES ('pname', 1, 'Black Tea');");
    // A new operator may log in without a Flag being written.
    EXPECT_EQ(queryLedger(path(), "SELECT Flag FROM Operators WHERE OpName = '张三'"), QStringList{"0"});
    // Counter ids follow the fixed rows and are never handed out twice.
    EXPECT_EQ(queryLedger(path(), "SELECT ID FROM DictDetail WHERE DName = 'Black Tea'"), QStringList{"78"});
    // Texts compare without regard to case, as the program's statements expect.
    EXPECT_EQ(queryLedger(path(), "SELECT count(*) FROM DictDetail WHERE Class = 'STATUS'"),
              QStringList{"3"});
    EXPECT_EQ(queryLedger(path(), "SELECT count(*) FROM Operators WHERE OpName = 'admin'"), QStringList{"1"});
    // Date-times are text in the form the program writes.
    const QStringList orderTime = queryLedger(path(), "SELECT OrderTime FROM Sale WHERE ID = 1");
    ASSERT_EQ(orderTime.size(), 1);
    EXPECT_TRUE(QDateTime::fromString(orderTime.first(), QStringLiteral("yyyy-MM-dd HH:mm:ss")).isValid())
        << orderTime.first().toStdString();
}

TEST_F(LedgerFile, CreateRefusesAnExistingFile)
{
    QDir().mkpath(dir.filePath(QStringLiteral("dat")));
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    QString error;
    EXPECT_FALSE(createLedgerFile(path(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(digest(path()), QCryptographicHash::hash("keep me", QCryptographicHash::Sha256));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("dat"))).entryList(QDir::Files), QStringList{"tallyra.wdf"});
}

TEST_F(LedgerFile, BadFilesAreRecognisedAndLeftAlone)
{
    QDir().mkpath(dir.filePath(QStringLiteral("dat")));
    struct Case {
        const char *name;
        std::function<void(const QString &)> make;
        LedgerFileState expected;
    };
    const Case cases[] = {
        {"garbage",
         [](const QString &p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(4096, '\x5a'));
         },
         LedgerFileState::NotLedger},
        {"foreign sqlite", [](const QString &p) { runSql(p, "CREATE TABLE notes (id INTEGER, body TEXT)"); },
         LedgerFileState::NotLedger},
        {"ledger without a column",
         [](const QString &p) {
             createLedgerFile(p);
             runSql(p, "ALTER TABLE Operators RENAME COLUMN OpPassword TO Secret");
         },
         LedgerFileState::NotLedger},
        {"read-only ledger",
         [](const QString &p) {
             createLedgerFile(p);
             QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
         },
         LedgerFileState::ReadOnly},
        {"empty file",
         [](const QString &p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
         },
         LedgerFileState::NotLedger},
    };
    for (const Case &c : cases) {
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QFile::remove(path());
        c.make(path());
        const QByteArray before = digest(path());
        QString detail;
        EXPECT_EQ(checkLedgerFile(path(), &detail), c.expected) << c.name;
        EXPECT_EQ(digest(path()), before) << c.name;
        EXPECT_FALSE(ledgerFileMessage(c.expected, path(), detail).isEmpty());
    }
    QFile::remove(path());
    EXPECT_EQ(checkLedgerFile(path()), LedgerFileState::Missing);
}

// The ledger as the data source serves it: through ODBC and the Jet translator.
class LedgerOverOdbc : public tallyra::test::LedgerTest
{
};

TEST_F(LedgerOverOdbc, ReadsFixedRowsThroughTheDataSource)
{
    pb::Transaction &tr = pb::sqlca();
    auto cur = tr.Declare(QStringLiteral("SELECT OpName FROM Operators WHERE Flag ='0'"));
    ASSERT_TRUE(cur) << tr.SQLErrText.toStdString();
    QStringList names;
    QList<pb::Value> row;
    while (cur->Fetch(row))
        names << row.first().toString();
    cur->Close();
    EXPECT_EQ(names, QStringList{"Admin"});

    const auto top =
        tr.SelectInto(QStringLiteral("SELECT TOP 1 DName FROM DictDetail WHERE ID = ?"), {pb::Value(75)});
    ASSERT_TRUE(top.hasRow()) << tr.SQLErrText.toStdString();
    EXPECT_EQ(top.value(0).toString(), QStringLiteral("分期付款"));
}

TEST_F(LedgerOverOdbc, IsqlReadsOperators)
{
    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql"));
    ASSERT_FALSE(isql.isEmpty()) << "unixODBC's isql is not installed (package unixodbc)";
    QProcess p;
    p.start(isql, {QStringLiteral("tallyra_db"), QStringLiteral("-b")});
    ASSERT_TRUE(p.waitForStarted());
    p.write("select OpName from Operators\n");
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("Admin"))) << out.toStdString();
}

} // namespace
