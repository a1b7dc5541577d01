// Time from Retrieve to the first painted frame of a sales grid of 100,000
// rows (24 columns, Sale LEFT JOIN Client) in the visual DataWindow, beside the
// retrieve alone into a DataStore, and the repaint of one page after a scroll
// to the middle; then a list of orders whose detail sizes itself to a nested
// report of each order's lines (also sized to its rows): its first frame, and
// a frame after an edit, which lays the list out again. Runs offscreen. The
// last line is the RESULT line.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include "bench/Result.h"
#include "bench/SalesLedger.h"
#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/db/Transaction.h"

namespace
{

constexpr int kSales = 100000;
constexpr int kPurchases = 1; // the list reads no purchases
constexpr int kClients = 5000;
const char *kDsn = "tallyra_bench_dwctl";
constexpr int kOrders = 1500;
constexpr int kOrderLines = 6000;

// Orders with their lines nested; both size themselves to their rows.
const char *kOrderList = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=100 color="16777215" height.autosize=yes )
table(column=(type=long name=id dbname="orders2.id" )
 column=(type=char(40) name=title dbname="orders2.title" )
 retrieve="SELECT id, title FROM orders2 ORDER BY id" )
column(band=detail id=2 x="9" y="0" height="80" width="600" name=title font.face="Tahoma" font.height="-9" )
report(band=detail dataobject="d_bench_lines" x="640" y="0" height="80" width="1400" border="0" height.autosize=yes nest_arguments=(("id")) name=dw_lines )
)SRD";

const char *kOrderLineList = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=64 color="536870912" )
table(column=(type=char(40) name=item dbname="oline.item" )
 retrieve="SELECT item FROM oline WHERE pid = :pid ORDER BY item" arguments=(("pid", number)) )
column(band=detail id=1 x="0" y="0" height="64" width="1400" name=item font.face="Tahoma" font.height="-8" )
)SRD";

// Adds the orders and their lines to the ledger file with the sqlite3 tool.
bool addOrders(const QString &db)
{
    QProcess p;
    p.start("sqlite3", {db});
    p.write(QStringLiteral("CREATE TABLE orders2 (id INTEGER PRIMARY KEY, title TEXT);\n"
                           "CREATE TABLE oline (pid INTEGER, item TEXT);\n"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO orders2 SELECT i, 'order ' || i FROM n;\n"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %2) "
                           "INSERT INTO oline SELECT (i % %1) + 1, 'line ' || i FROM n;\n"
                           "CREATE INDEX oline_pid ON oline (pid);\n")
                .arg(kOrders)
                .arg(kOrderLines)
                .toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "cannot add the orders: %s\n", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("ODBCINI", QDir(home.path()).filePath(".odbc.ini").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString db = QDir(home.path()).filePath("ledger.wdf");
    if (!bench::buildSalesLedger(db, kDsn, kSales, kPurchases, kClients) || !addOrders(db))
        return 1;
    pb::Transaction t;
    if (!bench::connectTo(t, kDsn))
        return 1;

    pb::DataStore ds;
    ds.Create(bench::saleObject());
    ds.SetTransObject(&t);
    pb::DataWindow dw(nullptr, QStringLiteral("dw_1"));
    QString err;
    if (dw.Create(bench::saleObject(), &err) != 1) {
        std::fprintf(stderr, "create: %s\n", qPrintable(err));
        return 1;
    }
    dw.SetTransObject(&t);
    dw.view()->resize(1280, 720);
    QApplication::processEvents();

    QElapsedTimer timer;
    qint64 bestRetrieve = -1, bestFirst = -1;
    const int runs = qEnvironmentVariableIsSet("BENCH_REPAINTS") ? 1 : 3;
    for (int k = 0; k < runs; ++k) {
        timer.restart();
        long n = ds.Retrieve();
        qint64 ms = timer.nsecsElapsed() / 1000;
        if (n != kSales) {
            std::fprintf(stderr, "retrieve answered %ld: %s\n", n, qPrintable(ds.lastDbErrText()));
            return 1;
        }
        bestRetrieve = bestRetrieve < 0 ? ms : std::min(bestRetrieve, ms);

        timer.restart();
        n = dw.Retrieve();
        QImage frame = dw.view()->viewport()->grab().toImage();
        qint64 fms = timer.nsecsElapsed() / 1000;
        if (n != kSales || frame.isNull()) {
            std::fprintf(stderr, "control retrieve answered %ld\n", n);
            return 1;
        }
        bestFirst = bestFirst < 0 ? fms : std::min(bestFirst, fms);
        std::printf("  run %d: retrieve alone %.1f ms, retrieve + first frame %.1f ms\n", k + 1, ms / 1000.0,
                    fms / 1000.0);
    }

    dw.ScrollToRow(kSales / 2);
    QImage page(dw.view()->viewport()->size(), QImage::Format_RGB32);
    double bestPaint = 1e9;
    // More passes on request, for a profiler.
    const int passes = std::max(10, qEnvironmentVariableIntValue("BENCH_REPAINTS"));
    for (int k = 0; k < passes; ++k) {
        dw.view()->verticalScrollBar()->setValue(dw.view()->verticalScrollBar()->value() +
                                                 (k % 2 ? -1 : 1) * 240);
        timer.restart();
        {
            QPainter p(&page);
            dw.paintTo(p, page.rect());
        }
        bestPaint = std::min(bestPaint, timer.nsecsElapsed() / 1e6);
    }
    // Orders sized to their nested lines: the first frame lays every order out;
    // an edit in a row lays the list out again.
    pb::DwEngine::setObjectLoader([](const QString &name, QString *) {
        return name.compare(QLatin1String("d_bench_lines"), Qt::CaseInsensitive) == 0
                   ? QString::fromUtf8(kOrderLineList)
                   : QString();
    });
    pb::DataWindow orders(nullptr, QStringLiteral("dw_orders"));
    if (orders.Create(QString::fromUtf8(kOrderList), &err) != 1) {
        std::fprintf(stderr, "create orders: %s\n", qPrintable(err));
        return 1;
    }
    orders.SetTransObject(&t);
    orders.view()->resize(1280, 720);
    if (orders.Retrieve() != kOrders) {
        std::fprintf(stderr, "orders: %s\n", qPrintable(orders.lastDbErrText()));
        return 1;
    }
    timer.restart();
    orders.view()->viewport()->grab();
    const double nestedFirst = timer.nsecsElapsed() / 1e6;
    double nestedEdit = 1e9;
    for (int k = 0; k < 5; ++k) {
        timer.restart();
        orders.SetItem(1 + k, QStringLiteral("title"), pb::Value(QStringLiteral("edited %1").arg(k)));
        {
            QPainter p(&page);
            orders.paintTo(p, page.rect());
        }
        nestedEdit = std::min(nestedEdit, timer.nsecsElapsed() / 1e6);
    }

    const double ratio = bestRetrieve > 0 ? double(bestFirst) / double(bestRetrieve) : 0.0;
    std::printf("retrieve alone %.1f ms; retrieve to first frame %.1f ms; page repaint %.2f ms\n",
                bestRetrieve / 1000.0, bestFirst / 1000.0, bestPaint);
    std::printf(
        "nested autosized list of %d orders: frame after the retrieve %.1f ms; frame after an edit %.1f ms\n",
        kOrders, nestedFirst, nestedEdit);
    bench::Result()
        .add("firstframe_ratio", ratio, 2)
        .add("repaint_ms", bestPaint, 2)
        .add("nested_edit_ms", nestedEdit, 1)
        .print();
    t.Disconnect();
    return 0;
}
