/*
 * Reads a stored variant as the type the caller asks for and gives numbers and date-times one
 * plain text form. The conversions switch on the held type, and what has no sensible reading
 * yields an empty, zero, false or invalid result rather than an error. Text wanted as a date goes
 * through parseStoredDateTime, which tries fixed formats by way of wallClockFromString. Date-times
 * built here carry UTC only as a label, so that their date and time stay as written.
 */
#include "platform/runtime/Value.h"

#include <cmath>

namespace pb {

// UTC has no daylight-saving jumps, so an hour that a local zone skips in spring is still kept as
// given.
QDateTime wallClock(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime wallClock(const QDateTime &dt)
{
    // Other date-times are relabelled, not converted: 10:00 local becomes 10:00 UTC, not the same
    // instant.
    if (dt.timeSpec() == Qt::UTC || !dt.date().isValid())
        return dt;
    return wallClock(dt.date(), dt.time());
}

QDateTime wallClockFromString(const QString &text, const QString &format)
{
    // The date and the time are read apart, so no zone judges the pair.
    qsizetype k = format.indexOf(QLatin1Char(' '));
    if (k < 0)
        k = format.indexOf(QLatin1Char('T'));
    if (k < 0) {
        const QDate d = QDate::fromString(text, format);
        return d.isValid() ? wallClock(d, QTime(0, 0)) : QDateTime();
    }
    // The text is cut at its first character equal to the format's separator: with "yyyy-M-d
    // H:mm", "2024-3-5 9:07" splits into "2024-3-5" and "9:07".
    const qsizetype i = text.indexOf(format[k]);
    if (i < 0)
        return QDateTime();
    const QDate d = QDate::fromString(text.left(i), format.left(k));
    const QTime t = QTime::fromString(text.mid(i + 1), format.mid(k + 1));
    return d.isValid() && t.isValid() ? wallClock(d, t) : QDateTime();
}

QString numberToString(double d)
{
    if (std::isnan(d) || std::isinf(d))
        return QString();
    // Below 1e15 a whole double fits qint64 exactly, so it prints without point or exponent.
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
    QString s = QString::number(d, 'f', 10);
    // "2.5000000000" ends as "2.5". The point stops the loop, so zeros of the whole part are never
    // cut.
    while (s.endsWith('0'))
        s.chop(1);
    if (s.endsWith('.'))
        s.chop(1);
    // Fixed notation keeps 10 decimals; fall back to %g for very small magnitudes.
    if (s == "0" || s == "-0")
        s = QString::number(d, 'g', 15);
    return s;
}

QString Value::toString() const
{
    switch (type()) {
    case Type::Null:
        return QString();
    case Type::String:
        return std::get<QString>(v_);
    case Type::Number:
        return isDecimal() ? std::get<Decimal>(v_).toString() : numberToString(std::get<double>(v_));
    case Type::Date:
        return std::get<QDate>(v_).toString(QStringLiteral("yyyy-MM-dd"));
    case Type::Time:
        return std::get<QTime>(v_).toString(QStringLiteral("HH:mm:ss"));
    case Type::DateTime:
        return std::get<QDateTime>(v_).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Type::Boolean:
        return std::get<bool>(v_) ? QStringLiteral("true") : QStringLiteral("false");
    }
    return QString();
}

double Value::toDouble() const
{
    switch (type()) {
    case Type::Number:
        return isDecimal() ? std::get<Decimal>(v_).toDouble() : std::get<double>(v_);
    case Type::String: {
        bool ok = false;
        double d = std::get<QString>(v_).trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    case Type::Boolean:
        return std::get<bool>(v_) ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

// Null gives nullopt, which keeps it apart from zero; text that does not parse gives a default
// Decimal.
std::optional<Decimal> Value::toDecimal() const
{
    switch (type()) {
    case Type::Null:
        return std::nullopt;
    case Type::Number:
        return isDecimal() ? std::get<Decimal>(v_) : Decimal::fromDouble(std::get<double>(v_));
    case Type::String:
        return Decimal::parse(std::get<QString>(v_)).value_or(Decimal());
    case Type::Boolean:
        return Decimal(std::get<bool>(v_) ? 1 : 0);
    default:
        return Decimal();
    }
}

bool Value::operator==(const Value &o) const
{
    // A Decimal and a double are different alternatives of the variant and would compare unequal,
    // so they meet as doubles. Other mixed types stay unequal: the text "1" is not the number 1.
    if (isDecimal() != o.isDecimal() && isNumber() && o.isNumber())
        return toDouble() == o.toDouble();
    return v_ == o.v_;
}

qint64 Value::toLong() const
{
    if (isDecimal())
        return std::get<Decimal>(v_).toLongLong();
    double d = toDouble();
    // Cuts towards zero on both sides: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<qint64>(d < 0 ? std::ceil(d) : std::floor(d));
}

bool Value::toBool() const
{
    switch (type()) {
    case Type::Boolean:
        return std::get<bool>(v_);
    case Type::Number:
        return isDecimal() ? !std::get<Decimal>(v_).isZero() : std::get<double>(v_) != 0.0;
    case Type::String:
        // As text only the word itself counts, in upper or lower case: "1" is false, though the
        // number 1 is true.
        return std::get<QString>(v_).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
    default:
        return false;
    }
}

namespace {
QDateTime parseStoredDateTime(const QString &text)
{
    const QString s = text.trimmed();
    static const char *const forms[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd H:mm:ss", "yyyy-MM-dd HH:mm",
                                        "yyyy-MM-ddTHH:mm:ss", "yyyy/MM/dd HH:mm:ss", "yyyy/M/d H:mm:ss",
                                        "yyyy-M-d H:mm:ss",    "yyyy-M-d H:mm"};
    // The first form that fits wins. "2024-3-5 9:07" fails those wanting two-digit months, slashes
    // or seconds and is read by the last one.
    for (const char *f : forms) {
        QDateTime dt = wallClockFromString(s, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    static const char *const dateForms[] = {"yyyy-MM-dd", "yyyy-M-d", "yyyy/MM/dd", "yyyy/M/d"};
    // Reached by text without a time, which has no separator for the forms above; it gets
    // midnight.
    for (const char *f : dateForms) {
        QDate d = QDate::fromString(s, QString::fromLatin1(f));
        if (d.isValid())
            return wallClock(d, QTime(0, 0));
    }
    return QDateTime();
}
} // namespace

QDate Value::toDate() const
{
    switch (type()) {
    case Type::Date:
        return std::get<QDate>(v_);
    case Type::DateTime:
        return std::get<QDateTime>(v_).date();
    case Type::String:
        return parseStoredDateTime(std::get<QString>(v_)).date();
    default:
        return QDate();
    }
}

QTime Value::toTime() const
{
    switch (type()) {
    case Type::Time:
        return std::get<QTime>(v_);
    case Type::DateTime:
        return std::get<QDateTime>(v_).time();
    case Type::String: {
        const QString s = std::get<QString>(v_).trimmed();
        // A time standing alone is tried first. Failing that, the time is taken from a full
        // date-time, so a bare date gives 00:00:00.
        for (const char *f : {"HH:mm:ss", "H:mm:ss", "HH:mm", "H:mm"}) {
            QTime t = QTime::fromString(s, QString::fromLatin1(f));
            if (t.isValid())
                return t;
        }
        return parseStoredDateTime(s).time();
    }
    default:
        return QTime();
    }
}

// A Time has no date to go with it and gives an invalid date-time, as does text that no form fits.
QDateTime Value::toDateTime() const
{
    switch (type()) {
    case Type::DateTime:
        return std::get<QDateTime>(v_);
    case Type::Date:
        return wallClock(std::get<QDate>(v_), QTime(0, 0));
    case Type::String:
        return parseStoredDateTime(std::get<QString>(v_));
    default:
        return QDateTime();
    }
}

} // namespace pb
