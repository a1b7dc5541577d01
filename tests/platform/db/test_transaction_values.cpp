/*
 * Sends values into the ledger through the fixture's transaction and checks what comes back, cell
 * by cell, against the type and value expected for the column. Rows are written with Execute, then
 * read back one at a time with SelectInto or as a list with the `all` helper, in ID order so that
 * a row's index matches the case that wrote it. Reads share the transaction of the writes, so they
 * need no commit; only the number test commits, because it compares the results with a second,
 * plain ODBC connection. The later tests run Jet-style statements (# dates, TOP, Format, iif) and
 * check results worked out by hand.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>

#include <sql.h>
#include <sqlext.h>

#include <cmath>
#include <cstring>

#include "tests/platform/db/TransactionFixture.h"
#include "tests/support/InZone.h"
#include "tests/support/WallClock.h"

using tallyra::test::kDsn;
using tallyra::test::readsOnTheClock;
using tallyra::test::TransactionTest;

// Values through the driver: bound and read back by column type, date-times,
// long texts and numbers, and the Jet statements the program runs.
namespace
{

// The column decides the type that comes back, not the value that was bound: the whole number 1
// returns from ID as 1.0, while 74 put into Status returns as the text "74". The second row covers
// NULLs and a date bound without a time.
TEST_F(TransactionTest, BoundValuesComeBackByColumnType)
{
    const QDateTime when(QDate(2024, 3, 1), QTime(9, 30, 5));
    ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, PName, Qty, Amount, Status, Comments, PayTime) "
                        "VALUES (?,?,?,?,?,?,?)",
                        {1, 7, 2.5, 1234.5, 74, QStringLiteral("买家留言：尽快发货 'quoted'"), when}),
              0)
        << t.SQLErrText.toStdString();
    EXPECT_EQ(t.SQLNRows, 1);
    // Qty is left out here while PName and Comments are bound as null, so the reads below meet
    // both ways a column can come to hold NULL.
    ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, PName, Comments, PayTime) VALUES (?,?,?,?)",
                        {2, pb::Value::null(), pb::Value::null(), QDate(2024, 3, 2)}),
              0);

    auto row =
        t.SelectInto("SELECT ID, PName, Qty, Amount, Status, Comments, PayTime FROM Sale WHERE ID = ?", {1});
    ASSERT_TRUE(row.hasRow()) << t.SQLErrText.toStdString();
    EXPECT_EQ(t.SQLCode, 0);
    EXPECT_EQ(t.SQLNRows, 1);
    ASSERT_EQ(row.values().size(), 7);
    EXPECT_EQ(row.value(0), pb::Value(1.0));
    EXPECT_EQ(row.value(1), pb::Value(7.0));
    EXPECT_EQ(row.value(2), pb::Value(2.5));
    EXPECT_EQ(row.value(3), pb::Value(1234.5));
    EXPECT_EQ(row.value(4), pb::Value(QStringLiteral("74"))); // a whole number stored in text has no ".0"
    EXPECT_EQ(row.value(5), pb::Value(QStringLiteral("买家留言：尽快发货 'quoted'")));
    EXPECT_TRUE(readsOnTheClock(row.value(6), when.date(), when.time()));

    row = t.SelectInto("SELECT PName, Comments, PayTime, Qty FROM Sale WHERE ID = 2");
    ASSERT_TRUE(row.hasRow());
    EXPECT_TRUE(row.value(0).isNull());
    EXPECT_TRUE(row.value(1).isNull());
    EXPECT_TRUE(readsOnTheClock(row.value(2), QDate(2024, 3, 2)));
    EXPECT_TRUE(row.value(3).isNull());

    // Text longer than one read of the driver arrives whole.
    QString longText;
    // The 5000 characters take three bytes each in UTF-8, 15000 bytes in all. The text cycles
    // through 500 different characters, so a piece that is lost, repeated or out of place changes
    // the comparison.
    for (int i = 0; i < 5000; ++i)
        longText += QChar(0x4E00 + i % 500);
    ASSERT_EQ(t.Execute("UPDATE Sale SET Comments = ? WHERE ID = 2", {longText}), 0);
    row = t.SelectInto("SELECT Comments FROM Sale WHERE ID = 2");
    ASSERT_TRUE(row.hasRow());
    EXPECT_EQ(row.value(0).toString(), longText);

    // The stored form of a date-time is the text the ledger keeps.
    row = t.SelectInto("SELECT CAST(PayTime AS TEXT) FROM Sale WHERE ID = 1");
    // The cast takes the column's date-time type away from the result, so the value comes back as
    // the bare stored text. That shows the exact form written: a space between date and time, and
    // zeros filling each part to two digits.
    ASSERT_TRUE(row.hasRow());
    EXPECT_EQ(row.value(0), pb::Value(QStringLiteral("2024-03-01 09:30:05")));
}

// Stored date-time texts, the usual form and odd ones, each read as the column's kind
// or kept as text when it is no date.
TEST_F(TransactionTest, StoredDateTimeTextsReadByColumnKind)
{
    // A leap day, so that it is valid in 2024 while the same day in 2023 is one of the texts below
    // that must stay text.
    const QDateTime noon(QDate(2024, 2, 29), QTime(12, 0, 0));
    const struct {
        const char *stored;
        // A date-time where the text can be read as one, even with outer spaces, a T, no seconds
        // or single digits. Otherwise it is the stored text unchanged: day 29 in February 2023,
        // month 13, hour 24, minute 61, slashes and full-width digits are neither corrected nor
        // turned into NULL.
        pb::Value expected;
    } cases[] = {
        {"2024-02-29 12:00:00", pb::Value(noon)},
        {"2016-12-31 23:59:59", pb::Value(QDateTime(QDate(2016, 12, 31), QTime(23, 59, 59)))},
        {"2024-02-29", pb::Value(QDateTime(QDate(2024, 2, 29), QTime(0, 0)))},
        {" 2024-02-29 12:00:00 ", pb::Value(noon)},
        {"2024-02-29 12:00:00.250", pb::Value(QDateTime(QDate(2024, 2, 29), QTime(12, 0, 0, 250)))},
        {"2024-02-29 12:00", pb::Value(noon)},
        {"2024-02-29T12:00:00", pb::Value(noon)},
        {"2024-2-9 8:05:00", pb::Value(QDateTime(QDate(2024, 2, 9), QTime(8, 5, 0)))},
        {"2023-02-29 12:00:00", pb::Value(QStringLiteral("2023-02-29 12:00:00"))},
        {"2024-13-01 00:00:00", pb::Value(QStringLiteral("2024-13-01 00:00:00"))},
        {"2024-01-01 24:00:00", pb::Value(QStringLiteral("2024-01-01 24:00:00"))},
        {"2024-01-01 10:61:00", pb::Value(QStringLiteral("2024-01-01 10:61:00"))},
        {"2024/01/01 10:00:00", pb::Value(QStringLiteral("2024/01/01 10:00:00"))},
        {"2024-0a-01 10:00:00", pb::Value(QStringLiteral("2024-0a-01 10:00:00"))},
        {"２０２４-01-01", pb::Value(QStringLiteral("２０２４-01-01"))},
        {"not a date", pb::Value(QStringLiteral("not a date"))},
        {"", pb::Value(QString())},
    };
    // IDs count up from 1 in the order of the cases, so after ORDER BY ID row i holds cases[i].
    int id = 0;
    for (const auto &c : cases)
        ASSERT_EQ(
            t.Execute("INSERT INTO Sale (ID, PayTime) VALUES (?, ?)", {++id, QString::fromUtf8(c.stored)}), 0)
            << t.SQLErrText.toStdString();
    const auto rows = all("SELECT ID, PayTime FROM Sale ORDER BY ID");
    ASSERT_EQ(rows.size(), qsizetype(std::size(cases)));
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[i].stored);
        EXPECT_EQ(rows[i][1], cases[i].expected);
    }
    // A date column gives the date alone.
    ASSERT_EQ(t.Execute("CREATE TABLE Days (ID INTEGER PRIMARY KEY, Day DATE)"), 0);
    // The first value loses its 12:00 because the column is declared DATE, and 'x', which is no
    // date, falls back to text as in a date-time column.
    ASSERT_EQ(t.Execute("INSERT INTO Days VALUES (1, '2024-02-29 12:00:00'), (2, '2024-03-01'), (3, 'x')"),
              0);
    const auto days = all("SELECT Day FROM Days ORDER BY ID");
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0][0], pb::Value(QDate(2024, 2, 29)));
    EXPECT_EQ(days[1][0], pb::Value(QDate(2024, 3, 1)));
    EXPECT_EQ(days[2][0], pb::Value(QStringLiteral("x")));
}

// A date-time that the machine's zone skips (New York's clocks go from 2:00 to
// 3:00 that night) is read as the clock reading it was stored as, not as text,
// in the usual form and in the odd ones.
TEST_F(TransactionTest, ADateTimeTheLocalZoneSkipsIsReadAsStored)
{
    // Has to be in place before the rows are read, since whether 2:30 exists on this date depends
    // on the local zone.
    const tallyra::test::InZone newYork("America/New_York");
    const QDate day(2024, 3, 10);
    const struct {
        const char *stored;
        // Kept as a plain time beside `day`, because a local QDateTime cannot stand for 2:30 on a
        // day when the clock jumps from 2:00 to 3:00.
        QTime time;
    } cases[] = {
        {"2024-03-10 02:30:00", QTime(2, 30)},
        {"2024-03-10 02:30", QTime(2, 30)},
        {"2024-03-10T02:30:00", QTime(2, 30)},
        {"2024-03-10 02:30:00.250", QTime(2, 30, 0, 250)},
    };
    int id = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        addSale(++id, 7, 1, 1, QString::fromLatin1(c.stored));
        const auto row = t.SelectInto("SELECT PayTime FROM Sale WHERE ID = ?", {id});
        ASSERT_TRUE(row.hasRow()) << t.SQLErrText.toStdString();
        EXPECT_TRUE(readsOnTheClock(row.value(0), day, c.time));
    }
}

// Declared text sizes bound nothing in the database: a longer value, a NULL and a
// short value in the same column, row after row, each arrive whole and in place.
TEST_F(TransactionTest, TextLongerThanItsDeclaredSizeArrivesWhole)
{
    QString longText;
    for (int i = 0; i < 3000; ++i)
        longText += QChar(0x4E00 + i % 700);
    const QString mid = longText.left(1025);
    // The rows are ordered to expose anything left over from the row before: long texts, then
    // NULLs, then shorter texts, then a one-character and an empty one. The four bound values fill
    // Status and Comments of row 1 and then of row 3.
    ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, Status, Comments, Qty, PayTime) VALUES "
                        "(1, ?, ?, 2, '2024-01-02 03:04:05'), (2, NULL, NULL, NULL, NULL), "
                        "(3, ?, ?, 3.5, '2024-01-03'), (4, '短', '', 0, 'x')",
                        {longText, longText, mid, mid}),
              0)
        << t.SQLErrText.toStdString();
    const auto rows = all("SELECT Status, Comments, Qty, PayTime, ID FROM Sale ORDER BY ID");
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0][0].toString(), longText);
    EXPECT_EQ(rows[0][1].toString(), longText);
    EXPECT_EQ(rows[0][2], pb::Value(2.0));
    EXPECT_TRUE(readsOnTheClock(rows[0][3], QDate(2024, 1, 2), QTime(3, 4, 5)));
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(rows[1][c].isNull()) << c;
    // ID is selected last, so a right value here shows that the NULLs before it did not shift the
    // columns.
    EXPECT_EQ(rows[1][4], pb::Value(2.0));
    EXPECT_EQ(rows[2][0].toString(), mid);
    EXPECT_EQ(rows[2][1].toString(), mid);
    EXPECT_EQ(rows[2][2], pb::Value(3.5));
    EXPECT_TRUE(readsOnTheClock(rows[2][3], QDate(2024, 1, 3)));
    EXPECT_EQ(rows[3][0], pb::Value(QStringLiteral("短")));
    EXPECT_EQ(rows[3][1], pb::Value(QString()));
    // Empty text and NULL are different values and must stay apart on the way back.
    EXPECT_FALSE(rows[3][1].isNull());
    EXPECT_EQ(rows[3][2], pb::Value(0.0));
    EXPECT_EQ(rows[3][3], pb::Value(QStringLiteral("x")));

    // The row a caller passes in is refilled, not appended to.
    auto c = t.Declare("SELECT Status, ID FROM Sale WHERE ID >= 3 ORDER BY ID");
    ASSERT_TRUE(c);
    // Three values for a statement of two columns: Fetch has to bring the list down to two as well
    // as replace what it held.
    QList<pb::Value> row = {pb::Value(1), pb::Value(2), pb::Value(3)};
    ASSERT_TRUE(c->Fetch(row));
    ASSERT_EQ(row.size(), 2);
    EXPECT_EQ(row[0].toString(), mid);
    // QList copies share their storage until one is changed, so this copy of row 3 must still hold
    // its own values after the next Fetch refills `row`.
    const QList<pb::Value> kept = row;
    ASSERT_TRUE(c->Fetch(row));
    EXPECT_EQ(row, QList<pb::Value>({pb::Value(QStringLiteral("短")), pb::Value(4.0)}));
    EXPECT_EQ(kept, QList<pb::Value>({pb::Value(mid), pb::Value(3.0)}));
    // Rows 3 and 4 have been read. The end of the rows is reported as false with SQLCode 100,
    // unlike a failure, which sets -1.
    EXPECT_FALSE(c->Fetch(row));
    EXPECT_EQ(t.SQLCode, 100);
}

// SQLite keeps any text in a number column. Numbers are read from their text here;
// whatever is no plain number text must read as the driver's own conversion to a
// double reads it, asked directly on a connection of its own.
TEST_F(TransactionTest, NumberColumnsReadAsTheDriverConvertsThem)
{
    // No expected results are listed, as the driver's own answer is the expectation. The texts are
    // ones that number readers treat differently: trailing letters, spaces, hex, a sign on zero,
    // overflow, and 9007199254740993, which is 2^53 + 1 and has no exact double.
    const char *stored[] = {"12abc",
                            "abc",
                            " 5",
                            "5 ",
                            "",
                            "1e400",
                            "-1e400",
                            "0x10",
                            "-0",
                            "+7",
                            "1.5e3",
                            "9007199254740993",
                            ".5",
                            "5.",
                            "inf",
                            "nan",
                            "1,5",
                            "２",
                            "12345678901234567890123456789012345678901234567890"};
    int id = 0;
    for (const char *s : stored)
        ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, Qty) VALUES (?, ?)", {++id, QString::fromUtf8(s)}), 0);
    // One value bound as a real number closes the list. It has no entry in `stored`, which is why
    // the loop below names it "2.5" itself.
    ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, Qty) VALUES (?, ?)", {++id, 2.5}), 0);
    // The second connection sees only committed rows.
    ASSERT_EQ(t.Commit(), 0);
    const auto rows = all("SELECT ID, Qty FROM Sale ORDER BY ID");
    ASSERT_EQ(rows.size(), id);

    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT st = SQL_NULL_HSTMT;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
    // ODBC wants the version set on the environment before a connection handle is allocated from
    // it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)));
    const QByteArray cs = "DSN=" + kDsn.toUtf8();
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(dbc, nullptr, (SQLCHAR *)cs.constData(), SQL_NTS, nullptr, 0,
                                               nullptr, SQL_DRIVER_NOPROMPT)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLExecDirect(st, (SQLCHAR *)"SELECT Qty FROM Sale ORDER BY ID", SQL_NTS)));
    // One fetch per row keeps this cursor in step with `rows`; both statements order by ID, and
    // the `continue` below comes after the fetch.
    for (int i = 0; i < id; ++i) {
        SCOPED_TRACE(i < int(std::size(stored)) ? stored[i] : "2.5");
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(st)));
        double d = 0;
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(st, 1, SQL_C_DOUBLE, &d, sizeof d, &ind);
        // Where the driver gives no double, by failing or by reporting NULL, the transaction's
        // value has to be null as well.
        if (!SQL_SUCCEEDED(rc) || ind == SQL_NULL_DATA) {
            EXPECT_TRUE(rows[i][1].isNull());
            continue;
        }
        ASSERT_EQ(rows[i][1].type(), pb::Value::Type::Number);
        const double got = rows[i][1].toDouble();
        // A NaN equals nothing, itself included, so it is only checked for being one. Other values
        // are compared by their bytes, which also tells -0 from 0 and catches a difference in the
        // last bit.
        if (std::isnan(d))
            EXPECT_TRUE(std::isnan(got));
        else
            EXPECT_EQ(std::memcmp(&got, &d, sizeof d), 0) << got << " against " << d;
    }
    // Handles are released from the inside out: the statement, the connection once disconnected,
    // then the environment.
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

// The main window's range box: which sales and purchases each statement lists.
TEST_F(TransactionTest, DateConstantsCompareWithStoredTimes)
{
    // The times sit on both sides of each limit. The range starts at 0:01:01, so 00:01:00 is out
    // and 00:01:01 is in; 23:59:59 is in and the next midnight is out. That leaves sales 3 and 4.
    const struct {
        int id;
        const char *payTime;
        bool today; // 当天收据 on 2024-03-05
    } sales[] = {
        {1, "2024-03-05 00:00:00", false}, {2, "2024-03-05 00:01:00", false},
        {3, "2024-03-05 00:01:01", true},  {4, "2024-03-05 23:59:59", true},
        {5, "2024-03-06 00:00:00", false}, {6, "2024-03-04 12:00:00", false},
    };
    for (const auto &s : sales)
        addSale(s.id, 1, 1, 1, s.payTime);
    QList<double> expected;
    for (const auto &s : sales)
        if (s.today)
            expected << s.id;
    QList<double> got;
    for (const auto &r : all("SELECT ID FROM Sale WHERE PAYTIME >= #2024-03-05 0:01:01# AND PAYTIME <= "
                             "#2024-03-05 23:59:59# ORDER BY ID"))
        got << r[0].toDouble();
    EXPECT_EQ(got, expected);

    ASSERT_EQ(t.Execute("INSERT INTO Purchase (ID, DealTime) VALUES (1, ?), (2, ?), (3, ?)",
                        {QDateTime(QDate(2024, 3, 5), QTime(0, 0)),
                         QDateTime(QDate(2024, 3, 5), QTime(9, 30)), QDate(2024, 3, 4)}),
              0)
        << t.SQLErrText.toStdString();
    // A date constant without a time means midnight, so it equals purchase 1 but not purchase 2,
    // made at 9:30 the same day.
    auto day = all("SELECT * FROM Purchase WHERE DEALTIME = #2024-03-05# ");
    ASSERT_EQ(day.size(), 1);
    EXPECT_EQ(day[0][0].toDouble(), 1);
    EXPECT_EQ(all("SELECT * FROM Purchase WHERE DEALTIME >= #2024-03-01# ").size(), 3);
    EXPECT_EQ(all("SELECT TOP 2 * FROM Purchase WHERE 1=1 ").size(), 2);
}

// Runs Jet functions that SQLite does not have, or that behave differently there, inside grouping,
// in a select list and in a condition.
TEST_F(TransactionTest, JetFunctionsReachTheExtension)
{
    addSale(1, 10, 2, 100, "2024-03-01 10:00:00");
    addSale(2, 10, 1, 50.5, "2024-03-31 23:59:59");
    addSale(3, 11, 4, 80, "2024-04-02 08:00:00");
    addSale(4, 11, 1, 20, "1900-01-01 00:00:01");

    // Sales 1 and 2 fall in the same month and add up to 100 + 50.5 = 150.5. The month is sorted
    // as text, which puts 1900 first.
    const auto months = all("SELECT Format(PayTime,'yyyy年mm月') as Stime,sum(Amount) as Samount\nFROM Sale\n"
                            "GROUP BY Format(PayTime,'yyyy年mm月') ORDER BY 1");
    ASSERT_EQ(months.size(), 3);
    EXPECT_EQ(months[0][0].toString(), QStringLiteral("1900年01月"));
    EXPECT_EQ(months[1][0].toString(), QStringLiteral("2024年03月"));
    EXPECT_DOUBLE_EQ(months[1][1].toDouble(), 150.5);
    EXPECT_EQ(months[2][0].toString(), QStringLiteral("2024年04月"));

    // Worked on sale 2, paid on 2024-03-31 at 23:59:59. From 28 February it is 1 day to the 29th
    // and 31 more, 32 in all; a month later is cut back to 30 April, as there is no 31st.
    auto r = t.SelectInto("SELECT Mid(Format(PayTime,'yyyy-mm-dd'), 6, 2) & '/' & Year(PayTime), "
                          "DateDiff('d', #2024-02-28#, PayTime), DateAdd('m', 1, PayTime), IsNull(PName), "
                          "Len('帐本'), InStr('abcABC', 'C'), CLng(2.5), Val('12.5kg'), Val('&HFFFF') "
                          "FROM Sale WHERE ID = 2");
    ASSERT_TRUE(r.hasRow()) << t.SQLErrText.toStdString();
    EXPECT_EQ(r.value(0).toString(), QStringLiteral("03/2024"));
    EXPECT_EQ(r.value(1).toDouble(), 32);
    EXPECT_EQ(r.value(2).toString(), QStringLiteral("2024-04-30 23:59:59"));
    EXPECT_EQ(r.value(3).toDouble(), 0);
    // Len counts characters, not bytes. InStr ignores case, so 'C' is found at the small c in
    // place 3 and not at place 6. CLng rounds a half to the even number, giving 2.
    EXPECT_EQ(r.value(4).toDouble(), 2);
    EXPECT_EQ(r.value(5).toDouble(), 3);
    EXPECT_EQ(r.value(6).toDouble(), 2);
    // Val reads up to the first character that cannot belong to the number, and takes four hex
    // digits as a signed 16-bit value, so &HFFFF is -1.
    EXPECT_EQ(r.value(7).toDouble(), 12.5);
    EXPECT_EQ(r.value(8).toDouble(), -1);

    EXPECT_EQ(all("SELECT ID FROM Sale WHERE Comments LIKE '*x*' OR IsNull(Comments)").size(), 4);
}

// The stock and profit lists: products bought, with and without sales.
TEST_F(TransactionTest, ProfitAnalysisStatement)
{
    ASSERT_EQ(
        t.Execute("INSERT INTO Purchase (ID, PName, Qty, Amount) VALUES (1, 10, 4, 40), (2, 10, 6, 80), "
                  "(3, 11, 5, 25)"),
        0);
    addSale(1, 10, 2, 60, "2024-03-10 10:00:00");
    // Outside the March range. If it were counted, product 10 would show 3 sold for 95.
    addSale(2, 10, 1, 35, "2024-04-10 10:00:00");
    // Sales are summed per product before the join. Joined row by row, each sale would be counted
    // once for each purchase of its product, twice for product 10. The left join keeps products
    // without sales, whose NULL totals the iif calls turn into 0.
    const QString sql =
        " SELECT P.PName as PName,  iif(IsNull(S1.Qty),0,S1.Qty) as Sqty, sum(P.Amount) / sum(P.Qty) as "
        "Pprice, "
        "  sum(P.Amount) / sum(P.Qty) * iif(IsNull(S1.Qty),0,S1.Qty) as Pamount, "
        "  iif(IsNull(S1.Amount / S1.Qty),0,S1.Amount / S1.Qty) as Sprice, "
        "iif(IsNull(S1.Amount),0,S1.Amount) as "
        "Samount,  iif(IsNull(S1.Amount),0,S1.Amount) - sum(P.Amount) / sum(P.Qty) * "
        "iif(IsNull(S1.Qty),0,S1.Qty) "
        "as SProfit  FROM Purchase P LEFT JOIN   \t(SELECT S.PName,sum(S.Qty) AS Qty,sum(S.Amount) AS Amount "
        "FROM Sale S  WHERE S.Paytime >= #2024-03-01 00:00:01# AND S.Paytime <= #2024-03-31 23:59:59#  group "
        "by "
        "S.PName) S1  ON P.PName=S1.PName   GROUP BY P.PName,S1.Qty,S1.Amount ";
    const auto rows = all(sql + " ORDER BY 1");
    ASSERT_EQ(rows.size(), 2);
    // Product 10: 10 bought for 120 (12 each); in March 2 sold for 60.
    EXPECT_EQ(rows[0][0].toDouble(), 10);
    EXPECT_EQ(rows[0][1].toDouble(), 2);
    EXPECT_DOUBLE_EQ(rows[0][2].toDouble(), 12);
    EXPECT_DOUBLE_EQ(rows[0][3].toDouble(), 24);
    EXPECT_DOUBLE_EQ(rows[0][4].toDouble(), 30);
    EXPECT_DOUBLE_EQ(rows[0][5].toDouble(), 60);
    // The profit is the sales amount less the average cost of what was sold: 60 - 12 * 2 = 36.
    EXPECT_DOUBLE_EQ(rows[0][6].toDouble(), 36);
    // Product 11: never sold in the range.
    EXPECT_EQ(rows[1][1].toDouble(), 0);
    // The average cost still comes from the purchases, 25 / 5, while the profit is 0 - 5 * 0:
    // unsold stock does not count as a loss.
    EXPECT_DOUBLE_EQ(rows[1][2].toDouble(), 5);
    EXPECT_DOUBLE_EQ(rows[1][6].toDouble(), 0);
}

} // namespace
