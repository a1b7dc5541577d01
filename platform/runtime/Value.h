#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>
#include <variant>

#include "platform/runtime/Decimal.h"

namespace pb {

// A date-time as the ledger keeps it: the date and the time on the clock, held
// as Qt::UTC so that no zone's summer-time change can shift, merge or drop it
// (local 02:30 on the day the clock skips that hour is no valid local time).
// Such values compare, sort and subtract as the clock reads.
QDateTime wallClock(const QDate &date, const QTime &time);
// The wall-clock reading of any date-time, whatever its zone; invalid stays invalid.
QDateTime wallClock(const QDateTime &dt);
// Text read with a Qt date-time format whose date and time parts are apart
// (" " or "T" between them, or no time part), with no zone; invalid when it
// does not match.
QDateTime wallClockFromString(const QString &text, const QString &format);

// One item of data as the 4GL sees it: a string, a number, a date, a time, a
// date-time or a boolean, each of which may also be null. A number is a double
// or an exact decimal (money, quantities); both are of the kind Number and read
// as either. Integer columns read back whole because every 32-bit value fits.
class Value {
public:
    enum class Type { Null, String, Number, Date, Time, DateTime, Boolean };

    Value() = default;
    Value(const QString &s) : v_(s) {}
    Value(const char *s) : v_(QString::fromUtf8(s)) {}
    Value(double d) : v_(d) {}
    Value(const Decimal &d) : v_(d) {}
    // Null for no value.
    Value(const std::optional<Decimal> &d) : v_(d ? Variant(*d) : Variant()) {}
    Value(int i) : v_(double(i)) {}
    Value(long i) : v_(double(i)) {}
    Value(long long i) : v_(double(i)) {}
    Value(unsigned u) : v_(double(u)) {}
    Value(const QDate &d) : v_(d) {}
    Value(const QTime &t) : v_(t) {}
    Value(const QDateTime &dt) : v_(wallClock(dt)) {}
    Value(bool b) : v_(b) {}

    static Value null() { return Value(); }

    Type type() const { return v_.index() == kDecimalIndex ? Type::Number : static_cast<Type>(v_.index()); }
    bool isNull() const { return v_.index() == 0; }
    bool isString() const { return type() == Type::String; }
    bool isNumber() const { return type() == Type::Number; }
    // A number held as an exact decimal.
    bool isDecimal() const { return v_.index() == kDecimalIndex; }

    // Text as the 4GL's String() gives it: numbers without a trailing ".0",
    // dates "yyyy-mm-dd", times "hh:mm:ss", date-times "yyyy-mm-dd hh:mm:ss".
    // Null reads as "".
    QString toString() const;
    // The characters of a string value where they lie; empty for any other kind.
    QStringView stringView() const
    {
        const QString *s = std::get_if<QString>(&v_);
        return s ? QStringView(*s) : QStringView();
    }
    // Number: strings are parsed (0 when they are no number), booleans 1/0, null 0.
    // A decimal reads as its nearest double.
    double toDouble() const;
    // The number as an exact decimal: a double as the shortest decimal that
    // reads back as it, text parsed (0 when it is no number), booleans 1/0;
    // no value for null.
    std::optional<Decimal> toDecimal() const;
    qint64 toLong() const;
    bool toBool() const;
    QDate toDate() const;
    QTime toTime() const;
    QDateTime toDateTime() const;

    // Equality of the kinds and values (null equals only null); a decimal and
    // a double are equal when the decimal's nearest double is that double.
    bool operator==(const Value &o) const;
    bool operator!=(const Value &o) const { return !(*this == o); }

private:
    using Variant = std::variant<std::monostate, QString, double, QDate, QTime, QDateTime, bool, Decimal>;
    static constexpr std::size_t kDecimalIndex = 7;
    Variant v_;
};

// Whole numbers print without decimals; others with up to 15 significant digits
// and no trailing zeros ("12", "12.5", "0.1").
QString numberToString(double d);

} // namespace pb
