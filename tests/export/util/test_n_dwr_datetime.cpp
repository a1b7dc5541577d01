/*
 * Pins down date and time arithmetic on optional values, and a wait that runs against a clock the
 * tests move by hand. Two inputs get special treatment: null usually passes through as null, while
 * 1 January 1900 stands for a refused date, which calls answer in their own way, such as -1, null
 * or the same date. Small helpers build the inputs and turn dates into text, so that null and year
 * 0 compare plainly. The wait tests set up SteppedClock before they wait, since it replaces both
 * the current time and the pause; the last test does without it and watches the event loop itself.
 */
#include "export/util/n_dwr_datetime.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

#include "export/util/test_seams.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/TestSeams.h"
#include "tests/support/FixedClock.h"

namespace
{

using Date = n_dwr_datetime::Date;
using Time = n_dwr_datetime::Time;
using DateTime = n_dwr_datetime::DateTime;

// Parts that name no day do not give null but 1 January 1900, so a mistyped test date would turn
// into the refused date.
Date d(int y, int m, int day)
{
    return n_dwr_datetime::dateFromParts(y, m, day);
}

// The dereference relies on dateFromParts returning a value even for parts that name no day.
DateTime dt(int y, int m, int day, int h, int mi, int s, int ms = 0)
{
    return n_dwr_datetime::makeDateTime(*d(y, m, day), QTime(h, mi, s, ms));
}

const Date kNullDate;
const DateTime kNullDateTime;

// yearOf is used instead of QDate::year because QDate has no year 0, while the expected texts
// include 0-2-29. Numbers are not padded: 1 May 2024 reads 2024-5-1.
std::string str(const Date &v)
{
    if (!v)
        return "null";
    return QString("%1-%2-%3").arg(n_dwr_datetime::yearOf(*v)).arg(v->month()).arg(v->day()).toStdString();
}

} // namespace

TEST(n_dwr_datetime, ValidityRejectsNullYearZeroAndTheFirstOf1900)
{
    n_dwr_datetime s;
    // 1 January 1900 is a real day, but it is also what impossible parts turn into, so it is
    // refused while the days on either side pass.
    EXPECT_FALSE(s.of_isvalid(d(1900, 1, 1)));
    EXPECT_TRUE(s.of_isvalid(d(1900, 1, 2)));
    EXPECT_TRUE(s.of_isvalid(d(1899, 12, 31)));
    EXPECT_FALSE(s.of_isvalid(kNullDate));
    EXPECT_FALSE(s.of_isvalid(Date(QDate()))); // an invalid QDate counts as null
    EXPECT_FALSE(s.of_isvalid(d(0, 6, 1)));
    EXPECT_TRUE(s.of_isvalid(d(1, 1, 1)));
    // The date part decides: noon on the refused date is still refused, while midnight on an
    // ordinary day passes.
    EXPECT_FALSE(s.of_isvalid(dt(1900, 1, 1, 12, 0, 0)));
    EXPECT_TRUE(s.of_isvalid(dt(2024, 5, 1, 0, 0, 0)));
    EXPECT_FALSE(s.of_isvalid(kNullDateTime));
    EXPECT_TRUE(s.of_isvalid(Time(QTime(0, 0, 0))));
    EXPECT_TRUE(s.of_isvalid(Time(QTime(23, 59, 59, 999))));
    EXPECT_FALSE(s.of_isvalid(Time()));
}

TEST(n_dwr_datetime, DatesFromPartsThatNameNoDayAreTheFirstOf1900)
{
    struct Case {
        int y, m, day;
        std::string expected;
    };
    const Case cases[] = {
        {2021, 2, 29, "1900-1-1"}, {2024, 2, 29, "2024-2-29"}, {2021, 13, 1, "1900-1-1"},
        {2021, 0, 1, "1900-1-1"},  {2021, 4, 31, "1900-1-1"},  {10000, 1, 1, "1900-1-1"},
        {0, 2, 29, "0-2-29"}, // year 0 is a leap year of the proleptic calendar
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(d(c.y, c.m, c.day)), c.expected);
}

TEST(n_dwr_datetime, DayOfWeekAndWeekdays)
{
    n_dwr_datetime s;
    struct Case {
        Date date;
        std::optional<int16_t> dow;
        std::optional<bool> weekday;
    };
    // Days run from 1 for Sunday to 7 for Saturday. The refused date gives -1 as a day number but
    // null for the weekday question, whose bool has no room for -1.
    const Case cases[] = {
        {d(2024, 3, 3), 1, false}, // Sunday
        {d(2024, 3, 4), 2, true},  // Monday
        {d(2024, 3, 8), 6, true},  // Friday
        {d(2024, 3, 9), 7, false}, // Saturday
        {d(1900, 1, 1), -1, std::nullopt}, {kNullDate, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(s.of_dayofweek(c.date), c.dow) << str(c.date);
        EXPECT_EQ(s.of_isweekday(c.date), c.weekday) << str(c.date);
        // Negating only where there is a value keeps null apart from false, so weekend must be
        // null exactly where weekday is.
        const std::optional<bool> weekend = c.weekday ? std::optional<bool>(!*c.weekday) : std::nullopt;
        EXPECT_EQ(s.of_isweekend(c.date), weekend) << str(c.date);
    }
}

TEST(n_dwr_datetime, LeapYearsAndMonthEnds)
{
    n_dwr_datetime s;
    EXPECT_EQ(s.of_isleapyear(d(2000, 5, 5)), true);
    EXPECT_EQ(s.of_isleapyear(d(2024, 1, 2)), true);
    // 1900 divides by 100 but not by 400, so it is no leap year, unlike 2000. The next line asks
    // about the same year through the refused date and gets null instead of false.
    EXPECT_EQ(s.of_isleapyear(d(1900, 6, 1)), false);
    EXPECT_EQ(s.of_isleapyear(d(1900, 1, 1)), std::nullopt);
    EXPECT_EQ(s.of_isleapyear(d(2100, 3, 1)), false);
    EXPECT_EQ(s.of_isleapyear(kNullDate), std::nullopt);

    EXPECT_EQ(str(s.of_firstdayofmonth(d(2021, 3, 17))), "2021-3-1");
    EXPECT_EQ(str(s.of_firstdayofmonth(d(1900, 1, 1))), "1900-1-1");
    EXPECT_EQ(str(s.of_firstdayofmonth(kNullDate)), "null");

    struct Case {
        Date in;
        std::string last;
    };
    const Case cases[] = {
        {d(2021, 2, 10), "2021-2-28"}, {d(2024, 2, 1), "2024-2-29"},
        {d(2023, 4, 30), "2023-4-30"}, {d(2023, 12, 5), "2023-12-31"},
        {d(1900, 2, 15), "1900-2-28"}, {d(1900, 1, 1), "1900-1-1"},
        {kNullDate, "null"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(str(s.of_lastdayofmonth(c.in)), c.last);
}

TEST(n_dwr_datetime, DayNumbersBothWays)
{
    n_dwr_datetime s;
    // The two directions do not meet at the start: of_julian gives 366 for 1 January of year 1,
    // which of_gregorian reads as 2 January; 365 is what names the 1st. The round trip below
    // therefore begins at year 4.
    EXPECT_EQ(s.of_julian(d(1, 1, 1)), 366);
    EXPECT_EQ(s.of_julian(d(1900, 1, 1)), -1);
    EXPECT_EQ(s.of_julian(kNullDate), std::nullopt);
    EXPECT_EQ(str(s.of_gregorian(s.of_julian(d(2000, 1, 1)))), "2000-1-1");
    EXPECT_EQ(str(s.of_gregorian(366)), "1-1-2");
    EXPECT_EQ(str(s.of_gregorian(0)), "0-1-1");
    EXPECT_EQ(str(s.of_gregorian(58)), "0-2-28");
    // January and February make 31 + 28 = 59 days, and day 59 is already 1 March: of_gregorian
    // counts year 0 without a 29 February, although dateFromParts accepts one.
    EXPECT_EQ(str(s.of_gregorian(59)), "0-3-1");
    EXPECT_EQ(str(s.of_gregorian(365)), "1-1-1");
    EXPECT_EQ(str(s.of_gregorian(1460)), "4-1-1");
    EXPECT_EQ(str(s.of_gregorian(-5)), "1900-1-1");
    EXPECT_EQ(str(s.of_gregorian(std::nullopt)), "null");

    // From year 4 on the two are inverse to each other, leap days and century
    // years included.
    const Date samples[] = {d(4, 1, 1),      d(100, 3, 1),   d(1600, 2, 29), d(1700, 3, 1),
                            d(1899, 12, 31), d(1900, 3, 1),  d(2000, 2, 29), d(2000, 12, 31),
                            d(2016, 3, 15),  d(2100, 2, 28), d(2400, 2, 29), d(9999, 12, 31)};
    // The samples set the leap days of 1600, 2000 and 2400 beside dates next to the missing one in
    // 1700, 1900 and 2100.
    for (const Date &date : samples)
        EXPECT_EQ(str(s.of_gregorian(s.of_julian(date))), str(date));
}

TEST(n_dwr_datetime, DayOfYearMonthNamesAndSecondCounts)
{
    n_dwr_datetime s;
    // This is the day within the year, counted from 1, so 31 December tells leap years apart. The
    // refused date gives -1 although it is itself the first day of its year.
    EXPECT_EQ(s.of_juliandaynumber(d(2023, 1, 1)), 1);
    EXPECT_EQ(s.of_juliandaynumber(d(2024, 12, 31)), 366);
    EXPECT_EQ(s.of_juliandaynumber(d(2023, 12, 31)), 365);
    EXPECT_EQ(s.of_juliandaynumber(d(1900, 1, 1)), -1);

    // A month outside 1 to 12, or a null one, is marked by "!" instead of null; so is the refused
    // date further down.
    for (int16_t bad : {int16_t(0), int16_t(13), int16_t(-1)})
        EXPECT_EQ(s.of_monthname(std::optional<int16_t>(bad)), "!");
    EXPECT_EQ(s.of_monthname(std::optional<int16_t>()), "!");
    for (int16_t m = 1; m <= 12; ++m)
        EXPECT_EQ(s.of_monthname(std::optional<int16_t>(m)), "");
    EXPECT_EQ(s.of_monthname(d(2024, 7, 1)), "");
    EXPECT_EQ(s.of_monthname(d(1900, 1, 1)), "!");

    struct Case {
        std::optional<int32_t> seconds, days, hours;
    };
    // Both figures are totals, not parts of a clock reading: 172800 seconds are 2 days and also 48
    // hours. For -1 both give -1, where truncating division would give 0.
    const Case cases[] = {
        {0, 0, 0},
        {86399, 0, 23},
        {172800, 2, 48},
        {-1, -1, -1},
        {3599, 0, 0},
        {7200, 0, 2},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(s.of_days(c.seconds), c.days);
        EXPECT_EQ(s.of_hours(c.seconds), c.hours);
    }
}

TEST(n_dwr_datetime, SecondsBetweenDatetimes)
{
    n_dwr_datetime s;
    struct Case {
        DateTime a, b;
        std::optional<int32_t> seconds;
    };
    // The result is positive when the second moment is later. From 28 February 2024, 6:30:00, to 1
    // March, 7:00:01, is two days because of the leap day, plus 30 * 60 + 1 = 1801 seconds.
    const Case cases[] = {
        {dt(2024, 5, 1, 8, 0, 0), dt(2024, 5, 1, 8, 0, 0), 0},
        {dt(2024, 5, 1, 23, 59, 50), dt(2024, 5, 2, 0, 0, 10), 20},
        {dt(2024, 5, 2, 0, 0, 10), dt(2024, 5, 1, 23, 59, 50), -20},
        {dt(2024, 5, 1, 12, 0, 0), dt(2024, 5, 3, 12, 0, 0), 2 * 86400},
        {dt(2024, 5, 3, 12, 0, 0), dt(2024, 5, 1, 12, 0, 0), -2 * 86400},
        {dt(2024, 2, 28, 6, 30, 0), dt(2024, 3, 1, 7, 0, 1), 2 * 86400 + 1801},
        {dt(2024, 5, 1, 8, 0, 0), kNullDateTime, std::nullopt},
        {dt(1900, 1, 1, 8, 0, 0), dt(2024, 5, 1, 8, 0, 0), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s.of_secondsafter(c.a, c.b), c.seconds);
}

TEST(n_dwr_datetime, MillisecondsMonthsYearsAndWeeks)
{
    n_dwr_datetime s;
    EXPECT_EQ(s.of_millisecsafter(QTime(10, 0, 0, 250), QTime(10, 0, 1, 125)), 875);
    EXPECT_EQ(s.of_millisecsafter(QTime(10, 0, 1, 125), QTime(10, 0, 0, 250)), -875);
    EXPECT_EQ(s.of_millisecsafter(QTime(0, 0, 0), QTime(23, 59, 59, 999)), 86399999);
    EXPECT_EQ(s.of_millisecsafter(Time(), QTime(1, 0, 0)), std::nullopt);

    struct Case {
        Date a, b;
        std::optional<int32_t> months, years, weeks;
    };
    // Only completed units count, cut towards zero. 31 January to 1 March is one month, since the
    // 1st comes before the 31st. 29 February 2020 to 28 February 2021 is 365 days: 11 months, 0
    // years and 52 weeks. Going back from 14 to 1 January is -13 days, so -1 week and not -2.
    const Case cases[] = {
        {d(2021, 1, 31), d(2021, 2, 28), 0, 0, 4},
        {d(2021, 1, 31), d(2021, 3, 1), 1, 0, 4},
        {d(2021, 3, 1), d(2021, 1, 31), -1, 0, -4},
        {d(2020, 2, 29), d(2021, 2, 28), 11, 0, 52},
        {d(2020, 2, 29), d(2021, 3, 1), 12, 1, 52},
        {d(2024, 1, 1), d(2024, 1, 14), 0, 0, 1},
        {d(2024, 1, 14), d(2024, 1, 1), 0, 0, -1},
        {d(2024, 1, 1), d(2024, 1, 7), 0, 0, 0},
        {d(1900, 1, 1), d(2024, 1, 7), std::nullopt, std::nullopt, std::nullopt},
        {d(2024, 1, 1), kNullDate, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(s.of_monthsafter(c.a, c.b), c.months) << str(c.a) << " " << str(c.b);
        EXPECT_EQ(s.of_yearsafter(c.a, c.b), c.years) << str(c.a) << " " << str(c.b);
        EXPECT_EQ(s.of_weeksafter(c.a, c.b), c.weeks) << str(c.a) << " " << str(c.b);
    }
}

TEST(n_dwr_datetime, RelativeDatetimeCrossesMidnightBothWays)
{
    n_dwr_datetime s;
    struct Case {
        DateTime start;
        std::optional<int32_t> offset;
        DateTime expected;
    };
    // An offset of 86400 + 3600 moves one day and one hour. A refused start gives 1 January 1900
    // at midnight: the offset is not added and its 10:00 is dropped. Null in either argument gives
    // null.
    const Case cases[] = {
        {dt(2024, 5, 1, 23, 59, 50), 20, dt(2024, 5, 2, 0, 0, 10)},
        {dt(2024, 5, 1, 0, 0, 10), -20, dt(2024, 4, 30, 23, 59, 50)},
        {dt(2024, 5, 1, 10, 0, 0), 86400 + 3600, dt(2024, 5, 2, 11, 0, 0)},
        {dt(2024, 5, 1, 10, 0, 0), -(86400 + 3600), dt(2024, 4, 30, 9, 0, 0)},
        {dt(2024, 5, 1, 10, 0, 0), 0, dt(2024, 5, 1, 10, 0, 0)},
        {dt(2024, 12, 31, 23, 59, 59), 1, dt(2025, 1, 1, 0, 0, 0)},
        {dt(2024, 3, 1, 0, 0, 0), -1, dt(2024, 2, 29, 23, 59, 59)},
        {dt(1900, 1, 1, 10, 0, 0), 5, dt(1900, 1, 1, 0, 0, 0)},
        {kNullDateTime, 5, kNullDateTime},
        {dt(2024, 5, 1, 10, 0, 0), std::nullopt, kNullDateTime},
    };
    for (const Case &c : cases) {
        const DateTime got = s.of_relativedatetime(c.start, c.offset);
        // Comparing presence first ends the test before a missing expected value could be
        // dereferenced.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_EQ(got->date(), c.expected->date());
            EXPECT_EQ(got->time(), c.expected->time());
        }
    }
}

TEST(n_dwr_datetime, RelativeMonthsAndYearsKeepTheDayWhereItExists)
{
    n_dwr_datetime s;
    struct Case {
        Date in;
        std::optional<int32_t> months;
        std::string expected;
    };
    // A day the target month lacks becomes that month's last, so 31 January plus 1 is 28 February.
    // Thirteen months back from January 2020 is twelve to January 2019 and one more to December
    // 2018. A month's last day is not carried to the end of a longer month: 30 November plus 2 is
    // 30 January.
    const Case months[] = {
        {d(2021, 1, 31), 1, "2021-2-28"},
        {d(2020, 1, 15), -13, "2018-12-15"},
        {d(2023, 3, 31), -1, "2023-2-28"},
        {d(2024, 3, 31), -1, "2024-2-29"},
        {d(2023, 11, 30), 2, "2024-1-30"},
        {d(2023, 5, 10), 24, "2025-5-10"},
        {d(2023, 5, 10), 0, "2023-5-10"},
        {d(1900, 1, 1), 3, "1900-1-1"},
        {kNullDate, 3, "null"},
        {d(2023, 5, 10), std::nullopt, "null"},
    };
    for (const Case &c : months)
        EXPECT_EQ(str(s.of_relativemonth(c.in, c.months)), c.expected) << str(c.in);

    // The Case type is reused, with its months field holding years here. 29 February falls back to
    // the 28th in 2021 but stays in 2024, again a leap year.
    const Case years[] = {
        {d(2020, 2, 29), 1, "2021-2-28"}, {d(2020, 2, 29), 4, "2024-2-29"}, {d(2020, 6, 1), -20, "2000-6-1"},
        {d(1900, 1, 1), 1, "1900-1-1"},   {kNullDate, 1, "null"},
    };
    for (const Case &c : years)
        EXPECT_EQ(str(s.of_relativeyear(c.in, c.months)), c.expected) << str(c.in);
}

TEST(n_dwr_datetime, WeekNumbersRunSundayToSaturday)
{
    n_dwr_datetime s;
    struct Case {
        Date in;
        std::optional<int32_t> week;
    };
    // Week 1 starts on 1 January and ends on the first Saturday, so in 2022 it is one day long.
    // 2024 begins on a Monday, one day after a Sunday, and 15 March is day 75, so its week is (75
    // - 1 + 1) / 7 + 1 = 11.
    const Case cases[] = {
        {d(2022, 1, 1), 1}, // a Saturday
        {d(2022, 1, 2), 2}, // the Sunday after it starts week 2
        {d(2023, 1, 1), 1}, // a year that begins on a Sunday
        {d(2023, 1, 7), 1},        {d(2023, 1, 8), 2},
        {d(2023, 12, 31), 53},     {d(2024, 3, 15), 11},
        {d(1900, 1, 1), -1},       {d(1900, 6, 1), std::nullopt}, // its 1 January fails the validity test
        {kNullDate, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s.of_weeknumber(c.in), c.week) << str(c.in);
}

// Holds the run time's clock still and lets the wait's pause move it on by what
// the wait asked for, counting the pauses instead of measuring wall time.
class SteppedClock
{
public:
    // The hook notes the requested time, runs the event loop if asked to, and then moves the clock
    // on; without that last step the wait would never see its target come nearer. It captures
    // this, so it must not outlive the object.
    explicit SteppedClock(const QDateTime &start) : clock_(start)
    {
        setWaitPauseForTesting([this](int ms) {
            pauses.push_back(ms);
            if (inEventLoop)
                n_dwr_datetime::pauseInEventLoop(1);
            pb::setNowForTesting(pb::TodayNow().addMSecs(ms));
        });
    }
    // A destructor body runs before the members are destroyed, so the hook is replaced while
    // pauses and clock_ still exist.
    ~SteppedClock() { setWaitPauseForTesting({}); }

    std::vector<int> pauses;
    bool inEventLoop = false; // each pause also runs the usual event-loop pause briefly

private:
    tallyra::test::FixedClock clock_;
};

QDateTime utc(int y, int m, int day, int h, int mi, int s, int ms = 0)
{
    return QDateTime(QDate(y, m, day), QTime(h, mi, s, ms), Qt::UTC);
}

TEST(n_dwr_datetime, WaitsReturnAtOnceForPastOrRefusedTargets)
{
    n_dwr_datetime s;
    // Time stands still unless a pause moves it, so the empty pauses list at the end proves that
    // none of these calls waited.
    SteppedClock clock(utc(2024, 5, 17, 10, 0, 0));
    EXPECT_EQ(s.of_wait(dt(2001, 1, 1, 0, 0, 0)), 1);
    EXPECT_EQ(s.of_wait(dt(1900, 1, 1, 0, 0, 0)), -1);
    EXPECT_EQ(s.of_wait(kNullDateTime), std::nullopt);
    // The explicit optional selects the overload that takes seconds. Zero seconds is refused with
    // -1, whereas a target equal to the current moment returns 1, as a case in the next test
    // shows.
    EXPECT_EQ(s.of_wait(std::optional<uint32_t>(0u)), -1);
    EXPECT_EQ(s.of_wait(std::optional<uint32_t>()), std::nullopt);
    // Above 2^31 - 1 the offset turns negative: the target lies in the past.
    EXPECT_EQ(s.of_wait(std::optional<uint32_t>(4294967000u)), 1);
    EXPECT_EQ(clock.pauses, std::vector<int>{});
}

TEST(n_dwr_datetime, WaitPausesForWhatIsLeftUntilTheMomentComes)
{
    n_dwr_datetime s;
    struct Case {
        const char *what;
        QDateTime now;
        DateTime target;
        std::optional<uint32_t> seconds; // instead of a target
        std::vector<int> pauses;
    };
    // Each pause is the time left, capped at 1000 ms, so 2.5 seconds gives 1000, 1000 and 500.
    // Across midnight, 100 ms before it and 20 after make one pause of 120.
    const Case cases[] = {
        {"once, for the rest", utc(2024, 5, 17, 10, 0, 0), dt(2024, 5, 17, 10, 0, 0, 120), {}, {120}},
        {"across midnight", utc(2024, 5, 17, 23, 59, 59, 900), dt(2024, 5, 18, 0, 0, 0, 20), {}, {120}},
        {"a second at most each time",
         utc(2024, 5, 17, 10, 0, 0),
         dt(2024, 5, 17, 10, 0, 2, 500),
         {},
         {1000, 1000, 500}},
        {"seconds from now, across the year's end", utc(2023, 12, 31, 23, 59, 59), {}, 2u, {1000, 1000}},
        {"the moment itself", utc(2024, 5, 17, 10, 0, 0), dt(2024, 5, 17, 10, 0, 0), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, so pauses starts empty and time starts at c.now.
        SteppedClock clock(c.now);
        EXPECT_EQ(c.seconds ? s.of_wait(c.seconds) : s.of_wait(c.target), 1);
        EXPECT_EQ(clock.pauses, c.pauses);
    }
}

TEST(n_dwr_datetime, WaitLetsEventsRun)
{
    n_dwr_datetime s;
    SteppedClock clock(utc(2024, 5, 17, 23, 59, 59, 900));
    clock.inEventLoop = true;
    bool eventRan = false;
    // A zero timer fires only once an event loop gets control, so eventRan shows that the pause
    // run inside the hook lets waiting events through.
    QTimer::singleShot(0, [&] { eventRan = true; });
    EXPECT_EQ(s.of_wait(dt(2024, 5, 18, 0, 0, 0, 20)), 1);
    EXPECT_TRUE(eventRan);
    EXPECT_EQ(clock.pauses, std::vector<int>{120});
}

TEST(n_dwr_datetime, TheEventLoopPauseSleepsInsteadOfSpinning)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    // instance() is null in a thread without an event dispatcher, for example when no application
    // object exists, and the connections below need a real sender.
    ASSERT_NE(dispatcher, nullptr);
    int blocks = 0, wakes = 0;
    const QMetaObject::Connection a =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] { ++blocks; });
    const QMetaObject::Connection b =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++wakes; });
    n_dwr_datetime::pauseInEventLoop(30);
    // The lambdas hold references to blocks and wakes, which end with this test, while the
    // dispatcher lives on.
    QObject::disconnect(a);
    QObject::disconnect(b);
    // The loop goes to sleep until its timer: a few passes, where a busy loop makes thousands.
    EXPECT_GE(blocks, 1);
    EXPECT_LE(wakes, 10);
}
