/*
 * Tests a control from registration to the cell it gives. Where the exact requests or answers
 * matter, a scripted control replies from a table and records what it was asked; where real data
 * matter, the sample store is built and filled. Both need the control registered before it can
 * read a description. The geometry tests show which readings are kept, which are repeated for each
 * row, and how the base, the sub-band and the parent band change them. The rest covers text
 * measuring and the window that holds the sort stores.
 */
#include "tests/export/field/FieldFixture.h"

#include "export/field/n_dwr_field.h"
#include "export/field/v_ad2uri_rurizo.h"
#include "export/field/w_sys.h"
#include "export/writer/n_dwr_workbook.h"
#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/PowerObject.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"
#include "tests/support/InZone.h"

#include <QHash>
#include <QStringList>

#include <gtest/gtest.h>

using tallyra::test::FieldTest;

namespace
{

struct Parm : n_dwr_service_parm_base {
};

// Supplies the two things the height rules look at, the processing and the band type, with a fixed
// background colour of 0. Left at its defaults it stands for a band outside the grid's detail.
struct Band : n_dwr_band_base {
    int32_t of_descr_bg_color() override { return 0; }
};

} // namespace

// ---------------------------------------------------------------- registration

TEST(FieldRegister, DataStoreIsTakenAnyOtherObjectRefused)
{
    pb::DataStore ds;
    n_dwr_workbook book;
    n_dwr_field f;
    EXPECT_EQ(f.of_register(&ds, &book, nullptr, 5, 6, 7, true), 1);
    EXPECT_EQ(f.inv_book, &book);
    EXPECT_EQ(f.requestorKind(), n_dwr_field::RequestorKind::DataStore);
    EXPECT_EQ(f.il_base_x, 5);
    EXPECT_EQ(f.il_subband_y, 7);

    pb::PowerObject other;
    n_dwr_field g;
    // A refused object still leaves its mark: the kind becomes Other and the base is taken over,
    // but the workbook is not. The calls that follow must therefore fail by their own answers.
    EXPECT_EQ(g.of_register(&other, &book, nullptr, 1, 2, 3, true), -1);
    EXPECT_EQ(g.inv_book, nullptr);
    EXPECT_EQ(g.requestorKind(), n_dwr_field::RequestorKind::Other);
    EXPECT_EQ(g.il_base_y, 2);
    // Nothing of the DataWindow can be read through it.
    EXPECT_EQ(g.of_describe("c.x"), "!");
    EXPECT_EQ(g.of_describe_expr("c.x", 1), -1);
    EXPECT_EQ(g.of_describe_str_expr("c.x", 1), "");
    QString kept = "keep";
    // On failure the caller's expression is left as it was. A constant that was really read clears
    // it instead, as the next test shows.
    EXPECT_EQ(g.of_describe_expr("c.x", 1, kept), -1);
    EXPECT_EQ(kept, "keep");
    EXPECT_EQ(g.of_init("c", n_dwr_field::dt_text), -1);
    EXPECT_EQ(g.of_register_dynamic(&other), -1);
}

// ---------------------------------------------------------------- description readers

TEST(FieldDescribe, AnswerFormsAndTheEvaluationRequests)
{
    pb::DataStore ds;
    struct Case {
        QString answer;
        int32_t number;      // of_describe_expr
        QString keptExpr;    // its as_prop_expr
        QString escapedEval; // the evaluation request it sends, "" for none
        QString plainEval;   // the two-argument of_describe_str_expr's request, "" for none
    };
    // An expression is whatever follows the first tab, less the last character. The number road
    // puts ~ before single quotes, because the text goes inside a quoted request, while the
    // two-argument text road sends it as it stands. Constants need no second request, and those
    // that are no number give -1.
    const QList<Case> cases = {
        {"120", 120, "", "", ""},
        {"\"Total\"", -1, "", "", ""},
        {"!", -1, "", "", ""},
        {"?", -1, "", "", ""},
        {"", -1, "", "", ""},
        {"\"0\tif(a='x',1,2)\"", 2, "if(a=~'x~',1,2)", "evaluate(\"if(a=~'x~',1,2)\", 7)",
         "evaluate(\"if(a='x',1,2)\", 7)"},
        // Only the first tab splits; the last character goes unlooked-at.
        {"\"0\ta\tb)", 2, "a\tb", "evaluate(\"a\tb\", 7)", "evaluate(\"a\tb\", 7)"},
        {"\"0\t", 2, "", "evaluate(\"\", 7)", "evaluate(\"\", 7)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        tallyra::test::ScriptedField f(ds);
        f.answers["c.p"] = c.answer;
        if (!c.escapedEval.isEmpty())
            f.answers[c.escapedEval] = "2";
        // Without a single quote in the expression both roads send the same request, so the table
        // can hold just one answer for them, "2".
        const bool sameRequest = c.plainEval == c.escapedEval;
        if (!c.plainEval.isEmpty() && !sameRequest)
            f.answers[c.plainEval] = "two";
        QString kept = "old";
        EXPECT_EQ(f.of_describe_expr("c.p", 7, kept), c.number);
        // The old content is replaced even when the answer is a constant, so "old" must give way
        // to an empty text.
        EXPECT_EQ(kept, c.keptExpr);
        // Request 0 reads the property and request 1 is the evaluation. value() gives an empty
        // text when there was no second request, which matches the empty entry in the table.
        EXPECT_EQ(f.requests.value(1), c.escapedEval);
        // Emptied so that the evaluation of the next reading is again found at index 1.
        f.requests.clear();
        const QString text = f.of_describe_str_expr("c.p", 7);
        // A constant comes back exactly as described, quotes included: "Total" keeps them here,
        // and only of_init takes them off.
        if (c.plainEval.isEmpty())
            EXPECT_EQ(text, c.answer);
        else
            EXPECT_EQ(text, sameRequest ? "2" : "two");
        EXPECT_EQ(f.requests.value(1), c.plainEval);
    }
}

TEST(FieldDescribe, KeptExpressionIsEvaluatedUnchangedAndRowsWrittenPlainly)
{
    pb::DataStore ds;
    tallyra::test::ScriptedField f(ds);
    f.answers["c.p"] = "\"0\tif(a='x',1,2)\"";
    QString kept;
    f.of_describe_expr("c.p", 0, kept);
    // The kept expression already carries its ~ marks, so these calls must not add them again.
    // Rows 0, -1 and 12 appear in the requests as plain numbers, without any range check.
    f.of_evaluate0(kept, -1);
    f.of_evaluate_str0(kept, 12);
    EXPECT_EQ(f.requests,
              QStringList({"c.p", "evaluate(\"if(a=~'x~',1,2)\", 0)", "evaluate(\"if(a=~'x~',1,2)\", -1)",
                           "evaluate(\"if(a=~'x~',1,2)\", 12)"}));
}

TEST(FieldDescribe, TextOfATextControlLosesItsQuotes)
{
    pb::DataStore ds;
    const QList<QPair<QString, QString>> cases = {
        {"\"Total\"", "Total"},
        {"~~\"", "\""},
        {"\"abc", "\"abc"},
        {"\"", ""},
        {"\"say ~\"hi~\"\"", "say \"hi\""},
        {"\"0\tif(a=1,'x','y')\"", "0\tif(a=1,'x','y')"},
    };
    for (const auto &c : cases) {
        tallyra::test::ScriptedField f(ds);
        f.answers["t.text"] = c.first;
        f.of_init("t", n_dwr_field::dt_text);
        EXPECT_EQ(f.is_text, c.second) << c.first.toStdString();
        EXPECT_EQ(f.is_coltype, "s");
        // A text with a tab is kept a second time as an expression. For other texts the expression
        // stays empty, and Qt treats a null and an empty string as equal in this comparison.
        EXPECT_EQ(f.is_text_expr, c.second.contains('\t') ? c.second : QString());
    }
}

// ---------------------------------------------------------------- types

TEST(FieldTypes, TypeClassAndSize)
{
    pb::DataStore ds;
    struct Case {
        QString coltype;
        QString cls;
        int16_t size;
    };
    // The class ignores case and a blank before the bracket. The size is the first number after
    // it, so decimal(10,2) gives 10. Types that are not recognised, and missing answers, give "-".
    const QList<Case> cases = {
        {"Char(10)", "s", 10},
        {"char (12)", "s", 12},
        {"string", "s", 0},
        {"decimal(2)", "n", 2},
        {"decimal(10,2)", "n", 10},
        {"number", "n", 0},
        {"long", "n", 0},
        {"ulong", "n", 0},
        {"int", "n", 0},
        {"real", "n", 0},
        {"integer", "n", 0},
        {"date", "d", 0},
        {"datetime", "dt", 0},
        {"timestamp", "dt", 0},
        {"time", "t", 0},
        {"blob", "-", 0},
        {"!", "-", 0},
        {"?", "-", 0},
        {"", "-", 0},
        // Cut short after "(": no size rather than a negative length.
        {"char(", "s", 0},
        {"char(40", "s", 0},
    };
    for (const Case &c : cases) {
        tallyra::test::ScriptedField f(ds);
        f.answers["c.coltype"] = c.coltype;
        EXPECT_EQ(f.of_get_item_coltype(), c.cls) << c.coltype.toStdString();
        EXPECT_EQ(f.ii_colsize, c.size) << c.coltype.toStdString();
    }
}

TEST(FieldTypes, DisplayTypeByEditStyle)
{
    pb::DataStore ds;
    struct Case {
        int16_t type;
        QHash<QString, QString> answers;
        int16_t display;
    };
    // The order of the checks decides: a check box wins over a drop-down, and radio buttons in 2
    // columns win over a code table, though 0 columns do not. An answer of "no" for DDLB.Required
    // still shows that a list box exists, while "?" counts as no style. The drop-down is ignored
    // for type 2.
    const QList<Case> cases = {
        {1, {{"c.CheckBox.On", "Y"}, {"c.DDDW.Name", "d_x"}}, n_dwr_field::cdt_checkbox},
        {1, {{"c.DDDW.Name", "d_x"}}, n_dwr_field::cdt_dddw},
        {1, {{"c.DDLB.Required", "no"}}, n_dwr_field::cdt_ddlb},
        {1, {{"c.RadioButtons.Columns", "2"}, {"c.Edit.CodeTable", "yes"}}, n_dwr_field::cdt_text},
        {1, {{"c.RadioButtons.Columns", "0"}, {"c.Edit.CodeTable", "YES"}}, n_dwr_field::cdt_codetable},
        {1, {{"c.CheckBox.On", "?"}}, n_dwr_field::cdt_text},
        {2, {{"c.DDDW.Name", "d_x"}}, n_dwr_field::cdt_text},
        {3, {}, n_dwr_field::cdt_text},
        {4, {}, n_dwr_field::cdt_report},
        {6, {}, n_dwr_field::cdt_text},
    };
    for (const Case &c : cases) {
        tallyra::test::ScriptedField f(ds);
        f.answers = c.answers;
        f.ii_dwo_type = c.type;
        EXPECT_EQ(f.of_get_column_display_type(), c.display);
    }
}

namespace
{
// A drop-down's child DataWindow: a column without a drop-down, columns 5 and 2
// (listed in that order) with one, a text and a computed field naming one too.
const char *const kChildWithDropDowns =
    "release 12.5;\n"
    "datawindow(units=0 processing=0 )\n"
    "detail(height=100 )\n"
    "table(column=(type=long name=a dbname=\"a\" ) column=(type=long name=b dbname=\"b\" )\n"
    " column=(type=long name=c dbname=\"c\" ) column=(type=long name=d dbname=\"d\" )\n"
    " column=(type=long name=e dbname=\"e\" ) )\n"
    "column(band=detail id=1 x=\"0\" y=\"0\" height=\"60\" width=\"100\" name=a )\n"
    "column(band=detail id=5 x=\"100\" y=\"0\" height=\"60\" width=\"100\" name=e dddw.name=d_dddw_dict "
    "dddw.datacolumn=id dddw.displaycolumn=dname )\n"
    "text(band=detail text=\"t\" x=\"200\" y=\"0\" height=\"60\" width=\"100\" name=t_1 "
    "dddw.name=d_dddw_dict )\n"
    "column(band=detail id=2 x=\"300\" y=\"0\" height=\"60\" width=\"100\" name=b dddw.name=d_dddw_dict "
    "dddw.datacolumn=id dddw.displaycolumn=dname )\n"
    "compute(band=detail expression=\"1\" x=\"400\" y=\"0\" height=\"60\" width=\"100\" name=c_1 "
    "dddw.name=d_dddw_dict )\n";
} // namespace

TEST(FieldTypes, DropDownColumnsOfAChildInObjectListOrder)
{
    pb::DataWindowChild child;
    QString error;
    ASSERT_EQ(child.Create(QString::fromLatin1(kChildWithDropDowns), &error), 1) << error.toStdString();
    // The text and the computed field do name a drop-down, but they are no columns.
    for (const char *name : {"t_1", "c_1"})
        ASSERT_EQ(child.Describe(QString::fromLatin1(name) + QStringLiteral(".DDDW.Name")), "d_dddw_dict")
            << name;
    pb::DataStore ds;
    tallyra::test::ScriptedField f(ds);
    // The leftover entry shows that the list is emptied before it is filled.
    QStringList ids{"stale"};
    EXPECT_EQ(f.of_getdddwcolumnids(child, ids), 1);
    // The ids follow the order of the objects in the source, where column 5 comes before column 2,
    // and not the order of their numbers.
    EXPECT_EQ(ids, QStringList({"5", "2"}));

    pb::DataWindowChild plain;
    // The sample has a code table but no drop-down, so the list ends empty and the call still
    // counts as a success.
    ASSERT_EQ(plain.Create(tallyra::test::sampleSyntax(), &error), 1) << error.toStdString();
    EXPECT_EQ(f.of_getdddwcolumnids(plain, ids), 1);
    EXPECT_TRUE(ids.isEmpty());
}

// ---------------------------------------------------------------- geometry

TEST(FieldGeometry, ConstantEdgesAreReadOnceAndOffset)
{
    pb::DataStore ds;
    tallyra::test::ScriptedField f(ds);
    f.il_base_x = 50;
    f.il_base_y = 1000;
    f.il_subband_y = 200;
    f.answers = {{"c.x", "100"}, {"c.width", "300"}, {"c.y", "260"}, {"c.height", "80"}};
    // The left edge is the base plus x, 50 + 100 = 150, and the right edge adds the width of 300
    // to give 450. The row plays no part while the answers are constants.
    EXPECT_EQ(f.of_get_x1(3), 150);
    EXPECT_EQ(f.of_get_x1(), 150);
    EXPECT_EQ(f.of_get_x2(1), 450);
    EXPECT_EQ(f.is_expr_x2, "");
    EXPECT_EQ(f.of_get_x2(), 450);
    // The top is the base plus y less the sub-band's start, 1000 + 260 - 200 = 1060. Within the
    // band it is 60, without the base, and the height of 80 leads to 1140 and 140.
    EXPECT_EQ(f.of_get_y1(1), 1060);
    EXPECT_EQ(f.of_get_band_y1(), 60);
    EXPECT_EQ(f.of_get_y1(), 1060);
    EXPECT_EQ(f.of_get_y2(4), 1140);
    EXPECT_EQ(f.of_get_y2(), 1140);
    EXPECT_EQ(f.of_get_band_y2(), 140);
    // Four requests serve all the readings above, so each constant was asked for once and then
    // kept.
    EXPECT_EQ(f.requests, QStringList({"c.x", "c.width", "c.y", "c.height"}));
}

TEST(FieldGeometry, ExpressionsAreWorkedOutPerRow)
{
    pb::DataStore ds;
    tallyra::test::ScriptedField f(ds);
    f.answers = {{"c.y", "\"10\tif(getrow()=2,40,10)\""},
                 {"evaluate(\"if(getrow()=2,40,10)\", 1)", "10"},
                 {"evaluate(\"if(getrow()=2,40,10)\", 2)", "40"},
                 {"c.x", "5"},
                 {"c.width", "\"1\tw\""},
                 {"evaluate(\"w\", 1)", "100"},
                 {"evaluate(\"w\", 2)", "200"}};
    EXPECT_EQ(f.of_get_y1(1), 10);
    EXPECT_EQ(f.of_get_y1(2), 40);
    // After row 2 the reading without a row still gives the 10 of row 1, so the last row evaluated
    // does not leak into it.
    EXPECT_EQ(f.of_get_y1(), 10);
    EXPECT_EQ(f.of_get_x2(1), 105);
    EXPECT_EQ(f.of_get_x2(2), 205);
    // The answer is row 1's 5 + 100 = 105. The constant before the tab would have given 5 + 1 = 6,
    // and the row read last gives 205.
    EXPECT_EQ(f.of_get_x2(), 105);
    EXPECT_FALSE(f.is_expr_x2.isEmpty());
    EXPECT_NE(f.is_expr_x2, "-");
}

TEST(FieldGeometry, RowsBeyondTheLastAreNotAskedFor)
{
    pb::DataStore ds;
    // The control is told of 7 rows and stands in the second row of a detail, so a call for row r
    // reads row r + 1. Row 7 would need row 8, which does not exist, and gets 0.
    tallyra::test::ScriptedField f(ds, 7);
    f.ii_row_in_detail = 2;
    f.answers = {{"c.y", "\"0\ty\""}, {"evaluate(\"y\", 7)", "30"}, {"c.visible", "1"}, {"c.x", "9"}};
    EXPECT_EQ(f.of_get_y1(7), 0);
    EXPECT_EQ(f.of_get_y2(7), 0);
    EXPECT_EQ(f.of_get_visible(7), 0);
    // Checked before the calls below, because the horizontal edge has no such limit and does send
    // its request for row 7.
    EXPECT_TRUE(f.requests.isEmpty());
    EXPECT_EQ(f.of_get_x1(7), 9);
    EXPECT_EQ(f.of_get_y1(6), 30);
    EXPECT_EQ(f.requests, QStringList({"c.x", "c.y", "evaluate(\"y\", 7)"}));
}

TEST(FieldGeometry, VisibilityAnswers)
{
    pb::DataStore ds;
    // An answer that is no number gives -1, which keeps an unreadable visibility apart from a
    // hidden control.
    const QList<QPair<QString, int16_t>> cases = {{"1", 1}, {"0", 0}, {"", -1}, {"!", -1}};
    for (const auto &c : cases) {
        tallyra::test::ScriptedField f(ds);
        f.answers["c.visible"] = c.first;
        EXPECT_EQ(f.of_get_visible(1), c.second) << c.first.toStdString();
    }
}

TEST(FieldGeometry, NewSubBandMeasuresTopAndBottomAgain)
{
    pb::DataStore ds;
    tallyra::test::ScriptedField f(ds);
    f.answers = {{"c.y", "260"}, {"c.height", "60"}, {"c.x", "0"}};
    // This first reading fills the kept top and bottom, 260 + 60 = 320; without it the next call
    // would have nothing to renew.
    EXPECT_EQ(f.of_get_y2(1), 320);
    f.of_setsubbandy(200);
    EXPECT_EQ(f.of_get_y1(), 60);
    // The bottom follows the top into the sub-band: its height, not height + 200.
    EXPECT_EQ(f.of_get_y2(), 120);
    EXPECT_EQ(f.of_get_band_y2(), 120);
}

TEST(FieldGeometry, SetRectMovesTheCachedRectangle)
{
    pb::DataStore ds;
    // With a second base the test can tell whether the horizontal arguments include the base, as
    // they do: the same edges come back, not edges moved by the base once more.
    for (int32_t base : {0, 1000}) {
        tallyra::test::ScriptedField f(ds);
        f.il_base_x = base;
        f.answers = {{"c.x", "100"}, {"c.y", "40"}, {"c.width", "300"}, {"c.height", "60"}};
        // The new right edge equals the described one, 100 + 300, so the width of 280 proves that
        // it is taken from the new left edge and not from the description.
        EXPECT_EQ(f.of_setrect(base + 120, 50, base + 400, 90), 1);
        EXPECT_EQ(f.of_get_x1(), base + 120);
        EXPECT_EQ(f.of_get_x1(2), base + 120);
        EXPECT_EQ(f.of_get_x2(), base + 400);
        EXPECT_EQ(f.of_get_x2(2), base + 400);
        EXPECT_EQ(f.of_get_width(2), 280);
        EXPECT_EQ(f.of_get_y1(), 50);
        EXPECT_EQ(f.of_get_y2(), 90);
        EXPECT_EQ(f.of_get_y2(2), 90);
        EXPECT_EQ(f.of_get_height(2), 40);
    }
}

TEST(FieldGeometry, HeightRules)
{
    pb::DataStore ds;
    Parm parm;
    Band grid;
    grid.ii_dw_processing = 1;
    grid.ii_band_type = 3;
    struct Case {
        int16_t type;
        bool merge;
        bool gridDetail;
        int32_t expected;
    };
    // Row height 120 for row 3; top 20.
    const QList<Case> cases = {
        {1, true, true, 100}, {2, true, true, 100}, {3, true, true, 100},
        {4, true, true, 80},  {1, false, true, 80}, {1, true, false, 80},
    };
    for (const Case &c : cases) {
        tallyra::test::ScriptedField f(ds);
        f.ii_dwo_type = c.type;
        parm.ib_enable_merge_cells = c.merge;
        f.inv_parm = &parm;
        Band header;
        f.inv_parent_band = c.gridDetail ? &grid : &header;
        f.answers = {{"c.height", "80"}, {"c.y", "20"}, {"evaluate('rowheight()', 3)", "120"}};
        EXPECT_EQ(f.of_get_height(3), c.expected);
        // A replacing rule is asked again every time.
        EXPECT_EQ(f.of_get_height(3), c.expected);
    }
}

// Within one pass of the band over a row, the grid row height is asked once and
// shared by the row's controls; another row, or a closed pass, asks again.
TEST(FieldGeometry, GridRowHeightIsAskedOncePerRowPass)
{
    pb::DataStore ds;
    Parm parm;
    parm.ib_enable_merge_cells = true;
    Band grid;
    grid.ii_dw_processing = 1;
    grid.ii_band_type = 3;
    tallyra::test::ScriptedField a(ds), b(ds);
    for (tallyra::test::ScriptedField *f : {&a, &b}) {
        f->ii_dwo_type = 1;
        f->inv_parm = &parm;
        f->inv_parent_band = &grid;
        f->answers = {{"c.height", "80"},
                      {"c.y", "20"},
                      {"evaluate('rowheight()', 3)", "120"},
                      {"evaluate('rowheight()', 4)", "150"}};
    }
    const QString row3 = QStringLiteral("evaluate('rowheight()', 3)");
    // While this flag is set the band carries the row height from one control to the next. The
    // controls get 120 - 20 = 100 from it.
    grid.ib_rowheight_pass = true;
    EXPECT_EQ(a.of_get_height(3), 100);
    EXPECT_EQ(b.of_get_height(3), 100);
    EXPECT_EQ(a.requests.count(row3), 1);
    // The second control has the answer in its own table, so a count of 0 proves that it took the
    // height from the band.
    EXPECT_EQ(b.requests.count(row3), 0);
    // The next row is asked for, not taken from the last one.
    EXPECT_EQ(b.of_get_height(4), 130);
    EXPECT_EQ(b.requests.count(QStringLiteral("evaluate('rowheight()', 4)")), 1);
    // Once the pass is closed, every control asks again.
    grid.ib_rowheight_pass = false;
    // The known mark is cleared along with the pass, so that no earlier row height can be taken up
    // again. The new answer of 200 then gives 200 - 20 = 180.
    grid.ib_rowheight_known = false;
    b.answers[row3] = QStringLiteral("200");
    EXPECT_EQ(b.of_get_height(3), 180);
    EXPECT_EQ(b.requests.count(row3), 1);
}

TEST(FieldGeometry, AutosizedTextIsMeasuredInTheMeasuringWindow)
{
    // Installed before the workbook is made, so that the window the workbook holds is the
    // measuring one and the cast below succeeds.
    w_sys::of_install();
    auto book = std::make_shared<n_dwr_workbook>();
    ASSERT_TRUE(book->ws);
    w_sys *ws = qobject_cast<w_sys *>(book->ws.data());
    ASSERT_TRUE(ws);
    // The width of 2000 leaves the short text on one line, while 300 forces the longer one to
    // wrap. More than twice the height stands for several lines without tying the test to one
    // font's metrics.
    const int32_t one = ws->of_measure(2000, "short", "Arial", false, false, 400, 10);
    const int32_t many = ws->of_measure(300, "a longer text that wraps over several lines in a narrow column",
                                        "Arial", false, false, 400, 10);
    const int32_t empty = ws->of_measure(300, "", "Arial", false, false, 400, 10);
    EXPECT_GT(one, 7);
    EXPECT_GT(many, one * 2);
    // An empty or null text is written like any other: it does not keep the
    // height of the text measured before it, and takes no more than one line.
    EXPECT_LE(empty, one);
    EXPECT_EQ(ws->of_measure(300, QString(), "Arial", false, false, 400, 10), empty);
}

TEST(MeasuringWindow, EveryWorkbookOpensOneWithoutBeingAsked)
{
    // The program installs the measuring window as it starts: nothing here
    // installs it (the test runner runs each test in a process of its own).
    n_dwr_workbook book;
    EXPECT_NE(qobject_cast<w_sys *>(book.ws.data()), nullptr);
}

TEST(FieldGeometry, ATextTallerThanAHeightHoldsGetsTheLargestHeight)
{
    w_sys::of_install();
    auto book = std::make_shared<n_dwr_workbook>();
    w_sys *ws = qobject_cast<w_sys *>(book->ws.data());
    ASSERT_TRUE(ws);
    // This makes 2000 characters, wrapped into more lines than a 16-bit height can hold in the
    // narrow widths below. The measurement stops at 32767, the largest such value, and 7 is added
    // afterwards.
    const QString tall = QStringLiteral("W ").repeated(1000);
    for (int16_t width : {100, 60, 30})
        EXPECT_EQ(ws->of_measure(width, tall, "Arial", false, false, 400, 10), 32767 + 7) << width;
    // A text that fits keeps its measured height.
    const int32_t some =
        ws->of_measure(300, QStringLiteral("W ").repeated(20), "Arial", false, false, 400, 10);
    EXPECT_GT(some, 7);
    EXPECT_LT(some, 32767);
}

// ---------------------------------------------------------------- values

namespace
{

// Fills the five columns by position, so the values must stay in the order of the sample's table.
// Row 2 is null from the amount on and row 3 has a null name; the amounts 10.5 and -4.25 make the
// total of 6.25.
void fillSample(pb::DataStore &ds)
{
    const QList<QList<pb::Value>> rows = {
        {1, "a", 10.5, "1", QDate(2024, 3, 1)},
        {2, "b", pb::Value(), pb::Value(), pb::Value()},
        {3, pb::Value(), -4.25, "2", QDate(2024, 12, 31)},
    };
    for (const auto &r : rows) {
        // Inserting at 0 adds the row at the end and gives its number, so the rows keep the order
        // of the list above.
        const long row = ds.InsertRow(0);
        for (int c = 0; c < r.size(); ++c)
            ds.SetItem(row, c + 1, r.at(c));
    }
}

} // namespace

TEST_F(FieldTest, ValuesByTypeAndDisplay)
{
    make(tallyra::test::sampleSyntax());
    fillSample(*ds);
    struct Case {
        QString name;
        int16_t type;
        int32_t row;
        pb::Value expected;
    };
    // A null status shows as an empty text because it goes through the code table, while a null
    // name or amount stays null. The total is the same from whichever row it is read. Row 4 lies
    // past the three rows filled in and gives null, even for a constant text.
    const QList<Case> cases = {
        {"id", n_dwr_field::dt_column, 1, pb::Value(1.0)},
        {"name", n_dwr_field::dt_column, 2, pb::Value("b")},
        {"name", n_dwr_field::dt_column, 3, pb::Value()},
        {"amount", n_dwr_field::dt_column, 1, pb::Value(10.5)},
        // A null amount stays null: an empty cell, not 0.
        {"amount", n_dwr_field::dt_column, 2, pb::Value()},
        {"status", n_dwr_field::dt_column, 1, pb::Value("open")},
        {"status", n_dwr_field::dt_column, 3, pb::Value("closed")},
        {"status", n_dwr_field::dt_column, 2, pb::Value("")},
        {"day", n_dwr_field::dt_column, 3, pb::Value(QDate(2024, 12, 31))},
        {"c_label", n_dwr_field::dt_compute, 1, pb::Value("a!")},
        {"c_total", n_dwr_field::dt_compute, 3, pb::Value(6.25)},
        {"t_title", n_dwr_field::dt_text, 2, pb::Value("Total \"all\"")},
        {"r_items", n_dwr_field::dt_report, 1, pb::Value("{r_items}")},
        {"id", n_dwr_field::dt_column, 4, pb::Value()},
        {"t_title", n_dwr_field::dt_text, 4, pb::Value()},
        {"id", n_dwr_field::dt_line, 1, pb::Value()},
    };
    for (const Case &c : cases) {
        // Each case gets a control of its own, so no code or value kept for one case can answer
        // for another.
        auto f = field(c.name, c.type);
        // The cell the band writes first, read in place where it can be; then the value.
        n_dwr_cell cell;
        f->of_getcell(c.row, cell);
        const pb::Value v = f->of_getvalue(c.row);
        EXPECT_EQ(v, c.expected) << c.name.toStdString() << " row " << c.row << ": "
                                 << v.toString().toStdString();
        SCOPED_TRACE(c.name.toStdString() + " row " + std::to_string(c.row));
        tallyra::test::expectCellOf(v, cell);
        // A code looked up once is then read from what was kept.
        f->of_getcell(c.row, cell);
        tallyra::test::expectCellOf(v, cell);
    }
}

// A date-time that the machine's zone skips (Berlin's clocks go from 2:00 to
// 3:00 on 29 March 2026) goes into the cell as the day and time it reads.
TEST_F(FieldTest, ADateTimeTheZoneSkipsIsWrittenAsTheClockReadsIt)
{
    // The zone must be in force before the value is stored and read, because that is where a
    // skipped time could be moved.
    const tallyra::test::InZone berlin("Europe/Berlin");
    QString syntax = tallyra::test::sampleSyntax();
    // Checked first, because a replacement that finds nothing would leave a date column without a
    // word, and the time would not be tested.
    ASSERT_TRUE(syntax.contains(u"type=date name=day"));
    make(syntax.replace(QStringLiteral("type=date name=day"), QStringLiteral("type=datetime name=day")));
    const long row = ds->InsertRow(0);
    ASSERT_EQ(ds->SetItem(row, "day", QStringLiteral("2026-03-29 02:30:00")), 1);
    auto f = field("day", n_dwr_field::dt_column);
    n_dwr_cell cell;
    f->of_getcell(row, cell);
    EXPECT_TRUE(cell.number);
    // The expected number is the day's serial plus the part of the day that has passed: 2:30 is
    // 2.5 / 24. A time moved on to 3:30 would give 3.5 / 24.
    EXPECT_EQ(cell.value,
              n_dwr_worksheet::serialOf(QDate(2026, 3, 29)) + n_dwr_worksheet::serialOf(QTime(2, 30)));
}

// A constant visibility is read once, and again when the definition changes:
// to another constant, or to an expression worked out per row.
TEST_F(FieldTest, VisibilityIsReadAgainAfterTheDefinitionChanges)
{
    make(tallyra::test::sampleSyntax());
    fillSample(*ds);
    auto id = field("id", n_dwr_field::dt_column);
    EXPECT_EQ(id->of_get_visible(1), 1);
    EXPECT_EQ(id->of_get_visible(2), 1);
    // An empty answer from Modify means that the change was accepted. The control itself is not
    // told; it has to notice the change at the next reading.
    ASSERT_EQ(ds->Modify("id.visible=0"), "");
    EXPECT_EQ(id->of_get_visible(1), 0);
    ASSERT_EQ(ds->Modify("id.visible=\"1~tif(id > 1, 0, 1)\""), "");
    // The constant before the tab is 1, so row 1 alone would not show that the expression is used.
    // Rows 2 and 3, whose ids are above 1, do.
    EXPECT_EQ(id->of_get_visible(1), 1);
    EXPECT_EQ(id->of_get_visible(2), 0);
    EXPECT_EQ(id->of_get_visible(3), 0);
}

TEST_F(FieldTest, ValueOfTheSecondRowOfADetail)
{
    make(tallyra::test::sampleSyntax());
    fillSample(*ds);
    auto f = field("amount", n_dwr_field::dt_column);
    // With the control in the second row of the detail, a call for row 2 reads row 3 of the store,
    // and row 3 asks for a fourth row that is not there.
    f->ii_row_in_detail = 2;
    EXPECT_EQ(f->of_getvalue(2), pb::Value(-4.25));
    EXPECT_EQ(f->of_getvalue(3), pb::Value());
}

TEST_F(FieldTest, InitialisationFromTheDescription)
{
    make(tallyra::test::sampleSyntax());
    auto id = field("id", n_dwr_field::dt_column);
    EXPECT_EQ(id->is_coltype, "n");
    auto name = field("name", n_dwr_field::dt_column);
    EXPECT_EQ(name->is_coltype, "s");
    EXPECT_EQ(name->ii_colsize, 20);
    auto day = field("day", n_dwr_field::dt_column);
    EXPECT_EQ(day->is_coltype, "d");
    auto label = field("c_label", n_dwr_field::dt_compute);
    EXPECT_EQ(label->is_coltype, "s");
    // The sample contains no r_items: a report gets its class "r" from the type passed in, without
    // a column type in the source.
    auto report = field("r_items", n_dwr_field::dt_report);
    EXPECT_EQ(report->is_coltype, "r");
    EXPECT_FALSE(id->ib_autosize_height);
}

TEST_F(FieldTest, EdgesOfRealObjects)
{
    make(tallyra::test::sampleSyntax());
    fillSample(*ds);
    auto name = field("name", n_dwr_field::dt_column, 1000, 500);
    // With bases of 1000 and 500 the left edge is 1010 in row 1 and 1040 in row 2. Row 2 holds the
    // name b, so its width is 250 and its right edge 1290.
    EXPECT_EQ(name->of_get_x1(1), 1010);
    EXPECT_EQ(name->of_get_x1(2), 1040);
    EXPECT_EQ(name->of_get_y1(2), 540);
    EXPECT_EQ(name->of_get_width(1), 200);
    EXPECT_EQ(name->of_get_width(2), 250);
    EXPECT_EQ(name->of_get_x2(2), 1290);
    EXPECT_EQ(name->of_get_y2(2), 600);
    EXPECT_EQ(name->of_get_visible(1), 1);
    EXPECT_EQ(name->of_get_visible(3), 0);
    auto id = field("id", n_dwr_field::dt_column, 0, 0, 200);
    // Top 260 less the sub-band's 200 leaves 60, and the height of 60 puts the bottom at 120.
    EXPECT_EQ(id->of_get_band_y1(), 60);
    EXPECT_EQ(id->of_get_y2(), 120);
}

// ---------------------------------------------------------------- sort holder window

TEST(SortHolderWindow, HoldsBothSortObjects)
{
    v_ad2uri_rurizo w;
    // The controls are counted first, so that the two positions read next exist. Their order is
    // part of the check: dw_2 comes before dw_1.
    ASSERT_EQ(w.controls().size(), 2);
    EXPECT_EQ(w.controls().at(0), w.dw_2.data());
    EXPECT_EQ(w.controls().at(1), w.dw_1.data());
    EXPECT_EQ(w.dw_2->DataObject(), "v_er2udo_rodova_duda_s");
    // The text-keyed store sorts its rows by a text key of up to 200 characters.
    const QString key(200, QChar('z'));
    ASSERT_EQ(w.dw_2->InsertRow(0), 1);
    ASSERT_EQ(w.dw_2->InsertRow(0), 2);
    w.dw_2->SetItem(1, "index", pb::Value(1));
    w.dw_2->SetItem(1, "sort_key", pb::Value(key));
    w.dw_2->SetItem(2, "index", pb::Value(2));
    w.dw_2->SetItem(2, "sort_key", pb::Value("b"));
    ASSERT_EQ(w.dw_2->SetSort("sort_key a"), 1);
    ASSERT_EQ(w.dw_2->Sort(), 1);
    EXPECT_EQ(w.dw_2->GetItemNumber(1, "index"), 2);
    EXPECT_EQ(w.dw_2->GetItemString(2, "sort_key"), key);
    // The stores can be filled and sorted although the window was not opened.
    EXPECT_FALSE(w.isOpen());
}

// ---------------------------------------------------------------- initialisation of columns

TEST(FieldInit, ASecondControlOfAColumnShowsTheStoredCode)
{
    pb::DataStore ds;
    struct Case {
        QString id;
        QString columnName;
        bool disabled;
    };
    // The control is named c. When column 3 goes by another name, c is a second control of that
    // column and its lookup text is turned off. Without an id there is no column to ask for, so
    // the name request is not sent.
    const QList<Case> cases = {{"3", "c", false}, {"3", "c_copy_source", true}, {"!", "x", false}};
    for (const Case &c : cases) {
        tallyra::test::ScriptedField f(ds);
        f.answers = {{"c.id", c.id}, {"#3.name", c.columnName}, {"c.coltype", "long"}};
        EXPECT_EQ(f.of_init("c", n_dwr_field::dt_column), 1);
        EXPECT_EQ(f.ib_disable_lookup_display, c.disabled) << c.columnName.toStdString();
        EXPECT_EQ(f.is_coltype, "n");
        EXPECT_EQ(f.requests.contains("#3.name"), c.id == "3");
    }
}

// ---------------------------------------------------------------- text extents

TEST(TextExtent, OneLineInAGivenFont)
{
    w_sys::of_install();
    auto book = std::make_shared<n_dwr_workbook>();
    pb::DataStore ds;
    n_dwr_field f;
    ASSERT_EQ(f.of_register(&ds, book.get(), nullptr, 0, 0, 0, false), 1);
    // The last argument chooses what is returned: true gives the height and false the width.
    const int32_t height = f.get_row_height_font("Wg", "Arial", false, 0, 400, 10, true);
    EXPECT_GT(height, 7);
    // Here the sign of the size makes no difference. In f_gettextsize below it does, where a
    // negative size counts pixels.
    EXPECT_EQ(f.get_row_height_font("Wg", "Arial", false, 0, 400, -10, true), height);
    // One line, however long the text.
    EXPECT_EQ(f.get_row_height_font(QString(200, 'W'), "Arial", false, 0, 400, 10, true), height);
    EXPECT_GT(f.get_row_height_font("Wg", "Arial", false, 0, 400, 20, true), height);
    const int32_t shortWidth = f.get_row_height_font("ab", "Arial", false, 0, 400, 10, false);
    const int32_t longWidth = f.get_row_height_font("abababab", "Arial", false, 0, 400, 10, false);
    EXPECT_GT(shortWidth, 7);
    // Four times the text gives more than twice the width even with the fixed 7 that is part of
    // both results; the empty text shows that 7 alone.
    EXPECT_GT(longWidth, shortWidth * 2);
    EXPECT_EQ(f.get_row_height_font("", "Arial", false, 0, 400, 10, false), 7);

    w_sys *ws = qobject_cast<w_sys *>(book->ws.data());
    ASSERT_TRUE(ws);
    za_ra2zaz_uvorozo service;
    // The odd start values show whether a refused call writes to its results.
    int16_t h = -5, w = -5;
    EXPECT_EQ(service.f_gettextsize(nullptr, "ab", "Arial", 10, false, false, false, h, w), -1);
    EXPECT_EQ(h, -5);
    pb::Window host;
    host.setVisible(false);
    EXPECT_EQ(service.f_gettextsize(&host, "ab", "Arial", 10, false, false, false, h, w), -1) << "not open";
    // The same call that was refused a moment ago succeeds once the window is open, even though it
    // is invisible.
    ASSERT_EQ(pb::Open(&host), 1);
    ASSERT_EQ(service.f_gettextsize(&host, "ab", "Arial", 10, false, false, false, h, w), 1);
    EXPECT_GT(h, 0);
    EXPECT_GT(w, 0);
    // A negative size is a size in pixels: 40 pixels are 30 points at 96 dots per inch.
    pb::setLogicalDpiForTesting(96);
    int16_t pointsH = 0, pixelsH = 0, biggerH = 0, unused = 0;
    ASSERT_EQ(service.f_gettextsize(&host, "Wg", "Arial", 30, false, false, false, pointsH, unused), 1);
    ASSERT_EQ(service.f_gettextsize(&host, "Wg", "Arial", -40, false, false, false, pixelsH, unused), 1);
    ASSERT_EQ(service.f_gettextsize(&host, "Wg", "Arial", -60, false, false, false, biggerH, unused), 1);
    pb::setLogicalDpiForTesting(0);
    EXPECT_EQ(pixelsH, pointsH);
    EXPECT_GT(biggerH, pixelsH);
    int16_t boldH = 0, boldW = 0;
    ASSERT_EQ(service.f_gettextsize(&host, "abababab", "Arial", 10, true, false, false, boldH, boldW), 1);
    // The bold text is "ab" four times over, so its width must pass three times the plain one
    // without depending on exact letter widths.
    EXPECT_GT(boldW, w * 3);
    // The static text exists only during the call.
    EXPECT_TRUE(host.controls().isEmpty());
    pb::Close(&host);
}

TEST(FieldGeometry, AutosizedTextInPixelUnitsIsMeasuredAtItsLayoutWidth)
{
    pb::setLogicalDpiForTesting(96);
    EXPECT_EQ(w_sys::toLayoutUnitsX(100, 0), 100);
    // At 96 dots per inch these figures fit 7 pixels to 32 units across: 100 * 32 / 7 = 457. Code
    // 2 counts thousandths of an inch, so 1000 is 96 pixels, or 439 units.
    EXPECT_EQ(w_sys::toLayoutUnitsX(100, 1), 457);
    EXPECT_EQ(w_sys::toLayoutUnitsX(1000, 2), 439);
    // Downwards one pixel fits 4 units, so 400 units are 100 pixels. That is 100 / 96 of an inch,
    // or 1042 thousandths, and 2.54 times the unrounded figure gives 2646 for code 3.
    EXPECT_EQ(w_sys::fromLayoutUnitsY(400, 1), 100);
    EXPECT_EQ(w_sys::fromLayoutUnitsY(400, 2), 1042);
    EXPECT_EQ(w_sys::fromLayoutUnitsY(400, 3), 2646);

    w_sys::of_install();
    auto book = std::make_shared<n_dwr_workbook>();
    w_sys *ws = qobject_cast<w_sys *>(book->ws.data());
    ASSERT_TRUE(ws);
    pb::DataStore ds;
    tallyra::test::ScriptedField f(ds);
    f.inv_book = book.get();
    n_dwr_service_parm_base parm;
    f.inv_parm = &parm;
    f.ii_dwo_type = n_dwr_field::dt_text;
    f.ib_autosize_height = true;
    f.is_text = "several words that wrap in a column of sixty pixels";
    // No font is scripted here, yet the height expected below is the one for Arial, weight 400,
    // size 10. The described height of 20 must give way to the measured one.
    f.answers = {{"c.height", "20"}, {"c.width", "60"}, {"Datawindow.Units", "1"}};
    const int32_t atLayoutWidth = w_sys::fromLayoutUnitsY(
        ws->of_measure(w_sys::toLayoutUnitsX(60, 1), f.is_text, "Arial", false, false, 400, 10), 1);
    // Taking 60 as layout units wraps the text in a far narrower column than the 274 units that 60
    // pixels make, and the height is not brought back to pixels either. The result is larger,
    // which shows that the conversion matters.
    const int32_t unconverted = ws->of_measure(60, f.is_text, "Arial", false, false, 400, 10);
    EXPECT_EQ(f.of_get_height(1), atLayoutWidth);
    EXPECT_LT(atLayoutWidth, unconverted);
    pb::setLogicalDpiForTesting(0);
}
