/*
 * Checks a string service through its return values and the arguments it rewrites. Many tests hold
 * a table of inputs with expected results, loop over its rows, and use SCOPED_TRACE to name the
 * row that fails. All calls go through one shared constant object, and arguments that a method
 * rewrites are copied or set up again for each row. Null and empty text are separate inputs
 * throughout, often with different results. Where a method has shorter overloads, the row also
 * says which one to call, sometimes by an empty optional and sometimes by a separate switch.
 */
#include <gtest/gtest.h>

#include "export/format/n_dwr_string.h"

using Text = n_dwr_string::Text;
using Flag = n_dwr_string::Flag;

namespace
{

// An optional without a value does not equal one holding an empty string, so comparing against
// this tells a null result from q("").
const Text kNull = std::nullopt;

// Decodes the bytes as UTF-8, so the Chinese and accented literals need a build whose narrow
// string literals are UTF-8.
QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The angle brackets make blanks visible in failure messages: empty text prints as <>, a single
// space as < >, and a missing value as null.
std::string show(const Text &t)
{
    return t ? '<' + t->toStdString() + '>' : std::string("null");
}

// Makes text from UTF-16 code units, for control characters and values that are hard to read in a
// literal: {8, 9} gives a backspace and a tab. Each number is narrowed to char16_t, so one above
// 65535 would lose its upper bits.
QString codes(std::initializer_list<int> cs)
{
    QString s;
    for (int c : cs)
        s += QChar(char16_t(c));
    return s;
}

// Only const member functions can be called on this object, which matches the const in the member
// pointer type that CharacterTests uses.
const n_dwr_string str;

} // namespace

// The source goes both in and out: the first piece is returned and the remainder replaces the
// source. Without a match the whole text is the token and the rest becomes empty, so "abc" leaves
// "". A null separator returns null and leaves "a,b" as it was.
TEST(StringService, GetTokenTakesTheFirstPiece)
{
    const struct {
        Text source, separator, token, rest;
    } cases[] = {
        {q("a,b,c"), q(","), q("a"), q("b,c")}, {q("abc"), q(","), q("abc"), q("")},
        {q(",a"), q(","), q(""), q("a")},       {q("a::b"), q("::"), q("a"), q("b")},
        {q(""), q(","), q(""), q("")},          {q("a,b"), kNull, kNull, q("a,b")},
        {kNull, q(","), kNull, kNull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(show(c.source) + " " + show(c.separator));
        // The row is const and the call rewrites its argument, so every row works on its own copy.
        Text source = c.source;
        EXPECT_EQ(str.of_gettoken(source, c.separator), c.token);
        EXPECT_EQ(source, c.rest);
    }
}

// A separator at the end adds no empty piece, though one at the start or in the middle does:
// "a\tb\t" gives two pieces, "\ta" gives an empty one and then a. Matching respects case, so "aXb"
// is not cut at "x". The returned number must equal the size of the list.
TEST(StringService, StringToArrayEmptiesTheListAndCutsExactly)
{
    const struct {
        Text source, separator;
        QStringList pieces;
    } cases[] = {
        {q("a\tb\t\tc"), q("\t"), {q("a"), q("b"), q(""), q("c")}},
        {q("a\tb\t"), q("\t"), {q("a"), q("b")}},
        {q("\ta"), q("\t"), {q(""), q("a")}},
        {q("aXb"), q("x"), {q("aXb")}},
        {q(""), q("\t"), {}},
        {kNull, q("\t"), {}},
        {q("a\tb"), kNull, {}}, // a null separator cuts nothing and ends
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(show(c.source));
        // Five old entries outnumber the pieces of the longest row, four, so an entry left behind
        // would show in the comparison, even where nothing is cut.
        QStringList out{q("old1"), q("old2"), q("old3"), q("old4"), q("old5")};
        EXPECT_EQ(str.of_stringtoarray(c.source, c.separator, out), c.pieces.size());
        EXPECT_EQ(out, c.pieces);
    }
}

// Unlike of_stringtoarray, this overwrites only as many leading elements as there are pieces:
// "a;b;" writes two and leaves 3, 4 and 5. It also ignores case, cutting "aXb" at "x". Blanks
// around pieces stay, yet a source of blanks alone counts as zero pieces. A null source or
// delimiter gives a null count and changes nothing.
TEST(StringService, ParseToArrayKeepsElementsItDoesNotWrite)
{
    // Serves both as the starting list of every row and as the expected list where nothing may be
    // written.
    const QStringList old{q("1"), q("2"), q("3"), q("4"), q("5")};
    const struct {
        Text source, delimiter;
        std::optional<int32_t> count;
        QStringList array;
    } cases[] = {
        {q("a;b;;c"), q(";"), 4, {q("a"), q("b"), q(""), q("c"), q("5")}},
        {q("a;b;"), q(";"), 2, {q("a"), q("b"), q("3"), q("4"), q("5")}},
        {q(";a"), q(";"), 2, {q(""), q("a"), q("3"), q("4"), q("5")}},
        {q("abc"), q(";"), 1, {q("abc"), q("2"), q("3"), q("4"), q("5")}},
        {q(" a ; b "), q(";"), 2, {q(" a "), q(" b "), q("3"), q("4"), q("5")}},
        {q("aXb"), q("x"), 2, {q("a"), q("b"), q("3"), q("4"), q("5")}},
        {q("   "), q(";"), 0, old},
        {q(""), q(";"), 0, old},
        {kNull, q(";"), std::nullopt, old},
        {q("a;b"), kNull, std::nullopt, old},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(show(c.source));
        QStringList array = old;
        EXPECT_EQ(str.of_parsetoarray(c.source, c.delimiter, array), c.count);
        EXPECT_EQ(array, c.array);
    }
    // A short list grows to the pieces.
    QStringList grown;
    EXPECT_EQ(str.of_parsetoarray(q("x;y"), q(";"), grown), 2);
    // The parentheses of QStringList(...) keep the comma inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(grown, QStringList({q("x"), q("y")}));
}

// An empty element is skipped together with its delimiter, so a, "", b, QString(), c joins to
// "a;b;c"; a single space counts as content. A list holding only empty elements still succeeds
// with 1 and empty text, while a list with no elements, or a null delimiter, answers -1 and leaves
// the output alone.
TEST(StringService, ArrayToStringJoinsTheNonEmptyElements)
{
    const struct {
        QStringList source;
        Text delimiter;
        int32_t result;
        QString joined;
    } cases[] = {
        {{q("a"), q(""), q("b"), QString(), q("c")}, q(";"), 1, q("a;b;c")},
        {{q(""), q("")}, q(";"), 1, q("")},
        {{q("a"), q("b"), q("c")}, q(""), 1, q("abc")},
        {{q(" "), q("b")}, q(","), 1, q(" ,b")},
        {{}, q(";"), -1, q("kept")},
        {{q("a")}, kNull, -1, q("kept")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.joined.toStdString());
        // A preset text shows whether the output was touched: rows that answer -1 must still find
        // "kept", and the row of empty elements must replace it with "".
        QString joined = q("kept");
        EXPECT_EQ(str.of_arraytostring(c.source, c.delimiter, joined), c.result);
        EXPECT_EQ(joined, c.joined);
    }
    // Cutting and joining again loses the empty pieces.
    QStringList pieces;
    // The cut yields a, an empty piece and b, with nothing for the closing delimiter.
    str.of_parsetoarray(q("a;;b;"), q(";"), pieces);
    QString joined;
    str.of_arraytostring(pieces, q(";"), joined);
    EXPECT_EQ(joined, q("a;b"));
}

// The search resumes behind what was inserted. That is why "a" to "aa" ends, turning three letters
// into six, and why removing "ab" from "aabb" leaves the "ab" that closes up around the gap. The
// three-argument form ignores case. An empty search text changes nothing, while a null among the
// three texts makes the result null.
TEST(StringService, GlobalReplaceGoesOnAfterTheInsertedText)
{
    const struct {
        Text source, old, replacement;
        Flag ignoreCase; // null: the three-argument form
        Text result;
    } cases[] = {
        {q("a-b-c"), q("-"), q("+"), std::nullopt, q("a+b+c")},
        {q("aXa"), q("x"), q("y"), std::nullopt, q("aya")},
        {q("aXa"), q("x"), q("y"), false, q("aXa")},
        {q("ABC"), q("b"), q("x"), true, q("AxC")},
        {q("aaa"), q("a"), q("aa"), std::nullopt, q("aaaaaa")},
        {q("aabb"), q("ab"), q(""), std::nullopt, q("ab")},
        {q("tt:TT"), q("tt"), q("AM/PM"), std::nullopt, q("AM/PM:AM/PM")},
        {q("abc"), q(""), q("x"), std::nullopt, q("abc")},
        {kNull, q("a"), q("b"), std::nullopt, kNull},
        {q("a"), kNull, q("b"), std::nullopt, kNull},
        {q("a"), q("a"), kNull, std::nullopt, kNull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(show(c.source) + show(c.old) + show(c.replacement));
        // The condition asks whether the flag holds a value, not whether it is true, so a row with
        // false still reaches the four-argument form.
        const Text r = c.ignoreCase ? str.of_globalreplace(c.source, c.old, c.replacement, c.ignoreCase)
                                    : str.of_globalreplace(c.source, c.old, c.replacement);
        EXPECT_EQ(r, c.result) << show(r);
    }
    // A null flag passed explicitly cannot be a table row, because there null selects the
    // three-argument form.
    EXPECT_EQ(str.of_globalreplace(q("a"), q("a"), q("b"), Flag()), kNull);
}

TEST(StringService, CountAndLastPosition)
{
    // Matches do not overlap: "aaaa" counts two of "aa", at the first and third letters, not
    // three.
    EXPECT_EQ(str.of_countoccurrences(q("aaaa"), q("aa")), 2);
    // Without a flag the count ignores case; with false, as in the next check, nothing matches.
    // of_lastpos differs, since its "BC" row finds nothing in "abcabc".
    EXPECT_EQ(str.of_countoccurrences(q("Abcabc"), q("ABC")), 2);
    EXPECT_EQ(str.of_countoccurrences(q("Abcabc"), q("ABC"), false), 0);
    EXPECT_EQ(str.of_countoccurrences(q(""), q("a")), 0);
    EXPECT_EQ(str.of_countoccurrences(kNull, q("a")), std::nullopt);
    EXPECT_EQ(str.of_countoccurrences(q("a"), q("a"), Flag()), std::nullopt);

    // Positions count from 1 and 0 means not found; in "abcabc" the target "bc" begins at 2 and 5.
    // The start limits where a match may begin, not where it ends: 5 still finds 5, and 4 falls
    // back to 2. A start of 0 or one past the end searches the whole text, but -1 finds nothing.
    const struct {
        Text source, target;
        std::optional<int32_t> start; // null: the two-argument form
        std::optional<int32_t> result;
    } cases[] = {
        {q("abcabc"), q("bc"), std::nullopt, 5},
        {q("abcabc"), q("bc"), 4, 2},
        {q("abcabc"), q("bc"), 5, 5},
        {q("abcabc"), q("bc"), 0, 5},
        {q("abcabc"), q("bc"), 10, 5},
        {q("abcabc"), q("bc"), -1, 0},
        {q("abc"), q("bc"), 2, 2},
        {q("abcabc"), q("BC"), std::nullopt, 0},
        {q(""), q("a"), std::nullopt, 0},
        {kNull, q("a"), std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(show(c.source) + show(c.target) + (c.start ? std::to_string(*c.start) : "-"));
        // A start of 0 is still a value, so it goes to the three-argument form; only an empty
        // optional selects the shorter one.
        EXPECT_EQ(c.start ? str.of_lastpos(c.source, c.target, c.start) : str.of_lastpos(c.source, c.target),
                  c.result);
    }
}

// A quote inside the text is neither doubled nor escaped, so a"b simply gains one quote at each
// end. Empty text becomes a pair of quotes, and null stays null.
TEST(StringService, QuoteDoublesNothing)
{
    EXPECT_EQ(str.of_quote(q("abc")), q("\"abc\""));
    EXPECT_EQ(str.of_quote(q("")), q("\"\""));
    EXPECT_EQ(str.of_quote(q("a\"b")), q("\"a\"b\""));
    EXPECT_EQ(str.of_quote(kNull), kNull);
}

// Empty text passes of_isupper and of_islower but fails of_isalpha and of_isspace, so emptiness
// has no common answer. Text without cased letters, such as the Chinese character, likewise passes
// both case tests. The null rows expect null rather than false.
TEST(StringService, CharacterTests)
{
    using Test = Flag (n_dwr_string::*)(const Text &) const;
    // The printable, alpha and alphanum rows expect false for this character, so replacing those
    // checks with Unicode-aware ones such as QChar::isLetter would break them.
    const QString chinese = q("中");
    const struct {
        const char *name;
        Test test;
        Text source;
        Flag expected;
    } cases[] = {
        {"isnum 123", &n_dwr_string::of_isnum, q("123"), true},
        {"isnum 1.5", &n_dwr_string::of_isnum, q("1.5"), false},
        {"isnum -1", &n_dwr_string::of_isnum, q("-1"), false},
        {"comparison <>", &n_dwr_string::of_iscomparisonoperator, q("<>"), true},
        {"comparison =<", &n_dwr_string::of_iscomparisonoperator, q("=<"), true},
        {"comparison !=", &n_dwr_string::of_iscomparisonoperator, q("!="), false},
        {"arithmetic (+)", &n_dwr_string::of_isarithmeticoperator, q("(+)"), true},
        {"arithmetic %", &n_dwr_string::of_isarithmeticoperator, q("%"), false},
        {"punctuation ...", &n_dwr_string::of_ispunctuation, q("..."), true},
        {"punctuation -", &n_dwr_string::of_ispunctuation, q("-"), false},
        {"punctuation (", &n_dwr_string::of_ispunctuation, q("("), false},
        {"format -_~", &n_dwr_string::of_isformat, q("-_~"), true},
        {"format space", &n_dwr_string::of_isformat, q(" "), false},
        {"whitespace bs tab", &n_dwr_string::of_iswhitespace, codes({8, 9}), true},
        {"whitespace 14", &n_dwr_string::of_iswhitespace, codes({14}), false},
        {"isspace tab", &n_dwr_string::of_isspace, q("\t"), false},
        {"isspace 3 spaces", &n_dwr_string::of_isspace, q("   "), true},
        {"printable text", &n_dwr_string::of_isprintable, q("ab 12"), true},
        {"printable lf", &n_dwr_string::of_isprintable, q("a\nb"), false},
        {"printable chinese", &n_dwr_string::of_isprintable, chinese, false},
        {"printable 127", &n_dwr_string::of_isprintable, codes({127}), false},
        {"alpha chinese", &n_dwr_string::of_isalpha, chinese, false},
        {"alphanum chinese", &n_dwr_string::of_isalphanum, chinese, false},
        {"alphanum a1", &n_dwr_string::of_isalphanum, q("a1Z"), true},
        {"lower chinese", &n_dwr_string::of_islower, chinese, true},
        {"upper chinese", &n_dwr_string::of_isupper, chinese, true},
        {"lower abc1", &n_dwr_string::of_islower, q("abc1"), true},
        {"lower aBc", &n_dwr_string::of_islower, q("aBc"), false},
        {"upper ABC", &n_dwr_string::of_isupper, q("ABC"), true},
        {"upper empty", &n_dwr_string::of_isupper, q(""), true},
        {"lower empty", &n_dwr_string::of_islower, q(""), true},
        {"alpha empty", &n_dwr_string::of_isalpha, q(""), false},
        {"isspace empty", &n_dwr_string::of_isspace, q(""), false},
        {"alpha null", &n_dwr_string::of_isalpha, kNull, std::nullopt},
        {"lower null", &n_dwr_string::of_islower, kNull, std::nullopt},
        {"isspace null", &n_dwr_string::of_isspace, kNull, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The parentheses around str.*c.test are required, because a function call binds more
        // tightly than the .* operator.
        EXPECT_EQ((str.*c.test)(c.source), c.expected);
    }
    // Null counts as empty here, whereas of_isalpha, of_islower and of_isspace pass null through.
    // A single space is not empty.
    EXPECT_TRUE(str.of_isempty(kNull));
    EXPECT_TRUE(str.of_isempty(q("")));
    EXPECT_FALSE(str.of_isempty(q(" ")));
}

TEST(StringService, RemoversKeepTheOrder)
{
    // Both the tab and the Chinese character count as nonprintable and go; of_removewhitespace
    // below keeps such characters and takes out only the space.
    EXPECT_EQ(str.of_removenonprint(q("a\tb中c")), q("abc"));
    EXPECT_EQ(str.of_removewhitespace(q("a b\r\nc")), q("abc"));
    EXPECT_EQ(str.of_removewhitespace(q("中 文")), q("中文"));
    // U+1F600 needs two UTF-16 units in a QString. Removing nonprintables must drop both halves,
    // and removing whitespace must keep both.
    const QString outside = QString::fromUcs4(U"x\U0001F600y");
    EXPECT_EQ(str.of_removenonprint(outside), q("xy"));
    EXPECT_EQ(str.of_removewhitespace(outside), outside);
    EXPECT_EQ(str.of_removenonprint(q("")), q(""));
    EXPECT_EQ(str.of_removenonprint(kNull), kNull);
    EXPECT_EQ(str.of_removewhitespace(kNull), kNull);
}

// With one argument only spaces are trimmed, so a tab stops the cut. With both flags true, spaces
// and nonprintables go in any mixture. With spaces false and nonprint true the cut ends at the
// first space: "\t\n abc" keeps " abc", and " \tabc" is unchanged. Chinese characters count as
// nonprintable here too.
TEST(StringService, TrimsBySideAndMode)
{
    // The number of arguments to pass. It cannot be read off the flags, since a null flag is
    // itself a tested argument that must make the result null; {} otherwise fills cells the chosen
    // form does not use.
    enum Form { One, Two, Three };
    enum Op { Left, Right, Both };
    const struct {
        Op op;
        Form form;
        Text source;
        Flag spaces, nonprint;
        Text result;
    } cases[] = {
        {Left, One, q("   \tabc"), {}, {}, q("\tabc")},
        {Left, Three, q("   \tabc"), true, true, q("abc")},
        {Left, Three, q(" \tabc"), false, true, q(" \tabc")},
        {Left, Three, q("\t\n abc"), false, true, q(" abc")},
        {Left, Three, q("中文x中"), false, true, q("x中")},
        {Left, Three, q("中文"), true, true, q("")},
        {Left, Three, q(""), true, true, q("")},
        {Left, Three, q("  a"), false, false, q("  a")},
        {Left, Two, q("  a"), false, {}, q("  a")},
        {Both, Three, q("\n abc \t"), true, true, q("abc")},
        {Both, One, q("  a b  "), {}, {}, q("a b")},
        {Both, Three, q("\ta\n"), false, true, q("a")},
        {Right, Three, q("abc \r\n"), true, true, q("abc")},
        {Right, One, q("abc \r\n"), {}, {}, q("abc \r\n")},
        {Right, One, q("abc  "), {}, {}, q("abc")},
        {Left, One, kNull, {}, {}, kNull},
        {Right, Two, q("a"), Flag(), {}, kNull},
        {Both, Three, q("a"), true, Flag(), kNull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(show(c.source) + " op " + std::to_string(c.op) + " form " + std::to_string(c.form));
        Text r;
        switch (c.form) {
        case One:
            r = c.op == Left    ? str.of_lefttrim(c.source)
                : c.op == Right ? str.of_righttrim(c.source)
                                : str.of_trim(c.source);
            break;
        case Two:
            r = c.op == Left    ? str.of_lefttrim(c.source, c.spaces)
                : c.op == Right ? str.of_righttrim(c.source, c.spaces)
                                : str.of_trim(c.source, c.spaces);
            break;
        case Three:
            r = c.op == Left    ? str.of_lefttrim(c.source, c.spaces, c.nonprint)
                : c.op == Right ? str.of_righttrim(c.source, c.spaces, c.nonprint)
                                : str.of_trim(c.source, c.spaces, c.nonprint);
            break;
        }
        EXPECT_EQ(r, c.result) << show(r);
    }
}

// A length at or below the text's own, even a negative one, returns the text whole. Padding to 7
// with "ab" needs four places: the left side takes "abab" from the symbol's start, while the right
// side begins at its second character and takes "baba". In the same way "12345" gives "12x" on the
// left and "x23" on the right.
TEST(StringService, PadsNeverCut)
{
    const struct {
        bool left;
        Text source;
        std::optional<int32_t> length;
        Text symbol; // null with `twoArgs`: the two-argument form
        // Kept apart from the symbol because a null symbol is also tested as a real argument,
        // which returns the source unchanged. A null length differs by form: null from two
        // arguments, the unchanged source from three.
        bool twoArgs;
        Text result;
    } cases[] = {
        {true, q("abc"), 2, {}, true, q("abc")},
        {true, q("abc"), 0, {}, true, q("abc")},
        {true, q("abc"), -5, {}, true, q("abc")},
        {true, q("abc"), 5, {}, true, q("  abc")},
        {false, q("abc"), 5, {}, true, q("abc  ")},
        {true, q("abc"), 6, q("0"), false, q("000abc")},
        {false, q("abc"), 6, q("0"), false, q("abc000")},
        {true, q("xyz"), 7, q("ab"), false, q("ababxyz")},
        {false, q("xyz"), 7, q("ab"), false, q("xyzbaba")},
        {true, q("x"), 3, q("12345"), false, q("12x")},
        {false, q("x"), 3, q("12345"), false, q("x23")},
        {true, q(""), 4, q("*"), false, q("****")},
        {false, q(""), 4, q("*"), false, q("****")},
        {true, kNull, 4, {}, true, kNull},
        {true, q("a"), std::nullopt, {}, true, kNull},
        {true, q("a"), std::nullopt, q("*"), false, q("a")},
        {false, q("a"), 4, kNull, false, q("a")},
        {false, kNull, 4, q("*"), false, kNull},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(show(c.source) + (c.left ? " left " : " right ") + show(c.symbol));
        const Text r =
            c.twoArgs ? (c.left ? str.of_padleft(c.source, c.length) : str.of_padright(c.source, c.length))
                      : (c.left ? str.of_padleft(c.source, c.length, c.symbol)
                                : str.of_padright(c.source, c.length, c.symbol));
        EXPECT_EQ(r, c.result) << show(r);
    }
}

// The symbol must repeat as often as the length asks, with no upper limit near a million. The rows
// cover both sides, with the default space and with a given symbol.
TEST(StringService, PadsReachLengthsPastAMillionCharacters)
{
    const int32_t n = 2000000;
    const struct {
        bool left;
        Text symbol; // null: the two-argument form
        QChar pad;
    } cases[] = {{true, {}, u' '}, {false, {}, u' '}, {true, q("0"), u'0'}, {false, q("0"), u'0'}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.left ? "left " : "right ") + show(c.symbol));
        const Text r = c.symbol ? (c.left ? str.of_padleft(q("abc"), n, c.symbol)
                                          : str.of_padright(q("abc"), n, c.symbol))
                                : (c.left ? str.of_padleft(q("abc"), n) : str.of_padright(q("abc"), n));
        // These two checks use ASSERT because the lines after them dereference the result and
        // slice it by n; going on after a failure would read a missing value or compare
        // meaningless parts.
        ASSERT_TRUE(r.has_value());
        ASSERT_EQ(r->size(), n);
        EXPECT_EQ(c.left ? r->right(3) : r->left(3), "abc");
        const QString pad = c.left ? r->left(n - 3) : r->mid(3);
        // Counting finds a wrong character anywhere in the padding: all 1999997 places must hold
        // the pad.
        EXPECT_EQ(pad.count(c.pad), n - 3);
    }
}

// Each line loses its trailing spaces, then empty lines are dropped at the end only, so those at
// the start or in the middle stay. Only \r\n separates lines; a lone \n is ordinary text. Tabs are
// not spaces, so a last line of two tabs survives. Null gives empty text instead of null.
TEST(StringService, LineCleanUpDropsOnlyTheEmptyLinesAtTheEnd)
{
    const struct {
        Text source;
        QString result;
    } cases[] = {
        {q("a  \r\n  \r\nb \r\n \r\n"), q("a\r\n\r\nb")},
        {q("\r\na"), q("\r\na")},
        {q("\r\n  \r\n \r\n"), q("")},
        {q(""), q("")},
        {kNull, q("")},
        {q("  a  "), q("  a")},
        {q("a\r\n\t\t\r\n  "), q("a\r\n\t\t")},
        {q("a\nb  \r\n"), q("a\nb")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(show(c.source));
        // Both method names must give the same result for every row, so a change to one has to be
        // carried over to the other.
        EXPECT_EQ(str.of_remove_last_spaces_and_empty_rows(c.source), c.result);
        EXPECT_EQ(str.of_remove_last_spaces_empty_rows(c.source), c.result);
    }
}

TEST(StringService, KeywordLists)
{
    // A keyword matches in any case when an equals sign follows it, blanks allowed between, so
    // "widthx" is passed over. What stands before it does not matter: "bandwidth=9" answers
    // "width" with 9, and "name=width=3" answers 3 before the later 7 is reached. A keyword that
    // is absent or empty gives empty text, while a null list or separator gives null.
    const struct {
        Text list, keyword, separator, value;
    } reads[] = {
        {q("Width=10;Height = 20 "), q("HEIGHT"), q(";"), q("20")},
        {q("widthx=1;width=2"), q("width"), q(";"), q("2")},
        {q("bandwidth=9"), q("width"), q(";"), q("9")},
        {q("name=width=3;width=7"), q("width"), q(";"), q("3")},
        {q("a=;b=1"), q("a"), q(";"), q("")},
        {q("a=;b=1"), q("c"), q(";"), q("")},
        {q("a=1;;b=2"), q("a"), q(";;"), q("1")},
        {q("a=1;;b=2"), q("b"), q(";;"), q("2")},
        {q("a=1"), q(""), q(";"), q("")},
        {kNull, q("a"), q(";"), kNull},
        {q("a=1"), q("a"), kNull, kNull},
    };
    for (const auto &c : reads) {
        SCOPED_TRACE(show(c.list) + show(c.keyword));
        EXPECT_EQ(str.of_getkeyvalue(c.list, c.keyword, c.separator), c.value);
    }

    // The list is changed in place, at every match: "a=1;A=2" becomes 9 twice. Everything from the
    // equals sign to the next separator is replaced, so "Width = 10 ;" turns into "Width =5;",
    // keeping only the blank before the sign. An inserted value that contains the keyword is not
    // searched again. The answer is 1 for a change, -1 for no match and null for a null value; the
    // last two leave the list as it was.
    const struct {
        Text list, keyword, value, separator;
        std::optional<int16_t> answer;
        Text after;
    } writes[] = {
        {q("Width = 10 ; H=2"), q("width"), q("5"), q(";"), 1, q("Width =5; H=2")},
        {q("a=1;A=2"), q("a"), q("9"), q(";"), 1, q("a=9;A=9")},
        {q("a=1;;b=2"), q("a"), q("9"), q(";;"), 1, q("a=9;;b=2")},
        {q("x=1"), q("y"), q("9"), q(";"), -1, q("x=1")},
        {q("a=1;b=2"), q("a"), q("a=3"), q(";"), 1, q("a=a=3;b=2")}, // ends
        {q("a=1"), q(""), q("2"), q(";"), -1, q("a=1")},
        {q("a=1"), q("a"), kNull, q(";"), std::nullopt, q("a=1")},
    };
    for (const auto &c : writes) {
        SCOPED_TRACE(show(c.list) + show(c.keyword) + show(c.value));
        Text list = c.list;
        EXPECT_EQ(str.of_setkeyvalue(list, c.keyword, c.value, c.separator), c.answer);
        EXPECT_EQ(list, c.after) << show(list);
    }
}

TEST(StringService, CodePagesMoveOnlyTheCyrillicLetters)
{
    // Codes 128 to 175 move up by 64 and 224 to 239 by 16, so 128 becomes 192 and 239 becomes 255.
    // The neighbours 127, 176, 223 and 240 stay, which pins the edges of both ranges.
    EXPECT_EQ(str.of_dos2win(codes({127, 128, 175, 176, 223, 224, 239, 240})),
              codes({127, 192, 239, 176, 223, 240, 255, 240}));
    // The reverse takes 64 from 192 to 239 and 16 from 240 to 255; 191 and 256 lie just outside
    // and stay.
    EXPECT_EQ(str.of_win2dos(codes({191, 192, 239, 240, 255, 256})), codes({191, 128, 175, 224, 239, 256}));
    // The two undo each other on the 64 letters.
    for (int c = 128; c <= 239; ++c) {
        // Codes 176 to 223 are left out because the first conversion keeps them while the second
        // moves part of them: 223 stays 223 and then becomes 159.
        if (c > 175 && c < 224)
            continue;
        const QString one = codes({c});
        EXPECT_EQ(str.of_win2dos(str.of_dos2win(one)), one) << c << " round trip";
    }
    EXPECT_EQ(str.of_dos2win(q("plain ASCII")), q("plain ASCII"));
}

TEST(StringService, TextPreparedForExpressionsAndTextProperties)
{
    // A tilde becomes four and a double quote gains one, making five tildes before the quote. The
    // tilde added for a quote must not be multiplied in turn, so the order of replacements
    // matters.
    EXPECT_EQ(str.of_text_for_expression(q("~\"")), q("~~~~~\""));
    EXPECT_EQ(str.of_text_for_expression(q("it's")), q("it~~'s"));
    EXPECT_EQ(str.of_text_for_expression(kNull), q(""));
    // This form uses one level of escaping: a tilde or ampersand is doubled and a quote gains a
    // single tilde. Null stays null, whereas of_text_for_expression turns it into empty text.
    EXPECT_EQ(str.of_text_for_text(q("Bread & Butter's")), q("Bread && Butter~'s"));
    EXPECT_EQ(str.of_text_for_text(q("~")), q("~~"));
    EXPECT_EQ(str.of_text_for_text(q("say \"hi\"")), q("say ~\"hi~\""));
    EXPECT_EQ(str.of_text_for_text(kNull), kNull);
}

// A letter is capitalised when no plain letter precedes it, and lowered otherwise, so digits,
// hyphens and apostrophes all start a new word: "3d" becomes "3D". The accented é is left
// unchanged and also acts as such a break, which is why the c after it is raised.
TEST(StringService, WordCap)
{
    const struct {
        Text source, result;
    } cases[] = {
        {q("HELLO wORLD"), q("Hello World")},
        {q("x-ray 3d"), q("X-Ray 3D")},
        {q("rock'n'roll"), q("Rock'N'Roll")},
        {q("école"), q("éCole")},
        {q(""), q("")},
        {kNull, kNull},
    };
    for (const auto &c : cases)
        EXPECT_EQ(str.of_wordcap(c.source), c.result) << show(c.source);
}
