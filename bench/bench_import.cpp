// The order import on a ledger of 100,000 sales: loading a marketplace report
// of 999 orders (GB18030, every field quoted) into the import window's list,
// and the import run from the click on "导入(&I)" to its commit, for 999
// orders of 300 buyers and 50 products that the ledger does not know yet;
// then the same import beside a dictionary of 10,000 buyers and 2,000
// products, whose size must not slow it down. Each run starts from the same
// ledger file. The two imports run in pairs, one beside the other, the order
// turning from pair to pair; the ratio of each pair is one figure, and their
// median and spread tell whether the large dictionary slows the import down
// beyond the machine's own noise. The last line is the RESULT line.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/gf_setodbc_access.h"
#include "app/globals.h"
#include "app/ledger_schema.h"
#include "app/w_login.h"
#include "bench/Result.h"
#include "bench/SalesLedger.h"
#include "ledger/w_import_taobao.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"

namespace
{

// measureOnce checks the ledger against these sizes after its two imports, so kSales and kClients
// must match what fillLedger really creates.
constexpr int kSales = 100000;
constexpr int kPurchases = 20000;
constexpr int kClients = 5000;
constexpr int kOrders = 999;
constexpr int kBuyers = 300;
constexpr int kProducts = 50;
constexpr int kPairs = 7;
constexpr int kBigDictBuyers = 10000;
constexpr int kBigDictProducts = 2000;
// The goals only decide between "met" and "missed" in the printout; a missed goal does not make
// the run fail.
constexpr double kGoalImportMs = 1000.0;
constexpr double kGoalLoadMs = 100.0;
constexpr double kGoalBigDictMs = 300.0;
constexpr double kGoalBigDictRatio = 1.2;

int fail(const QString &why)
{
    return bench::fail("bench_import", why);
}

using bench::msSince;

using bench::median;

// Quotes every field, even an empty one, and doubles the quotes inside. The order number
// ="3100000001" is written as "=""3100000001""".
QString quoted(const QString &f)
{
    QString q = f;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A report as the marketplace writes it: a header line, then 999 orders, one
// in ten in a state that is not imported. Answers the accepted orders, and
// their buyers in `buyers`.
int writeReport(const QString &path, QSet<int> &buyers)
{
    QString text = QStringLiteral("\"订单编号\",\"买家会员名\",\"买家支付宝\"\r\n");
    int accepted = 0;
    for (int i = 1; i <= kOrders; ++i) {
        // The remainders spread the orders evenly: buyers run from 0 to 299 and products from 0 to
        // 49. Buyer 5, for example, has orders 5, 305, 605 and 905.
        const int buyer = i % kBuyers;
        const int product = i % kProducts;
        QString state = QStringLiteral("交易成功");
        // The test for ten comes first, so order 30 is closed although it also divides by three.
        // Of 999 orders 99 are closed, which leaves 900 accepted.
        if (i % 10 == 0)
            state = QStringLiteral("交易关闭");
        else if (i % 3 == 0)
            state = QStringLiteral("卖家已发货，等待买家确认");
        if (i % 10 != 0) {
            // Since 300 is a multiple of ten, buyers whose number divides by ten have closed
            // orders only and never get in here. That leaves 270 of the 300, and the later client
            // count depends on this set, not on kBuyers.
            ++accepted;
            buyers.insert(buyer);
        }
        // Amounts run from 10.00 to 154.00 in steps of 1.50 and start over every 97 orders; order
        // 98 gives 11.50 again, like order 1.
        const double paid = 10.0 + (i % 97) * 1.5;
        // Fields not set below stay empty but are still written as a pair of quotes, so each order
        // line has 32 columns and the positions hold.
        QStringList f(32);
        f[0] = QStringLiteral("=\"%1\"").arg(3100000000LL + i);
        f[1] = QStringLiteral("导入买家%1").arg(buyer);
        f[2] = QStringLiteral("import%1@example.com").arg(buyer);
        f[3] = f[6] = f[8] = QString::number(paid, 'f', 2);
        f[4] = QStringLiteral("0.00");
        f[10] = state;
        // Every seventh order carries a comma and quotes inside a field, so the load also has to
        // cope with separators that are part of the text.
        f[11] = i % 7 == 0 ? QStringLiteral("请尽快发货，谢谢, \"包装好\"") : QString();
        f[12] = QStringLiteral("收货人%1").arg(buyer);
        f[13] = QStringLiteral("浙江省杭州市西湖区文三路%1号").arg(buyer);
        f[14] = QStringLiteral("快递");
        // The buyer's number is padded to six digits: buyer 42 gives '0571-8000042.
        f[15] = QStringLiteral("'0571-8%1").arg(buyer, 6, 10, QLatin1Char('0'));
        f[16] = QStringLiteral("'139%1").arg(10000000 + buyer);
        // The day runs from 1 to 28, so every date exists in February. The time in the next field
        // falls on the same day, an hour and a half later.
        f[17] = QStringLiteral("2026-02-%1 09:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        f[18] = QStringLiteral("2026-02-%1 10:30:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        f[19] = QStringLiteral("导入商品标题 第%1款 精选礼盒").arg(product);
        f[21] = QStringLiteral("YT%1").arg(880000000 + i);
        f[22] = i % 2 ? QStringLiteral("圆通速递") : QStringLiteral("中通快递");
        f[23] = i % 11 == 0 ? QStringLiteral("加急") : QString();
        f[24] = QString::number(1 + i % 4);
        f[31] = i % 2 ? QStringLiteral("手机订单") : QString();
        QStringList line;
        for (const QString &s : f)
            line << quoted(s);
        text += line.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    QStringEncoder gb("GB18030");
    QFile file(path);
    // The -1 is caught by the caller's test for a count of zero or less.
    if (!file.open(QIODevice::WriteOnly))
        return -1;
    file.write(gb.encode(text));
    return accepted;
}

// Called once for each measured run, after the ledger file has been put back, so that the
// connection opens the fresh copy.
bool connect()
{
    pb::Transaction &tr = pb::sqlca();
    tr.DBMS = QStringLiteral("ODBC");
    tr.AutoCommit = false;
    tr.DBParm =
        QStringLiteral("ConnectString='DSN=tallyra_db;UID=;PWD=") + connectPassword() + QStringLiteral("'");
    return tr.Connect() == 0;
}

// The table name goes into the statement as it stands, so pass only fixed names, as the callers
// here do. Without a row the answer is -1, which matches no expected count and so fails the
// caller's check.
long countOf(const char *table)
{
    const auto row =
        pb::sqlca().SelectInto(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
    return row.hasRow() ? long(row.value(0).toLong()) : -1;
}

// load and import come from the first pass, on a ledger that does not know the orders; again is
// the import time of the second pass. The load time of the second pass is not kept.
struct Figures {
    double load = 0, import = 0, again = 0;
};

// One run on a fresh copy of the ledger: load, import, then the same report
// once more with "存在相同记录时覆盖" ticked (every order overwrites its sale).
QString measureOnce(const QString &report, int accepted, int buyers, Figures &f)
{
    // Shared by both passes, so that the two closing messages can be checked together after the
    // loop.
    pb::ScopedMessageBoxAnswers boxes;
    QString why;
    for (int pass = 0; pass < 2 && why.isEmpty(); ++pass) {
        // Must be in place before pb::Open below, because it takes the user's part: it receives
        // the opened window and clicks its buttons. The cast holds because the window opened there
        // is a w_import_taobao.
        pb::ScopedModalHandler modal([&](pb::Window &win) {
            auto &w = static_cast<ledger::w_import_taobao &>(win);
            // Answers the file dialog that the click on cb_open brings up, so that the load runs
            // without waiting for a user.
            pb::ScopedFileDialogAnswers files({{1, report}});
            QElapsedTimer t;
            t.start();
            w.cb_open->Click();
            const double load = msSince(t);
            // The list must hold all 999 orders, the closed ones too; they are left out by the
            // import, not by the load.
            if (w.dw_1->RowCount() != kOrders) {
                why = QString("the list holds %1 rows, not %2").arg(w.dw_1->RowCount()).arg(kOrders);
                return;
            }
            // Starts the clock anew, so that neither the load nor the row check counts towards the
            // import.
            t.restart();
            w.cb_import->Click();
            const double import = msSince(t);
            if (pass == 0) {
                f.load = load;
                f.import = import;
            } else {
                f.again = import;
            }
        });
        // Each pass gets a new window, so the second one loads the report again and does not start
        // from the rows of the first.
        ledger::w_import_taobao w;
        pb::Open(&w);
    }
    if (!why.isEmpty())
        return why;
    const QString expected = QString("已导入 %1 条订单记录!").arg(accepted);
    // Exactly one message per import is expected. A further one, such as an error, fails the run
    // even if the first reads well.
    if (boxes.count() != 2 || !boxes.shown().first().text.startsWith(expected))
        return "unexpected messages: " + (boxes.count() ? boxes.shown().first().text : QString("none"));
    if (!boxes.last().text.contains(QString("覆盖 %1 条").arg(accepted)))
        return "the second import did not overwrite: " + boxes.last().text;
    // The second import must overwrite and add nothing, so the accepted orders count once: 100,000
    // + 900 = 100,900 sales. In the same way the clients grow by the distinct accepted buyers,
    // 5,000 + 270 = 5,270.
    if (countOf("Sale") != kSales + accepted)
        return QString("the ledger holds %1 sales").arg(countOf("Sale"));
    if (countOf("Client") != kClients + buyers)
        return QString("the ledger holds %1 clients").arg(countOf("Client"));
    // An empty text means success; any other return is the reason for the failure.
    return {};
}

int run(const QString &folder)
{
    const QString shop = QDir(folder).filePath("shop");
    if (!QDir().mkpath(shop) || !QDir::setCurrent(shop))
        return fail("cannot enter the shop folder");
    if (gf_setodbc_access() != 1)
        return fail("cannot register the data source");
    QElapsedTimer timer;
    timer.start();
    QString error;
    const QString ledgerPath = ledgerDatabasePath();
    if (!createLedgerFile(ledgerPath, &error))
        return fail("cannot create the ledger: " + error);
    if (!bench::fillLedger(ledgerPath, kSales, kPurchases, kClients, true))
        return 1;
    // Taken before the first import, so that every run can start from the same state. The imports
    // change only the file at ledgerPath.
    const QString pristine = QDir(folder).filePath("pristine.wdf");
    if (!QFile::copy(ledgerPath, pristine))
        return fail("cannot keep a copy of the ledger");
    std::printf("ledger: %d sales, %d purchases, %d clients and their dictionary built in %lld ms\n", kSales,
                kPurchases, kClients, timer.elapsed());

    const QString report = QDir(folder).filePath("report.csv");
    QSet<int> buyers;
    const int accepted = writeReport(report, buyers);
    if (accepted <= 0)
        return fail("cannot write the report");
    std::printf("report: %d orders (%d accepted, of %lld buyers) of %d buyers and %d products, %lld bytes "
                "GB18030\n",
                kOrders, accepted, qint64(buyers.size()), kBuyers, kProducts, QFileInfo(report).size());

    gsopname = QStringLiteral("Admin");
    // BENCH_RUNS sets the number of pairs. Zero, a negative number or text that is no number gives
    // one pair, so the medians below always have a value to work on.
    const int pairs = qEnvironmentVariableIsSet("BENCH_RUNS")
                          ? std::max(1, qEnvironmentVariableIntValue("BENCH_RUNS"))
                          : kPairs;
    // The same ledger with its dictionary grown: 10,000 buyers, 2,000 products.
    const QString bigPristine = QDir(folder).filePath("pristine-big.wdf");
    // The dictionary is grown in a second copy, which leaves the small one as it was. The tests
    // run from left to right, so nothing is grown unless the copy succeeded.
    if (!QFile::copy(pristine, bigPristine) ||
        !bench::growDictionaryClass(bigPristine, "username", kBigDictBuyers) ||
        !bench::growDictionaryClass(bigPristine, "pname", kBigDictProducts))
        return fail("cannot grow the dictionary");

    // One run on a fresh copy of a ledger.
    auto runOn = [&](bool big, int pair, Figures &f) {
        // QFile::copy does not overwrite, so the ledger of the previous run is removed first. By
        // then that run has closed its connection to the file.
        QFile::remove(ledgerPath);
        if (!QFile::copy(big ? bigPristine : pristine, ledgerPath))
            return QString("cannot restore the ledger");
        if (!connect())
            return "cannot connect: " + pb::sqlca().SQLErrText;
        const QString why = measureOnce(report, accepted, int(buyers.size()), f);
        // Disconnects before looking at the outcome, so a failed run releases the ledger file too.
        pb::sqlca().Disconnect();
        if (!why.isEmpty())
            return QString("pair %1%2: %3").arg(pair).arg(big ? " (large dictionary)" : "").arg(why);
        return QString();
    };
    // Pairs of runs beside the small and the large dictionary; every other
    // pair starts with the large one, so that neither always runs first.
    std::vector<Figures> all;
    std::vector<double> bigDict;
    std::vector<double> ratios;
    for (int k = 1; k <= pairs; ++k) {
        Figures small, large;
        // Odd pairs start with the small dictionary and even ones with the large. Of seven pairs,
        // four begin small and three begin large.
        const bool largeFirst = k % 2 == 0;
        for (const bool big : {largeFirst, !largeFirst}) {
            const QString why = runOn(big, k, big ? large : small);
            if (!why.isEmpty())
                return fail(why);
        }
        // The ratio is formed within a pair, whose two runs follow each other directly, so a
        // machine that slows down over time weighs on both. Imports of 150 ms and 120 ms give
        // 1.25, just above the goal of 1.2.
        const double ratio = small.import > 0 ? large.import / small.import : 0.0;
        std::printf("  pair %d%s: load %.1f ms, import %.1f ms, import again (overwrite) %.1f ms; beside %d "
                    "buyers and %d products: import %.1f ms, %.2f times\n",
                    k, k == 1 ? " (cold)" : "", small.load, small.import, small.again, kBigDictBuyers,
                    kBigDictProducts, large.import, ratio);
        // Only the small dictionary's figures go in here, so the medians of load, import and
        // second import all describe that case.
        all.push_back(small);
        bigDict.push_back(large.import);
        ratios.push_back(ratio);
    }
    // Takes a pointer to a member of Figures, so one function serves all three figures.
    auto medianOf = [&all](double Figures::*field) {
        std::vector<double> v;
        for (const Figures &f : all)
            v.push_back(f.*field);
        return median(v);
    };
    const double load = medianOf(&Figures::load);
    const double import = medianOf(&Figures::import);
    const double again = medianOf(&Figures::again);
    const double big = median(bigDict);
    // This is the median of the pairs' ratios, which can differ from the large median divided by
    // the small one.
    const double ratio = median(ratios);
    // These are iterators into ratios, so the vector must not change until their last use below.
    // It holds at least one entry, as pairs is never below 1.
    const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf(
        "median of %d pairs: load %.1f ms (goal < %.0f ms: %s), import to commit %.1f ms (goal < %.0f ms: "
        "%s), import again %.1f ms; peak memory %ld MB\n",
        pairs, load, kGoalLoadMs, load < kGoalLoadMs ? "met" : "missed", import, kGoalImportMs,
        import < kGoalImportMs ? "met" : "missed", again, bench::peakMb());
    std::printf(
        "beside the large dictionary: import %.1f ms (goal < %.0f ms: %s); the pairs' ratio %.2f times the "
        "import beside the small one, from %.2f to %.2f (goal <= %.1f: %s)\n",
        big, kGoalBigDictMs, big < kGoalBigDictMs ? "met" : "missed", ratio, *lowest, *highest,
        kGoalBigDictRatio, ratio <= kGoalBigDictRatio ? "met" : "missed");
    bench::Result()
        .add("load_ms", load, 1)
        .add("import_ms", import, 1)
        .add("import_again_ms", again, 1)
        .add("import_big_dict_ms", big, 1)
        .add("import_big_dict_ratio", ratio, 2)
        .add("import_big_dict_ratio_min", *lowest, 2)
        .add("import_big_dict_ratio_max", *highest, 2)
        .print();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Line buffering lets each pair's line appear as soon as it is done, even when the output goes
    // to a pipe or a file. It has to be set before anything is printed.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    // Holds the ledger, its copies and the report, and is removed with them when main returns, so
    // it has to outlive run.
    QTemporaryDir home;
    if (!home.isValid())
        return fail("no temporary folder");
    bench::usePrivateHome(home.path());
    // Has to come before QApplication, which reads the variable when it is constructed; a platform
    // chosen by the caller is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int rc = run(home.path());
    return rc;
}
