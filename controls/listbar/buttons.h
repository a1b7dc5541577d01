#pragma once

#include <QList>
#include <QString>

#include "controls/paint/point.h"

// One button of the button list bar. Positions (il_index, il_selected) and item
// indexes (al_index) count from 1 and always agree, since buttons are only
// appended and cleared all at once.
struct buttons {
    QString as_text;     // caption
    qint32 al_image = 0; // picture number in the bar's image lists, from 1
    bool ab_selected = false;
    bool ab_mouseover = false;
    QList<point> ast_point;   // outline: top left, top right, bottom right, bottom left (pixels)
    qint32 al_backcolor1 = 0; // highlight gradient, top
    qint32 al_backcolor2 = 0; // highlight gradient, bottom
    bool ab_enabled = false;
    qint32 al_textheight = 0; // wrapped caption height, written by the list layout
    qint32 al_index = 0;
    bool ab_invalid = false; // layouts pass over such a button
};
