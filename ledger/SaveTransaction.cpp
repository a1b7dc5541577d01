/*
 * Runs one save as a chain of checked steps on a pb::Transaction that it borrows by reference. Two
 * members steer it: a non-empty `failed_` means the save has failed, and `ended_` means the
 * transaction was committed or rolled back. Statements and look-ups test both before touching the
 * database and come back empty-handed when either is set, so a caller may run several and test
 * ok() afterwards. A failure keeps the first reason and rolls back at once; commit() comes last,
 * and showFailure() reads the kept reason.
 */
#include "ledger/SaveTransaction.h"

#include <sqlite3.h>

#include <algorithm>

#include "app/ledger_schema.h"
#include "platform/datawindow/DwEngine.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"

namespace ledger
{

namespace
{

// The reason a user reads for a statement the database refused: its own
// text, except for a lock held by another program, which is said in words a
// shop owner can act on. The driver does not always pass SQLite's code on,
// so its text (SQLite's own words for the two lock codes) counts too.
QString databaseReason(long code, const QString &text)
{
    // SQLite's extended codes carry the primary code in their low byte: 517 & 0xff is 5,
    // SQLITE_BUSY. A negative code such as -251 would mask to 5 as well, hence the `code > 0`
    // below.
    const long primary = code & 0xff;
    const bool locked = (code > 0 && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)) ||
                        text.contains(QLatin1String(sqlite3_errstr(SQLITE_BUSY))) ||
                        text.contains(QLatin1String(sqlite3_errstr(SQLITE_LOCKED)));
    if (locked)
        return QStringLiteral("帐本数据文件正被另一个程序占用（锁定），本次没有保存任何数据。\n"
                              "请关闭正在使用帐本的其他程序后再试。") +
               detailLine(text);
    return text;
}

} // namespace

SaveTransaction::SaveTransaction(pb::Transaction &tr) : tr_(tr) {}

SaveTransaction::~SaveTransaction()
{
    // The connection outlives this object, so a second rollback here could undo work begun on it
    // after this save ended.
    if (!ended_)
        rollback();
}

bool SaveTransaction::exec(const QString &sql, const QList<pb::Value> &values, bool mustTouchRow)
{
    if (!ok() || ended_)
        return false;
    const int rc = tr_.Execute(sql, values);
    // Only exec sets this: after a selectRow or update, rows() still tells of the last exec.
    rows_ = tr_.SQLNRows;
    if (rc == -1 || tr_.SQLCode == -1)
        return failWithDatabaseText(QStringLiteral("数据库未说明原因。"));
    if (mustTouchRow && rows_ <= 0)
        return refuse(QStringLiteral("要保存的记录已不存在。"));
    return true;
}

std::optional<QList<pb::Value>> SaveTransaction::selectRow(const QString &sql, const QList<pb::Value> &values)
{
    if (!ok() || ended_)
        return std::nullopt;
    auto row = tr_.SelectInto(sql, values);
    if (tr_.SQLCode == -1) {
        failWithDatabaseText(QStringLiteral("数据库未说明原因。"));
        return std::nullopt;
    }
    // No row is not a failure: ok() stays true, and that alone tells a missing row from a failed
    // read. A row handed back has at least one value, which nextId relies on.
    if (row && row->isEmpty())
        return std::nullopt;
    return row;
}

pb::Decimal SaveTransaction::sumDecimals(const QString &sql, const QList<pb::Value> &values)
{
    pb::Decimal sum;
    if (!ok() || ended_)
        return sum;
    auto cursor = tr_.Declare(sql, values);
    if (!cursor) {
        failWithDatabaseText(QStringLiteral("数据库未说明原因。"));
        return pb::Decimal();
    }
    QList<pb::Value> row;
    while (cursor->Fetch(row))
        if (!row.isEmpty() && !row.first().isNull())
            sum += *row.first().toDecimal();
    // Fetch ends the loop on an error as well as after the last row, so SQLCode decides. A partial
    // sum is dropped for 0, which an empty result gives too; callers must test ok().
    const bool failed = tr_.SQLCode == -1;
    if (failed)
        failWithDatabaseText(QStringLiteral("数据库未说明原因。"));
    cursor->Close();
    return failed ? pb::Decimal() : sum;
}

qint64 SaveTransaction::nextId(const QString &table)
{
    // A table name cannot be a bound parameter and is joined into the SQL, so only ASCII letters,
    // digits and underscores pass.
    for (const QChar c : table)
        if (!(c.isLetterOrNumber() || c == u'_') || c.unicode() > 127) {
            refuse(QStringLiteral("无效的表名。"));
            return 0;
        }
    const auto row = selectRow(QStringLiteral("SELECT MAX(ID) FROM ") + table);
    if (!ok())
        return 0;
    qint64 largest = 0;
    // MAX over an empty table is one row holding NULL, giving id 1; a largest id of 41 gives 42,
    // and a negative one gives 1. Nothing is reserved: a second call before the insert answers the
    // same id.
    if (row && !row->first().isNull())
        largest = std::max<qint64>(0, row->first().toLong());
    return largest + 1;
}

QString SaveTransaction::resolve(const DropDownRefresher &refresh, const QString &dictClass,
                                 const QString &value, CheckValueStatus *status)
{
    CheckValueStatus s = CheckValueStatus::Failed;
    // Set before the early returns, so a skipped or refused look-up also reads as Failed.
    if (status)
        *status = s;
    if (!ok() || ended_)
        return {};
    if (value.size() > kDictNameMax) {
        refuse(QStringLiteral("名称不能超过%1个字符：%2…").arg(kDictNameMax).arg(value.left(20)));
        return {};
    }
    const QString id = gf_checkvalue(refresh, dictClass, value, &s);
    if (status)
        *status = s;
    if (s == CheckValueStatus::Failed) {
        failWithDatabaseText(QStringLiteral("无法新增字典条目“%1”。").arg(value));
        return {};
    }
    return id;
}

bool SaveTransaction::update(pb::DwEngine &dw)
{
    if (!ok() || ended_)
        return false;
    if (dw.Update(true, false) == 1)
        return true;
    // The reason is put together before the rollback, which runs on the same `tr_` and may replace
    // its error text.
    if (ok())
        failed_ = !dw.lastDbErrText().isEmpty() ? databaseReason(dw.lastDbCode(), dw.lastDbErrText())
                  : !tr_.SQLErrText.isEmpty()   ? databaseReason(tr_.SQLDBCode, tr_.SQLErrText)
                                                : QStringLiteral("数据库未说明原因。");
    rollback();
    return false;
}

bool SaveTransaction::checkLength(const QString &label, const QString &value, int max)
{
    // The limit is inclusive and counts UTF-16 units: with `max` 20, a text of 20 passes and one
    // of 21 ends the whole save.
    if (value.size() <= max)
        return true;
    return refuse(QStringLiteral("%1不能超过%2个字符。").arg(label).arg(max));
}

bool SaveTransaction::failWithDatabaseText(const QString &fallback)
{
    if (ok())
        failed_ = tr_.SQLErrText.isEmpty() ? fallback : databaseReason(tr_.SQLDBCode, tr_.SQLErrText);
    if (!ended_)
        rollback();
    return false;
}

bool SaveTransaction::refuse(const QString &reason)
{
    // `reason` must hold text, since ok() judges by `failed_` alone.
    if (ok())
        failed_ = reason;
    if (!ended_)
        rollback();
    return false;
}

bool SaveTransaction::commit()
{
    // A repeated call answers the first outcome without touching the connection.
    if (ended_)
        return committed_;
    if (!ok()) {
        rollback();
        return false;
    }
    // `ended_` is still false here, so a commit that fails is rolled back by failWithDatabaseText.
    if (tr_.Commit() != 0 || tr_.SQLCode == -1)
        return failWithDatabaseText(QStringLiteral("提交失败。"));
    ended_ = true;
    committed_ = true;
    return true;
}

void SaveTransaction::rollback()
{
    // Set first, so that even a failed rollback counts as the end and the destructor does not try
    // again.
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
