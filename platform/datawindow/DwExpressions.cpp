// Expressions over the rows: Evaluate, property expressions evaluated per row
// and band, and the columns' validation rules.
#include "platform/datawindow/DwEngine.h"

#include <algorithm>

#include "platform/datawindow/DwContext.h"

namespace pb
{

using namespace dw;

// Parsed expressions are kept in exprCache_ under their exact text, so two spellings that differ
// by a space are two entries. A text that does not parse is not stored: it is parsed again at the
// next call, which lets that caller receive the error too. The result is null on failure, and
// error is left untouched on success.
std::shared_ptr<const Expression> DwEngine::expression(const QString &text, QString *error) const
{
    auto it = exprCache_.constFind(text);
    if (it != exprCache_.constEnd())
        return it.value();
    QString err;
    auto e = Expression::parse(text, &err);
    if (!e) {
        if (error)
            *error = err;
        return nullptr;
    }
    exprCache_.insert(text, e);
    return e;
}

ExprResult DwEngine::Evaluate(const QString &text, long row)
{
    return EvaluateFor(text, row, QString());
}

namespace
{
// The Rows option of a graph or OLE object; 0 (every row) for anything else.
int rowsOptionOf(const DwModel *m, const QString &object)
{
    const DwObject *o = m && !object.isEmpty() ? m->object(object) : nullptr;
    if (!o || !propertyDef(o->kind, QStringLiteral("range")))
        return 0;
    qint64 v = 0;
    return readPropertyNumber(DwPropType::Number, o->props.get(QStringLiteral("range")), &v) ? int(v) : 0;
}
} // namespace

// A text that does not parse comes back as a result with ok false and the parser's error, so
// callers can treat it like a failed evaluation. The Rows option of the named object is set on the
// context before evaluating; an empty object name sets 0.
ExprResult DwEngine::EvaluateFor(const QString &text, long row, const QString &object)
{
    ExprResult r;
    QString err;
    auto e = expression(text, &err);
    if (!e) {
        r.ok = false;
        r.error = err;
        return r;
    }
    DwContext ctx(this, &data_->buffer(DwBuffer::Primary));
    ctx.setObjectRows(rowsOptionOf(model_.get(), object));
    return e->evaluate(ctx, int(row));
}

// The context works out the range from the object's Rows option, and the result is then clamped to
// rows 1 to RowCount(). With no rows, last is at most 0 while first is at least 1, so callers must
// take last < first as an empty range.
RowRange DwEngine::objectRows(const QString &object, long row)
{
    DwContext ctx(this, &data_->buffer(DwBuffer::Primary));
    ctx.setObjectRows(rowsOptionOf(model_.get(), object));
    RowRange r = ctx.objectRange(int(row));
    r.first = std::max(r.first, 1);
    r.last = std::min(r.last, int(RowCount()));
    return r;
}

// Takes an expression parsed beforehand and so skips the cache lookup by text. A null expression,
// no model and a failed evaluation all give "!".
QString DwEngine::EvaluatePrepared(const Expression *e, long row)
{
    if (!e || !model_)
        return QStringLiteral("!");
    DwContext ctx(this, &data_->buffer(DwBuffer::Primary));
    ExprResult r = e->evaluate(ctx, int(row));
    return r.ok ? r.value.toString() : QStringLiteral("!");
}

// A text that does not parse and one that fails while evaluating both end as "!"; callers that
// need the error text have to use Evaluate.
QString DwEngine::EvaluateText(const QString &text, long row)
{
    ExprResult r = Evaluate(text, row);
    if (!r.ok)
        return QStringLiteral("!");
    return r.value.toString();
}

QString DwEngine::propertyValue(const QString &raw, long row, const QString &band)
{
    int tab = raw.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return raw;
    QString text = raw.mid(tab + 1);
    if (text.trimmed().isEmpty())
        return raw.left(tab);
    auto e = expression(text);
    if (!e)
        return raw.left(tab);
    DwContext ctx(this, &data_->buffer(DwBuffer::Primary));
    // The group level is the part after the first dot, so "header.2" gives 2; a part that is no
    // number gives 0. It has to be set before evaluate, which reads the context.
    if (band.startsWith(QStringLiteral("header."), Qt::CaseInsensitive) ||
        band.startsWith(QStringLiteral("trailer."), Qt::CaseInsensitive))
        ctx.setGroupLevel(band.section(QLatin1Char('.'), 1, 1).toInt());
    ExprResult r = e->evaluate(ctx, int(row));
    return r.ok ? r.value.toString() : raw.left(tab);
}

namespace
{

// What a validation rule sees: the rows as they are, except that the edited
// item holds the typed value and gettext() answers the typed text.
class TypedItemContext : public DwContext
{
public:
    TypedItemContext(DwEngine *engine, const std::vector<int> *rows, const QString &column, int number,
                     int row, const Value &value, const QString &text)
        : DwContext(engine, rows), column_(column), number_(number), row_(row), value_(value), text_(text)
    {
    }

    // The typed value stands in at the edited row alone; other rows of the same column still give
    // their stored values. The overload by number below must apply the same test, or a rule would
    // see the old value when the column is reached that way.
    bool columnValue(const QString &name, int row, Value *out) const override
    {
        if (row == row_ && name.compare(column_, Qt::CaseInsensitive) == 0) {
            *out = value_;
            return true;
        }
        return DwContext::columnValue(name, row, out);
    }
    bool columnValue(int number, int row, Value *out) const override
    {
        if (row == row_ && number == number_) {
            *out = value_;
            return true;
        }
        return DwContext::columnValue(number, row, out);
    }
    // The edited item is no stored item: the readers that look at stored items
    // directly leave it to columnValue.
    bool columnItem(const QString &name, int row, Item *out) const override
    {
        if (row == row_ && name.compare(column_, Qt::CaseInsensitive) == 0)
            return false;
        return DwContext::columnItem(name, row, out);
    }
    bool columnDateTime(const QString &name, int row, QDate *date, QTime *time) const override
    {
        if (row == row_ && name.compare(column_, Qt::CaseInsensitive) == 0)
            return false;
        return DwContext::columnDateTime(name, row, date, time);
    }
    bool callFunction(const ExprCall &call, Value *out, QString *error) const override
    {
        // The answer is the typed text as entered, not the converted value_. The name is compared
        // exactly, so it has to arrive here in lower case.
        if (call.name == QLatin1String("gettext")) {
            *out = Value(text_);
            return true;
        }
        return DwContext::callFunction(call, out, error);
    }

private:
    QString column_;
    int number_;
    int row_;
    Value value_;
    QString text_;
};

} // namespace

// Returns true when the value is accepted, which includes the cases with nothing to check: no
// model, a column number out of range, or a blank rule. The message is cleared first, so it stays
// empty on acceptance.
bool DwEngine::validateItem(long row, int column, const Value &value, const QString &text, QString *message)
{
    if (message)
        message->clear();
    if (!model_ || column < 1 || column > model_->columns.size())
        return true;
    // Column numbers count from 1 and the list from 0: column 1 is columns[0]. The range test
    // above is what keeps this index valid.
    const DwColumn &c = model_->columns[column - 1];
    const QString rule = c.props.get(QStringLiteral("validation"));
    if (rule.trimmed().isEmpty())
        return true;
    TypedItemContext ctx(this, &data_->buffer(DwBuffer::Primary), c.name, column, int(row), value, text);
    auto e = expression(rule);
    // A rule that does not parse rejects the item in the same way as one that is not met.
    if (e && evaluateCondition(*e, ctx, int(row)))
        return true;
    if (message) {
        // The message is an expression ("'Enter ' + ..."); text that is none stands as written.
        const QString msg = c.props.get(QStringLiteral("validationmsg"));
        // The message is evaluated in the same context as the rule, so it can quote the typed text
        // through gettext(). A null or failed result falls back to the text as written.
        auto m = msg.trimmed().isEmpty() ? nullptr : expression(msg);
        const ExprResult r = m ? m->evaluate(ctx, int(row)) : ExprResult{};
        *message = m && r.ok && !r.value.isNull() ? r.value.toString() : msg;
    }
    return false;
}

} // namespace pb
