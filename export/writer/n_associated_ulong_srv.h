#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// A list of unsigned 32-bit keys addressed by position, 1 being the first.
// Keys stay in the order added (duplicates included) until of_sort_keys
// rebuilds the list in ascending order. Every look-up is a linear scan.
class n_associated_ulong_srv
{
public:
    virtual ~n_associated_ulong_srv() = default;

    // Appends the key and answers the new count; a null key adds nothing (0).
    uint32_t of_add_key(std::optional<uint32_t> al_val);
    // Position of the first key equal to al_val; 0 when none (or null).
    uint32_t of_find_key(std::optional<uint32_t> al_val) const;
    // The key at a position; null past the end and for position 0.
    std::optional<uint32_t> of_get_key(uint32_t al_index) const;
    uint32_t of_get_key_index(std::optional<uint32_t> al_val) const;
    uint32_t of_get_keys_count() const { return il_key_count; }
    // Every distinct key once, ascending. Answers 1.
    int16_t of_sort_keys();

protected:
    // Position of the smallest key not below al_from_key (the last of equal
    // smallest keys); 0 when none.
    uint32_t of_get_index_min_key(uint32_t al_from_key) const;

private:
    std::vector<uint32_t> il_keys; // position p at [p - 1]
    uint32_t il_key_count = 0;
};
