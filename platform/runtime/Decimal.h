#pragma once

#include <QString>
#include <QStringView>

#include <compare>
#include <cstdint>
#include <optional>

namespace pb
{

// The 4GL's decimal: a number of at most 18 significant decimal digits, kept
// as a whole coefficient times a power of ten. Sums, differences and products
// are exact while the result fits in 18 digits and are rounded half away from
// zero beyond; quotients are rounded to 18 digits the same way. Money and
// quantities are worked in it so that 3 × 19.9 is 59.7, not the binary
// neighbour a double would give.
//
// The value is kept in its shortest form (no trailing zeros in the
// coefficient, zero without a sign), so equal numbers compare equal member by
// member and print the same.
//
// Far outside any ledger, the places run from 10^1000 down to 10^-1000: a
// result below the smallest place is rounded to it (or to zero), and one of
// 10^1001 or more becomes the largest decimal of its sign, eighteen nines
// times 10^983. Text beyond that range is no number.
class Decimal
{
public:
    static constexpr int kDigits = 18;

    constexpr Decimal() = default;
    Decimal(int i) : Decimal(static_cast<long long>(i)) {}
    Decimal(long i) : Decimal(static_cast<long long>(i)) {}
    Decimal(long long i);

    // The number a text holds: blanks around it, a sign, digits with at most
    // one point, an exponent ("1.5e3"). Digits beyond the 18th are rounded.
    // No value for anything else.
    static std::optional<Decimal> parse(QStringView text);
    // The decimal with the fewest digits that reads back as `d`: 59.7 for the
    // double nearest 59.7. Not-a-number and infinities give 0.
    static Decimal fromDouble(double d);

    // Plain digits with a point only where there is a fraction: "2.9",
    // "59.7", "-0.05", "1000". Never an exponent, never "-0".
    QString toString() const;
    // The double nearest to the exact value (what SQLite stores as REAL).
    double toDouble() const;
    // The whole part, truncated toward zero (saturated to the 64-bit range).
    qint64 toLongLong() const;

    // Rounded to `places` digits after the point, halves away from zero.
    Decimal rounded(int places) const;
    // Truncated to `places` digits after the point.
    Decimal truncated(int places) const;

    bool isZero() const { return coef_ == 0; }
    bool isNegative() const { return coef_ < 0; }
    std::int64_t coefficient() const { return coef_; }
    int exponent() const { return exp_; }

    Decimal operator-() const
    {
        Decimal r = *this;
        r.coef_ = -r.coef_;
        return r;
    }
    friend Decimal operator+(const Decimal &a, const Decimal &b);
    friend Decimal operator-(const Decimal &a, const Decimal &b) { return a + (-b); }
    friend Decimal operator*(const Decimal &a, const Decimal &b);
    // No value when dividing by zero.
    static std::optional<Decimal> divide(const Decimal &a, const Decimal &b);

    Decimal &operator+=(const Decimal &o) { return *this = *this + o; }
    Decimal &operator-=(const Decimal &o) { return *this = *this - o; }
    Decimal &operator*=(const Decimal &o) { return *this = *this * o; }

    friend bool operator==(const Decimal &a, const Decimal &b) = default;
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b);

private:
    // Rounds a wide coefficient to 18 digits and strips trailing zeros, and
    // keeps the value within the exponents' range (`overflow` tells when it
    // was past the largest decimal).
    static Decimal make(__int128 coef, long long exp, bool *overflow = nullptr);

    std::int64_t coef_ = 0;
    std::int32_t exp_ = 0;
};

// Null in, null out: the 4GL's rule for arithmetic on a null operand.
using OptDecimal = std::optional<Decimal>;
inline OptDecimal operator+(const OptDecimal &a, const OptDecimal &b)
{
    return a && b ? OptDecimal(*a + *b) : std::nullopt;
}
inline OptDecimal operator-(const OptDecimal &a, const OptDecimal &b)
{
    return a && b ? OptDecimal(*a - *b) : std::nullopt;
}
inline OptDecimal operator*(const OptDecimal &a, const OptDecimal &b)
{
    return a && b ? OptDecimal(*a * *b) : std::nullopt;
}
// Null also for a zero divisor.
inline OptDecimal operator/(const OptDecimal &a, const OptDecimal &b)
{
    return a && b ? Decimal::divide(*a, *b) : std::nullopt;
}

} // namespace pb
