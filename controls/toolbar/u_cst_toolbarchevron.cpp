/*
 * Paints the overflow button, follows the pointer over it and opens the menu of hidden items. The
 * first mousewithin captures the mouse, and the capture flag then serves as the hover state from
 * which onpaint chooses a highlighted or a transparent background. Leaving or clicking releases
 * the capture and queues mouseleave, which resets the flags after the current event. A click
 * builds a fresh menu from itoolbaritems, whose entries report to the strip in iuo_parent; without
 * that strip onpaint draws no chevron.
 */
#include "controls/toolbar/u_cst_toolbarchevron.h"

#include <QMenu>

#include "controls/toolbar/ToolbarMouse.h"
#include "controls/toolbar/m_toolbarstripmenu.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Window.h"
#include "platform/runtime/Units.h"

namespace
{

// One handler serves all chevrons; it is created on first use.
u_cst_toolbarchevron::PopupHandler &popupHandler()
{
    static u_cst_toolbarchevron::PopupHandler handler;
    return handler;
}

} // namespace

u_cst_toolbarchevron::u_cst_toolbarchevron(QWidget *parent) : u_cst_canvas(parent)
{
    Resize(59, 88);
    setCursor(Qt::PointingHandCursor);
    // An explicit hide keeps Qt from showing the chevron along with its parent.
    hide();
}

u_cst_toolbarchevron::~u_cst_toolbarchevron() = default;

void u_cst_toolbarchevron::setPopupHandler(PopupHandler handler)
{
    popupHandler() = std::move(handler);
}

QPoint u_cst_toolbarchevron::popupPosition(int pointerx, int pointery, int xpos, int ypos, int height)
{
    // Pointer minus position in the control gives the control's corner: pointer y 300, ypos 30 and
    // height 88 make 270 + 88 - 10 = 348.
    return QPoint(pointerx - xpos, pointery + height - ypos - 10);
}

int u_cst_toolbarchevron::of_capturemouse()
{
    return toolbar::captureMouse(this, ib_mousecaptured);
}

int u_cst_toolbarchevron::of_releasemouse()
{
    return toolbar::releaseMouse(ib_mousecaptured);
}

int u_cst_toolbarchevron::of_setparent(u_cst_toolbarstrip *auo_parent)
{
    iuo_parent = auo_parent;
    return 1;
}

int u_cst_toolbarchevron::of_clearitems()
{
    itoolbaritems.clear();
    return 1;
}

int u_cst_toolbarchevron::of_registeritem(const toolbaritem &luo_item)
{
    // Stores a copy, so later changes to the strip's item show here only after it is registered
    // again.
    itoolbaritems.append(luo_item);
    return 1;
}

bool u_cst_toolbarchevron::isOutside(int xpos, int ypos) const
{
    // The far edges count as inside: with a width of 59, xpos 59 is inside and 60 is outside.
    return xpos < 0 || ypos < 0 || xpos > Width() || ypos > Height();
}

void u_cst_toolbarchevron::postMouseLeave()
{
    toolbar::postMouseLeave(this);
}

long u_cst_toolbarchevron::mousemove(quint32 flags, int xpos, int ypos)
{
    // Moves inside reach mousewithin from the canvas; captured moves outside
    // must reach it too so that the chevron can let the capture go.
    if (ib_mousecaptured && isOutside(xpos, ypos))
        return mousewithin(flags, xpos, ypos);
    return 0;
}

long u_cst_toolbarchevron::mousewithin(quint32, int xpos, int ypos)
{
    if (!of_ismousecaptured()) {
        of_capturemouse();
        mouseenter();
        return 0;
    }
    if (isOutside(xpos, ypos)) {
        of_releasemouse();
        postMouseLeave();
        ib_mouseleave = true;
        SetRedraw(true);
    } else if (ib_selected) {
        ib_mouseleave = false;
        SetRedraw(true);
    }
    return 0;
}

void u_cst_toolbarchevron::mouseenter()
{
    SetRedraw(true);
}

// Clears the capture flag without giving up the capture itself, so mousewithin and clicked release
// it before they queue this.
void u_cst_toolbarchevron::mouseleave()
{
    ib_mouseover = false;
    ib_mousecaptured = false;
    ib_selected = false;
    SetRedraw(true);
}

int u_cst_toolbarchevron::onpaint(pb::HDC hdc)
{
    u_cst_canvas::onpaint(hdc);
    if (!iuo_parent)
        return 0;
    const bool lb_horizontal = iuo_parent->il_currentorientation == 1;
    in_gradient.of_sethdc(qint32(hdc));
    if (!ib_mousecaptured) {
        of_settransparent(true);
    } else {
        of_settransparent(false);
        const bool pressed = ib_selected && !ib_mouseleave;
        const qint32 c1 =
            iuo_parent->of_getcolor(pressed ? QStringLiteral("SELECTED1") : QStringLiteral("HIGHLIGHT1"));
        const qint32 c2 =
            iuo_parent->of_getcolor(pressed ? QStringLiteral("SELECTED2") : QStringLiteral("HIGHLIGHT2"));
        const qint32 border = iuo_parent->of_getcolor(QStringLiteral("HIGHLIGHTBORDER"));
        in_gradient.of_xpgradient(c1, c2, this, true, border, lb_horizontal);
    }
    of_drawchevron(hdc);
    return 1;
}

int u_cst_toolbarchevron::of_drawchevron(pb::HDC ahdc)
{
    const bool horizontal = iuo_parent && iuo_parent->il_currentorientation == 1;
    qint32 ll_x, ll_y;
    if (horizontal) {
        ll_y = pb::yUnitsToPixels(25);
        ll_x = pb::xUnitsToPixels(15);
    } else {
        ll_y = 4;
        ll_x = 4;
    }
    // Draws two strokes, each two pixels wide and three apart. Starting at 4, x runs 4, 5, 6, 5, 4
    // over the five rows and ends at 3, one left of the start.
    for (int i = 1; i <= 5; ++i) {
        pb::SetPixel(ahdc, ll_x, ll_y, 0);
        pb::SetPixel(ahdc, ll_x + 1, ll_y, 0);
        pb::SetPixel(ahdc, ll_x + 3, ll_y, 0);
        pb::SetPixel(ahdc, ll_x + 4, ll_y, 0);
        ll_y += 1;
        ll_x += i < 3 ? 1 : -1;
    }
    if (horizontal) {
        ll_y += 4;
        ll_x += 1;
    } else {
        ll_y = 5;
        // From 3 this reaches 15, so the triangle's rows cover 16 to 20, then 17 to 19, then 18,
        // to the right of the arrows.
        ll_x += 12;
    }
    for (int i = 1; i <= 5; ++i)
        pb::SetPixel(ahdc, ll_x + i, ll_y, 0);
    ll_y += 1;
    ll_x += 1;
    for (int i = 1; i <= 3; ++i)
        pb::SetPixel(ahdc, ll_x + i, ll_y, 0);
    ll_y += 1;
    ll_x += 2;
    pb::SetPixel(ahdc, ll_x, ll_y, 0);
    return 1;
}

// Entries are children of the menu, and skipped ones are deleted at once. Separators count in the
// answer. A hosted control leaves lb_line alone, so button, separator, control, separator, button
// gives three entries, with one line between the buttons.
int u_cst_toolbarchevron::of_buildmenu(QMenu &menu)
{
    int ll_item = 0;
    bool lb_line = false;
    for (const toolbaritem &item : itoolbaritems) {
        auto *entry = new m_toolbarstripmenu(&menu);
        entry->setText(QString());
        if (!item.separator && !item.objecttype) {
            entry->setText(item.text);
            // A disabled item stays disabled in the menu too.
            entry->setEnabled(item.enabled);
            lb_line = false;
        } else if (!item.objecttype) {
            entry->setText(QStringLiteral("-"));
        }
        const QString text = entry->text();
        if (!text.isEmpty() && !lb_line) {
            ++ll_item;
            entry->iuo_parent = iuo_parent;
            if (text == QLatin1String("-"))
                entry->setSeparator(true);
            menu.addAction(entry);
        } else {
            delete entry;
        }
        if (text == QLatin1String("-"))
            lb_line = true;
    }
    return ll_item;
}

long u_cst_toolbarchevron::clicked(quint32, int, int ypos)
{
    QPointer<u_cst_toolbarchevron> self(this);
    {
        // The menu has no parent, so closing the window cannot delete this stack object; the block
        // ends its life before self is tested.
        QMenu menu;
        if (of_buildmenu(menu) > 0) {
            // Left edge of the chevron, 10 units above its bottom edge.
            const QPoint local(0, pb::yUnitsToPixels(Height() - 10));
            Q_UNUSED(ypos);
            const QPoint global = mapToGlobal(local);
            if (popupHandler())
                popupHandler()(menu, global);
            else
                menu.exec(global);
        }
    }
    // A choice may have closed the window that holds the strip.
    if (!self)
        return 0;
    of_releasemouse();
    postMouseLeave();
    SetRedraw(true);
    return 0;
}
