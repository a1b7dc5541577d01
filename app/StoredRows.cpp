/*
 * Reads table rows as text fingerprints and compares them with a later read of the same rows. Both
 * read overloads build their query with selectSql and pass each fetched row to takeRow, which
 * fills rows_, a hash from key text to values in the order of columns_. compare and compareAll
 * read into a temporary object inside the save and leave rows_ as it was. Values are matched by
 * position, so objects passed to changedColumns or take must share the same column list.
 */
#include "app/StoredRows.h"

#include "app/SaveTransaction.h"
#include "platform/db/Transaction.h"

StoredRows::StoredRows(QString table, QStringList columns, QString keyColumn)
    : table_(std::move(table)), columns_(std::move(columns)), keyColumn_(std::move(keyColumn))
{
}

QString StoredRows::selectSql(const QString &where) const
{
    // Each value as SQLite holds it: its storage type, then its bytes (a real
    // with every digit that tells it from its neighbours), so that what the
    // driver would convert on its way out cannot hide a change. [hex] is
    // SQLite's own, which writes the bytes, not the Jet function of that name.
    QStringList parts{QStringLiteral("CAST(%1 AS TEXT)").arg(keyColumn_)};
    // Text '12' becomes t3132 and integer 12 becomes i3132, so a change of type alone shows; NULL
    // is n.
    for (const QString &c : columns_)
        parts << QStringLiteral("CASE typeof(%1) WHEN 'null' THEN 'n' WHEN 'real' THEN printf('r%!.17g', %1) "
                                "ELSE substr(typeof(%1), 1, 1) || [hex](%1) END")
                     .arg(c);
    // One arg call fills all three places at once, so a %1 inside `where` is not replaced in turn.
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(parts.join(QStringLiteral(", ")), table_, where);
}

void StoredRows::takeRow(const QList<pb::Value> &row)
{
    if (row.isEmpty())
        return;
    QStringList values;
    // Cell 0 is the key, so cell i lands at index i - 1, the index of its column in columns_.
    for (qsizetype i = 1; i < row.size(); ++i)
        values << row[i].toString();
    rows_.insert(row.first().toString(), values);
}

bool StoredRows::read(pb::Transaction &tr, const QString &where, const QList<pb::Value> &params,
                      pb::DbError *error)
{
    rows_.clear();
    auto cursor = tr.Declare(selectSql(where), params);
    if (!cursor) {
        if (error)
            *error = tr.lastError();
        return false;
    }
    QList<pb::Value> row;
    while (cursor->Fetch(row))
        takeRow(row);
    // Fetch ends the loop on a failure as at the last row; only the error tells them apart, and a
    // partial read is dropped.
    const pb::DbError failure = tr.lastError();
    cursor->Close();
    if (failure.failed()) {
        rows_.clear();
        if (error)
            *error = failure;
        return false;
    }
    return true;
}

bool StoredRows::read(SaveTransaction &save, const QString &where, const QList<pb::Value> &params)
{
    rows_.clear();
    return save.selectRows(selectSql(where), params, [this](const QList<pb::Value> &row) { takeRow(row); });
}

StoredRows::Now StoredRows::compare(SaveTransaction &save, const QString &key) const
{
    StoredRows now(table_, columns_, keyColumn_);
    if (!now.read(save, keyColumn_ + QStringLiteral(" = ?"), {pb::Value(key)}))
        return Now::Same;
    // A row missing both then and now counts as Same.
    if (!now.holds(key))
        return holds(key) ? Now::Gone : Now::Same;
    return now.rows_.value(key) == rows_.value(key) ? Now::Same : Now::Changed;
}

bool StoredRows::checkAsRead(SaveTransaction &save, const QString &key, const QString &what) const
{
    switch (compare(save, key)) {
    case Now::Gone:
        return save.refuse(storedGoneTold(what));
    case Now::Changed:
        return save.refuse(storedChangedTold(what));
    case Now::Same:
        break;
    }
    // Same also covers a failed read, so the save's own state decides the answer.
    return save.ok();
}

StoredRows::Now StoredRows::compareAll(SaveTransaction &save, const QString &where,
                                       const QList<pb::Value> &params) const
{
    StoredRows now(table_, columns_, keyColumn_);
    if (!now.read(save, where, params))
        return Now::Same;
    // Hash equality ignores row order; a deleted row gives Changed here, not Gone.
    return now.rows_ == rows_ ? Now::Same : Now::Changed;
}

QStringList StoredRows::changedColumns(const StoredRows &other, const QString &key) const
{
    if (!holds(key) || !other.holds(key))
        return columns_;
    const QStringList mine = rows_.value(key);
    const QStringList theirs = other.rows_.value(key);
    QStringList changed;
    for (qsizetype i = 0; i < columns_.size(); ++i)
        if (mine.value(i) != theirs.value(i))
            changed << columns_[i];
    return changed;
}

void StoredRows::take(const StoredRows &other, const QString &key, const QStringList &columns)
{
    if (!other.holds(key))
        return;
    // A row not held yet is copied whole, whatever `columns` lists.
    if (!holds(key)) {
        rows_.insert(key, other.rows_.value(key));
        return;
    }
    QStringList &mine = rows_[key];
    const QStringList theirs = other.rows_.value(key);
    // Names not in columns_ are skipped.
    for (const QString &c : columns)
        if (const qsizetype i = columns_.indexOf(c); i >= 0 && i < mine.size())
            mine[i] = theirs.value(i);
}

QString storedGoneTold(const QString &what)
{
    return QStringLiteral("要保存的记录已不存在。\n%1已被另一个程序删除，本次没有保存任何内容。").arg(what);
}

QString storedChangedTold(const QString &what)
{
    return QStringLiteral("%1在本窗口打开之后已被另一个程序修改，为免覆盖那边保存的内容，本次没有保存。\n"
                          "您填写的内容仍在窗口中；请取消后重新打开，再作修改。")
        .arg(what);
}
