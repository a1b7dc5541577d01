#pragma once

#include <QDate>
#include <QString>

// A range of whole days, as the lists and the condition dialogs count it:
// from the first second of the first day, 00:00:00, to the last second of the
// last day, 23:59:59. Records saved with the default time of day (midnight)
// belong to their day. Both bounds are written "yyyy-MM-dd hh:mm:ss", which
// orders like the time itself.
QString dayRangeStart(const QDate &first);
QString dayRangeEnd(const QDate &last);
