// Item painting of the toolbar strip's painter: separators, state backgrounds
// with their borders, pictures and texts. Lives with the toolbar because the
// painter only knows the item record by name.
#include "controls/paint/n_cst_toolbarstrip_gradient.h"
#include "controls/toolbar/toolbaritem.h"
#include "platform/gdi/GdiTypes.h"

namespace
{

constexpr qint32 ild_blend50 = 4;
constexpr qint32 disabledTextColor = 6579300;  // RGB(100, 100, 100)
constexpr qint32 disabledBlendColor = 8421504; // RGB(128, 128, 128)

// Halves kept until the end, then the fraction dropped toward zero.
qint32 halfDiff(qint32 a, qint32 b, qint32 addend)
{
    // Example: 20, 13 and 1 give 10 - 6.5 + 1 = 4.5, so 4; halving in integers would give 5.
    return qint32(double(a) * 0.5 - double(b) * 0.5 + double(addend));
}

} // namespace

// Paints the shown items in list order and answers 1. The outline decides what can be drawn: a
// separator needs two points, a hosted control three and a button four, and an item with fewer is
// skipped. A button is built up from the back: gradient and border, then text, then picture.
int n_cst_toolbarstrip_gradient::of_drawbuttons(QWidget *ado_palette, QList<toolbaritem> ast_buttons,
                                                const QString &fontname, int fontsize, qint32 fontcolor,
                                                qint32 al_imagelist, qint32 al_currentorientation)
{
    // Kept outside the loop: a hosted control's caption takes the colour left by the last button
    // painted before it, or black when there was none.
    qint32 ll_textcolor = 0;
    bool lb_bold = false;
    const qsizetype ll_count = ast_buttons.size();
    for (qsizetype ll_index = 0; ll_index < ll_count; ++ll_index) {
        const toolbaritem &item = ast_buttons[ll_index];
        if (!item.visible || item.hidden)
            continue;
        const QList<point> &lp = item.paintregion;
        if (item.separator) {
            if (lp.size() < 2)
                continue;
            const qint16 x1 = qint16(lp[0].px), y1 = qint16(lp[0].py), x2 = qint16(lp[1].px),
                         y2 = qint16(lp[1].py);
            // Orientation 1 is a horizontal strip, so its separators stand upright.
            if (al_currentorientation == 1)
                of_drawverticalline(x1, y1, x2, y2, item.separatorcolor);
            else
                of_drawhorizontalline(x1, y1, x2, y2, item.separatorcolor);
            continue;
        }
        if (item.objecttype) {
            if (item.text.trimmed().isEmpty() || lp.size() < 3)
                continue;
            // Only the caption is drawn for a hosted control. With a bottom edge of 26 and a text
            // height of 13 its top is 13 - 6.5 + 1 = 7.5, so 7.
            of_drawtext(ado_palette, item.text, ll_textcolor, fontname, fontsize, lb_bold, align_left,
                        lp[0].px + 2, halfDiff(lp[2].py, item.textheight, 1), item.textwidth, lp[2].py, false,
                        false, false, true);
            continue;
        }
        if (lp.size() < 4)
            continue;
        gradient_rect l_gradient;
        // These are indexes into corner, which is why only corners 0 and 2 are given colours
        // below.
        l_gradient.upperleft = 0;
        l_gradient.lowerright = 2;
        if (item.backcolor1 > -1) {
            for (int v = 0; v < 4; ++v) {
                corner[v].x = lp[v].px;
                corner[v].y = lp[v].py;
            }
            setVertexColor(corner[0], item.backcolor1);
            setVertexColor(corner[2], item.backcolor2);
            const qint32 x1 = lp[0].px, y1 = lp[0].py, x3 = lp[2].px, y3 = lp[2].py;
            const quint32 hrpen = createpen(0, 0, quint32(item.bordercolor));
            const quint32 oldpen = selectobject(quint32(il_hdc), hrpen);
            // The clip lies one pixel inside the frame: with x1 = 10 and x3 = 40 the rectangle
            // covers columns 9 to 39 and the region 10 to 38, so the gradient, which would reach
            // 39, leaves the border standing.
            const quint32 hrgn = createrectrgn(x1, y1, x3 - 1, y3 - 1);
            rectangle(quint32(il_hdc), x1 - 1, y1 - 1, x3, y3);
            selectcliprgn(quint32(il_hdc), hrgn);
            gradientrectangle(il_hdc, corner, 4, &l_gradient, 1, 1);
            // Lifts the clip, or later items would be cut to this button. The old pen goes back
            // before the deletion because GDI does not delete a selected pen.
            selectcliprgn(quint32(il_hdc), 0);
            selectobject(quint32(il_hdc), oldpen);
            deleteobject(hrpen);
            deleteobject(hrgn);
        }
        ll_textcolor = item.enabled ? fontcolor : disabledTextColor;
        lb_bold = false;
        if (item.displaytext) {
            // The text starts after the picture: a left edge of 100 and a 16 pixel picture give
            // 121. On a vertical strip it starts 26 pixels below the top edge instead.
            if (al_currentorientation == 1)
                of_drawtext(ado_palette, item.text, ll_textcolor, fontname, fontsize, lb_bold, align_left,
                            lp[0].px + 5 + item.imagesize, halfDiff(lp[2].py, item.textheight, lp[0].py),
                            item.textwidth, item.imagesize + 2, false, false, false, true);
            else
                of_drawverticaltext(ado_palette, item.text, ll_textcolor, fontname, fontsize, lb_bold,
                                    align_left, 0, lp[0].py + 10 + item.imagesize, item.imagesize + 2, 0,
                                    false, false, false, true);
        }
        if (item.enabled) {
            // Image list positions count from 0, imageindex from 1.
            imagelist_draw(al_imagelist, item.imageindex - 1, il_hdc, lp[0].px + 2, lp[0].py + 2,
                           pb::ILD_TRANSPARENT);
        } else {
            const qint32 ll_parm = of_bitwiseor(pb::ILD_TRANSPARENT, ild_blend50);
            imagelist_drawex(al_imagelist, item.imageindex - 1, il_hdc, lp[0].px + 2, lp[0].py + 2,
                             item.imagesize, item.imagesize, -1, disabledBlendColor, quint32(ll_parm));
        }
    }
    return 1;
}
