#pragma once

#include <QString>
#include <QtGlobal>

// Records, handles and constants of the Windows drawing interface, with the
// layouts the painters rely on. Handles are plain 32-bit numbers that index
// the object table of platform/gdi; 0 is never a valid handle.
namespace pb
{

using HANDLE32 = quint32;
using HGDIOBJ = quint32;
using HDC = quint32;
using HWND = quint32;
using HPEN = quint32;
using HBRUSH = quint32;
using HFONT = quint32;
using HRGN = quint32;
using HBITMAP = quint32;
using HICON = quint32;
using HIMAGELIST = quint32;
using HTHEME = quint32;
using COLORREF = quint32;
using HRESULT = qint32;

struct RECT {
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;
    friend bool operator==(const RECT &, const RECT &) = default;
};

struct POINT {
    qint32 x = 0;
    qint32 y = 0;
    friend bool operator==(const POINT &, const POINT &) = default;
};

struct SIZE {
    qint32 cx = 0;
    qint32 cy = 0;
};

// Colour channels hold the 8-bit intensity times 256 (0xFF00 for full).
struct TRIVERTEX {
    qint32 x = 0;
    qint32 y = 0;
    quint16 Red = 0;
    quint16 Green = 0;
    quint16 Blue = 0;
    quint16 Alpha = 0;
};

struct GRADIENT_RECT {
    quint32 UpperLeft = 0;
    quint32 LowerRight = 0;
};

struct GRADIENT_TRIANGLE {
    quint32 Vertex1 = 0;
    quint32 Vertex2 = 0;
    quint32 Vertex3 = 0;
};

inline constexpr int LF_FACESIZE = 32;

// Font description, wide form: the face name holds at most 31 UTF-16 units.
struct LOGFONTW {
    qint32 lfHeight = 0; // < 0: character height in pixels; > 0: cell height
    qint32 lfWidth = 0;
    qint32 lfEscapement = 0; // tenths of a degree, counter-clockwise
    qint32 lfOrientation = 0;
    qint32 lfWeight = 0; // 0 = default (400)
    quint8 lfItalic = 0;
    quint8 lfUnderline = 0;
    quint8 lfStrikeOut = 0;
    quint8 lfCharSet = 0;
    quint8 lfOutPrecision = 0;
    quint8 lfClipPrecision = 0;
    quint8 lfQuality = 0;
    quint8 lfPitchAndFamily = 0;
    QString lfFaceName;
};

// Single-byte form: the face name in the system's 8-bit code page, zero-terminated.
struct LOGFONTA {
    qint32 lfHeight = 0;
    qint32 lfWidth = 0;
    qint32 lfEscapement = 0;
    qint32 lfOrientation = 0;
    qint32 lfWeight = 0;
    quint8 lfItalic = 0;
    quint8 lfUnderline = 0;
    quint8 lfStrikeOut = 0;
    quint8 lfCharSet = 0;
    quint8 lfOutPrecision = 0;
    quint8 lfClipPrecision = 0;
    quint8 lfQuality = 0;
    quint8 lfPitchAndFamily = 0;
    char lfFaceName[LF_FACESIZE] = {};
};

// Colour helpers (0x00BBGGRR).
constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(quint8(r)) | (COLORREF(quint8(g)) << 8) | (COLORREF(quint8(b)) << 16);
}
constexpr int GetRValue(COLORREF c)
{
    return int(c & 0xFF);
}
constexpr int GetGValue(COLORREF c)
{
    return int((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c)
{
    return int((c >> 16) & 0xFF);
}

inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;
inline constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;
inline constexpr int PS_NULL = 5;
inline constexpr int PS_INSIDEFRAME = 6;

// Stock objects.
inline constexpr int WHITE_BRUSH = 0;
inline constexpr int LTGRAY_BRUSH = 1;
inline constexpr int GRAY_BRUSH = 2;
inline constexpr int DKGRAY_BRUSH = 3;
inline constexpr int BLACK_BRUSH = 4;
inline constexpr int NULL_BRUSH = 5;
inline constexpr int HOLLOW_BRUSH = 5;
inline constexpr int WHITE_PEN = 6;
inline constexpr int BLACK_PEN = 7;
inline constexpr int NULL_PEN = 8;
inline constexpr int OEM_FIXED_FONT = 10;
inline constexpr int ANSI_FIXED_FONT = 11;
inline constexpr int ANSI_VAR_FONT = 12;
inline constexpr int SYSTEM_FONT = 13;
inline constexpr int DEVICE_DEFAULT_FONT = 14;
inline constexpr int SYSTEM_FIXED_FONT = 16;
inline constexpr int DEFAULT_GUI_FONT = 17;

// Background modes and graphics modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;
inline constexpr int GM_COMPATIBLE = 1;
inline constexpr int GM_ADVANCED = 2;

// Polygon fill modes.
inline constexpr int ALTERNATE = 1;
inline constexpr int WINDING = 2;

// Region results and combine modes.
inline constexpr int RGN_ERROR = 0;
inline constexpr int NULLREGION = 1;
inline constexpr int SIMPLEREGION = 2;
inline constexpr int COMPLEXREGION = 3;
inline constexpr int RGN_AND = 1;
inline constexpr int RGN_OR = 2;
inline constexpr int RGN_XOR = 3;
inline constexpr int RGN_DIFF = 4;
inline constexpr int RGN_COPY = 5;

// GradientFill modes.
inline constexpr quint32 GRADIENT_FILL_RECT_H = 0;
inline constexpr quint32 GRADIENT_FILL_RECT_V = 1;
inline constexpr quint32 GRADIENT_FILL_TRIANGLE = 2;
inline constexpr quint32 GRADIENT_FILL_OP_FLAG = 0xFF;

// DrawText formats.
inline constexpr quint32 DT_TOP = 0x0;
inline constexpr quint32 DT_LEFT = 0x0;
inline constexpr quint32 DT_CENTER = 0x1;
inline constexpr quint32 DT_RIGHT = 0x2;
inline constexpr quint32 DT_VCENTER = 0x4;
inline constexpr quint32 DT_BOTTOM = 0x8;
inline constexpr quint32 DT_WORDBREAK = 0x10;
inline constexpr quint32 DT_SINGLELINE = 0x20;
inline constexpr quint32 DT_EXPANDTABS = 0x40;
inline constexpr quint32 DT_NOCLIP = 0x100;
inline constexpr quint32 DT_CALCRECT = 0x400;
inline constexpr quint32 DT_NOPREFIX = 0x800;
inline constexpr quint32 DT_END_ELLIPSIS = 0x8000;
inline constexpr quint32 DT_WORD_ELLIPSIS = 0x40000;

// Image lists.
inline constexpr quint32 ILC_MASK = 0x1;
inline constexpr quint32 ILC_COLOR32 = 0x20;
inline constexpr quint32 ILD_NORMAL = 0x0;
inline constexpr quint32 ILD_TRANSPARENT = 0x1;
inline constexpr quint32 ILD_BLEND25 = 0x2;
inline constexpr quint32 ILD_FOCUS = 0x2;
inline constexpr quint32 ILD_BLEND50 = 0x4;
inline constexpr quint32 ILD_SELECTED = 0x4;
inline constexpr quint32 ILD_BLEND = 0x4;

// LoadImage.
inline constexpr quint32 IMAGE_BITMAP = 0;
inline constexpr quint32 IMAGE_ICON = 1;
inline constexpr quint32 IMAGE_CURSOR = 2;
inline constexpr quint32 LR_DEFAULTCOLOR = 0x0;
inline constexpr quint32 LR_LOADFROMFILE = 0x10;
inline constexpr quint32 LR_DEFAULTSIZE = 0x40;

// Mouse key flags of mouse messages.
inline constexpr quint32 MK_LBUTTON = 0x1;
inline constexpr quint32 MK_RBUTTON = 0x2;
inline constexpr quint32 MK_SHIFT = 0x4;
inline constexpr quint32 MK_CONTROL = 0x8;
inline constexpr quint32 MK_MBUTTON = 0x10;

// Results of the visual-style functions.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_HANDLE = HRESULT(0x80070006u);
inline constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);

} // namespace pb
