/* Dates of the SQL function library (see jetext.c): the calendar, dates read
 * from SQL text and serial numbers, and the date functions. A date lies
 * between 0100-01-01 00:00:00 and 9999-12-31 23:59:59, as in the Jet engine.
 * Every function given a date argument that is none answers the engine's
 * errors: text that writes no date (or a blob) is its type mismatch, a serial
 * number outside the dates its overflow; DateAdd or DateSerial leading
 * outside is its invalid procedure call. */
#define _GNU_SOURCE /* the *_l functions */
#include "jetext.h"

#include <math.h>
#include <stdio.h>
#include <time.h>

/* ---- calendar arithmetic ---------------------------------------------- */

enum { FIRST_YEAR = 100, LAST_YEAR = 9999 };

static long long days_from_civil(long long y, int m, int d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

static void civil_from_days(long long z, int *y, int *m, int *d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    *d = (int)(doy - (153 * mp + 2) / 5 + 1);
    *m = (int)(mp < 10 ? mp + 3 : mp - 9);
    *y = (int)(yoe + era * 400 + (*m <= 2));
}

/* Year and month (1-12) of a count of months from January of year 0. */
static void split_months(long long months, long long *y, int *mo)
{
    *y = months >= 0 ? months / 12 : -((-months + 11) / 12);
    *mo = (int)(months - *y * 12) + 1;
}

static int is_leap(long long y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

static int days_in_month(long long y, int m)
{
    static const int dm[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : dm[m - 1];
}

static long long jdt_days(const jdt *t)
{
    return days_from_civil(t->y, t->mo, t->d);
}

static long long jdt_seconds(const jdt *t)
{
    return jdt_days(t) * 86400LL + t->h * 3600LL + t->mi * 60LL + t->s;
}

/* The first and the last second a date may have, counted from 1970. */
static long long first_second(void)
{
    return days_from_civil(FIRST_YEAR, 1, 1) * 86400LL;
}

static long long last_second(void)
{
    return days_from_civil(LAST_YEAR + 1, 1, 1) * 86400LL - 1;
}

/* The date `secs` seconds from 1970; 0 when it lies outside the years of a
 * date, leaving t as it was. */
static int jdt_from_seconds(long long secs, jdt *t)
{
    if (secs < first_second() || secs > last_second())
        return 0;
    long long days = secs / 86400;
    long long rem = secs % 86400;
    if (rem < 0) {
        rem += 86400;
        days -= 1;
    }
    civil_from_days(days, &t->y, &t->mo, &t->d);
    t->h = (int)(rem / 3600);
    t->mi = (int)(rem % 3600 / 60);
    t->s = (int)(rem % 60);
    return 1;
}

/* Sunday = 1 ... Saturday = 7 */
int jdt_weekday(const jdt *t)
{
    const long long days = jdt_days(t); /* 1970-01-01 was a Thursday */
    return (int)(((days % 7) + 7 + 4) % 7) + 1;
}

int jdt_dayofyear(const jdt *t)
{
    return (int)(jdt_days(t) - days_from_civil(t->y, 1, 1)) + 1;
}

/* Week of the year, weeks starting on Sunday, the week of 1 January being 1. */
int week_of_year(const jdt *t)
{
    jdt jan1 = {t->y, 1, 1, 0, 0, 0};
    const int offset = jdt_weekday(&jan1) - 1;
    return (jdt_dayofyear(t) - 1 + offset) / 7 + 1;
}

static int valid_date(int y, int m, int d)
{
    return y >= FIRST_YEAR && y <= LAST_YEAR && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

/* ---- dates from SQL values ------------------------------------------------ */

static int read_int(const char **p, int maxdigits, int *out)
{
    int n = 0, v = 0;
    while (n < maxdigits && c_isdigit((unsigned char)**p)) {
        v = v * 10 + (**p - '0');
        ++*p;
        ++n;
    }
    *out = v;
    return n;
}

static void skip_spaces(const char **p)
{
    while (**p == ' ' || **p == '\t')
        ++*p;
}

/* h:mm[:ss][.fff][ AM|PM] */
static int parse_time(const char **pp, jdt *t)
{
    const char *p = *pp;
    int h, mi, s = 0;
    if (!read_int(&p, 2, &h) || *p != ':')
        return 0;
    ++p;
    if (!read_int(&p, 2, &mi))
        return 0;
    if (*p == ':') {
        ++p;
        if (!read_int(&p, 2, &s))
            return 0;
    }
    if (*p == '.') {
        ++p;
        while (c_isdigit((unsigned char)*p))
            ++p;
    }
    skip_spaces(&p);
    if ((p[0] == 'A' || p[0] == 'a' || p[0] == 'P' || p[0] == 'p')) {
        const int pm = p[0] == 'P' || p[0] == 'p';
        if (h < 1 || h > 12)
            return 0;
        h = h % 12 + (pm ? 12 : 0);
        ++p;
        if (*p == 'M' || *p == 'm')
            ++p;
    }
    if (h > 23 || mi > 59 || s > 59)
        return 0;
    t->h = h;
    t->mi = mi;
    t->s = s;
    *pp = p;
    return 1;
}

/* yyyy-mm-dd, yyyy/mm/dd, yyyy.mm.dd or m/d/yyyy, each with an optional time
 * after it; a time alone. */
static int parse_text(const char *p, jdt *t)
{
    int a, b, c;
    const char *q;
    skip_spaces(&p);
    memset(t, 0, sizeof *t);
    q = p;
    if (read_int(&q, 4, &a) == 4 && (*q == '-' || *q == '/' || *q == '.')) {
        const char sep = *q++;
        if (!read_int(&q, 2, &b) || *q != sep)
            return 0;
        ++q;
        if (!read_int(&q, 2, &c))
            return 0;
        t->y = a;
        t->mo = b;
        t->d = c;
    } else {
        q = p;
        int n = read_int(&q, 2, &a);
        if (n && (*q == '/' || *q == '-')) {
            const char sep = *q++;
            if (!read_int(&q, 2, &b) || *q != sep)
                return 0;
            ++q;
            if (read_int(&q, 4, &c) != 4)
                return 0;
            t->y = c;
            t->mo = a;
            t->d = b;
        } else {
            /* a time alone: on the Jet engine's day zero */
            t->y = 1899;
            t->mo = 12;
            t->d = 30;
            q = p;
            if (!parse_time(&q, t))
                return 0;
            skip_spaces(&q);
            return *q == '\0';
        }
    }
    if (!valid_date(t->y, t->mo, t->d))
        return 0;
    if (*q == ' ' || *q == 'T') {
        ++q;
        skip_spaces(&q);
        if (*q && !parse_time(&q, t))
            return 0;
    }
    skip_spaces(&q);
    return *q == '\0';
}

/* The date of a serial number; 0 when it is outside the years of a date. The
 * whole part counts days from 1899-12-30 and the fraction is the time of that
 * day on either side of it, as the Jet engine reads a serial: -1.25 is
 * 1899-12-29 06:00, a quarter into the day before day zero, not three
 * quarters (18:00 on the 28th, as one signed number would give). */
static int jdt_from_serial(double serial, jdt *t)
{
    /* llround has no answer beyond 64 bits (nor for NaN); the years of a date
       lie far within 2^53 seconds, where it is exact. */
    if (!(fabs(serial) * 86400.0 < 0x1p53))
        return 0;
    const double day = trunc(serial);
    const long long secs = (long long)day * 86400LL + llround(fabs(serial - day) * 86400.0);
    return jdt_from_seconds(secs + days_from_civil(1899, 12, 30) * 86400LL, t);
}

double jdt_serial(const jdt *t)
{
    const long long days = jdt_days(t) - days_from_civil(1899, 12, 30);
    const double time = (t->h * 3600 + t->mi * 60 + t->s) / 86400.0;
    return days < 0 ? (double)days - time : (double)days + time;
}

int value_date(sqlite3_value *v, jdt *t)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return jdt_from_serial(sqlite3_value_double(v), t);
    case SQLITE_TEXT:
        return parse_text((const char *)sqlite3_value_text(v), t);
    default:
        return 0;
    }
}

static void result_date(sqlite3_context *ctx, const jdt *t)
{
    char buf[80]; /* room for six of any int, so no optimiser sees a cut */
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t->y, t->mo, t->d, t->h, t->mi, t->s);
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

/* ---- moving a date ---------------------------------------------------------- */

/* The date `months` months later (earlier when negative); a day that does
 * not exist in the target month becomes its last day. 0 when it leaves the
 * years of a date. */
static int shift_months(jdt *t, double months)
{
    /* No shift longer than the years of a date lands within them; the
       bound keeps the sum below within 64 bits. */
    if (!(fabs(months) <= 12.0 * (LAST_YEAR - FIRST_YEAR + 1)))
        return 0;
    long long y;
    int mo;
    split_months(t->y * 12LL + (t->mo - 1) + (long long)months, &y, &mo);
    if (y < FIRST_YEAR || y > LAST_YEAR)
        return 0;
    t->y = (int)y;
    t->mo = mo;
    const int dim = days_in_month(y, mo);
    if (t->d > dim)
        t->d = dim;
    return 1;
}

/* The date `secs` seconds later (earlier when negative); 0 when it leaves
 * the years of a date. */
static int shift_seconds(jdt *t, double secs)
{
    if (!(fabs(secs) <= (double)(last_second() - first_second())))
        return 0;
    return jdt_from_seconds(jdt_seconds(t) + (long long)secs, t);
}

/* ---- interval names --------------------------------------------------------- */

/* The intervals of DatePart, DateDiff and DateAdd, by their names. */
typedef enum {
    IV_YEAR,
    IV_QUARTER,
    IV_MONTH,
    IV_DAYOFYEAR,
    IV_DAY,
    IV_WEEKDAY,
    IV_WEEK,
    IV_HOUR,
    IV_MINUTE,
    IV_SECOND,
    IV_UNKNOWN
} interval;

static interval interval_named(sqlite3_value *v)
{
    static const char *const names[IV_UNKNOWN] = {
        [IV_YEAR] = "yyyy", [IV_QUARTER] = "q", [IV_MONTH] = "m", [IV_DAYOFYEAR] = "y", [IV_DAY] = "d",
        [IV_WEEKDAY] = "w", [IV_WEEK] = "ww",   [IV_HOUR] = "h",  [IV_MINUTE] = "n",    [IV_SECOND] = "s",
    };
    const char *name = (const char *)sqlite3_value_text(v);
    for (int i = 0; name && i < IV_UNKNOWN; ++i)
        if (c_ieq(name, names[i]))
            return (interval)i;
    return IV_UNKNOWN;
}

/* ---- the functions -------------------------------------------------------- */

/* The date argument of function `fn` as the engine converts it to a Date:
 * text that is no date (or a blob) is a type mismatch, a number beyond the
 * dates an overflow. NULL is no date here: the caller answers it first. */
static int date_arg(sqlite3_context *ctx, const char *fn, sqlite3_value *v, jdt *t)
{
    if (value_date(v, t))
        return 1;
    const int type = sqlite3_value_type(v);
    number_error(ctx, fn, type == SQLITE_INTEGER || type == SQLITE_FLOAT ? NUM_OVERFLOW : NUM_NONE);
    return 0;
}

/* date_arg, but NULL for NULL: 0 with the result set to NULL. */
static int date_arg_or_null(sqlite3_context *ctx, const char *fn, sqlite3_value *v, jdt *t)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return 0;
    }
    return date_arg(ctx, fn, v, t);
}

void fn_cdate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    jdt t;
    if (date_arg_or_null(ctx, "CDate", argv[0], &t))
        result_date(ctx, &t);
}

void fn_datevalue(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    jdt t;
    if (!date_arg_or_null(ctx, "DateValue", argv[0], &t))
        return;
    t.h = t.mi = t.s = 0;
    result_date(ctx, &t);
}

static void local_now(jdt *t)
{
    const time_t now = time(NULL);
    struct tm tm;
    localtime_r(&now, &tm);
    t->y = tm.tm_year + 1900;
    t->mo = tm.tm_mon + 1;
    t->d = tm.tm_mday;
    t->h = tm.tm_hour;
    t->mi = tm.tm_min;
    t->s = tm.tm_sec;
}

void fn_now(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    (void)argv;
    jdt t;
    local_now(&t);
    result_date(ctx, &t);
}

void fn_date(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    (void)argv;
    jdt t;
    local_now(&t);
    t.h = t.mi = t.s = 0;
    result_date(ctx, &t);
}

void fn_time(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    (void)argv;
    jdt t;
    char buf[16];
    local_now(&t);
    snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.h, t.mi, t.s);
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

#define DATE_FN(name, jetName, expr)                                                                         \
    void name(sqlite3_context *ctx, int argc, sqlite3_value **argv)                                          \
    {                                                                                                        \
        (void)argc;                                                                                          \
        jdt t;                                                                                               \
        if (date_arg_or_null(ctx, jetName, argv[0], &t))                                                     \
            sqlite3_result_int(ctx, (expr));                                                                 \
    }

DATE_FN(fn_year, "Year", t.y)
DATE_FN(fn_month, "Month", t.mo)
DATE_FN(fn_day, "Day", t.d)
DATE_FN(fn_hour, "Hour", t.h)
DATE_FN(fn_minute, "Minute", t.mi)
DATE_FN(fn_second, "Second", t.s)
DATE_FN(fn_weekday, "Weekday", jdt_weekday(&t))

/* DatePart(interval, date): one part of the date. */
void fn_datepart(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    jdt t;
    int v;
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!date_arg(ctx, "DatePart", argv[1], &t))
        return;
    switch (interval_named(argv[0])) {
    case IV_YEAR:
        v = t.y;
        break;
    case IV_QUARTER:
        v = (t.mo - 1) / 3 + 1;
        break;
    case IV_MONTH:
        v = t.mo;
        break;
    case IV_DAYOFYEAR:
        v = jdt_dayofyear(&t);
        break;
    case IV_DAY:
        v = t.d;
        break;
    case IV_WEEKDAY:
        v = jdt_weekday(&t);
        break;
    case IV_WEEK:
        v = week_of_year(&t);
        break;
    case IV_HOUR:
        v = t.h;
        break;
    case IV_MINUTE:
        v = t.mi;
        break;
    case IV_SECOND:
        v = t.s;
        break;
    default:
        sqlite3_result_error(ctx, "DatePart: invalid interval", -1);
        return;
    }
    sqlite3_result_int(ctx, v);
}

/* Weeks from the one of 1970-01-04 (a Sunday) to the one holding the date. */
static long long sunday_weeks(const jdt *t)
{
    const long long days = jdt_days(t) - 3;
    return (days - (days % 7 + 7) % 7) / 7;
}

/* DateDiff(interval, d1, d2): how many interval boundaries lie between the two. */
void fn_datediff(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    jdt a, b;
    long long r;
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!date_arg(ctx, "DateDiff", argv[1], &a) || !date_arg(ctx, "DateDiff", argv[2], &b))
        return;
    switch (interval_named(argv[0])) {
    case IV_YEAR:
        r = b.y - a.y;
        break;
    case IV_QUARTER:
        r = (b.y * 4LL + (b.mo - 1) / 3) - (a.y * 4LL + (a.mo - 1) / 3);
        break;
    case IV_MONTH:
        r = (b.y * 12LL + b.mo) - (a.y * 12LL + a.mo);
        break;
    case IV_DAYOFYEAR:
    case IV_DAY:
        r = jdt_days(&b) - jdt_days(&a);
        break;
    case IV_WEEKDAY:
        r = (jdt_days(&b) - jdt_days(&a)) / 7;
        break;
    case IV_WEEK:
        r = sunday_weeks(&b) - sunday_weeks(&a);
        break; /* Sundays crossed */
    case IV_HOUR:
        r = (jdt_days(&b) * 24 + b.h) - (jdt_days(&a) * 24 + a.h);
        break;
    case IV_MINUTE:
        r = (jdt_days(&b) * 1440 + b.h * 60 + b.mi) - (jdt_days(&a) * 1440 + a.h * 60 + a.mi);
        break;
    case IV_SECOND:
        r = jdt_seconds(&b) - jdt_seconds(&a);
        break;
    default:
        sqlite3_result_error(ctx, "DateDiff: invalid interval", -1);
        return;
    }
    sqlite3_result_int64(ctx, r);
}

/* DateAdd(interval, number, date): the date moved by whole intervals; a day
 * that does not exist in the target month becomes its last day. The number is
 * the engine's Long: rounded as CLng rounds (1.5 days are 2, 0.5 are none),
 * one outside 32 bits an overflow. A date moved outside the years 100 to 9999
 * is the engine's invalid procedure call, not NULL. */
void fn_dateadd(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    jdt t;
    sqlite3_int64 k;
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!long_arg(ctx, "DateAdd", argv[1], &k) || !date_arg(ctx, "DateAdd", argv[2], &t))
        return;
    int moved;
    switch (interval_named(argv[0])) {
    case IV_YEAR:
        moved = shift_months(&t, k * 12.0);
        break;
    case IV_QUARTER:
        moved = shift_months(&t, k * 3.0);
        break;
    case IV_MONTH:
        moved = shift_months(&t, (double)k);
        break;
    case IV_DAYOFYEAR:
    case IV_DAY:
    case IV_WEEKDAY:
        moved = shift_seconds(&t, k * 86400.0);
        break;
    case IV_WEEK:
        moved = shift_seconds(&t, k * 7.0 * 86400);
        break;
    case IV_HOUR:
        moved = shift_seconds(&t, k * 3600.0);
        break;
    case IV_MINUTE:
        moved = shift_seconds(&t, k * 60.0);
        break;
    case IV_SECOND:
        moved = shift_seconds(&t, (double)k);
        break;
    default:
        sqlite3_result_error(ctx, "DateAdd: invalid interval", -1);
        return;
    }
    if (!moved) {
        invalid_call(ctx, "DateAdd");
        return;
    }
    result_date(ctx, &t);
}

/* DateSerial(year, month, day): months and days out of range carry over. The
 * three are the engine's Integers: rounded as CInt rounds (a month of 1.5 is
 * 2), and one outside -32768 to 32767 is an overflow, never carried. A year
 * of two digits is read as the engine does, 0 to 29 as 2000 to 2029 and 30 to
 * 99 as 1930 to 1999, after the rounding and before the carry. A date outside
 * the years 100 to 9999 is the engine's invalid procedure call, not NULL. */
void fn_dateserial(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_int64 arg[3];
    for (int i = 0; i < 3; ++i)
        if (!integer_arg(ctx, "DateSerial", argv[i], &arg[i]))
            return;
    if (arg[0] >= 0 && arg[0] <= 99)
        arg[0] += arg[0] < 30 ? 2000 : 1900;
    long long y;
    int mo;
    split_months(arg[0] * 12 + (arg[1] - 1), &y, &mo);
    jdt t;
    if (!jdt_from_seconds((days_from_civil(y, mo, 1) + arg[2] - 1) * 86400LL, &t)) {
        invalid_call(ctx, "DateSerial");
        return;
    }
    result_date(ctx, &t);
}
