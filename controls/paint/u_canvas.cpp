/*
 * Adapts a Qt widget to named events, layout units and painting through a device context. Qt's
 * handlers call the matching event methods, which run a script if one exists for the name;
 * TriggerEvent reaches the same methods from a name. Position and size are remembered both as the
 * units requested and as the pixels they produced. Painting goes through onpaint into an image
 * that is then laid over the background.
 */
#include "controls/paint/u_canvas.h"

#include <QMouseEvent>
#include <QPainter>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Window.h"
#include "platform/runtime/Units.h"
#include "platform/win/SysColor.h"

namespace
{

quint32 keyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    quint32 f = 0;
    if (buttons & Qt::LeftButton)
        f |= pb::MK_LBUTTON;
    if (buttons & Qt::RightButton)
        f |= pb::MK_RBUTTON;
    if (buttons & Qt::MiddleButton)
        f |= pb::MK_MBUTTON;
    if (mods & Qt::ShiftModifier)
        f |= pb::MK_SHIFT;
    if (mods & Qt::ControlModifier)
        f |= pb::MK_CONTROL;
    return f;
}

} // namespace

u_canvas::u_canvas(QWidget *parent) : QWidget(parent), il_backcolor(pb::GetSysColor(pb::COLOR_BTNFACE))
{
    // Without tracking, Qt reports moves only while a button is held down.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground, false);
    // Placeholder values until Move and Resize below record the real pixels.
    pixelsAtSet_ = QRect(-1, -1, -1, -1);
    Move(0, 0);
    Resize(400, 200);
    pb::Handle(this);
}

u_canvas::~u_canvas() = default;

int u_canvas::onpaint(pb::HDC)
{
    return 0;
}

void u_canvas::of_settransparent(bool ab_set)
{
    ib_transparent = ab_set;
}

long u_canvas::scriptOr(const QString &name, const pb::EventArgs &args)
{
    // An event without a script answers 0.
    return events_.hasEvent(name) ? events_.TriggerEvent(name, args) : 0;
}

long u_canvas::mousemove(quint32 flags, int xpos, int ypos)
{
    return scriptOr(QStringLiteral("mousemove"), {flags, xpos, ypos});
}

long u_canvas::mousewithin(quint32 flags, int xpos, int ypos)
{
    return scriptOr(QStringLiteral("mousewithin"), {flags, xpos, ypos});
}

long u_canvas::lbuttondown(quint32 flags, int xpos, int ypos)
{
    return scriptOr(QStringLiteral("lbuttondown"), {flags, xpos, ypos});
}

long u_canvas::lbuttonup(quint32 flags, int xpos, int ypos)
{
    return scriptOr(QStringLiteral("lbuttonup"), {flags, xpos, ypos});
}

long u_canvas::clicked(quint32 flags, int xpos, int ypos)
{
    return scriptOr(QStringLiteral("clicked"), {flags, xpos, ypos});
}

long u_canvas::resize(quint32 sizetype, int newwidth, int newheight)
{
    return scriptOr(QStringLiteral("resize"), {sizetype, newwidth, newheight});
}

long u_canvas::other(quint32 wparam, qint32 lparam)
{
    return scriptOr(QStringLiteral("other"), {wparam, lparam});
}

long u_canvas::TriggerEvent(const QString &name, const pb::EventArgs &args)
{
    // Arguments missing from the list read as 0, so a short list is allowed.
    auto arg = [&](int i) { return i < args.size() ? args[i].toLong() : 0; };
    // The names below match in any letter case; other names go to events_ in their original
    // spelling.
    const QString n = name.toLower();
    if (n == u"mousemove")
        return mousemove(quint32(arg(0)), int(arg(1)), int(arg(2)));
    if (n == u"mousewithin")
        return mousewithin(quint32(arg(0)), int(arg(1)), int(arg(2)));
    if (n == u"lbuttondown")
        return lbuttondown(quint32(arg(0)), int(arg(1)), int(arg(2)));
    if (n == u"lbuttonup")
        return lbuttonup(quint32(arg(0)), int(arg(1)), int(arg(2)));
    if (n == u"clicked")
        return clicked(quint32(arg(0)), int(arg(1)), int(arg(2)));
    if (n == u"resize")
        return resize(quint32(arg(0)), int(arg(1)), int(arg(2)));
    if (n == u"other")
        return other(quint32(arg(0)), qint32(arg(1)));
    return events_.TriggerEvent(name, args);
}

int u_canvas::X() const
{
    // Converting units to pixels and back can lose the exact number. While the pixels are still
    // those that Move produced, the requested units are answered; after a change from elsewhere,
    // such as a Qt layout, the pixels are converted. Y, Width and Height follow the same rule,
    // each for its own value.
    return x() == pixelsAtSet_.x() ? unitsGeometry_.x() : pb::xPixelsToUnits(x());
}

int u_canvas::Y() const
{
    return y() == pixelsAtSet_.y() ? unitsGeometry_.y() : pb::yPixelsToUnits(y());
}

int u_canvas::Width() const
{
    return width() == pixelsAtSet_.width() ? unitsGeometry_.width() : pb::xPixelsToUnits(width());
}

int u_canvas::Height() const
{
    return height() == pixelsAtSet_.height() ? unitsGeometry_.height() : pb::yPixelsToUnits(height());
}

void u_canvas::Move(int xu, int yu)
{
    move(pb::xUnitsToPixels(xu), pb::yUnitsToPixels(yu));
    unitsGeometry_.moveTo(xu, yu);
    pixelsAtSet_.moveTo(x(), y());
}

void u_canvas::Resize(int w, int h)
{
    QWidget::resize(pb::xUnitsToPixels(w), pb::yUnitsToPixels(h));
    unitsGeometry_.setSize(QSize(w, h));
    // Reads the size back instead of reusing the computed one, because the widget's minimum or
    // maximum size may have limited it.
    pixelsAtSet_.setSize(size());
}

void u_canvas::SetRedraw(bool redraw)
{
    // Passing false has no effect; passing true schedules a repaint.
    if (redraw)
        update();
}

void u_canvas::paintEvent(QPaintEvent *)
{
    // The paint goes to a buffer first: the transparency switch may change
    // during the paint and decides how the buffer is shown.
    QImage buffer(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    // Pixels that onpaint does not touch stay transparent, so the background shows through them.
    buffer.fill(Qt::transparent);
    pb::HDC hdc = pb::CreateImageDC(&buffer);
    onpaint(hdc);
    pb::DeleteDC(hdc);
    QPainter p(this);
    if (!ib_transparent)
        p.fillRect(rect(), pb::colorOf(il_backcolor));
    p.drawImage(0, 0, buffer);
}

void u_canvas::mouseMoveEvent(QMouseEvent *e)
{
    const QPoint pos = e->position().toPoint();
    quint32 flags = keyFlags(e->buttons(), e->modifiers());
    int xu = pb::xPixelsToUnits(pos.x()), yu = pb::yPixelsToUnits(pos.y());
    mousemove(flags, xu, yu);
    // While a button is held, Qt keeps sending moves from outside the widget; those reach
    // mousemove but not mousewithin.
    if (rect().contains(pos))
        mousewithin(flags, xu, yu);
}

void u_canvas::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // Set before the event runs, and used up by the next left release to recognise a click.
    ib_pressed = true;
    const QPoint pos = e->position().toPoint();
    lbuttondown(keyFlags(e->buttons(), e->modifiers()), pb::xPixelsToUnits(pos.x()),
                pb::yPixelsToUnits(pos.y()));
}

void u_canvas::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint pos = e->position().toPoint();
    // Qt no longer lists the released button in buttons(), so these flags lack MK_LBUTTON.
    quint32 flags = keyFlags(e->buttons(), e->modifiers());
    int xu = pb::xPixelsToUnits(pos.x()), yu = pb::yPixelsToUnits(pos.y());
    lbuttonup(flags, xu, yu);
    // A click needs a press that began here and a release inside the widget, and it follows
    // lbuttonup. The exchange comes first in the condition, so the flag is cleared even when the
    // release lies outside.
    if (std::exchange(ib_pressed, false) && rect().contains(pos))
        clicked(flags, xu, yu);
}

void u_canvas::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // This is the three-argument event method, not QWidget::resize. It receives pixels, whereas
    // the mouse events carry layout units.
    resize(0, width(), height());
}

void u_canvas::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    if (pb::takeMouseLeaveTracking(pb::Handle(this))) {
        // The arguments of other do not name the message, so a script can read it here; the number
        // is valid only during the call.
        il_messagenumber = pb::WM_MOUSELEAVE;
        other(0, 0);
        il_messagenumber = 0;
    }
}
