/*
 * Reads and writes one pair of columns in a product's RecentItem row. The caller's RecentPair
 * picks the column names, which go into the SQL text, while the values are bound as parameters.
 * Reading uses the shared connection; writing goes through the caller's save, so it is committed
 * or undone with the rest of that save.
 */
#include "ledger/RecentItem.h"

#include "app/SaveTransaction.h"
#include "app/ledger_road.h"
#include "platform/db/Transaction.h"

namespace ledger
{

namespace
{

struct Columns {
    const char *party;
    const char *price;
};

Columns columnsOf(RecentPair pair)
{
    return pair == RecentPair::Purchase ? Columns{"col1", "col2"} : Columns{"col3", "col4"};
}

} // namespace

std::optional<RecentValues> recallRecent(qint64 pid, RecentPair pair)
{
    // A name typed anew is no product yet: nothing to read.
    if (pid < 1)
        return std::nullopt;
    const Columns c = columnsOf(pair);
    // A placeholder can stand for a value but not for a column name, so the names are inserted as
    // text; they come only from the literals in columnsOf.
    const pb::RowResult row =
        pb::sqlca().SelectInto(QStringLiteral("SELECT %1, %2 FROM RecentItem WHERE pID = ?")
                                   .arg(QLatin1String(c.party), QLatin1String(c.price)),
                               {pb::Value(pid)});
    if (row.failed())
        tellLedgerReadFailure(row.error(), QStringLiteral("无法读出该商品上次的往来单位和价格。"));
    if (!row.hasRow() || row.values().size() < 2)
        return std::nullopt;
    return RecentValues{row.value(0).toString(), row.value(1).toString()};
}

bool rememberRecent(SaveTransaction &save, qint64 pid, RecentPair pair, const QString &party,
                    const pb::Decimal &price)
{
    if (pid < 1)
        return save.refuse(QStringLiteral("商品编号无效，无法记住供应商和价格。"));
    if (!save.checkLength(QStringLiteral("往来单位"), party, 255))
        return false;
    const Columns c = columnsOf(pair);
    const QString priceText = price.toString();
    const auto row =
        save.selectRow(QStringLiteral("SELECT Count(*) FROM RecentItem WHERE pID = ?"), {pb::Value(pid)});
    // Without this test a failed count would look like a missing row and lead on to the INSERT.
    if (!save.ok())
        return false;
    const QString party_ = QLatin1String(c.party), price_ = QLatin1String(c.price);
    if (row && row->first().toLong() > 0)
        return save.exec(
            QStringLiteral("UPDATE RecentItem SET %1 = ?, %2 = ? WHERE pID = ?").arg(party_, price_),
            {pb::Value(party), pb::Value(priceText), pb::Value(pid)});
    // Names only its own pair, so the other two columns get no value from this statement.
    return save.exec(
        QStringLiteral("INSERT INTO RecentItem (pID, %1, %2) VALUES (?, ?, ?)").arg(party_, price_),
        {pb::Value(pid), pb::Value(party), pb::Value(priceText)});
}

} // namespace ledger
