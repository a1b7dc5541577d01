/*
 * Drawing objects share a base that carries their kind, and the rest of the code reaches them by
 * 32-bit handle. A creator hands ownership to add and gets the handle back; users look the object
 * up again with findAs or dcOf and get a plain pointer, null when the lookup fails. A device
 * context holds its pen, brush and font as handles too, so these are resolved when drawing needs
 * them.
 */
#pragma once

// The object table behind the handles; private to platform/gdi.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>

#include <memory>
#include <optional>
#include <vector>

#include "platform/gdi/GdiTypes.h"

namespace pb::gdi_detail
{

enum class Kind { Pen, Brush, Font, Region, Bitmap, DC, ImageList };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
};

struct PenObject : Object {
    PenObject() : Object(Kind::Pen) {}
    int style = 0;
    int width = 0;
    COLORREF color = 0;
};

struct BrushObject : Object {
    BrushObject() : Object(Kind::Brush) {}
    bool hollow = false;
    COLORREF color = 0;
};

struct FontObject : Object {
    FontObject() : Object(Kind::Font) {}
    QFont font;
    // Kept beside the Qt font because text drawing reads lfEscapement from here to rotate the
    // painter.
    LOGFONTW logfont;
};

struct RegionObject : Object {
    RegionObject() : Object(Kind::Region) {}
    QRegion region;
};

struct BitmapObject : Object {
    BitmapObject() : Object(Kind::Bitmap) {}
    QImage image;
    quint32 imageType = IMAGE_BITMAP;
};

struct ImageListObject : Object {
    ImageListObject() : Object(Kind::ImageList) {}
    int cx = 0;
    int cy = 0;
    quint32 flags = 0;
    COLORREF bkColor = CLR_NONE;
    std::vector<QImage> images; // ARGB32, transparency applied
};

struct DCObject : Object {
    DCObject() : Object(Kind::DC) {}
    ~DCObject() override;
    QImage *image = nullptr;
    std::unique_ptr<QImage> ownedImage;
    QPainter *painter = nullptr;
    // Declared after ownedImage so that it is destroyed first: a painter must end before the image
    // it draws on goes away.
    std::unique_ptr<QPainter> ownedPainter;
    QSize area;
    HWND window = 0;
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    // No value means no clip region; an empty region is a clip that lets nothing through.
    std::optional<QRegion> clip;
    int bkMode = OPAQUE;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int graphicsMode = GM_COMPATIBLE;
    POINT position;
};

HANDLE32 add(std::unique_ptr<Object> object);
Object *find(HANDLE32 handle);
// The cast is unchecked, so T must be the type whose constructor sets this kind.
template <class T> T *findAs(HANDLE32 handle, Kind kind)
{
    Object *o = find(handle);
    return o && o->kind == kind ? static_cast<T *>(o) : nullptr;
}
bool remove(HANDLE32 handle);
DCObject *dcOf(HDC hdc);
// Drawing state helpers.
QColor color(COLORREF c);
void applyClip(DCObject *dc);
void fillPixels(DCObject *dc, const QRect &r, const QColor &c);
// Puts a rectangle's edges in order: left <= right, top <= bottom.
void normalise(int &l, int &t, int &r, int &b);

} // namespace pb::gdi_detail
