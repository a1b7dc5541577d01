/*
 * Sends textual property requests to a DataStore and compares the answers character for character.
 * A fixture builds the store from the shared sale syntax and fills it with three rows, and the
 * tests then read properties through Describe, change them through Modify and run expressions
 * through evaluate requests. Most expected answers depend on those rows or on that syntax, so a
 * change to either moves expectations throughout. Tests that modify the definition read it back
 * through Describe, which ties the two text forms together. The last test works on a store without
 * a definition.
 */
#include <gtest/gtest.h>

#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "tests/platform/datawindow/DwFixtures.h"

namespace
{

// GoogleTest constructs a new fixture object per test, so a rename, destroy or changed item in one
// test does not reach the next.
class DwDescribe : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QString err;
        // A fatal failure here leaves SetUp before the rows are added, and GoogleTest then skips
        // the test body, so a broken syntax shows up as this one message.
        ASSERT_EQ(ds.Create(dwtest::saleSyntax(), &err), 1) << err.toStdString();
        // pname, qty, amount, ispay, id
        addRow(3, 2, 100.5, "1", 1);
        // The values feed later answers: the amounts add up to 100.5 + 20 + 7.25 = 127.75, the
        // quantities to 2 + 1 + 4 = 7, and ispay alternates so that rows 1 and 2 take different
        // branches.
        addRow(3, 1, 20, "0", 2);
        addRow(5, 4, 7.25, "1", 3);
    }
    // Leaves paytime unset, which the empty display text expected for row 2 relies on. The results
    // of SetItem are not checked, so a refused value would surface later as a wrong answer.
    void addRow(int pname, double qty, double amount, const char *ispay, int id)
    {
        // Row 0 means append; the returned number is the new row's 1-based position, which the
        // SetItem calls need.
        long r = ds.InsertRow(0);
        ds.SetItem(r, "orderno", QString("NO%1").arg(id));
        ds.SetItem(r, "pname", pname);
        ds.SetItem(r, "qty", qty);
        ds.SetItem(r, "amount", amount);
        ds.SetItem(r, "ispay", ispay);
        ds.SetItem(r, "id", id);
    }
    pb::DataStore ds;
};

// The table pins down the answer forms. "!" stands for an unknown object, property, band or column
// number, such as header.2 or #9 in a list of eight columns; "?" stands for a known property
// without a value here. A property driven by an expression answers in double quotes as default,
// tab, expression, with inner double quotes written as ~".
TEST_F(DwDescribe, AnswerForms)
{
    const struct {
        const char *key;
        const char *answer;
    } cases[] = {
        // DataWindow keys, matched without regard to case
        {"DataWindow.Objects",
         "getrow_t\tr_1\tgetrow\torderno\tpname\tqty\tamount\tispay\tstatus\tpaytime\tgroup_sum\t"
         "amount_sum\tt_1\tl_1"},
        {"datawindow.bands", "header\theader.1\tdetail\ttrailer.1\tsummary\tfooter"},
        {"Datawindow.Units", "0"},
        {"Datawindow.Processing", "1"},
        {"DataWindow.rows_per_detail", "1"},
        {"DataWindow.Print.Orientation", "2"},
        {"DataWindow.Column.Count", "8"},
        {"datawindow.header.1.Height", "76"},
        {"datawindow.trailer.1.height", "80"},
        {"datawindow.header.2.Height", "!"},
        {"datawindow.detail.height", "96"},
        {"datawindow.detail.height.autosize", "yes"},
        {"datawindow.header.height.autosize", "no"},
        {"datawindow.footer.height", "0"},
        {"Datawindow.detail.Color",
         "\"536870912\tif(mod(getrow(),2) = 1,rgb(243,244,248),rgb(255,255,255))\""},
        {"Datawindow.header.Color", "30520473"},
        {"Datawindow.Color", "16777215"},
        {"DataWindow.Table.UpdateTable", "sale"},
        {"DataWindow.Table.Filter", "?"},
        {"DataWindow.nosuch", "!"},
        // objects
        {"orderno.type", "column"},
        {"getrow.type", "compute"},
        {"r_1.type", "rectangle"},
        {"l_1.type", "line"},
        {"getrow_t.band", "header"},
        {"group_sum.band", "trailer.1"},
        {"orderno.x", "233"},
        {"QTY.Width", "402"},
        {"r_1.width", "\"12000\t12000\""},
        {"r_1.visible", "\"1\tif(currentrow() = getrow(),1,0)\""},
        {"status.visible", "0"},
        {"orderno.visible", "1"},
        {"orderno.height.autosize", "no"},
        {"orderno.id", "1"},
        {"ispay.id", "6"},
        {"getrow.id", "!"},
        {"#2.name", "pname"},
        {"#9.name", "!"},
        {"orderno.coltype", "char(30)"},
        {"qty.coltype", "real"},
        {"paytime.coltype", "datetime"},
        {"id.coltype", "long"}, // a column without an object
        {"id.x", "!"},
        {"getrow.coltype", "number"},
        {"getrow_t.text", "序号"},
        {"t_1.text", "\"合计\tif(rowcount() > 2, ~\"多~\", ~\"少~\")\""},
        {"qty.format", "#,##0"},
        {"pname.format", "?"},
        {"qty.alignment", "2"},
        {"amount.font.face", "微软雅黑"},
        {"ispay.font.weight", "700"},
        {"orderno.font.italic", "0"},
        {"getrow_t.font.charset", "134"},
        {"getrow_t.background.mode", "1"},
        {"orderno.border", "0"},
        {"l_1.pen.width", "5"},
        {"nosuch.x", "!"},
        {"orderno.nosuch", "!"},
        // edit styles
        {"pname.Edit.Style", "dddw"},
        {"pname.DDDW.Name", "d_dddw_test"},
        {"pname.CheckBox.On", "?"},
        {"status.CheckBox.On", "1"},
        {"status.DDDW.Name", "?"},
        {"ispay.Edit.CodeTable", "yes"},
        {"orderno.Edit.CodeTable", "no"},
        {"orderno.DDLB.Required", "?"},
        {"orderno.RadioButtons.Columns", "?"},
        {"paytime.EditMask.Mask", "yyyy-mm-dd hh:mm:ss"},
        {"ispay.values", "否\t0/是\t1/"},
        {"id.key", "yes"},
        {"orderno.dbname", "sale.OrderNo"},
    };
    // Keys and answers hold Chinese text, so keys are decoded as UTF-8 and answers compared as
    // UTF-8 bytes; the streamed key names the failing case.
    for (const auto &c : cases)
        EXPECT_EQ(ds.Describe(QString::fromUtf8(c.key)).toStdString(), c.answer) << c.key;
}

TEST_F(DwDescribe, SeveralKeysAnswerOneLineEach)
{
    // The double blank does not produce an empty key, and the unknown object answers "!" on its
    // own line, so answers still match keys by position.
    EXPECT_EQ(ds.Describe("orderno.x  orderno.width nosuch.x"), "233\n800\n!");
    // The blank inside the parentheses belongs to the evaluate request and must not split it into
    // two keys.
    EXPECT_EQ(ds.Describe("evaluate('getrow()', 2) qty.y"), "2\n0");
    EXPECT_EQ(ds.Describe(""), "");
}

TEST_F(DwDescribe, Evaluate)
{
    // For row 1, mod(1,2) = 1 picks rgb(243,244,248) = 243 + 244*256 + 248*65536 = 16315635; row 2
    // gets white, 16777215. The row need not exist: getrow() answers 12 for row 12, and the sum
    // works with row 0. An unknown column, an incomplete expression and a missing comma in the
    // request give "!".
    const struct {
        const char *key;
        const char *answer;
    } cases[] = {
        {"evaluate(\"if(mod(getrow(),2) = 1,rgb(243,244,248),rgb(255,255,255))\", 1)", "16315635"},
        {"evaluate(\"if(mod(getrow(),2) = 1,rgb(243,244,248),rgb(255,255,255))\", 2)", "16777215"},
        {"Evaluate('amount', 1)", "100.5"},
        {"Evaluate('LookUpDisplay(ispay)', 1)", "是"},
        {"Evaluate('LookUpDisplay(ispay)', 2)", "否"},
        {"evaluate(\"if(ispay = ~'1~', 'y', 'n')\", 3)", "y"},
        {"evaluate(\"sum(amount for all)\", 1)", "127.75"},
        {"evaluate('sum(qty)', 0)", "7"},
        {"evaluate(\"getrow()\", 12)", "12"},
        {"evaluate(\"currentrow()\", -1)", "1"},
        {"evaluate('describe(\"orderno.x\")', 1)", "233"},
        {"evaluate('nosuchcolumn + 1', 1)", "!"},
        {"evaluate('1 +', 1)", "!"},
        {"evaluate(\"1\" 1)", "!"},
        {"evaluate('rowheight()', 1)", "96"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ds.Describe(QString::fromUtf8(c.key)).toStdString(), c.answer) << c.key;
}

// A caller that prepares the text of an evaluate request once gets, row by row,
// what the request itself answers; a new definition moves the revision.
TEST_F(DwDescribe, PreparedEvaluationAnswersAsTheRequest)
{
    const struct {
        const char *text; // between the quotes, escapes and all
        // Has to suit the text: one with bare single quotes, such as 'y', needs double quotes
        // around it, or the request would end early.
        QChar quote;
    } cases[] = {
        {"if(mod(getrow(),2) = 1,rgb(243,244,248),rgb(255,255,255))", '"'},
        {"LookUpDisplay(ispay)", '\''},
        {"if(ispay = ~'1~', 'y', 'n')", '"'},
        {"sum(amount for all)", '"'},
        {"rowheight()", '\''},
        {"nosuchcolumn + 1", '\''},
        {"a~tb", '"'},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // Prepared once outside the row loop, so the result must not depend on a particular row.
        const auto prepared = ds.PrepareEvaluate(text);
        // Rows 0 and -1 lie outside the data; both ways must agree there too, whatever the answer
        // is.
        for (long row : {1L, 2L, 3L, 0L, -1L}) {
            // The arg call binds to the last literal alone, so the row number cannot land in a
            // percent sign inside the expression text. Row 2 gives, for example,
            // evaluate('rowheight()', 2).
            const QString request =
                QStringLiteral("evaluate(") + c.quote + text + c.quote + QStringLiteral(", %1)").arg(row);
            EXPECT_EQ(ds.EvaluatePrepared(prepared.get(), row), ds.Describe(request)) << c.text << " " << row;
        }
    }
    EXPECT_EQ(ds.EvaluatePrepared(nullptr, 1), "!");
    const quint64 before = ds.definitionRevision();
    ds.Modify("qty.x=50");
    // Checks for a different revision, not a larger one.
    EXPECT_NE(ds.definitionRevision(), before);
}

// Objects are found by name again after a rename, also later in the same statement.
TEST_F(DwDescribe, RenamedObjectIsFoundByItsNewName)
{
    const QString x = ds.Describe("qty.x"); // builds the look-up
    // Without this, a failed look-up would make the comparison after the rename pass as "!"
    // against "!".
    ASSERT_NE(x, "!");
    // The second assignment already uses the new name, so the look-up by name has to be current
    // between two assignments of one statement.
    EXPECT_EQ(ds.Modify("qty.name=quantity quantity.width=77"), "");
    EXPECT_EQ(ds.Describe("quantity.x"), x);
    EXPECT_EQ(ds.Describe("QUANTITY.width"), "77");
    EXPECT_EQ(ds.Describe("qty.width"), "!");
    // Renames by the other route, which answers 1 rather than an empty string on success; the
    // width set earlier must follow the object.
    EXPECT_EQ(ds.SetObjectProperty("quantity.name", "q2"), 1);
    EXPECT_EQ(ds.Describe("q2.width"), "77");
    EXPECT_EQ(ds.Describe("quantity.width"), "!");
}

TEST_F(DwDescribe, ExpressionKeyRoundTripOfTheExport)
{
    // The export takes the expression from the answer, escapes single quotes
    // and sends it back inside evaluate("...", row).
    ds.Modify("qty.color='0~tif(ispay = ~'1~', 255, 0)'");
    QString ans = ds.Describe("qty.color");
    int tab = ans.indexOf('\t');
    // With no tab, indexOf gives -1 and the cut below would take the wrong part of the answer.
    ASSERT_GT(tab, 0);
    // Skips the default and the tab, and drops the closing double quote. An answer of six
    // characters, quote, 1, tab, a, b, quote, has its tab at 2, so 6 - 2 - 2 = 2 characters
    // remain: ab.
    QString expr = ans.mid(tab + 1, ans.size() - tab - 2);
    expr.replace("'", "~'");
    // Row 1 has ispay '1' and takes 255; row 2 has '0' and takes 0, which shows that the quoted
    // constants survived the escaping.
    EXPECT_EQ(ds.Describe(QString("evaluate(\"%1\", 1)").arg(expr)), "255");
    EXPECT_EQ(ds.Describe(QString("evaluate(\"%1\", 2)").arg(expr)), "0");
}

TEST_F(DwDescribe, DisplayTextThroughFormatsAndCodeTables)
{
    // Replaces 100.5, so the summary becomes 1234.5 + 20 + 7.25 = 1261.75, large enough to show
    // the thousands comma.
    ds.SetItem(1, "amount", 1234.5);
    ds.SetItem(1, "paytime", "2024-03-01 09:30:05");
    const struct {
        const char *object;
        long row;
        const char *text;
    } cases[] = {
        {"amount", 1, "1,234.50"}, // "#,##0.00"
        {"qty", 3, "4"},           // "#,##0"
        {"ispay", 1, "是"},        // code table
        {"ispay", 2, "否"},
        {"orderno", 2, "NO2"},         // "[general]"
        {"getrow", 3, "3"},            // computed field
        {"amount_sum", 1, "1,261.75"}, // summary sum through its format
        {"paytime", 2, ""},            // null
        {"t_1", 1, ""},                // not a column or computed field
    };
    for (const auto &c : cases)
        EXPECT_EQ(ds.displayText(c.object, c.row).toStdString(), c.text) << c.object;
    // The format is itself an expression evaluated per row: 1234.5 exceeds 1000 and shows as
    // 1,235, the half rounded up, while 20 takes the other format and shows as 20.0.
    ds.Modify("amount.format='0~tif(amount > 1000, ~'#,##0~', ~'0.0~')'");
    EXPECT_EQ(ds.displayText("amount", 1), "1,235");
    EXPECT_EQ(ds.displayText("amount", 2), "20.0");
}

TEST_F(DwDescribe, ModifyAssignsAndAnswersEmpty)
{
    // An empty answer means success. Three assignments to different objects go in one string,
    // separated by blanks.
    EXPECT_EQ(ds.Modify("t_1.Text='总计' orderno.Visible='0' qty.protect='1'"), "");
    EXPECT_EQ(ds.Describe("t_1.text"), "总计");
    EXPECT_EQ(ds.Describe("orderno.visible"), "0");
    EXPECT_EQ(ds.Describe("qty.protect"), "1");
    // Blanks around the equals sign and at the end are accepted, and the double quotes keep the
    // blanks and single quotes of the value intact.
    EXPECT_EQ(ds.Modify("datawindow.table.select = \"SELECT 1 FROM sale WHERE x = 'a b'\" "), "");
    EXPECT_EQ(ds.Describe("DataWindow.Table.Select"), "SELECT 1 FROM sale WHERE x = 'a b'");
    EXPECT_EQ(ds.Modify("DataWindow.ReadOnly=yes"), "");
    EXPECT_EQ(ds.Describe("DataWindow.ReadOnly"), "yes");
    EXPECT_EQ(ds.Modify("DataWindow.Crosstab.StaticMode=Yes"), "");
    EXPECT_EQ(ds.Modify("Datawindow.Processing=5"), "");
    EXPECT_EQ(ds.Describe("DataWindow.Processing"), "5");
    EXPECT_EQ(ds.Modify("DataWindow.detail.Height=120 datawindow.header.1.height=0"), "");
    EXPECT_EQ(ds.Describe("datawindow.detail.height datawindow.header.1.height"), "120\n0");
    // Addresses the object by column number; column 3 is qty, as the next check confirms.
    EXPECT_EQ(ds.Modify("#3.x=\"99\""), "");
    EXPECT_EQ(ds.Describe("qty.x"), "99");
    // An expression set through Modify answers in the expression form.
    EXPECT_EQ(ds.Modify("amount.Visible=\"1~tif(amount > 50, 1, 0)\""), "");
    // The ~t sent in comes back as a real tab.
    EXPECT_EQ(ds.Describe("amount.visible"), "\"1\tif(amount > 50, 1, 0)\"");
    // The new properties go into the syntax.
    EXPECT_TRUE(ds.Describe("DataWindow.Syntax").contains("text=\"总计\""));
}

TEST_F(DwDescribe, ModifyCreateAndDestroy)
{
    EXPECT_EQ(
        ds.Modify(
            "create text(band=header text=\"新\" x=\"10\" y=\"5\" height=\"60\" width=\"100\" name=t_new )"),
        "");
    EXPECT_EQ(ds.Describe("t_new.type t_new.text t_new.band"), "text\n新\nheader");
    // Object order is part of the answer: a created object goes to the end of the list.
    EXPECT_TRUE(ds.Describe("DataWindow.Objects").endsWith("\tt_new"));
    EXPECT_EQ(ds.Modify("destroy t_new"), "");
    EXPECT_EQ(ds.Describe("t_new.type"), "!");
    // The statement also accepts the word column before the name; the check below covers the
    // object's properties, not the stored data.
    EXPECT_EQ(ds.Modify("destroy column orderno"), "");
    EXPECT_EQ(ds.Describe("orderno.x"), "!");
}

TEST_F(DwDescribe, ModifyErrors)
{
    // One statement per kind of mistake: unknown object, missing value, unclosed quote, destroying
    // what does not exist, creating a name already taken, and assigning a column's id.
    const char *bad[] = {
        "nosuch.x=1",
        "t_1.text",
        "t_1.text='open",
        "destroy nosuch",
        "create text(band=header name=getrow_t )",
        "orderno.id=5",
    };
    for (const char *m : bad) {
        QString r = ds.Modify(QString::fromUtf8(m));
        EXPECT_TRUE(r.startsWith("Line 1  Column")) << m << " -> " << r.toStdString();
    }
    // The statements ran on the same store, so this shows that the failed ones left the text
    // alone. Three characters cover the opening quote and the two of the default text.
    EXPECT_EQ(ds.Describe("t_1.text").left(3), "\"合计");
}

// Uses TEST instead of the fixture, so Create never runs. The syntax then answers an empty string
// while other keys answer "!", and Modify must report an error, whose wording is left open.
TEST(DwDescribeEmpty, NoObject)
{
    pb::DataStore ds;
    EXPECT_EQ(ds.Describe("DataWindow.Syntax"), "");
    EXPECT_EQ(ds.Describe("DataWindow.Objects"), "!");
    EXPECT_EQ(ds.Describe("evaluate('1', 1)"), "!");
    EXPECT_NE(ds.Modify("t_1.text='x'"), "");
    EXPECT_EQ(ds.RowCount(), 0);
}

} // namespace
