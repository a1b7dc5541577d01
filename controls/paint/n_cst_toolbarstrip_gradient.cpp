/*
 * Paints a toolbar strip's gradients, separator lines and text on the painter's device context.
 * The two-band backgrounds measure the control through of_setdevicecontext, stop if that fails,
 * and then colour the vertex tables, draw the optional frame and fill the bands. The text methods
 * work with temporary fonts, which they release again before returning after a successful draw.
 * The turned font for vertical text is owned here and tracked by its own flag, next to the fonts
 * of the base class.
 */
#include "controls/paint/n_cst_toolbarstrip_gradient.h"

#include "platform/gdi/Gdi.h"
#include "platform/runtime/Units.h"

n_cst_toolbarstrip_gradient::~n_cst_toolbarstrip_gradient()
{
    // Tests the flag and not the handle, because releaseFonts leaves the old handle value in
    // iul_fontv after deleting the font.
    if (ib_vfontowned)
        pb::DeleteObject(iul_fontv);
}

void n_cst_toolbarstrip_gradient::releaseFonts()
{
    PainterCore::releaseFonts();
    // Clearing the flag makes a second call, or the destructor, skip a font that is already gone.
    if (ib_vfontowned) {
        pb::DeleteObject(iul_fontv);
        ib_vfontowned = false;
    }
}

void n_cst_toolbarstrip_gradient::of_verticalgradient(qint32, qint32, QWidget *, bool, qint32, int) {}

void n_cst_toolbarstrip_gradient::of_xpgradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette,
                                                bool ab_displayborder, qint32 al_bordercolor,
                                                bool ab_vertical)
{
    xpGradient(al_color1, al_color2, ado_palette, ab_displayborder, al_bordercolor, ab_vertical);
}

bool n_cst_toolbarstrip_gradient::vistaBands(qint32 outer, qint32 inner, bool ab_displayborder,
                                             qint32 al_bordercolor, bool al_horizontal)
{
    // The first rectangle fades from outer to inner and the second from inner to outer, so the
    // inner colour meets itself in the middle of the strip.
    setVertexColor(vistacorner1[0], outer);
    setVertexColor(vistacorner3[2], outer);
    setVertexColor(vistacorner3[0], inner);
    setVertexColor(vistacorner1[2], inner);
    // The one mesh entry spans each rectangle by its opposite vertices 0 and 2; the colours of
    // vertices 1 and 3 are therefore not set.
    gradient_rect mesh[1] = {{0, 2}};
    // The far corner is stored even without a border, because of_vista2gradient reads it after
    // this method returns.
    bordercorner[0].x = corner[2].x;
    bordercorner[0].y = corner[2].y;
    if (ab_displayborder)
        drawFrame(corner[0].x - 1, corner[0].y - 1, bordercorner[0].x + 1, bordercorner[0].y + 1,
                  al_bordercolor);
    // For a horizontal strip the colours change from top to bottom, which is the vertical fill
    // mode.
    quint32 mode = al_horizontal ? gradient_fill_rect_v : gradient_fill_rect_h;
    gradientrectangle(il_hdc, vistacorner1, 4, mesh, 1, mode);
    gradientrectangle(il_hdc, vistacorner3, 4, mesh, 1, mode);
    return true;
}

void n_cst_toolbarstrip_gradient::of_vista1gradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette,
                                                    bool ab_displayborder, qint32 al_bordercolor,
                                                    bool al_horizontal)
{
    ib_displayborder = ab_displayborder;
    if (!of_setdevicecontext(ado_palette, 2, ab_displayborder))
        return;
    // The qint32 selects the overload with a 0..255 scale, so 90 moves the colour about 35 %
    // towards white: a channel of 100 becomes 155. The inner colour is used as given.
    qint32 outer = n_theme.of_lightencolor(qint32(90), al_color1);
    qint32 inner = al_color2;
    vistaBands(outer, inner, ab_displayborder, al_bordercolor, al_horizontal);
}

void n_cst_toolbarstrip_gradient::of_vista2gradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette,
                                                    bool ab_displayborder, qint32 al_bordercolor,
                                                    bool al_horizontal)
{
    ib_displayborder = ab_displayborder;
    if (!of_setdevicecontext(ado_palette, 2, ab_displayborder))
        return;
    // These calls use the overload with a fraction: a channel of 100 becomes 131 in the inner
    // colour and 239 in the outer one.
    qint32 inner = n_theme.of_lightencolor(0.2, al_color2);
    qint32 outer = n_theme.of_lightencolor(0.9, al_color1);
    vistaBands(outer, inner, ab_displayborder, al_bordercolor, al_horizontal);

    // A solid lower part, about 91 % of the inner colour, over the lower band.
    qint32 ll_color1 = n_theme.of_midcolor(inner, 0);
    // The first mix, with black, keeps 70 % and the second adds 30 % of that result to 70 % of the
    // inner colour: a channel of 200 gives 140, then 140 + 42 = 182.
    qint32 fill = n_theme.of_midcolor(inner, ll_color1);
    // The solid part starts at 53 % of the far corner's y, so at 106 for a corner at 200. The
    // product is formed in 64 bits so that it cannot overflow. This must follow vistaBands, which
    // sets bordercorner and paints the bands that the solid part covers.
    qint32 yF = wholePixels(qint64(bordercorner[0].y) * 53, 100);
    // With a border the region stays inside the frame; without one it starts at x 0 and reaches 4
    // pixels past the far corner. The zero corner ellipse leaves its corners square.
    quint32 hrgn = ab_displayborder
                       ? createroundrectrgn(corner[0].x + 1, yF, bordercorner[0].x, bordercorner[0].y, 0, 0)
                       : createroundrectrgn(0, yF, bordercorner[0].x + 4, bordercorner[0].y + 4, 0, 0);
    quint32 brush = createsolidbrush(fill);
    fillrgn(il_hdc, qint32(hrgn), qint32(brush));
    deleteobject(brush);
    deleteobject(hrgn);
}

void n_cst_toolbarstrip_gradient::glassBands(qint32 edge, qint32 middle, QWidget *ado_palette,
                                             bool ab_displayborder, qint32 al_bordercolor, quint32 mode)
{
    ib_displayborder = ab_displayborder;
    // Unlike vistaBands, which relies on its caller for the measuring, this method does it itself
    // and must do so before it touches the vertex tables.
    if (!of_setdevicecontext(ado_palette))
        return;
    setVertexColor(vistacorner1[0], edge);
    setVertexColor(vistacorner3[2], edge);
    setVertexColor(vistacorner3[0], middle);
    setVertexColor(vistacorner1[2], middle);
    gradient_rect mesh[1] = {{0, 2}};
    bordercorner[0].x = corner[2].x;
    bordercorner[0].y = corner[2].y;
    if (ab_displayborder)
        drawFrame(corner[0].x - 1, corner[0].y - 1, bordercorner[0].x + 1, bordercorner[0].y + 1,
                  al_bordercolor);
    gradientrectangle(il_hdc, vistacorner1, 4, mesh, 1, mode);
    // The order of the three fills matters, as a later one covers an earlier one where they
    // overlap: first band, solid body, second band. The body runs from 10 pixels below the top
    // corner to 16 above the far one, so from 10 to 44 in a strip reaching from 0 to 60.
    quint32 brush = createsolidbrush(middle);
    quint32 hrgn = createroundrectrgn(corner[0].x + 1, corner[0].y + 10, bordercorner[0].x,
                                      bordercorner[0].y - 16, 4, 4);
    fillrgn(il_hdc, qint32(hrgn), qint32(brush));
    gradientrectangle(il_hdc, vistacorner3, 4, mesh, 1, mode);
    deleteobject(brush);
    deleteobject(hrgn);
}

void n_cst_toolbarstrip_gradient::of_vista3gradient(qint32, qint32 al_color2, QWidget *ado_palette,
                                                    bool ab_displayborder, qint32 al_bordercolor,
                                                    bool ab_horizontal)
{
    // The first colour has no effect on this style, whose outer edges are white and fade to
    // al_color2.
    glassBands(qint32(pb::RGB(255, 255, 255)), al_color2, ado_palette, ab_displayborder, al_bordercolor,
               ab_horizontal ? gradient_fill_rect_v : gradient_fill_rect_h);
}

void n_cst_toolbarstrip_gradient::of_customgradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette,
                                                    bool ab_displayborder, qint32 al_bordercolor, bool)
{
    // The direction flag is ignored: the colours run from top to bottom for either orientation.
    glassBands(al_color1, al_color2, ado_palette, ab_displayborder, al_bordercolor, gradient_fill_rect_v);
}

int n_cst_toolbarstrip_gradient::of_drawtext(QWidget *ado_palette, const QString &as_text, qint32 al_color,
                                             const QString &as_font, qint32 al_size, bool ab_bold,
                                             qint32 al_align, qint32 al_x, qint32 al_y, qint32 al_width,
                                             qint32 al_height, bool ab_displayshadow)
{
    return of_drawtext(ado_palette, as_text, al_color, as_font, al_size, ab_bold, al_align, al_x, al_y,
                       al_width, al_height, ab_displayshadow, false, false, false);
}

int n_cst_toolbarstrip_gradient::of_drawtext(QWidget *ado_palette, const QString &as_text, qint32 al_color,
                                             const QString &as_font, qint32 al_size, bool ab_bold,
                                             qint32 al_align, qint32 al_x, qint32 al_y, qint32 al_width,
                                             qint32 al_height, bool, bool ab_elipse, bool ab_underline,
                                             bool ab_wordwrap)
{
    TextSetup t;
    if (!beginText(ado_palette, as_text, al_color, as_font, al_size, ab_bold, al_align, al_height, ab_elipse,
                   ab_underline, ab_wordwrap, t))
        return 0;
    // al_width is a distance from al_x, added in 64 bits, while al_height is taken directly as the
    // bottom coordinate.
    rect r{al_x, al_y, qint32(qint64(al_x) + al_width), al_height};
    // This pass fits r to the text before the real drawing; with ellipsis it is skipped, so that r
    // keeps the given bounds to shorten the text against.
    if (!ab_elipse)
        drawtext(t.dc, as_text, qint32(as_text.size()), r, quint32(t.calcFormat));
    // Right-aligned text needs the given edge to line up with, not the edge found by the first
    // pass.
    if (t.format == align_right)
        r.right = al_width;
    drawtext(t.dc, as_text, qint32(as_text.size()), r, quint32(t.format));
    // These are the right and bottom edges of r and not its width and height, so an offset in al_x
    // or al_y is part of the reported extent.
    il_newheight = pb::yPixelsToUnits(r.bottom);
    il_newwidth = pb::xPixelsToUnits(r.right);
    releaseTextFonts(t.previousFont);
    return 1;
}

quint32 n_cst_toolbarstrip_gradient::of_createfont(const QString &as_name, qint32 al_size, bool ab_underline,
                                                   qint32 al_escapment)
{
    // Must come first: the handles are overwritten below, and the old fonts could no longer be
    // deleted.
    releaseFonts();
    pb::LOGFONTW lf = textLogfont(as_name, al_size, ab_underline);
    iul_font = createfontindirect(lf);
    // The upright font is created before this change because both fonts share lf. GDI counts the
    // angle in tenths of a degree, so 270 becomes 2700.
    lf.lfEscapement = al_escapment * 10;
    lf.lfOrientation = al_escapment * 10;
    iul_fontv = createfontindirect(lf);
    // No bold font here: iul_fontbold is left as it is.
    ib_fontsowned = true;
    ib_vfontowned = true;
    return 1;
}

int n_cst_toolbarstrip_gradient::of_drawverticaltext(QWidget *ado_palette, const QString &as_text,
                                                     qint32 al_color, const QString &as_font, qint32 al_size,
                                                     bool, qint32, qint32 al_x, qint32 al_y, qint32 al_width,
                                                     qint32 al_height, bool, bool, bool ab_underline, bool)
{
    if (isBlank(as_text)) {
        // Blank text still reports an extent, one pixel wide and as high as asked, although the
        // answer is 0.
        il_newwidth = 1;
        il_newheight = al_height;
        return 0;
    }
    if (!of_setdevicecontext(ado_palette))
        return 0;
    const quint32 ll_dc = quint32(il_hdc);
    const quint32 graphicsmode = getgraphicsmode(ll_dc);
    of_createfont(as_font, al_size, ab_underline, 270);
    // The text is measured lying flat with the upright font; the turned font is selected only for
    // the drawing.
    quint32 previous = selectobject(ll_dc, iul_font);
    setbkmode(ll_dc, 1);
    rect l_rect{al_x, al_y, al_width, al_height};
    settextcolor(ll_dc, quint32(al_color));
    drawtext(ll_dc, as_text, qint32(as_text.size()), l_rect, quint32(dt_calcrect));
    qint32 ll_parm = of_bitwiseor(dt_vbottom, dt_hcenter);
    ll_parm = of_bitwiseor(ll_parm, dt_noclip);
    l_rect.left = l_rect.left + 37;
    l_rect.top = l_rect.top - 5;
    // The measured length is added to the bottom edge because the turned text runs downwards. Text
    // measured as 80 by 16 from the origin gets left 37, top -5 and bottom 16 + 80 - 20 = 76, and
    // the height reported below is 81.
    l_rect.bottom = l_rect.bottom + l_rect.right - 20;
    selectobject(ll_dc, iul_fontv);
    drawtext(ll_dc, as_text, qint32(as_text.size()), l_rect, quint32(ll_parm));
    il_newheight = l_rect.bottom + 5;
    il_newwidth = l_rect.right;
    // The former font goes back into the context first, since GDI fonts must not be deleted while
    // selected.
    selectobject(ll_dc, previous);
    releaseFonts();
    setgraphicsmode(ll_dc, graphicsmode);
    return 1;
}

void n_cst_toolbarstrip_gradient::of_drawverticalline(qint32 x1, qint32 y1, qint32 x2, qint32 y2,
                                                      qint32 al_color1)
{
    drawOneLine(x1, y1, x2, y2, al_color1);
    drawOneLine(x1 + 1, y1, x2 + 1, y2, qint32(pb::RGB(255, 255, 255)));
}

void n_cst_toolbarstrip_gradient::of_drawhorizontalline(qint32 x1, qint32 y1, qint32 x2, qint32 y2,
                                                        qint32 al_color1)
{
    drawOneLine(x1, y1, x2, y2, al_color1);
    drawOneLine(x1, y1 + 1, x2, y2 + 1, qint32(pb::RGB(255, 255, 255)));
}

void n_cst_toolbarstrip_gradient::of_drawline(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 al_color1)
{
    // Horizontal and vertical units have separate conversions, so x and y values must not be
    // swapped here.
    drawOneLine(pb::xUnitsToPixels(x1), pb::yUnitsToPixels(y1), pb::xUnitsToPixels(x2),
                pb::yUnitsToPixels(y2), al_color1);
}

quint32 n_cst_toolbarstrip_gradient::setgraphicsmode(quint32 lhdc, quint32 nmode)
{
    // Answers the mode in force before the call, which a caller can keep to restore it.
    return quint32(pb::SetGraphicsMode(lhdc, int(nmode)));
}

quint32 n_cst_toolbarstrip_gradient::getgraphicsmode(quint32 lhdc)
{
    return quint32(pb::GetGraphicsMode(lhdc));
}

quint32 n_cst_toolbarstrip_gradient::textout(quint32 lhdc, qint32 lx, qint32 ly, const QString &lpstring,
                                             quint32 ncount)
{
    return pb::TextOutW(lhdc, lx, ly, lpstring, int(ncount)) ? 1 : 0;
}
