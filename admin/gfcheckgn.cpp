#include "admin/gfcheckgn.h"

#include "app/globals.h"
#include "app/ledger_messages.h"
#include "app/ledger_road.h"
#include "platform/db/Transaction.h"

bool gfcheckgn(int32_t plgnbh, int32_t plzgbh, const QString &notRun)
{
    // Both ids are bound; the count is read wide so that many duplicate rows
    // can never wrap round to "no right".
    const pb::RowResult row = pb::sqlca().SelectInto(
        QStringLiteral("SELECT Count(*) FROM Purview WHERE OperId = ? AND FuncId = ?"),
        {pb::Value(static_cast<long long>(plzgbh)), pb::Value(static_cast<long long>(plgnbh))});
    // A right that could not be read is not granted, and the user learns why.
    if (row.failed() && notRun.isEmpty())
        tellLedgerReadFailure(row.error());
    else if (row.failed())
        tellRightNotRead(row.error(), notRun);
    if (!row.hasRow() || row.value(0).isNull())
        return false;
    return row.value(0).toLong() >= 1;
}

bool gf_menuright(const QString &item)
{
    const QString name = item.toLower();
    if (name == QLatin1String("m_operator") || name == QLatin1String("m_initdata"))
        return gsopname == QLatin1String("Admin");
    // A right that could not be read stops the command, which is told as not run.
    if (name == QLatin1String("m_dict"))
        return gfcheckgn(6, glopid, QStringLiteral("本次没有打开通用字典。"));
    if (name == QLatin1String("m_backup"))
        return gfcheckgn(7, glopid, nothingDoneBy(LedgerAction::Backup));
    if (name == QLatin1String("m_restore"))
        return gfcheckgn(8, glopid, nothingDoneBy(LedgerAction::Restore));
    return true;
}
