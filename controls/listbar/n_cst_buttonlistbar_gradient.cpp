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
    if (isBlank(as_text)) {
        il_newwidth = 1;
        il_newheight = al_height;
        return 0;
    }
    if (!of_setdevicecontext(ado_palette))
        return 0;
    const quint32 ll_dc = quint32(il_hdc);
    quint32 previous = selectTextFont(as_font, al_size, ab_bold, ab_underline);
    qint32 ll_sizeparm = al_align;
    if (ab_elipse)
        ll_sizeparm = of_bitwiseor(al_align, dt_word_ellipsis);
    else if (ab_wordwrap)
        ll_sizeparm = of_bitwiseor(al_align, dt_wordbreak);
    const qint32 ll_parm = ab_wordwrap ? of_bitwiseor(dt_calcrect, dt_wordbreak) : dt_calcrect;
    setbkmode(ll_dc, 1);
    rect r{al_x, al_y, al_width, al_height};
    settextcolor(ll_dc, quint32(al_color));
    if (!ab_elipse)
        drawtext(ll_dc, as_text, qint32(as_text.size()), r, quint32(ll_parm));
    r.right = al_width;
    drawtext(ll_dc, as_text, qint32(as_text.size()), r, quint32(ll_sizeparm));
    il_newheight = r.bottom;
    il_newwidth = r.right;
    releaseTextFonts(previous);
    return 1;
}
