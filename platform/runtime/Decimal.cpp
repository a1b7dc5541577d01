#include "platform/runtime/Decimal.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace pb
{

namespace
{

using i128 = __int128;

constexpr int kMaxPow = 38;

struct Pow10Table {
    i128 p[kMaxPow + 1];
    constexpr Pow10Table() : p()
    {
        p[0] = 1;
        for (int k = 1; k <= kMaxPow; ++k)
            p[k] = p[k - 1] * 10;
    }
};
constexpr Pow10Table kPow10;

constexpr i128 pow10(int k)
{
    return kPow10.p[k];
}

constexpr std::int64_t kCoefLimit = 1000000000000000000LL; // 10^18: one digit too many

i128 magnitude(i128 v)
{
    return v < 0 ? -v : v;
}

int digitCount(i128 mag)
{
    int n = 1;
    while (n <= kMaxPow && mag >= pow10(n))
        ++n;
    return n;
}

int signOf(i128 v)
{
    return (v > 0) - (v < 0);
}

// Powers of ten beyond these are far outside anything a ledger or a double holds.
constexpr long long kMaxExponent = 1000;

enum class Scan { Number, NotANumber, Tiny };

// Reads blanks, a sign, digits with at most one point and an exponent into a
// coefficient of at most 20 digits (the 19th and a sticky 20th for rounding)
// and its power of ten.
template <class Ch> Scan scanNumber(const Ch *text, qsizetype n, i128 *coefOut, long long *expOut)
{
    qsizetype i = 0;
    auto blank = [&](qsizetype k) { return text[k] == Ch(' ') || text[k] == Ch('\t'); };
    while (i < n && blank(i))
        ++i;
    while (n > i && blank(n - 1))
        --n;
    bool neg = false;
    if (i < n && (text[i] == Ch('+') || text[i] == Ch('-')))
        neg = text[i++] == Ch('-');
    i128 coef = 0;
    int kept = 0;         // significant digits taken into coef
    long long exp = 0;    // power of ten of coef's last digit
    int firstCut = -1;    // first digit not kept (-1: none)
    bool restCut = false; // a non-zero digit after it
    bool digits = false, point = false;
    for (; i < n; ++i) {
        const Ch c = text[i];
        if (c == Ch('.')) {
            if (point)
                return Scan::NotANumber;
            point = true;
            continue;
        }
        if (c < Ch('0') || c > Ch('9'))
            break;
        digits = true;
        const int dgt = int(c - Ch('0'));
        if (kept < Decimal::kDigits + 1) {
            if (kept > 0 || dgt != 0) {
                coef = coef * 10 + dgt;
                ++kept;
            }
            if (point)
                --exp;
        } else {
            if (firstCut < 0)
                firstCut = dgt;
            else if (dgt != 0)
                restCut = true;
            if (!point)
                ++exp;
        }
    }
    if (!digits)
        return Scan::NotANumber;
    if (i < n) {
        if (text[i] != Ch('e') && text[i] != Ch('E'))
            return Scan::NotANumber;
        ++i;
        bool eneg = false;
        if (i < n && (text[i] == Ch('+') || text[i] == Ch('-')))
            eneg = text[i++] == Ch('-');
        if (i == n)
            return Scan::NotANumber;
        long long e = 0;
        for (; i < n; ++i) {
            const Ch c = text[i];
            if (c < Ch('0') || c > Ch('9'))
                return Scan::NotANumber;
            if (e < 100000)
                e = e * 10 + int(c - Ch('0'));
        }
        exp += eneg ? -e : e;
    }
    // Fold the digits cut beyond the 19th in as one sticky digit, so that the
    // rounding to 18 tells a half from a little more than half.
    if (firstCut >= 0) {
        coef = coef * 10 + ((firstCut != 0 || restCut) ? 1 : 0);
        --exp;
    }
    if (coef != 0 && exp < -kMaxExponent - 40)
        return Scan::Tiny;
    if (coef != 0 && exp > kMaxExponent)
        return Scan::NotANumber;
    *coefOut = neg ? -coef : coef;
    *expOut = exp;
    return Scan::Number;
}
} // namespace

namespace
{
// `mag` rounded, halves up, to `drop` fewer digits.
i128 roundedOff(i128 mag, int drop)
{
    const i128 div = pow10(drop);
    return mag / div + ((mag % div) * 2 >= div ? 1 : 0);
}
} // namespace

Decimal Decimal::make(i128 coef, long long exp, bool *overflow)
{
    Decimal r;
    if (overflow)
        *overflow = false;
    if (coef == 0)
        return r;
    i128 mag = magnitude(coef);
    const int neg = coef < 0;
    const int n = digitCount(mag);
    if (n > kDigits) {
        mag = roundedOff(mag, n - kDigits);
        exp += n - kDigits;
    }
    if (exp < -kMaxExponent) {
        // No digit below the smallest place: rounded to it, or zero.
        if (-kMaxExponent - exp > kDigits)
            return r;
        mag = roundedOff(mag, int(-kMaxExponent - exp));
        exp = -kMaxExponent;
        if (mag == 0)
            return r;
    }
    while (mag % 10 == 0) {
        mag /= 10;
        ++exp;
    }
    if (exp + digitCount(mag) - 1 > kMaxExponent) {
        // Past the largest decimal: that decimal, of the result's sign.
        if (overflow)
            *overflow = true;
        mag = kCoefLimit - 1;
        exp = kMaxExponent - (kDigits - 1);
    }
    r.coef_ = static_cast<std::int64_t>(neg ? -mag : mag);
    r.exp_ = static_cast<std::int32_t>(exp);
    return r;
}

Decimal::Decimal(long long i)
{
    *this = make(i, 0);
}

Decimal operator+(const Decimal &x, const Decimal &y)
{
    if (x.coef_ == 0)
        return y;
    if (y.coef_ == 0)
        return x;
    const Decimal &hi = x.exp_ >= y.exp_ ? x : y; // the larger exponent
    const Decimal &lo = x.exp_ >= y.exp_ ? y : x;
    const long long d = static_cast<long long>(hi.exp_) - lo.exp_;
    if (d <= 19)
        return Decimal::make(i128(hi.coef_) * pow10(int(d)) + lo.coef_, lo.exp_);
    // The smaller operand lies wholly below the 19 digits kept of the larger:
    // keep its part at that scale and one sticky digit for what was cut off,
    // so a half is told apart from a little more or a little less than half.
    const long long cut = d - 19;
    i128 part = 0, rest = lo.coef_;
    if (cut <= kMaxPow) {
        part = i128(lo.coef_) / pow10(int(cut));
        rest = i128(lo.coef_) % pow10(int(cut));
    }
    const i128 sum = i128(hi.coef_) * pow10(19) + part;
    return Decimal::make(sum * 10 + signOf(rest), static_cast<long long>(hi.exp_) - 20);
}

Decimal operator*(const Decimal &x, const Decimal &y)
{
    return Decimal::make(i128(x.coef_) * y.coef_, static_cast<long long>(x.exp_) + y.exp_);
}

std::optional<Decimal> Decimal::divide(const Decimal &a, const Decimal &b)
{
    if (b.coef_ == 0)
        return std::nullopt;
    if (a.coef_ == 0)
        return Decimal();
    const i128 ma = magnitude(a.coef_), mb = magnitude(b.coef_);
    // Widen the dividend to 37 digits: the quotient then has at least 19, and
    // a sticky digit records a remainder.
    const int widen = 37 - digitCount(ma);
    const i128 n = ma * pow10(widen);
    const i128 q = n / mb;
    const i128 q10 = q * 10 + (n % mb != 0 ? 1 : 0);
    const bool neg = (a.coef_ < 0) != (b.coef_ < 0);
    return make(neg ? -q10 : q10, static_cast<long long>(a.exp_) - b.exp_ - widen - 1);
}

std::strong_ordering operator<=>(const Decimal &a, const Decimal &b)
{
    if (a.exp_ == b.exp_)
        return a.coef_ <=> b.coef_;
    const int sa = signOf(a.coef_), sb = signOf(b.coef_);
    if (sa != sb)
        return sa <=> sb;
    // Same sign, both non-zero: a difference never rounds to zero.
    return signOf((a - b).coef_) <=> 0;
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    i128 coef;
    long long exp;
    switch (scanNumber(reinterpret_cast<const char16_t *>(text.data()), text.size(), &coef, &exp)) {
    case Scan::NotANumber:
        return std::nullopt;
    case Scan::Tiny:
        return Decimal();
    case Scan::Number:
        break;
    }
    bool overflow = false;
    const Decimal d = make(coef, exp, &overflow);
    if (overflow)
        return std::nullopt;
    return d;
}

Decimal Decimal::fromDouble(double d)
{
    if (!std::isfinite(d))
        return Decimal();
    // The shortest digits that read back as `d`; the plain form would write
    // out every binary digit of a large whole number (474424452467726016).
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    i128 coef;
    long long exp;
    if (scanNumber(buf, qsizetype(res.ptr - buf), &coef, &exp) != Scan::Number)
        return Decimal();
    return make(coef, exp);
}

QString Decimal::toString() const
{
    if (coef_ == 0)
        return QStringLiteral("0");
    const std::uint64_t mag = coef_ < 0 ? std::uint64_t(0) - std::uint64_t(coef_) : std::uint64_t(coef_);
    QString digits = QString::number(mag);
    QString out;
    if (coef_ < 0)
        out += QLatin1Char('-');
    if (exp_ >= 0) {
        out += digits;
        out += QString(exp_, QLatin1Char('0'));
        return out;
    }
    const int frac = -exp_;
    if (digits.size() <= frac) {
        out += QLatin1String("0.");
        out += QString(frac - digits.size(), QLatin1Char('0'));
        out += digits;
        return out;
    }
    out += QStringView(digits).left(digits.size() - frac);
    out += QLatin1Char('.');
    out += QStringView(digits).right(frac);
    return out;
}

double Decimal::toDouble() const
{
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Both operands exact doubles: one correctly rounded operation gives the
    // nearest double.
    if (coef_ > -(1LL << 53) && coef_ < (1LL << 53) && exp_ >= -22 && exp_ <= 22)
        return exp_ >= 0 ? double(coef_) * kExact[exp_] : double(coef_) / kExact[-exp_];
    // "<coefficient>e<exponent>": at most 20 and 12 characters.
    char buf[48];
    char *end = std::to_chars(buf, buf + 24, coef_).ptr;
    *end++ = 'e';
    end = std::to_chars(end, buf + sizeof buf, exp_).ptr;
    double d = 0;
    if (std::from_chars(buf, end, d).ec == std::errc::result_out_of_range)
        d = exp_ > 0 ? HUGE_VAL : 0.0; // beyond the doubles: infinity, or zero
    return coef_ < 0 ? -std::abs(d) : d;
}

qint64 Decimal::toLongLong() const
{
    if (exp_ >= 0) {
        if (exp_ > 18)
            return coef_ < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        const i128 v = i128(coef_) * pow10(exp_);
        if (v > std::numeric_limits<qint64>::max())
            return std::numeric_limits<qint64>::max();
        if (v < std::numeric_limits<qint64>::min())
            return std::numeric_limits<qint64>::min();
        return qint64(v);
    }
    if (-exp_ > 18)
        return 0;
    return qint64(coef_ / std::int64_t(pow10(-exp_)));
}

Decimal Decimal::rounded(int places) const
{
    const long long cut = -static_cast<long long>(places) - exp_; // digits below the place
    if (coef_ == 0 || cut <= 0)
        return *this;
    if (cut > 19)
        return Decimal();
    const i128 div = pow10(int(cut));
    const i128 mag = magnitude(coef_);
    i128 q = mag / div;
    if ((mag % div) * 2 >= div)
        ++q;
    return make(coef_ < 0 ? -q : q, -static_cast<long long>(places));
}

Decimal Decimal::truncated(int places) const
{
    const long long cut = -static_cast<long long>(places) - exp_;
    if (coef_ == 0 || cut <= 0)
        return *this;
    if (cut > 19)
        return Decimal();
    return make(i128(coef_) / pow10(int(cut)), -static_cast<long long>(places));
}

} // namespace pb
