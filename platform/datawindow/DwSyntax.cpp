/*
 * Turns DataWindow source text into clauses of attributes and nested values, and writes single
 * values back as text. Reading is recursive descent over one cursor: a clause reads its
 * attributes, each attribute reads a value, and a parenthesised value reads further values or
 * attributes. Each reading step starts where the one before left the cursor, so who consumes a
 * closing parenthesis is part of the contract between the methods. A failing step records a
 * message and answers false, which its callers pass straight up. Escaping and unescaping mirror
 * each other, so that quoted text survives being written and read again.
 */
#include "platform/datawindow/DwSyntax.h"

namespace pb::dw
{

bool SyntaxValue::operator==(const SyntaxValue &o) const
{
    // A word and a quoted text with the same content mean the same to the engine.
    bool scalarA = kind == Kind::Word || kind == Kind::Quoted;
    bool scalarB = o.kind == Kind::Word || o.kind == Kind::Quoted;
    if (scalarA && scalarB)
        return text == o.text;
    // Reached when at least one side is a List or Attrs. The kinds must then agree, so an empty
    // list differs from an empty word, and the order of items and attributes counts.
    return kind == o.kind && text == o.text && items == o.items && attrs == o.attrs;
}

namespace
{

class Parser
{
public:
    Parser(const QString &t, int pos) : s(t), i(pos) {}

    // Held by reference: the text must outlive the parser.
    const QString &s;
    int i;
    QString err;

    bool atEnd() const { return i >= s.size(); }
    // Past the end this answers a null QChar, which matches none of the characters the callers
    // compare with, so looking ahead needs no bounds check of its own.
    QChar peek(int ahead = 0) const { return i + ahead < s.size() ? s.at(i + ahead) : QChar(); }

    void skipSpace()
    {
        while (i < s.size()) {
            QChar c = s.at(i);
            if (c.isSpace()) {
                ++i;
            } else if (c == '/' && peek(1) == '/') {
                // Stops at the newline itself, which the next round of the outer loop takes as
                // space.
                while (i < s.size() && s.at(i) != '\n')
                    ++i;
            } else if (c == '/' && peek(1) == '*') {
                int e = s.indexOf(QStringLiteral("*/"), i + 2);
                // A block comment without its end swallows the rest of the text; the caller then
                // finds itself at the end.
                i = e < 0 ? s.size() : e + 2;
            } else {
                break;
            }
        }
    }

    bool fail(const QString &what)
    {
        if (err.isEmpty()) {
            int line = 1, col = 1;
            for (int k = 0; k < i && k < s.size(); ++k) {
                if (s.at(k) == '\n') {
                    ++line;
                    col = 1;
                } else {
                    ++col;
                }
            }
            err = QStringLiteral("Line %1  Column %2: %3").arg(line).arg(col).arg(what);
        }
        return false;
    }

    static bool isKeyChar(QChar c)
    {
        return c.isLetterOrNumber() || c == '_' || c == '.' || c == '#' || c == '$' || c == '-';
    }

    // Answers an empty string, with the cursor unmoved, when no key character stands here; callers
    // take that as a syntax error. A key may begin with a digit here, unlike in attrAhead.
    QString readKey()
    {
        int st = i;
        while (i < s.size() && isKeyChar(s.at(i)))
            ++i;
        return s.mid(st, i - st);
    }

    // True when an attribute (`key =`) starts here.
    bool attrAhead() const
    {
        // Looks ahead on a copy of the cursor, since the answer only decides how readValue goes on
        // from the same place.
        int k = i;
        if (k >= s.size() || !(s.at(k).isLetter() || s.at(k) == '_'))
            return false;
        while (k < s.size() && isKeyChar(s.at(k)))
            ++k;
        while (k < s.size() && s.at(k).isSpace())
            ++k;
        return k < s.size() && s.at(k) == '=';
    }

    // Expects the cursor on the opening quote and leaves it after the closing one. An unterminated
    // text is reported at the end of the source, where the cursor has run to.
    bool readQuoted(QString *out)
    {
        QChar q = s.at(i);
        int st = ++i;
        while (i < s.size()) {
            QChar c = s.at(i);
            // Steps over a tilde together with what follows, so `~"` does not end the text, while
            // in `~~"` the pair is the two tildes and the quote does end it.
            if (c == '~' && i + 1 < s.size()) {
                i += 2;
                continue;
            }
            if (c == q) {
                QString raw = s.mid(st, i - st);
                ++i;
                if (q == '"') {
                    *out = unescapeQuoted(raw);
                } else {
                    // A single-quoted text (Modify) also takes ~' for a quote.
                    QString r = unescapeQuoted(raw);
                    r.replace(QStringLiteral("~'"), QStringLiteral("'"));
                    *out = r;
                }
                return true;
            }
            ++i;
        }
        return fail(QStringLiteral("unterminated string"));
    }

    // Chooses the form by the first character and calls itself for nested lists. List items and
    // attributes are appended, so `out` should come in fresh, as both callers here pass it.
    bool readValue(SyntaxValue *out)
    {
        skipSpace();
        if (atEnd())
            return fail(QStringLiteral("value expected"));
        QChar c = s.at(i);
        if (c == '"' || c == '\'') {
            out->kind = SyntaxValue::Kind::Quoted;
            return readQuoted(&out->text);
        }
        if (c == '(') {
            ++i;
            skipSpace();
            // `(type=long` begins attributes and `("a" "b")` a list; empty parentheses come out as
            // a List without items.
            if (attrAhead()) {
                out->kind = SyntaxValue::Kind::Attrs;
                if (!readAttrs(&out->attrs))
                    return false;
            } else {
                out->kind = SyntaxValue::Kind::List;
                for (;;) {
                    skipSpace();
                    if (atEnd())
                        return fail(QStringLiteral("')' expected"));
                    if (s.at(i) == ')')
                        break;
                    // Commas only separate, as spaces do: `("a", "b")` and `("a" "b")` give the
                    // same two items.
                    if (s.at(i) == ',') {
                        ++i;
                        continue;
                    }
                    SyntaxValue item;
                    if (!readValue(&item))
                        return false;
                    out->items.append(item);
                }
            }
            // Both branches stop on the closing parenthesis without taking it, so it is checked
            // and consumed once here.
            skipSpace();
            if (atEnd() || s.at(i) != ')')
                return fail(QStringLiteral("')' expected"));
            ++i;
            return true;
        }
        // A bare word; parentheses inside it (char(30), decimal(2)) belong to it.
        int st = i;
        // Depth tells the word's own parentheses from the enclosing one. In `decimal(2))` the
        // first `)` brings depth back to 0 and stays in the word; the second meets depth 0 and is
        // left for the caller. Inside parentheses spaces and commas belong to the word too, so
        // `decimal(10, 2)` is one word.
        int depth = 0;
        while (i < s.size()) {
            QChar d = s.at(i);
            if (d == '(') {
                ++depth;
            } else if (d == ')') {
                if (depth == 0)
                    break;
                --depth;
            } else if (depth == 0 && (d.isSpace() || d == ',')) {
                break;
            } else if (depth == 0 && d == '"') {
                break;
            }
            ++i;
        }
        // Nothing was read because a `,` or `)` stands where the value should, as in `name=)`.
        if (i == st)
            return fail(QStringLiteral("value expected"));
        out->kind = SyntaxValue::Kind::Word;
        out->text = s.mid(st, i - st);
        return true;
    }

    // Attributes up to (not including) the closing parenthesis.
    bool readAttrs(QList<SyntaxAttr> *out)
    {
        for (;;) {
            skipSpace();
            if (atEnd())
                return fail(QStringLiteral("')' expected"));
            if (s.at(i) == ')')
                return true;
            if (s.at(i) == ',') { // tolerated between attributes
                ++i;
                continue;
            }
            SyntaxAttr a;
            a.key = readKey();
            if (a.key.isEmpty())
                return fail(QStringLiteral("attribute name expected"));
            skipSpace();
            if (atEnd() || s.at(i) != '=')
                return fail(QStringLiteral("'=' expected after %1").arg(a.key));
            ++i;
            if (!readValue(&a.value))
                return false;
            // Source order and repeated keys are kept; attributes read before a later failure stay
            // in the list.
            out->append(a);
        }
    }

    bool readClause(SyntaxClause *out)
    {
        skipSpace();
        out->kind = readKey();
        if (out->kind.isEmpty())
            return fail(QStringLiteral("clause expected"));
        skipSpace();
        if (atEnd() || s.at(i) != '(')
            return fail(QStringLiteral("'(' expected after %1").arg(out->kind));
        ++i;
        if (!readAttrs(&out->attrs))
            return false;
        // readAttrs answers true only while standing on `)`, so no check is needed before stepping
        // over it.
        ++i; // ')'
        return true;
    }
};

} // namespace

// Works left to right and takes each pair whole, so `~~t` becomes `~t` and not a tilde and a tab.
// The `continue` statements go on with the loop, past the append below the switch.
QString unescapeQuoted(const QString &s)
{
    if (!s.contains('~'))
        return s;
    QString r;
    r.reserve(s.size());
    for (int k = 0; k < s.size(); ++k) {
        QChar c = s.at(k);
        if (c == '~' && k + 1 < s.size()) {
            QChar n = s.at(k + 1);
            switch (n.unicode()) {
            case '"':
                r += '"';
                ++k;
                continue;
            case '~':
                r += '~';
                ++k;
                continue;
            case 't':
            case 'T':
                r += '\t';
                ++k;
                continue;
            case 'r':
            case 'R':
                r += '\r';
                ++k;
                continue;
            case 'n':
            case 'N':
                r += '\n';
                ++k;
                continue;
            default:
                // Leaves only the switch: the tilde is appended as it is, and the character after
                // it is read in its own round.
                break;
            }
        }
        r += c;
    }
    return r;
}

QString escapeQuoted(const QString &s)
{
    QString r;
    r.reserve(s.size() + 8);
    for (QChar c : s) {
        switch (c.unicode()) {
        // The tilde must be doubled, or a text holding `~t` literally would come back as a tab.
        case '~':
            r += QStringLiteral("~~");
            break;
        case '"':
            r += QStringLiteral("~\"");
            break;
        case '\t':
            r += QStringLiteral("~t");
            break;
        case '\r':
            r += QStringLiteral("~r");
            break;
        case '\n':
            r += QStringLiteral("~n");
            break;
        default:
            r += c;
        }
    }
    return r;
}

// Quoted text is written in double quotes even if it was read from single ones.
QString writeValue(const SyntaxValue &v)
{
    switch (v.kind) {
    case SyntaxValue::Kind::Word:
        return v.text;
    case SyntaxValue::Kind::Quoted:
        return QLatin1Char('"') + escapeQuoted(v.text) + QLatin1Char('"');
    case SyntaxValue::Kind::List: {
        QStringList parts;
        for (const auto &it : v.items)
            parts << writeValue(it);
        return QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    case SyntaxValue::Kind::Attrs: {
        QString r = QStringLiteral("(");
        // Each attribute leaves a space behind it, as in `(type=long name=id )`, which skipSpace
        // passes over when this is read again.
        for (const auto &a : v.attrs)
            r += a.key + QLatin1Char('=') + writeValue(a.value) + QLatin1Char(' ');
        return r + QLatin1Char(')');
    }
    }
    return QString();
}

// `pos` is both input and output: it comes back just after the closing parenthesis, or on failure
// where reading stopped. `error` may be null and is written only on failure.
bool parseClause(const QString &text, int *pos, SyntaxClause *out, QString *error)
{
    Parser p(text, *pos);
    bool ok = p.readClause(out);
    *pos = p.i;
    if (!ok && error)
        *error = p.err;
    return ok;
}

// On failure `out` keeps the release and the clauses read before the faulty one.
bool parseSyntax(const QString &text, SyntaxFile *out, QString *error)
{
    *out = SyntaxFile();
    Parser p(text, 0);
    for (;;) {
        p.skipSpace();
        if (p.atEnd())
            break;
        // Export header lines.
        if (p.peek() == '$') {
            while (!p.atEnd() && p.peek() != '\n')
                ++p.i;
            continue;
        }
        // The word is read only to see whether it is `release`, which has no parentheses;
        // otherwise the cursor goes back so that readClause reads it as the clause's kind.
        int save = p.i;
        QString word = p.readKey();
        if (word.compare(QStringLiteral("release"), Qt::CaseInsensitive) == 0) {
            p.skipSpace();
            int st = p.i;
            while (!p.atEnd() && p.peek() != ';' && p.peek() != '\n')
                ++p.i;
            out->release = text.mid(st, p.i - st).trimmed();
            // The semicolon has to be taken here, since the next round would try to read it as a
            // clause and fail; a newline is left to skipSpace. `release 12.5;` gives "12.5".
            if (!p.atEnd() && p.peek() == ';')
                ++p.i;
            continue;
        }
        p.i = save;
        SyntaxClause c;
        if (!p.readClause(&c)) {
            if (error)
                *error = p.err;
            return false;
        }
        out->clauses.append(c);
    }
    return true;
}

} // namespace pb::dw
