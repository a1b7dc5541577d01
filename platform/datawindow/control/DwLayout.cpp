// Layout of the control: band heights, the lines of rows, group bands and
// rows that size themselves, scroll ranges.
#include "platform/datawindow/control/DataWindow.h"

#include <QFontMetrics>
#include <QScopedValueRollback>
#include <QScrollBar>

#include <algorithm>

#include "platform/datawindow/control/DwControlUtil.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/Units.h"

namespace pb
{

using dw::DwObject;
using dwctl::colorOf;
using dwctl::isYes;

// Drops the cached layout; the next query rebuilds it through ensureLayout. The layout has two
// forms. When all detail lines are equally high and there are no groups, positions are worked out
// by arithmetic and lines_ stays empty. Otherwise lines_ holds each line from top to bottom with
// its row, y and height. The line queries call ensureLayout first, and their y values start below
// the header and ignore scrolling.
void DataWindow::invalidateLayout()
{
    layoutValid_ = false;
    autoHeights_.clear();
}

// A name such as "header.2" reads the header height of group 2; a plain name is looked up as a
// band. An unknown group or band has height 0.
int DataWindow::bandHeightPx(const QString &band) const
{
    if (!model())
        return 0;
    if (band.startsWith(QLatin1String("header.")) || band.startsWith(QLatin1String("trailer."))) {
        const auto *g = model()->group(band.section(QLatin1Char('.'), 1, 1).toInt());
        if (!g)
            return 0;
        const QString key = band.startsWith(QLatin1String("header.")) ? QStringLiteral("header.height")
                                                                      : QStringLiteral("trailer.height");
        return yUnitsToPixels(g->props.getInt(key));
    }
    const auto *b = model()->band(band);
    return b ? yUnitsToPixels(b->props.getInt(QStringLiteral("height"))) : 0;
}

int DataWindow::headerPx() const
{
    return bandHeightPx(QStringLiteral("header"));
}

int DataWindow::footerPx() const
{
    return bandHeightPx(QStringLiteral("footer"));
}

int DataWindow::measureDetailPx(long firstRow, int span)
{
    using K = dw::DwObjectKind;
    // Starting from the designed height means that a line can grow but never shrink.
    int h = detailPx_;
    DwLook scratch;
    for (int i : bandObjects_.value(QStringLiteral("detail"))) {
        const ObjInfo &info = objects_[i];
        if (info.kind != K::Column && info.kind != K::Compute && info.kind != K::Text &&
            info.kind != K::Report)
            continue;
        // Slots beyond the span have no row on a short line, so there is nothing to measure.
        if (!info.heightAutosize || info.rowInDetail > span)
            continue;
        const long row = firstRow + info.rowInDetail - 1;
        const DwLook &l = lookOf(info, row, scratch);
        if (!l.num[DwLook::Visible])
            continue;
        int textH = 0;
        if (info.kind == K::Report) {
            textH = reportHeightPx(info, row);
        } else {
            const QString text =
                info.kind == K::Text ? l.text : displayText(model()->objects[info.index], row, l.format);
            const int w = xUnitsToPixels(int(l.num[DwLook::Width]));
            QFontMetrics fm(info.font);
            // The width is fixed and the height practically unlimited, so the wrapped text alone
            // decides the height.
            textH =
                fm.boundingRect(QRect(0, 0, std::max(1, w), 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, text)
                    .height();
        }
        h = std::max(h, yUnitsToPixels(int(l.num[DwLook::Y])) + textH);
    }
    return h;
}

int DataWindow::detailLines() const
{
    // Rounds up: 7 rows at 3 per line need (7 + 2) / 3 = 3 lines.
    return int((RowCount() + rowsPerDetail_ - 1) / rowsPerDetail_);
}

bool DataWindow::rowSelected(long row) const
{
    const auto &rows = rowsOf(DwBuffer::Primary);
    // Selection is looked up by the primary buffer's entry, not by row number. A row out of range
    // counts as not selected.
    return row >= 1 && row <= long(rows.size()) && selected_.contains(rows[size_t(row - 1)]);
}

void DataWindow::ensureLayout()
{
    // Comparing the row count also catches rows added or removed without a call to
    // invalidateLayout.
    if (layoutValid_ && layoutRows_ == RowCount())
        return;
    // Set before the work starts, so a call back into ensureLayout during measuring returns at
    // once and does not recurse.
    layoutValid_ = true;
    layoutRows_ = RowCount();
    lines_.clear();
    autoHeights_.clear();
    if (!model()) {
        contentH_ = 0;
        return;
    }
    detailPx_ = bandHeightPx(QStringLiteral("detail"));
    const auto *detail = model()->band(QStringLiteral("detail"));
    bool autosize = detail && isYes(detail->props.get(QStringLiteral("height.autosize")));
    bool anyAutoObject = false;
    for (int i : bandObjects_.value(QStringLiteral("detail")))
        anyAutoObject = anyAutoObject || objects_[i].heightAutosize;
    // The band's setting alone is not enough: with no object that sizes itself, every line keeps
    // the designed height and the cheaper uniform form still applies.
    autosize = autosize && anyAutoObject;
    const long n = RowCount();
    const int summary = bandHeightPx(QStringLiteral("summary"));
    uniform_ = model()->groups.isEmpty() && !autosize;
    if (uniform_) {
        // Computed in 64 bits and capped, since 100,000,000 lines of 25 pixels would overflow an
        // int.
        contentH_ = int(std::min<long long>(INT_MAX / 2, (long long)detailLines() * detailPx_ + summary));
        return;
    }
    // Groups or rows that size themselves: lay every line out once.
    QScopedValueRollback<bool> measuring(measuring_, true);
    lines_.reserve(size_t(n / rowsPerDetail_) + 16);
    int y = 0;
    QList<int> levels;
    for (const auto &g : model()->groups)
        levels.append(g.level);
    // Ascending order puts outer groups first; headers are laid in this order and trailers in
    // reverse, so the groups nest.
    std::sort(levels.begin(), levels.end());
    auto groupKeyDiffers = [&](int level, long a, long b) {
        const auto *g = model()->group(level);
        if (!g)
            return false;
        // A group breaks when any column of its own level or an outer level changes.
        for (const auto &og : model()->groups) {
            if (og.level > level)
                continue;
            for (const QString &c : og.by)
                if (compareValues(GetItem(a, c), GetItem(b, c)) != 0)
                    return true;
        }
        return false;
    };
    // At the top of each pass, r is the first row not yet placed and y is the bottom of what has
    // been placed. The row numbers in lines_ never decrease, which the search in lineIndexOfRow
    // depends on.
    for (long r = 1; r <= n;) {
        for (int lv : levels) {
            // Row 1 opens every group, as it has no row before it to compare with.
            if (r == 1 || groupKeyDiffers(lv, r - 1, r)) {
                int h = bandHeightPx(QStringLiteral("header.%1").arg(lv));
                lines_.push_back({LineKind::GroupHeader, uint8_t(lv), int(r), y, h});
                y += h;
            }
        }
        // An n-up line never runs across the start of a group.
        int span = 1;
        // Testing the innermost level is enough because it includes the outer ones. At 3 per line,
        // if row 6 starts a group, the line from row 4 gets span 2.
        while (span < rowsPerDetail_ && r + span <= n &&
               (levels.isEmpty() || !groupKeyDiffers(levels.last(), r + span - 1, r + span)))
            ++span;
        int h = autosize ? measureDetailPx(r, span) : detailPx_;
        lines_.push_back({LineKind::Detail, 0, int(r), y, h, span});
        y += h;
        const long last = r + span - 1;
        for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
            // The last row closes every group. A trailer carries the last row of its group, a
            // header the first.
            if (last == n || groupKeyDiffers(*it, last, last + 1)) {
                int th = bandHeightPx(QStringLiteral("trailer.%1").arg(*it));
                lines_.push_back({LineKind::GroupTrailer, uint8_t(*it), int(last), y, th});
                y += th;
            }
        }
        r = last + 1;
    }
    if (summary > 0) {
        lines_.push_back({LineKind::Summary, 0, int(n), y, summary});
        y += summary;
    }
    contentH_ = y;
}

int DataWindow::lineCount()
{
    ensureLayout();
    if (uniform_)
        return detailLines() + (bandHeightPx(QStringLiteral("summary")) > 0 ? 1 : 0);
    return int(lines_.size());
}

// The index must be between 0 and lineCount() - 1; it is not checked here.
DataWindow::Line DataWindow::lineAt(int i)
{
    ensureLayout();
    if (!uniform_)
        return lines_[size_t(i)];
    const long n = RowCount();
    const int lines = detailLines();
    if (i < lines) {
        const long first = long(i) * rowsPerDetail_ + 1;
        return {LineKind::Detail, 0,         int(first),
                i * detailPx_,    detailPx_, int(std::min<long>(rowsPerDetail_, n - first + 1))};
    }
    return {LineKind::Summary, 0, int(n), lines * detailPx_, bandHeightPx(QStringLiteral("summary"))};
}

// Takes a y in content coordinates and returns -1 above, below or between the lines.
int DataWindow::lineIndexAtY(int contentY)
{
    ensureLayout();
    const int count = lineCount();
    if (count == 0 || contentY < 0)
        return -1;
    if (uniform_) {
        // Guards the division below against a detail band without height.
        if (detailPx_ <= 0)
            return -1;
        int i = contentY / detailPx_;
        if (i < detailLines())
            return i;
        Line s = lineAt(count - 1);
        return (s.kind == LineKind::Summary && contentY < s.y + s.h) ? count - 1 : -1;
    }
    // Finds the first line starting below the point and steps back one. When a line without height
    // shares its y with the next, the later one is found, so empty group bands never answer.
    auto it = std::upper_bound(lines_.begin(), lines_.end(), contentY,
                               [](int y, const Line &l) { return y < l.y; });
    if (it == lines_.begin())
        return -1;
    --it;
    if (contentY >= it->y + it->h)
        return -1;
    return int(it - lines_.begin());
}

int DataWindow::lineIndexOfRow(long row)
{
    ensureLayout();
    if (row < 1 || row > RowCount())
        return -1;
    if (uniform_)
        return int((row - 1) / rowsPerDetail_);
    // The last detail line starting at or before the row holds it; only the
    // trailers of its group lie between.
    auto it =
        std::upper_bound(lines_.begin(), lines_.end(), row, [](long r, const Line &l) { return r < l.row; });
    // For the last row the summary is stepped over too, as it carries that row number.
    while (it != lines_.begin()) {
        --it;
        if (it->kind == LineKind::Detail)
            return row < it->row + it->span ? int(it - lines_.begin()) : -1;
    }
    return -1;
}

int DataWindow::contentHeight()
{
    ensureLayout();
    return contentH_;
}

int DataWindow::contentWidth() const
{
    // A graph presentation fills the control; there is nothing to scroll to.
    if (!model() || graphStyle())
        return 0;
    int w = 0;
    // Uses each object's plain values, not its row expressions, so the scroll width does not
    // depend on a row.
    for (const ObjInfo &info : objects_) {
        const DwLook &l = info.look;
        if (info.kind == dw::DwObjectKind::Line) {
            w = std::max(w, xUnitsToPixels(int(std::max(l.num[DwLook::X1], l.num[DwLook::X2]))));
            continue;
        }
        const int x = int(l.num[DwLook::X]);
        const int ow = int(l.num[DwLook::Width]);
        // Rectangles as wide as the whole row only paint the row; they do not widen it.
        if (info.kind == dw::DwObjectKind::Rectangle && ow >= 10000)
            continue;
        w = std::max(w, xUnitsToPixels(x + ow));
    }
    return w;
}

void DataWindow::updateScrollBars()
{
    if (!view_)
        return;
    // Header and footer do not scroll, so only the space between them counts. Content of 1000
    // pixels in a 400 pixel view with 40 of header and 20 of footer leaves 340 visible and a range
    // up to 660.
    const int vh = view_->viewport()->height() - headerPx() - footerPx();
    QScrollBar *v = view_->verticalScrollBar();
    // contentHeight brings the layout up to date, including detailPx_, which the single step below
    // reads.
    v->setRange(0, std::max(0, contentHeight() - std::max(0, vh)));
    v->setPageStep(std::max(1, vh));
    v->setSingleStep(std::max(1, detailPx_));
    QScrollBar *h = view_->horizontalScrollBar();
    h->setRange(0, std::max(0, contentWidth() - view_->viewport()->width()));
    h->setPageStep(std::max(1, view_->viewport()->width()));
    h->setSingleStep(8);
}

long DataWindow::rowHeightUnits(long row)
{
    const auto *detail = model() ? model()->band(QStringLiteral("detail")) : nullptr;
    const int bandUnits = detail ? detail->props.getInt(QStringLiteral("height")) : 0;
    if (!detail || row < 1 || row > RowCount() ||
        !isYes(detail->props.get(QStringLiteral("height.autosize"))))
        return bandUnits;
    const int i = lineIndexOfRow(row);
    if (i < 0)
        return bandUnits;
    const int px = lineAt(i).h;
    // A line that did not grow returns the designed units directly, avoiding the rounding of a
    // trip through pixels. Rows side by side share the height of their line.
    if (px <= detailPx_)
        return bandUnits;
    return std::max<long>(bandUnits, yPixelsToUnits(px));
}

long DataWindow::measuredRowHeight(long row)
{
    // While the rows are being measured a row cannot ask for its own height:
    // it gets the designed one.
    if (measuring_)
        return -1;
    return rowHeightUnits(row);
}

} // namespace pb
