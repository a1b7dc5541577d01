// How long the user waits for an answer while another program holds the
// ledger locked: a read with values, a read without, the rows of a list, a
// write, a commit and a batch of three reads through the transaction, and a
// read on a connection the program opens with SQLite itself, each until it
// fails as busy. Each waits one whole wait (Transaction::kBusyTimeoutMs); the
// figure is the longest answer beside that wait (goal: at most 1.25 of it, so
// that no statement waits a second time). Medians of three runs. The last
// line is the RESULT line.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench/Result.h"
#include "bench/SalesLedger.h"
#include "platform/db/LockWait.h"
#include "platform/db/Transaction.h"
#include "platform/db/held/HeldDatabase.h"

namespace
{

constexpr int kRuns = 3;
constexpr double kGoalRatio = 1.25;
const char *kDsn = "tallyra_bench_db";

int fail(const QString &why)
{
    return bench::fail("bench_lockwait", why);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return fail("no temporary folder");
    bench::usePrivateHome(home.path());
    QCoreApplication app(argc, argv);

    const QString db = QDir(home.path()).filePath("ledger.wdf");
    if (!bench::buildSalesLedger(db, kDsn, 1000, 100, 100))
        return 1;
    pb::Transaction t;
    if (!bench::connectTo(t, kDsn))
        return 1;

    // Each answers whether the statement failed as busy.
    auto busy = [&] { return t.lastError().kind == pb::DbFailure::Busy; };
    auto read = [&](const char *sql, bool values) {
        if (values)
            t.SelectInto(QString::fromUtf8(sql), {pb::Value(1)});
        else
            t.SelectInto(QString::fromUtf8(sql));
        return busy();
    };
    const struct {
        const char *name;
        const char *hold; // how the other program holds the ledger
        std::function<bool()> run;
    } cases[] = {
        {"a read with values", "BEGIN EXCLUSIVE",
         [&] { return read("SELECT Qty FROM Sale WHERE ID = ?", true); }},
        {"a read without values", "BEGIN EXCLUSIVE",
         [&] { return read("SELECT Qty FROM Sale WHERE ID = 1", false); }},
        {"the rows of a list", "BEGIN EXCLUSIVE",
         [&] {
             auto c = t.Declare(QStringLiteral("SELECT ID, Qty FROM Sale"));
             QList<pb::Value> row;
             while (c && c->Fetch(row)) {
             }
             return busy();
         }},
        {"a write", "BEGIN IMMEDIATE",
         [&] {
             t.Execute(QStringLiteral("UPDATE Sale SET Qty = 2 WHERE ID = ?"), {pb::Value(1)});
             return busy();
         }},
        {"a commit", "BEGIN; SELECT count(*) FROM Sale",
         [&] {
             if (t.Execute(QStringLiteral("UPDATE Sale SET Qty = 2 WHERE ID = ?"), {pb::Value(1)}) != 0)
                 return false;
             t.Commit();
             return busy();
         }},
        {"a batch of three reads", "BEGIN EXCLUSIVE",
         [&] {
             pb::ReadBatch batch(t);
             read("SELECT Qty FROM Sale WHERE ID = ?", true);
             read("SELECT ID FROM Purchase WHERE ID = 1", false);
             read("SELECT Amount FROM Sale WHERE ID = ?", true);
             return batch.error().kind == pb::DbFailure::Busy;
         }},
        {"a read on a connection of the program's own", "BEGIN EXCLUSIVE",
         [&] {
             sqlite3 *own = nullptr;
             sqlite3_open_v2(QFile::encodeName(db).constData(), &own, SQLITE_OPEN_READWRITE, nullptr);
             pb::waitForLocks(own);
             const int rc = sqlite3_exec(own, "SELECT count(*) FROM Sale", nullptr, nullptr, nullptr);
             sqlite3_close(own);
             return rc == SQLITE_BUSY;
         }},
    };

    double longest = 0;
    for (const auto &c : cases) {
        std::vector<double> ms;
        for (int k = 0; k < kRuns; ++k) {
            const pb::HeldDatabase other(db, c.hold);
            if (!other.held())
                return fail(QStringLiteral("cannot hold the ledger for %1").arg(QLatin1String(c.name)));
            QElapsedTimer timer;
            timer.start();
            const bool failedBusy = c.run();
            ms.push_back(bench::msSince(timer));
            const QString error = t.SQLErrText;
            t.Rollback();
            if (!failedBusy)
                return fail(QStringLiteral("%1 did not fail as busy: %2").arg(QLatin1String(c.name), error));
        }
        const double m = bench::median(ms);
        std::printf("%s: answered in %.0f ms (median of %d)\n", c.name, m, kRuns);
        longest = std::max(longest, m);
    }
    const double ratio = longest / pb::Transaction::kBusyTimeoutMs;
    std::printf("longest answer %.0f ms, %.2f times the wait of %d ms (goal <= %.2f: %s)\n", longest, ratio,
                pb::Transaction::kBusyTimeoutMs, kGoalRatio, ratio <= kGoalRatio ? "met" : "missed");
    t.Disconnect();
    bench::Result().add("lock_answer_ms", longest, 0).add("lock_wait_ratio", ratio, 2).print();
    return 0;
}
