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

DCObject::~DCObject()
{
    if (ownedPainter) {
        ownedPainter->end();
    } else if (painter) {
        painter->restore();
    }
}

QColor color(COLORREF c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void applyClip(DCObject *dc)
{
    if (dc->clip)
        dc->painter->setClipRegion(*dc->clip);
    else
        dc->painter->setClipping(false);
}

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

void ensureStock()
{
    static bool done = false;
    if (done)
        return;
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
        auto node = table().objects.extract(h);
        node.mapped()->stock = true;
        node.key() = stockBase + index;
        table().objects.insert(std::move(node));
    }
}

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
    if (width > 1) {
        QPen pen(c, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        dc->painter->setPen(pen);
        dc->painter->setBrush(Qt::NoBrush);
        dc->painter->drawLine(QPoint(x0, y0), QPoint(x1, y1));
        return;
    }
    if (y0 == y1) {
        int len = std::abs(x1 - x0);
        fillPixels(dc, QRect(x1 < x0 ? x1 + 1 : x0, y0, len, 1), c);
        return;
    }
    if (x0 == x1) {
        int len = std::abs(y1 - y0);
        fillPixels(dc, QRect(x0, y1 < y0 ? y1 + 1 : y0, 1, len), c);
        return;
    }
    qint64 dx = std::abs(qint64(x1) - x0), dy = -std::abs(qint64(y1) - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    qint64 err = dx + dy;
    int x = x0, y = y0;
    while (!(x == x1 && y == y1)) {
        fillPixels(dc, QRect(x, y, 1, 1), c);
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

void normalise(int &l, int &t, int &r, int &b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
}

// Sets the painter's pen and brush for the curved shapes, which Qt draws aliased.
void setShapeTools(DCObject *dc, bool withBrush)
{
    PenObject *p = penOf(dc);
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

int regionKind(const QRegion &r)
{
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

} // namespace
} // namespace gdi_detail

using namespace gdi_detail;

// ---- Device contexts --------------------------------------------------------

HDC CreateImageDC(QImage *image)
{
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
    painter->save();
    dc->painter = painter;
    dc->area = area;
    return newDC(std::move(dc));
}

bool DeleteDC(HDC hdc)
{
    if (!dcOf(hdc))
        return false;
    return remove(hdc);
}

QImage *ImageOfDC(HDC hdc)
{
    DCObject *dc = dcOf(hdc);
    return dc ? dc->image : nullptr;
}

HDC GetDC(HWND hwnd)
{
    QWidget *w = WidgetOf(hwnd);
    if (hwnd != 0 && !w)
        return 0;
    QSize size = w ? w->size() : QSize(1, 1);
    auto dc = std::make_unique<DCObject>();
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

int ReleaseDC(HWND hwnd, HDC hdc)
{
    DCObject *dc = dcOf(hdc);
    if (!dc || !dc->ownedImage || dc->window != hwnd)
        return 0;
    remove(hdc);
    return 1;
}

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
    ensureStock();
    HANDLE32 h = stockBase + HANDLE32(index);
    return index >= 0 && find(h) ? h : 0;
}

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

bool DeleteObject(HGDIOBJ object)
{
    Object *o = find(object);
    if (!o || o->kind == Kind::DC || o->kind == Kind::ImageList)
        return false;
    if (o->stock)
        return true;
    for (auto &[h, other] : table().objects) {
        if (other->kind != Kind::DC)
            continue;
        auto *dc = static_cast<DCObject *>(other.get());
        if (dc->pen == object || dc->brush == object || dc->font == object)
            return false;
    }
    return remove(object);
}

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
    case Kind::ImageList:
        return 0;
    }
    return 0;
}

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
    dc->position = {x, y};
    return true;
}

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
    if (!dc || !points || count < 4 || (count - 1) % 3 != 0)
        return false;
    applyClip(dc);
    QPainterPath path(QPointF(points[0].x, points[0].y));
    for (int i = 1; i + 2 < count; i += 3)
        path.cubicTo(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, points[i + 2].x,
                     points[i + 2].y);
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
    if (penDraws(p)) {
        QColor pc = color(p->color);
        int w = std::max(1, p->width);
        if (brushFills(br))
            fillPixels(dc, QRect(QPoint(l + w, t + w), QPoint(r - 1 - w, b - 1 - w)), color(br->color));
        for (int i = 0; i < w; ++i) {
            int L = l + i, T = t + i, R = r - 1 - i, B = b - 1 - i;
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
    if (r - l < 2 || b - t < 2)
        return Rectangle(hdc, l, t, r, b);
    applyClip(dc);
    setShapeTools(dc, true);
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
    if (xr1 == xr2 && yr1 == yr2)
        return Ellipse(hdc, l, t, r, b);
    normalise(l, t, r, b);
    applyClip(dc);
    setShapeTools(dc, true);
    double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
    double a1 = std::atan2(-(yr1 - cy), xr1 - cx) * 180.0 / M_PI;
    double a2 = std::atan2(-(yr2 - cy), xr2 - cx) * 180.0 / M_PI;
    double span = a2 - a1;
    while (span <= 0)
        span += 360.0;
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
    return c & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y)
{
    DCObject *dc = dcOf(hdc);
    if (!dc || !dc->image || !dc->image->rect().contains(x, y))
        return CLR_INVALID;
    if (dc->clip && !dc->clip->contains(QPoint(x, y)))
        return CLR_INVALID;
    QColor c = dc->image->pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
}

// ---- Regions ----------------------------------------------------------------

namespace
{

HRGN newRegion(const QRegion &r)
{
    auto o = std::make_unique<RegionObject>();
    o->region = r;
    return add(std::move(o));
}

QRegion rectRegion(int l, int t, int r, int b)
{
    normalise(l, t, r, b);
    if (r <= l || b <= t)
        return QRegion();
    return QRegion(QRect(l, t, r - l, b - t));
}

} // namespace

HRGN CreateRectRgn(int l, int t, int r, int b)
{
    return newRegion(rectRegion(l, t, r, b));
}

HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h)
{
    normalise(l, t, r, b);
    if (w < 2 || h < 2 || r - l < 2 || b - t < 2)
        return newRegion(rectRegion(l, t, r, b));
    w = std::min(w, r - l);
    h = std::min(h, b - t);
    // Build the rows of the rounded rectangle: each corner is a quarter of a
    // w x h ellipse, and every row is one span, so the region is exact per row.
    QRegion region;
    double rx = w / 2.0, ry = h / 2.0;
    for (int y = t; y < b; ++y) {
        double cyRow = y + 0.5;
        int inset = 0;
        double dy = 0;
        if (cyRow < t + ry)
            dy = (t + ry) - cyRow;
        else if (cyRow > b - ry)
            dy = cyRow - (b - ry);
        if (dy > 0) {
            double k = 1.0 - (dy * dy) / (ry * ry);
            double dx = k > 0 ? rx * std::sqrt(k) : 0;
            inset = int(std::lround(rx - dx));
        }
        if (r - l - 2 * inset > 0)
            region += QRect(l + inset, y, r - l - 2 * inset, 1);
    }
    return newRegion(region);
}

HRGN CreatePolygonRgn(const POINT *points, int count, int fillMode)
{
    if (!points || count < 2 || (fillMode != ALTERNATE && fillMode != WINDING))
        return 0;
    // Scan conversion by pixel centres: a pixel belongs to the region when its
    // centre lies inside the polygon, which keeps the right and bottom edges out.
    int minY = points[0].y, maxY = minY;
    for (int i = 1; i < count; ++i) {
        minY = std::min(minY, points[i].y);
        maxY = std::max(maxY, points[i].y);
    }
    QRegion region;
    std::vector<std::pair<double, int>> crossings;
    auto addSpan = [&](int y, double xa, double xb) {
        int x0 = int(std::ceil(xa - 0.5));
        int x1 = int(std::ceil(xb - 0.5));
        if (x1 > x0)
            region += QRect(x0, y, x1 - x0, 1);
    };
    for (int y = minY; y < maxY; ++y) {
        double sy = y + 0.5;
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const POINT &a = points[i];
            const POINT &b = points[(i + 1) % count];
            if (a.y == b.y)
                continue;
            double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
            if (sy < y0 || sy >= y1)
                continue;
            double x = a.x + (sy - a.y) * double(b.x - a.x) / double(b.y - a.y);
            crossings.push_back({x, b.y > a.y ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end());
        if (fillMode == ALTERNATE) {
            for (size_t i = 0; i + 1 < crossings.size(); i += 2)
                addSpan(y, crossings[i].first, crossings[i + 1].first);
        } else {
            int winding = 0;
            double start = 0;
            for (const auto &[x, dir] : crossings) {
                int before = winding;
                winding += dir;
                if (before == 0 && winding != 0)
                    start = x;
                else if (before != 0 && winding == 0)
                    addSpan(y, start, x);
            }
        }
    }
    return newRegion(region);
}

int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode)
{
    auto *d = findAs<RegionObject>(dest, Kind::Region);
    auto *a = findAs<RegionObject>(src1, Kind::Region);
    auto *b = findAs<RegionObject>(src2, Kind::Region);
    if (!d || !a || (mode != RGN_COPY && !b))
        return RGN_ERROR;
    QRegion r;
    switch (mode) {
    case RGN_AND:
        r = a->region & b->region;
        break;
    case RGN_OR:
        r = a->region | b->region;
        break;
    case RGN_XOR:
        r = a->region ^ b->region;
        break;
    case RGN_DIFF:
        r = a->region - b->region;
        break;
    case RGN_COPY:
        r = a->region;
        break;
    default:
        return RGN_ERROR;
    }
    d->region = r;
    return regionKind(r);
}

bool FillRgn(HDC hdc, HRGN region, HBRUSH brush)
{
    DCObject *dc = dcOf(hdc);
    auto *rg = findAs<RegionObject>(region, Kind::Region);
    auto *b = findAs<BrushObject>(brush, Kind::Brush);
    if (!dc || !rg || !b)
        return false;
    if (b->hollow)
        return true;
    applyClip(dc);
    QColor c = color(b->color);
    for (const QRect &r : rg->region)
        fillPixels(dc, r, c);
    return true;
}

bool FrameRgn(HDC hdc, HRGN region, HBRUSH brush, int w, int h)
{
    DCObject *dc = dcOf(hdc);
    auto *rg = findAs<RegionObject>(region, Kind::Region);
    auto *b = findAs<BrushObject>(brush, Kind::Brush);
    if (!dc || !rg || !b)
        return false;
    const QRegion &r = rg->region;
    QRegion inner = r & r.translated(w, 0) & r.translated(-w, 0) & r.translated(0, h) & r.translated(0, -h);
    applyClip(dc);
    QColor c = color(b->color);
    for (const QRect &part : r - inner)
        fillPixels(dc, part, c);
    return true;
}

int SelectClipRgn(HDC hdc, HRGN region)
{
    DCObject *dc = dcOf(hdc);
    if (!dc)
        return RGN_ERROR;
    if (region == 0) {
        dc->clip.reset();
        return SIMPLEREGION;
    }
    auto *rg = findAs<RegionObject>(region, Kind::Region);
    if (!rg)
        return RGN_ERROR;
    dc->clip = rg->region;
    return regionKind(rg->region);
}

bool PtInRegion(HRGN region, int x, int y)
{
    auto *rg = findAs<RegionObject>(region, Kind::Region);
    return rg && rg->region.contains(QPoint(x, y));
}

QRegion RegionOf(HRGN region)
{
    auto *rg = findAs<RegionObject>(region, Kind::Region);
    return rg ? rg->region : QRegion();
}

// ---- Gradients --------------------------------------------------------------

namespace
{

int channelAt(quint16 c1, quint16 c2, qint64 i, qint64 n)
{
    qint64 v = qint64(c1) + (qint64(c2) - qint64(c1)) * i / n;
    return int((v >> 8) & 0xFF);
}

} // namespace

bool GradientFill(HDC hdc, const TRIVERTEX *v, quint32 nv, const GRADIENT_RECT *mesh, quint32 nm,
                  quint32 mode)
{
    DCObject *dc = dcOf(hdc);
    mode &= GRADIENT_FILL_OP_FLAG;
    if (!dc || !v || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V))
        return false;
    applyClip(dc);
    for (quint32 m = 0; m < nm; ++m) {
        if (mesh[m].UpperLeft >= nv || mesh[m].LowerRight >= nv)
            return false;
        const TRIVERTEX &a = v[mesh[m].UpperLeft];
        const TRIVERTEX &b = v[mesh[m].LowerRight];
        qint64 left = std::min(a.x, b.x), right = std::max(a.x, b.x);
        qint64 top = std::min(a.y, b.y), bottom = std::max(a.y, b.y);
        if (right <= left || bottom <= top)
            continue;
        // Clamp to what a 32-bit device can hold; pixels beyond the device are clipped anyway.
        QRect area = QRect(QPoint(0, 0), dc->area).adjusted(-1, -1, 1, 1);
        if (mode == GRADIENT_FILL_RECT_H) {
            const TRIVERTEX &first = a.x <= b.x ? a : b;
            const TRIVERTEX &last = a.x <= b.x ? b : a;
            qint64 n = right - left;
            for (qint64 i = 0; i < n; ++i) {
                qint64 x = left + i;
                if (x < area.left() || x > area.right())
                    continue;
                QColor c(channelAt(first.Red, last.Red, i, n), channelAt(first.Green, last.Green, i, n),
                         channelAt(first.Blue, last.Blue, i, n));
                fillPixels(dc, QRect(int(x), int(top), 1, int(bottom - top)), c);
            }
        } else {
            const TRIVERTEX &first = a.y <= b.y ? a : b;
            const TRIVERTEX &last = a.y <= b.y ? b : a;
            qint64 n = bottom - top;
            for (qint64 i = 0; i < n; ++i) {
                qint64 y = top + i;
                if (y < area.top() || y > area.bottom())
                    continue;
                QColor c(channelAt(first.Red, last.Red, i, n), channelAt(first.Green, last.Green, i, n),
                         channelAt(first.Blue, last.Blue, i, n));
                fillPixels(dc, QRect(int(left), int(y), int(right - left), 1), c);
            }
        }
    }
    return true;
}

bool GradientFill(HDC hdc, const TRIVERTEX *v, quint32 nv, const GRADIENT_TRIANGLE *mesh, quint32 nm,
                  quint32 mode)
{
    DCObject *dc = dcOf(hdc);
    if (!dc || !v || !mesh || (mode & GRADIENT_FILL_OP_FLAG) != GRADIENT_FILL_TRIANGLE)
        return false;
    applyClip(dc);
    QRect area(QPoint(0, 0), dc->area);
    for (quint32 m = 0; m < nm; ++m) {
        if (mesh[m].Vertex1 >= nv || mesh[m].Vertex2 >= nv || mesh[m].Vertex3 >= nv)
            return false;
        const TRIVERTEX &p = v[mesh[m].Vertex1], &q = v[mesh[m].Vertex2], &r = v[mesh[m].Vertex3];
        double det = double(q.y - r.y) * (p.x - r.x) + double(r.x - q.x) * (p.y - r.y);
        if (det == 0)
            continue;
        int x0 = std::max(area.left(), std::min({p.x, q.x, r.x}));
        int x1 = std::min(area.right(), std::max({p.x, q.x, r.x}));
        int y0 = std::max(area.top(), std::min({p.y, q.y, r.y}));
        int y1 = std::min(area.bottom(), std::max({p.y, q.y, r.y}));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                double l1 = (double(q.y - r.y) * (x - r.x) + double(r.x - q.x) * (y - r.y)) / det;
                double l2 = (double(r.y - p.y) * (x - r.x) + double(p.x - r.x) * (y - r.y)) / det;
                double l3 = 1.0 - l1 - l2;
                if (l1 < 0 || l2 < 0 || l3 < 0)
                    continue;
                auto mix = [&](quint16 a, quint16 b, quint16 c) {
                    return std::clamp(int(l1 * a + l2 * b + l3 * c) >> 8, 0, 255);
                };
                fillPixels(dc, QRect(x, y, 1, 1),
                           QColor(mix(p.Red, q.Red, r.Red), mix(p.Green, q.Green, r.Green),
                                  mix(p.Blue, q.Blue, r.Blue)));
            }
    }
    return true;
}

// ---- Arithmetic -------------------------------------------------------------

qint32 MulDiv(qint32 a, qint32 b, qint32 c)
{
    if (c == 0)
        return -1;
    qint64 p = qint64(a) * qint64(b);
    qint64 q = p / c;
    qint64 r = p % c;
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
