// The widget of the DataWindow control: paints through the control and hands
// mouse and key events back to it.
#include "platform/datawindow/control/DwView.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/FocusMarks.h"

namespace pb
{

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

bool DwView::event(QEvent *e)
{
    // Tab while the form itself holds the focus (a check box is current, or
    // nothing was) goes on to the next column before it leaves the form.
    if (dw_ && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && dw_->keyPress(k))
            return true;
    }
    return QAbstractScrollArea::event(e);
}

void DwView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    if (!dw_)
        return;
    dw_->paintTo(p, viewport()->rect());
    if (hasFocus())
        paintFocusMark(p);
}

QRect DwView::currentItemMark()
{
    const long row = dw_->GetRow();
    const int column = dw_->GetColumn();
    const dw::DwObject *o = row > 0 && column > 0 ? dw_->columnObjectFor(column, row) : nullptr;
    if (!o || !dw_->columnEditable(column, row) ||
        !(o->props.has(QStringLiteral("checkbox.on")) ||
          o->props.has(QStringLiteral("radiobuttons.columns"))))
        return QRect();
    return dw_->itemRect(row, column).adjusted(-2, -2, 2, 2) & viewport()->rect();
}

void DwView::paintFocusMark(QPainter &p)
{
    // The control itself has the focus when no item of it takes typing (a
    // list to read, a status line, a graph, a check box): a dotted frame shows
    // where the keys go, around the current check box or radio buttons item
    // (Space and the arrows work on it), else around the current row where it
    // shows, else inside the control. Black, or white on a dark row.
    const QRect area = viewport()->rect();
    const int top = dw_->headerPx();
    const QRect body(0, top, area.width(), std::max(0, area.height() - dw_->footerPx() - top));
    const long row = dw_->GetRow();
    QRect mark = currentItemMark();
    int width = 1;
    if (const int line = row > 0 ? dw_->lineIndexOfRow(row) : -1; mark.isEmpty() && line >= 0) {
        const DataWindow::Line l = dw_->lineAt(line);
        mark = QRect(-horizontalScrollBar()->value(), top + l.y - verticalScrollBar()->value(),
                     std::max(dw_->contentWidth(), area.width()), l.h) &
               body;
        width = 2; // round a whole row, a line of one dot would hardly show
    }
    if (mark.height() < 4) {
        mark = area;
        width = 2;
    }
    // All four sides where they can be seen: a control may reach past the
    // window's edge.
    if (const QRect seen = viewport()->visibleRegion().boundingRect(); !seen.isEmpty())
        mark &= seen;
    drawFocusMark(p, mark.adjusted(1, 1, -1, -1),
                  focusMarkColorOn(row > 0 ? dw_->rowColor(row) : dw_->controlColor()), width);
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
    // Wherever the click landed, the keys go to the current item's edit.
    if (dw_)
        dw_->focusEntered(Qt::MouseFocusReason);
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

void DwView::focusInEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusInEvent(e);
    viewport()->update(); // the focus frame
    if (dw_)
        dw_->focusEntered(e->reason());
}

void DwView::focusOutEvent(QFocusEvent *e)
{
    QAbstractScrollArea::focusOutEvent(e);
    viewport()->update();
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
    if (dw_ && o == dw_->editor_.data() && e->type() == QEvent::FocusOut)
        dw_->editFocusLeft(static_cast<QFocusEvent *>(e)->reason());
    if (dw_ && o == dw_->editor_.data() && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        switch (k->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Past the last item the Tab sequence goes on from the control.
            return dw_->keyPress(k) || !dw_->leaveByTab();
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F4:
            return dw_->keyPress(k);
        default:
            break;
        }
    }
    // A click on the current item of a drop-down that takes no typing opens its
    // list, as a click on the item did when it was not current yet.
    if (dw_ && o == dw_->editor_.data() && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton && dw_->editor_->isReadOnly() &&
        dw_->columnEditable(dw_->editColumn_, dw_->editRow_) && dw_->openDropDown())
        return true;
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

} // namespace pb
