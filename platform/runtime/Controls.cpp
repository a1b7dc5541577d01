/*
 * Wraps Qt widgets as the controls of a 4GL window: a control creates its widget, keeps its
 * geometry in 4GL units and turns Qt signals into named events through TriggerEvent. The window's
 * list of controls is what radio buttons search for their group. A widget can be gone before its
 * control, so accessors may return null and callers test them. Program changes to a drop-down's
 * items or selection run under selecting_, so that they raise no modified. Date and time masks
 * keep the last accepted value in value_; text typed since then counts once it parses.
 */
#include "platform/runtime/Controls.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <utility>

#include <cstdlib>

#include "platform/runtime/Builtins.h"
#include "platform/runtime/ControlColor.h"
#include "platform/runtime/DisplayFormat.h"
#include "platform/runtime/MaskEdit.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"

namespace pb
{

namespace
{
// Delivers "clicked" for widgets that have no click signal of their own.
class ClickFilter : public QObject
{
public:
    ClickFilter(PowerObject *target, QObject *parent) : QObject(parent), target_(target) {}

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && target_) {
            auto *me = static_cast<QMouseEvent *>(e);
            auto *w = qobject_cast<QWidget *>(o);
            // The release has to fall inside the widget, so dragging off before letting go cancels
            // the click. The event is not consumed here; the widget still gets it.
            if (me->button() == Qt::LeftButton && w && w->rect().contains(me->position().toPoint()))
                target_->TriggerEvent(QStringLiteral("clicked"));
        }
        return QObject::eventFilter(o, e);
    }

private:
    // Clears itself when the control is destroyed, so a release that arrives afterwards raises
    // nothing.
    QPointer<PowerObject> target_;
};

QWidget *parentWidgetOf(Window *w)
{
    // Without a window the widget gets no parent, and Qt then treats it as a top-level window of
    // its own.
    return w ? w->clientWidget() : nullptr;
}
} // namespace

// ---------------------------------------------------------------- Control

Control::Control(Window *window, const QString &name, QWidget *widget)
    : PowerObject(window), widget_(widget), window_(window)
{
    setClassName(name);
    widget->setObjectName(name);
    // Taken before anything changes the policy, so that setTabOrder can go back to what the widget
    // came with.
    naturalFocus_ = widget->focusPolicy();
    if (window)
        window->addControl(this);
    // Qt keeps a child hidden if it is added to a parent that is already on screen, so it has to
    // be shown explicitly.
    widget->show();
}

Control::~Control()
{
    // The window drops the control from its list first, so that the list never holds a pointer to
    // a destroyed control. Deleting the widget afterwards does nothing if the pointer is already
    // null.
    if (window_)
        window_->removeControl(this);
    delete widget_.data();
}

void Control::applyGeometry()
{
    // Pixels are worked out anew from the stored units on each call, so repeated moves do not pile
    // up rounding errors.
    if (widget_)
        widget_->setGeometry(xUnitsToPixels(x_), yUnitsToPixels(y_), xUnitsToPixels(width_),
                             yUnitsToPixels(height_));
}

void Control::Move(int x, int y)
{
    x_ = x;
    y_ = y;
    applyGeometry();
}

void Control::Resize(int width, int height)
{
    width_ = width;
    height_ = height;
    applyGeometry();
}

void Control::setGeometry(int x, int y, int width, int height)
{
    x_ = x;
    y_ = y;
    width_ = width;
    height_ = height;
    applyGeometry();
}

bool Control::Enabled() const
{
    // This is Qt's effective state: it is also false while a parent widget is disabled, even after
    // setEnabled(true).
    return widget_ && widget_->isEnabled();
}

void Control::setEnabled(bool enabled)
{
    if (widget_)
        widget_->setEnabled(enabled);
}

void Control::setVisible(bool visible)
{
    // The requested state is kept apart from the widget's isVisible(), which is false as long as a
    // parent is hidden.
    visible_ = visible;
    if (widget_)
        widget_->setVisible(visible);
}

void Control::setTabOrder(int order)
{
    tabOrder_ = order;
    // A positive order makes the control reachable by Tab. The original policy is used if it
    // includes Tab, otherwise StrongFocus, which accepts Tab and clicks. Zero or a negative order
    // is stored but leaves the policy alone.
    if (widget_ && order > 0 && takesFocus() && !(widget_->focusPolicy() & Qt::TabFocus))
        widget_->setFocusPolicy(naturalFocus_ & Qt::TabFocus ? naturalFocus_ : Qt::StrongFocus);
}

void Control::setFont(const QString &face, int size, int weight, bool italic, bool underline)
{
    if (!widget_)
        return;
    QFont f = widget_->font();
    if (!face.isEmpty())
        f.setFamily(face);
    // The sign of the size is dropped, so -9 and 9 both give 9 points. Zero keeps the present
    // size, just as an empty face keeps the present family.
    if (size != 0)
        f.setPointSize(std::abs(size));
    // QFont accepts weights from 1 to 1000, so a weight of 0 becomes 1.
    f.setWeight(QFont::Weight(qBound(1, weight, 1000)));
    f.setItalic(italic);
    f.setUnderline(underline);
    widget_->setFont(f);
}

QString Control::FaceName() const
{
    return widget_ ? widget_->font().family() : QString();
}
int Control::TextSize() const
{
    return widget_ ? widget_->font().pointSize() : 0;
}
int Control::Weight() const
{
    return widget_ ? int(widget_->font().weight()) : 0;
}

void Control::setTextColor(qint64 color)
{
    // The number is stored even if it yields no valid colour; the palette then keeps whatever it
    // had, including a colour set earlier.
    textColor_ = color;
    const QColor c = controlColor(color);
    if (!widget_ || !c.isValid())
        return;
    QPalette p = widget_->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::ButtonText, c);
    // Disabled static texts keep their colour, as the 4GL draws them.
    p.setColor(QPalette::Disabled, QPalette::WindowText, c);
    widget_->setPalette(p);
}

void Control::setBackColor(qint64 color)
{
    backColor_ = color;
    if (!widget_)
        return;
    const QColor c = controlColor(color);
    // An unresolved colour and a fully transparent one are treated alike: the background is no
    // longer filled, so the parent shows through.
    if (!c.isValid() || c.alpha() == 0) {
        widget_->setAutoFillBackground(false);
        return;
    }
    QPalette p = widget_->palette();
    // Widgets paint their background from different roles: entry fields from Base, buttons from
    // Button, and the automatic fill from Window. Setting all three lets one method serve every
    // kind of control.
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    widget_->setPalette(p);
    widget_->setAutoFillBackground(true);
}

int Control::SetFocus()
{
    if (!widget_ || !widget_->isEnabled())
        return -1;
    // The window is told first, because setFocus can run focus handlers before it returns. The
    // result 1 means that the focus was requested; Qt may grant it later, for instance when the
    // widget is still hidden.
    if (window_)
        window_->noteFocusChoice(this);
    focusTarget()->setFocus(Qt::OtherFocusReason);
    return 1;
}

bool Control::hasFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    // The focus may sit in an inner widget, such as the line edit of an editable combo box, and
    // still counts as this control's.
    return widget_ && focus && (focus == widget_ || widget_->isAncestorOf(focus));
}

void Control::BringToTop()
{
    if (widget_)
        widget_->raise();
}

// ------------------------------------------------------------- StaticText

StaticText::StaticText(Window *window, const QString &name, const QString &text)
    : Control(window, name, new QLabel(text, parentWidgetOf(window)))
{
    // Static texts are often disabled only to keep them from taking clicks;
    // they still draw in their own colour.
    QPalette p = label()->palette();
    p.setColor(QPalette::Disabled, QPalette::WindowText, p.color(QPalette::Active, QPalette::WindowText));
    label()->setPalette(p);
    label()->installEventFilter(new ClickFilter(this, this));
}

QLabel *StaticText::label() const
{
    // qobject_cast turns a null widget into a null label, so a single test in the callers covers a
    // widget that is gone.
    return qobject_cast<QLabel *>(widget());
}
QString StaticText::Text() const
{
    return label() ? label()->text() : QString();
}

void StaticText::setText(const QString &text)
{
    if (label())
        label()->setText(text);
}

void StaticText::setAlignment(Alignment a)
{
    if (!label())
        return;
    Qt::Alignment q = Qt::AlignVCenter;
    // Whatever is neither Left nor Center is drawn right-aligned. The text is centred vertically
    // in each case.
    q |= a == Alignment::Left ? Qt::AlignLeft : a == Alignment::Center ? Qt::AlignHCenter : Qt::AlignRight;
    label()->setAlignment(q);
}

// --------------------------------------------------------- SingleLineEdit

SingleLineEdit::SingleLineEdit(Window *window, const QString &name)
    : Control(window, name, new QLineEdit(parentWidgetOf(window)))
{
    QLineEdit *e = lineEdit();
    // textEdited reports the user's edits and not setText, so a program that sets the text does
    // not trigger its own editchanged.
    connect(e, &QLineEdit::textEdited, this, [this] {
        changed_ = true;
        TriggerEvent(QStringLiteral("editchanged"));
    });
    connect(e, &QLineEdit::editingFinished, this, [this] {
        // Qt sends editingFinished both on Enter and on losing the focus. The flag lets the first
        // of them raise modified and silences the second unless something was typed in between.
        if (!changed_)
            return;
        // Cleared before the event, since a handler that moves the focus would bring another
        // editingFinished while this one is still running.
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
    // Text set by the program is held to the limit as typing is.
    lineEdit()->setText(text);
    // Text from the program counts as unedited, which also cancels a modified still pending from
    // earlier typing.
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
    // No limit is stored as 0, but Qt would take a maximum of 0 literally and accept no text, so
    // its default of 32767 is passed instead. Qt cuts text that is already longer than a new
    // maximum.
    if (lineEdit())
        lineEdit()->setMaxLength(limit_ > 0 ? limit_ : 32767);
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

int SingleLineEdit::SelectText(int start, int length)
{
    QLineEdit *e = lineEdit();
    if (!e || start < 1 || length < 0)
        return -1;
    // start counts from 1 and both ends are held to the text. For "hello", start 4 and length 10
    // give from = 3 and n = 2, so "lo" is selected and 2 returned; start 9 selects nothing and
    // returns 0.
    const int from = qMin(start - 1, int(e->text().size()));
    const int n = qMin(length, int(e->text().size()) - from);
    e->setSelection(from, n);
    return n;
}

QString SingleLineEdit::SelectedText() const
{
    return lineEdit() ? lineEdit()->selectedText() : QString();
}

// ---------------------------------------------------------- CommandButton

CommandButton::CommandButton(Window *window, const QString &name, const QString &text)
    : Control(window, name, new QPushButton(text, parentWidgetOf(window)))
{
    // In a dialog Qt makes push buttons auto-default, which lets the focused button take Enter.
    // Turning that off leaves the choice to setDefault.
    button()->setAutoDefault(false);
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

void CommandButton::setCancel(bool on)
{
    // Qt's push button has no notion of a cancel button, so the role is stored in the window
    // alone, under the same rule as the default button.
    if (Window *w = parentWindow()) {
        if (on)
            w->setCancelButton(this);
        else if (w->cancelButton() == this)
            w->setCancelButton(nullptr);
    }
}

bool CommandButton::isDefault() const
{
    // The window is asked, not the widget, so the answer turns false as soon as the window names
    // another button.
    return parentWindow() && parentWindow()->defaultButton() == this;
}
bool CommandButton::isCancel() const
{
    return parentWindow() && parentWindow()->cancelButton() == this;
}

void CommandButton::Click()
{
    // Goes through the widget, so a click made by the program takes the same connection as one by
    // mouse or keyboard and raises the same event.
    if (button() && button()->isEnabled())
        button()->click();
}

// --------------------------------------------------------------- CheckBox

CheckBox::CheckBox(Window *window, const QString &name, const QString &text)
    : Control(window, name, new QCheckBox(text, parentWidgetOf(window)))
{
    // clicked is used and not toggled, because setChecked from the program must not raise the
    // event. The box already has its new state when the handler runs.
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

void CheckBox::setLeftText(bool on)
{
    // The mirrored layout is what puts the text to the left of the box.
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
        // Done before the event, so that a handler reading the group finds exactly the new choice
        // and not two checked buttons.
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

void RadioButton::setChecked(bool on)
{
    if (!radioButton())
        return;
    // This raises no clicked event. Switching a button off leaves the others alone, so a group can
    // end up with none checked.
    radioButton()->setChecked(on);
    if (on)
        uncheckSiblings();
}

void RadioButton::uncheckSiblings()
{
    // Two buttons belong together when the same group box contains their centres; buttons outside
    // every box form one group of their own. The test uses 4GL units throughout. A button at (100,
    // 100) sized 200 by 80 has its centre at (199, 139), which a box at (80, 50) sized 400 by 300
    // contains. Where boxes overlap, the first in the window's list wins.
    Window *w = parentWindow();
    if (!w)
        return;
    auto groupOf = [w](const Control *c) -> const Control * {
        // At least 1 by 1, because the centre of an empty rectangle falls outside it: with X 100
        // and width 0 it would be 99, left of the control and perhaps of its box.
        const QRect r(c->X(), c->Y(), qMax(1, c->Width()), qMax(1, c->Height()));
        for (const Control *g : w->controls())
            if (qobject_cast<const GroupBox *>(g) &&
                QRect(g->X(), g->Y(), g->Width(), g->Height()).contains(r.center()))
                return g;
        return nullptr;
    };
    const Control *mine = groupOf(this);
    for (Control *c : w->controls()) {
        auto *rb = qobject_cast<RadioButton *>(c);
        // Comparing box pointers also handles loose buttons, for which both sides are null.
        // Unchecking through the widget emits no clicked, so the siblings raise no events.
        if (rb && rb != this && groupOf(rb) == mine && rb->radioButton())
            rb->radioButton()->setChecked(false);
    }
}

// -------------------------------------------------------- DropDownListBox

DropDownListBox::DropDownListBox(Window *window, const QString &name)
    : Control(window, name, new QComboBox(parentWidgetOf(window)))
{
    QComboBox *c = comboBox();
    // Otherwise Enter in an editable box would add the typed text to the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    // activated comes from the user's choices and not from setCurrentIndex, and it comes even if
    // the same item is chosen again. The event gets the index counted from 1.
    connect(c, &QComboBox::activated, this,
            [this](int index) { TriggerEvent(QStringLiteral("selectionchanged"), {index + 1}); });
    connect(c, &QComboBox::editTextChanged, this, [this] {
        // Qt also reports a text change when the program changes the current item; selecting_
        // filters those out. A user's pick that changes the text of an editable box still raises
        // modified.
        if (!selecting_ && comboBox()->isEditable())
            TriggerEvent(QStringLiteral("modified"));
    });
}

void DropDownListBox::applyGeometry()
{
    QComboBox *c = comboBox();
    if (!c)
        return;
    // The box is never taller than its natural height. If that is 24 pixels, a stored height worth
    // 200 pixels gives 24 and one worth 18 stays 18. Height() goes on returning the stored value.
    const int h = std::min(yUnitsToPixels(Height()), c->sizeHint().height());
    c->setGeometry(xUnitsToPixels(X()), yUnitsToPixels(Y()), xUnitsToPixels(Width()), h);
}

QComboBox *DropDownListBox::comboBox() const
{
    return qobject_cast<QComboBox *>(widget());
}

int DropDownListBox::AddItem(const QString &item)
{
    QComboBox *c = comboBox();
    if (!c)
        return -1;
    int at = c->count();
    if (sorted_) {
        at = 0;
        // Equal texts are stepped over, so a duplicate lands after those already there. Adding
        // "banana" to "Apple" and "Cherry" stops at Cherry with at = 1, and the method returns 2.
        while (at < c->count() && QString::compare(c->itemText(at), item, Qt::CaseInsensitive) <= 0)
            ++at;
    }
    selecting_ = true;
    // Qt makes the first item put into an empty box current by itself, so the absence of a
    // selection has to be remembered and restored. An existing selection needs no help, as Qt
    // moves its index along with the item.
    const int keep = c->currentIndex();
    c->insertItem(at, item);
    // Adding never changes what the box shows.
    if (keep < 0)
        c->setCurrentIndex(-1);
    selecting_ = false;
    return at + 1;
}

int DropDownListBox::InsertItem(const QString &item, int index)
{
    QComboBox *c = comboBox();
    // An index of count + 1 is allowed and appends. The place given is honoured even when the box
    // is sorted.
    if (!c || index < 1 || index > c->count() + 1)
        return -1;
    selecting_ = true;
    const int keep = c->currentIndex();
    c->insertItem(index - 1, item);
    if (keep < 0)
        c->setCurrentIndex(-1);
    selecting_ = false;
    return index;
}

int DropDownListBox::DeleteItem(int index)
{
    QComboBox *c = comboBox();
    if (!c || index < 1 || index > c->count())
        return -1;
    selecting_ = true;
    c->removeItem(index - 1);
    selecting_ = false;
    // The number of items left, so 0 means that the last one was removed, while -1 means failure.
    return c->count();
}

int DropDownListBox::Reset()
{
    if (!comboBox())
        return -1;
    selecting_ = true;
    comboBox()->clear();
    selecting_ = false;
    return 1;
}

int DropDownListBox::TotalItems() const
{
    return comboBox() ? comboBox()->count() : 0;
}

int DropDownListBox::FindItem(const QString &text, int start) const
{
    QComboBox *c = comboBox();
    if (!c)
        return -1;
    // start is the number of items to skip, while the result counts from 1. Passing back a result
    // therefore continues after it: a hit at 2 restarts at row 2, the third item. The search does
    // not wrap round, and an empty text matches the first item it meets.
    for (int i = qMax(0, start); i < c->count(); ++i)
        if (c->itemText(i).startsWith(text, Qt::CaseInsensitive))
            return i + 1;
    return -1;
}

int DropDownListBox::SelectItem(const QString &text, int start)
{
    const int found = FindItem(text, start);
    if (found < 1) {
        // An unknown text clears the selection and returns 0, unlike an index out of range, which
        // returns -1 and changes nothing.
        SelectItem(0);
        return 0;
    }
    return SelectItem(found);
}

int DropDownListBox::SelectItem(int index)
{
    QComboBox *c = comboBox();
    if (!c || index < 0 || index > c->count())
        return -1;
    selecting_ = true;
    // Index 0 becomes Qt's -1, which means no current item.
    c->setCurrentIndex(index - 1);
    if (index == 0 && c->isEditable())
        c->setEditText(QString());
    selecting_ = false;
    return index;
}

int DropDownListBox::selectedIndex() const
{
    return comboBox() ? comboBox()->currentIndex() + 1 : 0;
}

QString DropDownListBox::Text() const
{
    QComboBox *c = comboBox();
    if (!c)
        return QString();
    // The typed text of an editable box need not match any item, so it is read from the edit and
    // not from the list.
    if (c->isEditable())
        return c->currentText();
    return c->currentIndex() >= 0 ? c->itemText(c->currentIndex()) : QString();
}

QString DropDownListBox::Text(int index) const
{
    QComboBox *c = comboBox();
    if (!c || index < 1 || index > c->count())
        return QString();
    return c->itemText(index - 1);
}

void DropDownListBox::setText(const QString &text)
{
    QComboBox *c = comboBox();
    if (!c)
        return;
    selecting_ = true;
    // The match must be whole and in the same case. Without one the index is -1: a fixed list then
    // shows nothing, while an editable box shows the text with no item selected.
    const int exact = c->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    c->setCurrentIndex(exact);
    if (c->isEditable())
        c->setEditText(text);
    selecting_ = false;
}

bool DropDownListBox::AllowEdit() const
{
    return comboBox() && comboBox()->isEditable();
}

void DropDownListBox::setAllowEdit(bool on)
{
    if (comboBox())
        comboBox()->setEditable(on);
}

void DropDownListBox::setSorted(bool on)
{
    sorted_ = on;
    if (on && comboBox()) {
        selecting_ = true;
        // Sorting changes the row numbers, so the current item is remembered by its text and
        // looked up again. Switching the option off keeps the present order and merely ends the
        // sorted insertion in AddItem.
        const QString current = Text();
        comboBox()->model()->sort(0);
        comboBox()->setCurrentIndex(comboBox()->findText(current));
        selecting_ = false;
    }
}

// --------------------------------------------------------------- GroupBox

GroupBox::GroupBox(Window *window, const QString &name, const QString &text)
    : Control(window, name, new QGroupBox(text, parentWidgetOf(window)))
{
    // A frame drawn under the controls it surrounds; it owns none of them.
    widget()->lower();
    widget()->setFocusPolicy(Qt::NoFocus);
}

QGroupBox *GroupBox::groupBox() const
{
    return qobject_cast<QGroupBox *>(widget());
}
QString GroupBox::Text() const
{
    return groupBox() ? groupBox()->title() : QString();
}

void GroupBox::setText(const QString &text)
{
    if (groupBox())
        groupBox()->setTitle(text);
}

// ---------------------------------------------------------------- Line

class LineWidget : public QWidget
{
public:
    explicit LineWidget(QWidget *parent) : QWidget(parent)
    {
        // The widget covers the whole rectangle around the line, so without this it would catch
        // clicks meant for controls beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // Control's constructor shows the widget before Line's has set line_, so there may be
        // nothing to draw yet.
        if (!line_)
            return;
        QPainter p(this);
        QPen pen(controlColor(line_->LineColor()));
        // A thickness that rounds to 0 pixels still gives a visible line.
        pen.setWidth(std::max(1, yUnitsToPixels(line_->LineThickness())));
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
        // The end points are relative to the window's client area, but the painter's origin is
        // this widget's corner. With the widget at (40, 20), a point at (50, 30) is drawn at (10,
        // 10).
        const QPoint origin = pos();
        p.drawLine(QPoint(xUnitsToPixels(line_->BeginX()), yUnitsToPixels(line_->BeginY())) - origin,
                   QPoint(xUnitsToPixels(line_->EndX()), yUnitsToPixels(line_->EndY())) - origin);
    }

public:
    QPointer<Line> line_;
};

Line::Line(Window *window, const QString &name)
    : Control(window, name, new LineWidget(parentWidgetOf(window)))
{
    static_cast<LineWidget *>(widget())->line_ = this;
    place();
}

void Line::setPoints(int beginX, int beginY, int endX, int endY)
{
    beginX_ = beginX;
    beginY_ = beginY;
    endX_ = endX;
    endY_ = endY;
    place();
}

void Line::setLineColor(qint64 color)
{
    lineColor_ = color;
    if (widget())
        widget()->update();
}

void Line::setLineThickness(int thickness)
{
    thickness_ = thickness;
    place();
}

void Line::place()
{
    // The margin keeps a horizontal or vertical line from having a widget of no height or width,
    // and leaves room for the pen. With thickness 1, half is 6: a line from (100, 200) to (500,
    // 200) gets x 88, y 194, width 424 and height 12. X() and Width() therefore include the
    // margin.
    const int half = std::max(thickness_, 4) / 2 + 4;
    const int x = std::min(beginX_, endX_) - half * 2;
    const int y = std::min(beginY_, endY_) - half;
    setGeometry(x, y, std::abs(endX_ - beginX_) + half * 4, std::abs(endY_ - beginY_) + half * 2);
    // Needed when the rectangle stays the same, as when a diagonal is flipped, since Qt would then
    // see no reason to repaint.
    if (widget())
        widget()->update();
}

// ---------------------------------------------------------------- Picture

Picture::Picture(Window *window, const QString &name)
    : Control(window, name, new QLabel(parentWidgetOf(window)))
{
    label()->setScaledContents(true);
    label()->installEventFilter(new ClickFilter(this, this));
}

QLabel *Picture::label() const
{
    return qobject_cast<QLabel *>(widget());
}

int Picture::setPictureName(const QString &name)
{
    pictureName_ = name;
    const QString path = findResource(name);
    QPixmap pm;
    if (!path.isEmpty())
        pm.load(path);
    // If nothing was found or loaded, the empty pixmap clears the previous picture, and the method
    // returns -1.
    if (label())
        label()->setPixmap(pm);
    refresh();
    return pm.isNull() ? -1 : 1;
}

void Picture::setOriginalSize(bool on)
{
    originalSize_ = on;
    refresh();
}

void Picture::refresh()
{
    QLabel *l = label();
    if (!l)
        return;
    // Runs after a change of picture and after a change of the flag, so the two can be set in
    // either order. Leaving original size scales the picture again but does not bring back the
    // control's former size.
    l->setScaledContents(!originalSize_);
    if (originalSize_ && !l->pixmap().isNull()) {
        const QSize s = l->pixmap().size();
        Resize(xPixelsToUnits(s.width()), yPixelsToUnits(s.height()));
    }
}

// --------------------------------------------------------------- EditMaskControl

namespace
{
// The box of a date mask: its typing edit, with spin buttons (and Up/Down)
// that step the part of the value at the caret.
class MaskSpinBox : public QAbstractSpinBox
{
public:
    explicit MaskSpinBox(QWidget *parent) : QAbstractSpinBox(parent)
    {
        setLineEdit(new MaskEdit(this));
        // The buttons stay hidden until setSpin asks for them.
        setButtonSymbols(NoButtons);
    }
    // The cast relies on the constructor having installed a MaskEdit as the line edit.
    MaskEdit *edit() const { return static_cast<MaskEdit *>(lineEdit()); }
    void setStepper(std::function<void(int)> stepper) { stepper_ = std::move(stepper); }
    void stepBy(int steps) override
    {
        if (stepper_)
            stepper_(steps);
    }

protected:
    StepEnabled stepEnabled() const override
    {
        // Both directions stay enabled whatever the value is, because stepped holds it at the
        // limits.
        return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
    }
    // The edit's menu, whose paste goes through the mask, and the two steps.
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        QMenu *menu = edit()->createContextMenu();
        if (!menu)
            return;
        // popup returns at once while the menu is still open, so the menu has to delete itself.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        const StepEnabled enabled = stepEnabled();
        QAction *up = menu->addAction(tr("&Step up"));
        up->setEnabled(enabled & StepUpEnabled);
        connect(up, &QAction::triggered, this, [this] { stepBy(1); });
        QAction *down = menu->addAction(tr("Step &down"));
        down->setEnabled(enabled & StepDownEnabled);
        connect(down, &QAction::triggered, this, [this] { stepBy(-1); });
        // A menu opened from the keyboard has no useful mouse position and appears at the centre
        // of the box.
        menu->popup(e->reason() == QContextMenuEvent::Mouse ? e->globalPos() : mapToGlobal(rect().center()));
    }

private:
    std::function<void(int)> stepper_;
};

QWidget *makeMaskWidget(EditMaskControl::MaskDataType type, QWidget *parent)
{
    // This choice decides which accessor works later: lineEdit() for strings, maskEdit() and
    // spinBox() for the other types. It is a free function because it runs before the control's
    // own members are set up.
    if (type == EditMaskControl::MaskDataType::String)
        return new QLineEdit(parent);
    return new MaskSpinBox(parent);
}

ColumnKind kindOfMask(EditMaskControl::MaskDataType type)
{
    switch (type) {
    case EditMaskControl::MaskDataType::Date:
        return ColumnKind::Date;
    case EditMaskControl::MaskDataType::DateTime:
        return ColumnKind::DateTime;
    case EditMaskControl::MaskDataType::Time:
        return ColumnKind::Time;
    case EditMaskControl::MaskDataType::String:
        break;
    }
    return ColumnKind::String;
}

// The part of the value a step changes: the one at the caret, else the
// nearest before it (the caret at the end), else the first after it.
EditMask::Section sectionAtCaret(const EditMask &mask, int caret, int length)
{
    // In a value like 2024/02/29 a caret at 4, on the first slash, goes back to the year, and a
    // caret at 10, behind the text, goes back to the day.
    for (int pos = caret; pos >= 0; --pos)
        if (mask.sectionAt(pos) != EditMask::Section::None)
            return mask.sectionAt(pos);
    for (int pos = caret + 1; pos < length; ++pos)
        if (mask.sectionAt(pos) != EditMask::Section::None)
            return mask.sectionAt(pos);
    return EditMask::Section::None;
}

// `v` with one part moved by `steps`, held within its range; the day is cut
// to the length of the month it lands in.
QDateTime stepped(const QDateTime &v, EditMask::Section section, int steps)
{
    const QDate d = v.date();
    const QTime t = v.time();
    int year = d.year(), month = d.month(), day = d.day();
    int hour = t.hour(), minute = t.minute(), second = t.second();
    switch (section) {
    case EditMask::Section::Year:
        // The value stops at the limit and nothing carries over: hour 23 plus 1 stays 23 and the
        // date does not move.
        year = std::clamp(year + steps, 100, 9999);
        break;
    case EditMask::Section::Month:
        month = std::clamp(month + steps, 1, 12);
        break;
    case EditMask::Section::Day:
        day = std::clamp(day + steps, 1, QDate(year, month, 1).daysInMonth());
        break;
    case EditMask::Section::Hour:
        hour = std::clamp(hour + steps, 0, 23);
        break;
    case EditMask::Section::Minute:
        minute = std::clamp(minute + steps, 0, 59);
        break;
    case EditMask::Section::Second:
        second = std::clamp(second + steps, 0, 59);
        break;
    case EditMask::Section::None:
        break;
    }
    // 31 January moved one month on becomes 28 or 29 February. The cut day is not remembered, so
    // moving back from the 28th gives 28 January.
    day = std::min(day, QDate(year, month, 1).daysInMonth());
    return wallClock(QDate(year, month, day), QTime(hour, minute, second));
}
} // namespace

EditMaskControl::EditMaskControl(Window *window, const QString &name, MaskDataType type, const QString &mask)
    : Control(window, name, makeMaskWidget(type, parentWidgetOf(window))), type_(type)
{
    // MaskSpinBox has no Q_OBJECT macro, so qobject_cast cannot be used for it.
    if (auto *box = dynamic_cast<MaskSpinBox *>(widget())) {
        edit_ = box->edit();
        box->setStepper([this](int steps) { step(steps); });
        // Watches the box's focus events; the filter on the window is added once the box gains the
        // focus.
        box->installEventFilter(this);
    }
    if (QLineEdit *e = lineEdit())
        connect(e, &QLineEdit::textEdited, this, [this] { TriggerEvent(QStringLiteral("modified")); });
    // Comes last because it hands the mask to edit_, which must be set by then.
    setMask(mask);
}

QAbstractSpinBox *EditMaskControl::spinBox() const
{
    return qobject_cast<QAbstractSpinBox *>(widget());
}
MaskEdit *EditMaskControl::maskEdit() const
{
    return edit_;
}
QLineEdit *EditMaskControl::lineEdit() const
{
    return edit_ ? nullptr : qobject_cast<QLineEdit *>(widget());
}

void EditMaskControl::setMask(const QString &mask)
{
    mask_ = mask;
    if (edit_) {
        edit_->setEditMask(EditMask(mask, kindOfMask(type_)));
        // Shows the accepted value in the new mask, replacing typed text that has not been
        // accepted yet.
        showValue();
    }
}

void EditMaskControl::setSpin(bool on)
{
    if (QAbstractSpinBox *box = spinBox())
        box->setButtonSymbols(on ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
}

QString EditMaskControl::Text() const
{
    // A string mask is applied on reading; the edit itself keeps the raw characters.
    if (QLineEdit *e = lineEdit())
        return formatText(Value(e->text()), mask_, ColumnKind::String);
    return edit_ ? edit_->typedText() : QString();
}

void EditMaskControl::setText(const QString &text)
{
    if (QLineEdit *e = lineEdit()) {
        e->setText(text);
        return;
    }
    // Text that is no valid date or time is ignored, and the old value stays.
    switch (type_) {
    case MaskDataType::Date:
        if (IsDate(text))
            setDate(Date(text));
        break;
    case MaskDataType::DateTime:
        if (IsDate(text))
            setDateTime(DateTime(text));
        break;
    case MaskDataType::Time:
        // A time needs some date to be stored. It is the same one typedValue assumes when there is
        // no value yet, so equal times compare equal.
        if (IsTime(text))
            setDateTime(wallClock(QDate(1900, 1, 1), Time(text)));
        break;
    case MaskDataType::String:
        break;
    }
}

QDate EditMaskControl::date() const
{
    return dateTime().date();
}
QDateTime EditMaskControl::dateTime() const
{
    QDateTime v;
    // Typed text already counts before the box is left, provided it parses. Otherwise the last
    // accepted value is returned.
    return typedValue(&v) ? v : value_;
}

void EditMaskControl::setDate(const QDate &d)
{
    if (!edit_ || !d.isValid())
        return;
    // Changing the date keeps the time of day, or sets midnight if there was no value.
    value_ = wallClock(d, value_.isValid() ? value_.time() : QTime(0, 0));
    showValue();
}

void EditMaskControl::setDateTime(const QDateTime &dt)
{
    if (!edit_ || !dt.isValid())
        return;
    value_ = wallClock(dt);
    showValue();
}

void EditMaskControl::showValue()
{
    if (edit_)
        edit_->showValue(value_.isValid() ? Value(value_) : Value());
}

bool EditMaskControl::typedValue(QDateTime *out) const
{
    Value v;
    // False means that the text cannot be read. Text that parses to null is a success with an
    // invalid QDateTime, so callers have to test both.
    if (!edit_ || !edit_->editMask().parse(edit_->typedText(), &v))
        return false;
    if (v.isNull()) {
        *out = QDateTime();
        return true;
    }
    using S = EditMask::Section;
    const EditMask &mask = edit_->editMask();
    const QDate typedDate = v.toDate();
    const QTime typedTime = v.toTime();
    const QDate wasDate = value_.isValid() ? value_.date() : QDate(1900, 1, 1);
    const QTime wasTime = value_.isValid() ? value_.time() : QTime(0, 0);
    // Parts the mask does not show come from the accepted value. With a mask of year and month,
    // typing 2024 and 02 over 2023-01-31 08:15 gives 2024-02-29 08:15: the time survives, and the
    // day is cut to the month's length because QDate would otherwise be invalid.
    auto part = [&](S s, int typed, int was) { return mask.hasSection(s) ? typed : was; };
    const int year = part(S::Year, typedDate.year(), wasDate.year());
    const int month = part(S::Month, typedDate.month(), wasDate.month());
    const int day =
        std::min(part(S::Day, typedDate.day(), wasDate.day()), QDate(year, month, 1).daysInMonth());
    *out = wallClock(QDate(year, month, day), QTime(part(S::Hour, typedTime.hour(), wasTime.hour()),
                                                    part(S::Minute, typedTime.minute(), wasTime.minute()),
                                                    part(S::Second, typedTime.second(), wasTime.second())));
    return true;
}

void EditMaskControl::step(int steps)
{
    QDateTime v;
    // Steps from the typed text if it gives a date, otherwise from the accepted value, which then
    // replaces the unreadable text. With neither there is nothing to step.
    if (!typedValue(&v) || !v.isValid())
        v = value_;
    if (!v.isValid())
        return;
    const int caret = edit_->cursorPosition();
    const QDateTime next =
        stepped(v, sectionAtCaret(edit_->editMask(), caret, int(edit_->typedText().size())), steps);
    // Compared with the accepted value and not with the typed one. If 10 was accepted and 11
    // typed, stepping down returns to 10 and raises nothing.
    const bool changed = next != value_;
    value_ = next;
    showValue();
    // Redrawing can move the caret; putting it back makes repeated steps change the same part.
    edit_->setCursorPosition(caret);
    if (changed)
        TriggerEvent(QStringLiteral("modified"));
}

bool EditMaskControl::eventFilter(QObject *watched, QEvent *e)
{
    QWidget *box = widget();
    if (box && watched == box) {
        if (e->type() == QEvent::FocusIn) {
            // The window sees a press before Qt passes it to a child widget and moves the focus,
            // which is the moment to refuse it. Installing the same filter again on a later focus
            // does not double it.
            if (QWindow *window = box->window()->windowHandle())
                window->installEventFilter(this);
        } else if (e->type() == QEvent::FocusOut) {
            focusLeft(static_cast<QFocusEvent *>(e)->reason());
        }
    } else if (box && watched->isWindowType() && refusesClickAway(static_cast<QWindow *>(watched), e)) {
        return true;
    }
    return Control::eventFilter(watched, e);
}

bool EditMaskControl::refusesClickAway(QWindow *window, QEvent *e)
{
    QWidget *box = widget();
    // The release belonging to a refused press is swallowed too, so that no widget gets a release
    // without its press.
    if (e->type() == QEvent::MouseButtonRelease && std::exchange(refusedPress_, false))
        return true;
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
        return false;
    refusedPress_ = false;
    QWidget *top = box->window();
    QWidget *focus = top->focusWidget();
    // The filter is not taken off when the focus leaves but here, at the first press that finds
    // the box without it.
    if (top->windowHandle() != window || !focus || (focus != box && !box->isAncestorOf(focus))) {
        window->removeEventFilter(this); // the box has left the focus since
        return false;
    }
    // The window's own background takes no click.
    QWidget *target = top->childAt(static_cast<QMouseEvent *>(e)->position().toPoint());
    if (!target || target == box || box->isAncestorOf(target) ||
        (parentWindow() && target == parentWindow()->clientWidget()))
        return false;
    QDateTime v;
    // Readable or empty text lets the click through; the focus then moves and focusLeft accepts
    // the value.
    if (typedValue(&v))
        return false;
    tellNoValue();
    refusedPress_ = true;
    // Consuming the press keeps the focus in the box and stops the clicked control from acting on
    // it.
    return true;
}

void EditMaskControl::tellNoValue()
{
    // The message takes the focus from the box, which would lead to focusLeft and a second
    // message. The rollback resets the flag on every way out.
    QScopedValueRollback<bool> telling(telling_, true);
    // The message says that the typed text is not a valid time or date, depending on the mask, and
    // asks for it again.
    MessageBox(QString::fromUtf8("提示信息"),
               QString::fromUtf8("“%1”不是有效的%2，请重新输入。")
                   .arg(edit_->typedText(),
                        type_ == MaskDataType::Time ? QString::fromUtf8("时间") : QString::fromUtf8("日期")),
               Icon::Exclamation);
}

void EditMaskControl::focusLeft(Qt::FocusReason reason)
{
    // The box's own context menu takes the focus as a popup, which is not leaving.
    if (telling_ || reason == Qt::PopupFocusReason)
        return;
    QDateTime v;
    if (typedValue(&v)) {
        // Stepping has already stored its value and raised the event, so leaving afterwards raises
        // no second one. The value is stored first so that the handler can read it.
        if (v != value_) {
            value_ = v;
            TriggerEvent(QStringLiteral("modified"));
        }
        return;
    }
    // Another window taking the focus is not leaving the box; nor is this
    // window closing (the focus goes nowhere).
    QWidget *now = QApplication::focusWidget();
    if (reason == Qt::ActiveWindowFocusReason || !now || now->window() != widget()->window())
        return;
    // A box the program hides cannot take the focus back: it shows its last
    // value again. (A click that would leave never gets here: see refusesClickAway.)
    if (!widget()->isVisible()) {
        showValue();
        return;
    }
    tellNoValue();
    // Back into the box once the focus change is through.
    QMetaObject::invokeMethod(
        widget(),
        [box = QPointer<QWidget>(widget())] {
            // The call runs later from the event loop, by which time the box may have been deleted
            // or hidden.
            if (box && box->isVisible())
                box->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

// ----------------------------------------------------------- HProgressBar

HProgressBar::HProgressBar(Window *window, const QString &name)
    : Control(window, name, new QProgressBar(parentWidgetOf(window)))
{
    progressBar()->setRange(0, 100);
    progressBar()->setValue(0);
    progressBar()->setTextVisible(false);
}

QProgressBar *HProgressBar::progressBar() const
{
    return qobject_cast<QProgressBar *>(widget());
}
int HProgressBar::MinPosition() const
{
    return progressBar() ? progressBar()->minimum() : 0;
}
int HProgressBar::MaxPosition() const
{
    return progressBar() ? progressBar()->maximum() : 0;
}
int HProgressBar::Position() const
{
    return progressBar() ? progressBar()->value() : 0;
}

int HProgressBar::SetRange(int min, int max)
{
    // An empty or reversed range is refused and the old one stays. If the present value lies
    // outside a new range, Qt rewinds the bar.
    if (!progressBar() || min >= max)
        return -1;
    progressBar()->setRange(min, max);
    return 1;
}

int HProgressBar::SetPosition(int position)
{
    if (!progressBar())
        return -1;
    const int old = progressBar()->value();
    // QProgressBar ignores a value outside its range, so it is brought to the nearer end first.
    // The position before the change is returned.
    progressBar()->setValue(qBound(MinPosition(), position, MaxPosition()));
    return old;
}

int HProgressBar::StepIt()
{
    if (!progressBar())
        return -1;
    const int old = Position();
    int next = old + step_;
    if (next > MaxPosition())
        next = MinPosition() + (next - MaxPosition() - 1);
    // Still bounded, because a step longer than the range or a negative one can end outside it
    // even after wrapping.
    progressBar()->setValue(qBound(MinPosition(), next, MaxPosition()));
    return old;
}

} // namespace pb
