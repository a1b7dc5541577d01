#pragma once

#include <QList>
#include <QString>

namespace pb::dw
{

struct SyntaxAttr;

// One value of the source syntax: a bare word (`yes`, `char(30)`, `0`), a quoted
// text (kept unescaped: `~"` is `"`, `~t` a tab), a parenthesised list of values
// (`by=("a" "b")`, `arguments=(("x", string))`) or a parenthesised list of
// attributes (`column=(type=long name=id)`).
struct SyntaxValue {
    enum class Kind { Word, Quoted, List, Attrs };
    Kind kind = Kind::Word;
    QString text;
    QList<SyntaxValue> items;
    QList<SyntaxAttr> attrs;

    static SyntaxValue word(const QString &t) { return {Kind::Word, t, {}, {}}; }
    static SyntaxValue quoted(const QString &t) { return {Kind::Quoted, t, {}, {}}; }
    bool operator==(const SyntaxValue &o) const;
};

struct SyntaxAttr {
    QString key;
    SyntaxValue value;
    bool operator==(const SyntaxAttr &o) const { return key == o.key && value == o.value; }
};

// One clause: `kind(attr=value ...)`.
struct SyntaxClause {
    QString kind;
    QList<SyntaxAttr> attrs;
    bool operator==(const SyntaxClause &o) const { return kind == o.kind && attrs == o.attrs; }
};

struct SyntaxFile {
    QString release; // "12.5"; empty when the text has no release statement
    QList<SyntaxClause> clauses;
};

// Parses DataWindow source text. Lines starting with `$` (export headers) and
// `//` comments are skipped. Answers false with a message naming line and column.
bool parseSyntax(const QString &text, SyntaxFile *out, QString *error);
// Parses the attribute list of one clause body, as `create text(...)` carries it.
bool parseClause(const QString &text, int *pos, SyntaxClause *out, QString *error);

// Writes a value back in source form (quoted texts escaped with `~`).
QString writeValue(const SyntaxValue &v);
QString escapeQuoted(const QString &s);
// Undoes `~"`, `~~`, `~t`, `~r`, `~n`; other tilde pairs stay as written.
QString unescapeQuoted(const QString &s);

} // namespace pb::dw
