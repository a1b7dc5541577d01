/*
 * Runs SQL on the ledger file over a SQLite connection of its own and fails the test with SQLite's
 * message.
 */
#include "tests/admin/AdminTest.h"

#include <QFile>

#include <sqlite3.h>

namespace tallyra::test
{

void AdminTest::execLedger(const QString &sql)
{
    // A transaction left open on sqlca could lock the file against this write.
    pb::sqlca().Rollback();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(ledger()).constData(), &db), SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    // The text is copied before sqlite3_free releases it; the result is asserted only after the
    // connection is closed.
    const QString why = err ? QString::fromUtf8(err) : QString();
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << why.toStdString() << " in " << sql.toStdString();
}

} // namespace tallyra::test
