/*
 * Turns DataWindow source text into a DwModel and writes a model back out as text. The loader
 * sorts parsed clauses into typed lists, and attributes stay in ordered DwProps lists that match
 * keys without regard to case. Fields such as a column's kind and size are worked out from those
 * attributes once, at load, while the writer and the comparison go back to the attributes
 * themselves. Look-ups by name go through two hash indexes: the one for columns is rebuilt on
 * request, the one for objects on the first look-up after a change it can notice.
 */
#include "platform/datawindow/DwModel.h"

#include <QRegularExpression>

#include <algorithm>

namespace pb::dw
{

namespace
{
// Word and Quoted values carry their content in `text`; other kinds have to go through writeValue
// to become a string.
bool isScalar(const SyntaxValue &v)
{
    return v.kind == SyntaxValue::Kind::Word || v.kind == SyntaxValue::Kind::Quoted;
}

// An absent attribute arrives here as a null string and so reads as no. The "1" must match
// exactly, without surrounding spaces.
bool yes(const QString &s)
{
    return s.compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0 || s == QStringLiteral("1");
}

// Attributes written bare (not quoted) by the emitter.
bool bareKey(const QString &k)
{
    // Whole keys are compared, so header.height is written bare while a longer key such as
    // header.height.autosize is quoted.
    static const QStringList keys = {QStringLiteral("name"),
                                     QStringLiteral("band"),
                                     QStringLiteral("id"),
                                     QStringLiteral("type"),
                                     QStringLiteral("key"),
                                     QStringLiteral("update"),
                                     QStringLiteral("updatewhereclause"),
                                     QStringLiteral("identity"),
                                     QStringLiteral("level"),
                                     QStringLiteral("units"),
                                     QStringLiteral("processing"),
                                     QStringLiteral("updatewhere"),
                                     QStringLiteral("updatekeyinplace"),
                                     QStringLiteral("tabsequence"),
                                     QStringLiteral("newpage"),
                                     QStringLiteral("header.height"),
                                     QStringLiteral("trailer.height"),
                                     QStringLiteral("row_in_detail")};
    for (const auto &b : keys)
        if (k.compare(b, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

// ---- DwProps ----

const DwProps::Prop *DwProps::find(const QString &key) const
{
    // Case is folded character by character, so only keys of the same length
    // can match: the length is compared first, as most keys differ in it.
    for (const auto &p : items)
        if (p.key.size() == key.size() && p.key.compare(key, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// The default stands in for a missing key alone. An attribute that is present but empty returns
// its empty text.
QString DwProps::get(const QString &key, const QString &def) const
{
    const Prop *p = find(key);
    if (!p)
        return def;
    return isScalar(p->value) ? p->value.text : writeValue(p->value);
}

// A missing key, an empty text and a text that is not a whole int all end in `def`: "12.5" fails
// to convert, " 12 " gives 12 after trimming.
int DwProps::getInt(const QString &key, int def) const
{
    bool ok = false;
    int v = get(key).trimmed().toInt(&ok);
    return ok ? v : def;
}

void DwProps::set(const QString &key, const QString &value, bool quoted)
{
    setValue(key, quoted ? SyntaxValue::quoted(value) : SyntaxValue::word(value));
}

// On a match just the value is replaced, so the attribute keeps its position and the spelling of
// its key. A new key goes to the end. This keeps keys unique as long as attributes are added
// through here.
void DwProps::setValue(const QString &key, const SyntaxValue &value)
{
    for (auto &p : items) {
        if (p.key.compare(key, Qt::CaseInsensitive) == 0) {
            p.value = value;
            return;
        }
    }
    items.append({key, value});
}

// Stopping at the first match is enough because setValue does not add a key twice. Later
// attributes move up, so a pointer obtained from find must not be used after this.
bool DwProps::remove(const QString &key)
{
    for (int k = 0; k < items.size(); ++k) {
        if (items[k].key.compare(key, Qt::CaseInsensitive) == 0) {
            items.removeAt(k);
            return true;
        }
    }
    return false;
}

// A key that is repeated keeps its first position and takes its last value: a=1 b=2 a=3 becomes
// a=3 b=2.
DwProps DwProps::fromAttrs(const QList<SyntaxAttr> &attrs)
{
    DwProps p;
    for (const auto &a : attrs)
        p.setValue(a.key, a.value);
    return p;
}

// Whether a scalar is quoted is decided anew from its key and text, not from how it was stored. A
// bare key still gets quotes when its text is empty or has a space, since an unquoted value could
// not show where it ends: name=emp_id, but name="emp id". Lists pass through unchanged.
QList<SyntaxAttr> DwProps::toAttrs() const
{
    QList<SyntaxAttr> r;
    for (const auto &p : items) {
        SyntaxValue v = p.value;
        if (isScalar(v))
            v.kind = bareKey(p.key) && !v.text.isEmpty() && !v.text.contains(QLatin1Char(' '))
                         ? SyntaxValue::Kind::Word
                         : SyntaxValue::Kind::Quoted;
        r.append({p.key, v});
    }
    return r;
}

// Order counts: the same attributes in a different sequence compare unequal. Keys may differ in
// case.
bool DwProps::operator==(const DwProps &o) const
{
    if (items.size() != o.items.size())
        return false;
    for (int k = 0; k < items.size(); ++k)
        if (items[k].key.compare(o.items[k].key, Qt::CaseInsensitive) != 0 ||
            !(items[k].value == o.items[k].value))
            return false;
    return true;
}

// ---- DwColumn ----

bool DwColumn::isKey() const
{
    return yes(props.get(QStringLiteral("key")));
}
bool DwColumn::isUpdatable() const
{
    return yes(props.get(QStringLiteral("update")));
}
bool DwColumn::isIdentity() const
{
    return yes(props.get(QStringLiteral("identity")));
}

QList<CodeEntry> DwColumn::codeTable() const
{
    // values="display<TAB>data/display<TAB>data/"
    QList<CodeEntry> r;
    QString v = props.get(QStringLiteral("values"));
    if (v.isEmpty())
        return r;
    // "Active<TAB>A/Closed<TAB>C/" gives (Active, A) and (Closed, C); the slash at the end leaves
    // an empty part, which is skipped. A part without a tab serves as both display and data.
    for (const QString &part : v.split(QLatin1Char('/'))) {
        if (part.isEmpty())
            continue;
        int tab = part.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            r.append({part, part});
        else
            r.append({part.left(tab), part.mid(tab + 1)});
    }
    return r;
}

// `size` may be null. When given, it is set to 0 first, so a type without parentheses, or with
// something other than a number in them, reports 0.
ColKind DwColumn::kindOf(const QString &typeText, int *size)
{
    QString t = typeText.trimmed().toLower();
    int p = t.indexOf(QLatin1Char('('));
    if (size)
        *size = 0;
    if (p >= 0) {
        if (size) {
            // The number ends at a comma or closing parenthesis, so "decimal(10,2)" gives 10. With
            // neither present the rest of the text is taken, and "char(30" still gives 30.
            int e = t.indexOf(QRegularExpression(QStringLiteral("[,)]")), p);
            *size = t.mid(p + 1, e < 0 ? -1 : e - p - 1).trimmed().toInt();
        }
        t = t.left(p).trimmed();
    }
    if (t == QLatin1String("char") || t == QLatin1String("string") || t == QLatin1String("varchar"))
        return ColKind::String;
    if (t == QLatin1String("datetime") || t == QLatin1String("timestamp"))
        return ColKind::DateTime;
    if (t == QLatin1String("date"))
        return ColKind::Date;
    if (t == QLatin1String("time"))
        return ColKind::Time;
    if (t == QLatin1String("long") || t == QLatin1String("ulong") || t == QLatin1String("int") ||
        t == QLatin1String("integer") || t == QLatin1String("real") || t == QLatin1String("number") ||
        t == QLatin1String("decimal") || t == QLatin1String("double") || t == QLatin1String("uint"))
        return ColKind::Number;
    // A type name not listed above is stored as text instead of being refused.
    return ColKind::String;
}

bool DwColumn::isDecimalType(const QString &typeText)
{
    const QString t = typeText.trimmed();
    // The character after the word is checked so that "decimal" and "decimal(2)" match but a
    // longer word starting the same way does not. at(7) stays in range because a text of exactly 7
    // characters is accepted before it is read.
    return t.startsWith(QLatin1String("decimal"), Qt::CaseInsensitive) &&
           (t.size() == 7 || t.at(7) == QLatin1Char('(') || t.at(7).isSpace());
}

// ---- DwModel ----

static bool columnFromAttrs(const QList<SyntaxAttr> &attrs, DwColumn *c)
{
    // The other fields are copies worked out from `props` at this moment; a later change to
    // `props` does not update them. The default type char(255) goes into typeText but not into
    // `props`, so toSyntax does not write it.
    c->props = DwProps::fromAttrs(attrs);
    c->name = c->props.get(QStringLiteral("name")).toLower();
    c->typeText = c->props.get(QStringLiteral("type"), QStringLiteral("char(255)"));
    c->kind = DwColumn::kindOf(c->typeText, &c->size);
    c->decimal = DwColumn::isDecimalType(c->typeText);
    return !c->name.isEmpty();
}

bool DwModel::objectFromClause(const SyntaxClause &c, DwObject *out)
{
    // An unknown clause name is accepted too and gets kind Other, so a caller that wants visual
    // objects has to test the kind, as fromSyntax does beforehand.
    out->type = c.kind.toLower();
    out->kind = objectKindOf(out->type);
    out->props = DwProps::fromAttrs(c.attrs);
    return true;
}

bool DwModel::fromSyntax(const QString &text, DwModel *out, QString *error)
{
    SyntaxFile f;
    if (!parseSyntax(text, &f, error))
        return false;
    // The model is built in a local and moved to `out` at the end, so a failed load leaves the
    // caller's model as it was.
    DwModel m;
    m.release = f.release;
    bool sawDw = false;
    for (const SyntaxClause &c : f.clauses) {
        QString k = c.kind.toLower();
        if (k == QLatin1String("datawindow")) {
            m.dw = DwProps::fromAttrs(c.attrs);
            sawDw = true;
        } else if (k == QLatin1String("header") || k == QLatin1String("detail") ||
                   k == QLatin1String("summary") || k == QLatin1String("footer") ||
                   k == QLatin1String("foreground") || k == QLatin1String("background")) {
            m.bands.append({k, DwProps::fromAttrs(c.attrs)});
        } else if (k == QLatin1String("table")) {
            // Columns and arguments are taken out into their own lists; what remains becomes
            // `table`. A column attribute whose value is not an attribute list stays among the
            // rest.
            QList<SyntaxAttr> rest;
            for (const SyntaxAttr &a : c.attrs) {
                if (a.key.compare(QStringLiteral("column"), Qt::CaseInsensitive) == 0 &&
                    a.value.kind == SyntaxValue::Kind::Attrs) {
                    DwColumn col;
                    if (!columnFromAttrs(a.value.attrs, &col)) {
                        if (error)
                            *error = QStringLiteral("table column without a name");
                        return false;
                    }
                    m.columns.append(col);
                } else if (a.key.compare(QStringLiteral("arguments"), Qt::CaseInsensitive) == 0) {
                    for (const SyntaxValue &arg : a.value.items) {
                        // value() yields a default item when the index is past the end, so an
                        // argument written without a type is kept rather than read out of range.
                        if (arg.kind == SyntaxValue::Kind::List && !arg.items.isEmpty())
                            m.arguments.append({arg.items.value(0).text, arg.items.value(1).text});
                    }
                } else {
                    rest.append(a);
                }
            }
            m.table = DwProps::fromAttrs(rest);
        } else if (k == QLatin1String("group")) {
            DwGroup g;
            QList<SyntaxAttr> rest;
            for (const SyntaxAttr &a : c.attrs) {
                if (a.key.compare(QStringLiteral("level"), Qt::CaseInsensitive) == 0) {
                    g.level = a.value.text.toInt();
                } else if (a.key.compare(QStringLiteral("by"), Qt::CaseInsensitive) == 0) {
                    // Both by=(...) and a single by value are accepted, and the names are lowered
                    // to match the column names.
                    if (a.value.kind == SyntaxValue::Kind::List) {
                        for (const auto &it : a.value.items)
                            g.by << it.text.toLower();
                    } else {
                        g.by << a.value.text.toLower();
                    }
                } else {
                    rest.append(a);
                }
            }
            g.props = DwProps::fromAttrs(rest);
            m.groups.append(g);
        } else if (objectKindOf(k) != DwObjectKind::Other) {
            DwObject o;
            objectFromClause(c, &o);
            m.objects.append(o);
        } else {
            // Unrecognised clauses are kept whole, so toSyntax can write them back after the
            // objects.
            m.extra.append(c);
        }
    }
    // This refuses a text without any clause. One that has clauses but no datawindow clause still
    // loads, with `dw` empty.
    if (!sawDw && f.clauses.isEmpty()) {
        if (error)
            *error = QStringLiteral("Line 1  Column 1: empty DataWindow syntax");
        return false;
    }
    // Groups may come in any order in the source; bandNames and toSyntax walk this list and rely
    // on ascending levels.
    std::sort(m.groups.begin(), m.groups.end(),
              [](const DwGroup &a, const DwGroup &b) { return a.level < b.level; });
    m.rebuildIndex();
    *out = std::move(m);
    return true;
}

// Each attribute is followed by a space, the last one too: text(name=t_1 band=detail ).
static QString clauseLine(const QString &kind, const QList<SyntaxAttr> &attrs)
{
    QString r = kind + QLatin1Char('(');
    for (const auto &a : attrs)
        r += a.key + QLatin1Char('=') + writeValue(a.value) + QLatin1Char(' ');
    return r + QLatin1Char(')');
}

// Clauses come out in a fixed order by type, so text loaded and written again may have them
// rearranged. Columns and objects are written from their `props`: an edit to DwColumn's name or
// typeText alone does not reach the text.
QString DwModel::toSyntax() const
{
    static const QString crlf = QStringLiteral("\r\n");
    QString s;
    s.reserve(4096);
    s += QStringLiteral("release ") + (release.isEmpty() ? QStringLiteral("12.5") : release) +
         QLatin1Char(';') + crlf;
    s += clauseLine(QStringLiteral("datawindow"), dw.toAttrs()) + crlf;
    for (const DwBand &b : bands)
        s += clauseLine(b.name, b.props.toAttrs()) + crlf;
    // table
    s += QStringLiteral("table(");
    for (int k = 0; k < columns.size(); ++k) {
        if (k > 0)
            s += crlf + QLatin1Char(' ');
        s += QStringLiteral("column=(");
        for (const auto &a : columns[k].props.toAttrs())
            s += a.key + QLatin1Char('=') + writeValue(a.value) + QLatin1Char(' ');
        s += QStringLiteral(") ");
    }
    for (const auto &a : table.toAttrs())
        s += crlf + QLatin1Char(' ') + a.key + QLatin1Char('=') + writeValue(a.value) + QLatin1Char(' ');
    if (!arguments.isEmpty()) {
        s += crlf + QStringLiteral(" arguments=(");
        QStringList args;
        // Both values go into a single arg call, which substitutes in one pass, so a "%2" inside
        // an argument's name is not mistaken for a placeholder.
        for (const auto &a : arguments)
            args << QStringLiteral("(\"%1\", %2)").arg(escapeQuoted(a.name), a.type);
        s += args.join(QStringLiteral(",")) + QStringLiteral(") ");
    }
    s += QLatin1Char(')') + crlf;
    for (const DwGroup &g : groups) {
        QString by;
        for (const QString &b : g.by)
            by += QLatin1Char('"') + escapeQuoted(b) + QStringLiteral("\" ");
        s += QStringLiteral("group(level=%1 ").arg(g.level);
        QList<SyntaxAttr> attrs = g.props.toAttrs();
        // header.height and trailer.height first, then by=, then the rest
        QString rest;
        for (const auto &a : attrs) {
            QString piece = a.key + QLatin1Char('=') + writeValue(a.value) + QLatin1Char(' ');
            // The prefix test also brings forward longer keys that begin this way. A level 1 group
            // comes out as group(level=1 header.height=80 by=("dept_id" ) newpage=yes ).
            if (a.key.startsWith(QStringLiteral("header.height"), Qt::CaseInsensitive) ||
                a.key.startsWith(QStringLiteral("trailer.height"), Qt::CaseInsensitive))
                s += piece;
            else
                rest += piece;
        }
        s += QStringLiteral("by=(") + by + QStringLiteral(") ") + rest + QLatin1Char(')') + crlf;
    }
    for (const DwObject &o : objects)
        s += clauseLine(o.type, o.props.toAttrs()) + crlf;
    for (const SyntaxClause &c : extra)
        s += clauseLine(c.kind, c.attrs) + crlf;
    return s;
}

// The index stores positions, so it goes stale after a column is inserted, removed, moved or
// renamed. Among columns of equal name the last one wins, because insert replaces.
void DwModel::rebuildIndex()
{
    columnIndex_.clear();
    for (int k = 0; k < columns.size(); ++k)
        columnIndex_.insert(columns[k].name.toLower(), k);
}

int DwModel::columnIndex(const QString &name) const
{
    // Index keys are lower case, so a name already in lower case is found here without making a
    // lowered copy.
    auto it = columnIndex_.constFind(name);
    if (it != columnIndex_.constEnd())
        return it.value();
    it = columnIndex_.constFind(name.toLower());
    return it != columnIndex_.constEnd() ? it.value() : -1;
}

// Although const, this rewrites the mutable index, so two threads must not call it on the same
// model at once.
int DwModel::objectIndex(const QString &name) const
{
    // Every description of an object's property looks it up by name, per row in
    // an export: a scan over the objects (each name itself read from the object's
    // properties) would cost that much every time.
    if (!objectIndexBuilt_ || objectIndexCount_ != objects.size()) {
        objectIndex_.clear();
        objectIndex_.reserve(objects.size());
        for (int k = 0; k < objects.size(); ++k) {
            const QString key = objects[k].name().toLower();
            // The first of equal names is kept, which agrees with the scan at the end of this
            // method.
            if (!objectIndex_.contains(key))
                objectIndex_.insert(key, k);
        }
        objectIndexCount_ = objects.size();
        objectIndexBuilt_ = true;
    }
    const auto it = objectIndex_.constFind(name.toLower());
    // A miss is not checked against the objects. That is why objectsChanged() has to follow a
    // rename: the count stays the same, so nothing else tells the index about the new name.
    if (it == objectIndex_.constEnd())
        return -1;
    const int k = it.value();
    // A hit is checked against the object's present name, since a rename or a swap leaves the
    // count unchanged and the stored position wrong.
    if (k < objects.size() && objects[k].name().compare(name, Qt::CaseInsensitive) == 0)
        return k;
    // An object renamed without notice: look again the long way.
    objectIndexBuilt_ = false;
    // The scan answers this call; the cleared flag makes the next look-up build the index again.
    for (int j = 0; j < objects.size(); ++j)
        if (objects[j].name().compare(name, Qt::CaseInsensitive) == 0)
            return j;
    return -1;
}

DwObject *DwModel::object(const QString &name)
{
    int k = objectIndex(name);
    // The pointer leads into the `objects` list, so adding or removing objects can invalidate it.
    return k < 0 ? nullptr : &objects[k];
}

const DwObject *DwModel::object(const QString &name) const
{
    int k = objectIndex(name);
    return k < 0 ? nullptr : &objects[k];
}

DwBand *DwModel::band(const QString &name)
{
    for (auto &b : bands)
        if (b.name.size() == name.size() && b.name.compare(name, Qt::CaseInsensitive) == 0)
            return &b;
    return nullptr;
}

const DwBand *DwModel::band(const QString &name) const
{
    // The cast shares one search between both versions; the result is handed back as const.
    return const_cast<DwModel *>(this)->band(name);
}

const DwGroup *DwModel::group(int level) const
{
    // Levels are matched by value, not by position in the list, so gaps in the numbering do no
    // harm.
    for (const auto &g : groups)
        if (g.level == level)
            return &g;
    return nullptr;
}

DwGroup *DwModel::group(int level)
{
    for (auto &g : groups)
        if (g.level == level)
            return &g;
    return nullptr;
}

QStringList DwModel::bandNames() const
{
    QStringList r;
    if (band(QStringLiteral("header")))
        r << QStringLiteral("header");
    for (const auto &g : groups)
        r << QStringLiteral("header.%1").arg(g.level);
    if (band(QStringLiteral("detail")))
        r << QStringLiteral("detail");
    // Trailers run from the innermost group outwards, mirroring the headers. Levels 1 and 2 give
    // header, header.1, header.2, detail, trailer.2, trailer.1, summary, footer. Each group
    // contributes both of its bands whatever their heights, while the other bands must exist in
    // the model.
    for (int k = groups.size() - 1; k >= 0; --k)
        r << QStringLiteral("trailer.%1").arg(groups[k].level);
    if (band(QStringLiteral("summary")))
        r << QStringLiteral("summary");
    if (band(QStringLiteral("footer")))
        r << QStringLiteral("footer");
    return r;
}

bool DwModel::operator==(const DwModel &o) const
{
    // Columns are compared by their attributes, from which the loader works out their other
    // fields. `release` takes no part, so models that differ just in that are equal.
    auto sameColumns = [&]() {
        if (columns.size() != o.columns.size())
            return false;
        for (int k = 0; k < columns.size(); ++k)
            if (!(columns[k].props == o.columns[k].props))
                return false;
        return true;
    };
    return dw == o.dw && bands == o.bands && sameColumns() && arguments == o.arguments && table == o.table &&
           groups == o.groups && objects == o.objects && extra == o.extra;
}

} // namespace pb::dw
