/*
 * Provides the 4GL's functions on text, numbers, dates and times in three layers. Typed functions
 * do the work on Qt and C++ values and answer unreadable input with a fallback such as 0, midnight
 * or 1900-01-01. The nullable layer takes Values, turns null arguments into a null answer with few
 * exceptions, converts the rest and calls the typed layer. On top, findBuiltin maps a name to a
 * table entry with a handler for an argument array. Shared patterns read the text, so IsDate and
 * Date agree on what a date is. The one changeable state is the test clock behind Today and Now.
 */
#include "platform/runtime/Builtins.h"

#include <QHash>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>

#include "platform/runtime/DisplayFormat.h"
#include "platform/runtime/TestSeams.h"

namespace pb
{

namespace
{
// Holds the fixed time for tests. A default QDateTime is invalid, and TodayNow takes that as "use
// the real clock".
QDateTime &clockSlot()
{
    static QDateTime t;
    return t;
}

// Without `all` just the blank counts as space; with it tab, line breaks, vertical tab, form feed
// and the no-break space (0xA0) count too.
bool isSpaceChar(QChar c, bool all)
{
    if (c == QLatin1Char(' '))
        return true;
    if (!all)
        return false;
    const char16_t u = c.unicode();
    return u == '\t' || u == '\n' || u == '\r' || u == '\v' || u == '\f' || u == 0xA0;
}

// Accepts "5.", ".5", "-1.2e3" and surrounding blanks or tabs. A lone "." or sign, an empty text
// and "1,5" fail, since at least one digit is required and the point is the one decimal mark.
const QRegularExpression &numberPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^[ \\t]*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?[ \\t]*$"));
    return re;
}

// The \2 demands the same separator twice, so "2024-03-05" matches and "2024-03/05" does not.
// Groups 1, 3 and 4 are year, month and day; 5 to 8 are the time, where hour and minute come
// together or not at all. Inserting a group would shift the numbers parseDateTime uses.
const QRegularExpression &dateTimePattern()
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})"
                       "(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,6}))?)?)?\\s*$"));
    return re;
}

// Groups 1 to 4 are hour, minute, second and fraction; the last two may be empty.
const QRegularExpression &timePattern()
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,6}))?)?\\s*$"));
    return re;
}

// The fraction is padded on the right to microseconds before the division: "5" becomes 500000 and
// so 500 ms, "123456" gives 123 ms. Values out of range, such as hour 25, pass the patterns and
// come out as an invalid QTime, which callers must test.
QTime timeFromParts(const QString &h, const QString &m, const QString &s, const QString &f)
{
    const int msec = f.isEmpty() ? 0 : f.leftJustified(6, QLatin1Char('0')).toInt() / 1000;
    return QTime(h.toInt(), m.toInt(), s.isEmpty() ? 0 : s.toInt(), msec);
}

// Reads "yyyy-mm-dd[ hh:mm[:ss[.ffffff]]]"; `hasTime` tells whether a time
// part was there. An invalid result means the text is no date.
QDateTime parseDateTime(const QString &text, bool *hasTime = nullptr)
{
    const QRegularExpressionMatch m = dateTimePattern().match(text);
    if (!m.hasMatch())
        return QDateTime();
    // The pattern checks digits only; QDate is what refuses 2024-02-30.
    const QDate d(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!d.isValid())
        return QDateTime();
    QTime t(0, 0);
    if (!m.captured(5).isEmpty()) {
        t = timeFromParts(m.captured(5), m.captured(6), m.captured(7), m.captured(8));
        if (!t.isValid())
            return QDateTime();
    }
    // Written on success only, so a caller has to initialise its flag or test the result first.
    if (hasTime)
        *hasTime = !m.captured(5).isEmpty();
    return wallClock(d, t);
}

QTime parseTime(const QString &text)
{
    const QRegularExpressionMatch m = timePattern().match(text);
    if (!m.hasMatch())
        return QTime();
    return timeFromParts(m.captured(1), m.captured(2), m.captured(3), m.captured(4));
}

// The answer of Date and DateTime for text or parts that form no valid date.
const QDate kNullDate(1900, 1, 1);
} // namespace

// ------------------------------------------------------------------ text

QString String(const Value &value, const QString &format)
{
    // A format may supply its own text for null. When it gives none, the answer is a null QString
    // rather than an empty one, and nullable::String relies on that difference to answer null.
    if (value.isNull()) {
        const QString n = format.isEmpty() ? QString() : formatValue(value, format).text;
        return n.isEmpty() ? QString() : n;
    }
    if (format.isEmpty())
        return value.toString();
    return formatValue(value, format, kindOf(value)).text;
}

qint64 Len(const QString &s)
{
    return s.size();
}

// A count of zero or less is caught first, because QString::left would answer the whole string for
// a negative count.
QString Left(const QString &s, qint64 n)
{
    return n <= 0 ? QString(QLatin1String("")) : s.left(n);
}

QString Right(const QString &s, qint64 n)
{
    return n <= 0 ? QString(QLatin1String("")) : s.right(n);
}

// Like Right, but the cut never splits a character that takes several UTF-16 units. It moves
// forward to the next boundary, so the answer may be shorter than n and is never longer. With a
// letter followed by one emoji (3 units) and n = 1, the cut at 2 lies inside the emoji, moves to
// 3, and nothing remains.
QString RightWhole(const QString &s, qint64 n)
{
    if (n <= 0)
        return QString(QLatin1String(""));
    if (n >= s.size())
        return s;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    finder.setPosition(int(s.size() - n));
    if (!finder.isAtBoundary())
        finder.toNextBoundary();
    return s.mid(finder.position());
}

// Positions count from 1. Mid("hello", 2, 3) takes 3 units from index 1 and answers "ell"; a
// length past the end is cut to what is left.
QString Mid(const QString &s, qint64 start, qint64 length)
{
    if (start < 1 || start > s.size() || length <= 0)
        return QString(QLatin1String(""));
    return s.mid(start - 1, qMin<qint64>(length, s.size() - (start - 1)));
}

// Searches from `start`, counted from 1, and answers a position in the whole string. Pos("banana",
// "an", 3) finds index 3 and answers 4. When indexOf answers -1, the + 1 turns it into 0 for "not
// found".
qint64 Pos(const QString &s, const QString &search, qint64 start)
{
    if (search.isEmpty() || start < 1 || start > s.size())
        return 0;
    return s.indexOf(search, start - 1, Qt::CaseSensitive) + 1;
}

// `start` is the last position at which a match may begin, and 0 means the end of the string (-1
// for Qt). LastPos("banana", "an", 3) looks back from index 2, finds index 1 and answers 2. A
// start past the end is pulled back to the last character.
qint64 LastPos(const QString &s, const QString &search, qint64 start)
{
    if (search.isEmpty() || start < 0)
        return 0;
    const qsizetype from = start == 0 ? -1 : qMin<qint64>(start, s.size()) - 1;
    return s.lastIndexOf(search, from, Qt::CaseSensitive) + 1;
}

QString LeftTrim(const QString &s, bool all)
{
    qsizetype i = 0;
    while (i < s.size() && isSpaceChar(s[i], all))
        ++i;
    return s.mid(i);
}

QString RightTrim(const QString &s, bool all)
{
    qsizetype n = s.size();
    while (n > 0 && isSpaceChar(s[n - 1], all))
        --n;
    return s.left(n);
}

QString Trim(const QString &s, bool all)
{
    return RightTrim(LeftTrim(s, all), all);
}
QString Upper(const QString &s)
{
    return s.toUpper();
}
QString Lower(const QString &s)
{
    return s.toLower();
}

// Appends whole patterns until n is reached and cuts the surplus: Fill("ab", 5) builds "ababab"
// and answers "ababa". An empty pattern must be refused up front, as the loop would never end.
// Lengths above kMaxFill are silently lowered to it.
QString Fill(const QString &pattern, qint64 n)
{
    if (n <= 0 || pattern.isEmpty())
        return QString(QLatin1String(""));
    n = qMin(n, kMaxFill);
    QString out;
    out.reserve(n);
    while (out.size() < n)
        out += pattern;
    out.truncate(n);
    return out;
}

QString Space(qint64 n)
{
    return n <= 0 ? QString(QLatin1String("")) : QString(qMin(n, kMaxFill), QLatin1Char(' '));
}

// Any character that is not a letter starts a new word, digits and apostrophes included: "o'neill
// 2nd" becomes "O'Neill 2Nd". Letters inside a word end up lower case.
QString WordCap(const QString &s)
{
    QString out = s.toLower();
    bool start = true;
    for (QChar &c : out) {
        if (c.isLetter()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            start = true;
        }
    }
    return out;
}

// The pattern is a QRegularExpression and may match anywhere in the text, so anchors are up to the
// caller. An invalid pattern answers false instead of failing.
bool Match(const QString &s, const QString &pattern)
{
    const QRegularExpression re(pattern);
    return re.isValid() && re.match(s).hasMatch();
}

// Replace("abcdef", 2, 3, "X") removes "bcd" and answers "aXef". With n = 0 it inserts before
// `start`; a start past the end appends. A start below 1 or a negative n leaves the text as it is.
QString Replace(const QString &s, qint64 start, qint64 n, const QString &replacement)
{
    if (start < 1 || n < 0)
        return s;
    if (start > s.size())
        return s + replacement;
    QString out = s;
    out.replace(start - 1, qMin<qint64>(n, s.size() - (start - 1)), replacement);
    return out;
}

// The buffer begins uninitialised; the mirrored index writes each position exactly once, so no
// cell is left unset.
QString Reverse(const QString &s)
{
    QString out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i)
        out[s.size() - 1 - i] = s[i];
    return out;
}

// Only the low 16 bits count: 65601 (65536 + 65) gives "A". Zero is handled apart so that no NUL
// character gets into a text.
QString Char(int code)
{
    const char16_t c = char16_t(code & 0xFFFF);
    return c == 0 ? QString(QLatin1String("")) : QString(QChar(c));
}

// Answers the first UTF-16 unit, the reverse of Char for codes 1 to 65535, and 0 for an empty
// text.
int Asc(const QString &s)
{
    return s.isEmpty() ? 0 : s.at(0).unicode();
}

// ------------------------------------------------------- number tests

bool IsNumber(const QString &s)
{
    return numberPattern().match(s).hasMatch();
}
// A date followed by a time also passes, as in "2024-05-01 10:30".
bool IsDate(const QString &s)
{
    return parseDateTime(s).isValid();
}
// Takes a bare time only. "2024-05-01 10:30" fails here although Time() can read its time part.
bool IsTime(const QString &s)
{
    return parseTime(s).isValid();
}

// ------------------------------------------------------- conversions

double Double(const QString &s)
{
    return IsNumber(s) ? s.trimmed().toDouble() : 0.0;
}
Decimal Dec(const QString &s)
{
    return IsNumber(s) ? Decimal::parse(s).value_or(Decimal()) : Decimal();
}
float Real(const QString &s)
{
    return float(Double(s));
}

// Drops the fraction toward zero, "-2.9" giving -2. Text outside the 32-bit range answers 0; the
// overload for double wraps instead.
qint32 Long(const QString &s)
{
    const double d = std::trunc(Double(s));
    if (d < double(std::numeric_limits<qint32>::min()) || d > double(std::numeric_limits<qint32>::max()))
        return 0;
    return qint32(d);
}

// Wraps modulo 2^32: 3000000000 becomes -1294967296. fmod runs first so that the cast to qint64
// has a value in range even for huge doubles, where it would otherwise be undefined.
qint32 Long(double d)
{
    if (std::isnan(d) || std::isinf(d))
        return 0;
    return qint32(quint32(qint64(std::fmod(std::trunc(d), 4294967296.0))));
}

// As with Long, text out of range gives 0: "40000" answers 0, while the number 40000 wraps in the
// overload below.
qint16 Integer(const QString &s)
{
    const double d = std::trunc(Double(s));
    if (d < -32768.0 || d > 32767.0)
        return 0;
    return qint16(d);
}

// Wraps modulo 2^16, so 40000 becomes 40000 - 65536 = -25536.
qint16 Integer(double d)
{
    if (std::isnan(d) || std::isinf(d))
        return 0;
    return qint16(quint16(qint64(std::fmod(std::trunc(d), 65536.0))));
}

// ------------------------------------------------------------- numbers

double Round(double x, int n)
{
    return roundHalfAwayFromZero(x, n);
}

// Cuts toward zero, and a negative n cuts before the decimal point: Truncate(1234, -2) scales to
// 12.34, keeps 12 and answers 1200.
double Truncate(double x, int n)
{
    if (std::isnan(x) || std::isinf(x))
        return x;
    // Round first at a few more places so 0.29 * 100 (28.999...) stays 29.
    const double scale = std::pow(10.0, n);
    const double scaled = roundHalfAwayFromZero(x * scale, 6);
    return std::trunc(scaled) / scale;
}

// The result takes the sign of x: Mod(-7.0, 3.0) is -1. NaN marks a zero divisor.
double Mod(double x, double y)
{
    if (y == 0.0)
        return std::nan("");
    return std::fmod(x, y);
}

// Whole numbers have no NaN, so a zero divisor answers 0; the test also keeps the % from being
// undefined.
qint64 Mod(qint64 x, qint64 y)
{
    return y == 0 ? 0 : x % y;
}
double Abs(double x)
{
    return std::fabs(x);
}
double Max(double a, double b)
{
    return a >= b ? a : b;
}
double Min(double a, double b)
{
    return a <= b ? a : b;
}
int Sign(double x)
{
    return x > 0 ? 1 : x < 0 ? -1 : 0;
}
// Rounds down, not toward zero: Int(-3.2) is -4 where Long(-3.2) is -3.
double Int(double x)
{
    return std::floor(x);
}
double Ceiling(double x)
{
    return std::ceil(x);
}
double Sqrt(double x)
{
    return x < 0 ? std::nan("") : std::sqrt(x);
}
double Exp(double x)
{
    return std::exp(x);
}
// Zero is refused along with negative numbers, since std::log would answer minus infinity and not
// the NaN that nullable::Log turns into null.
double Log(double x)
{
    return x <= 0 ? std::nan("") : std::log(x);
}
double LogTen(double x)
{
    return x <= 0 ? std::nan("") : std::log10(x);
}
// Answers x times pi, not the constant alone: Pi(2) is about 6.283.
double Pi(double x)
{
    return M_PI * x;
}

// ------------------------------------------------------- dates, times

QDate Date(const QString &s)
{
    const QDateTime dt = parseDateTime(s);
    return dt.isValid() ? dt.date() : kNullDate;
}

// QDate itself also holds years before 1 and after 9999, hence the extra range test.
QDate Date(int year, int month, int day)
{
    const QDate d(year, month, day);
    return d.isValid() && year >= 1 && year <= 9999 ? d : kNullDate;
}

QDate Date(const QDateTime &dt)
{
    return dt.date();
}

// Tries a bare time, then a date with a time, so "10:30" and "2024-05-01 10:30" both answer 10:30.
// Anything else gives midnight.
QTime Time(const QString &s)
{
    QTime t = parseTime(s);
    if (!t.isValid()) {
        bool hasTime = false;
        const QDateTime dt = parseDateTime(s, &hasTime);
        if (dt.isValid() && hasTime)
            t = dt.time();
    }
    return t.isValid() ? t : QTime(0, 0);
}

// QTime stops at milliseconds, so microseconds below 1000 are lost: 1999 keeps 1 ms.
QTime Time(int hour, int minute, int second, int microsecond)
{
    const QTime t(hour, minute, second, microsecond / 1000);
    return t.isValid() ? t : QTime(0, 0);
}

QTime Time(const QDateTime &dt)
{
    return dt.time();
}

QDateTime DateTime(const QDate &d, const QTime &t)
{
    return wallClock(d, t.isValid() ? t : QTime(0, 0));
}

QDateTime DateTime(const QString &s)
{
    const QDateTime dt = parseDateTime(s);
    return dt.isValid() ? dt : wallClock(kNullDate, QTime(0, 0));
}

QDate RelativeDate(const QDate &d, qint64 n)
{
    return d.addDays(n);
}

// Adds n seconds but stays within the day: 23:59:50 plus 20 stops at 23:59:59, and going below
// zero stops at midnight. An invalid time stays invalid.
QTime RelativeTime(const QTime &t, qint64 n)
{
    if (!t.isValid())
        return QTime();
    const qint64 ms = qint64(t.msecsSinceStartOfDay()) + n * 1000;
    if (ms >= 86400000LL)
        return QTime(23, 59, 59);
    if (ms < 0)
        return QTime(0, 0);
    return QTime::fromMSecsSinceStartOfDay(int(ms));
}

// Positive when d2 is the later date: from 2024-02-28 to 2024-03-01 is 2 days, a leap day
// included.
qint64 DaysAfter(const QDate &d1, const QDate &d2)
{
    return d1.daysTo(d2);
}
qint64 SecondsAfter(const QTime &t1, const QTime &t2)
{
    return t1.secsTo(t2);
}
qint64 SecondsAfter(const QDateTime &t1, const QDateTime &t2)
{
    // As the clock reads: a summer-time change in between adds or takes no hour.
    return wallClock(t1).secsTo(wallClock(t2));
}

// Fixes the clock for Today, Now and TodayNow alike. An invalid QDateTime brings the real clock
// back.
void setNowForTesting(const QDateTime &now)
{
    clockSlot() = now;
}

// Today and Now each read the clock anew, so around midnight their answers can belong to different
// days. One call here gives date and time of the same moment.
QDateTime TodayNow()
{
    const QDateTime &fixed = clockSlot();
    return fixed.isValid() ? fixed : QDateTime::currentDateTime();
}

QDate Today()
{
    return TodayNow().date();
}
QTime Now()
{
    return TodayNow().time();
}
int Year(const QDate &d)
{
    return d.year();
}
int Month(const QDate &d)
{
    return d.month();
}
int Day(const QDate &d)
{
    return d.day();
}
// Qt counts Monday as 1 to Sunday as 7; this turns it into Sunday 1 to Saturday 7. Sunday gives 7
// % 7 + 1 = 1, Monday 1 % 7 + 1 = 2.
int DayNumber(const QDate &d)
{
    return d.dayOfWeek() % 7 + 1;
}

// An invalid date has dayOfWeek() 0 and would index before the array, so validity is tested first.
QString DayName(const QDate &d)
{
    static const char *const names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    return d.isValid() ? QString::fromLatin1(names[d.dayOfWeek() - 1]) : QString();
}

int Hour(const QTime &t)
{
    return t.hour();
}
int Minute(const QTime &t)
{
    return t.minute();
}
int Second(const QTime &t)
{
    return t.second();
}

// ------------------------------------------------------------- nullable

namespace nullable
{

namespace
{
// Takes pointers so that building the argument list copies no Value.
bool anyNull(std::initializer_list<const Value *> vs)
{
    for (const Value *v : vs)
        if (v->isNull())
            return true;
    return false;
}

// A number argument: numbers as they are, text through the 4GL's number
// reading.
double num(const Value &v)
{
    return v.isString() ? pb::Double(v.toString()) : v.toDouble();
}
// Whole numbers clamped to what a double holds exactly, so a wild argument
// gives a wild answer rather than undefined behaviour.
qint64 whole(const Value &v)
{
    // NaN becomes 0, since std::clamp would let it through to the cast. Infinity ends at plus or
    // minus 9.0e15, a bound that also lets RelativeTime multiply by 1000 without leaving 64 bits.
    const double d = num(v);
    if (std::isnan(d))
        return 0;
    return qint64(std::trunc(std::clamp(d, -9.0e15, 9.0e15)));
}

// A date argument: dates, date-times, or text read as a date.
QDate dateOf(const Value &v)
{
    // Unreadable text becomes 1900-01-01, not null, so Year of "abc" answers 1900.
    return v.isString() ? pb::Date(v.toString()) : v.toDate();
}
QTime timeOf(const Value &v)
{
    return v.isString() ? pb::Time(v.toString()) : v.toTime();
}
} // namespace

// The pb:: prefix is needed here and in the wrappers below: without it, lookup would stop at the
// function of the same name in this namespace and not reach the typed one.
Value Len(const Value &s)
{
    return s.isNull() ? Value() : Value(pb::Len(s.toString()));
}

Value Left(const Value &s, const Value &n)
{
    return anyNull({&s, &n}) ? Value() : Value(pb::Left(s.toString(), whole(n)));
}

Value Right(const Value &s, const Value &n)
{
    return anyNull({&s, &n}) ? Value() : Value(pb::Right(s.toString(), whole(n)));
}

Value Mid(const Value &s, const Value &start)
{
    return anyNull({&s, &start}) ? Value() : Value(pb::Mid(s.toString(), whole(start)));
}

Value Mid(const Value &s, const Value &start, const Value &length)
{
    return anyNull({&s, &start, &length}) ? Value()
                                          : Value(pb::Mid(s.toString(), whole(start), whole(length)));
}

Value Pos(const Value &s, const Value &search)
{
    return anyNull({&s, &search}) ? Value() : Value(pb::Pos(s.toString(), search.toString()));
}

Value Pos(const Value &s, const Value &search, const Value &start)
{
    return anyNull({&s, &search, &start}) ? Value()
                                          : Value(pb::Pos(s.toString(), search.toString(), whole(start)));
}

Value Trim(const Value &s, const Value &all)
{
    return anyNull({&s, &all}) ? Value() : Value(pb::Trim(s.toString(), all.toBool()));
}
Value LeftTrim(const Value &s, const Value &all)
{
    return anyNull({&s, &all}) ? Value() : Value(pb::LeftTrim(s.toString(), all.toBool()));
}
Value RightTrim(const Value &s, const Value &all)
{
    return anyNull({&s, &all}) ? Value() : Value(pb::RightTrim(s.toString(), all.toBool()));
}
Value WordCap(const Value &s)
{
    return s.isNull() ? Value() : Value(pb::WordCap(s.toString()));
}
Value Match(const Value &s, const Value &pattern)
{
    return anyNull({&s, &pattern}) ? Value() : Value(pb::Match(s.toString(), pattern.toString()));
}
Value Upper(const Value &s)
{
    return s.isNull() ? Value() : Value(pb::Upper(s.toString()));
}
Value Lower(const Value &s)
{
    return s.isNull() ? Value() : Value(pb::Lower(s.toString()));
}

Value Fill(const Value &pattern, const Value &n)
{
    return anyNull({&pattern, &n}) ? Value() : Value(pb::Fill(pattern.toString(), whole(n)));
}

Value Space(const Value &n)
{
    return n.isNull() ? Value() : Value(pb::Space(whole(n)));
}

Value Replace(const Value &s, const Value &start, const Value &n, const Value &replacement)
{
    if (anyNull({&s, &start, &n, &replacement}))
        return Value();
    return Value(pb::Replace(s.toString(), whole(start), whole(n), replacement.toString()));
}

Value Asc(const Value &s)
{
    return s.isNull() ? Value() : Value(pb::Asc(s.toString()));
}
Value Char(const Value &code)
{
    return code.isNull() ? Value() : Value(pb::Char(int(whole(code))));
}

// A Value that already holds a number passes without a look at its text.
Value IsNumber(const Value &s)
{
    if (s.isNull())
        return Value();
    return Value(s.isNumber() || pb::IsNumber(s.toString()));
}

Value IsDate(const Value &s)
{
    if (s.isNull())
        return Value();
    if (s.type() == Value::Type::Date || s.type() == Value::Type::DateTime)
        return Value(true);
    return Value(pb::IsDate(s.toString()));
}

// Only a Time value passes outright. Other types, DateTime among them, are judged by their text.
Value IsTime(const Value &s)
{
    if (s.isNull())
        return Value();
    if (s.type() == Value::Type::Time)
        return Value(true);
    return Value(pb::IsTime(s.toString()));
}

// The two branches treat overflow differently: the text "3000000000" answers 0, the number
// 3000000000 wraps to -1294967296.
Value Long(const Value &v)
{
    if (v.isNull())
        return Value();
    return v.isString() ? Value(pb::Long(v.toString())) : Value(pb::Long(v.toDouble()));
}

Value Integer(const Value &v)
{
    if (v.isNull())
        return Value();
    return v.isString() ? Value(int(pb::Integer(v.toString()))) : Value(int(pb::Integer(v.toDouble())));
}

Value Double(const Value &v)
{
    return v.isNull() ? Value() : Value(num(v));
}

// Both ways end in zero when there is no decimal to be had; null comes only from null.
Value Dec(const Value &v)
{
    if (v.isNull())
        return Value();
    return Value(v.isString() ? pb::Dec(v.toString()) : v.toDecimal().value_or(Decimal()));
}

Value Round(const Value &x, const Value &n)
{
    return anyNull({&x, &n}) ? Value() : Value(pb::Round(num(x), int(whole(n))));
}

Value Truncate(const Value &x, const Value &n)
{
    return anyNull({&x, &n}) ? Value() : Value(pb::Truncate(num(x), int(whole(n))));
}

// The divisor is tested after conversion, so text that reads as 0, such as "abc", answers null as
// well.
Value Mod(const Value &x, const Value &y)
{
    if (anyNull({&x, &y}) || num(y) == 0.0)
        return Value();
    return Value(pb::Mod(num(x), num(y)));
}

Value Abs(const Value &x)
{
    return x.isNull() ? Value() : Value(pb::Abs(num(x)));
}

Value Max(const Value &a, const Value &b)
{
    return anyNull({&a, &b}) ? Value() : Value(pb::Max(num(a), num(b)));
}

Value Min(const Value &a, const Value &b)
{
    return anyNull({&a, &b}) ? Value() : Value(pb::Min(num(a), num(b)));
}

Value Sign(const Value &x)
{
    return x.isNull() ? Value() : Value(pb::Sign(num(x)));
}

namespace
{
// A number answer; null for NaN (outside the function's domain).
Value numberOrNull(double d)
{
    return std::isnan(d) ? Value() : Value(d);
}
} // namespace

Value Int(const Value &x)
{
    return x.isNull() ? Value() : Value(pb::Int(num(x)));
}
Value Ceiling(const Value &x)
{
    return x.isNull() ? Value() : Value(pb::Ceiling(num(x)));
}
Value Sqrt(const Value &x)
{
    return x.isNull() ? Value() : numberOrNull(pb::Sqrt(num(x)));
}
Value Exp(const Value &x)
{
    return x.isNull() ? Value() : numberOrNull(pb::Exp(num(x)));
}
Value Log(const Value &x)
{
    return x.isNull() ? Value() : numberOrNull(pb::Log(num(x)));
}
Value LogTen(const Value &x)
{
    return x.isNull() ? Value() : numberOrNull(pb::LogTen(num(x)));
}
Value Pi(const Value &x)
{
    return x.isNull() ? Value() : Value(pb::Pi(num(x)));
}
Value Year(const Value &d)
{
    return d.isNull() ? Value() : Value(dateOf(d).year());
}
Value Month(const Value &d)
{
    return d.isNull() ? Value() : Value(dateOf(d).month());
}
Value Day(const Value &d)
{
    return d.isNull() ? Value() : Value(dateOf(d).day());
}
Value DayNumber(const Value &d)
{
    return d.isNull() ? Value() : Value(pb::DayNumber(dateOf(d)));
}
Value Hour(const Value &t)
{
    return t.isNull() ? Value() : Value(timeOf(t).hour());
}
Value Minute(const Value &t)
{
    return t.isNull() ? Value() : Value(timeOf(t).minute());
}
Value Second(const Value &t)
{
    return t.isNull() ? Value() : Value(timeOf(t).second());
}
Value DayName(const Value &d)
{
    return d.isNull() ? Value() : Value(pb::DayName(dateOf(d)));
}
Value Date(const Value &v)
{
    return v.isNull() ? Value() : Value(dateOf(v));
}
Value Date(const Value &year, const Value &month, const Value &day)
{
    if (anyNull({&year, &month, &day}))
        return Value();
    // Clamped before narrowing to int, so that a huge number cannot wrap into a plausible part:
    // 4294967298 would become month 2. As 100000 it is refused by pb::Date, which answers
    // 1900-01-01.
    auto part = [](const Value &v) { return int(std::clamp<qint64>(whole(v), -100000, 100000)); };
    return Value(pb::Date(part(year), part(month), part(day)));
}
Value Time(const Value &v)
{
    return v.isNull() ? Value() : Value(timeOf(v));
}
Value Time(const Value &hour, const Value &minute, const Value &second)
{
    if (anyNull({&hour, &minute, &second}))
        return Value();
    // The bounds lie far outside valid hours, minutes and seconds, so a clamped part still leads
    // pb::Time to midnight.
    auto part = [](const Value &v) { return int(std::clamp<qint64>(whole(v), -100000, 100000)); };
    return Value(pb::Time(part(hour), part(minute), part(second)));
}
// A DateTime passes unchanged and a Date gets a time added. Other types go through their text, and
// what cannot be read becomes 1900-01-01 00:00.
Value DateTime(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null:
        return Value();
    case Value::Type::DateTime:
        return v;
    case Value::Type::Date:
        return Value(pb::DateTime(v.toDate()));
    default:
        return Value(pb::DateTime(v.toString()));
    }
}
Value DateTime(const Value &d, const Value &t)
{
    return anyNull({&d, &t}) ? Value() : Value(pb::DateTime(dateOf(d), timeOf(t)));
}

Value RelativeDate(const Value &d, const Value &n)
{
    if (anyNull({&d, &n}))
        return Value();
    // Past the years a date can hold there is no date to answer.
    const QDate r = pb::RelativeDate(dateOf(d), whole(n));
    return r.isValid() && r.year() >= 1 && r.year() <= 9999 ? Value(r) : Value();
}

Value RelativeTime(const Value &t, const Value &n)
{
    return anyNull({&t, &n}) ? Value() : Value(pb::RelativeTime(timeOf(t), whole(n)));
}

Value DaysAfter(const Value &d1, const Value &d2)
{
    return anyNull({&d1, &d2}) ? Value() : Value(pb::DaysAfter(dateOf(d1), dateOf(d2)));
}

// Days count only when both are DateTime values; any other pair is compared by time of day alone.
Value SecondsAfter(const Value &t1, const Value &t2)
{
    if (anyNull({&t1, &t2}))
        return Value();
    if (t1.type() == Value::Type::DateTime && t2.type() == Value::Type::DateTime)
        return Value(pb::SecondsAfter(t1.toDateTime(), t2.toDateTime()));
    return Value(pb::SecondsAfter(timeOf(t1), timeOf(t2)));
}

// An exception to "null in, null out": a null value with a format still goes to pb::String,
// because the format may hold text for null.
Value String(const Value &v, const Value &format)
{
    if (v.isNull() && format.isNull())
        return Value();
    const QString s = pb::String(v, format.toString());
    return s.isNull() ? Value() : Value(s);
}

} // namespace nullable

// ------------------------------------------------------------- by name

namespace
{
using A = const Value *;

// Each entry gives a name, the fewest and most arguments, and the handler. Handlers index the
// array without checking, so the caller must keep the count within those bounds. Names must be
// lower case, as findBuiltin lowers what it looks up. "isnull" answers true for null instead of
// passing it on.
const Builtin kBuiltins[] = {
    {"abs", 1, 1, [](A a, int) { return nullable::Abs(a[0]); }},
    {"asc", 1, 1, [](A a, int) { return nullable::Asc(a[0]); }},
    {"ceiling", 1, 1, [](A a, int) { return nullable::Ceiling(a[0]); }},
    {"char", 1, 1, [](A a, int) { return nullable::Char(a[0]); }},
    {"date", 1, 3,
     [](A a, int n) { return n == 3 ? nullable::Date(a[0], a[1], a[2]) : nullable::Date(a[0]); }},
    {"datetime", 1, 2,
     [](A a, int n) { return n == 2 ? nullable::DateTime(a[0], a[1]) : nullable::DateTime(a[0]); }},
    {"day", 1, 1, [](A a, int) { return nullable::Day(a[0]); }},
    {"dayname", 1, 1, [](A a, int) { return nullable::DayName(a[0]); }},
    {"daynumber", 1, 1, [](A a, int) { return nullable::DayNumber(a[0]); }},
    {"daysafter", 2, 2, [](A a, int) { return nullable::DaysAfter(a[0], a[1]); }},
    {"dec", 1, 1, [](A a, int) { return nullable::Dec(a[0]); }},
    {"double", 1, 1, [](A a, int) { return nullable::Double(a[0]); }},
    {"exp", 1, 1, [](A a, int) { return nullable::Exp(a[0]); }},
    {"fill", 2, 2, [](A a, int) { return nullable::Fill(a[0], a[1]); }},
    {"hour", 1, 1, [](A a, int) { return nullable::Hour(a[0]); }},
    {"int", 1, 1, [](A a, int) { return nullable::Int(a[0]); }},
    {"integer", 1, 1, [](A a, int) { return nullable::Integer(a[0]); }},
    {"isdate", 1, 1, [](A a, int) { return nullable::IsDate(a[0]); }},
    {"isnull", 1, 1, [](A a, int) { return Value(a[0].isNull()); }},
    {"isnumber", 1, 1, [](A a, int) { return nullable::IsNumber(a[0]); }},
    {"istime", 1, 1, [](A a, int) { return nullable::IsTime(a[0]); }},
    {"left", 2, 2, [](A a, int) { return nullable::Left(a[0], a[1]); }},
    {"lefttrim", 1, 2, [](A a, int n) { return nullable::LeftTrim(a[0], n == 2 ? a[1] : Value(false)); }},
    {"len", 1, 1, [](A a, int) { return nullable::Len(a[0]); }},
    {"log", 1, 1, [](A a, int) { return nullable::Log(a[0]); }},
    {"logten", 1, 1, [](A a, int) { return nullable::LogTen(a[0]); }},
    {"long", 1, 1, [](A a, int) { return nullable::Long(a[0]); }},
    {"lower", 1, 1, [](A a, int) { return nullable::Lower(a[0]); }},
    {"match", 2, 2, [](A a, int) { return nullable::Match(a[0], a[1]); }},
    {"mid", 2, 3,
     [](A a, int n) { return n == 3 ? nullable::Mid(a[0], a[1], a[2]) : nullable::Mid(a[0], a[1]); }},
    {"minute", 1, 1, [](A a, int) { return nullable::Minute(a[0]); }},
    {"mod", 2, 2, [](A a, int) { return nullable::Mod(a[0], a[1]); }},
    {"month", 1, 1, [](A a, int) { return nullable::Month(a[0]); }},
    {"now", 0, 0, [](A, int) { return Value(Now()); }},
    {"number", 1, 1, [](A a, int) { return nullable::Double(a[0]); }},
    {"pi", 1, 1, [](A a, int) { return nullable::Pi(a[0]); }},
    {"pos", 2, 3,
     [](A a, int n) { return n == 3 ? nullable::Pos(a[0], a[1], a[2]) : nullable::Pos(a[0], a[1]); }},
    {"real", 1, 1, [](A a, int) { return nullable::Double(a[0]); }},
    {"relativedate", 2, 2, [](A a, int) { return nullable::RelativeDate(a[0], a[1]); }},
    {"relativetime", 2, 2, [](A a, int) { return nullable::RelativeTime(a[0], a[1]); }},
    {"replace", 4, 4, [](A a, int) { return nullable::Replace(a[0], a[1], a[2], a[3]); }},
    {"right", 2, 2, [](A a, int) { return nullable::Right(a[0], a[1]); }},
    {"righttrim", 1, 2, [](A a, int n) { return nullable::RightTrim(a[0], n == 2 ? a[1] : Value(false)); }},
    {"round", 2, 2, [](A a, int) { return nullable::Round(a[0], a[1]); }},
    {"second", 1, 1, [](A a, int) { return nullable::Second(a[0]); }},
    {"secondsafter", 2, 2, [](A a, int) { return nullable::SecondsAfter(a[0], a[1]); }},
    {"sign", 1, 1, [](A a, int) { return nullable::Sign(a[0]); }},
    {"space", 1, 1, [](A a, int) { return nullable::Space(a[0]); }},
    {"sqrt", 1, 1, [](A a, int) { return nullable::Sqrt(a[0]); }},
    {"string", 1, 2,
     [](A a, int n) { return n == 2 ? nullable::String(a[0], a[1]) : nullable::String(a[0], Value()); }},
    {"time", 1, 3,
     [](A a, int n) { return n == 3 ? nullable::Time(a[0], a[1], a[2]) : nullable::Time(a[0]); }},
    {"today", 0, 0, [](A, int) { return Value(Today()); }},
    {"trim", 1, 2, [](A a, int n) { return nullable::Trim(a[0], n == 2 ? a[1] : Value(false)); }},
    {"truncate", 2, 2, [](A a, int) { return nullable::Truncate(a[0], a[1]); }},
    {"upper", 1, 1, [](A a, int) { return nullable::Upper(a[0]); }},
    {"wordcap", 1, 1, [](A a, int) { return nullable::WordCap(a[0]); }},
    {"year", 1, 1, [](A a, int) { return nullable::Year(a[0]); }},
};
} // namespace

// Ignores case and answers nullptr for an unknown name. The index is built once, on the first
// call, and points into the static table, so an answer stays valid while the program runs. Of two
// entries with the same name the later would win.
const Builtin *findBuiltin(QStringView name)
{
    static const QHash<QString, const Builtin *> byName = [] {
        QHash<QString, const Builtin *> h;
        for (const Builtin &b : kBuiltins)
            h.insert(QString::fromLatin1(b.name), &b);
        return h;
    }();
    return byName.value(name.toString().toLower(), nullptr);
}

} // namespace pb
