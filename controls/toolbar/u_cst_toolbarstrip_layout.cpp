// The layout pass of the toolbar strip: item outlines, sizes, state colours,
// overflow into the chevron, and the chevron's place.
#include "controls/toolbar/u_cst_toolbarchevron.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "platform/runtime/Units.h"

// The running state of one pass, in pixels. ll_x and ll_y are the place where the next item
// starts, and the place methods advance them; ll_height and ll_controlwidth are the strip's size.
// lb_somehidden is set by the first item that overflows and stays set for the rest of the pass.
struct u_cst_toolbarstrip::Pass {
    qint32 ll_x = 0;
    qint32 ll_y = 0;
    qint32 ll_height = 0;
    qint32 ll_controlwidth = 0;
    qint32 ll_width = 0;
    qint32 ll_textwidth = 0;
    qint32 objectwidth = 0;
    point p;
    bool lb_somehidden = false;
};

namespace
{

// Sets point n (1-based) of an outline, creating the points before it at (0, 0).
point &pointAt(QList<point> &region, int n)
{
    // n must be at least 1. The reference goes into the list and is good only until the list grows
    // again.
    while (region.size() < n)
        region.append(point{});
    return region[n - 1];
}

// The width of a button: its picture (when it has one) and its text, with the
// margins around them. Records the picture size the button is drawn with.
qint32 buttonWidth(toolbaritem &item, qint32 imageSize, qint32 textWidth)
{
    // With a 16 pixel picture and text 30 wide the button is 16 + 2 + 2 + 30 + 2 = 52; without a
    // picture it is 30 + 4 = 34.
    if (!item.image.isEmpty()) {
        item.imagesize = imageSize;
        return imageSize + 2 + 2 + textWidth + 2;
    }
    item.imagesize = 0;
    return textWidth + 2 + 2;
}

// An item past the strip's end is hidden and goes into the chevron's list.
void markOverflow(toolbaritem &item, bool over, u_cst_toolbarchevron *chevron, bool &somehidden)
{
    // Written on each pass, so an item that fits again after the strip has grown loses its mark.
    // It is set before the item is registered, so that the chevron receives it already marked.
    item.hidden = over;
    if (over) {
        chevron->of_registeritem(item);
        somehidden = true;
    }
}

} // namespace

// The left pass must run first: it empties the chevron's list and sets il_leftendpoint,
// ib_lefthidden and the chevron's visibility, all of which the right pass reads.
int u_cst_toolbarstrip::of_updatepoints()
{
    of_updatepointsleft();
    of_updatepointsright();
    return 1;
}

// index is the item's number over both groups, to be comparable with il_index and il_moindex. Both
// back colours start at -1 so that the look of an earlier state does not stay behind.
void u_cst_toolbarstrip::setStateColors(toolbaritem &item, qint32 index) const
{
    item.backcolor1 = -1;
    item.backcolor2 = -1;
    if (index == il_index) {
        // The pressed look needs the button held and il_moindex on this same item; otherwise the
        // item at il_index gets the highlight look.
        if (ib_mousedown && !ib_mouseleave && il_moindex == index) {
            item.backcolor1 = of_getcolor(QStringLiteral("SELECTED1"));
            item.backcolor2 = of_getcolor(QStringLiteral("SELECTED2"));
        } else {
            item.backcolor1 = of_getcolor(QStringLiteral("HIGHLIGHT1"));
            item.backcolor2 = of_getcolor(QStringLiteral("HIGHLIGHT2"));
        }
        item.bordercolor = of_getcolor(QStringLiteral("HIGHLIGHTBORDER"));
    }
    // A toggled item keeps the highlight look, pressed or not.
    if (item.toggle) {
        item.backcolor1 = of_getcolor(QStringLiteral("HIGHLIGHT1"));
        item.backcolor2 = of_getcolor(QStringLiteral("HIGHLIGHT2"));
        item.bordercolor = of_getcolor(QStringLiteral("HIGHLIGHTBORDER"));
    }
}

// Works in layout units, unlike the item placement. A horizontal strip has the chevron at its
// right end before the reserved band: width 498, no band, a chevron 50 wide and a border put it at
// 498 - 50 - 4 = 444.
void u_cst_toolbarstrip::placeChevron()
{
    u_cst_toolbarchevron *c = uo_toolbarchevron;
    const int h = Height();
    const int w = il_currentorientation == horizontal ? Width() - reservedEnd_ : Width();
    if (il_currentorientation == horizontal) {
        const int ch = ib_displayborder ? h - 10 : h - 8;
        c->Resize(c->Width(), ch);
        c->Move(ib_displayborder ? w - c->Width() - 4 : w - c->Width() - 2, 2);
    } else if (il_currentorientation == vertical) {
        // Resized before it is moved, because the move reads the new height to find the place at
        // the lower end.
        c->Resize(ib_displayborder ? w - 8 : w - 6, 50);
        c->Move(4, ib_displayborder ? h - c->Height() - 8 : h - c->Height());
    }
    // Keeps the chevron above hosted controls, which are children of the strip as well.
    c->raise();
}

int u_cst_toolbarstrip::of_updatepointsleft()
{
    Pass p;
    p.ll_y = 3;
    p.ll_x = 2;
    p.ll_height = pb::yUnitsToPixels(Height());
    p.ll_controlwidth = pb::xUnitsToPixels(Width());
    // Cleared once per layout, here only; the right pass adds its overflow behind the entries of
    // this one.
    uo_toolbarchevron->of_clearitems();
    // The right group's limit is where this pass's left group ends; an empty
    // left group leaves the whole row to it.
    if (il_currentorientation != vertical)
        il_leftendpoint = p.ll_x;
    const int ll_count = int(toolbaritemsleft.size());
    // The counter also runs over the items that are skipped, since setStateColors needs the place
    // in the whole list, not in the group.
    for (int ll_index = 1; ll_index <= ll_count; ++ll_index) {
        toolbaritem &item = toolbaritemsleft[ll_index - 1];
        if (!item.visible || item.position == right)
            continue;
        item.paintregion.clear();
        setStateColors(item, ll_index);
        if (il_currentorientation == vertical)
            placeVertical(p, item, false);
        else
            placeHorizontalLeft(p, item);
    }
    uo_toolbarchevron->setVisible(p.lb_somehidden);
    ib_lefthidden = p.lb_somehidden;
    if (p.lb_somehidden)
        placeChevron();
    return 1;
}

// Lays out the right group from the trailing end inwards, so its first item in the list stands
// outermost. It may run twice in one layout and therefore starts with a fresh Pass.
void u_cst_toolbarstrip::runRightPass(Pass &p, qint32 startX, int chevronCount)
{
    p = Pass{};
    p.ll_y = il_currentorientation == vertical ? pb::yUnitsToPixels(Height()) - 3 : 3;
    p.ll_x = startX;
    p.ll_height = pb::yUnitsToPixels(Height());
    p.ll_controlwidth = pb::xUnitsToPixels(Width());
    // Cuts the chevron's list back to the left group's entries, so that a second run does not
    // register the same items twice.
    while (uo_toolbarchevron->itoolbaritems.size() > chevronCount)
        uo_toolbarchevron->itoolbaritems.removeLast();
    // isHidden() tells the chevron's own state even while the strip itself is not shown;
    // isVisible() would then be false in any case.
    const bool chevronShown = !uo_toolbarchevron->isHidden();
    const int ll_count = int(toolbaritemsleft.size());
    for (int ll_index = 1; ll_index <= ll_count; ++ll_index) {
        toolbaritem &item = toolbaritemsleft[ll_index - 1];
        if (!item.visible || item.position == left)
            continue;
        // The left group has already overflowed, so there is no room left and the whole right
        // group goes into the chevron.
        if (chevronShown) {
            item.hidden = true;
            uo_toolbarchevron->of_registeritem(item);
            continue;
        }
        item.paintregion.clear();
        item.hidden = false;
        setStateColors(item, ll_index);
        if (il_currentorientation == vertical)
            placeVertical(p, item, true);
        else
            placeHorizontalRight(p, item);
    }
}

int u_cst_toolbarstrip::of_updatepointsright()
{
    Pass p;
    const int before = int(uo_toolbarchevron->itoolbaritems.size());
    const int end = il_currentorientation == horizontal ? Width() - reservedEnd_ : Width();
    runRightPass(p, pb::xUnitsToPixels(end) - 2, before);
    // Both runs must see the chevron still hidden, or the second would send the whole group into
    // it. That is why its visibility is changed only after them.
    if (p.lb_somehidden && il_currentorientation == horizontal && !ib_lefthidden) {
        // The chevron is about to show at the trailing end: lay the right
        // group out again in front of it instead of under it.
        runRightPass(p, pb::xUnitsToPixels(of_getwidth()) - 2, before);
    }
    // ib_lefthidden is needed as well: when the left group overflowed, the right pass does not set
    // lb_somehidden itself, and the chevron would vanish.
    uo_toolbarchevron->setVisible(p.lb_somehidden || ib_lefthidden);
    if (p.lb_somehidden)
        placeChevron();
    return 1;
}

// ll_x is the left edge of the next item and moves on even past a hidden one, so once a button
// overflows, the buttons and separators after it do too. il_leftendpoint stops at the last place
// before the first overflow.
void u_cst_toolbarstrip::placeHorizontalLeft(Pass &p, toolbaritem &item)
{
    auto limit = [this] { return pb::xUnitsToPixels(of_getwidth()); };
    auto hide = [&](bool over) { markOverflow(item, over, uo_toolbarchevron, p.lb_somehidden); };
    if (item.separator) {
        item.separatorcolor = of_getcolor(QStringLiteral("SEPARATOR"));
        pointAt(item.paintregion, 1) = point{p.ll_x, p.ll_y + 3};
        pointAt(item.paintregion, 2) = point{p.ll_x, p.ll_height - p.ll_y - 4};
        hide(item.paintregion[1].px > limit());
        p.ll_x += 5;
        if (!p.lb_somehidden)
            il_leftendpoint = p.ll_x;
        return;
    }
    if (item.objecttype) {
        QWidget *control = item.objectreference;
        if (!item.text.trimmed().isEmpty()) {
            p.p = of_gettextwidth(item.text, false);
            item.textwidth = p.p.px;
            item.textheight = p.p.py;
            // Asking for point 3 also creates points 1 and 2, which makes the access to
            // paintregion[0] on the next line valid.
            pointAt(item.paintregion, 3).py = pb::yUnitsToPixels(Height());
            item.paintregion[0].px = p.ll_x;
            p.ll_textwidth = p.p.px + 2;
        } else {
            p.ll_textwidth = 0;
        }
        if (control)
            control->move(p.ll_x + p.ll_textwidth + 4, p.ll_y - 1);
        // From x = 2, with a label 30 wide and a control of 100, the control stands at 2 + 32 + 4
        // = 38 and the next item starts at 142. A null control counts as width 0, but the margins
        // remain.
        p.ll_x += p.ll_textwidth + 4 + (control ? control->width() : 0) + 4;
        if (!p.lb_somehidden)
            il_leftendpoint = p.ll_x;
        return;
    }
    if (item.displaytext) {
        p.p = of_gettextwidth(item.text, false);
        p.ll_textwidth = p.p.px;
        item.textheight = p.p.py;
    } else {
        p.ll_textwidth = 0;
    }
    p.ll_width = buttonWidth(item, il_currentsize, p.ll_textwidth);
    item.textwidth = p.ll_textwidth;
    pointAt(item.paintregion, 1) = point{p.ll_x, p.ll_y};
    pointAt(item.paintregion, 2) = point{p.ll_x + p.ll_width, p.ll_y};
    pointAt(item.paintregion, 3) = point{p.ll_x + p.ll_width, p.ll_height - p.ll_y + 1};
    pointAt(item.paintregion, 4) = point{p.ll_x, p.ll_height - p.ll_y + 1};
    // Index 2 is the lower right corner. With a limit of 200, a button from 180 to 202 is hidden.
    hide(item.paintregion[2].px > limit());
    if (!p.lb_somehidden)
        il_leftendpoint = p.ll_x + p.ll_width + 2;
    p.ll_x += p.ll_width + 2;
}

// The mirror of the left placement: ll_x is the right edge of the next item and decreases. An item
// overflows when its left edge would fall before il_leftendpoint, so the left group takes
// precedence.
void u_cst_toolbarstrip::placeHorizontalRight(Pass &p, toolbaritem &item)
{
    auto hide = [&](bool over) { markOverflow(item, over, uo_toolbarchevron, p.lb_somehidden); };
    if (item.separator) {
        item.separatorcolor = of_getcolor(QStringLiteral("SEPARATOR"));
        pointAt(item.paintregion, 1) = point{p.ll_x - 2, p.ll_y + 3};
        pointAt(item.paintregion, 2) = point{p.ll_x - 2, p.ll_height - p.ll_y - 4};
        hide(item.paintregion[0].px < il_leftendpoint);
        p.ll_x -= 4;
        return;
    }
    if (item.objecttype) {
        QWidget *control = item.objectreference;
        p.objectwidth = control ? control->width() : 0;
        if (!item.text.trimmed().isEmpty()) {
            p.p = of_gettextwidth(item.text, false);
            p.ll_textwidth = p.p.px + 2;
            item.textwidth = p.p.px;
            item.textheight = p.p.py;
            pointAt(item.paintregion, 3).py = pb::yUnitsToPixels(Height());
            item.paintregion[0].px = p.ll_x - p.objectwidth - p.ll_textwidth - 4;
        } else {
            p.ll_textwidth = 0;
        }
        if (control)
            control->move(p.ll_x - p.objectwidth - 4, p.ll_y - 1);
        // From ll_x = 400, a control of 100 with a label 30 wide puts the control at 296 and the
        // label at 264, and the next item ends at 260.
        p.ll_x -= p.ll_textwidth + 4 + p.objectwidth + 4;
        return;
    }
    if (item.displaytext) {
        p.p = of_gettextwidth(item.text, false);
        p.ll_textwidth = p.p.px;
        item.textheight = p.p.py;
    } else {
        p.ll_textwidth = 0;
    }
    p.ll_width = buttonWidth(item, il_currentsize, p.ll_textwidth);
    item.textwidth = p.ll_textwidth;
    pointAt(item.paintregion, 1) = point{p.ll_x - p.ll_width, p.ll_y};
    pointAt(item.paintregion, 2) = point{p.ll_x, p.ll_y};
    pointAt(item.paintregion, 3) = point{p.ll_x, p.ll_height - p.ll_y + 1};
    pointAt(item.paintregion, 4) = point{p.ll_x - p.ll_width, p.ll_height - p.ll_y + 1};
    hide(item.paintregion[0].px < il_leftendpoint);
    p.ll_x -= p.ll_width + 2;
}

// The extent along the strip is vertical here, so ll_width is a button's height on screen. The
// left group grows down from the top, the right group up from the bottom.
void u_cst_toolbarstrip::placeVertical(Pass &p, toolbaritem &item, bool rightGroup)
{
    auto limit = [this] { return pb::yUnitsToPixels(of_getheight()); };
    auto hide = [&](bool over) { markOverflow(item, over, uo_toolbarchevron, p.lb_somehidden); };
    if (item.separator) {
        item.separatorcolor = of_getcolor(QStringLiteral("SEPARATOR"));
        if (!rightGroup) {
            pointAt(item.paintregion, 1) = point{p.ll_x + 3, p.ll_y};
            pointAt(item.paintregion, 2) = point{p.ll_controlwidth - p.ll_x - 4, p.ll_y};
            hide(item.paintregion[1].py > limit());
            p.ll_y += 4;
        } else {
            pointAt(item.paintregion, 1) = point{5, p.ll_y - 2};
            pointAt(item.paintregion, 2) = point{p.ll_controlwidth - 6, p.ll_y - 2};
            p.ll_y -= 4;
        }
        return;
    }
    if (item.objecttype) {
        // of_addobject refuses controls in a vertical strip, but il_currentorientation is public
        // and may change after one was added; the control is then hidden and takes no room.
        if (item.objectreference)
            item.objectreference->setVisible(false);
        return;
    }
    if (item.displaytext) {
        p.p = of_gettextwidth(item.text, false);
        // The text runs along the strip, so its py is the extent that counts for the button and px
        // is its thickness.
        p.ll_textwidth = p.p.py;
        item.textwidth = p.p.px;
    } else {
        p.ll_textwidth = 0;
    }
    p.ll_width = buttonWidth(item, il_currentsize, p.ll_textwidth);
    // With a 16 pixel picture and text 30 long, the button takes 52 + 5 = 57 pixels of the strip.
    if (item.displaytext)
        p.ll_width += 5;
    item.textheight = p.ll_textwidth;
    if (!rightGroup) {
        pointAt(item.paintregion, 1) = point{p.ll_x, p.ll_y};
        pointAt(item.paintregion, 2) = point{p.ll_controlwidth - p.ll_x, p.ll_y};
        pointAt(item.paintregion, 3) = point{p.ll_controlwidth - p.ll_x, p.ll_y + p.ll_width};
        pointAt(item.paintregion, 4) = point{p.ll_x, p.ll_y + p.ll_width};
        // Asks for 12 pixels to spare below the button: with a limit of 200, one that ends at 190
        // is already hidden.
        hide(item.paintregion[2].py + 12 > limit());
        p.ll_y += p.ll_width + 2;
    } else {
        // ll_y is the lower edge of the button here, so the outline reaches up from it.
        pointAt(item.paintregion, 1) = point{2, p.ll_y - p.ll_width};
        pointAt(item.paintregion, 2) = point{p.ll_controlwidth - 2, p.ll_y - p.ll_width};
        pointAt(item.paintregion, 3) = point{p.ll_controlwidth - 2, p.ll_y};
        pointAt(item.paintregion, 4) = point{2, p.ll_y};
        p.ll_y -= p.ll_width + 2;
    }
}
