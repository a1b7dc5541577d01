/*
 * Turns the bar's size, style and captions into button outlines in client pixels, and finds the
 * button under a point from them. A change of picture size or style marks the layout dirty;
 * of_updatepoints then picks the button or the list layout, which measures the captions in the
 * hidden label's context. The same pass sets the looks from the hovered and selected positions and
 * decides whether the down arrow shows. Scrolling later shifts these outlines in place, so hit
 * testing follows what has been scrolled.
 */
#include "controls/listbar/u_cst_buttonlistbar.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Window.h"
#include "platform/runtime/Units.h"

namespace
{

// The corner order matters to other code: of_scrollstep reads corner 0 for the top of the first
// button and corner 3 for the bottom of the last.
QList<point> outline(qint32 left, qint32 top, qint32 right, qint32 bottom)
{
    return {point{left, top}, point{right, top}, point{right, bottom}, point{left, bottom}};
}

} // namespace

// Sets flags and colours together so they cannot disagree. The colours are copied into the button,
// so it keeps the old ones after a theme change until its look is set again.
void u_cst_buttonlistbar::setLook(buttons &b, bool hovered, bool selected) const
{
    b.ab_mouseover = hovered;
    b.ab_selected = selected;
    if (hovered && selected) {
        b.al_backcolor1 = of_getcolor(QStringLiteral("HOVERSELECTED1"));
        b.al_backcolor2 = of_getcolor(QStringLiteral("HOVERSELECTED2"));
    } else if (hovered) {
        b.al_backcolor1 = of_getcolor(QStringLiteral("HOVER1"));
        b.al_backcolor2 = of_getcolor(QStringLiteral("HOVER2"));
    } else if (selected) {
        b.al_backcolor1 = of_getcolor(QStringLiteral("SELECTED1"));
        b.al_backcolor2 = of_getcolor(QStringLiteral("SELECTED2"));
    } else {
        b.al_backcolor1 = 0;
        b.al_backcolor2 = 0;
    }
}

int u_cst_buttonlistbar::of_setsize(int ai_size)
{
    // The size is stored even when no image list matches it: 30 gives a 30 pixel layout while
    // il_imagelist stays on the list chosen before.
    il_currentsize = ai_size;
    chooseImageList();
    ib_dirty = true;
    redraw();
    return 1;
}

void u_cst_buttonlistbar::chooseImageList()
{
    switch (il_currentsize) {
    case small:
        il_imagelist = il_imagelistsmall;
        break;
    case medium:
        il_imagelist = il_imagelistmedium;
        break;
    case large:
        il_imagelist = il_imagelistlarge;
        break;
    case xlarge:
        il_imagelist = il_imagelistxlarge;
        break;
    default:
        break;
    }
}

int u_cst_buttonlistbar::of_setstyle(qint32 al_style)
{
    il_currentstyle = al_style;
    // Back to the unscrolled start, as row heights differ between the styles and an old offset
    // would not fit.
    il_y = 20;
    ib_dirty = true;
    redraw();
    return 1;
}

int u_cst_buttonlistbar::of_updatepoints()
{
    if (il_currentstyle == button)
        return of_updatepointsbutton();
    if (il_currentstyle == list)
        return of_updatepointslist();
    // An unknown style leaves outlines and arrows untouched.
    return 0;
}

// Vertical bars stack buttons of equal width whose height follows the wrapped caption; horizontal
// bars place them side by side, as wide as the caption or the picture size, whichever is larger.
int u_cst_buttonlistbar::of_updatepointsbutton()
{
    const qint32 ll_count = qint32(ist_buttons.size());
    qint32 ll_x = 10, ll_y, ll_width, ll_height;
    if (il_currentorientation == vertical) {
        ll_y = pb::yUnitsToPixels(il_y);
        ll_width = pb::xUnitsToPixels(Width());
        ll_height = il_currentsize;
    } else {
        ll_y = 10;
        ll_width = il_currentsize;
        ll_height = pb::yUnitsToPixels(Height());
    }
    const pb::HWND label = pb::Handle(st_buttonlistbarlabel);
    const pb::HDC ll_dc = pb::GetDC(label);
    n_cst_buttonlistbar_gradient ln_gradient;
    ln_gradient.of_sethdc(qint32(ll_dc));
    for (qint32 ll_index = 1; ll_index <= ll_count; ++ll_index) {
        buttons &b = ist_buttons[ll_index - 1];
        // A skipped button keeps its old outline and takes up no space in the row.
        if (b.ab_invalid)
            continue;
        b.ast_point.clear();
        // il_index and il_selected are compared with positions here, so hover and selection
        // survive a new layout.
        setLook(b, il_index == ll_index, il_selected == ll_index);
        if (il_currentorientation == vertical) {
            ln_gradient.of_drawtext(st_buttonlistbarlabel, b.as_text, 0, QStringLiteral("tahoma"), 11, false,
                                    1, 0, 0, ll_width - 2 * ll_x, 0, false, false, false, true);
            // With size 24 and a caption 13 pixels high this gives 39; the outline is 49 high and
            // the next button starts 51 further down, a gap of 2.
            ll_height = il_currentsize + ln_gradient.il_newheight + 2;
            b.ast_point = outline(ll_x, ll_y, ll_width - ll_x, ll_y + ll_height + 10);
            ll_y = ll_y + ll_height + 12;
        } else {
            const qint32 ll_textwidth = of_gettextwidth(b.as_text);
            ll_width = ll_textwidth < il_currentsize ? il_currentsize : ll_textwidth;
            b.ast_point = outline(ll_x, ll_y, ll_x + ll_width, ll_height - ll_y);
            ll_x = ll_x + ll_width + 12;
        }
    }
    pb::ReleaseDC(label, ll_dc);
    // ll_y is now where a further button would start. It is in pixels and has to be converted
    // before it is compared with the bar's height in layout units.
    if (pb::yPixelsToUnits(ll_y) > Height())
        uo_scrolldown->Show();
    else
        uo_scrolldown->Hide();
    return 1;
}

// Rows run downwards whatever the orientation, with the caption beside the picture instead of
// below it.
int u_cst_buttonlistbar::of_updatepointslist()
{
    const qint32 ll_count = qint32(ist_buttons.size());
    qint32 ll_y = pb::yUnitsToPixels(il_y);
    const qint32 ll_x = 10;
    const qint32 ll_width = pb::xUnitsToPixels(Width());
    const pb::HWND label = pb::Handle(st_buttonlistbarlabel);
    const pb::HDC ll_dc = pb::GetDC(label);
    n_cst_buttonlistbar_gradient ln_gradient;
    ln_gradient.of_sethdc(qint32(ll_dc));
    for (qint32 ll_index = 1; ll_index <= ll_count; ++ll_index) {
        buttons &b = ist_buttons[ll_index - 1];
        if (b.ab_invalid)
            continue;
        b.ast_point.clear();
        setLook(b, il_index == ll_index, il_selected == ll_index);
        // The caption wraps in what the margins, the picture and a gap of 8 leave: 148 pixels for
        // a bar 200 wide at size 24.
        ln_gradient.of_drawtext(st_buttonlistbarlabel, b.as_text, 0, QStringLiteral("tahoma"), 11, false, 0,
                                0, 0, ll_width - 2 * ll_x - il_currentsize - 8, 0, false, false, false, true);
        // The taller of caption and picture decides. At size 24, a 13 pixel caption gives a row of
        // 28, and one of 39 gives 43.
        const qint32 ll_height =
            ln_gradient.il_newheight > il_currentsize ? ln_gradient.il_newheight + 4 : il_currentsize + 4;
        b.al_textheight = ln_gradient.il_newheight;
        b.ast_point = outline(ll_x, ll_y, ll_width - ll_x, ll_y + ll_height);
        ll_y = ll_y + ll_height + 2;
    }
    pb::ReleaseDC(label, ll_dc);
    if (pb::yPixelsToUnits(ll_y) > Height())
        uo_scrolldown->Show();
    else
        uo_scrolldown->Hide();
    return 1;
}

// Measures the caption as a single line in the label's font and adds 4 pixels of slack; the
// horizontal layout takes its widths from here.
int u_cst_buttonlistbar::of_gettextwidth(const QString &as_text)
{
    const pb::HWND lul_handle = pb::Handle(st_buttonlistbarlabel);
    const pb::HDC lul_hdc = pb::GetDC(lul_handle);
    const pb::HGDIOBJ previous = pb::SelectObject(lul_hdc, labelFont_);
    pb::SIZE lstr_size;
    pb::GetTextExtentPoint32W(lul_hdc, as_text, int(as_text.size()), &lstr_size);
    // The context must get its previous font back before it is released.
    pb::SelectObject(lul_hdc, previous);
    pb::ReleaseDC(lul_handle, lul_hdc);
    return lstr_size.cx + 4;
}

// Takes layout units and answers a position from 1, or -1 for no hit. Disabled buttons count as no
// hit. The arrows' bands are not excluded here; mousemove and buttonAt test for them first.
int u_cst_buttonlistbar::of_indexfrompoint(qint32 xpos, qint32 ypos)
{
    const qint32 lix = pb::xUnitsToPixels(xpos);
    const qint32 liy = pb::yUnitsToPixels(ypos);
    const qint32 ll_count = qint32(ist_buttons.size());
    for (qint32 ll_index = 1; ll_index <= ll_count; ++ll_index) {
        const buttons &b = ist_buttons[ll_index - 1];
        if (!b.ab_enabled)
            continue;
        const quint32 lul_rgn =
            in_gradient.createpolygonrgn(b.ast_point.constData(), qint32(b.ast_point.size()), 1);
        const qint32 hit = in_gradient.ptinregion(lul_rgn, lix, liy);
        // Deleted before the result is tested, so the early return does not leak the region.
        in_gradient.deleteobject(lul_rgn);
        if (hit != 0)
            return ll_index;
    }
    return -1;
}
