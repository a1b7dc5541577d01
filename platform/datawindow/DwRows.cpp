// Rows and items: reset, insert and delete rows, the buffers' counts, reading
// and setting items and their statuses.
#include "platform/datawindow/DwEngine.h"

#include "platform/runtime/Builtins.h"

namespace pb
{

using namespace dw;

// Empties the buffers but keeps the definition, so rows can be inserted again straight away. The
// nested report states are keyed by physical row number, so they have to go together with the rows
// they belong to.
int DwEngine::Reset()
{
    if (!model_)
        return -1;
    data_->clear();
    nested_.clear();
    nestedShown_.clear();
    ++nestedGeneration_;
    currentRow_ = 0;
    aggCache_.clear();
    return 1;
}

// Returns the one-based position of the new row, or -1. Row 0 appends, and any other row is the
// one to insert before: with three rows, InsertRow(0) returns 4, InsertRow(2) returns 2 and makes
// the old row 2 row 3, and InsertRow(4) is refused.
long DwEngine::InsertRow(long row)
{
    if (!model_)
        return -1;
    auto &prim = data_->buffer(DwBuffer::Primary);
    if (row < 0 || row > long(prim.size()))
        return -1;
    // p is the row's physical number. The values and status live in data_ under that number, while
    // a buffer is only an ordered list of such numbers, so inserting or deleting moves no values.
    int p = data_->addRow();
    for (int c = 0; c < model_->columns.size(); ++c) {
        const QString init = model_->columns[c].props.get(QStringLiteral("initial"));
        // A column without an initial value, or with the word null, is left as addRow made it.
        if (init.isEmpty() || init.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0)
            continue;
        if (init.compare(QStringLiteral("today"), Qt::CaseInsensitive) == 0)
            data_->set(p, c, Value(wallClock(Today(), QTime(0, 0))));
        else if (init.compare(QStringLiteral("now"), Qt::CaseInsensitive) == 0)
            data_->set(p, c, Value(TodayNow()));
        else
            data_->set(p, c, Value(init));
    }
    // The initial values do not count as changes: the row is New, which ModifiedCount skips, until
    // SetItem turns it into NewModified.
    data_->setRowStatus(p, DwItemStatus::New);
    long at = row == 0 ? long(prim.size()) + 1 : row;
    prim.insert(prim.begin() + (at - 1), p);
    if (currentRow_ == 0)
        currentRow_ = 1;
    data_->touch();
    return at;
}

// Row 0 stands for the current row. If there is no current row either, nothing is deleted and the
// answer is still 1; any other row outside the buffer gives -1.
int DwEngine::DeleteRow(long row)
{
    if (!model_)
        return -1;
    if (row == 0)
        row = currentRow_;
    auto &prim = data_->buffer(DwBuffer::Primary);
    if (row < 1 || row > long(prim.size()))
        return row == 0 ? 1 : -1;
    // Only the number leaves the Primary buffer. Its values, originals and status stay in data_,
    // so they can still be read through the Delete buffer.
    int p = prim[size_t(row - 1)];
    prim.erase(prim.begin() + (row - 1));
    DwItemStatus st = data_->rowStatus(p);
    // A row never stored has nothing to delete in the database.
    if (st != DwItemStatus::New && st != DwItemStatus::NewModified)
        data_->buffer(DwBuffer::Delete).push_back(p);
    // Keeps the current row inside the buffer: with five rows and row 5 current, a delete makes
    // row 4 current, and deleting the only row leaves 0, meaning none.
    if (currentRow_ > long(prim.size()))
        currentRow_ = long(prim.size());
    data_->touch();
    return 1;
}

// Drops rows without putting them in the Delete buffer, which is the difference from DeleteRow.
// Both ends are included: 2 to 4 of five rows leaves the old rows 1 and 5. An empty or reversed
// range is an error here, while moveRows accepts it.
int DwEngine::RowsDiscard(long startRow, long endRow, DwBuffer buffer)
{
    auto &v = data_->buffer(buffer);
    if (startRow < 1 || endRow < startRow || endRow > long(v.size()))
        return -1;
    v.erase(v.begin() + (startRow - 1), v.begin() + endRow);
    if (buffer == DwBuffer::Primary && currentRow_ > long(v.size()))
        currentRow_ = long(v.size());
    data_->touch();
    return 1;
}

long DwEngine::RowCount() const
{
    return long(data_->buffer(DwBuffer::Primary).size());
}
long DwEngine::FilteredCount() const
{
    return long(data_->buffer(DwBuffer::Filter).size());
}
long DwEngine::DeletedCount() const
{
    return long(data_->buffer(DwBuffer::Delete).size());
}

// Counts rows, not items. Rows filtered out count too, but rows in the Delete buffer and New rows
// without a SetItem do not.
long DwEngine::ModifiedCount() const
{
    long n = 0;
    for (DwBuffer b : {DwBuffer::Primary, DwBuffer::Filter}) {
        for (int p : data_->buffer(b)) {
            DwItemStatus s = data_->rowStatus(p);
            if (s == DwItemStatus::DataModified || s == DwItemStatus::NewModified)
                ++n;
        }
    }
    return n;
}

// Row 0 is refused, so the current row cannot be cleared through this call.
int DwEngine::SetRow(long row)
{
    if (row < 1 || row > RowCount())
        return -1;
    currentRow_ = row;
    return 1;
}

// Looks for a column first and, for a name that is no column, for a computed field of the Primary
// buffer. An unknown name, a missing row and a null item all give the same null Value, so a caller
// cannot tell them apart by the result.
Value DwEngine::GetItem(long row, const DwColumnRef &col, DwBuffer buffer, bool original) const
{
    int c = resolveColumn(col);
    int p = physOf(row, buffer);
    if (c < 0 && p >= 0 && buffer == DwBuffer::Primary && !col.name.isEmpty()) {
        // A computed field is read by its name like a column: its expression for
        // the row (row numbers and totals read this way); null stays null.
        // Names are kept in lower case, as most callers write them already.
        auto it = computes_.constFind(col.name);
        if (it == computes_.constEnd())
            it = computes_.constFind(col.name.toLower());
        if (it != computes_.constEnd()) {
            // Evaluate is not const, hence the cast. The original flag has no effect on a computed
            // field, and an expression that fails reads as null.
            const ExprResult r = const_cast<DwEngine *>(this)->Evaluate(it.value(), row);
            return r.ok ? r.value : Value();
        }
    }
    if (c < 0 || p < 0)
        return Value();
    return itemValue(p, c, original);
}

// Takes a physical row number and a zero-based column, both already resolved by the caller, unlike
// the one-based rows and columns of the public calls.
Value DwEngine::itemValue(int phys, int col, bool original) const
{
    Value v = original ? data_->original(phys, col) : data_->get(phys, col);
    // The column stores the nearest double; the shortest decimal that reads
    // back as it is the decimal that was stored.
    if (model_ && col < model_->columns.size() && model_->columns[col].decimal && v.isNumber() &&
        !v.isDecimal())
        v = Value(Decimal::fromDouble(v.toDouble()));
    return v;
}

// Looks the detail band up once per definition revision. A change to the definition must therefore
// raise definitionRevision_, or the old height keeps being returned. Without a model or a detail
// band the height is 0.
int DwEngine::designedRowHeight() const
{
    if (designedRowHeightRevision_ != definitionRevision_) {
        const DwBand *b = model_ ? model_->band(QStringLiteral("detail")) : nullptr;
        designedRowHeight_ = b ? b->props.getInt(QStringLiteral("height")) : 0;
        designedRowHeightRevision_ = definitionRevision_;
    }
    return designedRowHeight_;
}

// A negative measurement means there is none, and the designed height is used; a measured 0 is a
// real height and is kept.
long DwEngine::RowHeightOf(long row)
{
    const long measured = measuredRowHeight(row);
    return measured >= 0 ? measured : designedRowHeight();
}

// Reads a Primary item into a plain view without the computed fields and decimal conversion of
// GetItem. The column is one-based. A null item still returns true, with out.null set; false means
// that the row or column does not exist.
bool DwEngine::PeekItem(long row, int column, DwItemView &out) const
{
    if (!model_ || column < 1 || column > model_->columns.size())
        return false;
    const int p = physOf(row, DwBuffer::Primary);
    if (p < 0)
        return false;
    const int c = column - 1;
    // Clears what an earlier call left, since a caller may reuse one view for many items and the
    // switch below fills only the fields of the item's own kind.
    out = DwItemView();
    out.kind = data_->kind(c);
    out.null = data_->isNull(p, c);
    if (out.null)
        return true;
    switch (out.kind) {
    case ColKind::String:
        out.text = data_->stringView(p, c);
        break;
    case ColKind::Number:
        out.number = data_->number(p, c);
        break;
    case ColKind::Date:
        out.date = data_->get(p, c).toDate();
        break;
    case ColKind::Time:
        out.time = data_->get(p, c).toTime();
        break;
    case ColKind::DateTime:
        data_->dateTimeParts(p, c, &out.date, &out.time);
        break;
    }
    return true;
}

QString DwEngine::GetItemString(long row, const DwColumnRef &col, DwBuffer buffer, bool original) const
{
    return GetItem(row, col, buffer, original).toString();
}

double DwEngine::GetItemNumber(long row, const DwColumnRef &col, DwBuffer buffer, bool original) const
{
    return GetItem(row, col, buffer, original).toDouble();
}

std::optional<Decimal> DwEngine::GetItemDecimal(long row, const DwColumnRef &col, DwBuffer buffer,
                                                bool original) const
{
    return GetItem(row, col, buffer, original).toDecimal();
}

QDate DwEngine::GetItemDate(long row, const DwColumnRef &col, DwBuffer buffer, bool original) const
{
    Value v = GetItem(row, col, buffer, original);
    if (v.type() == Value::Type::DateTime)
        return v.toDateTime().date();
    return v.toDate();
}

// A Date is widened to midnight of its day. GetItemDate and GetItemTime go the other way and take
// the matching half of a DateTime; other types go through the Value's own conversion.
QDateTime DwEngine::GetItemDateTime(long row, const DwColumnRef &col, DwBuffer buffer, bool original) const
{
    Value v = GetItem(row, col, buffer, original);
    if (v.type() == Value::Type::Date)
        return wallClock(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

QTime DwEngine::GetItemTime(long row, const DwColumnRef &col, DwBuffer buffer, bool original) const
{
    Value v = GetItem(row, col, buffer, original);
    if (v.type() == Value::Type::DateTime)
        return v.toDateTime().time();
    return v.toTime();
}

// Stores the value, marks the item and raises the row's status. The old and new values are not
// compared, so setting an item to the value it already has still marks it as modified.
int DwEngine::SetItem(long row, const DwColumnRef &col, const Value &value, DwBuffer buffer)
{
    int c = resolveColumn(col);
    int p = physOf(row, buffer);
    if (c < 0 || p < 0)
        return -1;
    DwItemStatus st = data_->rowStatus(p);
    // Has to come before the set below, which overwrites the value to be remembered. Only rows
    // that came from the database have such values; New and NewModified rows are left out.
    if (st == DwItemStatus::NotModified || st == DwItemStatus::DataModified)
        data_->rememberOriginal(p);
    // A value the column refuses ends the call here, with the item's flag and the row's status
    // unchanged.
    if (!data_->set(p, c, value))
        return -1;
    data_->setItemModified(p, c, true);
    // NotModified becomes DataModified and New becomes NewModified; the two modified statuses
    // already say enough and stay.
    if (st == DwItemStatus::NotModified)
        data_->setRowStatus(p, DwItemStatus::DataModified);
    else if (st == DwItemStatus::New)
        data_->setRowStatus(p, DwItemStatus::NewModified);
    return 1;
}

// An empty name with number 0 asks for the status of the row itself. An item has only a flag, so
// it answers DataModified or NotModified, even in a new row. A missing row or column also answers
// NotModified.
DwItemStatus DwEngine::GetItemStatus(long row, const DwColumnRef &col, DwBuffer buffer) const
{
    int p = physOf(row, buffer);
    if (p < 0)
        return DwItemStatus::NotModified;
    if (col.name.isEmpty() && col.number == 0)
        return data_->rowStatus(p);
    int c = resolveColumn(col);
    if (c < 0)
        return DwItemStatus::NotModified;
    return data_->itemModified(p, c) ? DwItemStatus::DataModified : DwItemStatus::NotModified;
}

int DwEngine::SetItemStatus(long row, const DwColumnRef &col, DwBuffer buffer, DwItemStatus status)
{
    int p = physOf(row, buffer);
    if (p < 0)
        return -1;
    if (col.name.isEmpty() && col.number == 0) {
        data_->setRowStatus(p, status);
        // Either status declares the row unchanged, so the item flags and the remembered values go
        // with it. DataModified and NewModified set the row's status alone and leave the flags as
        // they are.
        if (status == DwItemStatus::NotModified || status == DwItemStatus::New) {
            data_->clearItemModified(p);
            data_->forgetOriginal(p);
        }
        return 1;
    }
    int c = resolveColumn(col);
    if (c < 0)
        return -1;
    // An item keeps one flag, so NewModified means the same as DataModified here, and New the same
    // as NotModified.
    bool on = status == DwItemStatus::DataModified || status == DwItemStatus::NewModified;
    data_->setItemModified(p, c, on);
    // The row follows its items. Marking an item lifts NotModified to DataModified and New to
    // NewModified. Clearing the last marked item takes DataModified back to NotModified, but a
    // NewModified row stays so, because it still has to be inserted.
    DwItemStatus rs = data_->rowStatus(p);
    if (on && rs == DwItemStatus::NotModified)
        data_->setRowStatus(p, DwItemStatus::DataModified);
    else if (on && rs == DwItemStatus::New)
        data_->setRowStatus(p, DwItemStatus::NewModified);
    else if (!on && !data_->anyItemModified(p) && rs == DwItemStatus::DataModified)
        data_->setRowStatus(p, DwItemStatus::NotModified);
    return 1;
}

} // namespace pb
