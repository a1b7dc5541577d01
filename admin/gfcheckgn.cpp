#include "admin/gfcheckgn.h"

#include "app/globals.h"
#include "platform/db/Transaction.h"

bool gfcheckgn(int32_t plgnbh, int32_t plzgbh)
{
    // Both ids are bound; the count is read wide so that many duplicate rows
    // can never wrap round to "no right".
    const auto row = pb::sqlca().SelectInto(
        QStringLiteral("SELECT Count(*) FROM Purview WHERE OperId = ? AND FuncId = ?"),
        {pb::Value(static_cast<long long>(plzgbh)), pb::Value(static_cast<long long>(plgnbh))});
    if (!row || row->isEmpty() || row->first().isNull())
        return false;
    return row->first().toLong() >= 1;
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
