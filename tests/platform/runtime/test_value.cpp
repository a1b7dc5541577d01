/*
 * Checks how a value that may be null, a number, text or a date prints, compares and converts from
 * one kind to another.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Value.h"
#include "tests/support/WallClock.h"

using pb::Value;
using tallyra::test::readsOnTheClock;

TEST(Value, NumbersPrintWithoutTrailingZeros)
{
    const struct {
        double in;
        const char *out;
    } cases[] = {{12.0, "12"}, {12.5, "12.5"}, {0.1, "0.1"}, {-3.0, "-3"}, {1234567.25, "1234567.25"},
                 {0.0, "0"}};
    for (const auto &c : cases)
        EXPECT_EQ(Value(c.in).toString(), QString::fromUtf8(c.out)) << c.in;
}

TEST(Value, NullIsDistinctFromEmptyAndZero)
{
    EXPECT_TRUE(Value().isNull());
    EXPECT_FALSE(Value(QString()).isNull());
    EXPECT_NE(Value(), Value(0));
    EXPECT_NE(Value(), Value(QString()));
    // QString compares null and empty as equal, so this asks only that null prints as no text.
    EXPECT_EQ(Value().toString(), QString());
}

TEST(Value, ConvertsBetweenKinds)
{
    EXPECT_DOUBLE_EQ(Value("42.5").toDouble(), 42.5);
    // Text that is no number reads as 0 instead of failing.
    EXPECT_DOUBLE_EQ(Value("abc").toDouble(), 0.0);
    EXPECT_EQ(Value(7.9).toLong(), 7);
    // The fraction is cut towards zero: -7.9 gives -7, where rounding down would give -8.
    EXPECT_EQ(Value(-7.9).toLong(), -7);
    EXPECT_TRUE(readsOnTheClock(Value("2024-03-01 0:01:01").toDateTime(), QDate(2024, 3, 1), QTime(0, 1, 1)));
    EXPECT_EQ(Value(QDateTime(QDate(1900, 1, 1), QTime(0, 0, 1))).toString(), "1900-01-01 00:00:01");
    EXPECT_EQ(Value("2016-03-15").toDate(), QDate(2016, 3, 15));
}
