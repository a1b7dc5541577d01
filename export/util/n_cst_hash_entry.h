#pragma once

#include <QString>

#include <cstdint>
#include <memory>

// One entry of the string-keyed hash map: its key, the key's hash and the next
// entry of the same bucket chain. The map owns every entry; the chain link is
// the owning pointer, so unlinking an entry hands its ownership on.
class n_cst_hash_entry
{
public:
    virtual ~n_cst_hash_entry() = default;

    std::unique_ptr<n_cst_hash_entry> invo_next;
    uint32_t il_hash = 0;
    QString is_key;
};
