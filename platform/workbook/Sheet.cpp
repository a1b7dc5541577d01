#include "platform/workbook/Book.h"

#include <QtEndian>

#include <algorithm>

namespace wbl::detail
{

namespace
{
// A column as a reader names it: A, B, ..., Z, AA, ...
QString columnName(qint32 col)
{
    QString s;
    for (qint32 c = col + 1; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

constexpr double kSheetColumnWidth = 8.43; // characters
constexpr double kDefaultRowHeight = 12.75;  // points
constexpr int kMaxRecordData = 8224;
constexpr quint16 kContinue = 0x003C;
} // namespace

void Sheet::finishLayout()
{
    if (store.hasPendingRows())
        store.updateRows();
    if (store.columnsStale())
        store.updateColumns();
}

GridEntry *Sheet::find(qint32 row, qint32 col)
{
    if (row < 0 || size_t(row) >= rows.size())
        return nullptr;
    auto &r = rows[size_t(row)];
    auto it = std::lower_bound(r.begin(), r.end(), col,
                               [](const GridEntry &e, qint32 c) { return qint32(e.col) < c; });
    return it != r.end() && it->col == col ? &*it : nullptr;
}

// Puts a cell's value at one grid position. A value wins over an empty cell; of two
// values the first stays and the clash is noted; of two empty cells the later one's
// format wins; band-background fillers never replace anything.
bool Sheet::place(qint32 row, qint32 col, const Cell &c, qint32 xf)
{
    if (size_t(row) >= rows.size())
        rows.resize(size_t(row) + 1, GridRow(ArenaAllocator<GridEntry>(&arena)));
    auto &r = rows[size_t(row)];
    if (r.empty()) // a row's cells come one by one: room for all its columns at once
        r.reserve(size_t(std::clamp(store.columnCount(), 1, 32)));
    auto it = std::lower_bound(r.begin(), r.end(), col,
                               [](const GridEntry &e, qint32 cc) { return qint32(e.col) < cc; });
    if (it != r.end() && it->col == col) {
        if (c.background)
            return false;
        if (it->kind != CellKind::Blank && c.kind == CellKind::Blank)
            return false;
        if (it->kind != CellKind::Blank && !(it->flags & GridEntry::Background)) {
            if (clash.isEmpty())
                clash = QStringLiteral("Two values fall on cell %1%2 of the sheet \"%3\"; the first was kept.")
                            .arg(columnName(col))
                            .arg(row + 1)
                            .arg(name);
            return false;
        }
        // A value that lands inside a range merged before it would be hidden
        // under the range's first cell: the range is given up instead.
        if ((it->flags & GridEntry::InMerge) && !(it->flags & GridEntry::Anchor) && c.kind != CellKind::Blank)
            dissolveMergeAt(row, col); // changes flags only: `it` stays valid
        it->kind = c.kind;
        it->xf = xf;
        if (c.kind == CellKind::Text)
            it->sst = c.str;
        else
            it->num = c.num;
        it->flags &= quint8(~GridEntry::Background);
        return true;
    }
    GridEntry e;
    e.col = quint16(col);
    e.kind = c.kind;
    e.xf = xf;
    if (c.kind == CellKind::Text)
        e.sst = c.str;
    else
        e.num = c.num;
    e.flags = c.background ? GridEntry::Background : 0;
    r.insert(it, e);
    return true;
}

// Merges the range of a placed cell unless it would overlap another merged range or
// hide a value; the other positions get empty cells in the same format, so borders and
// fills cover the whole range.
bool Sheet::tryMerge(const GridRect &g, qint32 xf, bool background)
{
    for (qint32 r = g.r1; r < g.r2; ++r) {
        for (qint32 cc = g.c1; cc < g.c2; ++cc) {
            const GridEntry *e = find(r, cc);
            if (!e)
                continue;
            if (e->flags & GridEntry::InMerge)
                return false;
            const bool anchor = r == g.r1 && cc == g.c1;
            if (!anchor && (e->kind != CellKind::Blank || background))
                return false;
        }
    }
    Cell blank;
    blank.kind = CellKind::Blank;
    for (qint32 r = g.r1; r < g.r2; ++r) {
        for (qint32 cc = g.c1; cc < g.c2; ++cc) {
            if (!(r == g.r1 && cc == g.c1))
                place(r, cc, blank, xf);
            GridEntry *e = find(r, cc);
            e->xf = xf;
            e->flags |= GridEntry::InMerge;
            if (r == g.r1 && cc == g.c1)
                e->flags |= GridEntry::Anchor;
            else
                e->flags &= quint8(~GridEntry::Background);
        }
    }
    merges.push_back({g.r1, g.r2 - 1, g.c1, g.c2 - 1});
    return true;
}

void Sheet::dissolveMergeAt(qint32 row, qint32 col)
{
    for (auto m = merges.begin(); m != merges.end(); ++m) {
        if (row < m->r1 || row > m->r2 || col < m->c1 || col > m->c2)
            continue;
        for (qint32 rr = m->r1; rr <= m->r2; ++rr) {
            for (qint32 cc = m->c1; cc <= m->c2; ++cc) {
                if (GridEntry *e = find(rr, cc))
                    e->flags &= quint8(~(GridEntry::InMerge | GridEntry::Anchor));
            }
        }
        merges.erase(m);
        return;
    }
}

void Sheet::tooManyRows()
{
    error = QStringLiteral("The sheet \"%1\" needs more than %2 rows.").arg(name).arg(kMaxRows);
}

bool Sheet::roomForRows(qint64 more)
{
    if (!error.isEmpty())
        return false;
    if (qint64(store.rowCount()) + more <= kMaxRows)
        return true;
    tooManyRows();
    return false;
}

qint32 Sheet::writeCells(qint32 begin, qint32 end, bool merge, const FormatTable &formats)
{
    if (!error.isEmpty())
        return -1;
    finishLayout();
    store.freezeColumns();
    begin = std::max(begin, 0);
    end = std::min(end, store.cellCount());
    qint32 written = 0;
    for (qint32 i = begin; i < end; ++i) {
        const Cell &c = store.cell(i);
        const GridRect g = store.gridRect(c);
        if (c.kind == CellKind::HBreak) {
            if (g.r1 >= kMaxRows) {
                tooManyRows();
                return -1;
            }
            if (g.r1 > 0)
                breaks.push_back(g.r1);
            ++written;
            continue;
        }
        if (g.r2 > kMaxRows) {
            tooManyRows();
            return -1;
        }
        if (g.c2 > kMaxCols) {
            error = QStringLiteral("The sheet \"%1\" needs more than %2 columns.").arg(name).arg(kMaxCols);
            return -1;
        }
        const qint32 xf = formats.cellXf(c.format);
        const bool placed = place(g.r1, g.c1, c, xf);
        if (merge && placed && (g.r2 - g.r1 > 1 || g.c2 - g.c1 > 1))
            tryMerge(g, xf, c.background);
        ++written;
    }
    return written;
}

double Sheet::columnWidth(qint32 col) const
{
    auto it = colWidths.constFind(col);
    if (it != colWidths.constEnd())
        return it.value();
    if (col < store.columnCount())
        return store.columnWidth(col);
    return kSheetColumnWidth;
}

double Sheet::rowHeight(qint32 row) const
{
    auto it = rowHeights.constFind(row);
    if (it != rowHeights.constEnd())
        return it.value();
    if (row < store.rowCount())
        return store.rowHeight(row);
    return kDefaultRowHeight;
}

quint32 Sheet::columnPixels(qint32 col) const
{
    if (!colWidths.contains(col) && col >= store.columnCount())
        return 64; // a column of the default width, padding included
    // As a reader draws it: seven pixels per character of the default font.
    const double px = std::floor(columnWidth(col) * 7.0 + 0.5);
    return quint32(std::max(1.0, px));
}

quint32 Sheet::rowPixels(qint32 row) const
{
    const double px = std::floor(rowHeight(row) * 96.0 / 72.0 + 0.5);
    return quint32(std::max(1.0, px));
}

void Sheet::appendRecords(QByteArray &to, const QByteArray &buf, qint32 len)
{
    const qint32 n = std::clamp(len, 0, qint32(buf.size()));
    const uchar *p = reinterpret_cast<const uchar *>(buf.constData());
    qint32 pos = 0;
    while (pos + 4 <= n) {
        const quint16 type = qFromLittleEndian<quint16>(p + pos);
        const qint32 size = qFromLittleEndian<quint16>(p + pos + 2);
        if (pos + 4 + size > n)
            break; // a record cut short: dropped with what follows
        // A record longer than the format allows goes on in continuation records.
        qint32 done = 0;
        quint16 t = type;
        do {
            const qint32 chunk = std::min(size - done, kMaxRecordData);
            uchar head[4];
            qToLittleEndian<quint16>(t, head);
            qToLittleEndian<quint16>(quint16(chunk), head + 2);
            to.append(reinterpret_cast<const char *>(head), 4);
            to.append(reinterpret_cast<const char *>(p + pos + 4 + done), chunk);
            done += chunk;
            t = kContinue;
        } while (done < size);
        pos += 4 + size;
    }
}

} // namespace wbl::detail
