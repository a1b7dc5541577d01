#pragma once

#include <QImage>
#include <QWidget>

#include "platform/gdi/Gdi.h"

// A control of a given client size and an image of the same size with a device
// context on it, so a painter measures the control and paints into the image.
struct PaintSurface {
    PaintSurface(int w, int h, QColor fill = QColor(1, 2, 3))
        : image(w, h, QImage::Format_ARGB32_Premultiplied)
    {
        control.resize(w, h);
        image.fill(fill);
        background = fill;
        dc = pb::CreateImageDC(&image);
    }
    ~PaintSurface() { pb::DeleteDC(dc); }
    QColor at(int x, int y) const { return image.pixelColor(x, y); }
    QRect inked(QColor bg) const
    {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != bg)
                    box |= QRect(x, y, 1, 1);
        return box;
    }
    QWidget control;
    QImage image;
    QColor background;
    pb::HDC dc = 0;
};

inline QColor colourOf(qint32 c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
