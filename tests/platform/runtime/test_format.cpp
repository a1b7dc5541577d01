/*
 * Pins the text that formatNumber and String give for numbers, dates, times, plain texts and null
 * values, mostly by walking tables of value, format and expected text. The regional formats are
 * shared state that names such as "[shortdate]" are expanded from, so the tests that change them
 * save the old set first and put it back at the end. Other tests go below the text and look at
 * what ParsedFormat::of returns: whether a parse is reused, and which sections, layouts and tokens
 * it holds.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Builtins.h"
#include "platform/runtime/DisplayFormat.h"

using namespace pb;

TEST(StringFormat, Numbers)
{
    // A section for negatives brings its own sign, so -5 gives "(5.00)", while a single section
    // gets a minus in front. 2.675 is stored in binary slightly below that value and must still
    // give "2.68". Digits beyond the placeholders on the left are kept: 1234 with "000" stays
    // "1234".
    const struct {
        double v;
        const char *format, *out;
    } cases[] = {
        {1234567.891, "#,##0.00", "1,234,567.89"},
        {0, "#,##0.00", "0.00"},
        {-1234.5, "#,##0.00", "-1,234.50"},
        {2.675, "#,##0.00", "2.68"},
        {-0.001, "#,##0.00", "0.00"}, // rounds to zero: no sign
        {999.995, "#,##0.00", "1,000.00"},
        {12, "#,##0", "12"},
        {1234, "#,##0", "1,234"},
        {123456789, "#,##0", "123,456,789"},
        {0.1234, "0.00%", "12.34%"},
        {0.5, "0%", "50%"},
        {1, "0.00%", "100.00%"},
        {7, "000", "007"},
        {1234, "000", "1234"},
        {0.5, "#.##", ".5"},
        {3, "0.##", "3"},
        {3.1, "0.0#", "3.1"},
        {3.146, "0.0#", "3.15"},
        {12.5, "[General]", "12.5"},
        {-12.5, "[general]", "-12.5"},
        {-5, "#,##0.00;(#,##0.00)", "(5.00)"},
        {0, "#,##0.00;(#,##0.00);\"零\"", "零"},
        {12.5, "#,##0.00元", "12.50元"},
        {12.5, "¥#,##0.00", "¥12.50"},
        {1234.5, "\"合计:\"#,##0.0", "合计:1,234.5"},
        {5551234, "###-####", "555-1234"},
        {12345, "0.00E+00", "1.23E+04"},
        {0.000123, "0.00E+00", "1.23E-04"},
        {99999, "0.0E+0", "1.0E+5"},
        {1e15, "#,##0", "1,000,000,000,000,000"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatNumber(c.v, QString::fromUtf8(c.format)), QString::fromUtf8(c.out))
            << c.v << " with " << c.format;
}

TEST(StringFormat, NullSectionAndNullValues)
{
    // The fourth section is the one for null; without it, as in the next check, the result is
    // itself a null string and not an empty text or a zero.
    EXPECT_EQ(String(Value(), "#,##0;-#,##0;0;\"无\""), QString::fromUtf8("无"));
    EXPECT_TRUE(String(Value(), "#,##0").isNull());
    EXPECT_TRUE(String(Value()).isNull());
}

TEST(StringFormat, DatesAndTimes)
{
    // Month 3 and minute 7 differ, so a mix-up shows: "mm" is the month in "yyyy-mm-dd" but the
    // minute after "hh" or before "ss", where "mm:ss" gives "07:09".
    const QDateTime dt(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
    const struct {
        const char *format, *out;
    } cases[] = {
        {"yyyy-mm-dd", "2024-03-05"},
        {"yyyy-mm-dd hh:mm:ss", "2024-03-05 14:07:09"},
        {"yyyy年mm月", "2024年03月"},
        {"yyyy年mm月dd日 ", "2024年03月05日 "},
        {"yyyy-mm-01", "2024-03-01"},
        {"yyyy-01-01", "2024-01-01"},
        {"yy/m/d", "24/3/5"},
        {"h:mm AM/PM", "2:07 PM"},
        {"hh:mm a/p", "02:07 p"},
        {"mmm d, yyyy", "Mar 5, 2024"},
        {"dddd mmmm", "Tuesday March"},
        {"hh:mm:ss.fff", "14:07:09.123"},
        {"mm:ss", "07:09"},
        {"[shortdate] [time]", "2024-03-05 14:07:09"},
        {"[General]", "2024-03-05 14:07:09"},
        {"yyyyMMdd", "20240305"},
        {"\"d\"d", "d5"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(String(Value(dt), QString::fromUtf8(c.format)), QString::fromUtf8(c.out)) << c.format;
    // The general form follows the type of the value: a date gets no time part, and a time gets no
    // date but does show its seconds.
    EXPECT_EQ(String(Value(QDate(2024, 3, 5)), "[general]"), "2024-03-05");
    EXPECT_EQ(String(Value(QTime(9, 5, 0)), "hh:mm"), "09:05");
    EXPECT_EQ(String(Value(QTime(9, 5, 0)), "[general]"), "09:05:00");
    EXPECT_EQ(String(Value(QDate(2024, 3, 5))), "2024-03-05");
}

TEST(StringFormat, RegionalFormsCanChange)
{
    const RegionalFormats old = regionalFormats();
    RegionalFormats r;
    r.shortDate = "yyyy/m/d";
    setRegionalFormats(r);
    EXPECT_EQ(String(Value(QDate(2024, 3, 5)), "[shortdate]"), "2024/3/5");
    // The EXPECT above does not leave the test when it fails, so the old formats come back either
    // way and later tests see them.
    setRegionalFormats(old);
}

TEST(StringFormat, TextsAndPlainValues)
{
    // Each "@" takes one character of the text and the dashes are put between, which gives groups
    // of 3, 4 and 4.
    EXPECT_EQ(String(Value("13912345678"), "@@@-@@@@-@@@@"), "139-1234-5678");
    EXPECT_EQ(String(Value("abc"), "#,##0"), "abc");
    EXPECT_EQ(String(Value(12.5)), "12.5");
    EXPECT_EQ(String(Value(5)), "5");
    EXPECT_EQ(String(Value(true)), "true");
}

TEST(StringFormat, ParsedOnceAndAgainAfterARegionalChange)
{
    const auto first = ParsedFormat::of(QStringLiteral("[shortdate] [time]"));
    ParsedFormat::of(QStringLiteral("#,##0.00")); // another format between
    // Compares what of() returned, not the formatted text, to show that a format parsed in between
    // does not push the earlier parse out.
    EXPECT_EQ(ParsedFormat::of(QStringLiteral("[shortdate] [time]")), first);

    const RegionalFormats old = regionalFormats();
    RegionalFormats r = old;
    r.time = QStringLiteral("hh:mm");
    setRegionalFormats(r);
    // The regional names are expanded while parsing, so a parse kept from before the change would
    // still print the seconds.
    const auto again = ParsedFormat::of(QStringLiteral("[shortdate] [time]"));
    EXPECT_NE(again, first);
    EXPECT_EQ(String(Value(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), "[shortdate] [time]"),
              "2024-03-05 14:07");
    setRegionalFormats(old);
    EXPECT_EQ(String(Value(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), "[shortdate] [time]"),
              "2024-03-05 14:07:09");
}

TEST(StringFormat, TokensForTheWorkbook)
{
    using K = FormatToken::Kind;
    const auto money = ParsedFormat::of(QStringLiteral("#,##0.00;[red](#,##0.00);'-'"));
    // Fatal on a mismatch, because the lines below index sections 0 to 2.
    ASSERT_EQ(money->sections().size(), 3);
    const FormatSection &pos = money->sections()[0];
    EXPECT_TRUE(pos.layout.grouping);
    // The single "0" before the point asks for one integer digit at least; the two zeros after it
    // make the least and the most fraction digits both 2.
    EXPECT_EQ(pos.layout.minInt, 1);
    EXPECT_EQ(pos.layout.maxFrac, 2);
    EXPECT_EQ(pos.layout.minFrac, 2);
    const FormatSection &neg = money->sections()[1];
    // "[red]" becomes a property of the section and leaves no token behind, so the first token is
    // the bracket.
    EXPECT_TRUE(neg.hasColor);
    EXPECT_EQ(neg.color, 255);
    ASSERT_FALSE(neg.number.isEmpty());
    EXPECT_EQ(neg.number.first().kind, K::Literal);
    EXPECT_EQ(neg.number.first().text, "(");
    ASSERT_EQ(money->sections()[2].number.size(), 1);
    EXPECT_EQ(money->sections()[2].number[0].text, "-"); // quotes resolved

    // The regional names are expanded in the tokens; minutes are told from months.
    const auto stamp = ParsedFormat::of(QStringLiteral("[shortdate] hh:mm"));
    // Literals are left out so that the check does not depend on the separators of the regional
    // date.
    QList<K> kinds;
    for (const FormatToken &t : stamp->sections()[0].date)
        if (t.kind != K::Literal)
            kinds << t.kind;
    EXPECT_EQ(kinds, (QList<K>{K::Year, K::Month, K::Day, K::Hour, K::Minute}));

    // "[currency]" brings the regional money format's own text.
    const auto currency = ParsedFormat::of(QStringLiteral("[currency]"));
    // The second section is for negatives.
    ASSERT_EQ(currency->sections().size(), 2);
    EXPECT_EQ(currency->sections()[0].number.first().text, QStringLiteral("¥"));
}

TEST(StringFormat, DecidedForms)
{
    // Each answer below is the one both the run time and the DataWindow give.
    const struct {
        // The value 1e15 + 0.5 is held exactly and its half rounds up. "@@-@@" has room for four
        // characters, so "ef" is dropped. A text that looks like a number stays as it is under
        // "0.00", while true counts as 1. Each "?" without a digit leaves a space, hence the two
        // after "1.5".
        Value v;
        const char *format, *out;
    } cases[] = {
        {Value(3), "[currency]", "¥3.00"},
        {Value(-1234.5), "[currency]", "¥-1,234.50"},
        {Value(1e16), "0", "10000000000000000"},
        {Value(1e15 + 0.5), "0", "1000000000000001"},
        {Value("abcdef"), "@@-@@", "ab-cd"},
        {Value("abc"), "!@@", "!ab"},
        {Value("12"), "0.00", "12"},
        {Value(true), "0", "1"},
        {Value(1.5), "0.0??", "1.5  "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(String(c.v, QString::fromUtf8(c.format)), QString::fromUtf8(c.out)) << c.format;
}
