/*
 * Steps back one day from the next month's first, so leap years need no table.
 */
#include "mainwin/gf_getmonthlastday.h"

QDate gf_getmonthlastday(const QDate &argdate)
{
    if (!argdate.isValid())
        return QDate();
    int year = argdate.year();
    int month = argdate.month() + 1;
    // December 2023 becomes 2024-01-01, giving 2023-12-31.
    if (month > 12) {
        ++year;
        month = 1;
    }
    return QDate(year, month, 1).addDays(-1);
}
