#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <array>
#include <cstdint>
#include <optional>

// The export's date and time service: stateless calendar operations, differences,
// offsets and waits. A value type: hold one as a member, no set-up needed.
//
// Null arguments and results are std::nullopt. 1 January 1900 stands for "no
// valid date" throughout: dates made from parts that name no day come out as it,
// and of_isvalid rejects it, as it rejects every date of year 0 or before.
//
// Years are astronomical: year 0 is the year before year 1 (QDate calls it -1).
// The date type holds the years 0 to 9999. Datetimes that the service makes
// carry their wall-clock date and time with Qt::UTC as their time spec, so no
// time-zone rule can move them; only date() and time() are meant to be read.
class n_dwr_datetime
{
public:
    using Date = std::optional<QDate>;
    using Time = std::optional<QTime>;
    using DateTime = std::optional<QDateTime>;

    // --- calendar ---
    std::optional<int16_t> of_dayofweek(const Date &ad_source) const; // 1 Sunday ... 7 Saturday; -1 invalid
    std::optional<int32_t> of_days(std::optional<int32_t> al_seconds) const;
    Date of_firstdayofmonth(const Date &ad_source) const;
    Date of_gregorian(std::optional<int32_t> al_julian) const;
    std::optional<int32_t> of_hours(std::optional<int32_t> al_seconds) const;
    std::optional<bool> of_isleapyear(const Date &ad_source) const;
    bool of_isvalid(const Date &ad_source) const;
    bool of_isvalid(const DateTime &adtm_source) const;
    bool of_isvalid(const Time &atm_source) const;
    std::optional<bool> of_isweekday(const Date &ad_source) const;
    std::optional<bool> of_isweekend(const Date &ad_source) const;
    // Days from 1 January of year 0 (day 0).
    std::optional<int32_t> of_julian(const Date &ad_source) const;
    // Day of the year, 1 to 366.
    std::optional<int32_t> of_juliandaynumber(const Date &ad_source) const;
    Date of_lastdayofmonth(const Date &ad_source) const;
    QString of_monthname(const Date &ad_source) const;
    QString of_monthname(std::optional<int16_t> ai_monthnumber) const;

    // --- differences, offsets and waits ---
    std::optional<int32_t> of_millisecsafter(const Time &atm_start, const Time &atm_end) const;
    std::optional<int32_t> of_monthsafter(const Date &ad_start, const Date &ad_end) const;
    DateTime of_relativedatetime(const DateTime &adtm_start, std::optional<int32_t> al_offset) const;
    Date of_relativemonth(const Date &ad_source, std::optional<int32_t> al_month) const;
    Date of_relativeyear(const Date &ad_source, std::optional<int32_t> al_years) const;
    std::optional<int32_t> of_secondsafter(const DateTime &adtm_start, const DateTime &adtm_end) const;
    // Waits until the moment has come, letting the application's events run
    // meanwhile. The clock is the run time's (pb::TodayNow); between two looks at
    // it the thread pauses for what is left, a second at most, so a change of the
    // system clock is noticed.
    std::optional<int16_t> of_wait(const DateTime &adtm_target) const;
    std::optional<int16_t> of_wait(std::optional<uint32_t> al_seconds) const;

    // The pause of a wait: sleeps in the event loop on a timer (events run, no
    // processor time is spent); off the main thread it sleeps plainly.
    static void pauseInEventLoop(int milliseconds);
    std::optional<int32_t> of_weeknumber(const Date &ad_source) const;
    std::optional<int32_t> of_weeksafter(const Date &ad_start, const Date &ad_end) const;
    std::optional<int32_t> of_yearsafter(const Date &ad_start, const Date &ad_end) const;

    // Helpers shared by the operations and by callers that build values the way
    // the service does.
    // The date of year/month/day, or 1 January 1900 when the parts name no day
    // (or the year lies outside 0 to 9999).
    static QDate dateFromParts(int year, int month, int day);
    // The astronomical year of a date (year 0 for QDate's -1).
    static int yearOf(const QDate &d);
    static QDateTime makeDateTime(const QDate &d, const QTime &t);

protected:
    // Month names, entry n for month n; nothing fills them, so all are empty.
    std::array<QString, 12> is_month{};
};
