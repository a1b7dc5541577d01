#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/datawindow/DwSyntax.h"

namespace pb::dw
{

// An ordered attribute list whose keys match without regard to case. Values keep
// their syntax form, so lists (`by=(...)`) survive a round trip untouched.
class DwProps
{
public:
    struct Prop {
        QString key;
        SyntaxValue value;
    };

    const Prop *find(const QString &key) const;
    bool has(const QString &key) const { return find(key) != nullptr; }
    // The text of a scalar value; a list in its source form; `def` when absent.
    QString get(const QString &key, const QString &def = QString()) const;
    int getInt(const QString &key, int def = 0) const;
    // Sets a value, keeping the attribute's place when it exists.
    void set(const QString &key, const QString &value, bool quoted = true);
    void setValue(const QString &key, const SyntaxValue &value);
    bool remove(const QString &key);

    QList<Prop> items;

    static DwProps fromAttrs(const QList<SyntaxAttr> &attrs);
    QList<SyntaxAttr> toAttrs() const;
    bool operator==(const DwProps &o) const;
};

// Storage kind of a table column's items.
enum class ColKind { String, Number, Date, DateTime, Time };

struct CodeEntry {
    QString display;
    QString data;
    bool operator==(const CodeEntry &o) const { return display == o.display && data == o.data; }
};

// One column of the result set (`table(column=(...))`).
struct DwColumn {
    QString name;     // lower case as written
    QString typeText; // "char(30)", "long", "decimal(2)", ...
    ColKind kind = ColKind::String;
    int size = 0;  // the number in parentheses, 0 without one
    bool decimal = false; // "decimal(n)": its items are read as exact decimals
    DwProps props; // every attribute as written (type, name, dbname, key, update, values, ...)

    QString dbname() const { return props.get(QStringLiteral("dbname")); }
    bool isKey() const;
    bool isUpdatable() const;
    bool isIdentity() const;
    QList<CodeEntry> codeTable() const;

    // Kind from a type text ("char(10)" -> String, "real" -> Number, ...).
    static ColKind kindOf(const QString &typeText, int *size = nullptr);
    static bool isDecimalType(const QString &typeText);
};

struct DwArgument {
    QString name;
    QString type;
    bool operator==(const DwArgument &o) const { return name == o.name && type == o.type; }
};

struct DwBand {
    QString name; // header, detail, summary, footer, foreground, background
    DwProps props;
    bool operator==(const DwBand &o) const { return name == o.name && props == o.props; }
};

struct DwGroup {
    int level = 1;
    QStringList by; // column names, lower case
    DwProps props;  // header.height, trailer.height, newpage, ...
    bool operator==(const DwGroup &o) const { return level == o.level && by == o.by && props == o.props; }
};

// The kinds of visual objects, in the order of their clause names.
enum class DwObjectKind : uint8_t {
    Column,
    Compute,
    Text,
    Line,
    Rectangle,
    RoundRectangle,
    Ellipse,
    Report,
    Graph,
    Bitmap,
    Button,
    GroupBox,
    Ole,
    TableBlob,
    InkPicture,
    Animation,
    Other // a clause that names no visual object
};

// The kind of a clause name ("rectangle" -> Rectangle), matched without regard to case.
DwObjectKind objectKindOf(const QString &clause);

// How a property's value reads.
enum class DwPropType : uint8_t {
    Text,   // as written
    Number, // a whole number: PBU, codes, sizes
    Color,  // red + 256 green + 65536 blue, or a system colour code
    Flag,   // yes/no, also written 1/0
};

// One property of an object kind: its name (lower case), its type and the
// value it has when the source does not write it. A null default means the
// property has no value then (Describe answers "?").
struct DwPropDef {
    const char *name;
    DwPropType type;
    const char *def;
};

// The property schema of each object kind: what Describe answers, Modify
// checks, the drawing resolves and the export reads for properties an object
// does not write. Null when the kind has no such property in the schema.
const DwPropDef *propertyDef(DwObjectKind kind, const QString &name);
// Every property of a kind's schema, in table order.
const QList<const DwPropDef *> &propertySchema(DwObjectKind kind);
// Reads a Number, Color or Flag value (a flag's yes/no as 1/0); false when it does not read.
bool readPropertyNumber(DwPropType type, const QString &text, qint64 *out);

// One visual object (column, compute, text, line, rectangle, report, graph, ...).
struct DwObject {
    QString type; // lower case clause name, as written back
    DwObjectKind kind = DwObjectKind::Other;
    DwProps props;

    QString name() const { return props.get(QStringLiteral("name")); }
    QString band() const { return props.get(QStringLiteral("band"), QStringLiteral("detail")); }
    bool operator==(const DwObject &o) const { return type == o.type && props == o.props; }
};

// A DataWindow object as its source syntax describes it.
class DwModel
{
public:
    QString release;
    DwProps dw;          // datawindow(...)
    QList<DwBand> bands; // in source order
    QList<DwColumn> columns;
    QList<DwArgument> arguments;
    DwProps table;         // table(...) apart from columns and arguments
    QList<DwGroup> groups; // by level
    QList<DwObject> objects;
    QList<SyntaxClause> extra; // clauses kept as written (htmltable, export.xml, ...)

    static bool fromSyntax(const QString &text, DwModel *out, QString *error);
    // Source text with CRLF line ends, one clause per line.
    QString toSyntax() const;

    // 0-based index of a column by name, -1 when none.
    int columnIndex(const QString &name) const;
    DwObject *object(const QString &name);
    const DwObject *object(const QString &name) const;
    int objectIndex(const QString &name) const;
    // Call after creating, destroying or renaming an object: the look-up by name is built again.
    void objectsChanged() const { objectIndexBuilt_ = false; }
    DwBand *band(const QString &name);
    const DwBand *band(const QString &name) const;
    const DwGroup *group(int level) const;
    DwGroup *group(int level);

    // Band names in Describe order: header, header.N..., detail, trailer.N..., summary, footer.
    QStringList bandNames() const;

    // Builds a column or other object from a `create` clause.
    static bool objectFromClause(const SyntaxClause &c, DwObject *out);

    bool operator==(const DwModel &o) const;

    // Call after changing `columns` by hand.
    void rebuildIndex();

private:
    QHash<QString, int> columnIndex_;
    // Objects by lower-case name (the first of equal names), built on the first look-up.
    mutable QHash<QString, int> objectIndex_;
    mutable qsizetype objectIndexCount_ = 0;
    mutable bool objectIndexBuilt_ = false;
};

} // namespace pb::dw
