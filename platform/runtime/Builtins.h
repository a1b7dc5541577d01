#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <limits>
#include <optional>

#include "platform/runtime/Value.h"

// The built-in functions of the 4GL with its semantics: positions count from
// 1 in UTF-16 code units, lengths are code units, out-of-range arguments
// give the 4GL's empty or zero answers instead of failing.
//
// These take plain values. The same functions on pb::Value, which answer
// null when an argument is null as the 4GL does, are in pb::nullable below.
namespace pb
{

// ------------------------------------------------------------------ text

// String of a value with a display format (see DisplayFormat.h), read by the
// value's own type. Without a format: numbers plainly ("12", "12.5"), dates
// "yyyy-mm-dd", times "hh:mm:ss", date-times "yyyy-mm-dd hh:mm:ss", booleans
// "true"/"false". A null value gives a null QString, or the format's null
// section when it has one.
QString String(const Value &value, const QString &format = QString());

qint64 Len(const QString &s);
// The first n characters; "" for n <= 0, the whole text for n >= Len.
QString Left(const QString &s, qint64 n);
// The last n characters; "" for n <= 0, the whole text for n >= Len.
QString Right(const QString &s, qint64 n);
// The last whole characters of `s`, as Unicode reads them (an emoji sequence
// or a letter with its marks is one), that fit in n code units: a cut never
// parts a surrogate pair or a sequence. "" for n <= 0.
QString RightWhole(const QString &s, qint64 n);
// At most `length` characters from `start` (1-based) on; "" when start is
// below 1 or beyond the end, or length is 0 or less. Without a length, to
// the end.
QString Mid(const QString &s, qint64 start, qint64 length = std::numeric_limits<qint64>::max());
// Position of the first occurrence of `search` at or after `start`; 0 when
// there is none, when `search` is empty or when start is below 1 or beyond
// the end. Case matters.
qint64 Pos(const QString &s, const QString &search, qint64 start = 1);
// Position of the last occurrence that begins at or before `start` (0: from
// the end); 0 when there is none.
qint64 LastPos(const QString &s, const QString &search, qint64 start = 0);
// Remove leading/trailing spaces (code 32 only). With removeAllSpaces, also
// tabs, line feeds, carriage returns, vertical tabs, form feeds and no-break
// spaces.
QString Trim(const QString &s, bool removeAllSpaces = false);
QString LeftTrim(const QString &s, bool removeAllSpaces = false);
QString RightTrim(const QString &s, bool removeAllSpaces = false);
QString Upper(const QString &s);
QString Lower(const QString &s);
// n characters made of `pattern` repeated (cut short at the end); "" when
// n <= 0 or the pattern is empty. Longer than kMaxFill characters is cut
// there: no field shows more, and a wild count must not exhaust memory.
inline constexpr qint64 kMaxFill = qint64(1) << 20;
QString Fill(const QString &pattern, qint64 n);
QString Space(qint64 n);
// Every word's first letter in upper case, the rest in lower case.
QString WordCap(const QString &s);
// Whether `s` holds a match of the regular expression `pattern`; false for a
// pattern that is no valid expression.
bool Match(const QString &s, const QString &pattern);
// `s` with `n` characters from `start` replaced by `replacement`. A start
// beyond the end appends; n beyond the end replaces to the end. A start
// below 1 answers `s` unchanged.
QString Replace(const QString &s, qint64 start, qint64 n, const QString &replacement);
QString Reverse(const QString &s);
// Character of a code (16 bits); "" for 0.
QString Char(int code);
// Code of the first character; 0 for "".
int Asc(const QString &s);

// ------------------------------------------------------- number tests

// The 4GL's number test: optional blanks, an optional sign, digits with at
// most one decimal point (at least one digit), an optional exponent
// (e/E, optional sign, digits), optional blanks. "" and " " are no number.
bool IsNumber(const QString &s);
// A date the 4GL would read: year-month-day with "-", "/" or "." (a 4-digit
// year first), optionally followed by a time; the day must exist.
bool IsDate(const QString &s);
// A time "h:mm", "h:mm:ss" or "h:mm:ss.ffffff" within the day.
bool IsTime(const QString &s);

// ------------------------------------------------------- conversions

// Text to number: 0 when IsNumber rejects it. Long truncates toward zero to
// 32 bits; Integer to 16 bits (a value outside gives 0).
qint32 Long(const QString &s);
qint32 Long(double d);
qint16 Integer(const QString &s);
// Number to 16 bits as an assignment does: truncated, then wrapped.
qint16 Integer(double d);
// The exact decimal the text holds (0 when IsNumber rejects it).
Decimal Dec(const QString &s);
double Double(const QString &s);
float Real(const QString &s);

// ------------------------------------------------------------- numbers

// Rounded to n decimals, halves away from zero (n may be negative).
double Round(double x, int n);
// Cut to n decimals toward zero.
double Truncate(double x, int n);
// Remainder with the sign of x; NaN when y is 0.
double Mod(double x, double y);
qint64 Mod(qint64 x, qint64 y);
double Abs(double x);
double Max(double a, double b);
double Min(double a, double b);
int Sign(double x);
// Largest whole number not above x.
double Int(double x);
double Ceiling(double x);
// NaN outside their domain (a negative square root, the logarithm of 0 or
// less); the value forms below answer null there.
double Sqrt(double x);
double Exp(double x);
double Log(double x);
double LogTen(double x);
// pi times x.
double Pi(double x);

// ------------------------------------------------------- dates, times

// A date from text ("2024-03-01", "2024/3/1", "2024-03-01 10:00:00"); an
// unreadable text gives 1900-01-01, as in the 4GL.
QDate Date(const QString &s);
// From year, month and day; an impossible date gives 1900-01-01.
QDate Date(int year, int month, int day);
QDate Date(const QDateTime &dt);
// A time from text; an unreadable text gives 00:00:00.
QTime Time(const QString &s);
QTime Time(int hour, int minute, int second, int microsecond = 0);
QTime Time(const QDateTime &dt);
QDateTime DateTime(const QDate &d, const QTime &t = QTime(0, 0));
// From text; an unreadable text gives 1900-01-01 00:00:00.
QDateTime DateTime(const QString &s);

// The date n days after (before, for negative n).
QDate RelativeDate(const QDate &d, qint64 n);
// The time n seconds after (before), held within the day: 23:59:59 at most,
// 00:00:00 at least.
QTime RelativeTime(const QTime &t, qint64 n);
// Days from d1 to d2 (negative when d2 is earlier).
qint64 DaysAfter(const QDate &d1, const QDate &d2);
// Seconds from t1 to t2 (negative when t2 is earlier).
qint64 SecondsAfter(const QTime &t1, const QTime &t2);
qint64 SecondsAfter(const QDateTime &t1, const QDateTime &t2);

QDate Today();
QTime Now();
// Today's date with the current time.
QDateTime TodayNow();
int Year(const QDate &d);
int Month(const QDate &d);
int Day(const QDate &d);
// 1 Sunday ... 7 Saturday.
int DayNumber(const QDate &d);
QString DayName(const QDate &d);
int Hour(const QTime &t);
int Minute(const QTime &t);
int Second(const QTime &t);

// --------------------------------------------------------------- null

inline bool IsNull(const Value &v)
{
    return v.isNull();
}
template <class T> inline bool IsNull(const std::optional<T> &v)
{
    return !v.has_value();
}
inline void SetNull(Value &v)
{
    v = Value();
}
template <class T> inline void SetNull(std::optional<T> &v)
{
    v.reset();
}

// The same functions on values: any null argument gives null, and so do
// out-of-range answers where the 4GL gives null. Numbers convert from text
// as the 4GL's assignment does.
namespace nullable
{
Value Len(const Value &s);
Value Left(const Value &s, const Value &n);
Value Right(const Value &s, const Value &n);
Value Mid(const Value &s, const Value &start);
Value Mid(const Value &s, const Value &start, const Value &length);
Value Pos(const Value &s, const Value &search);
Value Pos(const Value &s, const Value &search, const Value &start);
Value Trim(const Value &s, const Value &removeAllSpaces = Value(false));
Value LeftTrim(const Value &s, const Value &removeAllSpaces = Value(false));
Value RightTrim(const Value &s, const Value &removeAllSpaces = Value(false));
Value WordCap(const Value &s);
Value Match(const Value &s, const Value &pattern);
Value Upper(const Value &s);
Value Lower(const Value &s);
Value Fill(const Value &pattern, const Value &n);
Value Space(const Value &n);
Value Replace(const Value &s, const Value &start, const Value &n, const Value &replacement);
Value Asc(const Value &s);
Value Char(const Value &code);
Value IsNumber(const Value &s);
Value IsDate(const Value &s);
Value IsTime(const Value &s);
Value Long(const Value &v);
Value Integer(const Value &v);
Value Double(const Value &v);
// The exact decimal of a number or of a number's text.
Value Dec(const Value &v);
Value Round(const Value &x, const Value &n);
Value Truncate(const Value &x, const Value &n);
Value Mod(const Value &x, const Value &y);
Value Abs(const Value &x);
Value Max(const Value &a, const Value &b);
Value Min(const Value &a, const Value &b);
Value Sign(const Value &x);
Value Int(const Value &x);
Value Ceiling(const Value &x);
Value Sqrt(const Value &x);
Value Exp(const Value &x);
Value Log(const Value &x);
Value LogTen(const Value &x);
Value Pi(const Value &x);
Value Year(const Value &d);
Value Month(const Value &d);
Value Day(const Value &d);
Value DayNumber(const Value &d);
Value Hour(const Value &t);
Value Minute(const Value &t);
Value Second(const Value &t);
Value DayName(const Value &d);
Value Date(const Value &v);
Value Date(const Value &year, const Value &month, const Value &day);
Value Time(const Value &v);
Value Time(const Value &hour, const Value &minute, const Value &second);
Value DateTime(const Value &v);
Value DateTime(const Value &d, const Value &t);
Value RelativeDate(const Value &d, const Value &n);
Value RelativeTime(const Value &t, const Value &n);
Value DaysAfter(const Value &d1, const Value &d2);
Value SecondsAfter(const Value &t1, const Value &t2);
Value String(const Value &v, const Value &format);
} // namespace nullable

// The built-ins as expressions call them, by lower-case name: each takes its
// arguments as values and answers as the value forms above do.
struct Builtin {
    const char *name;
    int minArgs;
    int maxArgs;
    Value (*call)(const Value *args, int count);
};
// The built-in of that name, or nullptr.
const Builtin *findBuiltin(QStringView name);

} // namespace pb
