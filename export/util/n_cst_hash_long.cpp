/*
 * Specialises the string-keyed map to 32-bit values by supplying its own entry type and casting
 * entries back to it.
 */
#include "export/util/n_cst_hash_long.h"

std::unique_ptr<n_cst_hash_entry> n_cst_hash_long::of_create_entry()
{
    return std::make_unique<n_cst_hash_long_entry>();
}

std::optional<int32_t> n_cst_hash_long::of_get_value(const QString &as_key) const
{
    // The cast relies on of_create_entry making every entry an n_cst_hash_long_entry.
    const auto *entry = static_cast<const n_cst_hash_long_entry *>(of_find_hash_entry(as_key));
    if (!entry)
        return std::nullopt;
    return entry->il_value;
}

int n_cst_hash_long::of_set_value(const QString &as_key, int32_t al_value)
{
    auto *entry = static_cast<n_cst_hash_long_entry *>(of_get_hash_entry(as_key));
    if (!entry)
        return -1;
    entry->il_value = al_value;
    return 1;
}
