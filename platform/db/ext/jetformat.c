/* Numbers and formats of the SQL functions (see jetext.c): numbers read from
 * SQL text and written to it with a decimal point whatever the process's
 * locale, the number functions (CStr, CLng, CDbl, Val, Str, Round, Int, Fix,
 * Sgn), and Format with its date and number patterns. */
#define _GNU_SOURCE /* the *_l functions */
#include "jetext.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- numbers in text ---------------------------------------------------- */

static double c_strtod(const char *s, char **end)
{
    return strtod_l(s, end, c_locale());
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

int value_number(sqlite3_value *v, double *out)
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

/* ---- number functions -------------------------------------------------- */

void fn_cstr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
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
void fn_clng(sqlite3_context *ctx, int argc, sqlite3_value **argv)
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

void fn_cdbl(sqlite3_context *ctx, int argc, sqlite3_value **argv)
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

/* Val(text): the number at the start of the text, blanks ignored; 0 when none. */
void fn_val(sqlite3_context *ctx, int argc, sqlite3_value **argv)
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
void fn_str(sqlite3_context *ctx, int argc, sqlite3_value **argv)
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

/* Round(number[, decimals]): halves go to the even neighbour. */
void fn_round(sqlite3_context *ctx, int argc, sqlite3_value **argv)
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

void fn_int(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    double d;
    if (!number_arg_or_null(ctx, argv[0], &d))
        return;
    sqlite3_result_double(ctx, floor(d));
}

void fn_fix(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    double d;
    if (!number_arg_or_null(ctx, argv[0], &d))
        return;
    sqlite3_result_double(ctx, trunc(d));
}

void fn_sgn(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    double d;
    if (!number_arg_or_null(ctx, argv[0], &d))
        return;
    sqlite3_result_int(ctx, d > 0 ? 1 : d < 0 ? -1 : 0);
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
void fn_format(sqlite3_context *ctx, int argc, sqlite3_value **argv)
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
