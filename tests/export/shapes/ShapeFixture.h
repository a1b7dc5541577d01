#pragma once

#include "export/writer/n_dwr_worksheet.h"
#include "platform/datawindow/DataStore.h"

#include <QList>
#include <QString>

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
};

} // namespace tallyra::test
