// Push buttons, check boxes and radio buttons.
#include "platform/runtime/Controls.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include "platform/runtime/Window.h"

namespace pb
{

// ---------------------------------------------------------- CommandButton

CommandButton::CommandButton(Window *window, const QString &name, const QString &text)
    : Control(window, name, new QPushButton(text, parentWidgetOf(window)))
{
    // Qt makes a push button inside a dialog auto-default, so the focused one would take over the
    // Enter key. Switched off, a button becomes the default through setDefault alone.
    button()->setAutoDefault(false);
    // The signal comes from the mouse, the keyboard and Click() alike, so each of them ends in the
    // same event.
    connect(button(), &QPushButton::clicked, this, [this] { TriggerEvent(QStringLiteral("clicked")); });
}

QPushButton *CommandButton::button() const
{
    return qobject_cast<QPushButton *>(widget());
}
QString CommandButton::Text() const
{
    return button() ? button()->text() : QString();
}

void CommandButton::setText(const QString &text)
{
    if (button())
        button()->setText(text);
}

// The window holds one default button. Switching it off clears that record only while it still
// names this button: if A is the default, then B is set, A.setDefault(false) leaves B in place.
void CommandButton::setDefault(bool on)
{
    if (button())
        button()->setDefault(on);
    if (Window *w = parentWindow()) {
        if (on)
            w->setDefaultButton(this);
        else if (w->defaultButton() == this)
            w->setDefaultButton(nullptr);
    }
}

// Follows the same rule as setDefault, but lives in the window's record alone, since a QPushButton
// has no cancel state of its own.
void CommandButton::setCancel(bool on)
{
    if (Window *w = parentWindow()) {
        if (on)
            w->setCancelButton(this);
        else if (w->cancelButton() == this)
            w->setCancelButton(nullptr);
    }
}

bool CommandButton::isDefault() const
{
    return parentWindow() && parentWindow()->defaultButton() == this;
}
bool CommandButton::isCancel() const
{
    return parentWindow() && parentWindow()->cancelButton() == this;
}

// Goes through the Qt button, so the handler runs inside this call, before it returns. A disabled
// button does nothing.
void CommandButton::Click()
{
    if (button() && button()->isEnabled())
        button()->click();
}

// --------------------------------------------------------------- CheckBox

CheckBox::CheckBox(Window *window, const QString &name, const QString &text)
    : Control(window, name, new QCheckBox(text, parentWidgetOf(window)))
{
    // Connected to clicked rather than toggled, so setChecked called by the program changes the
    // mark without raising the event.
    connect(checkBox(), &QCheckBox::clicked, this, [this] { TriggerEvent(QStringLiteral("clicked")); });
}

QCheckBox *CheckBox::checkBox() const
{
    return qobject_cast<QCheckBox *>(widget());
}
QString CheckBox::Text() const
{
    return checkBox() ? checkBox()->text() : QString();
}

void CheckBox::setText(const QString &text)
{
    if (checkBox())
        checkBox()->setText(text);
}

bool CheckBox::Checked() const
{
    return checkBox() && checkBox()->isChecked();
}

void CheckBox::setChecked(bool on)
{
    if (checkBox())
        checkBox()->setChecked(on);
}

// Right-to-left layout puts the box on the right of its text, which leaves the text on the left.
void CheckBox::setLeftText(bool on)
{
    if (checkBox())
        checkBox()->setLayoutDirection(on ? Qt::RightToLeft : Qt::LeftToRight);
}

// ------------------------------------------------------------ RadioButton

RadioButton::RadioButton(Window *window, const QString &name, const QString &text)
    : Control(window, name, new QRadioButton(text, parentWidgetOf(window)))
{
    // Grouping follows the group boxes, not the Qt parent.
    radioButton()->setAutoExclusive(false);
    connect(radioButton(), &QRadioButton::clicked, this, [this] {
        // A click on a checked button keeps it checked, as in any radio group.
        radioButton()->setChecked(true);
        // The others are cleared before the event is triggered, so a handler already finds this
        // button as the group's checked one.
        uncheckSiblings();
        TriggerEvent(QStringLiteral("clicked"));
    });
}

QRadioButton *RadioButton::radioButton() const
{
    return qobject_cast<QRadioButton *>(widget());
}
QString RadioButton::Text() const
{
    return radioButton() ? radioButton()->text() : QString();
}

void RadioButton::setText(const QString &text)
{
    if (radioButton())
        radioButton()->setText(text);
}

bool RadioButton::Checked() const
{
    return radioButton() && radioButton()->isChecked();
}

// Raises no clicked event. Checking clears the rest of the group; unchecking touches no other
// button, so a group may end up with none checked.
void RadioButton::setChecked(bool on)
{
    if (!radioButton())
        return;
    radioButton()->setChecked(on);
    if (on)
        uncheckSiblings();
}

void RadioButton::uncheckSiblings()
{
    Window *w = parentWindow();
    if (!w)
        return;
    // A button belongs to the first group box in the window's list that contains its centre. At X
    // 100, Y 50, 400 wide and 80 high, the centre is (299, 89), inside a box at (80, 20) sized 600
    // by 300. The minimum size of 1 keeps the centre of an unsized button on its own corner.
    auto groupOf = [w](const Control *c) -> const Control * {
        const QRect r(c->X(), c->Y(), qMax(1, c->Width()), qMax(1, c->Height()));
        for (const Control *g : w->controls())
            if (qobject_cast<const GroupBox *>(g) &&
                QRect(g->X(), g->Y(), g->Width(), g->Height()).contains(r.center()))
                return g;
        return nullptr;
    };
    // Null when no box holds the button; all such buttons of the window then form one group
    // together.
    const Control *mine = groupOf(this);
    for (Control *c : w->controls()) {
        auto *rb = qobject_cast<RadioButton *>(c);
        if (rb && rb != this && groupOf(rb) == mine && rb->radioButton())
            rb->radioButton()->setChecked(false);
    }
}

} // namespace pb
