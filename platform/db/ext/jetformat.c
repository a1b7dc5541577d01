/* Format of the SQL function library (see jetext.c): Format(value[, pattern])
 * with the date and number patterns of Access and their names ("Short Date",
 * "Standard", ...). A value the pattern cannot show is answered as CStr would
 * write it. */
#define _GNU_SOURCE /* the *_l functions */
#include "jetext.h"

#include <math.h>
#include <string.h>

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

/* The magnitude of d × 10^shift with `decimals` decimals, at least `minInt`
 * whole digits (a lone 0 dropped when none is asked for) and, when `group`, a
 * comma between thousands; `signed_` puts a minus before a value that does not
 * round to 0. Only digits are taken from the C library's text, so nothing it
 * writes can lead the reading astray; a value beyond the doubles is written
 * "inf". */
static void format_digits(sbuf *b, double d, int shift, int signed_, int decimals, int minInt, int group)
{
    /* The largest double has 309 whole digits; a format section has at most
       255 decimals, and a shift moves 2 of them before the point. */
    char digits[640];
    c_snprintf(digits, sizeof digits, "%.*f", decimals + shift, fabs(d));
    char *point = strchr(digits, '.');
    if (point && shift > 0) {
        /* the point moved right by `shift` digits, all of them written */
        memmove(point, point + 1, (size_t)shift);
        point[shift] = '.';
    }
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
    const int ownNegative = d < 0 && chosen != fmt;
    if (chosenLen >= sizeof sec)
        chosenLen = sizeof sec - 1;
    memcpy(sec, chosen, chosenLen);
    sec[chosenLen] = '\0';
    if (ownNegative)
        d = -d;
    /* Find the placeholders. */
    const char *first = NULL, *last = NULL, *dot = NULL;
    int percent = 0, group = 0, minInt = 0, decimals = 0;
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
    /* A percent is d × 100; when that lies beyond the doubles, d's own digits
       are shifted instead. */
    int shift = 0;
    if (percent && isfinite(d) && !isfinite(d * 100.0))
        shift = 2;
    else if (percent)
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
    format_digits(b, d, shift, d < 0 && !ownNegative, decimals, minInt, group);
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
