// The condition dialogs driven as a user drives them: what each answers, the
// checks of its ranges, the date switch and the refused entries.
#include <QApplication>
#include <QClipboard>
#include <QDate>

#include "platform/datawindow/DataWindowChild.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "query/w_query_analyse.h"
#include "query/w_query_client.h"
#include "query/w_query_purchase.h"
#include "query/w_query_stock.h"
#include "tests/query/QueryFixture.h"
#include "tests/support/UserInput.h"
#include "tests/support/Wait.h"

using namespace query;
using tallyra::test::QueryTest;

namespace
{

// Writes the value straight into row 1, past the box's editor, so no typed text is converted. Fit
// for numbers and dates whose entry is not what a test is about; where the conversion itself
// matters, type() is used instead. A refused SetItem ends only this helper: the lambda that called
// it goes on.
void set(pb::DataWindow *dw, const char *column, const pb::Value &v)
{
    ASSERT_EQ(dw->SetItem(1, QString::fromLatin1(column), v), 1) << column;
}

// The dates of "this month up to today", on the day `today`.
QString monthUpTo(const QDate &today)
{
    // Both ends are in the answer's own form, joined by a comma: for 2024-03-07 it gives
    // "2024-03-01,2024-03-07". On the first of a month the two dates are the same.
    return QDate(today.year(), today.month(), 1).toString(QStringLiteral("yyyy-MM-dd")) + u',' +
           today.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace

// The empty function passed as `fill` is skipped by run(), which then clicks OK at once. Every
// answer starts with "1=1", so that each further condition can simply be added with an "and" in
// front; with nothing chosen that start is all there is.
TEST_F(QueryTest, UntouchedDialogsAnswerOneEqualsOne)
{
    EXPECT_EQ(run<w_query_purchase>(QStringLiteral("a"), {}), QStringLiteral("1=1"));
    EXPECT_EQ(run<w_query_purchase>(QStringLiteral("b"), {}), QStringLiteral("1=1"));
    // Only the purchase dialog is given a mode here, "a" for purchases and "b" for sales; the
    // other three dialogs are opened with an empty parameter.
    EXPECT_EQ(run<w_query_stock>(QString(), {}), QStringLiteral("1=1"));
    EXPECT_EQ(run<w_query_analyse>(QString(), {}), QStringLiteral("1=1"));
    EXPECT_EQ(run<w_query_client>(QString(), {}), QStringLiteral("1=1"));
}

// The answers are compared character by character, blanks included. The clause of a picked entry
// ends in a blank and the next begins with one, so "1=1" + " and pname = 12 " + " and qty >= 0 and
// qty <= 100" + " and ispay = '1' " has two blanks after 12 and a single one after 100.
TEST_F(QueryTest, WorkedExamplesAnswerExactly)
{
    // Purchases: product 12, quantity 0 to 100, paid "是".
    EXPECT_EQ(run<w_query_purchase>(QStringLiteral("a"),
                                    [](w_query_purchase &d) {
                                        // The list shows the name, the answer holds the entry's
                                        // ID: the fixture stores "apple" as 12. Only the end of
                                        // the quantity is set next, and the untouched start goes
                                        // into the answer as 0.
                                        pick(d.dw_1, QStringLiteral("f_pname"), QStringLiteral("apple"));
                                        set(d.dw_1, "f_qty2", pb::Value(100.0));
                                        // The answer holds a code for the words shown: "是" gives
                                        // '1' here, and "否" gives '0' in the test of all clauses
                                        // below.
                                        pick(d.dw_1, QStringLiteral("f_ispay"), QStringLiteral("是"));
                                    }),
              QStringLiteral("1=1 and pname = 12  and qty >= 0 and qty <= 100 and ispay = '1' "));
    // Sales: order state 75.
    EXPECT_EQ(run<w_query_purchase>(QStringLiteral("b"),
                                    [](w_query_purchase &d) {
                                        // The fixture's own inserts hold no order states, so this
                                        // entry and its number 75 have to be in the ledger before
                                        // them.
                                        pick(d.dw_1, QStringLiteral("f_status"), QStringLiteral("分期付款"));
                                    }),
              QStringLiteral("1=1 and status = '75' "));
    // Stock: product 12, quantity purchased 0 to 100.
    EXPECT_EQ(run<w_query_stock>(QString(),
                                 [](w_query_stock &d) {
                                     // This dialog writes its clauses differently from the
                                     // purchase dialog: AND in capitals and the product's ID in
                                     // quotes, '12' against 12. The expected texts can't be
                                     // carried over from one dialog to another.
                                     pick(d.dw_1, QStringLiteral("f_pname"), QStringLiteral("apple"));
                                     type(d.dw_1, QStringLiteral("pqty2"), QStringLiteral("100"));
                                 }),
              QStringLiteral("1=1 AND Pname = '12'  AND Pqty >= 0 AND Pqty <= 100"));
    // Profit: product 12, sold 0 to 100, profit 50 to 500, 2024-03-01 to 2024-03-07.
    EXPECT_EQ(run<w_query_analyse>(QString(),
                                   [](w_query_analyse &d) {
                                       pick(d.dw_1, QStringLiteral("f_pname"), QStringLiteral("apple"));
                                       set(d.dw_1, "sqty2", pb::Value(100.0));
                                       set(d.dw_1, "sprofit1", pb::Value(50.0));
                                       set(d.dw_1, "sprofit2", pb::Value(500.0));
                                       // The tick is what brings the dates into the answer. This
                                       // dialog does not make clauses of them as the purchase
                                       // dialog does: they follow the conditions after ";;", the
                                       // first and the last day parted by a comma.
                                       click(d.dw_1, QStringLiteral("f_checkdate"));
                                       set(d.dw_1, "f_date1", pb::Value(QDate(2024, 3, 1)));
                                       set(d.dw_1, "f_date2", pb::Value(QDate(2024, 3, 7)));
                                   }),
              QStringLiteral("1=1 AND Pname = '12'  AND Sqty >= 0 AND Sqty <= 100 AND Sprofit >= 50 AND "
                             "Sprofit <= 500;;2024-03-01,2024-03-07"));
    // Clients: buyer 15, mobile containing 138.
    EXPECT_EQ(run<w_query_client>(QString(),
                                  [](w_query_client &d) {
                                      // The fixture's SQL doubles the apostrophe ('O''Neil'), so
                                      // the name stored and shown has a single one. The filter
                                      // goes by the ID 15, and the apostrophe never reaches the
                                      // answer.
                                      pick(d.dw_1, QStringLiteral("f_username"), QStringLiteral("O'Neil"));
                                      type(d.dw_1, QStringLiteral("f_phone"), QStringLiteral("138"));
                                  }),
              QStringLiteral("1=1 AND UserName = '15'  AND Phone like '%138%' "));
}

// Fills every box the dialog has for its mode, from the last clause to the first, and expects the
// clauses in their fixed order all the same. An answer built in the order of entry would fail
// here.
TEST_F(QueryTest, EveryClauseInItsFixedOrder)
{
    struct Case {
        const char *parm;
        const char *expected;
    };
    // The two modes differ in more than their last clauses: purchases filter by DealTime and
    // price, sales by paytime and sale_price. The buyer's ID stands bare (username = 16), the
    // supplier's in quotes (supplier = '20'). The days are widened to 00:00:00 and 23:59:59, so
    // the whole of the last day counts. An amount from 5 to 5 is a range like any other and gives
    // both of its clauses.
    const Case cases[] = {
        {"a",
         "1=1 and pname = 13  and string(DealTime,'yyyy-mm-dd hh:mm:ss') >= '2024-03-01 00:00:00'  and "
         "string(DealTime,'yyyy-mm-dd hh:mm:ss') <= '2024-03-07 23:59:59'  and qty >= 1 and qty <= 2 and "
         "price >= 2.5 and price <= 3.75 and amount >= 5 and amount <= 5 and ispay = '0'  and supplier = "
         "'20'  and preparedby = 'Zhang'  and remark = '81' "},
        {"b",
         "1=1 and pname = 13  and string(paytime,'yyyy-mm-dd hh:mm:ss') >= '2024-03-01 00:00:00'  and "
         "string(paytime,'yyyy-mm-dd hh:mm:ss') <= '2024-03-07 23:59:59'  and qty >= 1 and qty <= 2 and "
         "sale_price >= 2.5 and sale_price <= 3.75 and amount >= 5 and amount <= 5 and status = '74'  and "
         "username = 16  and preparedby = 'Zhang'  and remark = '81' "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.parm);
        const bool sale = QLatin1String(c.parm) == QLatin1String("b");
        const auto answer = run<w_query_purchase>(QString::fromLatin1(c.parm), [&](w_query_purchase &d) {
            // Entered in another order than the clauses come.
            pick(d.dw_1, QStringLiteral("f_remark"), QStringLiteral("gift"));
            pick(d.dw_1, QStringLiteral("f_preparedby"), QStringLiteral("Zhang"));
            // Buyer and order state belong to the sale mode, supplier and paid to the purchase
            // mode; each mode is filled only with the boxes its expected answer names.
            if (sale) {
                pick(d.dw_1, QStringLiteral("f_username"), QStringLiteral("Neil"));
                pick(d.dw_1, QStringLiteral("f_status"), QStringLiteral("未付款"));
            } else {
                pick(d.dw_1, QStringLiteral("f_supplier"), QStringLiteral("Farm"));
                pick(d.dw_1, QStringLiteral("f_ispay"), QStringLiteral("否"));
            }
            type(d.dw_1, QStringLiteral("f_amount2"), QStringLiteral("5"));
            type(d.dw_1, QStringLiteral("f_amount1"), QStringLiteral("5"));
            type(d.dw_1, QStringLiteral("f_price2"), QStringLiteral("3.75"));
            type(d.dw_1, QStringLiteral("f_price1"), QStringLiteral("2.5"));
            type(d.dw_1, QStringLiteral("f_qty2"), QStringLiteral("2"));
            type(d.dw_1, QStringLiteral("f_qty1"), QStringLiteral("1"));
            // The box must be ticked before the dates are typed: until then the date columns are
            // protected, as the test of the check box below shows for f_date1.
            click(d.dw_1, QStringLiteral("f_checkdate"));
            type(d.dw_1, QStringLiteral("f_date1"), QStringLiteral("2024-03-01"));
            type(d.dw_1, QStringLiteral("f_date2"), QStringLiteral("2024-03-07"));
            pick(d.dw_1, QStringLiteral("f_pname"), QStringLiteral("pear"));
        });
        EXPECT_EQ(answer, QString::fromLatin1(c.expected));
    }
}

// Two rules are held apart by their messages: no end may be below 0, and no start may be above its
// end. When either is broken, OK shows one box and the dialog stays open, so run() returns no
// answer.
TEST_F(QueryTest, RangeChecksKeepTheDialogOpenWithTheirMessage)
{
    const QString negative = QStringLiteral("数量、单价、金额应大于等于0 !");
    const QString reversed = QStringLiteral("数量、单价、金额的起始值应小于截止值 !");
    struct Case {
        const char *start, *end, *otherStart, *otherEnd; // quantity; unit price
        const char *message;                             // null: answered
        const char *answer;
    };
    // A range with both ends 0 adds no clause; as soon as one end is set, both clauses are
    // written, the 0 included, so 0 to 7 gives "qty >= 0 and qty <= 7". An end left at 0 counts as
    // 0 and not as open, which makes 5 to 0 reversed. With quantity 10 to 5 and price -2 to 0 both
    // rules are broken, and the negative price is told although the quantity comes first in the
    // form.
    const Case cases[] = {
        {"5", "5", "0", "0", nullptr, "1=1 and qty >= 5 and qty <= 5"},   // equal ends
        {"10", "5", "0", "0", "reversed", nullptr},                       // reversed ends
        {"5", "0", "0", "0", "reversed", nullptr},                        // end left at 0
        {"0", "7", "0", "0", nullptr, "1=1 and qty >= 0 and qty <= 7"},   // start left at 0
        {"-1", "5", "0", "0", "negative", nullptr},                       // negative start
        {"1", "-5", "0", "0", "negative", nullptr},                       // negative end
        {"0", "0", "9", "3", "reversed", nullptr},                        // another range
        {"10", "5", "-2", "0", "negative", nullptr},                      // negative comes first
        {"0", "0", "0", "0", nullptr, "1=1"},                             // nothing
        {"0", "4", "0", "abc", nullptr, "1=1 and qty >= 0 and qty <= 4"}, // no number: 0
        {"0", "4", "2", "", "reversed", nullptr},                         // emptied end: 0, below its start

    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + " " + c.end + " " + c.otherStart + " " + c.otherEnd);
        // Made anew for each case, so that the count and the last box checked below belong to this
        // case alone.
        pb::ScopedMessageBoxAnswers boxes;
        // All four values go through the editor, since "abc" and an emptied box exist only as
        // typed text; set() could not bring them in.
        const auto answer = run<w_query_purchase>(QStringLiteral("b"), [&](w_query_purchase &d) {
            type(d.dw_1, QStringLiteral("f_qty1"), QString::fromLatin1(c.start));
            type(d.dw_1, QStringLiteral("f_qty2"), QString::fromLatin1(c.end));
            type(d.dw_1, QStringLiteral("f_price1"), QString::fromLatin1(c.otherStart));
            type(d.dw_1, QStringLiteral("f_price2"), QString::fromLatin1(c.otherEnd));
        });
        if (c.message) {
            EXPECT_FALSE(answer.has_value());
            // An ASSERT and not an EXPECT, because the next lines read the last box and need one
            // to be there.
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
            EXPECT_EQ(boxes.last().text,
                      QLatin1String(c.message) == QLatin1String("negative") ? negative : reversed);
        } else {
            EXPECT_EQ(boxes.count(), 0);
            EXPECT_EQ(answer, QString::fromLatin1(c.answer));
        }
    }
}

// The same two rules in the stock and profit dialogs, whose messages list other quantities. One
// broken range for each message is enough to tell the texts apart.
TEST_F(QueryTest, EachDialogChecksItsOwnRangesWithItsOwnWords)
{
    // The dialogs are of different types, so each case keeps its whole call of run() in a
    // function; the loop below then needs to know nothing of the type.
    struct Case {
        std::function<std::optional<QString>()> run;
        const char *message;
    };
    const Case cases[] = {
        {[] {
             return run<w_query_stock>(QString(), [](w_query_stock &d) {
                 set(d.dw_1, "amount1", pb::Value(3.0));
                 set(d.dw_1, "amount2", pb::Value(2.0));
             });
         },
         "进货数量、销售数量、库存余量、库存金额的起始值应小于截止值 !"},
        {[] {
             return run<w_query_stock>(QString(),
                                       [](w_query_stock &d) { set(d.dw_1, "sqty1", pb::Value(-1.0)); });
         },
         "进货数量、销售数量、库存余量、库存金额应大于等于0 !"},
        {[] {
             // A profit below 0 is refused too, although only the end of the range is set: the
             // sign is checked before the order, or 0 to -50 would be told as reversed.
             return run<w_query_analyse>(
                 QString(), [](w_query_analyse &d) { set(d.dw_1, "sprofit2", pb::Value(-50.0)); });
         },
         "数量、均价、金额、利润应大于等于0 !"},
        {[] {
             // Only the start is set. Its end is still 0, so the range runs from 1 to 0 and is
             // reversed.
             return run<w_query_analyse>(QString(),
                                         [](w_query_analyse &d) { set(d.dw_1, "pprice1", pb::Value(1.0)); });
         },
         "数量、均价、金额、利润的起始值应小于截止值 !"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_FALSE(c.run().has_value());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.message));
    }
}

// The escape character of the answer is "~", so a typed "~" must be doubled and an apostrophe gets
// one in front: "Baker's St" becomes Baker~'s St and "a~b%_" becomes a~~b%_. Without that, the
// apostrophe would end the quoted text early. The clauses come in the dialog's order, QQ before
// Address before Email, not in the order typed here.
TEST_F(QueryTest, ApostrophesAndEscapesInTypedTextAreEscaped)
{
    const auto answer = run<w_query_client>(QString(), [](w_query_client &d) {
        type(d.dw_1, QStringLiteral("f_address"), QStringLiteral("Baker's St"));
        type(d.dw_1, QStringLiteral("f_email"), QStringLiteral("a~b%_"));
        type(d.dw_1, QStringLiteral("f_tel"), QStringLiteral("   "));
        type(d.dw_1, QStringLiteral("f_qq"), QStringLiteral(" 7"));
    });
    // Blanks alone add nothing; other blanks stay; % and _ stay wildcards.
    EXPECT_EQ(answer, QStringLiteral("1=1 AND QQ like '% 7%'  AND Address like '%Baker~'s St%'  AND "
                                     "Email like '%a~~b%_%' "));
}

// "全部" is an entry like the others in the list, but choosing it must mean no condition at all, and
// not a filter by that entry's own ID or name.
TEST_F(QueryTest, ChoiceOfAllAddsNoClause)
{
    // The entry "全部" of the class All, picked from the list, and the
    // operator "全部".
    EXPECT_EQ(run<w_query_purchase>(QStringLiteral("b"),
                                    [](w_query_purchase &d) {
                                        pick(d.dw_1, QStringLiteral("f_pname"), QStringLiteral("apple"));
                                        // Picked over "apple" on purpose: this shows that the
                                        // choice takes back a condition already made, which an
                                        // untouched box would not show. The operator is treated
                                        // the same way below.
                                        pick(d.dw_1, QStringLiteral("f_pname"), QStringLiteral("全部"));
                                        pick(d.dw_1, QStringLiteral("f_status"), QStringLiteral("全部"));
                                        pick(d.dw_1, QStringLiteral("f_preparedby"), QStringLiteral("Zhang"));
                                        pick(d.dw_1, QStringLiteral("f_preparedby"), QStringLiteral("全部"));
                                    }),
              QStringLiteral("1=1"));
    EXPECT_EQ(run<w_query_purchase>(QStringLiteral("a"),
                                    [](w_query_purchase &d) {
                                        pick(d.dw_1, QStringLiteral("f_ispay"), QStringLiteral("全部"));
                                    }),
              QStringLiteral("1=1"));
    EXPECT_EQ(run<w_query_client>(QString(),
                                  [](w_query_client &d) {
                                      pick(d.dw_1, QStringLiteral("f_consignee"), QStringLiteral("全部"));
                                  }),
              QStringLiteral("1=1"));
}

// Reads the lists behind the drop-downs directly, without opening them. The order of the names is
// checked too, with "全部" first in each. The dialog is not answered (the last argument is false),
// and no message may come up while it opens and closes.
TEST_F(QueryTest, DropDownsOfferTheirClassWithAllAndEveryOperator)
{
    pb::ScopedMessageBoxAnswers boxes;
    run<w_query_purchase>(
        QStringLiteral("b"),
        [](w_query_purchase &d) {
            // Joins the names of one list with commas. Rows count from 1. The checks inside are
            // EXPECTs because an ASSERT can't stand in a function that returns a value; when the
            // child is missing the loop is skipped and the empty text fails the comparison that
            // follows. Operators keep their name in "opname", hence the second parameter.
            auto rows = [&](const char *column, const char *shown = "dname") {
                pb::DataWindowChild *child = nullptr;
                EXPECT_EQ(d.dw_1->GetChild(QString::fromLatin1(column), &child), 1);
                QStringList names;
                for (long r = 1; child && r <= child->RowCount(); ++r)
                    names << child->GetItemString(r, QString::fromLatin1(shown));
                return names.join(u',');
            };
            EXPECT_EQ(rows("f_pname"), QStringLiteral("全部,apple,pear"));
            EXPECT_EQ(rows("f_status"), QStringLiteral("全部,未付款,分期付款,已付清"));
            EXPECT_EQ(rows("f_username"), QStringLiteral("全部,O'Neil,Neil"));
            EXPECT_EQ(rows("f_remark"), QStringLiteral("全部,gift"));
            // Ordered by Flag descending: 全部 ('1') first.
            EXPECT_TRUE(rows("f_preparedby", "opname").startsWith(QStringLiteral("全部,")));
            // Three names: "全部", the fixture's "Zhang" and one more operator that the fixture does
            // not add.
            EXPECT_EQ(rows("f_preparedby", "opname").split(u',').size(), 3);
            // The start text shows as it stands.
            EXPECT_EQ(d.dw_1->Describe(QStringLiteral("evaluate('lookupdisplay(f_pname)',1)")),
                      QStringLiteral("全部"));
        },
        false);
    EXPECT_EQ(boxes.count(), 0);
}

// The edition changes the words for sales only: mode "b" reads 销售 in edition 1 and 卖出 in edition
// 2, while mode "a" reads 进货 in both. The profit dialog has no mode, and its time label follows
// the edition alone.
TEST_F(QueryTest, TitlesAndTimeLabelFollowModeAndEdition)
{
    struct Case {
        const char *version, *parm, *title, *label;
    };
    const Case cases[] = {
        {"1", "b", "销售查询", "销售时间："},
        {"2", "b", "卖出查询", "卖出时间："},
        {"1", "a", "进货查询", "进货时间："},
        {"2", "a", "进货查询", "进货时间："},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + c.parm);
        // Set before run(), which builds and opens the dialog, so that the dialog finds the
        // edition from its start. The fixture's TearDown puts the former value back, so the loops
        // need not.
        gsversion = QString::fromLatin1(c.version);
        QString title, label;
        // Title and label are copied out while the dialog is open: it lives inside run() and is
        // gone when that returns.
        run<w_query_purchase>(
            QString::fromLatin1(c.parm),
            [&](w_query_purchase &d) {
                title = d.Title();
                label = d.dw_1->Describe(QStringLiteral("dealtime_t.Text"));
            },
            false);
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(label, QString::fromUtf8(c.label));
    }
    for (const char *version : {"1", "2"}) {
        gsversion = QString::fromLatin1(version);
        QString label;
        run<w_query_analyse>(
            QString(),
            [&](w_query_analyse &d) { label = d.dw_1->Describe(QStringLiteral("dealtime_t.Text")); }, false);
        EXPECT_EQ(label, gsversion == u"1" ? QStringLiteral("销售时间：") : QStringLiteral("卖出时间："));
    }
}

// Clicks the box three times, on, off and on again, and looks at the dates after each click. Since
// it ends ticked and no date was entered, the answer shows which dates the dialog itself supplies.
TEST_F(QueryTest, CheckBoxSwitchesTheDatesAndTheirAnswer)
{
    // The day the dialog opened on: the run may cross midnight.
    const QDate before = QDate::currentDate();
    const auto answer = run<w_query_analyse>(QString(), [](w_query_analyse &d) {
        // One text from two columns, the protection of f_date1 and the background of f_date2. A
        // switch that reached only one of the dates would therefore be seen: "1/67108864" is the
        // locked state, "0/16777215" the open one.
        auto state = [&] {
            return d.dw_1->Describe(QStringLiteral("f_date1.protect")) + u'/' +
                   d.dw_1->Describe(QStringLiteral("f_date2.background.color"));
        };
        EXPECT_EQ(d.dw_1->GetItemString(1, QStringLiteral("f_checkdate")), QStringLiteral("0"));
        EXPECT_EQ(state(), QStringLiteral("1/67108864"));
        click(d.dw_1, QStringLiteral("f_checkdate"));
        EXPECT_EQ(state(), QStringLiteral("0/16777215"));
        click(d.dw_1, QStringLiteral("f_checkdate"));
        EXPECT_EQ(state(), QStringLiteral("1/67108864"));
        // Other columns leave the dates alone.
        type(d.dw_1, QStringLiteral("sqty2"), QStringLiteral("3"));
        EXPECT_EQ(state(), QStringLiteral("1/67108864"));
        click(d.dw_1, QStringLiteral("f_checkdate"));
        EXPECT_EQ(d.dw_1->GetItemString(1, QStringLiteral("f_checkdate")), QStringLiteral("1"));
    });
    // Taken again after the run. If the dialog opened on 2024-02-29 and midnight passed before
    // this line, the dates may be 2024-02-01,2024-02-29 or 2024-03-01,2024-03-01, so an answer
    // that fits either day is accepted.
    const QDate after = QDate::currentDate();
    // Ticked as it opened: this month up to today.
    const QString ticked = QStringLiteral("1=1 AND Sqty >= 0 AND Sqty <= 3;;");
    EXPECT_TRUE(answer == ticked + monthUpTo(before) || answer == ticked + monthUpTo(after))
        << answer.value_or(QStringLiteral("(none)")).toStdString();
}

// The tick supplies both dates, so the second has to be emptied by hand to get a ticked box
// without a date. OK then shows one message and gives no answer; the wording is not checked here.
TEST_F(QueryTest, TickedBoxWithoutADateKeepsTheDialogOpen)
{
    pb::ScopedMessageBoxAnswers boxes;
    const auto answer = run<w_query_purchase>(QStringLiteral("a"), [](w_query_purchase &d) {
        click(d.dw_1, QStringLiteral("f_checkdate"));
        type(d.dw_1, QStringLiteral("f_date2"), QString());
    });
    EXPECT_FALSE(answer.has_value());
    EXPECT_EQ(boxes.count(), 1);
}

// Entries that can't be taken are dealt with in silence: a number box falls back to 0, a date box
// keeps its former date. No message box may appear in either dialog, which the count at the end
// holds for both runs.
TEST_F(QueryTest, RefusedEntriesBecomeZeroOrStayWithoutAMessage)
{
    pb::ScopedMessageBoxAnswers boxes;
    run<w_query_stock>(
        QString(),
        [](w_query_stock &d) {
            // The column is set to 4 before each entry, so that the 0 read afterwards comes from
            // this entry and is not left over from the one before.
            for (const char *typed : {"abc", "", "  "}) {
                SCOPED_TRACE(typed);
                set(d.dw_1, "pqty1", pb::Value(4.0));
                type(d.dw_1, QStringLiteral("pqty1"), QString::fromLatin1(typed));
                // Moves the text from the editor into the row; GetItemNumber reads the row and
                // would not see text still being edited.
                d.dw_1->AcceptText();
                EXPECT_EQ(d.dw_1->GetItemNumber(1, QStringLiteral("pqty1")), 0.0);
            }
        },
        false);
    run<w_query_purchase>(
        QStringLiteral("a"),
        [](w_query_purchase &d) {
            // No such day: refused, the date kept.
            const QDate before = d.dw_1->GetItemDate(1, QStringLiteral("f_date1"));
            // Ticked first, since the date can't be entered while it is protected. `before` is the
            // date the dialog opened with, and the refused 2024-02-31 must leave exactly that one.
            click(d.dw_1, QStringLiteral("f_checkdate"));
            type(d.dw_1, QStringLiteral("f_date1"), QStringLiteral("2024-02-31"));
            EXPECT_EQ(d.dw_1->AcceptText(), -1);
            EXPECT_EQ(d.dw_1->GetItemDate(1, QStringLiteral("f_date1")), before);
        },
        false);
    EXPECT_EQ(boxes.count(), 0);
}

// Two ways out without an answer must stay distinct for the caller: the cancel button answers the
// text "cancel", closing by the frame answers nothing. The QQ typed beforehand shows up in
// neither.
TEST_F(QueryTest, CancelAnswersCancelAndTheFrameAnswersNothing)
{
    for (int kind = 0; kind < 2; ++kind) {
        SCOPED_TRACE(kind);
        const auto answer = run<w_query_client>(
            QString(),
            [&](w_query_client &d) {
                type(d.dw_1, QStringLiteral("f_qq"), QStringLiteral("1"));
                // run() is told not to click OK, so this click is the only one that closes the
                // dialog from within.
                if (kind == 0)
                    d.cb_quit->Click();
                // kind 1: left open, closed through its frame.
            },
            false);
        if (kind == 0)
            EXPECT_EQ(answer, QStringLiteral("cancel"));
        else
            EXPECT_FALSE(answer.has_value());
    }
}

TEST_F(QueryTest, ClientTextsStopAtTheirColumnsWidth)
{
    const struct {
        const char *column;
        int width;
        const char *term;
    } cases[] = {{"f_qq", 30, "QQ"}, {"f_tel", 20, "Tel"}, {"f_phone", 20, "Phone"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        // 40 digits, more than the widest of the three columns. Each box is given one digit too
        // many: for f_qq 31 are typed and the first 30 are expected in the answer, for the other
        // two 21 and 20.
        const QString digits = QStringLiteral("1234567890").repeated(4);
        const auto answer = run<w_query_client>(QString(), [&](w_query_client &d) {
            type(d.dw_1, QString::fromLatin1(c.column), digits.left(c.width + 1));
        });
        // Never the whole list: the box took as much as the column holds.
        EXPECT_EQ(
            answer,
            QStringLiteral("1=1 AND %1 like '%%2%' ").arg(QString::fromLatin1(c.term), digits.left(c.width)));
    }
}

// A member name made of digits typed into 买家会员名 is the member that shows
// it ("16", entry 17) beside Neil, whose entry is 16: the client query and the
// sale query filter by that member. Digits that name no member are a member's
// id, as its pick from the list is.
TEST_F(QueryTest, AMemberNameMadeOfDigitsTypedIsThatMember)
{
    // Now "16" can mean two members: the one named so, entry 17, and entry 16, which is Neil. The
    // name wins, also with blanks around it. "016" is nobody's name and is read as the number 16,
    // so it gives Neil; "15" is no name either and gives entry 15.
    exec("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (17, 'username', 3, '16', '')");
    const struct {
        const char *typed;
        const char *member; // the entry the filter names
    } cases[] = {{"16", "17"}, {" 16 ", "17"}, {"016", "16"}, {"Neil", "16"}, {"15", "15"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        const QString typed = QString::fromUtf8(c.typed);
        const QString member = QString::fromLatin1(c.member);
        // The client dialog puts the ID in quotes, the sale dialog below does not; the entry found
        // must be the same in both.
        EXPECT_EQ(
            run<w_query_client>(
                QString(), [&](w_query_client &d) { type(d.dw_1, QStringLiteral("f_username"), typed); }),
            QStringLiteral("1=1 AND UserName = '%1' ").arg(member));
        EXPECT_EQ(run<w_query_purchase>(
                      QStringLiteral("b"),
                      [&](w_query_purchase &d) { type(d.dw_1, QStringLiteral("f_username"), typed); }),
                  QStringLiteral("1=1 and username = %1 ").arg(member));
    }
}

// A name typed with stray spaces, a tab or a line break around it into a box
// of a condition dialog is the entry of exactly that name, whether a
// look-alike stored before names were trimmed ("Neil ") is listed before that
// entry or after it, and so is its full-width form: the client, sale and
// purchase conditions filter by that entry. The look-alike's own name filters
// by the look-alike.
TEST_F(QueryTest, ANameWithStraySpacesIsTheEntryOfExactlyThatName)
{
    // `exact` is the ID the fixture gave the entry. The look-alike takes a free ID on the same
    // side as its place in the list, for Neil (16) 14 before and 18 after, so it comes before or
    // after by ID as well as by its DCode of 0 or 99.
    const struct {
        const char *cls, *name, *fullWidth;
        int exact, before, after; // the entry, and its look-alike listed before or after it
        const char *parm;         // the purchase or sale dialog's mode; null: the client dialog
        const char *column;
        const char *clause; // %1: the entry it names
    } cases[] = {
        {"username", "Neil", "Ｎｅｉｌ", 16, 14, 18, nullptr, "f_username", " AND UserName = '%1' "},
        {"consignee", "Li", "Ｌｉ", 30, 29, 31, nullptr, "f_consignee", " AND Consignee = '%1' "},
        {"username", "Neil", "Ｎｅｉｌ", 16, 14, 18, "b", "f_username", " and username = %1 "},
        {"pname", "apple", "ａｐｐｌｅ", 12, 11, 19, "b", "f_pname", " and pname = %1 "},
        {"pname", "apple", "ａｐｐｌｅ", 12, 11, 19, "a", "f_pname", " and pname = %1 "},
        {"supplier", "Farm", "Ｆａｒｍ", 20, 10, 22, "a", "f_supplier", " and supplier = '%1' "},
    };
    for (const auto &c : cases) {
        for (const bool listedFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.column) + (c.parm ? std::string(" ") + c.parm : std::string()) +
                         (listedFirst ? ", look-alike first" : ", look-alike after"));
            const int alike = listedFirst ? c.before : c.after;
            // The blank inside '%4 ' is what makes the look-alike: it is stored as "Neil " with
            // the space at its end. The bytes handed to exec() are a temporary that lives until
            // the whole call is over.
            exec(QStringLiteral(
                     "INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (%1, '%2', %3, '%4 ')")
                     .arg(alike)
                     .arg(QLatin1String(c.cls))
                     .arg(listedFirst ? 0 : 99)
                     .arg(QLatin1String(c.name))
                     .toUtf8()
                     .constData());
            const QString name = QString::fromLatin1(c.name);
            // An exact match goes before trimming. "Neil" with one blank after it is the
            // look-alike's very name and gives 14 or 18; with two blanks it is nobody's name, is
            // trimmed and gives 16. The ideographic space U+3000 is trimmed like a plain one.
            const std::pair<QString, int> typed[] = {
                {u' ' + name, c.exact},      {name + QStringLiteral("  "), c.exact},
                {u'\u3000' + name, c.exact}, {name + u'\t', c.exact},
                {name + u'\n', c.exact},     {QString::fromUtf8(c.fullWidth), c.exact},
                {name + u' ', alike},
            };
            for (const auto &[text, entry] : typed) {
                SCOPED_TRACE(("\"" + text + "\"").toStdString());
                // Takes any dialog type, because the same step fills the purchase dialog or the
                // client dialog, depending on whether the case has a mode.
                const auto fill = [&](auto &d) { type(d.dw_1, QString::fromLatin1(c.column), text); };
                const auto answer = c.parm ? run<w_query_purchase>(QString::fromLatin1(c.parm), fill)
                                           : run<w_query_client>(QString(), fill);
                EXPECT_EQ(answer, QStringLiteral("1=1") + QString::fromLatin1(c.clause).arg(entry));
            }
            // Each pass must start with the fixture's entries alone: the look-alike listed first
            // would otherwise still be there in the pass that lists it after, and later cases use
            // the same IDs again.
            exec(QStringLiteral("DELETE FROM DictDetail WHERE ID = %1").arg(alike).toUtf8().constData());
        }
    }
}

namespace
{

// Pasted over the box (Ctrl+A, Ctrl+V) or typed into it, and the box left by Tab.
void enterInBox(pb::DataWindow *dw, const QString &column, const QString &text, bool pasted)
{
    // Real clicks and keys need the active window and the focus, which may come only some time
    // after the dialog opens; hence the waits here and after the click. The fixture's type() needs
    // neither, as it gives its text straight to the DataWindow.
    ASSERT_TRUE(tallyra::test::waitFor([&] { return QApplication::activeWindow() == dw->view()->window(); },
                                       "the dialog to be active"));
    // A click on the box's text, left of its button.
    QWidget *vp = dw->view()->viewport();
    const QRect box = dw->itemRect(dw->GetRow(), column);
    ASSERT_FALSE(box.isNull()) << column.toStdString();
    const QPoint at(box.left() + 12, box.center().y());
    // An editor may already lie over the viewport at this point. The click then goes to that
    // widget, with the point converted to its own coordinates; otherwise the viewport itself takes
    // it.
    QWidget *target = vp->childAt(at) ? vp->childAt(at) : vp;
    tallyra::test::click(target, target->mapFrom(vp, at));
    ASSERT_TRUE(tallyra::test::waitFor([&] { return QApplication::focusWidget() == dw->editor(); },
                                       "the caret in the box clicked"));
    ASSERT_EQ(dw->GetColumnName(), column);
    // Selects what the box shows, so that the new text replaces it and is not added to it.
    tallyra::test::press(dw->view(), Qt::Key_A, Qt::ControlModifier);
    if (pasted) {
        QApplication::clipboard()->setText(text);
        tallyra::test::press(dw->view(), Qt::Key_V, Qt::ControlModifier);
    } else {
        tallyra::test::type(dw->view(), text);
    }
    // The marks under test are mostly invisible. If the box had dropped one on the way in, the
    // answer would look right without the lookup having met the mark, so the text is compared
    // before going on.
    ASSERT_EQ(dw->editor()->text(), text);
    tallyra::test::press(dw->view(), Qt::Key_Tab);
}

} // namespace

// A name pasted or typed into a box of the client conditions (the boxes of
// the other dialogs take picks only) that shows as an entry's name shows is
// that entry: a mark that shows nothing is no part of it, nor is a selector
// of an emoji's presentation, a no-break or typographic space is a space,
// full-width and small brackets are brackets, and of two entries that differ
// in letter case or width only the one listed first (Abc, 218, before abc,
// 217) is taken. The client conditions filter by that entry.
TEST_F(QueryTest, ANameThatShowsAsAnEntryIsThatEntry)
{
    const struct {
        const char *cls;
        const char *column;
        const char *clause; // %1: the entry it names
    } boxes[] = {
        {"username", "f_username", " AND UserName = '%1' "},
        {"consignee", "f_consignee", " AND Consignee = '%1' "},
    };
    // The invisible marks are pasted, the rest partly typed. "ａｂｃ" and "ABC" fit both 217 and 218
    // and give 218. The last case differs from the stored name in its selector alone: U+FE0E is
    // entered, entry 53 holds U+FE0F.
    const struct {
        const char16_t *entered;
        bool pasted; // else typed key by key
        int entry;
    } cases[] = {
        {u"Kim\u200B", true, 50},       {u"\uFEFFK\u00ADim\u2060", true, 50},
        {u"\u200EKim\u200F", true, 50}, {u"Kim\uFE0F", true, 50},
        {u"白\u00A0茶", false, 51},     {u"白\u202F茶", true, 51},
        {u"白\u200A茶", true, 51},      {u"白\u205F茶", true, 51},
        {u"红茶（特级）", false, 52},   {u"红茶﹙特级﹚", true, 52},
        {u"ａｂｃ", false, 218},        {u"ABC", false, 218},
        {u"\u2615\uFE0E茶", true, 53}, // the emoji drawn as text
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.column);
        const QString cls = QString::fromLatin1(b.cls);
        // Every %1 is replaced by the class of the box, so both boxes meet the same six entries.
        // "Abc" has the higher ID but the lower DCode, 18 against 30: it is the DCode that lists
        // it first.
        exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (50, '%1', 40, 'Kim'), "
                            "(51, '%1', 41, '白 茶'), (52, '%1', 42, '红茶(特级)'), (217, '%1', 30, 'abc'), "
                            "(218, '%1', 18, 'Abc'), (53, '%1', 43, '\u2615\uFE0F茶')")
                 .arg(cls)
                 .toUtf8()
                 .constData());
        for (const auto &c : cases) {
            const QString text = QStringView(c.entered).toString();
            SCOPED_TRACE(("\"" + text + "\"").toStdString());
            const auto answer = run<w_query_client>(QString(), [&](w_query_client &d) {
                enterInBox(d.dw_1, QString::fromLatin1(b.column), text, c.pasted);
            });
            EXPECT_EQ(answer, QStringLiteral("1=1") + QString::fromLatin1(b.clause).arg(c.entry));
        }
        // The same IDs are inserted again for the next box, so they have to go first.
        exec("DELETE FROM DictDetail WHERE ID IN (50, 51, 52, 53, 217, 218)");
    }
}

// A name typed into a box of the client conditions that no entry shows, but
// that only looks like an entry's name, holds a mark or begins with a
// combining mark, would find nothing without a word: the dialog tells why,
// naming the box, and stays open. A wholly Cyrillic name is a name of its
// own, looked for as typed.
TEST_F(QueryTest, ANameThatOnlyLooksLikeAnEntryIsTold)
{
    // One entry for each box to be mistaken for: "Tea" among the buyers, "A-1" among the
    // consignees.
    exec("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (60, 'username', 40, 'Tea'), "
         "(61, 'consignee', 40, 'A-1')");
    // Each message names the box and the character at fault. For a letter that only looks alike it
    // gives both code points, U+0435 typed against U+0065 stored; a mark that can't be seen or
    // would turn the text is written out as <U+202E> or <U+200B>. The last name is Cyrillic
    // throughout, is taken for no entry and is answered as typed.
    const struct {
        const char *column;
        const char16_t *entered;
        const char16_t *told; // null: answered
    } cases[] = {
        {"f_username", u"T\u0435a",
         u"买家会员名“T\u0435a”与已有的“Tea”看起来一样，但字符不同：U+0435 CYRILLIC SMALL LETTER "
         u"IE（“Tea”中为 "
         u"U+0065 LATIN SMALL LETTER E），请从列表中选择。"},
        {"f_consignee", u"A\u20101",
         u"收货人“A\u20101”与已有的“A-1”看起来一样，但字符不同：U+2010 HYPHEN（“A-1”中为 U+002D "
         u"HYPHEN-MINUS），"
         u"请从列表中选择。"},
        {"f_username", u"\u202ETea",
         u"买家会员名“<U+202E>Tea”含有改变文字方向的字符（引号中以 <U+202E> 标出），请删去后再查询。"},
        {"f_consignee", u"新人\u200B",
         u"收货人“新人<U+200B>”含有看不见的字符（引号中以 <U+200B> 标出），请删去后再查询。"},
        {"f_consignee", u"\u0301新人",
         u"收货人“<U+0301>新人”以组合符号开头，前面没有可与之组合的字符（引号中以 <U+0301> "
         u"标出），请删去后再查询。"},
        {"f_username", u"\u0427\u0430\u0439", nullptr},
    };
    for (const auto &c : cases) {
        const QString text = QStringView(c.entered).toString();
        SCOPED_TRACE(("\"" + text + "\"").toStdString());
        pb::ScopedMessageBoxAnswers boxes;
        const auto answer = run<w_query_client>(QString(), [&](w_query_client &d) {
            enterInBox(d.dw_1, QString::fromLatin1(c.column), text, true);
        });
        // The expected clause is written for UserName and holds the text itself instead of an ID,
        // so a case without a message has to use f_username.
        if (!c.told) {
            EXPECT_EQ(boxes.count(), 0);
            EXPECT_EQ(answer, QStringLiteral("1=1 AND UserName = '%1' ").arg(text));
            continue;
        }
        EXPECT_FALSE(answer.has_value());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
        EXPECT_EQ(boxes.last().text, QStringView(c.told).toString());
    }
}
