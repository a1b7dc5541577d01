#pragma once

#include <QtGlobal>

// One point in pixels of a control's client area (the layout of a Windows POINT).
struct point {
    qint32 px = 0;
    qint32 py = 0;
};
