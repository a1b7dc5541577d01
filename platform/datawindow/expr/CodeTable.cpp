/*
 * Turns code-table text into display/data pairs and back, and looks a pair up from either side.
 * parse() gathers characters in one field, moves that to the display at the first tab and closes
 * the entry at a slash. Both lookups scan in entry order, so the first of several duplicates wins.
 */
#include "platform/datawindow/expr/CodeTable.h"

namespace pb
{

CodeTable CodeTable::parse(const QString &values)
{
    CodeTable table;
    QString field;
    QString display;
    bool haveDisplay = false;
    // Empty entries, as in "a//b", are dropped, but one with a tab is kept even when both its
    // texts are empty.
    auto endEntry = [&] {
        if (!haveDisplay && field.isEmpty())
            return;
        if (haveDisplay)
            table.entries_.append({display, field});
        else
            table.entries_.append({field, field});
        field.clear();
        display.clear();
        haveDisplay = false;
    };
    for (int i = 0; i < values.size(); ++i) {
        const QChar c = values[i];
        // A lone ~ at the very end has nothing to escape and is kept as an ordinary character.
        if (c == u'~' && i + 1 < values.size()) {
            const QChar n = values[++i];
            if (n == u't' || n == u'T') {
                if (!haveDisplay) {
                    display = field;
                    field.clear();
                    haveDisplay = true;
                } else {
                    field += u'\t';
                }
            } else {
                field += n; // ~/ ~~ ~" and the like stand for the character
            }
            continue;
        }
        if (c == u'\t' && !haveDisplay) {
            display = field;
            field.clear();
            haveDisplay = true;
            continue;
        }
        if (c == u'/') {
            endEntry();
            continue;
        }
        field += c;
    }
    // Closes a last entry written without its slash.
    endEntry();
    return table;
}

QString CodeTable::toSource() const
{
    auto escape = [](QString s) {
        // The tilde goes first: done later, it would double the tildes just put before slashes and
        // quotes.
        s.replace(u'~', QStringLiteral("~~"));
        s.replace(u'/', QStringLiteral("~/"));
        s.replace(u'"', QStringLiteral("~\""));
        return s;
    };
    QString out;
    for (const Entry &e : entries_)
        out += escape(e.display) + QStringLiteral("~t") + escape(e.data) + u'/';
    return out;
}

bool CodeTable::displayFor(const Value &data, QString *display) const
{
    if (data.isNull())
        return false;
    const QString text = data.toString();
    bool isNum = false;
    const double num = data.isNumber() ? data.toDouble() : text.trimmed().toDouble(&isNum);
    isNum = isNum || data.isNumber();
    for (const Entry &e : entries_) {
        bool ok = false;
        const double d = e.data.trimmed().toDouble(&ok);
        // Stored data "01" matches the number 1; "1a" is no number and is compared as text.
        if ((isNum && ok) ? d == num : e.data == text) {
            if (display)
                *display = e.display;
            return true;
        }
    }
    return false;
}

bool CodeTable::dataFor(const QString &display, QString *data) const
{
    for (const Entry &e : entries_) {
        if (e.display == display) {
            if (data)
                *data = e.data;
            return true;
        }
    }
    return false;
}

} // namespace pb
