#pragma once

// Cells by rectangle and the grid of columns and rows worked out from their edges.
// Shared by the worksheets of a workbook and by the free-standing cell stores.

#include <QHash>
#include <QString>
#include <QStringView>

#include "platform/workbook/BigMemory.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace wbl::detail
{

// Items in blocks that never move: a store takes a million cells and more, and a
// growing array would copy them all over again each time it grows.
template <class T> class CellListOf
{
public:
    CellListOf() = default;
    CellListOf(const CellListOf &) = delete;
    CellListOf &operator=(const CellListOf &) = delete;
    ~CellListOf()
    {
        for (T *b : blocks_)
            bigRelease(b, kBlock * sizeof(T));
    }
    void push_back(const T &c)
    {
        if ((size_ & kMask) == 0)
            blocks_.push_back(static_cast<T *>(bigAllocate(kBlock * sizeof(T))));
        new (&blocks_.back()[size_ & kMask]) T(c);
        ++size_;
    }
    size_t size() const { return size_; }
    T &operator[](size_t i) { return blocks_[i >> kShift][i & kMask]; }
    const T &operator[](size_t i) const { return blocks_[i >> kShift][i & kMask]; }

private:
    static_assert(std::is_trivially_destructible_v<T>, "items are released with their blocks");
    static constexpr size_t kShift = 16;
    static constexpr size_t kBlock = size_t(1) << kShift;
    static constexpr size_t kMask = kBlock - 1;
    std::vector<T *> blocks_;
    size_t size_ = 0;
};

// Texts of cells, each distinct text once (the workbook's shared string table). The
// characters are copied into large blocks, so the caller's strings can go right away.
class StringPool
{
public:
    StringPool() = default;
    StringPool(const StringPool &) = delete;
    StringPool &operator=(const StringPool &) = delete;
    ~StringPool();

    qint32 intern(QStringView s);
    QStringView at(qint32 ix) const
    {
        const Entry &e = entries_[size_t(ix)];
        return QStringView(reinterpret_cast<const QChar *>(chars_.data()) + e.offset, e.length);
    }
    qint32 size() const { return count_; }

private:
    struct Entry {
        qint64 offset; // in characters
        qint32 length;
        quint32 hash;
    };
    void growTable();

    ByteBuffer chars_; // UTF-16, one text after the other
    CellListOf<Entry> entries_;
    qint32 *table_ = nullptr; // open addressing: entry index + 1, 0 empty
    size_t tableSize_ = 0;    // a power of two
    qint32 count_ = 0;
};

enum class CellKind : quint8 { Number, Text, Blank, HBreak };

struct Cell {
    union {
        double num = 0; // Number
        qint32 str;     // Text: index in the string pool
    };
    qint32 ex1 = -1; // edge ids of the left and right edges
    qint32 ex2 = -1;
    qint32 r1 = -1; // row edge indexes after the row pass (-1 before)
    qint32 r2 = -1;
    qint32 format = 0; // format index as the caller gave it
    CellKind kind = CellKind::Blank;
    bool background = false; // band-background filler: never wins over another cell
};

using CellList = CellListOf<Cell>;

// Where a cell lies on the grid: first column/row and the one just past it.
struct GridRect {
    qint32 c1 = 0, c2 = 0, r1 = 0, r2 = 0;
};

class CellStore
{
public:
    explicit CellStore(StringPool *pool);

    void setUnitXCoef(qint32 unit, double coef);
    void setUnitYCoef(qint32 unit, double coef);
    double unitXCoef(qint32 unit) const { return xCoef_[unitIndex(unit)]; }
    double unitYCoef(qint32 unit) const { return yCoef_[unitIndex(unit)]; }
    void setAlign(double minWidth, double minHeight);

    qint32 addNumber(double value, qint32 x1, qint32 x2, qint32 y1, qint32 y2, qint32 format, qint32 unit,
                     bool background = false);
    qint32 addText(QStringView value, qint32 x1, qint32 x2, qint32 y1, qint32 y2, qint32 format, qint32 unit,
                   bool background = false);
    qint32 addHBreak(qint32 y, qint32 unit);

    // Row pass over the cells added since the previous one; closes the strip.
    // prepareRows() lays the rows out without closing the strip.
    qint32 prepareRows();
    qint32 updateRows();
    // Column pass over every horizontal edge. Once cells were written onto the grid
    // (freezeColumns), the columns stay and new edges fall into them.
    qint32 updateColumns();
    void freezeColumns() { columnsFrozen_ = !colEdges_.empty(); }
    void beginBand();
    qint32 endBand(qint32 units);

    qint32 cellCount() const { return qint32(cells_.size()); }
    const Cell &cell(qint32 ix) const { return cells_[size_t(ix)]; }
    const StringPool &pool() const { return *pool_; }
    bool hasPendingRows() const { return stripStart_ < cells_.size(); }
    bool columnsStale() const { return columnsStale_; }

    // The grid position of a laid-out cell (row pass and column pass done).
    GridRect gridRect(const Cell &c) const;

    qint32 columnCount() const { return colEdges_.empty() ? 0 : qint32(colEdges_.size()) - 1; }
    qint32 rowCount() const { return rowEdges_.empty() ? 0 : qint32(rowEdges_.size()) - 1; }
    double columnWidth(qint32 col) const; // column measures
    double rowHeight(qint32 row) const;   // row measures (points)
    // First and last row laid out by the latest prepareRows (last < first: none).
    qint32 stripFirstRow() const { return preparedFirstRow_; }
    qint32 stripLastRow() const { return preparedLastRow_; }

    double minWidth() const { return minWidth_; }
    double minHeight() const { return minHeight_; }

private:
    static int unitIndex(qint32 unit) { return unit >= 0 && unit <= 3 ? int(unit) : 0; }
    qint32 edgeId(qint32 x, qint32 unit);
    qint32 push(Cell c, qint32 y1, qint32 y2, qint32 unit);
    qint32 layoutPendingRows();

    StringPool *pool_;
    double xCoef_[4];
    double yCoef_[4];
    double minWidth_ = 0.5;
    double minHeight_ = 4.0;

    CellList cells_;
    // y edges (row measures, absolute) of the cells of the current strip, two per cell.
    std::vector<double> pendingY_;
    size_t stripStart_ = 0;  // first cell of the current strip
    size_t laidOutUpTo_ = 0; // cells before this index have rows
    double stripOrigin_ = 0; // top of the current strip (row measures, absolute)
    size_t bandStart_ = 0;

    // Horizontal edges: one id per distinct (unit, value).
    QHash<quint64, qint32> edgeIds_;
    std::vector<double> edgeValues_;
    std::vector<qint32> colOfEdge_;
    bool columnsStale_ = true;
    bool columnsFrozen_ = false;
    std::vector<double> colEdges_;

    std::vector<double> rowEdges_;
    qint32 preparedFirstRow_ = 0;
    qint32 preparedLastRow_ = -1;
};

} // namespace wbl::detail
