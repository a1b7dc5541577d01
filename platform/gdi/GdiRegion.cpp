// Regions: made from rectangles and polygons, combined, filled, framed and used
// as a device context's clip.
#include "platform/gdi/Gdi.h"

#include <QPolygon>

#include "platform/gdi/GdiInternal.h"

namespace pb
{

using namespace gdi_detail;

namespace
{

int regionKind(const QRegion &r)
{
    if (r.isEmpty())
        return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Stores a copy under a new handle, which the caller releases with DeleteObject.
HRGN newRegion(const QRegion &r)
{
    auto o = std::make_unique<RegionObject>();
    o->region = r;
    return add(std::move(o));
}

QRegion rectRegion(int l, int t, int r, int b)
{
    normalise(l, t, r, b);
    // With the edges in order, this catches only zero width or height. The caller still gets a
    // valid handle, to an empty region.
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
    // Corners or sides under 2 pixels leave nothing to round, so the plain rectangle is used.
    if (w < 2 || h < 2 || r - l < 2 || b - t < 2)
        return newRegion(rectRegion(l, t, r, b));
    w = std::min(w, r - l);
    h = std::min(h, b - t);
    // Build the rows of the rounded rectangle: each corner is a quarter of a
    // w x h ellipse, and every row is one span, so the region is exact per row.
    QRegion region;
    double rx = w / 2.0, ry = h / 2.0;
    for (int y = t; y < b; ++y) {
        // Rows are measured at their centre. For w = h = 10 the top row has dy = 4.5, k = 0.19 and
        // dx = 2.18, so the inset is 3 and a 20 pixel wide row keeps 14. Rows between the corners
        // keep dy = 0 and the full width.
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
        // A narrow, tall ellipse can use up a whole row: 2 wide with w = 2 and h = 100, the top
        // row has inset 1 on both sides and is left out.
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
        // Both ends round to the first pixel whose centre is at or past the crossing, and x1 is
        // excluded. Crossings at 1.5 and 4.2 give x0 = 1 and x1 = 4, so pixels 1 to 3. Spans that
        // meet at a crossing therefore neither overlap nor leave a gap.
        int x0 = int(std::ceil(xa - 0.5));
        int x1 = int(std::ceil(xb - 0.5));
        if (x1 > x0)
            region += QRect(x0, y, x1 - x0, 1);
    };
    for (int y = minY; y < maxY; ++y) {
        // Vertices have whole coordinates, so a line through the row's centre never hits one and
        // no corner is counted twice.
        double sy = y + 0.5;
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const POINT &a = points[i];
            // The modulo joins the last point to the first, so the outline is closed even when the
            // caller does not repeat the first point.
            const POINT &b = points[(i + 1) % count];
            // A horizontal edge cannot cross the row's centre line, and it would divide by zero
            // below.
            if (a.y == b.y)
                continue;
            double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
            if (sy < y0 || sy >= y1)
                continue;
            double x = a.x + (sy - a.y) * double(b.x - a.x) / double(b.y - a.y);
            // The sign records whether the edge runs down or up, which only the WINDING rule uses.
            crossings.push_back({x, b.y > a.y ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end());
        if (fillMode == ALTERNATE) {
            for (size_t i = 0; i + 1 < crossings.size(); i += 2)
                addSpan(y, crossings[i].first, crossings[i + 1].first);
        } else {
            // A span lasts from where the count leaves 0 to where it returns to 0. Two nested
            // squares drawn in the same direction give +1, +1, -1, -1: one solid span here, but
            // two spans with a hole under ALTERNATE.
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
    // src2 is needed for every mode but RGN_COPY. On an error dest keeps its old region.
    if (!d || !a || (mode != RGN_COPY && !b))
        return RGN_ERROR;
    // The result is built apart from dest, so dest may also be one of the sources.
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
    // A hollow brush paints nothing, yet the call succeeds.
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
    // A pixel is inner when the pixels w to its left and right and h above and below are in the
    // region too; the frame is the rest. For a 10 x 10 square with w = h = 1, inner is 1 to 8 both
    // ways, leaving a ring one pixel wide.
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
    // The context keeps its own copy, so changing or deleting the region afterwards does not alter
    // the clip. A bad region handle leaves the previous clip in place.
    dc->clip = rg->region;
    return regionKind(rg->region);
}

bool PtInRegion(HRGN region, int x, int y)
{
    auto *rg = findAs<RegionObject>(region, Kind::Region);
    return rg && rg->region.contains(QPoint(x, y));
}

// Other handles give an empty region, so the result alone does not tell a wrong handle from an
// empty region.
QRegion RegionOf(HRGN region)
{
    auto *rg = findAs<RegionObject>(region, Kind::Region);
    return rg ? rg->region : QRegion();
}

} // namespace pb
