// Mouse handling of the toolbar strip: capture, hover, press, click and tips.
#include "controls/toolbar/ToolbarMouse.h"
#include "controls/toolbar/u_cst_toolbarchevron.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"

#include <QEvent>

#include "platform/gdi/Window.h"
#include "platform/runtime/Units.h"

// Fires only when a handler is attached. lbuttonup() passes the item's text here, while
// ue_mouseenter() is given the item's tiptext, so the two handlers receive different strings.
void u_cst_toolbarstrip::ue_buttonclicked(const QString &as_button)
{
    if (events().hasEvent(QStringLiteral("ue_buttonclicked")))
        events().TriggerEvent(QStringLiteral("ue_buttonclicked"), {pb::Value(as_button)});
}

void u_cst_toolbarstrip::ue_mouseenter(const QString &as_button)
{
    if (events().hasEvent(QStringLiteral("ue_mouseenter")))
        events().TriggerEvent(QStringLiteral("ue_mouseenter"), {pb::Value(as_button)});
}

int u_cst_toolbarstrip::of_capturemouse()
{
    return toolbar::captureMouse(this, ib_mousecaptured);
}

int u_cst_toolbarstrip::of_releasemouse()
{
    return toolbar::releaseMouse(ib_mousecaptured);
}

// Returns a 1-based position, or -1 when no item lies under the point, so callers subtract 1
// before indexing. Disabled, invisible and hidden items are passed over, and the first match wins.
int u_cst_toolbarstrip::of_indexfrompoint(qint32 xpos, qint32 ypos)
{
    const qint32 lix = pb::xUnitsToPixels(xpos);
    const qint32 liy = pb::yUnitsToPixels(ypos);
    for (int i = 0; i < toolbaritemsleft.size(); ++i) {
        const toolbaritem &item = toolbaritemsleft[i];
        if (!item.enabled || !item.visible || item.hidden)
            continue;
        const quint32 rgn =
            in_gradient.createpolygonrgn(item.paintregion.constData(), qint32(item.paintregion.size()), 1);
        const qint32 inside = in_gradient.ptinregion(rgn, lix, liy);
        // The region exists for this one test and is deleted before the result is looked at, so
        // the early return cannot leak it.
        in_gradient.deleteobject(rgn);
        if (inside != 0)
            return i + 1;
    }
    return -1;
}

bool u_cst_toolbarstrip::of_isinobject(qint32 xpos, qint32 ypos) const
{
    for (const toolbaritem &item : toolbaritemsleft) {
        if (!item.objecttype || !item.objectreference)
            continue;
        const QWidget *c = item.objectreference;
        if (c->isHidden())
            continue;
        const int cx = pb::xPixelsToUnits(c->x()), cy = pb::yPixelsToUnits(c->y());
        const int cw = pb::xPixelsToUnits(c->width()), ch = pb::yPixelsToUnits(c->height());
        // The borders do not count: an object at x 100 with width 50 is hit from 101 to 149, but
        // not at 100 or 150.
        if (cx < xpos && xpos < cx + cw && cy < ypos && ypos < cy + ch)
            return true;
    }
    return false;
}

void u_cst_toolbarstrip::postMouseLeave()
{
    toolbar::postMouseLeave(this);
}

long u_cst_toolbarstrip::mousemove(quint32 flags, int xpos, int ypos)
{
    // The button came up where the strip could not see it: the press is over.
    if (ib_mousedown && !(flags & pb::MK_LBUTTON)) {
        ib_selected = false;
        ib_mousedown = false;
        ib_mouseleave = false;
        il_index = 0;
        il_moindex = 0;
        updateAndRepaint();
    }
    // A move without the capture takes it and asks for leave tracking. From then on, leaving is
    // found by the bounds test below.
    if (!of_ismousecaptured()) {
        of_capturemouse();
        ib_mouseleave = false;
        mouseenter(xpos, ypos);
    }
    // The chevron's band belongs to the chevron only while it shows.
    const int room =
        il_currentorientation == horizontal && !uo_toolbarchevron->isHidden() ? of_getwidth() : Width();
    // A point exactly on the far edge still counts as inside. Objects placed on the strip count as
    // outside, so an idle strip gives up the capture over them.
    const bool outside = xpos < 0 || ypos < 0 || xpos > room || ypos > Height() || of_isinobject(xpos, ypos);
    if (outside) {
        // The strip holds the mouse, so no leave notice comes: the tip goes now.
        dropTip();
        if (ib_selected) {
            // During a press the capture is kept so that the release still arrives here, and
            // ib_mouseleave stops a release out there from counting as a click.
            ib_mouseleave = true;
            updateAndRepaint();
        } else {
            of_releasemouse();
            postMouseLeave();
        }
        return 0;
    }
    ib_mouseleave = false;
    const qint32 ll_moindex = of_indexfrompoint(xpos, ypos);
    // During a press il_index stays on the pressed item while il_moindex follows the pointer.
    // Press item 2 and drag to item 3: the indexes are 2 and 3, and a release raises no click;
    // dragging back to 2 makes it a click again.
    if (ib_mousedown && ll_moindex != il_moindex) {
        il_moindex = ll_moindex;
        updateAndRepaint();
    }
    if (ib_mousedown)
        return 0;
    const qint32 ll_index = of_indexfrompoint(xpos, ypos);
    // Moves within one item end here, so ue_mouseenter() is not repeated until the item changes.
    if (ll_index == il_index)
        return 0;
    il_index = ll_index;
    updateAndRepaint();
    if (il_index > 0)
        ue_mouseenter(toolbaritemsleft[il_index - 1].tiptext);
    if (il_index < 1) {
        inv_tooltip.of_updatetiprect(this, il_id, 0, 0, 0, 0);
        return 0;
    }
    const toolbaritem &item = toolbaritemsleft[il_index - 1];
    if (!item.tiptext.trimmed().isEmpty() && !item.hidden && il_id > 0) {
        const qint32 li_x = 0, li_y = 0;
        inv_tooltip.of_updatetiprect(this, il_id, li_x, li_y, li_x + pb::xUnitsToPixels(Width()),
                                     li_y + pb::yUnitsToPixels(Height()));
        inv_tooltip.of_settiptext(this, il_id, item.tiptext);
    }
    return 0;
}

void u_cst_toolbarstrip::mouseenter(qint32, qint32)
{
    pb::TRACKMOUSEEVENT tme;
    tme.cbSize = istr_trackmouseevent.cbsize;
    tme.dwFlags = istr_trackmouseevent.dwflags;
    tme.hwndTrack = istr_trackmouseevent.hwndtrack;
    tme.dwHoverTime = istr_trackmouseevent.dwhovertime;
    pb::TrackMouseEvent(&tme);
}

void u_cst_toolbarstrip::dropTip()
{
    if (il_id > 0)
        inv_tooltip.of_updatetiprect(this, il_id, 0, 0, 0, 0);
}

bool u_cst_toolbarstrip::event(QEvent *e)
{
    // A window that loses focus, or a strip that hides, keeps no hover and no tip.
    if ((e->type() == QEvent::WindowDeactivate || e->type() == QEvent::Hide) && !ib_mousedown) {
        dropTip();
        // mouseleave() only clears the captured flag, so the capture itself has to be released
        // first.
        if (of_ismousecaptured())
            of_releasemouse();
        if (il_index != 0 || ib_mouseover)
            mouseleave();
    }
    return u_cst_canvas::event(e);
}

void u_cst_toolbarstrip::mouseleave()
{
    dropTip();
    ib_mousecaptured = false;
    ib_mouseover = false;
    // A press in progress keeps its item, which lbuttonup() needs for the click test.
    if (!ib_mousedown)
        il_index = 0;
    updateAndRepaint();
}

long u_cst_toolbarstrip::other(quint32, qint32)
{
    if (messageNumber() == wm_mouseleave)
        mouseleave();
    return 0;
}

long u_cst_toolbarstrip::lbuttondown(quint32, int xpos, int ypos)
{
    // A press beyond the strip's item room (reaching it only through the
    // capture) belongs to whatever lies there: it starts no press here.
    const int room =
        il_currentorientation == horizontal && !uo_toolbarchevron->isHidden() ? of_getwidth() : Width();
    if (xpos < 0 || ypos < 0 || xpos > room || ypos > Height()) {
        of_releasemouse();
        return 0;
    }
    ib_mousedown = true;
    ib_selected = true;
    // This is -1 for a press between items. The press still runs its course, but lbuttonup() then
    // raises no click.
    il_index = of_indexfrompoint(xpos, ypos);
    il_moindex = il_index;
    updateAndRepaint();
    return 0;
}

long u_cst_toolbarstrip::lbuttonup(quint32, int xpos, int ypos)
{
    // Decided before the flags and indexes are reset below. The pressed index is saved as well,
    // since il_index is about to become the hover index.
    const bool ib_click = ib_selected && !ib_mouseleave && il_index == il_moindex;
    const qint32 ll_index = il_index;
    ib_selected = false;
    ib_mouseleave = false;
    ib_mousedown = false;
    of_releasemouse();
    il_index = of_indexfrompoint(xpos, ypos);
    il_moindex = il_index;
    updateAndRepaint();
    // The event goes out last, with the press state cleared and the capture released, so a handler
    // starts from a finished release.
    if (ib_click && ll_index > 0 && ll_index <= toolbaritemsleft.size())
        ue_buttonclicked(toolbaritemsleft[ll_index - 1].text);
    return 0;
}
