#pragma once

#include "export/util/n_cst_hash_entry.h"

#include <cstdint>

// Entry of n_cst_hash_long: a key with one long value.
class n_cst_hash_long_entry : public n_cst_hash_entry
{
public:
    int32_t il_value = 0;
};
