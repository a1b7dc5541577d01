#pragma once

#include <QList>
#include <QString>

#include "platform/runtime/Value.h"

namespace pb
{
class Transaction;
}

namespace ledger
{

// One write to the ledger on a transaction: every statement is checked, the
// first failure (the database's own text, or a refusal of ours) is kept and
// stops every later statement, and the transaction always ends: commit() when
// everything went through, a rollback on every other exit, the destructor
// included. So nothing half-done is ever left pending on the connection.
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
    // A refusal of our own (a check the database does not make): kept as the
    // failure's reason, and the transaction is rolled back at once.
    bool refuse(const QString &reason);
    // Commits, checked; false (and rolled back) when anything failed before or
    // the commit itself fails.
    bool commit();

    bool ok() const { return failed_.isEmpty(); }
    bool committed() const { return committed_; }
    // The reason of the first failure, "" while all is well.
    const QString &errorText() const { return failed_; }
    // Rows the last statement touched.
    long rows() const { return rows_; }

    // Shows the failure to the user as the editors do: "提示信息" with the
    // caption, the reason on the next line.
    void showFailure(const QString &caption = QStringLiteral("保存数据失败 !")) const;

private:
    void rollback();

    pb::Transaction &tr_;
    QString failed_;
    long rows_ = 0;
    bool ended_ = false;
    bool committed_ = false;
};

} // namespace ledger
