/* Libraries that are not the program's SQL functions, for the tests of a
 * start beside a damaged one. With NOT_JETEXT_ENTRY: an SQLite extension that
 * holds one function of the program's (jet_len) and none of the others; with
 * NOT_JETEXT_ENDS: one that ends the process that loads it, saying nothing;
 * with neither: a library that is no SQLite extension at all. */
#ifdef NOT_JETEXT_ENDS
#include <unistd.h>

__attribute__((constructor)) static void end_the_process(void)
{
    _exit(3);
}
#elif defined(NOT_JETEXT_ENTRY)
#include <sqlite3ext.h>
#include <stddef.h>
SQLITE_EXTENSION_INIT1

static void bytes_of(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    sqlite3_result_int(ctx, sqlite3_value_bytes(argv[0]));
}

int sqlite3_extension_init(sqlite3 *db, char **pzErrMsg, const sqlite3_api_routines *pApi)
{
    SQLITE_EXTENSION_INIT2(pApi);
    (void)pzErrMsg;
    return sqlite3_create_function(db, "jet_len", 1, SQLITE_UTF8, NULL, bytes_of, NULL, NULL);
}
#else
int tallyra_not_an_extension(void)
{
    return 1;
}
#endif
