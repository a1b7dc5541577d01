#include "platform/datawindow/DwEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/DwContext.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/DisplayFormat.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/PowerObject.h"

namespace pb
{

using namespace dw;

DwEngine::ObjectLoader DwEngine::loader_;

DwEngine::DwEngine() : data_(std::make_shared<DwData>()) {}

DwEngine::~DwEngine()
{
    // Leave any sharing cleanly so no engine keeps a pointer to this one.
    if (sharePrimary_) {
        auto &v = sharePrimary_->shareSecondaries_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    for (DwEngine *s : shareSecondaries_) {
        s->sharePrimary_ = nullptr;
        s->data_ = std::make_shared<DwData>(s->data_->kinds());
    }
}

// ---- object ----

void DwEngine::setObjectLoader(ObjectLoader loader)
{
    loader_ = std::move(loader);
}

QString DwEngine::loadObjectSource(const QString &name, QString *error)
{
    if (loader_)
        return loader_(name, error);
    QString base = name;
    if (!base.endsWith(QStringLiteral(".srd"), Qt::CaseInsensitive))
        base += QStringLiteral(".srd");
    QString path = QFileInfo(base).isAbsolute() ? base : findResource(QStringLiteral("dw\\") + base);
    QFile f(path);
    if (!path.isEmpty() && f.open(QIODevice::ReadOnly))
        return QString::fromUtf8(f.readAll());
    if (error)
        *error = QStringLiteral("DataWindow object %1 not found").arg(name);
    return QString();
}

int DwEngine::SetDataObject(const QString &name)
{
    if (name.isEmpty()) {
        model_.reset();
        dataObject_.clear();
        data_ = std::make_shared<DwData>();
        invalidate();
        objectChanged();
        return 1;
    }
    if (name.endsWith(QLatin1String(".psr"), Qt::CaseInsensitive))
        return loadReportFile(name);
    QString err;
    QString text = loadObjectSource(name, &err);
    if (text.isEmpty())
        return -1;
    auto m = std::make_unique<DwModel>();
    if (!DwModel::fromSyntax(text, m.get(), &err))
        return -1;
    dataObject_ = name;
    return setModel(std::move(m));
}

int DwEngine::Create(const QString &syntax, QString *errorText)
{
    auto m = std::make_unique<DwModel>();
    QString err;
    if (!DwModel::fromSyntax(syntax, m.get(), &err)) {
        if (errorText)
            *errorText = err;
        return -1;
    }
    if (errorText)
        errorText->clear();
    dataObject_.clear();
    return setModel(std::move(m));
}

int DwEngine::setModel(std::unique_ptr<DwModel> m)
{
    if (sharePrimary_)
        ShareDataOff();
    model_ = std::move(m);
    QList<ColKind> kinds;
    for (const auto &c : model_->columns)
        kinds << c.kind;
    for (DwEngine *s : shareSecondaries_) {
        s->sharePrimary_ = nullptr;
        s->data_ = std::make_shared<DwData>(s->data_->kinds());
    }
    shareSecondaries_.clear();
    data_ = std::make_shared<DwData>(kinds);
    children_.clear();
    nested_.clear();
    nestedShown_.clear();
    ++nestedGeneration_;
    filter_ = model_->table.get(QStringLiteral("filter"));
    sort_ = model_->table.get(QStringLiteral("sort"));
    currentRow_ = 0;
    invalidate();
    objectChanged();
    return 1;
}

void DwEngine::invalidate()
{
    ++definitionRevision_;
    exprCache_.clear();
    aggCache_.clear();
    groupStarts_.clear();
    computes_.clear();
    if (model_) {
        for (const auto &o : model_->objects)
            if (o.kind == DwObjectKind::Compute)
                computes_.insert(o.name().toLower(), o.props.get(QStringLiteral("expression")));
        model_->rebuildIndex();
    }
    data_->touch();
}

int DwEngine::columnNumber(const QString &name) const
{
    if (!model_)
        return 0;
    return model_->columnIndex(name) + 1;
}

int DwEngine::resolveColumn(const DwColumnRef &c) const
{
    if (!model_)
        return -1;
    if (c.name.isEmpty())
        return (c.number >= 1 && c.number <= model_->columns.size()) ? c.number - 1 : -1;
    QString n = c.name;
    if (n.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        int k = n.mid(1).toInt(&ok);
        return ok && k >= 1 && k <= model_->columns.size() ? k - 1 : -1;
    }
    return model_->columnIndex(n);
}

int DwEngine::physOf(long row, DwBuffer b) const
{
    const auto &v = data_->buffer(b);
    if (row < 1 || row > long(v.size()))
        return -1;
    return v[size_t(row - 1)];
}

long DwEngine::raise(const QString &event, const QList<Value> &args)
{
    if (!eventTarget_ || !eventTarget_->hasEvent(event))
        return 0;
    return eventTarget_->TriggerEvent(event, args);
}

bool DwEngine::readOnly() const
{
    if (!model_)
        return true;
    QString v = model_->dw.get(QStringLiteral("readonly"));
    return v.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0 || v == QStringLiteral("1");
}

// ---- rows ----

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

long DwEngine::InsertRow(long row)
{
    if (!model_)
        return -1;
    auto &prim = data_->buffer(DwBuffer::Primary);
    if (row < 0 || row > long(prim.size()))
        return -1;
    int p = data_->addRow();
    for (int c = 0; c < model_->columns.size(); ++c) {
        const QString init = model_->columns[c].props.get(QStringLiteral("initial"));
        if (init.isEmpty() || init.compare(QStringLiteral("null"), Qt::CaseInsensitive) == 0)
            continue;
        if (init.compare(QStringLiteral("today"), Qt::CaseInsensitive) == 0)
            data_->set(p, c, Value(wallClock(Today(), QTime(0, 0))));
        else if (init.compare(QStringLiteral("now"), Qt::CaseInsensitive) == 0)
            data_->set(p, c, Value(TodayNow()));
        else
            data_->set(p, c, Value(init));
    }
    data_->setRowStatus(p, DwItemStatus::New);
    long at = row == 0 ? long(prim.size()) + 1 : row;
    prim.insert(prim.begin() + (at - 1), p);
    if (currentRow_ == 0)
        currentRow_ = 1;
    data_->touch();
    return at;
}

int DwEngine::DeleteRow(long row)
{
    if (!model_)
        return -1;
    if (row == 0)
        row = currentRow_;
    auto &prim = data_->buffer(DwBuffer::Primary);
    if (row < 1 || row > long(prim.size()))
        return row == 0 ? 1 : -1;
    int p = prim[size_t(row - 1)];
    prim.erase(prim.begin() + (row - 1));
    DwItemStatus st = data_->rowStatus(p);
    // A row never stored has nothing to delete in the database.
    if (st != DwItemStatus::New && st != DwItemStatus::NewModified)
        data_->buffer(DwBuffer::Delete).push_back(p);
    if (currentRow_ > long(prim.size()))
        currentRow_ = long(prim.size());
    data_->touch();
    return 1;
}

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

int DwEngine::SetRow(long row)
{
    if (row < 1 || row > RowCount())
        return -1;
    currentRow_ = row;
    return 1;
}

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
            const ExprResult r = const_cast<DwEngine *>(this)->Evaluate(it.value(), row);
            return r.ok ? r.value : Value();
        }
    }
    if (c < 0 || p < 0)
        return Value();
    return itemValue(p, c, original);
}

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

int DwEngine::designedRowHeight() const
{
    if (designedRowHeightRevision_ != definitionRevision_) {
        const DwBand *b = model_ ? model_->band(QStringLiteral("detail")) : nullptr;
        designedRowHeight_ = b ? b->props.getInt(QStringLiteral("height")) : 0;
        designedRowHeightRevision_ = definitionRevision_;
    }
    return designedRowHeight_;
}

long DwEngine::RowHeightOf(long row)
{
    const long measured = measuredRowHeight(row);
    return measured >= 0 ? measured : designedRowHeight();
}

bool DwEngine::PeekItem(long row, int column, DwItemView &out) const
{
    if (!model_ || column < 1 || column > model_->columns.size())
        return false;
    const int p = physOf(row, DwBuffer::Primary);
    if (p < 0)
        return false;
    const int c = column - 1;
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

int DwEngine::SetItem(long row, const DwColumnRef &col, const Value &value, DwBuffer buffer)
{
    int c = resolveColumn(col);
    int p = physOf(row, buffer);
    if (c < 0 || p < 0)
        return -1;
    DwItemStatus st = data_->rowStatus(p);
    if (st == DwItemStatus::NotModified || st == DwItemStatus::DataModified)
        data_->rememberOriginal(p);
    if (!data_->set(p, c, value))
        return -1;
    data_->setItemModified(p, c, true);
    if (st == DwItemStatus::NotModified)
        data_->setRowStatus(p, DwItemStatus::DataModified);
    else if (st == DwItemStatus::New)
        data_->setRowStatus(p, DwItemStatus::NewModified);
    return 1;
}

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
        if (status == DwItemStatus::NotModified || status == DwItemStatus::New) {
            data_->clearItemModified(p);
            data_->forgetOriginal(p);
        }
        return 1;
    }
    int c = resolveColumn(col);
    if (c < 0)
        return -1;
    bool on = status == DwItemStatus::DataModified || status == DwItemStatus::NewModified;
    data_->setItemModified(p, c, on);
    DwItemStatus rs = data_->rowStatus(p);
    if (on && rs == DwItemStatus::NotModified)
        data_->setRowStatus(p, DwItemStatus::DataModified);
    else if (on && rs == DwItemStatus::New)
        data_->setRowStatus(p, DwItemStatus::NewModified);
    else if (!on && !data_->anyItemModified(p) && rs == DwItemStatus::DataModified)
        data_->setRowStatus(p, DwItemStatus::NotModified);
    return 1;
}

// ---- expressions ----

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

RowRange DwEngine::objectRows(const QString &object, long row)
{
    DwContext ctx(this, &data_->buffer(DwBuffer::Primary));
    ctx.setObjectRows(rowsOptionOf(model_.get(), object));
    RowRange r = ctx.objectRange(int(row));
    r.first = std::max(r.first, 1);
    r.last = std::min(r.last, int(RowCount()));
    return r;
}

QString DwEngine::EvaluatePrepared(const Expression *e, long row)
{
    if (!e || !model_)
        return QStringLiteral("!");
    DwContext ctx(this, &data_->buffer(DwBuffer::Primary));
    ExprResult r = e->evaluate(ctx, int(row));
    return r.ok ? r.value.toString() : QStringLiteral("!");
}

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

bool DwEngine::validateItem(long row, int column, const Value &value, const QString &text, QString *message)
{
    if (message)
        message->clear();
    if (!model_ || column < 1 || column > model_->columns.size())
        return true;
    const DwColumn &c = model_->columns[column - 1];
    const QString rule = c.props.get(QStringLiteral("validation"));
    if (rule.trimmed().isEmpty())
        return true;
    TypedItemContext ctx(this, &data_->buffer(DwBuffer::Primary), c.name, column, int(row), value, text);
    auto e = expression(rule);
    if (e && evaluateCondition(*e, ctx, int(row)))
        return true;
    if (message) {
        // The message is an expression ("'Enter ' + ..."); text that is none stands as written.
        const QString msg = c.props.get(QStringLiteral("validationmsg"));
        auto m = msg.trimmed().isEmpty() ? nullptr : expression(msg);
        const ExprResult r = m ? m->evaluate(ctx, int(row)) : ExprResult{};
        *message = m && r.ok && !r.value.isNull() ? r.value.toString() : msg;
    }
    return false;
}

// ---- filter and sort ----

int DwEngine::SetFilter(const QString &text)
{
    if (!model_)
        return -1;
    if (!text.trimmed().isEmpty()) {
        QString err;
        auto e = expression(text, &err);
        if (!e)
            return -1;
        DwContext ctx(this, &data_->buffer(DwBuffer::Primary));
        if (!e->validate(ctx, &err))
            return -1;
    }
    filter_ = text;
    return 1;
}

void DwEngine::applyFilter(bool keepOrder)
{
    auto &prim = data_->buffer(DwBuffer::Primary);
    auto &filt = data_->buffer(DwBuffer::Filter);
    std::vector<int> all;
    all.reserve(prim.size() + filt.size());
    all.insert(all.end(), prim.begin(), prim.end());
    all.insert(all.end(), filt.begin(), filt.end());
    // Rows that come back from the filter buffer take their places in the
    // order the rows were read or added, not at the end of the list. Both
    // buffers are mostly in that order already (a filter keeps it): then one
    // merge does.
    if (!keepOrder || !filt.empty()) {
        const auto middle = all.begin() + std::ptrdiff_t(prim.size());
        if (std::is_sorted(all.begin(), middle) && std::is_sorted(middle, all.end()))
            std::inplace_merge(all.begin(), middle, all.end());
        else
            std::sort(all.begin(), all.end());
    }
    std::vector<int> pass, fail;
    if (filter_.trimmed().isEmpty()) {
        pass = std::move(all);
    } else {
        auto e = expression(filter_);
        if (!e) {
            pass = std::move(all);
        } else {
            pass.reserve(all.size());
            DwContext ctx(this, &all);
            for (size_t k = 0; k < all.size(); ++k) {
                if (evaluateCondition(*e, ctx, int(k + 1)))
                    pass.push_back(all[k]);
                else
                    fail.push_back(all[k]);
            }
        }
    }
    prim = std::move(pass);
    filt = std::move(fail);
    data_->touch();
    if (currentRow_ > long(prim.size()) || (currentRow_ == 0 && !prim.empty()))
        currentRow_ = prim.empty() ? 0 : 1;
}

int DwEngine::Filter()
{
    if (!model_)
        return -1;
    bool hadFiltered = FilteredCount() > 0;
    applyFilter(true);
    if (hadFiltered && !sort_.trimmed().isEmpty())
        DwEngine::Sort();
    return 1;
}

int DwEngine::SetSort(const QString &spec)
{
    if (!model_)
        return -1;
    QList<SortKey> keys;
    if (!parseSortSpec(spec, &keys))
        return -1;
    sort_ = spec;
    return 1;
}

bool DwEngine::sortRows(std::vector<int> &rows, const QList<SortKey> &keys, QString *error)
{
    Q_UNUSED(error);
    if (keys.isEmpty() || rows.size() < 2)
        return true;
    // Every key is evaluated once per row, then rows are ordered by the stored keys.
    const size_t n = rows.size();
    std::vector<std::vector<Value>> vals(size_t(keys.size()));
    DwContext ctx(this, &rows);
    for (int k = 0; k < keys.size(); ++k) {
        auto &col = vals[size_t(k)];
        col.resize(n);
        QString name;
        int c = keys[k].expr->isColumnReference(&name) ? model_->columnIndex(name) : -1;
        for (size_t r = 0; r < n; ++r) {
            if (c >= 0) {
                col[r] = data_->get(rows[r], c);
            } else {
                ExprResult res = keys[k].expr->evaluate(ctx, int(r + 1));
                if (res.ok)
                    col[r] = res.value;
            }
        }
    }
    std::vector<int> idx(n);
    for (size_t r = 0; r < n; ++r)
        idx[r] = int(r);
    std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
        for (int k = 0; k < keys.size(); ++k) {
            int c = compareValues(vals[size_t(k)][size_t(a)], vals[size_t(k)][size_t(b)]);
            if (c != 0)
                return keys[k].ascending ? c < 0 : c > 0;
        }
        return false;
    });
    std::vector<int> out(n);
    for (size_t r = 0; r < n; ++r)
        out[r] = rows[size_t(idx[r])];
    rows = std::move(out);
    return true;
}

int DwEngine::Sort()
{
    if (!model_)
        return -1;
    QList<SortKey> keys;
    if (!parseSortSpec(sort_, &keys))
        return -1;
    sortRows(data_->buffer(DwBuffer::Primary), keys, nullptr);
    data_->touch();
    return 1;
}

long DwEngine::Find(const QString &text, long startRow, long endRow)
{
    if (!model_)
        return -1;
    auto e = expression(text);
    if (!e)
        return -1;
    long n = RowCount();
    if (startRow < 0 || endRow < 0)
        return -5;
    if (n == 0)
        return 0;
    DwContext ctx(this, &data_->buffer(DwBuffer::Primary));
    if (startRow <= endRow) {
        if (startRow < 1)
            startRow = 1;
        endRow = std::min(endRow, n);
        for (long r = startRow; r <= endRow; ++r)
            if (evaluateCondition(*e, ctx, int(r)))
                return r;
    } else {
        startRow = std::min(startRow, n);
        for (long r = startRow; r >= std::max(endRow, 1L); --r)
            if (evaluateCondition(*e, ctx, int(r)))
                return r;
    }
    return 0;
}

// ---- groups ----

const std::vector<int> &DwEngine::groupStarts(int level)
{
    if (groupVersion_ != data_->version()) {
        groupStarts_.clear();
        groupVersion_ = data_->version();
    }
    auto it = groupStarts_.find(level);
    if (it != groupStarts_.end())
        return it->second;
    std::vector<int> starts;
    const auto &prim = data_->buffer(DwBuffer::Primary);
    // The values that decide a level are those of its own group and all outer ones.
    QList<int> cols;
    QList<std::shared_ptr<const Expression>> exprs;
    for (const auto &g : model_->groups) {
        if (g.level > level)
            continue;
        for (const QString &b : g.by) {
            int c = model_->columnIndex(b);
            cols << c;
            exprs << (c < 0 ? expression(b) : nullptr);
        }
    }
    DwContext ctx(this, &prim);
    auto valueAt = [&](int k, size_t r) -> Value {
        if (cols[k] >= 0)
            return data_->get(prim[r], cols[k]);
        if (exprs[k]) {
            ExprResult res = exprs[k]->evaluate(ctx, int(r + 1));
            return res.ok ? res.value : Value();
        }
        return Value();
    };
    for (size_t r = 0; r < prim.size(); ++r) {
        if (r == 0) {
            starts.push_back(1);
            continue;
        }
        for (int k = 0; k < cols.size(); ++k) {
            Value a = valueAt(k, r - 1), b = valueAt(k, r);
            if (a.isNull() != b.isNull() || compareValues(a, b) != 0) {
                starts.push_back(int(r + 1));
                break;
            }
        }
    }
    return groupStarts_.emplace(level, std::move(starts)).first->second;
}

int DwEngine::GroupCalc()
{
    if (!model_)
        return -1;
    groupStarts_.clear();
    aggCache_.clear();
    data_->touch();
    return 1;
}

long DwEngine::FindGroupChange(long row, int level)
{
    if (!model_ || level < 1 || !model_->group(level))
        return -1;
    if (row < 1)
        row = 1;
    if (row > RowCount())
        return 0;
    const auto &starts = groupStarts(level);
    auto it = std::lower_bound(starts.begin(), starts.end(), int(row));
    return it == starts.end() ? 0 : *it;
}

// ---- moving rows ----

int DwEngine::moveRows(long startRow, long endRow, DwBuffer source, DwEngine &target, long beforeRow,
                       DwBuffer targetBuffer, bool move)
{
    if (!model_ || !target.model_)
        return -1;
    auto &src = data_->buffer(source);
    if (startRow < 1 || endRow < startRow || endRow > long(src.size()))
        return endRow < startRow ? 1 : -1;
    auto &dst = target.data_->buffer(targetBuffer);
    if (beforeRow < 1 || beforeRow > long(dst.size()) + 1)
        beforeRow = long(dst.size()) + 1;
    std::vector<int> picked(src.begin() + (startRow - 1), src.begin() + endRow);
    std::vector<int> placed;
    if (target.data_ == data_ && move) {
        // Within the same rows: only the physical numbers move, with their state.
        src.erase(src.begin() + (startRow - 1), src.begin() + endRow);
        auto &dst2 = data_->buffer(targetBuffer);
        if (beforeRow > long(dst2.size()) + 1)
            beforeRow = long(dst2.size()) + 1;
        dst2.insert(dst2.begin() + (beforeRow - 1), picked.begin(), picked.end());
        data_->touch();
        if (currentRow_ > RowCount())
            currentRow_ = RowCount();
        if (currentRow_ == 0 && RowCount() > 0)
            currentRow_ = 1;
        notifyRowsReplaced();
        return 1;
    }
    // Columns go by position; the target converts each item to its own kind.
    int ncol = std::min(data_->columnCount(), target.data_->columnCount());
    for (int p : picked) {
        int q = target.data_->addRow();
        for (int c = 0; c < ncol; ++c)
            target.data_->set(q, c, data_->get(p, c));
        target.data_->setRowStatus(q, DwItemStatus::NewModified);
        for (int c = 0; c < ncol; ++c)
            if (!target.data_->isNull(q, c))
                target.data_->setItemModified(q, c, true);
        placed.push_back(q);
    }
    auto &dst3 = target.data_->buffer(targetBuffer);
    dst3.insert(dst3.begin() + (beforeRow - 1), placed.begin(), placed.end());
    target.data_->touch();
    if (move) {
        auto &src2 = data_->buffer(source);
        src2.erase(src2.begin() + (startRow - 1), src2.begin() + endRow);
        data_->touch();
    }
    if (targetBuffer == DwBuffer::Primary && target.currentRow_ == 0 && !dst3.empty())
        target.currentRow_ = 1;
    if (currentRow_ > RowCount())
        currentRow_ = RowCount();
    target.notifyRowsReplaced();
    if (move)
        notifyRowsReplaced();
    return 1;
}

void DwEngine::notifyRowsReplaced()
{
    DwEngine *primary = sharePrimary_ ? sharePrimary_ : this;
    primary->rowsReplaced();
    for (DwEngine *s : primary->shareSecondaries_)
        s->rowsReplaced();
}

int DwEngine::RowsCopy(long startRow, long endRow, DwBuffer source, DwEngine &target, long beforeRow,
                       DwBuffer targetBuffer)
{
    return moveRows(startRow, endRow, source, target, beforeRow, targetBuffer, false);
}

int DwEngine::RowsMove(long startRow, long endRow, DwBuffer source, DwEngine &target, long beforeRow,
                       DwBuffer targetBuffer)
{
    return moveRows(startRow, endRow, source, target, beforeRow, targetBuffer, true);
}

int DwEngine::ShareData(DwEngine &secondary)
{
    if (!model_ || !secondary.model_ || &secondary == this)
        return -1;
    if (secondary.model_->columns.size() != model_->columns.size())
        return -1;
    for (int c = 0; c < model_->columns.size(); ++c)
        if (secondary.model_->columns[c].kind != model_->columns[c].kind)
            return -1;
    if (secondary.sharePrimary_)
        secondary.ShareDataOff();
    DwEngine *primary = sharePrimary_ ? sharePrimary_ : this;
    secondary.data_ = primary->data_;
    secondary.sharePrimary_ = primary;
    primary->shareSecondaries_.push_back(&secondary);
    secondary.aggCache_.clear();
    secondary.currentRow_ = secondary.RowCount() > 0 ? 1 : 0;
    secondary.rowsReplaced();
    return 1;
}

int DwEngine::ShareDataOff()
{
    if (sharePrimary_) {
        auto &v = sharePrimary_->shareSecondaries_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
        sharePrimary_ = nullptr;
        data_ = std::make_shared<DwData>(data_->kinds());
        currentRow_ = 0;
        rowsReplaced();
        return 1;
    }
    if (shareSecondaries_.empty())
        return -1;
    const std::vector<DwEngine *> released = std::move(shareSecondaries_);
    shareSecondaries_.clear();
    for (DwEngine *s : released) {
        s->sharePrimary_ = nullptr;
        s->data_ = std::make_shared<DwData>(s->data_->kinds());
        s->currentRow_ = 0;
        s->rowsReplaced();
    }
    return 1;
}

// ---- children ----

DwEngine::Child *DwEngine::childFor(const QString &name, bool create)
{
    if (!model_)
        return nullptr;
    QString key = name.toLower();
    auto it = children_.find(key);
    if (it != children_.end())
        return it->second.get();
    if (!create)
        return nullptr;
    const DwObject *o = model_->object(name);
    QString objectName;
    if (o && o->kind == DwObjectKind::Column)
        objectName = o->props.get(QStringLiteral("dddw.name"));
    else if (o && o->kind == DwObjectKind::Report)
        objectName = o->props.get(QStringLiteral("dataobject"));
    if (objectName.isEmpty())
        return nullptr;
    auto ch = std::make_unique<Child>();
    ch->dwc = std::make_unique<DataWindowChild>();
    if (ch->dwc->SetDataObject(objectName) != 1)
        return nullptr;
    Child *raw = ch.get();
    children_.emplace(key, std::move(ch));
    return raw;
}

int DwEngine::GetChild(const QString &name, DataWindowChild **child)
{
    Child *c = childFor(name, true);
    if (!c) {
        if (child)
            *child = nullptr;
        return -1;
    }
    auto rep = nested_.find(name.toLower());
    if (rep != nested_.end()) {
        const auto &prim = data_->buffer(DwBuffer::Primary);
        auto blob = prim.empty() ? rep->second.end() : rep->second.find(prim.front());
        if (blob != rep->second.end())
            c->dwc->SetFullState(blob->second);
        else
            c->dwc->Reset();
    }
    if (child)
        *child = c->dwc.get();
    return 1;
}

bool DwEngine::nestedRowsPerParent(const QString &name) const
{
    const QString key = name.toLower();
    if (nested_.count(key))
        return true;
    return sharePrimary_ && sharePrimary_->nested_.count(key) && sharePrimary_->model_ &&
           sharePrimary_->model_->object(name);
}

DwEngine *DwEngine::nestedReport(const QString &name, long row)
{
    const DwObject *o = model_ ? model_->object(name) : nullptr;
    if (!o || o->kind != DwObjectKind::Report)
        return nullptr;
    const QString key = name.toLower();
    auto rep = nested_.find(key);
    // Rows shared from another engine bring their nested rows along: a report
    // drawn inside a report shows the rows read for its own parent rows.
    if (rep == nested_.end() && sharePrimary_ && sharePrimary_->nested_.count(key)) {
        const DwObject *po = sharePrimary_->model_ ? sharePrimary_->model_->object(name) : nullptr;
        if (po && po->kind == DwObjectKind::Report)
            return sharePrimary_->nestedReport(name, row);
    }
    if (rep == nested_.end()) {
        Child *c = childFor(name, true);
        return c ? c->dwc.get() : nullptr;
    }
    const int p = physOf(row, DwBuffer::Primary);
    auto blob = rep->second.find(p);
    if (blob == rep->second.end())
        return nullptr;
    auto &shown = nestedShown_[key];
    auto it = shown.find(p);
    if (it != shown.end())
        return it->second.get();
    // A long list scrolled from end to end keeps only the rows drawn last.
    if (shown.size() >= 256)
        shown.clear();
    auto dwc = std::make_unique<DataWindowChild>();
    if (dwc->SetFullState(blob->second) < 0)
        return nullptr;
    return shown.emplace(p, std::move(dwc)).first->second.get();
}

void DwEngine::retrieveNested()
{
    nested_.clear();
    nestedShown_.clear();
    ++nestedGeneration_;
    for (const auto &o : model_->objects) {
        if (o.kind != DwObjectKind::Report)
            continue;
        QString object = o.props.get(QStringLiteral("dataobject"));
        DataWindowChild child;
        if (object.isEmpty() || child.SetDataObject(object) != 1)
            continue;
        child.SetTransObject(trans_);
        // nest_arguments=(("expr"),("expr")): one expression per retrieval argument.
        QStringList argExprs;
        if (const DwProps::Prop *p = o.props.find(QStringLiteral("nest_arguments"))) {
            for (const SyntaxValue &item : p->value.items)
                argExprs << (item.items.isEmpty() ? item.text : item.items.first().text);
        }
        auto &perRow = nested_[o.name().toLower()];
        const auto &prim = data_->buffer(DwBuffer::Primary);
        for (size_t r = 0; r < prim.size(); ++r) {
            QList<Value> args;
            for (const QString &e : argExprs) {
                ExprResult res = Evaluate(e, long(r + 1));
                args << (res.ok ? res.value : Value());
            }
            if (child.Retrieve(args) < 0)
                continue;
            QByteArray blob;
            child.GetFullState(blob);
            perRow[prim[r]] = blob;
        }
    }
}

void DwEngine::autoRetrieveChildren()
{
    // Drop-down children without rows are read with the parent, as long as
    // they need no retrieval argument.
    for (const auto &o : model_->objects) {
        if (o.kind != DwObjectKind::Column || !o.props.has(QStringLiteral("dddw.name")))
            continue;
        Child *c = childFor(o.name(), true);
        if (!c || c->dwc->RowCount() > 0 || !c->dwc->model() || !c->dwc->model()->arguments.isEmpty())
            continue;
        if (!c->dwc->transObject())
            c->dwc->SetTransObject(trans_);
        if (c->dwc->transObject())
            c->dwc->Retrieve();
    }
}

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
                for (int p : ch->dwc->data_->buffer(DwBuffer::Primary)) {
                    Value d = ch->dwc->data_->get(p, dc);
                    if (!d.isNull() && compareValues(d, v) == 0)
                        return ch->dwc->data_->get(p, sc).toString();
                }
            }
        }
        return text;
    }
    const QList<CodeEntry> codes = model_->columns[c].codeTable();
    for (const CodeEntry &e : codes) {
        if (e.data == text || (v.isNumber() && compareValues(Value(e.data), v) == 0))
            return e.display;
    }
    return text;
}

} // namespace pb
