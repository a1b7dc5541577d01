// Retrieves a sales list of 100,000 rows (24 columns, Sale LEFT JOIN Client)
// through ODBC into the DataWindow engine, then filters it with a query-dialog
// condition, sorts it and sums a column. The sqlite3 command-line tool writes
// the same SELECT as CSV in the same run, as the yardstick for the retrieve.
// Prints the figures; the last line is the RESULT line.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

#include "bench/Result.h"
#include "bench/SalesLedger.h"
#include "platform/datawindow/DataStore.h"
#include "platform/db/Transaction.h"

namespace
{

constexpr int kSales = 100000;
constexpr int kPurchases = 20000;
constexpr int kClients = 5000;
const char *kDsn = "tallyra_bench_db";

// Processor time (user and system) used so far by this process or by its
// finished children, in milliseconds: the work done, whatever else the machine runs.
double cpuMs(int who)
{
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    // A private HOME: the data source goes into a temporary odbc.ini.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("ODBCINI", QDir(home.path()).filePath(".odbc.ini").toLocal8Bit());
    QCoreApplication app(argc, argv);

    const QString db = QDir(home.path()).filePath("ledger.wdf");
    QElapsedTimer timer;
    timer.start();
    if (!bench::buildSalesLedger(db, kDsn, kSales, kPurchases, kClients))
        return 1;
    std::printf("ledger: %d sales, %d purchases, %d clients built in %lld ms\n", kSales, kPurchases, kClients,
                timer.elapsed());
    pb::Transaction t;
    if (!bench::connectTo(t, kDsn))
        return 1;

    pb::DataStore ds;
    QString err;
    if (ds.Create(bench::saleObject(), &err) != 1) {
        std::fprintf(stderr, "create: %s\n", qPrintable(err));
        return 1;
    }
    ds.SetTransObject(&t);

    std::printf("rss before the first retrieve: %ld MB\n", bench::rssMb());
    {
        // The transaction's own share: the same rows fetched without the engine.
        timer.restart();
        auto cursor = t.Declare(QString::fromUtf8(bench::kSaleSelect));
        QList<pb::Value> row;
        long n = 0;
        while (cursor && cursor->Fetch(row))
            ++n;
        std::printf("fetch alone through the transaction: %ld rows in %lld ms, peak %ld MB\n", n,
                    timer.elapsed(), bench::peakMb());
    }
    const int runs = 3;
    qint64 bestRetrieve = -1, bestCli = -1;
    double bestRetrieveCpu = -1, bestCliCpu = -1;
    long rows = 0;
    for (int k = 0; k < runs; ++k) {
        timer.restart();
        const double cpu0 = cpuMs(RUSAGE_SELF);
        rows = ds.Retrieve();
        qint64 ms = timer.elapsed();
        const double cpu = cpuMs(RUSAGE_SELF) - cpu0;
        bestRetrieveCpu = bestRetrieveCpu < 0 ? cpu : std::min(bestRetrieveCpu, cpu);
        if (rows != kSales) {
            std::fprintf(stderr, "retrieve answered %ld: %s\n", rows, qPrintable(ds.lastDbErrText()));
            return 1;
        }
        bestRetrieve = bestRetrieve < 0 ? ms : std::min(bestRetrieve, ms);
        std::printf("  run %d: retrieve %lld ms, rss %ld MB, peak so far %ld MB\n", k + 1, ms, bench::rssMb(),
                    bench::peakMb());

        QProcess cli;
        cli.setStandardOutputFile(QProcess::nullDevice());
        timer.restart();
        const double childCpu0 = cpuMs(RUSAGE_CHILDREN);
        cli.start("sqlite3", {"-csv", db, QString::fromUtf8(bench::kSaleSelect)});
        cli.waitForFinished(300000);
        qint64 cms = timer.elapsed();
        const double childCpu = cpuMs(RUSAGE_CHILDREN) - childCpu0;
        bestCliCpu = bestCliCpu < 0 ? childCpu : std::min(bestCliCpu, childCpu);
        bestCli = bestCli < 0 ? cms : std::min(bestCli, cms);
    }
    std::printf("retrieve: %ld rows in %lld ms; sqlite3 -csv: %lld ms\n", rows, bestRetrieve, bestCli);
    const double cpuRatio = bestCliCpu > 0 ? bestRetrieveCpu / bestCliCpu : 0.0;
    std::printf("processor time: retrieve %.0f ms, sqlite3 -csv %.0f ms, ratio %.2f\n", bestRetrieveCpu,
                bestCliCpu, cpuRatio);
    // What the sale query dialog answers: every clause it can write but the
    // time range, then the same with the time range ticked.
    const QString filter = "1=1 and qty >= 2 and qty <= 8 and sale_price >= 0 and sale_price <= 100 and "
                           "amount >= 0 and amount <= 500 and status = '75'  and preparedby = 'Admin'  and "
                           "remark = '81' ";
    const QString timeRange =
        "1=1 and string(paytime,'yyyy-mm-dd hh:mm:ss') >= '2016-03-01 00:00:01'  and "
        "string(paytime,'yyyy-mm-dd hh:mm:ss') <= '2017-12-31 23:59:59'  and qty >= 2 and "
        "qty <= 8 and status = '75' ";
    timer.restart();
    ds.SetFilter(filter);
    ds.Filter();
    qint64 filterMs = timer.elapsed();
    std::printf("filter: %ld rows pass, %ld filtered, %lld ms\n", ds.RowCount(), ds.FilteredCount(),
                filterMs);
    timer.restart();
    ds.SetFilter(timeRange);
    ds.Filter();
    qint64 rangeMs = timer.elapsed();
    std::printf("filter with the time range: %ld rows pass, %ld filtered, %lld ms\n", ds.RowCount(),
                ds.FilteredCount(), rangeMs);
    ds.SetFilter("");
    ds.Filter();

    timer.restart();
    ds.SetSort("pname A, amount D");
    ds.Sort();
    qint64 sortMs = timer.elapsed();
    std::printf("sort: %ld rows by pname A, amount D in %lld ms (first %s/%s)\n", ds.RowCount(), sortMs,
                qPrintable(ds.GetItemString(1, "pname")), qPrintable(ds.GetItemString(1, "amount")));

    timer.restart();
    QString sum = ds.Describe("evaluate('sum(amount for all)', 1)");
    qint64 sumMs = timer.elapsed();
    std::printf("sum(amount): %s in %lld ms\n", qPrintable(sum), sumMs);

    const double ratio = bestCli > 0 ? double(bestRetrieve) / double(bestCli) : 0.0;
    const long mb = bench::peakMb();
    const long heapMb = bench::heapInUseMb();
    std::printf(
        "peak memory: %ld MB; at the end, %ld MB held in allocated blocks, %ld MB freed and kept by the "
        "allocator\n",
        mb, heapMb, bench::heapKeptFreeMb());
    bench::Result()
        .add("retrieve_ratio", ratio, 2)
        .add("filter_ms", filterMs)
        .add("sort_ms", sortMs)
        .add("sum_ms", sumMs)
        .add("peak_mb", mb)
        .add("heap_mb", heapMb)
        .add("filter_timerange_ms", rangeMs)
        .add("retrieve_cpu_ratio", cpuRatio, 2)
        .print();
    t.Disconnect();
    return 0;
}
