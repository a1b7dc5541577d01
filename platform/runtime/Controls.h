#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "platform/runtime/PowerObject.h"
#include "platform/runtime/Window.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QComboBox;
class QGroupBox;
class QProgressBar;
class QAbstractSpinBox;
class QWindow;

namespace pb
{

class MaskEdit;

// Base of the controls placed on a window: a thin wrapper over one Qt
// widget that keeps the 4GL's names. Geometry is in PBU (converted with
// Units), colours are 4GL colour values (see ControlColor.h), fonts are a
// face, a size in points (the 4GL's negative TextSize is taken as points
// too) and a weight (400 normal, 700 bold).
//
// The control's ClassName() is its name on the window ("cb_ok").
// Events by name are listed with each control.
class Control : public PowerObject
{
    Q_OBJECT
public:
    ~Control() override;

    QWidget *widget() const { return widget_; }
    Window *parentWindow() const { return window_; }

    int X() const { return x_; }
    int Y() const { return y_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void Move(int x, int y);
    void Resize(int width, int height);
    void setGeometry(int x, int y, int width, int height);

    bool Enabled() const;
    void setEnabled(bool enabled);
    bool Visible() const { return visible_; }
    void setVisible(bool visible);
    void Hide() { setVisible(false); }
    void Show() { setVisible(true); }

    // A control with tab order 0 is left out of the Tab sequence; a click
    // still gives it the focus (see Window::applyTabOrder). Controls that take
    // no focus at all (texts, pictures, frames) take none with a tab order either.
    int TabOrder() const { return tabOrder_; }
    void setTabOrder(int order);
    // Whether the control takes the focus at all.
    bool takesFocus() const { return naturalFocus_ != Qt::NoFocus; }

    virtual QString Text() const { return QString(); }
    virtual void setText(const QString &) {}

    void setFont(const QString &face, int size, int weight = 400, bool italic = false,
                 bool underline = false);
    QString FaceName() const;
    int TextSize() const;
    int Weight() const;

    void setTextColor(qint64 color);
    void setBackColor(qint64 color);
    qint64 TextColor() const { return textColor_; }
    qint64 BackColor() const { return backColor_; }

    // Gives the control the focus; while its window is hidden (its open event),
    // the window gives it the focus when it shows.
    int SetFocus();
    bool hasFocus() const;
    // The widget that takes the keys when the control has the focus.
    virtual QWidget *focusTarget() const { return widget_; }
    // Puts the control above its siblings.
    void BringToTop();

    QString Tag;

protected:
    Control(Window *window, const QString &name, QWidget *widget);
    virtual void applyGeometry();
    // The widget a control's widget is made in: the window's work space.
    static QWidget *parentWidgetOf(Window *w);

private:
    QPointer<QWidget> widget_;
    QPointer<Window> window_;
    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    int tabOrder_ = 0;
    Qt::FocusPolicy naturalFocus_ = Qt::NoFocus; // what the widget's kind takes
    qint64 textColor_ = -1;
    qint64 backColor_ = -1;
};

// Text on the window. Events: "clicked".
class StaticText : public Control
{
    Q_OBJECT
public:
    enum class Alignment { Left, Center, Right };
    StaticText(Window *window, const QString &name, const QString &text = QString());
    QString Text() const override;
    void setText(const QString &text) override;
    void setAlignment(Alignment a);
    QLabel *label() const;
};

// One line of typed text. Events: "modified" (the text changed and the
// control lost focus or Enter was pressed), "editchanged" (each keystroke).
class SingleLineEdit : public Control
{
    Q_OBJECT
public:
    SingleLineEdit(Window *window, const QString &name);
    QString Text() const override;
    void setText(const QString &text) override;
    bool Password() const;
    void setPassword(bool on);
    // Most characters the user may type; 0 for no limit.
    int Limit() const { return limit_; }
    void setLimit(int limit);
    bool DisplayOnly() const;
    void setDisplayOnly(bool on);
    // Selects `length` characters from `start` (1-based); answers the count.
    int SelectText(int start, int length);
    QString SelectedText() const;
    QLineEdit *lineEdit() const;

private:
    int limit_ = 0;
    bool changed_ = false;
};

// A push button. Events: "clicked". A default button is clicked by Enter,
// the cancel button by Esc (see Window).
class CommandButton : public Control
{
    Q_OBJECT
public:
    CommandButton(Window *window, const QString &name, const QString &text = QString());
    QString Text() const override;
    void setText(const QString &text) override;
    void setDefault(bool on);
    void setCancel(bool on);
    bool isDefault() const;
    bool isCancel() const;
    // Clicks the button (runs "clicked" when it is enabled).
    void Click();
    QPushButton *button() const;
};

// Events: "clicked" (after the check mark changed).
class CheckBox : public Control
{
    Q_OBJECT
public:
    CheckBox(Window *window, const QString &name, const QString &text = QString());
    QString Text() const override;
    void setText(const QString &text) override;
    bool Checked() const;
    void setChecked(bool on);
    // The text stands left of the box.
    void setLeftText(bool on);
    QCheckBox *checkBox() const;
};

// Radio buttons of one window form a group per group box: the buttons that
// lie inside the same group box (or outside every group box) exclude each
// other. Events: "clicked".
class RadioButton : public Control
{
    Q_OBJECT
public:
    RadioButton(Window *window, const QString &name, const QString &text = QString());
    QString Text() const override;
    void setText(const QString &text) override;
    bool Checked() const;
    void setChecked(bool on);
    QRadioButton *radioButton() const;

private:
    void uncheckSiblings();
};

// A drop-down list. Positions are 1-based; 0 means none. Events:
// "selectionchanged" (argument: the new position), "modified" (typed text
// changed, editable lists only).
class DropDownListBox : public Control
{
    Q_OBJECT
public:
    DropDownListBox(Window *window, const QString &name);
    // Adds at the end (or in sorted place when Sorted); answers the position.
    int AddItem(const QString &item);
    // Inserts before `index`; answers the position, -1 when out of range.
    int InsertItem(const QString &item, int index);
    // Answers the number of items left, -1 when out of range.
    int DeleteItem(int index);
    int Reset();
    int TotalItems() const;
    // Finds the first item at or after `start` whose text begins with `text`
    // (ignoring case; the 4GL's matching); answers its position or -1.
    int FindItem(const QString &text, int start = 0) const;
    // Selects the first item at or after `start` that begins with `text`;
    // answers its position, 0 when none matched (the selection is cleared).
    int SelectItem(const QString &text, int start = 0);
    // Selects by position; 0 clears the selection. Answers the position, or
    // -1 when out of range.
    int SelectItem(int index);
    int selectedIndex() const;
    // Text of the selected item (or the typed text of an editable list).
    QString Text() const override;

protected:
    // The designed height includes the dropped-down list; the closed box is one line.
    void applyGeometry() override;

public:
    // Text of the item at `index`; "" when out of range.
    QString Text(int index) const;
    // Shows `text` in the box: the matching item is selected; an editable
    // list takes any text, a choice-only list shows nothing when no item
    // matches.
    void setText(const QString &text) override;
    bool AllowEdit() const;
    void setAllowEdit(bool on);
    bool Sorted() const { return sorted_; }
    void setSorted(bool on);
    QComboBox *comboBox() const;

private:
    bool sorted_ = false;
    bool selecting_ = false;
};

class GroupBox : public Control
{
    Q_OBJECT
public:
    GroupBox(Window *window, const QString &name, const QString &text = QString());
    QString Text() const override;
    void setText(const QString &text) override;
    QGroupBox *groupBox() const;
};

// A picture by file name ("src\login.png", found through findResource).
// Events: "clicked".
class Picture : public Control
{
    Q_OBJECT
public:
    Picture(Window *window, const QString &name);
    // Answers 1 when the picture was found and loaded, -1 otherwise (the
    // control is then empty).
    int setPictureName(const QString &name);
    QString PictureName() const { return pictureName_; }
    // Shows the picture at its own size instead of stretching it.
    void setOriginalSize(bool on);
    QLabel *label() const;

private:
    void refresh();
    QString pictureName_;
    bool originalSize_ = false;
};

// An edit mask control (the DataWindow's edit style of that name is
// another thing). Date, time and date-time masks ("yyyy年mm月") edit a value
// of that kind in a box that types through the mask (see MaskEdit), with
// optional spin buttons that step the part at the caret; a string mask edits
// plain text. What is typed becomes the value when the box is left; a date
// typed that is no date is told then, and the box keeps the focus and its
// value: Tab stays, and a click anywhere else in the window does not act,
// whether or not what it hits takes the focus, until the box holds a value.
// Events: "modified" (the value changed by the user: told when the box is
// left, or at once by a step).
class EditMaskControl : public Control
{
    Q_OBJECT
public:
    enum class MaskDataType { String, Date, DateTime, Time };
    EditMaskControl(Window *window, const QString &name, MaskDataType type = MaskDataType::Date,
                    const QString &mask = QStringLiteral("yyyy-mm-dd"));
    MaskDataType maskDataType() const { return type_; }
    QString Mask() const { return mask_; }
    void setMask(const QString &mask);
    void setSpin(bool on);
    // The text as shown (through the mask).
    QString Text() const override;
    // Date masks read "yyyy-mm-dd" (and the other forms the 4GL's Date
    // reads); an unreadable text leaves the value as it was.
    void setText(const QString &text) override;
    // The value: what the box shows while that is a value, else its last
    // value; the parts the mask does not show (a month box's day) stay as they
    // were set.
    QDate date() const;
    QDateTime dateTime() const;
    void setDate(const QDate &d);
    void setDateTime(const QDateTime &dt);
    // The spin box of a date mask (null for string masks) and its typing edit.
    QAbstractSpinBox *spinBox() const;
    MaskEdit *maskEdit() const;
    // The line edit of a string mask (null for date masks).
    QLineEdit *lineEdit() const;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // The value the typed text gives, with the parts the mask does not show
    // taken from the value; false when the text is no value.
    bool typedValue(QDateTime *out) const;
    void showValue();
    void step(int steps);
    void focusLeft(Qt::FocusReason reason);
    // Whether `e`, coming to the box's window, is a click that would leave the
    // box while it holds no value; such a click is told and goes nowhere.
    bool refusesClickAway(QWindow *window, QEvent *e);
    // Tells that the typed text is no value.
    void tellNoValue();

    MaskDataType type_;
    QString mask_;
    QPointer<MaskEdit> edit_;
    QDateTime value_; // wall clock, null when the box is empty
    bool telling_ = false;
    bool refusedPress_ = false; // the release of a refused click goes nowhere too
};

// A straight line between two points of the window (PBU). It is drawn by a
// widget that covers the line's bounding box and lets the mouse through.
class Line : public Control
{
    Q_OBJECT
public:
    Line(Window *window, const QString &name);
    int BeginX() const { return beginX_; }
    int BeginY() const { return beginY_; }
    int EndX() const { return endX_; }
    int EndY() const { return endY_; }
    void setPoints(int beginX, int beginY, int endX, int endY);
    qint64 LineColor() const { return lineColor_; }
    void setLineColor(qint64 color);
    // Thickness in PBU down the screen.
    int LineThickness() const { return thickness_; }
    void setLineThickness(int thickness);

private:
    void place();
    int beginX_ = 0, beginY_ = 0, endX_ = 0, endY_ = 0;
    qint64 lineColor_ = 0;
    int thickness_ = 4;
};

// A horizontal progress bar.
class HProgressBar : public Control
{
    Q_OBJECT
public:
    HProgressBar(Window *window, const QString &name);
    int MinPosition() const;
    int MaxPosition() const;
    int Position() const;
    // Answers 1, or -1 when min is not below max.
    int SetRange(int min, int max);
    // Clamped to the range; answers the previous position.
    int SetPosition(int position);
    void setStep(int step) { step_ = step; }
    // Advances by the step, wrapping to the minimum past the maximum.
    int StepIt();
    QProgressBar *progressBar() const;

private:
    int step_ = 10;
};

} // namespace pb
