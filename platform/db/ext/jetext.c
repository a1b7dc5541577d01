/* SQL functions of the ledger: the Access (Jet) functions that the program's
 * statements use, for SQLite. The ODBC driver loads this library through the
 * data source's LoadExt key. Date-times are "YYYY-MM-DD HH:MM:SS" text; a number
 * given where a date is expected counts days from 1899-12-30 (the serial dates
 * of the Jet engine). Every function answers NULL for a NULL argument unless
 * said otherwise.
 *
 * This file holds the library's entry point, the "C" locale its files share,
 * dates (the calendar, reading them from SQL values, the date functions) and
 * the text functions; jetformat.c holds the numbers and Format. */
#define _GNU_SOURCE /* the *_l functions */
#include "jetext.h"
SQLITE_EXTENSION_INIT1

#include <math.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

/* ---- calendar arithmetic ---------------------------------------------- */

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

static int is_leap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

static int days_in_month(int y, int m)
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

static void jdt_from_seconds(long long secs, jdt *t)
{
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

static int valid_date(int y, int m, int d)
{
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

/* ---- the "C" locale ------------------------------------------------------ */

/* Made once for the whole library: why, in jetext.h. */
static locale_t c_loc;
static pthread_once_t c_locale_once = PTHREAD_ONCE_INIT;

static void make_c_locale(void)
{
    c_loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
}

/* The "C" locale; (locale_t)0 only when it could not be made, in which case
 * the library refuses to load. */
locale_t c_locale(void)
{
    pthread_once(&c_locale_once, make_c_locale);
    return c_loc;
}

/* ---- parsing ------------------------------------------------------------- */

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

static void jdt_from_serial(double serial, jdt *t)
{
    const long long secs = (long long)llround(serial * 86400.0);
    jdt_from_seconds(secs + days_from_civil(1899, 12, 30) * 86400LL, t);
}

/* A date from an SQL value; 0 when it is NULL or no date. */
int value_date(sqlite3_value *v, jdt *t)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        jdt_from_serial(sqlite3_value_double(v), t);
        return 1;
    case SQLITE_TEXT:
        return parse_text((const char *)sqlite3_value_text(v), t);
    default:
        return 0;
    }
}

static void result_date(sqlite3_context *ctx, const jdt *t)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t->y, t->mo, t->d, t->h, t->mi, t->s);
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

/* ---- NULL ------------------------------------------------------------------ */

int any_null(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return 1;
    return 0;
}

/* Nz(value[, instead]): `instead` (0 when not given) for NULL. */
static void fn_nz(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        sqlite3_result_value(ctx, argv[0]);
    else if (argc > 1)
        sqlite3_result_value(ctx, argv[1]);
    else
        sqlite3_result_int(ctx, 0);
}

/* ---- UTF-8 characters ----------------------------------------------------- */

static int utf8_len(const unsigned char *s, int bytes)
{
    int n = 0;
    for (int i = 0; i < bytes; ++i)
        if ((s[i] & 0xC0) != 0x80)
            ++n;
    return n;
}

/* Byte offset of character index `ch` (0-based). */
static int utf8_offset(const unsigned char *s, int bytes, int ch)
{
    int i = 0, n = 0;
    while (i < bytes) {
        if ((s[i] & 0xC0) != 0x80) {
            if (n == ch)
                return i;
            ++n;
        }
        ++i;
    }
    return bytes;
}

static void substring(sqlite3_context *ctx, sqlite3_value *v, long long start, long long count)
{
    const unsigned char *s = sqlite3_value_text(v);
    const int bytes = sqlite3_value_bytes(v);
    const int len = utf8_len(s, bytes);
    if (start < 0)
        start = 0;
    if (start > len)
        start = len;
    if (count < 0 || start + count > len)
        count = len - start;
    const int b = utf8_offset(s, bytes, (int)start);
    const int e = utf8_offset(s, bytes, (int)(start + count));
    sqlite3_result_text(ctx, (const char *)s + b, e - b, SQLITE_TRANSIENT);
}

/* Mid(s, start[, length]): characters from `start` (counted from 1). */
static void fn_mid(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const long long start = sqlite3_value_int64(argv[1]);
    if (start < 1 || (argc > 2 && sqlite3_value_int64(argv[2]) < 0)) {
        sqlite3_result_error(ctx, "Mid: invalid argument", -1);
        return;
    }
    substring(ctx, argv[0], start - 1, argc > 2 ? sqlite3_value_int64(argv[2]) : -1);
}

static void fn_left(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const long long n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        sqlite3_result_error(ctx, "Left: invalid argument", -1);
        return;
    }
    substring(ctx, argv[0], 0, n);
}

static void fn_right(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    const long long n = sqlite3_value_int64(argv[1]);
    if (n < 0) {
        sqlite3_result_error(ctx, "Right: invalid argument", -1);
        return;
    }
    const unsigned char *s = sqlite3_value_text(argv[0]);
    const int len = utf8_len(s, sqlite3_value_bytes(argv[0]));
    substring(ctx, argv[0], n >= len ? 0 : len - n, -1);
}

/* The n bytes equal but for the case of ASCII letters. */
static int ascii_ieq(const unsigned char *a, const unsigned char *b, int n)
{
    for (int i = 0; i < n; ++i)
        if (c_tolower(a[i]) != c_tolower(b[i]))
            return 0;
    return 1;
}

/* InStr([start,] text, sought[, compare]): position from 1, 0 when not found.
 * Letters compare without regard to case unless compare is 0 (binary). */
static void fn_instr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    int first = 0;
    long long start = 1;
    int textual = 1;
    if (argc >= 3) {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        start = sqlite3_value_int64(argv[0]);
        first = 1;
        if (argc == 4)
            textual = sqlite3_value_int(argv[3]) != 0;
    }
    if (sqlite3_value_type(argv[first]) == SQLITE_NULL ||
        sqlite3_value_type(argv[first + 1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (start < 1) {
        sqlite3_result_error(ctx, "InStr: invalid start", -1);
        return;
    }
    const unsigned char *s = sqlite3_value_text(argv[first]);
    const int sb = sqlite3_value_bytes(argv[first]);
    const unsigned char *f = sqlite3_value_text(argv[first + 1]);
    const int fb = sqlite3_value_bytes(argv[first + 1]);
    const int len = utf8_len(s, sb);
    if (start > len) {
        sqlite3_result_int(ctx, fb == 0 && start == len + 1 ? 0 : 0);
        return;
    }
    if (fb == 0) {
        sqlite3_result_int64(ctx, start);
        return;
    }
    for (int i = utf8_offset(s, sb, (int)start - 1); i + fb <= sb; ++i) {
        if ((s[i] & 0xC0) == 0x80)
            continue;
        if (textual ? ascii_ieq(s + i, f, fb) : memcmp(s + i, f, (size_t)fb) == 0) {
            sqlite3_result_int(ctx, utf8_len(s, i) + 1);
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

static void fn_space(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const long long n = sqlite3_value_int64(argv[0]);
    if (n < 0 || n > 1000000) {
        sqlite3_result_error(ctx, "Space: invalid argument", -1);
        return;
    }
    char *buf = sqlite3_malloc64((sqlite3_uint64)n + 1);
    if (!buf) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    memset(buf, ' ', (size_t)n);
    sqlite3_result_text(ctx, buf, (int)n, sqlite3_free);
}

/* ---- dates ------------------------------------------------------------- */

static void fn_cdate(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    jdt t;
    if (!value_date(argv[0], &t)) {
        sqlite3_result_null(ctx);
        return;
    }
    result_date(ctx, &t);
}

static void fn_datevalue(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    jdt t;
    if (!value_date(argv[0], &t)) {
        sqlite3_result_null(ctx);
        return;
    }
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

static void fn_now(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    (void)argv;
    jdt t;
    local_now(&t);
    result_date(ctx, &t);
}

static void fn_date(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    (void)argv;
    jdt t;
    local_now(&t);
    t.h = t.mi = t.s = 0;
    result_date(ctx, &t);
}

static void fn_time(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    (void)argv;
    jdt t;
    char buf[16];
    local_now(&t);
    snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.h, t.mi, t.s);
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

/* Week of the year, weeks starting on Sunday, the week of 1 January being 1. */
int week_of_year(const jdt *t)
{
    jdt jan1 = {t->y, 1, 1, 0, 0, 0};
    const int offset = jdt_weekday(&jan1) - 1;
    return (jdt_dayofyear(t) - 1 + offset) / 7 + 1;
}

/* One part of a date by interval name; -1 for an unknown interval. */
static int date_part(const char *iv, const jdt *t, long long *out)
{
    if (c_ieq(iv, "yyyy"))
        *out = t->y;
    else if (c_ieq(iv, "q"))
        *out = (t->mo - 1) / 3 + 1;
    else if (c_ieq(iv, "m"))
        *out = t->mo;
    else if (c_ieq(iv, "y"))
        *out = jdt_dayofyear(t);
    else if (c_ieq(iv, "d"))
        *out = t->d;
    else if (c_ieq(iv, "w"))
        *out = jdt_weekday(t);
    else if (c_ieq(iv, "ww"))
        *out = week_of_year(t);
    else if (c_ieq(iv, "h"))
        *out = t->h;
    else if (c_ieq(iv, "n"))
        *out = t->mi;
    else if (c_ieq(iv, "s"))
        *out = t->s;
    else
        return -1;
    return 0;
}

#define DATE_FN(name, expr)                                                                                  \
    static void name(sqlite3_context *ctx, int argc, sqlite3_value **argv)                                   \
    {                                                                                                        \
        (void)argc;                                                                                          \
        jdt t;                                                                                               \
        if (!value_date(argv[0], &t)) {                                                                      \
            sqlite3_result_null(ctx);                                                                        \
            return;                                                                                          \
        }                                                                                                    \
        sqlite3_result_int(ctx, (expr));                                                                     \
    }

DATE_FN(fn_year, t.y)
DATE_FN(fn_month, t.mo)
DATE_FN(fn_day, t.d)
DATE_FN(fn_hour, t.h)
DATE_FN(fn_minute, t.mi)
DATE_FN(fn_second, t.s)
DATE_FN(fn_weekday, jdt_weekday(&t))

static void fn_datepart(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    jdt t;
    long long v;
    if (any_null(argc, argv) || !value_date(argv[1], &t)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (date_part((const char *)sqlite3_value_text(argv[0]), &t, &v) < 0) {
        sqlite3_result_error(ctx, "DatePart: invalid interval", -1);
        return;
    }
    sqlite3_result_int64(ctx, v);
}

/* DateDiff(interval, d1, d2): how many interval boundaries lie between the two. */
static void fn_datediff(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    jdt a, b;
    long long r;
    if (any_null(argc, argv) || !value_date(argv[1], &a) || !value_date(argv[2], &b)) {
        sqlite3_result_null(ctx);
        return;
    }
    const char *iv = (const char *)sqlite3_value_text(argv[0]);
    if (c_ieq(iv, "yyyy"))
        r = b.y - a.y;
    else if (c_ieq(iv, "q"))
        r = (b.y * 4LL + (b.mo - 1) / 3) - (a.y * 4LL + (a.mo - 1) / 3);
    else if (c_ieq(iv, "m"))
        r = (b.y * 12LL + b.mo) - (a.y * 12LL + a.mo);
    else if (c_ieq(iv, "d") || c_ieq(iv, "y"))
        r = jdt_days(&b) - jdt_days(&a);
    else if (c_ieq(iv, "w"))
        r = (jdt_days(&b) - jdt_days(&a)) / 7;
    else if (c_ieq(iv, "ww")) {
        /* Sundays crossed: weeks counted from a Sunday (1970-01-04). */
        const long long wa = (jdt_days(&a) - 3 - ((jdt_days(&a) - 3) % 7 + 7) % 7) / 7;
        const long long wb = (jdt_days(&b) - 3 - ((jdt_days(&b) - 3) % 7 + 7) % 7) / 7;
        r = wb - wa;
    } else if (c_ieq(iv, "h"))
        r = (jdt_days(&b) * 24 + b.h) - (jdt_days(&a) * 24 + a.h);
    else if (c_ieq(iv, "n"))
        r = (jdt_days(&b) * 1440 + b.h * 60 + b.mi) - (jdt_days(&a) * 1440 + a.h * 60 + a.mi);
    else if (c_ieq(iv, "s"))
        r = jdt_seconds(&b) - jdt_seconds(&a);
    else {
        sqlite3_result_error(ctx, "DateDiff: invalid interval", -1);
        return;
    }
    sqlite3_result_int64(ctx, r);
}

static void add_months(jdt *t, long long months)
{
    long long m = t->y * 12LL + (t->mo - 1) + months;
    t->y = (int)(m >= 0 ? m / 12 : -((-m + 11) / 12));
    t->mo = (int)(m - t->y * 12LL) + 1;
    const int dim = days_in_month(t->y, t->mo);
    if (t->d > dim)
        t->d = dim;
}

/* DateAdd(interval, number, date): the date moved by whole intervals; a day that
 * does not exist in the target month becomes its last day. */
static void fn_dateadd(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    jdt t;
    double n;
    if (any_null(argc, argv) || !value_date(argv[2], &t) || !value_number(argv[1], &n)) {
        sqlite3_result_null(ctx);
        return;
    }
    const long long k = (long long)trunc(n);
    const char *iv = (const char *)sqlite3_value_text(argv[0]);
    if (c_ieq(iv, "yyyy"))
        add_months(&t, k * 12);
    else if (c_ieq(iv, "q"))
        add_months(&t, k * 3);
    else if (c_ieq(iv, "m"))
        add_months(&t, k);
    else if (c_ieq(iv, "d") || c_ieq(iv, "y") || c_ieq(iv, "w"))
        jdt_from_seconds(jdt_seconds(&t) + k * 86400LL, &t);
    else if (c_ieq(iv, "ww"))
        jdt_from_seconds(jdt_seconds(&t) + k * 7 * 86400LL, &t);
    else if (c_ieq(iv, "h"))
        jdt_from_seconds(jdt_seconds(&t) + k * 3600LL, &t);
    else if (c_ieq(iv, "n"))
        jdt_from_seconds(jdt_seconds(&t) + k * 60LL, &t);
    else if (c_ieq(iv, "s"))
        jdt_from_seconds(jdt_seconds(&t) + k, &t);
    else {
        sqlite3_result_error(ctx, "DateAdd: invalid interval", -1);
        return;
    }
    if (t.y < 1 || t.y > 9999) {
        sqlite3_result_null(ctx);
        return;
    }
    result_date(ctx, &t);
}

/* DateSerial(year, month, day): months and days out of range carry over. */
static void fn_dateserial(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    jdt t = {sqlite3_value_int(argv[0]), 1, 1, 0, 0, 0};
    add_months(&t, sqlite3_value_int64(argv[1]) - 1);
    jdt_from_seconds(jdt_seconds(&t) + (sqlite3_value_int64(argv[2]) - 1) * 86400LL, &t);
    result_date(ctx, &t);
}

/* ---- registration ------------------------------------------------------- */

typedef struct {
    const char *name;
    int argc;
    int deterministic;
    void (*fn)(sqlite3_context *, int, sqlite3_value **);
} fn_entry;

static const fn_entry kFunctions[] = {
    {"jet_format", 1, 1, fn_format},
    {"jet_format", 2, 1, fn_format},
    {"jet_mid", 2, 1, fn_mid},
    {"jet_mid", 3, 1, fn_mid},
    {"jet_left", 2, 1, fn_left},
    {"jet_right", 2, 1, fn_right},
    {"jet_instr", 2, 1, fn_instr},
    {"jet_instr", 3, 1, fn_instr},
    {"jet_instr", 4, 1, fn_instr},
    {"jet_cstr", 1, 1, fn_cstr},
    {"jet_clng", 1, 1, fn_clng},
    {"jet_cdbl", 1, 1, fn_cdbl},
    {"jet_cdate", 1, 1, fn_cdate},
    {"jet_datevalue", 1, 1, fn_datevalue},
    {"jet_val", 1, 1, fn_val},
    {"jet_str", 1, 1, fn_str},
    {"jet_space", 1, 1, fn_space},
    {"jet_nz", 1, 1, fn_nz},
    {"jet_nz", 2, 1, fn_nz},
    {"jet_round", 1, 1, fn_round},
    {"jet_round", 2, 1, fn_round},
    {"jet_int", 1, 1, fn_int},
    {"jet_fix", 1, 1, fn_fix},
    {"jet_sgn", 1, 1, fn_sgn},
    {"jet_now", 0, 0, fn_now},
    {"jet_date", 0, 0, fn_date},
    {"jet_time", 0, 0, fn_time},
    {"jet_year", 1, 1, fn_year},
    {"jet_month", 1, 1, fn_month},
    {"jet_day", 1, 1, fn_day},
    {"jet_hour", 1, 1, fn_hour},
    {"jet_minute", 1, 1, fn_minute},
    {"jet_second", 1, 1, fn_second},
    {"jet_weekday", 1, 1, fn_weekday},
    {"jet_datepart", 2, 1, fn_datepart},
    {"jet_datediff", 3, 1, fn_datediff},
    {"jet_dateadd", 3, 1, fn_dateadd},
    {"jet_dateserial", 3, 1, fn_dateserial},
};

#ifdef _WIN32
__declspec(dllexport)
#endif
    int sqlite3_extension_init(sqlite3 *db, char **pzErrMsg, const sqlite3_api_routines *pApi)
{
    SQLITE_EXTENSION_INIT2(pApi);
    (void)pzErrMsg;
    if (!c_locale())
        return SQLITE_NOMEM;
    for (size_t i = 0; i < sizeof kFunctions / sizeof kFunctions[0]; ++i) {
        const fn_entry *e = &kFunctions[i];
        const int flags = SQLITE_UTF8 | (e->deterministic ? SQLITE_DETERMINISTIC : 0);
        const int rc = sqlite3_create_function(db, e->name, e->argc, flags, NULL, e->fn, NULL, NULL);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

/* The name SQLite derives from the library's file name. */
int sqlite3_tallyrajetext_init(sqlite3 *db, char **pzErrMsg, const sqlite3_api_routines *pApi)
{
    return sqlite3_extension_init(db, pzErrMsg, pApi);
}
