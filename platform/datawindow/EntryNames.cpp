#include "platform/datawindow/EntryNames.h"

#include <algorithm>
#include <limits>

namespace pb
{

namespace
{

bool sameWithoutAsciiCase(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        if (x < 128 && x >= u'A' && x <= u'Z')
            x = char16_t(x - u'A' + u'a');
        if (y < 128 && y >= u'A' && y <= u'Z')
            y = char16_t(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

std::optional<qint64> wholeNumberTyped(const QString &text)
{
    const QStringView t = QStringView(text).trimmed();
    qsizetype i = t.startsWith(u'+') || t.startsWith(u'-') ? 1 : 0;
    if (i == t.size())
        return std::nullopt;
    for (; i < t.size(); ++i)
        if (t.at(i) < u'0' || t.at(i) > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // Beyond 64 bits it is still a number, but no entry carries it.
    return ok ? n : std::numeric_limits<qint64>::max();
}

bool textCarriesNumber(const QString &text, double value)
{
    const auto n = wholeNumberTyped(text);
    return n && double(*n) == value;
}

QList<int> entriesNamed(const QList<dw::CodeEntry> &entries, const QString &text)
{
    QList<int> found;
    const QStringView core = QStringView(text).trimmed();
    if (core.isEmpty())
        return found;
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].display == text)
            found << i;
    if (!found.isEmpty())
        return found;
    for (int i = 0; i < entries.size(); ++i)
        if (QStringView(entries[i].display).trimmed() == core)
            found << i;
    if (!found.isEmpty())
        return found;
    for (int i = 0; i < entries.size(); ++i)
        if (sameWithoutAsciiCase(QStringView(entries[i].display).trimmed(), core))
            found << i;
    return found;
}

EntryMatch entryForText(const QList<dw::CodeEntry> &entries, const QString &text, bool numbered,
                        const QList<int> &preferred)
{
    if (const QList<int> named = entriesNamed(entries, text); !named.isEmpty()) {
        for (const int p : preferred)
            if (named.contains(p))
                return {p, true};
        return {named.first(), true};
    }
    if (numbered) {
        if (const auto number = wholeNumberTyped(text)) {
            for (int i = 0; i < entries.size(); ++i)
                if (wholeNumberTyped(entries[i].data) == number)
                    return {i, false};
        }
    }
    return {};
}

bool isNameControl(QChar c)
{
    const QChar::Category k = c.category();
    return k == QChar::Other_Control || k == QChar::Separator_Line || k == QChar::Separator_Paragraph;
}

bool hasControlInside(const QString &name)
{
    const QStringView core = QStringView(name).trimmed();
    return std::any_of(core.begin(), core.end(), isNameControl);
}

} // namespace pb
