/*
 * Paints gradients, text, lines and ellipses for the XP look. Text, line and ellipse positions
 * come in layout units and are converted to pixels just before drawing, and the text edges are
 * converted back. Everything goes to the shared device context, and the gradients also use the
 * shared corner table, so both must be set up before the short gradient call. Pens and brushes
 * made here are deleted here, after the old ones are selected again.
 */
#include "controls/listbar/n_cst_xplistbar_gradient.h"

#include "platform/gdi/Gdi.h"
#include "platform/runtime/Units.h"

void n_cst_xplistbar_gradient::of_horizontalgradient(qint32 al_color1, qint32 al_color2)
{
    setVertexColor(corner[0], al_color1);
    setVertexColor(corner[2], al_color2);
    // The mesh names vertices 0 and 2, two opposite corners, which is why only these two are
    // coloured.
    gradient_rect mesh[1] = {{0, 2}};
    gradientrectangle(il_hdc, corner, 4, mesh, 1, gradient_fill_rect_h);
}

void n_cst_xplistbar_gradient::of_horizontalgradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette,
                                                     bool ab_border)
{
    of_setdevicecontext(ado_palette);
    ib_displayborder = ab_border;
    of_horizontalgradient(al_color1, al_color2);
}

int n_cst_xplistbar_gradient::of_drawtext(QWidget *ado_palette, const QString &as_text, qint32 al_color,
                                          const QString &as_font, qint32 al_size, bool ab_bold,
                                          qint32 al_align, qint32 al_x, qint32 al_y, qint32 al_width,
                                          qint32 al_height, bool ab_displayshadow)
{
    return of_drawtext(ado_palette, as_text, al_color, as_font, al_size, ab_bold, al_align, al_x, al_y,
                       al_width, al_height, ab_displayshadow, false, false, false);
}

int n_cst_xplistbar_gradient::of_drawtext(QWidget *ado_palette, const QString &as_text, qint32 al_color,
                                          const QString &as_font, qint32 al_size, bool ab_bold,
                                          qint32 al_align, qint32 al_x, qint32 al_y, qint32 al_width,
                                          qint32 al_height, bool, bool ab_elipse, bool ab_underline,
                                          bool ab_wordwrap)
{
    TextSetup t;
    if (!beginText(ado_palette, as_text, al_color, as_font, al_size, ab_bold, al_align, al_height, ab_elipse,
                   ab_underline, ab_wordwrap, t))
        return 0;
    // The third and fourth values are edges and not sizes: a text at 100 with an al_width of 400
    // has 300 units of room.
    rect l_rect{pb::xUnitsToPixels(al_x), pb::yUnitsToPixels(al_y), pb::xUnitsToPixels(al_width),
                pb::yUnitsToPixels(al_height)};
    if (!ab_elipse)
        drawtext(t.dc, as_text, qint32(as_text.size()), l_rect, quint32(t.calcFormat));
    // Measuring pulls the right edge in to the text. A right-aligned text needs the original edge
    // back, or it would end where the measured text ended. The comparison is exact, so a format
    // with further flags keeps the measured edge.
    if (t.format == align_right)
        l_rect.right = pb::xUnitsToPixels(al_width);
    drawtext(t.dc, as_text, qint32(as_text.size()), l_rect, quint32(t.format));
    // The results are the bottom and right edges in layout units, counted from the control's
    // origin, so a caller who needs the size must subtract the starting point.
    il_newheight = pb::yPixelsToUnits(l_rect.bottom);
    il_newwidth = pb::xPixelsToUnits(l_rect.right);
    releaseTextFonts(t.previousFont);
    return 1;
}

void n_cst_xplistbar_gradient::of_drawline(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 al_color1)
{
    of_drawline(x1, y1, x2, y2, al_color1, true);
}

void n_cst_xplistbar_gradient::of_drawline(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 al_color1,
                                           bool ab_double)
{
    const qint32 px1 = pb::xUnitsToPixels(x1), py1 = pb::yUnitsToPixels(y1);
    const qint32 px2 = pb::xUnitsToPixels(x2), py2 = pb::yUnitsToPixels(y2);
    drawOneLine(px1, py1, px2, py2, al_color1);
    // The offset is added after the conversion, so the white line lies exactly one pixel lower
    // whatever the scale of the units.
    if (ab_double)
        drawOneLine(px1, py1 + 1, px2, py2 + 1, qint32(pb::RGB(255, 255, 255)));
}

void n_cst_xplistbar_gradient::of_drawcircle(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 al_color1,
                                             qint32 al_color2)
{
    const qint32 px1 = pb::xUnitsToPixels(x1), px2 = pb::xUnitsToPixels(x2);
    const qint32 py1 = pb::yUnitsToPixels(y1), py2 = pb::yUnitsToPixels(y2);
    const quint32 dc = quint32(il_hdc);
    quint32 pen = createpen(0, 0, quint32(al_color1));
    quint32 brush = createsolidbrush(al_color2);
    quint32 oldPen = selectobject(dc, pen);
    quint32 oldBrush = selectobject(dc, brush);
    // With its start and end points the same, the chord closes into a whole ellipse. The larger
    // one must come first: the second, one pixel smaller on each side, then covers its inside and
    // leaves two outlines, one within the other.
    chord(il_hdc, px1 - 1, py1 - 1, px2 + 1, py2 + 1, 1, 1, 1, 1);
    chord(il_hdc, px1, py1, px2, py2, 1, 1, 1, 1);
    // The old pen and brush go back before the deletes, since a selected object must not be
    // deleted.
    selectobject(dc, oldPen);
    selectobject(dc, oldBrush);
    deleteobject(pen);
    deleteobject(brush);
}

quint32 n_cst_xplistbar_gradient::chord(qint32 hdc2, qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 x3,
                                        qint32 y3, qint32 x4, qint32 y4)
{
    return pb::Chord(pb::HDC(hdc2), x1, y1, x2, y2, x3, y3, x4, y4) ? 1 : 0;
}
