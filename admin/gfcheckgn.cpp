#include "admin/gfcheckgn.h"

#include "app/globals.h"
#include "app/ledger_road.h"
#include "platform/db/Transaction.h"

bool gfcheckgn(int32_t plgnbh, int32_t plzgbh)
{
    // Both ids are bound; the count is read wide so that many duplicate rows
    // can never wrap round to "no right".
    const pb::RowResult row = pb::sqlca().SelectInto(
        QStringLiteral("SELECT Count(*) FROM Purview WHERE OperId = ? AND FuncId = ?"),
        {pb::Value(static_cast<long long>(plzgbh)), pb::Value(static_cast<long long>(plgnbh))});
    // A right that could not be read is not granted, and the user learns why.
    if (row.failed())
        tellLedgerReadFailure(row.error());
    if (!row.hasRow() || row.value(0).isNull())
        return false;
    return row.value(0).toLong() >= 1;
}

bool gf_menuright(const QString &item)
{
    const QString name = item.toLower();
    if (name == QLatin1String("m_operator") || name == QLatin1String("m_initdata"))
        return gsopname == QLatin1String("Admin");
    if (name == QLatin1String("m_dict"))
        return gfcheckgn(6, glopid);
    if (name == QLatin1String("m_backup"))
        return gfcheckgn(7, glopid);
    if (name == QLatin1String("m_restore"))
        return gfcheckgn(8, glopid);
    return true;
}
