/*
 * Answers what an expression asks while it is evaluated: item values, row states, row ranges, a
 * few functions and cached aggregates. Rows arrive as numbers from 1, and phys() turns them into
 * physical rows of the engine's data, or -1 outside the list. Column names go through a small
 * cache; a name that is no column may be a computed field, whose expression is evaluated against
 * this same context. Though the methods are const, they change the engine's nesting counter and
 * aggregate cache.
 */
#include "platform/datawindow/DwContext.h"

#include <algorithm>

#include "platform/datawindow/DwEngine.h"

namespace pb
{

using namespace dw;

// Compares addresses, not contents: a separate list holding the same rows does not count as
// primary, and gets neither groups nor the aggregate cache.
bool DwContext::isPrimary() const
{
    return rows_ == &e_->data_->buffer(DwBuffer::Primary);
}

// Callers check model_ first, since a miss dereferences it. Slots are refilled in turn, so a ninth
// name replaces the first; an answer of -1 is kept as well, which spares computed fields a model
// lookup per row.
int DwContext::columnOf(const QString &name) const
{
    const QChar *text = name.constData();
    for (const NameSeen &s : seen_)
        if (s.text == text && s.name == name)
            return s.column;
    const int c = e_->model_->columnIndex(name);
    // The copy keeps the text alive, so its address names no other string later.
    NameSeen &s = seen_[nextSeen_];
    nextSeen_ = (nextSeen_ + 1) % int(std::size(seen_));
    s.name = name;
    s.text = s.name.constData();
    s.column = c;
    return c;
}

// A model column wins over a computed field of the same name. For a column, a row outside the list
// gives a null value and still true.
bool DwContext::columnValue(const QString &name, int row, Value *out) const
{
    if (!e_->model_)
        return false;
    int c = columnOf(name);
    if (c >= 0) {
        int p = phys(row);
        *out = p < 0 ? Value() : e_->itemValue(p, c);
        return true;
    }
    auto it = e_->computes_.constFind(name.toLower());
    if (it == e_->computes_.constEnd())
        return false;
    // A computed field read by another expression; the depth guard stops cycles.
    if (e_->evalDepth_ > 16)
        return false;
    auto ex = e_->expression(it.value());
    if (!ex)
        return false;
    // The counter belongs to the engine, so nested reads through its other contexts count
    // together. It comes down before r.ok is looked at, so a failed evaluation does not use up
    // depth.
    ++e_->evalDepth_;
    ExprResult r = ex->evaluate(*this, row);
    --e_->evalDepth_;
    *out = r.ok ? r.value : Value();
    return r.ok;
}

// Unlike columnValue, a null item or a row outside the list gives false here, with date and time
// left untouched.
bool DwContext::columnDateTime(const QString &name, int row, QDate *date, QTime *time) const
{
    if (!e_->model_)
        return false;
    const int c = columnOf(name);
    if (c < 0 || e_->data_->kind(c) != ColKind::DateTime)
        return false;
    const int p = phys(row);
    if (p < 0 || e_->data_->isNull(p, c))
        return false;
    e_->data_->dateTimeParts(p, c, date, time);
    return true;
}

// Only model columns are tried, not computed fields. A null item or a row outside the list is
// still an answer: true, with kind Null.
bool DwContext::columnItem(const QString &name, int row, Item *out) const
{
    if (!e_->model_)
        return false;
    const int c = columnOf(name);
    if (c < 0)
        return false;
    const int p = phys(row);
    const DwData &d = *e_->data_;
    if (p < 0 || d.isNull(p, c)) {
        out->kind = Item::Kind::Null;
    } else if (d.kind(c) == ColKind::String) {
        out->kind = Item::Kind::Text;
        out->text = d.stringView(p, c);
    } else if (d.kind(c) == ColKind::Number) {
        out->kind = Item::Kind::Number;
        out->number = d.number(p, c);
    } else {
        out->kind = Item::Kind::Other;
    }
    return true;
}

bool DwContext::columnValue(int number, int row, Value *out) const
{
    if (!e_->model_ || number < 1 || number > e_->model_->columns.size())
        return false;
    int p = phys(row);
    *out = p < 0 ? Value() : e_->itemValue(p, number - 1);
    return true;
}

int DwContext::currentRow() const
{
    return int(e_->currentRow_);
}

bool DwContext::isRowNew(int row) const
{
    int p = phys(row);
    if (p < 0)
        return false;
    DwItemStatus s = e_->data_->rowStatus(p);
    return s == DwItemStatus::New || s == DwItemStatus::NewModified;
}

bool DwContext::isRowModified(int row) const
{
    int p = phys(row);
    if (p < 0)
        return false;
    DwItemStatus s = e_->data_->rowStatus(p);
    return s == DwItemStatus::DataModified || s == DwItemStatus::NewModified;
}

RowRange DwContext::objectRange(int row) const
{
    if (objectRows_ == -1)
        return pageRange(row);
    if (objectRows_ == -2)
        return {row, row};
    if (objectRows_ > 0)
        return groupRange(objectRows_, row);
    return {1, rowCount()};
}

// Groups exist for the primary list only; otherwise the whole list is the range, which for no rows
// is the empty {1, 0}.
RowRange DwContext::groupRange(int level, int row) const
{
    int n = rowCount();
    if (!isPrimary() || !e_->model_ || !e_->model_->group(level) || n == 0)
        return {1, n};
    const auto &starts = e_->groupStarts(level);
    if (row < 1)
        row = 1;
    if (row > n)
        row = n;
    // The starts must be in ascending order. With starts 1, 4, 9 and 12 rows, row 5 finds 9, so
    // the range is 4 to 8; row 9 finds no later start, so it is 9 to 12.
    auto it = std::upper_bound(starts.begin(), starts.end(), row);
    int first = it == starts.begin() ? 1 : *(it - 1);
    int last = it == starts.end() ? n : *it - 1;
    return {first, last};
}

RowRange DwContext::defaultAggregateRange(int row) const
{
    if (level_ > 0)
        return groupRange(level_, row);
    return {1, rowCount()};
}

// True means the name was handled, even when *error was set; false leaves it to the caller. Names
// are compared exactly, so they must arrive in lower case.
bool DwContext::callFunction(const ExprCall &call, Value *out, QString *error) const
{
    const QString &n = call.name;
    if (n == QLatin1String("rowheight")) {
        // A control knows the height it drew the row with; the engine alone the design.
        *out = Value(isPrimary() ? e_->RowHeightOf(call.row) : long(e_->designedRowHeight()));
        return true;
    }
    if (n == QLatin1String("describe")) {
        *out = Value(e_->Describe(call.args.value(0).toString()));
        return true;
    }
    if (n == QLatin1String("lookupdisplay")) {
        QString col = call.argNames.value(0);
        int c = e_->model_ ? e_->model_->columnIndex(col) : -1;
        if (c < 0) {
            if (error)
                *error = QStringLiteral("lookupdisplay needs a column");
            *out = Value();
            return true;
        }
        *out = Value(e_->displayFor(c, call.args.value(0)));
        return true;
    }
    if (n == QLatin1String("page") || n == QLatin1String("pagecount") || n == QLatin1String("pageabs") ||
        n == QLatin1String("pagecountabs")) {
        *out = Value(1);
        return true;
    }
    return false;
}

// The cache is the engine's and is used only for the primary list without a group level. One
// change of the data's version drops every entry, since a single item may affect any of them.
bool DwContext::cachedAggregate(const AggregateKey &key, Value *out) const
{
    if (!isPrimary() || level_ != 0)
        return false;
    if (e_->aggVersion_ != e_->data_->version()) {
        e_->aggCache_.clear();
        e_->aggVersion_ = e_->data_->version();
        return false;
    }
    auto it = e_->aggCache_.constFind(key);
    if (it == e_->aggCache_.constEnd())
        return false;
    *out = it.value();
    return true;
}

// Checks the version again, so a value stored without a lookup before it cannot join entries of
// older data.
void DwContext::storeAggregate(const AggregateKey &key, const Value &value) const
{
    if (!isPrimary() || level_ != 0)
        return;
    if (e_->aggVersion_ != e_->data_->version()) {
        e_->aggCache_.clear();
        e_->aggVersion_ = e_->data_->version();
    }
    e_->aggCache_.insert(key, value);
}

} // namespace pb
