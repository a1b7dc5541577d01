#pragma once

// Memory for the large buffers of a workbook (cells, the grid, the file's records),
// taken from the system in large pages where it offers them: a sheet of a million cells
// touches a few hundred megabytes, and taking them 4 KB at a time costs more than
// writing the cells.

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace wbl::detail
{

// Whole pages, released with bigRelease; never null (throws std::bad_alloc).
void *bigAllocate(size_t bytes);
void bigRelease(void *p, size_t bytes);
// Grows an allocation of bigAllocate, moving it when it must; the contents are kept.
void *bigGrow(void *p, size_t oldBytes, size_t newBytes);

// Hands out pieces of large blocks; everything goes when the arena goes.
class Arena
{
public:
    Arena() = default;
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;
    ~Arena();
    void *allocate(size_t bytes, size_t align);

private:
    struct Block {
        char *p;
        size_t size;
    };
    std::vector<Block> blocks_;
    size_t used_ = 0;
};

template <class T> struct ArenaAllocator {
    using value_type = T;
    Arena *arena;
    explicit ArenaAllocator(Arena *a) noexcept : arena(a) {}
    template <class U> ArenaAllocator(const ArenaAllocator<U> &o) noexcept : arena(o.arena) {}
    T *allocate(size_t n) { return static_cast<T *>(arena->allocate(n * sizeof(T), alignof(T))); }
    void deallocate(T *, size_t) noexcept {} // the arena frees everything at once
    template <class U> bool operator==(const ArenaAllocator<U> &o) const noexcept { return arena == o.arena; }
};

// A growing byte string in large pages.
class ByteBuffer
{
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;
    ByteBuffer(ByteBuffer &&o) noexcept { swap(o); }
    ByteBuffer &operator=(ByteBuffer &&o) noexcept
    {
        ByteBuffer tmp(std::move(o));
        swap(tmp);
        return *this;
    }
    ~ByteBuffer()
    {
        if (data_)
            bigRelease(data_, capacity_);
    }

    size_t size() const { return size_; }
    const char *data() const { return data_; }
    char &operator[](size_t i) { return data_[i]; }

    void reserve(size_t n)
    {
        if (n <= capacity_)
            return;
        data_ = static_cast<char *>(data_ ? bigGrow(data_, capacity_, n) : bigAllocate(n));
        capacity_ = n;
    }
    void append(const char *p, size_t n)
    {
        if (size_ + n > capacity_)
            reserve(std::max(capacity_ * 2, size_ + n + (size_t(1) << 20)));
        std::memcpy(data_ + size_, p, n);
        size_ += n;
    }
    void append(size_t n, char c)
    {
        if (size_ + n > capacity_)
            reserve(std::max(capacity_ * 2, size_ + n + (size_t(1) << 20)));
        std::memset(data_ + size_, c, n);
        size_ += n;
    }
    void append(const char *s) { append(s, std::strlen(s)); }
    void push_back(char c)
    {
        if (size_ == capacity_)
            reserve(std::max(capacity_ * 2, size_t(1) << 20));
        data_[size_++] = c;
    }
    void resize(size_t n)
    {
        reserve(n > capacity_ ? std::max(capacity_ * 2, n) : n);
        if (n > size_)
            std::memset(data_ + size_, 0, n - size_);
        size_ = n;
    }

private:
    void swap(ByteBuffer &o) noexcept
    {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(capacity_, o.capacity_);
    }
    char *data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

} // namespace wbl::detail
