#pragma once

#include <QDate>
#include <QString>

#include <initializer_list>
#include <optional>

namespace query
{

// The text that stands for "all" in every drop-down criterion.
inline constexpr char16_t kAll[] = u"全部";

// One range of a criteria form: its start and end as the form holds them.
struct Range {
    double start = 0;
    double end = 0;
};

// What the range checks found: every end 0 or more and no start above its
// end (Ok), a negative end, or a start above its end (checked in that order).
enum class RangeCheck { Ok, Negative, Reversed };
RangeCheck checkRanges(std::initializer_list<Range> ranges);

// A number as a filter writes it: digits, and a point with the fraction
// digits when there is a fraction; no separators, no exponent.
QString filterNumber(double value);

// A text value made safe for a quoted string of a filter: the engine's escape
// character comes before every apostrophe and every escape character, so the
// value can neither end the string nor change the filter around it.
QString escapeFilterText(const QString &value);

// Builds the filter expression a condition dialog answers: "1=1" followed by
// one clause per criterion that takes part, in the order they are added.
// `allId` is the dictionary id of the entry "全部" ("" when there is none).
class QueryFilter
{
public:
    explicit QueryFilter(QString allId);

    // A coded drop-down criterion: nothing for no value, "全部" or the all id.
    // Otherwise `prefix`, the value escaped, `suffix`; the prefix opens the
    // quoted string and the suffix closes it.
    void coded(const QString &prefix, const std::optional<QString> &value, const QString &suffix);
    // A coded criterion compared with a number column (a dictionary id
    // written without quotes): only digits, as a box reads them for an
    // entry's id (pb::wholeNumberTyped), are written that way, as the plain
    // number; anything else is written quoted and escaped, so it matches
    // nothing instead of becoming part of the expression.
    void codedKey(const QString &prefix, const std::optional<QString> &value, const QString &suffix);
    // A "contains" criterion: nothing for no value or blanks only; otherwise
    // `prefix` (which ends with "'%"), the value escaped and "%' ". The
    // wildcards % and _ typed in it stay wildcards.
    void contains(const QString &prefix, const std::optional<QString> &value);
    // A range that takes part when its end is above 0: `first`, the start,
    // `second`, the end.
    void range(const QString &first, const QString &second, const Range &r);
    // The whole days from `first` to `last` on the list's time column written
    // as text, compared with the day range's first and last second.
    void days(const QString &column, const QDate &first, const QDate &last);
    // Text added as it stands (fixed text of the dialog only).
    void append(const QString &text) { text_ += text; }

    const QString &text() const { return text_; }
    const QString &allId() const { return allId_; }
    // Whether a drop-down value stands for all (no value, "全部", the all id).
    bool isAll(const std::optional<QString> &value) const;

private:
    QString allId_;
    QString text_ = QStringLiteral("1=1");
};

} // namespace query
