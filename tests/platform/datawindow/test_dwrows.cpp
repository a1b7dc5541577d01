#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "tests/platform/datawindow/DwFixtures.h"
#include "tests/support/WallClock.h"

using pb::DwBuffer;
using pb::DwItemStatus;
using pb::Value;
using tallyra::test::readsOnTheClock;

namespace
{

// Purchase-like rows: pname, qty, amount, ispay, id, paytime.
struct Row {
    int pname;
    double qty;
    double amount;
    const char *ispay;
    int id;
    const char *paytime;
};

class DwRows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString err;
        ASSERT_EQ(ds.Create(dwtest::saleSyntax(), &err), 1) << err.toStdString();
    }
    void fill(std::initializer_list<Row> rows)
    {
        for (const Row &r : rows) {
            long n = ds.InsertRow(0);
            ds.SetItem(n, "pname", r.pname);
            ds.SetItem(n, "qty", r.qty);
            ds.SetItem(n, "amount", r.amount);
            ds.SetItem(n, "ispay", r.ispay);
            ds.SetItem(n, "id", r.id);
            ds.SetItem(n, "paytime", QString::fromUtf8(r.paytime));
        }
        ds.ResetUpdate();
    }
    QList<int> ids()
    {
        QList<int> r;
        for (long k = 1; k <= ds.RowCount(); ++k)
            r << int(ds.GetItemNumber(k, "id"));
        return r;
    }
    pb::DataStore ds;
};

const std::initializer_list<Row> kRows = {
    {12, 5, 50, "1", 1, "2024-03-01 00:00:00"},  {12, 120, 10, "1", 2, "2024-03-02 10:00:00"},
    {7, 3, 30, "1", 3, "2024-03-01 00:00:01"},   {12, 0, 99.5, "0", 4, "2024-03-05 23:59:59"},
    {12, 100, 1, "1", 5, "2024-03-06 00:00:00"},
};

TEST_F(DwRows, SetItemTypesByColumn)
{
    long r = ds.InsertRow(0);
    EXPECT_EQ(ds.SetItem(r, "orderno", 12), 1);
    EXPECT_EQ(ds.GetItemString(r, "orderno"), "12");
    EXPECT_EQ(ds.SetItem(r, "orderno", 12.5), 1);
    EXPECT_EQ(ds.GetItemString(r, "orderno"), "12.5");
    EXPECT_EQ(ds.SetItem(r, "qty", "7"), 1);
    EXPECT_EQ(ds.GetItem(r, "qty"), Value(7.0));
    EXPECT_EQ(ds.SetItem(r, "qty", "seven"), -1);
    EXPECT_EQ(ds.GetItem(r, "qty"), Value(7.0)) << "a refused value leaves the item";
    EXPECT_EQ(ds.SetItem(r, "paytime", "2024-03-01 09:30:05"), 1);
    EXPECT_TRUE(readsOnTheClock(ds.GetItemDateTime(r, "paytime"), QDate(2024, 3, 1), QTime(9, 30, 5)));
    EXPECT_EQ(ds.GetItemDate(r, "paytime"), QDate(2024, 3, 1));
    EXPECT_EQ(ds.SetItem(r, 8, 42), 1);
    EXPECT_EQ(ds.GetItemNumber(r, "id"), 42);
    EXPECT_EQ(ds.SetItem(r, "nosuch", 1), -1);
    EXPECT_EQ(ds.SetItem(2, "qty", 1), -1);
    EXPECT_EQ(ds.SetItem(r, "qty", Value()), 1);
    EXPECT_TRUE(ds.GetItem(r, "qty").isNull());
}

TEST_F(DwRows, RowAndItemStatus)
{
    fill({{1, 1, 1, "1", 1, "2024-01-01"}});
    EXPECT_EQ(ds.GetItemStatus(1, 0), DwItemStatus::NotModified);
    long n = ds.InsertRow(0);
    EXPECT_EQ(ds.GetItemStatus(n, 0), DwItemStatus::New);
    ds.SetItem(n, "qty", 3);
    EXPECT_EQ(ds.GetItemStatus(n, 0), DwItemStatus::NewModified);
    ds.SetItem(1, "amount", 9);
    EXPECT_EQ(ds.GetItemStatus(1, 0), DwItemStatus::DataModified);
    EXPECT_EQ(ds.GetItemStatus(1, "amount"), DwItemStatus::DataModified);
    EXPECT_EQ(ds.GetItemStatus(1, "qty"), DwItemStatus::NotModified);
    EXPECT_EQ(ds.GetItem(1, "amount", DwBuffer::Primary, true), Value(1.0)) << "original value kept";
    EXPECT_EQ(ds.ModifiedCount(), 2);
    // A deleted new row is dropped; a deleted stored row waits in the delete buffer.
    EXPECT_EQ(ds.DeleteRow(n), 1);
    EXPECT_EQ(ds.DeletedCount(), 0);
    EXPECT_EQ(ds.DeleteRow(1), 1);
    EXPECT_EQ(ds.DeletedCount(), 1);
    EXPECT_EQ(ds.RowCount(), 0);
    EXPECT_EQ(ds.DeleteRow(5), -1);
}

TEST_F(DwRows, InsertRowPlacesAndAppends)
{
    fill({{1, 1, 1, "1", 1, "2024-01-01"}, {2, 1, 1, "1", 2, "2024-01-01"}});
    EXPECT_EQ(ds.InsertRow(1), 1);
    ds.SetItem(1, "id", 9);
    EXPECT_EQ(ds.InsertRow(0), 4);
    ds.SetItem(4, "id", 10);
    EXPECT_EQ(ids(), (QList<int>{9, 1, 2, 10}));
    EXPECT_EQ(ds.InsertRow(9), -1);
}

TEST_F(DwRows, FilterExpressions)
{
    fill(kRows);
    const struct {
        const char *filter;
        QList<int> ids;
    } cases[] = {
        {"1=1 and pname = 12  and qty >= 0 and qty <= 100 and ispay = '1' ", {1, 5}},
        {"1=1", {1, 2, 3, 4, 5}},
        {"1=1 and string(paytime,'yyyy-mm-dd hh:mm:ss') >= '2024-03-01 00:00:01'  and "
         "string(paytime,'yyyy-mm-dd hh:mm:ss') <= '2024-03-05 23:59:59' ",
         {2, 3, 4}},
        {"amount > 1000", {}},
        {"", {1, 2, 3, 4, 5}},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(ds.SetFilter(QString::fromUtf8(c.filter)), 1) << c.filter;
        ASSERT_EQ(ds.Filter(), 1);
        EXPECT_EQ(ids(), c.ids) << c.filter;
        EXPECT_EQ(ds.RowCount() + ds.FilteredCount(), 5);
    }
    EXPECT_EQ(ds.SetFilter("nosuchcol = 1"), -1);
    EXPECT_EQ(ds.SetFilter("qty >"), -1);
}

// A column or string(<date-time>, ...) compared with a constant is compared where
// the item lies; each such clause passes the same rows as the same comparison
// written so that it takes the general road (an operand that is an expression).
TEST_F(DwRows, ClausesOnStoredItemsAgreeWithTheGeneralComparison)
{
    fill(kRows);
    // Items the fill leaves null, text with trailing and leading blanks, text digits.
    long n = ds.InsertRow(0);
    ds.SetItem(n, "id", 6);
    n = ds.InsertRow(0);
    ds.SetItem(n, "id", 7);
    ds.SetItem(n, "status", "75  ");
    ds.SetItem(n, "orderno", " A7");
    ds.SetItem(n, "qty", 2);
    ds.SetItem(n, "paytime", "2024-03-01 00:00:01");
    ds.SetItem(1, "status", "75");
    ds.SetItem(2, "status", "074");
    ds.SetItem(3, "orderno", "A7");
    ds.SetItem(4, "status", "");
    const char *quick[] = {
        "status = '75'",
        "status <> '75'",
        "'75' = status",
        "status < '75'",
        "'75' > status",
        "status >= ''",
        "orderno = 'A7'",
        "orderno > ' '",
        "qty >= 2",
        "2 <= qty",
        "qty <> 5",
        "qty = 2.0",
        "pname = 12",
        "qty = '2'",
        "status = 75",
        "string(paytime,'yyyy-mm-dd hh:mm:ss') >= '2024-03-01 00:00:01'",
        "'2024-03-02' < string(paytime, 'yyyy-mm-dd')",
        "string(paytime,'yyyy-mm-dd hh:mm:ss') >= '2024-03-01 00:00:01' and "
        "string(paytime,'yyyy-mm-dd hh:mm:ss') <= '2024-03-05 23:59:59'",
    };
    // The same clause with each stored item behind an operator that changes nothing.
    auto general = [](QString f) {
        for (const char *col : {"status", "orderno"})
            f.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(col)),
                      QStringLiteral("(%1 + '')").arg(col));
        for (const char *col : {"qty", "pname"})
            f.replace(QRegularExpression(QStringLiteral("\\b%1\\b").arg(col)),
                      QStringLiteral("(%1 + 0)").arg(col));
        f.replace(QStringLiteral("string(paytime"), QStringLiteral("'' + string(paytime"));
        return f;
    };
    for (const char *q : quick) {
        const QString filter = QString::fromUtf8(q);
        ASSERT_EQ(ds.SetFilter(filter), 1) << q;
        ds.Filter();
        const QList<int> fast = ids();
        ASSERT_EQ(ds.SetFilter(general(filter)), 1) << general(filter).toStdString();
        ds.Filter();
        EXPECT_EQ(fast, ids()) << q << " / " << general(filter).toStdString();
    }
    // A few answers spelled out, so that both roads cannot be wrong together.
    ds.SetFilter("status = '75'");
    ds.Filter();
    EXPECT_EQ(ids(), QList<int>({1, 7}));
    ds.SetFilter("qty >= 2 and qty < 100");
    ds.Filter();
    EXPECT_EQ(ids(), QList<int>({1, 3, 7}));
    ds.SetFilter("'2024-03-02' < string(paytime, 'yyyy-mm-dd')");
    ds.Filter();
    EXPECT_EQ(ids(), QList<int>({4, 5}));
}

TEST_F(DwRows, SortIsStableAndTakesSeveralKeys)
{
    fill(kRows);
    ASSERT_EQ(ds.SetSort("pname A"), 1);
    ASSERT_EQ(ds.Sort(), 1);
    EXPECT_EQ(ids(), (QList<int>{3, 1, 2, 4, 5})) << "equal keys keep their order";
    ASSERT_EQ(ds.SetSort("pname D, amount A"), 1);
    ds.Sort();
    EXPECT_EQ(ids(), (QList<int>{5, 2, 1, 4, 3}));
    ASSERT_EQ(ds.SetSort("#4 D"), 1);
    ds.Sort();
    EXPECT_EQ(ids(), (QList<int>{4, 1, 3, 2, 5}));
    EXPECT_EQ(ds.SetSort("nosuch("), -1);
}

TEST_F(DwRows, FindForwardBackwardAndErrors)
{
    fill(kRows);
    const struct {
        const char *expr;
        long start, end, expect;
    } cases[] = {
        {"pname = 12", 1, 5, 1}, {"pname = 12", 2, 5, 2}, {"pname = 7", 1, 5, 3}, {"pname = 7", 4, 5, 0},
        {"pname = 12", 5, 1, 5}, {"pname = 12", 3, 1, 2}, {"id = 4", 1, 99, 4},   {"pname = ", 1, 5, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ds.Find(QString::fromUtf8(c.expr), c.start, c.end), c.expect) << c.expr << " " << c.start;
}

TEST_F(DwRows, GroupsAndFindGroupChange)
{
    // group by pname: rows 1-3 product 12, 4-5 product 7 -> change at 4
    fill({{12, 1, 10, "1", 1, "2024-01-01"},
          {12, 1, 20, "1", 2, "2024-01-01"},
          {12, 1, 30, "1", 3, "2024-01-01"},
          {7, 1, 1, "1", 4, "2024-01-01"},
          {7, 1, 2, "1", 5, "2024-01-01"}});
    EXPECT_EQ(ds.FindGroupChange(1, 1), 1);
    EXPECT_EQ(ds.FindGroupChange(2, 1), 4);
    EXPECT_EQ(ds.FindGroupChange(4, 1), 4);
    EXPECT_EQ(ds.FindGroupChange(5, 1), 0);
    EXPECT_EQ(ds.FindGroupChange(6, 1), 0);
    EXPECT_EQ(ds.FindGroupChange(1, 2), -1);
    EXPECT_EQ(ds.Describe("evaluate('sum(amount for group 1)', 2)"), "60");
    EXPECT_EQ(ds.Describe("evaluate('sum(amount for group 1)', 5)"), "3");
    EXPECT_EQ(ds.Describe("evaluate('group_sum', 4)"), "3");
    EXPECT_EQ(ds.Describe("evaluate('amount_sum', 1)"), "63");
    // after a change of the grouping column, GroupCalc and the next search see it
    ds.SetItem(5, "pname", 8);
    ds.GroupCalc();
    EXPECT_EQ(ds.FindGroupChange(5, 1), 5);
}

TEST_F(DwRows, RowsCopyMoveAndShareData)
{
    fill(kRows);
    pb::DataStore other;
    ASSERT_EQ(other.Create(dwtest::saleSyntax()), 1);
    EXPECT_EQ(ds.RowsCopy(2, 3, DwBuffer::Primary, other, 1, DwBuffer::Primary), 1);
    EXPECT_EQ(other.RowCount(), 2);
    EXPECT_EQ(other.GetItemNumber(1, "id"), 2);
    EXPECT_EQ(other.GetItemStatus(1, 0), DwItemStatus::NewModified);
    EXPECT_EQ(ds.RowCount(), 5);
    // Moving within one DataWindow brings row 4 to the front.
    EXPECT_EQ(ds.RowsMove(4, 4, DwBuffer::Primary, ds, 1, DwBuffer::Primary), 1);
    EXPECT_EQ(ids(), (QList<int>{4, 1, 2, 3, 5}));
    EXPECT_EQ(ds.RowsMove(1, 2, DwBuffer::Primary, other, 0, DwBuffer::Primary), 1);
    EXPECT_EQ(ids(), (QList<int>{2, 3, 5}));
    EXPECT_EQ(other.RowCount(), 4);
    EXPECT_EQ(ds.RowsCopy(3, 9, DwBuffer::Primary, other, 1, DwBuffer::Primary), -1);
    // Moving the current row and all after it out of sight leaves a current row in the list.
    ASSERT_EQ(other.SetRow(4), 1);
    EXPECT_EQ(other.RowsMove(3, 4, DwBuffer::Primary, other, 1, DwBuffer::Filter), 1);
    EXPECT_EQ(other.RowCount(), 2);
    EXPECT_EQ(other.GetRow(), 2);

    pb::DataStore view;
    ASSERT_EQ(view.Create(dwtest::saleSyntax()), 1);
    ASSERT_EQ(ds.ShareData(view), 1);
    EXPECT_EQ(view.RowCount(), 3);
    view.SetItem(1, "amount", 777);
    EXPECT_EQ(ds.GetItemNumber(1, "amount"), 777);
    ds.InsertRow(0);
    EXPECT_EQ(view.RowCount(), 4);
    EXPECT_EQ(view.ShareDataOff(), 1);
    EXPECT_EQ(view.RowCount(), 0);
    EXPECT_EQ(ds.RowCount(), 4);
    pb::DataStore wrong;
    ASSERT_EQ(wrong.Create(dwtest::dddwSyntax()), 1);
    EXPECT_EQ(ds.ShareData(wrong), -1);
}

TEST_F(DwRows, ImportFileLikeTheOrderReport)
{
    QTemporaryDir dir;
    // header, 4 orders, one line with extra fields, quoted field with a comma
    QString text = "单号,会员,数量,金额,状态,付款,时间\r\n"
                   "A1,12,2,100.5,74,1,2024-03-01 10:00:00\r\n"
                   "A2,7,1,\"1,020.00\",75,0,2024/3/2 9:05\r\n"
                   "A3,7,x,3,76,1,not a date,extra,fields\r\n"
                   "A4,5,4,4,74,1,2024-03-04 9:05 PM\r\n";
    QString path = dir.filePath("orders.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QStringEncoder gb("GB18030");
    ASSERT_TRUE(gb.isValid());
    f.write(gb.encode(text));
    f.close();
    // file columns 1..7 into the DataWindow's first columns; lines 2..4 only
    EXPECT_EQ(ds.ImportFile(path, 2, 4, 1, 7, 1), 3);
    ASSERT_EQ(ds.RowCount(), 3);
    EXPECT_EQ(ds.GetItemString(1, "orderno"), "A1");
    EXPECT_EQ(ds.GetItemNumber(2, "amount"), 1020.0);
    EXPECT_TRUE(readsOnTheClock(ds.GetItemDateTime(2, "paytime"), QDate(2024, 3, 2), QTime(9, 5)));
    EXPECT_TRUE(ds.GetItem(3, "qty").isNull()) << "a field that does not convert stays empty";
    EXPECT_TRUE(ds.GetItem(3, "paytime").isNull());
    EXPECT_EQ(ds.GetItemStatus(1, 0), DwItemStatus::NewModified);
    // The notes keep the text of each field that did not convert, by the row it went into.
    using Unconverted = std::tuple<long, long, std::string, std::string>;
    auto unconverted = [&] {
        std::vector<Unconverted> out;
        for (const auto &f : ds.lastImportNotes().unconverted)
            out.emplace_back(f.row, f.line, f.column.toStdString(), f.text.toStdString());
        return out;
    };
    EXPECT_EQ(unconverted(), (std::vector<Unconverted>{{3, 4, "qty", "x"}, {3, 4, "paytime", "not a date"}}));
    // a second load appends
    EXPECT_EQ(ds.ImportFile(path, 2, 1000, 1, 7, 1), 4);
    EXPECT_EQ(ds.RowCount(), 7);
    EXPECT_EQ(ds.GetItemString(7, "orderno"), "A4");
    // A date read from the start of a text that goes on is not what it says.
    EXPECT_TRUE(ds.GetItem(7, "paytime").isNull());
    EXPECT_EQ(unconverted(), (std::vector<Unconverted>{{6, 4, "qty", "x"},
                                                       {6, 4, "paytime", "not a date"},
                                                       {7, 5, "paytime", "2024-03-04 9:05 PM"}}));
    // the 4GL's error answers
    const struct {
        QString file;
        long start, end;
        long expect;
    } errors[] = {
        {path, 9, 0, -1},
        {dir.filePath("missing.csv"), 1, 0, -5},
        {dir.filePath("orders.xyz"), 1, 0, -8},
        {path, 3, 2, -3},
    };
    for (const auto &e : errors)
        EXPECT_EQ(ds.ImportFile(e.file, e.start, e.end), e.expect) << e.file.toStdString();
    QFile empty(dir.filePath("empty.csv"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(ds.ImportFile(dir.filePath("empty.csv")), -2);
}

TEST_F(DwRows, ImportStringTabSeparated)
{
    EXPECT_EQ(ds.ImportString("X1\t3\t1\t2.5\nX2\t4\t2\t5\n"), 2);
    EXPECT_EQ(ds.GetItemNumber(2, "amount"), 5);
    EXPECT_EQ(ds.ImportString("Y\t1", 1, 0, 1, 0, 2), 1) << "into a later column";
    EXPECT_TRUE(ds.GetItem(3, "orderno").isNull());
    EXPECT_EQ(ds.GetItemString(3, "pname"), "");
    EXPECT_EQ(ds.GetItemNumber(3, "qty"), 1);
}

// A field loaded into a number column is the number it says, or none: its
// commas must group the digits before the point in threes, since a comma that
// does not ("99,50", a decimal comma) could stand for a point.
TEST_F(DwRows, ANumberFieldReadsItsCommasOnlyAsThousands)
{
    const struct {
        const char *text;
        std::optional<double> number; // none: the item is null and the notes keep the text
    } cases[] = {
        {"1,020.00", 1020}, {" 1,234,567.5 ", 1234567.5},
        {"-1,234", -1234},  {"1,234", 1234},
        {"1.5e3", 1500},    {"99,50", {}},
        {"1.234,50", {}},   {"12,34,567", {}},
        {"1234,567", {}},   {",5", {}},
        {"1,,234", {}},     {"1,234.5,6", {}},
        {"¥99.50", {}},     {"inf", {}},
        {"nan", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ds.Reset();
        ASSERT_EQ(ds.ImportString(QStringLiteral("A\t1\t1\t") + QString::fromUtf8(c.text)), 1);
        const auto &unconverted = ds.lastImportNotes().unconverted;
        if (c.number) {
            EXPECT_DOUBLE_EQ(ds.GetItemNumber(1, "amount"), *c.number);
            EXPECT_TRUE(unconverted.isEmpty());
        } else {
            EXPECT_TRUE(ds.GetItem(1, "amount").isNull());
            EXPECT_EQ(unconverted.size(), 1);
            EXPECT_EQ(unconverted.value(0).text, QString::fromUtf8(c.text));
        }
    }
}

TEST_F(DwRows, FullStateRoundTrip)
{
    fill(kRows);
    ds.SetItem(2, "amount", 11);
    ds.DeleteRow(3);
    ds.InsertRow(0);
    ds.SetFilter("pname = 12");
    ds.Filter();
    ds.Modify("t_1.text='x'");
    QByteArray blob;
    ASSERT_GT(ds.GetFullState(blob), 0);

    pb::DataStore copy;
    ASSERT_GT(copy.SetFullState(blob), 0);
    EXPECT_EQ(copy.Describe("DataWindow.Syntax"), ds.Describe("DataWindow.Syntax"));
    EXPECT_EQ(copy.RowCount(), ds.RowCount());
    EXPECT_EQ(copy.FilteredCount(), ds.FilteredCount());
    EXPECT_EQ(copy.DeletedCount(), 1);
    for (long r = 1; r <= ds.RowCount(); ++r) {
        for (int c = 1; c <= 8; ++c)
            EXPECT_EQ(copy.GetItem(r, c), ds.GetItem(r, c)) << r << "," << c;
        EXPECT_EQ(copy.GetItemStatus(r, 0), ds.GetItemStatus(r, 0));
    }
    EXPECT_EQ(copy.GetItem(2, "amount", DwBuffer::Primary, true), Value(10.0));
    EXPECT_EQ(copy.GetItemStatus(2, "amount"), DwItemStatus::DataModified);
    EXPECT_EQ(copy.filterText(), "pname = 12");
    EXPECT_EQ(copy.SetFullState(QByteArray("garbage")), -1);
}

TEST_F(DwRows, GetChildOfAColumn)
{
    pb::DwEngine::setObjectLoader([](const QString &name, QString *) {
        return name == "d_dddw_test" ? dwtest::dddwSyntax() : QString();
    });
    pb::DataWindowChild *child = nullptr;
    EXPECT_EQ(ds.GetChild("pname", &child), 1);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->Describe("DataWindow.Table.Arguments"), "sClass\tstring");
    EXPECT_EQ(child->ImportString("12\tpname\t钢笔\n7\tpname\t铅笔\n"), 2);
    fill({{12, 1, 1, "1", 1, "2024-01-01"}, {99, 1, 1, "1", 2, "2024-01-01"}});
    EXPECT_EQ(ds.Describe("Evaluate('LookUpDisplay(pname)', 1)"), "钢笔");
    EXPECT_EQ(ds.Describe("Evaluate('LookUpDisplay(pname)', 2)"), "99") << "no entry: the value as stored";
    EXPECT_EQ(ds.lookupDisplay("pname", 1), "钢笔");
    child->SetFilter("dname = '铅笔'");
    child->Filter();
    EXPECT_EQ(child->RowCount(), 1);
    pb::DataWindowChild *again = nullptr;
    EXPECT_EQ(ds.GetChild("PNAME", &again), 1);
    EXPECT_EQ(again, child);
    EXPECT_EQ(ds.GetChild("qty", &again), -1);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(ds.GetChild("nosuch", &again), -1);
    pb::DwEngine::setObjectLoader(nullptr);
}

} // namespace

TEST_F(DwRows, ComputedFieldsReadByNameLikeColumns)
{
    fill(kRows);
    ds.SetItem(4, "amount", Value()); // a null amount counts for nothing in the sums
    ds.SetSort(QStringLiteral("id A"));
    ds.Sort();
    struct Case {
        long row;
        const char *name;
        Value expected;
    };
    const Case cases[] = {
        {1, "getrow", Value(1.0)},      {3, "GetRow", Value(3.0)}, {2, "amount_sum", Value(91.0)},
        {5, "amount_sum", Value(91.0)}, {4, "amount", Value()},    {9, "getrow", Value()},
        {1, "no_such_field", Value()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(c.row));
        const Value v = ds.GetItem(c.row, c.name);
        EXPECT_EQ(v.isNull(), c.expected.isNull());
        if (!c.expected.isNull()) {
            EXPECT_DOUBLE_EQ(v.toDouble(), c.expected.toDouble());
        }
    }
    // A computed field in the filter buffer is not read from another buffer's rows.
    EXPECT_TRUE(ds.GetItem(1, "getrow", DwBuffer::Filter).isNull());
}

TEST_F(DwRows, ImportFileReadsEveryEncodingAndQuotingTheSameWay)
{
    QTemporaryDir dir;
    // Three orders: a quoted line break, doubled quotes, a Chinese name.
    const QString text = QString::fromUtf8("单号,会员,数量,金额\r\n"
                                           "\"A1\",\"两行\n备注\",2,100.5\r\n"
                                           "A2,\"说\"\"好\"\"的\",1,3\n"
                                           "A3,张三,4,\"1,020.00\"");
    QStringEncoder gb("GB18030");
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"gb18030", gb.encode(text)},
        {"utf8", text.toUtf8()},
        {"utf8bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf16", utf16.encode(text)},
    };
    for (const auto &file : files) {
        SCOPED_TRACE(file.name);
        ds.Reset();
        const QString path = dir.filePath(QString::fromLatin1(file.name) + QStringLiteral(".csv"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(file.bytes);
        f.close();
        ASSERT_EQ(ds.ImportFile(path, 2, 1000, 1, 4, 1), 3);
        EXPECT_EQ(ds.GetItemString(1, "orderno"), QStringLiteral("A1"));
        EXPECT_EQ(ds.GetItemString(2, "orderno"), QStringLiteral("A2"));
        EXPECT_EQ(ds.GetItemNumber(1, "amount"), 100.5);
        EXPECT_EQ(ds.GetItemNumber(3, "amount"), 1020.0);
        EXPECT_EQ(ds.GetItemNumber(3, "qty"), 4.0);
    }
}

TEST_F(DwRows, ImportFileRefusesWhatIsNoTextAndTakesOnlyTheAskedLines)
{
    QTemporaryDir dir;
    auto write = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    // A picture renamed to .csv, and text with a stray NUL.
    const QString picture = write("picture.csv", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const QString nul = write("nul.csv", QByteArray("a,b\r\nc,\0d\r\n", 11));
    EXPECT_EQ(ds.ImportFile(picture, 2, 1000), -4);
    EXPECT_EQ(ds.ImportFile(nul, 2, 1000), -4);
    EXPECT_EQ(ds.RowCount(), 0);
    // Header only; then 1,200 lines of which lines 2 to 1000 are read.
    EXPECT_EQ(ds.ImportFile(write("header.csv", "a,b,c\r\n"), 2, 1000), -1);
    QByteArray many = "header\r\n";
    for (int i = 1; i <= 1199; ++i)
        many += "N" + QByteArray::number(i) + ",1,2,3\r\n";
    EXPECT_EQ(ds.ImportFile(write("many.csv", many), 2, 1000, 1, 4, 1), 999);
    EXPECT_EQ(ds.GetItemString(999, "orderno"), QStringLiteral("N999"));
    // A line of few fields leaves the rest empty.
    ds.Reset();
    EXPECT_EQ(ds.ImportFile(write("short.csv", "h\r\nS1\r\n"), 2, 1000, 1, 4, 1), 1);
    EXPECT_EQ(ds.GetItemString(1, "orderno"), QStringLiteral("S1"));
    EXPECT_TRUE(ds.GetItem(1, "qty").isNull());
}

// A file is read in the one encoding it is written in: its byte-order mark
// decides, else the header line that the importer knows, else ICU's detector
// over the whole text; then the whole file is decoded strictly in it, and a
// line that is no valid text there is named, with nothing imported and
// nothing read in another encoding.
TEST_F(DwRows, ImportFileReadsAFileInItsEncodingAndNamesALineThatIsNotValidInIt)
{
    const QString header = QStringLiteral("单号,会员,数量,金额\r\n");
    const QStringList titles{QStringLiteral("单号"), QStringLiteral("会员"), QStringLiteral("数量"),
                             QStringLiteral("金额")};
    auto gbk = [](const QString &text) {
        QStringEncoder e("GB18030");
        return QByteArray(e.encode(text));
    };
    auto utf16 = [](const QString &text, QStringEncoder::Encoding encoding) {
        QStringEncoder e(encoding);
        return QByteArray(e.encode(text));
    };
    auto le = [&](const QString &text) { return utf16(text, QStringEncoder::Utf16LE); };
    auto be = [&](const QString &text) { return utf16(text, QStringEncoder::Utf16BE); };
    // Order lines whose GBK bytes are valid UTF-8 too: 谢 is D0 BB, 学 D1 A7, 小 D0 A1.
    const QString lookAlikes = QStringLiteral("谢谢,1,2,3\r\n学小,1,2,3\r\n");
    {
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)QString(utf8.decode(gbk(lookAlikes)));
        ASSERT_FALSE(utf8.hasError()) << "the fixture's lines must read as UTF-8 as well";
    }
    // A surrogate written as UTF-8 bytes: alone, and as half of CESU-8's emoji.
    const QByteArray loneUtf8("\xED\xA0\x80");
    const QByteArray cesu8("\xED\xA0\xBD\xED\xB8\x80");
    const QByteArray damagedUtf8 =
        header.toUtf8() + "A" + cesu8 + ",1,2,3\r\nB" + loneUtf8 + ",1,2,3\r\nC" + cesu8 + ",1,2,3\r\n";
    using Enc = pb::TextEncoding;
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList knownTitles; // the header's titles the importer gives
        long answer;
        Enc encoding;
        long invalidLine;
        QString firstOrder; // of the rows imported
        QString foreign = {}; // the encoding the file is refused as
        QStringList knownWords = {}; // that the importer knows the file holds
    };
    const Case cases[] = {
        {"gbk read as GBK by its header though its orders read as UTF-8", gbk(header + lookAlikes), titles, 2,
         Enc::Gb18030, 0, QStringLiteral("谢谢")},
        {"gbk with four-byte sequences", gbk(header + QStringLiteral("😀茶€,1,2,3\r\n")), titles, 1,
         Enc::Gb18030, 0, QStringLiteral("😀茶€")},
        {"utf-8 damaged on most lines, header known", damagedUtf8, titles, -9, Enc::Utf8, 2, {}},
        {"utf-8 damaged on most lines, by the detector", damagedUtf8, {}, -9, Enc::Utf8, 2, {}},
        {"utf-8 with its mark and one damaged line", "\xEF\xBB\xBF" + damagedUtf8, {}, -9, Enc::Utf8, 2, {}},
        {"utf-16 with a lone high surrogate on line 3",
         "\xFF\xFE" + le(header + QStringLiteral("A,1,2,3\r\nB")) + QByteArray("\x00\xD8", 2) +
             le(",1,2,3\r\n"),
         {},
         -9,
         Enc::Utf16LE,
         3,
         {}},
        {"utf-16 big-endian with a lone low surrogate on line 2",
         "\xFE\xFF" + be(header + QStringLiteral("A")) + QByteArray("\xDC\x00", 2) + be(",1,2,3\r\n"),
         {},
         -9,
         Enc::Utf16BE,
         2,
         {}},
        {"gbk with an invalid sequence on line 3, header known",
         gbk(header + QStringLiteral("张三,1,2,3\r\n")) + "\xC0\xEE\x81\x20,1,2,3\r\n",
         titles,
         -9,
         Enc::Gb18030,
         3,
         {}},
        {"gbk with an invalid sequence on line 3, by the detector",
         gbk(header + QStringLiteral("张三,1,2,3\r\n李四,1,2,3\r\n王五,1,2,3\r\n")) +
             "\xC0\xEE\xFF,1,2,3\r\n",
         {},
         -9,
         Enc::Gb18030,
         5,
         {}},
        {"utf-16 without a mark, by its header", le(header + QStringLiteral("张三,1,2,3\r\n")), titles, 1,
         Enc::Utf16LE, 0, QStringLiteral("张三")},
        {"utf-16 big-endian without a mark, by its header", be(header + QStringLiteral("张三,1,2,3\r\n")),
         titles, 1, Enc::Utf16BE, 0, QStringLiteral("张三")},
        {"utf-32 by its mark",
         "\xFF\xFE" + QByteArray(2, '\0') +
             QByteArray(
                 QStringEncoder(QStringEncoder::Utf32LE).encode(header + QStringLiteral("张三,1,2,3\r\n"))),
         {},
         1,
         Enc::Utf32LE,
         0,
         QStringLiteral("张三")},
        {"gbk with a field of a million characters, by the detector",
         gbk(header + QStringLiteral("谢谢,1,2,\"") + QStringLiteral("备注，").repeated(333334) +
             QStringLiteral("\"\r\n")),
         {},
         1,
         Enc::Gb18030,
         0,
         QStringLiteral("谢谢")},
        {"utf-16 with a mark that holds NUL characters",
         "\xFF\xFE" + le(header) + QByteArray(8, '\0'),
         {},
         -4,
         Enc::Utf16LE,
         0,
         {}},
        // ICU rates UTF-16LE above its big-endian twin by the units of the
        // commas and the line break.
        {"utf-16 without a mark or a known header, by the detector",
         le(header + QStringLiteral("张三,1,2,3\r\n")), {}, 1, Enc::Utf16LE, 0, QStringLiteral("张三")},
        {"utf-16 big-endian without a mark or a known header, by the detector",
         be(QStringLiteral("no,member\r\n张三,1,2,3\r\n")), {}, 1, Enc::Utf16BE, 0, QStringLiteral("张三")},
        // As many units that read as Latin letters in one byte order as in
        // the other (一 is 00 4E, a comma 2C 00): the byte order is not told.
        {"utf-16 without a mark whose byte order is not told is no text",
         le(QStringLiteral("一,一万\r\n一,三")), {}, -4, Enc::Utf8, 0, {}},
        {"utf-32 big-endian by its mark",
         QByteArray("\0\0\xFE\xFF", 4) +
             QByteArray(
                 QStringEncoder(QStringEncoder::Utf32BE).encode(header + QStringLiteral("张三,1,2,3\r\n"))),
         {},
         1,
         Enc::Utf32BE,
         0,
         QStringLiteral("张三")},
        // Code page 936, as Windows and iconv write GBK, has € as the one byte 0x80.
        {"gbk with the euro as code page 936 writes it beside a four-byte sequence",
         gbk(header + QStringLiteral("𠮷")) + "\x80" + gbk(QStringLiteral("茶,1,2,3\r\n")), titles, 1,
         Enc::Gb18030, 0, QStringLiteral("𠮷€茶")},
        {"utf-8 cut off inside its last character",
         header.toUtf8() + "A,1,2,3\r\n\xE5\xBC\xA0\xE4\xB8",
         titles,
         -9,
         Enc::Utf8,
         3,
         {}},
        {"utf-8 with its mark, damaged on its first line",
         "\xEF\xBB\xBF" + header.toUtf8().insert(3, '\xFF') + "A,1,2,3\r\n",
         {},
         -9,
         Enc::Utf8,
         1,
         {}},
        // 服 is U+670D: its low byte is a carriage return's.
        {"utf-16 without a mark whose header begins with 服",
         le(QStringLiteral("服务,") + header + QStringLiteral("张三,1,2,3\r\n")), titles, 1, Enc::Utf16LE, 0,
         QStringLiteral("张三")},
        {"utf-16 without a mark whose titles have spaces around them",
         le(QStringLiteral(" 单号 , 会员 ,\t数量\t, 金额 \r\n张三,1,2,3\r\n")), titles, 1, Enc::Utf16LE, 0,
         QStringLiteral("张三")},
        // Too few characters for the detector to tell GBK from Shift_JIS (it
        // rates both alike, Shift_JIS first): none is likelier than GBK.
        {"gbk of a few characters, by the detector",
         gbk(QStringLiteral("单号,会员\r\n李四,1\r\n")),
         {},
         1,
         Enc::Gb18030,
         0,
         QStringLiteral("李四")},
        // A few characters that a Cyrillic single-byte set rates a little
        // likelier than GBK: any bytes read in such a set, so its reading is no
        // sign against GBK text that reads whole.
        {"gbk of a few characters that a single-byte set rates likelier",
         gbk(QStringLiteral("单号,会员,数量,金额\r\n王五,1,2,3\r\n")),
         {},
         1,
         Enc::Gb18030,
         0,
         QStringLiteral("王五")},
        // Latin-1, which neither UTF-8 nor GBK reads: ICU rates only
        // single-byte sets, the likeliest first.
        {"latin-1 that neither readable encoding reads",
         QByteArray("no,name,city\r\n1,Jos\xe9 Mu\xf1oz,S\xe3o Paulo\r\n"), {}, -4, Enc::Utf8, 0, {},
         QStringLiteral("ISO-8859-1")},
        // Kanji alone, which read whole as GBK's rarer characters.
        {"shift_jis without a known header",
         QByteArray(QStringEncoder("Shift_JIS").encode(
             QStringLiteral("注文番号,購入者,住所\r\n1,山田太郎,東京都新宿区西新宿二丁目\r\n"))),
         {},
         -4,
         Enc::Utf8,
         0,
         {},
         QStringLiteral("Shift_JIS")},
        // Big5 whose bytes read whole in Shift_JIS too, which ICU rates
        // alike: Big5 pairs them all.
        {"big5 that reads whole in shift_jis too",
         QByteArray(QStringEncoder("Big5").encode(
             QStringLiteral("OrderNo,Member,State,Consignee,Address,Shipping,Title,Carrier\r\n"
                            "1,黃宗,交易關閉,李淑,桃園市,郵寄,錢包,新竹\r\n"))),
         {},
         -4,
         Enc::Utf8,
         0,
         {},
         QStringLiteral("Big5")},
        // Rare hanzi, mostly out of GB2312's common range, whose bytes read
        // whole in Big5 too: a word the importer knows the file holds, in its
        // GBK bytes, tells that it is GBK.
        {"gbk of rare hanzi that holds a known word",
         gbk(QStringLiteral("单号,会员,数量,金额\r\n貔貅翡翠,琥珀玳瑁,1,2\r\n麒麟琵琶,饕餮鸳鸯,1,2\r\n"
                            "魑魅魍魉,蜥蜴羚羊,1,2\r\n交易成功,1,2,3\r\n")),
         {},
         4,
         Enc::Gb18030,
         0,
         QStringLiteral("貔貅翡翠"),
         {},
         {QStringLiteral("交易成功")}},
        // ASCII titles read alike in UTF-8 and in GBK: the rest of the file decides.
        {"gbk whose header reads alike in utf-8",
         gbk(QStringLiteral("no,member,qty,amount\r\n张三丰,1,2,3\r\n李四海,1,2,3\r\n王五一,1,2,3\r\n"
                            "赵六六,1,2,3\r\n")),
         {QStringLiteral("no"), QStringLiteral("member"), QStringLiteral("qty"), QStringLiteral("amount")},
         4,
         Enc::Gb18030,
         0,
         QStringLiteral("张三丰")},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ds.Reset();
        ds.setImportHeaderTitles(c.knownTitles);
        ds.setImportKnownWords(c.knownWords);
        const QString path = dir.filePath(QStringLiteral("report.csv"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(ds.ImportFile(path, 2, 1000, 1, 4, 1), c.answer);
        EXPECT_EQ(ds.lastImportNotes().invalidTextLine, c.invalidLine);
        if (c.answer != -4) {
            EXPECT_EQ(int(ds.lastImportNotes().encoding), int(c.encoding));
        }
        EXPECT_EQ(ds.lastImportNotes().foreignEncoding, c.foreign);
        if (c.answer > 0) {
            EXPECT_EQ(ds.GetItemString(1, "orderno").toStdString(), c.firstOrder.toStdString());
        } else {
            EXPECT_EQ(ds.RowCount(), 0);
        }
    }
    ds.setImportHeaderTitles({});
    ds.setImportKnownWords({});
}

// string() of a date-time column is drawn straight from the stored date and
// time; it must give the same text as the general road (through a value), and the
// stored text itself, also at midnight and in a zone's summer-time change hours.
TEST_F(DwRows, DateTimeTextOfAColumnReadsBackWhatWasStored)
{
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    const char *const stored[] = {
        "2024-03-31 02:30:00", // hour skipped by the spring change
        "2024-10-27 02:30:00", // hour repeated by the autumn change
        "2024-03-01 00:00:00", "2023-12-31 23:59:59", "1960-02-29 12:00:00",
    };
    int id = 0;
    for (const char *s : stored)
        fill({{1, 1, 1, "1", ++id, s}});
    long nullRow = ds.InsertRow(0);
    ds.SetItem(nullRow, "id", ++id);

    const struct {
        const char *format;
        const char *qtForm; // the same text as written by the stored value
    } formats[] = {
        {"yyyy-mm-dd hh:mm:ss", "yyyy-MM-dd HH:mm:ss"}, {"dd/mm/yyyy", "dd/MM/yyyy"}, {"hh:mm", "HH:mm"}};
    for (long row = 1; row <= long(std::size(stored)); ++row) {
        const QString text = QString::fromUtf8(stored[row - 1]);
        const QDateTime want(QDate::fromString(text.left(10), "yyyy-MM-dd"),
                             QTime::fromString(text.mid(11), "HH:mm:ss"), Qt::UTC);
        for (const auto &f : formats) {
            SCOPED_TRACE(std::string(stored[row - 1]) + " as " + f.format);
            const QString direct =
                ds.Describe(QStringLiteral("evaluate('string(paytime, \"%1\")', %2)").arg(f.format).arg(row));
            const QString general =
                ds.Describe(QStringLiteral("evaluate('string(if(1=1, paytime, paytime), \"%1\")', %2)")
                                .arg(f.format)
                                .arg(row));
            EXPECT_EQ(direct.toStdString(), want.toString(QString::fromUtf8(f.qtForm)).toStdString());
            EXPECT_EQ(direct.toStdString(), general.toStdString());
        }
    }
    // A null item and a row past the end take the general road: no text.
    EXPECT_EQ(
        ds.Describe(QStringLiteral("evaluate('string(paytime, \"hh:mm\")', %1)").arg(nullRow)),
        ds.Describe(
            QStringLiteral("evaluate('string(if(1=1, paytime, paytime), \"hh:mm\")', %1)").arg(nullRow)));
    EXPECT_EQ(ds.Describe("evaluate('string(paytime, \"hh:mm\")', 99)"), "");

    // The filter of the time range picks the same rows through both roads.
    const QString range = QStringLiteral("string(%1,'yyyy-mm-dd hh:mm:ss') >= '2024-03-01 00:00:00' and "
                                         "string(%1,'yyyy-mm-dd hh:mm:ss') <= '2024-03-31 02:30:00'");
    ASSERT_EQ(ds.SetFilter(range.arg("paytime")), 1);
    ASSERT_EQ(ds.Filter(), 1);
    const QList<int> direct = ids();
    EXPECT_EQ(direct, (QList<int>{1, 3}));
    ASSERT_EQ(ds.SetFilter(range.arg("if(1=1, paytime, paytime)")), 1);
    ASSERT_EQ(ds.Filter(), 1);
    EXPECT_EQ(ids(), direct);

    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
}

// An item read in place is the item GetItem reads: its kind and value, null
// kept; rows and columns out of range are refused. Filtered rows are not read.
TEST_F(DwRows, ItemsReadInPlaceAreTheItemsGetItemReads)
{
    fill(kRows);
    const long last = ds.InsertRow(0); // every other item null
    ds.SetItem(last, "orderno", QStringLiteral("订单-1"));
    ds.SetItem(last, "id", 99);
    ASSERT_EQ(ds.SetFilter("id <> 3"), 1);
    ASSERT_EQ(ds.Filter(), 1);
    const int columns = ds.Describe("DataWindow.Column.Count").toInt();
    ASSERT_EQ(columns, 8);
    for (long r = 1; r <= ds.RowCount(); ++r) {
        for (int c = 1; c <= columns; ++c) {
            SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(c).toStdString());
            pb::DwItemView item;
            ASSERT_TRUE(ds.PeekItem(r, c, item));
            const Value v = ds.GetItem(r, c);
            ASSERT_EQ(item.null, v.isNull());
            if (item.null)
                continue;
            switch (item.kind) {
            case pb::dw::ColKind::String:
                EXPECT_EQ(Value(item.text.toString()), v);
                break;
            case pb::dw::ColKind::Number:
                EXPECT_EQ(Value(item.number), v);
                break;
            case pb::dw::ColKind::DateTime:
                EXPECT_TRUE(readsOnTheClock(v, item.date, item.time));
                break;
            default:
                ADD_FAILURE() << "no date or time column in this list";
            }
        }
    }
    ASSERT_EQ(ds.RowCount(), 5);
    EXPECT_EQ(ds.GetItemNumber(3, "id"), 4) << "row 3 is the one after the filtered row";
    pb::DwItemView item;
    for (const auto &[row, column] : std::initializer_list<std::pair<long, int>>{
             {0, 1}, {ds.RowCount() + 1, 1}, {1, 0}, {1, columns + 1}}) {
        EXPECT_FALSE(ds.PeekItem(row, column, item)) << row << " " << column;
    }
}

// rowheight() and RowHeightOf give the detail band's designed height, and a
// changed height as soon as the definition changes.
TEST_F(DwRows, RowHeightFollowsTheDetailBand)
{
    fill(kRows);
    EXPECT_EQ(ds.RowHeightOf(1), 96);
    EXPECT_EQ(ds.Describe("evaluate('rowheight()', 2)"), "96");
    EXPECT_EQ(ds.Modify("DataWindow.Detail.Height=130"), "");
    EXPECT_EQ(ds.RowHeightOf(1), 130);
    EXPECT_EQ(ds.Describe("evaluate('rowheight()', 2)"), "130");
    pb::DataStore none;
    EXPECT_EQ(none.RowHeightOf(1), 0);
}

TEST(DwDecimalColumns, WorkSumsAndArithmeticInExactDecimals)
{
    // Quantities and prices in decimal columns; a real column stays binary.
    pb::DataStore ds;
    QString err;
    ASSERT_EQ(ds.Create(QStringLiteral(R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
detail(height=80 color="536870912" )
table(column=(type=decimal(2) name=qty dbname="Sale.Qty" )
 column=(type=decimal(2) name=price dbname="Sale.Price" )
 column=(type=real name=weight dbname="Sale.Weight" )
 retrieve="SELECT Qty, Price, Weight FROM Sale" )
compute(band=detail expression="qty * price" name=total )
)SRD"),
                        &err),
              1)
        << err.toStdString();
    const struct {
        double qty, price, weight;
    } rows[] = {{0.1, 19.9, 0.1}, {0.2, 3, 0.2}, {7.1, 0.5, 0}};
    for (const auto &r : rows) {
        const long n = ds.InsertRow(0);
        ds.SetItem(n, "qty", r.qty);
        ds.SetItem(n, "price", r.price);
        ds.SetItem(n, "weight", r.weight);
    }
    const struct {
        const char *expression;
        long row;
        const char *answer;
    } cases[] = {
        {"if(sum(qty for all) = 7.4, 1, 0)", 1, "1"},
        {"if(sum(qty for all) - 7.4 = 0, 1, 0)", 1, "1"},
        {"if(qty + qty[1] = 0.3, 1, 0)", 1, "1"}, // 0.1 + 0.2
        {"if(10 - qty = 2.9, 1, 0)", 3, "1"},
        {"if(price * 3 = 59.7, 1, 0)", 1, "1"},
        {"if(total = 0.6, 1, 0)", 2, "1"},
        {"if(-qty = -0.2, 1, 0)", 2, "1"},
        {"string(avg(qty for all))", 1, "2.46666666666666667"},
        {"string(sum(qty for all))", 1, "7.4"},
        {"if(isnull(qty / 0), 1, 0)", 1, "1"},
        // binary where the column is binary
        {"if(sum(weight for all) = 0.3, 1, 0)", 1, "0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ds.Describe(
                      QStringLiteral("evaluate('%1', %2)").arg(QString::fromLatin1(c.expression)).arg(c.row)),
                  QString::fromLatin1(c.answer))
            << c.expression;
    ASSERT_TRUE(ds.GetItemDecimal(3, "qty").has_value());
    EXPECT_EQ(ds.GetItemDecimal(3, "qty")->toString(), QStringLiteral("7.1"));
    EXPECT_EQ(ds.GetItem(2, "total").toString(), QStringLiteral("0.6"));
}
