// Exports the sales list d_sale of 60,000 rows from a DataStore to a workbook
// file through the export service, beside (a) the workbook library writing
// the same number of cells bare, and (b) LibreOffice converting a CSV of the
// same rows to an Excel 97 file, in the same run. The export and the bare
// writing take three turns each and their medians are compared. Prints the
// times, the ratios and the peak memory of this process; last line RESULT ...

#include "app/gf_setodbc_access.h"
#include "app/globals.h"
#include "app/ledger_schema.h"
#include "app/w_login.h"
#include "bench/Result.h"
#include "bench/SalesLedger.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/service/n_dwr_service.h"
#include "export/writer/n_dwr_workbook.h"
#include "export/writer/n_dwr_worksheet.h"
#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/workbook/Workbook.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

// BENCH_SALES sets another number of rows (a shorter run under a profiler).
int kSales = 60000;
// Both counts only go to fillLedger. The row count that run checks after the retrieve is kSales,
// so that is the figure to change for a longer or shorter list.
constexpr int kPurchases = 200;
constexpr int kClients = 2000;
// The two ratios point in opposite ways: the first is export time over bare time, so smaller is
// better, and the second is LibreOffice time over export time, so larger is better. A missed goal
// only changes a printed word and leaves the exit code at 0.
constexpr double kGoalBareRatio = 2.5;
constexpr double kGoalOfficeRatio = 10.0;
constexpr long kGoalPeakMb = 500;
// Turns of the export and the bare writing; their medians are compared.
constexpr int kRepeat = 3;

const char *const kProgram = "bench_export";

using bench::median;

int fail(const QString &why)
{
    return bench::fail(kProgram, why);
}

// The detail objects of the list, left to right.
QStringList detailObjects(pb::DataStore &ds)
{
    // Each entry pairs an object's x position with its name, because Describe lists the objects in
    // its own order and the columns are wanted from left to right.
    QList<QPair<int, QString>> found;
    for (const QString &name : ds.Describe(QStringLiteral("DataWindow.Objects")).split(QLatin1Char('\t'))) {
        const QString type = ds.Describe(name + QStringLiteral(".type"));
        // Only columns and computed fields in the detail band are kept, so texts, lines and header
        // objects drop out. An object is hidden only if its visible property reads exactly "0";
        // one driven by an expression counts as visible.
        if ((type == QLatin1String("column") || type == QLatin1String("compute")) &&
            ds.Describe(name + QStringLiteral(".band")) == QLatin1String("detail") &&
            ds.Describe(name + QStringLiteral(".visible")) != QLatin1String("0"))
            found.append({ds.Describe(name + QStringLiteral(".x")).toInt(), name});
    }
    // Only x is compared, and the stable sort keeps objects with equal x in the order Describe
    // gave them. Objects at x 400, 0 and 400 come out as the one at 0, then the first 400, then
    // the second.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList names;
    for (const auto &f : found)
        names << f.second;
    return names;
}

// The export as the entry runs it, without the progress window. Milliseconds,
// and the number of cells the sheet gathered.
double exportOnce(pb::DataStore &ds, const QString &path, int &cells, QString &error)
{
    // The clock covers creating the service, processing the list and closing it. A step moved out
    // of this span would make the ratio to the bare writing look better than it is.
    QElapsedTimer t;
    t.start();
    n_dwr_service_parm parm;
    parm.ib_show_progress = false;
    n_dwr_workbook book;
    n_dwr_service service;
    // Each service call answers 1 on success. A failure fills error and returns -1, which run
    // tells apart from a time by testing for a value below zero.
    if (service.of_create(&ds, &book, path, &parm, nullptr) != 1) {
        error = QStringLiteral("the service refused the list");
        return -1;
    }
    if (service.of_process() != 1) {
        error = QStringLiteral("the export failed");
        return -1;
    }
    // The count is taken while the service is still open, before of_close ends its work on the
    // sheet.
    cells = service.sheet()->getcellcount(service.sheet()->handle);
    if (service.of_close() != 1) {
        error = wbl::wb_lastError(book.handle);
        return -1;
    }
    return bench::msSince(t);
}

// The same rows and columns written straight through the workbook library:
// one format per column, a text, number or date cell per list cell.
double bareOnce(pb::DataStore &ds, const QStringList &objects, const QString &path, int &cells,
                QString &error)
{
    // The DataStore needs at least one row, since row 1 is read below to find the kinds. run
    // ensures this: kSales is above zero and the retrieve must have returned that many rows.
    const int rows = int(ds.RowCount());
    const int cols = int(objects.size());
    // The kind of each column from its first row: 0 number, 1 text, 2 date.
    std::vector<int> kinds;
    for (const QString &o : objects) {
        // Row 1 alone decides how a whole column is read and written. A type that is neither
        // Number nor DateTime falls to kind 1 and goes out as display text.
        const pb::Value v = ds.GetItem(1, o);
        kinds.push_back(v.type() == pb::Value::Type::Number     ? 0
                        : v.type() == pb::Value::Type::DateTime ? 2
                                                                : 1);
    }
    // The values, read before the clock starts: only the writing is timed.
    std::vector<QString> texts(size_t(rows) * size_t(cols));
    // Texts and numbers are two arrays of the same shape, and a cell uses the one its column's
    // kind points to; its slot in the other stays empty or 0.0. Dates are kept among the numbers
    // as serial values.
    std::vector<double> numbers(size_t(rows) * size_t(cols), 0.0);
    for (int r = 1; r <= rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // DataStore rows count from 1 and columns here from 0. With 10 columns, row 3 and
            // column 4 give (3 - 1) * 10 + 4 = 24. The writing loop below counts rows from 0 and
            // reaches the same slot as 2 * 10 + 4.
            const size_t i = size_t(r - 1) * size_t(cols) + size_t(c);
            if (kinds[size_t(c)] == 1)
                texts[i] = ds.displayText(objects[c], r);
            else if (kinds[size_t(c)] == 0)
                numbers[i] = ds.GetItemNumber(r, objects[c]);
            else
                numbers[i] = n_dwr_worksheet::serialOf(ds.GetItemDateTime(r, objects[c]));
        }
    }

    // From here on nothing is read from the DataStore, while any reading the export does falls
    // inside its own time. The ratio therefore charges the export for more than the writing.
    QElapsedTimer t;
    t.start();
    qint32 err = 0;
    const wbl::Handle wb = wbl::g_createWorkbook(QStringLiteral("97"), path, true, err);
    const wbl::Handle ws = wbl::wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    wbl::ws_setAlign(ws, 0.5, 4.0);
    std::vector<wbl::Handle> formats;
    // ix holds the numbers wb_addFormat returns, which the cell calls take. The handles in formats
    // are kept only so that they can be destroyed at the end.
    std::vector<qint32> ix;
    for (int c = 0; c < cols; ++c) {
        const wbl::Handle f = wbl::wb_createFormat(wb);
        // A date is written as a plain double, so the date pattern of its column is what makes it
        // show as a date and not as a number.
        wbl::fmt_setNumFormat(f, kinds[size_t(c)] == 0   ? QStringLiteral("#,##0.00")
                                 : kinds[size_t(c)] == 2 ? QStringLiteral("yyyy-mm-dd hh:mm:ss")
                                                         : QStringLiteral("@"));
        wbl::fmt_setFontName(f, QStringLiteral("微软雅黑"));
        wbl::fmt_setBorderStyle(f, 7);
        formats.push_back(f);
        ix.push_back(wbl::wb_addFormat(wb, f));
    }
    // Every column gets the same width, so the edges follow from the index: column 2 runs from 800
    // to 1200.
    const qint32 width = 400, height = 96;
    for (int c = 0; c < cols; ++c)
        wbl::ws_addCellString(ws, objects[c], c * width, (c + 1) * width, 0, 92, ix[size_t(c)], 0);
    // Closes the heading row. All data rows pass the same vertical span, 0 to 96, so the
    // ws_updateY call between them is the only thing that sets one row apart from the next.
    wbl::ws_updateY(ws);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const size_t i = size_t(r) * size_t(cols) + size_t(c);
            if (kinds[size_t(c)] == 1)
                wbl::ws_addCellString(ws, texts[i], c * width, (c + 1) * width, 0, height, ix[size_t(c)], 0);
            else
                wbl::ws_addCellDouble(ws, numbers[i], c * width, (c + 1) * width, 0, height, ix[size_t(c)],
                                      0);
        }
        wbl::ws_updateY(ws);
    }
    // The order matters here: the cells are all added, then ws_updateX runs once, then the count
    // is read, and that count is the upper bound given to ws_writeCells.
    wbl::ws_updateX(ws);
    cells = wbl::ws_getCellCount(ws);
    wbl::ws_writeCells(ws, 0, cells, 0, true);
    // Saving belongs to the timed work, so the clock is read straight after it and before the
    // clean-up.
    const qint32 saved = wbl::wb_save(wb);
    const double ms = bench::msSince(t);
    if (saved != 1)
        error = wbl::wb_lastError(wb);
    // The error text has been copied out by now, as it is asked for through the workbook's handle.
    // The formats are destroyed on success and on failure alike.
    wbl::wb_destroy(wb);
    for (wbl::Handle f : formats)
        wbl::fmt_destroyFormat(f);
    return saved == 1 ? ms : -1;
}

// Quotes a field only when it holds a comma, a quote or a line feed, and doubles the quotes inside
// it. The text a,"b" becomes "a,""b""", while plain text passes through unchanged.
QString csvField(const QString &s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')))
        return s;
    QString q = s;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// LibreOffice converting a CSV of the list's texts to an Excel 97 file.
// Milliseconds, -1 when it is missing or fails.
double officeOnce(pb::DataStore &ds, const QStringList &objects, const QString &folder, QString &error)
{
    QString office;
    // The first name found on the search path wins; the second is tried only if the first is
    // missing.
    for (const char *name : {"soffice", "libreoffice"}) {
        office = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!office.isEmpty())
            break;
    }
    if (office.isEmpty()) {
        error = QStringLiteral("LibreOffice is not installed");
        return -1;
    }
    const QString csv = QDir(folder).filePath(QStringLiteral("sales.csv"));
    {
        // The file lives in its own block so that it is closed, and its buffer written out, before
        // LibreOffice opens the CSV.
        QFile f(csv);
        if (!f.open(QIODevice::WriteOnly)) {
            error = QStringLiteral("cannot write the CSV");
            return -1;
        }
        QString text;
        // Reserves 200 characters a row, 12,000,000 for 60,000 rows, to avoid regrowing the string
        // again and again. It is only an estimate; longer rows still fit.
        text.reserve(int(ds.RowCount()) * 200);
        text += objects.join(QLatin1Char(',')) + QLatin1Char('\n');
        for (long r = 1; r <= ds.RowCount(); ++r) {
            QStringList fields;
            for (const QString &o : objects)
                fields << csvField(ds.displayText(o, r));
            text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
        }
        f.write(text.toUtf8());
    }
    const QString out = QDir(folder).filePath(QStringLiteral("office"));
    QDir().mkpath(out);
    // A profile of its own under the temporary folder keeps the conversion apart from the user's
    // settings and from a LibreOffice that is already open. The option takes a URL, hence the
    // conversion from a path and the encoding.
    const QString profile = QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("profile"))).toString(QUrl::FullyEncoded);
    QProcess p;
    QElapsedTimer t;
    // Writing the CSV is left out of the time, but starting the LibreOffice process is part of it.
    t.start();
    p.start(office, {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                     QStringLiteral("--infilter=CSV:44,34,76"), QStringLiteral("--convert-to"),
                     QStringLiteral("xls:MS Excel 97"), QStringLiteral("--outdir"), out, csv});
    // Waits ten minutes at most. A clean exit code is not enough, because the output file must
    // exist as well; LibreOffice names it after the CSV, so sales.csv gives sales.xls.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
        !QFileInfo::exists(QDir(out).filePath(QStringLiteral("sales.xls")))) {
        error = QStringLiteral("LibreOffice failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        return -1;
    }
    return bench::msSince(t);
}

// Sets up the ledger and the list, then measures. A failure in the setup, the export or the bare
// writing ends the run early, while a missing or failing LibreOffice only leaves its figures out.
int run(const QString &folder)
{
    // Lives for the whole run, so a message box raised at any point is answered without a user and
    // counted. The check after each export relies on that count being zero.
    pb::ScopedMessageBoxAnswers boxes;
    bench::usePrivateHome(folder);
    const QString shop = QDir(folder).filePath(QStringLiteral("shop"));
    if (!QDir().mkpath(shop) || !QDir::setCurrent(shop))
        return fail(QStringLiteral("cannot enter the shop folder"));
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!createLedgerFile(ledgerDatabasePath(), &error))
        return fail(QStringLiteral("cannot create the ledger: ") + error);
    if (!bench::fillLedger(ledgerDatabasePath(), kSales, kPurchases, kClients, true))
        return 1;
    if (gf_setodbc_access() != 1)
        return fail(QStringLiteral("cannot register the data source"));
    pb::Transaction &tr = pb::sqlca();
    tr.DBMS = QStringLiteral("ODBC");
    tr.AutoCommit = false;
    tr.DBParm =
        QStringLiteral("ConnectString='DSN=tallyra_db;UID=;PWD=") + connectPassword() + QStringLiteral("'");
    tr.Connect();
    if (tr.SQLCode != 0)
        return fail(QStringLiteral("cannot connect: ") + tr.SQLErrText);

    pb::DataStore ds;
    // The data object comes first, then the transaction, then the retrieve: the transaction is set
    // on the object already loaded, and Retrieve works through it.
    if (ds.SetDataObject(QStringLiteral("d_sale")) != 1)
        return fail(QStringLiteral("cannot load d_sale"));
    ds.SetTransObject(&tr);
    // A short list would make the export look fast, so any count other than kSales stops the run.
    if (ds.Retrieve() != kSales)
        return fail(
            QStringLiteral("d_sale retrieved %1 rows: %2").arg(ds.RowCount()).arg(ds.lastDbErrText()));
    for (const QString &o : ds.Describe(QStringLiteral("DataWindow.Objects")).split(QLatin1Char('\t'))) {
        // Describe answers "!" for a property that does not apply and "?" for one without a value,
        // so both mean that the object has no drop-down list.
        const QString dddw = ds.Describe(o + QStringLiteral(".dddw.name"));
        if (ds.Describe(o + QStringLiteral(".type")) != QLatin1String("column") || dddw.isEmpty() ||
            dddw == QLatin1String("!") || dddw == QLatin1String("?"))
            continue;
        pb::DataWindowChild *child = nullptr;
        if (ds.GetChild(o, &child) != 1)
            return fail(QStringLiteral("no drop-down rows for ") + o);
        child->SetTransObject(&tr);
        // These two lists take the column's name as their retrieval argument; the other drop-downs
        // are retrieved without one.
        if (dddw == QLatin1String("d_dddw_dict") || dddw == QLatin1String("d_dddw_dict_all"))
            child->Retrieve({pb::Value(o)});
        else
            child->Retrieve();
    }
    std::printf(
        "ledger: %d sales with their clients and dictionary, retrieved with the drop-downs in %lld ms\n",
        kSales, static_cast<long long>(timer.elapsed()));
    // Worked out once, so that the bare writing and the CSV hold the same columns in the same
    // order.
    const QStringList objects = detailObjects(ds);

    // The export and the bare writing take turns, kRepeat times each, and the
    // medians are compared: neither gains from running second on memory the other
    // already touched, and one disturbed run does not decide the ratio.
    int exportCells = 0, bareCells = 0;
    const QString exportPath = QDir(folder).filePath(QStringLiteral("export.xls"));
    const QString barePath = QDir(folder).filePath(QStringLiteral("bare.xls"));
    std::vector<double> exportRuns, bareRuns;
    long exportPeak = 0;
    for (int i = 0; i < kRepeat; ++i) {
        const double exportMs = exportOnce(ds, exportPath, exportCells, error);
        if (exportMs < 0)
            return fail(QStringLiteral("export: ") + error);
        if (boxes.count() > 0)
            return fail(QStringLiteral("the export showed a message: ") + boxes.last().text);
        // A process's peak never falls, so it is read before the first bare writing adds its own
        // arrays. The figure still includes building the ledger and retrieving the list.
        if (i == 0)
            exportPeak = bench::peakMb();
        const double bareMs = bareOnce(ds, objects, barePath, bareCells, error);
        if (bareMs < 0)
            return fail(QStringLiteral("bare writing: ") + error);
        exportRuns.push_back(exportMs);
        bareRuns.push_back(bareMs);
        std::printf("run %d: export %.0f ms, bare writing %.0f ms\n", i + 1, exportMs, bareMs);
    }
    // With three turns of, say, 900, 1000 and 1400 ms the median is 1000, so one slow turn does
    // not move the result.
    const double exportMs = median(exportRuns);
    const double bareMs = median(bareRuns);
    std::printf("export: %d rows, %d cells in %.0f ms (median of %d), file %lld bytes, peak memory %ld MB\n",
                kSales, exportCells, exportMs, kRepeat, static_cast<long long>(QFileInfo(exportPath).size()),
                exportPeak);
    std::printf("bare writing: %d cells in %.0f ms (median of %d), file %lld bytes\n", bareCells, bareMs,
                kRepeat, static_cast<long long>(QFileInfo(barePath).size()));

    // BENCH_KEEP_EXPORT names a file to keep the exported workbook in (to compare
    // two builds' output); BENCH_NO_OFFICE=1 leaves LibreOffice out of a quick run.
    const QString keep = qEnvironmentVariable("BENCH_KEEP_EXPORT");
    if (!keep.isEmpty()) {
        // QFile::copy does not overwrite, so a workbook kept from an earlier run has to go first.
        QFile::remove(keep);
        if (!QFile::copy(exportPath, keep))
            return fail(QStringLiteral("cannot keep the workbook in ") + keep);
    }
    // Stays at -1 when LibreOffice is left out or fails; error then holds the reason that is
    // printed below.
    double officeMs = -1;
    if (qEnvironmentVariableIntValue("BENCH_NO_OFFICE") == 1)
        error = QStringLiteral("left out by BENCH_NO_OFFICE");
    else
        officeMs = officeOnce(ds, objects, folder, error);
    if (officeMs < 0)
        std::printf("LibreOffice: not measured (%s)\n", qPrintable(error));
    else
        std::printf("LibreOffice: CSV to Excel 97 in %.0f ms\n", officeMs);

    // An export of 2000 ms beside a bare writing of 1000 ms gives 2.00, which meets the goal of
    // 2.5; LibreOffice at 30,000 ms gives 15.0, which meets the goal of 10. A ratio that cannot be
    // formed stays 0.0.
    const double bareRatio = bareMs > 0 ? exportMs / bareMs : 0.0;
    const double officeRatio = officeMs > 0 ? officeMs / exportMs : 0.0;
    std::printf(
        "goals: export <= %.1fx bare writing: %.2f (%s); >= %.0fx faster than LibreOffice: %.1f (%s); "
        "peak memory < %ld MB: %ld (%s)\n",
        kGoalBareRatio, bareRatio, bareRatio <= kGoalBareRatio ? "met" : "missed", kGoalOfficeRatio,
        officeRatio,
        officeMs < 0                      ? "not measured"
        : officeRatio >= kGoalOfficeRatio ? "met"
                                          : "missed",
        kGoalPeakMb, exportPeak, exportPeak < kGoalPeakMb ? "met" : "missed");
    // An unmeasured LibreOffice shows up here as a time of -1 and a ratio of 0, so a reader of the
    // line must not take that ratio for a measurement.
    bench::Result()
        .add("export_ms", exportMs, 0)
        .add("bare_ms", bareMs, 0)
        .add("bare_ratio", bareRatio, 2)
        .add("office_ms", officeMs, 0)
        .add("office_ratio", officeRatio, 1)
        .add("peak_mb", exportPeak)
        .print();
    tr.Disconnect();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when QApplication is constructed, so the variable must be set
    // before that. A value already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A variable that is unset or not a number reads as 0 and leaves the default row count in
    // place.
    if (qEnvironmentVariableIntValue("BENCH_SALES") > 0)
        kSales = qEnvironmentVariableIntValue("BENCH_SALES");
    QTemporaryDir tmp;
    if (!tmp.isValid())
        return fail(QStringLiteral("no temporary folder"));
    // run moves the working directory into the temporary folder. It is moved back before tmp goes
    // out of scope, so the folder is not the current one when it is removed.
    const QString previous = QDir::currentPath();
    const int rc = run(tmp.path());
    QDir::setCurrent(previous);
    return rc;
}
