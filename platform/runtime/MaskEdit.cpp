#include "platform/runtime/MaskEdit.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace pb
{

MaskEdit::MaskEdit(QWidget *parent) : QLineEdit(parent) {}

void MaskEdit::setEditMask(const EditMask &mask)
{
    mask_ = mask;
    setInputMask(mask.inputMask());
}

QString MaskEdit::typedText() const
{
    return typesThroughMask() ? displayText() : text();
}

void MaskEdit::showValue(const Value &v)
{
    // Qt lays a text into its mask place by place; a null shows every place blank.
    setText(v.isNull() && typesThroughMask() ? QString() : mask_.display(v));
}

void MaskEdit::placeCaret(const QPoint &point)
{
    // The edit places its text as it last painted it: after a change of the
    // text or its alignment (an item loaded into the edit just now), a point
    // answers the place where the old text stood until the edit paints again.
    if (isVisible())
        repaint();
    int place = cursorPositionAt(point);
    const int length = int(displayText().size());
    while (place < length && mask_.isFixed(place))
        ++place;
    // Qt keeps the caret off fixed text, on the side it came from; a place to
    // type is taken as it is.
    setCursorPosition(place);
}

void MaskEdit::mousePressEvent(QMouseEvent *e)
{
    QLineEdit::mousePressEvent(e);
    if (typesThroughMask() && e->button() == Qt::LeftButton && !(e->modifiers() & Qt::ShiftModifier))
        placeCaret(e->position().toPoint());
}

void MaskEdit::keyPressEvent(QKeyEvent *e)
{
    const QString typed = e->text();
    const bool typing = typesThroughMask() && !isReadOnly() && typed.size() == 1 && typed[0].isPrint() &&
                        !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!typing) {
        QLineEdit::keyPressEvent(e);
        return;
    }
    // The place to fill: the caret's, or the selection's start, past fixed text.
    int place = hasSelectedText() ? selectionStart() : cursorPosition();
    const int length = int(displayText().size());
    while (place < length && mask_.isFixed(place))
        ++place;
    if (place >= length || !mask_.accepts(place, typed[0])) {
        e->accept();
        return;
    }
    // Without the selection Qt's mask replaces the one place and moves on over
    // fixed text; with it, it would blank the whole selection first.
    setCursorPosition(place);
    QLineEdit::keyPressEvent(e);
}

} // namespace pb
