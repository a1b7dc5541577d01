#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <gtest/gtest.h>

#include "platform/runtime/Value.h"

namespace tallyra::test
{

// The ledger keeps a date-time as the clock reads it: a date and a time marked
// UTC (pb::wallClock), not a moment of the machine's zone. A test states the
// reading it expects and compares with this, so that it holds in every zone:
//   EXPECT_TRUE(readsOnTheClock(dw->GetItemDateTime(1, "paytime"), QDate(2026, 3, 1), QTime(10, 20, 30)));
// A value of the machine's zone fails even when its date and time are right:
// the ledger would compare, sort and store it as another moment.
inline ::testing::AssertionResult readsOnTheClock(const QDateTime &actual, const QDate &date,
                                                  const QTime &time = QTime(0, 0))
{
    const QString want = QDateTime(date, time, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!actual.isValid())
        return ::testing::AssertionFailure()
               << "no valid date-time, where the clock should read " << want.toStdString();
    const QString got = actual.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (actual.timeSpec() != Qt::UTC)
        return ::testing::AssertionFailure()
               << got.toStdString() << " is a moment of the zone "
               << actual.timeZoneAbbreviation().toStdString() << " (the machine's is "
               << QTimeZone::systemTimeZoneId().toStdString()
               << "), not a clock reading; expected the reading " << want.toStdString();
    if (actual.date() != date || actual.time() != time)
        return ::testing::AssertionFailure()
               << "the clock reads " << got.toStdString() << ", expected " << want.toStdString();
    return ::testing::AssertionSuccess();
}

// A value of the ledger: it holds a date-time that reads so on the clock.
inline ::testing::AssertionResult readsOnTheClock(const pb::Value &actual, const QDate &date,
                                                  const QTime &time = QTime(0, 0))
{
    if (actual.type() != pb::Value::Type::DateTime)
        return ::testing::AssertionFailure()
               << "holds no date-time but \"" << actual.toString().toStdString() << "\" of another kind";
    return readsOnTheClock(actual.toDateTime(), date, time);
}

} // namespace tallyra::test
