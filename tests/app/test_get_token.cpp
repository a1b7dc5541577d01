/*
 * Checks get_token, which returns the text before the first separator and cuts that text and the
 * separator off the string it is given. The first test calls it on the same string until nothing
 * is left and compares the collected tokens; the second looks at the string after single calls.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "app/get_token.h"

namespace
{

struct TokenCase {
    QString text;
    QString separator;
    QStringList tokens; // the results of successive calls until the text is empty
};

TEST(GetToken, CutsSuccessiveTokens)
{
    const TokenCase cases[] = {
        {"a,b,c", ",", {"a", "b", "c"}},
        {"x;;2016-01-01,2016-01-31", ";;", {"x", "2016-01-01,2016-01-31"}},
        {",b", ",", {"", "b"}},
        {"a,", ",", {"a"}},
        {"", ",", {""}},
        {"no separator", ",", {"no separator"}},
        {"1,,2", ",", {"1", "", "2"}},
        {"A;b;;c", ";;", {"A;b", "c"}},
        {"中文，逗号,x", ",", {"中文，逗号", "x"}},
    };
    for (const TokenCase &c : cases) {
        QString rest = c.text;
        QStringList got;
        // The body runs before the test for emptiness, so an empty text still yields one empty
        // token. For "a," the first call leaves nothing, the loop ends, and no empty token follows
        // "a".
        do {
            got << get_token(rest, c.separator);
        } while (!rest.isEmpty());
        EXPECT_EQ(got, c.tokens) << c.text.toStdString();
    }
}

TEST(GetToken, LeavesTheRestAfterTheFirstSeparator)
{
    QString s = QStringLiteral("x;;2016-01-01,2016-01-31");
    EXPECT_EQ(get_token(s, QStringLiteral(";;")), QStringLiteral("x"));
    EXPECT_EQ(s, QStringLiteral("2016-01-01,2016-01-31"));
    EXPECT_EQ(get_token(s, QStringLiteral(",")), QStringLiteral("2016-01-01"));
    EXPECT_EQ(s, QStringLiteral("2016-01-31"));

    QString tail = QStringLiteral("a,");
    EXPECT_EQ(get_token(tail, QStringLiteral(",")), QStringLiteral("a"));
    EXPECT_TRUE(tail.isEmpty());

    // The separator is matched with its case.
    QString mixed = QStringLiteral("aXbxc");
    EXPECT_EQ(get_token(mixed, QStringLiteral("x")), QStringLiteral("aXb"));
    EXPECT_EQ(mixed, QStringLiteral("c"));
}

} // namespace
