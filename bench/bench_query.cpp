// The sale condition dialog applied to a sales list of 100,000 rows: the
// dialog answers a condition with the time range ticked (pay days 2017-03-01
// to 2017-10-31, quantity 2 to 8, order state 75), and the list's filter is
// set and applied, as the main window does with the answer. Best and median
// of several runs; the same without the time range beside it. The last line
// is the RESULT line (goal: under 150 ms with the time range).
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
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
#include "platform/datawindow/DataStore.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "platform/runtime/Window.h"
#include "query/w_query_purchase.h"

namespace
{

// The size of the ledger built in run() and also the row count that Retrieve() must give back, so
// each timing covers a list of exactly this many rows.
constexpr int kSales = 100000;
constexpr int kRuns = 7;
constexpr double kGoalMs = 150.0;

int fail(const QString &why)
{
    return bench::fail("bench_query", why);
}

// What the sale dialog answers for these criteria, driven through its form.
QString saleAnswer(bool days)
{
    // Stands in for the user while openQueryDialog() runs, so it has to exist before that call.
    // The cast is unchecked: it holds because the one dialog opened in this scope is a
    // w_query_purchase.
    pb::ScopedModalHandler handler([days](pb::Window &w) {
        auto &d = static_cast<query::w_query_purchase &>(w);
        pb::DataWindow *f = d.dw_1;
        // Without the time range these three fields are left as the dialog set them up.
        if (days) {
            f->SetItem(1, QStringLiteral("f_checkdate"), pb::Value(QStringLiteral("1")));
            f->SetItem(1, QStringLiteral("f_date1"), pb::Value(QDate(2017, 3, 1)));
            f->SetItem(1, QStringLiteral("f_date2"), pb::Value(QDate(2017, 10, 31)));
        }
        f->SetItem(1, QStringLiteral("f_qty1"), pb::Value(2.0));
        f->SetItem(1, QStringLiteral("f_qty2"), pb::Value(8.0));
        f->SetItem(1, QStringLiteral("f_status"), pb::Value(QStringLiteral("75")));
        // Comes last, since the answer is taken from what the form holds when OK is clicked.
        d.cb_ok->Click();
    });
    query::w_query_purchase dialog;
    return query::openQueryDialog(dialog, QStringLiteral("b"));
}

// Times in milliseconds; rows is how many passed the filter in the last run.
struct Timing {
    double best = 0, median = 0;
    long rows = 0;
};

Timing applyFilter(pb::DataStore &list, const QString &filter)
{
    std::vector<double> ms;
    long rows = 0;
    for (int k = 0; k < kRuns; ++k) {
        // Lifts the previous run's filter before the clock starts, so that each run filters the
        // full list and not the rows already let through.
        list.SetFilter(QString());
        list.Filter();
        QElapsedTimer t;
        t.start();
        list.SetFilter(filter);
        list.Filter();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        rows = list.RowCount();
    }
    // Sorting puts the fastest run first and the median in the middle: with 7 runs, index 3, the
    // fourth fastest. An even kRuns would give the upper of the two middle values.
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2], rows};
}

int run(const QString &folder)
{
    // Lives for the whole of run(), so a message box from any step is on record for the count near
    // the end.
    pb::ScopedMessageBoxAnswers boxes;
    const QString shop = QDir(folder).filePath("shop");
    if (!QDir().mkpath(shop) || !QDir::setCurrent(shop))
        return fail("cannot enter the shop folder");
    QString error;
    if (!createLedgerFile(ledgerDatabasePath(), &error))
        return fail("cannot create the ledger: " + error);
    if (!bench::fillLedger(ledgerDatabasePath(), kSales, 20000, 5000, true))
        return 1;
    // Has to precede Connect(), which names the data source in its DSN.
    if (gf_setodbc_access() != 1)
        return fail("cannot register the data source");
    pb::Transaction &t = pb::sqlca();
    t.DBMS = QStringLiteral("ODBC");
    t.AutoCommit = false;
    t.DBParm =
        QStringLiteral("ConnectString='DSN=tallyra_db;UID=;PWD=") + connectPassword() + QStringLiteral("'");
    if (t.Connect() != 0)
        return fail("cannot connect: " + t.SQLErrText);

    pb::DataStore list;
    if (list.SetDataObject(QStringLiteral("d_sale")) != 1)
        return fail("cannot load d_sale");
    list.SetTransObject(&t);
    if (list.Retrieve() != kSales)
        return fail("the sales list did not read every sale: " + list.lastDbErrText());

    const QString withDays = saleAnswer(true);
    const QString without = saleAnswer(false);
    // An empty answer would lift the filter instead of setting one, and the timing would then
    // measure nothing of the conditions.
    if (!withDays.startsWith(QStringLiteral("1=1")) || !without.startsWith(QStringLiteral("1=1")))
        return fail("the dialog gave no filter");
    std::printf("answer with the time range: %s\n", qPrintable(withDays));
    const Timing d = applyFilter(list, withDays);
    const Timing n = applyFilter(list, without);
    std::printf("with the time range: %ld rows pass, best %.1f ms, median %.1f ms\n", d.rows, d.best,
                d.median);
    std::printf("without it: %ld rows pass, best %.1f ms, median %.1f ms\n", n.rows, n.best, n.median);
    if (boxes.count() > 0)
        return fail("a message box was shown: " + boxes.last().text);
    t.Disconnect();
    // The goal is judged on the median with the time range; a missed goal prints "no" but still
    // returns 0.
    bench::Result()
        .add("query_timerange_ms", d.median, 1)
        .add("query_plain_ms", n.median, 1)
        .add("goal_ms", kGoalMs, 0)
        .word("met", d.median < kGoalMs ? "yes" : "no")
        .print();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Declared before the application object, so the folder is removed only after that object is
    // gone.
    QTemporaryDir home;
    if (!home.isValid())
        return fail("no temporary folder");
    bench::usePrivateHome(home.path());
    // Qt reads this variable when the QApplication is constructed, so it is set before; a platform
    // chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    return run(home.path());
}
