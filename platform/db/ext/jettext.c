/* The text functions of the SQL function library (see jetext.c): Mid, Left,
 * Right, InStr, Space, Len, UCase, LCase, Trim, LTrim, RTrim, Replace, Chr,
 * ChrW, Asc and AscW. Positions and lengths count characters of UTF-8 text,
 * not bytes; a count beyond the text takes it to its end. They are the
 * engine's Longs, rounded as CLng rounds (Left('abcdef',2.6) is abc), and
 * one beyond 32 bits is an overflow. Where a text is expected, a number is
 * read as CStr writes it (12, not SQLite's 12.0). */
#define _GNU_SOURCE /* the *_l functions */
#include "jetext.h"

#include <math.h>
#include <unicode/uchar.h>
#include <wctype.h>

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

/* A decoded UTF-8 character: its code point and its length in bytes. A byte
 * that starts no well-formed character is one character of its own, U+FFFD. */
static int utf8_decode(const unsigned char *s, int bytes, unsigned *cp)
{
    const unsigned char c = s[0];
    int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || n > bytes) {
        *cp = 0xFFFD;
        return 1;
    }
    unsigned v = n == 1 ? c : c & (0x7F >> n);
    for (int i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) {
            *cp = 0xFFFD;
            return 1;
        }
        v = (v << 6) | (s[i] & 0x3F);
    }
    if (v > 0x10FFFF) {
        *cp = 0xFFFD;
        return 1;
    }
    *cp = v;
    return n;
}

/* The UTF-8 bytes of code point cp (below U+110000) at out: their count. */
static int utf8_encode(unsigned cp, unsigned char *out)
{
    if (cp < 0x80) {
        out[0] = (unsigned char)cp;
        return 1;
    }
    if (cp < 0x800) {
        out[0] = (unsigned char)(0xC0 | (cp >> 6));
        out[1] = (unsigned char)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = (unsigned char)(0xE0 | (cp >> 12));
        out[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        out[2] = (unsigned char)(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = (unsigned char)(0xF0 | (cp >> 18));
    out[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
    out[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
    out[3] = (unsigned char)(0x80 | (cp & 0x3F));
    return 4;
}

/* ---- texts read from SQL values ------------------------------------------ */

/* A text argument as the engine reads one. */
typedef struct {
    const unsigned char *s;
    int bytes;
    char number[32]; /* the text of a REAL */
} jtext;

/* The text of an SQL value for function `fn`: a REAL as CStr writes it (12,
 * 0.5, 1E+20, where SQLite writes 12.0 and 1.0e+20) and "fn: overflow" for
 * one that is no finite number; any other value as SQLite's text of it. NULL
 * is answered by the caller first. */
static int text_arg(sqlite3_context *ctx, const char *fn, sqlite3_value *v, jtext *t)
{
    if (sqlite3_value_type(v) == SQLITE_FLOAT) {
        const double d = sqlite3_value_double(v);
        if (!isfinite(d)) {
            number_error(ctx, fn, NUM_OVERFLOW);
            return 0;
        }
        number_text(d, t->number, sizeof t->number);
        t->s = (const unsigned char *)t->number;
        t->bytes = (int)strlen(t->number);
        return 1;
    }
    t->s = sqlite3_value_text(v);
    t->bytes = sqlite3_value_bytes(v);
    if (!t->s) {
        if (t->bytes != 0) {
            sqlite3_result_error_nomem(ctx);
            return 0;
        }
        t->s = (const unsigned char *)"";
    }
    return 1;
}

/* `count` characters from index `start`; a negative count, or one past the
 * end, takes the rest of the text. */
static void substring(sqlite3_context *ctx, const jtext *t, long long start, long long count)
{
    const unsigned char *s = t->s;
    const int bytes = t->bytes;
    const int len = utf8_len(s, bytes);
    if (start < 0)
        start = 0;
    if (start > len)
        start = len;
    /* Compared with what is left rather than added to start: a count may be
       as large as a Long holds, and start plus it past an int. */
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
    if (!long_arg(ctx, "Mid", argv[1], &start) || (argc > 2 && !long_arg(ctx, "Mid", argv[2], &length)))
        return;
    if (start < 1 || (argc > 2 && length < 0)) {
        sqlite3_result_error(ctx, "Mid: invalid argument", -1);
        return;
    }
    jtext t;
    if (text_arg(ctx, "Mid", argv[0], &t))
        substring(ctx, &t, start - 1, length);
}

void fn_left(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_int64 n;
    if (!long_arg(ctx, "Left", argv[1], &n))
        return;
    if (n < 0) {
        sqlite3_result_error(ctx, "Left: invalid argument", -1);
        return;
    }
    jtext t;
    if (text_arg(ctx, "Left", argv[0], &t))
        substring(ctx, &t, 0, n);
}

void fn_right(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_int64 n;
    if (!long_arg(ctx, "Right", argv[1], &n))
        return;
    if (n < 0) {
        sqlite3_result_error(ctx, "Right: invalid argument", -1);
        return;
    }
    jtext t;
    if (!text_arg(ctx, "Right", argv[0], &t))
        return;
    const int len = utf8_len(t.s, t.bytes);
    substring(ctx, &t, n >= len ? 0 : len - n, -1);
}

/* The character at s (`bytes` left) as the text comparisons see it, its
 * length in bytes in *len: every letter that has two cases in one, by
 * Unicode's own folding for comparisons without case (so that σ, ς and Σ
 * are one letter, Ａ and ａ another), the same in every language; there the
 * dotless ı and the dotted İ stay letters of their own, as they are not the
 * cases of i and I but in Turkish. A byte that starts no character stands
 * for itself, apart from every character. */
static unsigned folded_character(const unsigned char *s, int bytes, int *len)
{
    unsigned cp;
    *len = utf8_decode(s, bytes, &cp);
    if (cp == 0xFFFD && *len == 1)
        return 0x80000000u | s[0];
    return (unsigned)u_foldCase((UChar32)cp, U_FOLD_CASE_DEFAULT);
}

/* Whether the text at s (`bytes` left) starts with `sought` (`fb` bytes)
 * but for the case of letters. The two may differ in length: a letter's
 * other case may take more bytes or fewer. */
static int starts_without_case(const unsigned char *s, int bytes, const unsigned char *sought, int fb)
{
    int i = 0, j = 0;
    while (j < fb) {
        int a, b;
        if (i >= bytes || folded_character(s + i, bytes - i, &a) != folded_character(sought + j, fb - j, &b))
            return 0;
        i += a;
        j += b;
    }
    return 1;
}

/* InStr([start,] text, sought[, compare]): position from 1, 0 when not found
 * (also when start lies past the text's end). Letters compare without regard
 * to case, every letter that has two, unless compare is 0 (binary); the
 * engine's other comparisons are 1 (text), 2 (the database's, which compares
 * text so) and -1 (the module's setting, which in SQL is the database's), and
 * any other one is its invalid procedure call. */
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
        if (!long_arg(ctx, "InStr", argv[0], &start))
            return;
        first = 1;
        if (argc == 4) {
            sqlite3_int64 compare = 0; /* a NULL one compares binary, as 0 */
            if (sqlite3_value_type(argv[3]) != SQLITE_NULL && !long_arg(ctx, "InStr", argv[3], &compare))
                return;
            if (compare < -1 || compare > 2) {
                invalid_call(ctx, "InStr");
                return;
            }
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
    jtext text, sought;
    if (!text_arg(ctx, "InStr", argv[first], &text) || !text_arg(ctx, "InStr", argv[first + 1], &sought))
        return;
    const unsigned char *s = text.s;
    const int sb = text.bytes;
    const unsigned char *f = sought.s;
    const int fb = sought.bytes;
    const int len = utf8_len(s, sb);
    if (start > len) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    if (fb == 0) {
        sqlite3_result_int64(ctx, start);
        return;
    }
    for (int i = utf8_offset(s, sb, (int)start - 1); textual ? i < sb : i + fb <= sb; ++i) {
        if ((s[i] & 0xC0) == 0x80)
            continue;
        if (textual ? starts_without_case(s + i, sb - i, f, fb) : memcmp(s + i, f, (size_t)fb) == 0) {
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
    if (!long_arg(ctx, "Space", argv[0], &n))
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

/* The one text argument of function `fn`: 0 with the result set for NULL
 * (NULL) and for what gives no text. */
static int text_arg_or_null(sqlite3_context *ctx, const char *fn, sqlite3_value *v, jtext *t)
{
    if (sqlite3_value_type(v) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return 0;
    }
    return text_arg(ctx, fn, v, t);
}

/* Len(text): its characters. */
void fn_len(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    jtext t;
    if (text_arg_or_null(ctx, "Len", argv[0], &t))
        sqlite3_result_int(ctx, utf8_len(t.s, t.bytes));
}

/* The text with every letter in the case `map` gives it: every letter with
 * two cases, not ASCII alone (é, Ａ, α), and the same in every language the
 * process runs in (i is I, also in Turkish). */
static void case_function(sqlite3_context *ctx, sqlite3_value *v, const char *fn,
                          wint_t (*map)(wint_t, locale_t))
{
    jtext t;
    if (!text_arg_or_null(ctx, fn, v, &t))
        return;
    /* A character's other case takes at most 4 bytes, and never fewer than 1. */
    unsigned char *out = sqlite3_malloc64((sqlite3_uint64)t.bytes * 4 + 1);
    if (!out) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    int n = 0;
    for (int i = 0; i < t.bytes;) {
        unsigned cp;
        const int len = utf8_decode(t.s + i, t.bytes - i, &cp);
        const unsigned mapped = (unsigned)map((wint_t)cp, letters_locale());
        if (mapped != cp && mapped < 0x110000) {
            n += utf8_encode(mapped, out + n);
        } else {
            memcpy(out + n, t.s + i, (size_t)len); /* as it was, even where it is no UTF-8 */
            n += len;
        }
        i += len;
    }
    sqlite3_result_text(ctx, (const char *)out, n, sqlite3_free);
}

void fn_ucase(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    case_function(ctx, argv[0], "UCase", towupper_l);
}

void fn_lcase(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    case_function(ctx, argv[0], "LCase", towlower_l);
}

/* Trim, LTrim and RTrim: the text without the spaces at its start (`start`)
 * and at its end (`end`); spaces alone, as in the engine, no other blank. */
static void trim_function(sqlite3_context *ctx, sqlite3_value *v, const char *fn, int start, int end)
{
    jtext t;
    if (!text_arg_or_null(ctx, fn, v, &t))
        return;
    int b = 0, e = t.bytes;
    while (start && b < e && t.s[b] == ' ')
        ++b;
    while (end && e > b && t.s[e - 1] == ' ')
        --e;
    sqlite3_result_text(ctx, (const char *)t.s + b, e - b, SQLITE_TRANSIENT);
}

void fn_trim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    trim_function(ctx, argv[0], "Trim", 1, 1);
}

void fn_ltrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    trim_function(ctx, argv[0], "LTrim", 1, 0);
}

void fn_rtrim(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    trim_function(ctx, argv[0], "RTrim", 0, 1);
}

/* Replace(text, sought, replacement): every occurrence of `sought`, from the
 * left, replaced; the text as it is when `sought` is empty. Compared as the
 * engine does when no comparison is named: byte for byte. */
void fn_replace(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (any_null(argc, argv)) {
        sqlite3_result_null(ctx);
        return;
    }
    jtext text, sought, replacement;
    if (!text_arg(ctx, "Replace", argv[0], &text) || !text_arg(ctx, "Replace", argv[1], &sought) ||
        !text_arg(ctx, "Replace", argv[2], &replacement))
        return;
    sqlite3_str *out = sqlite3_str_new(sqlite3_context_db_handle(ctx));
    for (int i = 0; i < text.bytes;) {
        if (sought.bytes > 0 && i + sought.bytes <= text.bytes &&
            memcmp(text.s + i, sought.s, (size_t)sought.bytes) == 0) {
            sqlite3_str_append(out, (const char *)replacement.s, replacement.bytes);
            i += sought.bytes;
        } else {
            sqlite3_str_append(out, (const char *)text.s + i, 1);
            ++i;
        }
    }
    const int rc = sqlite3_str_errcode(out);
    const int n = sqlite3_str_length(out);
    char *result = sqlite3_str_finish(out);
    if (rc != SQLITE_OK) {
        sqlite3_free(result);
        if (rc == SQLITE_TOOBIG)
            sqlite3_result_error_toobig(ctx);
        else
            sqlite3_result_error_nomem(ctx);
        return;
    }
    sqlite3_result_text(ctx, result ? result : "", n, result ? sqlite3_free : SQLITE_STATIC);
}

/* The character of code point cp (below U+10000 and no surrogate), as
 * text. */
static void result_character(sqlite3_context *ctx, unsigned cp)
{
    unsigned char buf[4];
    sqlite3_result_text(ctx, (const char *)buf, utf8_encode(cp, buf), SQLITE_TRANSIENT);
}

/* Chr(code) and ChrW(code): the character of a code, rounded to a whole one
 * as CLng rounds. Chr takes 0 to 255, the codes of a single-byte character
 * set, and gives U+0000 to U+00FF for them, as ChrW does; ChrW takes -32768 to
 * 65535, the negative ones as 65536 more (ChrW(-1) is U+FFFF). Any other code
 * is the engine's invalid procedure call, as is one of the halves of a
 * surrogate pair, which no UTF-8 text holds alone; one beyond 32 bits its
 * overflow. */
static void chr_function(sqlite3_context *ctx, sqlite3_value *v, const char *fn, sqlite3_int64 least,
                         sqlite3_int64 most)
{
    sqlite3_int64 code;
    if (!long_arg_or_null(ctx, fn, v, &code))
        return;
    if (code < least || code > most) {
        invalid_call(ctx, fn);
        return;
    }
    const unsigned cp = (unsigned)(code < 0 ? code + 65536 : code);
    if (cp >= 0xD800 && cp <= 0xDFFF) {
        invalid_call(ctx, fn);
        return;
    }
    result_character(ctx, cp);
}

void fn_chr(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    chr_function(ctx, argv[0], "Chr", 0, 255);
}

void fn_chrw(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    chr_function(ctx, argv[0], "ChrW", -32768, 65535);
}

/* Asc(text) and AscW(text): the code of the text's first character, as the
 * engine's texts hold it, in 16 bits: a character beyond U+FFFF gives the
 * first half of its surrogate pair. Asc answers as AscW: the texts hold
 * Unicode, in no code page of single bytes. An empty text is the engine's
 * invalid procedure call. */
static void asc_function(sqlite3_context *ctx, sqlite3_value *v, const char *fn)
{
    jtext t;
    if (!text_arg_or_null(ctx, fn, v, &t))
        return;
    if (t.bytes == 0) {
        invalid_call(ctx, fn);
        return;
    }
    unsigned cp;
    utf8_decode(t.s, t.bytes, &cp);
    sqlite3_result_int(ctx, (int)(cp < 0x10000 ? cp : 0xD800 + ((cp - 0x10000) >> 10)));
}

void fn_asc(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    asc_function(ctx, argv[0], "Asc");
}

void fn_ascw(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    (void)argc;
    asc_function(ctx, argv[0], "AscW");
}
