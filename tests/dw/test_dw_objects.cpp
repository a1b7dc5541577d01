/*
 * Checks the DataWindow objects compiled into the program, first as definitions and then against a
 * real database. The definition tests read a source through sourceOf, build a DataStore or DwModel
 * from it, and compare its properties with kObjects or with literals, or write it out and read it
 * back. The LedgerObjects tests create a ledger file for each test, register it as an ODBC source,
 * insert a few products, purchases and sales, and retrieve the objects over one transaction. The
 * expected sums follow from the rows inserted in SetUp, so a change there shifts the figures in
 * several tests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/ledger_schema.h"
#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/DwModel.h"
#include "platform/db/Transaction.h"
#include "platform/win/Registry.h"
#include "tests/support/FixedClock.h"

using pb::Value;

namespace
{

// Reads an object's source from the Qt resources. A missing resource gives an empty string, which
// callers see as a failed check or a failed parse.
QString sourceOf(const QString &name)
{
    QFile f(QStringLiteral(":/dw/%1.srd").arg(name));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

// What the rest of the program relies on in each object: its presentation, its
// result set (name and type of every column, in order) and the objects that
// the windows and the export address by name.
struct ObjectFacts {
    const char *name;
    // Compared as text with DataWindow.Processing. The two entries with "3" are the ones that hold
    // a graph.
    const char *processing;
    // Complete and in order: the test compares the count and then each position, so adding,
    // removing or moving a column in an object means changing its entry here. Blanks and colons
    // are the separators, so neither may occur inside a name or type.
    const char *columns; // "name:type" joined by blanks
    // Only a selection of the object's parts, in any order. Something not listed here is not
    // checked.
    const char *named;   // "object:type" joined by blanks
};

const ObjectFacts kObjects[] = {
    {"d_login", "0", "f_login:char(30) f_pass:char(30)", "p_1:bitmap"},
    {"d_about", "0", "f_login:char(30) f_pass:char(30)", "p_1:bitmap f_company_t:text"},
    {"d_status_bar", "0", "sys_date:char(8)",
     "r_1:rectangle r_2:rectangle r_3:rectangle r_4:rectangle st_1:text st_2:text st_3:text st_4:compute"},
    {"d_button", "0", "f_test:char(10)",
     "b_new:button b_modify:button b_delete:button b_query:button b_export:button t_1:text"},
    {"d_view_module", "0", "id:long id_child:long name:char(20) pic:char(254) clicked:long",
     "r_1:rectangle t_1:text pic:column name:column"},
    {"d_dddw_dict", "0", "id:long dcode:long dname:char(255)", "dname:column dcode:column dname_t:text"},
    {"d_dddw_dict_all", "0", "id:long class:char(20) dcode:long dname:char(30) dzjm:char(20)",
     "dname:column dcode:column"},
    {"d_dddw_operator", "0", "id:long opname:char(50) flag:char(1)", "opname:column"},
    {"d_sale", "1",
     "orderno:char(30) clientid:long username:long client_alipay:char(100) amount:real status:char(10) "
     "comments:char(200) consignee:long client_address:char(255) shippingmethod:char(10) "
     "client_tel:char(20) client_phone:char(20) ordertime:datetime paytime:datetime pname:long qty:real "
     "sale_price:real handled:char(10) deliveryno:char(20) deliverycmp:char(10) isphoneorder:char(1) "
     "preparedby:char(10) remark:char(10) id:long",
     "getrow:compute r_1:rectangle orderno_t:text client_username_t:text deliveryno_t:text comments_t:text "
     "deliverycmp:column isphoneorder:column consignee:column client_phone:column t_1:text "
     "compute_1:compute amount_sum:compute"},
    {"d_purchase", "1",
     "id:long dealtime:datetime pname:long qty:real price:real amount:real ispay:char(1) supplier:char(10) "
     "handled:char(10) supplierno:char(30) preparedby:char(10) remark:char(10)",
     "getrow:compute r_1:rectangle t_1:text compute_1:compute amount_sum:compute"},
    {"d_stock", "1", "pname:char(10) pqty:number sqty:number stock:number amount:number alarmqty:long",
     "getrow:compute r_2:rectangle t_2:text compute_2:compute compute_3:compute compute_4:compute "
     "amount_sum:compute"},
    {"d_analyse", "1",
     "pname:char(10) sqty:number pprice:number pamount:number sprice:number samount:number sprofit:number",
     "getrow:compute r_2:rectangle t_2:text compute_1:compute compute_2:compute compute_3:compute "
     "sprofit_sum:compute"},
    {"d_client", "1",
     "id:long clientclass:char(10) username:char(100) alipay:char(100) consignee:char(50) "
     "address:char(255) tel:char(20) phone:char(20) clientremark:char(255) qq:char(30) email:char(50)",
     "getrow:compute r_1:rectangle username_t:text"},
    {"d_report_sale", "3", "stime:char(255) samount:number", "gr_1:graph"},
    {"d_pie", "3", "dictdetail_sname:char(50) samount:number", "gr_1:graph"},
};

// Runs each test below once per entry of kObjects.
class DwObjects : public ::testing::TestWithParam<ObjectFacts>
{
};

TEST_P(DwObjects, ParsesAndAnswersItsFacts)
{
    const ObjectFacts &f = GetParam();
    const QString text = sourceOf(QString::fromUtf8(f.name));
    ASSERT_FALSE(text.isEmpty()) << f.name << " is not among the compiled-in objects";

    pb::DataStore ds;
    QString err;
    ASSERT_EQ(ds.Create(text, &err), 1) << f.name << ": " << err.toStdString();
    EXPECT_EQ(ds.Describe("DataWindow.Processing").toStdString(), f.processing);

    const QStringList cols = QString::fromUtf8(f.columns).split(' ', Qt::SkipEmptyParts);
    // Fatal on a mismatch, because comparing columns by position would then only report shifted
    // names.
    ASSERT_EQ(ds.Describe("DataWindow.Column.Count").toInt(), cols.size()) << f.name;
    for (int i = 0; i < cols.size(); ++i) {
        const QStringList nt = cols[i].split(':');
        // Columns are addressed as #1, #2 and so on, hence i + 1. For d_dddw_dict, i = 1 asks for
        // #2.name and expects dcode.
        EXPECT_EQ(ds.Describe(QStringLiteral("#%1.name").arg(i + 1)), nt[0]) << f.name;
        EXPECT_EQ(ds.Describe(QStringLiteral("#%1.coltype").arg(i + 1)), nt[1])
            << f.name << " " << nt[0].toStdString();
    }
    for (const QString &o : QString::fromUtf8(f.named).split(' ', Qt::SkipEmptyParts)) {
        const QStringList nt = o.split(':');
        EXPECT_EQ(ds.Describe(nt[0] + QStringLiteral(".type")), nt[1])
            << f.name << " " << nt[0].toStdString();
    }

    // The engine finds the object by name through its loader as well.
    pb::DataStore byName;
    EXPECT_EQ(byName.SetDataObject(QString::fromUtf8(f.name)), 1) << f.name;
}

// Parses the source, writes it out and parses that again. Nothing may get lost on the way, but the
// text written need not look like the original source: only the models are compared with each
// other, and the written texts with each other.
TEST_P(DwObjects, SurvivesARoundTrip)
{
    const ObjectFacts &f = GetParam();
    pb::dw::DwModel first, second, third;
    QString err;
    ASSERT_TRUE(pb::dw::DwModel::fromSyntax(sourceOf(QString::fromUtf8(f.name)), &first, &err))
        << err.toStdString();
    const QString emitted = first.toSyntax();
    ASSERT_TRUE(pb::dw::DwModel::fromSyntax(emitted, &second, &err)) << err.toStdString();
    // Equal models mean that toSyntax wrote everything the comparison covers and that fromSyntax
    // read it back the same.
    EXPECT_TRUE(first == second) << f.name;
    ASSERT_TRUE(pb::dw::DwModel::fromSyntax(second.toSyntax(), &third, &err));
    // Writing must settle after one pass: the second output is identical to the first.
    EXPECT_EQ(second.toSyntax(), emitted) << f.name;
}

// The object's name becomes part of the test's name. GoogleTest accepts only letters, digits and
// underscores there and wants each name once, so entries in kObjects must keep to that.
INSTANTIATE_TEST_SUITE_P(All, DwObjects, ::testing::ValuesIn(kObjects),
                         [](const ::testing::TestParamInfo<ObjectFacts> &i) {
                             return std::string(i.param.name);
                         });

TEST(DwObjectLook, ListsShareTheirLook)
{
    for (const char *name : {"d_sale", "d_purchase", "d_stock", "d_analyse", "d_client"}) {
        pb::DataStore ds;
        ASSERT_EQ(ds.Create(sourceOf(QString::fromUtf8(name))), 1) << name;
        // Describe takes several properties separated by blanks and answers them in the same
        // order, one per line.
        EXPECT_EQ(ds.Describe("DataWindow.Header.Height DataWindow.Header.Color DataWindow.Detail.Height"),
                  "92\n30520473\n96")
            << name;
        EXPECT_EQ(ds.Describe("getrow_t.text getrow.expression getrow.format"), "序号\ngetrow()\n[GENERAL]")
            << name;
        EXPECT_EQ(ds.Describe("getrow_t.font.face getrow_t.font.height getrow_t.font.charset"),
                  "微软雅黑\n-10\n134")
            << name;
        // The detail band's colour alternates by row.
        ds.InsertRow(0);
        // Two rows are added at the end, though the expression is evaluated for row 1 only. That
        // row is odd, so it takes the first colour.
        ds.InsertRow(0);
        // Colours are packed as red + green * 256 + blue * 65536, here 243 + 62464 + 16252928 =
        // 16315635.
        EXPECT_EQ(ds.EvaluateText("if(mod(getrow(),2) = 1,rgb(243,244,248),rgb(255,255,255))", 1),
                  QString::number(243 + 244 * 256 + 248 * 65536));
        EXPECT_TRUE(ds.Describe("DataWindow.Detail.Color").contains("if(mod(getrow(),2) = 1")) << name;
        // The rectangle that marks the current row is called r_2 in d_stock and d_analyse and r_1
        // in the other three lists.
        const QString rect = QString::fromUtf8(
            std::string(name) == "d_stock" || std::string(name) == "d_analyse" ? "r_2" : "r_1");
        // The mark is drawn in the detail band of every row, and this expression shows it only
        // where the row is the current one.
        EXPECT_TRUE(ds.Describe(rect + ".visible").contains("if(currentrow() = getrow(),1,0)")) << name;
    }
}

TEST(DwObjectLook, EditionRenamesAndHidesByName)
{
    // The counter edition renames and hides these by name in the sales list.
    pb::DataStore ds;
    ASSERT_EQ(ds.Create(sourceOf("d_sale")), 1);
    EXPECT_EQ(
        ds.Describe("orderno_t.text client_username_t.text deliveryno_t.text comments_t.text paytime_t.text"),
        "订单编号\n买家会员名\n物流单号\n买家留言\n付款时间 ");
    // One Modify string may carry several assignments, and an empty answer means that they all
    // went through. An error would come back as text.
    EXPECT_EQ(ds.Modify("orderno_t.Text = '送货单号' deliverycmp.Visible = '0'"), "");
    EXPECT_EQ(ds.Describe("orderno_t.text deliverycmp.visible"), "送货单号\n0");
    // The product column stores the dictionary id and shows dname from the drop-down list, so the
    // list has to be filled before names can appear.
    EXPECT_EQ(ds.Describe("pname.dddw.name pname.dddw.displaycolumn pname.dddw.datacolumn"),
              "d_dddw_dict\ndname\nid");
}

TEST(DwObjectLook, GraphsNameTheirData)
{
    const struct {
        // The answer holds one line per property in the order asked below: type, category, values,
        // title, legend, rotation and elevation.
        const char *name, *answer;
    } graphs[] = {
        {"d_report_sale", "11\nstime\nsamount\n销售分析\n4\n-20\n20"},
        {"d_pie", "13\ndictdetail_sname\nsamount\n销售金额占比\n2\n-20\n20"},
    };
    for (const auto &g : graphs) {
        pb::DataStore ds;
        ASSERT_EQ(ds.Create(sourceOf(QString::fromUtf8(g.name))), 1) << g.name;
        EXPECT_EQ(ds.Describe("gr_1.graphtype gr_1.category gr_1.values gr_1.title gr_1.legend gr_1.rotation "
                              "gr_1.elevation")
                      .toStdString(),
                  g.answer);
    }
}

TEST(DwObjectLook, StatusBarShowsTodayOnceItHasARow)
{
    // Pins today's date for as long as it lives, so it has to stay in scope until st_4 has been
    // read.
    const tallyra::test::FixedClock clock(QDateTime(QDate(2022, 11, 3), QTime(0, 0)));
    pb::DataStore ds;
    ASSERT_EQ(ds.Create(sourceOf("d_status_bar")), 1);
    // st_4 is computed for a row, so its text is asked for row 1, which must exist first.
    ASSERT_EQ(ds.InsertRow(0), 1);
    EXPECT_EQ(ds.displayText("st_4", 1), QStringLiteral("日期:2022年11月03日  "));
    EXPECT_EQ(ds.Modify("st_2.text='操作员:Admin'"), "");
    EXPECT_EQ(ds.Describe("st_2.text st_2.font.face r_2.pen.color"), "操作员:Admin\n宋体\n8421504");
}

// ---------------------------------------------------------------- against a ledger

const QString kDsn = QStringLiteral("tallyra_dwobjects_test");

// Gives each test its own ledger file with a small, fixed set of rows and an open transaction on
// it.
class LedgerObjects : public ::testing::Test
{
protected:
    // The steps depend on each other: the file must exist before the registry points to it, and
    // the registry entry must be there before Connect looks up the DSN. A fatal failure here keeps
    // the test body from running, while TearDown is still called.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath("dat/tallyra.wdf");
        QString error;
        ASSERT_TRUE(createLedgerFile(file, &error)) << error.toStdString();
        // Outside Windows toNativeSeparators leaves forward slashes alone, so the replacement
        // makes sure that the path is stored with backslashes.
        const QString dbq = QDir::toNativeSeparators(file).replace('/', '\\');
        // The DSN name is the same for every test, so each SetUp points it at its own new file.
        ASSERT_EQ(pb::RegistrySet("HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI\\" + kDsn, "DBQ", dbq), 1);
        t.DBMS = QStringLiteral("ODBC");
        t.DBParm = QStringLiteral("ConnectString='DSN=%1;UID=;PWD='").arg(kDsn);
        ASSERT_EQ(t.Connect(), 0) << t.SQLErrText.toStdString();

        // Products: 101 bought twice and sold twice, 102 bought only, 103 sold only.
        exec("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (101, 'pname', 1, "
             "'红色羊毛围巾', '羊毛围巾')");
        exec("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (102, 'pname', 2, "
             "'蓝色帆布背包', '帆布背包')");
        exec("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (103, 'pname', 3, "
             "'旧款手套', '手套')");
        exec("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (201, 'username', 1, '小王', "
             "'')");
        // Username holds the id of the dictionary entry 201, not the name itself.
        exec("INSERT INTO Client (ID, Username, Phone) VALUES (1, 201, '13800000000')");
        exec("INSERT INTO Purchase VALUES (1, '2026-03-01 00:00:00', 101, 10, 2, 20, '1', '', '', '', "
             "'Admin', '')");
        // The same product at twice the price and not paid, as the '0' says. With purchase 1 that
        // makes 20 pieces for 60, so the average price is 3.
        exec("INSERT INTO Purchase VALUES (2, '2026-03-05 00:00:00', 101, 10, 4, 40, '0', '', '', '', "
             "'Admin', '')");
        exec("INSERT INTO Purchase VALUES (3, '2026-03-06 00:00:00', 102, 4, 5, 20, '1', '', '', '', "
             "'Admin', '')");
        // Sales 1 and 2 together take 7 pieces of product 101 for 5 * 6 + 2 * 7 = 44.
        sale(1, 1, 101, 5, 6, "2026-04-10 12:00:00", "1");
        sale(2, 99, 101, 2, 7, "2026-05-02 09:00:00", "0"); // a client that does not exist
        sale(3, 1, 103, 1, 8, "1900-01-01 00:00:01", "0");  // not paid yet
        ASSERT_EQ(t.Commit(), 0);
    }
    void TearDown() override
    {
        // SetUp may have stopped before connecting, so the connection is checked first.
        if (t.isConnected())
            t.Disconnect();
    }
    void exec(const char *sql)
    {
        // A failed ASSERT leaves only this helper and not SetUp, so the inserts after it still
        // run. The failure is recorded as fatal all the same and the test body is skipped.
        ASSERT_EQ(t.Execute(QString::fromUtf8(sql)), 0) << sql << ": " << t.SQLErrText.toStdString();
    }
    // Adds one sale with the amount worked out as qty * price. The values are bound in the order
    // of the column list, so the two must be changed together.
    void sale(int id, int client, int pname, double qty, double price, const char *paytime, const char *phone)
    {
        ASSERT_EQ(
            t.Execute("INSERT INTO Sale (ID, OrderNo, ClientID, PName, Qty, Price, Amount, Status, PayTime, "
                      "isPhoneOrder, PreparedBy) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
                      {id, QStringLiteral("N%1").arg(id), client, pname, qty, price, qty * price, "76",
                       paytime, phone, "Admin"}),
            0)
            << t.SQLErrText.toStdString();
    }
    // Loads an object by name and ties it to the fixture's transaction. If the name is not found,
    // only this helper returns, and the caller's own check on Retrieve has to stop the test.
    void open(pb::DataStore &ds, const char *name)
    {
        ASSERT_EQ(ds.SetDataObject(QString::fromUtf8(name)), 1) << name;
        ds.SetTransObject(&t);
    }
    // Row of the list whose product column holds `pname`; 0 when none.
    static long rowOf(pb::DataStore &ds, int pname)
    {
        // The product column is text holding the dictionary id in digits, hence toInt. Rows count
        // from 1, which leaves 0 free for "none".
        for (long r = 1; r <= ds.RowCount(); ++r)
            if (ds.GetItemString(r, "pname").toInt() == pname)
                return r;
        return 0;
    }

    // Declared before the transaction and therefore destroyed after it, so the folder is removed
    // only once the transaction object is gone.
    QTemporaryDir dir;
    pb::Transaction t;
};

// Stock is driven by purchases: 101 and 102 get a row, while 103, which was only sold, gets none.
// Stock is valued at the average purchase price.
TEST_F(LedgerObjects, StockIsBoughtMinusSold)
{
    pb::DataStore ds;
    open(ds, "d_stock");
    ASSERT_EQ(ds.Retrieve(), 2) << ds.lastDbErrText().toStdString();
    EXPECT_EQ(rowOf(ds, 103), 0) << "a product never bought has no stock row";

    const struct {
        int pname;
        double pqty, sqty, stock, amount;
    } cases[] = {
        {101, 20, 7, 13, 39}, // average purchase price 60 / 20 = 3
        {102, 4, 0, 4, 20},   // never sold: all of it on hand
    };
    for (const auto &c : cases) {
        const long r = rowOf(ds, c.pname);
        ASSERT_GT(r, 0) << c.pname;
        EXPECT_DOUBLE_EQ(ds.GetItemNumber(r, "pqty"), c.pqty) << c.pname;
        EXPECT_DOUBLE_EQ(ds.GetItemNumber(r, "sqty"), c.sqty) << c.pname;
        EXPECT_DOUBLE_EQ(ds.GetItemNumber(r, "stock"), c.stock) << c.pname;
        // 101 has 20 - 7 = 13 left at 3 each, which is 39, and 102 has 4 left at 5 each, which is
        // 20. The amount comes from a division, so it is compared with a small tolerance.
        EXPECT_NEAR(ds.GetItemNumber(r, "amount"), c.amount, 1e-9) << c.pname;
        EXPECT_DOUBLE_EQ(ds.GetItemNumber(r, "alarmqty"), 0) << c.pname;
    }
    // The footer adds up both rows: 13 + 4 = 17 pieces and 39 + 20 = 59 in value.
    EXPECT_EQ(ds.displayText("compute_4", 1), "17.00");
    EXPECT_EQ(ds.displayText("amount_sum", 1), "59.00");

    // The alarm threshold typed by the user turns rows below it red, every field.
    const long r101 = rowOf(ds, 101), r102 = rowOf(ds, 102);
    // A row turns red (255) only when its stock is strictly below the threshold. With 13 in stock,
    // product 101 stays black at 13 and turns red at 14, while 102 with 4 is red from the 5 on.
    const struct {
        int alarm;
        const char *red101, *red102;
    } alarms[] = {{0, "0", "0"}, {5, "0", "255"}, {13, "0", "255"}, {14, "255", "255"}};
    for (const auto &a : alarms) {
        // The threshold is an ordinary column, so it has to be written into every row to hold for
        // the whole list.
        for (long r = 1; r <= ds.RowCount(); ++r)
            ds.SetItem(r, "alarmqty", Value(a.alarm));
        for (const char *obj : {"getrow", "pname", "stock"}) {
            // The colour is an expression kept in the object's properties. It is fetched once and
            // then evaluated for each of the two rows.
            const QString color = ds.model()->object(QString::fromUtf8(obj))->props.get("color");
            EXPECT_EQ(ds.propertyValue(color, r101), a.red101) << obj << " alarm " << a.alarm;
            EXPECT_EQ(ds.propertyValue(color, r102), a.red102) << obj << " alarm " << a.alarm;
        }
    }
}

// Cost counts only what was sold: 7 pieces at the average price of 3 are 21, and 44 - 21 leaves a
// profit of 23. Product 102 was never sold, so its sale price comes out as 0 although there is no
// quantity to divide by.
TEST_F(LedgerObjects, ProfitIsSalesLessCostOfWhatWasSold)
{
    pb::DataStore ds;
    open(ds, "d_analyse");
    ASSERT_EQ(ds.Retrieve(), 2) << ds.lastDbErrText().toStdString();
    const struct {
        int pname;
        double sqty, pprice, pamount, sprice, samount, sprofit;
    } cases[] = {
        {101, 7, 3, 21, 44.0 / 7, 44, 23},
        {102, 0, 5, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const long r = rowOf(ds, c.pname);
        ASSERT_GT(r, 0) << c.pname;
        EXPECT_NEAR(ds.GetItemNumber(r, "sqty"), c.sqty, 1e-9) << c.pname;
        EXPECT_NEAR(ds.GetItemNumber(r, "pprice"), c.pprice, 1e-9) << c.pname;
        EXPECT_NEAR(ds.GetItemNumber(r, "pamount"), c.pamount, 1e-9) << c.pname;
        EXPECT_NEAR(ds.GetItemNumber(r, "sprice"), c.sprice, 1e-9) << c.pname;
        EXPECT_NEAR(ds.GetItemNumber(r, "samount"), c.samount, 1e-9) << c.pname;
        EXPECT_NEAR(ds.GetItemNumber(r, "sprofit"), c.sprofit, 1e-9) << c.pname;
    }
    // The totals cover the two rows only. Product 103 was sold for 8 but never bought, so it has
    // no row and its 8 is not part of the 44.
    EXPECT_EQ(ds.displayText("sprofit_sum", 1), "23.00");
    EXPECT_EQ(ds.displayText("compute_1", 1), "21.00");
    EXPECT_EQ(ds.displayText("compute_2", 1), "44.00");
}

TEST_F(LedgerObjects, SalesListShowsEverySaleWithItsDictionaryNames)
{
    pb::DataStore ds;
    open(ds, "d_sale");
    ASSERT_EQ(ds.Retrieve(), 3) << ds.lastDbErrText().toStdString();
    pb::DataWindowChild *child = nullptr;
    ASSERT_EQ(ds.GetChild("pname", &child), 1);
    // The drop-down is a result set of its own and needs its own transaction and Retrieve before
    // the product column can show names.
    child->SetTransObject(&t);
    ASSERT_EQ(child->Retrieve({Value("pname")}), 3);

    long orphan = 0, phone = 0;
    // Rows are looked up by sale id, so the test does not depend on the order in which the list
    // sorts them.
    for (long r = 1; r <= ds.RowCount(); ++r) {
        const long id = long(ds.GetItemNumber(r, "id"));
        if (id == 2)
            orphan = r;
        if (id == 1)
            phone = r;
    }
    ASSERT_GT(orphan, 0);
    ASSERT_GT(phone, 0);
    EXPECT_TRUE(ds.GetItem(orphan, "username").isNull()) << "a sale without its client keeps its row";
    EXPECT_TRUE(ds.GetItem(orphan, "client_phone").isNull());
    EXPECT_EQ(ds.GetItemString(phone, "client_phone"), "13800000000");
    // The list shows the full product name, not the short one that the pie uses.
    EXPECT_EQ(ds.displayText("pname", phone), "红色羊毛围巾");
    EXPECT_EQ(ds.displayText("isphoneorder", phone), "是");
    // The stored "0" is shown as nothing, while "1" is shown as a word.
    EXPECT_EQ(ds.displayText("isphoneorder", orphan), "");
    // The unpaid sale and the one without a client count too: 5 + 2 + 1 = 8 pieces and 30 + 14 + 8
    // = 52.
    EXPECT_EQ(ds.displayText("compute_1", 1), "8");
    EXPECT_EQ(ds.displayText("amount_sum", 1), "52.00");
}

TEST_F(LedgerObjects, PurchaseAndClientListsReadTheirTables)
{
    pb::DataStore pur;
    open(pur, "d_purchase");
    ASSERT_EQ(pur.Retrieve(), 3) << pur.lastDbErrText().toStdString();
    // Find answers the row number, or a value not above 0 when nothing matches, so the result is
    // checked before it is used as a row.
    long unpaid = pur.Find("id = 2", 1, pur.RowCount());
    ASSERT_GT(unpaid, 0);
    EXPECT_EQ(pur.displayText("ispay", unpaid), "否");
    EXPECT_EQ(pur.GetItemDateTime(unpaid, "dealtime").date(), QDate(2026, 3, 5));
    // 10 + 10 + 4 pieces over the three purchases, paid or not.
    EXPECT_EQ(pur.displayText("compute_1", 1), "24.00");

    pb::DataStore cl;
    open(cl, "d_client");
    ASSERT_EQ(cl.Retrieve(), 1) << cl.lastDbErrText().toStdString();
    EXPECT_EQ(cl.GetItemNumber(1, "id"), 1);
    EXPECT_EQ(cl.GetItemString(1, "phone"), "13800000000");
    // The client's name column is text holding the dictionary id in digits.
    pb::DataWindowChild *names = nullptr;
    ASSERT_EQ(cl.GetChild("username", &names), 1);
    names->SetTransObject(&t);
    // Only entry 201 belongs to the class username, so the list has one row.
    ASSERT_EQ(names->Retrieve({Value("username")}), 1);
    EXPECT_EQ(cl.displayText("username", 1), "小王");
}

TEST_F(LedgerObjects, ChartAndPieSumByMonthAndShortName)
{
    pb::DataStore chart;
    open(chart, "d_report_sale");
    // One row per month of payment, and the three sales fall into three different months.
    ASSERT_EQ(chart.Retrieve(), 3) << chart.lastDbErrText().toStdString();
    QMap<QString, double> months;
    for (long r = 1; r <= chart.RowCount(); ++r)
        months[chart.GetItemString(r, "stime")] = chart.GetItemNumber(r, "samount");
    // A month missing from the map would read as 0, so these checks also fail when a row is
    // absent.
    EXPECT_DOUBLE_EQ(months.value("2026年04月"), 30);
    EXPECT_DOUBLE_EQ(months.value("2026年05月"), 14);
    EXPECT_DOUBLE_EQ(months.value("1900年01月"), 8) << "unpaid sales form their own month";

    pb::DataStore pie;
    open(pie, "d_pie");
    // Slices are grouped by the short name in Referred: both sales of 101 add up to 44, and 102
    // has no slice because it was never sold.
    ASSERT_EQ(pie.Retrieve(), 2) << pie.lastDbErrText().toStdString();
    QMap<QString, double> slices;
    for (long r = 1; r <= pie.RowCount(); ++r)
        slices[pie.GetItemString(r, "dictdetail_sname")] = pie.GetItemNumber(r, "samount");
    EXPECT_DOUBLE_EQ(slices.value("羊毛围巾"), 44);
    EXPECT_DOUBLE_EQ(slices.value("手套"), 8);

    // A click on a month narrows the pie by replacing its statement and title.
    const QString april = "SELECT DictDetail.Referred AS SName, SUM(Amount) AS SAmount FROM Sale,DictDetail "
                          " WHERE Sale.PName = DictDetail.ID AND PayTime >= #2026-04-01# AND PAYTIME <= "
                          "#2026-04-30 23:59:59# GROUP BY DictDetail.Referred";
    // The statement is passed inside double quotes and contains none itself. It keeps the name and
    // the sum in the same order, because the rows are still read through the object's existing
    // columns.
    EXPECT_EQ(pie.Modify("datawindow.table.select = \"" + april + "\" "), "");
    EXPECT_EQ(pie.Modify("gr_1.title='2026年04月 销售金额占比'"), "");
    // The new statement takes effect with this Retrieve. Only sale 1, paid on 10 April, lies in
    // the range, which leaves a single slice of 30.
    ASSERT_EQ(pie.Retrieve(), 1) << pie.lastDbErrText().toStdString();
    EXPECT_EQ(pie.GetItemString(1, "dictdetail_sname"), "羊毛围巾");
    EXPECT_DOUBLE_EQ(pie.GetItemNumber(1, "samount"), 30);
    EXPECT_EQ(pie.Describe("gr_1.title"), "2026年04月 销售金额占比");
}

TEST_F(LedgerObjects, DropDownsListTheirEntries)
{
    pb::DataStore dict;
    open(dict, "d_dddw_dict");
    // SetUp inserts no status entries, so these three come with a newly created ledger. Their ids
    // run from 74 to 76, and 76 is the status that sale() stores.
    ASSERT_EQ(dict.Retrieve({Value("status")}), 3) << dict.lastDbErrText().toStdString();
    EXPECT_EQ(dict.GetItemNumber(1, "id"), 74);
    EXPECT_EQ(dict.GetItemNumber(3, "id"), 76);

    pb::DataStore all;
    open(all, "d_dddw_dict_all");
    // The three products from SetUp plus one extra entry that stands for all of them. Its class is
    // 'All' instead of 'pname', which is how it can be told apart.
    ASSERT_EQ(all.Retrieve({Value("pname")}), 4) << all.lastDbErrText().toStdString();
    EXPECT_GT(all.Find("dname = '全部' and class = 'All'", 1, all.RowCount()), 0);

    pb::DataStore ops;
    open(ops, "d_dddw_operator");
    ASSERT_EQ(ops.Retrieve(), 2) << ops.lastDbErrText().toStdString();
    // Row 1 is read directly because the position itself is what matters here.
    EXPECT_EQ(ops.GetItemString(1, "opname"), "全部") << "the entry for all operators sorts first";
}

} // namespace
