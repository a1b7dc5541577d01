/*
 * Feeds statements written in Jet's dialect of SQL to `pb::translateJet` and compares the SQLite
 * text that comes back, character for character. Most tests are a table of input and expected
 * pairs which one shared loop walks, so covering a new form takes just a new row. Nothing here
 * opens a database: a row proves what text is produced, not that SQLite accepts it. The last test
 * instead compares two lists of function names, the one the translator reports and the one the
 * library's table expands to. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "platform/db/JetSql.h"

namespace
{

// One row of a table. Both texts are read as UTF-8, so this source must stay in that encoding for
// the rows with Chinese text to mean what they show.
struct Case {
    const char *jet;
    // Must match exactly, spaces and letter case included: the blank left after a date literal at
    // the end of a statement, for one, is part of the expected text.
    const char *sqlite;
};

// Takes a half-open range, `end` being one past the last row. A mismatch does not stop the loop,
// so one run reports every bad row. As each failure carries the line number in here, the "from:"
// text is what tells which row it was.
void check(const Case *begin, const Case *end)
{
    for (const Case *c = begin; c != end; ++c)
        EXPECT_EQ(pb::translateJet(QString::fromUtf8(c->jet)).toStdString(), std::string(c->sqlite))
            << "from: " << c->jet;
}

// A literal that can be read becomes quoted text with every part padded to full width, so that
// comparing such texts as strings also puts them in order of time. A date without a time gets
// midnight, while a time alone stays a time. One that can't be read keeps its # signs and comes
// out unchanged.
TEST(JetSql, DateLiterals)
{
    // With slashes the year may stand first or last; when last, the month leads, so 3/5/2024 is
    // the 5th of March. With AM or PM the hour must be 1 to 12: 1:02 PM gives 13:02:00, but 13:00
    // PM and 0:10 AM are left alone. A # inside a quoted string starts no date.
    const Case cases[] = {
        {"WHERE PAYTIME >= #2024-03-01 0:01:01# ", "WHERE PAYTIME >= '2024-03-01 00:01:01' "},
        {"WHERE d = #2024-3-5#", "WHERE d = '2024-03-05 00:00:00'"},
        {"WHERE d <= #2024-03-31 23:59:59#", "WHERE d <= '2024-03-31 23:59:59'"},
        {"WHERE d = #3/5/2024#", "WHERE d = '2024-03-05 00:00:00'"},
        {"WHERE d = #2024/12/1 1:02 PM#", "WHERE d = '2024-12-01 13:02:00'"},
        // The twelfth hour: 12 AM is midnight, 12 PM noon.
        {"WHERE d = #2024/12/1 12:00 AM#", "WHERE d = '2024-12-01 00:00:00'"},
        {"WHERE d = #2024/12/1 12:30 PM#", "WHERE d = '2024-12-01 12:30:00'"},
        {"WHERE d = #12/1/2024 12:59:59 am#", "WHERE d = '2024-12-01 00:59:59'"},
        {"WHERE t = #12:05 PM#", "WHERE t = '12:05:00'"},
        {"WHERE t = #12:05 A#", "WHERE t = '00:05:00'"},
        {"WHERE d = #2024-01-01 13:00 PM#", "WHERE d = #2024-01-01 13:00 PM#"}, // no such hour
        {"WHERE d = #2024-01-01 0:10 AM#", "WHERE d = #2024-01-01 0:10 AM#"},
        {"WHERE d = # 2024-01-02 #", "WHERE d = '2024-01-02 00:00:00'"},
        {"WHERE t = #10:30:00#", "WHERE t = '10:30:00'"},
        {"WHERE d = #2024-02-30#", "WHERE d = #2024-02-30#"}, // no such day: left for the database to refuse
        {"WHERE x = '#2024-01-01#'", "WHERE x = '#2024-01-01#'"},
        // the years of a date: 100 to 9999, as the SQL functions take them
        {"WHERE d = #0100-01-01#", "WHERE d = '0100-01-01 00:00:00'"},
        {"WHERE d = #0050-01-01#", "WHERE d = #0050-01-01#"},
        {"WHERE d = #0099-12-31 23:59:59#", "WHERE d = #0099-12-31 23:59:59#"},
        {"WHERE d = #12/31/0099#", "WHERE d = #12/31/0099#"},
        {"WHERE d = #9999-12-31#", "WHERE d = '9999-12-31 00:00:00'"},
    };
    check(std::begin(cases), std::end(cases));
}

// Jet puts the row count right after SELECT, SQLite at the end, so the number has to be carried to
// the end of the same SELECT, behind its ORDER BY.
TEST(JetSql, TopBecomesLimit)
{
    // In the nested row the limit lands before the closing parenthesis; put at the very end it
    // would limit the outer query instead. A closing semicolon is dropped, as LIMIT after it would
    // fall outside the statement.
    const Case cases[] = {
        {"SELECT TOP 20 * FROM Purchase WHERE 1=1 ", "SELECT * FROM Purchase WHERE 1=1 LIMIT 20"},
        {"select top 5 a from t order by a desc;", "select a from t order by a desc LIMIT 5"},
        {"SELECT DISTINCT TOP 3 a FROM t", "SELECT DISTINCT a FROM t LIMIT 3"},
        {"SELECT DISTINCTROW a FROM t", "SELECT DISTINCT a FROM t"},
        {"SELECT a FROM (SELECT TOP 2 a FROM t ORDER BY a) x WHERE a > 0",
         "SELECT a FROM (SELECT a FROM t ORDER BY a LIMIT 2) x WHERE a > 0"},
        {"SELECT top FROM t", "SELECT top FROM t"}, // a column named top
    };
    check(std::begin(cases), std::end(cases));
}

TEST(JetSql, FunctionsOperatorsAndLiterals)
{
    // SQLite divides two integers as integers, 7 / 2 giving 3, and the factor 1.0 makes it 3.5.
    // The inner parentheses around IsNull's argument keep it whole: with `a OR b`, IS NULL would
    // otherwise bind to b alone. The number of arguments can decide the name: Trim(a) is renamed,
    // trim(a, 'x') is not. A ? is a wildcard only inside a LIKE pattern's quotes; bare, it stays a
    // parameter. Double quotes become a string except where they name something, as after a dot or
    // AS.
    const Case cases[] = {
        {"SELECT iif(IsNull(S1.Qty),0,S1.Qty) FROM S1", "SELECT iif(((S1.Qty) IS NULL),0,S1.Qty) FROM S1"},
        {"SELECT IsNull( a + b ) FROM t", "SELECT ((a + b) IS NULL) FROM t"},
        {"SELECT a & 'x' & b FROM t", "SELECT a || 'x' || b FROM t"},
        {"SELECT a / b FROM t", "SELECT a * 1.0 / b FROM t"},
        {"SELECT a Mod 3 FROM t WHERE f = True OR g = False", "SELECT a % 3 FROM t WHERE f = 1 OR g = 0"},
        {"SELECT Format(PayTime,'yyyy年mm月') FROM Sale",
         "SELECT jet_format(PayTime,'yyyy年mm月') FROM Sale"},
        {"SELECT Mid(a, 2, 3), Left(a,1), Right(a,2), Len(a), InStr(a,'x') FROM t",
         "SELECT jet_mid(a,2,3), jet_left(a,1), jet_right(a,2), jet_len(a), jet_instr(a,'x') FROM t"},
        {"SELECT CStr(a), CLng(b), CInt(b), CDbl(c), CDate(d), Val(e), Nz(f, 0) FROM t",
         "SELECT jet_cstr(a), jet_clng(b), jet_clng(b), jet_cdbl(c), jet_cdate(d), jet_val(e), jet_nz(f,0) "
         "FROM t"},
        {"SELECT Year(d), Month(d), Day(d) FROM t", "SELECT jet_year(d), jet_month(d), jet_day(d) FROM t"},
        {"SELECT DateDiff('d', a, Now()), DateAdd('m', 1, Date()) FROM t",
         "SELECT jet_datediff('d',a,jet_now()), jet_dateadd('m',1,jet_date()) FROM t"},
        {"SELECT UCase(a), LCase(a), Trim(a), Sum(a), Count(*), Avg(a), Max(a) FROM t",
         "SELECT jet_ucase(a), jet_lcase(a), jet_trim(a), Sum(a), Count(*), Avg(a), Max(a) FROM t"},
        {"SELECT date('now')", "SELECT date('now')"}, // SQLite's own date() keeps its arguments
        {"SELECT \"abc\" FROM t WHERE x = \"it's \"\"q\"\"\"", "SELECT 'abc' FROM t WHERE x = 'it''s \"q\"'"},
        {"SELECT t.\"Name\" AS \"N\" FROM t", "SELECT t.\"Name\" AS \"N\" FROM t"},
        {"SELECT [Order Date] FROM [My Table]", "SELECT [Order Date] FROM [My Table]"},
        {"WHERE a LIKE 'ab*c?' AND b LIKE '%x%'", "WHERE a LIKE 'ab%c_' AND b LIKE '%x%'"},
        {"WHERE a LIKE ? ", "WHERE a LIKE ? "},
        {"SELECT 'IsNull(x) & Format(y) TOP 3 #1/1/2024# /' FROM t",
         "SELECT 'IsNull(x) & Format(y) TOP 3 #1/1/2024# /' FROM t"},
        {"SELECT 'it''s' & x FROM t", "SELECT 'it''s' || x FROM t"},
        {"INSERT INTO Sale (ID, PName) VALUES (?, ?)", "INSERT INTO Sale (ID, PName) VALUES (?, ?)"},
        {"FROM Purchase P LEFT JOIN (SELECT 1) S1", "FROM Purchase P LEFT JOIN (SELECT 1) S1"},
        {"CREATE TABLE t (a INT(11), b DATETIME DEFAULT (datetime('now')), c REAL)",
         "CREATE TABLE t (a INT(11), b DATETIME DEFAULT (datetime('now')), c REAL)"},
        {"SELECT Int(a), Round(b, 2), Date() FROM t", "SELECT jet_int(a), jet_round(b,2), jet_date() FROM t"},
        {"SELECT Log(a), Sqr(b), Atn(c), Exp(d) FROM t",
         "SELECT jet_log(a), jet_sqr(b), jet_atn(c), jet_exp(d) FROM t"},
        // the library's own where SQLite's functions of these names answer otherwise
        {"SELECT Abs(a), Sin(a), Cos(a), Tan(a), Hex(a) FROM t",
         "SELECT jet_abs(a), jet_sin(a), jet_cos(a), jet_tan(a), jet_hex(a) FROM t"},
        {"SELECT Chr(a), ChrW(a), Asc(b), AscW(b), LTrim(b), RTrim(b), Replace(b, 'x', 'y') FROM t",
         "SELECT jet_chr(a), jet_chrw(a), jet_asc(b), jet_ascw(b), jet_ltrim(b), jet_rtrim(b), "
         "jet_replace(b,'x','y') FROM t"},
        {"INSERT OR REPLACE INTO t (a) VALUES (1)", "INSERT OR REPLACE INTO t (a) VALUES (1)"},
        // forms Jet's functions have not are SQLite's own, and keep their names
        {"SELECT trim(a, 'x'), Trim(a), RTrim(a, ' '), log(2, 8), Log(8) FROM t",
         "SELECT trim(a,'x'), jet_trim(a), RTrim(a,' '), log(2,8), jet_log(8) FROM t"},
    };
    check(std::begin(cases), std::end(cases));
}

// The program's own statements for the main window's lists and charts.
TEST(JetSql, TheProgramsStatements)
{
    // Here the rules meet in one statement: the division inside IsNull is rewritten too, and the
    // 1.0 goes before the slash, so sum / sum * x is still worked out from left to right. Format
    // changes alike in the select list and in GROUP BY, which keeps the two expressions the same.
    // Outside function calls, tabs, line breaks and runs of spaces come through as they were.
    const Case cases[] = {
        {" SELECT P.PName as PName,  iif(IsNull(S1.Qty),0,S1.Qty) as Sqty, sum(P.Amount) / sum(P.Qty) as "
         "Pprice, "
         "  sum(P.Amount) / sum(P.Qty) * iif(IsNull(S1.Qty),0,S1.Qty) as Pamount, "
         "  iif(IsNull(S1.Amount / S1.Qty),0,S1.Amount / S1.Qty) as Sprice, "
         "iif(IsNull(S1.Amount),0,S1.Amount) as "
         "Samount,  iif(IsNull(S1.Amount),0,S1.Amount) - sum(P.Amount) / sum(P.Qty) * "
         "iif(IsNull(S1.Qty),0,S1.Qty) "
         "as SProfit  FROM Purchase P LEFT JOIN   \t(SELECT S.PName,sum(S.Qty) AS Qty,sum(S.Amount) AS "
         "Amount "
         "FROM Sale S  WHERE S.Paytime >= #2024-03-01 00:00:01# AND S.Paytime <= #2024-03-31 23:59:59#  "
         "group by "
         "S.PName) S1  ON P.PName=S1.PName   GROUP BY P.PName,S1.Qty,S1.Amount ",
         " SELECT P.PName as PName,  iif(((S1.Qty) IS NULL),0,S1.Qty) as Sqty, sum(P.Amount) * 1.0 / "
         "sum(P.Qty) as "
         "Pprice,   sum(P.Amount) * 1.0 / sum(P.Qty) * iif(((S1.Qty) IS NULL),0,S1.Qty) as Pamount,   "
         "iif(((S1.Amount * 1.0 / S1.Qty) IS NULL),0,S1.Amount * 1.0 / S1.Qty) as Sprice, "
         "iif(((S1.Amount) IS NULL),0,S1.Amount) as Samount,  iif(((S1.Amount) IS NULL),0,S1.Amount) - "
         "sum(P.Amount) * 1.0 / sum(P.Qty) * iif(((S1.Qty) IS NULL),0,S1.Qty) as SProfit  FROM Purchase P "
         "LEFT "
         "JOIN   \t(SELECT S.PName,sum(S.Qty) AS Qty,sum(S.Amount) AS Amount FROM Sale S  WHERE S.Paytime >= "
         "'2024-03-01 00:00:01' AND S.Paytime <= '2024-03-31 23:59:59'  group by S.PName) S1  ON "
         "P.PName=S1.PName   GROUP BY P.PName,S1.Qty,S1.Amount "},
        {"SELECT Format(PayTime,'yyyy年mm月') as Stime,sum(Amount) as Samount\nFROM Sale\n"
         "GROUP BY Format(PayTime,'yyyy年mm月')",
         "SELECT jet_format(PayTime,'yyyy年mm月') as Stime,sum(Amount) as Samount\nFROM Sale\n"
         "GROUP BY jet_format(PayTime,'yyyy年mm月')"},
        {"SELECT DictDetail.Referred AS SName, SUM(Amount) AS SAmount FROM Sale,DictDetail  WHERE Sale.PName "
         "= "
         "DictDetail.ID AND PayTime >= #2026-05-01# AND PAYTIME <= #2026-05-31 23:59:59# GROUP BY "
         "DictDetail.Referred",
         "SELECT DictDetail.Referred AS SName, SUM(Amount) AS SAmount FROM Sale,DictDetail  WHERE Sale.PName "
         "= "
         "DictDetail.ID AND PayTime >= '2026-05-01 00:00:00' AND PAYTIME <= '2026-05-31 23:59:59' GROUP BY "
         "DictDetail.Referred"},
        {"SELECT TOP 20 sale.OrderNo, sale.ID FROM sale LEFT JOIN Client ON sale.ClientID = Client.ID ",
         "SELECT sale.OrderNo, sale.ID FROM sale LEFT JOIN Client ON sale.ClientID = Client.ID LIMIT 20"},
        {"DELETE FROM Operators where Opname <> 'Admin' and Opname <> '全部'",
         "DELETE FROM Operators where Opname <> 'Admin' and Opname <> '全部'"},
    };
    check(std::begin(cases), std::end(cases));
}

// Every function of the library that translated statements call is one the
// library's table holds (which it registers and the start checks a library
// for), and each of them is one they call.
TEST(JetSql, TheLibrarysTableHoldsEveryFunctionTheStatementsCall)
{
    // A set, so neither the order of the names nor a name listed more than once affects the
    // comparison.
    QSet<QString> table;
// The header is expanded here in the middle of the function, each entry turning into one
// insertion. The macro must be defined before the include. It uses the name alone, so the
// functions given as `fn` need not be declared in this test.
#define JET_FUNCTION(name, argc, deterministic, fn) table << QStringLiteral(#name);
#include "platform/db/JetFunctions.h"
#undef JET_FUNCTION
    // Held in a variable because begin() and end() below must belong to the same list; two calls
    // would give iterators into two different ones.
    const QStringList called = pb::jetExtensionFunctions();
    // Equality fails in both directions, for a name missing from the table as well as for one left
    // over in it. Argument counts are not compared.
    EXPECT_EQ(QSet<QString>(called.begin(), called.end()), table);
}

} // namespace
