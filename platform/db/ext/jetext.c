/* SQL functions of the ledger: the Access (Jet) functions that the program's
 * statements use, for SQLite. The ODBC driver loads this library through the
 * data source's LoadExt key. Date-times are "YYYY-MM-DD HH:MM:SS" text; a number
 * given where a date is expected counts days from 1899-12-30 (the serial dates
 * of the Jet engine). Every function answers NULL for a NULL argument unless
 * said otherwise, and an argument beyond what its function can answer for (a
 * date outside the years 100 to 9999, a whole number beyond 64 bits) gets the
 * function's own error, never NULL nor a wrapped-around value. An argument the
 * engine takes as an Integer or a Long (a count, a position, DateSerial's
 * year, month and day) is rounded as CInt and CLng round, halves to the even
 * number, and one outside its type is an overflow. Where a number, a count or
 * a date is expected, text that writes none is the function's type mismatch,
 * as in the Jet engine: never read as 0, nor as an infinity, nor as NULL.
 *
 * This file holds the library's entry point with its table of functions, the
 * locales the other files use, and NULL; jetext.h says which file holds
 * what else. */
#define _GNU_SOURCE /* the *_l functions */
#include "jetext.h"
SQLITE_EXTENSION_INIT1

#include <math.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

/* ---- the "C" locale ------------------------------------------------------ */

/* Made once for the whole library: why, in jetext.h. */
static locale_t c_loc;
static locale_t letters_loc;
static pthread_once_t c_locale_once = PTHREAD_ONCE_INIT;

static void make_c_locale(void)
{
    c_loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    letters_loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
}

/* The "C" locale; (locale_t)0 only when it could not be made, in which case
 * the library refuses to load. */
locale_t c_locale(void)
{
    pthread_once(&c_locale_once, make_c_locale);
    return c_loc;
}

locale_t letters_locale(void)
{
    pthread_once(&c_locale_once, make_c_locale);
    return letters_loc ? letters_loc : c_loc;
}

/* SQLite unloads the library with the connection that loaded it, and may load
 * it again for the next: the locale it made goes with it. ("C" is the C
 * library's own, made for nobody.) */
__attribute__((destructor)) static void free_letters_locale(void)
{
    if (letters_loc)
        freelocale(letters_loc);
}

double c_strtod(const char *s, char **end)
{
    return strtod_l(s, end, c_locale());
}

void c_snprintf(char *buf, size_t n, const char *fmt, ...)
{
    const locale_t old = uselocale(c_locale());
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, n, fmt, ap);
    va_end(ap);
    uselocale(old);
}

/* ---- NULL ------------------------------------------------------------------ */

int any_null(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return 1;
    return 0;
}

/* Nz(value[, instead]): `instead` (0 when not given) for NULL. What it
 * answers is a value as any other function takes it: an infinity is an
 * overflow. */
void fn_nz(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *v = sqlite3_value_type(argv[0]) != SQLITE_NULL ? argv[0] : argc > 1 ? argv[1] : NULL;
    if (!v)
        sqlite3_result_int(ctx, 0);
    else if (sqlite3_value_type(v) == SQLITE_FLOAT && !isfinite(sqlite3_value_double(v)))
        sqlite3_result_error(ctx, "Nz: overflow", -1);
    else
        sqlite3_result_value(ctx, v);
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
    {"jet_len", 1, 1, fn_len},
    {"jet_ucase", 1, 1, fn_ucase},
    {"jet_lcase", 1, 1, fn_lcase},
    {"jet_trim", 1, 1, fn_trim},
    {"jet_ltrim", 1, 1, fn_ltrim},
    {"jet_rtrim", 1, 1, fn_rtrim},
    {"jet_replace", 3, 1, fn_replace},
    {"jet_chr", 1, 1, fn_chr},
    {"jet_chrw", 1, 1, fn_chrw},
    {"jet_asc", 1, 1, fn_asc},
    {"jet_ascw", 1, 1, fn_ascw},
    {"jet_nz", 1, 1, fn_nz},
    {"jet_nz", 2, 1, fn_nz},
    {"jet_round", 1, 1, fn_round},
    {"jet_round", 2, 1, fn_round},
    {"jet_int", 1, 1, fn_int},
    {"jet_fix", 1, 1, fn_fix},
    {"jet_sgn", 1, 1, fn_sgn},
    {"jet_abs", 1, 1, fn_abs},
    {"jet_log", 1, 1, fn_log},
    {"jet_exp", 1, 1, fn_exp},
    {"jet_sqr", 1, 1, fn_sqr},
    {"jet_sin", 1, 1, fn_sin},
    {"jet_cos", 1, 1, fn_cos},
    {"jet_tan", 1, 1, fn_tan},
    {"jet_atn", 1, 1, fn_atn},
    {"jet_hex", 1, 1, fn_hex},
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
