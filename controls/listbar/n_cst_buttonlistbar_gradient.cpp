/*
 * Draws text for the button list bar in pixels, with fonts made by the wide font call. The short
 * text call turns the extra options off and goes on to the full one, which prepares font and
 * colour, measures, draws and then puts the previous font back. The edges reached are left in
 * il_newheight and il_newwidth.
 */
#include "controls/listbar/n_cst_buttonlistbar_gradient.h"

#include "platform/gdi/Gdi.h"

quint32 n_cst_buttonlistbar_gradient::createfontindirect(const pb::LOGFONTW &lf)
{
    return pb::CreateFontIndirectW(lf);
}

int n_cst_buttonlistbar_gradient::of_drawtext(QWidget *ado_palette, const QString &as_text, qint32 al_color,
                                              const QString &as_font, qint32 al_size, bool ab_bold,
                                              qint32 al_align, qint32 al_x, qint32 al_y, qint32 al_width,
                                              qint32 al_height, bool ab_displayshadow)
{
    return of_drawtext(ado_palette, as_text, al_color, as_font, al_size, ab_bold, al_align, al_x, al_y,
                       al_width, al_height, ab_displayshadow, false, false, false);
}

int n_cst_buttonlistbar_gradient::of_drawtext(QWidget *ado_palette, const QString &as_text, qint32 al_color,
                                              const QString &as_font, qint32 al_size, bool ab_bold,
                                              qint32 al_align, qint32 al_x, qint32 al_y, qint32 al_width,
                                              qint32 al_height, bool, bool ab_elipse, bool ab_underline,
                                              bool ab_wordwrap)
{
    TextSetup t;
    // When the setup fails, nothing is drawn and the last measured edges stay as they were.
    if (!beginText(ado_palette, as_text, al_color, as_font, al_size, ab_bold, al_align, al_height, ab_elipse,
                   ab_underline, ab_wordwrap, t))
        return 0;
    rect r{al_x, al_y, al_width, al_height};
    // Measuring moves the rectangle's right and bottom edges to fit the text. The right edge is
    // then set back so that alignment works over the full span, while the measured bottom stays.
    if (!ab_elipse)
        drawtext(t.dc, as_text, qint32(as_text.size()), r, quint32(t.calcFormat));
    r.right = al_width;
    drawtext(t.dc, as_text, qint32(as_text.size()), r, quint32(t.format));
    // This is the bottom edge and not a height: a text 14 pixels high drawn from 13 leaves 27.
    il_newheight = r.bottom;
    il_newwidth = r.right;
    releaseTextFonts(t.previousFont);
    return 1;
}
