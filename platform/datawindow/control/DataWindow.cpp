#include "platform/datawindow/control/DataWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/datawindow/expr/CodeTable.h"
#include "platform/datawindow/expr/EditMask.h"
#include "platform/runtime/DisplayFormat.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"
#include "platform/win/SysColor.h"

namespace pb
{

using dw::DwObject;
using dw::DwProps;

namespace
{

bool isYes(const QString &v)
{
    return v.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0 || v == QStringLiteral("1");
}

QColor colorOf(const QString &text, const QColor &def)
{
    bool ok = false;
    qint64 c = text.trimmed().toLongLong(&ok);
    if (!ok)
        return def;
    return toQColor(c);
}

Qt::PenStyle penStyleOf(int s)
{
    switch (s) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    case 5:
        return Qt::NoPen;
    default:
        return Qt::SolidLine;
    }
}

// Borders: 1 shadow, 2 box, 4 underline, 5 lowered, 6 raised.
void drawBorder(QPainter &p, const QRect &r, int border)
{
    QRect b = r.adjusted(0, 0, -1, -1);
    switch (border) {
    case 1:
        p.setPen(Qt::black);
        p.drawRect(b);
        p.setPen(Qt::darkGray);
        p.drawLine(b.left() + 2, b.bottom() + 1, b.right() + 1, b.bottom() + 1);
        p.drawLine(b.right() + 1, b.top() + 2, b.right() + 1, b.bottom() + 1);
        break;
    case 2:
    case 3:
        p.setPen(Qt::black);
        p.drawRect(b);
        break;
    case 4:
        p.setPen(Qt::black);
        p.drawLine(b.bottomLeft(), b.bottomRight());
        break;
    case 5:
    case 6: {
        QColor dark = toQColor(PBCOLOR_SYSTEM + COLOR_BTNSHADOW);
        QColor light = toQColor(PBCOLOR_SYSTEM + COLOR_BTNHIGHLIGHT);
        p.setPen(border == 5 ? dark : light);
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        p.setPen(border == 5 ? light : dark);
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
        break;
    }
    default:
        break;
    }
}

} // namespace

// The engine raises its events here first, so the control can put its own
// events around them (the first row becomes current before retrieveend).
class DwEventRelay : public PowerObject
{
public:
    explicit DwEventRelay(DataWindow *dw) : dw_(dw)
    {
        for (const char *name :
             {"retrievestart", "retrieverow", "dberror", "updatestart", "updateend", "sqlpreview"}) {
            const QString n = QString::fromLatin1(name);
            setEvent(n, [this, n](const EventArgs &a) { return dw_->fire(n, a); });
        }
        setEvent(QStringLiteral("retrieveend"), [this](const EventArgs &a) {
            dw_->relayRetrieveEnd(a);
            return 0L;
        });
    }

private:
    DataWindow *dw_;
};

// ------------------------------------------------------------------ DwView

namespace
{
// Pictures of bitmap objects, found by their delivered names ("src\\x.png")
// and kept, so that painting a row never reads a file.
QPixmap objectPicture(const QString &name)
{
    static QHash<QString, QPixmap> cache;
    auto it = cache.constFind(name);
    if (it == cache.constEnd()) {
        const QString path = findResource(name);
        it = cache.insert(name, path.isEmpty() ? QPixmap() : QPixmap(path));
    }
    return it.value();
}
} // namespace

DwView::DwView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Opaque as a whole, so that controls stacked under it (the lists of the
    // other modules) are not painted for nothing.
    setAutoFillBackground(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void DwView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    if (dw_)
        dw_->paintTo(p, viewport()->rect());
}

void DwView::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    if (dw_) {
        dw_->updateScrollBars();
        dw_->placeEditor();
    }
}

void DwView::scrollContentsBy(int, int)
{
    viewport()->update();
    if (dw_)
        dw_->placeEditor();
}

void DwView::mousePressEvent(QMouseEvent *e)
{
    if (dw_)
        dw_->mousePress(e);
}

void DwView::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (dw_)
        dw_->mouseDouble(e);
}

void DwView::mouseMoveEvent(QMouseEvent *e)
{
    if (dw_)
        dw_->mouseMove(e);
}

void DwView::mouseReleaseEvent(QMouseEvent *e)
{
    if (dw_)
        dw_->mouseRelease(e);
}

void DwView::keyPressEvent(QKeyEvent *e)
{
    if (!dw_ || !dw_->keyPress(e))
        QAbstractScrollArea::keyPressEvent(e);
}

void DwView::wheelEvent(QWheelEvent *e)
{
    // An answer of 1 to "other" keeps the wheel from scrolling the control.
    if (dw_ && dw_->fire(QStringLiteral("other"), {Value(qint64(e->type()))}) == 1) {
        e->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(e);
}

bool DwView::eventFilter(QObject *o, QEvent *e)
{
    if (dw_ && o == dw_->editor_.data() && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F4:
            return dw_->keyPress(k);
        default:
            break;
        }
    }
    if (dw_ && o == dw_->dropList_.data() && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            dw_->pickFromDropDown(dw_->dropList_->currentRow());
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            dw_->dropList_->hide();
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(o, e);
}

// ------------------------------------------------------------------ DataWindow

DataWindow::DataWindow(Window *window, const QString &name)
    : Control(window, name, new DwView(window ? window->clientWidget() : nullptr)),
      relay_(std::make_unique<DwEventRelay>(this))
{
    view_ = static_cast<DwView *>(widget());
    view_->dw_ = this;
    setEventTarget(relay_.get());
}

DataWindow::~DataWindow()
{
    if (view_)
        view_->dw_ = nullptr;
    setEventTarget(nullptr);
}

DwView *DataWindow::view() const
{
    return view_;
}

void DataWindow::setHScrollBar(bool on)
{
    view_->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void DataWindow::setVScrollBar(bool on)
{
    view_->setVerticalScrollBarPolicy(on ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void DataWindow::setBorder(bool on)
{
    view_->setFrameShape(on ? QFrame::StyledPanel : QFrame::NoFrame);
}

long DataWindow::fire(const QString &event, const EventArgs &args)
{
    if (!hasEvent(event))
        return 0;
    return TriggerEvent(event, args);
}

void DataWindow::repaint()
{
    if (redraw_ && view_)
        view_->viewport()->update();
}

void DataWindow::objectChanged()
{
    rebuildObjects();
    selected_.clear();
    currentColumn_ = 0;
    editRow_ = 0;
    editColumn_ = 0;
    editDirty_ = false;
    invalidateLayout();
    // The first column in the tab order is current, as on a fresh object.
    QList<int> tabs = tabColumns();
    currentColumn_ = tabs.isEmpty() ? 0 : tabs.first();
    if (view_) {
        view_->verticalScrollBar()->setValue(0);
        view_->horizontalScrollBar()->setValue(0);
    }
    updateScrollBars();
    loadEditor();
    repaint();
}

void DataWindow::rebuildObjects()
{
    objects_.clear();
    bandObjects_.clear();
    propCache_.clear();
    infoOfModel_.clear();
    reportViews_.clear();
    slotSpans_.clear();
    rowsPerDetail_ = 1;
    if (!model())
        return;
    rowsPerDetail_ = std::max(1, model()->dw.getInt(QStringLiteral("rows_per_detail"), 1));
    const auto &objs = model()->objects;
    propCache_.resize(size_t(objs.size()));
    infoOfModel_.assign(size_t(objs.size()), -1);
    for (int i = 0; i < objs.size(); ++i) {
        for (const auto &pr : objs[i].props.items) {
            RawProp rp;
            rp.raw = objs[i].props.get(pr.key);
            rp.expr = rp.raw.contains(QLatin1Char('\t'));
            propCache_[size_t(i)].insert(pr.key.toLower(), rp);
        }
        infoOfModel_[size_t(i)] = i;
    }
    for (int i = 0; i < objs.size(); ++i) {
        const DwObject &o = objs[i];
        ObjInfo info;
        info.index = i;
        info.band = o.band().toLower();
        info.name = o.name();
        info.type = o.type;
        if (o.type == QLatin1String("column")) {
            bool ok = false;
            int id = o.props.get(QStringLiteral("id")).toInt(&ok);
            if (!ok || id < 1)
                id = columnNumber(info.name);
            info.column = id;
            if (info.name.isEmpty() && id >= 1 && id <= model()->columns.size())
                info.name = model()->columns[id - 1].name;
        }
        if (rowsPerDetail_ > 1 && info.band == QLatin1String("detail") &&
            o.props.has(QStringLiteral("row_in_detail"))) {
            info.rowInDetail =
                std::clamp(o.props.getInt(QStringLiteral("row_in_detail"), 1), 1, rowsPerDetail_);
            info.ownRow = true;
        }
        info.font = fontOf(o.props);
        bandObjects_[info.band].append(int(objects_.size()));
        objects_.append(info);
    }
    if (rowsPerDetail_ > 1) {
        // Where each row of a line lies across the band, as its objects are placed.
        slotSpans_.assign(size_t(rowsPerDetail_), {INT_MAX, INT_MIN});
        for (int i : bandObjects_.value(QStringLiteral("detail"))) {
            const DwObject &o = objs[objects_[i].index];
            if (o.type == QLatin1String("line") || !objects_[i].ownRow)
                continue;
            const int x = o.props.get(QStringLiteral("x")).section(QLatin1Char('\t'), 0, 0).toInt();
            const int w = o.props.get(QStringLiteral("width")).section(QLatin1Char('\t'), 0, 0).toInt();
            auto &span = slotSpans_[size_t(objects_[i].rowInDetail - 1)];
            span = {std::min(span.first, x), std::max(span.second, x + w)};
        }
    }
}

QFont DataWindow::fontOf(const DwProps &props)
{
    static const bool substituted = [] {
        const QStringList cjk = {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                                 QStringLiteral("WenQuanYi Micro Hei")};
        for (const char *face : {"微软雅黑", "宋体", "新宋体", "黑体", "楷体", "仿宋", "Microsoft YaHei",
                                 "SimSun", "NSimSun", "SimHei"})
            QFont::insertSubstitutions(QString::fromUtf8(face), cjk);
        for (const char *face : {"Tahoma", "Arial", "MS Sans Serif", "System", "Verdana"})
            QFont::insertSubstitutions(QString::fromLatin1(face),
                                       QStringList{QStringLiteral("DejaVu Sans")} + cjk);
        return true;
    }();
    Q_UNUSED(substituted);
    QFont f(props.get(QStringLiteral("font.face"), QStringLiteral("宋体")));
    int h = props.getInt(QStringLiteral("font.height"), -9);
    int px = h < 0 ? int(std::lround(-h * logicalDpi() / 72.0)) : yUnitsToPixels(h);
    f.setPixelSize(std::max(1, px));
    int w = props.getInt(QStringLiteral("font.weight"), 400);
    f.setWeight(QFont::Weight(std::clamp(w, 100, 900)));
    f.setItalic(isYes(props.get(QStringLiteral("font.italic"))));
    f.setUnderline(isYes(props.get(QStringLiteral("font.underline"))));
    f.setStrikeOut(isYes(props.get(QStringLiteral("font.strikethrough"))));
    return f;
}

bool DataWindow::isGrid() const
{
    return model() && model()->dw.getInt(QStringLiteral("processing")) == 1;
}

bool DataWindow::graphStyle() const
{
    return model() && model()->dw.getInt(QStringLiteral("processing")) == 3;
}

QString DataWindow::prop(const DwObject &o, const QString &key, long row, const QString &def)
{
    if (model() && !model()->objects.isEmpty()) {
        const qsizetype idx = &o - model()->objects.constData();
        if (idx >= 0 && size_t(idx) < propCache_.size()) {
            const auto &c = propCache_[size_t(idx)];
            auto it = c.constFind(key);
            if (it == c.constEnd())
                return def;
            return it->expr ? propertyValue(it->raw, row, objects_[infoOfModel_[size_t(idx)]].band) : it->raw;
        }
    }
    const auto *pr = o.props.find(key);
    if (!pr)
        return def;
    return propertyValue(o.props.get(key), row, o.band());
}

// ------------------------------------------------------------------ layout

void DataWindow::invalidateLayout()
{
    layoutValid_ = false;
    autoHeights_.clear();
}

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
    int h = detailPx_;
    for (int i : bandObjects_.value(QStringLiteral("detail"))) {
        const ObjInfo &info = objects_[i];
        const DwObject &o = model()->objects[info.index];
        const bool report = info.type == QLatin1String("report");
        if (info.type != QLatin1String("column") && info.type != QLatin1String("compute") &&
            info.type != QLatin1String("text") && !report)
            continue;
        if (!isYes(o.props.get(QStringLiteral("height.autosize"))) || info.rowInDetail > span)
            continue;
        const long row = firstRow + info.rowInDetail - 1;
        if (prop(o, QStringLiteral("visible"), row, QStringLiteral("1")) == QLatin1String("0"))
            continue;
        int textH = 0;
        if (report) {
            DataWindow *view = reportView(o, row);
            textH = view ? view->fullHeightPx() : 0;
        } else {
            QString text = info.type == QLatin1String("text") ? prop(o, QStringLiteral("text"), row)
                                                              : displayText(o, row);
            int w = xUnitsToPixels(prop(o, QStringLiteral("width"), row).toInt());
            QFontMetrics fm(info.font);
            textH =
                fm.boundingRect(QRect(0, 0, std::max(1, w), 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, text)
                    .height();
        }
        h = std::max(h, yUnitsToPixels(prop(o, QStringLiteral("y"), row).toInt()) + textH);
    }
    return h;
}

int DataWindow::detailLines() const
{
    return int((RowCount() + rowsPerDetail_ - 1) / rowsPerDetail_);
}

bool DataWindow::rowSelected(long row) const
{
    const auto &rows = rowsOf(DwBuffer::Primary);
    return row >= 1 && row <= long(rows.size()) && selected_.contains(rows[size_t(row - 1)]);
}

void DataWindow::ensureLayout()
{
    if (layoutValid_ && layoutRows_ == RowCount())
        return;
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
        if (isYes(model()->objects[objects_[i].index].props.get(QStringLiteral("height.autosize"))))
            anyAutoObject = true;
    autosize = autosize && anyAutoObject;
    const long n = RowCount();
    const int summary = bandHeightPx(QStringLiteral("summary"));
    uniform_ = model()->groups.isEmpty() && !autosize;
    if (uniform_) {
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
    for (long r = 1; r <= n;) {
        for (int lv : levels) {
            if (r == 1 || groupKeyDiffers(lv, r - 1, r)) {
                int h = bandHeightPx(QStringLiteral("header.%1").arg(lv));
                lines_.push_back({LineKind::GroupHeader, uint8_t(lv), int(r), y, h});
                y += h;
            }
        }
        // An n-up line never runs across the start of a group.
        int span = 1;
        while (span < rowsPerDetail_ && r + span <= n &&
               (levels.isEmpty() || !groupKeyDiffers(levels.last(), r + span - 1, r + span)))
            ++span;
        int h = autosize ? measureDetailPx(r, span) : detailPx_;
        lines_.push_back({LineKind::Detail, 0, int(r), y, h, span});
        y += h;
        const long last = r + span - 1;
        for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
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

int DataWindow::lineIndexAtY(int contentY)
{
    ensureLayout();
    const int count = lineCount();
    if (count == 0 || contentY < 0)
        return -1;
    if (uniform_) {
        if (detailPx_ <= 0)
            return -1;
        int i = contentY / detailPx_;
        if (i < detailLines())
            return i;
        Line s = lineAt(count - 1);
        return (s.kind == LineKind::Summary && contentY < s.y + s.h) ? count - 1 : -1;
    }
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
    for (const auto &o : model()->objects) {
        if (o.type == QLatin1String("line")) {
            w = std::max(w, xUnitsToPixels(std::max(o.props.getInt(QStringLiteral("x1")),
                                                    o.props.getInt(QStringLiteral("x2")))));
            continue;
        }
        int x = o.props.get(QStringLiteral("x")).section(QLatin1Char('\t'), 0, 0).toInt();
        int ow = o.props.get(QStringLiteral("width")).section(QLatin1Char('\t'), 0, 0).toInt();
        // Rectangles as wide as the whole row only paint the row; they do not widen it.
        if (o.type == QLatin1String("rectangle") && ow >= 10000)
            continue;
        w = std::max(w, xUnitsToPixels(x + ow));
    }
    return w;
}

void DataWindow::updateScrollBars()
{
    if (!view_)
        return;
    const int vh = view_->viewport()->height() - headerPx() - footerPx();
    QScrollBar *v = view_->verticalScrollBar();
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

// ------------------------------------------------------------------ painting

QRect DataWindow::objectRect(const DwObject &o, long row, int ox, int oy) const
{
    auto *self = const_cast<DataWindow *>(this);
    int x = self->prop(o, QStringLiteral("x"), row).toInt();
    int y = self->prop(o, QStringLiteral("y"), row).toInt();
    int w = self->prop(o, QStringLiteral("width"), row).toInt();
    int h = self->prop(o, QStringLiteral("height"), row).toInt();
    return QRect(ox + xUnitsToPixels(x), oy + yUnitsToPixels(y), xUnitsToPixels(w), yUnitsToPixels(h));
}

void DataWindow::paintTo(QPainter &p, const QRect &vr)
{
    QColor back =
        model() ? colorOf(model()->dw.get(QStringLiteral("color"), QStringLiteral("16777215")), Qt::white)
                : QColor(Qt::white);
    if (back.alpha() == 0)
        back = toQColor(PBCOLOR_WINDOW);
    p.fillRect(vr, back);
    if (!model() || !view_)
        return;
    paintWidth_ = vr.width();
    contentW_ = contentWidth();
    const int ox = -view_->horizontalScrollBar()->value();
    const int sy = view_->verticalScrollBar()->value();
    const int hp = headerPx();
    const int fp = footerPx();
    const int bodyTop = hp;
    // Grid lines after each visible cell of the detail band, found once per paint.
    gridXs_.clear();
    if (isGrid()) {
        const long probe = std::max<long>(1, GetRow());
        for (int i : bandObjects_.value(QStringLiteral("detail"))) {
            const ObjInfo &info = objects_[i];
            if (info.type != QLatin1String("column") && info.type != QLatin1String("compute"))
                continue;
            const DwObject &o = model()->objects[info.index];
            if (prop(o, QStringLiteral("visible"), probe, QStringLiteral("1")) == QLatin1String("0"))
                continue;
            gridXs_.push_back(objectRect(o, probe, 0, 0).right() + 1);
        }
    }
    const int bodyBottom = vr.height() - fp;

    // Background band objects (graphs sit there) cover the whole control.
    if (bandObjects_.contains(QStringLiteral("background")))
        paintBand(p, QStringLiteral("background"), std::max<long>(1, GetRow()), ox, 0, vr.height());

    // Clips intersect: a nested report paints inside its parent's clip.
    p.save();
    p.setClipRect(QRect(0, bodyTop, vr.width(), std::max(0, bodyBottom - bodyTop)), Qt::IntersectClip);
    int first = lineIndexAtY(sy);
    if (first < 0 && sy <= 0)
        first = 0;
    const int count = lineCount();
    for (int i = std::max(0, first); i < count; ++i) {
        Line l = lineAt(i);
        int y = bodyTop + l.y - sy;
        if (y >= bodyBottom)
            break;
        if (y + l.h <= bodyTop)
            continue;
        switch (l.kind) {
        case LineKind::Detail:
            paintBand(p, QStringLiteral("detail"), l.row, ox, y, l.h, l.span);
            break;
        case LineKind::GroupHeader:
            paintBand(p, QStringLiteral("header.%1").arg(l.level), l.row, ox, y, l.h);
            break;
        case LineKind::GroupTrailer:
            paintBand(p, QStringLiteral("trailer.%1").arg(l.level), l.row, ox, y, l.h);
            break;
        case LineKind::Summary:
            paintBand(p, QStringLiteral("summary"), std::max<long>(1, l.row), ox, y, l.h);
            break;
        }
    }
    p.restore();

    const long topRow = [&] {
        int i = lineIndexAtY(sy);
        return i >= 0 ? long(lineAt(i).row) : std::max<long>(1, std::min<long>(1, RowCount()));
    }();
    if (hp > 0) {
        p.save();
        p.setClipRect(QRect(0, 0, vr.width(), hp), Qt::IntersectClip);
        paintBand(p, QStringLiteral("header"), topRow, ox, 0, hp);
        p.restore();
    }
    if (fp > 0) {
        p.save();
        p.setClipRect(QRect(0, bodyBottom, vr.width(), fp), Qt::IntersectClip);
        paintBand(p, QStringLiteral("footer"), topRow, ox, bodyBottom, fp);
        p.restore();
    }
    if (bandObjects_.contains(QStringLiteral("foreground")))
        paintBand(p, QStringLiteral("foreground"), std::max<long>(1, GetRow()), ox, 0, vr.height());
}

void DataWindow::paintBand(QPainter &p, const QString &band, long row, int ox, int oy, int h, int span)
{
    // One row a line: the whole line shows the selection. Several: each row's
    // part of the line does.
    const bool nUp = span > 0 && rowsPerDetail_ > 1;
    const bool selected = span > 0 && !nUp && rowSelected(row);
    QString colorText;
    if (band.startsWith(QLatin1String("header.")) || band.startsWith(QLatin1String("trailer."))) {
        const auto *g = model()->group(band.section(QLatin1Char('.'), 1, 1).toInt());
        const QString key = band.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".color");
        if (g)
            colorText = propertyValue(g->props.get(key), row, band);
    } else if (const auto *b = model()->band(band)) {
        colorText = propertyValue(b->props.get(QStringLiteral("color")), row, band);
    }
    const int width = std::max(paintWidth_, contentW_ + ox);
    if (selected) {
        p.fillRect(QRect(0, oy, width, h), toQColor(PBCOLOR_SYSTEM + COLOR_HIGHLIGHT));
    } else if (!colorText.isEmpty()) {
        QColor c = colorOf(colorText, Qt::transparent);
        if (c.alpha() != 0)
            p.fillRect(QRect(0, oy, width, h), c);
    }
    for (int k = 0; nUp && k < span; ++k) {
        const auto [left, right] = slotSpans_[size_t(k)];
        if (left < right && rowSelected(row + k))
            p.fillRect(QRect(ox + xUnitsToPixels(left), oy, xUnitsToPixels(right - left), h),
                       toQColor(PBCOLOR_SYSTEM + COLOR_HIGHLIGHT));
    }
    const bool grid = isGrid() && (band == QLatin1String("detail") || band == QLatin1String("header"));
    for (int i : bandObjects_.value(band)) {
        const ObjInfo &info = objects_[i];
        // The last line of an n-up list may have fewer rows than places.
        if (span > 0 && info.rowInDetail > span)
            continue;
        const long objRow = span > 0 ? row + info.rowInDetail - 1 : row;
        const bool objSelected = selected || (nUp && info.ownRow && rowSelected(objRow));
        paintObject(p, model()->objects[info.index], band, objRow, ox, oy, objSelected, h);
    }
    const int gridLines = model()->dw.getInt(QStringLiteral("grid.lines"), 0);
    if (grid && gridLines != 1 && gridLines != 3) {
        // Grid presentation: a line under each row and after each cell.
        p.setPen(QColor(192, 192, 192));
        p.drawLine(0, oy + h - 1, contentW_ + ox, oy + h - 1);
        for (int x : gridXs_)
            if (x + ox >= 0 && x + ox <= width)
                p.drawLine(x + ox, oy, x + ox, oy + h - 1);
    }
}

void DataWindow::paintObject(QPainter &p, const DwObject &o, const QString &band, long row, int ox, int oy,
                             bool selected, int bandH)
{
    if (prop(o, QStringLiteral("visible"), row, QStringLiteral("1")) == QLatin1String("0"))
        return;
    const QString &type = o.type;
    if (type == QLatin1String("line")) {
        QPen pen(colorOf(prop(o, QStringLiteral("pen.color"), row, QStringLiteral("0")), Qt::black));
        pen.setWidth(std::max(1, yUnitsToPixels(prop(o, QStringLiteral("pen.width"), row).toInt())));
        pen.setStyle(penStyleOf(prop(o, QStringLiteral("pen.style"), row).toInt()));
        p.setPen(pen);
        p.drawLine(ox + xUnitsToPixels(prop(o, QStringLiteral("x1"), row).toInt()),
                   oy + yUnitsToPixels(prop(o, QStringLiteral("y1"), row).toInt()),
                   ox + xUnitsToPixels(prop(o, QStringLiteral("x2"), row).toInt()),
                   oy + yUnitsToPixels(prop(o, QStringLiteral("y2"), row).toInt()));
        return;
    }
    QRect r = objectRect(o, row, ox, oy);
    // Only what lies across the visible width is drawn (wide grids scroll sideways).
    if (r.right() < 0 || r.left() > paintWidth_)
        return;
    // In a grid a cell reaches down to the bottom of its (possibly grown) row.
    if (band == QLatin1String("detail") && bandH > r.bottom() - oy && isGrid() &&
        (type == QLatin1String("column") || type == QLatin1String("compute")))
        r.setHeight(std::max(r.height(), bandH - (r.top() - oy)));
    if (type == QLatin1String("rectangle") || type == QLatin1String("roundrectangle") ||
        type == QLatin1String("ellipse")) {
        QPen pen(colorOf(prop(o, QStringLiteral("pen.color"), row, QStringLiteral("0")), Qt::black));
        pen.setWidth(std::max(1, yUnitsToPixels(prop(o, QStringLiteral("pen.width"), row).toInt())));
        pen.setStyle(penStyleOf(prop(o, QStringLiteral("pen.style"), row).toInt()));
        int hatch = prop(o, QStringLiteral("brush.hatch"), row, QStringLiteral("6")).toInt();
        QColor bc =
            colorOf(prop(o, QStringLiteral("brush.color"), row, QStringLiteral("16777215")), Qt::white);
        QBrush brush = Qt::NoBrush;
        if (hatch != 7 && bc.alpha() != 0) {
            static const Qt::BrushStyle styles[] = {Qt::HorPattern,   Qt::BDiagPattern, Qt::VerPattern,
                                                    Qt::CrossPattern, Qt::FDiagPattern, Qt::DiagCrossPattern,
                                                    Qt::SolidPattern};
            brush = QBrush(bc, styles[std::clamp(hatch, 0, 6)]);
        }
        p.setPen(pen);
        p.setBrush(brush);
        QRect inner = r.adjusted(0, 0, -1, -1);
        if (type == QLatin1String("ellipse"))
            p.drawEllipse(inner);
        else if (type == QLatin1String("roundrectangle"))
            p.drawRoundedRect(inner, 6, 6);
        else
            p.drawRect(inner);
        p.setBrush(Qt::NoBrush);
        return;
    }
    if (type == QLatin1String("graph")) {
        paintGraph(p, o, graphStyle() ? graphRect(o) : r);
        return;
    }
    if (type == QLatin1String("report")) {
        paintReport(p, o, row, r, oy + bandH);
        return;
    }
    if (type == QLatin1String("bitmap")) {
        const QPixmap pm = objectPicture(prop(o, QStringLiteral("filename"), row));
        if (!pm.isNull())
            p.drawPixmap(r, pm);
        return;
    }
    if (type != QLatin1String("text") && type != QLatin1String("column") &&
        type != QLatin1String("compute") && type != QLatin1String("button"))
        return;

    // Background
    const QString mode = prop(o, QStringLiteral("background.mode"), row, QStringLiteral("1"));
    if (mode == QLatin1String("2")) {
        QColor bg = colorOf(prop(o, QStringLiteral("background.color"), row), Qt::transparent);
        if (bg.alpha() != 0 && !selected)
            p.fillRect(r, bg);
    }
    QColor fg = selected ? toQColor(PBCOLOR_SYSTEM + COLOR_HIGHLIGHTTEXT)
                         : colorOf(prop(o, QStringLiteral("color"), row, QStringLiteral("0")), Qt::black);
    const qsizetype objIdx = &o - model()->objects.constData();
    p.setFont(objIdx >= 0 && size_t(objIdx) < infoOfModel_.size()
                  ? objects_[infoOfModel_[size_t(objIdx)]].font
                  : fontOf(o.props));

    if (type == QLatin1String("button")) {
        QRect b = r.adjusted(0, 0, -1, -1);
        p.fillRect(b, toQColor(PBCOLOR_BUTTONFACE));
        p.setPen(toQColor(PBCOLOR_SYSTEM + COLOR_BTNHIGHLIGHT));
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        p.setPen(toQColor(PBCOLOR_SYSTEM + COLOR_BTNSHADOW));
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
        p.setPen(fg);
        p.drawText(r, Qt::AlignCenter, prop(o, QStringLiteral("text"), row));
        return;
    }

    QString text;
    const dw::DwObject *colObj = nullptr;
    int column = 0;
    if (type == QLatin1String("text")) {
        text = prop(o, QStringLiteral("text"), row);
    } else if (type == QLatin1String("column")) {
        colObj = &o;
        bool ok = false;
        column = o.props.get(QStringLiteral("id")).toInt(&ok);
        if (!ok)
            column = columnNumber(o.name());
        if (o.props.has(QStringLiteral("checkbox.on"))) {
            const QString on = o.props.get(QStringLiteral("checkbox.on"));
            const bool checked = GetItemString(row, column) == on;
            const int s = std::min(r.height() - 2, yUnitsToPixels(52));
            QRect box(r.left() + 2, r.top() + (r.height() - s) / 2, s, s);
            p.setPen(fg);
            p.setBrush(Qt::white);
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.setBrush(Qt::NoBrush);
            if (checked) {
                QPen cp(fg, 2);
                p.setPen(cp);
                p.drawLine(box.left() + 2, box.center().y(), box.center().x() - 1, box.bottom() - 3);
                p.drawLine(box.center().x() - 1, box.bottom() - 3, box.right() - 2, box.top() + 3);
            }
            p.setPen(fg);
            p.drawText(r.adjusted(s + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                       o.props.get(QStringLiteral("checkbox.text")));
            return;
        }
        if (o.props.has(QStringLiteral("radiobuttons.columns"))) {
            const auto choices =
                CodeTable::parse(model()->columns[column - 1].props.get(QStringLiteral("values")));
            const int cols = std::max(1, o.props.getInt(QStringLiteral("radiobuttons.columns"), 1));
            const int cw = r.width() / cols;
            const int n = int(choices.entries().size());
            const int rowsN = std::max(1, (n + cols - 1) / cols);
            const int rh = r.height() / rowsN;
            const QString cur = GetItemString(row, column);
            for (int k = 0; k < n; ++k) {
                QRect cell(r.left() + (k % cols) * cw, r.top() + (k / cols) * rh, cw, rh);
                const int s = std::min(rh - 2, 12);
                QRect circ(cell.left() + 2, cell.top() + (rh - s) / 2, s, s);
                p.setPen(fg);
                p.setBrush(Qt::white);
                p.drawEllipse(circ);
                Value d(choices.entries()[k].data);
                if (compareValues(d, GetItem(row, column)) == 0 || choices.entries()[k].data == cur) {
                    p.setBrush(fg);
                    p.drawEllipse(circ.adjusted(3, 3, -3, -3));
                }
                p.setBrush(Qt::NoBrush);
                p.drawText(cell.adjusted(s + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                           choices.entries()[k].display);
            }
            return;
        }
        text = displayText(o, row);
        if (isYes(o.props.get(QStringLiteral("edit.password"))))
            text = QString(text.size(), QLatin1Char('*'));
    } else {
        text = displayText(o, row);
    }
    // A colour in the display format ("[red]") wins over the object's colour.
    if (!selected && type != QLatin1String("text")) {
        const QString fmt = prop(o, QStringLiteral("format"), row);
        if (fmt.contains(QLatin1Char('['))) {
            Value v = type == QLatin1String("column")
                          ? GetItem(row, column)
                          : Evaluate(o.props.get(QStringLiteral("expression")), row).value;
            FormattedText ft = formatValue(v, fmt);
            if (ft.hasColor)
                fg = toQColor(ft.color);
        }
    }

    int flags = 0;
    switch (prop(o, QStringLiteral("alignment"), row).toInt()) {
    case 1:
        flags |= Qt::AlignRight;
        break;
    case 2:
        flags |= Qt::AlignHCenter;
        break;
    case 3:
        flags |= Qt::AlignJustify;
        break;
    default:
        flags |= Qt::AlignLeft;
    }
    const bool wrap = isYes(o.props.get(QStringLiteral("height.autosize"))) ||
                      text.contains(QLatin1Char('\n')) ||
                      (colObj && isYes(o.props.get(QStringLiteral("edit.autovscroll")))) ||
                      // A text box with room for several lines wraps its words into it.
                      (type == QLatin1String("text") && r.height() >= 2 * QFontMetrics(p.font()).height());
    flags |= wrap ? (Qt::AlignTop | Qt::TextWordWrap) : Qt::AlignVCenter;
    p.setPen(fg);
    if (!text.isEmpty())
        p.drawText(r.adjusted(1, 0, -1, 0), flags, text);

    drawBorder(p, r, prop(o, QStringLiteral("border"), row).toInt());
}

// ------------------------------------------------------------------ nested reports

DataWindow *DataWindow::reportView(const DwObject &o, long row)
{
    DwEngine *rows = nestedReport(o.name(), row);
    if (!rows || !rows->model())
        return nullptr;
    // One hidden control per report object draws the rows of whichever parent
    // row is being painted: it shares them, so nothing is copied.
    auto &view = reportViews_[int(&o - model()->objects.constData())];
    if (!view) {
        view = std::make_unique<DataWindow>(nullptr, o.name());
        view->setBorder(false);
        view->setHScrollBar(false);
        view->setVScrollBar(false);
        view->Create(rows->model()->toSyntax());
    }
    if (!view->hasObject() || rows->ShareData(*view) != 1)
        return nullptr;
    view->invalidateLayout();
    return view.get();
}

int DataWindow::fullHeightPx()
{
    return headerPx() + contentHeight() + footerPx();
}

void DataWindow::paintReport(QPainter &p, const DwObject &o, long row, QRect r, int bandBottom)
{
    DataWindow *view = reportView(o, row);
    if (view && isYes(o.props.get(QStringLiteral("height.autosize"))))
        r.setHeight(std::max(r.height(), view->fullHeightPx()));
    // What does not fit in the band is cut off.
    r.setBottom(std::min(r.bottom(), bandBottom - 1));
    if (r.isEmpty())
        return;
    if (view) {
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        p.translate(r.topLeft());
        view->paintTo(p, QRect(QPoint(0, 0), r.size()));
        p.restore();
    }
    drawBorder(p, r, prop(o, QStringLiteral("border"), row).toInt());
}

// ------------------------------------------------------------------ hit testing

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
    auto findIn = [&](const QString &band, int oyy) {
        const bool detail = band == QLatin1String("detail") && span > 0;
        const auto list = bandObjects_.value(band);
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            const ObjInfo &info = objects_[*it];
            const DwObject &o = model()->objects[info.index];
            if (info.type == QLatin1String("line") || (detail && info.rowInDetail > span))
                continue;
            const long evalRow = detail      ? firstRow + info.rowInDetail - 1
                                 : h.row > 0 ? h.row
                                             : std::max<long>(1, GetRow());
            if (prop(o, QStringLiteral("visible"), evalRow, QStringLiteral("1")) == QLatin1String("0"))
                continue;
            QRect r = objectRect(o, evalRow, ox, oyy);
            if (info.type == QLatin1String("rectangle") && !r.contains(vp))
                continue;
            if (r.contains(vp)) {
                // Rectangles only answer when nothing else is there.
                if (info.type == QLatin1String("rectangle") && h.object < 0) {
                    h.object = info.index;
                    h.objRect = r;
                    objRow = info.ownRow ? evalRow : 0;
                    continue;
                }
                if (info.type != QLatin1String("rectangle")) {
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
    if (h.object < 0)
        findIn(QStringLiteral("foreground"), 0);
    if (h.object < 0)
        findIn(QStringLiteral("background"), 0);
    return h;
}

QString DataWindow::dwoName(const Hit &h) const
{
    if (h.object < 0 || !model())
        return QStringLiteral("datawindow");
    const DwObject &o = model()->objects[h.object];
    QString n = o.name();
    if (n.isEmpty() && o.type == QLatin1String("column")) {
        int id = o.props.getInt(QStringLiteral("id"));
        if (id >= 1 && id <= model()->columns.size())
            n = model()->columns[id - 1].name;
    }
    return n;
}

long DataWindow::GetRowAtPoint(const QPoint &vp) const
{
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
    return dwoName(h) + QLatin1Char('\t') + QString::number(h.row);
}

// ------------------------------------------------------------------ rows, selection

bool DataWindow::setCurrentRowInternal(long row, bool raise)
{
    const long old = GetRow();
    if (row == old)
        return true;
    if (raise && fire(QStringLiteral("rowfocuschanging"), {Value(old), Value(row)}) == 1)
        return false;
    DwEngine::SetRow(row);
    if (raise)
        fire(QStringLiteral("rowfocuschanged"), {Value(row)});
    loadEditor();
    repaint();
    return true;
}

bool DataWindow::changeRowByUser(long row)
{
    if (row < 1 || row > RowCount())
        return false;
    if (row == GetRow()) {
        scrollRowIntoView(row);
        return true;
    }
    if (AcceptText() != 1)
        return false;
    if (!setCurrentRowInternal(row, true))
        return false;
    scrollRowIntoView(row);
    return true;
}

int DataWindow::SetRow(long row)
{
    if (row < 1 || row > RowCount())
        return -1;
    if (row == GetRow())
        return 1;
    return setCurrentRowInternal(row, true) ? 1 : -1;
}

void DataWindow::scrollRowIntoView(long row)
{
    if (!view_)
        return;
    int i = lineIndexOfRow(row);
    if (i < 0)
        return;
    Line l = lineAt(i);
    QScrollBar *v = view_->verticalScrollBar();
    const int vh = view_->viewport()->height() - headerPx() - footerPx();
    if (l.y < v->value())
        v->setValue(l.y);
    else if (l.y + l.h > v->value() + vh)
        v->setValue(l.y + l.h - vh);
    placeEditor();
}

int DataWindow::ScrollToRow(long row)
{
    if (!model())
        return -1;
    const long n = RowCount();
    if (n == 0)
        return 1;
    row = std::clamp<long>(row, 1, n);
    if (SetRow(row) != 1)
        return -1;
    updateScrollBars();
    int i = lineIndexOfRow(row);
    if (i >= 0 && view_) {
        view_->verticalScrollBar()->setValue(lineAt(i).y);
        placeEditor();
    }
    repaint();
    return 1;
}

void DataWindow::relayRetrieveEnd(const EventArgs &args)
{
    selected_.clear();
    invalidateLayout();
    updateScrollBars();
    if (view_)
        view_->verticalScrollBar()->setValue(0);
    if (RowCount() > 0)
        fire(QStringLiteral("rowfocuschanged"), {Value(GetRow())});
    loadEditor();
    fire(QStringLiteral("retrieveend"), args);
    repaint();
}

long DataWindow::Retrieve(const QList<Value> &args)
{
    // What was typed and not accepted belongs to the old rows: it is dropped.
    editDirty_ = false;
    long n = DwEngine::Retrieve(args);
    invalidateLayout();
    updateScrollBars();
    loadEditor();
    repaint();
    return n;
}

long DataWindow::InsertRow(long row)
{
    const long before = GetRow();
    long r = DwEngine::InsertRow(row);
    invalidateLayout();
    updateScrollBars();
    if (before == 0 && GetRow() > 0)
        fire(QStringLiteral("rowfocuschanged"), {Value(GetRow())});
    loadEditor();
    repaint();
    return r;
}

int DataWindow::DeleteRow(long row)
{
    const long target = row == 0 ? GetRow() : row;
    if (target >= 1 && target <= RowCount())
        selected_.remove(rowsOf(DwBuffer::Primary)[size_t(target - 1)]);
    const long before = GetRow();
    int r = DwEngine::DeleteRow(row);
    invalidateLayout();
    updateScrollBars();
    if (r == 1 && (target == before || GetRow() != before) && GetRow() > 0)
        fire(QStringLiteral("rowfocuschanged"), {Value(GetRow())});
    editDirty_ = false;
    loadEditor();
    repaint();
    return r;
}

int DataWindow::Reset()
{
    int r = DwEngine::Reset();
    selected_.clear();
    editDirty_ = false;
    invalidateLayout();
    updateScrollBars();
    loadEditor();
    repaint();
    return r;
}

int DataWindow::SetItem(long row, const DwColumnRef &col, const Value &value, DwBuffer buffer)
{
    int r = DwEngine::SetItem(row, col, value, buffer);
    if (r == 1 && buffer == DwBuffer::Primary) {
        if (!uniform_)
            invalidateLayout();
        // The edit shows the new value unless the user is typing in it.
        int c = col.number > 0 ? col.number : columnNumber(col.name);
        if (row == editRow_ && c == editColumn_ && !inAccept_)
            loadEditor();
        repaint();
    }
    return r;
}

int DataWindow::Filter()
{
    const long before = GetRow();
    int r = DwEngine::Filter();
    invalidateLayout();
    updateScrollBars();
    if (GetRow() != before && GetRow() > 0)
        fire(QStringLiteral("rowfocuschanged"), {Value(GetRow())});
    loadEditor();
    repaint();
    return r;
}

int DataWindow::Sort()
{
    int r = DwEngine::Sort();
    invalidateLayout();
    loadEditor();
    repaint();
    return r;
}

long DataWindow::ImportString(const QString &text, long startRow, long endRow, long startColumn,
                              long endColumn, long dwStartColumn)
{
    return imported([&] {
        return DwEngine::ImportString(text, startRow, endRow, startColumn, endColumn, dwStartColumn);
    });
}

long DataWindow::ImportFile(const QString &fileName, long startRow, long endRow, long startColumn,
                            long endColumn, long dwStartColumn)
{
    return imported([&] {
        return DwEngine::ImportFile(fileName, startRow, endRow, startColumn, endColumn, dwStartColumn);
    });
}

long DataWindow::imported(const std::function<long()> &import)
{
    const long before = GetRow();
    const long r = import();
    invalidateLayout();
    updateScrollBars();
    if (before == 0 && GetRow() > 0)
        fire(QStringLiteral("rowfocuschanged"), {Value(GetRow())});
    loadEditor();
    repaint();
    return r;
}

QString DataWindow::Modify(const QString &modification)
{
    QString r = DwEngine::Modify(modification);
    propertiesChanged();
    return r;
}

void DataWindow::propertiesChanged()
{
    rebuildObjects();
    invalidateLayout();
    updateScrollBars();
    loadEditor();
    repaint();
}

int DataWindow::SelectRow(long row, bool select)
{
    const long n = RowCount();
    if (row < 0 || row > n)
        return -1;
    const auto &rows = rowsOf(DwBuffer::Primary);
    if (row == 0) {
        if (select)
            for (int p : rows)
                selected_.insert(p);
        else
            selected_.clear();
    } else if (select) {
        selected_.insert(rows[size_t(row - 1)]);
    } else {
        selected_.remove(rows[size_t(row - 1)]);
    }
    repaint();
    return 1;
}

bool DataWindow::IsSelected(long row) const
{
    if (row < 1 || row > RowCount())
        return false;
    return selected_.contains(rowsOf(DwBuffer::Primary)[size_t(row - 1)]);
}

long DataWindow::GetSelectedRow(long afterRow) const
{
    const auto &rows = rowsOf(DwBuffer::Primary);
    for (long r = std::max<long>(afterRow, 0) + 1; r <= long(rows.size()); ++r)
        if (selected_.contains(rows[size_t(r - 1)]))
            return r;
    return 0;
}

void DataWindow::SetRedraw(bool on)
{
    redraw_ = on;
    if (view_)
        view_->viewport()->setUpdatesEnabled(on);
    if (on) {
        invalidateLayout();
        updateScrollBars();
        repaint();
    }
}

// ------------------------------------------------------------------ columns and editing

const DwObject *DataWindow::columnObject(int column) const
{
    for (const ObjInfo &info : objects_)
        if (info.column == column && info.band == QLatin1String("detail"))
            return &model()->objects[info.index];
    return nullptr;
}

const DwObject *DataWindow::columnObjectFor(int column, long row)
{
    if (rowsPerDetail_ <= 1)
        return columnObject(column);
    const int i = lineIndexOfRow(row);
    const int place = i < 0 ? 1 : int(row - lineAt(i).row) + 1;
    for (const ObjInfo &info : objects_)
        if (info.column == column && info.band == QLatin1String("detail") && info.rowInDetail == place)
            return &model()->objects[info.index];
    return nullptr;
}

bool DataWindow::columnEditable(int column, long row)
{
    if (!model() || readOnly() || row < 1 || row > RowCount())
        return false;
    const DwObject *o = columnObjectFor(column, row);
    if (!o)
        return false;
    const int tab = o->props.getInt(QStringLiteral("tabsequence"));
    if (tab <= 0 || tab >= 32766)
        return false;
    if (prop(*o, QStringLiteral("visible"), row, QStringLiteral("1")) == QLatin1String("0"))
        return false;
    if (prop(*o, QStringLiteral("protect"), row, QStringLiteral("0")).trimmed() == QLatin1String("1"))
        return false;
    return true;
}

QList<int> DataWindow::tabColumns()
{
    QList<QPair<int, int>> order;
    for (const ObjInfo &info : objects_) {
        if (info.column <= 0 || info.band != QLatin1String("detail"))
            continue;
        const int tab = model()->objects[info.index].props.getInt(QStringLiteral("tabsequence"));
        if (tab > 0 && tab < 32766)
            order.append({tab, info.column});
    }
    std::stable_sort(order.begin(), order.end());
    QList<int> cols;
    for (auto &p : order)
        if (!cols.contains(p.second)) // n-up lines hold a copy of a column per row
            cols.append(p.second);
    return cols;
}

int DataWindow::SetColumn(const DwColumnRef &col)
{
    int c = col.number > 0 ? col.number : columnNumber(col.name);
    if (c < 1 || !model() || c > model()->columns.size())
        return -1;
    const DwObject *o = columnObject(c);
    if (!o)
        return -1;
    const int tab = o->props.getInt(QStringLiteral("tabsequence"));
    if (tab <= 0 || tab >= 32766)
        return -1;
    if (c == currentColumn_)
        return 1;
    if (AcceptText() != 1)
        return -1;
    currentColumn_ = c;
    fire(QStringLiteral("itemfocuschanged"), {Value(GetRow()), Value(GetColumnName())});
    loadEditor();
    return 1;
}

QString DataWindow::GetColumnName() const
{
    if (!model() || currentColumn_ < 1 || currentColumn_ > model()->columns.size())
        return QString();
    return model()->columns[currentColumn_ - 1].name;
}

bool DataWindow::editing() const
{
    return editor_ && editorActive_;
}

QLineEdit *DataWindow::editor() const
{
    return editor_;
}

QListWidget *DataWindow::dropDownList() const
{
    return dropList_;
}

QList<dw::CodeEntry> DataWindow::choicesOf(int column)
{
    QList<dw::CodeEntry> out;
    const DwObject *o = columnObject(column);
    if (!o)
        return out;
    if (o->props.has(QStringLiteral("dddw.name"))) {
        DataWindowChild *child = nullptr;
        if (GetChild(model()->columns[column - 1].name, &child) == 1 && child && child->model()) {
            const QString dataCol = o->props.get(QStringLiteral("dddw.datacolumn"));
            const QString dispCol = o->props.get(QStringLiteral("dddw.displaycolumn"));
            for (long r = 1; r <= child->RowCount(); ++r)
                out.append({child->GetItemString(r, dispCol), child->GetItemString(r, dataCol)});
        }
        return out;
    }
    const auto table = CodeTable::parse(model()->columns[column - 1].props.get(QStringLiteral("values")));
    for (const auto &e : table.entries())
        out.append({e.display, e.data});
    return out;
}

QString DataWindow::editTextFor(long row, int column)
{
    const DwObject *o = columnObject(column);
    const Value v = GetItem(row, column);
    if (!o)
        return v.toString();
    const QString mask = o->props.get(QStringLiteral("editmask.mask"));
    if (!mask.isEmpty())
        return EditMask(mask, columnKindOf(model()->columns[column - 1].kind)).display(v);
    if (o->props.has(QStringLiteral("dddw.name")) || o->props.has(QStringLiteral("ddlb.limit")) ||
        isYes(o->props.get(QStringLiteral("edit.codetable"))) ||
        o->props.has(QStringLiteral("ddlb.allowedit")))
        return lookupDisplay(model()->columns[column - 1].name, row);
    if (v.isNull())
        return QString();
    if (v.type() == Value::Type::DateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.type() == Value::Type::Date)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

void DataWindow::loadEditor()
{
    if (!view_)
        return;
    const long row = GetRow();
    const int col = currentColumn_;
    const DwObject *o = col > 0 ? columnObjectFor(col, row) : nullptr;
    const bool plainEdit = o && !o->props.has(QStringLiteral("checkbox.on")) &&
                           !o->props.has(QStringLiteral("radiobuttons.columns"));
    if (!o || !plainEdit || !columnEditable(col, row)) {
        if (editor_)
            editor_->hide();
        editorActive_ = false;
        editRow_ = row;
        editColumn_ = col;
        editDirty_ = false;
        return;
    }
    if (!editor_) {
        editor_ = new QLineEdit(view_->viewport());
        editor_->setFrame(false);
        editor_->installEventFilter(view_);
        QObject::connect(editor_, &QLineEdit::textEdited, editor_,
                         [this](const QString &t) { editorTextEdited(t); });
    }
    loadingEditor_ = true;
    editRow_ = row;
    editColumn_ = col;
    editDirty_ = false;
    editor_->setFont(fontOf(o->props));
    const int limit = o->props.getInt(QStringLiteral("edit.limit"));
    editor_->setMaxLength(limit > 0 ? limit : 32767);
    editor_->setEchoMode(isYes(o->props.get(QStringLiteral("edit.password"))) ? QLineEdit::Password
                                                                              : QLineEdit::Normal);
    const bool dropAllowsEdit = !(o->props.has(QStringLiteral("dddw.name")) &&
                                  !isYes(o->props.get(QStringLiteral("dddw.allowedit")))) &&
                                !(o->props.has(QStringLiteral("ddlb.limit")) &&
                                  !isYes(o->props.get(QStringLiteral("ddlb.allowedit"))));
    editor_->setReadOnly(isYes(o->props.get(QStringLiteral("edit.displayonly"))) || !dropAllowsEdit);
    switch (prop(*o, QStringLiteral("alignment"), row).toInt()) {
    case 1:
        editor_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case 2:
        editor_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        break;
    default:
        editor_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    editor_->setText(editTextFor(row, col));
    if (!o->props.get(QStringLiteral("edit.autoselect")).startsWith(QLatin1String("no"), Qt::CaseInsensitive))
        editor_->selectAll();
    loadingEditor_ = false;
    editorActive_ = true;
    placeEditor();
    if (view_->hasFocus())
        editor_->setFocus();
}

void DataWindow::placeEditor()
{
    if (!editor_ || !view_ || !editorActive_ || editRow_ < 1 || editRow_ > RowCount())
        return;
    const DwObject *o = columnObjectFor(editColumn_, editRow_);
    int i = lineIndexOfRow(editRow_);
    if (!o || i < 0)
        return;
    Line l = lineAt(i);
    const int oy = headerPx() + l.y - view_->verticalScrollBar()->value();
    QRect r = objectRect(*o, editRow_, -view_->horizontalScrollBar()->value(), oy);
    if (isGrid())
        r.setHeight(std::max(r.height(), l.h - (r.top() - oy) - 1));
    editor_->setGeometry(r.adjusted(1, 1, -1, -1));
    const int bodyBottom = view_->viewport()->height() - footerPx();
    editor_->setVisible(r.bottom() > headerPx() && r.top() < bodyBottom);
}

void DataWindow::editorTextEdited(const QString &text)
{
    if (loadingEditor_)
        return;
    const DwObject *o = columnObject(editColumn_);
    QString t = text;
    if (o) {
        const QString c = o->props.get(QStringLiteral("edit.case")).toLower();
        if (c == QLatin1String("upper"))
            t = t.toUpper();
        else if (c == QLatin1String("lower"))
            t = t.toLower();
        if (t != text) {
            const int pos = editor_->cursorPosition();
            editor_->setText(t);
            editor_->setCursorPosition(pos);
        }
    }
    editDirty_ = true;
    fire(QStringLiteral("editchanged"), {Value(editRow_), Value(GetColumnName()), Value(t)});
}

QString DataWindow::GetText() const
{
    if (!editor_ || editColumn_ < 1)
        return QString();
    auto *self = const_cast<DataWindow *>(this);
    const QString text = editor_->text();
    const DwObject *o = self->columnObject(editColumn_);
    if (o && (o->props.has(QStringLiteral("dddw.name")) || o->props.has(QStringLiteral("ddlb.limit")) ||
              isYes(o->props.get(QStringLiteral("edit.codetable"))))) {
        for (const auto &c : self->choicesOf(editColumn_))
            if (c.display == text)
                return c.data;
    }
    return text;
}

int DataWindow::SetText(const QString &text)
{
    if (!editing())
        return -1;
    editor_->setText(text);
    editDirty_ = true;
    return 1;
}

bool DataWindow::convertData(int column, const QString &data, Value *out) const
{
    const auto &col = model()->columns[column - 1];
    const QString t = data.trimmed();
    if (t.isEmpty()) {
        *out = col.kind == dw::ColKind::String ? Value(data) : Value();
        return true;
    }
    switch (col.kind) {
    case dw::ColKind::String:
        *out = Value(data);
        return col.size <= 0 || data.size() <= col.size;
    case dw::ColKind::Number: {
        bool ok = false;
        double d = QString(t).remove(QLatin1Char(',')).toDouble(&ok);
        *out = Value(d);
        return ok && std::isfinite(d);
    }
    case dw::ColKind::Date:
    case dw::ColKind::DateTime:
    case dw::ColKind::Time: {
        if (col.kind == dw::ColKind::Time) {
            QTime tm = QTime::fromString(t, QStringLiteral("H:mm:ss"));
            if (!tm.isValid())
                tm = QTime::fromString(t, QStringLiteral("H:mm"));
            *out = Value(tm);
            return tm.isValid();
        }
        qint64 packed = 0;
        bool hasTime = false;
        if (!dw::DwData::parseDateTime(t, &packed, &hasTime))
            return false;
        const QDate d = QDate::fromJulianDay(packed / 86400000);
        const QTime tm = QTime::fromMSecsSinceStartOfDay(int(packed % 86400000));
        *out = col.kind == dw::ColKind::Date ? Value(d) : Value(QDateTime(d, tm));
        return d.isValid();
    }
    }
    return false;
}

int DataWindow::AcceptText()
{
    if (inAccept_)
        return 1;
    if (!editor_ || !editDirty_ || editColumn_ < 1 || editRow_ < 1 || editRow_ > RowCount())
        return 1;
    QString data = editor_->text();
    const DwObject *o = columnObject(editColumn_);
    bool ok = true;
    if (o) {
        const QString mask = o->props.get(QStringLiteral("editmask.mask"));
        if (!mask.isEmpty()) {
            EditMask em(mask, columnKindOf(model()->columns[editColumn_ - 1].kind));
            Value v;
            if (!em.parse(data, &v) && !em.parse(em.applyTyping(data), &v)) {
                ok = false;
            } else if (v.isNull()) {
                data.clear();
            } else if (v.type() == Value::Type::DateTime) {
                data = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            } else if (v.type() == Value::Type::Date) {
                data = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            } else {
                data = v.toString();
            }
        } else if (o->props.has(QStringLiteral("dddw.name")) || o->props.has(QStringLiteral("ddlb.limit")) ||
                   isYes(o->props.get(QStringLiteral("edit.codetable")))) {
            bool found = false;
            for (const auto &c : choicesOf(editColumn_))
                if (c.display == data) {
                    data = c.data;
                    found = true;
                    break;
                }
            const bool allowEdit = isYes(o->props.get(QStringLiteral("dddw.allowedit"))) ||
                                   isYes(o->props.get(QStringLiteral("ddlb.allowedit")));
            if (!found && !data.isEmpty() && !allowEdit &&
                isYes(o->props.get(QStringLiteral("edit.codetable"))))
                ok = false;
        }
    }
    return acceptData(ok ? data : editor_->text(), ok) ? 1 : -1;
}

bool DataWindow::acceptData(const QString &data, bool convertible)
{
    const long row = editRow_;
    const int col = editColumn_;
    const QString dwo = model()->columns[col - 1].name;
    inAccept_ = true;
    struct Guard {
        bool &b;
        ~Guard() { b = false; }
    } guard{inAccept_};
    auto store = [&](const Value &v) {
        editDirty_ = false;
        DwEngine::SetItem(row, col, v);
        if (!uniform_)
            invalidateLayout();
        repaint();
        return true;
    };
    Value v;
    const bool converted = convertible && convertData(col, data, &v);
    QString message;
    if (!converted || !validateItem(row, col, v, data, &message)) {
        const long a = fire(QStringLiteral("itemerror"), {Value(row), Value(dwo), Value(data)});
        if (a == 1)
            return false;
        if (a == 3) {
            editDirty_ = false;
            inAccept_ = false;
            loadEditor();
            return true;
        }
        // Accepting anyway goes past itemchanged; text that is no value of the
        // column's type still cannot be stored.
        if (a == 2)
            return converted && store(v);
        MessageBox(QString::fromUtf8("DataWindow 错误"),
                   message.isEmpty() ? QString::fromUtf8("项目“%1”没有通过有效性检查。").arg(data) : message,
                   Icon::StopSign);
        return false;
    }
    const long a = fire(QStringLiteral("itemchanged"), {Value(row), Value(dwo), Value(data)});
    if (a == 1)
        return false;
    if (a == 2) {
        editDirty_ = false;
        inAccept_ = false;
        loadEditor();
        return true;
    }
    return store(v);
}

bool DataWindow::openDropDown()
{
    if (!editing())
        return false;
    dropChoices_ = choicesOf(editColumn_);
    if (dropChoices_.isEmpty())
        return false;
    if (!dropList_) {
        dropList_ = new QListWidget(view_);
        dropList_->setWindowFlags(Qt::Popup);
        dropList_->installEventFilter(view_);
        QObject::connect(dropList_, &QListWidget::itemClicked, dropList_,
                         [this](QListWidgetItem *it) { pickFromDropDown(dropList_->row(it)); });
    }
    dropList_->clear();
    const QString cur = editor_->text();
    for (const auto &c : dropChoices_)
        dropList_->addItem(c.display);
    for (int i = 0; i < dropChoices_.size(); ++i)
        if (dropChoices_[i].display == cur)
            dropList_->setCurrentRow(i);
    if (dropList_->currentRow() < 0)
        dropList_->setCurrentRow(0);
    QPoint at = editor_->mapToGlobal(QPoint(0, editor_->height()));
    dropList_->setGeometry(at.x(), at.y(), std::max(editor_->width(), 120),
                           std::min<int>(int(dropChoices_.size()), 10) * 20 + 4);
    dropList_->show();
    dropList_->setFocus();
    return true;
}

void DataWindow::pickFromDropDown(int index)
{
    if (dropList_)
        dropList_->hide();
    if (index < 0 || index >= dropChoices_.size() || !editor_)
        return;
    editor_->setText(dropChoices_[index].display);
    editDirty_ = true;
    fire(QStringLiteral("editchanged"),
         {Value(editRow_), Value(GetColumnName()), Value(dropChoices_[index].data)});
    if (!acceptData(dropChoices_[index].data, true))
        editor_->setFocus();
}

void DataWindow::toggleCheckBox(long row, int column)
{
    const DwObject *o = columnObject(column);
    if (!o)
        return;
    const QString on = o->props.get(QStringLiteral("checkbox.on"));
    const QString off = o->props.get(QStringLiteral("checkbox.off"));
    const QString next = GetItemString(row, column) == on ? off : on;
    editRow_ = row;
    editColumn_ = column;
    acceptData(next, true);
}

void DataWindow::pickRadio(long row, int column, const QPoint &vp, const QRect &r)
{
    const DwObject *o = columnObject(column);
    if (!o)
        return;
    const auto choices = CodeTable::parse(model()->columns[column - 1].props.get(QStringLiteral("values")));
    const int cols = std::max(1, o->props.getInt(QStringLiteral("radiobuttons.columns"), 1));
    const int n = int(choices.entries().size());
    const int rowsN = std::max(1, (n + cols - 1) / cols);
    const int cw = std::max(1, r.width() / cols);
    const int rh = std::max(1, r.height() / rowsN);
    const int k = ((vp.y() - r.top()) / rh) * cols + (vp.x() - r.left()) / cw;
    if (k < 0 || k >= n)
        return;
    const QString data = choices.entries()[k].data;
    if (GetItemString(row, column) == data)
        return;
    editRow_ = row;
    editColumn_ = column;
    acceptData(data, true);
}

// ------------------------------------------------------------------ mouse and keys

void DataWindow::mousePress(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    lastMouse_ = pos;
    Hit h = hitTest(pos);
    const long row = h.band == QLatin1String("detail") ? h.row : 0;
    const QString dwo = dwoName(h);
    const EventArgs args{Value(xPixelsToUnits(pos.x())), Value(yPixelsToUnits(pos.y())), Value(row),
                         Value(dwo)};
    if (e->button() == Qt::RightButton) {
        fire(QStringLiteral("rbuttondown"), args);
        return;
    }
    if (e->button() != Qt::LeftButton)
        return;
    // Grid: a press on the right edge of a header text starts resizing that column.
    if (isGrid() && h.band == QLatin1String("header")) {
        for (int i : bandObjects_.value(QStringLiteral("header"))) {
            const DwObject &o = model()->objects[objects_[i].index];
            QRect r = objectRect(o, 1, -view_->horizontalScrollBar()->value(), 0);
            if (std::abs(pos.x() - (r.right() + 1)) <= 3) {
                resizeObject_ = objects_[i].index;
                resizeStartX_ = pos.x();
                resizeStartW_ = o.props.get(QStringLiteral("width")).section(QLatin1Char('\t'), 0, 0).toInt();
                return;
            }
        }
    }
    view_->setFocus();
    const long answer = fire(QStringLiteral("clicked"), args);
    if (h.object >= 0 && model()->objects[h.object].type == QLatin1String("button"))
        fire(QStringLiteral("buttonclicked"), {Value(row), Value(0), Value(dwo)});
    if (answer == 1 || row < 1)
        return;
    if (row != GetRow() && !changeRowByUser(row))
        return;
    if (h.object < 0 || model()->objects[h.object].type != QLatin1String("column"))
        return;
    int col = 0;
    for (const ObjInfo &info : objects_)
        if (info.index == h.object)
            col = info.column;
    if (col < 1 || !columnEditable(col, row))
        return;
    if (col != currentColumn_) {
        if (AcceptText() != 1)
            return;
        currentColumn_ = col;
        fire(QStringLiteral("itemfocuschanged"), {Value(row), Value(GetColumnName())});
    }
    const DwObject &o = model()->objects[h.object];
    if (o.props.has(QStringLiteral("checkbox.on"))) {
        loadEditor();
        toggleCheckBox(row, col);
        return;
    }
    if (o.props.has(QStringLiteral("radiobuttons.columns"))) {
        loadEditor();
        pickRadio(row, col, pos, h.objRect);
        return;
    }
    if (!editing() || editColumn_ != col || editRow_ != row)
        loadEditor();
    if (editor_ && editor_->isVisible()) {
        // Entering the item selects its text, as the edit's autoselect asks.
        if (!editor_->hasFocus() && !o.props.get(QStringLiteral("edit.autoselect"))
                                         .startsWith(QLatin1String("no"), Qt::CaseInsensitive))
            editor_->selectAll();
        editor_->setFocus();
        // A drop-down without typing opens its list on the click.
        if (editor_->isReadOnly() &&
            (o.props.has(QStringLiteral("dddw.name")) || o.props.has(QStringLiteral("ddlb.limit"))))
            openDropDown();
    }
}

void DataWindow::mouseDouble(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    Hit h = hitTest(pos);
    const long row = h.band == QLatin1String("detail") ? h.row : 0;
    fire(QStringLiteral("doubleclicked"),
         {Value(xPixelsToUnits(pos.x())), Value(yPixelsToUnits(pos.y())), Value(row), Value(dwoName(h))});
}

void DataWindow::mouseMove(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    lastMouse_ = pos;
    if (resizeObject_ >= 0 && (e->buttons() & Qt::LeftButton)) {
        const int dxUnits = xPixelsToUnits(pos.x() - resizeStartX_);
        const int newW = std::max(20, resizeStartW_ + dxUnits);
        const DwObject &ho = model()->objects[resizeObject_];
        const int hx = ho.props.get(QStringLiteral("x")).section(QLatin1Char('\t'), 0, 0).toInt();
        const int oldRight =
            hx + ho.props.get(QStringLiteral("width")).section(QLatin1Char('\t'), 0, 0).toInt();
        const int delta = hx + newW - oldRight;
        if (delta == 0)
            return;
        // The header text and the detail cells under it change width; everything
        // to their right moves along.
        QStringList mods;
        for (const auto &o : model()->objects) {
            if (o.type == QLatin1String("line") || o.name().isEmpty())
                continue;
            const int x = o.props.get(QStringLiteral("x")).section(QLatin1Char('\t'), 0, 0).toInt();
            const int w = o.props.get(QStringLiteral("width")).section(QLatin1Char('\t'), 0, 0).toInt();
            if (o.type == QLatin1String("rectangle") && w >= 10000)
                continue;
            if (x >= oldRight - 4)
                mods << QStringLiteral("%1.x=%2").arg(o.name()).arg(x + delta);
            else if (x + w >= oldRight - 8 && x + w <= oldRight + 8 && x >= hx - 8)
                mods << QStringLiteral("%1.width=%2").arg(o.name()).arg(std::max(20, w + delta));
        }
        resizeStartX_ = pos.x();
        resizeStartW_ = newW;
        Modify(mods.join(QLatin1Char(' ')));
        return;
    }
    Hit h = hitTest(pos);
    const long row = h.band == QLatin1String("detail") ? h.row : 0;
    fire(QStringLiteral("mousemove"),
         {Value(xPixelsToUnits(pos.x())), Value(yPixelsToUnits(pos.y())), Value(row), Value(dwoName(h))});
}

void DataWindow::mouseRelease(QMouseEvent *)
{
    resizeObject_ = -1;
}

bool DataWindow::moveColumn(int step)
{
    QList<int> tabs = tabColumns();
    if (tabs.isEmpty())
        return false;
    int i = int(tabs.indexOf(currentColumn_));
    int next = i < 0 ? 0 : i + step;
    if (next < 0 || next >= tabs.size())
        return false;
    if (AcceptText() != 1)
        return true;
    currentColumn_ = tabs[next];
    fire(QStringLiteral("itemfocuschanged"), {Value(GetRow()), Value(GetColumnName())});
    loadEditor();
    return true;
}

bool DataWindow::keyPress(QKeyEvent *e)
{
    if (!model())
        return false;
    const long n = RowCount();
    const long cur = GetRow();
    const int pageRows =
        rowsPerDetail_ *
        (detailPx_ > 0 ? std::max(1, (view_->viewport()->height() - headerPx() - footerPx()) / detailPx_)
                       : 1);
    switch (e->key()) {
    case Qt::Key_Down:
        if (e->modifiers() & Qt::AltModifier)
            return openDropDown();
        if (cur < n)
            changeRowByUser(cur + 1);
        return true;
    case Qt::Key_Up:
        if (cur > 1)
            changeRowByUser(cur - 1);
        return true;
    case Qt::Key_PageDown:
        if (n > 0)
            changeRowByUser(std::min<long>(n, cur + pageRows));
        return true;
    case Qt::Key_PageUp:
        if (n > 0)
            changeRowByUser(std::max<long>(1, cur - pageRows));
        return true;
    case Qt::Key_Home:
        if ((e->modifiers() & Qt::ControlModifier) && n > 0) {
            changeRowByUser(1);
            return true;
        }
        return false;
    case Qt::Key_End:
        if ((e->modifiers() & Qt::ControlModifier) && n > 0) {
            changeRowByUser(n);
            return true;
        }
        return false;
    case Qt::Key_Tab:
        return moveColumn(1);
    case Qt::Key_Backtab:
        return moveColumn(-1);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        AcceptText();
        return true;
    case Qt::Key_F4:
        return openDropDown();
    case Qt::Key_Space: {
        const DwObject *o = currentColumn_ > 0 ? columnObject(currentColumn_) : nullptr;
        if (o && o->props.has(QStringLiteral("checkbox.on")) && columnEditable(currentColumn_, cur)) {
            toggleCheckBox(cur, currentColumn_);
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace pb
