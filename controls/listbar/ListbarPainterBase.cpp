/*
 * Passes a styled gradient on to the XP look when the style is 0 and otherwise paints nothing; the
 * XP look itself is xpGradient with its last argument fixed to true.
 */
#include "controls/listbar/ListbarPainterBase.h"

void ListbarPainterBase::of_verticalgradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette,
                                             bool ab_displayborder, qint32 al_bordercolor, int ai_style)
{
    if (ai_style == 0)
        of_xpgradient(al_color1, al_color2, ado_palette, ab_displayborder, al_bordercolor);
}

void ListbarPainterBase::of_xpgradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette,
                                       bool ab_displayborder, qint32 al_bordercolor)
{
    xpGradient(al_color1, al_color2, ado_palette, ab_displayborder, al_bordercolor, true);
}
