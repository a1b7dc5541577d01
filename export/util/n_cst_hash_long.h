#pragma once

#include "export/util/n_cst_hash.h"
#include "export/util/n_cst_hash_long_entry.h"

#include <optional>

// The hash map the export uses: long values under string keys.
class n_cst_hash_long : public n_cst_hash
{
public:
    // The value stored under as_key; no value (null) when the key is absent.
    std::optional<int32_t> of_get_value(const QString &as_key) const;
    // Stores al_value under as_key, adding the key when missing; 1, or -1 when
    // no entry could be had.
    int of_set_value(const QString &as_key, int32_t al_value);

protected:
    std::unique_ptr<n_cst_hash_entry> of_create_entry() override;
};
