#pragma once

#include <QString>

#include <optional>

#include "platform/runtime/Decimal.h"

class SaveTransaction;

namespace ledger
{

// What the ledger remembers per product in RecentItem: the last supplier and
// purchase price (col1, col2), and the last client and sale price (col3, col4).
// Each editor touches only its own pair.
enum class RecentPair { Purchase, Sale };

struct RecentValues {
    QString party; // the supplier's or client's id, as stored
    QString price; // the unit price as text
};

// The remembered pair of product `pid` (a DictDetail id); nullopt when the
// product has no row, or when the read failed, which is told to the user
// (nothing is recalled then).
std::optional<RecentValues> recallRecent(qint64 pid, RecentPair pair);

// Remembers `party` and `price` for product `pid` inside the save's
// transaction: updates the product's row, or inserts it; the other pair is
// left as it was. A product key below 1 is refused. False when the save failed.
bool rememberRecent(SaveTransaction &save, qint64 pid, RecentPair pair, const QString &party,
                    const pb::Decimal &price);

} // namespace ledger
