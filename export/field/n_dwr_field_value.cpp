// The value a control shows in a row, typed for the cell writer.
#include "export/field/n_dwr_field.h"

#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"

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

    pb::Value value;
    if (is_coltype == QLatin1String("s")) {
        if (ii_column_display_type == cdt_text) {
            const int id = describeKept(is_dwo_name + QStringLiteral(".id")).trimmed().toInt();
            if (id > 0) {
                const pb::Value item = lpo_requestor.GetItem(row, id);
                value = item.isNull() ? pb::Value() : pb::Value(item.toString());
            } else {
                value = pb::Value(evaluateKept(is_dwo_name, row, QLatin1Char('\'')));
            }
        } else {
            const pb::Value item = lpo_requestor.GetItem(row, is_dwo_name);
            value = item.isNull() ? pb::Value() : pb::Value(item.toString());
        }
    } else if (is_coltype == QLatin1String("n")) {
        const pb::Value item = lpo_requestor.GetItem(row, is_dwo_name);
        value = item.isNull() ? pb::Value() : pb::Value(item.toDouble());
    } else if (is_coltype == QLatin1String("d")) {
        const pb::Value item = lpo_requestor.GetItem(row, is_dwo_name);
        value = item.isNull() ? pb::Value() : pb::Value(item.toDate());
    } else if (is_coltype == QLatin1String("dt")) {
        const pb::Value item = lpo_requestor.GetItem(row, is_dwo_name);
        value = item.isNull() ? pb::Value() : pb::Value(item.toDateTime());
    } else if (is_coltype == QLatin1String("t")) {
        const pb::Value item = lpo_requestor.GetItem(row, is_dwo_name);
        value = item.isNull() ? pb::Value() : pb::Value(item.toTime());
    }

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
    const pb::Value code = lpo_requestor.GetItem(row, is_dwo_name);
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
