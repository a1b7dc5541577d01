/*
 * Calculates with optional dates and times and waits for a given moment. An empty optional or an
 * invalid Qt value counts as null, while a date that is present but refused by of_isvalid takes
 * its own path, such as -1, null or the input handed back. New dates are built through
 * dateFromParts, which turns impossible parts into the no-date value, and several methods rely on
 * that to search for the last day that exists. The wait by seconds turns its count into a target
 * with of_relativedatetime and then shares the loop of the other of_wait.
 */
#include "export/util/n_dwr_datetime.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <functional>

#include "export/util/test_seams.h"
#include "platform/runtime/Builtins.h"

namespace
{

// Stands for no date: dateFromParts answers it for impossible parts and of_isvalid refuses it, so
// a real 1 January 1900 is treated as no date too.
const QDate kNoDate(1900, 1, 1);
const QTime kLastSecond(23, 59, 59);
const QTime kFirstSecond(0, 0, 0);
constexpr int32_t kSecondsPerDay = 86400;

bool isNull(const n_dwr_datetime::Date &d)
{
    return !d || !d->isValid();
}
bool isNull(const n_dwr_datetime::Time &t)
{
    return !t || !t->isValid();
}
bool isNull(const n_dwr_datetime::DateTime &dt)
{
    // Both halves must be valid here, whereas of_isvalid for a date and time looks at the date
    // alone.
    return !dt || !dt->date().isValid() || !dt->time().isValid();
}

// Whole seconds from one time of day to another (fractions of a second fall away).
int32_t secondsBetween(const QTime &from, const QTime &to)
{
    return from.secsTo(to);
}

// Milliseconds into the day, as the millisecond difference counts them.
int64_t msecsOfDay(const QTime &t)
{
    return int64_t(t.msec()) + int64_t(t.second()) * 1000 + int64_t(t.minute()) * 60000 +
           int64_t(t.hour()) * 3600000;
}

// The run time's clock, read once so the date and the time belong together.
QDateTime currentMoment()
{
    const QDateTime now = pb::TodayNow();
    return n_dwr_datetime::makeDateTime(now.date(), now.time());
}

// The pause a test put in place of pauseInEventLoop.
std::function<void(int)> &pauseOverride()
{
    static std::function<void(int)> p;
    return p;
}

bool atOrAfter(const QDateTime &a, const QDateTime &b)
{
    if (a.date() != b.date())
        return a.date() > b.date();
    return a.time() >= b.time();
}

} // namespace

QDate n_dwr_datetime::dateFromParts(int year, int month, int day)
{
    if (year < 0 || year > 9999)
        return kNoDate;
    // QDate has no year 0 and calls the year before 1 by -1, so year 0 is handed over as -1 and
    // yearOf turns it back.
    QDate d(year == 0 ? -1 : year, month, day);
    return d.isValid() ? d : kNoDate;
}

int n_dwr_datetime::yearOf(const QDate &d)
{
    const int y = d.year();
    return y < 0 ? y + 1 : y;
}

QDateTime n_dwr_datetime::makeDateTime(const QDate &d, const QTime &t)
{
    // The clock fields are kept as given and only labelled UTC, so no daylight saving change can
    // shift them or make a time invalid.
    return QDateTime(d, t, Qt::UTC);
}

// ---------------------------------------------------------------- validity

bool n_dwr_datetime::of_isvalid(const Date &ad_source) const
{
    if (isNull(ad_source))
        return false;
    const QDate d = *ad_source;
    // Year 0 can be built and serves as the starting point of of_julian, but it does not pass as a
    // valid date.
    if (d == kNoDate || yearOf(d) <= 0)
        return false;
    return true;
}

bool n_dwr_datetime::of_isvalid(const DateTime &adtm_source) const
{
    if (!adtm_source || !adtm_source->date().isValid())
        return false;
    return of_isvalid(Date(adtm_source->date()));
}

bool n_dwr_datetime::of_isvalid(const Time &atm_source) const
{
    return !isNull(atm_source);
}

// ---------------------------------------------------------------- calendar

std::optional<int16_t> n_dwr_datetime::of_dayofweek(const Date &ad_source) const
{
    if (isNull(ad_source))
        return std::nullopt;
    if (!of_isvalid(ad_source))
        return int16_t(-1);
    // QDate counts Monday 1 ... Sunday 7.
    return int16_t(ad_source->dayOfWeek() % 7 + 1);
}

std::optional<bool> n_dwr_datetime::of_isweekday(const Date &ad_source) const
{
    if (isNull(ad_source) || !of_isvalid(ad_source))
        return std::nullopt;
    const int16_t dow = *of_dayofweek(ad_source);
    // Monday is 2 and Friday 6 in the numbering of of_dayofweek, where Sunday, 7 % 7 + 1, gives 1.
    return dow > 1 && dow < 7;
}

std::optional<bool> n_dwr_datetime::of_isweekend(const Date &ad_source) const
{
    if (isNull(ad_source) || !of_isvalid(ad_source))
        return std::nullopt;
    return !*of_isweekday(ad_source);
}

std::optional<bool> n_dwr_datetime::of_isleapyear(const Date &ad_source) const
{
    if (isNull(ad_source) || !of_isvalid(ad_source))
        return std::nullopt;
    const int year = yearOf(*ad_source);
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

n_dwr_datetime::Date n_dwr_datetime::of_firstdayofmonth(const Date &ad_source) const
{
    if (isNull(ad_source))
        return std::nullopt;
    if (!of_isvalid(ad_source))
        return ad_source;
    return dateFromParts(yearOf(*ad_source), ad_source->month(), 1);
}

n_dwr_datetime::Date n_dwr_datetime::of_lastdayofmonth(const Date &ad_source) const
{
    if (isNull(ad_source))
        return std::nullopt;
    if (!of_isvalid(ad_source))
        return ad_source;
    const int year = yearOf(*ad_source);
    const int month = ad_source->month();
    // Counts down from 31 until a date is accepted: February 2023 rejects 31, 30 and 29, because
    // dateFromParts turns each into the no-date value, and stops at 28.
    int day = 31;
    bool ok = of_isvalid(Date(dateFromParts(year, month, day)));
    while (!ok && day >= 1) {
        --day;
        ok = of_isvalid(Date(dateFromParts(year, month, day)));
    }
    return dateFromParts(year, month, day);
}

std::optional<int32_t> n_dwr_datetime::of_julian(const Date &ad_source) const
{
    if (isNull(ad_source))
        return std::nullopt;
    if (!of_isvalid(ad_source))
        return int32_t(-1);
    // The count starts at 0 for 1 January of year 0; 1 January 2000 is 730485.
    return int32_t(dateFromParts(0, 1, 1).daysTo(*ad_source));
}

std::optional<int32_t> n_dwr_datetime::of_juliandaynumber(const Date &ad_source) const
{
    if (isNull(ad_source))
        return std::nullopt;
    if (!of_isvalid(ad_source))
        return int32_t(-1);
    // Counting from 31 December of the year before makes 1 January day 1 and 1 March 2024 day 61.
    return int32_t(dateFromParts(yearOf(*ad_source) - 1, 12, 31).daysTo(*ad_source));
}

n_dwr_datetime::Date n_dwr_datetime::of_gregorian(std::optional<int32_t> al_julian) const
{
    if (!al_julian)
        return std::nullopt;
    // Takes whole periods out of the count in turn: 400 years, centuries, four-year blocks, years,
    // months. For 739311, five cycles of 146097 leave 8826 and year 2000, six blocks of 1461 leave
    // 60 and year 2024, the leap step lowers 60 to 59, and the month table takes off 31 and 28,
    // which gives 1 March 2024.
    const int32_t ll_cent = 36524;
    const int32_t ll_quad = 1461;
    static const int li_daysinmonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

    int32_t n = *al_julian;
    int16_t year = 0;

    const int32_t cycles = n / 146097;
    year = int16_t(cycles * 400);
    n -= cycles * 146097;

    int32_t centuries = 0;
    // The first century of a 400-year cycle starts with a leap year and has 36525 days, the other
    // three 36524, so it is taken off separately.
    if (n > ll_cent + 1) {
        n -= ll_cent + 1;
        year = int16_t(year + 100);
        centuries = n / ll_cent;
        year = int16_t(year + centuries * 100);
        n -= centuries * ll_cent;
        ++centuries;
    }
    // Outside the first century, the opening four years hold no leap day and last 1460 days
    // instead of 1461.
    if (centuries > 0 && n > ll_quad - 1) {
        n -= 1460;
        year = int16_t(year + 4);
    }
    const int32_t blocks = n / ll_quad;
    year = int16_t(year + blocks * 4);
    n -= blocks * ll_quad;

    // Year 0 fails the validity test, so it counts as a common year here.
    if (of_isleapyear(Date(dateFromParts(year, 1, 1))).value_or(false)) {
        // The month table is for common years, so 29 February, index 59, is answered directly and
        // later days move down by one.
        if (n >= 366) {
            n -= 366;
            year = int16_t(year + 1);
        } else if (n == 59) {
            return dateFromParts(year, 2, 29);
        } else if (n > 59) {
            --n;
        }
    }
    while (n >= 365) {
        n -= 365;
        year = int16_t(year + 1);
    }
    int month = 0;
    while (month < 12 && li_daysinmonth[month] <= n) {
        n -= li_daysinmonth[month];
        ++month;
    }
    ++month;
    const int day = int(n) + 1;
    return dateFromParts(year, month, day);
}

QString n_dwr_datetime::of_monthname(std::optional<int16_t> ai_monthnumber) const
{
    if (!ai_monthnumber || *ai_monthnumber < 1 || *ai_monthnumber > 12)
        return QStringLiteral("!");
    return is_month[size_t(*ai_monthnumber - 1)];
}

QString n_dwr_datetime::of_monthname(const Date &ad_source) const
{
    if (isNull(ad_source) || !of_isvalid(ad_source))
        return QStringLiteral("!");
    return of_monthname(std::optional<int16_t>(int16_t(ad_source->month())));
}

std::optional<int32_t> n_dwr_datetime::of_days(std::optional<int32_t> al_seconds) const
{
    if (!al_seconds)
        return std::nullopt;
    if (*al_seconds < 0)
        return int32_t(-1);
    return int32_t(std::trunc(double(*al_seconds) / 3600.0 / 24.0));
}

std::optional<int32_t> n_dwr_datetime::of_hours(std::optional<int32_t> al_seconds) const
{
    if (!al_seconds)
        return std::nullopt;
    if (*al_seconds < 0)
        return int32_t(-1);
    // Total full hours, which may exceed 23: 90000 seconds give 25.
    return int32_t(std::trunc(double(*al_seconds) / 3600.0));
}

// ---------------------------------------------------------------- differences

std::optional<int32_t> n_dwr_datetime::of_secondsafter(const DateTime &adtm_start,
                                                       const DateTime &adtm_end) const
{
    if (isNull(adtm_start) || isNull(adtm_end) || !of_isvalid(adtm_start) || !of_isvalid(adtm_end))
        return std::nullopt;
    const QDate startDate = adtm_start->date();
    const QDate endDate = adtm_end->date();
    const QTime startTime = adtm_start->time();
    const QTime endTime = adtm_end->time();

    if (startDate == endDate)
        return secondsBetween(startTime, endTime);

    // Two partial days and the whole days between them, in 32-bit arithmetic.
    int64_t total = 0;
    const int64_t days = startDate.daysTo(endDate);
    if (startDate < endDate) {
        // From 1 May 23:59:50 to 3 May 00:00:10: 9 seconds to 23:59:59, one whole day of 86400,
        // then 10 + 1, where the 1 is the step over midnight; 86420 in all.
        total = secondsBetween(startTime, kLastSecond);
        const int64_t dayCount = days - 1;
        if (dayCount > 0)
            total += dayCount * kSecondsPerDay;
        total += secondsBetween(kFirstSecond, endTime) + 1;
    } else {
        // The mirror image: the same pair reversed gives -10, -86400 and -9 - 1, which is -86420.
        total = secondsBetween(startTime, kFirstSecond);
        const int64_t dayCount = days + 1;
        if (dayCount < 0)
            total += dayCount * kSecondsPerDay;
        total += secondsBetween(kLastSecond, endTime) - 1;
    }
    return int32_t(uint32_t(total));
}

std::optional<int32_t> n_dwr_datetime::of_millisecsafter(const Time &atm_start, const Time &atm_end) const
{
    if (isNull(atm_start) || isNull(atm_end))
        return std::nullopt;
    return int32_t(msecsOfDay(*atm_end) - msecsOfDay(*atm_start));
}

std::optional<int32_t> n_dwr_datetime::of_monthsafter(const Date &ad_start, const Date &ad_end) const
{
    if (!of_isvalid(ad_start) || !of_isvalid(ad_end))
        return std::nullopt;
    QDate start = *ad_start;
    QDate end = *ad_end;
    int sign = 1;
    if (start > end) {
        std::swap(start, end);
        sign = -1;
    }
    int32_t months = (yearOf(end) - yearOf(start)) * 12 + end.month() - start.month();
    // A month counts only once its day is reached: 31 January to 28 February is 0.
    if (end.day() < start.day())
        --months;
    return months * sign;
}

std::optional<int32_t> n_dwr_datetime::of_yearsafter(const Date &ad_start, const Date &ad_end) const
{
    if (!of_isvalid(ad_start) || !of_isvalid(ad_end))
        return std::nullopt;
    QDate start = *ad_start;
    QDate end = *ad_end;
    int sign = 1;
    if (start > end) {
        std::swap(start, end);
        sign = -1;
    }
    int32_t years = yearOf(end) - yearOf(start);
    // Month and day as month + day/100 (15 March is 3.15).
    const double startKey = start.month() + start.day() / 100.0;
    // Day / 100 stays below 1, so the month decides first: 15 March 2000 to 14 March 2020 compares
    // 3.15 with 3.14 and gives 19.
    const double endKey = end.month() + end.day() / 100.0;
    if (startKey > endKey)
        --years;
    return years * sign;
}

std::optional<int32_t> n_dwr_datetime::of_weeksafter(const Date &ad_start, const Date &ad_end) const
{
    if (!of_isvalid(ad_start) || !of_isvalid(ad_end))
        return std::nullopt;
    return int32_t(std::trunc(double(ad_start->daysTo(*ad_end)) / 7.0));
}

// ---------------------------------------------------------------- offsets

n_dwr_datetime::DateTime n_dwr_datetime::of_relativedatetime(const DateTime &adtm_start,
                                                             std::optional<int32_t> al_offset) const
{
    if (isNull(adtm_start) || !al_offset)
        return std::nullopt;
    if (!of_isvalid(adtm_start))
        return makeDateTime(kNoDate, kFirstSecond);

    QDate date = adtm_start->date();
    QTime time = adtm_start->time();
    // Division and remainder both cut toward zero, so -90000 becomes -1 day and -3600 seconds.
    const int32_t dayShift = *al_offset / kSecondsPerDay;
    int32_t timeShift = *al_offset % kSecondsPerDay; // sign of the offset

    date = date.addDays(dayShift);
    // The time is only ever moved within its own day; crossing midnight steps the date.
    if (timeShift > 0) {
        // 23:59:50 plus 20 seconds: 9 remain to 23:59:59, one more crosses midnight, and 20 - 9 -
        // 1 = 10 gives 00:00:10. A crossing restarts from a whole second, so milliseconds are
        // dropped.
        const int32_t toEnd = secondsBetween(time, kLastSecond);
        if (toEnd < timeShift) {
            date = date.addDays(1);
            timeShift = timeShift - toEnd - 1;
            time = kFirstSecond;
        }
        time = time.addSecs(timeShift);
    } else if (timeShift < 0) {
        // 00:00:05 minus 10 seconds: toStart is -5, the date steps back, and -10 + 5 + 1 = -4 from
        // 23:59:59 gives 23:59:55.
        const int32_t toStart = secondsBetween(time, kFirstSecond);
        if (toStart > timeShift) {
            date = date.addDays(-1);
            timeShift = timeShift - toStart + 1;
            time = kLastSecond;
        }
        time = time.addSecs(timeShift);
    }
    return makeDateTime(date, time);
}

n_dwr_datetime::Date n_dwr_datetime::of_relativemonth(const Date &ad_source,
                                                      std::optional<int32_t> al_month) const
{
    if (isNull(ad_source) || !al_month)
        return std::nullopt;
    if (!of_isvalid(ad_source))
        return ad_source;
    // Fourteen months back from January 2024: the shifts are -2 months and -1 year, month -1
    // becomes 11 and the year shift -2, so the result lies in November 2022.
    const int32_t monthShift = *al_month % 12;
    int32_t yearShift = *al_month / 12;
    int month = ad_source->month() + monthShift;
    if (month > 12) {
        month -= 12;
        ++yearShift;
    } else if (month <= 0) {
        month += 12;
        --yearShift;
    }
    const int16_t year = int16_t(yearOf(*ad_source) + yearShift);
    int day = ad_source->day();
    // The day shrinks until it exists, so 31 January 2024 plus one month is 29 February. If no day
    // is accepted, as in year 0 or beyond 9999, day ends at 0 and dateFromParts answers the
    // no-date value.
    while (!of_isvalid(Date(dateFromParts(year, month, day))) && day > 0)
        --day;
    return dateFromParts(year, month, day);
}

n_dwr_datetime::Date n_dwr_datetime::of_relativeyear(const Date &ad_source,
                                                     std::optional<int32_t> al_years) const
{
    if (isNull(ad_source) || !al_years)
        return std::nullopt;
    if (!of_isvalid(ad_source))
        return ad_source;
    const int16_t year = int16_t(yearOf(*ad_source) + *al_years);
    const int month = ad_source->month();
    int day = ad_source->day();
    while (!of_isvalid(Date(dateFromParts(year, month, day))) && day > 0)
        --day;
    return dateFromParts(year, month, day);
}

std::optional<int32_t> n_dwr_datetime::of_weeknumber(const Date &ad_source) const
{
    if (isNull(ad_source))
        return std::nullopt;
    if (!of_isvalid(ad_source))
        return int32_t(-1);
    const Date first = dateFromParts(yearOf(*ad_source), 1, 1);
    const std::optional<int32_t> weeks = of_weeksafter(first, ad_source);
    if (!weeks)
        return std::nullopt;
    int32_t week = *weeks + 1;
    // Weeks begin on Sunday and week 1 holds 1 January. In 2024 that day is a Monday (2), so for 7
    // January leftOver is 6, 2 + 6 exceeds 7, and the week rises from 1 to 2.
    const int32_t leftOver = int32_t(first->daysTo(*ad_source) % 7);
    const std::optional<int16_t> firstDay = of_dayofweek(first);
    if (!firstDay)
        return std::nullopt;
    if (*firstDay + leftOver > 7)
        ++week;
    return week;
}

// ---------------------------------------------------------------- waits

std::optional<int16_t> n_dwr_datetime::of_wait(const DateTime &adtm_target) const
{
    if (isNull(adtm_target))
        return std::nullopt;
    if (!of_isvalid(Date(adtm_target->date())))
        return int16_t(-1);

    // Rebuilt with the same UTC label as currentMoment, so the subtraction below compares plain
    // clock readings.
    const QDateTime target = makeDateTime(adtm_target->date(), adtm_target->time());
    for (;;) {
        const QDateTime now = currentMoment();
        if (atOrAfter(now, target))
            return int16_t(1);
        // Sleep on a timer until the moment, in slices of at most a second so a
        // change of the system clock is noticed; events run meanwhile.
        const int64_t remaining = now.msecsTo(target);
        const int slice = int(std::clamp<int64_t>(remaining, 1, 1000));
        if (const std::function<void(int)> &p = pauseOverride())
            p(slice);
        else
            pauseInEventLoop(slice);
    }
}

void n_dwr_datetime::pauseInEventLoop(int milliseconds)
{
    // On the application's own thread a nested event loop keeps events flowing, so handlers can
    // run before this returns; any other thread, or a program without an application object, just
    // sleeps.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(milliseconds);
        loop.exec();
    } else {
        QThread::msleep(unsigned(milliseconds));
    }
}

void setWaitPauseForTesting(std::function<void(int milliseconds)> pause)
{
    // An empty function brings the normal pause back, because of_wait tests it before calling.
    pauseOverride() = std::move(pause);
}

std::optional<int16_t> n_dwr_datetime::of_wait(std::optional<uint32_t> al_seconds) const
{
    if (!al_seconds)
        return std::nullopt;
    if (*al_seconds == 0)
        return int16_t(-1);
    // Handed on with the same 32 bits: counts above 2^31 - 1 turn negative.
    const DateTime target = of_relativedatetime(currentMoment(), int32_t(*al_seconds));
    // A negative offset puts the target in the past, so the wait ends at once with 1.
    return of_wait(target);
}
