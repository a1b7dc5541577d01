#pragma once

#include <vector>

#include "platform/datawindow/expr/Expression.h"

namespace pb
{

class DwEngine;

// What an expression sees of an engine: the rows of one list of physical rows
// (the primary buffer, or primary and filtered rows while filtering), numbered
// from 1 in that list's order.
class DwContext : public ExprContext
{
public:
    DwContext(DwEngine *engine, const std::vector<int> *rows) : e_(engine), rows_(rows) {}

    // Aggregates written without `for` cover this group level (0: every row).
    void setGroupLevel(int level) { level_ = level; }
    // Aggregates written `for graph` or `for object` cover the rows of this
    // Rows option: 0 every row, -1 the page, -2 the row evaluated, n the group of level n.
    void setObjectRows(int rowsOption) { objectRows_ = rowsOption; }

    bool columnValue(const QString &name, int row, Value *out) const override;
    bool columnValue(int number, int row, Value *out) const override;
    bool columnDateTime(const QString &name, int row, QDate *date, QTime *time) const override;
    bool columnItem(const QString &name, int row, Item *out) const override;
    int rowCount() const override { return int(rows_->size()); }
    int currentRow() const override;
    bool isRowNew(int row) const override;
    bool isRowModified(int row) const override;
    RowRange groupRange(int level, int row) const override;
    RowRange defaultAggregateRange(int row) const override;
    RowRange objectRange(int row) const override;
    bool callFunction(const ExprCall &call, Value *out, QString *error) const override;
    bool cachedAggregate(const AggregateKey &key, Value *out) const override;
    void storeAggregate(const AggregateKey &key, const Value &value) const override;

private:
    bool isPrimary() const;
    int phys(int row) const { return row >= 1 && row <= int(rows_->size()) ? (*rows_)[size_t(row - 1)] : -1; }

    // The model's column of `name`, or -1. The names an expression reads are its
    // own strings, asked for on every row: the last few are kept by their text's
    // address (and checked by content), so a row costs no hash of each name.
    int columnOf(const QString &name) const;

    DwEngine *e_;
    const std::vector<int> *rows_;
    struct NameSeen {
        const QChar *text = nullptr;
        QString name;
        int column = -1;
    };
    mutable NameSeen seen_[8];
    mutable int nextSeen_ = 0;
    int level_ = 0;
    int objectRows_ = 0;
};

} // namespace pb
