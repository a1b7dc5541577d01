#pragma once

// One workbook in memory: its sheets with their gathered cells, the cells as written
// onto the sheet's grid, page setup, and the table of cell formats.

#include "platform/workbook/BigMemory.h"
#include "platform/workbook/CellStore.h"
#include "platform/workbook/FormatTable.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace wbl::detail
{

// The limits of an Excel 97 sheet.
constexpr qint32 kMaxRows = 65536;
constexpr qint32 kMaxCols = 256;

// One cell as written onto the grid.
struct GridEntry {
    enum Flag : quint8 { Background = 1, InMerge = 2, Anchor = 4 };
    quint16 col = 0;
    CellKind kind = CellKind::Blank;
    quint8 flags = 0;
    qint32 xf = 15;
    union {
        double num = 0; // Number
        qint32 sst;     // Text: index in the shared strings
    };
};

using GridRow = std::vector<GridEntry, ArenaAllocator<GridEntry>>;

struct MergeRange {
    qint32 r1, r2, c1, c2; // inclusive
};

class Sheet
{
public:
    Sheet(QString name, StringPool *pool) : name(std::move(name)), store(pool) {}

    // Writes cells [begin, end) of the store onto the grid; -1 on a limit (error set).
    qint32 writeCells(qint32 begin, qint32 end, bool merge, const FormatTable &formats);
    // Lays out what is still open so the grid is complete.
    void finishLayout();
    // Whether `more` rows fit below the rows laid out; when not, the error says so.
    bool roomForRows(qint64 more);

    double columnWidth(qint32 col) const; // column measures, overrides first
    double rowHeight(qint32 row) const;   // points, overrides first
    quint32 columnPixels(qint32 col) const;
    quint32 rowPixels(qint32 row) const;

    static void appendRecords(QByteArray &to, const QByteArray &buf, qint32 len);

    QString name;
    CellStore store;
    bool printGrid = false;
    bool screenGrid = true;
    qint32 orientation = -1; // -1 not set (portrait), 0 landscape, 1 portrait
    QString header, footer;
    double headerMargin = 0.5, footerMargin = 0.5;
    double marginLeft = 0.75, marginRight = 0.75, marginTop = 1.0, marginBottom = 1.0;
    QMap<qint32, double> colWidths;  // explicit widths
    QMap<qint32, double> rowHeights; // explicit heights
    Arena arena;                     // before `rows`, whose storage it holds
    std::vector<GridRow> rows;
    std::vector<MergeRange> merges;
    std::vector<qint32> breaks; // rows that start a new page
    QByteArray tailRecords;     // appended after the cells
    QByteArray setupRecords;    // appended after the page setup
    QString error;
    // The first place where two values fell on one grid cell (the first was kept);
    // no failure, but wb_lastError tells it when nothing worse happened.
    QString clash;

private:
    void tooManyRows();
    GridEntry *find(qint32 row, qint32 col);
    bool place(qint32 row, qint32 col, const Cell &c, qint32 xf);
    // Undoes the merged range holding (row, col): its cells stand on their own again.
    void dissolveMergeAt(qint32 row, qint32 col);
    bool tryMerge(const GridRect &g, qint32 xf, bool background);
};

class Book
{
public:
    QString path;
    StringPool pool;
    FormatTable formats;
    std::vector<std::unique_ptr<Sheet>> sheets;
    QString error;

    // Builds the workbook stream (BIFF8 records), in pieces to be written one after
    // the other; `error` is "" on success.
    std::vector<ByteBuffer> buildStream(QString &error);
};

} // namespace wbl::detail
