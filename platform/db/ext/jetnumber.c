/* Numbers of the SQL function library (see jetext.c): numbers read from SQL
 * text and written to it with a decimal point whatever the process's locale,
 * and the number functions CStr, CLng, CDbl, Val, Str, Round, Int, Fix and
 * Sgn. */
#define _GNU_SOURCE /* the *_l functions */
#include "jetext.h"

#include <math.h>
#include <stdio.h>

/* ---- numbers in text ---------------------------------------------------- */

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
    /* "nan" is no number (no SQL value is one) */
    if (end == s || isnan(*out))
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

/* CLng/CInt: the nearest whole number, halves to the even one; an overflow
 * error beyond 64 bits. */
void fn_clng(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    double d;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
        sqlite3_result_null(ctx);
        return;
    case SQLITE_INTEGER: /* whole already, and exact beyond a double's 53 bits */
        sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0]));
        return;
    }
    if (!value_number(argv[0], &d)) {
        sqlite3_result_error(ctx, "CLng: type mismatch", -1);
        return;
    }
    const double r = nearbyint(d);
    /* -2^63 is the least 64-bit integer, 2^63 one past the greatest. */
    if (!(r >= -0x1p63 && r < 0x1p63)) {
        sqlite3_result_error(ctx, "CLng: overflow", -1);
        return;
    }
    sqlite3_result_int64(ctx, (sqlite3_int64)r);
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
    const long long places = argc > 1 ? sqlite3_value_int64(argv[1]) : 0;
    if (places < 0 || places > 15) {
        sqlite3_result_error(ctx, "Round: invalid argument", -1);
        return;
    }
    const double scale = pow(10.0, (double)places);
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
