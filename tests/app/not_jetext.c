/* Libraries that are not the program's SQL functions, for the tests of a
 * start beside a damaged one. With NOT_JETEXT_ENTRY: an SQLite extension that
 * holds one function of the program's (jet_len) and none of the others; with
 * NOT_JETEXT_ALL_BUT_ONE_FORM: one that holds every form of every function
 * but Format with two arguments; with NOT_JETEXT_ENDS: one that ends the
 * process that loads it, saying nothing; with NOT_JETEXT_SAYS: one that ends
 * it after two lines of words; with none of them: a library that is no SQLite
 * extension at all. */
#if defined(NOT_JETEXT_ENDS) || defined(NOT_JETEXT_SAYS)
#include <unistd.h>

__attribute__((constructor)) static void end_the_process(void)
{
#ifdef NOT_JETEXT_SAYS
    static const char words[] = "the library is damaged\nbeyond repair\n";
    if (write(STDERR_FILENO, words, sizeof words - 1) < 0)
        _exit(4);
#endif
    _exit(3);
}
#elif defined(NOT_JETEXT_ENTRY) || defined(NOT_JETEXT_ALL_BUT_ONE_FORM)
#include <sqlite3ext.h>
#include <stddef.h>
#include <string.h>
SQLITE_EXTENSION_INIT1

#ifdef NOT_JETEXT_ENTRY
static void bytes_of(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
}
#else
static void nothing(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    (void)argv;
    sqlite3_result_null(ctx);
}

static const struct {
    const char *name;
    int argc;
} kForms[] = {
#define JET_FUNCTION(name, argc, deterministic, fn) {#name, argc},
#include "platform/db/JetFunctions.h"
#undef JET_FUNCTION
};
#endif

int sqlite3_extension_init(sqlite3 *db, char **pzErrMsg, const sqlite3_api_routines *pApi)
{
    SQLITE_EXTENSION_INIT2(pApi);
    (void)pzErrMsg;
#ifdef NOT_JETEXT_ALL_BUT_ONE_FORM
    for (size_t i = 0; i < sizeof kForms / sizeof kForms[0]; ++i) {
        if (strcmp(kForms[i].name, "jet_format") == 0 && kForms[i].argc == 2)
            continue;
        const int rc = sqlite3_create_function(db, kForms[i].name, kForms[i].argc, SQLITE_UTF8, NULL, nothing,
                                               NULL, NULL);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
#else
    return sqlite3_create_function(db, "jet_len", 1, SQLITE_UTF8, NULL, bytes_of, NULL, NULL);
#endif
}
#else
int tallyra_not_an_extension(void)
{
    return 1;
}
#endif
