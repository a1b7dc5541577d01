/*
 * Implements a string-keyed table with separate chaining, where the bucket follows from the key's
 * hash and the current bucket count. Insertion goes through of_get_hash_entry, which may first
 * grow the table, then searches, then asks the virtual factory for an entry. Growth relinks the
 * entry objects without copying them, so a pointer to an entry holds until its key is deleted or
 * the map is destroyed.
 */
#include "export/util/n_cst_hash.h"

#include <algorithm>
#include <cmath>
#include <limits>

n_cst_hash::n_cst_hash() : invo_fields(8) {} // 7 buckets and the spare last slot

n_cst_hash::~n_cst_hash()
{
    // Unlink chains one entry at a time: a long chain (a table held small by its
    // maximum) must not be freed by recursion through the links.
    for (auto &first : invo_fields) {
        while (first) {
            // The successor is taken out first, so the entry freed by the next assignment has an
            // empty link and its destructor goes no deeper.
            std::unique_ptr<n_cst_hash_entry> next = std::move(first->invo_next);
            first = std::move(next);
        }
    }
}

std::unique_ptr<n_cst_hash_entry> n_cst_hash::of_create_entry()
{
    // The base map makes no entries, so of_get_hash_entry on it answers null.
    return nullptr;
}

uint32_t n_cst_hash::of_hash(const QString &as_key)
{
    // For "ab" the loop gives 97 * 33 + 98 = 3299, and adding 3299 >> 5 = 103 makes 3402.
    uint32_t h = 0;
    for (QChar c : as_key)
        h = h * 33u + c.unicode();
    return h + (h >> 5);
}

uint32_t n_cst_hash::bucketOf(uint32_t hash) const
{
    // The + 1 keeps results in 1 to il_field_max_value: hash 3402 falls in bucket 1 of 7, or
    // bucket 13 of 15.
    return hash % uint32_t(il_field_max_value) + 1;
}

n_cst_hash_entry *n_cst_hash::of_find_hash_entry(const QString &as_key) const
{
    const uint32_t hash = of_hash(as_key);
    for (n_cst_hash_entry *e = slot(bucketOf(hash)).get(); e; e = e->invo_next.get()) {
        if (e->il_hash == hash && e->is_key == as_key)
            return e;
    }
    return nullptr;
}

bool n_cst_hash::of_key_exists(const QString &as_key) const
{
    return of_find_hash_entry(as_key) != nullptr;
}

n_cst_hash_entry *n_cst_hash::of_get_hash_entry(const QString &as_key)
{
    // The growth test looks at the count before this call's insertion, and runs
    // also when the key is already there.
    if (il_field_count > il_field_max_value)
        of_extend_hash(1);

    if (n_cst_hash_entry *found = of_find_hash_entry(as_key))
        return found;

    std::unique_ptr<n_cst_hash_entry> entry = of_create_entry();
    if (!entry)
        return nullptr;
    const uint32_t hash = of_hash(as_key);
    auto &first = slot(bucketOf(hash));
    ++il_field_count;
    entry->il_hash = hash;
    entry->is_key = as_key;
    entry->invo_next = std::move(first);
    first = std::move(entry);
    return first.get();
}

int n_cst_hash::of_delete_key(const QString &as_key)
{
    const uint32_t hash = of_hash(as_key);
    auto &first = slot(bucketOf(hash));
    n_cst_hash_entry *prev = nullptr;
    n_cst_hash_entry *e = first.get();
    while (e) {
        if (e->il_hash == hash && e->is_key == as_key) {
            // An entry is owned by the previous entry's link or by the slot itself; its successor
            // must be moved out before gone is freed, or the rest of the chain would go with it.
            std::unique_ptr<n_cst_hash_entry> &link = prev ? prev->invo_next : first;
            std::unique_ptr<n_cst_hash_entry> gone = std::move(link);
            link = std::move(gone->invo_next);
            --il_field_count;
            e = link.get(); // the successor; prev stays
        } else {
            prev = e;
            e = e->invo_next.get();
        }
    }
    return 1;
}

int n_cst_hash::of_extend_hash(int32_t al_power)
{
    // Powers below 1 and capacities past the 32-bit range are refused rather
    // than wrapped: a wrapped capacity would lose every entry's bucket.
    if (al_power < 1 || al_power > 30)
        return -1;
    const int64_t oldCapacity = int64_t(il_field_max_value) + 1;
    const int64_t newCapacity = oldCapacity * (int64_t(1) << al_power);
    if (newCapacity > std::numeric_limits<int32_t>::max())
        return -1;
    if (il_max_capacity != -1 && uint32_t(newCapacity) > uint32_t(il_max_capacity))
        return -1;

    // bucketOf uses the new count from here on, and the slots must exist before the first entry
    // moves: 8 slots with power 1 become 16, giving 15 buckets.
    il_field_max_value = int32_t(newCapacity - 1);
    invo_fields.resize(size_t(newCapacity));

    for (uint32_t i = 1; i <= uint32_t(oldCapacity); ++i) {
        n_cst_hash_entry *prev = nullptr;
        n_cst_hash_entry *e = slot(i).get();
        while (e) {
            // An entry moved to a later old slot is met again there, but then p equals i and it
            // stays.
            const uint32_t p = bucketOf(e->il_hash);
            if (p == i) {
                prev = e;
                e = e->invo_next.get();
                continue;
            }
            std::unique_ptr<n_cst_hash_entry> &link = prev ? prev->invo_next : slot(i);
            std::unique_ptr<n_cst_hash_entry> moved = std::move(link);
            link = std::move(moved->invo_next);
            n_cst_hash_entry *successor = link.get();
            moved->invo_next = std::move(slot(p));
            slot(p) = std::move(moved);
            e = successor;
        }
    }
    return 1;
}

int n_cst_hash::of_set_capacity(int32_t al_new_capacity)
{
    const int32_t cap = of_get_capacity();
    if (al_new_capacity <= cap)
        return 1;
    const double ln2 = std::log(2.0);
    // From capacity 8, a request for 16 gives log2(15) - 3, about 0.907, so p is 1 and the table
    // gets 16 slots; 17 gives 1 plus the 0.00001 that offsets rounding in the logarithms, so p is
    // 2 and it gets 32.
    const double power =
        std::log(double(al_new_capacity) - 1.0) / ln2 - std::log(double(cap)) / ln2 + 0.00001;
    const int32_t p = 1 + int32_t(std::trunc(power));
    if (p > 0)
        return of_extend_hash(p);
    return 1;
}

int n_cst_hash::of_set_max_capacity(int32_t al_new_max_capacity)
{
    // The limit stops growth, not insertion: once it is reached, chains just get longer.
    if (al_new_max_capacity < 0)
        il_max_capacity = -1;
    else
        il_max_capacity = std::max(al_new_max_capacity, of_get_capacity());
    return 1;
}

int32_t n_cst_hash::of_get_keys(QStringList &as_keys) const
{
    QStringList keys;
    keys.reserve(il_field_count);
    for (const auto &first : invo_fields) {
        for (const n_cst_hash_entry *e = first.get(); e; e = e->invo_next.get())
            keys.append(e->is_key);
    }
    as_keys = keys;
    return int32_t(keys.size());
}
