#pragma once

#include "export/writer/n_dwr_worksheet.h"
#include "platform/datawindow/DataStore.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <climits>
#include <string>

#include <memory>

namespace tallyra::test
{

// A DataWindow with one long column "id", the given objects (source text) in a
// detail band of `detailHeight`, and `rows` rows; a freeform one in layout
// units unless `datawindowOptions` (such as "units=1 processing=1") say otherwise.
std::unique_ptr<pb::DataStore> shapeStore(const QString &objects, int rows, int detailHeight = 1000,
                                          const QString &datawindowOptions = QString());

// A line's source text: ends, pen width and optional further properties.
QString lineSource(const QString &name, const QString &x1, const QString &y1, const QString &x2,
                   const QString &y2, const QString &penWidth, const QString &more = QString());

// A rectangle's source text.
QString rectSource(const QString &name, int x, int y, int width, int height, const QString &hatch,
                   const QString &penStyle, const QString &penWidth, const QString &more = QString());

// A sheet that keeps the text cells it is given instead of handing them to the
// workbook library.
class RecordingSheet : public n_dwr_worksheet
{
public:
    struct Cell {
        int32_t x1, x2, y1, y2, format, unit;
        bool operator==(const Cell &) const = default;
    };
    QList<Cell> cells;
    int32_t addcellstring(uint32_t, const QString &, int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                          int32_t format, int32_t unit) override
    {
        cells.append({x1, x2, y1, y2, format, unit});
        return int32_t(cells.size());
    }
    int32_t addcelltext(uint32_t, QStringView, int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t format,
                        int32_t unit) override
    {
        cells.append({x1, x2, y1, y2, format, unit});
        return int32_t(cells.size());
    }
};

// The fill colour (RRGGBB) of every grid cell of a written workbook's first
// sheet as the independent reader sees it, merged areas spread over their cells.
using Grid = QMap<QPair<int, int>, QString>;
Grid fills(const QString &path);

// The smallest block of cells holding every cell of one colour.
struct Box {
    int r1 = INT_MAX, r2 = -1, c1 = INT_MAX, c2 = -1; // inclusive
    int count = 0;
    bool empty() const { return count == 0; }
};
Box boxOf(const Grid &grid, const QString &colour);
// Every cell of the box has the colour.
bool solid(const Grid &grid, const Box &b, const QString &colour);
// The box's outer ring has the colour and nothing inside it does.
bool ring(const Grid &grid, const Box &b, const QString &colour);
// The grid as text, one letter per colour, for failure messages.
std::string picture(const Grid &grid);
// A colour of the DataWindow as the reader writes a fill.
QString hexOf(qint64 pbColour);
// Lines (thin, thick, dashed, vertical, slanted) and rectangles (frame only,
// filled with a frame, filled without, neither, rounded) of a detail band.
QString shapeObjects();
// Checks (with test expectations) that the shapes of shapeObjects(), written
// for one row, stand in the grid as filled cells of their colours in place.
void expectShapesInPlace(const Grid &grid);

} // namespace tallyra::test
