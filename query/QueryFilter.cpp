#include "query/QueryFilter.h"

#include "app/day_range.h"
#include "platform/datawindow/EntryNames.h"

namespace query
{

RangeCheck checkRanges(std::initializer_list<Range> ranges)
{
    for (const Range &r : ranges)
        if (r.start < 0 || r.end < 0)
            return RangeCheck::Negative;
    for (const Range &r : ranges)
        if (r.start > r.end)
            return RangeCheck::Reversed;
    return RangeCheck::Ok;
}

QString filterNumber(double value)
{
    // The boxes hold two decimals; a few more digits keep what the user typed
    // without writing the binary fraction's noise.
    QString s = QString::number(value, 'f', 6);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    if (s == u"-0")
        s = QStringLiteral("0");
    return s;
}

QString escapeFilterText(const QString &value)
{
    QString out;
    out.reserve(value.size() + 4);
    for (const QChar c : value) {
        if (c == u'~' || c == u'\'')
            out += u'~';
        out += c;
    }
    return out;
}

QueryFilter::QueryFilter(QString allId) : allId_(std::move(allId)) {}

bool QueryFilter::isAll(const std::optional<QString> &value) const
{
    // The value is compared with the all id as it is: with the entry missing
    // (an empty all id) the empty text stands for all as well.
    return !value || *value == QStringView(kAll) || *value == allId_;
}

void QueryFilter::coded(const QString &prefix, const std::optional<QString> &value, const QString &suffix)
{
    if (isAll(value))
        return;
    text_ += prefix + escapeFilterText(*value) + suffix;
}

void QueryFilter::codedKey(const QString &prefix, const std::optional<QString> &value, const QString &suffix)
{
    if (isAll(value))
        return;
    // An entry's id as its box reads digits; any other text is a name.
    if (const auto id = pb::wholeNumberTyped(*value))
        text_ += prefix + QString::number(*id) + suffix;
    else
        text_ += prefix + u'\'' + escapeFilterText(*value) + u'\'' + suffix;
}

void QueryFilter::contains(const QString &prefix, const std::optional<QString> &value)
{
    if (!value || value->trimmed().isEmpty())
        return;
    text_ += prefix + escapeFilterText(*value) + QStringLiteral("%' ");
}

void QueryFilter::range(const QString &first, const QString &second, const Range &r)
{
    if (!(r.end > 0))
        return;
    text_ += first + filterNumber(r.start) + second + filterNumber(r.end);
}

void QueryFilter::days(const QString &column, const QDate &first, const QDate &last)
{
    const QString asText = QStringLiteral(" and string(%1,'yyyy-mm-dd hh:mm:ss') ").arg(column);
    text_ += asText + QStringLiteral(">= '") + dayRangeStart(first) + QStringLiteral("' ");
    text_ += asText + QStringLiteral("<= '") + dayRangeEnd(last) + QStringLiteral("' ");
}

} // namespace query
