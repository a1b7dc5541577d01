// The controls that only show: texts, group boxes, lines, pictures and the
// progress bar.
#include "platform/runtime/Controls.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>

#include <algorithm>
#include <cstdlib>

#include "platform/runtime/ControlColor.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/Units.h"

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
        // A click counts on the left button's release, and not when the pointer has been dragged
        // off the widget first, since the position is checked against its rectangle.
        if (e->type() == QEvent::MouseButtonRelease && target_) {
            auto *me = static_cast<QMouseEvent *>(e);
            auto *w = qobject_cast<QWidget *>(o);
            if (me->button() == Qt::LeftButton && w && w->rect().contains(me->position().toPoint()))
                target_->TriggerEvent(QStringLiteral("clicked"));
        }
        // The event is passed on rather than swallowed, so the widget still handles the release
        // itself.
        return QObject::eventFilter(o, e);
    }

private:
    // A guarded pointer: it goes null when the control is destroyed, and the filter then triggers
    // nothing.
    QPointer<PowerObject> target_;
};
} // namespace

// ------------------------------------------------------------- StaticText

StaticText::StaticText(Window *window, const QString &name, const QString &text)
    : Control(window, name, new QLabel(text, parentWidgetOf(window)))
{
    // Static texts are often disabled only to keep them from taking clicks;
    // they still draw in their own colour.
    QPalette p = label()->palette();
    // The disabled text colour is overwritten with the active one, so disabling the label leaves
    // its look unchanged.
    p.setColor(QPalette::Disabled, QPalette::WindowText, p.color(QPalette::Active, QPalette::WindowText));
    label()->setPalette(p);
    label()->installEventFilter(new ClickFilter(this, this));
}

QLabel *StaticText::label() const
{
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
    // The text is centred vertically whatever `a` is; a value other than Left or Center ends up at
    // the right.
    q |= a == Alignment::Left ? Qt::AlignLeft : a == Alignment::Center ? Qt::AlignHCenter : Qt::AlignRight;
    label()->setAlignment(q);
}

// --------------------------------------------------------------- GroupBox

GroupBox::GroupBox(Window *window, const QString &name, const QString &text)
    : Control(window, name, new QGroupBox(text, parentWidgetOf(window)))
{
    // A frame drawn under the controls it surrounds; it owns none of them.
    widget()->lower();
    // Keeps keyboard focus from stopping on the frame, which takes no input.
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
        // Clicks fall through to whatever lies under the line, which matters because the widget
        // covers the whole box spanned by a slanted line.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // The end points are kept in the parent's coordinates, in units. They are converted to pixels
    // and shifted by the widget's own position, because the painter's origin is the widget's top
    // left corner.
    void paintEvent(QPaintEvent *) override
    {
        // Null until the Line constructor has set it, and again once the Line is gone.
        if (!line_)
            return;
        QPainter p(this);
        QPen pen(controlColor(line_->LineColor()));
        // Thickness goes through the vertical unit conversion whichever way the line runs; a
        // thickness that converts to 0 still draws one pixel.
        pen.setWidth(std::max(1, yUnitsToPixels(line_->LineThickness())));
        pen.setCapStyle(Qt::FlatCap);
        p.setPen(pen);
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
    // The widget is created before the Line's own members, so the link back can only be made here,
    // and place() must follow it.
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
    // The margin around the line depends on the thickness, so the geometry is worked out again,
    // not just repainted.
    thickness_ = thickness;
    place();
}

// Makes the widget a little larger than the line's bounding box, so that a level or upright line
// still has an area to paint in and a thick pen is not cut off. With thickness 4, `half` is 2 + 4
// = 6: a line from (100,200) to (500,200) gets x 88, y 194, width 424 and height 12, all in units.
void Line::place()
{
    const int half = std::max(thickness_, 4) / 2 + 4;
    const int x = std::min(beginX_, endX_) - half * 2;
    const int y = std::min(beginY_, endY_) - half;
    setGeometry(x, y, std::abs(endX_ - beginX_) + half * 4, std::abs(endY_ - beginY_) + half * 2);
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

// Answers 1 when a picture was loaded and -1 when none was found or it could not be read. In the
// second case the name is still stored and the label is given an empty pixmap, so the old picture
// does not stay on show.
int Picture::setPictureName(const QString &name)
{
    pictureName_ = name;
    const QString path = findResource(name);
    QPixmap pm;
    if (!path.isEmpty())
        pm.load(path);
    if (label())
        label()->setPixmap(pm);
    // Must come after setPixmap, since refresh() takes the size from the label's pixmap.
    refresh();
    return pm.isNull() ? -1 : 1;
}

void Picture::setOriginalSize(bool on)
{
    originalSize_ = on;
    refresh();
}

// In original size the control is resized to the picture; otherwise the picture is stretched to
// the control. Without a pixmap the control keeps its size.
void Picture::refresh()
{
    QLabel *l = label();
    if (!l)
        return;
    l->setScaledContents(!originalSize_);
    if (originalSize_ && !l->pixmap().isNull()) {
        const QSize s = l->pixmap().size();
        Resize(xPixelsToUnits(s.width()), yPixelsToUnits(s.height()));
    }
}

// ----------------------------------------------------------- HProgressBar

HProgressBar::HProgressBar(Window *window, const QString &name)
    : Control(window, name, new QProgressBar(parentWidgetOf(window)))
{
    progressBar()->setRange(0, 100);
    // A new QProgressBar holds a value below its minimum; this makes Position() start at 0.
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

// An empty or reversed range is refused with -1 and the old range stays in force.
int HProgressBar::SetRange(int min, int max)
{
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
    // Clamped first because QProgressBar ignores a value outside its range instead of moving to
    // the nearest end.
    progressBar()->setValue(qBound(MinPosition(), position, MaxPosition()));
    return old;
}

int HProgressBar::StepIt()
{
    if (!progressBar())
        return -1;
    const int old = Position();
    // A step past the end wraps round to the start. With range 0 to 100, position 95 and step 10,
    // `next` is 105 and becomes 0 + (105 - 100 - 1) = 4. The clamp below catches a step larger
    // than the range or a negative one.
    int next = old + step_;
    if (next > MaxPosition())
        next = MinPosition() + (next - MaxPosition() - 1);
    progressBar()->setValue(qBound(MinPosition(), next, MaxPosition()));
    return old;
}

} // namespace pb
