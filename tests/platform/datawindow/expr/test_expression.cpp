/*
 * These tests state the expression language as tables: source text, the row to evaluate at, and
 * the typed result. Most of them go through runCases(), which parses each text, evaluates it
 * against one shared purchase list and compares what show() makes of the value. Filters instead go
 * through rowsPassing(), which collects the rows that a condition lets through. The remaining
 * tests call the parser directly to check error reports, validation, repeated use of one parsed
 * expression, and the clock. The expected values depend on the list's data and on the order of its
 * columns.
 */
#include "MemoryContext.h"

#include "platform/runtime/Builtins.h"

#include "platform/datawindow/expr/Expression.h"
#include "platform/runtime/TestSeams.h"

#include <gtest/gtest.h>

#include <algorithm>

using pb::Expression;
using pb::Value;
using pbtest::MemoryContext;

namespace
{

// A value as "type:text", so tables can say what type they expect.
QString show(const Value &v)
{
    // The prefix keeps apart values that print alike: the text 1 is S:1 and the number is N:1, so
    // a wrong result type fails even when the characters agree.
    switch (v.type()) {
    case Value::Type::Null:
        return QStringLiteral("null");
    case Value::Type::Number:
        return QStringLiteral("N:") + pb::numberToString(v.toDouble());
    case Value::Type::String:
        return QStringLiteral("S:") + v.toString();
    case Value::Type::Boolean:
        return QStringLiteral("B:") + v.toString();
    case Value::Type::Date:
        return QStringLiteral("D:") + v.toString();
    case Value::Type::Time:
        return QStringLiteral("T:") + v.toString();
    case Value::Type::DateTime:
        return QStringLiteral("DT:") + v.toString();
    }
    // Reached only for a type without a case above; the empty text matches no expected value in
    // the tables.
    return QString();
}

// Five rows of a purchase list, two level-1 groups (rows 1-2 and 3-5).
MemoryContext makeList()
{
    // Column order is part of the data, because #1, #2 and #3 in the tables mean id, pname and
    // qty. Insert a new column at the end.
    MemoryContext c;
    c.addColumn("id", {1, 2, 3, 4, 5});
    c.addColumn("pname", {12, 12, 7, 12, 3});
    // Holds a zero and a null so that the tables can tell the two apart, and 10 and 100 to sit
    // exactly on the limits of the between cases.
    c.addColumn("qty", {10, 0, 100, Value(), 55.5});
    c.addColumn("stock", {5, 30, 50, 10, 70});
    // Mixed case on purpose: expressions reach it as alarmqty and as AlarmQty.
    c.addColumn("AlarmQty", {20, 5, 50, 10, 60});
    // Digits stored as text, to be compared both with '1' and with the number 1.
    c.addColumn("ispay", {"1", "0", "1", "1", "0"});
    // The blanks after Banana count in len() but not in an equality test. Rows 1 and 2 differ only
    // in case.
    c.addColumn("name", {"Apple", "apple", "Banana  ", "Cherry", Value()});
    c.addColumn("amount", {100.5, 200, Value(), 50, 49.5});
    c.addColumn("username", {"15", "15", "16", "15", "7"});
    c.addColumn("phone", {"13800001111", "02155501380", "139", Value(), "138"});
    // Rows 1 and 2 are one second apart, and rows 3 and 4 lie on either side of midnight, so a
    // time filter that is off by one second picks the wrong rows.
    c.addColumn("dealtime",
                {QDateTime(QDate(2024, 3, 1), QTime(0, 0, 0)), QDateTime(QDate(2024, 3, 1), QTime(0, 0, 1)),
                 QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59)),
                 QDateTime(QDate(2024, 3, 8), QTime(0, 0, 0)),
                 QDateTime(QDate(2024, 3, 5), QTime(12, 30, 0))});
    c.setGroupStarts({1, 3});
    // Row 2 stays current whichever row is evaluated, which lets the tables tell currentrow() from
    // getrow().
    c.setCurrentRow(2);
    c.setNewRows({5});
    c.setDisplay("ispay", {{"0", QStringLiteral("否")}, {"1", QStringLiteral("是")}});
    return c;
}

// The expected text is in the form that show() produces, type prefix included.
struct Case {
    const char *expr;
    int row;
    QString expected;
};

// A failed parse or evaluation ends the table there, since ASSERT returns from this function; the
// test that called it continues. A wrong value is only recorded, and the next case runs.
void runCases(const std::vector<Case> &cases)
{
    MemoryContext ctx = makeList();
    for (const Case &c : cases) {
        // The literals hold Chinese text, so they are decoded as UTF-8.
        const QString text = QString::fromUtf8(c.expr);
        QString error;
        auto e = Expression::parse(text, &error);
        ASSERT_TRUE(e) << c.expr << ": " << error.toStdString();
        const pb::ExprResult r = e->evaluate(ctx, c.row);
        ASSERT_TRUE(r.ok) << c.expr << ": " << r.error.toStdString();
        EXPECT_EQ(show(r.value), c.expected) << c.expr << " at row " << c.row;
    }
}

} // namespace

TEST(Expression, OperatorsPrecedenceAndTypes)
{
    // Powers group from the left: (2 ^ 3) ^ 2 = 64, where grouping from the right would give 512.
    // If and bound tighter than or, the first mixed case would be true instead of false. In "not
    // 1=1 and 1=2" the not applies to (true and false), giving true; applied to 1=1 alone, the
    // result would be false. Adding a number to text joins the two.
    runCases({
        {"1 + 2 * 3", 1, "N:7"},
        {"(1 + 2) * 3", 1, "N:9"},
        {"7 - 2 - 1", 1, "N:4"},
        {"10 / 4", 1, "N:2.5"},
        {"2 ^ 3 ^ 2", 1, "N:64"}, // left to right
        {"-2 ^ 2", 1, "N:4"},     // the sign belongs to the number
        {"2 * -3", 1, "N:-6"},
        {"-qty + 1", 1, "N:-9"},
        {"1.5e2 + .5", 1, "N:150.5"},
        {"'ab' + 'cd'", 1, "S:abcd"},
        {"'a' + 1", 1, "S:a1"},
        {"1 = 1", 1, "B:true"},
        {"2 <> 2", 1, "B:false"},
        {"3 >= 3 and 2 <= 1", 1, "B:false"},
        {"1 != 2", 1, "B:true"},
        {"1 not = 2", 1, "B:true"},
        // and/or have one precedence and go left to right: (t or t) and f
        {"1=1 or 1=1 and 1=2", 1, "B:false"},
        {"1=2 and 1=1 or 1=1", 1, "B:true"},
        // not takes everything after it
        {"not 1=1 and 1=2", 1, "B:true"},
        {"1=1 and not 1=2", 1, "B:true"},
        {"true and not false", 1, "B:true"},
    });
}

TEST(Expression, StringLiteralsAndEscapes)
{
    // A tilde starts an escape: ~065 is a character code in decimal, here A, and ~h42 is one in
    // hexadecimal, here B. A doubled tilde stands for itself. A quote of the other kind needs no
    // escape, as in "it's".
    runCases({
        {"'it~'s'", 1, "S:it's"},
        {"\"say ~\"hi~\"\"", 1, "S:say \"hi\""},
        {"\"it's\"", 1, "S:it's"},
        {"'a~~b'", 1, "S:a~b"},
        {"'a~tb'", 1, "S:a\tb"},
        {"'~r~n'", 1, "S:\r\n"},
        {"'~065~h42'", 1, "S:AB"},
        {"''", 1, "S:"},
        {"'全部'", 1, "S:全部"},
    });
}

TEST(Expression, NamesAndKeywordsIgnoreCase)
{
    // The number in square brackets is an offset from the row being evaluated, so id[1] at row 4
    // reads row 5. An offset that lands before the first row gives null, not an error.
    runCases({
        {"QTY", 1, "N:10"},
        {"Qty + ID", 3, "N:103"},
        {"alarmqty", 1, "N:20"},
        {"#3", 1, "N:10"},
        {"#1 + #2", 2, "N:14"},
        {"IF(ID = 1, 'one', 'other')", 1, "S:one"},
        {"If(GetRow()=currentRow(),1,0)", 2, "N:1"},
        {"1=1 AND 2=2 Or 1=2", 1, "B:true"},
        {"NOT 1 = 2", 1, "B:true"},
        {"name LIKE 'App%'", 1, "B:true"},
        {"amount[-1]", 2, "N:100.5"},
        {"amount[-1]", 1, "null"},
        {"id[1]", 4, "N:5"},
    });
}

TEST(Expression, NullPropagation)
{
    // Arithmetic, joining and the functions mid and string pass a null on, and dividing by zero
    // gives null too. A comparison turns it into false, which is why if(qty > 5, ...) takes its
    // second branch on row 4. The two-argument max skips the null and answers 3.
    runCases({
        {"qty * 2", 4, "null"},
        {"qty + 1", 4, "null"},
        {"-qty", 4, "null"},
        {"'x' + name", 5, "null"},
        {"1 / 0", 1, "null"},
        {"mid(name, 1, 2)", 5, "null"},
        {"string(qty)", 4, "null"},
        // comparisons with null are false, and not of them true
        {"qty > 5", 4, "B:false"},
        {"qty = qty", 4, "B:false"},
        {"not qty > 5", 4, "B:true"},
        {"qty in (1, 2)", 4, "B:false"},
        {"isnull(qty)", 4, "B:true"},
        {"isnull(qty)", 1, "B:false"},
        {"if(isnull(qty), 0, qty)", 4, "N:0"},
        {"if(qty > 5, 'big', 'small')", 4, "S:small"},
        {"max(qty, 3)", 4, "N:3"},
        // like, in and between with a null operand are false, their negated forms too;
        // only not before the whole comparison turns it true
        {"name like 'A%'", 5, "B:false"},
        {"name not like 'A%'", 5, "B:false"},
        {"'Apple' not like name", 5, "B:false"},
        {"qty not in (1, 2)", 4, "B:false"},
        {"qty between 10 and 100", 4, "B:false"},
        {"qty not between 10 and 100", 4, "B:false"},
        {"pname not between qty and 100", 4, "B:false"},
        {"not (qty between 10 and 100)", 4, "B:true"},
    });
}

TEST(Expression, ComparisonsOfTextNumbersAndDates)
{
    // A date compared with a date-time counts as its midnight, so row 2, one second into the day,
    // is later than date('2024-03-01'). Quoted text next to a date-time is read as a date, and
    // next to a number as a number: '12' > 9 would be false character by character.
    runCases({
        {"name = 'Apple'", 1, "B:true"},
        {"name = 'Apple'", 2, "B:false"}, // case counts
        {"upper(name) = 'APPLE'", 2, "B:true"},
        {"name = 'Banana'", 3, "B:true"},  // trailing blanks do not
        {"name = ' Apple'", 1, "B:false"}, // leading blanks do
        {"name < 'Banana'", 1, "B:true"},
        {"pname = '12'", 1, "B:true"}, // a number column against quoted digits
        {"ispay = 1", 1, "B:true"},
        {"ispay = 1", 2, "B:false"},
        {"'12' > 9", 1, "B:true"}, // as numbers, not as text
        {"dealtime > date('2024-03-01')", 2, "B:true"},
        {"dealtime >= '2024-03-07'", 3, "B:true"},
    });
}

TEST(Expression, LikeInBetween)
{
    // Both limits of between are included: 10 and 100 pass, 0 does not. The first and after
    // between belongs to it, and only the second one joins the next condition, as the last case
    // shows. Even the pattern % does not match a null.
    runCases({
        {"name like 'App%'", 1, "B:true"},
        {"name like 'App%'", 2, "B:false"},
        {"name like '_pple'", 2, "B:true"},
        {"name like '%an%'", 3, "B:true"},
        {"name like '%'", 5, "B:false"},
        {"name not like 'A%'", 2, "B:true"},
        {"phone like '%138%'", 1, "B:true"},
        {"phone like '%138%'", 2, "B:true"},
        {"phone like '%138%'", 3, "B:false"},
        {"pname in (7, 3)", 3, "B:true"},
        {"pname in (7, 3)", 1, "B:false"},
        {"pname not in (7, 3)", 1, "B:true"},
        {"ispay in ('1')", 4, "B:true"},
        {"qty between 10 and 100", 1, "B:true"},
        {"qty between 10 and 100", 3, "B:true"},
        {"qty between 10 and 100", 2, "B:false"},
        {"qty not between 10 and 100", 2, "B:true"},
        {"qty between 10 and 100 and id = 5", 5, "B:true"},
    });
}

// LIKE: % is any run of characters, _ any one; a % or _ in the text is a
// character like any other. Case counts, as in the engine's other comparisons.
TEST(Expression, LikeWildcards)
{
    // The pattern has to cover the whole text, so abc does not match a_. In abcabd the pattern
    // %ab_ fits only at the second ab: trying the first leaves characters over, and the matcher
    // must go on to a later place.
    const struct {
        const char *text;
        const char *pattern;
        bool matches;
    } cases[] = {
        {"%x", "%", true},         {"a%b", "a%", true},   {"a%xc", "a%c", true},
        {"a%b", "a%%", true},      {"a%b", "%%b", true},  {"%", "%", true},
        {"%%", "%", true},         {"%", "_", true},      {"50%", "%0%", true},
        {"50%", "%%%", true},      {"a_c", "a_c", true},  {"abc", "a_c", true},
        {"a_", "a%_", true},       {"x%", "%x", false},   {"%x", "x%", false},
        {"ab", "a_c", false},      {"abc", "a_", false},  {"abc", "%b", false},
        {"", "%", true},           {"", "%%", true},      {"", "", true},
        {"", "_", false},          {"a", "", false},      {"abcabd", "%ab_", true},
        {"abcabd", "%abc", false}, {"ABC", "abc", false}, {"abc", "A%", false},
        {"Apple", "%PP%", false},
    };
    MemoryContext ctx = makeList();
    for (const auto &c : cases) {
        // No operand is null here, so not like must give the exact opposite of like for each pair.
        for (const bool negated : {false, true}) {
            // One arg() call with three values fills the places in a single pass. Chained calls
            // would search the text already inserted, where a percent sign before a digit would be
            // taken for another place.
            const QString text = QStringLiteral("'%1' %2like '%3'")
                                     .arg(QString::fromUtf8(c.text), QString::fromUtf8(negated ? "not " : ""),
                                          QString::fromUtf8(c.pattern));
            SCOPED_TRACE(text.toStdString());
            auto e = Expression::parse(text);
            ASSERT_TRUE(e);
            const pb::ExprResult r = e->evaluate(ctx, 1);
            ASSERT_TRUE(r.ok) << r.error.toStdString();
            // Comparing with negated flips the expected answer: a pair that matches is true under
            // like and false under not like.
            EXPECT_EQ(show(r.value), QStringLiteral("B:") + ((c.matches != negated) ? "true" : "false"));
        }
    }
}

TEST(Expression, IfAndCase)
{
    // A when may list several values, hold a range with both ends included, or test with is. The
    // null quantity on row 4 fits neither the range nor the test, so it falls to else. With no
    // match and no else, the result is null.
    runCases({
        {"if(qty > 50, 'high', 'low')", 3, "S:high"},
        {"if(qty > 50, 'high', 'low')", 1, "S:low"},
        {"if(1 = 1, 1, nosuch)", 1, "N:1"}, // the branch not taken is not evaluated
        {"case(pname when 12 then 'a' when 7, 3 then 'b' else 'c')", 1, "S:a"},
        {"case(pname when 12 then 'a' when 7, 3 then 'b' else 'c')", 3, "S:b"},
        {"case(pname when 12 then 'a' when 7, 3 then 'b' else 'c')", 5, "S:b"},
        {"case(pname when 1 then 'a')", 1, "null"},
        {"CASE(qty WHEN 0 TO 20 THEN 'low' WHEN IS > 50 THEN 'high' ELSE 'mid')", 1, "S:low"},
        {"case(qty when 0 to 20 then 'low' when is > 50 then 'high' else 'mid')", 2, "S:low"},
        {"case(qty when 0 to 20 then 'low' when is > 50 then 'high' else 'mid')", 3, "S:high"},
        {"case(qty when 0 to 20 then 'low' when is > 50 then 'high' else 'mid')", 4, "S:mid"},
        {"case(ispay when '1' then '是' else '否')", 2, "S:否"},
    });
}

TEST(Expression, NumericFunctions)
{
    // The result of mod takes the sign of the first number. Rounding moves a half away from zero
    // and gives 2.68 for 2.675, although the nearest double lies slightly below it. Negative
    // places round to tens or hundreds. int goes down, so -2.5 becomes -3, while truncate cuts
    // toward zero. A colour is red + 256 * green + 65536 * blue: 243 + 62464 + 16252928 =
    // 16315635.
    runCases({
        {"mod(7, 3)", 1, "N:1"},
        {"mod(-7, 3)", 1, "N:-1"},
        {"mod(getrow(), 2)", 3, "N:1"},
        {"mod(5, 0)", 1, "null"},
        {"abs(-3.5)", 1, "N:3.5"},
        {"round(2.675, 2)", 1, "N:2.68"},
        {"round(-2.5, 0)", 1, "N:-3"},
        {"round(1234.5678, -2)", 1, "N:1200"},
        {"truncate(2.679, 2)", 1, "N:2.67"},
        {"truncate(-2.679, 1)", 1, "N:-2.6"},
        {"int(-2.5)", 1, "N:-3"},
        {"int(2.5)", 1, "N:2"},
        {"ceiling(2.1)", 1, "N:3"},
        {"sign(-4)", 1, "N:-1"},
        {"sign(0)", 1, "N:0"},
        {"rgb(243,244,248)", 1, "N:16315635"},
        {"RGB(255,0,0)", 1, "N:255"},
        {"rgb(0,0,255)", 1, "N:16711680"},
        {"max(3, 7)", 1, "N:7"},
        {"min('b', 'a')", 1, "S:a"},
        {"number('12.5')", 1, "N:12.5"},
        {"long('abc')", 1, "N:0"},
        {"integer('3.7')", 1, "N:3"},
        {"dec(' 4 ')", 1, "N:4"},
        {"isnumber('12')", 1, "B:true"},
        {"isnumber('12a')", 1, "B:false"},
        {"isnumber(qty)", 1, "B:true"},
    });
}

TEST(Expression, TextFunctions)
{
    // Positions count from 1, and pos answers 0 when nothing is found. Asking past the end gives
    // empty or shorter text, not an error. Lengths count characters, so two Chinese characters are
    // 2. fill repeats its text and cuts it at the length: ab to 5 is ababa. replace takes out
    // three characters from position 2, bcd, and puts X there. The cut for huge counts is at
    // 1048576 characters.
    runCases({
        {"mid('hello', 2, 3)", 1, "S:ell"},
        {"mid('hello', 2)", 1, "S:ello"},
        {"mid('hello', 9)", 1, "S:"},
        {"left('hello', 2)", 1, "S:he"},
        {"left('hello', 0)", 1, "S:"},
        {"right('hello', 3)", 1, "S:llo"},
        {"right('hi', 5)", 1, "S:hi"},
        {"pos('hello', 'l')", 1, "N:3"},
        {"pos('hello', 'l', 4)", 1, "N:4"},
        {"pos('hello', 'z')", 1, "N:0"},
        {"len('你好')", 1, "N:2"},
        {"len(name)", 3, "N:8"},
        {"trim('  a b  ')", 1, "S:a b"},
        {"lefttrim('  a  ')", 1, "S:a  "},
        {"righttrim('  a  ')", 1, "S:  a"},
        {"upper('abC')", 1, "S:ABC"},
        {"lower('AbC')", 1, "S:abc"},
        {"wordcap('hello wORLD')", 1, "S:Hello World"},
        {"fill('ab', 5)", 1, "S:ababa"},
        {"space(3)", 1, "S:   "},
        {"replace('abcdef', 2, 3, 'X')", 1, "S:aXef"},
        {"asc('A')", 1, "N:65"},
        {"char(66)", 1, "S:B"},
        {"string(12.5)", 1, "S:12.5"},
        {"string(1234.5, '#,##0.00')", 1, "S:1,234.50"},
        {"string(dealtime, 'yyyy-mm-dd hh:mm:ss')", 3, "S:2024-03-07 23:59:59"},
        {"string(qty) + '件'", 1, "S:10件"},
        // wild counts are cut rather than exhausting memory
        {"len(fill('ab', 1e12))", 1, "N:1048576"},
        {"len(space(5e15))", 1, "N:1048576"},
        {"mid('abc', 1e300)", 1, "S:"},
    });
}

TEST(Expression, DateFunctions)
{
    // Since a date that does not exist becomes 1900-01-01, isdate is the way to tell the two
    // apart. The span functions subtract the first argument from the second. 2024 is a leap year,
    // so two days after 28 February is 1 March. An offset too large for a date gives null, while a
    // year too large in date() gives 1900-01-01.
    runCases({
        {"date('2024-03-01')", 1, "D:2024-03-01"},
        {"date(2024, 2, 29)", 1, "D:2024-02-29"},
        {"date('2023-02-29')", 1, "D:1900-01-01"}, // the 4GL's answer for a date that does not exist
        {"date(dealtime)", 5, "D:2024-03-05"},
        {"year(date('2024-03-01'))", 1, "N:2024"},
        {"month(dealtime)", 1, "N:3"},
        {"day(dealtime)", 3, "N:7"},
        {"hour(dealtime)", 5, "N:12"},
        {"minute(dealtime)", 5, "N:30"},
        {"second(dealtime)", 3, "N:59"},
        {"daysafter(date('2024-03-01'), date('2024-03-31'))", 1, "N:30"},
        {"relativedate(date('2024-02-28'), 2)", 1, "D:2024-03-01"},
        {"daynumber(date('2024-03-03'))", 1, "N:1"}, // a Sunday
        {"dayname(date('2024-03-01'))", 1, "S:Friday"},
        {"time('10:20:30')", 1, "T:10:20:30"},
        {"datetime(date('2024-03-01'), time('10:20:30'))", 1, "DT:2024-03-01 10:20:30"},
        {"relativetime(time('10:00:00'), 90)", 1, "T:10:01:30"},
        {"secondsafter(time('10:00:00'), time('10:01:00'))", 1, "N:60"},
        {"isdate('2024-02-30')", 1, "B:false"},
        {"isdate('2024-02-29')", 1, "B:true"},
        {"relativedate(date('2024-03-01'), 1e300)", 1, "null"},
        {"date(1e300, 1, 1)", 1, "D:1900-01-01"},
    });
}

TEST(Expression, TodayAndTheStatusDateLine)
{
    MemoryContext ctx = makeList();
    auto e = Expression::parse(QStringLiteral("'日期:'+string(today(),'yyyy年mm月dd日 ')  +' '"));
    ASSERT_TRUE(e);
    // The day is read before and after the evaluation, so a run that crosses midnight still
    // matches one of the two.
    const QDate before = QDate::currentDate();
    const pb::ExprResult r = e->evaluate(ctx, 1);
    const QDate after = QDate::currentDate();
    ASSERT_TRUE(r.ok);
    const QString got = r.value.toString();
    // Qt writes the month as MM, where the expression's format uses mm. The two blanks at the end
    // are the one inside the format and the one added after it.
    EXPECT_TRUE(got == QStringLiteral("日期:") + before.toString(QStringLiteral("yyyy年MM月dd日  ")) ||
                got == QStringLiteral("日期:") + after.toString(QStringLiteral("yyyy年MM月dd日  ")))
        << got.toStdString();
}

TEST(Expression, RowFunctionsAndEngineHooks)
{
    // The answers for lookupdisplay, rowheight and describe come from MemoryContext::callFunction,
    // so they show that the call reaches the context with its row and arguments: rowheight at row
    // 2 is 80 + 2. Row 5 is the only new row.
    runCases({
        {"getrow()", 3, "N:3"},
        {"currentrow()", 4, "N:2"},
        {"rowcount()", 1, "N:5"},
        {"if(currentrow() = getrow(),1,0)", 2, "N:1"},
        {"if(currentrow() = getrow(),1,0)", 3, "N:0"},
        {"if(isrownew(), 0, 1)", 5, "N:0"},
        {"if(isrownew(), 0, 1)", 1, "N:1"},
        {"lookupdisplay(ispay)", 1, "S:是"},
        {"LookUpDisplay( ispay )", 2, "S:否"},
        {"rowheight()", 2, "N:82"},
        {"describe('qty.x')", 1, "S:described:qty.x"},
    });
}

TEST(Expression, PropertyExpressionsOfTheLists)
{
    // White is 255 + 255 * 256 + 255 * 65536 = 16777215. On row 3 stock and alarm quantity are
    // both 50, and equal is not below, so the colour stays black.
    runCases({
        // alternating row background: odd rows grey-blue, even rows white
        {"if(mod(getrow(),2) = 1,rgb(243,244,248),rgb(255,255,255))", 1, "N:16315635"},
        {"if(mod(getrow(),2) = 1,rgb(243,244,248),rgb(255,255,255))", 2, "N:16777215"},
        // the current-row marker
        {"if(currentrow() = getrow(),1,0)", 2, "N:1"},
        {"If(GetRow()=currentRow(),1,0)", 1, "N:0"},
        // red below the alarm quantity
        {"if( stock < AlarmQty, RGB(255,0,0), RGB(0,0,0) )", 1, "N:255"},
        {"if( stock < AlarmQty, RGB(255,0,0), RGB(0,0,0) )", 3, "N:0"},
        {"if( stock < AlarmQty, RGB(255,0,0), RGB(0,0,0) )", 2, "N:0"},
        // a protect expression
        {"if(isrownew(), 0, 1)", 5, "N:0"},
    });
}

namespace
{
// Uses EXPECT and an early return because ASSERT works only in functions that return void. A
// filter that does not parse marks the test as failed and passes no rows.
QList<int> rowsPassing(const QString &filter)
{
    MemoryContext ctx = makeList();
    QString error;
    auto e = Expression::parse(filter, &error);
    EXPECT_TRUE(e) << filter.toStdString() << ": " << error.toStdString();
    QList<int> rows;
    if (!e)
        return rows;
    for (int r = 1; r <= ctx.rowCount(); ++r) {
        QString err;
        if (pb::evaluateCondition(*e, ctx, r, &err))
            rows << r;
        // An error also makes the condition false, so without this check a broken filter could
        // look like one that simply matches nothing.
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    }
    return rows;
}
} // namespace

TEST(Filter, TheQueryDialogsFilters)
{
    struct F {
        const char *filter;
        QList<int> rows;
    };
    // In the purchase query pname leaves rows 1, 2 and 4; the null quantity drops row 4, and the
    // paid flag then drops row 2. In the client query the null phone drops row 4. The time filter
    // compares text, which works because year-first fixed-width text sorts in time order: row 1 is
    // a second too early and row 4 a second too late.
    const std::vector<F> cases = {
        {"1=1", {1, 2, 3, 4, 5}},
        // purchase query: product, quantity range, paid flag (note the double blanks)
        {"1=1 and pname = 12  and qty >= 0 and qty <= 100 and ispay = '1' ", {1}},
        {"1=1 and pname = 12  and qty >= 0 and qty <= 100", {1, 2}},
        // stock query: the product id quoted against a number column
        {"1=1 AND Pname = '12'  AND id >= 0 AND id <= 3", {1, 2}},
        // client query
        {"1=1 AND UserName = '15'  AND Phone like '%138%' ", {1, 2}},
        {"1=1 AND UserName = ''  ", {}},
        // time range through the list's own date-to-text function
        {"1=1 and string(DealTime,'yyyy-mm-dd hh:mm:ss') >= '2024-03-01 00:00:01'  and "
         "string(DealTime,'yyyy-mm-dd hh:mm:ss') <= '2024-03-07 23:59:59' ",
         {2, 3, 5}},
        {"1=1 and status = '75' ", {}}, // there is no status column: no row, no crash
    };
    for (const F &f : cases) {
        // This filter needs its own path, because rowsPassing() counts any evaluation error as a
        // failure and here the error is the expected outcome.
        if (QString::fromUtf8(f.filter).contains(QStringLiteral("status"))) {
            MemoryContext ctx = makeList();
            auto e = Expression::parse(QString::fromUtf8(f.filter));
            ASSERT_TRUE(e);
            QString err;
            EXPECT_FALSE(pb::evaluateCondition(*e, ctx, 1, &err));
            EXPECT_TRUE(err.contains(QStringLiteral("status"))) << err.toStdString();
            // The unknown column can be found without evaluating a row.
            EXPECT_FALSE(e->validate(ctx));
            continue;
        }
        EXPECT_EQ(rowsPassing(QString::fromUtf8(f.filter)), f.rows) << f.filter;
    }
}

TEST(Filter, NullAndNonBooleanResultsCountAsFalse)
{
    MemoryContext ctx = makeList();
    struct C {
        const char *expr;
        int row;
        bool pass;
    };
    // A bare number passes when it is not zero, so 10 passes and 0 does not. Text passes when it
    // reads true, and Apple does not.
    for (const C &c : std::vector<C>{{"qty", 4, false},
                                     {"qty", 1, true},
                                     {"qty", 2, false},
                                     {"name", 1, false},
                                     {"'true'", 1, true},
                                     {"qty > 0", 4, false}}) {
        auto e = Expression::parse(QString::fromUtf8(c.expr));
        ASSERT_TRUE(e);
        EXPECT_EQ(pb::evaluateCondition(*e, ctx, c.row), c.pass) << c.expr << " row " << c.row;
    }
}

TEST(Expression, ParseErrorsAreReportedNotThrown)
{
    // Each text must fail while parsing, before any row or column is known. Among them are an
    // unknown function, calls with too few arguments, a group range without its level, and a quote
    // inside a name that ends the literal early. Empty and blank text are errors too, unlike in a
    // sort specification.
    const char *bad[] = {
        "(1 + 2",
        "1 +",
        "foo(1)",
        "sum(qty for everything)",
        "'abc",
        "1 2",
        "if(1, 2)",
        "mid('a')",
        ")",
        "",
        "   ",
        "name = 'O'Brien'",
        "case(1 then 2)",
        "qty[x]",
        "1 = = 2",
        "and",
        "1 @ 2",
        "sum(qty for group)",
        "between 1 and 2",
        "qty in 1, 2",
    };
    for (const char *text : bad) {
        // Declared inside the loop, so a message left from the previous text cannot satisfy the
        // check.
        QString error;
        auto e = Expression::parse(QString::fromUtf8(text), &error);
        EXPECT_FALSE(e) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}

TEST(Expression, EvaluationErrorsGiveAnErrorStateNotACrash)
{
    MemoryContext ctx = makeList();
    struct C {
        const char *expr;
        const char *mentions;
    };
    // These texts all parse, because whether a column exists or holds numbers depends on the
    // context. Each message must contain the given fragment, so a user can tell which part failed.
    // The context's callFunction has no answer for page().
    for (const C &c : std::vector<C>{{"nosuch + 1", "nosuch"},
                                     {"#99", "#99"},
                                     {"qty * name", "number"},
                                     {"lookupdisplay(name)", "code table"},
                                     {"page()", "page"},
                                     {"rgb('a', 0, 0)", "rgb"},
                                     {"sum(name for all)", "sum"}}) {
        auto e = Expression::parse(QString::fromUtf8(c.expr));
        ASSERT_TRUE(e) << c.expr;
        const pb::ExprResult r = e->evaluate(ctx, 1);
        EXPECT_FALSE(r.ok) << c.expr;
        // A failed evaluation must not hand out a partial value.
        EXPECT_TRUE(r.value.isNull()) << c.expr;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.mentions)))
            << c.expr << ": " << r.error.toStdString();
    }
}

TEST(Expression, ValidateAndIntrospection)
{
    MemoryContext ctx = makeList();
    auto good = Expression::parse(QStringLiteral("if(QTY > AlarmQty, sum(amount for all), #1)"));
    ASSERT_TRUE(good);
    EXPECT_TRUE(good->validate(ctx));
    // Names come back in lower case in order of appearance, including the one inside the
    // aggregate. The reference by number adds no name.
    EXPECT_EQ(good->columnNames(), (QStringList{"qty", "alarmqty", "amount"}));
    EXPECT_TRUE(good->hasAggregate());
    EXPECT_FALSE(good->isColumnReference());

    // Parsing accepts the unknown name; only validating against a context rejects it.
    auto bad = Expression::parse(QStringLiteral("qty + nosuch"));
    ASSERT_TRUE(bad);
    QString error;
    EXPECT_FALSE(bad->validate(ctx, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("nosuch")));

    auto col = Expression::parse(QStringLiteral(" Amount "));
    ASSERT_TRUE(col);
    QString name;
    // The reported name is trimmed and in lower case, while text() further down keeps the source
    // exactly as written.
    EXPECT_TRUE(col->isColumnReference(&name));
    EXPECT_EQ(name, QStringLiteral("amount"));
    EXPECT_FALSE(col->hasAggregate());
    EXPECT_EQ(col->text(), QStringLiteral(" Amount "));
}

TEST(Expression, OneParseServesManyRows)
{
    MemoryContext ctx = makeList();
    // Evaluating must leave nothing of one row behind for the next: row 2 gives 20 + 0 and row 3
    // gives 30 + 1.
    auto e = Expression::parse(QStringLiteral("id * 10 + mod(getrow(), 2)"));
    ASSERT_TRUE(e);
    QStringList got;
    for (int r = 1; r <= 5; ++r)
        got << e->evaluate(ctx, r).value.toString();
    EXPECT_EQ(got, (QStringList{"11", "20", "31", "40", "51"}));
}

TEST(Expression, ACallWrittenTwiceAnswersForEachRow)
{
    MemoryContext ctx = makeList();
    // The same call on both sides: worked out once per row, yet right on every row.
    auto twice = Expression::parse(QStringLiteral("string(qty, '0') + '/' + string(qty, '0')"));
    ASSERT_TRUE(twice);
    // The single call serves as the yardstick, which avoids fixing the formatted text in this
    // test.
    auto once = Expression::parse(QStringLiteral("string(qty, '0')"));
    ASSERT_TRUE(once);
    for (int row = 1; row <= ctx.rowCount(); ++row) {
        const Value one = once->evaluate(ctx, row).value;
        const Value both = twice->evaluate(ctx, row).value;
        // Row 4 has no quantity, so the joined text must be null there as well.
        if (one.isNull())
            EXPECT_TRUE(both.isNull()) << row;
        else
            EXPECT_EQ(both.toString(), one.toString() + u'/' + one.toString()) << row;
    }
    // Inside an aggregate the rows change under the same evaluation.
    auto sum =
        Expression::parse(QStringLiteral("sum(len(string(qty, '0')) + len(string(qty, '0')) for all)"));
    // One evaluation walks over all five rows here, so a call result remembered from the first row
    // would give a wrong total. The quantities 10, 0 and 100 have lengths of 2, 1 and 3.
    ASSERT_TRUE(sum);
    double expected = 0;
    for (int row = 1; row <= ctx.rowCount(); ++row)
        expected += 2 * once->evaluate(ctx, row).value.toString().size();
    EXPECT_EQ(sum->evaluate(ctx, 1).value.toDouble(), expected);
}

TEST(Expression, TodayAndNowReadTheRunTimesClock)
{
    MemoryContext ctx = makeList();
    // Must come before the evaluation, since today() and now() read the clock at that point and
    // not when the text is parsed.
    pb::setNowForTesting(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));
    auto e =
        Expression::parse(QStringLiteral("string(today(), 'yyyy-mm-dd') + ' ' + string(now(), 'hh:mm:ss')"));
    ASSERT_TRUE(e);
    const pb::ExprResult r = e->evaluate(ctx, 1);
    // Stands before the assertions on purpose: a failing ASSERT leaves the test at once, and the
    // fixed time would then carry over into later tests.
    pb::setNowForTesting(QDateTime());
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.value.toString(), QStringLiteral("2023-12-31 23:59:58"));
}
