// The resolved look of the control's objects. Each object's drawn properties
// are read once, when the object changes, from its source and the property
// schema's defaults (the same defaults Describe answers); drawing a row then
// evaluates only the properties that carry a row expression.
#include "platform/datawindow/control/DataWindow.h"

namespace pb
{

using dw::DwObject;
using dw::DwPropType;

namespace
{

// Maps each slot of DwLook to its property name; the index is the slot number, so the order must
// match the slot constants, with the numeric slots first. resolveLook fills a slot from the
// schema's default and then the written value, and sets aside properties with a row expression.
// lookOf evaluates those for one row on top of the stored values, and lookValue does the same for
// a single property asked for by name.
const char *const kSlotNames[DwLook::SlotCount] = {"x",
                                                   "y",
                                                   "width",
                                                   "height",
                                                   "x1",
                                                   "y1",
                                                   "x2",
                                                   "y2",
                                                   "visible",
                                                   "color",
                                                   "background.mode",
                                                   "background.color",
                                                   "pen.color",
                                                   "pen.width",
                                                   "pen.style",
                                                   "brush.hatch",
                                                   "brush.color",
                                                   "alignment",
                                                   "border",
                                                   "protect",
                                                   "text",
                                                   "format",
                                                   "filename"};

// Puts a property's text into its slot; a number that does not read keeps what
// the slot held (the written default, else the schema's).
void store(DwLook &look, int slot, DwPropType type, const QString &text)
{
    // Slots below NumberCount are numbers; the rest are the three texts.
    if (slot < DwLook::NumberCount) {
        qint64 v = 0;
        if (dw::readPropertyNumber(type, text, &v))
            look.num[slot] = v;
        return;
    }
    switch (slot) {
    case DwLook::Text:
        look.text = text;
        break;
    case DwLook::Format:
        look.format = text;
        break;
    case DwLook::Filename:
        look.filename = text;
        break;
    default:
        break;
    }
}

// A written value may be a plain value, a tab and a row expression. This returns the part before
// the first tab, or the whole text when there is none.
QString defaultPart(const QString &raw)
{
    const int tab = raw.indexOf(QLatin1Char('\t'));
    return tab < 0 ? raw : raw.left(tab);
}

} // namespace

const char *DwLook::propertyName(int slot)
{
    // A slot out of range gives an empty name, not a null pointer.
    return slot >= 0 && slot < SlotCount ? kSlotNames[slot] : "";
}

void DataWindow::resolveLook(ObjInfo &info, const DwObject &o)
{
    // Starts from a fresh look, so nothing remains of a property the object no longer has.
    info.look = DwLook();
    info.exprs.clear();
    for (int s = 0; s < DwLook::SlotCount; ++s) {
        const QString name = QString::fromLatin1(kSlotNames[s]);
        const dw::DwPropDef *pd = dw::propertyDef(o.kind, name);
        // A property the schema does not know for this kind of object is read as a number.
        const DwPropType type = pd ? pd->type : DwPropType::Number;
        // The schema's default first, so a written value that does not read falls back to it.
        if (pd && pd->def)
            store(info.look, s, type, QString::fromUtf8(pd->def));
        const dw::DwProps::Prop *p = o.props.find(name);
        if (!p)
            continue;
        const QString raw = o.props.get(p->key);
        store(info.look, s, type, defaultPart(raw));
        const int tab = raw.indexOf(QLatin1Char('\t'));
        // The whole text is kept, plain value included, because that is what lookOf hands to
        // propertyValue. For "0", a tab and an expression, the slot holds 0 and the expression
        // waits for a row; a tab with only blanks after it adds none.
        if (tab >= 0 && !raw.mid(tab + 1).trimmed().isEmpty())
            info.exprs.push_back({uint8_t(s), type, raw});
    }
}

// The result refers either to info.look or to scratch. The caller must keep scratch alive while
// using it, and another call with the same scratch may overwrite it.
const DwLook &DataWindow::lookOf(const ObjInfo &info, long row, DwLook &scratch)
{
    if (info.exprs.empty())
        return info.look;
    // Copying first means that an expression whose result does not read as a number leaves the
    // plain value in place.
    scratch = info.look;
    for (const LookExpr &e : info.exprs)
        store(scratch, e.slot, e.type, propertyValue(e.raw, row, info.band));
    return scratch;
}

const DataWindow::ObjInfo *DataWindow::infoOf(const DwObject &o) const
{
    if (!model())
        return nullptr;
    // The index comes from the object's address, so o must be an element of model()->objects
    // itself; a copy will not do.
    const qsizetype idx = &o - model()->objects.constData();
    if (idx < 0 || size_t(idx) >= infoOfModel_.size())
        return nullptr;
    return &objects_[infoOfModel_[size_t(idx)]];
}

// Returns the value for one row as text, numbers in decimal. An unknown object or a name without a
// slot gives an empty string; case is ignored in the property name.
QString DataWindow::lookValue(const QString &object, const QString &name, long row)
{
    const int k = model() ? model()->objectIndex(object) : -1;
    if (k < 0 || size_t(k) >= infoOfModel_.size())
        return QString();
    const ObjInfo &info = objects_[infoOfModel_[size_t(k)]];
    for (int s = 0; s < DwLook::SlotCount; ++s) {
        if (name.compare(QLatin1String(kSlotNames[s]), Qt::CaseInsensitive) != 0)
            continue;
        DwLook scratch;
        const DwLook &l = lookOf(info, row, scratch);
        if (s < DwLook::NumberCount)
            return QString::number(l.num[s]);
        return s == DwLook::Text ? l.text : s == DwLook::Format ? l.format : l.filename;
    }
    return QString();
}

} // namespace pb
