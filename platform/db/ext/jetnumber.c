/* Numbers of the SQL function library (see jetext.c): numbers read from SQL
 * text and written to it with a decimal point whatever the process's locale,
 * and the number functions CStr, CLng, CDbl, Val, Str, Round, Int, Fix, Sgn,
 * Abs, Log, Exp, Sqr, Sin, Cos, Tan, Atn and Hex. */
#define _GNU_SOURCE /* the *_l functions */
#include "jetext.h"

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

/* ---- numbers in text ---------------------------------------------------- */

/* Where a fraction lies against one half: what rounding to a whole number
 * needs of it. */
enum { FRAC_ZERO, FRAC_BELOW_HALF, FRAC_HALF, FRAC_ABOVE_HALF };

/* The decimal number at the start of a text, as read so far: its sign, and,
 * when it has no exponent, its whole part and where its fraction lies, exact
 * however many digits it has. */
typedef struct {
    int neg;
    int plain;            /* no exponent, and the whole part below 2^64 */
    sqlite3_uint64 whole; /* the whole part's magnitude, when plain */
    int frac;             /* FRAC_..., when plain */
} scanned;

/* The blanks Val skips wherever they stand. */
static int val_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

static const char *skip_val_blanks(const char *p, int val)
{
    while (val && val_blank(*p))
        ++p;
    return p;
}

/* Reads a decimal number at the start of s: [sign] digits [. digits] or
 * [sign] . digits, then [E [sign] digits], digits in ASCII whatever the
 * locale. With Val's rules (`val`) blanks are skipped wherever they stand and D
 * starts an exponent as E does. Nothing else is a decimal number: no "inf",
 * "nan" or hexadecimal "0x10", which strtod would take. Answers the end of what
 * it read, s itself when it found no number. */
static const char *scan_number(const char *s, int val, scanned *n)
{
    const char *p = skip_val_blanks(s, val);
    int digits = 0;
    memset(n, 0, sizeof *n);
    n->plain = 1;
    if (*p == '+' || *p == '-') {
        n->neg = *p == '-';
        p = skip_val_blanks(p + 1, val);
    }
    for (; c_isdigit((unsigned char)*p); p = skip_val_blanks(p + 1, val), ++digits) {
        const unsigned d = (unsigned)(*p - '0');
        if (n->whole > (UINT64_MAX - d) / 10)
            n->plain = 0;
        else
            n->whole = n->whole * 10 + d;
    }
    if (*p == '.') {
        p = skip_val_blanks(p + 1, val);
        for (int first = 1; c_isdigit((unsigned char)*p); p = skip_val_blanks(p + 1, val), ++digits) {
            const int d = *p - '0';
            if (first)
                n->frac = d == 0 ? FRAC_ZERO : d < 5 ? FRAC_BELOW_HALF : d == 5 ? FRAC_HALF : FRAC_ABOVE_HALF;
            else if (d && n->frac == FRAC_ZERO)
                n->frac = FRAC_BELOW_HALF;
            else if (d && n->frac == FRAC_HALF)
                n->frac = FRAC_ABOVE_HALF;
            first = 0;
        }
    }
    if (!digits)
        return s;
    if (*p == 'e' || *p == 'E' || (val && (*p == 'd' || *p == 'D'))) {
        const char *q = skip_val_blanks(p + 1, val);
        if (*q == '+' || *q == '-')
            q = skip_val_blanks(q + 1, val);
        if (c_isdigit((unsigned char)*q)) {
            while (c_isdigit((unsigned char)*q))
                q = skip_val_blanks(q + 1, val);
            p = q;
            n->plain = 0;
        }
    }
    return p;
}

/* The double nearest to what strtod read: NUM_OVERFLOW beyond the doubles. */
static num_read finite_or_overflow(double d, double *out)
{
    if (isinf(d))
        return NUM_OVERFLOW;
    *out = d;
    return NUM_OK;
}

/* The value of c as a digit of `base` (8 or 16, letters in either case); -1
 * when it is none. */
static int radix_digit(char c, int base)
{
    const int l = c_tolower((unsigned char)c);
    const int d = c_isdigit((unsigned char)c) ? c - '0' : l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
    return d < base ? d : -1;
}

/* A number in hexadecimal (&H) or octal (&O) at the start of s: NULL when s
 * starts with neither. Otherwise the end of what it read, with `*digits` how
 * many digits it has and what they read as: the engine's Integer when their
 * value fits 16 bits (&HFFFF is -1), else its Long when it fits 32 (&HFFFFFFFF
 * is -1 too), an overflow beyond 32 bits; no digits are 0. Leading zeros count
 * for nothing, as in the value. With Val's rules (`val`) blanks are skipped
 * wherever they stand, and a & after the digits makes them a Long (&HFFFF& is
 * 65535); the conversions read the digits alone, as a text of a number is
 * written, and leave the & unread. */
static const char *radix_number(const char *s, int val, int *digits, num_read *r, double *out)
{
    const char *p = skip_val_blanks(s, val);
    if (*p != '&')
        return NULL;
    p = skip_val_blanks(p + 1, val);
    const int prefix = c_tolower((unsigned char)*p);
    if (prefix != 'h' && prefix != 'o')
        return NULL;
    const int base = prefix == 'h' ? 16 : 8;
    /* Once past 32 bits it only has to stay there: no more digits are added,
       so it never wraps. */
    sqlite3_uint64 u = 0;
    int d;
    *digits = 0;
    for (p = skip_val_blanks(p + 1, val); (d = radix_digit(*p, base)) >= 0; p = skip_val_blanks(p + 1, val)) {
        ++*digits;
        if (u <= UINT32_MAX)
            u = u * (sqlite3_uint64)base + (sqlite3_uint64)d;
    }
    const int asLong = val && *p == '&';
    *r = NUM_OK;
    if (u > UINT32_MAX)
        *r = NUM_OVERFLOW;
    else if (u <= UINT16_MAX && !asLong)
        *out = u > INT16_MAX ? (double)u - 65536.0 : (double)u;
    else
        *out = u > INT32_MAX ? (double)u - 4294967296.0 : (double)u;
    return p;
}

/* A text that is one number as a whole, blanks around it allowed: "12",
 * " -3.5 ", "1e3", and one in hexadecimal or octal as Val reads it, "&H10",
 * " &O17 " (digits after the prefix, without a sign, blanks or a &). */
static num_read text_number(const char *s, scanned *n, double *out)
{
    if (!s)
        return NUM_NONE;
    while (c_isspace((unsigned char)*s))
        ++s;
    const char *end = scan_number(s, 0, n);
    if (end == s) {
        int digits;
        num_read r;
        double d = 0;
        end = radix_number(s, 0, &digits, &r, &d);
        if (!end || !digits)
            return NUM_NONE;
        while (c_isspace((unsigned char)*end))
            ++end;
        if (*end)
            return NUM_NONE;
        n->plain = 0; /* its digits are no decimal ones */
        if (r == NUM_OK)
            *out = d;
        return r;
    }
    while (c_isspace((unsigned char)*end))
        ++end;
    if (*end)
        return NUM_NONE;
    /* strtod reads just what scan_number did: the whole text is a decimal number. */
    return finite_or_overflow(c_strtod(s, NULL), out);
}

/* An SQL value as a number: NULL, a blob and text that is no number are none;
 * a REAL that is no finite number (an infinity that arithmetic overflowed
 * into; SQLite keeps no NaN, but one would be refused alike) is an overflow. */
static num_read value_read(sqlite3_value *v, scanned *n, double *out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        n->plain = 0; /* no digits of text to look at */
        *out = sqlite3_value_double(v);
        return isfinite(*out) ? NUM_OK : NUM_OVERFLOW;
    case SQLITE_TEXT:
        return text_number((const char *)sqlite3_value_text(v), n, out);
    default:
        return NUM_NONE;
    }
}

int value_number(sqlite3_value *v, double *out)
{
    scanned n;
    return value_read(v, &n, out) == NUM_OK;
}

void number_error(sqlite3_context *ctx, const char *fn, num_read r)
{
    char msg[64];
    snprintf(msg, sizeof msg, "%s: %s", fn, r == NUM_OVERFLOW ? "overflow" : "type mismatch");
    sqlite3_result_error(ctx, msg, -1);
}

int number_arg(sqlite3_context *ctx, const char *fn, sqlite3_value *v, double *out)
{
    scanned n;
    const num_read r = value_read(v, &n, out);
    if (r != NUM_OK)
        number_error(ctx, fn, r);
    return r == NUM_OK;
}

/* A magnitude with its sign, 0 when it lies beyond 64 bits. */
static int signed_magnitude(int neg, sqlite3_uint64 u, sqlite3_int64 *out)
{
    const sqlite3_uint64 limit = (sqlite3_uint64)INT64_MAX + (neg ? 1 : 0);
    if (u > limit)
        return 0;
    *out = neg ? (sqlite3_int64)(0 - u) : (sqlite3_int64)u;
    return 1;
}

/* Where the fraction of a number written in text rounds its whole part as
 * CLng rounds: up past the half, and at the half to the even neighbour. */
static int rounds_up(const scanned *n)
{
    return n->frac == FRAC_ABOVE_HALF || (n->frac == FRAC_HALF && n->whole % 2);
}

int whole_arg(sqlite3_context *ctx, const char *fn, sqlite3_value *v, sqlite3_int64 least, sqlite3_int64 most,
              sqlite3_int64 *out)
{
    sqlite3_int64 whole;
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        whole = sqlite3_value_int64(v); /* whole already, and exact beyond a double's 53 bits */
    } else {
        scanned n;
        double d;
        const num_read r = value_read(v, &n, &d);
        if (r != NUM_OK) {
            number_error(ctx, fn, r);
            return 0;
        }
        if (sqlite3_value_type(v) == SQLITE_TEXT && n.plain) {
            /* Text without an exponent is rounded in its own digits: a double
               holds whole numbers exactly only up to 2^53, and 2.5000000000000001
               is past the half. */
            if (n.whole == UINT64_MAX ||
                !signed_magnitude(n.neg, n.whole + (rounds_up(&n) ? 1 : 0), &whole)) {
                number_error(ctx, fn, NUM_OVERFLOW);
                return 0;
            }
        } else {
            const double rounded = nearbyint(d);
            /* `most` + 1 as a double is the first number past the type, also
               where `most` is 2^63 - 1, which no double holds. */
            if (!(rounded >= (double)least && rounded < (double)most + 1.0)) {
                number_error(ctx, fn, NUM_OVERFLOW);
                return 0;
            }
            whole = (sqlite3_int64)rounded;
        }
    }
    if (whole < least || whole > most) {
        number_error(ctx, fn, NUM_OVERFLOW);
        return 0;
    }
    *out = whole;
    return 1;
}

int integer_arg(sqlite3_context *ctx, const char *fn, sqlite3_value *v, sqlite3_int64 *out)
{
    return whole_arg(ctx, fn, v, INT16_MIN, INT16_MAX, out);
}

int long_arg(sqlite3_context *ctx, const char *fn, sqlite3_value *v, sqlite3_int64 *out)
{
    return whole_arg(ctx, fn, v, INT32_MIN, INT32_MAX, out);
}

int long_arg_or_null(sqlite3_context *ctx, const char *fn, sqlite3_value *v, sqlite3_int64 *out)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return 0;
    }
    return long_arg(ctx, fn, v, out);
}

static double no_negative_zero(double d)
{
    return d == 0 ? 0.0 : d;
}

/* ---- decimal digits ---------------------------------------------------- */

/* The digits of the finite double x: 15, or more up to `most` until they read
 * back as x. */
static void decimal_of_double(double x, int most, jdec *out)
{
    memset(out, 0, sizeof *out);
    if (x == 0)
        return;
    out->neg = x < 0;
    /* d.ddde±x with 15 to 17 digits: 15 read back for most doubles, and
       whatever shorter text reads back is those digits with zeros after. */
    char text[40];
    const locale_t old = uselocale(c_locale());
    for (int digits = 15;; ++digits) {
        snprintf(text, sizeof text, "%.*e", digits - 1, fabs(x));
        if (digits >= most || strtod(text, NULL) == fabs(x))
            break;
    }
    uselocale(old);
    const char *p = text;
    for (; *p && *p != 'e'; ++p)
        if (c_isdigit((unsigned char)*p))
            out->digits[out->len++] = *p;
    while (out->len > 0 && out->digits[out->len - 1] == '0')
        --out->len;
    int exponent = 0;
    const int negExponent = p[1] == '-';
    for (p += 2; c_isdigit((unsigned char)*p); ++p)
        exponent = exponent * 10 + (*p - '0');
    out->point = (negExponent ? -exponent : exponent) + 1;
}

void jdec_of_double(double x, jdec *out)
{
    decimal_of_double(x, 17, out);
}

void jdec_as_shown(double x, jdec *out)
{
    decimal_of_double(x, 15, out);
}

/* The whole number u with its sign, exactly. */
static void jdec_of_whole(int neg, sqlite3_uint64 u, jdec *out)
{
    char text[24];
    memset(out, 0, sizeof *out);
    if (u == 0)
        return;
    c_snprintf(text, sizeof text, "%llu", (unsigned long long)u);
    out->neg = neg;
    out->point = (int)strlen(text);
    out->len = out->point;
    memcpy(out->digits, text, (size_t)out->len);
    while (out->digits[out->len - 1] == '0')
        --out->len;
}

num_read value_decimal(sqlite3_value *v, jdec *out)
{
    scanned n;
    double d;
    if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        jdec_of_whole(i < 0, i < 0 ? 0 - (sqlite3_uint64)i : (sqlite3_uint64)i, out);
        return NUM_OK;
    }
    const num_read r = value_read(v, &n, &d);
    if (r != NUM_OK)
        return r;
    if (sqlite3_value_type(v) == SQLITE_TEXT && n.plain && n.frac == FRAC_ZERO)
        jdec_of_whole(n.neg, n.whole, out);
    else
        jdec_as_shown(d, out);
    return NUM_OK;
}

void number_text(double d, char *buf, size_t n)
{
    d = no_negative_zero(d);
    if (d == floor(d) && fabs(d) < 1e15) {
        c_snprintf(buf, n, "%.0f", d);
        return;
    }
    c_snprintf(buf, n, "%.15g", d);
    char *e = strchr(buf, 'e');
    if (e)
        *e = 'E';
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
        if (!isfinite(sqlite3_value_double(argv[0]))) {
            number_error(ctx, "CStr", NUM_OVERFLOW);
            return;
        }
        number_text(sqlite3_value_double(argv[0]), buf, sizeof buf);
        sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
        return;
    default:
        sqlite3_result_text(ctx, (const char *)sqlite3_value_text(argv[0]), -1, SQLITE_TRANSIENT);
    }
}

/* CLng/CInt: the nearest whole number, halves to the even one; an overflow
 * error beyond 64 bits. */
void fn_clng(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    sqlite3_int64 whole;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        sqlite3_result_null(ctx);
    else if (whole_arg(ctx, "CLng", argv[0], INT64_MIN, INT64_MAX, &whole))
        sqlite3_result_int64(ctx, whole);
}

void fn_cdbl(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    double d;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (number_arg(ctx, "CDbl", argv[0], &d))
        sqlite3_result_double(ctx, d);
}

/* Val(text): the number at the start of the text, blanks ignored, in
 * decimals or after &H or &O; 0 when none. */
void fn_val(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        double d;
        if (number_arg(ctx, "Val", argv[0], &d))
            sqlite3_result_double(ctx, d);
        return;
    }
    const char *s = (const char *)sqlite3_value_text(argv[0]);
    num_read radix;
    double d = 0;
    int digits;
    if (radix_number(s, 1, &digits, &radix, &d)) {
        if (radix == NUM_OK)
            sqlite3_result_double(ctx, d);
        else
            number_error(ctx, "Val", radix);
        return;
    }
    scanned n;
    const char *end = scan_number(s, 1, &n);
    if (end == s) {
        sqlite3_result_double(ctx, 0.0);
        return;
    }
    /* What was read, without its blanks and with E for D, for strtod; on the
       heap only when it is long. */
    char local[128];
    const size_t len = (size_t)(end - s);
    char *buf = len < sizeof local ? local : sqlite3_malloc64(len + 1);
    if (!buf) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    size_t k = 0;
    for (const char *p = s; p < end; ++p)
        if (!val_blank(*p))
            buf[k++] = *p == 'd' || *p == 'D' ? 'e' : *p;
    buf[k] = '\0';
    const num_read r = finite_or_overflow(c_strtod(buf, NULL), &d);
    if (buf != local)
        sqlite3_free(buf);
    if (r != NUM_OK) {
        number_error(ctx, "Val", r);
        return;
    }
    sqlite3_result_double(ctx, d);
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
    if (!number_arg(ctx, "Str", argv[0], &d))
        return;
    buf[0] = d < 0 ? '\0' : ' ';
    number_text(d, buf + (d < 0 ? 0 : 1), sizeof buf - 1);
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

/* x rounded to `places` decimals, halves to the even neighbour, in the digits
 * of the shortest decimal text that reads back as x: so 2.675 rounds as
 * written, not as the 2.67499999... the double holds, and 99999999999999.99
 * keeps the 16 digits it has. A value with no digits past `places` is x
 * itself, however large. */
static double round_decimal(double x, int places)
{
    jdec m;
    jdec_of_double(x, &m);
    /* How many digits stand before the place rounded to. */
    const long kept = (long)m.point + places;
    if ((long)m.len <= kept)
        return no_negative_zero(x);
    if (kept < 0)
        return 0.0;
    sqlite3_uint64 whole = 0; /* x × 10^places, cut: at most 16 digits */
    for (long i = 0; i < kept; ++i)
        whole = whole * 10 + (sqlite3_uint64)(m.digits[i] - '0');
    const int next = m.digits[kept] - '0';
    /* Trailing zeros are gone: a 5 with digits after it is past the half. */
    if (next > 5 || (next == 5 && ((long)m.len > kept + 1 || whole % 2)))
        ++whole;
    if (whole == 0)
        return 0.0;
    char text[48];
    c_snprintf(text, sizeof text, "%s%llue-%d", x < 0 ? "-" : "", (unsigned long long)whole, places);
    return c_strtod(text, NULL);
}

/* Round(number[, decimals]): halves go to the even neighbour. The decimals
 * are a Long. */
void fn_round(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    double d;
    sqlite3_int64 places = 0;
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    if (!number_arg(ctx, "Round", argv[0], &d) || (argc > 1 && !long_arg(ctx, "Round", argv[1], &places)))
        return;
    if (places < 0 || places > 15) {
        sqlite3_result_error(ctx, "Round: invalid argument", -1);
        return;
    }
    sqlite3_result_double(ctx, round_decimal(d, (int)places));
}

int number_arg_or_null(sqlite3_context *ctx, const char *fn, sqlite3_value *v, double *out)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return 0;
    }
    return number_arg(ctx, fn, v, out);
}

void invalid_call(sqlite3_context *ctx, const char *fn)
{
    char msg[64];
    snprintf(msg, sizeof msg, "%s: invalid procedure call or argument", fn);
    sqlite3_result_error(ctx, msg, -1);
}

static int any_number(double d)
{
    (void)d;
    return 1;
}

static int above_zero(double d)
{
    return d > 0;
}

static int not_below_zero(double d)
{
    return d >= 0;
}

/* The function `fn` of one number, f: NULL for NULL, the function's error
 * for what is no number, the engine's invalid procedure call for a number
 * outside what `takes` allows, and its overflow for an answer beyond the
 * doubles (Exp(710)). Zero has no sign. */
static void number_function(sqlite3_context *ctx, sqlite3_value *v, const char *fn, double (*f)(double),
                            int (*takes)(double))
{
    double d;
    if (!number_arg_or_null(ctx, fn, v, &d))
        return;
    if (!takes(d)) {
        invalid_call(ctx, fn);
        return;
    }
    const double answer = f(d);
    if (!isfinite(answer)) {
        number_error(ctx, fn, NUM_OVERFLOW);
        return;
    }
    sqlite3_result_double(ctx, no_negative_zero(answer));
}

/* The functions of one number: Log takes only one above 0 and Sqr one not
 * below 0, the others any, as in the engine. Angles are in radians. */
#define NUMBER_FN(name, fn, f, takes)                                                                        \
    void name(sqlite3_context *ctx, int argc, sqlite3_value **argv)                                          \
    {                                                                                                        \
        (void)argc;                                                                                          \
        number_function(ctx, argv[0], fn, f, takes);                                                         \
    }

NUMBER_FN(fn_int, "Int", floor, any_number)
NUMBER_FN(fn_fix, "Fix", trunc, any_number)
NUMBER_FN(fn_log, "Log", log, above_zero) /* the natural logarithm */
NUMBER_FN(fn_exp, "Exp", exp, any_number)
NUMBER_FN(fn_sqr, "Sqr", sqrt, not_below_zero)
NUMBER_FN(fn_sin, "Sin", sin, any_number)
NUMBER_FN(fn_cos, "Cos", cos, any_number)
NUMBER_FN(fn_tan, "Tan", tan, any_number)
NUMBER_FN(fn_atn, "Atn", atan, any_number)
#undef NUMBER_FN

/* Abs(number): of the type it is given, as in the engine: a whole number stays
 * one, and the least 64-bit one, whose magnitude 64 bits do not hold, is an
 * overflow; a number in text is a double. */
void fn_abs(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
        const sqlite3_int64 i = sqlite3_value_int64(argv[0]);
        if (i == INT64_MIN)
            number_error(ctx, "Abs", NUM_OVERFLOW);
        else
            sqlite3_result_int64(ctx, i < 0 ? -i : i);
        return;
    }
    double d;
    if (number_arg_or_null(ctx, "Abs", argv[0], &d))
        sqlite3_result_double(ctx, fabs(d));
}

/* Hex: the number, rounded to a whole one as a Long holds it, in capital
 * hexadecimal digits; a negative one in its 32 bits of two's complement
 * (Hex(-1) is FFFFFFFF), as the engine writes a Long. */
void fn_hex(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    sqlite3_int64 whole;
    if (!long_arg_or_null(ctx, "Hex", argv[0], &whole))
        return;
    char buf[16];
    snprintf(buf, sizeof buf, "%X", (unsigned)(uint32_t)whole);
    sqlite3_result_text(ctx, buf, -1, SQLITE_TRANSIENT);
}

void fn_sgn(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    double d;
    if (!number_arg_or_null(ctx, "Sgn", argv[0], &d))
        return;
    sqlite3_result_int(ctx, d > 0 ? 1 : d < 0 ? -1 : 0);
}
