#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "app/gf_checkvalue.h"
#include "platform/db/DbError.h"
#include "platform/runtime/Decimal.h"
#include "platform/runtime/Value.h"

namespace pb
{
class DwEngine;
class Transaction;
} // namespace pb

// The save road every write to the ledger takes; the record editors use it so
// (see w_purchase and w_client):
//   1. RecordEditor::rowToSave(): the typed value goes into the form (a value
//      the form refuses stops the save), and there must be a row;
//   2. read and clean the values (ledger::itemText for a free text: blank is
//      "", anything else as typed; ledger::codedText for a coded value, the
//      same, which resolve() reads as the box does), complete defaults, and
//      refuse what needs no database (an empty product, say) with a message
//      of its own: nothing has been sent yet;
//   3. a SaveTransaction: checkLength for what SQLite would store too long
//      (RecordEditor::checkWrittenLength for a text typed into a box),
//      resolve() for each coded value (a new name becomes a dictionary entry
//      inside this transaction; RecordEditor::resolveBox refuses what the
//      user typed that no entry can stand for, naming the box), refuse() for
//      a check that fails after them,
//      nextId() and exec() for the writes, rememberRecent() for RecentItem;
//      after the first failure nothing else runs;
//   4. commit(); when it answers false, RecordEditor::showSaveFailure()
//      tells the user and the form keeps what was typed;
//   5. afterAdd() so the main window reads its lists again, then a fresh
//      row (new) or close (change).
//
// One write to the ledger on a transaction: every statement is checked, the
// first failure (told in the words of its kind with the database's own text as
// detail, or a refusal of ours) is kept and stops every later statement, and
// the transaction always ends: commit() when everything went through, a
// rollback on every other exit, the destructor included. So nothing half-done
// is ever left pending on the connection. A ledger file that is no longer the
// one connected to, or that cannot be written, refuses the save before its
// first statement (the transaction's file guard, see ledgerFileGuard).
class SaveTransaction
{
public:
    explicit SaveTransaction(pb::Transaction &tr);
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction &) = delete;
    SaveTransaction &operator=(const SaveTransaction &) = delete;

    // Runs a statement with bound values. False once anything failed; a
    // statement after a failure is not run. An UPDATE or DELETE that meets no
    // row is no failure unless `mustTouchRow`.
    bool exec(const QString &sql, const QList<pb::Value> &values = {}, bool mustTouchRow = false);
    // Runs a query with bound values and answers its first row; nullopt when
    // it meets no row (the save goes on) or when it fails (the save fails with
    // the database's reason; ok() tells which).
    std::optional<QList<pb::Value>> selectRow(const QString &sql, const QList<pb::Value> &values = {});
    // Runs a query with bound values and hands each row it answers to `take`;
    // false when it failed (the save fails with the database's reason).
    bool selectRows(const QString &sql, const QList<pb::Value> &values,
                    const std::function<void(const QList<pb::Value> &)> &take);
    // The first column of every row a query answers, added up as exact
    // decimals (SQL's SUM adds binary doubles: 10 - 7.1 would not be 2.9).
    // Nulls count as nothing; 0 when there is no row or the query failed,
    // which fails the save with the database's reason.
    pb::Decimal sumDecimals(const QString &sql, const QList<pb::Value> &values = {});
    // The id of a new row of `table` (a fixed name of ours, never typed
    // text): the largest ID plus 1, or 1 when the table is empty or its
    // largest ID is below 1. Read inside this transaction; 0 when the read
    // failed, and the save has failed with it.
    qint64 nextId(const QString &table);
    // Resolves a coded value (a dictionary id picked from a drop-down, or a
    // name the user typed, as the box holds it) to the id of a DictDetail
    // entry of `dictClass`, by gf_checkvalue's reading of names,
    // inside this transaction, adding the entry for a new name; `refresh`
    // fills the form's drop-down again after an addition. Answers "" for an
    // empty value and for digits that are no id of the class (`status` tells
    // which); a new name that could not be added fails the save with the
    // database's reason, as does a name too long for the dictionary. A new
    // name that may not be an entry (a look-alike of one, a name that does
    // not show as it reads) is refused, told after `box`, the name of the
    // box it was typed into.
    QString resolve(const DropDownRefresher &refresh, const QString &dictClass, const QString &value,
                    CheckValueStatus *status = nullptr, const QString &box = QString());
    // Refuses a text longer than the ledger's column holds (SQLite would take
    // it): "<label>不能超过<max>个字符。" as the reason. True when it fits.
    bool checkLength(const QString &label, const QString &value, int max);
    // Refuses a text that holds half of a surrogate pair or a NUL (pasted so,
    // say): the one is no Unicode text, and the ledger would keep bytes that
    // are no UTF-8; at the other the driver would cut the text. The reason
    // names the box by `label` and shows where it stands. True when the text
    // is whole.
    bool checkText(const QString &label, const QString &value);
    // The same for every text the Update of `dw` would send, told by its row
    // and the heading of its column as the list shows it. update() checks so
    // before it sends anything.
    bool checkTexts(pb::DwEngine &dw);
    // Sends the rows a DataWindow has changed (its Update, bound to this
    // transaction's connection) inside this transaction. The rows keep their
    // change flags until the caller's commit went through (then ResetUpdate),
    // so a failed save can simply be tried again. False when it failed, with
    // the database's reason.
    bool update(pb::DwEngine &dw);
    // A refusal of our own (a check the database does not make): kept as the
    // failure's reason, and the transaction is rolled back at once.
    bool refuse(const QString &reason);
    // A failure of the database met outside exec() (a read of the caller's
    // own): told in the words of its kind, and rolled back at once.
    bool failWith(const pb::DbError &error);
    // Commits, checked; false (and rolled back) when anything failed before or
    // the commit itself fails.
    bool commit();

    bool ok() const { return failed_.isEmpty(); }
    // The database's failure that ended the save, kind None for a refusal of
    // ours or while all is well.
    const pb::DbError &error() const { return error_; }
    bool committed() const { return committed_; }
    // The reason of the first failure, "" while all is well.
    const QString &errorText() const { return failed_; }
    // Rows the last statement touched.
    long rows() const { return rows_; }

    // Shows the failure to the user as the editors do: "提示信息" with the
    // caption, the reason on the next line.
    void showFailure(const QString &caption = QStringLiteral("保存数据失败 !")) const;

    // Longest name a dictionary entry holds.
    static constexpr int kDictNameMax = 255;

private:
    void rollback();
    bool failWithDatabaseText(const QString &fallback);

    pb::Transaction &tr_;
    QString failed_;
    pb::DbError error_;
    long rows_ = 0;
    bool ended_ = false;
    bool committed_ = false;
};
