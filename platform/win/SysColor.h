#pragma once

#include <QColor>
#include <QtGlobal>

namespace pb
{

// System colour indexes (the classic Windows numbering).
enum SysColorIndex {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_3DFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_3DSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DHILIGHT = 20,
    COLOR_3DHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21,
    COLOR_3DLIGHT = 22,
    COLOR_INFOTEXT = 23,
    COLOR_INFOBK = 24,
    COLOR_HOTLIGHT = 26,
    COLOR_GRADIENTACTIVECAPTION = 27,
    COLOR_GRADIENTINACTIVECAPTION = 28,
    COLOR_MENUHILIGHT = 29,
    COLOR_MENUBAR = 30,
};

// Colour codes of the 4GL above the plain RGB range.
inline constexpr qint64 PBCOLOR_WINDOWTEXT = 33554432;    // 0x02000000
inline constexpr qint64 PBCOLOR_BUTTONFACE = 67108864;    // 0x04000000
inline constexpr qint64 PBCOLOR_SYSTEM = 134217728;       // 0x08000000 + index
inline constexpr qint64 PBCOLOR_APPWORKSPACE = 268435456; // 0x10000000
inline constexpr qint64 PBCOLOR_TRANSPARENT = 536870912;  // 0x20000000 (and 553648127)
inline constexpr qint64 PBCOLOR_WINDOW = 1073741824;      // 0x40000000

// The colour 0x00BBGGRR of system colour `index` (0..30) from a fixed table of
// the classic Windows scheme; 0 for an index outside the table.
quint32 GetSysColor(int index);

// A colour value as the 4GL stores it (red + 256*green + 65536*blue, or one of
// the codes above) turned into a plain 0x00BBGGRR. Transparent codes answer the
// window colour and set *transparent.
quint32 resolveColor(qint64 pbColor, bool *transparent = nullptr);

// The same as a QColor; transparent codes give an alpha of 0.
QColor toQColor(qint64 pbColor);

// 0x00BBGGRR <-> QColor.
QColor colorRefToQColor(quint32 colorRef);
quint32 qColorToColorRef(const QColor &c);

// Logical dots per inch of the primary screen (96 when no screen is known).
int logicalDpiX();
int logicalDpiY();

} // namespace pb
