/*
 * Tests load the columns and row state first, then pass the object to an expression, which pulls
 * back what it needs through the const overrides. Rows and column numbers count from 1, and column
 * names are folded to lower case both when added and when looked up. A lookup that finds its
 * column bumps columnReads, and the aggregate cache stays idle until caching is set, so a test can
 * tell a stored answer from a recomputed one.
 */
#pragma once

// A small in-memory DataWindow for expression tests: named columns of values,
// groups given by their first rows, a current row, new rows, and the engine-only
// functions answered from tables.

#include "platform/datawindow/expr/Expression.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <ostream>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace pbtest
{

class MemoryContext : public pb::ExprContext
{
public:
    // Columns in order (for #n), each with one value per row.
    void addColumn(const QString &name, const QList<pb::Value> &values)
    {
        // Add each name once: a repeat replaces the values but still takes another #n position.
        names_ << name.toLower();
        columns_[name.toLower()] = values;
        // The longest column sets the row count; a shorter one reads as null past its end.
        rows_ = std::max(rows_, int(values.size()));
    }
    void setCurrentRow(int r) { current_ = r; }
    void setNewRows(const QSet<int> &rows) { newRows_ = rows; }
    // Level-1 groups: the first row of each group.
    void setGroupStarts(const QList<int> &starts) { starts_ = starts; }
    void setDisplay(const QString &column, const QHash<QString, QString> &map) { display_[column] = map; }

    mutable int columnReads = 0;
    // Nothing in this class empties it, so values changed after a caching run would leave old
    // totals behind.
    mutable QHash<pb::AggregateKey, pb::Value> cache;
    bool caching = false;

    bool columnValue(const QString &name, int row, pb::Value *out) const override
    {
        auto it = columns_.find(name.toLower());
        if (it == columns_.end())
            return false;
        ++columnReads;
        *out = (row >= 1 && row <= it->size()) ? it->at(row - 1) : pb::Value();
        return true;
    }
    bool columnValue(int number, int row, pb::Value *out) const override
    {
        if (number < 1 || number > names_.size())
            return false;
        return columnValue(names_[number - 1], row, out);
    }
    int rowCount() const override { return rows_; }
    int currentRow() const override { return current_; }
    bool isRowNew(int row) const override { return newRows_.contains(row); }
    // The level is ignored. Starts must ascend, because the loop keeps the last start at or before
    // the row: with starts 1 and 3 over five rows, row 2 gives 1-2 and row 4 gives 3-5.
    pb::RowRange groupRange(int, int row) const override
    {
        if (starts_.isEmpty())
            return {1, rows_};
        pb::RowRange r{1, rows_};
        for (int i = 0; i < starts_.size(); ++i) {
            if (starts_[i] <= row) {
                r.first = starts_[i];
                r.last = i + 1 < starts_.size() ? starts_[i + 1] - 1 : rows_;
            }
        }
        return r;
    }
    // True means the name was recognised, even when the call then fails through error; false means
    // this context has no answer for it.
    bool callFunction(const pb::ExprCall &call, pb::Value *out, QString *error) const override
    {
        if (call.name == u"lookupdisplay") {
            // The argument's name picks the table and its value picks the entry. A code without an
            // entry gives empty text.
            const QString col = call.argNames.value(0);
            if (!display_.contains(col)) {
                *error = QStringLiteral("no code table");
                return true;
            }
            *out = pb::Value(display_[col].value(call.args.value(0).toString()));
            return true;
        }
        if (call.name == u"rowheight") {
            *out = pb::Value(80 + call.row);
            return true;
        }
        if (call.name == u"describe") {
            *out = pb::Value(QStringLiteral("described:") + call.args.value(0).toString());
            return true;
        }
        return false;
    }
    bool cachedAggregate(const pb::AggregateKey &key, pb::Value *out) const override
    {
        if (!caching || !cache.contains(key))
            return false;
        *out = cache.value(key);
        return true;
    }
    void storeAggregate(const pb::AggregateKey &key, const pb::Value &value) const override
    {
        if (caching)
            cache.insert(key, value);
    }

    // The rows `for graph` and `for object` cover (an object's Rows option); every row when unset.
    void setObjectRange(pb::RowRange r)
    {
        object_ = r;
        hasObject_ = true;
    }
    pb::RowRange objectRange(int) const override { return hasObject_ ? object_ : pb::RowRange{1, rows_}; }

private:
    QStringList names_;
    QHash<QString, QList<pb::Value>> columns_;
    int rows_ = 0;
    pb::RowRange object_;
    bool hasObject_ = false;
    int current_ = 0;
    QSet<int> newRows_;
    QList<int> starts_;
    QHash<QString, QHash<QString, QString>> display_;
};

} // namespace pbtest
