// The description language: Describe and Evaluate answers.
#include "platform/datawindow/DwEngine.h"

#include "platform/datawindow/DwContext.h"

namespace pb
{

using namespace dw;

namespace
{

// "!" answers a request that cannot be resolved: bad form, no model, an unknown object or
// property. "?" answers a property that is known but has no value here. Callers tell the two
// apart, so a new branch must pick the right one.
const QString kBang = QStringLiteral("!");
const QString kQuestion = QStringLiteral("?");

// Splits a request into keys at blanks outside quotes and parentheses.
QStringList splitKeys(const QString &s)
{
    QStringList out;
    QString cur;
    int depth = 0;
    QChar quote;
    for (int i = 0; i < s.size(); ++i) {
        QChar c = s.at(i);
        if (!quote.isNull()) {
            cur += c;
            // A tilde takes the next character with it, so an escaped quote inside a quoted text
            // does not end the text. Both characters stay in the key; the escapes are resolved
            // later, in unescapeEvaluated.
            if (c == '~' && i + 1 < s.size()) {
                cur += s.at(++i);
            } else if (c == quote) {
                quote = QChar();
            }
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
            cur += c;
        } else if (c == '(') {
            ++depth;
            cur += c;
        } else if (c == ')') {
            --depth;
            // Blanks split at depth 0 or below, so a stray closing parenthesis does not glue the
            // following keys together. In Evaluate("a b", 1) x.name the blank after the comma sits
            // at depth 1 and the one after the parenthesis at depth 0, which gives two keys.
            cur += c;
        } else if (c.isSpace() && depth <= 0) {
            if (!cur.isEmpty())
                out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last key has no blank after it. A quote left open ends here too, with the rest of the
    // request inside its key.
    if (!cur.isEmpty())
        out << cur;
    return out;
}

// A property's answer: plain, or "default<TAB>expression" in double quotes.
QString answerOf(const QString &raw)
{
    // The first tab parts the default from the expression. A raw 0<TAB>if(a="x",1,2) is answered
    // as "0<TAB>if(a=~"x~",1,2)": the quotes of the expression are escaped because the whole
    // answer is quoted.
    int tab = raw.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return raw;
    QString expr = raw.mid(tab + 1);
    expr.replace(QLatin1Char('"'), QStringLiteral("~\""));
    return QLatin1Char('"') + raw.left(tab) + QLatin1Char('\t') + expr + QLatin1Char('"');
}

// The style is not stored but inferred from the property prefixes. The order of the array decides
// when a column carries several: one with both dddw. and edit. properties is a dddw. A column with
// none of them counts as edit.
QString editStyleOf(const DwObject &o)
{
    static const char *styles[] = {"dddw", "ddlb", "checkbox", "radiobuttons", "editmask", "edit"};
    for (const char *st : styles) {
        QString prefix = QLatin1String(st) + QLatin1Char('.');
        for (const auto &p : o.props.items)
            if (p.key.startsWith(prefix, Qt::CaseInsensitive))
                return QLatin1String(st);
    }
    return QStringLiteral("edit");
}

// The expression text of an evaluate request from position *i (just past the
// opening quote) to the closing `quote`, with its ~ escapes resolved; *i ends
// past the closing quote. False when the quote is not closed (or, with no
// quote, never: the whole text is read).
bool unescapeEvaluated(const QString &s, QChar quote, int *i, QString *expr)
{
    for (; *i < s.size(); ++*i) {
        QChar c = s.at(*i);
        // An unknown escape keeps its tilde, so ~x stays ~x. A tilde that is the very last
        // character has nothing to escape and is copied as it is.
        if (c == '~' && *i + 1 < s.size()) {
            QChar n = s.at(++*i);
            if (n == 't' || n == 'T')
                *expr += '\t';
            else if (n == 'n' || n == 'N')
                *expr += '\n';
            else if (n == 'r' || n == 'R')
                *expr += '\r';
            else if (n == '"' || n == '\'' || n == '~')
                *expr += n;
            else {
                *expr += c;
                *expr += n;
            }
            continue;
        }
        // A null quote matches nothing, so the text is then read to its end and the result is
        // true.
        if (!quote.isNull() && c == quote) {
            ++*i;
            return true;
        }
        *expr += c;
    }
    return quote.isNull();
}

} // namespace

// Answers stand in the order of the keys, one after another with a line break between them. A key
// that fails puts "!" in its place and the others are still answered. Some answers hold line
// breaks of their own, such as table.arguments, so lines cannot be counted to find a key's answer
// when keys are mixed.
QString DwEngine::Describe(const QString &request)
{
    QStringList keys = splitKeys(request);
    if (keys.isEmpty())
        return QString();
    QStringList answers;
    for (const QString &k : keys)
        answers << describeOne(k);
    return answers.join(QLatin1Char('\n'));
}

// Takes the request apart from the left: the quoted expression, a comma, the row. With "price *
// 2", 3 the expression is price * 2, the rest is ", 3" and the row is 3. A missing comma or a row
// that is not a whole number gives "!"; the row's range is not checked here.
QString DwEngine::evaluateKey(const QString &inside)
{
    // inside: "expr", row   or   'expr', row
    QString s = inside.trimmed();
    if (s.isEmpty() || (s.at(0) != '"' && s.at(0) != '\''))
        return kBang;
    QString expr;
    int i = 1;
    if (!unescapeEvaluated(s, s.at(0), &i, &expr))
        return kBang;
    QString rest = s.mid(i).trimmed();
    if (!rest.startsWith(QLatin1Char(',')))
        return kBang;
    bool ok = false;
    long row = rest.mid(1).trimmed().toLong(&ok);
    if (!ok)
        return kBang;
    return EvaluateText(expr, row);
}

// Takes the expression without surrounding quotes but with its escapes still in place. With no
// quote to close, unescapeEvaluated cannot fail, so its result is not looked at. The expression
// may be null when the text does not parse, as describeObject expects too.
std::shared_ptr<const Expression> DwEngine::PrepareEvaluate(const QString &quotedText) const
{
    QString expr;
    int i = 0;
    unescapeEvaluated(quotedText, QChar(), &i, &expr);
    return expression(expr);
}

QString DwEngine::describeOne(const QString &key)
{
    QString lower = key.toLower();
    if (lower.startsWith(QStringLiteral("evaluate("))) {
        if (!model_ || !key.endsWith(QLatin1Char(')')))
            return kBang;
        // The prefix "evaluate(" is 9 characters and the closing parenthesis is one more.
        // Evaluate("1",0) has 15 characters, so 5 are taken from position 9: "1",0.
        return evaluateKey(key.mid(9, key.size() - 10));
    }
    // Without a model the syntax is an empty text rather than an error. This check also guards the
    // helpers below, which use model_ without testing it.
    if (!model_)
        return lower == QLatin1String("datawindow.syntax") ? QString() : kBang;
    // The split is at the first dot, so the path may hold more of them: DataWindow.Column.Count
    // gives the path column.count. The path is lowered because the comparisons below are
    // case-sensitive. A key starting with a dot has no object name and is refused.
    int dot = key.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return kBang;
    QString head = key.left(dot);
    QString path = key.mid(dot + 1).toLower();
    if (head.compare(QStringLiteral("datawindow"), Qt::CaseInsensitive) == 0)
        return describeDataWindow(path);
    if (head.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        // Column numbers count from 1, so #3 is columns[2]. Apart from the name, which comes
        // straight from the column, the question is passed on under the column's name.
        int n = head.mid(1).toInt(&ok);
        if (!ok || n < 1 || n > model_->columns.size())
            return kBang;
        const DwColumn &c = model_->columns[n - 1];
        if (path == QLatin1String("name"))
            return c.name;
        return describeObject(c.name, path);
    }
    return describeObject(head, path);
}

// Expects model_ to be set and the path in lower case, without its "datawindow." part. Fixed names
// are tried first, then the bands, and last whatever the model holds under the full path, so a
// name handled early hides a stored property of the same name.
QString DwEngine::describeDataWindow(const QString &path)
{
    const DwModel &m = *model_;
    if (path == QLatin1String("objects")) {
        QStringList names;
        for (const auto &o : m.objects)
            if (!o.name().isEmpty())
                names << o.name();
        return names.join(QLatin1Char('\t'));
    }
    if (path == QLatin1String("bands"))
        return m.bandNames().join(QLatin1Char('\t'));
    if (path == QLatin1String("syntax"))
        return m.toSyntax();
    if (path == QLatin1String("column.count"))
        return QString::number(m.columns.size());
    if (path == QLatin1String("table.select"))
        return m.table.get(QStringLiteral("retrieve"), kQuestion);
    if (path == QLatin1String("table.updatetable"))
        return m.table.get(QStringLiteral("update"), kQuestion);
    if (path == QLatin1String("table.updatewhere"))
        return m.table.get(QStringLiteral("updatewhere"), QStringLiteral("0"));
    if (path == QLatin1String("table.updatekeyinplace"))
        return m.table.get(QStringLiteral("updatekeyinplace"), QStringLiteral("no"));
    // Filter and sort are taken from the engine's own fields, not from the model's table section
    // as the select is.
    if (path == QLatin1String("table.filter"))
        return filter_.isEmpty() ? kQuestion : filter_;
    if (path == QLatin1String("table.sort"))
        return sort_.isEmpty() ? kQuestion : sort_;
    if (path == QLatin1String("table.arguments")) {
        QStringList a;
        for (const auto &arg : m.arguments)
            a << arg.name + QLatin1Char('\t') + arg.type;
        return a.isEmpty() ? kQuestion : a.join(QLatin1Char('\n'));
    }
    if (path == QLatin1String("readonly"))
        return readOnly() ? QStringLiteral("yes") : QStringLiteral("no");
    if (path == QLatin1String("units"))
        return m.dw.get(QStringLiteral("units"), QStringLiteral("0"));
    if (path == QLatin1String("processing"))
        return m.dw.get(QStringLiteral("processing"), QStringLiteral("0"));
    if (path == QLatin1String("rows_per_detail"))
        return m.dw.get(QStringLiteral("rows_per_detail"), QStringLiteral("1"));
    if (path == QLatin1String("print.orientation"))
        return m.dw.get(QStringLiteral("print.orientation"), QStringLiteral("0"));
    if (path == QLatin1String("color"))
        return answerOf(m.dw.get(QStringLiteral("color"), QStringLiteral("16777215")));
    if (path == QLatin1String("crosstab.staticmode"))
        return m.dw.get(QStringLiteral("crosstab.staticmode"), QStringLiteral("no"));
    if (path == QLatin1String("name"))
        return dataObject_.isEmpty() ? kQuestion : dataObject_;
    // Band properties: header, detail, summary, footer, header.N, trailer.N.
    static const QStringList plain = {QStringLiteral("header"),     QStringLiteral("detail"),
                                      QStringLiteral("summary"),    QStringLiteral("footer"),
                                      QStringLiteral("foreground"), QStringLiteral("background")};
    QStringList parts = path.split(QLatin1Char('.'));
    // Bands of a group carry their level as the second part: header.2.height asks for level 2,
    // property height. If that part is not a number, as in header.height.autosize, the path falls
    // through to the plain bands below.
    if ((parts[0] == QLatin1String("header") || parts[0] == QLatin1String("trailer")) && parts.size() >= 3) {
        bool ok = false;
        int level = parts[1].toInt(&ok);
        if (ok) {
            const DwGroup *g = m.group(level);
            if (!g)
                return kBang;
            QString prop = parts.mid(2).join(QLatin1Char('.'));
            // One property list serves both bands of a group, so the band's name is put back in
            // front: header.2.height is looked up as header.height.
            const DwProps::Prop *p = g->props.find(parts[0] + QLatin1Char('.') + prop);
            if (p)
                return answerOf(g->props.get(p->key));
            if (prop == QLatin1String("height"))
                return QStringLiteral("0");
            if (prop == QLatin1String("height.autosize"))
                return QStringLiteral("no");
            if (prop == QLatin1String("color"))
                return QStringLiteral("536870912");
            return kBang;
        }
    }
    if (plain.contains(parts[0]) && parts.size() >= 2) {
        QString prop = parts.mid(1).join(QLatin1Char('.'));
        // A band that is absent and a band that lacks the property are treated alike: the common
        // properties get a default, others "!". So detail.height is 0 when nothing was written for
        // it.
        const DwBand *b = m.band(parts[0]);
        if (b && b->props.has(prop))
            return answerOf(b->props.get(prop));
        if (prop == QLatin1String("height"))
            return QStringLiteral("0");
        if (prop == QLatin1String("height.autosize"))
            return QStringLiteral("no");
        if (prop == QLatin1String("color"))
            return QStringLiteral("536870912");
        if (prop == QLatin1String("suppress"))
            return QStringLiteral("no");
        return kBang;
    }
    if (m.dw.has(path))
        return answerOf(m.dw.get(path));
    // An unwritten print property answers "0" whatever its name is, so a misspelt one is not
    // reported as "!".
    if (path.startsWith(QStringLiteral("print.")))
        return QStringLiteral("0");
    return kBang;
}

// The name may stand for an object on the layout or for a result-set column with no object.
// Properties of the result set are answered first and win over the object's own; for a column, id
// is therefore its position in the result set.
QString DwEngine::describeObject(const QString &objName, const QString &path)
{
    const DwModel &m = *model_;
    const DwObject *o = m.object(objName);
    int colIdx = -1;
    if (o && o->kind == DwObjectKind::Column) {
        QString id = o->props.get(QStringLiteral("id"));
        bool ok = false;
        int n = id.toInt(&ok);
        // The object's id counts from 1 and links it to the result set, whatever the object is
        // called. With 5 columns, id 3 gives index 2, while a missing id, a text or 9 falls back
        // to the object's name.
        colIdx = ok && n >= 1 && n <= m.columns.size() ? n - 1 : m.columnIndex(o->name());
    } else if (!o) {
        colIdx = m.columnIndex(objName);
    }
    // Properties of the result-set column behind a column object (or a column without one).
    if (colIdx >= 0 && (!o || o->kind == DwObjectKind::Column)) {
        const DwColumn &c = m.columns[colIdx];
        if (path == QLatin1String("id"))
            return QString::number(colIdx + 1);
        if (path == QLatin1String("coltype"))
            return c.typeText;
        if (path == QLatin1String("dbname"))
            return c.props.get(QStringLiteral("dbname"), kQuestion);
        if (path == QLatin1String("values"))
            return c.props.get(QStringLiteral("values"));
        if (path == QLatin1String("key") || path == QLatin1String("update") ||
            path == QLatin1String("identity"))
            return c.props.get(path).compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0
                       ? QStringLiteral("yes")
                       : QStringLiteral("no");
        if (path == QLatin1String("initial") || path == QLatin1String("validation") ||
            path == QLatin1String("validationmsg"))
            return c.props.get(path, kQuestion);
        // With no object on the layout there is nothing more to ask than the name.
        if (!o) {
            if (path == QLatin1String("name"))
                return c.name;
            return kBang;
        }
    }
    if (!o)
        return kBang;
    if (path == QLatin1String("type"))
        return o->type;
    if (path == QLatin1String("name"))
        return o->name();
    if (path == QLatin1String("band"))
        return o->band();
    if (path == QLatin1String("id"))
        return kBang;
    if (path == QLatin1String("coltype")) {
        if (o->kind != DwObjectKind::Compute)
            return kBang;
        // A computed field has no stored type. A plain reference to a column takes that column's
        // type; otherwise the expression is run and the type of its value is answered.
        QString expr = o->props.get(QStringLiteral("expression"));
        auto e = expression(expr);
        if (!e)
            return kBang;
        QString ref;
        if (e->isColumnReference(&ref) && m.columnIndex(ref) >= 0)
            return m.columns[m.columnIndex(ref)].typeText;
        DwContext ctx(this, &data_->buffer(DwBuffer::Primary));
        // Row 1 serves as the sample, or row 0 when there are no rows. A null result says nothing
        // about the type, so the guess after the switch is number for an aggregate and char(255)
        // for the rest.
        ExprResult r = e->evaluate(ctx, RowCount() > 0 ? 1 : 0);
        switch (r.value.type()) {
        case Value::Type::Number:
        case Value::Type::Boolean:
            return QStringLiteral("number");
        case Value::Type::Date:
            return QStringLiteral("date");
        case Value::Type::DateTime:
            return QStringLiteral("datetime");
        case Value::Type::Time:
            return QStringLiteral("time");
        case Value::Type::String:
            return QStringLiteral("char(255)");
        case Value::Type::Null:
            break;
        }
        return e->hasAggregate() ? QStringLiteral("number") : QStringLiteral("char(255)");
    }
    if (o->kind == DwObjectKind::Column) {
        static const QStringList prefixes = {QStringLiteral("edit."),     QStringLiteral("editmask."),
                                             QStringLiteral("dddw."),     QStringLiteral("ddlb."),
                                             QStringLiteral("checkbox."), QStringLiteral("radiobuttons.")};
        QString style = editStyleOf(*o);
        // Must come before the loop, where "edit." would match the path and a column of another
        // style would answer "?".
        if (path == QLatin1String("edit.style"))
            return style;
        for (const QString &p : prefixes) {
            if (!path.startsWith(p))
                continue;
            // Asking a column about a style it does not have is no error: edit.limit on a dddw
            // column gives "?". The trailing dot is cut from the prefix to compare it with the
            // style.
            if (p.chopped(1) != style)
                return kQuestion;
            if (o->props.has(path))
                return answerOf(o->props.get(path));
            if (path == QLatin1String("edit.codetable") || path == QLatin1String("ddlb.required") ||
                path == QLatin1String("dddw.required") || path == QLatin1String("editmask.codetable"))
                return QStringLiteral("no");
            if (path == QLatin1String("radiobuttons.columns"))
                return QStringLiteral("1");
            return kQuestion;
        }
    }
    if (o->props.has(path))
        return answerOf(o->props.get(path));
    // Not written: the kind's schema answers its default, "?" when it has none.
    if (const DwPropDef *pd = propertyDef(o->kind, path))
        return pd->def ? QString::fromUtf8(pd->def) : kQuestion;
    return kBang;
}

} // namespace pb
