/*
 * Turns days into text bounds; an invalid date leaves only the time part.
 */
#include "app/day_range.h"

QString dayRangeStart(const QDate &first)
{
    return first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QString dayRangeEnd(const QDate &last)
{
    return last.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
}
