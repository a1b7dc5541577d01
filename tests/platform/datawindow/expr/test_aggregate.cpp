/*
 * Each test pairs expression or sort text with a known answer and runs it against a small list
 * held in a MemoryContext. Aggregates go through eval(), which turns a result or a failure into
 * one string, except where a test must keep the parsed expression to evaluate it on several rows.
 * Those tests switch the context's cache on and count column reads to show that totals and running
 * sums are reused. The sort tests parse a specification into keys, order row numbers with them,
 * and check the value comparison by itself.
 */
#include "MemoryContext.h"

#include "platform/datawindow/expr/Expression.h"

#include <gtest/gtest.h>

#include <algorithm>

using pb::Expression;
using pb::Value;
using pbtest::MemoryContext;

namespace
{

// Rows 1-2 are group one, rows 3-5 group two.
MemoryContext makeList()
{
    // The amount column is null at row 3 and the name column at row 4, so expected figures reveal
    // whether nulls are skipped. The amounts sum to 100.5 + 200 + 50 + 49.5 = 400 and average 100
    // over four values, not five.
    MemoryContext c;
    c.addColumn("id", {1, 2, 3, 4, 5});
    c.addColumn("pname", {12, 12, 7, 12, 3});
    c.addColumn("amount", {100.5, 200, Value(), 50, 49.5});
    c.addColumn("payamount", {10, 20, 30, 40, 50});
    c.addColumn("name", {"b", "a", "c", Value(), "a"});
    c.setGroupStarts({1, 3});
    return c;
}

// The two kinds of failure keep different prefixes, so a result that starts with "error:" also
// proves that the text parsed. A null result becomes the word null, which lets the tables expect
// it like any other answer.
QString eval(MemoryContext &ctx, const QString &text, int row)
{
    QString error;
    auto e = Expression::parse(text, &error);
    if (!e)
        return QStringLiteral("parse error: ") + error;
    const pb::ExprResult r = e->evaluate(ctx, row);
    if (!r.ok)
        return QStringLiteral("error: ") + r.error;
    return r.value.isNull() ? QStringLiteral("null") : r.value.toString();
}

} // namespace

TEST(Aggregate, OverAllRowsAndGroups)
{
    // The row is where the expression is evaluated. It makes no difference to a total for all, but
    // it picks the group for a group range and the last row counted for a cumulative function.
    struct C {
        const char *expr;
        int row;
        const char *expected;
    };
    MemoryContext ctx = makeList();
    // Some of the figures traced: pname is 12 on rows 1, 2 and 4, so the conditional sum is 100.5
    // + 200 + 50 = 350.5. Distinct counts find 12, 7 and 3, and for name b, a and c, the null left
    // out. The running amount at row 4 of its group is a null plus 50, so 50. Percent at row 1 is
    // 10 / 150, and the cumulative one at row 2 is 30 / 150 = 0.2.
    for (const C &c : std::vector<C>{
             {"sum(amount for all)", 1, "400"},
             {"sum(  payamount  for all )", 3, "150"},
             {"sum(amount)", 2, "400"}, // no range: every row
             {"count(amount for all)", 1, "4"},
             {"count(id for all)", 1, "5"},
             {"avg(amount for all)", 1, "100"},
             {"max(amount for all)", 1, "200"},
             {"min(amount for all)", 1, "49.5"},
             {"max(name for all)", 1, "c"},
             {"first(id for all)", 3, "1"},
             {"last(id for all)", 3, "5"},
             {"sum(amount for group 1)", 2, "300.5"},
             {"sum(amount for group 1)", 4, "99.5"},
             {"count(id for group 1)", 5, "3"},
             {"first(id for group 1)", 5, "3"},
             {"sum(amount for page)", 1, "400"},
             {"count(pname for all distinct)", 1, "3"},
             {"count(name for all distinct)", 1, "3"},
             {"sum(amount * 2 for all)", 1, "800"},
             {"sum(if(pname = 12, amount, 0) for all)", 1, "350.5"},
             {"sum(amount for all) / count(id for all)", 1, "80"},
             {"cumulativesum(amount for all)", 1, "100.5"},
             {"cumulativesum(amount for all)", 3, "300.5"},
             {"cumulativesum(amount for all)", 5, "400"},
             {"cumulativesum(amount for group 1)", 4, "50"},
             {"cumulativesum(payamount for group 1)", 5, "120"},
             {"round(percent(payamount for all), 4)", 1, "0.0667"},
             {"cumulativepercent(payamount for all)", 2, "0.2"},
             {"median(payamount for all)", 1, "30"},
             {"round(avg(payamount for group 1), 0)", 1, "15"},
         }) {
        EXPECT_EQ(eval(ctx, QString::fromUtf8(c.expr), c.row), QString::fromUtf8(c.expected))
            << c.expr << " at row " << c.row;
    }
}

TEST(Aggregate, EmptyListsAndErrors)
{
    MemoryContext empty;
    // The column is known but has no values, which leaves rowCount() at 0.
    empty.addColumn("amount", {});
    // With nothing to add, sum and count still answer 0, while avg and max have no value to give
    // and answer null.
    EXPECT_EQ(eval(empty, "sum(amount for all)", 0), "0");
    EXPECT_EQ(eval(empty, "count(amount for all)", 0), "0");
    EXPECT_EQ(eval(empty, "avg(amount for all)", 0), "null");
    EXPECT_EQ(eval(empty, "max(amount for all)", 0), "null");

    MemoryContext ctx = makeList();
    // Text that is not a number makes sum fail instead of counting as 0.
    EXPECT_TRUE(eval(ctx, "sum(name for all)", 1).startsWith("error:"));
    EXPECT_TRUE(eval(ctx, "sum(nosuch for all)", 1).contains("nosuch"));
}

TEST(Aggregate, TheEngineMayCacheResults)
{
    MemoryContext ctx = makeList();
    // Must be set before the first evaluation, because storeAggregate drops the total while
    // caching is off.
    ctx.caching = true;
    auto e = Expression::parse(QStringLiteral("sum(amount for all)"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->evaluate(ctx, 1).value.toString(), "400");
    const int reads = ctx.columnReads;
    // The null at row 3 is counted too, since a read is counted whatever value it returns.
    EXPECT_EQ(reads, 5);
    // Every other row finds the total in the cache without reading a row again.
    for (int r = 2; r <= 5; ++r)
        EXPECT_EQ(e->evaluate(ctx, r).value.toString(), "400");
    EXPECT_EQ(ctx.columnReads, reads);

    // Group totals are kept per group.
    auto g = Expression::parse(QStringLiteral("sum(amount for group 1)"));
    ASSERT_TRUE(g);
    EXPECT_EQ(g->evaluate(ctx, 1).value.toString(), "300.5");
    EXPECT_EQ(g->evaluate(ctx, 4).value.toString(), "99.5");
    // Going back to the first group after the second shows that storing one group's total did not
    // displace the other's.
    EXPECT_EQ(g->evaluate(ctx, 2).value.toString(), "300.5");
}

TEST(Aggregate, ARunningSumBuildsOnTheRowBefore)
{
    MemoryContext ctx;
    QList<Value> values;
    for (int i = 1; i <= 200; ++i)
        values << Value(i);
    ctx.addColumn("n", values);
    // The sum for one row can start from the stored sum of the row before only when the context
    // keeps results.
    ctx.caching = true;
    auto e = Expression::parse(QStringLiteral("cumulativesum(n for all)"));
    ASSERT_TRUE(e);
    double expected = 0;
    // Ascending order matters: each row finds its predecessor already stored. The expected sum
    // grows to 200 * 201 / 2 = 20100, and whole numbers of this size are exact in a double, so
    // plain equality holds.
    for (int r = 1; r <= 200; ++r) {
        expected += r;
        ASSERT_EQ(e->evaluate(ctx, r).value.toDouble(), expected) << "row " << r;
    }
    // One read per row, not one per row and every row before it.
    EXPECT_EQ(ctx.columnReads, 200);
}

// Built on the row before, a running sum passes over a null item with the sum
// so far, for money and quantities (decimals) as for plain numbers.
TEST(Aggregate, ARunningSumKeepsItsSumOverANullItem)
{
    // The text must be a valid decimal, since the parse result is dereferenced directly.
    const auto dec = [](const char *text) { return Value(*pb::Decimal::parse(QString::fromLatin1(text))); };
    // Sums are compared as text, so 10.10 is expected back as 10.1. A null on the first row gives
    // 0, not null, because no sum exists yet to carry on.
    const struct {
        const char *what;
        QList<Value> items;
        QStringList sums;
    } cases[] = {
        {"decimals",
         {dec("10.10"), Value(), dec("0.05"), Value(), dec("1")},
         {"10.1", "10.1", "10.15", "10.15", "11.15"}},
        {"numbers", {1.5, Value(), 2}, {"1.5", "1.5", "3.5"}},
        {"a null first", {Value(), dec("2.5"), Value()}, {"0", "2.5", "2.5"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh context for each case starts both the cache and the read count from nothing.
        MemoryContext ctx;
        ctx.addColumn("n", c.items);
        ctx.caching = true;
        auto e = Expression::parse(QStringLiteral("cumulativesum(n for all)"));
        ASSERT_TRUE(e);
        QStringList sums;
        for (int r = 1; r <= int(c.items.size()); ++r) {
            const pb::ExprResult result = e->evaluate(ctx, r);
            // Spelling out null makes a sum that was lost at a null item visible in the list
            // comparison.
            sums << (result.value.isNull() ? QStringLiteral("null") : result.value.toString());
        }
        EXPECT_EQ(sums, c.sums);
        EXPECT_EQ(ctx.columnReads, c.items.size()) << "each row built on the one before";
    }
}

TEST(Sort, SpecificationsParse)
{
    struct C {
        const char *sortText;
        int keys;
        QList<bool> ascending;
    };
    // A key without a letter sorts ascending, and the letter may be in either case. Blank text is
    // a valid specification with no keys. The commas inside mid(name, 1, 2) belong to the call and
    // do not start a new key.
    for (const C &c : std::vector<C>{{"amount D, id A", 2, {false, true}},
                                     {"#3 A", 1, {true}},
                                     {"upper(name) d", 1, {false}},
                                     {"amount", 1, {true}},
                                     {"", 0, {}},
                                     {"  ", 0, {}},
                                     {"pname A, mid(name, 1, 2) D", 2, {true, false}}}) {
        QList<pb::SortKey> keys;
        QString error;
        ASSERT_TRUE(pb::parseSortSpec(QString::fromUtf8(c.sortText), &keys, &error)) << c.sortText;
        // Stops the test on a wrong count, before the loop below indexes both lists.
        ASSERT_EQ(keys.size(), c.keys) << c.sortText;
        for (int i = 0; i < keys.size(); ++i)
            EXPECT_EQ(keys[i].ascending, c.ascending[i]) << c.sortText << " key " << i;
    }
    QList<pb::SortKey> keys;
    QString error;
    // A rejected specification must give a reason and leave no keys behind, not even the ones read
    // before the mistake.
    EXPECT_FALSE(pb::parseSortSpec(QStringLiteral("amount X Y"), &keys, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_FALSE(pb::parseSortSpec(QStringLiteral("mid(name, A"), &keys, &error));
}

TEST(Sort, RowsOrderByKeys)
{
    MemoryContext ctx = makeList();
    struct C {
        const char *sortText;
        QList<int> order;
    };
    // With "#2 D, #1 A" the pname values put the three 12s first, on rows 1, 2 and 4 by id, then 7
    // on row 3 and 3 on row 5. With "name A, id A" the null on row 4 leads, and the two rows
    // holding a are settled by id.
    for (const C &c : std::vector<C>{
             {"amount D", {2, 1, 4, 5, 3}}, // null sorts lowest
             {"amount A", {3, 5, 4, 1, 2}},
             {"pname A, id D", {5, 3, 4, 2, 1}},
             {"#2 D, #1 A", {1, 2, 4, 3, 5}},
             {"name A, id A", {4, 2, 5, 1, 3}},
         }) {
        QList<pb::SortKey> keys;
        ASSERT_TRUE(pb::parseSortSpec(QString::fromUtf8(c.sortText), &keys)) << c.sortText;
        QList<int> rows = {1, 2, 3, 4, 5};
        // The comparison already takes each key's direction into account, so below zero means that
        // a goes first for descending keys too. Rows equal on every key keep their row order.
        std::stable_sort(rows.begin(), rows.end(),
                         [&](int a, int b) { return pb::compareRows(keys, ctx, a, b) < 0; });
        EXPECT_EQ(rows, c.order) << c.sortText;
    }
}

TEST(Sort, CompareValues)
{
    struct C {
        Value a, b;
        int sign;
    };
    // Text compares by character code, so a (97) comes after B (66), and trailing blanks do not
    // count. Null sorts below 0 and equals another null, unlike the = operator in expressions. As
    // text "12" would come before "9", but against a number it compares as 12. A date equals the
    // date-time at its midnight.
    for (const C &c : std::vector<C>{
             {Value(1), Value(2), -1},
             {Value(2.5), Value(2.5), 0},
             {Value("a"), Value("B"), 1}, // case-sensitive code order
             {Value("abc  "), Value("abc"), 0},
             {Value(), Value(0), -1},
             {Value(), Value(), 0},
             {Value("12"), Value(9), 1}, // numbers, not text
             {Value("x"), Value(9), 1},
             {Value(QDate(2024, 3, 1)), Value("2024-03-02"), -1},
             {Value(QDate(2024, 3, 1)), Value(QDateTime(QDate(2024, 3, 1), QTime(0, 0))), 0},
             {Value(QTime(10, 0)), Value(QTime(9, 59)), 1},
             {Value(true), Value(1), 0},
         }) {
        const int got = pb::compareValues(c.a, c.b);
        // Only the sign is checked, so compareValues is free to return any magnitude.
        EXPECT_EQ((got > 0) - (got < 0), c.sign)
            << c.a.toString().toStdString() << " vs " << c.b.toString().toStdString();
        // Swapping the operands must flip the sign; a sort relies on that to give a consistent
        // order.
        const int back = pb::compareValues(c.b, c.a);
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

TEST(Aggregate, CrosstabGraphAndObjectRanges)
{
    MemoryContext ctx = makeList();
    struct Case {
        const char *expression;
        int row;
        const char *expected;
    };
    // A crosstab covers every row it shows; without an object, a graph or OLE
    // object's range is every row too.
    const Case everyRow[] = {{"sum(payamount for crosstab)", 1, "150"},
                             {"sum(payamount for graph)", 1, "150"},
                             {"count(id for object)", 4, "5"}};
    // Runs before setObjectRange, because the context has no call that returns the range to unset.
    for (const Case &c : everyRow)
        EXPECT_EQ(eval(ctx, c.expression, c.row), c.expected) << c.expression;
    // With a Rows option of rows 3-5, `for graph` and `for object` take those rows only.
    ctx.setObjectRange({3, 5});
    // Rows 3-5 of payamount give 30 + 40 + 50 = 120, and the running sum at row 4 is 30 + 40 = 70.
    // Evaluating at row 1, outside the range, still yields the range's total. The crosstab and all
    // ranges keep 150, so the object's range does not leak into them.
    const Case objectRows[] = {
        {"sum(payamount for graph)", 1, "120"},    {"count(id for object)", 1, "3"},
        {"max(name for graph)", 1, "c"},           {"cumulativesum(payamount for graph)", 4, "70"},
        {"sum(payamount for crosstab)", 1, "150"}, {"sum(payamount for all)", 1, "150"}};
    for (const Case &c : objectRows)
        EXPECT_EQ(eval(ctx, c.expression, c.row), c.expected) << c.expression;
}
