#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>

#include "platform/db/LockWait.h"
#include "platform/db/TestSeams.h"
#include "platform/db/Transaction.h"
#include "platform/db/held/HeldDatabase.h"
#include "tests/support/SqliteFaults.h"

namespace
{

// A connection the program opens with SQLite itself waits for another
// program's lock as long as the transaction does, counted from the sleeps it
// asks for (so that a test may skip them, as SQLite's own wait allows): a lock
// held through the wait fails the statement as busy, a wait that ran out; a
// lock let go during the wait is waited for, and the statement goes through.
TEST(LockWait, AConnectionOfTheProgramsOwnWaitsTheWholeTimeForALock)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ledger.db"));
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Sale (ID INTEGER PRIMARY KEY)", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const long long kWholeWaitUs = pb::Transaction::kBusyTimeoutMs * 1000LL;
    const struct {
        const char *name;
        bool letGo; // the other program lets go as the wait begins
        int rc;
        long ranOut;
    } cases[] = {
        {"held through the wait", false, SQLITE_BUSY, 1},
        {"let go during the wait", true, SQLITE_OK, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tallyra::test::SqliteFaults faults;
        faults.skipSleeps();
        auto hold = std::make_unique<pb::HeldDatabase>(path, "BEGIN EXCLUSIVE");
        ASSERT_TRUE(hold->held());
        if (c.letGo)
            faults.onSleep([&] { hold.reset(); });
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
                  SQLITE_OK);
        pb::waitForLocks(db);
        const long before = pb::lockWaitsRanOut();
        const int rc = sqlite3_exec(db, "SELECT count(*) FROM Sale", nullptr, nullptr, nullptr);
        const long ranOut = pb::lockWaitsRanOut() - before;
        sqlite3_close(db);
        EXPECT_EQ(rc, c.rc) << sqlite3_errstr(rc);
        EXPECT_EQ(ranOut, c.ranOut);
        if (c.letGo)
            EXPECT_GT(faults.sleepAsked(), 0) << "the lock was not waited for";
        else
            EXPECT_EQ(faults.sleepAsked(), kWholeWaitUs);
    }
}

} // namespace
