// The texts items show: display formats, code tables and drop-down lookups.
#include "platform/datawindow/DwEngine.h"

#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/EntryNames.h"
#include "platform/runtime/DisplayFormat.h"

namespace pb
{

using namespace dw;

QString DwEngine::lookupDisplay(const QString &column, long row)
{
    int c = model_ ? model_->columnIndex(column) : -1;
    if (c < 0)
        return QString();
    return displayFor(c, GetItem(row, c + 1));
}

QString DwEngine::displayText(const QString &object, long row)
{
    if (!model_)
        return QString();
    if (const DwObject *o = model_->object(object))
        return displayText(*o, row);
    // A name that is no layout object is tried as a column and shown without a display format.
    // When it is no column either, the index is negative and the text empty.
    return columnDisplay(nullptr, model_->columnIndex(object), row, QString());
}

QString DwEngine::displayText(const DwObject &o, long row)
{
    if (!model_)
        return QString();
    return displayText(o, row, propertyValue(o.props.get(QStringLiteral("format")), row, o.band()));
}

QString DwEngine::displayText(const DwObject &o, long row, const QString &format)
{
    if (!model_)
        return QString();
    if (o.kind == DwObjectKind::Column) {
        bool ok = false;
        // The id is 1-based, so id 3 means column index 2. An id that is missing, not a number or
        // out of range falls back to the column with the object's own name.
        const int id = o.props.get(QStringLiteral("id")).toInt(&ok);
        return columnDisplay(
            &o, ok && id >= 1 && id <= model_->columns.size() ? id - 1 : model_->columnIndex(o.name()), row,
            format);
    }
    if (o.kind != DwObjectKind::Compute)
        return QString();
    ExprResult r = Evaluate(o.props.get(QStringLiteral("expression")), row);
    if (!r.ok)
        return QStringLiteral("!");
    return formatText(r.value, format, ColumnKind::Unknown);
}

QString DwEngine::columnDisplay(const DwObject *o, int c, long row, const QString &format)
{
    if (c < 0)
        return QString();
    const Value v = GetItem(row, c + 1);
    // Most columns have no code table: its text is only parsed when there is one.
    const bool coded = (!model_->columns[c].props.get(QStringLiteral("values")).isEmpty() &&
                        !model_->columns[c].codeTable().isEmpty()) ||
                       (o && o->props.has(QStringLiteral("dddw.name")));
    // A code table or drop-down takes precedence over the display format, which is then not used
    // at all.
    if (coded)
        return displayFor(c, v);
    return formatText(v, format, columnKindOf(model_->columns[c].kind));
}

ColumnKind columnKindOf(ColKind kind)
{
    switch (kind) {
    case ColKind::Number:
        return ColumnKind::Number;
    case ColKind::Date:
        return ColumnKind::Date;
    case ColKind::DateTime:
        return ColumnKind::DateTime;
    case ColKind::Time:
        return ColumnKind::Time;
    default:
        return ColumnKind::String;
    }
}

// Tries the drop-down's child when the column has one, else the column's code table. A value that
// matches no entry is shown as its own text, so unknown codes stay visible.
QString DwEngine::displayFor(int c, const Value &v)
{
    if (v.isNull())
        return QString();
    QString text = v.toString();
    const DwObject *o = model_->object(model_->columns[c].name);
    if (o && o->props.has(QStringLiteral("dddw.name"))) {
        Child *ch = childFor(o->name(), true);
        if (ch && ch->dwc->model()) {
            QString dataCol = o->props.get(QStringLiteral("dddw.datacolumn"));
            QString dispCol = o->props.get(QStringLiteral("dddw.displaycolumn"));
            int dc = ch->dwc->model()->columnIndex(dataCol);
            int sc = ch->dwc->model()->columnIndex(dispCol);
            if (dc >= 0 && sc >= 0) {
                // A text stands for a numbered entry in the box's one reading
                // of digits: "76.0" is no entry's value and shows as it is.
                const bool textForNumber =
                    v.isString() && ch->dwc->model()->columns[dc].kind == ColKind::Number;
                // The first match in the child's buffer order wins, and rows the child has
                // filtered out are not found. The walk runs for each item shown, so its cost grows
                // with the number of rows in the child.
                for (int p : ch->dwc->data_->buffer(DwBuffer::Primary)) {
                    Value d = ch->dwc->data_->get(p, dc);
                    if (d.isNull())
                        continue;
                    if (textForNumber ? textCarriesNumber(text, d.toDouble()) : compareValues(d, v) == 0)
                        return ch->dwc->data_->get(p, sc).toString();
                }
            }
        }
        // Also reached when the child, its model or one of the two columns is missing. The code
        // table below is not tried for a drop-down column.
        return text;
    }
    const QList<CodeEntry> codes = model_->columns[c].codeTable();
    for (const CodeEntry &e : codes) {
        // The text is compared first; a number gets a second comparison by value, for a code whose
        // text is written differently from the item's own.
        if (e.data == text || (v.isNumber() && compareValues(Value(e.data), v) == 0))
            return e.display;
    }
    return text;
}

} // namespace pb
