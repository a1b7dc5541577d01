/*
 * Tests a DataStore against a real SQL engine: rows read, filtered, edited and saved through a
 * Transaction to a SQLite ledger reached over ODBC. The fixture builds a fresh ledger in a
 * temporary directory, seeds and commits it, and hands the open transaction to the shared store
 * ds. The tests then drive Retrieve and Update and compare the store's items, statuses and events
 * with the seed rows, with SQL run on the same transaction, or with a second store filled from a
 * cursor. Later tests cover drop-down children and nested reports, which need the object loader
 * installed before their rows are asked for. Expected counts and sums come from the seed data, so
 * a changed seed row changes the answers of many tests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/db/Transaction.h"
#include "platform/win/Registry.h"
#include "tests/platform/datawindow/DwFixtures.h"
#include "tests/support/WallClock.h"

using pb::DwBuffer;
using pb::DwItemStatus;
using pb::Value;
using tallyra::test::readsOnTheClock;

namespace
{

// The name is the same for all the tests here; SetUp points it at the ledger of the current
// temporary directory before it connects.
const QString kDsn = QStringLiteral("tallyra_dw_test");

// A small ledger in SQLite, reached through a registered ODBC data source.
class DwDatabase : public ::testing::Test
{
protected:
    // The order matters: the data source must be registered before Connect looks it up, and the
    // tables must exist before the rows go in. A fatal failure here makes GoogleTest skip the test
    // body but still run TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // toNativeSeparators changes slashes on Windows alone, so the replace turns the rest into
        // backslashes on other platforms and the registered path has one form everywhere.
        const QString dbq = QDir::toNativeSeparators(dir.filePath("ledger.wdf")).replace('/', '\\');
        ASSERT_EQ(pb::RegistrySet("HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI\\" + kDsn, "DBQ", dbq), 1);
        // The transaction gets its data source through this connect string, with user and password
        // left empty.
        t.DBParm = QStringLiteral("ConnectString='DSN=%1;UID=;PWD='").arg(kDsn);
        ASSERT_EQ(t.Connect(), 0) << t.SQLErrText.toStdString();
        const char *ddl[] = {
            "CREATE TABLE Client (ID INTEGER PRIMARY KEY, Username INTEGER)",
            "CREATE TABLE Sale (ID INTEGER PRIMARY KEY, OrderNo VARCHAR(30) COLLATE NOCASE, ClientID "
            "INTEGER, "
            "PName INTEGER, Qty REAL, Amount REAL, Status VARCHAR(10) COLLATE NOCASE, IsPay VARCHAR(1), "
            "PayTime DATETIME)",
            "CREATE TABLE DictDetail (ID INTEGER PRIMARY KEY AUTOINCREMENT, Class VARCHAR(20) COLLATE "
            "NOCASE, "
            "DName VARCHAR(255) COLLATE NOCASE)",
        };
        for (const char *s : ddl)
            ASSERT_EQ(t.Execute(QString::fromUtf8(s)), 0) << t.SQLErrText.toStdString();
        // Tests count on these values: the amounts add up to 90, two sales share pname 12, just
        // one of those two has a qty of at most 100, and sale 3 is unpaid with a time in 1900.
        const struct {
            int id;
            const char *no;
            int pname;
            double qty, amount;
            const char *status, *ispay, *paytime;
        } sales[] = {
            {1, "A1", 12, 5, 50, "74", "1", "2024-03-01 10:00:00"},
            {2, "A2", 12, 120, 10, "75", "1", "2024-03-02 11:00:00"},
            {3, "A3", 7, 3, 30, "76", "0", "1900-01-01 00:00:01"},
        };
        for (const auto &s : sales)
            ASSERT_EQ(
                t.Execute(
                    "INSERT INTO Sale (ID, OrderNo, ClientID, PName, Qty, Amount, Status, IsPay, PayTime) "
                    "VALUES (?,?,?,?,?,?,?,?,?)",
                    {s.id, s.no, 1, s.pname, s.qty, s.amount, s.status, s.ispay, s.paytime}),
                0)
                << t.SQLErrText.toStdString();
        // The ids are assigned in order, so the two products get 1 and 2 and the status entry gets
        // 3; the next row inserted gets 4.
        t.Execute("INSERT INTO DictDetail (Class, DName) VALUES ('pname', '铅笔'), ('pname', '钢笔'), "
                  "('status', '未付')");
        // Committing the seed lets a test call Rollback and get back exactly these rows, losing
        // just its own changes.
        ASSERT_EQ(t.Commit(), 0);
        QString err;
        ASSERT_EQ(ds.Create(dwtest::saleSyntax(), &err), 1) << err.toStdString();
        ds.SetTransObject(&t);
    }
    void TearDown() override
    {
        // The loader belongs to the engine, not to one store, so it is cleared here or the next
        // test would inherit it.
        pb::DwEngine::setObjectLoader(nullptr);
        // SetUp can stop before the connection is open, and TearDown still runs then, hence the
        // check.
        if (t.isConnected())
            t.Disconnect();
    }
    // Objects named "d_dddw_test" load the product drop-down, until the test ends.
    static void useTestDropDown()
    {
        // Any other name gets an empty syntax, so a test cannot load an object it did not mean to
        // use.
        pb::DwEngine::setObjectLoader([](const QString &name, QString *) {
            return name == "d_dddw_test" ? dwtest::dddwSyntax() : QString();
        });
    }
    // The dictionary's classes, each with its entries in the nested report dw_items.
    static constexpr const char *kClassesWithItems =
        "release 12.5;\r\ndatawindow(units=0 processing=0 )\r\ndetail(height=200 )\r\n"
        "table(column=(type=char(20) name=class dbname=\"DictDetail.Class\" )\r\n"
        " retrieve=\"SELECT DISTINCT Class FROM DictDetail ORDER BY Class\" )\r\n"
        "column(band=detail id=1 x=\"0\" y=\"0\" height=\"80\" width=\"400\" name=class )\r\n"
        "report(band=detail dataobject=\"d_dddw_test\" x=\"0\" y=\"80\" height=\"100\" "
        "width=\"800\" nest_arguments=((\"class\")) name=dw_items visible=\"1\" )\r\n";
    void makeUpdatable()
    {
        // One Modify string carries all the settings, separated by spaces: the table first, then
        // an update=yes for each column.
        QString mod = "datawindow.table.updatetable=\"Sale\"";
        for (const char *c : {"orderno", "pname", "qty", "amount", "status", "ispay", "paytime", "id"})
            mod += QString(" %1.update=yes").arg(c);
        ASSERT_EQ(ds.Modify(mod), "");
        // The key is checked rather than set: the fixture syntax already marks id as the key, and
        // orderno must not be one. An ASSERT here leaves just this helper, so the calling test
        // goes on after a failure.
        ASSERT_EQ(ds.Describe("amount.update id.key orderno.key"), "yes\nyes\nno");
    }
    // Whether `list`, retrieved, holds what SetItem makes of each item the
    // cursor reads for its select, in a list of the same `syntax`: the first
    // place it does not, if any.
    ::testing::AssertionResult holdsWhatTheCursorReads(pb::DwEngine &list, const QString &syntax)
    {
        // This second store is filled through SetItem alone, so it shows what conversion by column
        // type gives, independent of the path Retrieve takes.
        pb::DataStore expected;
        QString err;
        if (expected.Create(syntax, &err) != 1)
            return ::testing::AssertionFailure() << err.toStdString();
        // The list's current select is run a second time, as it stands. It must therefore take no
        // retrieval arguments, and the list must have no filter or changed order, since rows are
        // compared by position.
        auto cursor = t.Declare(list.Describe("datawindow.table.select"));
        if (!cursor)
            return ::testing::AssertionFailure() << t.SQLErrText.toStdString();
        QList<Value> items;
        while (cursor->Fetch(items)) {
            // Row 0 asks for a new row at the end, so the cursor's order is kept; r is the number
            // of that row.
            const long r = expected.InsertRow(0);
            // Cursor items count from 0 and DataWindow columns from 1, hence c + 1.
            for (int c = 0; c < items.size(); ++c)
                expected.SetItem(r, c + 1, items[c]);
        }
        // Checked before the items, because the loop below runs to the list's row count and would
        // ask for rows that expected does not have.
        if (expected.RowCount() != list.RowCount())
            return ::testing::AssertionFailure()
                   << list.RowCount() << " rows, the cursor read " << expected.RowCount();
        const int columns = int(expected.model()->columns.size());
        for (long r = 1; r <= list.RowCount(); ++r)
            for (int c = 1; c <= columns; ++c)
                if (!(list.GetItem(r, c) == expected.GetItem(r, c)))
                    return ::testing::AssertionFailure()
                           << "row " << r << " column " << c << " holds \""
                           << list.GetItem(r, c).toString().toStdString() << "\", not \""
                           << expected.GetItem(r, c).toString().toStdString() << "\"";
        return ::testing::AssertionSuccess();
    }
    // Reads the first column of the first row as a whole number, dropping any fraction, so an
    // amount of 12.5 comes back as 12. With no row the answer is -1, which a real count cannot be.
    long count(const QString &sql)
    {
        auto r = t.SelectInto(sql);
        return r.hasRow() ? long(r.value(0).toLong()) : -1;
    }

    // Members are destroyed in reverse order: the store goes first, as it was given the address of
    // t, then the transaction, and the directory with the ledger file last. Keep this order when
    // adding members.
    QTemporaryDir dir;
    pb::Transaction t;
    pb::DataStore ds;
};

TEST_F(DwDatabase, RetrieveTypesItemsByColumn)
{
    // Collects the row count each retrieveend event reports, so the list also shows that the event
    // came exactly once.
    QList<long> ends;
    ds.setEvent("retrieveend", [&](const pb::EventArgs &a) {
        ends << long(a.value(0).toLong());
        return 0L;
    });
    ASSERT_EQ(ds.Retrieve(), 3);
    EXPECT_EQ(ends, QList<long>{3});
    EXPECT_EQ(ds.GetItemString(1, "orderno"), "A1");
    EXPECT_EQ(ds.GetItem(2, "qty"), Value(120.0));
    EXPECT_EQ(ds.GetItemString(2, "status"), "75");
    EXPECT_TRUE(readsOnTheClock(ds.GetItemDateTime(3, "paytime"), QDate(1900, 1, 1), QTime(0, 0, 1)));
    // Column 0 asks for the status of the row as a whole; freshly read rows must not count as
    // changed, or an Update would send them back.
    EXPECT_EQ(ds.GetItemStatus(1, 0), DwItemStatus::NotModified);
    // 50 + 10 + 30 from the seed rows.
    EXPECT_EQ(ds.Describe("evaluate('sum(amount)', 1)"), "90");
    EXPECT_EQ(ds.GetRow(), 1);
}

// Bytes that are no UTF-8 in a stored row (half of a character, a surrogate
// written as UTF-8), in a short text and in one longer than the column's
// buffer: the rows are read, each such place shown as U+FFFD, and the rest
// as stored (a U+FEFF at the start too).
TEST_F(DwDatabase, StoredBytesThatAreNoUtf8ShowAsReplacementCharacters)
{
    // E8 8C B6 is the UTF-8 form of U+8336, so 200 copies make 600 bytes of valid text, and the
    // broken bytes come only after them.
    const QByteArray tea = QByteArray("E88CB6").repeated(200);
    // The bytes are U+FEFF, the letter A, a surrogate (ED A0 BD) and the letter B. The cast stores
    // them as text without SQLite checking that they are valid UTF-8.
    ASSERT_EQ(t.Execute("UPDATE Sale SET OrderNo = CAST(X'EFBBBF41EDA0BD42' AS TEXT) WHERE ID = 1"), 0);
    // F0 9F 8D is the start of a four-byte character, cut off by the B that follows. The F after
    // the placeholder is no digit, so arg still reads it as %1.
    ASSERT_EQ(t.Execute(QStringLiteral("UPDATE Sale SET OrderNo = CAST(X'41%1F09F8D42' AS TEXT) WHERE ID = 2")
                            .arg(QString::fromLatin1(tea))),
              0);
    ASSERT_EQ(t.Commit(), 0);
    ASSERT_EQ(ds.Retrieve(), 3) << ds.lastDbErrText().toStdString();
    const QString tail = QString(200, QChar(0x8336));
    const struct {
        QString before, after;
    } expected[] = {{QStringLiteral("\uFEFFA"), QStringLiteral("B")},
                    {QStringLiteral("A") + tail, QStringLiteral("B")}};
    for (int row = 1; row <= 2; ++row) {
        const QString read = ds.GetItemString(row, "orderno");
        const auto &e = expected[row - 1];
        EXPECT_TRUE(read.startsWith(e.before) && read.endsWith(e.after)) << row;
        // What remains between the known start and end. The test leaves open how many replacement
        // characters stand for one broken sequence, but asks for at least one and for nothing
        // else.
        const QString middle = read.mid(e.before.size(), read.size() - e.before.size() - e.after.size());
        EXPECT_FALSE(middle.isEmpty()) << row;
        EXPECT_EQ(middle, QString(middle.size(), QChar::ReplacementCharacter)) << row;
    }
    EXPECT_EQ(ds.GetItemString(3, "orderno"), "A3");
}

// Whatever the ledger holds (SQLite keeps any text in any column), Retrieve stores
// for each item what the cursor's Value gives, converted to the column's kind as
// SetItem converts it: odd number texts, long and non-ASCII texts, odd date-times,
// NULLs, and enough distinct short texts that their sharing is given up.
TEST_F(DwDatabase, RetrieveStoresWhatTheCursorReads)
{
    // With the seed rows gone, ids restart at 1, and row numbers in the result can be matched to
    // ids below.
    ASSERT_EQ(t.Execute("DELETE FROM Sale"), 0);
    // 301 characters, far more than the 30 the column declares, which SQLite does not enforce. The
    // different last character shows up a text that was cut short.
    const QString longText = QString(300, QChar(0x94C5)) + "尾";
    // SQLite keeps a text in a numeric column when it does not read as a number, so "12abc"
    // reaches the reader as text. Other cases are 1e400, beyond a double's range,
    // 9007199254740993, which is 2^53 + 1 and has no exact double, a 29 February in a year without
    // one, and an hour of 24.
    const struct {
        const char *number; // into PName, Qty and Amount
        const char *text;   // into OrderNo and Status
        const char *when;
    } odd[] = {
        {"12abc", "铅笔", "2024-02-29 12:00:00"},  {"abc", "", "2024-02-29"},
        {" 5", " lead", "2024-2-9 8:05:00"},       {"", "trail ", "x"},
        {"1e400", "A", "2024-02-29 12:00:00.250"}, {"0x10", "é", ""},
        {"-0", "𝄞 clef", "2023-02-29 12:00:00"},   {"9007199254740993", "74", "2024-01-01 24:00:00"},
        {"1.5e3", "75", " 2024-02-29 12:00:00 "},  {"2.5", "76", "2024-02-29T12:00:00"},
    };
    int id = 0;
    for (const auto &o : odd) {
        ++id;
        ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, OrderNo, PName, Qty, Amount, Status, IsPay, PayTime) "
                            "VALUES (?,?,?,?,?,?,?,?)",
                            {id, QString::fromUtf8(o.text), QString::fromUtf8(o.number),
                             QString::fromUtf8(o.number), QString::fromUtf8(o.number),
                             QString::fromUtf8(o.text), "1", QString::fromUtf8(o.when)}),
                  0)
            << t.SQLErrText.toStdString();
    }
    // Id 11, after the ten odd rows; the columns left out are NULL.
    ASSERT_EQ(
        t.Execute("INSERT INTO Sale (ID, OrderNo, Status) VALUES (?, ?, ?)", {++id, longText, longText}), 0);
    // Id 12 has nothing but its key, so every other item is NULL.
    ASSERT_EQ(t.Execute("INSERT INTO Sale (ID) VALUES (?)", {++id}), 0);
    // Id 13 holds blobs where texts are expected, with bytes that are not valid UTF-8.
    ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, OrderNo, PName, Qty, Amount, Status, IsPay, PayTime) "
                        "VALUES (?, X'41FF42', 1, 2, 3, X'C0AF', '0', '2024-01-01 00:00:00')",
                        {++id}),
              0);
    // Adds ids 101 to 5100 with 5000 different order numbers, while status has three values and
    // ispay two. Days run from 1 to 28, so each date exists in any month: i = 5000 gives
    // 2016-09-17 08:00:00.
    ASSERT_EQ(
        t.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                  "INSERT INTO Sale (ID, OrderNo, PName, Qty, Amount, Status, IsPay, PayTime) "
                  "SELECT 100 + i, 'T' || i, i % 7, i * 0.25, i % 3, '' || (74 + i % 3), '' || (i % 2), "
                  "printf('2016-%02d-%02d %02d:00:00', 1 + i % 12, 1 + i % 28, i % 24) FROM n"),
        0);
    ASSERT_EQ(t.Commit(), 0);

    const long rows = ds.Retrieve();
    // id is 13 by now, so 5013 rows are expected.
    ASSERT_EQ(rows, id + 5000) << ds.lastDbErrText().toStdString();

    ASSERT_TRUE(holdsWhatTheCursorReads(ds, dwtest::saleSyntax()));
    // Row 11 is the long text, id 13 less 2. These two checks use fixed values, so they would
    // catch a mistake that Retrieve and the cursor have in common.
    EXPECT_EQ(ds.GetItemString(id - 2, "orderno"), longText);
    EXPECT_EQ(ds.GetItemString(7, "status"), QString::fromUtf8("𝄞 clef"));
}

// A number or a date-time column of the DataWindow over a text column of
// the ledger stores what SetItem makes of the text the cursor reads: the
// number or the time the text writes, nothing for a text that writes none,
// one with a U+FEFF before its digits included (the ledger's own SQL reads
// "\uFEFF74" as no number either).
TEST_F(DwDatabase, ATextReadIntoANumberOrADateTimeColumnIsReadAsStored)
{
    // EF BB BF is U+FEFF in UTF-8 and 37 34 are the digits 74, so both columns of row 1 hold a
    // readable value behind that character.
    ASSERT_EQ(t.Execute("UPDATE Sale SET Status = CAST(X'EFBBBF3734' AS TEXT), "
                        "OrderNo = CAST(X'EFBBBF' AS TEXT) || '2024-03-01 10:00:00' WHERE ID = 1"),
              0);
    ASSERT_EQ(t.Execute("UPDATE Sale SET OrderNo = '2024-03-02 11:00:00' WHERE ID = 2"), 0);
    ASSERT_EQ(t.Commit(), 0);
    // Adding 0 makes SQLite turn the text into a number, and no row gives 74: this is the ledger's
    // own reading, which the NULL expected for row 1 follows.
    ASSERT_EQ(count("SELECT Count(*) FROM Sale WHERE Status + 0 = 74"), 0);
    // Each column type is set against a text column on purpose: code is a long over Status, day a
    // datetime over OrderNo.
    const QString syntax =
        QStringLiteral("release 12.5;\r\ndatawindow(units=0 processing=0 )\r\ndetail(height=100 )\r\n"
                       "table(column=(type=long name=code dbname=\"sale.Status\" )\r\n"
                       " column=(type=datetime name=day dbname=\"sale.OrderNo\" )\r\n"
                       " retrieve=\"SELECT Status, OrderNo FROM sale ORDER BY ID\" )\r\n");
    pb::DataStore read;
    QString err;
    ASSERT_EQ(read.Create(syntax, &err), 1) << err.toStdString();
    read.SetTransObject(&t);
    ASSERT_EQ(read.Retrieve(), 3) << read.lastDbErrText().toStdString();
    EXPECT_TRUE(holdsWhatTheCursorReads(read, syntax));
    EXPECT_TRUE(read.GetItem(1, "code").isNull());
    EXPECT_TRUE(read.GetItem(1, "day").isNull());
    EXPECT_EQ(read.GetItemNumber(2, "code"), 75);
    EXPECT_TRUE(readsOnTheClock(read.GetItemDateTime(2, "day"), QDate(2024, 3, 2), QTime(11, 0)));
    EXPECT_EQ(read.GetItemNumber(3, "code"), 76);
    // Row 3 still has the order number "A3", which writes no time.
    EXPECT_TRUE(read.GetItem(3, "day").isNull());
}

TEST_F(DwDatabase, FilterStaysInForceAfterRetrieve)
{
    ASSERT_EQ(ds.Retrieve(), 3);
    // Of the seed rows just sale 1 passes: sale 2 has a qty of 120 and sale 3 is another product.
    // SetFilter stores the expression, and the Filter call below applies it.
    ASSERT_EQ(ds.SetFilter("1=1 and pname = 12  and qty >= 0 and qty <= 100 and ispay = '1' "), 1);
    ds.Filter();
    EXPECT_EQ(ds.RowCount(), 1);
    t.Execute("INSERT INTO Sale (ID, OrderNo, PName, Qty, Amount, IsPay) VALUES (4, 'A4', 12, 1, 5, '1')");
    t.Commit();
    // Four rows are read; sales 1 and 4 pass, and the other two go to the filter buffer instead of
    // being dropped.
    EXPECT_EQ(ds.Retrieve(), 2) << "the answer counts the rows that pass the filter";
    EXPECT_EQ(ds.FilteredCount(), 2);
    EXPECT_EQ(ds.GetItemString(2, "orderno"), "A4");
}

TEST_F(DwDatabase, ReplacedSelectBindsColumnsByPosition)
{
    // The range box gives the list a new statement whose column names differ.
    EXPECT_EQ(
        ds.Modify("datawindow.table.select = \"SELECT TOP 2 OrderNo AS a, PName AS b, Qty, Amount, Status, "
                  "IsPay, PayTime, ID FROM sale WHERE PAYTIME >= #2024-03-01 0:01:01# \" "),
        "");
    // SQLite itself knows neither TOP nor dates between # signs, so this read also depends on the
    // statement being translated on its way to the ledger.
    ASSERT_EQ(ds.Retrieve(), 2) << ds.lastDbErrText().toStdString();
    EXPECT_EQ(ds.GetItemString(2, "orderno"), "A2");
    // ID comes last in the new select, as in the store's column list; position is what puts it in
    // the id column.
    EXPECT_EQ(ds.GetItemNumber(2, "id"), 2);
}

// A read that fails keeps none of the rows it fetched before the failure;
// one that was to append (retrievestart answering 2) keeps the rows it was to
// append to, as they were.
TEST_F(DwDatabase, ARetrieveThatFailsPartWayKeepsNoRowOfItsOwn)
{
    // The third row cannot be computed: the first two arrive before the failure.
    const QString failsPartWay =
        "datawindow.table.select = \"SELECT OrderNo, PName, Qty, CASE WHEN ID = 3 THEN "
        "abs(-9223372036854775807 - 1) ELSE Amount END, Status, IsPay, PayTime, ID FROM Sale ORDER BY ID\"";
    const QString failsAtOnce = "datawindow.table.select = \"SELECT nosuch FROM nowhere\"";
    struct Case {
        const char *name;
        long start; // what retrievestart answers
        // A reference to one of the two strings above, which outlive the array of cases.
        const QString &select;
        QStringList kept; // order numbers left after the failed read
    };
    // The part-way select asks for abs of -9223372036854775808, whose positive counterpart does
    // not fit in 64 bits, so SQLite raises an integer overflow error when it reaches ID 3. The
    // failing statement without a table fails before any row arrives.
    const Case cases[] = {
        {"a read that fails part-way", 0, failsPartWay, {}},
        {"a read that fails at once", 0, failsAtOnce, {}},
        {"an append that fails part-way", 2, failsPartWay, {"A1", "A2", "A3"}},
        {"an append that fails at once", 2, failsAtOnce, {"A1", "A2", "A3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pb::DataStore list;
        ASSERT_EQ(list.Create(dwtest::saleSyntax()), 1);
        list.SetTransObject(&t);
        // A good read comes first, so there are three rows for the failed one to drop or to keep;
        // the event and the broken select are set after it.
        ASSERT_EQ(list.Retrieve(), 3);
        list.setEvent("retrievestart", [&](const pb::EventArgs &) { return c.start; });
        ASSERT_EQ(list.Modify(c.select), "");
        // With an answer of 0 the earlier rows are cleared as the new read starts, so the failure
        // leaves an empty list; with 2 the three old rows must remain and the two fetched ones go.
        EXPECT_EQ(list.Retrieve(), -1);
        EXPECT_TRUE(list.retrieveFailed());
        QStringList orders;
        for (long r = 1; r <= list.RowCount(); ++r)
            orders << list.GetItemString(r, "orderno");
        EXPECT_EQ(orders, c.kept) << "a part of the list would pass for all of it";
    }
}

TEST_F(DwDatabase, RetrievalArgumentsAreBound)
{
    pb::DataStore dict;
    ASSERT_EQ(dict.Create(dwtest::dddwSyntax()), 1);
    dict.SetTransObject(&t);
    // The argument is the class to select, and the seed has two entries under pname.
    EXPECT_EQ(dict.Retrieve({"pname"}), 2);
    EXPECT_EQ(dict.GetItemString(2, "dname"), "钢笔");
    // A value with quotes cannot change the statement.
    EXPECT_EQ(dict.Retrieve({"x' OR '1'='1"}), 0);
    EXPECT_EQ(dict.Retrieve({"status"}), 1);
}

TEST_F(DwDatabase, DbErrorEventAndMinusOne)
{
    QStringList errors;
    // The event's argument 1 is the error text; argument 0, the code, is used in the next test.
    ds.setEvent("dberror", [&](const pb::EventArgs &a) {
        errors << a.value(1).toString();
        return 0L;
    });
    ds.Modify("datawindow.table.select = \"SELECT nosuch FROM nowhere\"");
    EXPECT_EQ(ds.Retrieve(), -1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_FALSE(errors[0].isEmpty());
    pb::DataStore unbound;
    // This store gets no transaction, so Retrieve fails before any statement can run.
    unbound.Create(dwtest::saleSyntax());
    EXPECT_EQ(unbound.Retrieve(), -1);
}

// A failed Retrieve or Update keeps one failure, the one its dberror event
// got: the transaction's as the transaction told it, or one of the
// DataWindow's own (no transaction, nothing to update by) with its words and
// code -1. Its code and words are read from that one failure.
TEST_F(DwDatabase, AFailedReadOrSaveKeepsTheFailureItsEventGot)
{
    struct Case {
        const char *name;
        std::function<long()> run; // Retrieve's or Update's answer
        const char *own;           // the words of a failure of its own; null for the transaction's
    };
    // Adds 1 to the amount, which makes the row modified and gives Update something to send.
    auto changeRow = [this](long row) { ds.SetItem(row, "amount", ds.GetItemNumber(row, "amount") + 1); };
    // The lambdas run in the loop below, after ds has been created anew, so each one does all its
    // own preparation and must not count on an earlier case.
    const Case cases[] = {
        {"a read whose statement fails",
         [&] {
             ds.Modify("datawindow.table.select = \"SELECT nosuch FROM nowhere\"");
             return ds.Retrieve();
         },
         nullptr},
        {"a read without a transaction",
         [&] {
             ds.SetTransObject(nullptr);
             return ds.Retrieve();
         },
         "Transaction not connected"},
        {"a save of a list that updates no table",
         [&] {
             EXPECT_EQ(ds.Modify("datawindow.table.updatetable=\"\""), "");
             EXPECT_EQ(ds.Retrieve(), 3);
             changeRow(1);
             return long(ds.Update());
         },
         "DataWindow does not have UPDATE capability"},
        {"a save without a key",
         [&] {
             // Starts from a list that can be updated and takes away just the key, so the failure
             // can only come from the missing key.
             makeUpdatable();
             EXPECT_EQ(ds.Modify("id.key=no"), "");
             EXPECT_EQ(ds.Retrieve(), 3);
             changeRow(1);
             return long(ds.Update());
         },
         "No key columns to identify the rows of Sale"},
        {"a save the database refuses",
         [&] {
             makeUpdatable();
             EXPECT_EQ(ds.Retrieve(), 3);
             const long r = ds.InsertRow(0);
             ds.SetItem(r, "id", 2); // a key the ledger holds already
             return long(ds.Update());
         },
         nullptr},
        {"a save of a row deleted since it was read",
         [&] {
             makeUpdatable();
             EXPECT_EQ(ds.Retrieve(), 3);
             // The row is deleted behind the store's back, on the same transaction. The store
             // still holds it, and its UPDATE then finds no row with that key.
             EXPECT_EQ(t.Execute("DELETE FROM Sale WHERE ID = ?", {ds.GetItem(2, "id")}), 0);
             changeRow(2);
             return long(ds.Update());
         },
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString err;
        // Creating the object again clears what the previous case changed, such as a broken
        // select; the transaction is set again because one case removes it.
        ASSERT_EQ(ds.Create(dwtest::saleSyntax(), &err), 1) << err.toStdString();
        ds.SetTransObject(&t);
        QList<pb::EventArgs> told;
        ds.setEvent("dberror", [&](const pb::EventArgs &a) {
            told << a;
            return 0L;
        });
        EXPECT_EQ(c.run(), -1);
        const pb::DbError kept = ds.lastDbError();
        // Taken before the Rollback, a further call on the same transaction that could replace its
        // last error.
        const pb::DbError transactions = t.lastError();
        // Undoes what the case did to the ledger, the deleted sale included, so the next case can
        // again expect three rows.
        t.Rollback();
        // One failure must raise one event; a second would mean it was reported at two levels.
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(kept.failed());
        EXPECT_FALSE(kept.text.isEmpty());
        EXPECT_EQ(told[0].value(0).toLong(), kept.code);
        EXPECT_EQ(told[0].value(1).toString().toStdString(), kept.text.toStdString());
        EXPECT_EQ(ds.lastDbCode(), kept.code);
        EXPECT_EQ(ds.lastDbErrText().toStdString(), kept.text.toStdString());
        // The store's own failures are compared with fixed words and code -1, those of the
        // database with what the transaction recorded.
        if (c.own) {
            EXPECT_EQ(kept.kind, pb::DbFailure::Other);
            EXPECT_EQ(kept.code, -1);
            EXPECT_EQ(kept.text.toStdString(), c.own);
        } else {
            EXPECT_EQ(kept.kind, transactions.kind);
            EXPECT_EQ(kept.code, transactions.code);
            EXPECT_EQ(kept.text.toStdString(), transactions.text.toStdString());
        }
    }
}

TEST_F(DwDatabase, UpdateInsertsChangesAndDeletes)
{
    // Make the list updatable on its own columns.
    makeUpdatable();
    ASSERT_EQ(ds.Retrieve(), 3);
    ds.SetItem(2, "amount", 12.5); // UPDATE by key
    // Row 3 leaves the list but is remembered for the DELETE. Two rows remain, so the row inserted
    // next becomes row 3.
    ASSERT_EQ(ds.DeleteRow(3), 1); // DELETE
    long r = ds.InsertRow(0);      // INSERT with the columns that hold values
    ds.SetItem(r, "id", 10);
    ds.SetItem(r, "orderno", "N1");
    ds.SetItem(r, "qty", 2);
    ASSERT_EQ(ds.Update(), 1) << ds.lastDbErrText().toStdString();
    t.Commit();
    // The stored amount is 12.5, which count cuts to 12.
    EXPECT_EQ(count("SELECT Amount FROM Sale WHERE ID = 2"), 12);
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sale WHERE ID = 3"), 0);
    // Amount was not set on the new row, so it must end as NULL rather than 0 or an empty text.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sale WHERE ID = 10 AND OrderNo = 'N1' AND Amount IS NULL"), 1);
    // A successful Update clears the record of changes, so a second one has nothing to send and
    // still answers 1.
    EXPECT_EQ(ds.ModifiedCount(), 0);
    EXPECT_EQ(ds.DeletedCount(), 0);
    EXPECT_EQ(ds.GetItemStatus(r, 0), DwItemStatus::NotModified);
    EXPECT_EQ(ds.Update(), 1) << "nothing left to send";
}

TEST_F(DwDatabase, FailedUpdateKeepsStatuses)
{
    makeUpdatable();
    ASSERT_EQ(ds.Retrieve(), 3);
    int events = 0;
    ds.setEvent("dberror", [&](const pb::EventArgs &) {
        ++events;
        return 0L;
    });
    // A good delete goes along with a bad insert, to show that the failure of one leaves both
    // waiting.
    ds.DeleteRow(1);
    long r = ds.InsertRow(0);
    ds.SetItem(r, "id", 2); // duplicate key: the insert fails
    EXPECT_EQ(ds.Update(), -1);
    EXPECT_EQ(events, 1);
    // Takes back whatever part of the update reached the ledger; a delete already carried out
    // would otherwise leave the second Update with no row to delete.
    t.Rollback();
    EXPECT_EQ(ds.DeletedCount(), 1);
    EXPECT_EQ(ds.GetItemStatus(r, 0), DwItemStatus::NewModified);
    ds.SetItem(r, "id", 20);
    EXPECT_EQ(ds.Update(), 1) << "the same changes go again";
    t.Commit();
    // Three seed rows, less sale 1, plus the new sale 20.
    EXPECT_EQ(count("SELECT COUNT(*) FROM Sale"), 3);
}

TEST_F(DwDatabase, UpdateGivesNewRowsTheDatabaseIds)
{
    pb::DataStore dict;
    ASSERT_EQ(dict.Create(dwtest::dddwSyntax()), 1);
    dict.SetTransObject(&t);
    ASSERT_EQ(dict.Retrieve({"pname"}), 2);
    // No id is set on this row. The table assigns 4, the next after the three seed entries, and
    // Update must write it back into the store.
    long r = dict.InsertRow(0);
    dict.SetItem(r, "class", "pname");
    dict.SetItem(r, "dname", "毛笔");
    dict.SetItem(1, "dname", "铅笔2");
    ASSERT_EQ(dict.Update(), 1) << dict.lastDbErrText().toStdString();
    t.Commit();
    EXPECT_EQ(dict.GetItemNumber(r, "id"), 4);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DictDetail WHERE DName = '铅笔2' AND ID = 1"), 1);
    pb::DataStore notUpdatable;
    notUpdatable.Create(dwtest::saleSyntax());
    // An empty update table takes away the ability to save, so Update answers -1 even with no
    // changed row.
    notUpdatable.Modify("datawindow.table.updatetable=\"\"");
    notUpdatable.SetTransObject(&t);
    EXPECT_EQ(notUpdatable.Update(), -1);
}

TEST_F(DwDatabase, ChildRetrievedWithItsArgument)
{
    useTestDropDown();
    pb::DataWindowChild *child = nullptr;
    ASSERT_EQ(ds.GetChild("pname", &child), 1);
    child->SetTransObject(&t);
    // The child has its own transaction and its own argument, so it can be filled before the list
    // is.
    EXPECT_EQ(child->Retrieve({"pname"}), 2);
    ASSERT_EQ(ds.Retrieve(), 3);
    EXPECT_EQ(child->RowCount(), 2) << "the list's retrieve leaves a filled child alone";
    // DictDetail ids 1, 2 are the products; sale pname 12 / 7 have no entry
    ds.SetItem(1, "pname", 2);
    EXPECT_EQ(ds.Describe("Evaluate('LookUpDisplay(pname)', 1)"), "钢笔");
    // Row 3 holds 7, which is no id in the drop-down, so the raw value is shown in place of a
    // name.
    EXPECT_EQ(ds.Describe("Evaluate('LookUpDisplay(pname)', 3)"), "7");
}

TEST_F(DwDatabase, NestedReportRowsFollowTheirParentRow)
{
    useTestDropDown();
    pb::DataStore parent;
    ASSERT_EQ(parent.Create(kClassesWithItems), 1);
    parent.SetTransObject(&t);
    // The select orders the classes by name, so row 1 is pname with two entries and row 2 is
    // status with one. The nested report is read along with each row, with its class as the
    // argument.
    ASSERT_EQ(parent.Retrieve(), 2); // pname, status
    EXPECT_EQ(parent.Describe("dw_items.type"), "report");
    pb::DataWindowChild *child = nullptr;
    ASSERT_EQ(parent.GetChild("dw_items", &child), 1);
    EXPECT_EQ(child->RowCount(), 2);
    EXPECT_EQ(child->GetItemString(1, "dname"), "铅笔");

    // The copy carries the nested rows; moving a parent row to the front shows its own.
    QByteArray blob;
    ASSERT_GT(parent.GetFullState(blob), 0);
    pb::DataStore copy;
    // The copy has no transaction, so its rows and nested rows can come from the blob alone.
    ASSERT_GT(copy.SetFullState(blob), 0);
    EXPECT_EQ(copy.Modify("Datawindow.Processing=5"), "");
    ASSERT_EQ(copy.GetChild("dw_items", &child), 1);
    EXPECT_EQ(child->RowCount(), 2);
    // Moves row 2 in front of row 1 within the same buffer, which makes status the first parent
    // row.
    ASSERT_EQ(copy.RowsMove(2, 2, DwBuffer::Primary, copy, 1, DwBuffer::Primary), 1);
    // The child is asked for again after the move, because the first row now has a different set
    // of nested rows: one entry instead of two.
    ASSERT_EQ(copy.GetChild("dw_items", &child), 1);
    ASSERT_EQ(child->RowCount(), 1);
    EXPECT_EQ(child->GetItemString(1, "dname"), "未付");
}

TEST_F(DwDatabase, ReportFileKeepsRowsAndEachParentRowsNestedRows)
{
    useTestDropDown();
    pb::DataStore parent;
    ASSERT_EQ(parent.Create(kClassesWithItems), 1);
    parent.SetTransObject(&t);
    ASSERT_EQ(parent.Retrieve(), 2);
    const QString file = dir.filePath("list.psr");
    // Puts unrelated content at the target path first, so the save has to replace a file and not
    // just create one.
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older file");
    old.close();
    ASSERT_EQ(parent.SaveAs(file, pb::DwEngine::SaveAsType::PSR, true), 1) << "an existing file is replaced";

    pb::DataStore loaded;
    // Given a file path instead of an object name, the store takes both the definition and the
    // rows from the file, with no transaction set.
    ASSERT_EQ(loaded.SetDataObject(file), 1);
    EXPECT_EQ(loaded.DataObject(), file);
    ASSERT_EQ(loaded.RowCount(), 2);
    EXPECT_EQ(loaded.GetItemString(2, "class"), "status");
    // Each parent row brings its own nested rows along.
    ASSERT_EQ(loaded.RowsMove(2, 2, DwBuffer::Primary, loaded, 1, DwBuffer::Primary), 1);
    pb::DataWindowChild *child = nullptr;
    ASSERT_EQ(loaded.GetChild("dw_items", &child), 1);
    ASSERT_EQ(child->RowCount(), 1);
    EXPECT_EQ(child->GetItemString(1, "dname"), "未付");

    // A file that is no report leaves the store without an object.
    EXPECT_EQ(loaded.SetDataObject(dir.filePath("ledger.wdf.psr")), -1);
    EXPECT_FALSE(loaded.hasObject());
    pb::DataStore none;
    // A store without an object has nothing to save, and the failed save must not leave an empty
    // file behind.
    EXPECT_EQ(none.SaveAs(dir.filePath("none.psr"), pb::DwEngine::SaveAsType::PSR, true), -1);
    EXPECT_FALSE(QFile::exists(dir.filePath("none.psr")));
}

} // namespace
