#include "ledger/SaveTransaction.h"

#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"

namespace ledger
{

SaveTransaction::SaveTransaction(pb::Transaction &tr) : tr_(tr) {}

SaveTransaction::~SaveTransaction()
{
    if (!ended_)
        rollback();
}

bool SaveTransaction::exec(const QString &sql, const QList<pb::Value> &values, bool mustTouchRow)
{
    if (!ok() || ended_)
        return false;
    const int rc = tr_.Execute(sql, values);
    rows_ = tr_.SQLNRows;
    if (rc == -1 || tr_.SQLCode == -1) {
        failed_ = tr_.SQLErrText.isEmpty() ? QStringLiteral("数据库未说明原因。") : tr_.SQLErrText;
        rollback();
        return false;
    }
    if (mustTouchRow && rows_ <= 0)
        return refuse(QStringLiteral("要保存的记录已不存在。"));
    return true;
}

bool SaveTransaction::refuse(const QString &reason)
{
    if (ok())
        failed_ = reason;
    if (!ended_)
        rollback();
    return false;
}

bool SaveTransaction::commit()
{
    if (ended_)
        return committed_;
    if (!ok()) {
        rollback();
        return false;
    }
    if (tr_.Commit() != 0 || tr_.SQLCode == -1) {
        failed_ = tr_.SQLErrText.isEmpty() ? QStringLiteral("提交失败。") : tr_.SQLErrText;
        rollback();
        return false;
    }
    ended_ = true;
    committed_ = true;
    return true;
}

void SaveTransaction::rollback()
{
    ended_ = true;
    // The text of the first failure stays the reason; a rollback that fails
    // too has nothing more to tell the user.
    tr_.Rollback();
}

void SaveTransaction::showFailure(const QString &caption) const
{
    pb::MessageBox(QStringLiteral("提示信息"), caption + QLatin1Char('\n') + failed_, pb::Icon::StopSign);
}

} // namespace ledger
