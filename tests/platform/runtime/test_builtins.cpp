/*
 * Holds the string, number and date functions of the 4GL run time to tables of inputs and answers.
 * The plain overloads take Qt types and give a neutral value for bad input, such as an empty text,
 * 0 or 1 January 1900; those in pb::nullable take Value and hand null through. findBuiltin finds a
 * function by name and calls it with an array of arguments. The test clock is shared, so the test
 * that sets it clears it again.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime/Builtins.h"
#include "platform/runtime/TestSeams.h"
#include "tests/support/WallClock.h"

using namespace pb;
using tallyra::test::readsOnTheClock;

TEST(Builtins, MidLeftRight)
{
    // Positions count from 1. A start of 0, a negative one or one past the end gives an empty
    // text, and a length past the end is cut: start 9 and length 10 of the nine-character text
    // give only "H".
    const struct {
        const char *s;
        qint64 start, len;
        const char *out;
    } mids[] = {
        {"BABE RUTH", 5, 5, " RUTH"}, {"BABE RUTH", 40, 5, ""},  {"BABE RUTH", 1, 0, ""},
        {"BABE RUTH", 0, 3, ""},      {"BABE RUTH", 9, 10, "H"}, {"", 1, 1, ""},
        {"销售单据", 2, 2, "售单"},   {"abc", -1, 2, ""},        {"abc", 2, -1, ""},
    };
    for (const auto &c : mids)
        EXPECT_EQ(Mid(QString::fromUtf8(c.s), c.start, c.len), QString::fromUtf8(c.out))
            << c.s << " " << c.start << " " << c.len;
    EXPECT_EQ(Mid(QStringLiteral("BABE RUTH"), 3), "BE RUTH");
    EXPECT_EQ(Left(QStringLiteral("abc"), 2), "ab");
    EXPECT_EQ(Left(QStringLiteral("abc"), 9), "abc");
    EXPECT_EQ(Left(QStringLiteral("abc"), -1), "");
    EXPECT_EQ(Right(QStringLiteral("abc"), 2), "bc");
    EXPECT_EQ(Right(QStringLiteral("abc"), 0), "");
    EXPECT_EQ(Right(QStringLiteral("abc"), 5), "abc");
}

TEST(Builtins, PosWithStart)
{
    // The answer is a position in the whole text, not one counted from the start: searching from
    // 3, the second comma of "a,b,c" is at 4. 0 means not found, also for an empty search text and
    // for a start of 0 or past the end. Case counts, so "b" is not in "ABC".
    const struct {
        const char *s, *find;
        qint64 start, out;
    } cases[] = {
        {"a,b,c", ",", 1, 2}, {"a,b,c", ",", 3, 4},  {"a,b,c", ",", 5, 0},
        {"a,b,c", ",", 0, 0}, {"a,b,c", ",", 99, 0}, {"a,b,c", "", 1, 0},
        {"", ",", 1, 0},      {"ABC", "b", 1, 0},    {"1=1;;2024", ";;", 1, 4},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Pos(QString::fromUtf8(c.s), QString::fromUtf8(c.find), c.start), c.out)
            << c.s << " / " << c.find << " from " << c.start;
    EXPECT_EQ(LastPos(QStringLiteral("a,b,c"), QStringLiteral(",")), 4);
    // The search runs backwards from position 3, so the comma at 4 is left out and the one at 2 is
    // found.
    EXPECT_EQ(LastPos(QStringLiteral("a,b,c"), QStringLiteral(","), 3), 2);
}

TEST(Builtins, TrimsOnlySpacesUnlessAsked)
{
    const QString s = QStringLiteral(" \t a b \n ");
    // Trimming stops at the first character that is not a space, so the tab and the line break
    // stay, and so do the spaces behind them.
    EXPECT_EQ(Trim(s), QStringLiteral("\t a b \n"));
    EXPECT_EQ(LeftTrim(s), QStringLiteral("\t a b \n "));
    EXPECT_EQ(RightTrim(s), QStringLiteral(" \t a b \n"));
    EXPECT_EQ(Trim(s, true), QStringLiteral("a b"));
    EXPECT_EQ(Trim(QStringLiteral("   ")), "");
    // A no-break space is not a plain space, so it stays.
    EXPECT_EQ(Trim(QString::fromUtf8("\u00a0x\u00a0")), QString::fromUtf8("\u00a0x\u00a0"));
}

TEST(Builtins, FillSpaceReplace)
{
    // The pattern repeats and is cut at the length, even in the middle of a repeat.
    EXPECT_EQ(Fill(QStringLiteral("ab"), 5), "ababa");
    EXPECT_EQ(Fill(QStringLiteral("abcdef"), 3), "abc");
    // An empty pattern could never reach the length, so the answer is empty.
    EXPECT_EQ(Fill(QStringLiteral(""), 3), "");
    EXPECT_EQ(Fill(QStringLiteral("x"), 0), "");
    EXPECT_EQ(Space(3), "   ");
    EXPECT_EQ(Space(-2), "");
    // A count of 0 inserts before the start, and a count past the end is cut: 9 from position 4 of
    // "ABCDE" replaces just "DE". Start 6, one past the end, appends, while start 0 leaves the
    // text as it is.
    const struct {
        const char *s;
        qint64 start, n;
        const char *with, *out;
    } cases[] = {
        {"ABCDE", 2, 2, "xy", "AxyDE"}, {"ABCDE", 2, 0, "xy", "AxyBCDE"}, {"ABCDE", 4, 9, "z", "ABCz"},
        {"ABCDE", 6, 1, "z", "ABCDEz"}, {"ABCDE", 0, 1, "z", "ABCDE"},    {"ABCDE", 1, 5, "", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Replace(QString::fromUtf8(c.s), c.start, c.n, QString::fromUtf8(c.with)),
                  QString::fromUtf8(c.out))
            << c.s << " " << c.start << " " << c.n;
    EXPECT_EQ(Asc(QStringLiteral("A")), 65);
    EXPECT_EQ(Asc(QString()), 0);
    // Asc gives the UTF-16 unit, not a byte of some encoding, so Char can turn it back into the
    // same character.
    EXPECT_EQ(Asc(QString::fromUtf8("帐")), 0x5E10);
    EXPECT_EQ(Char(0x5E10), QString::fromUtf8("帐"));
    // Code 0 gives an empty text, not a text that holds a zero character.
    EXPECT_EQ(Char(0), "");
    EXPECT_EQ(Len(QString::fromUtf8("帐本")), 2);
    EXPECT_EQ(Upper(QStringLiteral("aB")), "AB");
    EXPECT_EQ(Reverse(QStringLiteral("abc")), "cba");
}

TEST(Builtins, IsNumberFollowsTheFourGl)
{
    // Spaces may stand around the number but not inside it, so "- 1" fails. An exponent needs
    // digits before and after it, which "e3" and "1e" lack, while one side of the decimal point
    // may be empty, as in "5." and "+.5".
    const struct {
        const char *s;
        bool number;
    } cases[] = {
        {"12", true},     {" 12 ", true},   {"-12.5", true},  {"+.5", true},  {"5.", true},
        {"1e3", true},    {"1.5E-3", true}, {"", false},      {" ", false},   {".", false},
        {"1.2.3", false}, {"12a", false},   {"1,234", false}, {"--1", false}, {"e3", false},
        {"1e", false},    {"- 1", false},   {"0x10", false},  {"!", false},   {"?", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsNumber(QString::fromUtf8(c.s)), c.number) << '"' << c.s << '"';
}

TEST(Builtins, NumberConversions)
{
    // The fraction is dropped towards zero, for negative numbers too.
    EXPECT_EQ(Long(QStringLiteral("42.9")), 42);
    EXPECT_EQ(Long(QStringLiteral("-42.9")), -42);
    EXPECT_EQ(Long(QStringLiteral("abc")), 0);
    EXPECT_EQ(Long(QStringLiteral("!")), 0);
    // 9999999999 is above 2147483647, the highest 32-bit value. A text out of range gives 0, where
    // a number out of range wraps.
    EXPECT_EQ(Long(QStringLiteral("9999999999")), 0);
    EXPECT_EQ(Integer(QStringLiteral("700")), 700);
    EXPECT_EQ(Integer(QStringLiteral("-700")), -700);
    EXPECT_EQ(Integer(QStringLiteral("70000")), 0);
    // 70000 - 65536 = 4464.
    EXPECT_EQ(Integer(70000.0), 4464); // wraps like a 16-bit assignment
    EXPECT_EQ(Integer(-1.9), -1);
    // 4294967297 is 2^32 + 1, so the low 32 bits leave 1.
    EXPECT_EQ(Long(4294967297.0), 1);
    EXPECT_DOUBLE_EQ(Double(QStringLiteral(" 1.5e2 ")), 150.0);
    EXPECT_EQ(Dec(QStringLiteral("x")), Decimal());
    EXPECT_EQ(Dec(QStringLiteral(" 19.90 ")).toString(), QStringLiteral("19.9"));
}

TEST(Builtins, RoundTruncateMod)
{
    // Rounding goes by the decimal number as written, not by its binary form: 2.675 is stored
    // slightly too low, yet gives 2.68. Halves go away from zero, so -2.5 gives -3. Negative
    // places count left of the point: 1234.5 with -2 gives 1200.
    const struct {
        double x;
        int n;
        double round, trunc;
    } cases[] = {
        {2.675, 2, 2.68, 2.67},   {-2.675, 2, -2.68, -2.67}, {2.5, 0, 3, 2},        {-2.5, 0, -3, -2},
        {1234.5, -2, 1200, 1200}, {0.29 * 100, 0, 29, 29},   {1.005, 2, 1.01, 1.0}, {0, 2, 0, 0},
        {226.333, 0, 226, 226},   {45.0 / 5, 0, 9, 9},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(Round(c.x, c.n), c.round) << c.x << " " << c.n;
        // Truncate needs the same care: 0.29 * 100 comes out just under 29 as a double, and a
        // plain cut would give 28.
        EXPECT_DOUBLE_EQ(Truncate(c.x, c.n), c.trunc) << c.x << " " << c.n;
    }
    EXPECT_DOUBLE_EQ(Mod(7.0, 3.0), 1.0);
    // The remainder takes the sign of the first argument, as fmod and % do in C++.
    EXPECT_DOUBLE_EQ(Mod(-7.0, 3.0), -1.0);
    // The plain Mod answers NaN for a zero divisor, the nullable one null.
    EXPECT_TRUE(std::isnan(Mod(1.0, 0.0)));
    EXPECT_EQ(Mod(qint64(-65), qint64(60)), -5);
    EXPECT_EQ(Sign(-3.0), -1);
    EXPECT_EQ(Sign(0.0), 0);
    EXPECT_DOUBLE_EQ(Max(1, 2), 2);
    EXPECT_DOUBLE_EQ(Min(1, 2), 1);
    EXPECT_DOUBLE_EQ(Abs(-2.5), 2.5);
    // Int goes down to the next lower whole number, unlike Integer, which makes -1 of -1.9.
    EXPECT_DOUBLE_EQ(Int(-2.5), -3);
}

TEST(Builtins, DateArithmetic)
{
    // Several rows turn on the leap day: 2024 and 2000 have a 29 February, 2023 and 1900 have
    // none. 366 days back from 1 January 2024 is 31 December 2022, since 2023 has 365 days.
    const struct {
        QDate d;
        qint64 n;
        QDate out;
    } rel[] = {
        {QDate(2024, 1, 31), 1, QDate(2024, 2, 1)},  {QDate(2024, 2, 28), 1, QDate(2024, 2, 29)},
        {QDate(2023, 2, 28), 1, QDate(2023, 3, 1)},  {QDate(2024, 3, 1), -1, QDate(2024, 2, 29)},
        {QDate(2024, 12, 31), 1, QDate(2025, 1, 1)}, {QDate(2024, 1, 1), -366, QDate(2022, 12, 31)},
        {QDate(1900, 3, 1), -1, QDate(1900, 2, 28)}, {QDate(2000, 2, 28), 1, QDate(2000, 2, 29)},
    };
    for (const auto &c : rel) {
        EXPECT_EQ(RelativeDate(c.d, c.n), c.out) << c.d.toString().toStdString() << " " << c.n;
        // DaysAfter must undo RelativeDate, and swapping its two dates flips the sign.
        EXPECT_EQ(DaysAfter(c.d, c.out), c.n);
        EXPECT_EQ(DaysAfter(c.out, c.d), -c.n);
    }
    EXPECT_EQ(RelativeTime(QTime(19, 1, 31), 10), QTime(19, 1, 41));
    EXPECT_EQ(RelativeTime(QTime(19, 1, 31), -10), QTime(19, 1, 21));
    // A time stops at the ends of its day and does not wrap into the next or the previous one.
    EXPECT_EQ(RelativeTime(QTime(23, 59, 50), 100), QTime(23, 59, 59));
    EXPECT_EQ(RelativeTime(QTime(0, 0, 5), -100), QTime(0, 0, 0));
    EXPECT_EQ(SecondsAfter(QTime(10, 0, 0), QTime(9, 59, 0)), -60);
    EXPECT_EQ(
        SecondsAfter(QDateTime(QDate(2024, 1, 1), QTime(23, 0)), QDateTime(QDate(2024, 1, 2), QTime(1, 0))),
        7200);
    // Sunday is day 1, where Qt's own dayOfWeek gives 1 to Monday; the Wednesday below is
    // therefore 4.
    EXPECT_EQ(DayNumber(QDate(1993, 7, 4)), 1); // a Sunday
    EXPECT_EQ(DayNumber(QDate(1990, 1, 31)), 4);
    EXPECT_EQ(DayName(QDate(1993, 7, 4)), "Sunday");
}

TEST(Builtins, DatesFromText)
{
    // Three separators are taken, but both in one date must be the same. A time may follow the
    // date, yet it has to be valid: 25:00 spoils the whole text. Failure answers 1 January 1900,
    // which is also a real date, so only IsDate tells the two apart.
    const struct {
        const char *s;
        bool isDate;
        QDate date;
    } cases[] = {
        {"2024-03-01", true, QDate(2024, 3, 1)},  {"2024/3/1", true, QDate(2024, 3, 1)},
        {"2024.03.01", true, QDate(2024, 3, 1)},  {" 2024-03-01 10:20:30 ", true, QDate(2024, 3, 1)},
        {"2024-02-30", false, QDate(1900, 1, 1)}, {"2023-02-29", false, QDate(1900, 1, 1)},
        {"2024-03/01", false, QDate(1900, 1, 1)}, {"abc", false, QDate(1900, 1, 1)},
        {"", false, QDate(1900, 1, 1)},           {"2024-03-01 25:00", false, QDate(1900, 1, 1)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsDate(QString::fromUtf8(c.s)), c.isDate) << c.s;
        EXPECT_EQ(Date(QString::fromUtf8(c.s)), c.date) << c.s;
    }
    EXPECT_EQ(Date(2024, 2, 30), QDate(1900, 1, 1));
    EXPECT_EQ(Date(2024, 2, 29), QDate(2024, 2, 29));
    EXPECT_EQ(Time(QStringLiteral("0:01:01")), QTime(0, 1, 1));
    // A date in front of the time is passed over.
    EXPECT_EQ(Time(QStringLiteral("2024-03-01 0:01:01")), QTime(0, 1, 1));
    // Text that is no time gives midnight, so IsTime is needed to tell it from a real 0:00.
    EXPECT_EQ(Time(QStringLiteral("x")), QTime(0, 0));
    EXPECT_TRUE(IsTime(QStringLiteral("23:59:59.999999")));
    EXPECT_FALSE(IsTime(QStringLiteral("24:00")));
    EXPECT_TRUE(
        readsOnTheClock(DateTime(QStringLiteral("1900-01-01 00:00:01")), QDate(1900, 1, 1), QTime(0, 0, 1)));
    EXPECT_TRUE(readsOnTheClock(DateTime(QStringLiteral("junk")), QDate(1900, 1, 1)));
}

TEST(Builtins, TestClockFixesTodayAndNow)
{
    setNowForTesting(QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)));
    EXPECT_EQ(Today(), QDate(2024, 3, 5));
    EXPECT_EQ(Now(), QTime(8, 9, 10));
    // mm stands for the month here, and the format's fixed text is kept with its trailing space.
    EXPECT_EQ(String(Today(), "yyyy年mm月dd日 "), QString::fromUtf8("2024年03月05日 "));
    // The clock is shared by the whole process; left set, it would reach the tests that run after
    // this one.
    setNowForTesting(QDateTime());
    EXPECT_GE(Today().year(), 2024);
}

TEST(Builtins, NullablePropagatesNull)
{
    using namespace pb::nullable;
    const Value null;
    // One null argument makes the whole answer null, wherever it stands. IsNumber(null) is null as
    // well, not false. Mod(5, 0) is in the list because a zero divisor has no answer.
    const Value cases[] = {
        Mid(null, 1, 2),
        Mid(Value("abc"), null, 1),
        Pos(Value("abc"), null),
        Pos(null, Value("a"), 1),
        Len(null),
        Trim(null),
        Left(Value("a"), null),
        Right(null, 1),
        Fill(null, 3),
        Space(null),
        Replace(Value("a"), 1, null, Value("b")),
        Round(null, 2),
        Mod(Value(5), Value(0)),
        Year(null),
        RelativeDate(null, 1),
        DaysAfter(Value(QDate(2024, 1, 1)), null),
        IsNumber(null),
        Long(null),
        Max(Value(1), null),
        Upper(null),
        Asc(null),
        String(null, null),
    };
    for (const Value &v : cases)
        EXPECT_TRUE(v.isNull());
    // Arguments are converted where needed: the text "2" serves as start position 2.
    EXPECT_EQ(pb::nullable::Mid(Value("abcdef"), Value("2"), Value(3)).toString(), "bcd");
    EXPECT_EQ(pb::nullable::Pos(Value("abcabc"), Value("c"), Value(4)).toLong(), 6);
    EXPECT_EQ(pb::nullable::IsNumber(Value("12")).toBool(), true);
    EXPECT_EQ(pb::nullable::IsNumber(Value(12)).toBool(), true);
    // A text that is no number is still not null, so the answer is 0 and not null.
    EXPECT_EQ(pb::nullable::Integer(Value("?")).toLong(), 0);
    EXPECT_EQ(pb::nullable::Year(Value("2024-05-06")).toLong(), 2024);
    // February 2024 has 29 days, and the count is negative because the second date is the earlier
    // one.
    EXPECT_EQ(pb::nullable::DaysAfter(Value(QDate(2024, 3, 1)), Value(QDate(2024, 2, 1))).toLong(), -29);
    EXPECT_EQ(IsNull(Value()), true);
    std::optional<QString> s = QStringLiteral("x");
    // A std::optional can hold the 4GL's null too, so a typed variable needs no Value for it.
    SetNull(s);
    EXPECT_TRUE(IsNull(s));
}

TEST(Builtins, WildCountsAreCutNotFatal)
{
    EXPECT_EQ(Fill(QStringLiteral("ab"), 1000000000000LL).size(), kMaxFill);
    EXPECT_EQ(Space(5000000000000000LL).size(), kMaxFill);
    // 1e300 fits no integer type, and in C++ converting such a double is undefined, so it has to
    // be limited while it is still a double.
    EXPECT_EQ(nullable::Len(nullable::Fill(Value("ab"), Value(1e300))), Value(double(kMaxFill)));
}

TEST(Builtins, DatesOutsideTheCalendarAnswerAsTheFourGl)
{
    EXPECT_EQ(Date(2023, 2, 29), QDate(1900, 1, 1));
    // QDate itself can hold the year 10000, so a check with QDate::isValid alone would let it
    // through.
    EXPECT_EQ(Date(10000, 1, 1), QDate(1900, 1, 1));
    EXPECT_EQ(Date(0, 1, 1), QDate(1900, 1, 1));
    EXPECT_EQ(nullable::Date(Value(1e300), Value(1), Value(1)), Value(QDate(1900, 1, 1)));
    // Past the last date there is none to answer.
    EXPECT_TRUE(nullable::RelativeDate(Value(QDate(9999, 12, 31)), Value(1)).isNull());
    EXPECT_EQ(nullable::RelativeDate(Value(QDate(2024, 2, 28)), Value(2)), Value(QDate(2024, 3, 1)));
}

TEST(Builtins, MathOutsideItsDomainIsNull)
{
    // The C++ functions give NaN for the root of -1 and minus infinity for the logarithm of 0;
    // here both become null.
    EXPECT_TRUE(nullable::Sqrt(Value(-1)).isNull());
    EXPECT_TRUE(nullable::Log(Value(0)).isNull());
    EXPECT_TRUE(nullable::LogTen(Value(-5)).isNull());
    EXPECT_EQ(nullable::Sqrt(Value(9)), Value(3));
    EXPECT_EQ(nullable::LogTen(Value(1000)), Value(3));
    // A letter after a hyphen starts a word too, and the letters inside a word become small.
    EXPECT_EQ(WordCap(QStringLiteral("hello wORLD-x")), QStringLiteral("Hello World-X"));
    EXPECT_TRUE(Match(QStringLiteral("A12"), QStringLiteral("^[A-Z][0-9]+$")));
    // A broken pattern matches nothing and raises no error.
    EXPECT_FALSE(Match(QStringLiteral("A12"), QStringLiteral("([")));
}

TEST(Builtins, ByNameTable)
{
    struct C {
        const char *name;
        std::vector<Value> args;
        Value expected;
    };
    // Names are found in any letter case. isnull answers true for null where left passes it on.
    // The fourth part of a number format shows null, so string(null) can give a text.
    const std::vector<C> cases = {
        {"mid", {Value("hello"), Value(2), Value(3)}, Value("ell")},
        {"MID", {Value("hello"), Value(2)}, Value("ello")},
        {"trim", {Value("\t a \t")}, Value("\t a \t")},
        {"trim", {Value("\t a \t"), Value(true)}, Value("a")},
        {"string", {Value(3), Value("[currency]")}, Value(QStringLiteral("¥3.00"))},
        {"string", {Value(), Value("0;0;0;'无'")}, Value(QStringLiteral("无"))},
        {"round", {Value(2.675), Value(2)}, Value(2.68)},
        {"left", {Value(), Value(2)}, Value()},
        {"isnull", {Value()}, Value(true)},
        {"date", {Value(2024), Value(2), Value(29)}, Value(QDate(2024, 2, 29))},
        {"datetime",
         {Value(QDate(2024, 3, 1)), Value(QTime(10, 20, 30))},
         Value(QDateTime(QDate(2024, 3, 1), QTime(10, 20, 30)))},
    };
    for (const C &c : cases) {
        const Builtin *b = findBuiltin(QString::fromLatin1(c.name));
        // The pointer is used right below, so a missing name has to end the test here.
        ASSERT_NE(b, nullptr) << c.name;
        // call gets a bare pointer and a count, so its caller has to keep the count between
        // minArgs and maxArgs.
        EXPECT_GE(int(c.args.size()), b->minArgs) << c.name;
        EXPECT_LE(int(c.args.size()), b->maxArgs) << c.name;
        EXPECT_EQ(b->call(c.args.data(), int(c.args.size())), c.expected)
            << c.name << " gave " << b->call(c.args.data(), int(c.args.size())).toString().toStdString();
    }
    EXPECT_EQ(findBuiltin(u"nosuchfunction"), nullptr);
    // dec() answers an exact decimal, from text or from a number.
    const Builtin *dec = findBuiltin(u"dec");
    ASSERT_NE(dec, nullptr);
    // Both ways must meet in the same decimal: the text loses its trailing zero, and the number
    // must not bring along the binary tail of the double 2.9.
    for (const Value &arg : {Value(QStringLiteral(" 2.90 ")), Value(2.9)}) {
        const Value d = dec->call(&arg, 1);
        EXPECT_TRUE(d.isDecimal()) << arg.toString().toStdString();
        EXPECT_EQ(d.toString(), QStringLiteral("2.9"));
    }
    const Value none;
    EXPECT_TRUE(dec->call(&none, 1).isNull());
    EXPECT_EQ(findBuiltin(u"getrow"), nullptr); // a function of the DataWindow's rows, not of the run time
}

// The last whole characters that fit: never half of a surrogate pair, of an
// emoji sequence or of a letter with its mark.
TEST(Builtins, RightWholeCutsBetweenCharacters)
{
    // n counts UTF-16 units, and the thumb takes two. In 5 units it leaves room for the three
    // characters before it; in 1 unit not even the thumb fits, so the answer is empty.
    const struct {
        QString text;
        qint64 n;
        QString expected;
    } cases[] = {
        {QStringLiteral("云南普洱茶叶"), 5, QStringLiteral("南普洱茶叶")},
        {QStringLiteral("茶叶一号👍"), 5, QStringLiteral("叶一号👍")},
        {QStringLiteral("茶叶一号👍"), 1, QString()},
        {QStringLiteral("老板推荐👩‍💻茶"), 5, QStringLiteral("茶")},
        {QStringLiteral("e\u0301e\u0301"), 3, QStringLiteral("e\u0301")},
        {QStringLiteral("abc"), 5, QStringLiteral("abc")},
        {QStringLiteral("abc"), 0, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RightWhole(c.text, c.n), c.expected) << c.text.toStdString() << " " << c.n;
}
