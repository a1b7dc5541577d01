// Writes a sheet of 65,000 rows by 20 columns (numbers, Chinese texts, dates, 30
// distinct cell formats) through the workbook library, and the same cells with xlwt,
// Debian's Python writer of the same file format, side by side. Prints the times, the
// ratio and the peak memory of this process.

#include "bench/Result.h"
#include "platform/workbook/Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>

using namespace wbl;

namespace
{

constexpr int kRows = 65000;
constexpr int kCols = 20;
// In the widths xlwt takes, 256 to a character, the script's 2560 gives the same ten characters.
constexpr int kColWidth = 320; // PowerBuilder units: ten characters
constexpr int kRowHeight = 64; // PowerBuilder units

enum class Kind { Number, Text, Date };

// The column number modulo 3 picks the kind, so the 20 columns hold 7 of numbers, 7 of texts and 6
// of dates. The Python script repeats this rule in its own kind(), and the two must change
// together or the writers no longer get the same cells.
Kind kindOf(int col)
{
    if (col % 3 == 1)
        return Kind::Text;
    if (col % 3 == 2)
        return Kind::Date;
    return Kind::Number;
}

const char *const kNames[] = {"张三", "李四", "王五", "赵六", "钱七", "孙八", "周九", "吴十"};

QString textOf(int row, int col)
{
    // Half the text columns repeat a few names, half are different in every row.
    if (col % 2 == 0)
        return QString::fromUtf8(kNames[(row + col) % 8]);
    // Row * 7 + col never repeats in the sheet: the columns that get here, 1, 7, 13 and 19, leave
    // the different remainders 1, 0, 6 and 5 by 7. That makes 4 x 65,000 = 260,000 distinct texts.
    return QStringLiteral("商品名称%1号").arg(row * 7 + col);
}

double numberOf(int row, int col)
{
    // The remainder is taken in integers before the division, which gives values from 0 to 999.99
    // with two decimals. Row 100, column 3 gives 3121, so 31.21.
    return (row * 31 + col * 7) % 100000 / 100.0;
}

double dateOf(int row)
{
    // All date columns of a row share one value, and the values start again after 3000 rows. Row 0
    // gives 43000, which is 2017-09-22.
    return 43000 + row % 3000; // serial days from 1899-12-30
}

// Returns the highest resident memory of this process so far in kB, or -1 when the file or its
// line is not there. The mark never falls, so it has to be read before later work can raise it.
long peakKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // The line reads like "VmHWM:   123456 kB": dropping six characters removes the label,
        // trimming removes the padding, and the first word is the number.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The 30 formats: one per column, and for ten columns a second look on odd rows.
struct Look {
    QString numFormat;
    int weight;
    quint32 fg;
    quint32 bg;
    int align;
};

// The odd flag changes only the background, and only in columns 0 to 9, which makes 20 + 10 = 30
// looks. The script's look() follows the same split.
Look lookOf(int col, bool odd)
{
    Look l;
    switch (kindOf(col)) {
    case Kind::Number:
        l.numFormat = col % 2 ? QStringLiteral("#,##0.00") : QStringLiteral("0.000");
        break;
    case Kind::Text:
        l.numFormat = QStringLiteral("@");
        break;
    case Kind::Date:
        l.numFormat = QStringLiteral("yyyy-mm-dd");
        break;
    }
    l.weight = col < 2 ? 700 : 400;
    // Each of the three bytes grows by its own step. Even column 19 stays below 256 in each (190,
    // 209, 228), so nothing carries over and every column has a colour of its own.
    l.fg = quint32(col * 0x0A0B0C) & 0xFFFFFF;
    // Odd rows of the first ten columns get a tint that darkens from column to column. The other
    // value lies above the 24 bits of a colour, so it can't equal a tint.
    l.bg = odd && col < 10 ? quint32(0xE0F0FF - col * 0x010203) : 1073741824;
    l.align = col % 3;
    return l;
}

struct Phases {
    // Milliseconds, each taken as a difference on one running clock. Together they stay a little
    // below the returned total, which also covers freeing the handles.
    qint64 add = 0, layout = 0, save = 0;
};

// Builds and saves the whole sheet and returns the elapsed milliseconds. The error text is set
// only when the save does not answer 1, and main takes an empty text as success.
qint64 writeWithLibrary(const QString &path, QString &error, Phases &phases)
{
    QElapsedTimer t;
    t.start();
    qint32 err = 0;
    const Handle wb = g_createWorkbook(QStringLiteral("97"), path, true, err);
    const Handle ws = wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    ws_setAlign(ws, 0.5, 4.0);
    // One format object per column, changed and registered again per row where the
    // look depends on the row, as the export does.
    std::vector<Handle> formats;
    std::vector<qint32> staticIx;
    for (int c = 0; c < kCols; ++c) {
        const Look l = lookOf(c, false);
        const Handle f = wb_createFormat(wb);
        fmt_setNumFormat(f, l.numFormat);
        fmt_setFontName(f, QStringLiteral("宋体"));
        fmt_setFontWeight(f, l.weight);
        fmt_setFgColor(f, l.fg);
        fmt_setBgColor(f, l.bg);
        fmt_setHAlign(f, l.align);
        if (kindOf(c) == Kind::Text)
            fmt_setWrap(f, 1);
        formats.push_back(f);
        // This index stands for the look on even rows. Columns 10 to 19 use it for every row,
        // while the first ten columns replace it in the cell loop.
        staticIx.push_back(wb_addFormat(wb, f));
    }
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kCols; ++c) {
            qint32 ix = staticIx[size_t(c)];
            if (c < 10) {
                // The same format object switches between its two looks, so it must be registered
                // again after each change to get the index for this row. Those 10 x 65,000 =
                // 650,000 registrations count in the add phase.
                fmt_setBgColor(formats[size_t(c)], lookOf(c, r % 2).bg);
                ix = wb_addFormat(wb, formats[size_t(c)]);
            }
            // A cell is placed by its edges and not by a column number: column 3 spans 960 to
            // 1280. The vertical span is 0 to 64 in every row, so only the ws_updateY call after
            // each row tells one row from the next.
            const qint32 x1 = c * kColWidth, x2 = x1 + kColWidth;
            switch (kindOf(c)) {
            case Kind::Number:
                ws_addCellDouble(ws, numberOf(r, c), x1, x2, 0, kRowHeight, ix, 0);
                break;
            case Kind::Text:
                ws_addCellString(ws, textOf(r, c), x1, x2, 0, kRowHeight, ix, 0);
                break;
            case Kind::Date:
                ws_addCellDouble(ws, dateOf(r), x1, x2, 0, kRowHeight, ix, 0);
                break;
            }
        }
        ws_updateY(ws);
    }
    // The clock is read before the closing passes, so the calls that follow count as layout.
    phases.add = t.elapsed();
    ws_updateY(ws);
    ws_updateX(ws);
    const qint32 n = ws_getCellCount(ws);
    // The cells are placed in about 25 slices: 1,300,000 cells give slices of 52,000. With 1 to 12
    // cells the rounding gives 0, and without the lower bound of 1 the loop would never advance.
    // The last slice may reach past the count: 39 cells give slices of 2, ending with 38 to 40.
    const qint32 slice = std::max(1, qint32(std::lround(n / 25.0)));
    for (qint32 i = 0; i < n; i += slice)
        ws_writeCells(ws, i, i + slice, 0, true);
    phases.layout = t.elapsed() - phases.add;
    const qint32 saved = wb_save(wb);
    phases.save = t.elapsed() - phases.add - phases.layout;
    // The message has to be fetched while the workbook handle still exists.
    if (saved != 1)
        error = wb_lastError(wb);
    wb_destroy(wb);
    for (Handle f : formats)
        fmt_destroyFormat(f);
    return t.elapsed();
}

// Tries every python3 along PATH and returns the first that can import the module, or an empty
// string. A machine can have several, and the first one found may lack a package that another one
// has.
QString pythonWith(const char *module)
{
    const QStringList dirs = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &dir : dirs) {
        const QString candidate = QDir(dir).filePath(QStringLiteral("python3"));
        if (!QFileInfo(candidate).isExecutable())
            continue;
        QProcess p;
        p.start(candidate, {QStringLiteral("-c"), QStringLiteral("import ") + QLatin1String(module)});
        // A candidate that does not start, takes longer than 30 seconds or fails the import is
        // passed over. A process still running is killed when p goes out of scope.
        if (p.waitForFinished(30000) && p.exitCode() == 0)
            return candidate;
    }
    return {};
}

// The same cells with xlwt; answers the milliseconds it reports, -1 on failure.
qint64 writeWithXlwt(const QString &dir, const QString &path, QString &error)
{
    const QString python = pythonWith("xlwt");
    if (python.isEmpty()) {
        error = QStringLiteral("no python3 with xlwt");
        return -1;
    }
    // Only %1 and %2 are filled in. The script's own remainders are written with a space, as in "r
    // % 2", because "r%2" would be taken for a placeholder and replaced by the column count. The
    // script's clock starts after its imports, so starting Python is not part of the time.
    const QString script = QStringLiteral(R"(
import sys, time, xlwt
names = ["张三", "李四", "王五", "赵六", "钱七", "孙八", "周九", "吴十"]
ROWS, COLS = %1, %2
def kind(c): return "text" if c % 3 == 1 else ("date" if c % 3 == 2 else "number")
def look(c, odd):
    fmt = {"number": "#,##0.00" if c % 2 else "0.000", "text": "@", "date": "yyyy-mm-dd"}[kind(c)]
    s = xlwt.XFStyle()
    s.num_format_str = fmt
    s.font = xlwt.Font(); s.font.name = "宋体"; s.font.bold = c < 2
    s.alignment = xlwt.Alignment(); s.alignment.horz = [1, 3, 2][c % 3]
    if kind(c) == "text": s.alignment.wrap = 1
    if odd and c < 10:
        s.pattern = xlwt.Pattern(); s.pattern.pattern = 1; s.pattern.pattern_fore_colour = 22 + c % 20
    return s
t0 = time.time()
wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("Sheet1")
styles = [[look(c, odd) for c in range(COLS)] for odd in (0, 1)]
for r in range(ROWS):
    row = ws.row(r)
    st = styles[r % 2]
    for c in range(COLS):
        k = kind(c)
        if k == "number": v = (r * 31 + c * 7) % 100000 / 100.0
        elif k == "date": v = 43000 + r % 3000
        else: v = names[(r + c) % 8] if c % 2 == 0 else "商品名称%d号" % (r * 7 + c)
        row.write(c, v, st[c])
for c in range(COLS): ws.col(c).width = 2560
wb.save(sys.argv[1])
print(int((time.time() - t0) * 1000))
)")
                               .arg(kRows)
                               .arg(kCols);
    QFile f(QDir(dir).filePath(QStringLiteral("bench_xlwt.py")));
    if (!f.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write the script");
        return -1;
    }
    // Python 3 reads source files as UTF-8 by default, so the Chinese texts need no encoding line.
    f.write(script.toUtf8());
    f.close();
    QProcess p;
    // The workbook's path reaches the script whole whatever the locale's character set.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONUTF8"), QStringLiteral("1"));
    p.setProcessEnvironment(environment);
    p.start(python, {f.fileName(), path});
    // The script gets 15 minutes. Its error output becomes the reason that main prints.
    if (!p.waitForFinished(900000) || p.exitCode() != 0) {
        error = QString::fromUtf8(p.readAllStandardError());
        return -1;
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toLongLong();
}

} // namespace

// A failed library write ends the run with 1 and no result record. A missing or failing xlwt is
// only reported: the record is still printed, with a ratio of 0, and the run ends with 0.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The folder and both workbooks are removed when main returns, so the file sizes are read
    // before that.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString ours = dir.filePath(QStringLiteral("library.xls"));
    const QString theirs = dir.filePath(QStringLiteral("xlwt.xls"));
    QString error;
    Phases phases;
    const qint64 ms = writeWithLibrary(ours, error, phases);
    // Read straight after the library's write, so that nothing done for the xlwt run can count in
    // the peak.
    const double peakMb = peakKb() / 1024.0;
    if (!error.isEmpty()) {
        std::fprintf(stderr, "library write failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("library: %d rows x %d columns in %lld ms, file %lld bytes, peak %.1f MB\n", kRows, kCols,
                static_cast<long long>(ms), static_cast<long long>(QFileInfo(ours).size()), peakMb);
    std::printf("library phases: cells and formats %lld ms, passes and placing %lld ms, save %lld ms\n",
                static_cast<long long>(phases.add), static_cast<long long>(phases.layout),
                static_cast<long long>(phases.save));
    const qint64 xlwtMs = writeWithXlwt(dir.path(), theirs, error);
    double ratio = 0;
    if (xlwtMs < 0) {
        std::printf("xlwt: not measured (%s)\n", qPrintable(error));
    } else {
        // Above 1 the library is the faster one: 6000 ms against 2000 ms gives 3.0. The test keeps
        // a time of 0 ms from being a divisor.
        ratio = ms > 0 ? double(xlwtMs) / double(ms) : 0;
        std::printf("xlwt: %lld ms, file %lld bytes\n", static_cast<long long>(xlwtMs),
                    static_cast<long long>(QFileInfo(theirs).size()));
    }
    bench::Result()
        .add("xlwt_ratio", ratio, 1)
        .add("write_ms", static_cast<long long>(ms))
        .add("peak_mb", peakMb, 1)
        .print();
    return 0;
}
