#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include "platform/gdi/Window.h"

// Mouse handling the strip and its chevron share.
namespace toolbar
{

// Takes the mouse for `control`; `captured` is the control's record of holding
// it. Answers 1, or -1 when it was already held.
inline int captureMouse(QWidget *control, bool &captured)
{
    if (captured)
        return -1;
    pb::SetCapture(pb::Handle(control));
    captured = true;
    return 1;
}

// Gives the mouse up: 1, or -1 when it was not held.
inline int releaseMouse(bool &captured)
{
    if (!captured)
        return -1;
    pb::ReleaseCapture();
    captured = false;
    return 1;
}

// Runs the control's mouseleave once the current event is done, unless the
// control is gone by then.
template <class Control> void postMouseLeave(Control *control)
{
    QPointer<Control> self(control);
    QMetaObject::invokeMethod(
        control,
        [self] {
            if (self)
                self->mouseleave();
        },
        Qt::QueuedConnection);
}

} // namespace toolbar
