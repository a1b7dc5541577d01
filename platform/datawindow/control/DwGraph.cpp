// Graph objects of a DataWindow: data gathered from the rows, painted by hand
// (3-D stacked columns and pies), and hit-tested with the same geometry.

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QScrollBar>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/DisplayFormat.h"
#include "platform/runtime/Units.h"
#include "platform/win/SysColor.h"

namespace pb
{

using dw::DwObject;

// Filled by graphGeometry and read by both paintGraph and ObjectAtPoint, so a change of layout
// made there moves the drawing and the hit areas together. One branch fills the pie members, the
// other the column members; whichever set does not apply stays empty.
struct DataWindow::GraphGeom {
    int type = 0;
    QRect title;
    QRect plot;
    QRect legend;
    QList<QRect> legendItems; // one per series (columns) or per category (pie)
    // Indexed like the categories. An empty rectangle marks a label that is not written, and it is
    // then neither painted nor hit.
    QList<QRect> categoryLabels;
    // columns: front face of each [series][category]; depth offset
    QList<QList<QRect>> bars;
    int depth = 0;
    // pie
    QRect pie;
    QList<double> startDeg; // per category, counterclockwise from 3 o'clock as Qt counts
    // Zero or negative, because the slices run clockwise while Qt counts angles the other way; the
    // hit test negates it again.
    QList<double> spanDeg;
    // The value at the top edge of the plot. It is 1 when no stack is positive, so the bar heights
    // can be divided by it.
    double maxValue = 0;
};

namespace
{

// Colours repeat after ten, so index 10 looks like index 0. Columns pass the series index, pies
// the category index; neither may be negative.
QColor seriesColor(int i)
{
    static const QColor colors[] = {QColor(65, 105, 225),  QColor(220, 80, 60),   QColor(60, 170, 90),
                                    QColor(240, 180, 40),  QColor(150, 90, 190),  QColor(40, 180, 190),
                                    QColor(230, 120, 170), QColor(140, 140, 140), QColor(120, 160, 40),
                                    QColor(200, 120, 50)};
    return colors[i % 10];
}

// "sum(amount for graph)" -> ("sum", "amount"); a plain expression -> ("", expression).
QPair<QString, QString> splitAggregate(const QString &values)
{
    // The greedy middle part keeps inner parentheses whole: "SUM(round(a, 2) for graph)" gives
    // "sum" and "round(a, 2)".
    static const QRegularExpression rx(
        QStringLiteral("^\\s*(sum|count|avg|max|min)\\s*\\((.*)\\s+for\\s+graph\\s*\\)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    auto m = rx.match(values);
    if (m.hasMatch())
        return {m.captured(1).toLower(), m.captured(2).trimmed()};
    // An empty aggregate name ends in the last branch of graphData, which adds, so several rows
    // falling on one point are summed.
    return {QString(), values.trimmed()};
}

// Graph attributes may be written as a quoted text or a list: `category=(stime)`.
QString listText(const QString &v)
{
    QString t = v.trimmed();
    // Parentheses come off before quotes, one pair of each: `("a")` becomes a, while `"(a)"` keeps
    // its parentheses.
    if (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        t = t.mid(1, t.size() - 2).trimmed();
    // The size check keeps a lone quote from being taken for both the opening and the closing one.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        t = t.mid(1, t.size() - 2);
    return t;
}

// The font of the axis texts (category labels and values).
QFont axisFont()
{
    // graphGeometry measures the category labels with this font and paintGraph writes them with
    // it. If the two used different fonts, the computed label widths would no longer fit the text.
    dw::DwProps small;
    small.set(QStringLiteral("font.face"), QStringLiteral("微软雅黑"));
    small.set(QStringLiteral("font.height"), QStringLiteral("-9"));
    return DataWindow::fontOf(small);
}

QString niceNumber(double v)
{
    return formatText(Value(v), QStringLiteral("[general]"), ColumnKind::Number);
}

} // namespace

// Evaluates the expressions for all rows on each call and keeps nothing between calls. Categories
// and series stand in order of first appearance. With sum, the rows (A, x, 2), (A, x, 3), (B, y,
// 5) give categories A, B, series x, y and values [[5, 0], [0, 5]]. A name that is no graph gives
// empty data.
DwGraphData DataWindow::graphData(const QString &graph)
{
    DwGraphData d;
    const DwObject *o = model() ? model()->object(graph) : nullptr;
    if (!o || o->type != QLatin1String("graph"))
        return d;
    const QString catExpr = listText(o->props.get(QStringLiteral("category")));
    const QString serExpr = listText(o->props.get(QStringLiteral("series")));
    const auto [agg, valExpr] = splitAggregate(listText(o->props.get(QStringLiteral("values"))));
    QHash<QString, int> catIndex;
    QHash<QString, int> serIndex;
    QList<QList<double>> sums;
    QList<QList<int>> counts;
    const long n = RowCount();
    for (long r = 1; r <= n; ++r) {
        // Without an expression all rows share one unnamed category or series, so a graph with no
        // series still has one series to draw.
        const QString cat = catExpr.isEmpty() ? QString() : Evaluate(catExpr, r).value.toString();
        const QString ser = serExpr.isEmpty() ? QString() : Evaluate(serExpr, r).value.toString();
        ExprResult v = Evaluate(valExpr, r);
        // A category seen for the first time adds a zero cell to each existing series, and a new
        // series starts at the full category width. The tables thus stay rectangular and
        // sums[si][ci] is a valid cell.
        if (!catIndex.contains(cat)) {
            catIndex.insert(cat, int(d.categories.size()));
            d.categories.append(cat);
            for (auto &s : sums)
                s.append(0);
            for (auto &c : counts)
                c.append(0);
        }
        if (!serIndex.contains(ser)) {
            serIndex.insert(ser, int(d.series.size()));
            d.series.append(ser);
            sums.append(QList<double>(d.categories.size(), 0.0));
            counts.append(QList<int>(d.categories.size(), 0));
        }
        const int ci = catIndex.value(cat);
        const int si = serIndex.value(ser);
        // A value that is null or failed to evaluate enters as 0; count looks at v itself and does
        // not add such a row.
        const double x = v.ok && !v.value.isNull() ? v.value.toDouble() : 0.0;
        // Still zero on the first row of a cell, which lets max and min start from that row and
        // not from 0: for -5 and -2 the max is -2. Both references hold only until the lists grow
        // for a later row.
        int &cnt = counts[si][ci];
        double &acc = sums[si][ci];
        if (agg == QLatin1String("max"))
            acc = cnt == 0 ? x : std::max(acc, x);
        else if (agg == QLatin1String("min"))
            acc = cnt == 0 ? x : std::min(acc, x);
        else if (agg == QLatin1String("count"))
            acc += (v.ok && !v.value.isNull()) ? 1 : 0;
        else
            acc += x;
        ++cnt;
    }
    // Averages were gathered as sums and are divided once at the end. A combination no row had
    // keeps its 0 and is not divided.
    if (agg == QLatin1String("avg"))
        for (int s = 0; s < sums.size(); ++s)
            for (int c = 0; c < sums[s].size(); ++c)
                if (counts[s][c] > 0)
                    sums[s][c] /= counts[s][c];
    d.values = sums;
    return d;
}

// -1 means there is no graph of that name; 0 means a graph without rows.
int DataWindow::SeriesCount(const QString &graph)
{
    const DwObject *o = model() ? model()->object(graph) : nullptr;
    if (!o || o->type != QLatin1String("graph"))
        return -1;
    return int(graphData(graph).series.size());
}

int DataWindow::CategoryCount(const QString &graph)
{
    const DwObject *o = model() ? model()->object(graph) : nullptr;
    if (!o || o->type != QLatin1String("graph"))
        return -1;
    return int(graphData(graph).categories.size());
}

// Categories count from 1. A number out of range gives a null string, as does an unknown graph,
// whose data is empty.
QString DataWindow::CategoryName(const QString &graph, int category)
{
    DwGraphData d = graphData(graph);
    if (category < 1 || category > d.categories.size())
        return QString();
    return d.categories[category - 1];
}

QString DataWindow::SeriesName(const QString &graph, int series)
{
    DwGraphData d = graphData(graph);
    if (series < 1 || series > d.series.size())
        return QString();
    return d.series[series - 1];
}

// Each call gathers the whole graph again, so reading every point in a loop evaluates all rows
// once per point. A 0 can be a real value as well as a number out of range.
double DataWindow::GetData(const QString &graph, int series, int dataPoint)
{
    DwGraphData d = graphData(graph);
    // The series must be checked first, since the data point check already indexes its list.
    if (series < 1 || series > d.values.size() || dataPoint < 1 || dataPoint > d.values[series - 1].size())
        return 0;
    return d.values[series - 1][dataPoint - 1];
}

QRect DataWindow::graphRect(const DwObject &o) const
{
    if (!view_)
        return QRect();
    // In a graph presentation the graph takes the whole control, whatever
    // size it was designed at.
    if (graphStyle())
        return view_->viewport()->rect();
    const int ox = -view_->horizontalScrollBar()->value();
    // A current row below 1 is replaced by row 1, so the graph has a place even when no row is
    // current.
    return objectRect(o, std::max<long>(1, GetRow()), ox, 0);
}

// Depends on the rectangle, the data and the graph's properties, not on the painter. The hit test
// matches the picture only if both callers pass the same rectangle and the same rows.
DataWindow::GraphGeom DataWindow::graphGeometry(const DwObject &o, const QRect &r, const DwGraphData &d) const
{
    GraphGeom g;
    // Types other than 13 and 17 are laid out as stacked columns.
    g.type = o.props.getInt(QStringLiteral("graphtype"), 11);
    // Without a title the height is 0: the body moves up, and the empty title rectangle can't be
    // hit.
    const int titleH = o.props.get(QStringLiteral("title")).isEmpty() ? 0 : std::max(24, r.height() / 10);
    g.title = QRect(r.left(), r.top() + 4, r.width(), titleH);
    QRect body = r.adjusted(8, titleH + 8, -8, -8);
    const int nc = int(d.categories.size());
    if (g.type == 13 || g.type == 17) {
        // Pie: legend on the right, one entry per category.
        const int legendW = std::max(80, body.width() / 4);
        g.legend = QRect(body.right() - legendW, body.top(), legendW, body.height());
        const int itemH = 18;
        for (int c = 0; c < nc; ++c)
            g.legendItems.append(QRect(g.legend.left(), g.legend.top() + 10 + c * itemH, legendW, itemH));
        QRect area(body.left(), body.top(), body.width() - legendW - 8, body.height());
        // Room around the pie for the share labels drawn just outside it.
        const int side = std::max(10, std::min(area.width() - 2 * 45, area.height() - 2 * 24));
        // Centres the square in the area. With 400 by 300 the side is min(310, 252) = 252, which
        // leaves 74 at the left and 24 at the top.
        g.pie = QRect(area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2, side,
                      side);
        double total = 0;
        // A pie shows the first series only. Negative values count as 0 both here and in the
        // shares, so the spans add up to a full circle when the total is positive.
        const auto values = d.values.isEmpty() ? QList<double>() : d.values[0];
        for (double v : values)
            total += std::max(0.0, v);
        // Shares of 25% and 75% give a start of 90 with a span of -90, then a start of 0 with a
        // span of -270.
        double at = 90.0; // from 12 o'clock, clockwise
        for (int c = 0; c < nc; ++c) {
            const double share = total > 0 ? std::max(0.0, values.value(c)) / total : 0;
            const double span = -share * 360.0;
            g.startDeg.append(at);
            g.spanDeg.append(span);
            at += span;
        }
        return g;
    }
    // Columns: legend below, value axis on the left, categories underneath.
    const int legendH = 24;
    g.legend = QRect(body.left(), body.bottom() - legendH, body.width(), legendH);
    const int ns = int(d.series.size());
    for (int s = 0; s < ns; ++s)
        g.legendItems.append(QRect(g.legend.left() + 10 + s * 120, g.legend.top(), 110, legendH));
    // The 70 pixels at the left hold the axis values and the turned axis title; the strip below
    // holds the category labels.
    g.plot = QRect(body.left() + 70, body.top() + 10, body.width() - 80, body.height() - legendH - 50);
    double maxStack = 0;
    for (int c = 0; c < nc; ++c) {
        double sum = 0;
        for (int s = 0; s < ns; ++s)
            sum += std::max(0.0, d.values[s].value(c));
        maxStack = std::max(maxStack, sum);
    }
    // A round top value for the axis.
    double step = 1;
    // A stack of 230 gives raw 46 and mag 10; the first factor that reaches it is 5, so step is 50
    // and the axis ends at 250. The factor 10 closes the list so that some step is found.
    if (maxStack > 0) {
        double raw = maxStack / 5;
        double mag = std::pow(10.0, std::floor(std::log10(raw)));
        for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
            if (m * mag >= raw) {
                step = m * mag;
                break;
            }
    }
    g.maxValue = maxStack > 0 ? std::ceil(maxStack / step) * step : 1;
    // With 600 pixels and 6 categories a slot is 100, the column 60 wide with 20 free on either
    // side, and the depth is held at 14.
    const int slot = nc > 0 ? g.plot.width() / nc : g.plot.width();
    const int barW = std::max(4, slot * 6 / 10);
    g.depth = std::clamp(barW / 3, 3, 14);
    g.bars = QList<QList<QRect>>(ns);
    for (int c = 0; c < nc; ++c) {
        const int x = g.plot.left() + c * slot + (slot - barW) / 2;
        g.categoryLabels.append(QRect());
        double base = 0;
        for (int s = 0; s < ns; ++s) {
            const double v = std::max(0.0, d.values[s].value(c));
            // Both edges are rounded from the running total, not from the piece's own height, so
            // the top of one piece is exactly the bottom of the next, with no gap or overlap.
            const int y0 = g.plot.bottom() - int(std::lround(base / g.maxValue * g.plot.height()));
            const int y1 = g.plot.bottom() - int(std::lround((base + v) / g.maxValue * g.plot.height()));
            g.bars[s].append(QRect(x, y1, barW, std::max(0, y0 - y1)));
            base += v;
        }
    }
    // Category labels keep their whole text: when they are wider than a
    // column's slot, only every n-th one is written (the first always), so
    // that no two run into each other; a label is hit where it is written.
    const QFontMetrics fm(axisFont());
    int widest = 0;
    for (const QString &c : d.categories)
        widest = std::max(widest, fm.horizontalAdvance(c));
    const int gap = 10;
    // Rounded up: a widest label of 70 plus the gap of 10 in slots of 30 gives 109 / 30 = 3, so
    // every third label is tried. A slot of 0, with more categories than pixels, must not be
    // divided by.
    int every = 1;
    if (slot > 0)
        every = std::max(1, (widest + gap + slot - 1) / slot);
    // One gap left of the graph, so that the first label may start right at its edge.
    int lastRight = r.left() - gap;
    for (int c = 0; c < nc; c += every) {
        const int w = fm.horizontalAdvance(d.categories[c]);
        QRect label(g.plot.left() + c * slot + slot / 2 - w / 2, g.plot.bottom() + 4, w, 20);
        if (label.right() > r.right())
            label.moveRight(r.right());
        // Tested after the shift from the right edge, because that shift can push a label into the
        // one before it.
        if (label.left() < lastRight + gap)
            continue;
        g.categoryLabels[c] = label;
        lastRight = label.right();
    }
    return g;
}

// Gathers the data anew for each painting. On return antialiasing is off and the brush is cleared,
// but the pen and font stay as last set.
void DataWindow::paintGraph(QPainter &p, const DwObject &o, const QRect &r)
{
    const DwGraphData d = graphData(o.name());
    const GraphGeom g = graphGeometry(o, r, d);
    QColor back = toQColor(o.props.get(QStringLiteral("backcolor"), QStringLiteral("16777215")).toLongLong());
    // A fully transparent colour leaves whatever was painted beneath.
    if (back.alpha() != 0)
        p.fillRect(r, back);
    p.setRenderHint(QPainter::Antialiasing, true);
    dw::DwProps titleFont;
    titleFont.set(QStringLiteral("font.face"),
                  o.props.get(QStringLiteral("title.dispattr.font.face"), QStringLiteral("微软雅黑")));
    titleFont.set(QStringLiteral("font.height"),
                  o.props.get(QStringLiteral("title.dispattr.font.height"), QStringLiteral("-15")));
    titleFont.set(QStringLiteral("font.weight"),
                  o.props.get(QStringLiteral("title.dispattr.font.weight"), QStringLiteral("700")));
    p.setPen(Qt::black);
    p.setFont(fontOf(titleFont));
    p.drawText(g.title, Qt::AlignCenter, propertyValue(o.props.get(QStringLiteral("title")), 1));
    p.setFont(axisFont());
    const int nc = int(d.categories.size());

    if (g.type == 13 || g.type == 17) {
        // The same clamped total as in graphGeometry, so the written shares agree with the slices.
        const auto values = d.values.isEmpty() ? QList<double>() : d.values[0];
        double total = 0;
        for (double v : values)
            total += std::max(0.0, v);
        for (int c = 0; c < nc; ++c) {
            // A white edge between slices; a whole pie has none.
            p.setPen(nc > 1 ? QPen(Qt::white, 1) : QPen(Qt::NoPen));
            p.setBrush(seriesColor(c));
            // drawPie takes sixteenths of a degree: a quarter slice is 1440 and -1440.
            p.drawPie(g.pie, int(std::lround(g.startDeg[c] * 16)), int(std::lround(g.spanDeg[c] * 16)));
            // The share as a label just outside the slice.
            const double mid = qDegreesToRadians(g.startDeg[c] + g.spanDeg[c] / 2);
            const double rad = g.pie.width() / 2.0 + 18;
            // The sine is subtracted because y grows downwards on the screen.
            QPointF at(g.pie.center().x() + std::cos(mid) * rad, g.pie.center().y() - std::sin(mid) * rad);
            const QString label = d.series.size() > 1
                                      ? d.series[0]
                                      : formatText(Value(total > 0 ? std::max(0.0, values[c]) / total : 0.0),
                                                   QStringLiteral("0.00%"), ColumnKind::Number);
            p.setPen(Qt::black);
            p.drawText(QRectF(at.x() - 40, at.y() - 9, 80, 18), Qt::AlignCenter, label);
        }
        p.setBrush(Qt::NoBrush);
        for (int c = 0; c < nc && c < g.legendItems.size(); ++c) {
            const QRect it = g.legendItems[c];
            p.fillRect(QRect(it.left(), it.top() + 4, 10, 10), seriesColor(c));
            p.setPen(Qt::black);
            p.drawText(it.adjusted(14, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, d.categories[c]);
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        return;
    }

    // Axes and grid of the value axis.
    p.setPen(QColor(160, 160, 160));
    const int ticks = 5;
    for (int t = 0; t <= ticks; ++t) {
        // Multiplying before dividing keeps the top line on the full height: with 203 pixels the
        // first line is 40 up and the last 203.
        const int y = g.plot.bottom() - g.plot.height() * t / ticks;
        p.drawLine(g.plot.left(), y, g.plot.right(), y);
        p.setPen(Qt::black);
        p.drawText(QRect(g.plot.left() - 68, y - 9, 62, 18), Qt::AlignRight | Qt::AlignVCenter,
                   niceNumber(g.maxValue * t / ticks));
        // Back to the grid colour, since the text of this tick switched the pen to black.
        p.setPen(QColor(160, 160, 160));
    }
    p.setPen(Qt::black);
    p.drawLine(g.plot.bottomLeft(), g.plot.bottomRight());
    p.drawLine(g.plot.bottomLeft(), g.plot.topLeft());
    for (int c = 0; c < nc; ++c)
        if (!g.categoryLabels[c].isEmpty())
            p.drawText(g.categoryLabels[c], Qt::AlignHCenter | Qt::AlignTop, d.categories[c]);
    const QString catLabel = o.props.get(QStringLiteral("category.label"));
    if (!catLabel.isEmpty())
        p.drawText(QRect(g.plot.left(), g.plot.bottom() + 24, g.plot.width(), 20), Qt::AlignCenter, catLabel);
    const QString valLabel = o.props.get(QStringLiteral("values.label"));
    if (!valLabel.isEmpty()) {
        // After the turn, x runs up along the plot, so the rectangle is as wide as the plot is
        // high and centred on 0. Without the restore the columns would be drawn turned as well.
        p.save();
        p.translate(g.plot.left() - 60, g.plot.center().y());
        p.rotate(-90);
        p.drawText(QRect(-g.plot.height() / 2, -18, g.plot.height(), 18), Qt::AlignCenter, valLabel);
        p.restore();
    }
    // Columns as boxes: front, top and side faces.
    p.setRenderHint(QPainter::Antialiasing, false);
    // Series go from the bottom of the stack upwards, so each front covers the top face of the
    // piece below it; the reverse order would paint that face over the front.
    for (int s = 0; s < g.bars.size(); ++s) {
        const QColor col = seriesColor(s);
        for (const QRect &b : g.bars[s]) {
            // A piece of no height would otherwise still show its top and side faces.
            if (b.height() <= 0)
                continue;
            p.setPen(col.darker(150));
            p.setBrush(col);
            // An outlined rectangle is drawn one pixel larger than its size; the reduction keeps
            // the outline inside the bar.
            p.drawRect(b.adjusted(0, 0, -1, -1));
            QPolygon top;
            top << b.topLeft() << QPoint(b.left() + g.depth, b.top() - g.depth)
                << QPoint(b.right() + g.depth, b.top() - g.depth) << b.topRight();
            p.setBrush(col.lighter(130));
            p.drawPolygon(top);
            QPolygon side;
            side << b.topRight() << QPoint(b.right() + g.depth, b.top() - g.depth)
                 << QPoint(b.right() + g.depth, b.bottom() - g.depth) << b.bottomRight();
            p.setBrush(col.darker(130));
            p.drawPolygon(side);
        }
    }
    p.setBrush(Qt::NoBrush);
    for (int s = 0; s < g.legendItems.size(); ++s) {
        const QRect it = g.legendItems[s];
        p.fillRect(QRect(it.left(), it.top() + 7, 10, 10), seriesColor(s));
        p.setPen(Qt::black);
        // An unnamed series, as in a graph without a series expression, is listed under the label
        // of the values.
        p.drawText(it.adjusted(14, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   d.series[s].isEmpty() ? o.props.get(QStringLiteral("values.label")) : d.series[s]);
    }
}

// Numbers count from 1, and 0 means that part doesn't apply. Data is tried first, then labels and
// legend, then the title; a point that meets none of them is the graph itself, as is a name that
// is no graph.
GrObjectType DataWindow::ObjectAtPoint(const QString &graph, const QPoint &vp, int &series,
                                       int &dataPoint) const
{
    series = 0;
    dataPoint = 0;
    const DwObject *o = model() ? model()->object(graph) : nullptr;
    if (!o || o->type != QLatin1String("graph"))
        return GrObjectType::TypeGraph;
    auto *self = const_cast<DataWindow *>(this);
    const QRect r = graphRect(*o);
    const DwGraphData d = self->graphData(graph);
    const GraphGeom g = graphGeometry(*o, r, d);
    if (g.type == 13 || g.type == 17) {
        const QPointF c = g.pie.center();
        // dy is turned round so that the angle counts counterclockwise, as startDeg does.
        const double dx = vp.x() - c.x(), dy = c.y() - vp.y();
        if (std::hypot(dx, dy) <= g.pie.width() / 2.0) {
            double ang = qRadiansToDegrees(std::atan2(dy, dx));
            for (int i = 0; i < g.startDeg.size(); ++i) {
                // Slices run clockwise: from start down to start + span (span < 0).
                double rel = g.startDeg[i] - ang;
                // Brings the distance into 0 to 360. With slices of 90 from 90 and 270 from 0, a
                // point at 180 is -90, so 270, from the first and misses it; it is 180 from the
                // second and hits.
                rel = std::fmod(std::fmod(rel, 360.0) + 360.0, 360.0);
                if (rel <= -g.spanDeg[i]) {
                    series = 1;
                    dataPoint = i + 1;
                    return GrObjectType::TypeData;
                }
            }
        }
        // A pie's legend lists categories, so the hit is reported as a data point of series 1; a
        // column legend reports the series alone.
        for (int i = 0; i < g.legendItems.size(); ++i)
            if (g.legendItems[i].contains(vp)) {
                series = 1;
                dataPoint = i + 1;
                return GrObjectType::TypeLegend;
            }
    } else {
        for (int s = 0; s < g.bars.size(); ++s)
            for (int i = 0; i < g.bars[s].size(); ++i) {
                const QRect b = g.bars[s][i];
                // The top and side faces belong to the column too.
                if (b.height() > 0 && b.adjusted(0, -g.depth, g.depth, 0).contains(vp)) {
                    series = s + 1;
                    dataPoint = i + 1;
                    return GrObjectType::TypeData;
                }
            }
        // A category label belongs to no single series, so series stays 0.
        for (int i = 0; i < g.categoryLabels.size(); ++i)
            if (g.categoryLabels[i].contains(vp)) {
                dataPoint = i + 1;
                return GrObjectType::TypeCategory;
            }
        for (int s = 0; s < g.legendItems.size(); ++s)
            if (g.legendItems[s].contains(vp)) {
                series = s + 1;
                return GrObjectType::TypeLegend;
            }
    }
    if (g.title.contains(vp))
        return GrObjectType::TypeTitle;
    return GrObjectType::TypeGraph;
}

GrObjectType DataWindow::ObjectAtPointer(const QString &graph, int &series, int &dataPoint) const
{
    // Uses the stored position, not the live cursor.
    return ObjectAtPoint(graph, lastMouse_, series, dataPoint);
}

} // namespace pb
