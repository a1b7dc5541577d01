/* What the files of the SQL function library share: the "C" locale and its
 * character helpers, the date type and reading SQL values as dates and as
 * numbers, and the functions jetext.c registers. Internal to the library:
 * nothing here is visible to the programs that load it.
 *
 *   jetext.c     the entry point and its table of functions, the locales, NULL
 *   jetdate.c    the calendar, dates read from SQL values, the date functions
 *   jettext.c    the text functions
 *   jetnumber.c  numbers read from SQL values, the number functions
 *   jetformat.c  Format with its date and number patterns */
#ifndef TALLYRA_JETEXT_H
#define TALLYRA_JETEXT_H

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3

#include <ctype.h>
#include <locale.h>
#include <stddef.h>
#include <string.h>
#include <strings.h>

#pragma GCC visibility push(hidden)

/* The signature of every SQL function. */
#define JET_FN(name) void name(sqlite3_context *ctx, int argc, sqlite3_value **argv)

/* ---- the "C" locale and NULL (jetext.c) ----------------------------------- */

/* SQL text writes numbers with a decimal point, and its keywords (intervals,
 * format names) in ASCII, whatever the user's language, while the C library's
 * conversions, character classes and case folding follow the process's locale
 * (the program takes the desktop's, whose decimal point may be a comma, and
 * whose small letter of I may not be i). Every such call in this library goes
 * through the "C" locale instead. */
locale_t c_locale(void);
/* The letters of every script with their two cases, the same whatever the
 * process's language: "C.UTF-8", or "C" (ASCII alone) where the C library
 * has no such locale. */
locale_t letters_locale(void);

static inline int c_isdigit(int c)
{
    return isdigit_l(c, c_locale());
}

static inline int c_isspace(int c)
{
    return isspace_l(c, c_locale());
}

/* Case folded in ASCII alone. */
static inline int c_tolower(int c)
{
    return tolower_l(c, c_locale());
}

/* Letters equal but for case, in ASCII alone. */
static inline int c_ieq(const char *a, const char *b)
{
    return strcasecmp_l(a, b, c_locale()) == 0;
}

static inline int c_iprefix(const char *s, const char *prefix)
{
    return strncasecmp_l(s, prefix, strlen(prefix), c_locale()) == 0;
}

double c_strtod(const char *s, char **end);
/* snprintf in the "C" locale, for this thread only. */
void c_snprintf(char *buf, size_t n, const char *fmt, ...) __attribute__((format(printf, 3, 4)));

/* 1 when one of the arguments is NULL. */
int any_null(int argc, sqlite3_value **argv);

JET_FN(fn_nz);

/* ---- dates (jetdate.c) ---------------------------------------------------- */

/* A date-time: year, month, day, hour, minute, second; always between
 * 0100-01-01 00:00:00 and 9999-12-31 23:59:59, the dates of the Jet engine. */
typedef struct {
    int y, mo, d, h, mi, s;
} jdt;

/* Sunday = 1 ... Saturday = 7 */
int jdt_weekday(const jdt *t);
int jdt_dayofyear(const jdt *t);
int week_of_year(const jdt *t);
/* A date from an SQL value; 0 when it is NULL, no date or outside the years
 * 100 to 9999. */
int value_date(sqlite3_value *v, jdt *t);
/* The serial number of a date: days from 1899-12-30 and the time of day as
 * the fraction, on the side away from day zero (1899-12-29 06:00 is -1.25). */
double jdt_serial(const jdt *t);

JET_FN(fn_cdate);
JET_FN(fn_datevalue);
JET_FN(fn_now);
JET_FN(fn_date);
JET_FN(fn_time);
JET_FN(fn_year);
JET_FN(fn_month);
JET_FN(fn_day);
JET_FN(fn_hour);
JET_FN(fn_minute);
JET_FN(fn_second);
JET_FN(fn_weekday);
JET_FN(fn_datepart);
JET_FN(fn_datediff);
JET_FN(fn_dateadd);
JET_FN(fn_dateserial);

/* ---- text (jettext.c) ----------------------------------------------------- */

JET_FN(fn_mid);
JET_FN(fn_left);
JET_FN(fn_right);
JET_FN(fn_instr);
JET_FN(fn_space);
JET_FN(fn_len);
JET_FN(fn_ucase);
JET_FN(fn_lcase);
JET_FN(fn_trim);
JET_FN(fn_ltrim);
JET_FN(fn_rtrim);
JET_FN(fn_replace);
JET_FN(fn_chr);
JET_FN(fn_chrw);
JET_FN(fn_asc);
JET_FN(fn_ascw);

/* ---- numbers (jetnumber.c) ------------------------------------------------ */

/* Every number a function takes is read by these. Text is a number when it
 * writes one decimal number as a whole, blanks around it allowed ("12",
 * " -3.5 ", "1e3"), in ASCII whatever the locale, or one in hexadecimal or
 * octal as Val reads it ("&H10" is 16, "&HFFFF" the Integer -1, "&O17" 15);
 * text of a number beyond the doubles is none either: a value is always
 * finite. An SQL REAL that is not (an infinity, as 1e308*10 makes) is an
 * overflow to every function. */

/* What a value reads as. */
typedef enum { NUM_OK, NUM_NONE, NUM_OVERFLOW } num_read;

/* A number from an SQL value; 0 when it is NULL, a blob, no number or no
 * finite one. */
int value_number(sqlite3_value *v, double *out);
/* The same for an argument of function `fn` ("CDbl"): when it is no number,
 * 0 with the function's error as the Jet engine words it ("CDbl: type
 * mismatch", or "CDbl: overflow" for text of a number beyond the doubles).
 * NULL is no number here: the caller answers it first. */
int number_arg(sqlite3_context *ctx, const char *fn, sqlite3_value *v, double *out);
/* The same, but NULL for NULL: 0 with the result set to NULL. */
int number_arg_or_null(sqlite3_context *ctx, const char *fn, sqlite3_value *v, double *out);
/* An argument of function `fn` as the engine converts it to a whole type
 * holding `least` to `most`: rounded half to even, as CInt and CLng round
 * (2.5 is 2, 2.6 is 3, -1.5 is -2), exactly for an INTEGER and for text
 * without an exponent however many digits it has; "fn: overflow" outside the
 * type, and the function's error as number_arg when it is no number. NULL is
 * no number here: the caller answers it first. */
int whole_arg(sqlite3_context *ctx, const char *fn, sqlite3_value *v, sqlite3_int64 least, sqlite3_int64 most,
              sqlite3_int64 *out);
/* The same for the engine's Integer, -32768 to 32767, and Long, of 32 bits:
 * every argument the engine's functions take as one of them. */
int integer_arg(sqlite3_context *ctx, const char *fn, sqlite3_value *v, sqlite3_int64 *out);
int long_arg(sqlite3_context *ctx, const char *fn, sqlite3_value *v, sqlite3_int64 *out);
/* long_arg, but NULL for NULL: 0 with the result set to NULL. */
int long_arg_or_null(sqlite3_context *ctx, const char *fn, sqlite3_value *v, sqlite3_int64 *out);
/* The errors of function `fn` in the words of the Jet engine: "fn: type
 * mismatch" for an argument that is no number, "fn: overflow" for one
 * beyond the doubles (NUM_OVERFLOW), and "fn: invalid procedure call or
 * argument" for one the function has no answer for, as Log(0). */
void number_error(sqlite3_context *ctx, const char *fn, num_read r);
void invalid_call(sqlite3_context *ctx, const char *fn);

/* A decimal number: 0.DIGITS x 10^point, with its sign apart. DIGITS ('0' to
 * '9') has no zero at either end, and none at all for 0; a double has at most
 * 17 of them, a whole number in text at most 20. */
typedef struct {
    int neg;
    int len;
    int point;
    char digits[24];
} jdec;

/* The shortest decimal digits that read back as the finite double x: 2.675 is
 * 2675 with the point after the first, not the 2.67499999... the double holds. */
void jdec_of_double(double x, jdec *out);
/* The 15 significant digits a double holds, as CStr writes them: 0.1 + 0.2
 * is 0.3, not the 0.30000000000000004 that tells it from its neighbour, and
 * 2.675 is 2675 as above. */
void jdec_as_shown(double x, jdec *out);
/* An SQL value as a decimal: an INTEGER exactly, a REAL in the 15 digits it
 * holds, text of a whole number below 2^64 exactly, other text of a number in
 * the 15 digits of its double. NUM_OVERFLOW for an infinity or text of a
 * number beyond the doubles, NUM_NONE for NULL, a blob or no number. */
num_read value_decimal(sqlite3_value *v, jdec *out);
/* The finite double d as CStr writes it: in its 15 significant digits, with
 * an exponent (a capital E, its sign and two digits at least: 1E-05, 1E+15)
 * where %g writes one. 32 bytes hold every such text. */
void number_text(double d, char *buf, size_t n);

JET_FN(fn_cstr);
JET_FN(fn_clng);
JET_FN(fn_cdbl);
JET_FN(fn_val);
JET_FN(fn_str);
JET_FN(fn_round);
JET_FN(fn_int);
JET_FN(fn_fix);
JET_FN(fn_sgn);
JET_FN(fn_abs);
JET_FN(fn_log);
JET_FN(fn_exp);
JET_FN(fn_sqr);
JET_FN(fn_sin);
JET_FN(fn_cos);
JET_FN(fn_tan);
JET_FN(fn_atn);
JET_FN(fn_hex);

/* ---- Format (jetformat.c) ------------------------------------------------- */

JET_FN(fn_format);

#pragma GCC visibility pop

#endif
