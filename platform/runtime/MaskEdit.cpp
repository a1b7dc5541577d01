#include "platform/runtime/MaskEdit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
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

bool MaskEdit::pasteText(const QString &text)
{
    if (!typesThroughMask() || isReadOnly())
        return false;
    const int from = hasSelectedText() ? selectionStart() : cursorPosition();
    const QList<QPair<int, QChar>> places = mask_.pastePlaces(from, text);
    // Each character as a key would put it: Qt's mask fills the one place and
    // the caret moves on past fixed text; every change is an edit of the user.
    for (const auto &[place, c] : places) {
        setCursorPosition(place);
        insert(QString(c));
    }
    return !places.isEmpty();
}

QMenu *MaskEdit::createContextMenu()
{
    QMenu *menu = createStandardContextMenu();
    if (!menu || !typesThroughMask())
        return menu;
    // Qt's paste lays the clipboard over the mask its own way: it gives its
    // place in the menu to one that types it. Found as the user finds it, by
    // its title: Qt's own text "&Paste" of QLineEdit, as translated (then
    // "\t" and the keys). A Qt that titles it otherwise leaves its own paste
    // in the menu, and no action named "edit-paste".
    const QString title = QLineEdit::tr("&Paste");
    for (QAction *qtPaste : menu->actions()) {
        if (qtPaste->text().section(QLatin1Char('\t'), 0, 0) != title)
            continue;
        auto *paste = new QAction(qtPaste->icon(), qtPaste->text(), menu);
        paste->setObjectName(QStringLiteral("edit-paste"));
        paste->setEnabled(qtPaste->isEnabled());
        connect(paste, &QAction::triggered, this,
                [this] { pasteText(QGuiApplication::clipboard()->text()); });
        menu->insertAction(qtPaste, paste);
        delete qtPaste;
        break;
    }
    return menu;
}

void MaskEdit::contextMenuEvent(QContextMenuEvent *e)
{
    QMenu *menu = createContextMenu();
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void MaskEdit::mouseReleaseEvent(QMouseEvent *e)
{
    // The middle button pastes the text selected anywhere on the desktop.
    if (typesThroughMask() && e->button() == Qt::MiddleButton &&
        QGuiApplication::clipboard()->supportsSelection()) {
        pasteText(QGuiApplication::clipboard()->text(QClipboard::Selection));
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void MaskEdit::keyPressEvent(QKeyEvent *e)
{
    if (typesThroughMask() && !isReadOnly() && e->matches(QKeySequence::Paste)) {
        pasteText(QGuiApplication::clipboard()->text());
        e->accept();
        return;
    }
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
