// The sale editor: its opening in both modes and editions, the order number
// of the day, and the counter edition's layout.
#include <gtest/gtest.h>

#include "platform/datawindow/DataWindowChild.h"
#include "tests/ledger/SaleFixture.h"
#include "tests/support/UserInput.h"
#include "tests/support/WallClock.h"

using tallyra::test::kDay;
using tallyra::test::kNow;
using tallyra::test::num;
using tallyra::test::readsOnTheClock;
using tallyra::test::SaleEditor;

// Opens the editor for a new sale once under each instalment setting. With "0" the pay day is the
// current day and the status 交易成功; with "1" the pay day is 1900-01-01 and the status 未付款. The
// other defaults must be the same under both.
TEST_F(SaleEditor, NewSaleStartsWithTheDefaultsOfTheInstalmentSetting)
{
    const struct {
        const char *payway;
        QDate payday; // at midnight
        const char *status;
    } cases[] = {
        {"0", QDate(2026, 5, 3), "交易成功"},
        {"1", QDate(1900, 1, 1), "未付款"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.payway);
        gspayway = QString::fromLatin1(c.payway);
        // The checks sit in a callback, so they would pass silently if the editor never opened;
        // the flag proves that the callback ran. A failed ASSERT inside it leaves only the
        // callback, not the test.
        bool seen = false;
        const QString answer = driveSale(QStringLiteral("new"), [&](w_sale &w) {
            seen = true;
            pb::DataWindow *dw = w.dw_1;
            EXPECT_EQ(w.isupdate, QStringLiteral("insert"));
            EXPECT_EQ(w.cb_save->Text(), QStringLiteral("新增(&A)"));
            ASSERT_EQ(dw->RowCount(), 1);
            EXPECT_EQ(dw->GetItemString(1, QStringLiteral("orderno")), kDay + QStringLiteral("001"));
            EXPECT_EQ(num(dw, "qty"), 1);
            for (const char *col : {"price", "amount", "unpaid", "paid"})
                EXPECT_EQ(num(dw, col), 0) << col;
            EXPECT_TRUE(readsOnTheClock(dw->GetItemDateTime(1, QStringLiteral("paytime")), c.payday));
            EXPECT_EQ(dw->GetItemString(1, QStringLiteral("status")), QString::fromUtf8(c.status));
            EXPECT_EQ(dw->GetItemString(1, QStringLiteral("preparedby")), QStringLiteral("Admin"));
            EXPECT_EQ(dw->GetColumnName(), QStringLiteral("pname"));
            // The instalment button never shows for a new sale.
            EXPECT_FALSE(w.cb_staging->Visible());
            // Seven lists, each of its own class.
            const struct {
                const char *column;
                long rows;
            } lists[] = {{"pname", 2},   {"username", 2},    {"status", 4}, {"shippingmethod", 1},
                         {"handled", 1}, {"deliverycmp", 1}, {"remark", 1}};
            for (const auto &l : lists) {
                pb::DataWindowChild *child = nullptr;
                // A failed look-up must stop here, because the next line reads through the pointer
                // that GetChild fills.
                ASSERT_EQ(dw->GetChild(QString::fromLatin1(l.column), &child), 1);
                EXPECT_EQ(child->RowCount(), l.rows) << l.column;
            }
        });
        EXPECT_TRUE(seen);
        EXPECT_TRUE(answer.isNull());
    }
}

// The edition decides the title, the two labels and whether 经手人 or the carrier's label shows; an
// empty version behaves like "2". The instalment setting swaps fields: "1" shows paid and unpaid
// and hides the comments, "0" does the reverse. The instalment button needs both the setting "1"
// and a stored sale, so "1" with "new" still hides it.
TEST_F(SaleEditor, EditionAndInstalmentSettingChooseTitleAndLayout)
{
    storeSale(5, "A-1", 201, 1, 20, "76");
    struct Case {
        const char *version, *payway, *parm;
        const char *title, *orderLabel, *clientLabel;
        const char *handled, *carrierLabel, *paid, *comments;
        bool stagingShown;
    };
    const Case cases[] = {
        {"1", "0", "new", "销售记录", "送货单号：", "客户：", "1", "0", "0", "1", false},
        {"2", "0", "new", "卖出记录", "订单编号：", "买家会员名：", "0", "1", "0", "1", false},
        {"", "0", "new", "卖出记录", "订单编号：", "买家会员名：", "0", "1", "0", "1", false},
        {"2", "1", "new", "卖出记录", "订单编号：", "买家会员名：", "0", "1", "1", "0", false},
        {"1", "1", "5", "销售记录", "送货单号：", "客户：", "1", "0", "1", "0", true},
        {"2", "0", "5", "卖出记录", "订单编号：", "买家会员名：", "0", "1", "0", "1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.version) + "/" + c.payway + "/" + c.parm);
        gsversion = QString::fromLatin1(c.version);
        gspayway = QString::fromLatin1(c.payway);
        driveSale(QString::fromLatin1(c.parm), [&](w_sale &w) {
            pb::DataWindow *dw = w.dw_1;
            EXPECT_EQ(w.Title(), QString::fromUtf8(c.title));
            EXPECT_EQ(dw->Describe(QStringLiteral("orderno_t.Text")), QString::fromUtf8(c.orderLabel));
            EXPECT_EQ(dw->Describe(QStringLiteral("client_t.Text")), QString::fromUtf8(c.clientLabel));
            EXPECT_EQ(dw->Describe(QStringLiteral("handled.Visible")), QString::fromLatin1(c.handled));
            EXPECT_EQ(dw->Describe(QStringLiteral("handled_t.Visible")), QString::fromLatin1(c.handled));
            EXPECT_EQ(dw->Describe(QStringLiteral("deliverycmp_t.Visible")),
                      QString::fromLatin1(c.carrierLabel));
            // The carrier's box stays visible in the counter edition too, where only its label is
            // hidden, so both boxes are present there at once.
            EXPECT_EQ(dw->Describe(QStringLiteral("deliverycmp.Visible")), QStringLiteral("1"));
            for (const char *o : {"paid", "paid_t", "unpaid", "unpaid_t"})
                EXPECT_EQ(dw->Describe(QString::fromLatin1(o) + QStringLiteral(".Visible")),
                          QString::fromLatin1(c.paid))
                    << o;
            for (const char *o : {"comments", "comments_t"})
                EXPECT_EQ(dw->Describe(QString::fromLatin1(o) + QStringLiteral(".Visible")),
                          QString::fromLatin1(c.comments))
                    << o;
            EXPECT_EQ(w.cb_staging->Visible(), c.stagingShown);
        });
    }
}

TEST_F(SaleEditor, OrderNumberFollowsTheLargestNumberOfTheDay)
{
    // The largest number counts by value, not as text: as text "999" sorts after "1000", and the
    // case holding both would propose 1000 a second time instead of 1001. Three digits are a
    // minimum width, so 099 gives 100 and 999 gives 1000. Numbers of other days and suffixes with
    // a non-digit, such as x99, are passed over.
    const struct {
        const char *name;
        QStringList stored;
        // Null marks the long run: 25 nines plus one is a 1 followed by 25 zeros, which no 64-bit
        // integer holds, so the step to the next number must not pass through one.
        const char *proposed; // after the day's digits
    } cases[] = {
        {"none", {}, "001"},
        {"other days only", {QStringLiteral("20260502777"), QStringLiteral("20260504005")}, "001"},
        {"041", {QStringLiteral("20260503007"), QStringLiteral("20260503041")}, "042"},
        {"099", {QStringLiteral("20260503099")}, "100"},
        {"999", {QStringLiteral("20260503999")}, "1000"},
        {"1000 after 999", {QStringLiteral("20260503999"), QStringLiteral("202605031000")}, "1001"},
        {"non-digit suffix alone", {QStringLiteral("20260503abc")}, "001"},
        {"non-digit suffix beside numbers",
         {QStringLiteral("20260503041"), QStringLiteral("20260503x99")},
         "042"},
        {"long digit run", {QStringLiteral("20260503") + QString(25, u'9')}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs the table to itself, or a larger number left by the case before would
        // decide the proposal.
        exec(QStringLiteral("DELETE FROM Sale"));
        int id = 1;
        for (const QString &no : c.stored)
            storeSale(id++, no.toLatin1().constData(), 202, 1, 1, "76");
        pb::DbError error;
        const auto proposed = w_sale::nextOrderNo(kNow.date(), &error);
        ASSERT_TRUE(proposed.has_value()) << error.text.toStdString();
        const QString expected =
            c.proposed ? QString::fromLatin1(c.proposed) : QStringLiteral("1") + QString(25, u'0');
        EXPECT_EQ(*proposed, kDay + expected);
    }
    // The editor shows the proposal, and a new sale's next form the one after it.
    exec(QStringLiteral("DELETE FROM Sale"));
    // With 007 stored, the form opens on 008. Saving takes 008, and the fresh form that follows
    // must look again and find 009, not repeat the number it has just used.
    storeSale(1, "20260503007", 202, 0, 0, "76");
    driveSale(QStringLiteral("new"), [&](w_sale &w) {
        EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("orderno")), kDay + QStringLiteral("008"));
        w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("201")));
        w.cb_save->Click();
        EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("orderno")), kDay + QStringLiteral("009"));
    });
}

// An empty day also has no largest number and rightly gives 001. A failed query must stay distinct
// from that, or it would propose a number that may already be taken.
TEST_F(SaleEditor, AFailedOrderNumberLookUpIsAnErrorNotTheFirstNumber)
{
    tallyra::test::disconnectSqlca();
    pb::DbError error;
    // Failure is an empty optional together with a filled error; the caller needs the first to
    // know that there is no number and the second to say why.
    EXPECT_FALSE(w_sale::nextOrderNo(kNow.date(), &error).has_value());
    EXPECT_TRUE(error.failed());
    pb::ScopedMessageBoxAnswers boxes;
    driveSale(QStringLiteral("new"), [&](w_sale &w) {
        ASSERT_EQ(w.dw_1->RowCount(), 1);
        // The form still opens with its one row, but the order number stays blank and the message
        // box checked below tells the user.
        EXPECT_TRUE(w.dw_1->GetItemString(1, QStringLiteral("orderno")).isEmpty());
    });
    ASSERT_GE(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("无法生成订单编号")));
    // Connects again, since the connection was cut for this test; 0 means that it succeeded.
    EXPECT_EQ(tallyra::test::connectSqlca(), 0);
}

namespace
{

// Tab pressed until the caret stands where 经手人 is drawn; the columns it
// stopped on before, in order.
QStringList tabToWhereHandledShows(w_sale &w)
{
    pb::DataWindow *dw = w.dw_1;
    // The search goes by position and not by column name, because two boxes share this place and
    // the question is which of them the keyboard reaches.
    const QPoint spot = dw->itemRect(1, QStringLiteral("handled")).center();
    QStringList passed;
    // The limit ends the loop if the caret circles without ever reaching the spot.
    for (int i = 0; i < 30; ++i) {
        tallyra::test::press(w.widget(), Qt::Key_Tab);
        // Both conditions matter: the editor must hold the focus and must lie over the spot, since
        // it could stand there without receiving the keys.
        if (QApplication::focusWidget() == dw->editor() && dw->editor()->geometry().contains(spot))
            return passed;
        // A column is noted only when its box was not the one sought, so the last entry is the
        // stop just before 经手人.
        passed << dw->GetColumnName();
    }
    // A fatal failure cannot be raised in a function that returns a value, so this one is recorded
    // and the list is still returned.
    ADD_FAILURE() << "Tab never came to 经手人";
    return passed;
}

// A click where 经手人 is drawn, on whatever lies there.
void clickWhereHandledShows(w_sale &w)
{
    QWidget *vp = w.dw_1->view()->viewport();
    const QPoint at = w.dw_1->itemRect(1, QStringLiteral("handled")).center();
    // Finds the child widget lying at that point, as a real click would; childAt gives null where
    // only the bare viewport is, which then takes the click itself. The point is mapped into the
    // target's own coordinates before the click.
    QWidget *target = vp->childAt(at);
    if (!target)
        target = vp;
    tallyra::test::click(target, target->mapFrom(vp, at));
}

// 小王 typed over what the current box holds, the box left by Tab, the sale saved.
void typeHandlerAndSave(w_sale &w)
{
    // Selecting everything first makes the typed name replace the old content instead of joining
    // it.
    tallyra::test::press(w.widget(), Qt::Key_A, Qt::ControlModifier);
    tallyra::test::type(w.widget(), QStringLiteral("小王"));
    // Leaving the box hands the typed text over to the row before the save reads it.
    tallyra::test::press(w.widget(), Qt::Key_Tab);
    w.cb_save->Click();
}

} // namespace

// In the counter edition 经手人 is drawn over the carrier: the keyboard comes to
// 经手人 after 订单备注, and what is typed there, or after a click there, is
// stored as 经手人 while the carrier stays empty.
TEST_F(SaleEditor, CounterEditionStoresWhatIsTypedWhereTheHandlerShowsAsTheHandler)
{
    gsversion = QStringLiteral("1");
    enum class Way { Tab, ClickAtOpening, ClickAfterTotal };
    const std::pair<Way, const char *> ways[] = {{Way::Tab, "Tab alone"},
                                                 {Way::ClickAtOpening, "a click as the editor opened"},
                                                 {Way::ClickAfterTotal, "a click after Tab past 总金额"}};
    for (const char *payway : {"0", "1"}) {
        for (const auto &[way, how] : ways) {
            SCOPED_TRACE(std::string("instalments ") + payway + ", " + how);
            gspayway = QString::fromLatin1(payway);
            exec(QStringLiteral("DELETE FROM Sale"));
            pb::ScopedMessageBoxAnswers boxes;
            driveSale(QStringLiteral("new"), [&](w_sale &w) {
                pb::DataWindow *dw = w.dw_1;
                // Keys sent before the caret is in the box would be lost or land elsewhere, so
                // typing waits for the focus.
                ASSERT_TRUE(tallyra::test::waitFor(
                    [&] { return QApplication::focusWidget() == dw->editor(); }, "the caret in 商品名称"));
                ASSERT_EQ(dw->GetColumnName(), QStringLiteral("pname"));
                tallyra::test::type(w.widget(), QStringLiteral("乌龙"));
                if (way == Way::Tab) {
                    const QStringList passed = tabToWhereHandledShows(w);
                    // last() on an empty list is not allowed, so the list is checked first.
                    ASSERT_FALSE(passed.isEmpty());
                    EXPECT_EQ(passed.last(), QStringLiteral("remark")) << passed.join(u' ').toStdString();
                    EXPECT_FALSE(passed.contains(QStringLiteral("deliverycmp")));
                } else {
                    if (way == Way::ClickAfterTotal) {
                        // Presses Tab until the caret is in 总金额, at most 20 times; the ASSERT
                        // below catches a loop that ran out. One more Tab then moves on, so that
                        // the click comes after the caret has left the total.
                        for (int i = 0; i < 20 && dw->GetColumnName() != u"amount"; ++i)
                            tallyra::test::press(w.widget(), Qt::Key_Tab);
                        ASSERT_EQ(dw->GetColumnName(), QStringLiteral("amount"));
                        tallyra::test::press(w.widget(), Qt::Key_Tab);
                    }
                    clickWhereHandledShows(w);
                }
                ASSERT_EQ(QApplication::focusWidget(), dw->editor());
                EXPECT_EQ(dw->GetColumnName(), QStringLiteral("handled"));
                typeHandlerAndSave(w);
            });
            EXPECT_EQ(boxes.count(), 0);
            // The product and the handler are stored as ids, 201 for 乌龙 and 402 for 小王, and
            // nothing after the last bar means that the carrier is empty. The list of one entry
            // also proves that just one sale was saved.
            EXPECT_EQ(rows(QStringLiteral("SELECT PName, Handled, DeliveryCmp FROM Sale")),
                      QStringList{QStringLiteral("201|402|")});
        }
    }
}

// A sale stored with a carrier, changed in the counter edition, keeps the
// carrier as it was stored, whether it names an entry of the dictionary or not.
TEST_F(SaleEditor, CounterEditionKeepsTheCarrierOfAStoredSale)
{
    gsversion = QStringLiteral("1");
    for (const char *payway : {"0", "1"}) {
        for (const char *carrier : {"403", "EMS", "999"}) {
            SCOPED_TRACE(std::string("instalments ") + payway + ", carrier " + carrier);
            gspayway = QString::fromLatin1(payway);
            exec(QStringLiteral("DELETE FROM Sale"));
            storeSale(5, "A-1", 201, 1, 20, "76", 20);
            exec(QStringLiteral("UPDATE Sale SET DeliveryCmp = ? WHERE ID = 5"),
                 {pb::Value(QString::fromLatin1(carrier))});
            pb::ScopedMessageBoxAnswers boxes;
            driveSale(QStringLiteral("5"), [&](w_sale &w) {
                // The helper sends its keys to the editor window, so the window has to be active
                // before the first Tab.
                ASSERT_TRUE(tallyra::test::waitFor([&] { return QApplication::activeWindow() == w.widget(); },
                                                   "the editor to be active"));
                tabToWhereHandledShows(w);
                typeHandlerAndSave(w);
            });
            EXPECT_EQ(boxes.count(), 0);
            EXPECT_EQ(rows(QStringLiteral("SELECT Handled, DeliveryCmp FROM Sale")),
                      QStringList{QStringLiteral("402|") + QString::fromLatin1(carrier)});
            // The dictionary must still hold its single carrier: saving a sale whose carrier is
            // text such as EMS may not add an entry for it.
            EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE Class = 'deliverycmp'")),
                      QStringLiteral("1"));
        }
    }
}
