#pragma once

#include <QString>

#include <cmath>
#include <cstdint>

// The run time's number test and conversions as the control objects read
// description answers: an empty or blank text is no number.
namespace dw_numbers
{

// A plain whole number of up to nine digits ("92", "-4"), read without the
// general conversion: the export reads such answers for every cell.
inline bool plainInteger(const QString &s, int32_t &value)
{
    const qsizetype n = s.size();
    qsizetype i = n > 0 && s.at(0) == QLatin1Char('-') ? 1 : 0;
    if (n - i < 1 || n - i > 9)
        return false;
    int32_t r = 0;
    for (; i < n; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        r = r * 10 + int32_t(c - u'0');
    }
    value = s.at(0) == QLatin1Char('-') ? -r : r;
    return true;
}

inline bool isNumber(const QString &s)
{
    int32_t plain = 0;
    if (plainInteger(s, plain))
        return true;
    const QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    t.toDouble(&ok);
    return ok;
}

// Long(): the value cut to a whole number, 0 for a text that is no number.
inline int32_t toLong(const QString &s)
{
    int32_t plain = 0;
    if (plainInteger(s, plain))
        return plain;
    bool ok = false;
    const double d = s.trimmed().toDouble(&ok);
    if (!ok || std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return INT32_MAX;
    if (d <= -2147483648.0)
        return INT32_MIN;
    return int32_t(d);
}

// Integer(): the same in 16 bits.
inline int16_t toInteger(const QString &s)
{
    return int16_t(toLong(s));
}

} // namespace dw_numbers
