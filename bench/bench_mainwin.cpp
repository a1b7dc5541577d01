// Time from a confirmed login (the login window's OK as Admin with an empty
// password) until the main window is open with its five lists and two graphs
// retrieved and one frame of it painted, on a ledger of 100,000 sales; beside
// the sum of the same seven DataWindow objects retrieved alone into
// DataStores, in the same process on the same ledger, and beside the sqlite3
// tool running the statements of the five lists on the same ledger file. Runs
// offscreen on a desktop-sized screen. The last line is the RESULT line.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QSize>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/gf_setodbc_access.h"
#include "app/globals.h"
#include "app/ledger_schema.h"
#include "main/wiring.h"
#include "app/tallyra.h"
#include "app/u_external_function_win32.h"
#include "app/w_login.h"
#include "bench/Result.h"
#include "bench/SalesLedger.h"
#include "mainwin/w_main.h"
#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/win/OdbcIni.h"

// The program's own set-up of colours and font faces (main/platform_setup.cpp).
void installPlatformServices();

namespace
{

constexpr int kSales = 100000;
constexpr int kPurchases = 20000;
constexpr int kClients = 5000;
constexpr int kRuns = 5;
constexpr double kGoalMs = 2000.0;
constexpr double kGoalRatio = 1.5;
// The window painted within this multiple of the sqlite3 tool's time for the
// statements of its five lists.
constexpr double kGoalSqliteRatio = 2.0;

// The seven DataWindows the main window reads as it opens, and the rows each
// must show (0: as many as the same object retrieves alone, at least one).
struct List {
    const char *object;
    pb::DataWindow *w_main::*control;
    long rows;
};
const List kLists[] = {
    {"d_sale", &w_main::dw_sale, kSales},
    {"d_purchase", &w_main::dw_purchase, kPurchases},
    {"d_stock", &w_main::dw_stock, 0},
    {"d_analyse", &w_main::dw_analyse, 0},
    {"d_client", &w_main::dw_client, kClients},
    {"d_report_sale", &w_main::dw_report, 0},
    {"d_pie", &w_main::dw_pie, 0},
};
constexpr int kListCount = int(std::size(kLists));
// The first five of kLists are the lists; the two graphs follow.
constexpr int kStatementCount = 5;

int fail(const QString &why)
{
    return bench::fail("bench_mainwin", why);
}

using bench::msSince;

using bench::median;

// Runs on the offscreen platform with one 1920x1080 screen at 96 dpi, unless
// the caller chose a platform: the lists then show as many rows as on a
// common desktop rather than on the plugin's default 800x600.
void useOffscreenDesktop(const QString &folder)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    const QString config = QDir(folder).filePath("screen.json");
    QFile f(config);
    if (f.open(QIODevice::WriteOnly))
        f.write(R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
}

// A frame with a single colour shows nothing of the window.
bool showsSomething(const QImage &frame)
{
    if (frame.isNull())
        return false;
    const QRgb first = frame.pixel(0, 0);
    for (int y = 0; y < frame.height(); y += 7)
        for (int x = 0; x < frame.width(); x += 7)
            if (frame.pixel(x, y) != first)
                return true;
    return false;
}

struct Figures {
    double click = 0, events = 0, total = 0, repaint = 0, retrieves = 0, sqlite = 0;
    double each[kListCount] = {};
    QSize frame;
};

// Notes the widgets that received a paint event.
class PaintWatcher : public QObject
{
public:
    PaintWatcher() { qApp->installEventFilter(this); }
    ~PaintWatcher() override { qApp->removeEventFilter(this); }
    bool painted(const QObject *o) const { return painted_.contains(o); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            painted_.insert(o);
        return false;
    }

private:
    QSet<const QObject *> painted_;
};

// The sqlite3 tool runs the five lists' statements, as the driver receives
// them, in one process on the ledger file with the program's SQL functions
// loaded; its output is thrown away. Milliseconds, or -1 when it fails.
double sqliteToolMs(const QString &ledger, const QStringList &statements)
{
    QProcess cli;
    cli.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    cli.start("sqlite3", {"-batch", "-csv", "-bail", "-cmd", ".load " + pb::jetExtensionPath(), ledger,
                          statements.join(";\n")});
    if (!cli.waitForFinished(300000) || cli.exitStatus() != QProcess::NormalExit || cli.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3: %s\n", cli.readAllStandardError().constData());
        return -1;
    }
    return msSince(timer);
}

// The seven retrieves alone, then one login as Admin with the empty password
// through the open login window up to the main window's first frame. The
// main window is closed again and the connection dropped, as before a new
// login. Answers the reason of a failure, or "".
QString measureOnce(w_login &login, std::vector<std::unique_ptr<pb::DataStore>> &stores, Figures &f)
{
    if (!login.isOpen() || !gbconnect || !login.cb_ok->Enabled())
        return "the login window did not connect to the ledger";
    const int admin = login.ddlb_login->FindItem(QStringLiteral("Admin"));
    if (admin < 1)
        return "the login window lists no operator Admin";
    login.ddlb_login->SelectItem(admin);
    login.sle_pass->setText(QString());

    // The retrieves alone come first, each into an empty DataStore that is
    // emptied again, so that they and the window's lists find the memory of
    // the process alike.
    long alone[kListCount] = {};
    QElapsedTimer phase;
    for (int i = 0; i < kListCount; ++i) {
        phase.restart();
        alone[i] = stores[size_t(i)]->Retrieve();
        f.each[i] = msSince(phase);
        f.retrieves += f.each[i];
    }
    for (const auto &ds : stores)
        ds->Reset();

    PaintWatcher watcher;
    QElapsedTimer timer;
    timer.start();
    login.cb_ok->Click();
    f.click = msSince(timer);
    std::unique_ptr<w_main> main(w_main::instance());
    if (!main || !main->isOpen())
        return "the main window did not open";
    // What the event loop does next: posted events, then the shown window's
    // expose, which paints its first frame. It is complete once the list in
    // front, the sales list, has been painted.
    phase.restart();
    const QWidget *front = main->dw_sale->view()->viewport();
    for (int i = 0; i < 100 && !watcher.painted(front); ++i)
        QApplication::processEvents();
    f.events = msSince(phase);
    f.total = msSince(timer);
    if (!watcher.painted(front))
        return "the main window's sales list was never painted";

    // The frame as painted, from the offscreen window's backing store; a
    // painting of the whole window again where the platform keeps none.
    QWidget *window = main->widget();
    QImage frame = window->screen()->grabWindow(window->winId()).toImage();
    phase.restart();
    const QImage again = window->grab().toImage();
    f.repaint = msSince(phase);
    if (frame.isNull())
        frame = again;
    if (login.isOpen())
        return "the login window stayed open";
    if (!showsSomething(frame))
        return "the main window's frame is empty";
    f.frame = frame.size();
    for (int i = 0; i < kListCount; ++i) {
        const long shown = ((*main).*kLists[i].control)->RowCount();
        const long expected = kLists[i].rows > 0 ? kLists[i].rows : alone[i];
        if (alone[i] < 1 || alone[i] != expected || shown != expected)
            return QString("%1: the window shows %2 rows, alone it retrieves %3, expected %4 (%5)")
                .arg(kLists[i].object)
                .arg(shown)
                .arg(alone[i])
                .arg(expected)
                .arg(stores[size_t(i)]->lastDbErrText());
    }
    // The graphs have their categories, and the lists their drop-down texts.
    if (main->dw_report->CategoryCount(QStringLiteral("gr_1")) < 1 ||
        main->dw_pie->CategoryCount(QStringLiteral("gr_1")) < 2)
        return "a graph of the main window has no categories";
    const QString product = main->dw_sale->Describe(QStringLiteral("evaluate('lookupdisplay(pname)', 1)"));
    if (!product.startsWith(QStringLiteral("商品")))
        return "the sales list shows no product name: " + product;

    pb::Close(main.get());
    main.reset();
    pb::sqlca().Disconnect();
    gbconnect = false;
    return {};
}

// Builds the shop and its ledger in `folder`, starts the program's
// application object up to its login window and measures; 0 or 1 as main().
int run(const QString &folder)
{
    // Any message box means something went wrong; it is answered so that
    // nothing waits for a user.
    pb::ScopedMessageBoxAnswers boxes;
    auto shown = [&boxes] {
        QStringList texts;
        for (const pb::MessageBoxRequest &r : boxes.shown())
            texts << r.title + ": " + r.text;
        return texts.join("; ");
    };

    // The shop folder is the working directory; its ledger is made by the
    // program's own schema, then filled.
    const QString shop = QDir(folder).filePath("shop");
    if (!QDir().mkpath(shop) || !QDir::setCurrent(shop))
        return fail("cannot enter the shop folder");
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!createLedgerFile(ledgerDatabasePath(), &error))
        return fail("cannot create the ledger: " + error);
    if (!bench::fillLedger(ledgerDatabasePath(), kSales, kPurchases, kClients, true))
        return 1;
    std::printf("ledger: %d sales, %d purchases, %d clients and their dictionary built in %lld ms\n", kSales,
                kPurchases, kClients, timer.elapsed());

    // Start-up as the program runs it: data source, ledger check, login window.
    appobject::tallyra app;
    app.open(QString());
    if (!app.startedWindow() || !app.loginWindow())
        return fail("the login window did not open: " + shown());

    std::vector<std::unique_ptr<pb::DataStore>> stores;
    for (const List &l : kLists) {
        auto ds = std::make_unique<pb::DataStore>();
        if (ds->SetDataObject(QString::fromLatin1(l.object)) != 1)
            return fail(QString("cannot load %1").arg(l.object));
        ds->SetTransObject(&pb::sqlca());
        stores.push_back(std::move(ds));
    }

    // More or fewer runs on request, e.g. one under a profiler.
    const int runs = qEnvironmentVariableIsSet("BENCH_RUNS")
                         ? std::max(1, qEnvironmentVariableIntValue("BENCH_RUNS"))
                         : kRuns;
    QStringList statements;
    for (int i = 0; i < kStatementCount; ++i)
        statements << pb::Transaction::translate(stores[size_t(i)]->Describe("DataWindow.Table.Select"));
    std::vector<Figures> all;
    for (int k = 0; k < runs; ++k) {
        if (k > 0 && pb::Open(app.loginWindow()) != 1)
            return fail("the login window did not open again");
        Figures f;
        const QString why = measureOnce(*app.loginWindow(), stores, f);
        f.sqlite = sqliteToolMs(ledgerDatabasePath(), statements);
        QStringList problems;
        if (f.sqlite < 0)
            problems << "the sqlite3 tool failed on the lists' statements";
        if (!why.isEmpty())
            problems << why;
        if (boxes.count() > 0)
            problems << "message boxes: " + shown();
        if (!problems.isEmpty())
            return fail(QString("run %1: %2").arg(k + 1).arg(problems.join("; ")));
        std::printf(
            "  run %d%s: login to painted %.1f ms (OK click to open event done %.1f, then to first "
            "frame %.1f); retrieves alone %.1f ms; a repaint of the window %.1f ms; sqlite3 tool %.1f ms\n",
            k + 1, k == 0 ? " (cold)" : "", f.total, f.click, f.events, f.retrieves, f.repaint, f.sqlite);
        all.push_back(f);
    }

    auto medianOf = [&all](auto field) {
        std::vector<double> v;
        for (const Figures &f : all)
            v.push_back(field(f));
        return median(v);
    };
    std::printf("retrieves alone, median per object:");
    for (int i = 0; i < kListCount; ++i)
        std::printf(" %s %.1f ms%s", kLists[i].object, medianOf([i](const Figures &f) { return f.each[i]; }),
                    i + 1 < kListCount ? "," : "\n");
    const double painted = medianOf([](const Figures &f) { return f.total; });
    const double retrieves = medianOf([](const Figures &f) { return f.retrieves; });
    const double ratio = retrieves > 0 ? painted / retrieves : 0.0;
    const double sqlite = medianOf([](const Figures &f) { return f.sqlite; });
    const double sqliteRatio = sqlite > 0 ? painted / sqlite : 0.0;
    std::printf("median of %d runs: login to painted %.1f ms (goal < %.0f ms: %s), retrieves alone %.1f ms, "
                "ratio %.2f (goal < %.1f: %s); cold run %.1f ms; frame %dx%d px; peak memory %ld MB\n",
                runs, painted, kGoalMs, painted < kGoalMs ? "met" : "missed", retrieves, ratio, kGoalRatio,
                ratio < kGoalRatio ? "met" : "missed", all.front().total, all.front().frame.width(),
                all.front().frame.height(), bench::peakMb());
    std::printf("sqlite3 tool on the %d lists' statements %.1f ms: painted within %.2fx of it (goal <= %.1f: "
                "%s)\n",
                kStatementCount, sqlite, sqliteRatio, kGoalSqliteRatio,
                sqliteRatio <= kGoalSqliteRatio ? "met" : "missed");
    bench::Result()
        .add("login_to_painted_ms", painted, 1)
        .add("retrieves_ms", retrieves, 1)
        .add("painted_ratio", ratio, 2)
        .add("sqlite3_ms", sqlite, 1)
        .add("sqlite3_ratio", sqliteRatio, 2)
        .print();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Each run's line as it ends: a run takes seconds.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir home;
    if (!home.isValid())
        return fail("no temporary folder");
    bench::usePrivateHome(home.path());
    useOffscreenDesktop(home.path());
    QApplication qapp(argc, argv);
    installPlatformServices();
    tallyra::wireWindows();
    const int rc = run(home.path());
    // As the program ends: the wrapper object (and its single-instance lock)
    // goes before the application and the temporary home.
    guextfunset.reset();
    return rc;
}
