// The modification language: property assignments, create and destroy.
#include "platform/datawindow/DwEngine.h"

namespace pb
{

using namespace dw;

namespace
{

QString syntaxError(const QString &text, int pos, const QString &what)
{
    int line = 1, col = 1;
    for (int k = 0; k < pos && k < text.size(); ++k) {
        if (text.at(k) == '\n') {
            ++line;
            col = 1;
        } else {
            ++col;
        }
    }
    return QStringLiteral("Line %1  Column %2: %3").arg(line).arg(col).arg(what);
}

// The dot keeps "name.property" together as one word and '#' admits column numbers such as
// "#3.color". Whitespace, '=' and quotes end the word.
bool isTargetChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_' || c == '.' || c == '#' || c == '$';
}

} // namespace

// Runs the statements from left to right, each one taking effect before the next is read, so those
// ahead of a failing one stay applied. Returns an empty string on success, otherwise a message
// with the line and column of the failure.
QString DwEngine::Modify(const QString &text)
{
    if (!model_)
        return QStringLiteral("Line 1  Column 1: DataWindow object not set.");
    int i = 0;
    const int n = text.size();
    auto skip = [&]() {
        while (i < n && text.at(i).isSpace())
            ++i;
    };
    QString result;
    for (;;) {
        skip();
        if (i >= n)
            break;
        int start = i;
        while (i < n && isTargetChar(text.at(i)))
            ++i;
        QString word = text.mid(start, i - start);
        // A character that can't begin a word, such as a stray '=' or '(', ends the run here.
        if (word.isEmpty())
            return syntaxError(text, i, QStringLiteral("incorrect syntax."));
        if (word.compare(QStringLiteral("create"), Qt::CaseInsensitive) == 0) {
            skip();
            SyntaxClause c;
            QString err;
            // The cursor goes in by address because the loop resumes wherever parseClause leaves
            // it. Its own error text is not passed on.
            if (!parseClause(text, &i, &c, &err))
                return syntaxError(text, i, QStringLiteral("incorrect syntax."));
            DwObject o;
            DwModel::objectFromClause(c, &o);
            // Only visual objects are created (no table, datawindow or group clause).
            if (o.kind == DwObjectKind::Other)
                return syntaxError(text, start, QStringLiteral("invalid create."));
            // An object without a name skips the duplicate check. The error points at the word
            // "create", since i is already past the clause.
            if (!o.name().isEmpty() && model_->object(o.name()))
                return syntaxError(text, start, QStringLiteral("object %1 already exists.").arg(o.name()));
            model_->objects.append(o);
            // Every edit of the object list, and a rename in setProperty, is followed by this
            // call.
            model_->objectsChanged();
            continue;
        }
        if (word.compare(QStringLiteral("destroy"), Qt::CaseInsensitive) == 0) {
            skip();
            int s2 = i;
            while (i < n && isTargetChar(text.at(i)))
                ++i;
            QString name = text.mid(s2, i - s2);
            // The word "column" is optional: "destroy column salary" and "destroy salary" both
            // look up salary. s2 moves along with the name so that an error points at the name
            // itself.
            if (name.compare(QStringLiteral("column"), Qt::CaseInsensitive) == 0) {
                skip();
                s2 = i;
                while (i < n && isTargetChar(text.at(i)))
                    ++i;
                name = text.mid(s2, i - s2);
            }
            int k = model_->objectIndex(name);
            if (k < 0)
                return syntaxError(text, s2, QStringLiteral("unknown object name %1.").arg(name));
            model_->objects.removeAt(k);
            model_->objectsChanged();
            continue;
        }
        skip();
        // Any word other than create and destroy is the target of an assignment. Whitespace may
        // stand on either side of the '='.
        if (i >= n || text.at(i) != '=')
            return syntaxError(text, i, QStringLiteral("expecting '='."));
        ++i;
        skip();
        QString value;
        if (i < n && (text.at(i) == '"' || text.at(i) == '\'')) {
            QChar q = text.at(i);
            int vs = ++i;
            bool closed = false;
            while (i < n) {
                QChar c = text.at(i);
                // A tilde takes the next character with it, so an escaped quote doesn't close the
                // string: "a~"b" ends at its last quote. A tilde at the very end of the text has
                // no partner and counts as an ordinary character.
                if (c == '~' && i + 1 < n) {
                    i += 2;
                    continue;
                }
                if (c == q) {
                    closed = true;
                    break;
                }
                ++i;
            }
            // vs is the first character after the opening quote, so vs - 1 reports the quote that
            // was never closed.
            if (!closed)
                return syntaxError(text, vs - 1, QStringLiteral("unterminated string."));
            value = unescapeQuoted(text.mid(vs, i - vs));
            value.replace(QStringLiteral("~'"), QStringLiteral("'"));
            ++i;
        } else {
            // An unquoted value runs to the next whitespace and is taken literally, without
            // unescaping. It is empty when the text ends after the '='.
            int vs = i;
            while (i < n && !text.at(i).isSpace())
                ++i;
            value = text.mid(vs, i - vs);
        }
        QString err = setProperty(word, value);
        if (!err.isEmpty())
            return syntaxError(text, start, err);
    }
    // Done once after the last statement rather than after each.
    invalidate();
    return result;
}

// Sets one property from a value taken as it is, with no quotes or tildes to resolve. A missing
// model and a refused property both give -1, and the message is dropped. The model test must come
// first because setProperty dereferences model_ unchecked.
int DwEngine::SetObjectProperty(const QString &target, const QString &value)
{
    if (!model_ || !setProperty(target, value).isEmpty())
        return -1;
    invalidate();
    propertiesChanged();
    return 1;
}

// Returns an empty string on success or a bare message, to which Modify adds the position. The
// target splits at its first dot, so "datawindow.table.select" gives the head "datawindow" and the
// path "table.select". The path is lowercased for the comparisons below; head and value keep their
// case.
QString DwEngine::setProperty(const QString &target, const QString &value)
{
    DwModel &m = *model_;
    int dot = target.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QStringLiteral("incorrect syntax.");
    QString head = target.left(dot);
    QString path = target.mid(dot + 1).toLower();
    if (head.compare(QStringLiteral("datawindow"), Qt::CaseInsensitive) == 0) {
        if (path == QLatin1String("table.select")) {
            // The new statement keeps the result columns; they bind by position.
            m.table.set(QStringLiteral("retrieve"), value);
            return QString();
        }
        // Filter and sort are kept in the engine's own fields, not in the model's table clause.
        if (path == QLatin1String("table.filter")) {
            filter_ = value;
            return QString();
        }
        if (path == QLatin1String("table.sort")) {
            sort_ = value;
            return QString();
        }
        if (path == QLatin1String("table.updatetable")) {
            m.table.set(QStringLiteral("update"), value);
            return QString();
        }
        if (path == QLatin1String("syntax") || path == QLatin1String("objects") ||
            path == QLatin1String("bands") || path == QLatin1String("column.count"))
            return QStringLiteral("property is read-only.");
        QStringList parts = path.split(QLatin1Char('.'));
        // A number after the band word selects a group's band: "header.2.height" stores
        // "header.height" on group 2. Without a number, "header.height" falls through to the plain
        // bands below.
        if ((parts[0] == QLatin1String("header") || parts[0] == QLatin1String("trailer")) &&
            parts.size() >= 3) {
            bool ok = false;
            int level = parts[1].toInt(&ok);
            if (ok) {
                DwGroup *g = m.group(level);
                if (!g)
                    return QStringLiteral("unknown band.");
                g->props.set(parts[0] + QLatin1Char('.') + parts.mid(2).join(QLatin1Char('.')), value);
                return QString();
            }
        }
        static const QStringList plain = {QStringLiteral("header"),     QStringLiteral("detail"),
                                          QStringLiteral("summary"),    QStringLiteral("footer"),
                                          QStringLiteral("foreground"), QStringLiteral("background")};
        if (plain.contains(parts[0]) && parts.size() >= 2) {
            DwBand *b = m.band(parts[0]);
            if (!b) {
                // A band the model lacks is added on its first property. The pointer is taken
                // after the append and used before the list can grow again.
                m.bands.append({parts[0], DwProps()});
                b = &m.bands.last();
            }
            b->props.set(parts.mid(1).join(QLatin1Char('.')), value);
            return QString();
        }
        // Whatever matched no case above is stored under its full path, with no check of the name.
        m.dw.set(path, value);
        return QString();
    }
    QString objName = head;
    if (head.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        int k = head.mid(1).toInt(&ok);
        // Column numbers count from 1, so "#3" is columns[2].
        if (!ok || k < 1 || k > m.columns.size())
            return QStringLiteral("unknown object name %1.").arg(head);
        objName = m.columns[k - 1].name;
    }
    DwObject *o = m.object(objName);
    int col = m.columnIndex(objName);
    // These belong to the result column, so they are set even when no object of that name exists.
    // That is why the test for a null object comes only after both column cases.
    if (col >= 0 && (path == QLatin1String("values") || path == QLatin1String("initial") ||
                     path == QLatin1String("validation") || path == QLatin1String("validationmsg"))) {
        m.columns[col].props.set(path, value);
        return QString();
    }
    if (col >= 0 && (path == QLatin1String("update") || path == QLatin1String("key") ||
                     path == QLatin1String("identity") || path == QLatin1String("dbname"))) {
        m.columns[col].props.set(path, value, path != QLatin1String("dbname"));
        return QString();
    }
    if (!o)
        return QStringLiteral("unknown object name %1.").arg(objName);
    if (path == QLatin1String("type") || path == QLatin1String("id") || path == QLatin1String("coltype"))
        return QStringLiteral("property is read-only.");
    // A property of the kind's schema takes a value of its type; an expression
    // ("default<TAB>expression") is checked on its default part.
    if (const DwPropDef *pd = propertyDef(o->kind, path); pd && pd->type != DwPropType::Text) {
        const int tab = value.indexOf(QLatin1Char('\t'));
        const QString plain = tab < 0 ? value : value.left(tab);
        qint64 v = 0;
        // With "0<TAB>expression" only the "0" is checked, and an empty default before the tab is
        // allowed. The parsed number is discarded, as the value is stored as text.
        if (!(tab >= 0 && plain.trimmed().isEmpty()) && !readPropertyNumber(pd->type, plain, &v))
            return QStringLiteral("invalid value for %1.").arg(path);
    }
    if (path == QLatin1String("name")) {
        // Objects are looked up by name, so a name already taken is refused.
        if (m.object(value))
            return QStringLiteral("object %1 already exists.").arg(value);
        o->props.set(QStringLiteral("name"), value, false);
        m.objectsChanged();
        return QString();
    }
    o->props.set(path, value);
    return QString();
}

} // namespace pb
