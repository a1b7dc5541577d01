/*
 * Draws a strip with a small triangle for the button list bar and turns mouse moves into enter and
 * leave notices. Control starts in mousemove: the first move sets ib_mousecaptured and raises
 * mouseenter, and a later move outside the bounds clears the flag and queues mouseleave. The same
 * flag picks the colours in onpaint, so it is changed before either handler asks for a redraw.
 * Hiding the arrow takes the same release path as leaving it.
 */
#include "controls/listbar/u_cst_buttonlistbarscroll.h"

#include <QMetaObject>

#include "controls/listbar/u_cst_buttonlistbar.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Window.h"
#include "platform/runtime/Units.h"

u_cst_buttonlistbarscroll::u_cst_buttonlistbarscroll(QWidget *parent) : u_cst_canvas(parent)
{
    Resize(699, 36);
}

u_cst_buttonlistbarscroll::~u_cst_buttonlistbarscroll()
{
    // Checks the real capture as well as the flag, since another window may have taken the capture
    // while the flag was still set.
    if (ib_mousecaptured && pb::GetCapture() == pb::Handle(this))
        pb::ReleaseCapture();
}

int u_cst_buttonlistbarscroll::onpaint(pb::HDC hdc)
{
    u_cst_canvas::onpaint(hdc);
    if (!iuo_parent)
        return 1;
    // The gradient painter draws on the context it was last given, so this must come before
    // of_verticalgradient.
    in_gradient.of_sethdc(qint32(hdc));
    const QString fill = ib_mousecaptured ? QStringLiteral("SCROLLBARSELECTED") : QStringLiteral("SCROLLBAR");
    const QString border =
        ib_mousecaptured ? QStringLiteral("SCROLLBARSELECTEDBORDER") : QStringLiteral("SCROLLBARBORDER");
    const qint32 color1 = iuo_parent->of_getcolor(fill);
    const qint32 color2 = iuo_parent->of_getcolor(fill);
    const qint32 borderColor = iuo_parent->of_getcolor(border);
    in_gradient.of_verticalgradient(color1, color2, this, true, borderColor, 0);
    // Drawn last, because the gradient would otherwise cover the triangle.
    of_drawarrow(qint32(hdc));
    return 1;
}

int u_cst_buttonlistbarscroll::of_drawarrow(qint32 ahdc)
{
    const pb::HDC dc = pb::HDC(ahdc);
    qint32 ll_y = pb::yUnitsToPixels(0);
    qint32 ll_x = pb::xUnitsToPixels(qint32(Width() * 0.5)) - 4;
    // A row of several pixels starts one to the right of ll_x, but a single pixel sits on ll_x
    // itself; the offsets below allow for that. With a strip middle of 50, ll_x starts at 46, and
    // the up arrow fills 49, then 48-50, 47-51 and 46-52.
    auto row = [&](int count) {
        if (count == 1) {
            pb::SetPixel(dc, ll_x, ll_y, 0);
            return;
        }
        for (int ll_index = 1; ll_index <= count; ++ll_index)
            pb::SetPixel(dc, ll_x + ll_index, ll_y, 0);
    };
    if (ib_arrowup) {
        ll_y += 2, ll_x += 3, row(1);
        ll_y += 1, ll_x -= 2, row(3);
        ll_y += 1, ll_x -= 1, row(5);
        ll_y += 1, ll_x -= 1, row(7);
    } else {
        ll_y += 2, ll_x += 1, row(7);
        ll_y += 1, ll_x += 1, row(5);
        ll_y += 1, ll_x += 1, row(3);
        ll_y += 1, ll_x += 2, row(1);
    }
    return 1;
}

long u_cst_buttonlistbarscroll::mousemove(quint32, int xpos, int ypos)
{
    // Another window took the capture away: the next move counts as coming onto the arrow again.
    if (ib_mousecaptured && pb::GetCapture() != pb::Handle(this))
        ib_mousecaptured = false;
    if (!of_ismousecaptured()) {
        // Capturing first sets the flag, so the redraw asked for by mouseenter already uses the
        // selected colours. This move is not tested against the bounds; the next one is.
        of_capturemouse();
        mouseenter();
        return 0;
    }
    if (xpos < 0 || ypos < 0 || xpos > Width() || ypos > Height()) {
        of_releasemouse();
        postMouseleave();
    }
    return 0;
}

void u_cst_buttonlistbarscroll::mouseenter()
{
    SetRedraw(true);
    if (events().hasEvent(QStringLiteral("mouseenter")))
        events().TriggerEvent(QStringLiteral("mouseenter"));
}

void u_cst_buttonlistbarscroll::mouseleave()
{
    SetRedraw(true);
    if (events().hasEvent(QStringLiteral("mouseleave")))
        events().TriggerEvent(QStringLiteral("mouseleave"));
}

void u_cst_buttonlistbarscroll::postMouseleave()
{
    // Runs after the current mouse event has returned; dropped if the arrow is gone by then.
    QMetaObject::invokeMethod(
        this, [this] { mouseleave(); }, Qt::QueuedConnection);
}

int u_cst_buttonlistbarscroll::of_capturemouse()
{
    // The answer -1 means the flag was already set and nothing changed.
    if (of_ismousecaptured())
        return -1;
    pb::SetCapture(pb::Handle(this));
    ib_mousecaptured = true;
    return 1;
}

// Answers 1 just when the flag was set, even if another window holds the capture by now. Callers
// post mouseleave on that 1, so one hover gives one leave.
int u_cst_buttonlistbarscroll::of_releasemouse()
{
    if (!of_ismousecaptured())
        return -1;
    // Give up only our own capture, never one another window has taken since.
    if (pb::GetCapture() == pb::Handle(this))
        pb::ReleaseCapture();
    ib_mousecaptured = false;
    return 1;
}

int u_cst_buttonlistbarscroll::of_setarrow(const QString &as_arrow)
{
    // The match is exact and case-sensitive; other text keeps the current direction and still
    // answers 1.
    if (as_arrow == u"up")
        ib_arrowup = true;
    else if (as_arrow == u"down")
        ib_arrowup = false;
    return 1;
}

int u_cst_buttonlistbarscroll::of_setparent(u_cst_buttonlistbar *auo_parent)
{
    iuo_parent = auo_parent;
    return 1;
}

void u_cst_buttonlistbarscroll::Show()
{
    show();
}

void u_cst_buttonlistbarscroll::Hide()
{
    // Releasing before hide() clears the flag, so the hideEvent that follows gets -1 and posts no
    // second mouseleave.
    if (of_releasemouse() == 1)
        postMouseleave();
    hide();
}

void u_cst_buttonlistbarscroll::hideEvent(QHideEvent *event)
{
    u_cst_canvas::hideEvent(event);
    // Covers hiding that does not go through Hide(), such as when the parent widget is hidden.
    if (of_releasemouse() == 1)
        postMouseleave();
}
