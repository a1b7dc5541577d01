// Hit testing: the band, row and object under a point of the viewport.
#include "platform/datawindow/control/DataWindow.h"

#include <QCursor>
#include <QScrollBar>

#include "platform/datawindow/control/DwControlUtil.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/Units.h"

namespace pb
{

using dw::DwObject;
using dwctl::colorOf;
using dwctl::isYes;

// Splits the viewport into a fixed header, a fixed footer and the scrolled body between them, then
// looks for the object under the point in the band found. The body part goes through the line
// layout, so a call may first rebuild that layout. The header is tested before the footer and
// therefore wins when the view is too low for both. The name and row queries below, and the mouse
// handlers, all start from the Hit returned here; its object is an index into model()->objects, or
// negative when nothing was hit.
DataWindow::Hit DataWindow::hitTest(const QPoint &vp)
{
    Hit h;
    if (!model() || !view_)
        return h;
    const int ox = -view_->horizontalScrollBar()->value();
    const int sy = view_->verticalScrollBar()->value();
    const int hp = headerPx();
    const int fp = footerPx();
    const int bodyBottom = view_->viewport()->height() - fp;
    int oy = 0;
    int span = 0;      // rows of the detail line under the point
    long firstRow = 0; // and its first row
    if (vp.y() < hp) {
        h.band = QStringLiteral("header");
    } else if (vp.y() >= bodyBottom) {
        h.band = QStringLiteral("footer");
        oy = bodyBottom;
    } else {
        // Content coordinates start at the top of the first line: with a 40 pixel header and a
        // scroll position of 100, viewport y 60 becomes 120.
        int i = lineIndexAtY(vp.y() - hp + sy);
        if (i < 0) {
            h.band = QString();
        } else {
            Line l = lineAt(i);
            h.lineIndex = i;
            oy = hp + l.y - sy;
            switch (l.kind) {
            case LineKind::Detail:
                h.band = QStringLiteral("detail");
                h.row = firstRow = l.row;
                span = l.span;
                // Between the objects of an n-up line, the row whose objects lie across there.
                for (int k = 1; k < span; ++k) {
                    const auto [left, right] = slotSpans_[size_t(k)];
                    if (left < right && vp.x() >= ox + xUnitsToPixels(left))
                        h.row = l.row + k;
                }
                break;
            case LineKind::GroupHeader:
                h.band = QStringLiteral("header.%1").arg(l.level);
                break;
            case LineKind::GroupTrailer:
                h.band = QStringLiteral("trailer.%1").arg(l.level);
                break;
            case LineKind::Summary:
                h.band = QStringLiteral("summary");
                break;
            }
        }
    }
    long objRow = 0; // the row of the object found
    DwLook scratch;
    // Walks the band's list backwards, so where objects overlap the one listed last answers. Lines
    // never answer, nor do slots of an n-up line that no row fills.
    auto findIn = [&](const QString &band, int oyy) {
        const bool detail = band == QLatin1String("detail") && span > 0;
        const auto list = bandObjects_.value(band);
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const ObjInfo &info = objects_[*it];
            const bool rectangle = info.kind == dw::DwObjectKind::Rectangle;
            if (info.kind == dw::DwObjectKind::Line || (detail && info.rowInDetail > span))
                continue;
            // Properties are evaluated for the row the object stands for: slot 2 of a line
            // starting at row 7 uses row 8. Outside the detail it is the current row, or 1 when
            // there is none.
            const long evalRow = detail      ? firstRow + info.rowInDetail - 1
                                 : h.row > 0 ? h.row
                                             : std::max<long>(1, GetRow());
            const DwLook &l = lookOf(info, evalRow, scratch);
            if (!l.num[DwLook::Visible])
                continue;
            const QRect r = lookRect(l, ox, oyy);
            if (rectangle && !r.contains(vp))
                continue;
            if (r.contains(vp)) {
                // Rectangles only answer when nothing else is there.
                if (rectangle && h.object < 0) {
                    // The rectangle is only remembered and the search goes on, so any other object
                    // under the point still replaces it.
                    h.object = info.index;
                    h.objRect = r;
                    objRow = info.ownRow ? evalRow : 0;
                    continue;
                }
                if (!rectangle) {
                    h.object = info.index;
                    h.objRect = r;
                    objRow = info.ownRow ? evalRow : 0;
                    return;
                }
            }
        }
    };
    if (!h.band.isEmpty())
        findIn(h.band, oy);
    // An object placed for one row of an n-up line answers that row.
    if (objRow > 0)
        h.row = objRow;
    // These two layers are tried only when the band gave nothing, not even a rectangle. They do
    // not scroll vertically, hence offset 0, and h.band keeps the band under the point.
    if (h.object < 0)
        findIn(QStringLiteral("foreground"), 0);
    if (h.object < 0)
        findIn(QStringLiteral("background"), 0);
    return h;
}

// Gives "datawindow" when no object was hit. An unnamed column object takes the name of its model
// column, whose id counts from 1, so id 3 reads columns[2]; other unnamed objects give an empty
// string.
QString DataWindow::dwoName(const Hit &h) const
{
    if (h.object < 0 || !model())
        return QStringLiteral("datawindow");
    const DwObject &o = model()->objects[h.object];
    QString n = o.name();
    if (n.isEmpty() && o.kind == dw::DwObjectKind::Column) {
        int id = o.props.getInt(QStringLiteral("id"));
        if (id >= 1 && id <= model()->columns.size())
            n = model()->columns[id - 1].name;
    }
    return n;
}

long DataWindow::GetRowAtPoint(const QPoint &vp) const
{
    // The cast is needed because hitTest may lay the rows out on demand.
    return const_cast<DataWindow *>(this)->hitTest(vp).row;
}

QString DataWindow::GetObjectAtPointer() const
{
    if (!view_)
        return QString();
    QPoint vp = view_->viewport()->mapFromGlobal(QCursor::pos());
    Hit h = const_cast<DataWindow *>(this)->hitTest(vp);
    if (h.object < 0)
        return QString();
    // Name and row are joined by a tab, as in "salary", tab, "3".
    return dwoName(h) + QLatin1Char('\t') + QString::number(h.row);
}

} // namespace pb
