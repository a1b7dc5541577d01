/* The text functions of the SQL function library (see jetext.c): Mid, Left,
 * Right, InStr and Space. Positions and lengths count characters of UTF-8
 * text, not bytes; a count beyond the text takes it to its end. */
#define _GNU_SOURCE /* the *_l functions */
#include "jetext.h"

/* ---- UTF-8 characters ----------------------------------------------------- */

static int utf8_len(const unsigned char *s, int bytes)
{
    int n = 0;
    for (int i = 0; i < bytes; ++i)
        if ((s[i] & 0xC0) != 0x80)
            ++n;
    return n;
}

/* Byte offset of character index `ch` (0-based). */
static int utf8_offset(const unsigned char *s, int bytes, int ch)
{
    int i = 0, n = 0;
    while (i < bytes) {
        if ((s[i] & 0xC0) != 0x80) {
            if (n == ch)
                return i;
            ++n;
        }
        ++i;
    }
    return bytes;
}

/* `count` characters from index `start`; a negative count, or one past the
 * end, takes the rest of the text. */
static void substring(sqlite3_context *ctx, sqlite3_value *v, long long start, long long count)
{
    const unsigned char *s = sqlite3_value_text(v);
    const int bytes = sqlite3_value_bytes(v);
    const int len = utf8_len(s, bytes);
    if (start < 0)
        start = 0;
    if (start > len)
        start = len;
    /* Compared with what is left rather than added to start: a count may be
       as large as 64 bits hold. */
    if (count < 0 || count > len - start)
        count = len - start;
    const int b = utf8_offset(s, bytes, (int)start);
    const int e = utf8_offset(s, bytes, (int)(start + count));
    sqlite3_result_text(ctx, (const char *)s + b, e - b, SQLITE_TRANSIENT);
}

/* ---- the functions -------------------------------------------------------- */

/* Mid(s, start[, length]): characters from `start` (counted from 1). */
void fn_mid(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_int64 start, length = -1;
    if (!count_arg(ctx, "Mid", argv[1], &start) || (argc > 2 && !count_arg(ctx, "Mid", argv[2], &length)))
        return;
    if (start < 1 || (argc > 2 && length < 0)) {
        sqlite3_result_error(ctx, "Mid: invalid argument", -1);
        return;
    }
    substring(ctx, argv[0], start - 1, length);
}

void fn_left(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_int64 n;
    if (!count_arg(ctx, "Left", argv[1], &n))
        return;
    if (n < 0) {
        sqlite3_result_error(ctx, "Left: invalid argument", -1);
        return;
    }
    substring(ctx, argv[0], 0, n);
}

void fn_right(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_int64 n;
    if (!count_arg(ctx, "Right", argv[1], &n))
        return;
    if (n < 0) {
        sqlite3_result_error(ctx, "Right: invalid argument", -1);
        return;
    }
    const unsigned char *s = sqlite3_value_text(argv[0]);
    const int len = utf8_len(s, sqlite3_value_bytes(argv[0]));
    substring(ctx, argv[0], n >= len ? 0 : len - n, -1);
}

/* The n bytes equal but for the case of ASCII letters. */
static int ascii_ieq(const unsigned char *a, const unsigned char *b, int n)
{
    for (int i = 0; i < n; ++i)
        if (c_tolower(a[i]) != c_tolower(b[i]))
            return 0;
    return 1;
}

/* InStr([start,] text, sought[, compare]): position from 1, 0 when not found
 * (also when start lies past the text's end). Letters compare without regard
 * to case unless compare is 0 (binary). */
void fn_instr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    int first = 0;
    sqlite3_int64 start = 1;
    int textual = 1;
    if (argc >= 3) {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        if (!count_arg(ctx, "InStr", argv[0], &start))
            return;
        first = 1;
        if (argc == 4) {
            sqlite3_int64 compare = 0; /* a NULL one compares binary, as 0 */
            if (sqlite3_value_type(argv[3]) != SQLITE_NULL && !count_arg(ctx, "InStr", argv[3], &compare))
                return;
            textual = compare != 0;
        }
    }
    if (sqlite3_value_type(argv[first]) == SQLITE_NULL ||
        sqlite3_value_type(argv[first + 1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    if (start < 1) {
        sqlite3_result_error(ctx, "InStr: invalid start", -1);
        return;
    }
    const unsigned char *s = sqlite3_value_text(argv[first]);
    const int sb = sqlite3_value_bytes(argv[first]);
    const unsigned char *f = sqlite3_value_text(argv[first + 1]);
    const int fb = sqlite3_value_bytes(argv[first + 1]);
    const int len = utf8_len(s, sb);
    if (start > len) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (fb == 0) {
        sqlite3_result_int64(ctx, start);
        return;
    }
    for (int i = utf8_offset(s, sb, (int)start - 1); i + fb <= sb; ++i) {
        if ((s[i] & 0xC0) == 0x80)
            continue;
        if (textual ? ascii_ieq(s + i, f, fb) : memcmp(s + i, f, (size_t)fb) == 0) {
            sqlite3_result_int(ctx, utf8_len(s, i) + 1);
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

void fn_space(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_int64 n;
    if (!count_arg(ctx, "Space", argv[0], &n))
        return;
    if (n < 0 || n > 1000000) {
        sqlite3_result_error(ctx, "Space: invalid argument", -1);
        return;
    }
    char *buf = sqlite3_malloc64((sqlite3_uint64)n + 1);
    if (!buf) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    memset(buf, ' ', (size_t)n);
    sqlite3_result_text(ctx, buf, (int)n, sqlite3_free);
}
