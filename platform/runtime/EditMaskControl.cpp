// The edit mask control: dates, times and months typed through a mask, with
// steps, and a value that is no value told when the box is left.
#include "platform/runtime/Controls.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/runtime/Builtins.h"
#include "platform/runtime/DisplayFormat.h"
#include "platform/runtime/MaskEdit.h"
#include "platform/runtime/MessageBox.h"

namespace pb
{

namespace
{
// The box of a date mask: its typing edit, with spin buttons (and Up/Down)
// that step the part of the value at the caret.
class MaskSpinBox : public QAbstractSpinBox
{
public:
    explicit MaskSpinBox(QWidget *parent) : QAbstractSpinBox(parent)
    {
        // The spin box owns this edit from here on, and the cast in edit() relies on no other line
        // edit being set later.
        setLineEdit(new MaskEdit(this));
        setButtonSymbols(NoButtons);
    }
    MaskEdit *edit() const { return static_cast<MaskEdit *>(lineEdit()); }
    void setStepper(std::function<void(int)> stepper) { stepper_ = std::move(stepper); }
    void stepBy(int steps) override
    {
        // The box holds no date itself; the control does the stepping through this callback, and
        // until one is set a step does nothing.
        if (stepper_)
            stepper_(steps);
    }

protected:
    StepEnabled stepEnabled() const override
    {
        // Both directions stay open even at the end of a range, since stepped() holds the value
        // there.
        return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
    }
    // The edit's menu, whose paste goes through the mask, and the two steps.
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        QMenu *menu = edit()->createContextMenu();
        if (!menu)
            return;
        // The caller owns the menu it gets, and popup() returns at once, so the menu deletes
        // itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addSeparator();
        const StepEnabled enabled = stepEnabled();
        QAction *up = menu->addAction(tr("&Step up"));
        up->setEnabled(enabled & StepUpEnabled);
        connect(up, &QAction::triggered, this, [this] { stepBy(1); });
        QAction *down = menu->addAction(tr("Step &down"));
        down->setEnabled(enabled & StepDownEnabled);
        connect(down, &QAction::triggered, this, [this] { stepBy(-1); });
        // A menu opened from the keyboard has no mouse position to go by, so it opens at the
        // middle of the box.
        menu->popup(e->reason() == QContextMenuEvent::Mouse ? e->globalPos() : mapToGlobal(rect().center()));
    }

private:
    std::function<void(int)> stepper_;
};

// A free function because it runs while the base class is being constructed, before the control's
// own members exist.
QWidget *makeMaskWidget(EditMaskControl::MaskDataType type, QWidget *parent)
{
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
    // In "2024-03-15" a caret at 4, on the first dash, finds the year at 3; a caret at 10, past
    // the end, finds the day at 9.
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
        // Each part is clamped alone, without wrapping or carrying over: a step up from December
        // stays in December of the same year.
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
    // A changed year or month can leave the day too high: 2024-01-31 with the month up one becomes
    // 2024-02-29. Stepping back then gives 2024-01-29, as the 31 is not remembered.
    day = std::min(day, QDate(year, month, 1).daysInMonth());
    return wallClock(QDate(year, month, day), QTime(hour, minute, second));
}
} // namespace

EditMaskControl::EditMaskControl(Window *window, const QString &name, MaskDataType type, const QString &mask)
    : Control(window, name, makeMaskWidget(type, parentWidgetOf(window))), type_(type)
{
    // MaskSpinBox declares no Q_OBJECT, so qobject_cast cannot pick it out. For a String mask the
    // widget is a plain QLineEdit and this branch is passed over.
    if (auto *box = dynamic_cast<MaskSpinBox *>(widget())) {
        edit_ = box->edit();
        box->setStepper([this](int steps) { step(steps); });
        // The spin box is the focus proxy of its line edit, so the focus events to watch arrive at
        // the box and not at the edit.
        box->installEventFilter(this);
    }
    // textEdited comes only from the user's editing, so a setText() by the program raises no
    // "modified" here.
    if (QLineEdit *e = lineEdit())
        connect(e, &QLineEdit::textEdited, this, [this] { TriggerEvent(QStringLiteral("modified")); });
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
        // Shows the stored value again under the new mask; typed text not yet taken into value_ is
        // replaced.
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
    // A String mask does not act on the typing; it is applied here, when the text is read.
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
    // Text that does not read as a value of the type is ignored, and the old value stays.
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
    // Readable text in the field wins over the stored value, even before the box is left. An
    // emptied field also counts as readable and gives an invalid QDateTime; unreadable text gives
    // the last value.
    return typedValue(&v) ? v : value_;
}

void EditMaskControl::setDate(const QDate &d)
{
    if (!edit_ || !d.isValid())
        return;
    // Only the date changes: with 2024-03-01 08:30 stored, setting 2024-03-05 keeps 08:30.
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

// Reads the field without changing value_. False means the text is no value and leaves *out alone;
// true with an invalid *out means the field is empty. Callers have to tell these two apart.
bool EditMaskControl::typedValue(QDateTime *out) const
{
    Value v;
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
    // Parts the mask does not show keep their stored value, so a "hh:mm" mask does not lose the
    // seconds or the date.
    auto part = [&](S s, int typed, int was) { return mask.hasSection(s) ? typed : was; };
    const int year = part(S::Year, typedDate.year(), wasDate.year());
    const int month = part(S::Month, typedDate.month(), wasDate.month());
    // The kept day may not exist in the typed month: with 2024-01-31 stored and 2024-02 typed into
    // "yyyy-mm", 31 is cut to 29.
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
    // Steps start from what is typed, so an edit not yet taken is not lost. An empty or unreadable
    // field starts from the last value, and with none the step does nothing.
    if (!typedValue(&v) || !v.isValid())
        v = value_;
    if (!v.isValid())
        return;
    const int caret = edit_->cursorPosition();
    const QDateTime next =
        stepped(v, sectionAtCaret(edit_->editMask(), caret, int(edit_->typedText().size())), steps);
    // Compared with the stored value, not the typed one, so text typed but not yet taken counts as
    // a change even when the step itself hits a limit.
    const bool changed = next != value_;
    value_ = next;
    showValue();
    // Showing the value replaces the text, so the caret is put back for the next step to move the
    // same part.
    edit_->setCursorPosition(caret);
    if (changed)
        TriggerEvent(QStringLiteral("modified"));
}

bool EditMaskControl::eventFilter(QObject *watched, QEvent *e)
{
    QWidget *box = widget();
    if (box && watched == box) {
        if (e->type() == QEvent::FocusIn) {
            // Mouse presses reach the native window before the widget under them, so a click can
            // be stopped there before the focus moves. Installing the filter again on a later
            // FocusIn does not double it.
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
    // The release that follows a refused press is swallowed too, so no widget gets a release
    // without its press. The exchange clears the flag, so this happens once.
    if (e->type() == QEvent::MouseButtonRelease && std::exchange(refusedPress_, false))
        return true;
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
        return false;
    // A new press begins a new click; a flag left from a refused press whose release never came
    // here must not swallow this one's release.
    refusedPress_ = false;
    QWidget *top = box->window();
    QWidget *focus = top->focusWidget();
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
    // With a readable or empty field the press goes through, and focusLeft() takes the value when
    // the focus moves.
    if (typedValue(&v))
        return false;
    tellNoValue();
    refusedPress_ = true;
    return true;
}

void EditMaskControl::tellNoValue()
{
    // The message takes the focus from the box; while this flag is set focusLeft() returns at
    // once, so no second message opens over the first.
    QScopedValueRollback<bool> telling(telling_, true);
    MessageBox(QString::fromUtf8("提示信息"),
               QString::fromUtf8("“%1”不是有效的%2，请重新输入。")
                   .arg(edit_->typedText(),
                        type_ == MaskDataType::Time ? QString::fromUtf8("时间") : QString::fromUtf8("日期")),
               Icon::Exclamation);
}

void EditMaskControl::focusLeft(Qt::FocusReason reason)
{
    if (telling_ || reason == Qt::PopupFocusReason)
        return;
    QDateTime v;
    if (typedValue(&v)) {
        if (v != value_) {
            // Stored before the event, so a handler that asks for the value gets the new one. An
            // emptied field clears the stored value here.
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
            // This runs later from the event loop, when the box may have been deleted or hidden,
            // so both are checked again.
            if (box && box->isVisible())
                box->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

} // namespace pb
