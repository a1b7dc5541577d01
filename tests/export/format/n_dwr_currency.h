#pragma once

#include <QString>

// The workbook number format for money from the regional values: the positive
// section, ";" and the negative section. The export itself takes the money
// format the run time already holds (n_dwr_field::of_get_system_currency_format);
// this builder lives with its tests only.
class n_dwr_currency
{
public:
    // as_symbol: the currency symbol; as_positive: "0".."3"; as_negative: "0".."15"
    // (other codes take "$n" and "-$n"); as_separator: the thousands separator;
    // as_grouping: the digit groups, "3;0" and the like (only the first counts).
    static QString of_build(const QString &as_symbol, const QString &as_positive, const QString &as_negative,
                            const QString &as_separator, const QString &as_grouping);
};
