/*
 * Paints the list bar's buttons one after another from the pixel outlines stored in them. A
 * selected or hovered button first gets a rounded, bordered gradient; then come the caption and
 * the picture, placed by the bar's style. The drawing goes to il_hdc, which must be set
 * beforehand, and the outlines must be up to date. The shared corner table is overwritten for each
 * highlighted button.
 */
#include "controls/listbar/buttons.h"
#include "controls/listbar/n_cst_buttonlistbar_gradient.h"

namespace
{

// Half-products are worked out in decimal and then cut toward zero (-15.5 gives -15).
qint32 truncated(double v)
{
    return qint32(v);
}

} // namespace

int n_cst_buttonlistbar_gradient::of_drawbuttons(QWidget *ado_palette, QList<buttons> ast_buttons,
                                                 qint32 al_bordercolor, qint32 al_imagelist,
                                                 bool ab_boldselected, qint32 il_imagesize, qint32 al_height,
                                                 int al_style)
{
    const QString face = QStringLiteral("tahoma");
    for (const buttons &b : std::as_const(ast_buttons)) {
        // A button that was never given its outline has nothing to draw from.
        if (b.ast_point.size() < 4)
            continue;
        const point p1 = b.ast_point[0], p2 = b.ast_point[1], p3 = b.ast_point[2], p4 = b.ast_point[3];
        // Buttons wholly above or below the view are passed over. One that just touches an edge is
        // still drawn: with a height of 300, a top of 300 is painted and 301 is not.
        if (p4.py < 0 || p1.py > al_height)
            continue;
        // The gradient rectangle is spanned by vertices 0 and 2, the top left and bottom right
        // corners, so only these two need a colour.
        const gradient_rect l_gradient[1] = {{0, 2}};

        if (b.ab_selected || b.ab_mouseover) {
            for (int k = 0; k < 4; ++k) {
                corner[k].x = b.ast_point[k].px;
                corner[k].y = b.ast_point[k].py;
            }
            setVertexColor(corner[0], b.al_backcolor1);
            setVertexColor(corner[2], b.al_backcolor2);
            const quint32 dc = quint32(il_hdc);
            const quint32 hrpen = createpen(0, 0, quint32(al_bordercolor));
            const quint32 previousPen = selectobject(dc, hrpen);
            const quint32 hrgn = createroundrectrgn(p1.px, p1.py, p3.px, p3.py, 7, 7);
            roundrect(dc, p1.px - 1, p1.py - 1, p3.px, p3.py, 10, 10);
            // The gradient fills a plain rectangle, so it is clipped to the rounded region;
            // otherwise its square corners would cover the outline just drawn.
            selectcliprgn(dc, hrgn);
            gradientrectangle(il_hdc, corner, 4, l_gradient, 1, gradient_fill_rect_v);
            // The clip must go before the caption and picture are drawn, or they would be cut to
            // the region as well.
            selectcliprgn(dc, 0);
            // The old pen goes back first, because a pen must not be deleted while it is selected.
            selectobject(dc, previousPen);
            deleteobject(hrpen);
            deleteobject(hrgn);
        }

        // Enabled captions are black, disabled ones grey (100, 100, 100).
        const qint32 ll_textcolor = b.ab_enabled ? 0 : 6579300;
        const bool lb_bold = ab_boldselected && b.ab_selected;
        const bool lb_buttonstyle = al_style == 1;
        qint32 imageX, imageY;
        if (lb_buttonstyle) {
            // The caption box runs across the tile under the picture, down to the
            // tile's bottom: the width it was measured at by the layout, and a
            // real height, so the caption is never clipped away.
            of_drawtext(ado_palette, b.as_text, ll_textcolor, face, 11, lb_bold, align_center, p1.px,
                        p1.py + il_imagesize + 6, p2.px, p4.py, false, false, false, true);
            // Centres the picture across the tile: from 10 to 101 with a picture of 32, 10 + 45.5
            // - 16 = 39.5 becomes 39.
            imageX = truncated(p1.px + (p2.px - p1.px) * 0.5 - il_imagesize * 0.5);
            imageY = p1.py + 4;
        } else {
            // The caption starts 6 pixels after the picture's width and is centred by the height
            // the layout measured: a tile from 0 to 40 with a text height of 14 starts it at 13.
            of_drawtext(ado_palette, b.as_text, ll_textcolor, face, 11, lb_bold, align_left,
                        p1.px + il_imagesize + 6, truncated(p1.py + (p4.py - p1.py - b.al_textheight) * 0.5),
                        p2.px, p4.py, false, false, false, true);
            imageX = p1.px + 2;
            imageY = truncated(p1.py + (p4.py - p1.py - il_imagesize) * 0.5);
        }
        if (b.ab_enabled) {
            // Picture numbers count from 1 in the button and from 0 in the image list.
            imagelist_draw(al_imagelist, b.al_image - 1, il_hdc, imageX, imageY, quint32(ild_transparent));
        } else {
            // A disabled picture is blended half and half with the grey (128, 128, 128).
            const qint32 ll_parm = of_bitwiseor(ild_transparent, ild_blend50);
            imagelist_drawex(al_imagelist, b.al_image - 1, il_hdc, imageX, imageY, il_imagesize, il_imagesize,
                             -1, 8421504, quint32(ll_parm));
        }
    }
    return 1;
}
