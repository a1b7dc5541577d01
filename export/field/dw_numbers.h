#pragma once

#include <QString>

#include <cmath>
#include <cstdint>

// The run time's number test and conversions as the control objects read
// description answers: an empty or blank text is no number.
namespace dw_numbers
{

inline bool isNumber(const QString &s)
{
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
