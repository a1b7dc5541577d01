// The focus and the control's edit: the edit takes the keys while the control
// has the focus, what was typed is accepted when the focus leaves the control,
// and an item a script makes current takes the caret.
#include "platform/datawindow/control/DataWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QScopedValueRollback>
#include <QScrollBar>

#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/ClickRefusal.h"

namespace pb
{

QWidget *DataWindow::focusTarget() const
{
    if (editor_ && editorActive_ && view_ && editor_->isVisibleTo(view_))
        return editor_;
    return widget();
}

void DataWindow::showEditor(bool on)
{
    if (!editor_ || !view_)
        return;
    if (!on && editor_->hasFocus()) {
        // Hiding the focused edit would pass the focus on to the next control.
        QScopedValueRollback<bool> moving(movingFocus_, true);
        view_->setFocus(Qt::OtherFocusReason);
    }
    editor_->setVisible(on);
    if (on && view_->hasFocus())
        editor_->setFocus(Qt::OtherFocusReason);
}

void DataWindow::focusEntered(Qt::FocusReason reason)
{
    if (movingFocus_ || !view_ || !view_->hasFocus())
        return;
    if (reason != Qt::PopupFocusReason)
        enterColumn(reason == Qt::BacktabFocusReason ? -1 : 1, reason);
    if (view_->hasFocus() && editing() && editor_->isVisible())
        editor_->setFocus(reason);
}

void DataWindow::enterColumn(int step, Qt::FocusReason reason)
{
    if (columnEditable(currentColumn_, GetRow()))
        return;
    // A form without a current box would take no key: the first (or last)
    // column that takes typing is current. None: the form keeps its row mark.
    const int column = nextTabStop(0, step);
    if (column && AcceptText() == 1)
        makeColumnCurrent(column, reason);
}

void DataWindow::editFocusLeft(Qt::FocusReason reason)
{
    if (reason == Qt::PopupFocusReason || movingFocus_ || inAccept_ || !editDirty_ || !view_)
        return;
    QWidget *now = QApplication::focusWidget();
    if (now && (now == view_ || view_->isAncestorOf(now) || now == dropList_))
        return;
    if (AcceptText() == 1)
        return;
    if (reason == Qt::MouseFocusReason)
        new ClickRefusal;
    // Back into the item once the edit has seen its focus go.
    QMetaObject::invokeMethod(
        editor_,
        [this] {
            if (editing() && editor_->isVisible())
                editor_->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

bool DataWindow::leaveByTab()
{
    if (AcceptText() != 1)
        return false;
    QScopedValueRollback<bool> moving(movingFocus_, true);
    view_->setFocus(Qt::TabFocusReason);
    return true;
}

void DataWindow::offerCaret()
{
    if (!view_ || !editing() || !editor_->isVisible())
        return;
    QWidget *focus = view_->window()->focusWidget();
    const bool ours = focus && (focus == view_ || view_->isAncestorOf(focus));
    // A button's click ran the script: the caret goes where the script put the item.
    if (ours || !focus || qobject_cast<QAbstractButton *>(focus))
        editor_->setFocus(Qt::OtherFocusReason);
}

void DataWindow::scrollColumnIntoView()
{
    if (!view_ || !view_->isVisible() || !editorActive_)
        return;
    const dw::DwObject *o = columnObjectFor(editColumn_, editRow_);
    if (!o)
        return;
    const QRect item = objectRect(*o, editRow_, 0, 0);
    QScrollBar *h = view_->horizontalScrollBar();
    const int width = view_->viewport()->width();
    int left = h->value();
    if (item.width() <= width) {
        if (item.right() >= left + width)
            left = item.right() + 1 - width;
        if (item.left() < left)
            left = item.left();
    } else if (item.left() < left || item.left() >= left + width) {
        left = item.left(); // an item wider than the control shows from its start
    }
    h->setValue(left);
}

} // namespace pb
