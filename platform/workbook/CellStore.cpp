/*
 * Turns cells given as rectangles in caller units into a grid of columns and rows. Adding a cell
 * registers its left and right positions as shared edge ids and queues its top and bottom,
 * converted at once and offset by the top of the current strip. The row pass sorts the queued
 * values into row edges that are only ever appended, while the column pass, until the columns are
 * frozen, rebuilds every column edge from all ids. Closing a strip moves the origin down, so the
 * next strip's y values start again from zero. Grid positions can be asked for once both passes
 * have run.
 */
#include "platform/workbook/CellStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace wbl::detail
{

namespace
{

// Coefficients until the caller hands its own: a 96 dpi screen on which 100
// PowerBuilder units are 22 pixels across and 25 down.
constexpr double kDefaultX[4] = {32.0, 7.04, 7.04 * 1000.0 / 96.0, 7.04 * 1000.0 / 96.0 * 2.54};
// The slot is the unit number, and positions are divided by it: a y of 51 in unit 0 becomes 51 /
// 5.1 = 10 row measures.
constexpr double kDefaultY[4] = {5.1, 1.275, 1.275 * 1000.0 / 96.0, 1.275 * 1000.0 / 96.0 * 2.54};

// Width of a column that has no edge to its right (column measures).
constexpr double kDefaultColumnWidth = 8.43;
// Slack for rounding, so that a position reached through different units or sums still meets the
// edge it equals.
constexpr double kEps = 1e-7;

// Index of the last edge not above v (0 when v lies below every edge).
qint32 floorIndex(const std::vector<double> &edges, double v)
{
    // With edges 0, 10, 20 a value of 10, or one a rounding error below it, gives index 1, and 9
    // gives 0.
    auto it = std::upper_bound(edges.begin(), edges.end(), v + kEps);
    if (it == edges.begin())
        return 0;
    return qint32(it - edges.begin()) - 1;
}

} // namespace

StringPool::~StringPool()
{
    if (table_)
        bigRelease(table_, tableSize_ * sizeof(qint32));
}

// Doubles the table and files every entry again from its stored hash, without reading the texts.
// Entries keep their indexes, so those already held by cells stay valid.
void StringPool::growTable()
{
    const size_t size = tableSize_ ? tableSize_ * 2 : 4096;
    auto *table = static_cast<qint32 *>(bigAllocate(size * sizeof(qint32)));
    std::memset(table, 0, size * sizeof(qint32));
    for (qint32 i = 0; i < count_; ++i) {
        size_t slot = entries_[size_t(i)].hash & (size - 1);
        while (table[slot])
            slot = (slot + 1) & (size - 1);
        table[slot] = i + 1;
    }
    if (table_)
        bigRelease(table_, tableSize_ * sizeof(qint32));
    table_ = table;
    tableSize_ = size;
}

qint32 StringPool::intern(QStringView s)
{
    // Keeps the table at most 70% full, so the probing below always meets an empty slot and ends.
    // It also makes the first table, as a size of 0 fails the test.
    if (size_t(count_ + 1) * 10 > tableSize_ * 7)
        growTable();
    const quint32 h = quint32(qHash(s, 0));
    size_t slot = h & (tableSize_ - 1);
    while (const qint32 ix = table_[slot]) {
        const Entry &e = entries_[size_t(ix - 1)];
        // The hash comparison is a cheap filter; equal hashes still need the texts compared, since
        // different texts can share one.
        if (e.hash == h && at(ix - 1) == s)
            return ix - 1;
        slot = (slot + 1) & (tableSize_ - 1);
    }
    Entry e;
    e.offset = qint64(chars_.size() / 2);
    e.length = qint32(s.size());
    e.hash = h;
    chars_.append(reinterpret_cast<const char *>(s.utf16()), size_t(s.size()) * 2);
    entries_.push_back(e);
    // The slot holds the index plus one because 0 means empty; the caller gets the zero-based
    // index.
    table_[slot] = ++count_;
    return count_ - 1;
}

CellStore::CellStore(StringPool *pool) : pool_(pool)
{
    std::copy(std::begin(kDefaultX), std::end(kDefaultX), xCoef_);
    std::copy(std::begin(kDefaultY), std::end(kDefaultY), yCoef_);
}

void CellStore::setUnitXCoef(qint32 unit, double coef)
{
    // Coefficients are divisors, so zero, negative and infinite ones are ignored; the negated
    // comparison also catches NaN.
    if (unit < 0 || unit > 3 || !(coef > 0) || !std::isfinite(coef))
        return;
    xCoef_[unit] = coef;
    columnsStale_ = true;
}

void CellStore::setUnitYCoef(qint32 unit, double coef)
{
    if (unit < 0 || unit > 3 || !(coef > 0) || !std::isfinite(coef))
        return;
    // Unlike x, y is converted when a cell is added, so a new value affects only cells added
    // afterwards and nothing needs to be marked stale.
    yCoef_[unit] = coef;
}

void CellStore::setAlign(double minWidth, double minHeight)
{
    if (std::isfinite(minWidth) && minWidth >= 0)
        minWidth_ = minWidth;
    if (std::isfinite(minHeight) && minHeight >= 0)
        minHeight_ = minHeight;
    columnsStale_ = true;
}

qint32 CellStore::edgeId(qint32 x, qint32 unit)
{
    // Unit in the upper 32 bits, the bit pattern of x in the lower 32, so negative positions
    // survive the round trip. The same place in two units gets two ids, which the column pass can
    // still put on one column edge.
    const quint64 key = (quint64(quint32(unitIndex(unit))) << 32) | quint32(x);
    auto it = edgeIds_.constFind(key);
    if (it != edgeIds_.constEnd())
        return it.value();
    const qint32 id = qint32(edgeValues_.size());
    edgeValues_.push_back(0); // value worked out by the column pass, with the coefficients then in force
    edgeIds_.insert(key, id);
    columnsStale_ = true;
    return id;
}

// Queues exactly two y values per cell, top first, even for a break; the row pass and endBand find
// them by cell position. Returns the cell's index plus one.
qint32 CellStore::push(Cell c, qint32 y1, qint32 y2, qint32 unit)
{
    const double coef = yCoef_[unitIndex(unit)];
    double a = stripOrigin_ + double(y1) / coef;
    double b = stripOrigin_ + double(y2) / coef;
    if (b < a)
        std::swap(a, b);
    pendingY_.push_back(a);
    pendingY_.push_back(b);
    cells_.push_back(c);
    return qint32(cells_.size());
}

qint32 CellStore::addNumber(double value, qint32 x1, qint32 x2, qint32 y1, qint32 y2, qint32 format,
                            qint32 unit, bool background)
{
    Cell c;
    if (std::isfinite(value)) {
        c.kind = CellKind::Number;
        c.num = value;
    } else {
        c.kind = CellKind::Blank; // a null value: only the format shows
    }
    // Ordering by x makes ex1 the left edge even when the caller passes the sides reversed.
    c.ex1 = edgeId(std::min(x1, x2), unit);
    c.ex2 = edgeId(std::max(x1, x2), unit);
    c.format = format;
    c.background = background;
    return push(c, y1, y2, unit);
}

qint32 CellStore::addText(QStringView value, qint32 x1, qint32 x2, qint32 y1, qint32 y2, qint32 format,
                          qint32 unit, bool background)
{
    Cell c;
    if (value.isEmpty()) {
        c.kind = CellKind::Blank;
    } else {
        c.kind = CellKind::Text;
        c.str = pool_->intern(value);
    }
    c.ex1 = edgeId(std::min(x1, x2), unit);
    c.ex2 = edgeId(std::max(x1, x2), unit);
    c.format = format;
    c.background = background;
    return push(c, y1, y2, unit);
}

qint32 CellStore::addHBreak(qint32 y, qint32 unit)
{
    Cell c;
    c.kind = CellKind::HBreak;
    push(c, y, y, unit);
    return 1;
}

qint32 CellStore::layoutPendingRows()
{
    const size_t n = cells_.size() - laidOutUpTo_;
    if (n == 0)
        return rowCount();
    std::vector<double> values(pendingY_);
    std::sort(values.begin(), values.end());
    // The floor stays above kEps, so a minimum height of 0 still can't create two edges for equal
    // values.
    const double step = std::max(minHeight_, 1e-6);
    for (double v : values) {
        // Values too close to the last edge get none of their own. With a minimum of 4, the values
        // 0, 2, 4, 10 give edges 0, 4, 10. Appending only keeps the row indexes of earlier cells
        // valid.
        if (rowEdges_.empty() || v >= rowEdges_.back() + step - kEps)
            rowEdges_.push_back(v);
    }
    preparedFirstRow_ = -1;
    preparedLastRow_ = -1;
    for (size_t i = 0; i < n; ++i) {
        Cell &c = cells_[laidOutUpTo_ + i];
        c.r1 = floorIndex(rowEdges_, pendingY_[2 * i]);
        c.r2 = floorIndex(rowEdges_, pendingY_[2 * i + 1]);
        if (c.kind != CellKind::HBreak && c.r2 <= c.r1) {
            // Thinner than one row: it takes the row it starts in.
            c.r2 = c.r1 + 1;
            // A cell from 10 to 12 whose top is the last edge has nothing below it, so with a
            // minimum of 4 an edge at 14 is added to close its row.
            if (size_t(c.r2) >= rowEdges_.size())
                rowEdges_.push_back(rowEdges_.back() + step);
        }
        const qint32 last = c.kind == CellKind::HBreak ? c.r1 : c.r2 - 1;
        if (preparedFirstRow_ < 0 || c.r1 < preparedFirstRow_)
            preparedFirstRow_ = c.r1;
        preparedLastRow_ = std::max(preparedLastRow_, last);
    }
    if (preparedFirstRow_ < 0)
        preparedFirstRow_ = 0;
    // These two change together: pendingY_ is indexed relative to laidOutUpTo_.
    laidOutUpTo_ = cells_.size();
    pendingY_.clear();
    return rowCount();
}

qint32 CellStore::prepareRows()
{
    const size_t before = laidOutUpTo_;
    const qint32 rows = layoutPendingRows();
    // No cell was added since the last pass, so the range left by that pass is replaced with an
    // empty one.
    if (before == laidOutUpTo_) {
        preparedFirstRow_ = 0;
        preparedLastRow_ = -1;
    }
    return rows;
}

qint32 CellStore::updateRows()
{
    const qint32 rows = layoutPendingRows();
    // The next strip starts where this one's rows end on the grid: a cell thinner
    // than one row was given a whole row, and the next strip must start below that
    // padded edge, not at the cell's own bottom inside it, or its first row would
    // land on this strip's last one (and identical bands would get rows of other
    // heights).
    double bottom = stripOrigin_;
    // Starts at the strip's first cell, not the first one just laid out, because prepareRows may
    // already have placed part of the strip.
    for (size_t i = stripStart_; i < cells_.size(); ++i) {
        const Cell &c = cells_[i];
        const qint32 edge = c.kind == CellKind::HBreak ? c.r1 : c.r2;
        if (edge >= 0 && size_t(edge) < rowEdges_.size())
            bottom = std::max(bottom, rowEdges_[size_t(edge)]);
    }
    stripOrigin_ = bottom;
    stripStart_ = cells_.size();
    bandStart_ = cells_.size();
    return rows;
}

void CellStore::beginBand()
{
    bandStart_ = cells_.size();
}

// Returns the distance from the top of the strip, not of the band, to the lowest cell, converted
// back to the given unit: 10 row measures in unit 0 at 5.1 give 51. A band without cells uses the
// strip so far, and an empty strip gives 0.
qint32 CellStore::endBand(qint32 units)
{
    // Bottom of the occurrence's cells, else of the strip so far.
    auto bottomFrom = [this](size_t from) {
        double bottom = -1;
        // Cells still waiting for the row pass have no row indexes, so their bottom is read from
        // the queue; the loop after this one takes laid-out cells from the row edges.
        for (size_t i = std::max(from, laidOutUpTo_); i < cells_.size(); ++i)
            bottom = std::max(bottom, pendingY_[2 * (i - laidOutUpTo_) + 1]);
        for (size_t i = from; i < std::min(laidOutUpTo_, cells_.size()); ++i) {
            const Cell &c = cells_[i];
            if (c.r2 >= 0 && size_t(c.r2) < rowEdges_.size())
                bottom = std::max(bottom, rowEdges_[size_t(c.r2)]);
        }
        return bottom;
    };
    double bottom = bottomFrom(std::max(bandStart_, stripStart_));
    if (bottom < 0)
        bottom = bottomFrom(stripStart_);
    bandStart_ = cells_.size();
    if (bottom < stripOrigin_)
        return 0;
    return qint32(std::llround((bottom - stripOrigin_) * yCoef_[unitIndex(units)]));
}

qint32 CellStore::updateColumns()
{
    if (columnsFrozen_) {
        // Cells are on the sheet already: later edges fall into the columns there are.
        for (auto it = edgeIds_.constBegin(); it != edgeIds_.constEnd(); ++it) {
            // Ids are handed out in sequence, so those below the size of colOfEdge_ were placed
            // before. They keep their columns even if a coefficient has changed since.
            if (size_t(it.value()) < colOfEdge_.size())
                continue;
            const int unit = int(it.key() >> 32);
            const qint32 x = qint32(quint32(it.key() & 0xffffffffu));
            edgeValues_[size_t(it.value())] = double(x) / xCoef_[unit];
        }
        for (size_t id = colOfEdge_.size(); id < edgeValues_.size(); ++id)
            colOfEdge_.push_back(
                std::min(floorIndex(colEdges_, edgeValues_[id]), std::max(columnCount() - 1, 0)));
        columnsStale_ = false;
        return columnCount();
    }
    // Values of the edges with the coefficients now in force.
    for (auto it = edgeIds_.constBegin(); it != edgeIds_.constEnd(); ++it) {
        const int unit = int(it.key() >> 32);
        const qint32 x = qint32(quint32(it.key() & 0xffffffffu));
        edgeValues_[size_t(it.value())] = double(x) / xCoef_[unit];
    }
    std::vector<qint32> order(edgeValues_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = qint32(i);
    std::sort(order.begin(), order.end(),
              [this](qint32 a, qint32 b) { return edgeValues_[size_t(a)] < edgeValues_[size_t(b)]; });
    colEdges_.clear();
    colOfEdge_.assign(edgeValues_.size(), 0);
    const double step = std::max(minWidth_, 1e-6);
    for (qint32 id : order) {
        const double v = edgeValues_[size_t(id)];
        // With a minimum width of 0.5, the values 0, 0.3, 1 give edges 0 and 1, and the ids map to
        // columns 0, 0, 1.
        if (colEdges_.empty() || v >= colEdges_.back() + step - kEps)
            colEdges_.push_back(v);
        colOfEdge_[size_t(id)] = qint32(colEdges_.size()) - 1;
    }
    if (!colEdges_.empty()) {
        // A cell thinner than one column at the right edge needs a column of its own.
        const qint32 last = qint32(colEdges_.size()) - 1;
        // A single edge bounds no column, so a second one is needed whatever the cells are.
        bool needExtra = colEdges_.size() == 1;
        for (size_t i = 0; i < cells_.size() && !needExtra; ++i) {
            const Cell &c = cells_[i];
            // Breaks must be ruled out first: their ex1 stays -1 and would index outside
            // colOfEdge_.
            if (c.kind != CellKind::HBreak && colOfEdge_[size_t(c.ex1)] == last)
                needExtra = true;
        }
        if (needExtra)
            colEdges_.push_back(colEdges_.back() + std::max(minWidth_, kDefaultColumnWidth));
    }
    columnsStale_ = false;
    return columnCount();
}

GridRect CellStore::gridRect(const Cell &c) const
{
    GridRect g;
    const qint32 cols = columnCount();
    // A break has no horizontal edges and keeps column 0.
    if (c.ex1 >= 0 && size_t(c.ex1) < colOfEdge_.size()) {
        g.c1 = colOfEdge_[size_t(c.ex1)];
        g.c2 = colOfEdge_[size_t(c.ex2)];
    }
    if (cols > 0 && g.c1 >= cols)
        g.c1 = cols - 1;
    // Edges merged into one column would leave an empty rectangle, so it is widened to one column;
    // rows get the same treatment below, which gives a break one row.
    if (g.c2 <= g.c1)
        g.c2 = g.c1 + 1;
    g.r1 = c.r1;
    g.r2 = c.r2;
    if (g.r2 <= g.r1)
        g.r2 = g.r1 + 1;
    return g;
}

double CellStore::columnWidth(qint32 col) const
{
    // The last edge only closes the column before it, so its index has no width, and neither has
    // one out of range.
    if (col < 0 || col + 1 >= qint32(colEdges_.size()))
        return 0;
    return colEdges_[size_t(col) + 1] - colEdges_[size_t(col)];
}

double CellStore::rowHeight(qint32 row) const
{
    if (row < 0 || row + 1 >= qint32(rowEdges_.size()))
        return 0;
    return rowEdges_[size_t(row) + 1] - rowEdges_[size_t(row)];
}

} // namespace wbl::detail
