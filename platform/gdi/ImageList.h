#pragma once

#include <QImage>
#include <QString>

#include "platform/gdi/GdiTypes.h"

// Image lists, bitmaps and icons loaded from picture files.
namespace pb
{

HIMAGELIST ImageList_Create(int cx, int cy, quint32 flags, int initial, int grow);
bool ImageList_Destroy(HIMAGELIST himl);
// Adds the bitmap, cut into pieces of the list's width; a mask bitmap (white =
// transparent) may be given. Answers the index of the first new image, -1 on error.
int ImageList_Add(HIMAGELIST himl, HBITMAP image, HBITMAP mask);
// As ImageList_Add, the pixels of colour `maskColor` made transparent.
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP image, COLORREF maskColor);
// Replaces image `i` with the icon, or appends it when `i` is -1.
int ImageList_ReplaceIcon(HIMAGELIST himl, int i, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST himl, HICON icon)
{
    return ImageList_ReplaceIcon(himl, -1, icon);
}
bool ImageList_Remove(HIMAGELIST himl, int i); // -1 removes every image
int ImageList_GetImageCount(HIMAGELIST himl);  // 0 for an unknown list
bool ImageList_GetIconSize(HIMAGELIST himl, int *cx, int *cy);
bool ImageList_SetIconSize(HIMAGELIST himl, int cx, int cy); // empties the list
COLORREF ImageList_SetBkColor(HIMAGELIST himl, COLORREF color);
// Draws image `i` at (x, y). ILD_BLEND50 / ILD_BLEND25 mix the picture with the
// highlight colour (ImageList_Draw) or with `fg` (ImageList_DrawEx; CLR_DEFAULT
// is the highlight colour, CLR_NONE fades the picture into what lies below).
bool ImageList_Draw(HIMAGELIST himl, int i, HDC hdc, int x, int y, quint32 style);
// dx, dy: the part of the image drawn (0 = whole); bk: background under the
// picture (CLR_NONE = none, CLR_DEFAULT = the list's).
bool ImageList_DrawEx(HIMAGELIST himl, int i, HDC hdc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg,
                      quint32 style);

// LoadImageW: with LR_LOADFROMFILE the name is a picture file, found by the run
// time's path rules; the picture is scaled to cx x cy (0 = its own size). The
// answer is a bitmap (IMAGE_BITMAP) or an icon / cursor handle, 0 on failure.
HANDLE32 LoadImageW(quint32 hinst, const QString &name, quint32 type, int cx, int cy, quint32 flags);
bool DestroyIcon(HICON icon);
bool DestroyCursor(HICON cursor);

// ---- Helpers of our own -----------------------------------------------------

// A picture name as the program writes it ("src\add24.png"): "\" becomes "/",
// a relative name is looked up under the working directory and then among the
// compiled-in resources, without regard to case. Empty when not found.
QString resolvePicturePath(const QString &name);
// A bitmap handle holding a copy of `image` (free with DeleteObject).
HBITMAP CreateBitmapFromImage(const QImage &image);
// The picture behind a bitmap or icon handle.
QImage ImageOfBitmap(HANDLE32 bitmap);
// Loads a picture file into the list at the list's size, pixels of `maskColor`
// transparent (CLR_NONE: none). Answers the new index, -1 when it cannot load.
int ImageList_AddPicture(HIMAGELIST himl, const QString &file, COLORREF maskColor);
// A copy of image `i` (tests, drag images).
QImage ImageList_GetImage(HIMAGELIST himl, int i);

} // namespace pb
