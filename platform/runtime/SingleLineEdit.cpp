// The one-line text box.
#include "platform/runtime/Controls.h"

#include "platform/runtime/Characters.h"

#include <QLineEdit>

namespace pb
{

// Typing sets changed_ and raises editchanged at each edit; the end of editing turns all edits
// since then into one modified. QLineEdit does not emit textEdited for setText, so text set by the
// program raises neither event.
SingleLineEdit::SingleLineEdit(Window *window, const QString &name)
    : Control(window, name, new QLineEdit(parentWidgetOf(window)))
{
    QLineEdit *e = lineEdit();
    connect(e, &QLineEdit::textEdited, this, [this] {
        changed_ = true;
        TriggerEvent(QStringLiteral("editchanged"));
    });
    connect(e, &QLineEdit::editingFinished, this, [this] {
        if (!changed_)
            return;
        // Cleared before the event goes out, so that a handler which ends editing again, by moving
        // the focus for instance, does not raise modified twice.
        changed_ = false;
        TriggerEvent(QStringLiteral("modified"));
    });
}

QLineEdit *SingleLineEdit::lineEdit() const
{
    return qobject_cast<QLineEdit *>(widget());
}
QString SingleLineEdit::Text() const
{
    return lineEdit() ? lineEdit()->text() : QString();
}

void SingleLineEdit::setText(const QString &text)
{
    if (!lineEdit())
        return;
    // Text set by the program is held to the limit as typing is (see
    // setCharacterLimit).
    lineEdit()->setText(text);
    // An edit not yet reported is dropped with the text it belonged to.
    changed_ = false;
}

bool SingleLineEdit::Password() const
{
    return lineEdit() && lineEdit()->echoMode() == QLineEdit::Password;
}

void SingleLineEdit::setPassword(bool on)
{
    if (lineEdit())
        lineEdit()->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

void SingleLineEdit::setLimit(int limit)
{
    limit_ = limit > 0 ? limit : 0;
    // The limit counts UTF-16 units, as the 4GL's does, and cuts between characters.
    setCharacterLimit(lineEdit(), limit_);
}

bool SingleLineEdit::DisplayOnly() const
{
    return lineEdit() && lineEdit()->isReadOnly();
}

void SingleLineEdit::setDisplayOnly(bool on)
{
    if (lineEdit())
        lineEdit()->setReadOnly(on);
}

// Positions count from 1 and the selection is cut to the text: with "Hello", SelectText(4, 10)
// gives from = 3 and n = min(10, 5 - 3) = 2, so "lo". A start past the end returns 0.
int SingleLineEdit::SelectText(int start, int length)
{
    QLineEdit *e = lineEdit();
    if (!e || start < 1 || length < 0)
        return -1;
    const int from = qMin(start - 1, int(e->text().size()));
    const int n = qMin(length, int(e->text().size()) - from);
    e->setSelection(from, n);
    return n;
}

QString SingleLineEdit::SelectedText() const
{
    return lineEdit() ? lineEdit()->selectedText() : QString();
}

} // namespace pb
