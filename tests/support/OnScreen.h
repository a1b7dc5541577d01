#pragma once

// What the user sees of a widget: its place on the screen drawn as the window
// draws it, with whatever lies over it.

#include <QImage>
#include <QWidget>

namespace tallyra::test
{

inline QImage looks(QWidget *w)
{
    return w->window()->grab(QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size())).toImage();
}

} // namespace tallyra::test
