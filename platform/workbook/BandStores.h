#pragma once

// The band helpers: the store that trims overlapping object rectangles, and the band
// background that works out the empty parts of a band occurrence.

#include "platform/workbook/Workbook.h"

#include <vector>

namespace wbl::detail
{

class OverlapStore
{
public:
    // 1 when `c` was trimmed, 0 when kept as it is.
    qint32 add(Rect &c);

private:
    std::vector<Rect> rects_;
};

class BandBackground
{
public:
    void init(const Rect &initmin, const Rect &initmax);
    void clear();
    void addObject(qint32 x1, qint32 x2, qint32 y1, qint32 y2);
    // The rectangles of the occurrence's area that no object covers.
    std::vector<Rect> emptyAreas() const;

private:
    Rect min_;
    Rect max_{-1, -1, -1, -1};
    std::vector<Rect> objects_;
};

} // namespace wbl::detail
