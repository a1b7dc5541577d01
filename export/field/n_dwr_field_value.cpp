// The value a control shows in a row, typed for the cell writer.
#include "export/field/n_dwr_field.h"

#include "export/writer/n_dwr_worksheet.h"

#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Value.h"

#include <bit>

pb::Value n_dwr_field::of_getvalue(int32_t al_row)
{
    switch (ipo_requestortype) {
    case RequestorKind::DataWindow:
        return of_getvalue_dw(al_row);
    case RequestorKind::DataStore:
        return of_getvalue_ds(al_row);
    case RequestorKind::DataWindowChild:
        return of_getvalue_dwc(al_row);
    default:
        return pb::Value();
    }
}

pb::Value n_dwr_field::of_getvalue_dw(int32_t al_row)
{
    auto *lpo_requestor = qobject_cast<pb::DataWindow *>(ipo_requestor.data());
    return lpo_requestor ? valueFrom(*lpo_requestor, al_row) : pb::Value();
}

pb::Value n_dwr_field::of_getvalue_ds(int32_t al_row)
{
    auto *lpo_requestor = qobject_cast<pb::DataStore *>(ipo_requestor.data());
    return lpo_requestor ? valueFrom(*lpo_requestor, al_row) : pb::Value();
}

pb::Value n_dwr_field::of_getvalue_dwc(int32_t al_row)
{
    auto *lpo_requestor = qobject_cast<pb::DataWindowChild *>(ipo_requestor.data());
    return lpo_requestor ? valueFrom(*lpo_requestor, al_row) : pb::Value();
}

namespace
{

// The class of a column's type ("s", "n", "d", "dt", "t"), told once per cell.
enum class ItemKind { None, Text, Number, Date, DateTime, Time };

ItemKind itemKindOf(const QString &coltype)
{
    if (coltype.size() == 1) {
        switch (coltype.at(0).unicode()) {
        case u's':
            return ItemKind::Text;
        case u'n':
            return ItemKind::Number;
        case u'd':
            return ItemKind::Date;
        case u't':
            return ItemKind::Time;
        default:
            return ItemKind::None;
        }
    }
    if (coltype.size() == 2 && coltype.at(0) == QLatin1Char('d') && coltype.at(1) == QLatin1Char('t'))
        return ItemKind::DateTime;
    return ItemKind::None;
}

// How the rows store an item of a column's class.
pb::dw::ColKind storedKindOf(ItemKind kind)
{
    switch (kind) {
    case ItemKind::Number:
        return pb::dw::ColKind::Number;
    case ItemKind::Date:
        return pb::dw::ColKind::Date;
    case ItemKind::DateTime:
        return pb::dw::ColKind::DateTime;
    case ItemKind::Time:
        return pb::dw::ColKind::Time;
    default:
        return pb::dw::ColKind::String;
    }
}

// The item as its column's class shows it; null stays null. An item already of
// that kind is passed on as it is.
pb::Value typedItem(const pb::Value &item, ItemKind kind)
{
    if (item.isNull())
        return pb::Value();
    switch (kind) {
    case ItemKind::Text:
        return item.isString() ? item : pb::Value(item.toString());
    case ItemKind::Number:
        return item.isNumber() ? item : pb::Value(item.toDouble());
    case ItemKind::Date:
        return pb::Value(item.toDate());
    case ItemKind::DateTime:
        return item.type() == pb::Value::Type::DateTime ? item : pb::Value(item.toDateTime());
    case ItemKind::Time:
        return pb::Value(item.toTime());
    case ItemKind::None:
        break;
    }
    return pb::Value();
}

} // namespace

// The steps every requestor kind shares. Items are read with their null kept: a
// null amount is an empty cell, not a 0.
pb::Value n_dwr_field::valueFrom(pb::DwEngine &lpo_requestor, int32_t al_row)
{
    const int32_t row = displayedRow(al_row);
    if (row > il_dw_row_count)
        return pb::Value();
    switch (ii_dwo_type) {
    case dt_column:
    case dt_compute:
        break;
    case dt_text:
        if (!is_text_expr.isEmpty())
            return pb::Value(of_describe_str_expr(is_dwo_name + QStringLiteral(".Text"), row));
        return is_text.isNull() ? pb::Value() : pb::Value(is_text);
    case dt_report:
        return pb::Value(QLatin1Char('{') + is_dwo_name + QLatin1Char('}'));
    default:
        return pb::Value();
    }

    // A column is read by its number, looked up once; a computed field by its name.
    const int column = columnNumberKept(lpo_requestor);
    const auto readItem = [&]() {
        return column > 0 ? lpo_requestor.GetItem(row, column) : lpo_requestor.GetItem(row, is_dwo_name);
    };
    const ItemKind kind = itemKindOf(is_coltype);
    if (kind == ItemKind::Text && ii_column_display_type == cdt_text) {
        const int id = textIdKept(lpo_requestor);
        if (id > 0)
            return typedItem(lpo_requestor.GetItem(row, id), ItemKind::Text);
        return pb::Value(evaluateKept(is_dwo_name, row, QLatin1Char('\'')));
    }
    // The item as read is also the code a drop-down or code table looks up.
    const pb::Value code = kind == ItemKind::None ? pb::Value() : readItem();
    pb::Value value = typedItem(code, kind);

    if (ii_column_display_type == cdt_text)
        return value;
    if (value.isNull())
        return pb::Value(QString(QLatin1String("")));
    if (ii_column_display_type == cdt_checkbox)
        return value;
    if (ii_column_display_type == cdt_dddw && ib_disable_lookup_display)
        return value;
    // The display text depends on the code alone: a list shows few codes in many
    // rows, so each code is looked up once per export.
    const bool number = code.type() == pb::Value::Type::Number;
    const bool text = code.type() == pb::Value::Type::String;
    const quint64 bits = number ? std::bit_cast<quint64>(code.toDouble()) : 0;
    if (number || text) {
        checkKept(lpo_requestor);
        if (number) {
            const auto it = ih_lookup_number.constFind(bits);
            if (it != ih_lookup_number.constEnd())
                return pb::Value(it.value());
        } else {
            const auto it = ih_lookup_text.constFind(code.toString());
            if (it != ih_lookup_text.constEnd())
                return pb::Value(it.value());
        }
    }
    const QString display =
        evaluateKept(QStringLiteral("LookUpDisplay(") + is_dwo_name + QLatin1Char(')'), row, QLatin1Char('\''));
    if (number)
        ih_lookup_number.insert(bits, display);
    else if (text)
        ih_lookup_text.insert(code.toString(), display);
    return pb::Value(display);
}

int n_dwr_field::textIdKept(const pb::DwEngine &e) const
{
    if (ik_text_id.engine != &e || ik_text_id.revision != e.definitionRevision())
        ik_text_id = KeptNumber{&e, e.definitionRevision(),
                                describeKept(is_dwo_name + QStringLiteral(".id")).trimmed().toInt()};
    return ik_text_id.value;
}

void n_dwr_field::of_getcell(int32_t al_row, n_dwr_cell &cell)
{
    cell.number = false;
    cell.value = 0;
    cell.text = QStringView();
    if (peekCell(al_row, cell))
        return;
    // Numbers, dates and times go in as numbers (dates as day numbers); a null
    // without a type, or a boolean, as an empty cell in the control's format.
    const pb::Value v = of_getvalue(al_row);
    switch (v.type()) {
    case pb::Value::Type::Number:
        cell.setNumber(v.toDouble());
        break;
    case pb::Value::Type::Date:
        cell.setNumber(n_dwr_worksheet::serialOf(v.toDate()));
        break;
    case pb::Value::Type::DateTime:
        cell.setNumber(n_dwr_worksheet::serialOf(v.toDateTime()));
        break;
    case pb::Value::Type::Time:
        cell.setNumber(n_dwr_worksheet::serialOf(v.toTime()));
        break;
    case pb::Value::Type::String:
        cell.kept = v.toString();
        cell.text = cell.kept;
        break;
    default:
        break;
    }
}

// The same cell as of_getvalue gives, read in place for a column shown as it is
// read whose item has its column's kind; every other case is left to of_getvalue.
bool n_dwr_field::peekCell(int32_t al_row, n_dwr_cell &cell)
{
    if (ii_dwo_type != dt_column)
        return false;
    const bool shownAsRead = ii_column_display_type == cdt_text;
    const bool lookedUp = !shownAsRead && ii_column_display_type != cdt_checkbox &&
                          !(ii_column_display_type == cdt_dddw && ib_disable_lookup_display);
    if (!shownAsRead && !lookedUp)
        return false;
    const int32_t row = displayedRow(al_row);
    pb::DwEngine *e = requestorEngine();
    if (!e || row > il_dw_row_count)
        return false;
    const ItemKind kind = itemKindOf(is_coltype);
    if (kind == ItemKind::None)
        return false;
    const pb::dw::ColKind stored = storedKindOf(kind);
    const int column = kind == ItemKind::Text && shownAsRead ? textIdKept(*e) : columnNumberKept(*e);
    pb::DwItemView item;
    if (column <= 0 || !e->PeekItem(row, column, item))
        return false;
    if (lookedUp)
        return peekDisplay(*e, item, cell);
    if (item.null)
        return true; // an empty cell in the control's format
    if (item.kind != stored)
        return false; // converted by the general road
    switch (stored) {
    case pb::dw::ColKind::String:
        cell.text = item.text;
        break;
    case pb::dw::ColKind::Number:
        cell.setNumber(item.number);
        break;
    case pb::dw::ColKind::Date:
        cell.setNumber(n_dwr_worksheet::serialOf(item.date));
        break;
    case pb::dw::ColKind::DateTime:
        // Through the same date-time a Value holds, so the day number is the same.
        cell.setNumber(n_dwr_worksheet::serialOf(pb::wallClock(item.date, item.time)));
        break;
    case pb::dw::ColKind::Time:
        cell.setNumber(n_dwr_worksheet::serialOf(item.time));
        break;
    }
    return true;
}

// A looked-up column's cell from the display texts kept by code: "" for a null
// code; false for a code not looked up yet (the general road looks it up and
// keeps it) or one of another kind.
bool n_dwr_field::peekDisplay(const pb::DwEngine &e, const pb::DwItemView &item, n_dwr_cell &cell)
{
    static const QString empty = QString(QLatin1String(""));
    if (item.null) {
        cell.text = empty;
        return true;
    }
    checkKept(e);
    if (item.kind == pb::dw::ColKind::Number) {
        const auto it = ih_lookup_number.constFind(std::bit_cast<quint64>(item.number));
        if (it == ih_lookup_number.constEnd())
            return false;
        cell.text = it.value();
        return true;
    }
    if (item.kind == pb::dw::ColKind::String) {
        // The code is looked up where it lies: the key is only read, never kept.
        const QString code = QString::fromRawData(item.text.constData(), item.text.size());
        const auto it = ih_lookup_text.constFind(code);
        if (it == ih_lookup_text.constEnd())
            return false;
        cell.text = it.value();
        return true;
    }
    return false;
}
