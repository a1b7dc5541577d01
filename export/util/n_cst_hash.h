#pragma once

#include "export/util/n_cst_hash_entry.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// Chained hash map from string keys to entries. This class owns the bucket
// table and every operation on keys; a descendant decides what an entry is by
// overriding of_create_entry.
//
// The slot table has capacity = buckets + 1 slots; the last slot is never a
// bucket. Capacities run 8, 16, 32 ... and bucket counts 7, 15, 31 ...
// Entries are never re-hashed: the stored hash places them when the table grows.
class n_cst_hash
{
public:
    n_cst_hash();
    virtual ~n_cst_hash();
    n_cst_hash(const n_cst_hash &) = delete;
    n_cst_hash &operator=(const n_cst_hash &) = delete;

    // Removes every entry whose key equals as_key; always 1.
    int of_delete_key(const QString &as_key);
    // The key's entry, or null. Never adds or grows.
    n_cst_hash_entry *of_find_hash_entry(const QString &as_key) const;
    int32_t of_get_capacity() const { return il_field_max_value + 1; }
    // The key's entry, made when missing (the table may grow first). Null only
    // when the factory makes no entry.
    n_cst_hash_entry *of_get_hash_entry(const QString &as_key);
    // Replaces as_keys by every key, bucket by bucket, newest first within a bucket.
    int32_t of_get_keys(QStringList &as_keys) const;
    // h = h*33 + code unit over the UTF-16 units, then h + h/32, all modulo 2^32.
    static uint32_t of_hash(const QString &as_key);
    bool of_key_exists(const QString &as_key) const;

    // Number of entries (for callers that want the size without listing keys).
    int32_t entryCount() const { return il_field_count; }

protected:
    virtual std::unique_ptr<n_cst_hash_entry> of_create_entry();
    // Multiplies the capacity by 2^al_power and relinks the entries; -1 when the
    // maximum capacity forbids it (nothing changes then).
    int of_extend_hash(int32_t al_power);
    // Grows to at least al_new_capacity; 1, or what of_extend_hash answered.
    int of_set_capacity(int32_t al_new_capacity);
    // A negative argument removes the maximum; otherwise the maximum becomes
    // the larger of the argument and the present capacity. Always 1.
    int of_set_max_capacity(int32_t al_new_max_capacity);

private:
    uint32_t bucketOf(uint32_t hash) const;
    std::unique_ptr<n_cst_hash_entry> &slot(uint32_t index) { return invo_fields[index - 1]; }
    const std::unique_ptr<n_cst_hash_entry> &slot(uint32_t index) const { return invo_fields[index - 1]; }

    std::vector<std::unique_ptr<n_cst_hash_entry>> invo_fields; // slot i at [i - 1]
    int32_t il_field_max_value = 7;
    int32_t il_field_count = 0;
    int32_t il_max_capacity = -1;
};
