#pragma once

#include "controls/listbar/ListbarPainterBase.h"

// The XP painter, with which the toolbar strip measures its text height. Its
// text, line and circle routines take layout units and convert them to pixels;
// the text extent comes back in layout units. The rectangle's right edge is
// al_width itself; a right-aligned text keeps that edge after measuring.
class n_cst_xplistbar_gradient : public ListbarPainterBase
{
public:
    qint32 il_shadowbackcolor = 0;
    trivertex bordercorner[2];
    trivertex vistacorner2[4];

    // Left-to-right gradient over the area `corner` holds; no outline.
    void of_horizontalgradient(qint32 al_color1, qint32 al_color2);
    // Measures the control first (even a failed measure goes on with the old
    // tables); the border flag takes effect at the next measure.
    void of_horizontalgradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette, bool ab_border);

    int of_drawtext(QWidget *ado_palette, const QString &as_text, qint32 al_color, const QString &as_font,
                    qint32 al_size, bool ab_bold, qint32 al_align, qint32 al_x, qint32 al_y, qint32 al_width,
                    qint32 al_height, bool ab_displayshadow);
    int of_drawtext(QWidget *ado_palette, const QString &as_text, qint32 al_color, const QString &as_font,
                    qint32 al_size, bool ab_bold, qint32 al_align, qint32 al_x, qint32 al_y, qint32 al_width,
                    qint32 al_height, bool ab_displayshadow, bool ab_elipse, bool ab_underline,
                    bool ab_wordwrap);

    // A line in layout units, followed by a white twin one pixel lower.
    void of_drawline(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 al_color1);
    void of_drawline(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 al_color1, bool ab_double);
    // An ellipse filling (x1, y1)-(x2, y2) in layout units, in al_color2 inside a
    // double outline of al_color1.
    void of_drawcircle(qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 al_color1, qint32 al_color2);

    quint32 chord(qint32 hdc2, qint32 x1, qint32 y1, qint32 x2, qint32 y2, qint32 x3, qint32 y3, qint32 x4,
                  qint32 y4);
};
