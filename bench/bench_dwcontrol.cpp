// Time from Retrieve to the first painted frame of a sales grid of 100,000
// rows (24 columns, Sale LEFT JOIN Client) in the visual DataWindow, beside the
// retrieve alone into a DataStore, and the repaint of one page after a scroll
// to the middle. Runs offscreen. The last line is the RESULT line.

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

#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "bench/SalesLedger.h"
#include "platform/db/Transaction.h"

namespace
{

constexpr int kSales = 100000;
constexpr int kPurchases = 1; // the list reads no purchases
constexpr int kClients = 5000;
const char *kDsn = "tallyra_bench_dwctl";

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
    if (!bench::buildSalesLedger(db, kDsn, kSales, kPurchases, kClients))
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
    const double ratio = bestRetrieve > 0 ? double(bestFirst) / double(bestRetrieve) : 0.0;
    std::printf("retrieve alone %.1f ms; retrieve to first frame %.1f ms; page repaint %.2f ms\n",
                bestRetrieve / 1000.0, bestFirst / 1000.0, bestPaint);
    std::printf("RESULT firstframe_ratio=%.2f repaint_ms=%.2f\n", ratio, bestPaint);
    t.Disconnect();
    return 0;
}
