/* SQL functions of the ledger: the Access (Jet) functions that the program's
 * statements use, for SQLite. The ODBC driver loads this library through the
 * data source's LoadExt key. Date-times are "YYYY-MM-DD HH:MM:SS" text; a number
 * given where a date is expected counts days from 1899-12-30 (the serial dates
 * of the Jet engine). Every function answers NULL for a NULL argument unless
 * said otherwise. */
#define _GNU_SOURCE /* strtod_l */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include <ctype.h>
#include <locale.h>
#include <math.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

typedef struct {
    int y, mo, d, h, mi, s;
} jdt;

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
static int jdt_weekday(const jdt *t)
{
    const long long days = jdt_days(t); /* 1970-01-01 was a Thursday */
    return (int)(((days % 7) + 7 + 4) % 7) + 1;
}

static int jdt_dayofyear(const jdt *t)
{
    return (int)(jdt_days(t) - days_from_civil(t->y, 1, 1)) + 1;
}

static int valid_date(int y, int m, int d)
{
    return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

/* ---- the "C" locale ------------------------------------------------------ */

/* SQL text writes numbers with a decimal point and its keywords (intervals,
 * format names) in ASCII whatever the user's language, while the C library's
 * conversions, character classes and case folding follow the process's locale
 * (the program takes the desktop's, whose decimal point may be a comma, and
 * whose small letter of I may not be i). Every such call here goes through
 * the "C" locale instead. */
static locale_t c_numbers;
static pthread_once_t c_numbers_once = PTHREAD_ONCE_INIT;

static void make_c_numbers(void)
{
    c_numbers = newlocale(LC_ALL_MASK, "C", (locale_t)0);
}

/* The "C" locale; (locale_t)0 only when it could not be made, in which case
 * the library refuses to load. */
static locale_t c_locale(void)
{
    pthread_once(&c_numbers_once, make_c_numbers);
    return c_numbers;
}

static double c_strtod(const char *s, char **end)
{
    return strtod_l(s, end, c_locale());
}

static int c_isdigit(int c)
{
    return isdigit_l(c, c_locale());
}

static int c_isspace(int c)
{
    return isspace_l(c, c_locale());
}

/* Case folded in ASCII alone. */
static int c_tolower(int c)
{
    return tolower_l(c, c_locale());
}

/* Letters equal but for case, in ASCII alone. */
static int c_ieq(const char *a, const char *b)
{
    return strcasecmp_l(a, b, c_locale()) == 0;
}

static int c_iprefix(const char *s, const char *prefix)
{
    return strncasecmp_l(s, prefix, strlen(prefix), c_locale()) == 0;
}

/* snprintf in the "C" locale, for this thread only. */
static void c_snprintf(char *buf, size_t n, const char *fmt, ...)
{
    const locale_t old = uselocale(c_locale());
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, n, fmt, ap);
    va_end(ap);
    uselocale(old);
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
static int value_date(sqlite3_value *v, jdt *t)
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

/* Numbers in text ("12", " 3.5 "): 1 when the whole text is one number. */
static int text_number(const char *s, double *out)
{
    char *end;
    if (!s)
        return 0;
    while (c_isspace((unsigned char)*s))
        ++s;
    if (!*s)
        return 0;
    *out = c_strtod(s, &end);
    if (end == s)
        return 0;
    while (c_isspace((unsigned char)*end))
        ++end;
    return *end == '\0';
}

static int value_number(sqlite3_value *v, double *out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        *out = sqlite3_value_double(v);
        return 1;
    case SQLITE_TEXT:
        return text_number((const char *)sqlite3_value_text(v), out);
    default:
        return 0;
    }
}

static void number_text(double d, char *buf, size_t n)
{
    if (d == floor(d) && fabs(d) < 1e15)
        c_snprintf(buf, n, "%.0f", d);
    else
        c_snprintf(buf, n, "%.15g", d);
}

static int any_null(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return 1;
    return 0;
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

/* ---- conversions ------------------------------------------------------- */

static void fn_cstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    char buf[64];
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER:
        snprintf(buf, sizeof buf, "%lld", sqlite3_value_int64(argv[0]));
        sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
        return;
    case SQLITE_FLOAT:
        number_text(sqlite3_value_double(argv[0]), buf, sizeof buf);
        sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
        return;
    default:
        sqlite3_result_text(ctx, (const char *)sqlite3_value_text(argv[0]), -1, SQLITE_TRANSIENT);
    }
}

/* CLng/CInt: the nearest whole number, halves to the even one. */
static void fn_clng(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    double d;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!value_number(argv[0], &d)) {
        sqlite3_result_error(ctx, "CLng: type mismatch", -1);
        return;
    }
    sqlite3_result_int64(ctx, (sqlite3_int64)nearbyint(d));
}

static void fn_cdbl(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    double d;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!value_number(argv[0], &d)) {
        sqlite3_result_error(ctx, "CDbl: type mismatch", -1);
        return;
    }
    sqlite3_result_double(ctx, d);
}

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

/* Val(text): the number at the start of the text, blanks ignored; 0 when none. */
static void fn_val(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_double(ctx, sqlite3_value_double(argv[0]));
        return;
    }
    const char *s = (const char *)sqlite3_value_text(argv[0]);
    char buf[128];
    size_t n = 0;
    int seenDot = 0, seenExp = 0, digits = 0;
    for (; *s && n + 1 < sizeof buf; ++s) {
        const char c = *s;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (c_isdigit((unsigned char)c)) {
            buf[n++] = c;
            ++digits;
        } else if ((c == '+' || c == '-') && (n == 0 || buf[n - 1] == 'e')) {
            buf[n++] = c;
        } else if (c == '.' && !seenDot && !seenExp) {
            buf[n++] = c;
            seenDot = 1;
        } else if ((c == 'e' || c == 'E' || c == 'd' || c == 'D') && digits && !seenExp) {
            buf[n++] = 'e';
            seenExp = 1;
        } else {
            break;
        }
    }
    buf[n] = '\0';
    sqlite3_result_double(ctx, digits ? c_strtod(buf, NULL) : 0.0);
}

/* Str(number): the number with a leading blank when it is not negative. */
static void fn_str(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    double d;
    char buf[72];
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!value_number(argv[0], &d)) {
        sqlite3_result_error(ctx, "Str: type mismatch", -1);
        return;
    }
    buf[0] = d < 0 ? '\0' : ' ';
    number_text(d, buf + (d < 0 ? 0 : 1), sizeof buf - 1);
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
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

/* Round(number[, decimals]): halves go to the even neighbour. */
static void fn_round(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    double d;
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!value_number(argv[0], &d)) {
        sqlite3_result_error(ctx, "Round: type mismatch", -1);
        return;
    }
    const int places = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    if (places < 0 || places > 15) {
        sqlite3_result_error(ctx, "Round: invalid argument", -1);
        return;
    }
    const double scale = pow(10.0, places);
    /* Take the decimal text of the scaled value so that 2.675 reads as written. */
    char buf[64];
    c_snprintf(buf, sizeof buf, "%.15g", d * scale);
    sqlite3_result_double(ctx, nearbyint(c_strtod(buf, NULL)) / scale);
}

/* The first argument as a number; a null or non-numeric one makes the result null. */
static int number_arg_or_null(sqlite3_context *ctx, sqlite3_value *v, double *out)
{
    if (sqlite3_value_type(v) == SQLITE_NULL || !value_number(v, out)) {
        sqlite3_result_null(ctx);
        return 0;
    }
    return 1;
}

static void fn_int(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    double d;
    if (!number_arg_or_null(ctx, argv[0], &d))
        return;
    sqlite3_result_double(ctx, floor(d));
}

static void fn_fix(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    double d;
    if (!number_arg_or_null(ctx, argv[0], &d))
        return;
    sqlite3_result_double(ctx, trunc(d));
}

static void fn_sgn(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    double d;
    if (!number_arg_or_null(ctx, argv[0], &d))
        return;
    sqlite3_result_int(ctx, d > 0 ? 1 : d < 0 ? -1 : 0);
}

/* ---- dates ------------------------------------------------------------- */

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
static int week_of_year(const jdt *t)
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

/* ---- Format ------------------------------------------------------------- */

/* Text being built: in the caller's buffer first (a formatted value is short,
   and one is built per row), on the heap when it grows past it. */
typedef struct {
    char *buf;
    size_t len, cap;
    int failed;
    int heap; /* buf was allocated here */
} sbuf;

static void sb_add(sbuf *b, const char *s, size_t n)
{
    if (b->failed)
        return;
    if (b->len + n + 1 > b->cap) {
        size_t cap = b->cap ? b->cap * 2 : 64;
        while (cap < b->len + n + 1)
            cap *= 2;
        char *nb = b->heap ? sqlite3_realloc64(b->buf, cap) : sqlite3_malloc64(cap);
        if (!nb) {
            b->failed = 1;
            return;
        }
        if (!b->heap && b->len)
            memcpy(nb, b->buf, b->len + 1);
        b->buf = nb;
        b->cap = cap;
        b->heap = 1;
    }
    memcpy(b->buf + b->len, s, n);
    b->len += n;
    b->buf[b->len] = '\0';
}

static void sb_str(sbuf *b, const char *s)
{
    sb_add(b, s, strlen(s));
}

/* v in decimal with at least `width` digits, as "%0*d" writes it. */
static void sb_int(sbuf *b, int v, int width)
{
    char tmp[24];
    char *end = tmp + sizeof tmp, *p = end;
    unsigned u = v < 0 ? 0u - (unsigned)v : (unsigned)v;
    do {
        *--p = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    const int sign = v < 0;
    while ((end - p) + sign < width && p > tmp + 1)
        *--p = '0';
    if (sign)
        *--p = '-';
    sb_add(b, p, (size_t)(end - p));
}

static const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
static const char *const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};

static void format_date(sbuf *b, const jdt *t, const char *f);

/* The next date token after position p is a seconds token (skipping literals). */
static int seconds_follow(const char *p)
{
    for (; *p; ++p) {
        if (*p == 's' || *p == 'S')
            return 1;
        if (strchr("yYmMdDhHnNqQwW", *p))
            return 0;
    }
    return 0;
}

static void format_date(sbuf *b, const jdt *t, const char *f)
{
    const int twelve = strstr(f, "AM/PM") || strstr(f, "am/pm") || strstr(f, "A/P") || strstr(f, "a/p") ||
                       strstr(f, "AMPM") || strstr(f, "ampm");
    int afterHour = 0;
    const char *p = f;
    while (*p) {
        const char c = *p;
        size_t run = 1;
        while (p[run] == c)
            ++run;
        const char lc = (char)c_tolower((unsigned char)c);
        if (c == '"') {
            const char *e = strchr(p + 1, '"');
            if (!e)
                e = p + strlen(p);
            sb_add(b, p + 1, (size_t)(e - p - 1));
            p = *e ? e + 1 : e;
            continue;
        }
        if (c == '\\' && p[1]) {
            size_t n = 1;
            while ((p[1 + n] & 0xC0) == 0x80)
                ++n;
            sb_add(b, p + 1, n);
            p += 1 + n;
            continue;
        }
        if (c_iprefix(p, "AM/PM") || c_iprefix(p, "A/P") || c_iprefix(p, "AMPM")) {
            const int pm = t->h >= 12;
            if (c_iprefix(p, "AM/PM")) {
                sb_str(b, pm ? (p[0] == 'a' ? "pm" : "PM") : (p[0] == 'a' ? "am" : "AM"));
                p += 5;
            } else if (c_iprefix(p, "AMPM")) {
                sb_str(b, pm ? "PM" : "AM");
                p += 4;
            } else {
                sb_str(b, pm ? (p[0] == 'a' ? "p" : "P") : (p[0] == 'a' ? "a" : "A"));
                p += 3;
            }
            continue;
        }
        switch (lc) {
        case 'y':
            if (run >= 3)
                sb_int(b, t->y, 4);
            else if (run == 2)
                sb_int(b, t->y % 100, 2);
            else
                sb_int(b, jdt_dayofyear(t), 1);
            afterHour = 0;
            break;
        case 'm':
            if ((afterHour || seconds_follow(p + run)) && run <= 2) {
                sb_int(b, t->mi, (int)run);
            } else if (run >= 4) {
                sb_str(b, kMonths[t->mo - 1]);
            } else if (run == 3) {
                sb_add(b, kMonths[t->mo - 1], 3);
            } else {
                sb_int(b, t->mo, (int)run);
            }
            afterHour = 0;
            break;
        case 'd':
            if (run >= 6) {
                sb_int(b, t->y, 4);
                sb_str(b, "年");
                sb_int(b, t->mo, 1);
                sb_str(b, "月");
                sb_int(b, t->d, 1);
                sb_str(b, "日");
            } else if (run == 5) {
                format_date(b, t, "yyyy-mm-dd");
            } else if (run == 4) {
                sb_str(b, kDays[jdt_weekday(t) - 1]);
            } else if (run == 3) {
                sb_add(b, kDays[jdt_weekday(t) - 1], 3);
            } else {
                sb_int(b, t->d, (int)run);
            }
            afterHour = 0;
            break;
        case 'h': {
            int h = t->h;
            if (twelve) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            sb_int(b, h, run >= 2 ? 2 : 1);
            afterHour = 1;
            break;
        }
        case 'n':
            sb_int(b, t->mi, run >= 2 ? 2 : 1);
            afterHour = 0;
            break;
        case 's':
            sb_int(b, t->s, run >= 2 ? 2 : 1);
            afterHour = 0;
            break;
        case 'q':
            sb_int(b, (t->mo - 1) / 3 + 1, 1);
            afterHour = 0;
            break;
        case 'w':
            sb_int(b, run >= 2 ? week_of_year(t) : jdt_weekday(t), 1);
            afterHour = 0;
            break;
        case 'c':
            if (t->h || t->mi || t->s)
                format_date(b, t, "yyyy-mm-dd hh:nn:ss");
            else
                format_date(b, t, "yyyy-mm-dd");
            run = 1;
            break;
        default:
            sb_add(b, p, run);
            break;
        }
        p += run;
    }
}

/* The magnitude of d with `decimals` decimals, at least `minInt` whole digits
 * (a lone 0 dropped when none is asked for) and, when `group`, a comma between
 * thousands; `signed_` puts a minus before a value that does not round to 0.
 * Only digits are taken from the C library's text, so nothing it writes can
 * lead the reading astray; a value beyond the doubles is written "inf". */
static void format_digits(sbuf *b, double d, int signed_, int decimals, int minInt, int group)
{
    /* The largest double has 309 whole digits; a format section has at most
       255 decimals. */
    char digits[640];
    c_snprintf(digits, sizeof digits, "%.*f", decimals, fabs(d));
    const size_t intLen = strspn(digits, "0123456789");
    const char *frac = digits + intLen;
    if (*frac == '.')
        ++frac;
    const size_t fracLen = strspn(frac, "0123456789");
    const int nonZero = strcspn(digits, "123456789") < intLen || strcspn(frac, "123456789") < fracLen;
    if (signed_ && (nonZero || intLen == 0))
        sb_str(b, "-");
    if (intLen == 0) {
        sb_str(b, isnan(d) ? "nan" : "inf");
        return;
    }
    const size_t ipl = minInt == 0 && intLen == 1 && digits[0] == '0' ? 0 : intLen;
    const size_t width = ipl > (size_t)minInt ? ipl : (size_t)minInt;
    for (size_t i = 0; i < width; ++i) {
        sb_add(b, i < width - ipl ? "0" : digits + (i - (width - ipl)), 1);
        const size_t left = width - i - 1;
        if (group && left > 0 && left % 3 == 0)
            sb_str(b, ",");
    }
    if (decimals > 0) {
        sb_str(b, ".");
        const size_t shown = fracLen < (size_t)decimals ? fracLen : (size_t)decimals;
        sb_add(b, frac, shown);
        for (size_t i = shown; i < (size_t)decimals; ++i)
            sb_str(b, "0");
    }
}

static void format_number(sbuf *b, double d, const char *fmt)
{
    /* Sections: positive;negative;zero. */
    char sec[256];
    const char *start = fmt;
    int idx = d < 0 ? 1 : (d == 0 ? 2 : 0);
    const char *s = fmt;
    int n = 0;
    const char *chosen = fmt;
    size_t chosenLen = strcspn(fmt, ";");
    while (1) {
        const size_t len = strcspn(s, ";");
        if (n == idx && len > 0) {
            chosen = s;
            chosenLen = len;
        }
        if (!s[len])
            break;
        s += len + 1;
        ++n;
    }
    (void)start;
    const int ownNegative = d < 0 && chosen != fmt;
    if (chosenLen >= sizeof sec)
        chosenLen = sizeof sec - 1;
    memcpy(sec, chosen, chosenLen);
    sec[chosenLen] = '\0';
    if (ownNegative)
        d = -d;
    /* Find the placeholders. */
    const char *first = NULL, *last = NULL, *dot = NULL;
    int percent = 0, group = 0, minInt = 0, decimals = 0, minDec = 0;
    for (const char *p = sec; *p; ++p) {
        if (*p == '"') {
            const char *e = strchr(p + 1, '"');
            if (!e)
                break;
            p = e;
            continue;
        }
        if (*p == '0' || *p == '#') {
            if (!first)
                first = p;
            last = p;
            if (dot) {
                ++decimals;
                if (*p == '0')
                    minDec = decimals;
            } else if (*p == '0') {
                ++minInt;
            }
        } else if (*p == '.' && first && !dot) {
            dot = p;
            last = p;
        } else if (*p == '.' && !first && !dot) {
            dot = p;
            first = p;
            last = p;
        } else if (*p == ',' && first && !dot) {
            group = 1;
            last = p;
        } else if (*p == '%') {
            percent = 1;
        }
    }
    (void)minDec;
    if (percent)
        d *= 100.0;
    if (!first) {
        /* No placeholders: the format is literal text. */
        sb_str(b, sec);
        return;
    }
    /* Prefix literal text. */
    for (const char *p = sec; p < first; ++p)
        if (*p != '"')
            sb_add(b, p, 1);
    format_digits(b, d, d < 0 && !ownNegative, decimals, minInt, group);
    for (const char *p = last + 1; *p; ++p)
        if (*p != '"')
            sb_add(b, p, 1);
}

static int named_date_format(const char *f, const char **out)
{
    static const char *const names[][2] = {
        {"general date", "c"},        {"long date", "dddddd"},   {"medium date", "yy-mmm-dd"},
        {"short date", "yyyy-mm-dd"}, {"long time", "hh:nn:ss"}, {"medium time", "hh:nn AM/PM"},
        {"short time", "hh:nn"},
    };
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        if (c_ieq(f, names[i][0])) {
            *out = names[i][1];
            return 1;
        }
    }
    return 0;
}

static int named_number_format(const char *f, const char **out)
{
    static const char *const names[][2] = {
        {"general number", ""},   {"currency", "#,##0.00"}, {"fixed", "0.00"},
        {"standard", "#,##0.00"}, {"percent", "0.00%"},
    };
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        if (c_ieq(f, names[i][0])) {
            *out = names[i][1];
            return 1;
        }
    }
    return 0;
}

static int has_number_placeholder(const char *f)
{
    for (const char *p = f; *p; ++p) {
        if (*p == '"') {
            const char *e = strchr(p + 1, '"');
            if (!e)
                return 0;
            p = e;
            continue;
        }
        if (*p == '0' || *p == '#')
            return 1;
    }
    return 0;
}

/* Format(value[, pattern]) with the date and number patterns of Access. */
static void fn_format(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const char *f = argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL
                        ? (const char *)sqlite3_value_text(argv[1])
                        : "";
    const char *named;
    char local[128];
    sbuf b = {local, 0, sizeof local, 0, 0};
    local[0] = '\0';
    double d;
    jdt t;
    const int isNum = sqlite3_value_type(v) == SQLITE_INTEGER || sqlite3_value_type(v) == SQLITE_FLOAT;
    if (!*f || (named_number_format(f, &named) && !*named)) {
        fn_cstr(ctx, 1, argv);
        return;
    }
    if (named_number_format(f, &named)) {
        if (!value_number(v, &d)) {
            fn_cstr(ctx, 1, argv);
            return;
        }
        format_number(&b, d, named);
    } else if (named_date_format(f, &named)) {
        if (!value_date(v, &t)) {
            fn_cstr(ctx, 1, argv);
            return;
        }
        format_date(&b, &t, named);
    } else if (has_number_placeholder(f) && value_number(v, &d)) {
        format_number(&b, d, f);
    } else if ((!isNum || !has_number_placeholder(f)) && value_date(v, &t)) {
        format_date(&b, &t, f);
    } else {
        fn_cstr(ctx, 1, argv);
        return;
    }
    if (b.failed) {
        if (b.heap)
            sqlite3_free(b.buf);
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (b.heap)
        sqlite3_result_text(ctx, b.buf, (int)b.len, sqlite3_free);
    else
        sqlite3_result_text(ctx, b.buf, (int)b.len, SQLITE_TRANSIENT);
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
