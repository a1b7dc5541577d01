#pragma once

#include "controls/paint/PainterCore.h"

// What the list-bar painter and the XP painter share beyond the painter core:
// the style dispatcher and the XP look, which always runs top to bottom.
class ListbarPainterBase : public PainterCore
{
public:
    using PainterCore::of_verticalgradient;
    // Style 0 paints the XP look; every other style paints nothing.
    void of_verticalgradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette, bool ab_displayborder,
                             qint32 al_bordercolor, int ai_style);
    // A gradient from al_color1 (top) to al_color2 (bottom), framed in al_bordercolor when asked.
    void of_xpgradient(qint32 al_color1, qint32 al_color2, QWidget *ado_palette, bool ab_displayborder,
                       qint32 al_bordercolor);
};
