#include "platform/workbook/BandStores.h"

#include <algorithm>

namespace wbl::detail
{

namespace
{

Rect normalised(Rect r)
{
    if (r.x2 < r.x1)
        std::swap(r.x1, r.x2);
    if (r.y2 < r.y1)
        std::swap(r.y1, r.y2);
    return r;
}

bool overlaps(const Rect &a, const Rect &b)
{
    return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

qint64 area(const Rect &r)
{
    return qint64(r.x2 - r.x1) * qint64(r.y2 - r.y1);
}

} // namespace

// A new rectangle that partly overlaps one stored before loses the overlapping strip
// on the side that keeps most of it, so neighbours that touch do not make thin extra
// columns or rows. One lying wholly over or under another is kept as it is (both
// may show in different rows), as is one whose trimming would leave less than half.
qint32 OverlapStore::add(Rect &c)
{
    Rect cur = normalised(c);
    const Rect original = cur;
    for (const Rect &r : rects_) {
        if (!overlaps(cur, r))
            continue;
        const bool inside = r.x1 >= cur.x1 && r.x2 <= cur.x2 && r.y1 >= cur.y1 && r.y2 <= cur.y2;
        const bool around = cur.x1 >= r.x1 && cur.x2 <= r.x2 && cur.y1 >= r.y1 && cur.y2 <= r.y2;
        if (inside || around)
            continue;
        Rect candidates[4] = {cur, cur, cur, cur};
        candidates[0].x1 = r.x2; // keep the part right of r
        candidates[1].x2 = r.x1; // left of r
        candidates[2].y1 = r.y2; // below r
        candidates[3].y2 = r.y1; // above r
        const Rect *best = nullptr;
        for (const Rect &k : candidates) {
            if (k.x2 <= k.x1 || k.y2 <= k.y1)
                continue;
            if (!best || area(k) > area(*best))
                best = &k;
        }
        if (!best || area(*best) * 2 < area(cur))
            continue;
        cur = *best;
    }
    rects_.push_back(cur);
    if (cur.x1 == original.x1 && cur.x2 == original.x2 && cur.y1 == original.y1 && cur.y2 == original.y2)
        return 0;
    c = cur;
    return 1;
}

void BandBackground::init(const Rect &initmin, const Rect &initmax)
{
    min_ = initmin;
    max_ = initmax;
    objects_.clear();
}

void BandBackground::clear()
{
    min_ = Rect{};
    max_ = Rect{-1, -1, -1, -1};
    objects_.clear();
}

void BandBackground::addObject(qint32 x1, qint32 x2, qint32 y1, qint32 y2)
{
    objects_.push_back(normalised(Rect{x1, x2, y1, y2}));
}

// The area runs across the background's x range (widened to the objects) and down from
// the objects' top to their bottom: the band's top line that init gives does not carry
// the occurrence's base, so only the objects say where the occurrence lies. A bound of
// init's second rectangle that is not -1 replaces the computed one.
std::vector<Rect> BandBackground::emptyAreas() const
{
    std::vector<Rect> out;
    if (objects_.empty())
        return out;
    Rect a = objects_.front();
    for (const Rect &o : objects_) {
        a.x1 = std::min(a.x1, o.x1);
        a.x2 = std::max(a.x2, o.x2);
        a.y1 = std::min(a.y1, o.y1);
        a.y2 = std::max(a.y2, o.y2);
    }
    const Rect m = normalised(min_);
    if (m.x2 > m.x1) {
        a.x1 = std::min(a.x1, m.x1);
        a.x2 = std::max(a.x2, m.x2);
    }
    if (max_.x1 != -1)
        a.x1 = max_.x1;
    if (max_.x2 != -1)
        a.x2 = max_.x2;
    if (max_.y1 != -1)
        a.y1 = max_.y1;
    if (max_.y2 != -1)
        a.y2 = max_.y2;
    if (a.x2 <= a.x1 || a.y2 <= a.y1)
        return out;

    std::vector<qint32> xs{a.x1, a.x2}, ys{a.y1, a.y2};
    for (const Rect &o : objects_) {
        for (qint32 x : {o.x1, o.x2})
            if (x > a.x1 && x < a.x2)
                xs.push_back(x);
        for (qint32 y : {o.y1, o.y2})
            if (y > a.y1 && y < a.y2)
                ys.push_back(y);
    }
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    const size_t nx = xs.size() - 1;
    std::vector<char> covered(nx);
    std::vector<Rect> previous; // runs of the band above, to grow downwards
    for (size_t j = 0; j + 1 < ys.size(); ++j) {
        const qint32 y1 = ys[j], y2 = ys[j + 1];
        std::fill(covered.begin(), covered.end(), 0);
        for (const Rect &o : objects_) {
            if (o.y1 >= y2 || o.y2 <= y1)
                continue;
            const size_t from = size_t(std::lower_bound(xs.begin(), xs.end(), o.x1) - xs.begin());
            for (size_t i = from; i < nx && xs[i] < o.x2; ++i)
                covered[i] = 1;
        }
        std::vector<Rect> runs;
        for (size_t i = 0; i < nx;) {
            if (covered[i]) {
                ++i;
                continue;
            }
            size_t k = i;
            while (k < nx && !covered[k])
                ++k;
            runs.push_back(Rect{xs[i], xs[k], y1, y2});
            i = k;
        }
        // A run with the same x range as one just above extends it.
        std::vector<Rect> next;
        for (Rect r : runs) {
            auto it = std::find_if(previous.begin(), previous.end(), [&](const Rect &p) {
                return p.x1 == r.x1 && p.x2 == r.x2 && p.y2 == r.y1;
            });
            if (it != previous.end()) {
                r.y1 = it->y1;
                previous.erase(it);
            }
            next.push_back(r);
        }
        out.insert(out.end(), previous.begin(), previous.end());
        previous = std::move(next);
    }
    out.insert(out.end(), previous.begin(), previous.end());
    return out;
}

} // namespace wbl::detail
