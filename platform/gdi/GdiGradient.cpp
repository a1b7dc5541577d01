// Gradient fills of rectangles, across or down, each channel stepped from the
// 16-bit colours of the rectangle's two vertices.
#include "platform/gdi/Gdi.h"

#include "platform/gdi/GdiInternal.h"

namespace pb
{

using namespace gdi_detail;

namespace
{

// The value starts at c1 for i = 0 and stops one step short of c2, because callers keep i < n; n
// must not be 0. The 64-bit product keeps a wide span from overflowing, and the shift reduces the
// 16-bit colour to its high byte. With c1 = 0, c2 = 0xFF00, n = 4 and i = 3, 65280 * 3 / 4 =
// 48960, which shifts to 191.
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
        // Indices are checked as each rectangle comes up, so a bad one ends the call with false
        // while the rectangles before it stay painted.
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
            // The vertices may come in either order, so the colours are tied to the smaller and
            // the larger x.
            const TRIVERTEX &first = a.x <= b.x ? a : b;
            const TRIVERTEX &last = a.x <= b.x ? b : a;
            qint64 n = right - left;
            for (qint64 i = 0; i < n; ++i) {
                qint64 x = left + i;
                // Skipping columns outside the device, rather than shortening the range, keeps the
                // colour steps of the full width: from -100 to 100, column 0 is i = 100 of 200,
                // half way.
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
        // Twice the signed area of the triangle, and the divisor of the weights below. It is 0
        // when the corners lie on one line, so such a triangle is skipped before the division.
        double det = double(q.y - r.y) * (p.x - r.x) + double(r.x - q.x) * (p.y - r.y);
        if (det == 0)
            continue;
        int x0 = std::max(area.left(), std::min({p.x, q.x, r.x}));
        int x1 = std::min(area.right(), std::max({p.x, q.x, r.x}));
        int y0 = std::max(area.top(), std::min({p.y, q.y, r.y}));
        int y1 = std::min(area.bottom(), std::max({p.y, q.y, r.y}));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                // l1, l2 and l3 are the shares of p, q and r at this pixel; at p itself l1 is 1
                // and the others are 0. Dividing by the signed det makes the order of the corners
                // irrelevant, and a negative share means the pixel is outside.
                double l1 = (double(q.y - r.y) * (x - r.x) + double(r.x - q.x) * (y - r.y)) / det;
                double l2 = (double(r.y - p.y) * (x - r.x) + double(p.x - r.x) * (y - r.y)) / det;
                double l3 = 1.0 - l1 - l2;
                if (l1 < 0 || l2 < 0 || l3 < 0)
                    continue;
                auto mix = [&](quint16 a, quint16 b, quint16 c) {
                    // Shares 0.5, 0.25 and 0.25 of 0xFF00, 0 and 0 give 32640, which shifts to
                    // 127.
                    return std::clamp(int(l1 * a + l2 * b + l3 * c) >> 8, 0, 255);
                };
                fillPixels(dc, QRect(x, y, 1, 1),
                           QColor(mix(p.Red, q.Red, r.Red), mix(p.Green, q.Green, r.Green),
                                  mix(p.Blue, q.Blue, r.Blue)));
            }
    }
    return true;
}

} // namespace pb
