// The workbook stream of an Excel 97 file: the globals (fonts, number formats, cell
// formats, palette, sheet list, shared strings) followed by one substream per sheet.

#include "platform/workbook/BiffBuffer.h"
#include "platform/workbook/Book.h"

#include <QDataStream>
#include <QHash>
#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace wbl::detail
{

namespace
{

// Record types.
enum : quint16 {
    rEof = 0x000A,
    rCalcCount = 0x000C,
    rCalcMode = 0x000D,
    rPrecision = 0x000E,
    rRefMode = 0x000F,
    rDelta = 0x0010,
    rIteration = 0x0011,
    rProtect = 0x0012,
    rPassword = 0x0013,
    rHeader = 0x0014,
    rWindowProtect = 0x0019,
    rFooter = 0x0015,
    rHPageBreaks = 0x001B,
    rDateMode = 0x0022,
    rLeftMargin = 0x0026,
    rRightMargin = 0x0027,
    rTopMargin = 0x0028,
    rBottomMargin = 0x0029,
    rPrintHeaders = 0x002A,
    rPrintGridLines = 0x002B,
    rFont = 0x0031,
    rContinue = 0x003C,
    rWindow1 = 0x003D,
    rBackup = 0x0040,
    rCodePage = 0x0042,
    rDefColWidth = 0x0055,
    rWriteAccess = 0x005C,
    rSaveRecalc = 0x005F,
    rColInfo = 0x007D,
    rGuts = 0x0080,
    rWsBool = 0x0081,
    rGridSet = 0x0082,
    rHCenter = 0x0083,
    rVCenter = 0x0084,
    rBoundSheet = 0x0085,
    rCountry = 0x008C,
    rHideObj = 0x008D,
    rPalette = 0x0092,
    rSetup = 0x00A1,
    rMms = 0x00C1,
    rMulBlank = 0x00BE,
    rDbCell = 0x00D7,
    rBookBool = 0x00DA,
    rXf = 0x00E0,
    rInterfaceHdr = 0x00E1,
    rInterfaceEnd = 0x00E2,
    rMergedCells = 0x00E5,
    rSst = 0x00FC,
    rLabelSst = 0x00FD,
    rExtSst = 0x00FF,
    rTabId = 0x013D,
    rUsesElfs = 0x0160,
    rDsf = 0x0161,
    rProt4Rev = 0x01AF,
    rRefreshAll = 0x01B7,
    rProt4RevPass = 0x01BC,
    rDimensions = 0x0200,
    rBlank = 0x0201,
    rNumber = 0x0203,
    rRk = 0x027E,
    rMulRk = 0x00BD,
    rRow = 0x0208,
    rIndex = 0x020B,
    rDefaultRowHeight = 0x0225,
    rWindow2 = 0x023E,
    rStyle = 0x0293,
    rFormat = 0x041E,
    rBof = 0x0809,
};

constexpr quint16 kAutoColour = 0x7FFF;
constexpr int kFirstCustomNumFormat = 164;
// Excel 97 keeps about 500 fonts per workbook; index 4 does not exist.
constexpr int kMaxFonts = 500;

QByteArray fontKeyBytes(const FontKey &f)
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << f.name << f.size << f.italic << f.underline << f.shadow << f.outline << f.weight << f.family
        << f.charset << f.colour.set << f.colour.rgb;
    return key;
}

quint8 alignmentByte(const XfEntry &e)
{
    quint8 h = 0;
    switch (e.hAlign) {
    case 0:
        h = 1;
        break; // left
    case 1:
        h = 3;
        break; // right
    case 2:
        h = 2;
        break; // centre
    case 3:
        h = 5;
        break; // justify
    default:
        h = 0;
        break; // general
    }
    const quint8 v = quint8(std::clamp(e.vAlign, 0, 2));
    return quint8(h | (e.wrap ? 0x08 : 0) | (v << 4));
}

quint8 rotationByte(qint32 degrees)
{
    qint32 d = degrees % 360;
    if (d > 180)
        d -= 360;
    if (d <= -180)
        d += 360;
    d = std::clamp(d, -90, 90); // the format turns text by at most a quarter either way
    return quint8(d >= 0 ? d : 90 - d);
}

struct Globals {
    std::vector<FontKey> fonts;          // user fonts, record order after the four defaults
    QHash<QByteArray, qint32> fontIndex; // key → font index in XF
    QHash<QString, qint32> numFormats;   // custom format text → id
    std::vector<QString> numFormatOrder;
    Palette palette;
};

void bof(BiffBuffer &b, quint16 kind)
{
    b.begin(rBof);
    b.u16(0x0600);
    b.u16(kind);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(6);
    b.end();
}

void simple16(BiffBuffer &b, quint16 type, quint16 v)
{
    b.begin(type);
    b.u16(v);
    b.end();
}

void writeFont(BiffBuffer &b, const FontKey &f, const Palette &palette)
{
    b.begin(rFont);
    b.u16(quint16(f.size * 20));
    quint16 grbit = 0;
    if (f.italic)
        grbit |= 0x02;
    if (f.outline)
        grbit |= 0x10;
    if (f.shadow)
        grbit |= 0x20;
    b.u16(grbit);
    b.u16(f.colour.set ? quint16(palette.indexOf(f.colour.rgb)) : kAutoColour);
    b.u16(quint16(f.weight));
    b.u16(0);
    b.u8(f.underline ? 1 : 0);
    b.u8(quint8(f.family));
    b.u8(quint8(f.charset));
    b.u8(0);
    b.shortString(leftWhole(f.name, 31));
    b.end();
}

void writeStyleXf(BiffBuffer &b, bool normal)
{
    b.begin(rXf);
    b.u16(0);      // font
    b.u16(0);      // number format
    b.u16(0xFFF5); // locked, style, no parent
    b.u8(0x20);    // bottom
    b.u8(0);
    b.u8(0);
    b.u8(normal ? 0x00 : 0xF4);
    b.u32(0);
    b.u32(0);
    b.u16(0x20C0); // automatic pattern colours
    b.end();
}

void writeCellXf(BiffBuffer &b, quint16 font, quint16 numFormat, const XfEntry *e, const Palette &palette)
{
    b.begin(rXf);
    b.u16(font);
    b.u16(numFormat);
    b.u16(!e || e->locked ? 0x0001 : 0x0000); // parent: the Normal style
    b.u8(e ? alignmentByte(*e) : 0x20);
    b.u8(e ? rotationByte(e->rotation) : 0);
    b.u8(0);
    b.u8(0xFC);
    quint32 border1 = 0, border2 = 0;
    const quint32 style = e && e->border > 0 && e->border <= 13 ? quint32(e->border) : 0;
    if (style) {
        const quint32 auto_ = 64;
        border1 = style | (style << 4) | (style << 8) | (style << 12) | (auto_ << 16) | (auto_ << 23);
        border2 = auto_ | (auto_ << 7);
    }
    quint16 pattern = 0x20C0;
    if (e && e->fill.set) {
        border2 |= quint32(1) << 26; // solid fill
        pattern = quint16(palette.indexOf(e->fill.rgb) | (64 << 7));
    }
    b.u32(border1);
    b.u32(border2);
    b.u16(pattern);
    b.end();
}

// Shared strings with continuation records and the index of every eighth string.
void writeSst(BiffBuffer &b, const StringPool &pool, quint32 totalRefs)
{
    const qint32 n = pool.size();
    const qint32 perBucket = std::max(8, n / 128 + 1);
    struct Bucket {
        quint32 pos;
        quint16 offset;
    };
    std::vector<Bucket> buckets;
    b.begin(rSst);
    b.u32(totalRefs);
    b.u32(quint32(n));
    auto room = [&b]() { return int(BiffBuffer::kMaxRecordData - (b.size() - b.recordStart() - 4)); };
    for (qint32 i = 0; i < n; ++i) {
        const QStringView s = leftWhole(pool.at(i), kMaxTextLength);
        const bool wide = BiffBuffer::needsWide(s);
        const int charSize = wide ? 2 : 1;
        // A string's header and its first character share one record.
        const qsizetype first = s.isEmpty() ? 0 : (wholeCharacters(s, 1) == 0 ? 2 : 1);
        if (room() < 3 + charSize * first) {
            b.end();
            b.begin(rContinue);
        }
        if (i % perBucket == 0)
            buckets.push_back({quint32(b.size()), quint16(b.size() - b.recordStart())});
        b.u16(quint16(s.size()));
        b.u8(wide ? 1 : 0);
        qsizetype done = 0;
        while (done < s.size()) {
            // A record ends between two characters, never inside a surrogate pair.
            const qsizetype take = wholeCharacters(s.mid(done), room() / charSize);
            if (take <= 0) {
                b.end();
                b.begin(rContinue);
                b.u8(wide ? 1 : 0); // the rest of the string starts with its option byte
                continue;
            }
            b.chars(s.mid(done, take), wide);
            done += take;
        }
    }
    b.end();
    b.begin(rExtSst);
    b.u16(quint16(perBucket));
    for (const Bucket &k : buckets) {
        b.u32(k.pos);
        b.u16(k.offset);
        b.u16(0);
    }
    b.end();
}

// Positions to patch once the sheets' offsets are known.
struct SheetPatch {
    qint64 boundSheetPos;
};

// The compact form of a number, when it holds the value exactly: a 30-bit integer, a
// 30-bit integer of hundredths, or a double whose low 34 bits are 0.
bool toRk(double v, quint32 &rk)
{
    if (std::nearbyint(v) == v && v >= -536870912.0 && v < 536870912.0) {
        rk = (quint32(qint32(v)) << 2) | 2;
        return true;
    }
    const double h = v * 100.0;
    if (std::nearbyint(h) == h && h >= -536870912.0 && h < 536870912.0 && double(qint32(h)) / 100.0 == v) {
        rk = (quint32(qint32(h)) << 2) | 3;
        return true;
    }
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    if ((bits & 0x3FFFFFFFFull) == 0) {
        rk = quint32(bits >> 32);
        return true;
    }
    return false;
}

void writeCellsOfRow(BiffBuffer &b, qint32 row, const GridRow &entries, quint32 &sstRefs)
{
    size_t i = 0;
    while (i < entries.size()) {
        const GridEntry &e = entries[i];
        if (e.kind == CellKind::Blank) {
            // Runs of adjacent empty cells go in one record.
            size_t j = i + 1;
            while (j < entries.size() && entries[j].kind == CellKind::Blank &&
                   entries[j].col == entries[j - 1].col + 1 && j - i < 255)
                ++j;
            if (j - i == 1) {
                b.begin(rBlank);
                b.u16(quint16(row));
                b.u16(e.col);
                b.u16(quint16(e.xf));
                b.end();
            } else {
                b.begin(rMulBlank);
                b.u16(quint16(row));
                b.u16(e.col);
                for (size_t k = i; k < j; ++k)
                    b.u16(quint16(entries[k].xf));
                b.u16(entries[j - 1].col);
                b.end();
            }
            i = j;
            continue;
        }
        quint32 rk = 0;
        if (e.kind == CellKind::Number && toRk(e.num, rk)) {
            // Adjacent numbers that all have the compact form share one record.
            size_t j = i + 1;
            quint32 rks[256];
            rks[0] = rk;
            while (j < entries.size() && j - i < 255 && entries[j].kind == CellKind::Number &&
                   entries[j].col == entries[j - 1].col + 1 && toRk(entries[j].num, rks[j - i]))
                ++j;
            if (j - i == 1) {
                char rec[14];
                qToLittleEndian<quint16>(rRk, rec);
                qToLittleEndian<quint16>(10, rec + 2);
                qToLittleEndian<quint16>(quint16(row), rec + 4);
                qToLittleEndian<quint16>(e.col, rec + 6);
                qToLittleEndian<quint16>(quint16(e.xf), rec + 8);
                qToLittleEndian<quint32>(rk, rec + 10);
                b.data.append(rec, 14);
            } else {
                b.begin(rMulRk);
                b.u16(quint16(row));
                b.u16(e.col);
                for (size_t k = i; k < j; ++k) {
                    b.u16(quint16(entries[k].xf));
                    b.u32(rks[k - i]);
                }
                b.u16(entries[j - 1].col);
                b.end();
            }
            i = j;
            continue;
        }
        if (e.kind == CellKind::Number) {
            char rec[22];
            qToLittleEndian<quint16>(rNumber, rec);
            qToLittleEndian<quint16>(14, rec + 2);
            qToLittleEndian<quint16>(quint16(row), rec + 4);
            qToLittleEndian<quint16>(e.col, rec + 6);
            qToLittleEndian<quint16>(quint16(e.xf), rec + 8);
            quint64 bits;
            std::memcpy(&bits, &e.num, 8);
            qToLittleEndian<quint64>(bits, rec + 10);
            b.data.append(rec, 18);
        } else if (e.kind == CellKind::Text) {
            char rec[14];
            qToLittleEndian<quint16>(rLabelSst, rec);
            qToLittleEndian<quint16>(10, rec + 2);
            qToLittleEndian<quint16>(quint16(row), rec + 4);
            qToLittleEndian<quint16>(e.col, rec + 6);
            qToLittleEndian<quint16>(quint16(e.xf), rec + 8);
            qToLittleEndian<quint32>(quint32(e.sst), rec + 10);
            b.data.append(rec, 14);
            ++sstRefs;
        }
        ++i;
    }
}

ByteBuffer buildSheet(Sheet &sheet, quint32 base, bool first, quint32 &sstRefs)
{
    BiffBuffer b;
    qint64 cellsEstimate = 0;
    for (const auto &r : sheet.rows)
        cellsEstimate += qint64(r.size());
    b.data.reserve(size_t(cellsEstimate * 18 + qint64(std::max<size_t>(sheet.rows.size(), 1)) * 24 +
                          qint64(sheet.merges.size()) * 8 + sheet.tailRecords.size() +
                          sheet.setupRecords.size() + 65536));

    // Rows: every row of the grid, and rows that hold cells or sizes.
    qint32 rowCount = std::max<qint32>(sheet.store.rowCount(), qint32(sheet.rows.size()));
    if (!sheet.rowHeights.isEmpty())
        rowCount = std::max(rowCount, sheet.rowHeights.lastKey() + 1);
    rowCount = std::min(rowCount, kMaxRows);
    qint32 colMin = kMaxCols, colMax = -1;
    for (const auto &r : sheet.rows) {
        if (!r.empty()) {
            colMin = std::min(colMin, qint32(r.front().col));
            colMax = std::max(colMax, qint32(r.back().col));
        }
    }
    const qint32 blocks = (rowCount + 31) / 32;

    bof(b, 0x0010);
    const qint64 indexPos = b.size();
    b.begin(rIndex);
    b.u32(0);
    b.u32(0);
    b.u32(quint32(rowCount));
    b.u32(0); // position of DEFCOLWIDTH, patched
    for (qint32 i = 0; i < blocks; ++i)
        b.u32(0);
    b.end();
    simple16(b, rCalcMode, 1);
    simple16(b, rCalcCount, 100);
    simple16(b, rRefMode, 1);
    simple16(b, rIteration, 0);
    b.begin(rDelta);
    b.f64(0.001);
    b.end();
    simple16(b, rSaveRecalc, 1);
    simple16(b, rPrintHeaders, 0);
    simple16(b, rPrintGridLines, sheet.printGrid ? 1 : 0);
    simple16(b, rGridSet, 1);
    b.begin(rGuts);
    b.zeros(8);
    b.end();
    b.begin(rDefaultRowHeight);
    b.u16(0);
    b.u16(255);
    b.end();
    simple16(b, rWsBool, 0x04C1);

    std::vector<qint32> breaks = sheet.breaks;
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    if (breaks.size() > 1026)
        breaks.resize(1026); // as many as one record holds
    if (!breaks.empty()) {
        b.begin(rHPageBreaks);
        b.u16(quint16(breaks.size()));
        for (qint32 r : breaks) {
            b.u16(quint16(r));
            b.u16(0);
            b.u16(255);
        }
        b.end();
    }
    b.begin(rHeader);
    if (!sheet.header.isEmpty())
        b.longString(leftWhole(sheet.header, 255));
    b.end();
    b.begin(rFooter);
    if (!sheet.footer.isEmpty())
        b.longString(leftWhole(sheet.footer, 255));
    b.end();
    simple16(b, rHCenter, 0);
    simple16(b, rVCenter, 0);
    const std::pair<quint16, double> margins[] = {{rLeftMargin, sheet.marginLeft},
                                                  {rRightMargin, sheet.marginRight},
                                                  {rTopMargin, sheet.marginTop},
                                                  {rBottomMargin, sheet.marginBottom}};
    for (const auto &[type, value] : margins) {
        b.begin(type);
        b.f64(value);
        b.end();
    }
    b.begin(rSetup);
    b.u16(9);                                        // A4
    b.u16(100);                                      // scale
    b.u16(1);                                        // first page number
    b.u16(1);                                        // fit to one page across
    b.u16(1);                                        // and down
    b.u16(sheet.orientation == 0 ? 0x0000 : 0x0002); // portrait bit
    b.u16(600);
    b.u16(600);
    b.f64(sheet.headerMargin);
    b.f64(sheet.footerMargin);
    b.u16(1);
    b.end();
    b.bytes(sheet.setupRecords);

    const qint64 defColWidthPos = b.size();
    simple16(b, rDefColWidth, 8);
    // Column widths: those of the grid and the explicit ones.
    qint32 colCount = sheet.store.columnCount();
    if (!sheet.colWidths.isEmpty())
        colCount = std::max(colCount, sheet.colWidths.lastKey() + 1);
    colCount = std::min(colCount, kMaxCols);
    qint32 c = 0;
    while (c < colCount) {
        const quint16 w = quint16(std::clamp(std::lround(sheet.columnWidth(c) * 256.0), 0L, 65535L));
        qint32 last = c;
        while (last + 1 < colCount &&
               quint16(std::clamp(std::lround(sheet.columnWidth(last + 1) * 256.0), 0L, 65535L)) == w)
            ++last;
        b.begin(rColInfo);
        b.u16(quint16(c));
        b.u16(quint16(last));
        b.u16(w);
        b.u16(15);
        b.u16(0x0002); // set by the writer, not the default
        b.u16(0);
        b.end();
        c = last + 1;
    }
    b.begin(rDimensions);
    b.u32(0);
    b.u32(quint32(rowCount));
    b.u16(colMax >= 0 ? quint16(colMin) : 0);
    b.u16(colMax >= 0 ? quint16(colMax + 1) : 0);
    b.u16(0);
    b.end();

    std::vector<quint32> dbcells;
    const GridRow noEntries{ArenaAllocator<GridEntry>(&sheet.arena)};
    for (qint32 blk = 0; blk < blocks; ++blk) {
        const qint32 r0 = blk * 32;
        const qint32 r1 = std::min(rowCount, r0 + 32);
        const qint64 firstRowPos = b.size();
        for (qint32 r = r0; r < r1; ++r) {
            const auto &entries = size_t(r) < sheet.rows.size() ? sheet.rows[size_t(r)] : noEntries;
            const quint16 twips = quint16(std::clamp(std::lround(sheet.rowHeight(r) * 20.0), 1L, 8190L));
            b.begin(rRow);
            b.u16(quint16(r));
            b.u16(entries.empty() ? 0 : entries.front().col);
            b.u16(entries.empty() ? 0 : quint16(entries.back().col + 1));
            b.u16(twips);
            b.u16(0);
            b.u16(0);
            b.u32(0x000F0140); // custom height, default cell format 15
            b.end();
        }
        std::vector<qint64> rowStarts;
        for (qint32 r = r0; r < r1; ++r) {
            rowStarts.push_back(b.size());
            const auto &entries = size_t(r) < sheet.rows.size() ? sheet.rows[size_t(r)] : noEntries;
            writeCellsOfRow(b, r, entries, sstRefs);
        }
        const qint64 dbPos = b.size();
        dbcells.push_back(quint32(base + dbPos));
        b.begin(rDbCell);
        b.u32(quint32(dbPos - firstRowPos));
        qint64 prev = firstRowPos + 20; // the first offset counts from the second ROW record
        for (qint64 start : rowStarts) {
            b.u16(quint16(std::clamp<qint64>(start - prev, 0, 65535)));
            prev = start;
        }
        b.end();
    }
    b.bytes(sheet.tailRecords);

    b.begin(rWindow2);
    quint16 grbit =
        0x0004 | 0x0010 | 0x0020 | 0x0080 | 0x0400; // headers, zeros, default colours, outline, paged
    if (sheet.screenGrid)
        grbit |= 0x0002;
    if (first)
        grbit |= 0x0200;
    b.u16(grbit);
    b.u16(0);
    b.u16(0);
    b.u32(64);
    b.u16(0);
    b.u16(0);
    b.u32(0);
    b.end();
    for (size_t i = 0; i < sheet.merges.size(); i += 1026) {
        const size_t n = std::min<size_t>(1026, sheet.merges.size() - i);
        b.begin(rMergedCells);
        b.u16(quint16(n));
        for (size_t k = i; k < i + n; ++k) {
            const MergeRange &m = sheet.merges[k];
            b.u16(quint16(m.r1));
            b.u16(quint16(m.r2));
            b.u16(quint16(m.c1));
            b.u16(quint16(m.c2));
        }
        b.end();
    }
    b.begin(rEof);
    b.end();

    // INDEX: rows, DEFCOLWIDTH and the DBCELL positions.
    b.patch32(indexPos + 4 + 4, 0);
    b.patch32(indexPos + 4 + 8, quint32(rowCount));
    b.patch32(indexPos + 4 + 12, quint32(base + defColWidthPos));
    for (qint32 i = 0; i < blocks; ++i)
        b.patch32(indexPos + 4 + 16 + 4 * i, dbcells[size_t(i)]);
    return std::move(b.data);
}

} // namespace

std::vector<ByteBuffer> Book::buildStream(QString &err)
{
    err.clear();
    if (!error.isEmpty()) {
        err = error;
        return {};
    }
    if (sheets.empty()) {
        err = QStringLiteral("The workbook has no sheet.");
        return {};
    }
    for (auto &s : sheets) {
        s->finishLayout();
        if (!s->error.isEmpty()) {
            err = s->error;
            return {};
        }
    }

    Globals g;
    const auto &entries = formats.entries();
    std::vector<quint32> usedColours;
    QHash<quint32, bool> seenColour;
    auto useColour = [&](const Colour &c) {
        if (c.set && !seenColour.contains(c.rgb)) {
            seenColour.insert(c.rgb, true);
            usedColours.push_back(c.rgb);
        }
    };
    std::vector<qint32> xfFont(entries.size());
    std::vector<qint32> xfNumFormat(entries.size());
    FontKey defaultFont;
    defaultFont.name = QStringLiteral("Arial");
    g.fontIndex.insert(fontKeyBytes(defaultFont), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const XfEntry &e = entries[i];
        useColour(e.font.colour);
        useColour(e.fill);
        const QByteArray key = fontKeyBytes(e.font);
        auto it = g.fontIndex.constFind(key);
        if (it == g.fontIndex.constEnd()) {
            if (qint32(g.fonts.size()) >= kMaxFonts) {
                err = QStringLiteral("The workbook uses more than %1 different fonts.").arg(kMaxFonts);
                return {};
            }
            const qint32 ix = 5 + qint32(g.fonts.size());
            g.fonts.push_back(e.font);
            it = g.fontIndex.insert(key, ix);
        }
        xfFont[i] = it.value();
        const qint32 builtin = builtinNumFormat(e.numFormat);
        if (builtin >= 0) {
            xfNumFormat[i] = builtin;
        } else {
            auto nf = g.numFormats.constFind(e.numFormat);
            if (nf == g.numFormats.constEnd()) {
                nf =
                    g.numFormats.insert(e.numFormat, kFirstCustomNumFormat + qint32(g.numFormatOrder.size()));
                g.numFormatOrder.push_back(e.numFormat);
            }
            xfNumFormat[i] = nf.value();
        }
    }
    g.palette.allocate(usedColours);

    BiffBuffer b;
    bof(b, 0x0005);
    simple16(b, rInterfaceHdr, 1200);
    simple16(b, rMms, 0);
    b.begin(rInterfaceEnd);
    b.end();
    b.begin(rWriteAccess); // the writer's name, padded with blanks to 112 bytes
    b.longString(QStringLiteral("tallyra"));
    b.data.append(112 - 10, ' ');
    b.end();
    simple16(b, rCodePage, 1200);
    simple16(b, rDsf, 0);
    b.begin(rTabId);
    for (size_t i = 0; i < sheets.size(); ++i)
        b.u16(quint16(i + 1));
    b.end();
    simple16(b, rWindowProtect, 0);
    simple16(b, rProtect, 0);
    simple16(b, rPassword, 0);
    simple16(b, rProt4Rev, 0);
    simple16(b, rProt4RevPass, 0);
    simple16(b, rBackup, 0);
    simple16(b, rHideObj, 0);
    b.begin(rWindow1);
    b.u16(0);
    b.u16(0);
    b.u16(0x3A5C);
    b.u16(0x2310);
    b.u16(0x0038);
    b.u16(0);
    b.u16(0);
    b.u16(1);
    b.u16(0x0258);
    b.end();
    simple16(b, rDateMode, 0);
    simple16(b, rPrecision, 1);
    simple16(b, rRefreshAll, 0);
    simple16(b, rBookBool, 0);
    for (int i = 0; i < 4; ++i)
        writeFont(b, defaultFont, g.palette);
    for (const FontKey &f : g.fonts)
        writeFont(b, f, g.palette);
    for (size_t i = 0; i < g.numFormatOrder.size(); ++i) {
        b.begin(rFormat);
        b.u16(quint16(kFirstCustomNumFormat + i));
        b.longString(leftWhole(g.numFormatOrder[i], 255));
        b.end();
    }
    for (int i = 0; i < 15; ++i)
        writeStyleXf(b, i == 0);
    writeCellXf(b, 0, 0, nullptr, g.palette);
    for (size_t i = 0; i < entries.size(); ++i)
        writeCellXf(b, quint16(xfFont[i]), quint16(xfNumFormat[i]), &entries[i], g.palette);
    b.begin(rStyle);
    b.u16(0x8000);
    b.u8(0);
    b.u8(0xFF);
    b.end();
    b.begin(rPalette);
    b.u16(56);
    for (int i = 0; i < 56; ++i) {
        const quint32 c = g.palette.entry(i);
        b.u8(quint8(c >> 16));
        b.u8(quint8(c >> 8));
        b.u8(quint8(c));
        b.u8(0);
    }
    b.end();
    simple16(b, rUsesElfs, 0);
    std::vector<SheetPatch> patches;
    for (auto &s : sheets) {
        b.begin(rBoundSheet);
        patches.push_back({b.size()});
        b.u32(0);
        b.u8(0);
        b.u8(0);
        b.shortString(leftWhole(s->name, 31));
        b.end();
    }
    b.begin(rCountry);
    b.u16(86);
    b.u16(86);
    b.end();

    // Shared strings: the number of references is known only after the sheets are
    // built, which need the size of everything before them; it is filled in last.
    const qint64 sstCountPos = b.size() + 4;
    writeSst(b, pool, 0);
    b.begin(rEof);
    b.end();
    quint32 base = quint32(b.size());
    quint32 sstRefs = 0;
    std::vector<ByteBuffer> sheetStreams;
    std::vector<quint32> sheetPos;
    for (size_t i = 0; i < sheets.size(); ++i) {
        sheetPos.push_back(base);
        sheetStreams.push_back(buildSheet(*sheets[i], base, i == 0, sstRefs));
        base += quint32(sheetStreams.back().size());
    }
    b.patch32(sstCountPos, sstRefs);
    for (size_t i = 0; i < patches.size(); ++i)
        b.patch32(patches[i].boundSheetPos, sheetPos[i]);
    std::vector<ByteBuffer> out;
    out.push_back(std::move(b.data));
    qint64 total = qint64(out.back().size());
    for (ByteBuffer &s : sheetStreams) {
        total += qint64(s.size());
        out.push_back(std::move(s));
    }
    // Readers expect the stream in the compound file's large blocks: at least 4096
    // bytes, the rest after the last record zeros.
    if (total < 4096)
        out.back().append(size_t(4096 - total), '\0');
    return out;
}

} // namespace wbl::detail
