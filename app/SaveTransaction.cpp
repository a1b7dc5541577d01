/*
 * Runs the statements of one save on a pb::Transaction and sees to it that they are committed
 * together or rolled back. Two members carry the state: failed_ holds the first reason, and being
 * empty means ok(); ended_ says that the transaction is over. The statement methods look at both
 * before they send anything, so a caller may issue several in a row and check only commit().
 * Failures run through failWith() for database errors and refuse() for other reasons, and both
 * roll back at once.
 */
#include "app/SaveTransaction.h"

#include <algorithm>

#include "app/StoredRows.h"
#include "app/ledger_road.h"
#include "platform/datawindow/DwEngine.h"
#include "platform/datawindow/EntryNames.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Characters.h"
#include "platform/runtime/MessageBox.h"

SaveTransaction::SaveTransaction(pb::Transaction &tr) : tr_(tr)
{
    // A save that would go into a file that is no longer the ledger, or into
    // one that cannot be written, is refused before anything is sent, also
    // when it would send nothing at all.
    const pb::DbError refused = tr_.checkFile(true);
    // ended_ is set without a rollback, since nothing was sent. Later statements then do nothing,
    // commit() answers false and the destructor leaves the connection alone.
    if (refused.failed()) {
        error_ = refused;
        failed_ = ledgerFailureMessage(refused, LedgerAction::Write);
        ended_ = true;
    }
}

// Covers a caller that returns early without a commit; after a commit or a failure ended_ is set
// and nothing happens here.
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
    // Taken over before the failure checks, so rows() speaks of the last statement sent, even a
    // failed one.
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
    const pb::RowResult row = tr_.SelectInto(sql, values);
    if (row.failed()) {
        failWithDatabaseText(QStringLiteral("数据库未说明原因。"));
        return std::nullopt;
    }
    if (!row.hasRow() || row.values().isEmpty())
        return std::nullopt;
    return row.values();
}

bool SaveTransaction::selectRows(const QString &sql, const QList<pb::Value> &values,
                                 const std::function<void(const QList<pb::Value> &)> &take)
{
    if (!ok() || ended_)
        return false;
    auto cursor = tr_.Declare(sql, values);
    if (!cursor)
        return failWithDatabaseText(QStringLiteral("数据库未说明原因。"));
    QList<pb::Value> row;
    // Fetch() ends the loop at the last row and on an error alike; SQLCode tells them apart
    // afterwards. On an error, take has already been given the rows before it, so the caller must
    // discard what it gathered.
    while (cursor->Fetch(row))
        take(row);
    if (tr_.SQLCode == -1)
        return failWithDatabaseText(QStringLiteral("数据库未说明原因。"));
    cursor->Close();
    return true;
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
    // Noted before Close(), so the answer does not depend on what closing does to SQLCode. A
    // partial sum is dropped for 0; a caller that must tell this from a true 0 looks at ok().
    const bool failed = tr_.SQLCode == -1;
    if (failed)
        failWithDatabaseText(QStringLiteral("数据库未说明原因。"));
    cursor->Close();
    return failed ? pb::Decimal() : sum;
}

qint64 SaveTransaction::nextId(const QString &table)
{
    // A table name cannot be bound as a value and is joined into the SQL text, so only ASCII
    // letters, digits and the underscore are let through.
    for (const QChar c : table)
        if (!(c.isLetterOrNumber() || c == u'_') || c.unicode() > 127) {
            refuse(QStringLiteral("无效的表名。"));
            return 0;
        }
    const auto row = selectRow(QStringLiteral("SELECT MAX(ID) FROM ") + table);
    if (!ok())
        return 0;
    // MAX over an empty table answers one row holding null, which leaves 0 and gives id 1. A
    // largest ID of 41 gives 42, one of -3 gives 1. Nothing is reserved: a second call before the
    // insert answers the same id.
    qint64 largest = 0;
    if (row && !row->first().isNull())
        largest = std::max<qint64>(0, row->first().toLong());
    return largest + 1;
}

QString SaveTransaction::resolve(const DropDownRefresher &refresh, const QString &dictClass,
                                 const QString &value, CheckValueStatus *status, const QString &box)
{
    // Preset so that the early exits below also leave the caller's status defined.
    CheckValueStatus s = CheckValueStatus::Failed;
    if (status)
        *status = s;
    if (!ok() || ended_)
        return {};
    // A new entry is stored as newEntryName has it: that is what must fit.
    if (pb::newEntryName(value).size() > kDictNameMax) {
        refuse(QStringLiteral("名称不能超过%1个字符：%2")
                   .arg(kDictNameMax)
                   .arg(pb::quotedInMessage(pb::shownName(value))));
        return {};
    }
    QString refusal;
    const QString id = gf_checkvalue(refresh, dictClass, value, &s, &refusal);
    if (status)
        *status = s;
    // A refusal is worded for the user with the box in front; a failure further down carries the
    // database's own text if there is one.
    if (s == CheckValueStatus::Refused) {
        refuse(box + refusal + QStringLiteral("，请改正后再保存 !"));
        return {};
    }
    if (s == CheckValueStatus::Failed) {
        failWithDatabaseText(QStringLiteral("无法新增字典条目“%1”。").arg(pb::shownName(value)));
        return {};
    }
    // Digits come back as they were given: the id is stored without the
    // spaces around them.
    return pb::trimmedName(id);
}

bool SaveTransaction::update(pb::DwEngine &dw)
{
    if (!ok() || ended_)
        return false;
    if (!checkTexts(dw))
        return false;
    // Rows that were never read whole are no picture of the ledger to save.
    if (dw.retrieveFailed())
        return refuse(QStringLiteral("列表中的数据没有读出，不能保存。请重新读取后再试。"));
    // The false keeps the change flags of the rows, which a second attempt after a failed save
    // needs.
    if (dw.Update(true, false) == 1)
        return true;
    // A row that another program deleted meanwhile, told in the user's words.
    if (dw.updateMetNoRow()) {
        // Only a row of the primary buffer has a number the user can see in the list.
        const auto [buffer, row] = dw.updateMissedRow();
        return refuse(storedGoneTold(buffer == pb::DwBuffer::Primary ? QStringLiteral("第%1行").arg(row)
                                                                     : QStringLiteral("您删除的一行")));
    }
    // The error text of the DataWindow goes first, then the last error of the transaction. If
    // neither reports a failure, a fixed reason is used, so that the save still counts as failed.
    const pb::DbError failure = !dw.lastDbErrText().isEmpty() ? dataWindowFailure(dw) : tr_.lastError();
    return failure.failed() ? failWith(failure) : refuse(QStringLiteral("数据库未说明原因。"));
}

bool SaveTransaction::checkLength(const QString &label, const QString &value, int max)
{
    // The limit itself still fits: 255 characters pass a max of 255.
    if (value.size() <= max)
        return true;
    return refuse(QStringLiteral("%1不能超过%2个字符。").arg(label).arg(max));
}

bool SaveTransaction::checkText(const QString &label, const QString &value)
{
    if (!pb::hasUnstorable(value))
        return true;
    return refuse(label + pb::unstorableTold(value) + QStringLiteral("，请删去后再保存。"));
}

bool SaveTransaction::checkTexts(pb::DwEngine &dw)
{
    // Without a model there are no columns to check, and the answer is simply whether the save is
    // still in order.
    if (!ok() || !dw.model())
        return ok();
    const QList<pb::dw::DwColumn> &columns = dw.model()->columns;
    // Rows hidden by a filter are checked too. Deleted rows are not, since no texts of theirs are
    // stored.
    for (const pb::DwBuffer buffer : {pb::DwBuffer::Primary, pb::DwBuffer::Filter}) {
        const long count = buffer == pb::DwBuffer::Primary ? dw.RowCount() : dw.FilteredCount();
        for (long r = 1; r <= count; ++r) {
            // Column 0 asks for the status of the row as a whole. A new row in which nothing was
            // entered is neither of the two statuses and is skipped.
            const pb::DwItemStatus row = dw.GetItemStatus(r, 0, buffer);
            if (row != pb::DwItemStatus::NewModified && row != pb::DwItemStatus::DataModified)
                continue;
            for (int c = 1; c <= int(columns.size()); ++c) {
                const pb::dw::DwColumn &column = columns[c - 1];
                // What the Update sends: a changed row's changed items, a new row's items.
                if (!column.isUpdatable() || column.kind != pb::dw::ColKind::String ||
                    (row == pb::DwItemStatus::DataModified &&
                     dw.GetItemStatus(r, c, buffer) != pb::DwItemStatus::DataModified))
                    continue;
                const QString text = dw.GetItemString(r, c, buffer);
                if (!pb::hasUnstorable(text))
                    continue;
                // Describe() answers "!" for an object that does not exist and "?" for a property
                // without a value; the column's own name then stands in.
                QString heading = dw.Describe(column.name + QStringLiteral("_t.text"));
                if (heading.isEmpty() || heading == u"!" || heading == u"?")
                    heading = column.name;
                // A row the list does not show has no number the user could find.
                const QString where =
                    buffer == pb::DwBuffer::Primary ? QStringLiteral("第%1行：").arg(r) : QString();
                return refuse(where + heading + pb::unstorableTold(text) +
                              QStringLiteral("，请删去后再保存。"));
            }
        }
    }
    return true;
}

bool SaveTransaction::failWithDatabaseText(const QString &fallback)
{
    return tr_.SQLErrText.isEmpty() ? refuse(fallback) : failWith(tr_.lastError());
}

bool SaveTransaction::failWith(const pb::DbError &error)
{
    // The rollback comes before the file check below, but a later failure does not replace the
    // reason already kept.
    if (!ended_)
        rollback();
    if (ok()) {
        // An error whose kind says no failure is stored as Other, so that error() still reports
        // that the database ended the save.
        error_ = error.failed() ? error : pb::DbError{pb::DbFailure::Other, -1, error.text};
        // The file is looked at only now: until the rollback the connection
        // may hold it locked itself.
        error_ = tr_.checkFileOnFailure(error_);
        failed_ = ledgerFailureMessage(error_, LedgerAction::Write);
    }
    return false;
}

// The reason must not be empty, because ok() reads an empty failed_ as success.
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
    // A repeated call answers as the first did and sends nothing.
    if (ended_)
        return committed_;
    if (!ok()) {
        rollback();
        return false;
    }
    // ended_ is still false here, so a commit that fails is rolled back on its way through
    // failWithDatabaseText().
    if (tr_.Commit() != 0 || tr_.SQLCode == -1)
        return failWithDatabaseText(QStringLiteral("提交失败。"));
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

// Meant for after a failure: the transaction has ended by then and is not held open while the
// message waits for the user.
void SaveTransaction::showFailure(const QString &caption) const
{
    pb::MessageBox(QStringLiteral("提示信息"), caption + QLatin1Char('\n') + failed_, pb::Icon::StopSign);
}
