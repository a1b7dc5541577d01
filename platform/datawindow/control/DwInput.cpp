// Mouse and keys: clicks that move the row and the column, grid column
// resizing, row and column keys.
#include "platform/datawindow/control/DataWindow.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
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

// Takes a left press through a fixed chain: hit test, column resize, focus, clicked event, row
// change, column change, editor. Each stage can end the chain, so a later one may rely on the
// earlier ones having succeeded. A resize started here lives in resizeObject_ and its start
// values, which mouseMove applies and mouseRelease ends. The keyboard handlers further down move
// the row and column through the same changeRowByUser and AcceptText calls.
void DataWindow::mousePress(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    lastMouse_ = pos;
    Hit h = hitTest(pos);
    // Scripts get row 0 for a press outside the detail band, whatever row the hit carries.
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
        // All header objects are tried, not just the one hit, because the grab zone reaches past
        // the text's own edge.
        for (int i : bandObjects_.value(QStringLiteral("header"))) {
            const DwObject &o = model()->objects[objects_[i].index];
            DwLook scratch;
            const QRect r =
                lookRect(lookOf(objects_[i], 1, scratch), -view_->horizontalScrollBar()->value(), 0);
            // QRect::right() is one less than the true edge. A text at x 10 and 100 pixels wide
            // has right() 109 and its edge at 110, so presses from 107 to 113 grab it.
            if (std::abs(pos.x() - (r.right() + 1)) <= 3) {
                resizeObject_ = objects_[i].index;
                resizeStartX_ = pos.x();
                // The width is in units while the start position is in pixels; mouseMove converts
                // the distance before adding them. The text before the tab is the plain value,
                // without a row expression.
                resizeStartW_ = o.props.get(QStringLiteral("width")).section(QLatin1Char('\t'), 0, 0).toInt();
                return;
            }
        }
    }
    {
        // The edit takes the focus below, once the click has chosen the item.
        QScopedValueRollback<bool> moving(movingFocus_, true);
        view_->setFocus(Qt::MouseFocusReason);
    }
    const long answer = fire(QStringLiteral("clicked"), args);
    // A button reports its click even when clicked answered 1, and also outside the detail, where
    // the row is 0.
    if (h.object >= 0 && model()->objects[h.object].kind == dw::DwObjectKind::Button)
        fire(QStringLiteral("buttonclicked"), {Value(row), Value(0), Value(dwo)});
    // An answer of 1 stops the default handling: row, column and editor stay as they are.
    if (answer == 1 || row < 1)
        return;
    // A refused row change ends the click here, before any column is touched.
    if (row != GetRow() && !changeRowByUser(row))
        return;
    if (h.object < 0 || model()->objects[h.object].kind != dw::DwObjectKind::Column)
        return;
    int col = 0;
    // The hit gives a model index, while the column functions below need the column number kept in
    // objects_.
    for (const ObjInfo &info : objects_)
        if (info.index == h.object)
            col = info.column;
    if (col < 1 || !columnEditable(col, row))
        return;
    if (col != currentColumn_) {
        // Runs while currentColumn_ still names the old column. If the pending text is not
        // accepted, the column does not move and no itemfocuschanged is fired.
        if (AcceptText() != 1)
            return;
        currentColumn_ = col;
        fire(QStringLiteral("itemfocuschanged"), {Value(row), Value(GetColumnName())});
    }
    const DwObject &o = model()->objects[h.object];
    // Check boxes and radio buttons change their value on this same click, so they return before
    // any caret or selection work.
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
    // A press on the drop-down's button opens the list whether or not the item takes typing.
    const ObjInfo *info = infoOf(o);
    const QRect button = info && info->dropArrow ? dwctl::dropButtonRect(h.objRect) : QRect();
    // Comparing x is enough, because the hit already places the point inside objRect.
    const bool onButton = !button.isNull() && pos.x() >= button.left();
    // An editor already open on this very cell is kept as it is.
    if (!editing() || editColumn_ != col || editRow_ != row)
        loadEditor();
    if (editor_ && editor_->isVisible()) {
        // A masked item takes the caret where it was clicked; entering another
        // item selects its text, as the edit's autoselect asks.
        if (editor_->typesThroughMask())
            editor_->placeCaret(editor_->mapFrom(view_->viewport(), pos));
        else if (!editor_->hasFocus() && !o.props.get(QStringLiteral("edit.autoselect"))
                                              .startsWith(QLatin1String("no"), Qt::CaseInsensitive))
            editor_->selectAll();
        editor_->setFocus();
        // A drop-down without typing opens its list on the click.
        if (onButton || (editor_->isReadOnly() && dwctl::entryNamesOf(o).dropDown))
            openDropDown();
    }
}

// Only reports the event; the row and column are not moved here. The row is 0 outside the detail
// band.
void DataWindow::mouseDouble(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    Hit h = hitTest(pos);
    const long row = h.band == QLatin1String("detail") ? h.row : 0;
    fire(QStringLiteral("doubleclicked"),
         {Value(xPixelsToUnits(pos.x())), Value(yPixelsToUnits(pos.y())), Value(row), Value(dwoName(h))});
}

// While a column is being resized the movement goes to the layout and no mousemove event is fired.
void DataWindow::mouseMove(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    lastMouse_ = pos;
    if (resizeObject_ >= 0 && (e->buttons() & Qt::LeftButton)) {
        const int dxUnits = xPixelsToUnits(pos.x() - resizeStartX_);
        // The width never goes below 20 units. From 200 units, a drag worth 30 units gives 230.
        const int newW = std::max(20, resizeStartW_ + dxUnits);
        const DwObject &ho = model()->objects[resizeObject_];
        const int hx = ho.props.get(QStringLiteral("x")).section(QLatin1Char('\t'), 0, 0).toInt();
        const int oldRight =
            hx + ho.props.get(QStringLiteral("width")).section(QLatin1Char('\t'), 0, 0).toInt();
        // This is the new width less the current one. With hx 100, width 200 and newW 230, the
        // right edge moves from 300 to 330 and delta is 30.
        const int delta = hx + newW - oldRight;
        // The start position is left alone here, so movements too small to make one unit add up
        // until they do.
        if (delta == 0)
            return;
        // The header text and the detail cells under it change width; everything
        // to their right moves along.
        QStringList mods;
        for (const auto &o : model()->objects) {
            // Modify addresses objects by name, so unnamed ones cannot take part.
            if (o.kind == dw::DwObjectKind::Line || o.name().isEmpty())
                continue;
            const int x = o.props.get(QStringLiteral("x")).section(QLatin1Char('\t'), 0, 0).toInt();
            const int w = o.props.get(QStringLiteral("width")).section(QLatin1Char('\t'), 0, 0).toInt();
            if (o.kind == dw::DwObjectKind::Rectangle && w >= 10000)
                continue;
            // With the old edge at 300, objects starting at 296 or later shift. Those ending
            // between 292 and 308, and starting no more than 8 units left of the header text,
            // change width instead.
            if (x >= oldRight - 4)
                mods << QStringLiteral("%1.x=%2").arg(o.name()).arg(x + delta);
            else if (x + w >= oldRight - 8 && x + w <= oldRight + 8 && x >= hx - 8)
                mods << QStringLiteral("%1.width=%2").arg(o.name()).arg(std::max(20, w + delta));
        }
        // The next move measures from here. Position and width must advance together, or the
        // distance already applied would be counted twice.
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
    // Any button's release ends the resize; -1 is the value mouseMove takes as no resize.
    resizeObject_ = -1;
}

// Returns true when the key is used up, false when there is no column to go to in that direction.
// The first test comes before AcceptText, so a step off the last stop does not try to accept the
// text here.
bool DataWindow::moveColumn(int step)
{
    if (!nextTabStop(currentColumn_, step))
        return false;
    if (AcceptText() != 1)
        return true;
    // The value taken may have changed which columns take typing.
    const int next = nextTabStop(currentColumn_, step);
    if (!next)
        return false;
    makeColumnCurrent(next, step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

// Returns true for a key that was handled. Row keys count as handled even at the first or last
// row, where nothing moves.
bool DataWindow::keyPress(QKeyEvent *e)
{
    if (!model())
        return false;
    const long n = RowCount();
    const long cur = GetRow();
    // A page is the number of whole detail lines that fit, at least one, times the rows per line.
    // A 400 pixel view with 40 of header, 20 of footer and 34 pixel lines shows 10 lines, or 20
    // rows when two stand side by side.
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
        // Clamped to the last row: from row 20 of 25, a page of 10 goes to 25.
        if (n > 0)
            changeRowByUser(std::min<long>(n, cur + pageRows));
        return true;
    case Qt::Key_PageUp:
        if (n > 0)
            changeRowByUser(std::max<long>(1, cur - pageRows));
        return true;
    case Qt::Key_Home:
        // Without Ctrl, Home and End are reported as unhandled.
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
        return moveColumn(e->modifiers() & Qt::ShiftModifier ? -1 : 1);
    // Qt usually delivers Shift+Tab as Key_Backtab; the shift test above covers the other form.
    case Qt::Key_Backtab:
        return moveColumn(-1);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter is used up whether or not the text was accepted.
        AcceptText();
        return true;
    case Qt::Key_F4:
        return openDropDown();
    case Qt::Key_Space: {
        const DwObject *o = currentColumn_ > 0 ? columnObject(currentColumn_) : nullptr;
        // Space toggles only an editable check box; in other columns it is reported as unhandled,
        // so it can still be typed.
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
