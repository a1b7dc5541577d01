#include "platform/workbook/BigMemory.h"

#include <sys/mman.h>

#include <algorithm>

namespace wbl::detail
{

namespace
{

constexpr size_t kLargePage = size_t(2) << 20;

size_t roundUp(size_t n, size_t to)
{
    return (n + to - 1) / to * to;
}

// Large pages for the big ones; small requests stay on ordinary pages.
void adviseLarge(void *p, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (bytes >= kLargePage)
        madvise(p, bytes, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace

void *bigAllocate(size_t bytes)
{
    bytes = roundUp(std::max<size_t>(bytes, 1), 4096);
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    adviseLarge(p, bytes);
    return p;
}

void bigRelease(void *p, size_t bytes)
{
    if (p)
        munmap(p, roundUp(std::max<size_t>(bytes, 1), 4096));
}

void *bigGrow(void *p, size_t oldBytes, size_t newBytes)
{
    oldBytes = roundUp(std::max<size_t>(oldBytes, 1), 4096);
    newBytes = roundUp(std::max<size_t>(newBytes, 1), 4096);
#ifdef MREMAP_MAYMOVE
    // The pages move without being copied.
    void *q = mremap(p, oldBytes, newBytes, MREMAP_MAYMOVE);
    if (q == MAP_FAILED)
        throw std::bad_alloc();
    adviseLarge(q, newBytes);
    return q;
#else
    void *q = bigAllocate(newBytes);
    std::memcpy(q, p, std::min(oldBytes, newBytes));
    bigRelease(p, oldBytes);
    return q;
#endif
}

Arena::~Arena()
{
    for (const Block &b : blocks_)
        bigRelease(b.p, b.size);
}

void *Arena::allocate(size_t bytes, size_t align)
{
    if (!blocks_.empty()) {
        const size_t at = roundUp(used_, align);
        if (at + bytes <= blocks_.back().size) {
            used_ = at + bytes;
            return blocks_.back().p + at;
        }
    }
    const size_t size = std::max(kLargePage * 4, roundUp(bytes, kLargePage));
    blocks_.push_back({static_cast<char *>(bigAllocate(size)), size});
    used_ = bytes;
    return blocks_.back().p;
}

} // namespace wbl::detail
