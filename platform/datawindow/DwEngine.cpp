// The engine's object: its source loaded and parsed, the model set, columns
// found by name, and the engine's life with the rows it shares.
#include "platform/datawindow/DwEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include "platform/datawindow/DataWindowChild.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/PowerObject.h"

namespace pb
{

using namespace dw;

DwEngine::ObjectLoader DwEngine::loader_;

// An engine begins with an empty store instead of none, so physOf and rowsRevision can use data_
// without a null test.
DwEngine::DwEngine() : data_(std::make_shared<DwData>()) {}

DwEngine::~DwEngine()
{
    // Leave any sharing cleanly so no engine keeps a pointer to this one.
    if (sharePrimary_) {
        auto &v = sharePrimary_->shareSecondaries_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    // The secondaries hold this engine's address and share its rows. Each gets an empty store of
    // its own with the same column kinds, so it stays usable but has no rows.
    for (DwEngine *s : shareSecondaries_) {
        s->sharePrimary_ = nullptr;
        s->data_ = std::make_shared<DwData>(s->data_->kinds());
    }
}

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
    // Reached only when no loader is set. "d_sale" is looked up as "dw\d_sale.srd", while an
    // absolute path is opened directly.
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
    // The text is parsed into a separate model, so a syntax error leaves the present object and
    // its rows in place.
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
    // Sharing is undone before the model changes, because the store made below has this model's
    // column kinds and is no longer the primary's.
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
    // These come from the object's source and are only kept here, as the store is still empty;
    // Retrieve applies them to the rows it reads.
    filter_ = model_->table.get(QStringLiteral("filter"));
    sort_ = model_->table.get(QStringLiteral("sort"));
    currentRow_ = 0;
    // Needs the new model_ and data_ in place, as it reads both. The hook follows last, so a
    // control finds the engine complete.
    invalidate();
    objectChanged();
    return 1;
}

void DwEngine::invalidate()
{
    // The parsed expressions, aggregates, group starts and computes depend on the definition. A
    // change to the model that is not followed by this call would leave old ones in use.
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

quint64 DwEngine::rowsRevision() const
{
    return data_->version();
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
    // "#3" names a column by its number and gives index 2; "#0" and "#x" give -1. A name takes
    // precedence over the number in c.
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
    // 0 is also the answer without a target or handler, and Retrieve and Update take it as leave
    // to go on.
    if (!eventTarget_ || !eventTarget_->hasEvent(event))
        return 0;
    return eventTarget_->TriggerEvent(event, args);
}

bool DwEngine::readOnly() const
{
    // Without an object there is nothing to edit, so the engine counts as read-only.
    if (!model_)
        return true;
    QString v = model_->dw.get(QStringLiteral("readonly"));
    return v.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0 || v == QStringLiteral("1");
}

} // namespace pb
