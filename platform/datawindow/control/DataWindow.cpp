// The DataWindow control: its life, the objects of its DataWindow object as
// drawn, and the engine functions that also move, repaint or raise events.
// Layout, painting, hit testing, editing, drop-downs and input live in files
// of their own (DwLayout, DwPaint, DwLook, DwHitTest, DwEdit, DwDropDown, DwInput).
#include "platform/datawindow/control/DataWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/datawindow/control/DwControlUtil.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/gdi/Gdi.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"

namespace pb
{

using dw::DwObject;
using dw::DwProps;
using dwctl::isYes;

// The engine raises its events here first, so the control can put its own
// events around them (the first row becomes current before retrieveend).
class DwEventRelay : public PowerObject
{
public:
    // Each forwarded event goes to the control's fire(), and the script's answer travels back to
    // the engine as the handler's result. retrieveend takes a detour through relayRetrieveEnd, so
    // the control's own work and its row event come before the script's handler.
    explicit DwEventRelay(DataWindow *dw) : dw_(dw)
    {
        for (const char *name :
             {"retrievestart", "retrieverow", "dberror", "updatestart", "updateend", "sqlpreview"}) {
            const QString n = QString::fromLatin1(name);
            // The name is captured by value because the handler runs long after this loop's string
            // is gone.
            setEvent(n, [this, n](const EventArgs &a) { return dw_->fire(n, a); });
        }
        // The engine gets 0 here whatever the script's retrieveend answered.
        setEvent(QStringLiteral("retrieveend"), [this](const EventArgs &a) {
            dw_->relayRetrieveEnd(a);
            return 0L;
        });
    }

private:
    // Not owned: the control owns this relay through relay_, so the pointer stays valid for the
    // relay's life.
    DataWindow *dw_;
};

// ------------------------------------------------------------------ DataWindow

DataWindow::DataWindow(Window *window, const QString &name)
    : Control(window, name, new DwView(window ? window->clientWidget() : nullptr)),
      relay_(std::make_unique<DwEventRelay>(this))
{
    // The cast relies on the constructor having handed Control a new DwView as its widget. The
    // back pointer is set here because the view is built before the control is complete.
    view_ = static_cast<DwView *>(widget());
    view_->dw_ = this;
    setEventTarget(relay_.get());
}

DataWindow::~DataWindow()
{
    // view_ is a QPointer, so it is already null if the widget was deleted first. A view that is
    // still there must lose its back pointer, or it would call into a destroyed control.
    if (view_)
        view_->dw_ = nullptr;
    // relay_ is destroyed right after this body, while the engine base is still alive, so the
    // engine must let go of it first.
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
    // Without a handler the answer is 0, which the callers here take as consent:
    // setCurrentRowInternal, for one, refuses only on 1.
    if (!hasEvent(event))
        return 0;
    return TriggerEvent(event, args);
}

void DataWindow::repaint()
{
    // update() only schedules a paint, so several calls in one script step cost one paint. While
    // redraw is off the request is dropped, and SetRedraw(true) makes up for it.
    if (redraw_ && view_)
        view_->viewport()->update();
}

// A new object makes all earlier state meaningless: the selection, the held values and the edit
// position refer to rows and columns of the old one. They are cleared before loadEditor runs, so
// no text typed for the old object can reach the new one.
void DataWindow::objectChanged()
{
    rebuildObjects();
    selected_.clear();
    held_.clear();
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

// Rebuilds what is derived from the model's objects. The caches keyed by model object index,
// nested report views and their heights included, are emptied first, since an index may now mean
// another object. Without a model the lists stay empty and a line holds one row.
void DataWindow::rebuildObjects()
{
    objects_.clear();
    bandObjects_.clear();
    infoOfModel_.clear();
    reportViews_.clear();
    reportHeights_.clear();
    slotSpans_.clear();
    rowsPerDetail_ = 1;
    if (!model())
        return;
    rowsPerDetail_ = std::max(1, model()->dw.getInt(QStringLiteral("rows_per_detail"), 1));
    const auto &objs = model()->objects;
    // -1 marks a model object without an entry; the loop below then fills in each index.
    infoOfModel_.assign(size_t(objs.size()), -1);
    objects_.reserve(objs.size());
    for (int i = 0; i < objs.size(); ++i) {
        const DwObject &o = objs[i];
        ObjInfo info;
        info.index = i;
        info.band = o.band().toLower();
        info.name = o.name();
        info.kind = o.kind;
        if (o.kind == dw::DwObjectKind::Column) {
            bool ok = false;
            int id = o.props.get(QStringLiteral("id")).toInt(&ok);
            // A missing, non-numeric or non-positive id falls back to looking the column up by the
            // object's name.
            if (!ok || id < 1)
                id = columnNumber(info.name);
            info.column = id;
            if (info.name.isEmpty() && id >= 1 && id <= model()->columns.size())
                info.name = model()->columns[id - 1].name;
        }
        if (rowsPerDetail_ > 1 && info.band == QLatin1String("detail") &&
            o.props.has(QStringLiteral("row_in_detail"))) {
            // The slot is forced into the line: with three rows per detail, row_in_detail=5
            // becomes 3 and 0 becomes 1. This keeps the index into slotSpans_ below in range.
            info.rowInDetail =
                std::clamp(o.props.getInt(QStringLiteral("row_in_detail"), 1), 1, rowsPerDetail_);
            info.ownRow = true;
        }
        info.font = fontOf(o.props);
        resolveLook(info, o);
        info.heightAutosize = isYes(o.props.get(QStringLiteral("height.autosize")));
        info.checkBox = o.props.has(QStringLiteral("checkbox.on"));
        info.dropArrow = isYes(o.props.get(QStringLiteral("dddw.useasborder"))) ||
                         isYes(o.props.get(QStringLiteral("ddlb.useasborder")));
        info.radio = o.props.has(QStringLiteral("radiobuttons.columns"));
        info.password = isYes(o.props.get(QStringLiteral("edit.password")));
        info.autoVScroll = isYes(o.props.get(QStringLiteral("edit.autovscroll")));
        // The size before the append is the position this entry is about to take, so both indexes
        // must be written before objects_ grows.
        infoOfModel_[size_t(i)] = int(objects_.size());
        bandObjects_[info.band].append(int(objects_.size()));
        objects_.append(info);
    }
    if (rowsPerDetail_ > 1) {
        // Where each row of a line lies across the band, as its objects are placed.
        slotSpans_.assign(size_t(rowsPerDetail_), {INT_MAX, INT_MIN});
        for (int i : bandObjects_.value(QStringLiteral("detail"))) {
            const ObjInfo &info = objects_[i];
            // Only objects placed for a given row widen its span. One without row_in_detail would
            // otherwise count for the first slot, wherever it lies.
            if (info.kind == dw::DwObjectKind::Line || !info.ownRow)
                continue;
            const int x = int(info.look.num[DwLook::X]);
            const int w = int(info.look.num[DwLook::Width]);
            auto &span = slotSpans_[size_t(info.rowInDetail - 1)];
            // Spans start inverted, so the first object sets both ends. Objects at x 100 width 300
            // and x 450 width 200 give 100 to 650; a slot without objects keeps first above
            // second.
            span = {std::min(span.first, x), std::max(span.second, x + w)};
        }
    }
}

QFont DataWindow::fontOf(const DwProps &props)
{
    // The Windows faces the objects name stand for installed families.
    registerFontSubstitutes();
    // Unwritten font properties take the schema's defaults, as Describe answers them.
    auto def = [](const char *key) {
        // The Text kind's schema supplies the font defaults for objects of every kind; a property
        // the schema lacks gives an empty string, which reads as 0 where a number is wanted.
        const dw::DwPropDef *pd = dw::propertyDef(dw::DwObjectKind::Text, QLatin1String(key));
        return QString::fromUtf8(pd && pd->def ? pd->def : "");
    };
    QFont f(props.get(QStringLiteral("font.face"), def("font.face")));
    int h = props.getInt(QStringLiteral("font.height"), def("font.height").toInt());
    // A negative height is in points and a positive one in PowerBuilder units. At 96 dpi, -10
    // becomes 10 * 96 / 72 = 13.33, rounded to 13 pixels.
    int px = h < 0 ? int(std::lround(-h * logicalDpi() / 72.0)) : yUnitsToPixels(h);
    // Qt accepts only pixel sizes above zero, so a height that rounds to 0 is raised to 1.
    f.setPixelSize(std::max(1, px));
    int w = props.getInt(QStringLiteral("font.weight"), def("font.weight").toInt());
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

// ------------------------------------------------------------------ rows, selection

bool DataWindow::setCurrentRowInternal(long row, bool raise)
{
    const long old = GetRow();
    if (row == old)
        return true;
    if (raise && fire(QStringLiteral("rowfocuschanging"), {Value(old), Value(row)}) == 1)
        return false;
    // The qualified call matters: a plain SetRow would reach the override below, which calls back
    // into this method.
    DwEngine::SetRow(row);
    if (raise)
        fire(QStringLiteral("rowfocuschanged"), {Value(row)});
    loadEditor();
    repaint();
    return true;
}

// Row change by mouse or keyboard. Unlike SetRow, it gives up when the typed text is refused,
// leaving the user in the item to correct it. Choosing the current row only scrolls and accepts
// nothing.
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
    if (row != GetRow()) {
        AcceptText();
        if (!setCurrentRowInternal(row, true))
            return -1;
    }
    // Reached also when the row was current already, so a script can bring the caret back by
    // setting the same row.
    offerCaret();
    return 1;
}

// Scrolls by the least amount that shows the row's whole line, or not at all if it is visible.
// With 440 px between header and footer and the bar at 0, a line at y 600 of height 20 moves the
// bar to 600 + 20 - 440 = 180.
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
    // Needed even when the bar did not move, because the edit may have to follow to another line.
    placeEditor();
}

int DataWindow::ScrollToRow(long row)
{
    if (!model())
        return -1;
    const long n = RowCount();
    if (n == 0)
        return 1;
    // Out-of-range rows are pulled to the nearest one: with 10 rows, 0 becomes 1 and 50 becomes
    // 10. The empty case is handled above because the clamp needs n to be at least 1.
    row = std::clamp<long>(row, 1, n);
    if (SetRow(row) != 1)
        return -1;
    updateScrollBars();
    int i = lineIndexOfRow(row);
    if (i >= 0 && view_) {
        // Puts the line at the top, as far as the bar's range allows, where scrollRowIntoView
        // moves only as needed. The range is updated beforehand so that it covers the new content.
        view_->verticalScrollBar()->setValue(lineAt(i).y);
        placeEditor();
    }
    offerCaret();
    repaint();
    return 1;
}

// Selected rows are physical indexes of the previous result, so they are dropped. Layout and
// scroll position are renewed before either event, so the handlers already work on the new rows.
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
    // What is being typed goes into its row first, as before any change of rows.
    AcceptText();
    // Text that AcceptText refused must not be taken later as an edit of a freshly read row.
    editDirty_ = false;
    long n = DwEngine::Retrieve(args);
    held_.clear(); // the rows are new ones
    invalidateLayout();
    updateScrollBars();
    loadEditor();
    repaint();
    return n;
}

long DataWindow::InsertRow(long row)
{
    AcceptText();
    const long before = GetRow();
    long r = DwEngine::InsertRow(row);
    invalidateLayout();
    updateScrollBars();
    // Only the insertion into an empty control raises the event here, as the current row goes from
    // none to one.
    if (before == 0 && GetRow() > 0)
        fire(QStringLiteral("rowfocuschanged"), {Value(GetRow())});
    loadEditor();
    repaint();
    return r;
}

int DataWindow::DeleteRow(long row)
{
    AcceptText();
    // Row 0 stands for the current row.
    const long target = row == 0 ? GetRow() : row;
    // Must come before the engine's delete, while the row number still leads to its physical row.
    // Left in the set, that index would remain as a selection of a row no longer shown.
    if (target >= 1 && target <= RowCount())
        selected_.remove(rowsOf(DwBuffer::Primary)[size_t(target - 1)]);
    const long before = GetRow();
    int r = DwEngine::DeleteRow(row);
    invalidateLayout();
    updateScrollBars();
    // The number alone does not tell: deleting current row 3 can leave 3 current, yet it is
    // another row. Hence the test on target besides the one on a changed number.
    if (r == 1 && (target == before || GetRow() != before) && GetRow() > 0)
        fire(QStringLiteral("rowfocuschanged"), {Value(GetRow())});
    editDirty_ = false;
    loadEditor();
    repaint();
    return r;
}

int DataWindow::Reset()
{
    AcceptText();
    int r = DwEngine::Reset();
    selected_.clear();
    held_.clear();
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
    // Only the primary buffer is displayed, so a change in another buffer needs no repaint.
    if (r == 1 && buffer == DwBuffer::Primary) {
        if (!uniform_)
            invalidateLayout();
        // The edit shows the new value unless the user is typing in it.
        int c = col.number > 0 ? col.number : columnNumber(col.name);
        // While a value is being accepted the edit is left alone; otherwise storing it would
        // reload the box in the middle of its own events.
        if (row == editRow_ && c == editColumn_ && !inAccept_)
            loadEditor();
        repaint();
    }
    return r;
}

int DataWindow::Filter()
{
    AcceptText();
    const long before = GetRow();
    int r = DwEngine::Filter();
    invalidateLayout();
    updateScrollBars();
    // Compares row numbers, so the event is raised only when the current number differs after
    // filtering and a row is left.
    if (GetRow() != before && GetRow() > 0)
        fire(QStringLiteral("rowfocuschanged"), {Value(GetRow())});
    loadEditor();
    repaint();
    return r;
}

int DataWindow::Sort()
{
    AcceptText();
    int r = DwEngine::Sort();
    invalidateLayout();
    loadEditor();
    repaint();
    return r;
}

long DataWindow::ImportString(const QString &text, long startRow, long endRow, long startColumn,
                              long endColumn, long dwStartColumn)
{
    // Capturing by reference is enough, since imported() runs the lambda before it returns. The
    // qualified call inside avoids re-entering this override.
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
    AcceptText();
    // Taken before the import runs, because afterwards an empty start can no longer be told from a
    // filled one.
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
    // Done whatever the engine's answer is, so the objects drawn match the model even after a
    // modification that reports an error.
    propertiesChanged();
    return r;
}

void DataWindow::rowsReplaced()
{
    // Rows copied, moved or shared in, or a whole state set: lay them out and show them.
    reportHeights_.clear();
    held_.clear();
    invalidateLayout();
    // A nested view is a hidden control that only draws for its parent, so it needs no scroll
    // bars, edit or repaint of its own.
    if (nestedView_)
        return;
    updateScrollBars();
    loadEditor();
    repaint();
}

// Unlike objectChanged, this keeps the selection, the current column and the scroll position: the
// object is the same one with altered properties.
void DataWindow::propertiesChanged()
{
    rebuildObjects();
    invalidateLayout();
    updateScrollBars();
    loadEditor();
    repaint();
}

// Row 0 addresses all rows. The set stores physical indexes, not row numbers: if the primary
// buffer lists 4, 0, 2, selecting row 2 stores 0, and the mark stays with that row when the order
// changes.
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
    // The search starts after the given row, and a negative start counts as 0. With rows 2 and 5
    // selected, 0 gives 2, 2 gives 5 and 5 gives 0, so a script can loop until 0.
    for (long r = std::max<long>(afterRow, 0) + 1; r <= long(rows.size()); ++r)
        if (selected_.contains(rows[size_t(r - 1)]))
            return r;
    return 0;
}

void DataWindow::SetRedraw(bool on)
{
    // Set before the repaint below, which does nothing while the flag is off.
    redraw_ = on;
    if (view_)
        view_->viewport()->setUpdatesEnabled(on);
    // Switching back on lays everything out afresh, to catch up with changes made while painting
    // was held.
    if (on) {
        invalidateLayout();
        updateScrollBars();
        repaint();
    }
}

} // namespace pb
