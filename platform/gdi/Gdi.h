#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <QString>

#include "platform/gdi/GdiTypes.h"

class QPainter;
class QWidget;

// The Windows drawing functions, drawn with QPainter under the classic GDI
// rules: right and bottom edges of rectangles, regions and fills are excluded,
// pens of width 0 or 1 are one pixel wide, nothing is antialiased except text,
// coordinates are 32-bit. Objects (pens, brushes, fonts, regions, bitmaps,
// device contexts) are reached through 32-bit handles. Everything runs on the
// user-interface thread.
namespace pb
{

// ---- Device contexts --------------------------------------------------------

// A device context drawing into `image` (which must outlive it). Release with DeleteDC.
HDC CreateImageDC(QImage *image);
// A device context over a painter that is already active (a paint event). The
// painter's state is restored when the context is released with DeleteDC.
HDC CreatePainterDC(QPainter *painter, const QSize &area);
bool DeleteDC(HDC hdc);
// The image behind a context made by CreateImageDC (or by GetDC), else nullptr.
QImage *ImageOfDC(HDC hdc);

// A context for a window outside its paint event. Drawing lands on a scratch
// image of the window's size, so measuring works and nothing shows on screen.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

int SetBkMode(HDC hdc, int mode); // previous mode, 0 on error
int GetBkMode(HDC hdc);
COLORREF SetTextColor(HDC hdc, COLORREF color); // previous colour, CLR_INVALID on error
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetGraphicsMode(HDC hdc, int mode); // previous mode, 0 on error
int GetGraphicsMode(HDC hdc);
bool MoveToEx(HDC hdc, int x, int y, POINT *previous = nullptr);

// ---- Objects ----------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
// A brush of system colour `index` (pb::GetSysColor); it need not be deleted.
HBRUSH GetSysColorBrush(int index);
HFONT CreateFontIndirectW(const LOGFONTW &lf);
HFONT CreateFontIndirectA(const LOGFONTA &lf);
HGDIOBJ GetStockObject(int index);
// Selects a pen, brush or font and answers the object of that kind selected
// before; a region becomes the clip region (answers the region kind). 0 on error.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC hdc, int kind); // kind: OBJ_PEN, OBJ_BRUSH, OBJ_FONT
// Frees an object. An object still selected into a context is not freed
// (false), as on Windows; stock objects are never freed (true).
bool DeleteObject(HGDIOBJ object);
// Number of live objects (pens, brushes, fonts, regions, bitmaps); for leak checks.
int LiveObjectCount();
inline constexpr int OBJ_PEN = 1;
inline constexpr int OBJ_BRUSH = 2;
inline constexpr int OBJ_FONT = 6;
inline constexpr int OBJ_REGION = 8;
inline constexpr int OBJ_BITMAP = 7;
int GetObjectType(HGDIOBJ object); // 0 for an unknown handle
// The Qt font behind a font handle (tests, measuring); a default font for other handles.
QFont FontOf(HFONT font);

// ---- Shapes -----------------------------------------------------------------

bool LineTo(HDC hdc, int x, int y);
bool Polyline(HDC hdc, const POINT *points, int count);
bool PolyBezier(HDC hdc, const POINT *points, int count);
bool Rectangle(HDC hdc, int left, int top, int right, int bottom);
bool RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height);
bool Ellipse(HDC hdc, int left, int top, int right, int bottom);
bool Chord(HDC hdc, int left, int top, int right, int bottom, int xr1, int yr1, int xr2, int yr2);
int FillRect(HDC hdc, const RECT &rc, HBRUSH brush); // brush may be a system colour index + 1
int FrameRect(HDC hdc, const RECT &rc, HBRUSH brush);
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y); // CLR_INVALID outside the image or on a window context

// ---- Regions ----------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
HRGN CreatePolygonRgn(const POINT *points, int count, int fillMode);
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode);
bool FillRgn(HDC hdc, HRGN region, HBRUSH brush);
bool FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int width, int height);
int SelectClipRgn(HDC hdc, HRGN region); // 0 removes the clip region
bool PtInRegion(HRGN region, int x, int y);
QRegion RegionOf(HRGN region);

// ---- Gradients --------------------------------------------------------------

bool GradientFill(HDC hdc, const TRIVERTEX *vertices, quint32 vertexCount, const GRADIENT_RECT *mesh,
                  quint32 meshCount, quint32 mode);
bool GradientFill(HDC hdc, const TRIVERTEX *vertices, quint32 vertexCount, const GRADIENT_TRIANGLE *mesh,
                  quint32 meshCount, quint32 mode);

// ---- Text -------------------------------------------------------------------

// Draws or (DT_CALCRECT) measures `text` (count < 0: the whole text) in `rc`.
// Answers the height of the text, 0 on error.
int DrawTextW(HDC hdc, const QString &text, int count, RECT *rc, quint32 format);
bool TextOutW(HDC hdc, int x, int y, const QString &text, int count);
bool GetTextExtentPoint32W(HDC hdc, const QString &text, int count, SIZE *size);

// ---- Arithmetic -------------------------------------------------------------

// a * b / c without intermediate overflow, rounded half away from zero;
// -1 when c is 0 or the result does not fit in 32 bits.
qint32 MulDiv(qint32 a, qint32 b, qint32 c);

// ---- Helpers of our own -----------------------------------------------------

QColor colorOf(COLORREF c); // low three bytes; the high byte is ignored
// Installs the face substitutes (Chinese and Windows faces to installed fonts);
// done once, also on the first font creation.
void registerFontSubstitutes();
// The installed family that stands in for a Windows face name.
QString substituteFace(const QString &face);

} // namespace pb
