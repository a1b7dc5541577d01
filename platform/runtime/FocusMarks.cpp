#include "platform/runtime/FocusMarks.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>

namespace pb
{

namespace
{

// Set on a line edit that shows the focus while it is read-only.
const char *const kMarkWhenReadOnly = "pbFocusMarkWhenReadOnly";

// The application's style, with the focus marks drawn whatever moved the focus.
class FocusMarkStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameFocusRect) {
            drawFocusMark(*painter, option->rect, markColor(option));
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // A read-only line edit has no caret: the mark inside its panel, on
        // its own colour, under the text.
        if (element == PE_PanelLineEdit && (option->state & State_HasFocus) &&
            (option->state & State_ReadOnly) && widget && widget->property(kMarkWhenReadOnly).toBool())
            drawFocusMark(*painter, option->rect.adjusted(1, 1, -1, -1),
                          focusMarkColorOn(option->palette.color(QPalette::Base)));
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        // The style marks a focused button by its frame only once the
        // keyboard has moved the focus: the dotted rectangle inside it always.
        if (element == CE_PushButton && (option->state & State_HasFocus))
            drawFocusMark(*painter, option->rect.adjusted(4, 4, -4, -4), markColor(option));
        // The Alt key gives the menu bar the keys with a title chosen and no
        // menu open, which the style draws as any other title: the mark shows
        // which one Enter or Down opens. A title under the mouse alone is not
        // the focus's.
        if (element == CE_MenuBarItem && (option->state & State_Selected) && !(option->state & State_Sunken) &&
            widget && widget->hasFocus())
            drawFocusMark(*painter, option->rect.adjusted(1, 1, -1, -1), markColor(option));
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        // A drop-down list that takes no typing has no caret: its text is
        // marked as a button's is.
        const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
        if (control == CC_ComboBox && combo && !combo->editable && (option->state & State_HasFocus))
            drawFocusMark(
                *painter,
                subControlRect(control, option, SC_ComboBoxEditField, widget).adjusted(-2, 2, 0, -2),
                markColor(option));
    }

private:
    // The text's colour, or against a coloured item (a selected row) black or
    // white, whichever shows.
    static QColor markColor(const QStyleOption *option)
    {
        const auto *rect = qstyleoption_cast<const QStyleOptionFocusRect *>(option);
        if (rect && rect->backgroundColor.isValid() && rect->backgroundColor.alpha() > 0)
            return focusMarkColorOn(rect->backgroundColor);
        return option->palette.color(QPalette::WindowText);
    }
};

// The focus-mark style over the application's style, for widgets that need
// their marks drawn where the application does not use it; made once.
QStyle *focusMarkStyle()
{
    if (auto *style = dynamic_cast<FocusMarkStyle *>(QApplication::style()))
        return style;
    static QPointer<QStyle> own;
    if (!own) {
        own = new FocusMarkStyle(QApplication::style()->name());
        own->setParent(qApp);
    }
    return own;
}

} // namespace

void markFocusWhenReadOnly(QLineEdit *edit)
{
    if (!edit || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    edit->setProperty(kMarkWhenReadOnly, true);
    if (!dynamic_cast<const FocusMarkStyle *>(edit->style()))
        edit->setStyle(focusMarkStyle());
}

void useVisibleFocusMarks()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()) ||
        dynamic_cast<FocusMarkStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new FocusMarkStyle(QApplication::style()->name()));
}

void drawFocusMark(QPainter &p, const QRect &r, const QColor &color, int width)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrushOrigin(r.topLeft());
    const QBrush dots(color, Qt::Dense4Pattern);
    for (int k = 0; k < width; ++k) {
        const QRect line = r.adjusted(k, k, -k, -k);
        if (line.width() < 2 || line.height() < 2)
            break;
        p.fillRect(QRect(line.left(), line.top(), line.width(), 1), dots);
        p.fillRect(QRect(line.left(), line.bottom(), line.width(), 1), dots);
        p.fillRect(QRect(line.left(), line.top() + 1, 1, line.height() - 2), dots);
        p.fillRect(QRect(line.right(), line.top() + 1, 1, line.height() - 2), dots);
    }
    p.restore();
}

QColor focusMarkColorOn(const QColor &under)
{
    return qGray(under.rgb()) < 128 ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace pb
