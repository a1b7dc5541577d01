// The library's functions: a table of handles over the workbooks, sheets, formats,
// cell stores and band helpers, and the saving of a workbook into a compound file.

#include "platform/workbook/Workbook.h"

#include "platform/workbook/BandStores.h"
#include "platform/workbook/BiffBuffer.h"
#include "platform/workbook/Book.h"

#include "platform/runtime/StagedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <cmath>
#include <unordered_map>
#include <variant>

namespace wbl
{

using namespace detail;

namespace
{

// Bumped whenever a handle goes, so cached look-ups are asked again.
quint64 g_generation = 0;

// The pool must stay declared before the store, which is given its address: members are built in
// this order and destroyed in reverse. The struct is held through a unique_ptr, so that address
// does not change when the handle table moves its objects.
struct FreeStore {
    StringPool pool;
    CellStore store{&pool};
};

// A borrowed pointer: the sheet belongs to its Book, which holds it by unique_ptr, so adding more
// sheets does not move it. The entry must go when the book goes, which wb_destroy sees to.
struct SheetRef {
    Handle book;
    Sheet *sheet;
};

using Object = std::variant<std::unique_ptr<Book>, SheetRef, FormatSettings, std::unique_ptr<FreeStore>,
                            OverlapStore, BandBackground>;

// Owns everything behind the handles. The variant's type is the handle's kind, so get<T> answers
// null for a handle of another kind just as for an unknown one, and the public functions need only
// that one test.
struct Registry {
    std::unordered_map<Handle, Object> objects;
    Handle next = 1;

    Handle add(Object o)
    {
        // 0 is kept to mean "no object", and a number still in use is passed over, so a new handle
        // cannot replace a living object.
        while (next == 0 || objects.count(next))
            ++next;
        const Handle h = next++;
        objects.emplace(h, std::move(o));
        return h;
    }
    template <class T> T *get(Handle h)
    {
        if (h == 0)
            return nullptr;
        auto it = objects.find(h);
        return it == objects.end() ? nullptr : std::get_if<T>(&it->second);
    }
};

// Built on first use and kept until the program ends, so a pointer from get stays good until its
// entry is erased; growing an unordered_map does not move its elements.
Registry &registry()
{
    static Registry r;
    return r;
}

Book *book(Handle h)
{
    auto *p = registry().get<std::unique_ptr<Book>>(h);
    return p ? p->get() : nullptr;
}

Sheet *sheet(Handle h)
{
    // The handle of the last sheet asked for is kept: cells come by the million.
    static Handle lastHandle = 0;
    static Sheet *lastSheet = nullptr;
    static quint64 lastGeneration = ~quint64(0);
    // The kept pointer counts only while no handle has been removed since it was looked up. Code
    // that erases entries must therefore bump g_generation, or a destroyed sheet could be answered
    // here.
    if (h == lastHandle && lastGeneration == g_generation)
        return lastSheet;
    auto *p = registry().get<SheetRef>(h);
    lastHandle = h;
    lastSheet = p ? p->sheet : nullptr;
    lastGeneration = g_generation;
    return lastSheet;
}

FormatSettings *format(Handle h)
{
    return registry().get<FormatSettings>(h);
}

CellStore *freeStore(Handle h)
{
    auto *p = registry().get<std::unique_ptr<FreeStore>>(h);
    return p ? &(*p)->store : nullptr;
}

// Any removal from the table makes cached look-ups stale.
void removeHandle(Handle h)
{
    // Erasing destroys the object itself; for a workbook that takes its sheets and string pool
    // along.
    registry().objects.erase(h);
    ++g_generation;
}

bool isExcel97(const QString &format)
{
    const QString f = format.trimmed().toLower();
    return f == QLatin1String("97") || f == QLatin1String("excel97") || f == QLatin1String("biff8");
}

// Writes the stream as the "Workbook" stream of a compound file into `file`,
// which the caller names once it is whole. False with `err` when it could not.
bool writeCompoundFile(pb::StagedFile &file, const std::vector<ByteBuffer> &stream, QString &err)
{
    // The static's initialiser runs once, at the first save, so gsf_init is not repeated for later
    // ones.
    static const bool initialised = [] {
        gsf_init();
        return true;
    }();
    Q_UNUSED(initialised);
    // The library writes into our file as it is: it makes no file, nor a name, of its own.
    GsfOutput *sink =
        gsf_output_stdio_new_FILE(QFile::encodeName(file.target()).constData(), file.stream(), TRUE);
    // TRUE above asks the sink to leave the FILE open when it closes: the stream belongs to the
    // StagedFile, which still has to commit it.
    GsfOutfile *ole = sink ? gsf_outfile_msole_new(sink) : nullptr;
    bool ok = ole != nullptr;
    if (ok) {
        // FALSE makes the child a stream rather than a folder inside the container.
        GsfOutput *child = gsf_outfile_new_child(ole, "Workbook", FALSE);
        ok = child != nullptr;
        if (ok) {
            const size_t chunk = 1 << 20;
            for (const ByteBuffer &piece : stream) {
                // Each buffer goes out in pieces of at most 1 MiB, so one of 2.5 MiB takes three
                // writes. The test of ok stops both the pieces and, in effect, the remaining
                // buffers after the first failure.
                for (size_t pos = 0; ok && pos < piece.size(); pos += chunk) {
                    const size_t n = std::min(chunk, piece.size() - pos);
                    ok = gsf_output_write(child, n, reinterpret_cast<const guint8 *>(piece.data() + pos));
                }
            }
            // The close stands before "&& ok" so that it runs even after a failed write. The child
            // has to be closed before its container, whose own close completes the compound file.
            ok = gsf_output_close(child) && ok;
            g_object_unref(child);
        }
        ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
        // A failed write of the file shows in its sink, whatever the container answered.
        if (const GError *e = gsf_output_error(sink); e && err.isEmpty())
            err = QString::fromUtf8(e->message);
        g_object_unref(ole);
    }
    if (sink) {
        // Asked again after the container was closed, because the last bytes may reach the sink
        // only then. The message was copied into err above, before the objects that own it are
        // released.
        ok = ok && !gsf_output_error(sink);
        g_object_unref(sink);
    }
    // A write the system refused is told by the caller, in the system's words.
    ok = ok && file.error() == 0;
    if (!ok && err.isEmpty())
        err = QStringLiteral("the compound file could not be made");
    return ok;
}

QString cannotWrite(const QString &path, const QString &reason)
{
    return QStringLiteral("Cannot write \"%1\": %2").arg(path, reason);
}

// Why the last workbook that could not be created could not.
QString &createFailure()
{
    static QString text;
    return text;
}

// Makes a name Excel accepts: forbidden and control characters become "_", the ends are trimmed,
// and the length is held to 31. The replacing comes first, so a lone tab gives "_", while a name
// of spaces only ends empty and becomes "Sheet1" in a new workbook. Uniqueness is left to
// wb_addWorksheet.
QString cleanSheetName(const QString &name, const Book &b)
{
    QString n = name;
    for (QChar &c : n) {
        if (QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20)
            c = QLatin1Char('_');
    }
    n = leftWhole(n.trimmed(), 31);
    if (n.isEmpty())
        n = QStringLiteral("Sheet%1").arg(b.sheets.size() + 1);
    return n;
}

} // namespace

// ---------------------------------------------------------------- workbook

Handle g_createWorkbook(const QString &format, const QString &file, bool overwrite, qint32 &errorCode)
{
    // Checks the request from cheap to costly and stops at the first obstacle, leaving a code for
    // the caller and a text for g_createFailure. On success no workbook is written yet; the Book
    // only remembers its path until wb_save. The overwrite question is settled here and wb_save
    // does not ask it again.
    errorCode = CreateOk;
    createFailure().clear();
    // Sets the code and the text together, so the two cannot tell different stories, and answers
    // the 0 handle.
    const auto refuse = [&errorCode](qint32 code, const QString &why) {
        errorCode = code;
        createFailure() = why;
        return Handle(0);
    };
    if (!isExcel97(format))
        return refuse(CreateBadFormat,
                      QStringLiteral("The workbook format \"%1\" is not written.").arg(format));
    if (file.trimmed().isEmpty())
        return refuse(CreateBadName, QStringLiteral("The file name is empty."));
    const QFileInfo info(file);
    if (info.isDir())
        return refuse(CreateBadName, QStringLiteral("\"%1\" is a folder.").arg(file));
    if (info.exists() && !overwrite)
        return refuse(CreateFileExists, QStringLiteral("\"%1\" exists already.").arg(file));
    {
        // The folder must take a file: the save writes its file there first.
        pb::StagedFile probe(info.absoluteFilePath());
        // The probe lives only in this block, so it is gone before the workbook is made. When it
        // cannot open, the folder's existence decides between the two error codes.
        if (!probe.open())
            return refuse(info.absoluteDir().exists() ? CreateNotWritable : CreateNoFolder, probe.reason());
    }
    auto b = std::make_unique<Book>();
    // The absolute path is fixed now, so a later change of the working directory does not send the
    // save elsewhere.
    b->path = info.absoluteFilePath();
    return registry().add(std::move(b));
}

QString g_createFailure()
{
    return createFailure();
}

// Answers 0 for an unknown workbook or when it has 255 sheets already. The name may come out
// different from the one asked for, both by cleaning and by numbering.
Handle wb_addWorksheet(Handle wb, const QString &sheetName)
{
    Book *b = book(wb);
    if (!b || b->sheets.size() >= 255)
        return 0;
    QString name = cleanSheetName(sheetName, *b);
    // Names are unique without regard to case.
    const QString base = name;
    // A second "Data" becomes "Data (2)" and a third "Data (3)". Each try starts from the base
    // name, so suffixes do not pile up.
    for (int k = 2;; ++k) {
        bool clash = false;
        for (const auto &s : b->sheets)
            clash = clash || s->name.compare(name, Qt::CaseInsensitive) == 0;
        if (!clash)
            break;
        const QString suffix = QStringLiteral(" (%1)").arg(k);
        // The base gives way to the suffix to stay within 31 characters: " (2)" takes 4, which
        // leaves 27.
        name = leftWhole(base, 31 - suffix.size()) + suffix;
    }
    // All sheets of a workbook share its string pool, so the pool must outlive them.
    b->sheets.push_back(std::make_unique<Sheet>(name, &b->pool));
    return registry().add(SheetRef{wb, b->sheets.back().get()});
}

// Answers 1 when the file is in place and -1 otherwise, with the reason in the book's error for
// wb_lastError. The book stays open either way, so the save can be tried again.
qint32 wb_save(Handle wb)
{
    Book *b = book(wb);
    if (!b)
        return -1;
    QString err;
    // The whole stream is built in memory before the target is touched, so a content error ends
    // the save without opening a file.
    const std::vector<ByteBuffer> stream = b->buildStream(err);
    if (!err.isEmpty()) {
        b->error = err;
        return -1;
    }
    // Written under no name in the target's folder, and named only when whole:
    // a failed save leaves nothing and an existing file as it was.
    pb::StagedFile file(b->path);
    // The order matters: commit gives the file its name and must run only after the compound file
    // was written whole. In the message the system's reason goes before the library's.
    if (!file.open() || !writeCompoundFile(file, stream, err) || !file.commit()) {
        b->error = cannotWrite(b->path, file.error() != 0 ? file.reason() : err);
        return -1;
    }
    b->error.clear();
    return 1;
}

void wb_destroy(Handle wb)
{
    // Only a workbook handle passes; a sheet or format handle given by mistake is left alone.
    if (!book(wb))
        return;
    auto &objs = registry().objects;
    // The sheet handles go first because they point into the book. They are erased directly, and
    // the single removeHandle at the end makes the cached sheet stale for all of them. Format
    // handles are not tied to a workbook and stay until fmt_destroyFormat.
    for (auto it = objs.begin(); it != objs.end();) {
        if (auto *s = std::get_if<SheetRef>(&it->second); s && s->book == wb)
            it = objs.erase(it);
        else
            ++it;
    }
    removeHandle(wb);
}

Handle wb_createFormat(Handle wb)
{
    if (!book(wb))
        return 0;
    // The workbook is only checked, not remembered: the settings stand alone until wb_addFormat
    // registers them, and may be registered in more than one workbook.
    return registry().add(FormatSettings{});
}

// Takes a snapshot of the settings: later setter calls on fmt do not change the index already
// given, so call this again after a change. The answer is an XF index for cells, not a handle. An
// unknown fmt registers the default settings, which take an index of their own rather than
// kDefaultXf.
qint32 wb_addFormat(Handle wb, Handle fmt)
{
    Book *b = book(wb);
    if (!b)
        return FormatTable::kDefaultXf;
    const FormatSettings *f = format(fmt);
    static const FormatSettings plain;
    const qint32 ix = b->formats.registerFormat(f ? *f : plain);
    // A full table, after 3984 formats, does not stop the export: the cell falls back to the
    // default format and the first such error is kept.
    if (ix < 0) {
        if (b->error.isEmpty())
            b->error = QStringLiteral("The workbook needs more than %1 different cell formats.")
                           .arg(FormatTable::kMaxXf - FormatTable::kFirstUserXf);
        return FormatTable::kDefaultXf;
    }
    return ix;
}

// Looks from the gravest to the mildest: the book's own error, then the first sheet error, then
// the first clash of two values, which is a warning and does not make a save fail here. Empty
// means nothing to report.
QString wb_lastError(Handle wb)
{
    Book *b = book(wb);
    if (!b)
        return QStringLiteral("No such workbook.");
    if (!b->error.isEmpty())
        return b->error;
    for (const auto &s : b->sheets) {
        if (!s->error.isEmpty())
            return s->error;
    }
    for (const auto &s : b->sheets) {
        if (!s->clash.isEmpty())
            return s->clash;
    }
    return {};
}

// ---------------------------------------------------------------- formats

void fmt_setNumFormat(Handle f, const QString &v)
{
    if (auto *s = format(f))
        s->numFormat = v;
}
void fmt_setFontName(Handle f, const QString &v)
{
    // A blank name is ignored and leaves the font set before.
    if (auto *s = format(f); s && !v.trimmed().isEmpty())
        s->fontName = v.trimmed();
}
void fmt_setFontSize(Handle f, qint32 v)
{
    // Zero and negative sizes leave the old one; the upper limit of 409 is applied in
    // registerFormat.
    if (auto *s = format(f); s && v > 0)
        s->fontSize = v;
}
void fmt_setFontItalic(Handle f, qint32 v)
{
    if (auto *s = format(f))
        s->italic = v != 0;
}
void fmt_setFontUnderline(Handle f, qint32 v)
{
    if (auto *s = format(f))
        s->underline = v != 0;
}
void fmt_setFontWeight(Handle f, qint32 v)
{
    if (auto *s = format(f); s && v > 0)
        s->weight = v;
}
void fmt_setHAlign(Handle f, qint32 v)
{
    // An unknown code goes back to general alignment instead of keeping the earlier setting.
    if (auto *s = format(f))
        s->hAlign = v >= 0 && v <= 3 ? v : -1;
}
void fmt_setVAlign(Handle f, qint32 v)
{
    if (auto *s = format(f))
        s->vAlign = v >= 0 && v <= 2 ? v : 2;
}
// One word sets one direction and leaves the other alone, so "right" followed by "top" gives both.
// "center" is horizontal and "middle" vertical; an unknown word changes nothing.
void fmt_setTextAlign(Handle f, const QString &v)
{
    auto *s = format(f);
    if (!s)
        return;
    const QString w = v.trimmed().toLower();
    if (w == QLatin1String("left"))
        s->hAlign = 0;
    else if (w == QLatin1String("right"))
        s->hAlign = 1;
    else if (w == QLatin1String("center") || w == QLatin1String("centre"))
        s->hAlign = 2;
    else if (w == QLatin1String("justify") || w == QLatin1String("justified"))
        s->hAlign = 3;
    else if (w == QLatin1String("top"))
        s->vAlign = 0;
    else if (w == QLatin1String("middle") || w == QLatin1String("vcenter"))
        s->vAlign = 1;
    else if (w == QLatin1String("bottom"))
        s->vAlign = 2;
}
void fmt_setWrap(Handle f, qint32 v)
{
    if (auto *s = format(f))
        s->wrap = v != 0;
}
void fmt_setFgColor(Handle f, quint32 v)
{
    if (auto *s = format(f)) {
        // The raw value is kept and resolved only at registration. The separate flag is needed
        // because 0 is a real colour, black, and cannot stand for "not given".
        s->fgRaw = v;
        s->fgGiven = true;
    }
}
void fmt_setBgColor(Handle f, quint32 v)
{
    if (auto *s = format(f)) {
        s->bgRaw = v;
        s->bgGiven = true;
    }
}
void fmt_setBorderStyle(Handle f, qint32 v)
{
    // A style outside 0 to 13 means no border.
    if (auto *s = format(f))
        s->border = v >= 0 && v <= 13 ? v : 0;
}
void fmt_setFontFamily(Handle f, qint32 v)
{
    if (auto *s = format(f))
        s->family = v;
}
void fmt_setFontCharset(Handle f, qint32 v)
{
    if (auto *s = format(f))
        s->charset = v;
}
void fmt_setFontShadow(Handle f, qint32 v)
{
    if (auto *s = format(f))
        s->shadow = v != 0;
}
void fmt_setFontOutline(Handle f, qint32 v)
{
    if (auto *s = format(f))
        s->outline = v != 0;
}
void fmt_setRotation(Handle f, qint32 v)
{
    // Tenths of a degree, as a DataWindow font's escapement gives them.
    if (auto *s = format(f))
        s->rotation = v / 10;
}
void fmt_destroyFormat(Handle f)
{
    // The kind is checked so that a handle of a sheet or workbook cannot be removed through this
    // call.
    if (format(f))
        removeHandle(f);
}
void fmt_setLocked(Handle f, qint32 v)
{
    if (auto *s = format(f))
        s->locked = v != 0;
}

// ---------------------------------------------------------------- worksheets

namespace
{
// Goes through the stored book handle rather than a pointer, so the answer is null once the
// workbook is gone.
Book *bookOf(Handle ws)
{
    auto *p = registry().get<SheetRef>(ws);
    return p ? book(p->book) : nullptr;
}
} // namespace

qint32 ws_addCellDouble(Handle ws, double value, qint32 x1, qint32 x2, qint32 y1, qint32 y2, qint32 fmt,
                        qint32 unit)
{
    Sheet *s = sheet(ws);
    return s ? s->store.addNumber(value, x1, x2, y1, y2, fmt, unit) : 0;
}

qint32 ws_addCellString(Handle ws, const QString &value, qint32 x1, qint32 x2, qint32 y1, qint32 y2,
                        qint32 fmt, qint32 unit)
{
    return ws_addCellText(ws, QStringView(value), x1, x2, y1, y2, fmt, unit);
}

qint32 ws_addCellText(Handle ws, QStringView value, qint32 x1, qint32 x2, qint32 y1, qint32 y2, qint32 fmt,
                      qint32 unit)
{
    Sheet *s = sheet(ws);
    // Text over kMaxTextLength is cut here, at the entry to a sheet; add_cell_string passes its
    // text on uncut.
    return s ? s->store.addText(leftWhole(value, kMaxTextLength), x1, x2, y1, y2, fmt, unit) : 0;
}

qint32 ws_addHBreak(Handle ws, qint32 y, qint32 unit)
{
    Sheet *s = sheet(ws);
    return s ? s->store.addHBreak(y, unit) : 0;
}

qint32 ws_updateX(Handle ws)
{
    Sheet *s = sheet(ws);
    return s ? s->store.updateColumns() : 0;
}

qint32 ws_updateY(Handle ws)
{
    Sheet *s = sheet(ws);
    return s ? s->store.updateRows() : 0;
}

void ws_beginBand(Handle ws)
{
    if (Sheet *s = sheet(ws))
        s->store.beginBand();
}

qint32 ws_endBand(Handle ws, qint32 units)
{
    Sheet *s = sheet(ws);
    return s ? s->store.endBand(units) : 0;
}

void ws_setPrintGridLines(Handle ws, bool v)
{
    if (Sheet *s = sheet(ws))
        s->printGrid = v;
}

void ws_setScreenGridLines(Handle ws, bool v)
{
    if (Sheet *s = sheet(ws))
        s->screenGrid = v;
}

void ws_setAlign(Handle ws, double x, double y)
{
    if (Sheet *s = sheet(ws))
        s->store.setAlign(x, y);
}

void ws_setUnitXCoef(Handle ws, qint32 unit, double coef)
{
    if (Sheet *s = sheet(ws))
        s->store.setUnitXCoef(unit, coef);
}

void ws_setUnitYCoef(Handle ws, qint32 unit, double coef)
{
    if (Sheet *s = sheet(ws))
        s->store.setUnitYCoef(unit, coef);
}

qint32 ws_getCellCount(Handle ws)
{
    Sheet *s = sheet(ws);
    return s ? s->store.cellCount() : 0;
}

// Asking has an effect: when the rows do not fit, roomForRows records an error on the sheet, and
// from then on every such question answers 0 and ws_writeCells answers -1.
qint32 ws_hasRoomForRows(Handle ws, qint64 rows)
{
    Sheet *s = sheet(ws);
    return s && s->roomForRows(rows) ? 1 : 0;
}

// Needs the book as well as the sheet, since the formats that cell indexes refer to belong to the
// book. Answers the number of cells handled, or -1 on an error; cells placed before the error stay
// on the grid.
qint32 ws_writeCells(Handle ws, qint32 begin, qint32 end, qint32 millisecs, bool merge)
{
    Q_UNUSED(millisecs); // the writing is not paced
    Sheet *s = sheet(ws);
    Book *b = bookOf(ws);
    if (!s || !b)
        return -1;
    return s->writeCells(begin, end, merge, b->formats);
}

void ws_setColWidth(Handle ws, qint32 col, double width)
{
    Sheet *s = sheet(ws);
    // A width set here wins over the one laid out from the cells. NaN, infinite and negative
    // values are ignored, and 300 is stored as 255.
    if (s && col >= 0 && col < kMaxCols && std::isfinite(width) && width >= 0)
        s->colWidths.insert(col, std::min(width, 255.0));
}

void ws_setRowHeight(Handle ws, qint32 row, double height)
{
    Sheet *s = sheet(ws);
    if (s && row >= 0 && row < kMaxRows && std::isfinite(height) && height >= 0)
        s->rowHeights.insert(row, std::min(height, 409.5));
}

void ws_setOrientation(Handle ws, qint32 orientation)
{
    Sheet *s = sheet(ws);
    if (s && (orientation == 0 || orientation == 1))
        s->orientation = orientation;
}

void ws_setHeader(Handle ws, const QString &value, double height)
{
    if (Sheet *s = sheet(ws)) {
        s->header = leftWhole(value, 255);
        // The text is replaced in any case, but an unusable height leaves the margin as it was.
        if (std::isfinite(height) && height >= 0)
            s->headerMargin = height;
    }
}

void ws_setFooter(Handle ws, const QString &value, double height)
{
    if (Sheet *s = sheet(ws)) {
        s->footer = leftWhole(value, 255);
        if (std::isfinite(height) && height >= 0)
            s->footerMargin = height;
    }
}

namespace
{
// The member pointer picks the margin, so the four setters share one test for finite, non-negative
// values.
void setMargin(Handle ws, double Sheet::*field, double value)
{
    Sheet *s = sheet(ws);
    if (s && std::isfinite(value) && value >= 0)
        s->*field = value;
}
} // namespace

void ws_setMarginLeft(Handle ws, double v)
{
    setMargin(ws, &Sheet::marginLeft, v);
}
void ws_setMarginRight(Handle ws, double v)
{
    setMargin(ws, &Sheet::marginRight, v);
}
void ws_setMarginTop(Handle ws, double v)
{
    setMargin(ws, &Sheet::marginTop, v);
}
void ws_setMarginBottom(Handle ws, double v)
{
    setMargin(ws, &Sheet::marginBottom, v);
}

void ws_fillBandBackground(Handle ws, Handle bb, qint32 fmt, qint32 unit)
{
    Sheet *s = sheet(ws);
    auto *band = registry().get<BandBackground>(bb);
    if (!s || !band)
        return;
    // The gaps between the band's objects become empty cells that carry only a format. The last
    // argument marks them as background, which lets Sheet::place give way to any cell already
    // there and lets a later value take their position.
    for (const Rect &r : band->emptyAreas())
        s->store.addText(QString(), r.x1, r.x2, r.y1, r.y2, fmt, unit, true);
}

bool ws_hasImagesSupport(Handle)
{
    return false;
}

// The buffer holds whole BIFF records, each with its 4-byte head. Sheet::appendRecords splits long
// ones, so 10000 bytes of data go out as 8224 and 1776, and drops a record cut short at the end.
void ws_excel97_appendData(Handle ws, const QByteArray &buf, qint32 len)
{
    if (Sheet *s = sheet(ws))
        Sheet::appendRecords(s->tailRecords, buf, len);
}

void ws_excel97_appendHeaderData(Handle ws, const QByteArray &buf, qint32 len)
{
    if (Sheet *s = sheet(ws))
        Sheet::appendRecords(s->setupRecords, buf, len);
}

// Pixels at 96 per inch: the default 12.75 points give 17. A known sheet answers at least 1, so 0
// means an unknown handle.
quint32 ws_excel97_getRowHeight(Handle ws, qint32 row)
{
    Sheet *s = sheet(ws);
    return s ? s->rowPixels(row) : 0;
}

quint32 ws_excel97_getColWidth(Handle ws, qint32 col)
{
    Sheet *s = sheet(ws);
    return s ? s->columnPixels(col) : 0;
}

// ---------------------------------------------------------------- cell store

Handle create_cell_storage()
{
    return registry().add(std::make_unique<FreeStore>());
}

void free_cell_storage(Handle storage)
{
    if (freeStore(storage))
        removeHandle(storage);
}

qint32 add_cell_double(Handle storage, double value, qint32 x1, qint32 x2, qint32 y1, qint32 y2, qint32 fmt,
                       qint32 unit)
{
    CellStore *s = freeStore(storage);
    return s ? s->addNumber(value, x1, x2, y1, y2, fmt, unit) : 0;
}

qint32 add_cell_string(Handle storage, const QString &value, qint32 x1, qint32 x2, qint32 y1, qint32 y2,
                       qint32 fmt, qint32 unit)
{
    CellStore *s = freeStore(storage);
    return s ? s->addText(value, x1, x2, y1, y2, fmt, unit) : 0;
}

qint32 add_h_break(Handle storage, qint32 y, qint32 unit)
{
    CellStore *s = freeStore(storage);
    return s ? s->addHBreak(y, unit) : 0;
}

namespace
{
// Common entry of the cell getters: checks the handle and the index, then lays out the columns if
// they are stale, since the column numbers would otherwise be out of date. Rows are not laid out
// here. `out` is set only on success.
const Cell *storedCell(Handle storage, qint32 ix, CellStore **out)
{
    CellStore *s = freeStore(storage);
    if (!s || ix < 0 || ix >= s->cellCount())
        return nullptr;
    if (s->columnsStale())
        s->updateColumns();
    *out = s;
    return &s->cell(ix);
}

void fillCoord(const CellStore &s, const Cell &c, CellCoord &coord)
{
    const GridRect g = s.gridRect(c);
    // The ends are exclusive, as in the grid: a cell in column 3 alone gives x1 = 3 and x2 = 4.
    coord.x1 = g.c1;
    coord.x2 = g.c2;
    if (c.r1 < 0) { // rows not laid out yet
        coord.y1 = coord.y2 = -1;
    } else {
        coord.y1 = g.r1;
        coord.y2 = g.r2;
    }
}
} // namespace

qint32 get_cell_info(Handle storage, qint32 ix, CellInfo &info)
{
    CellStore *s = nullptr;
    const Cell *c = storedCell(storage, ix, &s);
    if (!c)
        return -1;
    switch (c->kind) {
    case CellKind::Number:
        info.valuetype = CellDouble;
        info.valuesize = 8;
        break;
    case CellKind::Text:
        info.valuetype = CellString;
        info.valuesize = qint32(s->pool().at(c->str).size());
        break;
    case CellKind::Blank:
        // Told as a string to match get_cell_string, which accepts blank cells and gives an empty
        // text.
        info.valuetype = CellString; // an empty text
        info.valuesize = 0;
        break;
    case CellKind::HBreak:
        info.valuetype = CellHBreak;
        // A break has no value, so this field carries its row instead; it is negative while the
        // rows are not laid out.
        info.valuesize = c->r1;
        break;
    }
    return 1;
}

qint32 get_cell_double(Handle storage, qint32 ix, double &value, qint32 &fmt, CellCoord &coord)
{
    CellStore *s = nullptr;
    const Cell *c = storedCell(storage, ix, &s);
    // Asking for the wrong kind fails with -1 and leaves the caller's variables untouched;
    // get_cell_info tells beforehand which getter fits.
    if (!c || c->kind != CellKind::Number)
        return -1;
    value = c->num;
    fmt = c->format;
    fillCoord(*s, *c, coord);
    return 1;
}

qint32 get_cell_string(Handle storage, qint32 ix, QString &value, qint32 &fmt, CellCoord &coord)
{
    CellStore *s = nullptr;
    const Cell *c = storedCell(storage, ix, &s);
    if (!c || (c->kind != CellKind::Text && c->kind != CellKind::Blank))
        return -1;
    value = c->kind == CellKind::Text ? s->pool().at(c->str).toString() : QString();
    fmt = c->format;
    fillCoord(*s, *c, coord);
    return 1;
}

qint32 get_cell_count(Handle storage)
{
    CellStore *s = freeStore(storage);
    return s ? s->cellCount() : 0;
}

// maxcol is inclusive: five columns give 4, and an empty store or an unknown handle gives -1, so a
// loop from basecol to maxcol does not run.
void get_x_info(Handle storage, qint32 &basecol, qint32 &maxcol)
{
    basecol = 0;
    maxcol = -1;
    if (CellStore *s = freeStore(storage)) {
        if (s->columnsStale())
            s->updateColumns();
        maxcol = s->columnCount() - 1;
    }
}

void get_y_info(Handle storage, qint32 &baserow, qint32 &maxrow)
{
    baserow = 0;
    maxrow = -1;
    if (CellStore *s = freeStore(storage)) {
        baserow = s->stripFirstRow();
        maxrow = s->stripLastRow();
    }
}

double get_row_height(Handle storage, qint32 row)
{
    CellStore *s = freeStore(storage);
    return s ? s->rowHeight(row) : 0;
}

double get_col_width(Handle storage, qint32 col)
{
    CellStore *s = freeStore(storage);
    return s ? s->columnWidth(col) : 0;
}

void prepare_x(Handle storage)
{
    if (CellStore *s = freeStore(storage))
        s->updateColumns();
}

void prepare_y(Handle storage)
{
    if (CellStore *s = freeStore(storage))
        s->prepareRows();
}

// Lays out the columns only when they are stale and answers their count, while prepare_x does the
// layout each time and answers nothing.
qint32 update_x(Handle storage)
{
    CellStore *s = freeStore(storage);
    if (!s)
        return 0;
    if (s->columnsStale())
        s->updateColumns();
    return s->columnCount();
}

qint32 update_y(Handle storage)
{
    CellStore *s = freeStore(storage);
    return s ? s->updateRows() : 0;
}

void begin_band(Handle storage)
{
    if (CellStore *s = freeStore(storage))
        s->beginBand();
}

qint32 end_band(Handle storage, qint32 units)
{
    CellStore *s = freeStore(storage);
    return s ? s->endBand(units) : 0;
}

void set_align(Handle storage, double x, double y)
{
    if (CellStore *s = freeStore(storage))
        s->setAlign(x, y);
}

void set_unit_x_coef(Handle storage, qint32 unit, double coef)
{
    if (CellStore *s = freeStore(storage))
        s->setUnitXCoef(unit, coef);
}

void set_unit_y_coef(Handle storage, qint32 unit, double coef)
{
    if (CellStore *s = freeStore(storage))
        s->setUnitYCoef(unit, coef);
}

// ---------------------------------------------------------------- band helpers

Handle g_createOverlappedObjects()
{
    return registry().add(OverlapStore{});
}

qint32 oo_addObject(Handle inst, Rect &c)
{
    auto *o = registry().get<OverlapStore>(inst);
    return o ? o->add(c) : -1;
}

void oo_destroy(Handle inst)
{
    if (registry().get<OverlapStore>(inst))
        removeHandle(inst);
}

Handle g_createBandBackground()
{
    return registry().add(BandBackground{});
}

// Prepares the same object that bb_addObject fills and ws_fillBandBackground reads, so all three
// must be given one handle.
void bb_init(Handle inst, const Rect &initmin, const Rect &initmax)
{
    if (auto *b = registry().get<BandBackground>(inst))
        b->init(initmin, initmax);
}

void bb_clear(Handle inst)
{
    if (auto *b = registry().get<BandBackground>(inst))
        b->clear();
}

void bb_addObject(Handle bandinst, Handle wsinst, qint32 x1, qint32 x2, qint32 y1, qint32 y2)
{
    Q_UNUSED(wsinst); // the rectangles are the band's; the sheet comes with the fill
    if (auto *b = registry().get<BandBackground>(bandinst))
        b->addObject(x1, x2, y1, y2);
}

// The cells a fill has already added belong to the sheet's store and are not touched by this.
void bb_destroy(Handle inst)
{
    if (registry().get<BandBackground>(inst))
        removeHandle(inst);
}

} // namespace wbl
