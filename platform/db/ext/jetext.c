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
#define JET_FUNCTION(name, argc, deterministic, fn) {#name, argc, deterministic, fn},
#include "../JetFunctions.h"
#undef JET_FUNCTION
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
