#pragma once

#include <QList>

#include "controls/paint/PainterCore.h"
#include "controls/paint/n_cst_theme.h"

struct toolbaritem; // a toolbar item, defined with the toolbar strip

// The toolbar strip's painter: background styles (xp, embossed, original vista,
// glass vista, custom), lines, horizontal and vertical text. It draws on the
// device context handed over with of_sethdc; coordinates are pixels of that
// context, except of_drawline, which takes layout units. The text extent left
// in il_newwidth / il_newheight is in layout units after of_drawtext and in
// pixels after of_drawverticaltext.
class n_cst_toolbarstrip_gradient : public PainterCore
{
public:
    static constexpr qint32 dt_noclip = 256;
    static constexpr qint32 dt_vtop = 0;
    static constexpr qint32 dt_vbottom = 8;
    static constexpr qint32 dt_hcenter = 1;
    static constexpr qint32 dt_hright = 2;
    static constexpr qint32 gm_advanced = 2;

    n_cst_toolbarstrip_gradient() = default;
    ~n_cst_toolbarstrip_gradient() override;

    n_cst_theme n_theme;
    qint32 il_shadowbackcolor = 0;
    quint32 iul_fontv = 0;
    trivertex bordercorner[2];

    using PainterCore::of_verticalgradient;
    // Belongs to the interface; draws nothing for any style.
    void of_verticalgradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette, bool ab_displayborder,
                             qint32 al_bordercolor, int ai_style);
    // One gradient over the control, top to bottom when ab_vertical, else left to right.
    void of_xpgradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette, bool ab_displayborder,
                       qint32 al_bordercolor, bool ab_vertical);
    void of_vista1gradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette, bool ab_displayborder,
                           qint32 al_bordercolor, bool al_horizontal);
    void of_vista2gradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette, bool ab_displayborder,
                           qint32 al_bordercolor, bool al_horizontal);
    void of_vista3gradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette, bool ab_displayborder,
                           qint32 al_bordercolor, bool ab_horizontal);
    void of_customgradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette, bool ab_displayborder,
                           qint32 al_bordercolor, bool ab_horizontal);

    int of_drawtext(QWidget *ado_palette, const QString &as_text, qint32 al_color, const QString &as_font,
                    qint32 al_size, bool ab_bold, qint32 al_align, qint32 al_x, qint32 al_y, qint32 al_width,
                    qint32 al_height, bool ab_displayshadow);
    int of_drawtext(QWidget *ado_palette, const QString &as_text, qint32 al_color, const QString &as_font,
                    qint32 al_size, bool ab_bold, qint32 al_align, qint32 al_x, qint32 al_y, qint32 al_width,
                    qint32 al_height, bool ab_displayshadow, bool ab_elipse, bool ab_underline,
                    bool ab_wordwrap);
    int of_drawverticaltext(QWidget *ado_palette, const QString &as_text, qint32 al_color,
                            const QString &as_font, qint32 al_size, bool ab_bold, qint32 al_align,
                            qint32 al_x, qint32 al_y, qint32 al_width, qint32 al_height,
                            bool ab_displayshadow, bool ab_elipse, bool ab_underline, bool ab_wordwrap);
    using PainterCore::of_createfont;
    // The upright font and a turned one (escapement al_escapment * 10).
    quint32 of_createfont(const QString &as_name, qint32 al_size, bool ab_underline, qint32 al_escapment);

    // Etched separators: a line in the colour and a white twin one pixel to the
    // right (vertical) or below (horizontal); pixels.
    void of_drawverticalline(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 al_color1);
    void of_drawhorizontalline(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 al_color1);
    // One line; the end points in layout units.
    void of_drawline(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 al_color1);

    // Paints the toolbar items (backgrounds, separators, images, texts); defined
    // with the toolbar, which owns the item record.
    int of_drawbuttons(QWidget *ado_palette, QList<toolbaritem> ast_buttons, const QString &fontname,
                       int fontsize, qint32 fontcolor, qint32 al_imagelist, qint32 al_currentorientation);

    // Windows functions only this painter declares.
    quint32 setgraphicsmode(quint32 lhdc, quint32 nmode);
    quint32 getgraphicsmode(quint32 lhdc);
    quint32 textout(quint32 lhdc, qint32 lx, qint32 ly, const QString &lpstring, quint32 ncount);

protected:
    void releaseFonts() override;

private:
    // The frame the embossed and original vista looks share (style-2 tables).
    bool vistaBands(qint32 outer, qint32 inner, bool ab_displayborder, qint32 al_bordercolor,
                    bool al_horizontal);
    // The frame the glass and custom looks share (tables of the one-argument measure).
    void glassBands(qint32 edge, qint32 middle, QWidget *ado_palette, bool ab_displayborder,
                    qint32 al_bordercolor, quint32 mode);
    bool ib_vfontowned = false;
};
