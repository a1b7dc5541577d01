#pragma once

#include <QList>

#include "controls/listbar/ListbarPainterBase.h"

struct buttons; // a list-bar button, defined with the button list bar

// The painter of the button list bar and its scroll arrows. Its text routine
// works in pixels: the rectangle's right edge is al_width itself, the text is
// placed within the full span from al_x to al_width after measuring, and the
// measured edges come back in pixels. Fonts are made with the wide call.
// The button painting (of_drawbuttons) belongs to the list bar.
class n_cst_buttonlistbar_gradient : public ListbarPainterBase
{
public:
    int of_drawtext(QWidget *ado_palette, const QString &as_text, qint32 al_color, const QString &as_font,
                    qint32 al_size, bool ab_bold, qint32 al_align, qint32 al_x, qint32 al_y, qint32 al_width,
                    qint32 al_height, bool ab_displayshadow);
    int of_drawtext(QWidget *ado_palette, const QString &as_text, qint32 al_color, const QString &as_font,
                    qint32 al_size, bool ab_bold, qint32 al_align, qint32 al_x, qint32 al_y, qint32 al_width,
                    qint32 al_height, bool ab_displayshadow, bool ab_elipse, bool ab_underline,
                    bool ab_wordwrap);

    // Paints every button of the list bar from its outline; defined with the
    // button list bar, which owns the button record.
    int of_drawbuttons(QWidget *ado_palette, QList<buttons> ast_buttons, qint32 al_bordercolor,
                       qint32 al_imagelist, bool ab_boldselected, qint32 il_imagesize, qint32 al_height,
                       int al_style);

protected:
    quint32 createfontindirect(const pb::LOGFONTW &lf) override;
};
