/* Format of the SQL function library (see jetext.c): Format(value[, pattern])
 * with the patterns of the Jet engine's Format, each answering the text the
 * engine writes, or refused:
 *
 *   named      General Number, Currency, Fixed, Standard, Percent, Scientific,
 *              Yes/No, True/False, On/Off; General Date, Long Date, Medium
 *              Date, Short Date, Long Time, Medium Time, Short Time.
 *              Currency writes money as the program's lists show it,
 *              ¥#,##0.00;¥-#,##0.00, whatever the process's locale
 *   numbers    0 # . , (thousands, or a division by 1000 before the point)
 *              % E+ E- e+ e-, up to four sections (positive; negative; zero;
 *              NULL)
 *   dates      y yy yyyy m mm mmm mmmm oooo d dd ddd dddd ddddd dddddd aaaa
 *              w ww q h hh n nn s ss ttttt c, and the 12-hour markers AM/PM,
 *              A/P (written in small letters or in capitals as the pattern
 *              writes them, in capitals when it mixes the two) and AMPM
 *   literals   "text", \c, and characters that are no code
 *
 * A number is rounded in its decimal digits, half away from zero, as the
 * program's display formats round: 2.675 to two places is 2.68. A double has
 * the 15 significant digits CStr writes, and zeros after them. Refused
 * with "Format: invalid pattern": a letter the engine reads as a code where it
 * makes none (a lone t, p or a; a date letter among digit placeholders), a
 * string pattern (@ & < > !), a second point or exponent, a comma before any
 * digit, an open quote, an empty first section, more than four sections, and a
 * pattern longer than 255 characters. A value the pattern cannot show (text
 * that is neither number nor date, a number beyond the dates) is answered as
 * CStr writes it; an infinity is an overflow. */
#define _GNU_SOURCE /* the *_l functions */
#include "jetext.h"

#include <math.h>
#include <stddef.h>
#include <string.h>

/* ---- text being built ---------------------------------------------------- */

/* In the caller's buffer first (a formatted value is short, and one is built
   per row), on the heap when it grows past it. */
typedef struct {
    char *buf;
    size_t len, cap;
    int failed;
    int heap; /* buf was allocated here */
} sbuf;

static void sb_add(sbuf *b, const char *s, size_t n)
{
    if (b->failed)
        return;
    if (b->len + n + 1 > b->cap) {
        size_t cap = b->cap ? b->cap * 2 : 64;
        while (cap < b->len + n + 1)
            cap *= 2;
        char *nb = b->heap ? sqlite3_realloc64(b->buf, cap) : sqlite3_malloc64(cap);
        if (!nb) {
            b->failed = 1;
            return;
        }
        if (!b->heap && b->len)
            memcpy(nb, b->buf, b->len + 1);
        b->buf = nb;
        b->cap = cap;
        b->heap = 1;
    }
    memcpy(b->buf + b->len, s, n);
    b->len += n;
    b->buf[b->len] = '\0';
}

static void sb_str(sbuf *b, const char *s)
{
    sb_add(b, s, strlen(s));
}

static void sb_char(sbuf *b, char c)
{
    sb_add(b, &c, 1);
}

/* v in decimal with at least `width` digits, as "%0*d" writes it. */
static void sb_int(sbuf *b, int v, int width)
{
    char tmp[24];
    char *end = tmp + sizeof tmp, *p = end;
    unsigned u = v < 0 ? 0u - (unsigned)v : (unsigned)v;
    do {
        *--p = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    const int sign = v < 0;
    while ((end - p) + sign < width && p > tmp + 1)
        *--p = '0';
    if (sign)
        *--p = '-';
    sb_add(b, p, (size_t)(end - p));
}

/* ---- reading a pattern -------------------------------------------------- */

enum { MAX_PATTERN = 255 /* characters, as the Jet engine takes */ };

static const char kInvalid[] = "Format: invalid pattern";

/* The bytes of the UTF-8 character at p. */
static size_t char_len(const char *p)
{
    size_t n = 1;
    while ((p[n] & 0xC0) == 0x80)
        ++n;
    return n;
}

static size_t char_count(const char *s)
{
    size_t n = 0;
    for (; *s; ++s)
        n += (*s & 0xC0) != 0x80;
    return n;
}

/* The end of the literal that starts at p, a quoted text or a backslash and
 * the character after it, with what it shows in *text and *len; NULL when p
 * starts none, or one that does not end (an open quote, a backslash last). */
static const char *literal_at(const char *p, const char *end, const char **text, size_t *len, int *bad)
{
    *bad = 0;
    if (*p == '"') {
        const char *close = memchr(p + 1, '"', (size_t)(end - p - 1));
        if (!close) {
            *bad = 1;
            return NULL;
        }
        *text = p + 1;
        *len = (size_t)(close - p - 1);
        return close + 1;
    }
    if (*p == '\\') {
        if (p + 1 >= end) {
            *bad = 1;
            return NULL;
        }
        *text = p + 1;
        *len = char_len(p + 1);
        return p + 1 + *len;
    }
    return NULL;
}

/* The codes of the engine's text patterns, which this library does not
   write: refused, not shown as they stand. */
static int string_code(char c)
{
    return c && strchr("@&<>!", c) != NULL;
}

/* The letters of date codes. */
static int date_letter(char c)
{
    return c && strchr("acdhmnpqstwy", c_tolower((unsigned char)c)) != NULL;
}

/* A number pattern holds a digit placeholder or a section separator outside
   its literals, or a point, comma or percent and no date letter (a date
   pattern writes "yyyy.mm.dd" and "mmmm d, yyyy"); any other pattern is a
   date pattern. */
static int is_number_pattern(const char *f)
{
    const char *end = f + strlen(f);
    int numberCode = 0, dateCode = 0;
    for (const char *p = f; p < end;) {
        const char *text;
        size_t len;
        int bad;
        const char *next = literal_at(p, end, &text, &len, &bad);
        if (bad)
            return 0; /* refused as a date pattern as well */
        if (next) {
            p = next;
            continue;
        }
        if (*p == '0' || *p == '#' || *p == ';')
            return 1;
        numberCode |= *p == '.' || *p == ',' || *p == '%';
        dateCode |= date_letter(*p) || *p == 'o' || *p == 'O';
        p += char_len(p);
    }
    return numberCode && !dateCode;
}

/* ---- decimal digits -------------------------------------------------------- */

/* Digit i of x, counted from its first (0 before it, and after its last). */
static char dec_digit(const jdec *x, long i)
{
    return i >= 0 && i < x->len ? x->digits[i] : '0';
}

/* x rounded to `places` decimals, half away from zero (on its magnitude). */
static void dec_round(jdec *x, long places)
{
    const long cut = x->point + places;
    if (x->len == 0 || cut >= x->len)
        return;
    if (cut < 0) {
        x->len = 0;
        return;
    }
    const int up = x->digits[cut] >= '5';
    x->len = (int)cut;
    if (up) {
        int i = x->len - 1;
        while (i >= 0 && x->digits[i] == '9')
            --i;
        if (i < 0) {
            x->digits[0] = '1';
            x->len = 1;
            x->point += 1;
        } else {
            x->digits[i] += 1;
            x->len = i + 1;
        }
    }
    while (x->len > 0 && x->digits[x->len - 1] == '0')
        --x->len;
}

/* ---- number patterns -------------------------------------------------------- */

typedef enum { NT_ZERO, NT_HASH, NT_POINT, NT_COMMA, NT_PERCENT, NT_EXP, NT_LIT } ntok_kind;

typedef struct {
    const char *text; /* NT_LIT: what it shows; NT_EXP: the letter and its sign */
    size_t len;
    ntok_kind kind;
} ntok;

/* One section of a number pattern, read. */
typedef struct {
    int n;
    int placeholders;   /* digit placeholders in all */
    int pointAt, expAt; /* token indices, -1 for none */
    int nInt, nFrac, nExp;
    int intWidth;  /* integer digits always written: from the first 0 on */
    int fracMin;   /* decimals always written: up to the last 0 */
    int expWidth;  /* exponent digits always written */
    int group;     /* a comma between integer placeholders */
    int scale;     /* commas after the last integer placeholder: each divides by 1000 */
    int percents;  /* each multiplies by 100 */
    int intHashes; /* # among the integer placeholders */
    ntok tok[MAX_PATTERN];
} nsection;

static int is_digit_tok(const ntok *t)
{
    return t->kind == NT_ZERO || t->kind == NT_HASH;
}

/* Reads the section [s, end); 0 when the pattern is refused. */
static int read_number_section(const char *s, const char *end, nsection *sec)
{
    memset(sec, 0, offsetof(nsection, tok));
    sec->pointAt = sec->expAt = -1;
    for (const char *p = s; p < end;) {
        if (sec->n == MAX_PATTERN)
            return 0; /* only text that is no UTF-8 makes more */
        ntok *t = &sec->tok[sec->n++];
        int bad;
        const char *next = literal_at(p, end, &t->text, &t->len, &bad);
        if (bad)
            return 0;
        if (next) {
            t->kind = NT_LIT;
            p = next;
            continue;
        }
        t->text = p;
        t->len = 1;
        switch (*p) {
        case '0':
            t->kind = NT_ZERO;
            break;
        case '#':
            t->kind = NT_HASH;
            break;
        case '.':
            t->kind = NT_POINT;
            break;
        case ',':
            t->kind = NT_COMMA;
            break;
        case '%':
            t->kind = NT_PERCENT;
            break;
        case 'E':
        case 'e':
            if (p + 1 >= end || (p[1] != '+' && p[1] != '-'))
                return 0;
            t->kind = NT_EXP;
            t->len = 2;
            break;
        default:
            if (string_code(*p) || date_letter(*p))
                return 0;
            t->kind = NT_LIT;
            t->len = char_len(p);
        }
        p += t->len;
    }
    /* Where the parts lie: integer, fraction, exponent. A 0 writes a digit
       in its place and in every place after it of its part (leading zeros),
       up to it in the fraction (trailing zeros). */
    int firstIntZero = -1, firstExpZero = -1;
    for (int i = 0; i < sec->n; ++i) {
        const ntok *t = &sec->tok[i];
        if (t->kind == NT_EXP) {
            if (sec->expAt >= 0)
                return 0;
            sec->expAt = i;
        } else if (t->kind == NT_POINT) {
            if (sec->pointAt >= 0 || sec->expAt >= 0)
                return 0;
            sec->pointAt = i;
        } else if (t->kind == NT_PERCENT) {
            ++sec->percents;
        } else if (is_digit_tok(t)) {
            const int zero = t->kind == NT_ZERO;
            ++sec->placeholders;
            if (sec->expAt >= 0) {
                if (zero && firstExpZero < 0)
                    firstExpZero = sec->nExp;
                ++sec->nExp;
            } else if (sec->pointAt >= 0) {
                ++sec->nFrac;
                if (zero)
                    sec->fracMin = sec->nFrac;
            } else {
                if (zero && firstIntZero < 0)
                    firstIntZero = sec->nInt;
                sec->intHashes += !zero;
                ++sec->nInt;
            }
        }
    }
    sec->intWidth = firstIntZero < 0 ? 0 : sec->nInt - firstIntZero;
    sec->expWidth = firstExpZero < 0 ? 0 : sec->nExp - firstExpZero;
    const int intEnd = sec->pointAt >= 0 ? sec->pointAt : sec->expAt >= 0 ? sec->expAt : sec->n;
    for (int i = 0; i < sec->n; ++i) {
        if (sec->tok[i].kind != NT_COMMA)
            continue;
        int before = 0, after = 0;
        for (int j = 0; j < i; ++j)
            before += is_digit_tok(&sec->tok[j]);
        for (int j = i + 1; j < intEnd; ++j)
            after += is_digit_tok(&sec->tok[j]);
        if (i > intEnd || !before)
            return 0;
        if (after)
            sec->group = 1;
        else
            ++sec->scale;
    }
    if (sec->expAt >= 0) {
        /* The digits before the point take as many places as there are
           placeholders: a # among several leaves that count unsaid. */
        if (sec->nInt == 0 || sec->nExp == 0 || (sec->nInt > 1 && sec->intHashes))
            return 0;
    }
    if (!sec->placeholders) {
        /* A section of literals alone */
        for (int i = 0; i < sec->n; ++i)
            if (sec->tok[i].kind != NT_LIT)
                return 0;
    }
    return 1;
}

/* Whole-number digits written into `slots` placeholders from the right, the
 * first placeholder taking whatever digits are left over: the digits of a
 * decimal's whole part, or of a small number (an exponent), with zeros before
 * them up to `width`. */
typedef struct {
    const jdec *x; /* the digits, or NULL for `small` */
    unsigned long small;
    long count; /* digits the number has before the point */
    long width; /* digits written: count, or more to fill the required places */
    int slots;
    int group;
} digit_run;

static char run_digit(const digit_run *r, long i)
{
    const long k = i - (r->width - r->count); /* index into the number's own digits */
    if (k < 0)
        return '0';
    if (r->x)
        return dec_digit(r->x, k);
    unsigned long v = r->small;
    for (long j = r->count - 1; j > k; --j)
        v /= 10;
    return (char)('0' + v % 10);
}

static void run_slot(sbuf *b, const digit_run *r, int slot)
{
    const long extra = r->width - r->slots;
    const long last = slot + extra; /* the digit this placeholder writes */
    for (long i = slot == 0 ? 0 : last; i <= last; ++i) {
        if (i < 0)
            continue;
        sb_char(b, run_digit(r, i));
        const long left = r->width - 1 - i;
        if (r->group && left > 0 && left % 3 == 0)
            sb_char(b, ',');
    }
}

static void run_init(digit_run *r, long count, int required, int slots, int group)
{
    r->count = count;
    r->width = count > required ? count : required;
    r->slots = slots;
    r->group = group;
}

/* The magnitude of x through section `sec`, a minus before it when `minus`
 * and it shows a digit other than 0. */
static void format_number(sbuf *b, jdec x, const nsection *sec, int minus)
{
    if (!sec->placeholders) {
        for (int i = 0; i < sec->n; ++i)
            sb_add(b, sec->tok[i].text, sec->tok[i].len);
        return;
    }
    if (x.len)
        x.point += 2 * sec->percents - 3 * sec->scale;
    long exponent = 0;
    if (sec->expAt >= 0 && x.len) {
        exponent = x.point - sec->nInt;
        x.point = sec->nInt;
        dec_round(&x, sec->nFrac);
        exponent += x.point - sec->nInt; /* rounded up into one more digit */
        x.point = sec->nInt;
    } else {
        dec_round(&x, sec->nFrac);
    }
    if (minus && x.len)
        sb_char(b, '-');
    /* Without integer placeholders the whole digits stand before the point. */
    digit_run whole = {.x = &x};
    run_init(&whole, x.len && x.point > 0 ? x.point : 0, sec->intWidth, sec->nInt ? sec->nInt : 1,
             sec->group);
    /* The decimals written: all that are asked for, less zeros at the end past
       the last 0 placeholder. */
    int shown = sec->nFrac;
    while (shown > sec->fracMin && dec_digit(&x, x.point + shown - 1) == '0')
        --shown;
    const unsigned long expMagnitude = (unsigned long)(exponent < 0 ? -exponent : exponent);
    long expDigits = 0;
    for (unsigned long v = expMagnitude; v; v /= 10)
        ++expDigits;
    digit_run exp = {.x = NULL, .small = expMagnitude};
    run_init(&exp, expDigits, sec->expWidth, sec->nExp, 0);
    int intSlot = 0, fracSlot = 0, expSlot = 0;
    for (int i = 0; i < sec->n; ++i) {
        const ntok *t = &sec->tok[i];
        switch (t->kind) {
        case NT_ZERO:
        case NT_HASH:
            if (sec->expAt >= 0 && i > sec->expAt)
                run_slot(b, &exp, expSlot++);
            else if (sec->pointAt >= 0 && i > sec->pointAt) {
                if (fracSlot < shown)
                    sb_char(b, dec_digit(&x, x.point + fracSlot));
                ++fracSlot;
            } else
                run_slot(b, &whole, intSlot++);
            break;
        case NT_POINT:
            if (!sec->nInt)
                run_slot(b, &whole, 0);
            sb_char(b, '.');
            break;
        case NT_COMMA:
            break; /* the grouping is written with the digits */
        case NT_PERCENT:
            sb_char(b, '%');
            break;
        case NT_EXP:
            sb_char(b, t->text[0]);
            if (exponent < 0)
                sb_char(b, '-');
            else if (t->text[1] == '+')
                sb_char(b, '+');
            break;
        case NT_LIT:
            sb_add(b, t->text, t->len);
            break;
        }
    }
}

/* The sections of a number pattern, split at ';' outside its literals: their
 * count, 0 when there are more than four. */
static int split_sections(const char *f, const char *start[4], const char *stop[4])
{
    const char *end = f + strlen(f);
    int n = 0;
    start[0] = f;
    for (const char *p = f; p < end;) {
        const char *text;
        size_t len;
        int bad;
        const char *next = literal_at(p, end, &text, &len, &bad);
        if (next) {
            p = next;
            continue;
        }
        if (bad)
            break; /* refused when the section is read */
        if (*p == ';') {
            stop[n++] = p;
            if (n == 4)
                return 0;
            start[n] = p + 1;
        }
        p += char_len(p);
    }
    stop[n++] = end;
    return n;
}

/* ---- date patterns ----------------------------------------------------- */

typedef enum {
    DT_LIT,
    DT_YEAR4,
    DT_YEAR2,
    DT_DAYOFYEAR,
    DT_MONTH,
    DT_MONTH2,
    DT_MONTHABBR,
    DT_MONTHNAME,
    DT_MONTHLOCAL,
    DT_DAY,
    DT_DAY2,
    DT_DAYABBR,
    DT_DAYNAME,
    DT_DAYLOCAL,
    DT_SHORTDATE,
    DT_LONGDATE,
    DT_HOUR,
    DT_HOUR2,
    DT_MINUTE,
    DT_MINUTE2,
    DT_SECOND,
    DT_SECOND2,
    DT_QUARTER,
    DT_WEEKDAY,
    DT_WEEK,
    DT_TIME,
    DT_GENERAL,
    DT_AMPM
} dkind;

typedef struct {
    const char *text; /* DT_LIT: what it shows; DT_AMPM: the marker before noon */
    const char *pm;   /* DT_AMPM: the marker from noon on */
    size_t len, pmLen;
    dkind kind;
} dtok;

typedef struct {
    int n;
    int twelve; /* a 12-hour marker: the hours count 1 to 12 */
    int codes;  /* tokens other than literals */
    dtok tok[MAX_PATTERN];
} dpattern;

/* How many times the letter at p (in either case) stands there in a row. */
static size_t letter_run(const char *p)
{
    size_t n = 1;
    while (p[n] && c_tolower((unsigned char)p[n]) == c_tolower((unsigned char)p[0]))
        ++n;
    return n;
}

/* The longest of the codes of one letter at p: `kinds[k]` is the code of k+1
 * letters (DT_LIT where k+1 letters make none). */
static size_t longest_code(const char *p, const dkind *kinds, size_t count, dkind *out)
{
    size_t n = letter_run(p);
    if (n > count)
        n = count;
    while (n > 0 && kinds[n - 1] == DT_LIT)
        --n;
    if (n > 0)
        *out = kinds[n - 1];
    return n;
}

/* Whether the n characters at p hold no capital letter. */
static int no_capital(const char *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 'A' && p[i] <= 'Z')
            return 0;
    return 1;
}

/* A 12-hour marker at p: AM/PM, A/P (either case in each letter: the texts are
 * in small letters when the pattern writes the marker so, else in capitals,
 * also for a mix such as Am/Pm, which the engine leaves undescribed) or AMPM
 * (the engine's own texts). Its length, 0 when none. */
static size_t ampm_at(const char *p, dtok *t)
{
    t->kind = DT_AMPM;
    if (c_iprefix(p, "am/pm")) {
        const int small = no_capital(p, 5);
        t->text = small ? "am" : "AM";
        t->len = 2;
        t->pm = small ? "pm" : "PM";
        t->pmLen = 2;
        return 5;
    }
    if (c_iprefix(p, "ampm")) {
        t->text = "AM";
        t->len = 2;
        t->pm = "PM";
        t->pmLen = 2;
        return 4;
    }
    if (c_iprefix(p, "a/p")) {
        const int small = no_capital(p, 3);
        t->text = small ? "a" : "A";
        t->len = 1;
        t->pm = small ? "p" : "P";
        t->pmLen = 1;
        return 3;
    }
    return 0;
}

#define CODES(letter, table)                                                                                 \
    {                                                                                                        \
        letter, table, sizeof table / sizeof table[0]                                                        \
    }

/* Reads the date pattern f; 0 when it is refused. */
static int read_date_pattern(const char *f, dpattern *d)
{
    static const dkind years[] = {DT_DAYOFYEAR, DT_YEAR2, DT_LIT, DT_YEAR4};
    static const dkind months[] = {DT_MONTH, DT_MONTH2, DT_MONTHABBR, DT_MONTHNAME};
    static const dkind days[] = {DT_DAY, DT_DAY2, DT_DAYABBR, DT_DAYNAME, DT_SHORTDATE, DT_LONGDATE};
    static const dkind hours[] = {DT_HOUR, DT_HOUR2};
    static const dkind minutes[] = {DT_MINUTE, DT_MINUTE2};
    static const dkind seconds[] = {DT_SECOND, DT_SECOND2};
    static const dkind weeks[] = {DT_WEEKDAY, DT_WEEK};
    static const dkind quarters[] = {DT_QUARTER};
    static const dkind general[] = {DT_GENERAL};
    static const dkind times[] = {DT_LIT, DT_LIT, DT_LIT, DT_LIT, DT_TIME};
    static const dkind localDays[] = {DT_LIT, DT_LIT, DT_LIT, DT_DAYLOCAL};
    static const dkind localMonths[] = {DT_LIT, DT_LIT, DT_LIT, DT_MONTHLOCAL};
    static const struct {
        char letter;
        const dkind *kinds;
        size_t count;
    } letters[] = {
        CODES('y', years),   CODES('m', months),  CODES('d', days),      CODES('h', hours),
        CODES('n', minutes), CODES('s', seconds), CODES('w', weeks),     CODES('q', quarters),
        CODES('c', general), CODES('t', times),   CODES('a', localDays), CODES('o', localMonths),
    };
    const char *end = f + strlen(f);
    memset(d, 0, offsetof(dpattern, tok));
    for (const char *p = f; p < end;) {
        if (d->n == MAX_PATTERN)
            return 0; /* only text that is no UTF-8 makes more */
        dtok *t = &d->tok[d->n++];
        int bad;
        const char *next = literal_at(p, end, &t->text, &t->len, &bad);
        if (bad)
            return 0;
        if (next) {
            t->kind = DT_LIT;
            p = next;
            continue;
        }
        const size_t marker = ampm_at(p, t);
        if (marker) {
            d->twelve = 1;
            ++d->codes;
            p += marker;
            continue;
        }
        const dkind *kinds = NULL;
        size_t count = 0;
        for (size_t i = 0; i < sizeof letters / sizeof letters[0]; ++i) {
            if (letters[i].letter == c_tolower((unsigned char)*p)) {
                kinds = letters[i].kinds;
                count = letters[i].count;
            }
        }
        size_t n = kinds ? longest_code(p, kinds, count, &t->kind) : 0;
        if (n) {
            ++d->codes;
            p += n;
            continue;
        }
        /* A code letter that makes no code here, and the characters of number
           and text codes, are no literals the engine writes as they stand. */
        if (date_letter(*p) || string_code(*p) || *p == '%' || *p == 'E' || *p == 'e')
            return 0;
        t->kind = DT_LIT;
        t->text = p;
        t->len = char_len(p);
        p += t->len;
    }
    /* m and mm are the minute right after an hour, or right before a second
       (literals between), else the month. */
    for (int i = 0; i < d->n; ++i) {
        dtok *t = &d->tok[i];
        if (t->kind != DT_MONTH && t->kind != DT_MONTH2)
            continue;
        int prev = i - 1, next = i + 1;
        while (prev >= 0 && d->tok[prev].kind == DT_LIT)
            --prev;
        while (next < d->n && d->tok[next].kind == DT_LIT)
            ++next;
        const int afterHour = prev >= 0 && (d->tok[prev].kind == DT_HOUR || d->tok[prev].kind == DT_HOUR2);
        const int beforeSecond =
            next < d->n && (d->tok[next].kind == DT_SECOND || d->tok[next].kind == DT_SECOND2);
        if (afterHour || beforeSecond)
            t->kind = t->kind == DT_MONTH ? DT_MINUTE : DT_MINUTE2;
    }
    return 1;
}
#undef CODES

static const char *const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
static const char *const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};
/* The names in the shop's own language, for the localized codes. */
static const char *const kLocalMonths[] = {"一月", "二月", "三月", "四月", "五月",   "六月",
                                           "七月", "八月", "九月", "十月", "十一月", "十二月"};
static const char *const kLocalDays[] = {"星期日", "星期一", "星期二", "星期三",
                                         "星期四", "星期五", "星期六"};

static void short_date(sbuf *b, const jdt *t)
{
    sb_int(b, t->y, 4);
    sb_char(b, '-');
    sb_int(b, t->mo, 2);
    sb_char(b, '-');
    sb_int(b, t->d, 2);
}

static void long_time(sbuf *b, const jdt *t)
{
    sb_int(b, t->h, 2);
    sb_char(b, ':');
    sb_int(b, t->mi, 2);
    sb_char(b, ':');
    sb_int(b, t->s, 2);
}

static void format_date(sbuf *b, const jdt *t, const dpattern *d)
{
    for (int i = 0; i < d->n; ++i) {
        const dtok *k = &d->tok[i];
        switch (k->kind) {
        case DT_LIT:
            sb_add(b, k->text, k->len);
            break;
        case DT_YEAR4:
            sb_int(b, t->y, 4);
            break;
        case DT_YEAR2:
            sb_int(b, t->y % 100, 2);
            break;
        case DT_DAYOFYEAR:
            sb_int(b, jdt_dayofyear(t), 1);
            break;
        case DT_MONTH:
        case DT_MONTH2:
            sb_int(b, t->mo, k->kind == DT_MONTH2 ? 2 : 1);
            break;
        case DT_MONTHABBR:
            sb_add(b, kMonths[t->mo - 1], 3);
            break;
        case DT_MONTHNAME:
            sb_str(b, kMonths[t->mo - 1]);
            break;
        case DT_MONTHLOCAL:
            sb_str(b, kLocalMonths[t->mo - 1]);
            break;
        case DT_DAY:
        case DT_DAY2:
            sb_int(b, t->d, k->kind == DT_DAY2 ? 2 : 1);
            break;
        case DT_DAYABBR:
            sb_add(b, kDays[jdt_weekday(t) - 1], 3);
            break;
        case DT_DAYNAME:
            sb_str(b, kDays[jdt_weekday(t) - 1]);
            break;
        case DT_DAYLOCAL:
            sb_str(b, kLocalDays[jdt_weekday(t) - 1]);
            break;
        case DT_SHORTDATE:
            short_date(b, t);
            break;
        case DT_LONGDATE:
            sb_int(b, t->y, 4);
            sb_str(b, "年");
            sb_int(b, t->mo, 1);
            sb_str(b, "月");
            sb_int(b, t->d, 1);
            sb_str(b, "日");
            break;
        case DT_HOUR:
        case DT_HOUR2: {
            int h = t->h;
            if (d->twelve) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            sb_int(b, h, k->kind == DT_HOUR2 ? 2 : 1);
            break;
        }
        case DT_MINUTE:
        case DT_MINUTE2:
            sb_int(b, t->mi, k->kind == DT_MINUTE2 ? 2 : 1);
            break;
        case DT_SECOND:
        case DT_SECOND2:
            sb_int(b, t->s, k->kind == DT_SECOND2 ? 2 : 1);
            break;
        case DT_QUARTER:
            sb_int(b, (t->mo - 1) / 3 + 1, 1);
            break;
        case DT_WEEKDAY:
            sb_int(b, jdt_weekday(t), 1);
            break;
        case DT_WEEK:
            sb_int(b, week_of_year(t), 1);
            break;
        case DT_TIME:
            long_time(b, t);
            break;
        case DT_GENERAL: {
            /* the date without a time, the time on day zero, else both */
            const int dayZero = t->y == 1899 && t->mo == 12 && t->d == 30;
            const int midnight = !t->h && !t->mi && !t->s;
            if (!dayZero)
                short_date(b, t);
            if (!dayZero && !midnight)
                sb_char(b, ' ');
            if (dayZero || !midnight)
                long_time(b, t);
            break;
        }
        case DT_AMPM:
            if (t->h >= 12)
                sb_add(b, k->pm, k->pmLen);
            else
                sb_add(b, k->text, k->len);
            break;
        }
    }
}

/* ---- patterns read once -------------------------------------------------- */

typedef enum {
    PAT_CSTR,    /* "" and General Number: as CStr writes the value */
    PAT_WORDS,   /* Yes/No, True/False, On/Off */
    PAT_NUMBER,  /* sections of a number pattern */
    PAT_DATE,    /* a date pattern */
    PAT_REFUSED, /* the error in `error` */
} pkind;

/* A pattern read: a statement formats every row by one, which SQLite keeps
 * between the rows while the pattern stays the same. */
typedef struct {
    pkind kind;
    const char *error;
    const char *zero, *nonzero; /* PAT_WORDS */
    int sections;               /* PAT_NUMBER: sec[i] empty when none[i] */
    int none[4];
    nsection sec[4];
    dpattern date;
    char text[]; /* the pattern itself, which the tokens point into */
} pattern;

static const char *named(const char *f, const char *const (*names)[2], size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (c_ieq(f, names[i][0]))
            return names[i][1];
    return NULL;
}

static const char *named_date_format(const char *f)
{
    static const char *const names[][2] = {
        {"general date", "c"},        {"long date", "dddddd"},   {"medium date", "yy-mmm-dd"},
        {"short date", "yyyy-mm-dd"}, {"long time", "hh:nn:ss"}, {"medium time", "hh:nn AM/PM"},
        {"short time", "hh:nn"},
    };
    return named(f, names, sizeof names / sizeof names[0]);
}

static const char *named_number_format(const char *f)
{
    static const char *const names[][2] = {
        {"general number", ""}, {"currency", "¥#,##0.00;¥-#,##0.00"},
        {"fixed", "0.00"},      {"standard", "#,##0.00"},
        {"percent", "0.00%"},   {"scientific", "0.00E+00"},
    };
    return named(f, names, sizeof names / sizeof names[0]);
}

/* The words of zero and of any other number. */
static int named_words(const char *f, pattern *p)
{
    static const char *const names[][3] = {
        {"yes/no", "No", "Yes"}, {"true/false", "False", "True"}, {"on/off", "Off", "On"}};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        if (c_ieq(f, names[i][0])) {
            p->zero = names[i][1];
            p->nonzero = names[i][2];
            return 1;
        }
    }
    return 0;
}

/* Reads the sections of the number pattern f; 0 when it is refused. The
   section for NULL holds literals alone. */
static int read_number_pattern(const char *f, pattern *p)
{
    const char *start[4], *stop[4];
    p->sections = split_sections(f, start, stop);
    if (p->sections == 0 || start[0] == stop[0])
        return 0;
    for (int i = 0; i < p->sections; ++i) {
        p->none[i] = start[i] == stop[i];
        if (p->none[i])
            continue;
        if (!read_number_section(start[i], stop[i], &p->sec[i]))
            return 0;
        if (i == 3 && p->sec[i].placeholders)
            return 0;
    }
    return 1;
}

/* The pattern f read; NULL when there is no memory. */
static pattern *read_pattern(const char *f)
{
    const size_t len = strlen(f);
    pattern *p = sqlite3_malloc64(sizeof *p + len + 1);
    if (!p)
        return NULL;
    memcpy(p->text, f, len + 1);
    p->error = kInvalid;
    if (char_count(f) > MAX_PATTERN) {
        p->kind = PAT_REFUSED;
        p->error = "Format: pattern longer than 255 characters";
        return p;
    }
    const char *name = named_number_format(p->text);
    if (name && !*name) {
        p->kind = PAT_CSTR;
    } else if (name) {
        p->kind = PAT_NUMBER;
        read_number_pattern(name, p);
    } else if (named_words(p->text, p)) {
        p->kind = PAT_WORDS;
    } else if ((name = named_date_format(p->text)) != NULL) {
        p->kind = PAT_DATE;
        read_date_pattern(name, &p->date);
    } else if (is_number_pattern(p->text)) {
        p->kind = read_number_pattern(p->text, p) ? PAT_NUMBER : PAT_REFUSED;
    } else {
        p->kind = read_date_pattern(p->text, &p->date) ? PAT_DATE : PAT_REFUSED;
    }
    return p;
}

/* ---- Format ------------------------------------------------------------- */

/* The value as a number for a number pattern: a date counts as its serial
 * number. 0 when it is none, or beyond the doubles. */
static int number_of(sqlite3_value *v, jdec *x)
{
    const num_read r = value_decimal(v, x);
    if (r == NUM_OK)
        return 1;
    jdt t;
    if (r == NUM_NONE && sqlite3_value_type(v) == SQLITE_TEXT && value_date(v, &t)) {
        jdec_as_shown(jdt_serial(&t), x);
        return 1;
    }
    return 0;
}

/* x (NULL for an SQL NULL) through the number pattern p: the section of its
 * sign, or of zero, or of NULL; a section left empty is the first one. 0 when
 * the pattern has nothing for NULL. */
static int format_sections(sbuf *b, const jdec *x, const pattern *p)
{
    int chosen = 0;
    if (!x) {
        if (p->sections < 4)
            return 0;
        chosen = 3;
    } else if (x->neg && p->sections >= 2) {
        chosen = 1;
    } else if (x->len == 0 && p->sections >= 3) {
        chosen = 2;
    }
    if (p->none[chosen])
        chosen = 0;
    jdec magnitude = {0};
    if (x)
        magnitude = *x;
    magnitude.neg = 0;
    format_number(b, magnitude, &p->sec[chosen], chosen == 0 && x && x->neg);
    return 1;
}

/* A number that a pattern of date codes is given, beyond the dates: the
 * engine's overflow, as CDate's. (Text that is no date is shown as it is.) */
static int number_beyond_the_dates(sqlite3_value *v, const pattern *p)
{
    jdt t;
    const int type = sqlite3_value_type(v);
    return p->kind == PAT_DATE && p->date.codes && (type == SQLITE_INTEGER || type == SQLITE_FLOAT) &&
           !value_date(v, &t);
}

/* Formats v by the pattern p into b: 1 when it did, 0 when v is answered as
 * CStr writes it (NULL for NULL). */
static int format_value(sqlite3_value *v, const pattern *p, sbuf *b)
{
    jdec x;
    jdt t;
    const int isNull = sqlite3_value_type(v) == SQLITE_NULL;
    switch (p->kind) {
    case PAT_WORDS:
        if (isNull || !number_of(v, &x))
            return 0;
        sb_str(b, x.len ? p->nonzero : p->zero);
        return 1;
    case PAT_NUMBER:
        if (isNull)
            return format_sections(b, NULL, p);
        return number_of(v, &x) && format_sections(b, &x, p);
    case PAT_DATE:
        if (isNull)
            return 0;
        if (value_date(v, &t)) {
            format_date(b, &t, &p->date);
            return 1;
        }
        /* Literals alone show the same for any number. */
        if (!p->date.codes && number_of(v, &x)) {
            format_date(b, NULL, &p->date);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

void fn_format(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    sqlite3_value *v = argv[0];
    const char *f = argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL
                        ? (const char *)sqlite3_value_text(argv[1])
                        : "";
    if (!f) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    if (!*f) {
        if (sqlite3_value_type(v) == SQLITE_FLOAT && !isfinite(sqlite3_value_double(v)))
            sqlite3_result_error(ctx, "Format: overflow", -1);
        else
            fn_cstr(ctx, 1, argv);
        return;
    }
    pattern *p = sqlite3_get_auxdata(ctx, 1);
    const int kept = p && strcmp(p->text, f) == 0;
    if (!kept) {
        p = read_pattern(f);
        if (!p) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    char local[128];
    sbuf b = {local, 0, sizeof local, 0, 0};
    local[0] = '\0';
    int done = 0;
    if (p->kind == PAT_REFUSED)
        sqlite3_result_error(ctx, p->error, -1);
    else if ((sqlite3_value_type(v) == SQLITE_FLOAT && !isfinite(sqlite3_value_double(v))) ||
             number_beyond_the_dates(v, p))
        sqlite3_result_error(ctx, "Format: overflow", -1);
    else if ((done = format_value(v, p, &b)) == 0)
        fn_cstr(ctx, 1, argv); /* NULL for NULL */
    if (done && !b.failed) {
        sqlite3_result_text(ctx, b.buf, (int)b.len, b.heap ? sqlite3_free : SQLITE_TRANSIENT);
    } else {
        if (b.failed)
            sqlite3_result_error_nomem(ctx);
        if (b.heap)
            sqlite3_free(b.buf);
    }
    /* Last: SQLite may let the pattern go at once. */
    if (!kept)
        sqlite3_set_auxdata(ctx, 1, p, sqlite3_free);
}
