// The base of every control: geometry in PBU, font, colours, focus.
#include "platform/runtime/Controls.h"

#include <QApplication>

#include <cstdlib>

#include "platform/runtime/ControlColor.h"
#include "platform/runtime/ModifiedKeys.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"

namespace pb
{

// Takes over a widget already created by the subclass and registers with the window, which the
// destructor undoes.
Control::Control(Window *window, const QString &name, QWidget *widget)
    : PowerObject(window), widget_(widget), window_(window)
{
    keepModifiedKeysFromTyping();
    setClassName(name);
    widget->setObjectName(name);
    // Remembered before setTabOrder can change the policy, so that it can go back to the widget's
    // own.
    naturalFocus_ = widget->focusPolicy();
    if (window)
        window->addControl(this);
    // Qt does not show a child added to a parent that is already visible, so it is shown
    // explicitly.
    widget->show();
}

// Leaves the window's list first, so the window no longer holds a control whose widget is being
// deleted. The widget pointer may already be null; deleting null does nothing.
Control::~Control()
{
    if (window_)
        window_->removeControl(this);
    delete widget_.data();
}

// Pixels are worked out afresh from the stored units each time, so rounding does not build up over
// repeated moves.
void Control::applyGeometry()
{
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
    return widget_ && widget_->isEnabled();
}

void Control::setEnabled(bool enabled)
{
    if (widget_)
        widget_->setEnabled(enabled);
}

void Control::setVisible(bool visible)
{
    visible_ = visible;
    if (widget_)
        widget_->setVisible(visible);
}

// Only a positive order changes the focus policy, and only for a widget that Tab cannot reach yet:
// it gets its natural policy back if that included Tab, else StrongFocus. Zero or less just stores
// the order.
void Control::setTabOrder(int order)
{
    tabOrder_ = order;
    if (widget_ && order > 0 && takesFocus() && !(widget_->focusPolicy() & Qt::TabFocus))
        widget_->setFocusPolicy(naturalFocus_ & Qt::TabFocus ? naturalFocus_ : Qt::StrongFocus);
}

// An empty face or a size of 0 keeps the current one. The sign of the size is dropped, so -10 and
// 10 both give 10 points, and the weight is held to the 1 to 1000 that Qt accepts.
void Control::setFont(const QString &face, int size, int weight, bool italic, bool underline)
{
    if (!widget_)
        return;
    QFont f = widget_->font();
    if (!face.isEmpty())
        f.setFamily(face);
    if (size != 0)
        f.setPointSize(std::abs(size));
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
    // Stored even when it yields no valid colour and the palette stays as it is.
    textColor_ = color;
    const QColor c = controlColor(color);
    if (!widget_ || !c.isValid())
        return;
    QPalette p = widget_->palette();
    // Widgets draw their text from different roles: labels from WindowText, entry fields from
    // Text, buttons from ButtonText.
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
    // An invalid or fully transparent colour turns the fill off, so the parent shows through.
    if (!c.isValid() || c.alpha() == 0) {
        widget_->setAutoFillBackground(false);
        return;
    }
    QPalette p = widget_->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    p.setColor(QPalette::Button, c);
    widget_->setPalette(p);
    widget_->setAutoFillBackground(true);
}

// Answers 1 once focus has been requested, or -1, with nothing changed, when the widget is gone or
// disabled.
int Control::SetFocus()
{
    if (!widget_ || !widget_->isEnabled())
        return -1;
    // Told first, because setFocus can run focus handlers before it returns.
    if (window_)
        window_->noteFocusChoice(this);
    focusTarget()->setFocus(Qt::OtherFocusReason);
    return 1;
}

// Also true when a child of the widget has the focus, as with an editor inside a composite
// control.
bool Control::hasFocus() const
{
    const QWidget *focus = QApplication::focusWidget();
    return widget_ && focus && (focus == widget_ || widget_->isAncestorOf(focus));
}

void Control::BringToTop()
{
    if (widget_)
        widget_->raise();
}

QWidget *Control::parentWidgetOf(Window *w)
{
    return w ? w->clientWidget() : nullptr;
}

} // namespace pb
