/*
 * Draws GDI-style shapes through QPainter and hands out 32-bit handles for the objects involved.
 * One table owns device contexts, pens, brushes and fonts alike; a device context stores its
 * selected tools as handles, which are looked up again at each drawing call. A DC comes from an
 * image, a painter or a window, gets stock tools in newDC, and ends its painter or restores the
 * borrowed one when it is removed. Shapes set the clip first, then either fill whole pixels
 * themselves or leave curves to Qt. Stock objects must exist before a DC can select them, so newDC
 * and GetStockObject both build them on demand.
 */
#include "platform/gdi/Gdi.h"

#include <QPainterPath>
#include <QPolygon>
#include <QWidget>

#include <cmath>
#include <unordered_map>

#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/Window.h"
#include "platform/win/SysColor.h"

namespace pb
{
namespace gdi_detail
{

namespace
{

// The sole owner of its objects: erasing an entry destroys the object, which for a DC also closes
// its painter.
struct Table {
    std::unordered_map<HANDLE32, std::unique_ptr<Object>> objects;
    // Handles are never reused, so a stale handle can never reach a newer object.
    HANDLE32 next = 0x1000;
};

Table &table()
{
    static Table t;
    return t;
}

} // namespace

HANDLE32 add(std::unique_ptr<Object> object)
{
    Table &t = table();
    HANDLE32 h = t.next++;
    if (t.next >= 0x7FFFFFF0u) // stay positive when a caller keeps handles in signed 32 bits
        t.next = 0x1000;
    t.objects[h] = std::move(object);
    return h;
}

// Null for an unknown handle. The pointer survives other handles being added or removed, as the
// map holds pointers and a rehash moves none of the objects; it dies with remove() of its own
// handle.
Object *find(HANDLE32 handle)
{
    auto &objects = table().objects;
    auto it = objects.find(handle);
    return it == objects.end() ? nullptr : it->second.get();
}

bool remove(HANDLE32 handle)
{
    return table().objects.erase(handle) > 0;
}

DCObject *dcOf(HDC hdc)
{
    return findAs<DCObject>(hdc, Kind::DC);
}

// An owned painter is ended here, before any member is destroyed, so that it lets go of an owned
// image while that still exists. A borrowed painter stays open and gets back the state
// CreatePainterDC saved.
DCObject::~DCObject()
{
    if (ownedPainter) {
        ownedPainter->end();
    } else if (painter) {
        painter->restore();
    }
}

// A COLORREF has red in its lowest byte and blue in the third: 0x0000FF is pure red, 0xFF0000 pure
// blue. The top byte is ignored.
QColor color(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// Run before drawing, so that the painter's clip matches the DC's whatever was set on it before;
// no region means no clipping at all.
void applyClip(DCObject *dc)
{
    if (dc->clip)
        dc->painter->setClipRegion(*dc->clip);
    else
        dc->painter->setClipping(false);
}

// Callers may pass a rectangle with no width or a negative one, as Rectangle does when its border
// leaves no interior. The painter's pen and brush stay as they are.
void fillPixels(DCObject *dc, const QRect &r, const QColor &c)
{
    if (r.isEmpty())
        return;
    dc->painter->fillRect(r, c);
}

namespace
{

// Stock objects get fixed handles below the dynamic range.
constexpr HANDLE32 stockBase = 0x100;

// Fills the table with the stock objects once per process. The stock mark makes DeleteObject leave
// them alone and LiveObjectCount pass over them.
void ensureStock()
{
    static bool done = false;
    if (done)
        return;
    // Set before the work, so that a call that comes back here while the objects are being built
    // returns at once.
    done = true;
    Table &t = table();
    auto brush = [&](int index, COLORREF c, bool hollow) {
        auto b = std::make_unique<BrushObject>();
        b->color = c;
        b->hollow = hollow;
        b->stock = true;
        t.objects[stockBase + index] = std::move(b);
    };
    auto pen = [&](int index, int style, COLORREF c) {
        auto p = std::make_unique<PenObject>();
        p->style = style;
        p->color = c;
        p->stock = true;
        t.objects[stockBase + index] = std::move(p);
    };
    brush(WHITE_BRUSH, 0xFFFFFF, false);
    brush(LTGRAY_BRUSH, 0xC0C0C0, false);
    brush(GRAY_BRUSH, 0x808080, false);
    brush(DKGRAY_BRUSH, 0x404040, false);
    brush(BLACK_BRUSH, 0, false);
    brush(NULL_BRUSH, 0, true);
    pen(WHITE_PEN, PS_SOLID, 0xFFFFFF);
    pen(BLACK_PEN, PS_SOLID, 0);
    pen(NULL_PEN, PS_NULL, 0);
    for (int index : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                      SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT}) {
        LOGFONTW lf;
        bool fixed = index == OEM_FIXED_FONT || index == ANSI_FIXED_FONT || index == SYSTEM_FIXED_FONT;
        lf.lfHeight = index == DEFAULT_GUI_FONT ? -11 : -13;
        lf.lfWeight = index == SYSTEM_FONT ? 700 : 400;
        lf.lfFaceName = fixed ? QStringLiteral("Courier New") : QStringLiteral("MS Sans Serif");
        HFONT h = CreateFontIndirectW(lf);
        // The font was filed under an ordinary handle. Extracting its node allows the key to be
        // changed to the fixed one without copying the font; h must be in the table, or there is
        // no node to change.
        auto node = table().objects.extract(h);
        node.mapped()->stock = true;
        node.key() = stockBase + index;
        table().objects.insert(std::move(node));
    }
}

// Takes a DC whose painter is already set and active, gives it the default tools and files it.
// Shapes are drawn without antialiasing to keep whole pixels, text with it. A borrowed painter's
// own clip is switched off too, until its state is restored.
HANDLE32 newDC(std::unique_ptr<DCObject> dc)
{
    ensureStock();
    dc->pen = stockBase + BLACK_PEN;
    dc->brush = stockBase + WHITE_BRUSH;
    dc->font = stockBase + SYSTEM_FONT;
    dc->painter->setRenderHint(QPainter::Antialiasing, false);
    dc->painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    dc->painter->setRenderHint(QPainter::TextAntialiasing, true);
    dc->painter->setClipping(false);
    return add(std::move(dc));
}

// Null when the handle no longer names a pen; penDraws takes that as a pen that draws nothing.
PenObject *penOf(DCObject *dc)
{
    return findAs<PenObject>(dc->pen, Kind::Pen);
}

BrushObject *brushOf(DCObject *dc)
{
    return findAs<BrushObject>(dc->brush, Kind::Brush);
}

bool penDraws(const PenObject *p)
{
    return p && p->style != PS_NULL;
}

bool brushFills(const BrushObject *b)
{
    return b && !b->hollow;
}

// One pen step of a line, the end point excluded (Bresenham).
void plotLine(DCObject *dc, int x0, int y0, int x1, int y1, const QColor &c, int width)
{
    if (x0 == x1 && y0 == y1)
        return;
    // Wide lines go to Qt, whose square caps reach half the width past both ends. This replaces
    // the painter's pen and brush, which is why the curved shapes set theirs anew each time.
    if (width > 1) {
        QPen pen(c, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        dc->painter->setPen(pen);
        dc->painter->setBrush(Qt::NoBrush);
        dc->painter->drawLine(QPoint(x0, y0), QPoint(x1, y1));
        return;
    }
    // Leftwards from 5 to 2 the length is 3 and the run starts at 3, so pixels 3, 4 and 5 are
    // painted and the end, 2, is not. Rightwards from 2 to 5 it paints 2, 3 and 4.
    if (y0 == y1) {
        int len = std::abs(x1 - x0);
        fillPixels(dc, QRect(x1 < x0 ? x1 + 1 : x0, y0, len, 1), c);
        return;
    }
    // The same going up: from row 5 to row 2 it paints rows 3 to 5.
    if (x0 == x1) {
        int len = std::abs(y1 - y0);
        fillPixels(dc, QRect(x0, y1 < y0 ? y1 + 1 : y0, 1, len), c);
        return;
    }
    // dy is kept negative, so err weighs both axes in one number; 64 bits keep its double from
    // overflowing. From (0,0) to (3,1), dx is 3, dy -1 and err starts at 2: the pixels are (0,0),
    // (1,0) and (2,1).
    qint64 dx = std::abs(qint64(x1) - x0), dy = -std::abs(qint64(y1) - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    qint64 err = dx + dy;
    int x = x0, y = y0;
    while (!(x == x1 && y == y1)) {
        fillPixels(dc, QRect(x, y, 1, 1), c);
        // Taken once for both tests: the first changes err, and a diagonal step needs both to
        // judge the same value.
        qint64 e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Sets the painter's pen and brush for the curved shapes, which Qt draws aliased.
void setShapeTools(DCObject *dc, bool withBrush)
{
    PenObject *p = penOf(dc);
    // Width 0 is Qt's cosmetic pen, one pixel wide under any transform; it stands for widths 0 and
    // 1 alike.
    if (penDraws(p))
        dc->painter->setPen(QPen(color(p->color), p->width > 1 ? p->width : 0));
    else
        dc->painter->setPen(Qt::NoPen);
    BrushObject *b = brushOf(dc);
    if (withBrush && brushFills(b))
        dc->painter->setBrush(color(b->color));
    else
        dc->painter->setBrush(Qt::NoBrush);
}

} // namespace

// Puts the corners in order in place, so that l <= r and t <= b; the shapes then treat r and b as
// just outside the figure.
void normalise(int &l, int &t, int &r, int &b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
}

} // namespace gdi_detail

using namespace gdi_detail;

// ---- Device contexts --------------------------------------------------------

HDC CreateImageDC(QImage *image)
{
    // The image stays the caller's and must outlive the DC, which keeps a painter open on it.
    if (!image || image->isNull())
        return 0;
    auto dc = std::make_unique<DCObject>();
    dc->image = image;
    dc->ownedPainter = std::make_unique<QPainter>(image);
    dc->painter = dc->ownedPainter.get();
    dc->area = image->size();
    return newDC(std::move(dc));
}

HDC CreatePainterDC(QPainter *painter, const QSize &area)
{
    if (!painter || !painter->isActive())
        return 0;
    auto dc = std::make_unique<DCObject>();
    // Paired with the restore in ~DCObject, so the DC has to be deleted while the caller's painter
    // is still alive and active.
    painter->save();
    dc->painter = painter;
    dc->area = area;
    return newDC(std::move(dc));
}

bool DeleteDC(HDC hdc)
{
    // Checked by kind first, so that the handle of a pen or a font is refused instead of removed.
    if (!dcOf(hdc))
        return false;
    return remove(hdc);
}

QImage *ImageOfDC(HDC hdc)
{
    DCObject *dc = dcOf(hdc);
    return dc ? dc->image : nullptr;
}

// The DC paints on a transparent image of its own, as large as the widget, and not on the widget
// itself. Handle 0 is accepted and gets a single pixel; any other handle without a widget gives 0.
HDC GetDC(HWND hwnd)
{
    QWidget *w = WidgetOf(hwnd);
    if (hwnd != 0 && !w)
        return 0;
    QSize size = w ? w->size() : QSize(1, 1);
    auto dc = std::make_unique<DCObject>();
    // An image without width or height can't take a painter, hence at least one pixel each way;
    // area below keeps the real size.
    dc->ownedImage =
        std::make_unique<QImage>(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    dc->ownedImage->fill(Qt::transparent);
    dc->image = dc->ownedImage.get();
    dc->ownedPainter = std::make_unique<QPainter>(dc->image);
    dc->painter = dc->ownedPainter.get();
    dc->area = size;
    dc->window = hwnd;
    return newDC(std::move(dc));
}

// Takes back only what GetDC made, and only for the same window: a DC on a caller's image or
// painter has no image of its own and gives 0.
int ReleaseDC(HWND hwnd, HDC hdc)
{
    DCObject *dc = dcOf(hdc);
    if (!dc || !dc->ownedImage || dc->window != hwnd)
        return 0;
    remove(hdc);
    return 1;
}

// Gives the previous mode, for the caller to put back later; 0 means a bad DC or mode and changes
// nothing.
int SetBkMode(HDC hdc, int mode)
{
    DCObject *dc = dcOf(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(dc->bkMode, mode);
}

int GetBkMode(HDC hdc)
{
    DCObject *dc = dcOf(hdc);
    return dc ? dc->bkMode : 0;
}

// Failure is CLR_INVALID, since 0 would be black, a valid previous colour.
COLORREF SetTextColor(HDC hdc, COLORREF c)
{
    DCObject *dc = dcOf(hdc);
    return dc ? std::exchange(dc->textColor, c) : CLR_INVALID;
}

COLORREF GetTextColor(HDC hdc)
{
    DCObject *dc = dcOf(hdc);
    return dc ? dc->textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC hdc, COLORREF c)
{
    DCObject *dc = dcOf(hdc);
    return dc ? std::exchange(dc->bkColor, c) : CLR_INVALID;
}

COLORREF GetBkColor(HDC hdc)
{
    DCObject *dc = dcOf(hdc);
    return dc ? dc->bkColor : CLR_INVALID;
}

int SetGraphicsMode(HDC hdc, int mode)
{
    DCObject *dc = dcOf(hdc);
    if (!dc || (mode != GM_COMPATIBLE && mode != GM_ADVANCED))
        return 0;
    return std::exchange(dc->graphicsMode, mode);
}

int GetGraphicsMode(HDC hdc)
{
    DCObject *dc = dcOf(hdc);
    return dc ? dc->graphicsMode : 0;
}

// Sets where the next LineTo starts. The old position is written out only when the DC exists.
bool MoveToEx(HDC hdc, int x, int y, POINT *previous)
{
    DCObject *dc = dcOf(hdc);
    if (!dc)
        return false;
    if (previous)
        *previous = dc->position;
    dc->position = {x, y};
    return true;
}

// ---- Objects ----------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF c)
{
    // An unknown style gives 0. A negative width becomes 0, which the shapes draw one pixel wide,
    // as they do 1.
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        return 0;
    auto p = std::make_unique<PenObject>();
    p->style = style;
    p->width = std::max(0, width);
    p->color = c & 0xFFFFFF;
    return add(std::move(p));
}

HBRUSH CreateSolidBrush(COLORREF c)
{
    auto b = std::make_unique<BrushObject>();
    b->color = c & 0xFFFFFF;
    return add(std::move(b));
}

// One brush per index, kept for later calls and marked stock, so that a caller's DeleteObject
// succeeds without removing it. Should the kept handle be gone from the table, a new brush takes
// its place.
HBRUSH GetSysColorBrush(int index)
{
    static std::unordered_map<int, HBRUSH> brushes;
    auto it = brushes.find(index);
    if (it != brushes.end() && find(it->second))
        return it->second;
    HBRUSH h = CreateSolidBrush(pb::GetSysColor(index));
    find(h)->stock = true;
    brushes[index] = h;
    return h;
}

HGDIOBJ GetStockObject(int index)
{
    // Without this the lookup below would miss the stock objects as long as no DC had been made.
    ensureStock();
    HANDLE32 h = stockBase + HANDLE32(index);
    return index >= 0 && find(h) ? h : 0;
}

// Gives the handle it replaces, of the same kind, for the caller to select again later. The DC
// doesn't own what is selected. A region sets the clip instead, and the result is then
// SelectClipRgn's code and no handle.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object)
{
    DCObject *dc = dcOf(hdc);
    Object *o = find(object);
    if (!dc || !o)
        return 0;
    switch (o->kind) {
    case Kind::Pen:
        return std::exchange(dc->pen, object);
    case Kind::Brush:
        return std::exchange(dc->brush, object);
    case Kind::Font:
        return std::exchange(dc->font, object);
    case Kind::Region:
        return HGDIOBJ(SelectClipRgn(hdc, object));
    default:
        return 0;
    }
}

HGDIOBJ GetCurrentObject(HDC hdc, int kind)
{
    DCObject *dc = dcOf(hdc);
    if (!dc)
        return 0;
    switch (kind) {
    case OBJ_PEN:
        return dc->pen;
    case OBJ_BRUSH:
        return dc->brush;
    case OBJ_FONT:
        return dc->font;
    default:
        return 0;
    }
}

// DCs and image lists are refused here. A stock object reports success but stays.
bool DeleteObject(HGDIOBJ object)
{
    Object *o = find(object);
    if (!o || o->kind == Kind::DC || o->kind == Kind::ImageList)
        return false;
    if (o->stock)
        return true;
    // A tool still selected in any DC can't be deleted; the caller has to select another one there
    // first. The search walks the whole table.
    for (auto &[h, other] : table().objects) {
        if (other->kind != Kind::DC)
            continue;
        auto *dc = static_cast<DCObject *>(other.get());
        if (dc->pen == object || dc->brush == object || dc->font == object)
            return false;
    }
    return remove(object);
}

// Counts the objects callers have created and not yet deleted; a pen made and deleted again leaves
// the number as it was.
int LiveObjectCount()
{
    int n = 0;
    for (auto &[h, o] : table().objects)
        if (!o->stock && o->kind != Kind::DC && o->kind != Kind::ImageList)
            ++n;
    return n;
}

int GetObjectType(HGDIOBJ object)
{
    Object *o = find(object);
    if (!o)
        return 0;
    switch (o->kind) {
    case Kind::Pen:
        return OBJ_PEN;
    case Kind::Brush:
        return OBJ_BRUSH;
    case Kind::Font:
        return OBJ_FONT;
    case Kind::Region:
        return OBJ_REGION;
    case Kind::Bitmap:
        return OBJ_BITMAP;
    case Kind::DC:
        return 3; // OBJ_DC
    // Shares the handle table but has no GDI type, so it answers as an unknown handle does.
    case Kind::ImageList:
        return 0;
    }
    return 0;
}

// A handle that names no font gives Qt's default font, so the result can be used without a check.
QFont FontOf(HFONT font)
{
    auto *f = findAs<FontObject>(font, Kind::Font);
    return f ? f->font : QFont();
}

// ---- Shapes -----------------------------------------------------------------

bool LineTo(HDC hdc, int x, int y)
{
    DCObject *dc = dcOf(hdc);
    if (!dc)
        return false;
    PenObject *p = penOf(dc);
    applyClip(dc);
    if (penDraws(p))
        plotLine(dc, dc->position.x, dc->position.y, x, y, color(p->color), p->width);
    // The position moves even when the pen draws nothing. In a chain of thin lines each one leaves
    // out its end pixel and the next paints it as its start.
    dc->position = {x, y};
    return true;
}

// Neither uses nor moves the DC's current position. A pen that draws nothing still counts as
// success.
bool Polyline(HDC hdc, const POINT *points, int count)
{
    DCObject *dc = dcOf(hdc);
    if (!dc || !points || count < 2)
        return false;
    PenObject *p = penOf(dc);
    if (!penDraws(p))
        return true;
    applyClip(dc);
    QColor c = color(p->color);
    for (int i = 0; i + 1 < count; ++i)
        plotLine(dc, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, c, p->width);
    return true;
}

bool PolyBezier(HDC hdc, const POINT *points, int count)
{
    DCObject *dc = dcOf(hdc);
    // One start point and three more per curve, so 4, 7, 10 and so on; with 7 points the loop
    // below runs for i = 1 and 4.
    if (!dc || !points || count < 4 || (count - 1) % 3 != 0)
        return false;
    applyClip(dc);
    QPainterPath path(QPointF(points[0].x, points[0].y));
    for (int i = 1; i + 2 < count; i += 3)
        path.cubicTo(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x,
                     points[i + 2].y);
    // No brush, as Qt would otherwise fill the area between an open curve and the line joining its
    // ends.
    setShapeTools(dc, false);
    dc->painter->drawPath(path);
    return true;
}

bool Rectangle(HDC hdc, int l, int t, int r, int b)
{
    DCObject *dc = dcOf(hdc);
    if (!dc)
        return false;
    normalise(l, t, r, b);
    applyClip(dc);
    PenObject *p = penOf(dc);
    BrushObject *br = brushOf(dc);
    // The border grows inwards from the edge. For (0,0,10,10) and width 2 the rings lie at 0 and
    // 9, then at 1 and 8, and the brush fills 2 to 7.
    if (penDraws(p)) {
        QColor pc = color(p->color);
        int w = std::max(1, p->width);
        if (brushFills(br))
            fillPixels(dc, QRect(QPoint(l + w, t + w), QPoint(r - 1 - w, b - 1 - w)), color(br->color));
        for (int i = 0; i < w; ++i) {
            int L = l + i, T = t + i, R = r - 1 - i, B = b - 1 - i;
            // A pen thicker than half the figure runs out of room: in a 3 by 3 one the second ring
            // is the centre pixel and the third would have its sides crossed.
            if (L > R || T > B)
                break;
            fillPixels(dc, QRect(L, T, R - L + 1, 1), pc);
            fillPixels(dc, QRect(L, B, R - L + 1, 1), pc);
            fillPixels(dc, QRect(L, T, 1, B - T + 1), pc);
            fillPixels(dc, QRect(R, T, 1, B - T + 1), pc);
        }
    } else if (brushFills(br)) {
        // Without a pen the figure is one pixel smaller on the right and bottom.
        fillPixels(dc, QRect(QPoint(l, t), QPoint(r - 2, b - 2)), color(br->color));
    }
    return true;
}

bool RoundRect(HDC hdc, int l, int t, int r, int b, int w, int h)
{
    DCObject *dc = dcOf(hdc);
    if (!dc)
        return false;
    normalise(l, t, r, b);
    // Qt's rectangle below is one less each way and would have no extent here.
    if (r - l < 2 || b - t < 2)
        return Rectangle(hdc, l, t, r, b);
    applyClip(dc);
    setShapeTools(dc, true);
    // Qt's outline lies on the rectangle's edge, so one less each way ends it at r - 1 and b - 1.
    // The corners' w and h are whole diameters and Qt wants radii: 10 becomes 5.
    dc->painter->drawRoundedRect(QRectF(l, t, r - l - 1, b - t - 1), w / 2.0, h / 2.0);
    return true;
}

bool Ellipse(HDC hdc, int l, int t, int r, int b)
{
    DCObject *dc = dcOf(hdc);
    if (!dc)
        return false;
    normalise(l, t, r, b);
    applyClip(dc);
    setShapeTools(dc, true);
    dc->painter->drawEllipse(QRectF(l, t, std::max(0, r - l - 1), std::max(0, b - t - 1)));
    return true;
}

bool Chord(HDC hdc, int l, int t, int r, int b, int xr1, int yr1, int xr2, int yr2)
{
    DCObject *dc = dcOf(hdc);
    if (!dc)
        return false;
    // Two equal points cut nothing off, so the whole ellipse is drawn.
    if (xr1 == xr2 && yr1 == yr2)
        return Ellipse(hdc, l, t, r, b);
    normalise(l, t, r, b);
    applyClip(dc);
    setShapeTools(dc, true);
    double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    // Screen y grows downwards while Qt counts angles counter-clockwise, hence the minus. In a box
    // of 0 to 100, the point (100,50) is at 0 degrees and (50,0) at 90.
    double a1 = std::atan2(-(yr1 - cy), xr1 - cx) * 180.0 / M_PI;
    double a2 = std::atan2(-(yr2 - cy), xr2 - cx) * 180.0 / M_PI;
    double span = a2 - a1;
    // The arc runs counter-clockwise from the first point to the second: from 0 to 90 spans 90
    // degrees, from 90 to 0 spans 270. Different points in one direction give a full turn.
    while (span <= 0)
        span += 360.0;
    // Qt takes sixteenths of a degree, so 90 becomes 1440.
    dc->painter->drawChord(QRectF(l, t, r - l - 1, b - t - 1), int(std::lround(a1 * 16)),
                           int(std::lround(span * 16)));
    return true;
}

int FillRect(HDC hdc, const RECT &rc, HBRUSH brush)
{
    DCObject *dc = dcOf(hdc);
    if (!dc)
        return 0;
    QColor c;
    // Small values are a system colour's index plus one, so 6 means colour 5. They can't be
    // mistaken for stock handles, which start at 0x100.
    if (brush >= 1 && brush <= 31) {
        c = color(pb::GetSysColor(int(brush) - 1));
    } else {
        auto *b = findAs<BrushObject>(brush, Kind::Brush);
        if (!b)
            return 0;
        if (b->hollow)
            return 1;
        c = color(b->color);
    }
    applyClip(dc);
    if (rc.right > rc.left && rc.bottom > rc.top)
        fillPixels(dc, QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top), c);
    return 1;
}

// The frame is one pixel thick and lies inside rc, whose right and bottom are excluded. Only a
// real brush handle works; the small colour values FillRect takes give 0.
int FrameRect(HDC hdc, const RECT &rc, HBRUSH brush)
{
    DCObject *dc = dcOf(hdc);
    auto *b = findAs<BrushObject>(brush, Kind::Brush);
    if (!dc || !b)
        return 0;
    if (rc.right <= rc.left || rc.bottom <= rc.top || b->hollow)
        return 1;
    applyClip(dc);
    QColor c = color(b->color);
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    fillPixels(dc, QRect(rc.left, rc.top, w, 1), c);
    fillPixels(dc, QRect(rc.left, rc.bottom - 1, w, 1), c);
    fillPixels(dc, QRect(rc.left, rc.top, 1, h), c);
    fillPixels(dc, QRect(rc.right - 1, rc.top, 1, h), c);
    return 1;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF c)
{
    DCObject *dc = dcOf(hdc);
    if (!dc)
        return CLR_INVALID;
    applyClip(dc);
    fillPixels(dc, QRect(x, y, 1, 1), color(c));
    // The colour asked for, not one read back, even where the clip kept the pixel from being
    // painted.
    return c & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    DCObject *dc = dcOf(hdc);
    // Only a DC with an image can be read; one on a caller's painter gives CLR_INVALID, as does a
    // point outside the image or the clip.
    if (!dc || !dc->image || !dc->image->rect().contains(x, y))
        return CLR_INVALID;
    if (dc->clip && !dc->clip->contains(QPoint(x, y)))
        return CLR_INVALID;
    // Alpha is dropped, so a pixel still transparent in a GetDC image reads as black.
    QColor c = dc->image->pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
}

// ---- Arithmetic -------------------------------------------------------------

qint32 MulDiv(qint32 a, qint32 b, qint32 c)
{
    // -1 stands for a zero divisor and for a result beyond 32 bits, but can also be a true result.
    if (c == 0)
        return -1;
    qint64 p = qint64(a) * qint64(b);
    qint64 q = p / c;
    qint64 r = p % c;
    // Rounds halves away from zero: 7 * 1 / 2 gives 3 with 1 left over and becomes 4, and -7
    // becomes -4. The direction comes from the signs of p and c, as q may be 0: -1 * 1 / 2 gives
    // -1. c is widened before it is negated, since INT32_MIN has no positive counterpart in 32
    // bits.
    if (2 * (r < 0 ? -r : r) >= (c < 0 ? -qint64(c) : qint64(c)))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return qint32(q);
}

QColor colorOf(COLORREF c)
{
    return color(c);
}

} // namespace pb
