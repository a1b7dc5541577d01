// Retrieve and Update through the transaction object.
#include "platform/datawindow/DwEngine.h"

#include "platform/datawindow/DataWindowChild.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Characters.h"

#include <charconv>

namespace pb
{

using namespace dw;

namespace
{

// Replaces each `:name` outside quoted text by `?` and answers the names in order.
QString bindArguments(const QString &sql, QStringList *names)
{
    // A name used twice is appended twice, so names gets one entry for each ? put in here. "a = :x
    // OR b = :x" becomes "a = ? OR b = ?" with the names x, x.
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (int i = 0; i < sql.size(); ++i) {
        QChar c = sql.at(i);
        // Quoted text is copied as it is, colons included. A doubled quote needs no case of its
        // own: the first closes the text and the second opens it again at once.
        if (!quote.isNull()) {
            out += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            out += c;
            continue;
        }
        // A colon begins an argument only before a letter or underscore, and not behind a letter,
        // digit, underscore or another colon, so "12:30" and "a::b" are copied unchanged.
        if (c == ':' && i + 1 < sql.size() && (sql.at(i + 1).isLetter() || sql.at(i + 1) == '_') &&
            (i == 0 || !(sql.at(i - 1).isLetterOrNumber() || sql.at(i - 1) == '_' || sql.at(i - 1) == ':'))) {
            int j = i + 1;
            while (j < sql.size() && (sql.at(j).isLetterOrNumber() || sql.at(j) == '_'))
                ++j;
            names->append(sql.mid(i + 1, j - i - 1));
            out += '?';
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

Value argumentValue(const Value &v, const QString &type)
{
    if (v.isNull())
        return v;
    QString t = type.toLower();
    if (t == QLatin1String("string"))
        return Value(v.toString());
    if (t == QLatin1String("number"))
        return Value(v.toDouble());
    return v;
}

// The table's column name for a result column: dbname without its table prefix.
QString updateColumnName(const DwColumn &c)
{
    QString db = c.dbname();
    if (db.isEmpty())
        return c.name;
    int dot = db.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? db.mid(dot + 1) : db;
}

// Stores the items of each fetched row straight into the columns: text, numbers
// and date-times of the column's own kind without a Value each; anything else
// converts as DwData::set does.
class RetrieveReader final : public RowReader
{
public:
    RetrieveReader(DwData &d, int ncol) : d_(d), ncol_(ncol) {}

    // The physical row the items of the fetch went into.
    int finishRow()
    {
        // Calling row() instead of reading row_ makes the row even when no item was stored, so a
        // successful fetch still yields its row.
        const int p = row();
        row_ = -1;
        return p;
    }
    // A fetch that failed half-way leaves no row behind.
    void dropPartialRow()
    {
        // Removing the last row is right only while the open row is the newest physical one, so no
        // other row may be added between its first item and this call.
        if (row_ >= 0)
            d_.removeLastRow();
        row_ = -1;
    }

    void null(int) override { row(); }
    void number(int c, double v) override
    {
        if (c >= ncol_)
            return;
        if (d_.kind(c) == ColKind::Number)
            d_.setNumber(row(), c, v);
        else
            store(c, Value(v));
    }
    void utf8(int c, const char *s, qsizetype n) override
    {
        if (c >= ncol_)
            return;
        const ColKind kind = d_.kind(c);
        double number;
        if (kind == ColKind::String)
            d_.setStringUtf8(row(), c, s, n);
        else if (kind == ColKind::Number && plainNumber(s, n, &number))
            d_.setNumber(row(), c, number);
        else
            store(c, Value(fromUtf8AsIs(QByteArrayView(s, n))));
    }
    void dateTime(int c, QDate date, QTime time) override
    {
        if (c >= ncol_)
            return;
        if (d_.kind(c) == ColKind::DateTime)
            d_.setDateTimeMs(row(), c, DwData::packDateTime(date, time));
        else
            store(c, Value(wallClock(date, time)));
    }
    void value(int c, const Value &v) override
    {
        if (c < ncol_)
            store(c, v);
        else
            row();
    }

private:
    // Text of only digits with an optional leading minus and one point (a code
    // kept in a text column): its number, the one DwData::set reads from it.
    // Anything else (blanks, exponents, words) is left to DwData::set.
    static bool plainNumber(const char *s, qsizetype n, double *out)
    {
        if (n == 0 || n > 32)
            return false;
        for (qsizetype i = 0; i < n; ++i) {
            const char ch = s[i];
            if (!((ch >= '0' && ch <= '9') || ch == '.' || (ch == '-' && i == 0)))
                return false;
        }
        // from_chars stops at the first character that does not fit, so success alone is not
        // enough: "1.2.3" reads as 1.2 and is refused because stop is not at the end.
        const auto [stop, ec] = std::from_chars(s, s + n, *out);
        return ec == std::errc() && stop == s + n;
    }

    int row()
    {
        // The physical row is made at the first item of a fetch, so a fetch that delivers no item
        // leaves nothing behind.
        if (row_ < 0)
            row_ = d_.addRow();
        return row_;
    }

    void store(int c, const Value &v)
    {
        const int p = row();
        if (v.isNull())
            return;
        switch (d_.kind(c)) {
        case ColKind::String:
            if (v.isString())
                d_.setString(p, c, v.toString());
            else
                d_.set(p, c, v);
            break;
        case ColKind::Number:
            if (v.isNumber())
                d_.setNumber(p, c, v.toDouble());
            else
                d_.set(p, c, v);
            break;
        case ColKind::DateTime:
            if (v.isString()) {
                qint64 packed;
                if (DwData::parseDateTime(v.toString(), &packed))
                    d_.setDateTimeMs(p, c, packed);
            } else {
                d_.set(p, c, v);
            }
            break;
        default:
            d_.set(p, c, v);
        }
    }

    DwData &d_;
    const int ncol_;
    int row_ = -1;
};

// A failure of the DataWindow's own, met before any statement: its words only.
DbError ownFailure(const QString &text)
{
    return {DbFailure::Other, -1, text};
}

} // namespace

int DwEngine::SetTransObject(Transaction *t)
{
    trans_ = t;
    return 1;
}

// Must run before another statement goes through the transaction, because the failure is read from
// lastError() at this moment.
void DwEngine::dbError(const QString &sql, long row, DwBuffer buffer)
{
    lastSqlSyntax_ = sql;
    if (trans_)
        dbError(trans_->lastError(), sql, row, buffer);
    else
        dbError(ownFailure(QStringLiteral("Transaction not connected")), sql, row, buffer);
}

// The failure is kept before the event is raised, so a dberror handler can already read it through
// lastDbError().
void DwEngine::dbError(const DbError &failure, const QString &sql, long row, DwBuffer buffer)
{
    lastDbError_ = failure;
    raise(QStringLiteral("dberror"),
          {Value(failure.code), Value(failure.text), Value(sql), Value(int(buffer)), Value(row)});
}

// Answers the rows left in the primary buffer after the filter, 0 when retrievestart answers 1
// (the old rows then stay), or -1 on a failure.
long DwEngine::Retrieve(const QList<Value> &args)
{
    if (!model_)
        return -1;
    if (!trans_) {
        retrieveFailed_ = true;
        dbError(QString(), 0, DwBuffer::Primary);
        return -1;
    }
    long start = raise(QStringLiteral("retrievestart"));
    if (start == 1)
        return 0;
    // 2: the rows read are added to the rows already there.
    const bool append = start == 2;
    if (!append)
        DwEngine::Reset();
    QStringList names;
    QString sql = bindArguments(model_->table.get(QStringLiteral("retrieve")), &names);
    QList<Value> params;
    for (const QString &nm : names) {
        // Arguments are matched by name without regard to case, then taken from args by their
        // declared position. With y, x declared, a statement using :x and then :y, and args 1, 2,
        // the parameters are 2, 1. A name that is not declared binds a default Value.
        int k = -1;
        for (int a = 0; a < model_->arguments.size(); ++a)
            if (model_->arguments[a].name.compare(nm, Qt::CaseInsensitive) == 0)
                k = a;
        params << (k >= 0 ? argumentValue(args.value(k), model_->arguments[k].type) : Value());
    }
    DwData &d = *data_;
    auto &prim = d.buffer(DwBuffer::Primary);
    // What the rows were before this read: a read that fails takes back what
    // it added, and a read that was to append keeps the rows it was to
    // append to.
    const size_t primaryBefore = prim.size();
    const int physicalBefore = d.physicalCount();
    auto dropWhatThisReadAdded = [&] {
        if (!append) {
            DwEngine::Reset();
            return;
        }
        // Primary holds physical row numbers, so it is cut back first and keeps no number of a
        // removed row. Removing from the end is enough because the read only added rows there.
        prim.resize(primaryBefore);
        while (d.physicalCount() > physicalBefore)
            d.removeLastRow();
        d.touch();
    };
    auto cursor = trans_->Declare(sql, params);
    if (!cursor) {
        retrieveFailed_ = true;
        dropWhatThisReadAdded();
        dbError(sql, 0, DwBuffer::Primary);
        return -1;
    }
    // Columns are matched by position, not by name. A result wider than the object loses its extra
    // columns, and object columns beyond the result keep what addRow gave them.
    const int ncol = std::min<int>(int(cursor->columnNames().size()), int(model_->columns.size()));
    RetrieveReader reader(d, ncol);
    while (cursor->FetchInto(reader))
        prim.push_back(reader.finishRow());
    reader.dropPartialRow();
    // The loop ends alike at the last row and at a failure; only SQLCode tells them apart. It is
    // read before Close so that nothing Close does to it can hide a failed fetch.
    bool failed = trans_->SQLCode == -1;
    cursor->Close();
    if (failed) {
        retrieveFailed_ = true;
        // The rows fetched before the failure are no answer of the database:
        // none is kept, so that nothing counts or shows part of a list.
        dropWhatThisReadAdded();
        dbError(sql, 0, DwBuffer::Primary);
        return -1;
    }
    retrieveFailed_ = false;
    d.touch();
    if (!filter_.trimmed().isEmpty())
        applyFilter(true);
    if (!sort_.trimmed().isEmpty())
        DwEngine::Sort();
    currentRow_ = RowCount() > 0 ? 1 : 0;
    autoRetrieveChildren();
    retrieveNested();
    long n = RowCount();
    raise(QStringLiteral("retrieveend"), {Value(n)});
    return n;
}

int DwEngine::ResetUpdate()
{
    if (!model_)
        return -1;
    DwData &d = *data_;
    d.buffer(DwBuffer::Delete).clear();
    for (DwBuffer b : {DwBuffer::Primary, DwBuffer::Filter}) {
        for (int p : d.buffer(b)) {
            // Status, item marks and originals go together, as Update reads all three. A leftover
            // original would make its next WHERE look for a key value the database no longer
            // holds.
            d.setRowStatus(p, DwItemStatus::NotModified);
            d.clearItemModified(p);
            d.forgetOriginal(p);
        }
    }
    return 1;
}

// Stops at the first failed statement. It neither commits nor rolls back, and the row states are
// reset only at the end, so a second call sends the statements that had succeeded again unless the
// caller rolled back.
int DwEngine::Update(bool accept, bool resetFlag)
{
    Q_UNUSED(accept);
    if (!model_)
        return -1;
    if (!trans_) {
        dbError(QString(), 0, DwBuffer::Primary);
        return -1;
    }
    QString table = model_->table.get(QStringLiteral("update"));
    if (table.isEmpty()) {
        lastSqlSyntax_.clear();
        dbError(ownFailure(QStringLiteral("DataWindow does not have UPDATE capability")), QString(), 0,
                DwBuffer::Primary);
        return -1;
    }
    updateMissed_ = {};
    if (raise(QStringLiteral("updatestart")) == 1)
        return 1;
    DwData &d = *data_;
    QList<int> keys, updatable;
    int identity = -1;
    for (int c = 0; c < model_->columns.size(); ++c) {
        const DwColumn &col = model_->columns[c];
        if (col.isKey())
            keys << c;
        if (col.isUpdatable())
            updatable << c;
        if (col.isIdentity())
            identity = c;
    }
    // Builds the condition from the original key values, since the database still holds those
    // after a key item was edited. Null needs IS NULL, as "= ?" with null matches no row. Keys id
    // 7 and part null give "id = ? AND part IS NULL", with only 7 appended to params.
    auto whereKeys = [&](int p, QList<Value> *params) {
        QStringList parts;
        for (int c : keys) {
            Value v = d.original(p, c);
            if (v.isNull()) {
                parts << updateColumnName(model_->columns[c]) + QStringLiteral(" IS NULL");
            } else {
                parts << updateColumnName(model_->columns[c]) + QStringLiteral(" = ?");
                params->append(v);
            }
        }
        return parts.join(QStringLiteral(" AND "));
    };
    if (keys.isEmpty() && (!d.buffer(DwBuffer::Delete).empty() || ModifiedCount() > 0)) {
        dbError(ownFailure(QStringLiteral("No key columns to identify the rows of %1").arg(table)), QString(),
                0, DwBuffer::Primary);
        return -1;
    }
    // Deleted rows first, then the changed and new rows in buffer order.
    const std::vector<int> deleted = d.buffer(DwBuffer::Delete);
    // The list is a copy because ResetUpdate empties the buffer further down, while updateend
    // still reports its size.
    for (size_t k = 0; k < deleted.size(); ++k) {
        int p = deleted[k];
        QList<Value> params;
        QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, whereKeys(p, &params));
        trans_->Execute(sql, params);
        // A DELETE that meets no row is no database error, so the transaction is marked failed by
        // hand. updateMissed_ is set only then, which tells this case from a refused statement.
        if (trans_->SQLCode == -1 || trans_->SQLNRows == 0) {
            if (trans_->SQLCode != -1) {
                trans_->SQLCode = -1;
                trans_->SQLErrText = QStringLiteral("Row changed between retrieve and update.");
                updateMissed_ = {DwBuffer::Delete, long(k + 1)};
            }
            dbError(sql, long(k + 1), DwBuffer::Delete);
            return -1;
        }
    }
    struct Done {
        int phys;
        qint64 newId;
    };
    // The ids wait here until all statements have gone through, so an Update that fails part-way
    // has changed no item.
    std::vector<Done> inserted;
    for (DwBuffer b : {DwBuffer::Primary, DwBuffer::Filter}) {
        const std::vector<int> rows = d.buffer(b);
        for (size_t k = 0; k < rows.size(); ++k) {
            int p = rows[k];
            DwItemStatus st = d.rowStatus(p);
            QString sql;
            QList<Value> params;
            if (st == DwItemStatus::NewModified) {
                QStringList cols, marks;
                // Null items are left out so that the database's column defaults apply, and the
                // identity column so that the database assigns the id.
                for (int c : updatable) {
                    if (c == identity || d.isNull(p, c))
                        continue;
                    cols << updateColumnName(model_->columns[c]);
                    marks << QStringLiteral("?");
                    params << d.get(p, c);
                }
                if (cols.isEmpty())
                    sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table);
                else
                    sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
            } else if (st == DwItemStatus::DataModified) {
                QStringList sets;
                for (int c : updatable) {
                    // Unlike in the INSERT, an item changed to null is sent, since leaving it out
                    // would keep the old value in the table.
                    if (!d.itemModified(p, c))
                        continue;
                    sets << updateColumnName(model_->columns[c]) + QStringLiteral(" = ?");
                    params << d.get(p, c);
                }
                if (sets.isEmpty())
                    continue;
                sql = QStringLiteral("UPDATE %1 SET %2 WHERE ").arg(table, sets.join(QStringLiteral(", ")));
                // The key values are appended behind those of SET, in the order of the marks: "SET
                // name = ? WHERE id = ?" takes the new name, then the id.
                sql += whereKeys(p, &params);
            } else {
                continue;
            }
            trans_->Execute(sql, params);
            if (trans_->SQLCode == -1 || (st == DwItemStatus::DataModified && trans_->SQLNRows == 0)) {
                if (trans_->SQLCode != -1) {
                    trans_->SQLCode = -1;
                    trans_->SQLErrText = QStringLiteral("Row changed between retrieve and update.");
                    updateMissed_ = {b, long(k + 1)};
                }
                dbError(sql, long(k + 1), b);
                return -1;
            }
            if (st == DwItemStatus::NewModified && identity >= 0) {
                // last_insert_rowid() is SQLite's and answers for the latest insert on the
                // connection, so it must be asked before the next INSERT.
                const RowResult idRow = trans_->SelectInto(QStringLiteral("SELECT last_insert_rowid()"));
                if (idRow.failed()) {
                    dbError(sql, long(k + 1), b);
                    return -1;
                }
                inserted.push_back({p, idRow.value(0).toLong()});
            }
        }
    }
    // The database's ids reach the rows that were inserted.
    for (const Done &done : inserted)
        if (done.newId != 0)
            d.set(done.phys, identity, Value(double(done.newId)));
    // Comes after the ids are stored, so those items count as unmodified too. With resetFlag false
    // the states remain, and the next Update sends the same rows again.
    if (resetFlag)
        ResetUpdate();
    d.touch();
    raise(QStringLiteral("updateend"),
          {Value(long(inserted.size())), Value(0L), Value(long(deleted.size()))});
    return 1;
}

} // namespace pb
