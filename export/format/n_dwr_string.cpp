/*
 * Text functions over nullable strings: searching, replacing, splitting, joining, character tests,
 * trimming, padding, keyword lists and escaping. Many methods answer null for a null argument, and
 * the shorter overloads fill in defaults and call the fuller ones. Searches mostly rest on pos,
 * which counts from 1 and answers 0 for no match. Searches that ignore case run on a copy folded
 * one code unit for one, and the positions found there are used to cut the original text. No state
 * is kept between calls, but of_gettoken and of_setkeyvalue change the text passed to them.
 */
#include "export/format/n_dwr_string.h"

#include "platform/runtime/Builtins.h"

#include <algorithm>
#include <array>
#include <new>

namespace
{

using Text = n_dwr_string::Text;

// Case mapped one code unit for one, so a position found in a folded copy is the
// same position in the text itself.
QString lower1(const QString &s)
{
    QString r(s);
    for (QChar &c : r)
        c = c.toLower();
    return r;
}

QString upper1(const QString &s)
{
    // QString::toUpper may change the length, as when one ß becomes SS, and would shift every
    // later position. Mapping each QChar by itself keeps the length.
    QString r(s);
    for (QChar &c : r)
        c = c.toUpper();
    return r;
}

// Position (from 1) of the first `what` at or after `start`; 0 when there is none,
// when the start lies outside the text, or for an empty search text (which would
// otherwise match everywhere and keep the loops below from ending).
int pos(const QString &s, const QString &what, int start = 1)
{
    if (what.isEmpty() || start < 1 || start > s.size())
        return 0;
    // indexOf counts from 0 and gives -1 for no match, so adding 1 yields both the position from 1
    // and the 0 for none.
    return int(s.indexOf(what, start - 1)) + 1;
}

// The run time's trims: characters of code 32 only.
QString leftTrim32(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == u' ')
        ++i;
    return s.mid(i);
}

QString rightTrim32(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == u' ')
        --n;
    return s.left(n);
}

QString trim32(const QString &s)
{
    return rightTrim32(leftTrim32(s));
}

// Every character's code in the set: null for null, false for the empty text.
template <class InSet> std::optional<bool> allIn(const Text &s, InSet inSet)
{
    if (!s)
        return std::nullopt;
    // all_of is true for an empty range, so the empty text needs its own answer.
    if (s->isEmpty())
        return false;
    return std::all_of(s->begin(), s->end(), [&](QChar c) { return inSet(c.unicode()); });
}

bool isAlpha(char16_t c)
{
    // Only the ASCII letters count, so an accented letter is not alphabetic here.
    return (c >= 65 && c <= 90) || (c >= 97 && c <= 122);
}
bool isDigit(char16_t c)
{
    return c >= 48 && c <= 57;
}
bool isPrintable(char16_t c)
{
    return c >= 32 && c <= 126;
}
bool isWhiteSpace(char16_t c)
{
    // Codes 8 to 13 are backspace, tab, line feed, vertical tab, form feed and carriage return.
    return (c >= 8 && c <= 13) || c == 32;
}

enum class Side { Left, Right };

// Shared by the left and right trims. Without the nonprint option only characters of code 32 can
// go; with it the text is taken off one character at a time, since both kinds may be mixed at the
// edge.
Text trimSide(const n_dwr_string &self, const Text &s, const n_dwr_string::Flag &spaces,
              const n_dwr_string::Flag &nonprint, Side side)
{
    if (!s || !spaces || !nonprint)
        return std::nullopt;
    if (!*nonprint)
        return *spaces ? (side == Side::Left ? leftTrim32(*s) : rightTrim32(*s)) : *s;
    // Character by character from the trimmed side; the first character that stays ends it.
    QString w = *s;
    while (!w.isEmpty()) {
        const QString one(side == Side::Left ? w.front() : w.back());
        // A one-character text is never null, so the flags returned here hold a value and can be
        // dereferenced. A space is printable and goes only if spaces are to be removed: with that
        // off, a tab followed by a space loses the tab and stops at the space.
        bool goes = !*self.of_isprintable(one);
        if (*spaces)
            goes = goes || *self.of_isspace(one);
        if (!goes)
            break;
        if (side == Side::Left)
            w.remove(0, 1);
        else
            w.chop(1);
    }
    return w;
}

// Adds to each code the offset of the first range that holds it, both ends included. Codes outside
// the ranges stay as they are.
Text shiftCodes(const Text &s, std::initializer_list<std::array<int, 3>> ranges)
{
    if (!s)
        return std::nullopt;
    QString r(*s);
    for (QChar &c : r) {
        for (const auto &[from, to, offset] : ranges) {
            if (c.unicode() >= from && c.unicode() <= to) {
                c = QChar(char16_t(c.unicode() + offset));
                // Without leaving the loop here, a code just shifted could fall into a later range
                // and be shifted twice.
                break;
            }
        }
    }
    return r;
}

} // namespace

// ---------------------------------------------------------------- tokens, lists and replacement

int32_t n_dwr_string::of_arraytostring(const QStringList &as_source, const Text &as_delimiter,
                                       QString &as_ref_string) const
{
    // On -1 the caller's result string is left untouched.
    if (!as_delimiter || as_source.isEmpty())
        return -1;
    QString joined;
    bool first = true;
    for (const QString &e : as_source) {
        // Empty entries are dropped together with their delimiter: "a", "" and "b" joined by ","
        // give "a,b". A list of nothing but empty entries still answers 1, with an empty text.
        if (e.isEmpty())
            continue;
        if (!first)
            joined += *as_delimiter;
        joined += e;
        first = false;
    }
    as_ref_string = joined;
    return 1;
}

n_dwr_string::Long n_dwr_string::of_countoccurrences(const Text &as_source, const Text &as_target) const
{
    if (!as_source || !as_target)
        return std::nullopt;
    // Case is ignored unless the caller says otherwise.
    return of_countoccurrences(as_source, as_target, true);
}

n_dwr_string::Long n_dwr_string::of_countoccurrences(const Text &as_source, const Text &as_target,
                                                     const Flag &ab_ignorecase) const
{
    if (!as_source || !as_target || !ab_ignorecase)
        return std::nullopt;
    const QString s = *ab_ignorecase ? lower1(*as_source) : *as_source;
    const QString t = *ab_ignorecase ? lower1(*as_target) : *as_target;
    int32_t count = 0;
    // The search goes on after the whole match, so overlapping matches are not counted: "aa"
    // occurs once in "aaa". An empty target gives 0, because pos never finds it.
    for (int p = pos(s, t); p > 0; p = pos(s, t, p + int(t.size())))
        ++count;
    return count;
}

n_dwr_string::Text n_dwr_string::of_gettoken(Text &as_source, const Text &as_separator) const
{
    if (!as_source || !as_separator)
        return std::nullopt;
    const int p = pos(*as_source, *as_separator);
    // With no separator left the whole text is the last token, and the source becomes empty rather
    // than null, so a caller can loop until it is empty.
    if (p == 0) {
        const QString whole = *as_source;
        as_source = QString();
        return whole;
    }
    // For "a;b;c" and ";" p is 2: the token is "a" and the source keeps "b;c".
    const QString first = as_source->left(p - 1);
    as_source = as_source->mid(p - 1 + as_separator->size());
    return first;
}

n_dwr_string::Text n_dwr_string::of_globalreplace(const Text &as_source, const Text &as_old,
                                                  const Text &as_new) const
{
    if (!as_source || !as_old || !as_new)
        return std::nullopt;
    return of_globalreplace(as_source, as_old, as_new, true);
}

n_dwr_string::Text n_dwr_string::of_globalreplace(const Text &as_source, const Text &as_old,
                                                  const Text &as_new, const Flag &ab_ignorecase) const
{
    if (!as_source || !as_old || !as_new || !ab_ignorecase)
        return std::nullopt;
    const int oldLen = int(as_old->size());
    const int newLen = int(as_new->size());
    const QString old = *ab_ignorecase ? lower1(*as_old) : *as_old;
    QString source = *as_source;
    // The folded copy is made again after each replacement, because a new text of another length
    // moves all later positions. Only the search is folded; the untouched parts of the source and
    // the new text keep their case.
    auto searchCopy = [&] { return *ab_ignorecase ? lower1(source) : source; };
    QString search = searchCopy();
    // An empty old text is never found, so the source then comes back unchanged.
    int s = pos(search, old);
    while (s > 0) {
        source.replace(s - 1, oldLen, *as_new);
        search = searchCopy();
        // Go on right after the inserted text: it is never searched again.
        s = pos(search, old, s + newLen);
    }
    return source;
}

n_dwr_string::Long n_dwr_string::of_lastpos(const Text &as_source, const Text &as_target) const
{
    if (!as_source || !as_target)
        return std::nullopt;
    // Starting at the last character searches the whole text.
    return of_lastpos(as_source, as_target, int32_t(as_source->size()));
}

n_dwr_string::Long n_dwr_string::of_lastpos(const Text &as_source, const Text &as_target,
                                            const Long &al_start) const
{
    if (!as_source || !as_target || !al_start)
        return std::nullopt;
    const QString &s = *as_source;
    if (s.isEmpty() || as_target->isEmpty())
        return 0;
    // A start of 0 means the end of the text, one beyond the end is cut back to it, and a negative
    // one skips the loop and gives 0.
    const int32_t start = *al_start == 0 ? int32_t(s.size()) : *al_start;
    for (int32_t c = std::min(start, int32_t(s.size())); c >= 1; --c) {
        // The start limits where a match begins, not where it ends: "bc" in "abcabc" from 5 is
        // found at 5 although it runs to 6. The comparison is case-sensitive.
        if (QStringView(s).mid(c - 1).startsWith(*as_target))
            return c;
    }
    return 0;
}

n_dwr_string::Long n_dwr_string::of_parsetoarray(const Text &as_source, const Text &as_delimiter,
                                                 QStringList &as_array) const
{
    if (!as_source || !as_delimiter)
        return std::nullopt;
    const QString &source = *as_source;
    // A source of nothing but spaces gives 0 pieces and leaves the array as it was.
    if (trim32(source).isEmpty())
        return 0;
    // Writes piece k, counted from 1, and lengthens the array only as far as needed. The array is
    // not cleared, so entries beyond the returned count may remain from earlier use and the caller
    // must go by the count.
    auto put = [&as_array](int32_t k, const QString &v) {
        while (as_array.size() < k)
            as_array.append(QString());
        as_array[k - 1] = v;
    };
    const int d = int(as_delimiter->size());
    // Delimiters are matched without regard to case, while the pieces are cut from the source
    // itself and keep their case.
    const QString upperSource = upper1(source);
    const QString upperDelimiter = upper1(*as_delimiter);
    int p = pos(upperSource, upperDelimiter);
    if (p == 0) {
        put(1, source);
        return 1;
    }
    int32_t count = 0;
    // start is the position of the current piece. For "a,b," the pieces "a" and "b" end at 2 and
    // 4, start becomes 5, and nothing is left, so the count is 2. Two delimiters in a row, as in
    // "a,,b", do give an empty piece between them.
    int start = 1;
    while (p > 0) {
        ++count;
        put(count, source.mid(start - 1, p - start));
        start = p + d;
        p = pos(upperSource, upperDelimiter, start);
    }
    // A delimiter at the very end adds no empty last piece.
    const QString rest = source.mid(start - 1);
    if (!rest.isEmpty())
        put(++count, rest);
    return count;
}

n_dwr_string::Text n_dwr_string::of_quote(const Text &as_source) const
{
    if (!as_source)
        return std::nullopt;
    return QLatin1Char('"') + *as_source + QLatin1Char('"');
}

int16_t n_dwr_string::of_stringtoarray(Text as_source, const Text &as_separator, QStringList &as_result) const
{
    // Unlike of_parsetoarray, this one empties the result first and matches the separator
    // case-sensitively.
    as_result.clear();
    int16_t n = 0;
    // The source is a copy of the caller's, so of_gettoken may eat it up. The limit keeps the
    // 16-bit count from overflowing, and any text beyond that many pieces is left out.
    while (as_source && !as_source->isEmpty() && n < INT16_MAX) {
        const Text piece = of_gettoken(as_source, as_separator);
        if (!piece)
            break; // a null separator cuts nothing: stop instead of looping
        as_result.append(*piece);
        ++n;
    }
    return n;
}

// ---------------------------------------------------------------- character classes

n_dwr_string::Flag n_dwr_string::of_isalpha(const Text &as_source) const
{
    return allIn(as_source, isAlpha);
}

n_dwr_string::Flag n_dwr_string::of_isalphanum(const Text &as_source) const
{
    return allIn(as_source, [](char16_t c) { return isAlpha(c) || isDigit(c); });
}

n_dwr_string::Flag n_dwr_string::of_isarithmeticoperator(const Text &as_source) const
{
    return allIn(as_source, [](char16_t c) { return QStringView(u"()*+-/^").contains(QChar(c)); });
}

n_dwr_string::Flag n_dwr_string::of_iscomparisonoperator(const Text &as_source) const
{
    return allIn(as_source, [](char16_t c) { return c == u'<' || c == u'=' || c == u'>'; });
}

bool n_dwr_string::of_isempty(const Text &as_source) const
{
    return !as_source || as_source->isEmpty();
}

n_dwr_string::Flag n_dwr_string::of_isformat(const Text &as_source) const
{
    // The printable ASCII characters that are neither letter nor digit; beginning at 33 leaves out
    // the space.
    return allIn(as_source, [](char16_t c) { return c >= 33 && c <= 126 && !isAlpha(c) && !isDigit(c); });
}

n_dwr_string::Flag n_dwr_string::of_islower(const Text &as_source) const
{
    if (!as_source)
        return std::nullopt;
    // A text without letters equals its folded copy, so "12" and the empty text count as lower
    // case, and by of_isupper as upper case too.
    return lower1(*as_source) == *as_source;
}

n_dwr_string::Flag n_dwr_string::of_isnum(const Text &as_source) const
{
    return allIn(as_source, isDigit);
}

n_dwr_string::Flag n_dwr_string::of_isprintable(const Text &as_source) const
{
    return allIn(as_source, isPrintable);
}

n_dwr_string::Flag n_dwr_string::of_ispunctuation(const Text &as_source) const
{
    return allIn(as_source, [](char16_t c) { return QStringView(u"!\"',.:;?").contains(QChar(c)); });
}

n_dwr_string::Flag n_dwr_string::of_isspace(const Text &as_source) const
{
    if (!as_source)
        return std::nullopt;
    if (as_source->isEmpty())
        return false;
    // Only characters of code 32 count here; of_iswhitespace also accepts codes 8 to 13.
    return trim32(*as_source).isEmpty();
}

n_dwr_string::Flag n_dwr_string::of_isupper(const Text &as_source) const
{
    if (!as_source)
        return std::nullopt;
    return upper1(*as_source) == *as_source;
}

n_dwr_string::Flag n_dwr_string::of_iswhitespace(const Text &as_source) const
{
    return allIn(as_source, isWhiteSpace);
}

n_dwr_string::Text n_dwr_string::of_removenonprint(const Text &as_source) const
{
    if (!as_source)
        return std::nullopt;
    QString r;
    for (QChar c : *as_source)
        if (isPrintable(c.unicode()))
            r += c;
    return r;
}

n_dwr_string::Text n_dwr_string::of_removewhitespace(const Text &as_source) const
{
    if (!as_source)
        return std::nullopt;
    QString r;
    for (QChar c : *as_source)
        if (!isWhiteSpace(c.unicode()))
            r += c;
    return r;
}

// ---------------------------------------------------------------- trimming and padding

n_dwr_string::Text n_dwr_string::of_lefttrim(const Text &as_source) const
{
    // The default removes spaces only and leaves unprintable characters in place.
    return of_lefttrim(as_source, true, false);
}

n_dwr_string::Text n_dwr_string::of_lefttrim(const Text &as_source, const Flag &ab_remove_spaces) const
{
    if (!ab_remove_spaces)
        return std::nullopt;
    return of_lefttrim(as_source, ab_remove_spaces, false);
}

n_dwr_string::Text n_dwr_string::of_lefttrim(const Text &as_source, const Flag &ab_remove_spaces,
                                             const Flag &ab_remove_nonprint) const
{
    return trimSide(*this, as_source, ab_remove_spaces, ab_remove_nonprint, Side::Left);
}

n_dwr_string::Text n_dwr_string::of_righttrim(const Text &as_source) const
{
    return of_righttrim(as_source, true, false);
}

n_dwr_string::Text n_dwr_string::of_righttrim(const Text &as_source, const Flag &ab_remove_spaces) const
{
    if (!ab_remove_spaces)
        return std::nullopt;
    return of_righttrim(as_source, ab_remove_spaces, false);
}

n_dwr_string::Text n_dwr_string::of_righttrim(const Text &as_source, const Flag &ab_remove_spaces,
                                              const Flag &ab_remove_nonprint) const
{
    return trimSide(*this, as_source, ab_remove_spaces, ab_remove_nonprint, Side::Right);
}

n_dwr_string::Text n_dwr_string::of_trim(const Text &as_source) const
{
    return of_trim(as_source, true, false);
}

n_dwr_string::Text n_dwr_string::of_trim(const Text &as_source, const Flag &ab_remove_spaces) const
{
    if (!ab_remove_spaces)
        return std::nullopt;
    return of_trim(as_source, ab_remove_spaces, false);
}

n_dwr_string::Text n_dwr_string::of_trim(const Text &as_source, const Flag &ab_remove_spaces,
                                         const Flag &ab_remove_nonprint) const
{
    if (!as_source || !ab_remove_spaces || !ab_remove_nonprint)
        return std::nullopt;
    // Both sides go through the character-by-character trim, left first. Without the nonprint
    // option the plain trim of spaces below gives the same result in one step.
    if (*ab_remove_nonprint)
        return of_righttrim(of_lefttrim(as_source, ab_remove_spaces, ab_remove_nonprint), ab_remove_spaces,
                            ab_remove_nonprint);
    return *ab_remove_spaces ? trim32(*as_source) : *as_source;
}

namespace
{
// The source padded to `length` characters: the symbol repeated from the
// result's first character, with the source written over the end (left) or the
// start (right) of it. The result is made in one allocation of exactly `length`
// characters; null when the machine cannot hold that many.
n_dwr_string::Text padded(const QString &source, int32_t length, QStringView symbol, bool left)
{
    // Needs a length greater than the source's and a symbol that is not empty: otherwise the copy
    // would start before or run past the buffer, or the remainder would divide by 0. The callers
    // test both first.
    QString out;
    try {
        out.resize(length);
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    const qsizetype at = left ? length - source.size() : 0;
    const qsizetype n = symbol.size();
    QChar *d = out.data();
    // The pattern counts from the start of the result, not from the edge of the source: "7" padded
    // to 5 with "ab" fills "ababa" and ends as "abab7" on the left or "7baba" on the right.
    for (qsizetype i = 0; i < length; ++i)
        d[i] = symbol[i % n];
    std::copy(source.cbegin(), source.cend(), d + at);
    return out;
}
} // namespace

n_dwr_string::Text n_dwr_string::of_padleft(const Text &as_source, const Long &al_length) const
{
    if (!as_source || !al_length)
        return std::nullopt;
    // A text already long enough is returned whole, never cut. This also keeps a zero or negative
    // length away from padded.
    if (as_source->size() >= *al_length)
        return as_source;
    return padded(*as_source, *al_length, u" ", true);
}

n_dwr_string::Text n_dwr_string::of_padleft(const Text &as_source, const Long &al_length,
                                            const Text &as_symbol) const
{
    // Unlike the overload without a symbol, a null length or symbol gives the source back
    // unchanged instead of null.
    if (!as_source || !al_length || !as_symbol || as_source->size() >= *al_length || as_symbol->isEmpty())
        return as_source;
    return padded(*as_source, *al_length, *as_symbol, true);
}

n_dwr_string::Text n_dwr_string::of_padright(const Text &as_source, const Long &al_length) const
{
    if (!as_source || !al_length)
        return std::nullopt;
    if (as_source->size() >= *al_length)
        return as_source;
    return padded(*as_source, *al_length, u" ", false);
}

n_dwr_string::Text n_dwr_string::of_padright(const Text &as_source, const Long &al_length,
                                             const Text &as_symbol) const
{
    // The same rule as in of_padleft: when padding is impossible or not needed, the source itself
    // is the answer.
    if (!as_source || !al_length || !as_symbol || as_source->size() >= *al_length || as_symbol->isEmpty())
        return as_source;
    return padded(*as_source, *al_length, *as_symbol, false);
}

QString n_dwr_string::of_remove_last_spaces_and_empty_rows(const Text &as_source) const
{
    QStringList rows;
    const Long parsed = of_parsetoarray(as_source, QStringLiteral("\r\n"), rows);
    // A null source and one of nothing but spaces both end here as an empty text.
    if (!parsed || *parsed <= 0)
        return QString();
    int32_t count = *parsed;
    bool atEnd = true;
    // Runs from the last row upwards: each row loses its trailing spaces, but empty rows are
    // dropped only until the first row with content. Rows "a  ", "", "b " and "  " become "a", ""
    // and "b".
    for (int32_t k = *parsed; k >= 1; --k) {
        rows[k - 1] = rightTrim32(rows[k - 1]);
        if (atEnd && rows[k - 1].isEmpty())
            --count;
        else
            atEnd = false;
    }
    return QStringList(rows.mid(0, count)).join(QStringLiteral("\r\n"));
}

QString n_dwr_string::of_remove_last_spaces_empty_rows(const Text &as_source) const
{
    return of_remove_last_spaces_and_empty_rows(as_source);
}

// ---------------------------------------------------------------- keyword lists, code pages, words

n_dwr_string::Text n_dwr_string::of_getkeyvalue(const Text &as_source, const Text &as_keyword,
                                                const Text &as_separator) const
{
    if (!as_source || !as_keyword || !as_separator)
        return std::nullopt;
    const QString keyword = lower1(*as_keyword);
    QString rest = *as_source;
    for (;;) {
        // The keyword is found without regard to case. An empty keyword is never found and gives
        // an empty text.
        const int k = pos(lower1(rest), keyword);
        if (k == 0)
            return QString();
        // Cutting off everything up to the end of the match shortens the rest on every turn, so
        // the loop ends even if no match is followed by "=".
        rest = leftTrim32(rest.mid(k - 1 + keyword.size()));
        if (rest.startsWith(u'=')) {
            // The rest now begins with "=", so the value starts at position 2. For "= 2;c=3" the
            // separator is at 4 and two characters, " 2", are taken and trimmed to "2". Without a
            // separator the value runs to the end.
            const int s = pos(rest, *as_separator, 2);
            return trim32(s > 0 ? rest.mid(1, s - 2) : rest.mid(1));
        }
    }
}

std::optional<int16_t> n_dwr_string::of_setkeyvalue(Text &as_source, const Text &as_keyword,
                                                    const Text &as_keyvalue, const Text &as_separator) const
{
    if (!as_source || !as_keyword || !as_keyvalue || !as_separator)
        return std::nullopt;
    const QString keyword = lower1(*as_keyword);
    QString list = *as_source;
    int16_t answer = -1;
    // Everything up to this position is done with, and each search begins one character after it.
    int from = 0;
    for (;;) {
        const int k = pos(lower1(list), keyword, from + 1);
        if (k == 0)
            break;
        // A match counts as a key only if "=" follows, with spaces allowed between; any other
        // match is stepped over.
        if (!leftTrim32(list.mid(k - 1 + keyword.size())).startsWith(u'=')) {
            from = k;
            continue;
        }
        // In "a=1;b=2" with "a" set to "9", e is 2 and s is 4, giving "a=9;b=2". The loop then
        // goes on from 3, so later entries with the same keyword are rewritten too.
        const int e = pos(list, QStringLiteral("="), k + 1);
        const int s = pos(list, *as_separator, e + 1);
        QString updated = list.left(e) + *as_keyvalue;
        if (s > 0)
            updated += *as_separator + list.mid(s - 1 + as_separator->size());
        list = updated;
        answer = 1;
        // Go on after the value just written, so a value that holds "keyword=" is
        // not found and written again without end.
        from = e + int(as_keyvalue->size());
    }
    // If no key matched, the list is still the original text and the answer stays -1; a missing
    // key is not added.
    as_source = list;
    return answer;
}

n_dwr_string::Text n_dwr_string::of_dos2win(const Text &str) const
{
    // Maps 128 to 175 onto 192 to 239, and 224 to 239 onto 240 to 255.
    return shiftCodes(str, {{128, 175, 64}, {224, 239, 16}});
}

n_dwr_string::Text n_dwr_string::of_win2dos(const Text &str) const
{
    // Takes the two target ranges of of_dos2win back to where they came from: 192 becomes 128 and
    // 255 becomes 239.
    return shiftCodes(str, {{192, 239, -64}, {240, 255, -16}});
}

QString n_dwr_string::of_text_for_expression(const Text &a_str) const
{
    // Tildes come first, because the next two steps insert tildes of their own that would
    // otherwise be multiplied as well. A single quote gets two tildes before it and a double quote
    // one, and a null text ends as an empty one.
    Text s = of_globalreplace(a_str, QStringLiteral("~"), QStringLiteral("~~~~"));
    s = of_globalreplace(s, QStringLiteral("\""), QStringLiteral("~\""));
    s = of_globalreplace(s, QStringLiteral("'"), QStringLiteral("~~'"));
    return s.value_or(QString());
}

n_dwr_string::Text n_dwr_string::of_text_for_text(const Text &a_str) const
{
    Text s = of_globalreplace(a_str, QStringLiteral("&"), QStringLiteral("&&"));
    // Tildes must be doubled before the quotes get theirs: a tilde followed by a single quote
    // becomes three tildes and the quote. A null text passes through each step as null.
    s = of_globalreplace(s, QStringLiteral("~"), QStringLiteral("~~"));
    s = of_globalreplace(s, QStringLiteral("'"), QStringLiteral("~'"));
    return of_globalreplace(s, QStringLiteral("\""), QStringLiteral("~\""));
}

n_dwr_string::Text n_dwr_string::of_wordcap(const Text &as_source) const
{
    if (!as_source)
        return std::nullopt;
    // Everything is lowered first, so capitals inside a word are lost: "JOHN o-neil" becomes "John
    // O-Neil".
    QString r = lower1(*as_source);
    bool wordStart = true;
    for (QChar &c : r) {
        if (isAlpha(c.unicode())) {
            if (wordStart)
                c = c.toUpper();
            wordStart = false;
        } else {
            // Any character other than an ASCII letter ends the word, digits and hyphens included,
            // and the next letter is made a capital.
            wordStart = true;
        }
    }
    return r;
}
