// Children: the drop-down DataWindows of columns and the nested reports, and
// their retrieval with the parent.
#include "platform/datawindow/DwEngine.h"

#include "platform/datawindow/DataWindowChild.h"

namespace pb
{

using namespace dw;

// Children are made on first use and kept under their lower-case name; children_ owns them and
// callers get a bare pointer. With create false this is a mere lookup. A failure stores nothing,
// so the next call tries again.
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

// A report read per parent row still has one child here, and it is given the rows of the first
// primary row on each call. With no parent rows, or when the read for that row failed, it is
// emptied instead of keeping the rows of an earlier call.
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
        // No per-row read has been made for this report, so all parent rows get the same child.
        Child *c = childFor(name, true);
        return c ? c->dwc.get() : nullptr;
    }
    // The stored states are keyed by physical row, as retrieveNested files them, so the row number
    // is translated first. A row without a state gets no report.
    const int p = physOf(row, DwBuffer::Primary);
    auto blob = rep->second.find(p);
    if (blob == rep->second.end())
        return nullptr;
    // The cache owns the engines it hands out. A returned pointer must be used before another row
    // is asked for, since filling the cache past 256 rows drops them all.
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

// Reads each nested report once per primary row and keeps every result as a saved state: 2 reports
// over 100 rows make 200 retrievals. The old states go first because their keys are the physical
// rows of the previous read. Expects model_ to be set.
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
        // The entry is made even when there are no parent rows. It marks the report as read per
        // row, which makes GetChild empty its child.
        auto &perRow = nested_[o.name().toLower()];
        const auto &prim = data_->buffer(DwBuffer::Primary);
        for (size_t r = 0; r < prim.size(); ++r) {
            QList<Value> args;
            for (const QString &e : argExprs) {
                ExprResult res = Evaluate(e, long(r + 1));
                // A failed expression passes a null value, so the arguments after it keep their
                // positions.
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
        // Rows already there are kept, so a later read of the parent does not refresh them. A
        // child with arguments is left to the caller, as wf_retrieve_dddw does with the column
        // name.
        if (!c || c->dwc->RowCount() > 0 || !c->dwc->model() || !c->dwc->model()->arguments.isEmpty())
            continue;
        // A transaction set on the child itself is kept; the parent's is lent only where there is
        // none.
        if (!c->dwc->transObject())
            c->dwc->SetTransObject(trans_);
        if (c->dwc->transObject())
            c->dwc->Retrieve();
    }
}

} // namespace pb
