/*
 * Pins down how pb::Decimal reads, writes, calculates, compares and converts, mostly through
 * tables whose rows pair an input with the exact text expected. Inputs enter through
 * Decimal::parse, and results are checked by value, by their toString text, or both, so a wrong
 * last digit fails. An OptDecimal with no value stands for null: division by zero yields it, and
 * arithmetic passes it on. The last test checks that pb::Value carries a Decimal as a number and
 * converts to one from a double or a string.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/runtime/Decimal.h"
#include "platform/runtime/Value.h"

using pb::Decimal;
using pb::OptDecimal;

namespace
{

// Reads a number that the test takes to be valid. Text that does not parse records a failure but
// does not stop the test, which goes on with a default Decimal; a fatal ASSERT could not be used
// here, as it needs a function returning void.
Decimal dec(const char *text)
{
    const auto d = Decimal::parse(QString::fromLatin1(text));
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal());
}

std::string text(const Decimal &d)
{
    return d.toString().toStdString();
}

} // namespace

// The digits are counted from the first nonzero one, not from the point. In
// 1.000000000000000004999 the 19th digit is the 4, so everything from there on is dropped and 1
// remains; a 5 in that place lifts the 18th digit and gives 1.00000000000000001.
TEST(Decimal, ReadsTextAndWritesTheShortestExactText)
{
    const struct {
        const char *in;
        const char *out; // nullptr: no number
    } cases[] = {
        {"2.9", "2.9"},
        {"59.70", "59.7"},
        {"-0", "0"},
        {"-0.00", "0"},
        {"+7", "7"},
        {" 7 ", "7"},
        {"000123.4500", "123.45"},
        {".5", "0.5"},
        {"5.", "5"},
        {"1.5e3", "1500"},
        {"1E-3", "0.001"},
        {"-0.05", "-0.05"},
        {"1000", "1000"},
        // 18 significant digits are kept as they are
        {"123456789012345678", "123456789012345678"},
        {"0.123456789012345678", "0.123456789012345678"},
        {"-98765432109876543.2", "-98765432109876543.2"},
        // the 19th digit rounds, halves away from zero
        {"1234567890123456785", "1234567890123456790"},
        {"1234567890123456784", "1234567890123456780"},
        {"-1234567890123456785", "-1234567890123456790"},
        {"0.1234567890123456785", "0.123456789012345679"},
        {"999999999999999999.5", "1000000000000000000"},
        {"1.000000000000000004999", "1"},
        {"1.0000000000000000050", "1.00000000000000001"},
        {"1.00000000000000000400001", "1"},
        {"0.0000000000000000000000000001", "0.0000000000000000000000000001"},
        {"abc", nullptr},
        {"1.2.3", nullptr},
        {"", nullptr},
        {"-", nullptr},
        {".", nullptr},
        {"1e", nullptr},
        {"1,5", nullptr},
        {"12abc", nullptr},
        // beyond the largest decimal
        {"1e1001", nullptr},
        {"100e999", nullptr},
        {"-999999999999999999e984", nullptr},
    };
    for (const auto &c : cases) {
        const auto d = Decimal::parse(QString::fromLatin1(c.in));
        if (!c.out) {
            EXPECT_FALSE(d.has_value()) << c.in;
            continue;
        }
        // Fatal, because the next line dereferences d. A row that wrongly fails to parse therefore
        // ends the test, and the rows after it do not run.
        ASSERT_TRUE(d.has_value()) << c.in;
        EXPECT_EQ(text(*d), c.out) << c.in;
    }
}

// The far-apart rows turn on the place of the 18th digit. Just below 1e30 that place is 10^12, so
// taking away 5e11 leaves an exact half, which rounds back up to 1e30, while taking away slightly
// more gives 999999999999999999e12. Above 1e30 the place is 10^13, so the half to pass is 5e12.
TEST(Decimal, ArithmeticIsExactToEighteenDigitsAndRoundsBeyond)
{
    const struct {
        const char *a;
        char op;
        const char *b;
        const char *result; // nullptr: no value (division by zero)
    } cases[] = {
        // what binary doubles get wrong
        {"10", '-', "7.1", "2.9"},
        {"3", '*', "19.9", "59.7"},
        {"19.9", '+', "39.8", "59.7"},
        {"59.7", '-', "59.7", "0"},
        {"0.1", '+', "0.2", "0.3"},
        {"7.1", '*', "3", "21.3"},
        // carries
        {"999999999999999999", '+', "1", "1000000000000000000"},
        {"0.999999999999999999", '+', "0.000000000000000001", "1"},
        {"1", '-', "0.000000000000000001", "0.999999999999999999"},
        {"99.99", '+', "0.01", "100"},
        {"-99.99", '-', "0.01", "-100"},
        // negative zero never appears
        {"-2", '*', "0", "0"},
        {"-0.5", '+', "0.5", "0"},
        {"0", '-', "0", "0"},
        {"-0.5", '*', "0.5", "-0.25"},
        // beyond 18 digits: rounded at the 19th, halves away from zero
        {"999999999999999999", '+', "0.5", "1000000000000000000"},
        {"999999999999999998", '+', "0.4", "999999999999999998"},
        {"-999999999999999998", '-', "0.5", "-999999999999999999"},
        {"100000000000000000", '+', "0.5", "100000000000000001"},
        {"1e20", '+', "1", "100000000000000000000"},
        // far apart: the smaller one decides only the rounding
        {"1e30", '-', "5e11", "1000000000000000000000000000000"},
        {"1e30", '-', "5.00000000000000001e11", "999999999999999999000000000000"},
        {"1e30", '-', "4.99999999999999999e11", "1000000000000000000000000000000"},
        {"1e30", '+', "5.00000000000000001e12", "1000000000000000010000000000000"},
        {"1e30", '+', "4.99999999999999999e12", "1000000000000000000000000000000"},
        // products
        {"123456789", '*', "987654321", "121932631112635269"},
        {"999999999999999999", '*', "999999999999999999", "999999999999999998000000000000000000"},
        {"0.123456789012345678", '*', "10", "1.23456789012345678"},
        {"33333333333333333.3", '*', "3", "99999999999999999.9"},
        {"0.000000001", '*', "0.000000001", "0.000000000000000001"},
        {"1.5", '*', "1.5", "2.25"},
        // quotients to 18 digits
        {"1", '/', "3", "0.333333333333333333"},
        {"2", '/', "3", "0.666666666666666667"},
        {"-2", '/', "3", "-0.666666666666666667"},
        {"100", '/', "7", "14.2857142857142857"},
        {"59.7", '/', "3", "19.9"},
        {"10", '/', "4", "2.5"},
        {"-1", '/', "8", "-0.125"},
        {"0", '/', "5", "0"},
        {"1", '/', "0", nullptr},
        // places from 10^1000 down to 10^-1000: beyond, the largest decimal of
        // the sign, or rounded to the smallest place
        {"1e999", '*', "10", "1e1000"},
        {"1e1000", '*', "10", "999999999999999999e983"},
        {"1e1000", '*', "1e1000", "999999999999999999e983"},
        {"2e600", '*', "-3e600", "-999999999999999999e983"},
        {"999999999999999999e983", '+', "999999999999999999e983", "999999999999999999e983"},
        {"1e1000", '/', "1e-1000", "999999999999999999e983"},
        {"1e-999", '/', "10", "1e-1000"},
        {"1e-1000", '*', "1e-1000", "0"},
        {"-1e-600", '*', "1e-600", "0"},
        {"-1e-1000", '/', "1e1000", "0"},
        {"1e-1000", '/', "10", "0"},
        {"5e-1000", '/', "10", "1e-1000"},
        {"-15e-1000", '*', "0.1", "-2e-1000"},
    };
    // Operands and expected results all go through dec, so they must lie within the range that
    // parse accepts. Parsing refuses a number that is too large, but arithmetic stops at the
    // limit: 1e1000 * 10 gives 999999999999999999e983. At the small end, 5e-1000 / 10 is half of
    // the smallest place and rounds up to 1e-1000, while 1e-1000 / 10 becomes 0.
    for (const auto &c : cases) {
        const Decimal a = dec(c.a), b = dec(c.b);
        OptDecimal r;
        // An op outside these four leaves r empty, which a row with a null result would accept, so
        // a new operator needs its own case here.
        switch (c.op) {
        case '+':
            r = a + b;
            break;
        case '-':
            r = a - b;
            break;
        case '*':
            r = a * b;
            break;
        case '/':
            r = Decimal::divide(a, b);
            break;
        }
        const std::string what = std::string(c.a) + ' ' + c.op + ' ' + c.b;
        if (!c.result) {
            EXPECT_FALSE(r.has_value()) << what;
            continue;
        }
        ASSERT_TRUE(r.has_value()) << what;
        EXPECT_EQ(*r, dec(c.result)) << what;
        // The text check adds to the comparison by value: it would show a minus sign left on a
        // zero. Written out, 999999999999999999e983 would run to 1001 digits.
        if (!std::strchr(c.result, 'e')) { // else too long to write out
            EXPECT_EQ(text(*r), c.result) << what;
        }
    }
}

TEST(Decimal, NullPropagatesThroughArithmetic)
{
    const OptDecimal three = Decimal(3), none;
    // The truth of an OptDecimal says whether it holds a value, not whether that value differs
    // from zero.
    EXPECT_FALSE(three * none);
    EXPECT_FALSE(none + three);
    EXPECT_FALSE(three - none);
    EXPECT_FALSE(none / three);
    // A default Decimal counts as zero, so both operands are present here and the empty result
    // comes from the division itself.
    EXPECT_FALSE(three / OptDecimal(Decimal()));
    ASSERT_TRUE(three * OptDecimal(dec("19.9")));
    EXPECT_EQ(text(*(three * OptDecimal(dec("19.9")))), "59.7");
}

TEST(Decimal, ComparesByValue)
{
    const struct {
        const char *a, *b;
        int order;
    } cases[] = {
        {"2.9", "2.95", -1},   {"-1", "0.5", -1}, {"1e30", "999999999999999999", 1}, {"0.1", "0.10", 0},
        {"-0.5", "-0.25", -1}, {"0", "-0", 0},    {"59.7", "59.69999999999999", 1},  {"-3", "-30", 1},
        {"0.000001", "0", 1},
    };
    for (const auto &c : cases) {
        // The result of <=> can be compared only with a literal 0, so it is mapped to -1, 0 or 1
        // to match the table. The rows mix signs, exponents and digit counts: -3 is greater than
        // -30, and 0.1 equals 0.10.
        const auto o = dec(c.a) <=> dec(c.b);
        const int got = o < 0 ? -1 : (o > 0 ? 1 : 0);
        EXPECT_EQ(got, c.order) << c.a << " vs " << c.b;
    }
}

TEST(Decimal, NearestDoubleAndBack)
{
    // To the database: the double nearest the exact value.
    const struct {
        const char *in;
        // Seventeen significant digits tell any two doubles apart, so matching this text means
        // matching the exact double. Values past a double's range become an infinity of the same
        // sign, and 1e-400 becomes 0.
        const char *g17;
    } toDouble[] = {
        {"59.7", "59.700000000000003"},
        {"2.9", "2.8999999999999999"},
        {"0", "0"},
        {"-0.1", "-0.10000000000000001"},
        {"123456789012345678", "1.2345678901234568e+17"},
        {"0.000000000000000001", "1.0000000000000001e-18"},
        {"1e25", "1.0000000000000001e+25"},
        {"999999999999999999e983", "inf"},
        {"-1e400", "-inf"},
        {"1e-400", "0"},
    };
    for (const auto &c : toDouble) {
        // %.17g as the C locale writes it: the process's language may write a decimal comma.
        char buf[64];
        // to_chars writes no terminating null, so one byte of buf is held back for the one stored
        // at end.ptr.
        const auto end =
            std::to_chars(buf, buf + sizeof buf - 1, dec(c.in).toDouble(), std::chars_format::general, 17);
        *end.ptr = '\0';
        EXPECT_STREQ(buf, c.g17) << c.in;
    }
    EXPECT_EQ(dec("59.7").toDouble(), 59.7);

    // From the database: the shortest decimal that reads back as the double.
    const struct {
        // A double's own error is kept, not tidied away: 3 * 19.9 is worked out in binary here and
        // comes back as 59.699999999999996, where the same product of Decimals is 59.7. The
        // shortest text of a double needs at most 17 digits, so it fits within the 18. NaN becomes
        // 0.
        double in;
        std::string out;
    } fromDouble[] = {
        {59.7, "59.7"},
        {3 * 19.9, "59.699999999999996"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-0.0, "0"},
        {1e22, "10000000000000000000000"},
        {-2.5, "-2.5"},
        {std::nan(""), "0"},
        // large whole numbers too, not the double's binary digits written out
        {4.74424452467726e17, "474424452467726000"},
        {-4.74424452467726e17, "-474424452467726000"},
        {1e300, "1" + std::string(300, '0')},
        {5e-324, "0." + std::string(323, '0') + "5"},
    };
    for (const auto &c : fromDouble)
        EXPECT_EQ(text(Decimal::fromDouble(c.in)), c.out) << c.in;
}

TEST(Decimal, RoundsAndTruncatesToPlaces)
{
    // The places count digits after the point, and trailing zeros are still dropped: 999.995
    // rounded to 2 places carries through to 1000, not 1000.00. Truncating cuts towards zero, so
    // -0.005 becomes 0 without a sign, while rounding takes it to -0.01.
    const struct {
        const char *in;
        int places;
        const char *rounded, *truncated;
    } cases[] = {
        {"2.345", 2, "2.35", "2.34"},     {"-2.345", 2, "-2.35", "-2.34"}, {"2.344", 2, "2.34", "2.34"},
        {"999.995", 2, "1000", "999.99"}, {"0.004", 2, "0", "0"},          {"-0.005", 2, "-0.01", "0"},
        {"19.9", 2, "19.9", "19.9"},      {"1234.5", 0, "1235", "1234"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(text(dec(c.in).rounded(c.places)), c.rounded) << c.in;
        EXPECT_EQ(text(dec(c.in).truncated(c.places)), c.truncated) << c.in;
    }
    // The fraction is cut towards zero; rounding down or to the nearest would give -8.
    EXPECT_EQ(dec("-7.9").toLongLong(), -7);
    EXPECT_EQ(dec("1e3").toLongLong(), 1000);
}

TEST(Decimal, ValueCarriesADecimalAsANumber)
{
    const pb::Value v(dec("2.9"));
    EXPECT_TRUE(v.isNumber());
    EXPECT_TRUE(v.isDecimal());
    EXPECT_EQ(v.toString(), QStringLiteral("2.9"));
    EXPECT_EQ(v.toDouble(), 2.9);
    EXPECT_EQ(v, pb::Value(2.9));
    // This is the next double above 2.9, so the comparison must allow no tolerance.
    EXPECT_NE(v, pb::Value(2.9000000000000004));
    // Null carries over both ways: an empty OptDecimal makes a null Value, and a null Value gives
    // no decimal.
    EXPECT_TRUE(pb::Value(OptDecimal()).isNull());
    EXPECT_FALSE(pb::Value().toDecimal().has_value());
    // The double takes its shortest decimal, not the 59.700000000000003 that 17 digits would show.
    EXPECT_EQ(text(*pb::Value(59.7).toDecimal()), "59.7");
    EXPECT_EQ(text(*pb::Value(QStringLiteral("19.90")).toDecimal()), "19.9");
}
