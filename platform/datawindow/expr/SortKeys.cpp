// Sort orders: a text "key [A|D], ..." parsed into keys, and two rows
// ordered by them.
#include "platform/datawindow/expr/Expression.h"

#include <QRegularExpression>

namespace pb
{

namespace
{
// Splits at commas outside quotes and parentheses.
QStringList splitTopLevel(const QString &sortText)
{
    QStringList parts;
    QString cur;
    int depth = 0;
    // Null while outside quotes, otherwise the character that opened them, so a ' inside "..."
    // does not end the text.
    QChar quote;
    for (int i = 0; i < sortText.size(); ++i) {
        const QChar c = sortText[i];
        if (!quote.isNull()) {
            cur += c;
            // The tilde and the character after it are copied as a pair, so ~' inside '...' does
            // not close the quote.
            if (c == u'~' && i + 1 < sortText.size())
                cur += sortText[++i];
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        else if (c == u',' && depth == 0) {
            // "round(a, 2) D, b" splits into "round(a, 2) D" and " b": the first comma is met at
            // depth 1 and stays.
            parts << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    parts << cur;
    return parts;
}
} // namespace

// `keys` must not be null, `error` may be. Blank text succeeds with no keys, and a failure leaves
// `keys` empty, not half filled.
bool parseSortSpec(const QString &sortText, QList<SortKey> *keys, QString *error)
{
    keys->clear();
    if (error)
        error->clear();
    if (sortText.trimmed().isEmpty())
        return true;
    for (const QString &rawPart : splitTopLevel(sortText)) {
        QString part = rawPart.trimmed();
        // Doubled or trailing commas add no key: "a,,b" gives two.
        if (part.isEmpty())
            continue;
        SortKey key;
        // A trailing A or D after a blank is the direction.
        const int blank = part.lastIndexOf(QRegularExpression(QStringLiteral("\\s")));
        // A part that is just "d" has no blank, so it is a key and not a direction.
        if (blank > 0) {
            const QString dir = part.mid(blank + 1).toLower();
            if (dir == u"a" || dir == u"d") {
                key.ascending = dir == u"a";
                part = part.left(blank).trimmed();
            }
        }
        QString err;
        key.expr = Expression::parse(part, &err);
        if (!key.expr) {
            if (error)
                *error = QStringLiteral("bad sort key \"%1\": %2").arg(part, err);
            keys->clear();
            return false;
        }
        keys->append(key);
    }
    return true;
}

int compareRows(const QList<SortKey> &keys, const ExprContext &ctx, int rowA, int rowB)
{
    for (const SortKey &k : keys) {
        const ExprResult a = k.expr->evaluate(ctx, rowA);
        const ExprResult b = k.expr->evaluate(ctx, rowB);
        // A key that fails to evaluate is compared as a null Value, so one bad row does not stop
        // the sort.
        const int c = compareValues(a.ok ? a.value : Value(), b.ok ? b.value : Value());
        if (c != 0)
            return k.ascending ? c : -c;
    }
    // Rows equal under every key, or compared with no keys, tie.
    return 0;
}

} // namespace pb
