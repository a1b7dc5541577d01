#include "platform/datawindow/EntryNames.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace pb
{

namespace
{

// How far a look-alike is read: as it is, with the full-width letters,
// digits and space of a Chinese input method's full-width mode as their
// ASCII forms, and also with ASCII capitals as small letters.
enum class Reading { AsIs, AsciiWidth, AnyCase };

char16_t readAs(char16_t c, Reading r)
{
    if (r == Reading::AsIs)
        return c;
    if (c == u'\u3000')
        c = u' ';
    else if ((c >= u'０' && c <= u'９') || (c >= u'Ａ' && c <= u'Ｚ') || (c >= u'ａ' && c <= u'ｚ'))
        c = char16_t(c - (u'０' - u'0'));
    if (r == Reading::AnyCase && c >= u'A' && c <= u'Z')
        c = char16_t(c - u'A' + u'a');
    return c;
}

// What trimmedName keeps of a text, as a view.
QStringView core(QStringView text)
{
    return text.trimmed();
}

bool sameRead(QStringView a, QStringView b, Reading r)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (readAs(a[i].unicode(), r) != readAs(b[i].unicode(), r))
            return false;
    return true;
}

} // namespace

QString trimmedName(const QString &name)
{
    return core(name).toString();
}

QString asciiLowered(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() - u'A' + u'a');
    return out;
}

std::optional<qint64> wholeNumberTyped(const QString &text)
{
    const QStringView t = core(text);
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
    const QStringView typed = core(text);
    if (typed.isEmpty())
        return {};
    QList<int> found;
    auto take = [&](const std::function<bool(const QString &)> &names) {
        for (int i = 0; i < entries.size(); ++i)
            if (names(entries[i].display))
                found << i;
        return !found.isEmpty();
    };
    // The first reading that names any entry decides: the name as typed;
    // then the text trimmed, read as it is, in ASCII width and in any case,
    // each against the names as they are before the names trimmed, so that
    // the entry of exactly that name wins over a look-alike at every step.
    if (take([&](const QString &name) { return name == text; }))
        return found;
    for (const Reading r : {Reading::AsIs, Reading::AsciiWidth, Reading::AnyCase})
        for (const bool trimNames : {false, true})
            if (take([&](const QString &name) { return sameRead(trimNames ? core(name) : name, typed, r); }))
                return found;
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
    const QStringView inside = core(name);
    return std::any_of(inside.begin(), inside.end(), isNameControl);
}

} // namespace pb
