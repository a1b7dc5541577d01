#include <gtest/gtest.h>

#include <QHash>

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>

#include "platform/db/TestSeams.h"
#include "tests/platform/db/TransactionFixture.h"

using tallyra::test::fileRows;
using tallyra::test::OtherProgram;
using tallyra::test::TransactionTest;

// Another program's lock: one wait for a batch of reads, a read-only
// transaction that lets go of it, a statement run again only for a lock.
namespace
{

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

} // namespace
