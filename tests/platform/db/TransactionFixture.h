/*
 * Gives each test an empty database file in a temporary directory, with helpers to fill it and
 * read it back. SetUp stores the file's path in the registry before it connects, because the
 * connection string carries only the data source name and no path. The all helper reads through
 * the test's own transaction, while fileRows opens a second SQLite connection and so sees only
 * what has been committed.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/db/Transaction.h"
#include "platform/db/held/HeldDatabase.h"
#include "platform/runtime/Value.h"
#include "platform/win/Registry.h"

// What the tests of the transaction share: the fixture (a database reached
// through a data source of its own), a read past the driver, and another
// program holding the database.
namespace tallyra::test
{

// kParm spells this name out again, so change both together.
inline const QString kDsn = QStringLiteral("tallyra_test_db");

inline const QString kParm = QStringLiteral("ConnectString='DSN=tallyra_test_db;UID=;PWD=s3cr3t-pw'");

// A ledger-like database reached through a data source registered the way the
// program registers its own.
class TransactionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // toNativeSeparators changes slashes only on Windows; the replace gives backslashes
        // elsewhere too, so /tmp/x/tallyra.wdf is stored as \tmp\x\tallyra.wdf.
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
        // Committed here so that a rollback in a test cannot take the tables with it.
        ASSERT_EQ(t.Commit(), 0);
    }

    void TearDown() override
    {
        // GoogleTest also runs TearDown after a fatal failure in SetUp, when there may be no
        // connection.
        if (t.isConnected())
            t.Disconnect();
    }

    // Leaves the commit to the caller. A failed ASSERT returns from this helper alone, and the
    // test goes on.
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
        // Fetch ends the loop on an error as well as after the last row; code 100 tells the two
        // apart.
        EXPECT_EQ(t.SQLCode, 100) << t.SQLErrText.toStdString();
        return rows;
    }

    // Declared before t, so it is destroyed after it and the directory outlives the transaction.
    QTemporaryDir dir;
    pb::Transaction t;
};

// Rows of a query read straight from the file, past the driver.
inline QStringList fileRows(const QString &path, const char *sql)
{
    // Holds the first column only, and stays empty when the open or the prepare fails, just as for
    // a query without rows.
    QStringList rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        // Must come before the close, which SQLite refuses while a statement is open; a null
        // statement is a no-op.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

using OtherProgram = pb::HeldDatabase;

} // namespace tallyra::test
