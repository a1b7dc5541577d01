/*
 * Keeps keys in a vector beside a separate count, which adding and sorting set again after they
 * change the vector. The scans run up to that count, while of_get_key checks the vector's own
 * size, so the two must stay equal. Sorting repeatedly asks of_get_index_min_key for the next
 * larger key.
 */
#include "export/writer/n_associated_ulong_srv.h"

uint32_t n_associated_ulong_srv::of_add_key(std::optional<uint32_t> al_val)
{
    if (!al_val)
        return 0;
    il_keys.push_back(*al_val);
    il_key_count = uint32_t(il_keys.size());
    return il_key_count;
}

uint32_t n_associated_ulong_srv::of_get_key_index(std::optional<uint32_t> al_val) const
{
    if (!al_val)
        return 0;
    for (uint32_t p = 1; p <= il_key_count; ++p) {
        if (il_keys[p - 1] == *al_val)
            return p;
    }
    return 0;
}

uint32_t n_associated_ulong_srv::of_find_key(std::optional<uint32_t> al_val) const
{
    return of_get_key_index(al_val);
}

std::optional<uint32_t> n_associated_ulong_srv::of_get_key(uint32_t al_index) const
{
    if (al_index == 0 || al_index > il_keys.size())
        return std::nullopt;
    return il_keys[al_index - 1];
}

uint32_t n_associated_ulong_srv::of_get_index_min_key(uint32_t al_from_key) const
{
    uint32_t best = 0;
    uint32_t minimum = 4294967295u;
    for (uint32_t p = 1; p <= il_key_count; ++p) {
        const uint32_t key = il_keys[p - 1];
        // The <= lets the key 4294967295 match the starting minimum, and makes the last of equal
        // keys win.
        if (key >= al_from_key && key <= minimum) {
            best = p;
            minimum = key;
        }
    }
    return best;
}

int16_t n_associated_ulong_srv::of_sort_keys()
{
    std::vector<uint32_t> sorted;
    uint32_t start = 0;
    for (;;) {
        const uint32_t p = of_get_index_min_key(start);
        if (p == 0)
            break;
        const uint32_t key = il_keys[p - 1];
        sorted.push_back(key);
        // The largest key has no successor to start from: the rebuild ends there.
        if (key == 4294967295u)
            break;
        // Starting one above the key just taken skips its duplicates: 5, 3, 5 gives 3, then 5,
        // then no match from 6.
        start = key + 1;
    }
    il_keys = std::move(sorted);
    il_key_count = uint32_t(il_keys.size());
    return 1;
}
