#include "controls/listbar/u_cst_buttonlistbar.h"

#include <utility>

#include "platform/gdi/Window.h"
#include "platform/runtime/Units.h"

// ---- Mouse ----

long u_cst_buttonlistbar::mousemove(quint32, int xpos, int ypos)
{
    // The capture went to another window while we thought we held it: the
    // hover is stale, and this move counts as coming onto the bar again.
    if (captureLost()) {
        ib_mousecaptured = false;
        of_mouseleave();
    }
    if (!of_ismousecaptured()) {
        of_capturemouse();
        mouseenter();
        return 0;
    }
    // Leaving the bar, or entering the band of either arrow (shown or not).
    if (xpos < 0 || ypos < 0 || xpos > Width() || ypos > Height() || ypos < uo_scrolldown->Height() ||
        ypos > uo_scrolldown->Y()) {
        of_releasemouse();
        mouseleave();
        return 0;
    }
    const qint32 ll_index = of_indexfrompoint(xpos, ypos);
    if (ll_index != il_index)
        of_mouseover(ll_index);
    return 0;
}

qint32 u_cst_buttonlistbar::buttonAt(int xpos, int ypos)
{
    if (xpos < 0 || ypos < 0 || xpos > Width() || ypos > Height() || ypos < uo_scrolldown->Height() ||
        ypos > uo_scrolldown->Y())
        return -1;
    return of_indexfrompoint(xpos, ypos);
}

long u_cst_buttonlistbar::lbuttondown(quint32, int xpos, int ypos)
{
    // A pointer that arrived in one move (a tap, a tablet, a remote desktop)
    // has only taken the capture so far: the press itself finds the button.
    if (captureLost()) {
        ib_mousecaptured = false;
        of_mouseleave();
    }
    if (!of_ismousecaptured()) {
        of_capturemouse();
        mouseenter();
    }
    pressIndex_ = buttonAt(xpos, ypos);
    if (pressIndex_ != il_index)
        of_mouseover(pressIndex_);
    return 0;
}

long u_cst_buttonlistbar::lbuttonup(quint32, int xpos, int ypos)
{
    // After a press on the bar, the button pressed is selected when the
    // release comes over it too; a release without a press goes by the hover.
    const qint32 pressed = std::exchange(pressIndex_, 0);
    qint32 target = il_index;
    if (pressed != 0)
        target = buttonAt(xpos, ypos) == pressed ? pressed : 0;
    if (target > 0)
        of_selectbutton(target);
    return 0;
}

void u_cst_buttonlistbar::mouseenter()
{
    redraw();
    if (events().hasEvent(QStringLiteral("mouseenter")))
        events().TriggerEvent(QStringLiteral("mouseenter"));
}

void u_cst_buttonlistbar::mouseleave()
{
    of_mouseleave();
    if (events().hasEvent(QStringLiteral("mouseleave")))
        events().TriggerEvent(QStringLiteral("mouseleave"));
}

int u_cst_buttonlistbar::of_capturemouse()
{
    if (ib_mousecaptured)
        return -1;
    pb::SetCapture(pb::Handle(this));
    ib_mousecaptured = true;
    return 1;
}

int u_cst_buttonlistbar::of_releasemouse()
{
    if (!ib_mousecaptured)
        return -1;
    // Give up only our own capture, never one another window has taken since.
    if (pb::GetCapture() == pb::Handle(this))
        pb::ReleaseCapture();
    ib_mousecaptured = false;
    return 1;
}

// ---- Hover ----

int u_cst_buttonlistbar::of_mouseover(qint32 al_index)
{
    const qint32 count = qint32(ist_buttons.size());
    if (il_index > 0 && il_index <= count)
        setLook(ist_buttons[il_index - 1], false, il_index == il_selected);
    if (al_index > 0 && al_index <= count)
        setLook(ist_buttons[al_index - 1], true, al_index == il_selected);
    il_index = al_index;
    ib_dirty = false;
    redraw();
    return 1;
}

int u_cst_buttonlistbar::of_mouseleave()
{
    if (il_index > 0 && il_index <= qint32(ist_buttons.size())) {
        buttons &b = ist_buttons[il_index - 1];
        if (il_index == il_selected) {
            b.ab_mouseover = false;
            b.al_backcolor1 = of_getcolor(QStringLiteral("SELECTED1"));
            b.al_backcolor2 = of_getcolor(QStringLiteral("SELECTED2"));
        } else {
            setLook(b, false, false);
        }
    }
    il_index = 0;
    redraw();
    return 1;
}

// ---- Selection ----

int u_cst_buttonlistbar::of_selectbutton(qint32 al_selected)
{
    const qint32 ll_array_selected = of_getarrayposition(al_selected);
    if (al_selected <= 0 || ll_array_selected == 0)
        return 0;
    if (!ist_buttons[ll_array_selected - 1].ab_enabled)
        return 0;

    QPointer<u_cst_buttonlistbar> self(this);
    const quint64 generation = generation_;
    const long answer = TriggerEvent(QStringLiteral("selectionchanging"),
                                     {pb::Value(long(al_selected)), pb::Value(long(al_selected))});
    if (answer != 1)
        return 1;
    // The handler may have closed the window or emptied the bar.
    if (!self || generation != generation_ || ll_array_selected > qint32(ist_buttons.size()))
        return 1;

    const qint32 ll_old = il_selected;
    il_selected = ll_array_selected;
    if (il_selected != ll_old)
        setLook(ist_buttons[il_selected - 1], false, true);
    if (ll_old > 0 && ll_old != il_selected && ll_old <= qint32(ist_buttons.size()))
        setLook(ist_buttons[ll_old - 1], false, false);
    redraw();
    const qint32 oldindex =
        ll_old > 0 && ll_old <= qint32(ist_buttons.size()) ? ist_buttons[ll_old - 1].al_index : ll_old;
    const qint32 newindex = ist_buttons[il_selected - 1].al_index;
    TriggerEvent(QStringLiteral("selectionchanged"), {pb::Value(long(oldindex)), pb::Value(long(newindex))});
    return 1;
}

int u_cst_buttonlistbar::of_selectbutton(const QString &as_text)
{
    if (as_text.isNull())
        return 1;
    const QString wanted = as_text.toLower();
    for (qint32 i = 1; i <= qint32(ist_buttons.size()); ++i) {
        const QString &caption = ist_buttons[i - 1].as_text;
        if (!caption.isNull() && caption.toLower() == wanted) {
            of_selectbutton(i);
            break;
        }
    }
    return 1;
}

// ---- Hover scrolling ----
//
// A scroll runs while the pointer rests on a visible arrow. Each step moves
// every outline by il_speed pixels; the steps come from a timer owned by the
// bar, so the speed does not depend on the machine, nothing waits in a loop,
// and a bar that goes away takes its scroll with it.

int u_cst_buttonlistbar::of_scrolldown()
{
    startScroll(1);
    return 1;
}

int u_cst_buttonlistbar::of_scrollup()
{
    startScroll(-1);
    return 1;
}

int u_cst_buttonlistbar::of_setscrollspeed(qint32 al_speed)
{
    il_speed = al_speed;
    return 1;
}

void u_cst_buttonlistbar::startScroll(int direction)
{
    scrollDirection_ = direction;
    scrollGeneration_ = generation_;
    if (!scrollTimer_.isActive())
        scrollTimer_.start();
}

void u_cst_buttonlistbar::stopScroll()
{
    scrollTimer_.stop();
    scrollDirection_ = 0;
}

int u_cst_buttonlistbar::of_scrollstep()
{
    u_cst_buttonlistbarscroll *arrow = scrollDirection_ > 0 ? uo_scrolldown : uo_scrollup;
    if (scrollDirection_ == 0 || !arrow->of_ismousecaptured() || !arrow->Visible()) {
        stopScroll();
        return 0;
    }
    if (ist_buttons.isEmpty()) {
        uo_scrollup->Hide();
        uo_scrolldown->Hide();
        stopScroll();
        return 0;
    }
    // Buttons added or cleared, or a new layout pending: the outlines are
    // about to be laid out afresh, and a step would overwrite that request.
    if (scrollGeneration_ != generation_ || ib_dirty) {
        stopScroll();
        return 0;
    }

    const qint32 step = scrollDirection_ > 0 ? -il_speed : il_speed;
    for (buttons &b : ist_buttons)
        for (point &p : b.ast_point)
            p.py += step;

    const qint32 threshold = scrollDirection_ > 0 ? 10 : 0;
    const QList<point> &first = ist_buttons.first().ast_point;
    if (!first.isEmpty() && first[0].py < threshold) {
        uo_scrollup->Show();
    } else {
        uo_scrollup->Hide();
        il_y = 20;
        of_reorganize(il_y);
    }
    const QList<point> &last = ist_buttons.last().ast_point;
    if (last.size() >= 4 && Height() < qint16(pb::yPixelsToUnits(last[3].py)))
        uo_scrolldown->Show();
    else
        uo_scrolldown->Hide();
    ib_dirty = false;
    redraw();
    return 1;
}
