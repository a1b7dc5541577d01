/* What the two files of the SQL function library share: the date type, the
 * "C" locale and its character helpers, reading SQL values as dates and as
 * numbers, and the number functions that jetext.c registers. Internal to the
 * library: nothing here is visible to the programs that load it. */
#ifndef TALLYRA_JETEXT_H
#define TALLYRA_JETEXT_H

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3

#include <ctype.h>
#include <locale.h>
#include <string.h>
#include <strings.h>

#pragma GCC visibility push(hidden)

/* A date-time: year, month, day, hour, minute, second. */
typedef struct {
    int y, mo, d, h, mi, s;
} jdt;

/* ---- the "C" locale (jetext.c) ------------------------------------------- */

/* SQL text writes numbers with a decimal point, and its keywords (intervals,
 * format names) in ASCII, whatever the user's language, while the C library's
 * conversions, character classes and case folding follow the process's locale
 * (the program takes the desktop's, whose decimal point may be a comma, and
 * whose small letter of I may not be i). Every such call in this library goes
 * through the "C" locale instead. */
locale_t c_locale(void);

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

/* ---- dates (jetext.c) ---------------------------------------------------- */

/* Sunday = 1 ... Saturday = 7 */
int jdt_weekday(const jdt *t);
int jdt_dayofyear(const jdt *t);
int week_of_year(const jdt *t);
/* A date from an SQL value; 0 when it is NULL or no date. */
int value_date(sqlite3_value *v, jdt *t);
/* 1 when one of the arguments is NULL. */
int any_null(int argc, sqlite3_value **argv);

/* ---- numbers (jetformat.c) ----------------------------------------------- */

/* A number from an SQL value, text read as a whole in the "C" locale; 0 when
 * it is NULL or no number. */
int value_number(sqlite3_value *v, double *out);

void fn_cstr(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void fn_clng(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void fn_cdbl(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void fn_val(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void fn_str(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void fn_round(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void fn_int(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void fn_fix(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void fn_sgn(sqlite3_context *ctx, int argc, sqlite3_value **argv);
void fn_format(sqlite3_context *ctx, int argc, sqlite3_value **argv);

#pragma GCC visibility pop

#endif
