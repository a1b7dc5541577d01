#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/db/DbError.h"
#include "platform/runtime/Value.h"

namespace pb
{
class Transaction;
}

class SaveTransaction;

// What rows of a ledger table held when a window read them, byte for byte and
// with each value's storage type, so that its save can tell whether another
// program changed or deleted them since: a stored 3.3333333333 or a time with
// milliseconds compares as stored, never as a box shows it. The rows are known
// by their key column, read as text.
class StoredRows
{
public:
    StoredRows() = default;
    // The columns `columns` of `table` (fixed names of ours, never typed text),
    // known by `keyColumn`.
    StoredRows(QString table, QStringList columns, QString keyColumn = QStringLiteral("ID"));

    // Reads the rows of the table that `where` (with `params`) picks, in place
    // of what was read before: for a window's own read, inside its reads. False
    // when the read failed (`error` tells why).
    bool read(pb::Transaction &tr, const QString &where, const QList<pb::Value> &params,
              pb::DbError *error = nullptr);
    // The same inside a save: false when the read failed the save.
    bool read(SaveTransaction &save, const QString &where, const QList<pb::Value> &params);

    // What one row holds, or what a set of rows holds, now against then.
    enum class Now { Same, Changed, Gone };
    // The row `key` as the save reads it now, inside its transaction, against
    // what was read of it; Same also when the read failed (the save has failed
    // with it). A row that was not read is Gone unless it is still missing.
    Now compare(SaveTransaction &save, const QString &key) const;
    // Refuses on `save` the row `key`, which the user knows as `what`, when
    // it is Gone or Changed (storedGoneTold, storedChangedTold). True while
    // the save goes on.
    bool checkAsRead(SaveTransaction &save, const QString &key, const QString &what) const;
    // Every row that `where` picks now against every row read: Changed when a
    // row was added, changed or deleted.
    Now compareAll(SaveTransaction &save, const QString &where, const QList<pb::Value> &params) const;
    // The columns of row `key` whose stored value is not what `other` holds of
    // it (all of them when either lacks the row).
    QStringList changedColumns(const StoredRows &other, const QString &key) const;
    // Takes what `other` holds of `columns` of the row `key` (read later) as
    // what was read: a change of this program's own that the window shows.
    void take(const StoredRows &other, const QString &key, const QStringList &columns);

    bool holds(const QString &key) const { return rows_.contains(key); }
    bool isEmpty() const { return rows_.isEmpty(); }
    const QString &table() const { return table_; }
    const QStringList &columns() const { return columns_; }

private:
    QString selectSql(const QString &where) const;
    void takeRow(const QList<pb::Value> &row);

    QString table_;
    QStringList columns_;
    QString keyColumn_;
    QHash<QString, QStringList> rows_;
};

// What a save tells of a record `what` (as the user knows it) that another
// program deleted, or changed since the window read it: nothing was saved,
// and what the user typed stays in the window.
QString storedGoneTold(const QString &what);
QString storedChangedTold(const QString &what);
