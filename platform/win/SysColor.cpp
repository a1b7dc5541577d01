#include "platform/win/SysColor.h"

#include <QGuiApplication>
#include <QScreen>

#include <array>

namespace pb
{

namespace
{

constexpr quint32 rgb(int r, int g, int b)
{
    return quint32(r) | (quint32(g) << 8) | (quint32(b) << 16);
}

// The classic ("Windows Standard") scheme, indexes 0..30.
constexpr std::array<quint32, 31> kSysColors = {
    rgb(212, 208, 200), // 0 scroll bar
    rgb(58, 110, 165),  // 1 desktop
    rgb(10, 36, 106),   // 2 active caption
    rgb(128, 128, 128), // 3 inactive caption
    rgb(212, 208, 200), // 4 menu
    rgb(255, 255, 255), // 5 window
    rgb(0, 0, 0),       // 6 window frame
    rgb(0, 0, 0),       // 7 menu text
    rgb(0, 0, 0),       // 8 window text
    rgb(255, 255, 255), // 9 caption text
    rgb(212, 208, 200), // 10 active border
    rgb(212, 208, 200), // 11 inactive border
    rgb(128, 128, 128), // 12 application workspace
    rgb(10, 36, 106),   // 13 highlight
    rgb(255, 255, 255), // 14 highlight text
    rgb(212, 208, 200), // 15 button face
    rgb(128, 128, 128), // 16 button shadow
    rgb(128, 128, 128), // 17 grey text
    rgb(0, 0, 0),       // 18 button text
    rgb(212, 208, 200), // 19 inactive caption text
    rgb(255, 255, 255), // 20 button highlight
    rgb(64, 64, 64),    // 21 3D dark shadow
    rgb(212, 208, 200), // 22 3D light
    rgb(0, 0, 0),       // 23 tooltip text
    rgb(255, 255, 225), // 24 tooltip background
    rgb(181, 181, 181), // 25 (no name)
    rgb(0, 0, 128),     // 26 hot-tracked item
    rgb(166, 202, 240), // 27 active caption gradient
    rgb(192, 192, 192), // 28 inactive caption gradient
    rgb(49, 106, 197),  // 29 menu highlight
    rgb(212, 208, 200), // 30 menu bar
};

} // namespace

quint32 GetSysColor(int index)
{
    if (index < 0 || index >= int(kSysColors.size()))
        return 0;
    return kSysColors[size_t(index)];
}

quint32 resolveColor(qint64 pbColor, bool *transparent)
{
    if (transparent)
        *transparent = false;
    // The 4GL keeps colours in a 32-bit long; negative values are the same bit pattern.
    const quint32 v = quint32(pbColor & 0xFFFFFFFF);
    const quint32 high = v >> 24;
    const quint32 low = v & 0x00FFFFFF;
    switch (high) {
    case 0x00:
    case 0x01: // "as it stands": the low three bytes are the colour
        return low;
    case 0x02:
        return GetSysColor(COLOR_WINDOWTEXT);
    case 0x04:
        return GetSysColor(COLOR_BTNFACE);
    case 0x08:
        return GetSysColor(int(low));
    case 0x10:
        return GetSysColor(COLOR_APPWORKSPACE);
    case 0x20:
        if (transparent)
            *transparent = true;
        return GetSysColor(COLOR_WINDOW);
    case 0x40:
        return GetSysColor(COLOR_WINDOW);
    default:
        return low;
    }
}

QColor colorRefToQColor(quint32 colorRef)
{
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

quint32 qColorToColorRef(const QColor &c)
{
    return rgb(c.red(), c.green(), c.blue());
}

QColor toQColor(qint64 pbColor)
{
    bool transparent = false;
    QColor c = colorRefToQColor(resolveColor(pbColor, &transparent));
    if (transparent)
        c.setAlpha(0);
    return c;
}

int logicalDpiX()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (QScreen *s = QGuiApplication::primaryScreen()) {
            const int dpi = qRound(s->logicalDotsPerInchX());
            if (dpi > 0)
                return dpi;
        }
    }
    return 96;
}

int logicalDpiY()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (QScreen *s = QGuiApplication::primaryScreen()) {
            const int dpi = qRound(s->logicalDotsPerInchY());
            if (dpi > 0)
                return dpi;
        }
    }
    return 96;
}

} // namespace pb
