// The sale editor: its opening in both modes and editions, the order number
// of the day, the entry arithmetic and recall, the stock test and the save.
#include <QApplication>
#include <QDateTime>

#include <gtest/gtest.h>

#include "app/globals.h"
#include "controls/listbar/u_cst_buttonlistbar.h"
#include "ledger/w_sale.h"
#include "ledger/w_staging.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "tests/ledger/EditorFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/UserInput.h"
#include "tests/support/Wait.h"
#include "tests/support/WallClock.h"

using tallyra::test::EditorTest;
using tallyra::test::readsOnTheClock;

namespace
{

const QDateTime kNow(QDate(2026, 5, 3), QTime(14, 7, 9));
const QString kDay = QStringLiteral("20260503");

class SaleEditor : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        if (HasFatalFailure())
            return;
        clock = std::make_unique<tallyra::test::FixedClock>(kNow);
        exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                            "(201, 'pname', 1, '乌龙', '乌龙'), (202, 'pname', 2, '红茶', '红茶'), "
                            "(301, 'username', 1, '张三', ''), (302, 'username', 2, '李四', ''), "
                            "(401, 'shippingmethod', 1, '快递', ''), (402, 'handled', 1, '小王', ''), "
                            "(403, 'deliverycmp', 1, '顺丰', ''), (404, 'remark', 1, '加急', ''), "
                            "(405, 'status', 4, '交易成功', '')"));
        exec(QStringLiteral("INSERT INTO Client (ID, Username) VALUES (9, 301)"));
        // 10 of 乌龙 bought, none of 红茶.
        exec(QStringLiteral(
            "INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount) VALUES "
            "(1, '2026-04-01 00:00:00', 201, 6, 10, 60), (2, '2026-04-02 00:00:00', 201, 4, 10, 40)"));
        exec(QStringLiteral("INSERT INTO RecentItem (pID, col3, col4) VALUES (201, '9', '19.5')"));
    }
    void TearDown() override
    {
        clock.reset();
        EditorTest::TearDown();
    }

    QString driveSale(const QString &parm, const std::function<void(w_sale &)> &act)
    {
        return drive<w_sale>(parm, act);
    }
    // A sale stored straight in the ledger.
    void storeSale(int id, const char *orderNo, int product, double qty, double amount, const char *status,
                   double paid = 0)
    {
        exec(QStringLiteral(
                 "INSERT INTO Sale (ID, OrderNo, ClientID, PName, Qty, Price, Amount, Unpaid, Paid, "
                 "Status, PayTime, PreparedBy) VALUES (?, ?, 0, ?, ?, 1, ?, ?, ?, ?, "
                 "'2026-04-05 10:00:00', 'Bob')"),
             {pb::Value(id), pb::Value(QString::fromLatin1(orderNo)), pb::Value(product), pb::Value(qty),
              pb::Value(amount), pb::Value(amount - paid), pb::Value(paid),
              pb::Value(QString::fromLatin1(status))});
    }

    std::unique_ptr<tallyra::test::FixedClock> clock;
};

double num(pb::DataWindow *dw, const char *column)
{
    return dw->GetItemNumber(1, QString::fromLatin1(column));
}

bool isNull(pb::DataWindow *dw, const char *column)
{
    return dw->GetItem(1, QString::fromLatin1(column)).isNull();
}

} // namespace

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
                ASSERT_EQ(dw->GetChild(QString::fromLatin1(l.column), &child), 1);
                EXPECT_EQ(child->RowCount(), l.rows) << l.column;
            }
        });
        EXPECT_TRUE(seen);
        EXPECT_TRUE(answer.isNull());
    }
}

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
    const struct {
        const char *name;
        QStringList stored;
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
    storeSale(1, "20260503007", 202, 0, 0, "76");
    driveSale(QStringLiteral("new"), [&](w_sale &w) {
        EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("orderno")), kDay + QStringLiteral("008"));
        w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("201")));
        w.cb_save->Click();
        EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("orderno")), kDay + QStringLiteral("009"));
    });
}

TEST_F(SaleEditor, AFailedOrderNumberLookUpIsAnErrorNotTheFirstNumber)
{
    tallyra::test::disconnectSqlca();
    pb::DbError error;
    EXPECT_FALSE(w_sale::nextOrderNo(kNow.date(), &error).has_value());
    EXPECT_TRUE(error.failed());
    pb::ScopedMessageBoxAnswers boxes;
    driveSale(QStringLiteral("new"), [&](w_sale &w) {
        ASSERT_EQ(w.dw_1->RowCount(), 1);
        EXPECT_TRUE(w.dw_1->GetItemString(1, QStringLiteral("orderno")).isEmpty());
    });
    ASSERT_GE(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("无法生成订单编号")));
    EXPECT_EQ(tallyra::test::connectSqlca(), 0);
}

TEST_F(SaleEditor, QuantityAndPriceWorkOutTotalAndUnpaidRest)
{
    struct Case {
        const char *name;
        std::function<void(pb::DataWindow *)> before; // values already in the row
        const char *column, *text;
        int result; // AcceptText: 1 taken, -1 refused
        std::optional<double> qty, price, amount, unpaid, paid;
    };
    auto row = [](double qty, double price, double amount, double unpaid, double paid) {
        return [=](pb::DataWindow *dw) {
            dw->SetItem(1, QStringLiteral("qty"), pb::Value(qty));
            dw->SetItem(1, QStringLiteral("price"), pb::Value(price));
            dw->SetItem(1, QStringLiteral("amount"), pb::Value(amount));
            dw->SetItem(1, QStringLiteral("unpaid"), pb::Value(unpaid));
            dw->SetItem(1, QStringLiteral("paid"), pb::Value(paid));
        };
    };
    const Case cases[] = {
        {"quantity -1 refused", row(2, 5, 10, 10, 0), "qty", "-1", -1, 0, 5, 10, 10, 0},
        {"price -1 refused", row(2, 5, 10, 10, 0), "price", "-1", -1, 2, 0, 10, 10, 0},
        {"quantity emptied refused", row(2, 5, 10, 10, 0), "qty", "", -1, 0, 5, 10, 10, 0},
        {"quantity 0 with price 12", row(2, 12, 24, 24, 0), "qty", "0", 1, 0, 12, 0, 0, 0},
        {"quantity 3 with price 2.5", row(1, 2.5, 2.5, 2.5, 0), "qty", "3", 1, 3, 2.5, 7.5, 7.5, 0},
        {"price 4 while quantity empty",
         [](pb::DataWindow *dw) { dw->SetItem(1, QStringLiteral("qty"), pb::Value()); }, "price", "4", 1,
         std::nullopt, 4, std::nullopt, std::nullopt, 0},
        {"paid in full, then a larger total", row(1, 100, 100, 0, 100), "qty", "1.5", 1, 1.5, 100, 150, 50,
         100},
        {"partly paid, price raised", row(2, 10, 20, 15, 5), "price", "12", 1, 2, 12, 24, 19, 5},
        {"nothing paid (empty), thousands",
         [](pb::DataWindow *dw) { dw->SetItem(1, QStringLiteral("paid"), pb::Value()); }, "price", "1,000", 1,
         1, 1000, 1000, 1000, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("new"), [&](w_sale &w) {
            pb::DataWindow *dw = w.dw_1;
            c.before(dw);
            EXPECT_EQ(type(dw, QString::fromLatin1(c.column), QString::fromLatin1(c.text)), c.result);
            const std::pair<const char *, std::optional<double>> expected[] = {{"qty", c.qty},
                                                                               {"price", c.price},
                                                                               {"amount", c.amount},
                                                                               {"unpaid", c.unpaid},
                                                                               {"paid", c.paid}};
            for (const auto &[col, value] : expected) {
                if (value) {
                    EXPECT_EQ(num(dw, col), *value) << col;
                } else {
                    EXPECT_TRUE(isNull(dw, col)) << col;
                }
            }
            if (c.result == -1) {
                EXPECT_EQ(dw->GetColumnName(), QString::fromLatin1(c.column));
            }
        });
        EXPECT_EQ(boxes.count(), 0);
    }
}

// The paid and unpaid amounts follow the stored status through every change
// of the total: a sale paid in full (76) pays its whole total, an unpaid one
// (74) leaves it all to pay, one paid in instalments (75) or in any other
// state leaves total − paid to pay, and the save refuses more paid than the
// total, saying both. The sale is 3 × 12 = 36; 乌龙 picked again recalls 12.
TEST_F(SaleEditor, PaidAndUnpaidFollowTheStatusWhenTheTotalChanges)
{
    using How = ByHand;
    const struct {
        const char *status;
        double paidBefore;
        const char *column, *text; // pname: 乌龙 picked again
        double amount, unpaid, paid;
        const char *refused; // "" when it saves
    } cases[] = {
        {"76", 36, "qty", "4", 48, 0, 48, ""},
        {"76", 36, "price", "5", 15, 0, 15, ""},
        {"76", 36, "pname", "乌龙", 12, 0, 12, ""},
        {"74", 0, "qty", "4", 48, 48, 0, ""},
        {"74", 0, "price", "5", 15, 15, 0, ""},
        {"74", 0, "pname", "乌龙", 12, 12, 0, ""},
        {"75", 16, "qty", "4", 48, 32, 16, ""},
        {"75", 16, "price", "5", 15, -1, 16, "已付金额 16 大于总金额 15"},
        {"75", 16, "pname", "乌龙", 12, -4, 16, "已付金额 16 大于总金额 12"},
        {"405", 10, "qty", "4", 48, 38, 10, ""},
        {"405", 10, "price", "5", 15, 5, 10, ""},
        {"405", 10, "pname", "乌龙", 12, 2, 10, ""},
    };
    for (const char *payway : {"1", "0"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string("instalments ") + payway + ", status " + c.status + ", " + c.column +
                         " " + c.text);
            gspayway = QString::fromLatin1(payway);
            exec(QStringLiteral("DELETE FROM Sale"));
            // Each save remembers its price.
            exec(QStringLiteral("UPDATE RecentItem SET col4 = '12' WHERE pID = 201"));
            storeSale(5, "A-1", 201, 3, 36, c.status, c.paidBefore);
            exec(QStringLiteral("UPDATE Sale SET Price = 12 WHERE ID = 5"));
            const QStringList stored = rows(QStringLiteral("SELECT * FROM Sale"));
            pb::ScopedMessageBoxAnswers boxes;
            driveSale(QStringLiteral("5"), [&](w_sale &w) {
                pb::DataWindow *dw = w.dw_1;
                ASSERT_EQ(dw->RowCount(), 1);
                const QString column = QString::fromLatin1(c.column);
                ASSERT_NO_FATAL_FAILURE(enterByHand(w, dw, column, QString::fromUtf8(c.text),
                                                    column == u"pname" ? How::Picked : How::Typed));
                EXPECT_EQ(num(dw, "amount"), c.amount);
                EXPECT_EQ(num(dw, "unpaid"), c.unpaid);
                EXPECT_EQ(num(dw, "paid"), c.paid);
                w.cb_save->Click();
            });
            EXPECT_NO_FATAL_FAILURE(expectToldOnly(boxes, c.refused));
            if (*c.refused) {
                EXPECT_EQ(rows(QStringLiteral("SELECT * FROM Sale")), stored);
                continue;
            }
            EXPECT_EQ(one(QStringLiteral("SELECT Status, Amount, Unpaid, Paid FROM Sale")),
                      QStringLiteral("%1|%2|%3|%4")
                          .arg(QString::fromLatin1(c.status))
                          .arg(c.amount, 0, 'f', 1)
                          .arg(c.unpaid, 0, 'f', 1)
                          .arg(c.paid, 0, 'f', 1));
        }
    }
}

// A sale stored with amounts its status contradicts is saved with the
// amounts of its status, whatever the form shows.
TEST_F(SaleEditor, TheSaveStoresTheAmountsOfTheStatus)
{
    const struct {
        const char *status;
        double unpaid, paid; // stored before, on a total of 48
        const char *saved;   // Status|Amount|Unpaid|Paid
    } cases[] = {
        {"76", 12, 36, "76|48.0|0.0|48.0"},
        {"74", 40, 8, "74|48.0|48.0|0.0"},
        {"75", 0, 36, "75|48.0|12.0|36.0"},
        {"405", 0, 8, "405|48.0|40.0|8.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        exec(QStringLiteral("DELETE FROM Sale"));
        storeSale(5, "A-1", 201, 4, 48, c.status);
        exec(QStringLiteral("UPDATE Sale SET Unpaid = ?, Paid = ? WHERE ID = 5"),
             {pb::Value(c.unpaid), pb::Value(c.paid)});
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) { w.cb_save->Click(); });
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(one(QStringLiteral("SELECT Status, Amount, Unpaid, Paid FROM Sale")),
                  QString::fromLatin1(c.saved));
    }
}

TEST_F(SaleEditor, ChoosingAProductRecallsItsLastSalePrice)
{
    exec(QStringLiteral(
        "INSERT INTO RecentItem (pID, col1, col2, col3, col4) VALUES (202, '7', '3', '0', NULL)"));
    enum How { Picked, Typed };
    const struct {
        const char *product;
        How how;
        std::optional<double> qty, price, amount, unpaid;
    } cases[] = {
        {"乌龙", Picked, 1, 19.5, 19.5, 19.5 - 2},                     // remembered at 19.5; 2 already paid
        {"红茶", Picked, 1, std::nullopt, std::nullopt, std::nullopt}, // remembered without a price
        {"乌龙", Typed, 5, 3, 15, 13},  // a name typed instead of picked: nothing changes
        {"新茶", Typed, 5, 3, 15, 13},  // a typed new name: nothing changes
        {"201.5", Typed, 5, 3, 15, 13}, // a number that is no id is a name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.product) + (c.how == Picked ? " picked" : " typed"));
        driveSale(QStringLiteral("new"), [&](w_sale &w) {
            pb::DataWindow *dw = w.dw_1;
            dw->SetItem(1, QStringLiteral("qty"), pb::Value(5));
            dw->SetItem(1, QStringLiteral("price"), pb::Value(3));
            dw->SetItem(1, QStringLiteral("amount"), pb::Value(15));
            dw->SetItem(1, QStringLiteral("unpaid"), pb::Value(13));
            dw->SetItem(1, QStringLiteral("paid"), pb::Value(2));
            const QString product = QString::fromUtf8(c.product);
            ASSERT_EQ(c.how == Picked ? pick(dw, QStringLiteral("pname"), product)
                                      : type(dw, QStringLiteral("pname"), product),
                      1);
            const std::pair<const char *, std::optional<double>> expected[] = {
                {"qty", c.qty}, {"price", c.price}, {"amount", c.amount}, {"unpaid", c.unpaid}};
            for (const auto &[col, value] : expected) {
                if (value) {
                    EXPECT_EQ(num(dw, col), *value) << col;
                } else {
                    EXPECT_TRUE(isNull(dw, col)) << col;
                }
            }
            EXPECT_EQ(num(dw, "paid"), 2);
        });
    }
}

// The status step acts on the entry the box stores, whether its name is
// typed, pasted or picked: 未付款 (74) makes the whole total unpaid, 已付清
// (76) paid, 分期付款 (75) switches the instalment button on, any other
// status leaves the amounts and the button off. The save stores that status
// with the amounts it split, instalments on or off.
TEST_F(SaleEditor, StatusSplitsPaidAndUnpaidAndSwitchesTheInstalmentButton)
{
    using How = ByHand;
    const struct {
        const char *status;
        double unpaid, paid;
        bool enabled;
        const char *stored; // Status|Unpaid|Paid
    } states[] = {{"未付款", 100, 0, false, "74|100.0|0.0"},
                  {"已付清", 0, 100, false, "76|0.0|100.0"},
                  {"分期付款", 60, 40, true, "75|60.0|40.0"},
                  {"交易成功", 60, 40, false, "405|60.0|40.0"}};
    const char *hows[] = {"typed", "pasted", "picked"};
    for (const char *payway : {"1", "0"}) {
        for (const How how : {How::Typed, How::Pasted, How::Picked}) {
            for (const auto &c : states) {
                SCOPED_TRACE(std::string("instalments ") + payway + ", " + hows[int(how)] + " " + c.status);
                gspayway = QString::fromLatin1(payway);
                exec(QStringLiteral("DELETE FROM Sale"));
                // Paid in instalments, 40 of 100 so far.
                storeSale(5, "A-1", 201, 1, 100, "75", 40);
                pb::ScopedMessageBoxAnswers boxes;
                driveSale(QStringLiteral("5"), [&](w_sale &w) {
                    pb::DataWindow *dw = w.dw_1;
                    ASSERT_EQ(dw->RowCount(), 1);
                    EXPECT_TRUE(w.cb_staging->Enabled()); // stored as 75
                    ASSERT_NO_FATAL_FAILURE(
                        enterByHand(w, dw, QStringLiteral("status"), QString::fromUtf8(c.status), how));
                    EXPECT_EQ(num(dw, "unpaid"), c.unpaid);
                    EXPECT_EQ(num(dw, "paid"), c.paid);
                    EXPECT_EQ(w.cb_staging->Enabled(), c.enabled);
                    EXPECT_EQ(dw->displayText(QStringLiteral("status"), 1), QString::fromUtf8(c.status));
                    w.cb_save->Click();
                });
                EXPECT_EQ(boxes.count(), 0);
                EXPECT_EQ(rows(QStringLiteral("SELECT Status, Unpaid, Paid FROM Sale")),
                          QStringList{QString::fromLatin1(c.stored)});
            }
        }
    }
    // A row below 1 changes nothing.
    driveSale(QStringLiteral("5"),
              [&](w_sale &w) { EXPECT_EQ(w.dw_1_itemchanged(0, QStringLiteral("76")), 0); });
}

TEST_F(SaleEditor, StockTestRefusesMoreThanIsLeft)
{
    storeSale(1, "X-1", 201, 7, 70, "76"); // 10 bought, 7 sold
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (203, 'pname', 3, '普洱')"));
    exec(QStringLiteral(
        "INSERT INTO Purchase (ID, DealTime, PName, Qty) VALUES (3, '2026-04-03 00:00:00', 203, 5)"));
    storeSale(2, "X-2", 203, 7, 70, "76"); // 5 bought, 7 sold
    // 0.3 bought, 0.1 sold: 0.1 + 0.2 is a hair above 0.3 in binary, yet no more than is left.
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (204, 'pname', 4, '散茶')"));
    exec(QStringLiteral(
        "INSERT INTO Purchase (ID, DealTime, PName, Qty) VALUES (4, '2026-04-03 00:00:00', 204, 0.3)"));
    storeSale(3, "X-3", 204, 0.1, 1, "76");
    // 10 bought, 7.1 sold: 2.9 left, not the 2.9000000000000004 of binary arithmetic.
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (205, 'pname', 5, '绿茶')"));
    exec(QStringLiteral(
        "INSERT INTO Purchase (ID, DealTime, PName, Qty) VALUES (5, '2026-04-03 00:00:00', 205, 10)"));
    storeSale(4, "X-4", 205, 7.1, 71, "76");
    const struct {
        const char *product;
        const char *qty;
        const char *left; // "" when saved
    } cases[] = {
        {"201", "3", ""},   {"201", "4", "3"},  {"202", "1", "0"},   {"202", "0", ""},   {"203", "1", "-2"},
        {"201", "2.5", ""}, {"204", "0.2", ""}, {"205", "3", "2.9"}, {"205", "2.9", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.product) + " x " + c.qty);
        const QString before = one(QStringLiteral("SELECT Count(*) FROM Sale"));
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("new"), [&](w_sale &w) {
            w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QString::fromLatin1(c.product)));
            w.dw_1->SetItem(1, QStringLiteral("qty"), pb::Value(pb::Dec(QString::fromLatin1(c.qty))));
            w.cb_save->Click();
            if (*c.left) { // the form keeps what was entered
                EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("pname")), QString::fromLatin1(c.product));
            }
        });
        if (*c.left) {
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().text,
                      QStringLiteral("当前商品的剩余数量为:　%1 ,请检查 !").arg(QString::fromLatin1(c.left)));
            EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
            EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Sale")), before);
        } else {
            EXPECT_EQ(boxes.count(), 0);
            EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Sale")), QString::number(before.toInt() + 1));
            exec(QStringLiteral("DELETE FROM Sale WHERE ID > 4"));
        }
    }
    // A change of a stored sale is not tested against the stock.
    driveSale(QStringLiteral("1"), [&](w_sale &w) {
        ASSERT_EQ(type(w.dw_1, QStringLiteral("qty"), QStringLiteral("50")), 1);
        w.cb_save->Click();
    });
    EXPECT_EQ(one(QStringLiteral("SELECT Qty FROM Sale WHERE ID = 1")), QStringLiteral("50.0"));
}

TEST_F(SaleEditor, ANewProductRefusedByTheStockTestLeavesNoDictionaryEntry)
{
    pb::ScopedMessageBoxAnswers boxes;
    driveSale(QStringLiteral("new"), [&](w_sale &w) {
        ASSERT_EQ(type(w.dw_1, QStringLiteral("pname"), QStringLiteral("白毫银针")), 1);
        ASSERT_EQ(type(w.dw_1, QStringLiteral("remark"), QStringLiteral("新备注")), 1);
        w.cb_save->Click();
        EXPECT_TRUE(w.isOpen());
        pb::DataWindowChild *child = nullptr;
        ASSERT_EQ(w.dw_1->GetChild(QStringLiteral("pname"), &child), 1);
        EXPECT_EQ(child->RowCount(), 2);
        EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("pname")), QStringLiteral("白毫银针"));
    });
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("当前商品的剩余数量为:　0 ,请检查 !"));
    // Nothing pending either: a later commit on the connection keeps nothing.
    pb::sqlca().Commit();
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE DName IN ('白毫银针', '新备注')")),
              QStringLiteral("0"));
}

TEST_F(SaleEditor, EmptyOrUnknownProductIsRefused)
{
    const struct {
        const char *product;
        const char *message;
    } cases[] = {
        {"", "商品名称不能为空 !"},
        {"   ", "商品名称不能为空 !"},
        {"2024", "商品“2024”不在商品字典中。"}, // digits that are no product id
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.product);
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("new"), [&](w_sale &w) {
            w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QString::fromUtf8(c.product)));
            w.dw_1->SetItem(1, QStringLiteral("qty"), pb::Value(0));
            w.cb_save->Click();
            EXPECT_TRUE(w.isOpen());
        });
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(QString::fromUtf8(c.message)))
            << boxes.last().text.toStdString();
        EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Sale")), QStringLiteral("0"));
    }
}

TEST_F(SaleEditor, NewSaleIsStoredRememberedAndTheNextOneOffered)
{
    gspayway = QStringLiteral("1");
    int saves = 0;
    driveSale(QStringLiteral("new"), [&](w_sale &w) {
        pb::DataWindow *dw = w.dw_1;
        ASSERT_EQ(pick(dw, QStringLiteral("pname"), QStringLiteral("乌龙")), 1); // recalls 19.5
        ASSERT_EQ(type(dw, QStringLiteral("qty"), QStringLiteral("2")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("username"), QStringLiteral("张三")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("shippingmethod"), QStringLiteral("平邮")), 1); // a new name
        ASSERT_EQ(type(dw, QStringLiteral("deliverycmp"), QStringLiteral("顺丰")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("deliveryno"), QStringLiteral("SF'001")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("remark"), QStringLiteral("加急")), 1);
        dw->SetItem(1, QStringLiteral("paytime"), pb::Value());
        w.cb_save->Click();
        ++saves;
        EXPECT_TRUE(w.isOpen());
        // The next sale: next number, quantity 1, nothing else carried over.
        ASSERT_EQ(dw->RowCount(), 1);
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("orderno")), kDay + QStringLiteral("002"));
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("pname")), QString());
        EXPECT_EQ(num(dw, "qty"), 1);
        EXPECT_EQ(num(dw, "price"), 0);
        EXPECT_EQ(num(dw, "amount"), 0);
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("status")), QStringLiteral("未付款"));
        EXPECT_TRUE(readsOnTheClock(dw->GetItemDateTime(1, QStringLiteral("paytime")), QDate(1900, 1, 1)));
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("preparedby")), QStringLiteral("Admin"));
        EXPECT_EQ(dw->GetColumnName(), QStringLiteral("pname"));
        // A second sale without a buyer, of the last 8.
        dw->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("201")));
        ASSERT_EQ(type(dw, QStringLiteral("price"), QStringLiteral("18")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("qty"), QStringLiteral("8")), 1);
        w.cb_save->Click();
        ++saves;
    });
    EXPECT_EQ(saves, 2);
    const QString unpaidStatus = QStringLiteral("74");
    const QString post =
        one(QStringLiteral("SELECT ID FROM DictDetail WHERE Class = 'shippingmethod' AND DName = '平邮'"));
    EXPECT_EQ(
        rows(QStringLiteral("SELECT ID, PName, OrderNo, ClientID, Qty, Price, Amount, Unpaid, Paid, Status, "
                            "PayTime, PreparedBy, Handled, ShippingMethod, DeliveryCmp, DeliveryNo, "
                            "Comments, Remark FROM Sale ORDER BY ID")),
        (QStringList{QStringLiteral("1|201|20260503001|9|2.0|19.5|39.0|39.0|0.0|%1|1900-01-01 00:00:01|"
                                    "Admin||%2|403|SF'001||404")
                         .arg(unpaidStatus, post),
                     // The proposed day of a sale not paid yet, as the form held it.
                     QStringLiteral("2|201|20260503002|0|8.0|18.0|144.0|144.0|0.0|%1|1900-01-01 00:00:00|"
                                    "Admin||||||")
                         .arg(unpaidStatus)}));
    EXPECT_EQ(rows(QStringLiteral("SELECT col3, col4 FROM RecentItem WHERE pID = 201")),
              QStringList{QStringLiteral("0|18")});
}

TEST_F(SaleEditor, PaymentTimeAndStatusWithoutInstalments)
{
    gspayway = QStringLiteral("0");
    driveSale(QStringLiteral("new"), [&](w_sale &w) {
        w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("202")));
        w.dw_1->SetItem(1, QStringLiteral("qty"), pb::Value(0));
        w.dw_1->SetItem(1, QStringLiteral("paytime"), pb::Value());
        w.cb_save->Click();
        w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("202")));
        w.dw_1->SetItem(1, QStringLiteral("qty"), pb::Value(0));
        w.dw_1->SetItem(1, QStringLiteral("paytime"),
                        pb::Value(QDateTime(QDate(2026, 5, 2), QTime(9, 8, 7))));
        w.cb_save->Click();
    });
    // "交易成功" is the dictionary's entry 405; a first sale of 红茶 inserts its RecentItem row.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT Status, PayTime FROM Sale ORDER BY ID")),
        (QStringList{QStringLiteral("405|2026-05-03 00:00:00"), QStringLiteral("405|2026-05-02 09:08:07")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT col1, col2, col3, col4 FROM RecentItem WHERE pID = 202")),
              QStringList{QStringLiteral("<null>|<null>|0|0")});
}

TEST_F(SaleEditor, AFailingStatementTakesBackTheWholeSaveAndKeepsTheForm)
{
    const char *triggers[] = {
        "CREATE TRIGGER t BEFORE INSERT ON Sale BEGIN SELECT RAISE(ABORT, 'sale refused'); END",
        "CREATE TRIGGER t BEFORE UPDATE ON RecentItem BEGIN SELECT RAISE(ABORT, 'recent refused'); END",
        "CREATE TRIGGER t BEFORE INSERT ON DictDetail WHEN NEW.Class = 'remark' "
        "BEGIN SELECT RAISE(ABORT, 'remark refused'); END",
    };
    const char *reasons[] = {"sale refused", "recent refused", "remark refused"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(reasons[i]);
        onFile(triggers[i]);
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("new"), [&](w_sale &w) {
            w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("201")));
            ASSERT_EQ(type(w.dw_1, QStringLiteral("shippingmethod"), QStringLiteral("新方式")), 1);
            ASSERT_EQ(type(w.dw_1, QStringLiteral("remark"), QStringLiteral("新备注")), 1);
            w.cb_save->Click();
            EXPECT_TRUE(w.isOpen());
            EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("remark")), QStringLiteral("新备注"));
            pb::DataWindowChild *child = nullptr;
            ASSERT_EQ(w.dw_1->GetChild(QStringLiteral("shippingmethod"), &child), 1);
            EXPECT_EQ(child->RowCount(), 1);
        });
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !")));
        EXPECT_TRUE(boxes.last().text.contains(QString::fromLatin1(reasons[i])))
            << boxes.last().text.toStdString();
        EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Sale")), QStringLiteral("0"));
        EXPECT_EQ(rows(QStringLiteral("SELECT col3, col4 FROM RecentItem WHERE pID = 201")),
                  QStringList{QStringLiteral("9|19.5")});
        EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE DName IN ('新方式', '新备注', "
                                     "'交易成功') AND ID <> 405")),
                  QStringLiteral("0"));
        onFile("DROP TRIGGER t");
    }
}

TEST_F(SaleEditor, ACommitTheDatabaseRefusesIsAFailureAndKeepsTheForm)
{
    refuseCommitsOf(QStringLiteral("Sale"));
    if (HasFatalFailure())
        return;
    pb::ScopedMessageBoxAnswers boxes;
    driveSale(QStringLiteral("new"), [&](w_sale &w) {
        w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("201")));
        ASSERT_EQ(type(w.dw_1, QStringLiteral("remark"), QStringLiteral("新备注")), 1);
        w.cb_save->Click();
        EXPECT_TRUE(w.isOpen());
        EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("pname")), QStringLiteral("201"));
        EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("remark")), QStringLiteral("新备注"));
        pb::DataWindowChild *child = nullptr;
        ASSERT_EQ(w.dw_1->GetChild(QStringLiteral("remark"), &child), 1);
        EXPECT_EQ(child->RowCount(), 1);
    });
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !")))
        << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("FOREIGN KEY"))) << boxes.last().text.toStdString();
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Sale")), QStringLiteral("0"));
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE DName = '新备注'")),
              QStringLiteral("0"));
    EXPECT_EQ(rows(QStringLiteral("SELECT col3, col4 FROM RecentItem WHERE pID = 201")),
              QStringList{QStringLiteral("9|19.5")});
}

TEST_F(SaleEditor, ChangeIsStoredByTheSavingOperatorAndCloses)
{
    storeSale(5, "A-1", 201, 1, 20, "76", 20);
    gsopname = QStringLiteral("Carol");
    bool closed = false;
    const QString answer = driveSale(QStringLiteral("5"), [&](w_sale &w) {
        EXPECT_EQ(w.isupdate, QStringLiteral("update"));
        EXPECT_EQ(w.cb_save->Text(), QStringLiteral("保存(&S)"));
        ASSERT_EQ(w.dw_1->RowCount(), 1);
        EXPECT_EQ(w.dw_1->displayText(QStringLiteral("pname"), 1), QStringLiteral("乌龙"));
        ASSERT_EQ(type(w.dw_1, QStringLiteral("price"), QStringLiteral("25")), 1);
        ASSERT_EQ(type(w.dw_1, QStringLiteral("username"), QStringLiteral("李四")),
                  1); // no client of that name
        w.cb_save->Click();
        closed = !w.isOpen();
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(answer.isNull());
    EXPECT_EQ(
        rows(QStringLiteral("SELECT OrderNo, ClientID, Qty, Price, Amount, Unpaid, Paid, Status, PayTime, "
                            "PreparedBy FROM Sale")),
        // Paid in full: the paid amount follows the new total.
        QStringList{QStringLiteral("A-1|0|1.0|25.0|25.0|0.0|25.0|76|2026-04-05 10:00:00|Carol")});
    EXPECT_EQ(rows(QStringLiteral("SELECT col3, col4 FROM RecentItem WHERE pID = 201")),
              QStringList{QStringLiteral("0|25")});
}

TEST_F(SaleEditor, AStoredSaleKeepsItsClientWhileTheBuyerStillFits)
{
    // One buyer with two payment accounts: clients 9 and 12 carry member name
    // 301; the sale belongs to the second.
    exec(QStringLiteral("INSERT INTO Client (ID, Username, Alipay) VALUES (12, 301, 'b@example.com'), "
                        "(14, 302, '')"));
    const struct {
        const char *buyer; // typed into the buyer field; null: left as stored
        const char *client;
        const char *refused; // the save's message, "" when it saves
    } cases[] = {
        {nullptr, "12", ""}, // only the delivery number changes
        {"301", "12", ""},   // the same buyer picked again
        {"302", "14", ""},   // another buyer
        // No id: a name no client carries is refused, and the sale keeps its client.
        {"301.5", "12", "买家会员名“301.5”不在买家客户中，请先新增该客户，或从列表中选择。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.buyer ? c.buyer : "kept");
        exec(QStringLiteral("DELETE FROM Sale"));
        storeSale(5, "A-1", 201, 1, 20, "76", 20);
        exec(QStringLiteral("UPDATE Sale SET ClientID = 12 WHERE ID = 5"));
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("username")), QStringLiteral("301"));
            ASSERT_EQ(type(w.dw_1, QStringLiteral("deliveryno"), QStringLiteral("SF200")), 1);
            if (c.buyer)
                w.dw_1->SetItem(1, QStringLiteral("username"), pb::Value(QString::fromLatin1(c.buyer)));
            w.cb_save->Click();
            EXPECT_EQ(w.isOpen(), *c.refused != '\0');
        });
        ASSERT_NO_FATAL_FAILURE(expectToldOnly(boxes, c.refused));
        EXPECT_EQ(rows(QStringLiteral("SELECT ClientID, DeliveryNo FROM Sale")),
                  QStringList{QStringLiteral("%1|%2")
                                  .arg(QString::fromLatin1(c.client),
                                       *c.refused ? QStringLiteral("<null>") : QStringLiteral("SF200"))});
    }
}

TEST_F(SaleEditor, TooLongTextsAreRefusedBeforeAnythingIsStored)
{
    const struct {
        const char *column;
        int length;
        const char *message;
    } cases[] = {{"orderno", 31, "订单编号不能超过30个字符"},
                 {"deliveryno", 21, "物流单号不能超过20个字符"},
                 {"comments", 201, "买家留言不能超过200个字符"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("new"), [&](w_sale &w) {
            w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("201")));
            w.dw_1->SetItem(1, QString::fromLatin1(c.column), pb::Value(QString(c.length, u'8')));
            w.cb_save->Click();
        });
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(QString::fromUtf8(c.message)))
            << boxes.last().text.toStdString();
        EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Sale")), QStringLiteral("0"));
    }
}

TEST_F(SaleEditor, InstalmentButtonOpensTheWindowAndReadsTheSaleAgain)
{
    gspayway = QStringLiteral("1");
    storeSale(5, "A-1", 201, 1, 100, "75");
    int stagingOpened = 0;
    pb::ScopedModalHandler handler([&](pb::Window &win) {
        if (auto *s = qobject_cast<w_staging *>(&win)) {
            ++stagingOpened;
            EXPECT_EQ(s->ilsaleid, 5);
            s->cb_add_clicked();
            s->dw_list->SetItem(1, QStringLiteral("payamount"), pb::Value(30));
            s->cb_save->Click();
            return;
        }
        auto &w = static_cast<w_sale &>(win);
        ASSERT_TRUE(w.cb_staging->Visible());
        ASSERT_TRUE(w.cb_staging->Enabled());
        w.dw_1->SetItem(1, QStringLiteral("comments"), pb::Value(QStringLiteral("unsaved")));
        w.cb_staging->Click();
        // The stored sale again, with what the instalment window wrote.
        EXPECT_EQ(num(w.dw_1, "paid"), 30);
        EXPECT_EQ(num(w.dw_1, "unpaid"), 70);
        EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("comments")), QString());
        EXPECT_TRUE(w.cb_staging->Enabled());
    });
    w_sale::open(QStringLiteral("5"));
    EXPECT_EQ(stagingOpened, 1);
}

TEST_F(SaleEditor, SaleAddedFromTheListShowsInEveryList)
{
    w_main &w = open();
    ASSERT_EQ(w.ilfuncno, 1);
    int opened = 0;
    {
        pb::ScopedModalHandler handler([&](pb::Window &win) {
            ++opened;
            auto *e = qobject_cast<w_sale *>(&win);
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(type(e->dw_1, QStringLiteral("pname"), QStringLiteral("乌龙")), 1);
            ASSERT_EQ(type(e->dw_1, QStringLiteral("qty"), QStringLiteral("3")), 1);
            e->cb_save->Click();
            // Read again while the editor is still open.
            ASSERT_EQ(w.dw_sale->RowCount(), 1);
            EXPECT_EQ(w.dw_sale->displayText(QStringLiteral("pname"), 1), QStringLiteral("乌龙"));
            e->cb_quit->Click();
        });
        w.wf_button(QStringLiteral("新增"));
    }
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(w.dw_stock->RowCount(), 1);
    EXPECT_EQ(w.dw_stock->GetItemNumber(1, QStringLiteral("stock")), 7);
    ASSERT_EQ(w.dw_analyse->RowCount(), 1);
    EXPECT_EQ(w.dw_analyse->GetItemNumber(1, QStringLiteral("sqty")), 3);
    // "修改" opens the current sale.
    pb::ScopedModalHandler handler([&](pb::Window &win) {
        auto *e = qobject_cast<w_sale *>(&win);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->isupdate, QStringLiteral("update"));
        EXPECT_EQ(e->dw_1->GetItemString(1, QStringLiteral("orderno")), kDay + QStringLiteral("001"));
    });
    w.wf_button(QStringLiteral("修改"));
}

TEST_F(SaleEditor, AValueStillBeingTypedIsCheckedBeforeTheSave)
{
    pb::ScopedMessageBoxAnswers boxes;
    driveSale(QStringLiteral("new"), [&](w_sale &w) {
        w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("201")));
        ASSERT_EQ(w.dw_1->SetColumn(QStringLiteral("qty")), 1);
        w.dw_1->SetText(QStringLiteral("-4")); // not yet taken into the row
        w.cb_save->Click();
        EXPECT_TRUE(w.isOpen());
        EXPECT_EQ(w.dw_1->GetColumnName(), QStringLiteral("qty"));
        EXPECT_EQ(num(w.dw_1, "qty"), 0);
    });
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Sale")), QStringLiteral("0"));
}

TEST_F(SaleEditor, MoneyIsWorkedAndStoredAsExactDecimals)
{
    // 3 × 19.9 in binary is 59.699999999999996; the ledger keeps the double nearest 59.7.
    const struct {
        const char *first, *firstText, *second, *secondText;
        const char *amount;
    } cases[] = {
        {"qty", "3", "price", "19.9", "59.7"},
        {"price", "19.9", "qty", "3", "59.7"},
        {"qty", "3", "price", "7.1", "21.3"},
        {"qty", "0.1", "price", "3", "0.3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.firstText + ", " + c.second + " " + c.secondText);
        exec(QStringLiteral("DELETE FROM Sale"));
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("new"), [&](w_sale &w) {
            pb::DataWindow *dw = w.dw_1;
            ASSERT_EQ(type(dw, QStringLiteral("pname"), QStringLiteral("乌龙")), 1);
            ASSERT_EQ(type(dw, QString::fromLatin1(c.first), QString::fromLatin1(c.firstText)), 1);
            ASSERT_EQ(type(dw, QString::fromLatin1(c.second), QString::fromLatin1(c.secondText)), 1);
            EXPECT_EQ(dw->GetItem(1, QStringLiteral("amount")).toString(), QString::fromLatin1(c.amount));
            EXPECT_EQ(dw->GetItem(1, QStringLiteral("unpaid")).toString(), QString::fromLatin1(c.amount));
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(one(QStringLiteral(
                          "SELECT Amount = %1, Unpaid = %1, printf('%.17g', Amount) = printf('%.17g', %1) "
                          "FROM Sale")
                          .arg(QString::fromLatin1(c.amount))),
                  QStringLiteral("1|1|1"));
    }
}

TEST_F(SaleEditor, InstalmentsPayingTheWholeSaleLeaveExactlyNothingUnpaid)
{
    // The sale of 3 × 19.9 made in the editor, then paid in instalments.
    const struct {
        std::vector<const char *> payments;
        const char *paid, *unpaid;
    } cases[] = {
        {{"59.7"}, "59.7", "0"},
        {{"19.9", "39.8"}, "59.7", "0"},
        {{"19.9"}, "19.9", "39.8"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.payments.size());
        exec(QStringLiteral("DELETE FROM Sale"));
        exec(QStringLiteral("DELETE FROM staging"));
        driveSale(QStringLiteral("new"), [&](w_sale &w) {
            ASSERT_EQ(type(w.dw_1, QStringLiteral("pname"), QStringLiteral("乌龙")), 1);
            ASSERT_EQ(type(w.dw_1, QStringLiteral("qty"), QStringLiteral("3")), 1);
            ASSERT_EQ(type(w.dw_1, QStringLiteral("price"), QStringLiteral("19.9")), 1);
            w.cb_save->Click();
        });
        const QString id = one(QStringLiteral("SELECT ID FROM Sale"));
        pb::ScopedMessageBoxAnswers boxes;
        {
            pb::ScopedModalHandler handler([&](pb::Window &win) {
                auto &w = static_cast<w_staging &>(win);
                for (const char *p : c.payments) {
                    w.cb_add_clicked();
                    w.dw_list->SetItem(w.dw_list->RowCount(), QStringLiteral("payamount"),
                                       pb::Value(QString::fromLatin1(p)));
                }
                w.cb_save->Click();
            });
            w_staging::open(id.toDouble());
        }
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(one(QStringLiteral("SELECT Status, Paid = %1, Unpaid = %2, printf('%.17g', Unpaid) = "
                                     "printf('%.17g', %2) FROM Sale")
                          .arg(QString::fromLatin1(c.paid), QString::fromLatin1(c.unpaid))),
                  QStringLiteral("75|1|1|1"));
    }
}

namespace
{

// Tab pressed until the caret stands where 经手人 is drawn; the columns it
// stopped on before, in order.
QStringList tabToWhereHandledShows(w_sale &w)
{
    pb::DataWindow *dw = w.dw_1;
    const QPoint spot = dw->itemRect(1, QStringLiteral("handled")).center();
    QStringList passed;
    for (int i = 0; i < 30; ++i) {
        tallyra::test::press(w.widget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == dw->editor() && dw->editor()->geometry().contains(spot))
            return passed;
        passed << dw->GetColumnName();
    }
    ADD_FAILURE() << "Tab never came to 经手人";
    return passed;
}

// A click where 经手人 is drawn, on whatever lies there.
void clickWhereHandledShows(w_sale &w)
{
    QWidget *vp = w.dw_1->view()->viewport();
    const QPoint at = w.dw_1->itemRect(1, QStringLiteral("handled")).center();
    QWidget *target = vp->childAt(at);
    if (!target)
        target = vp;
    tallyra::test::click(target, target->mapFrom(vp, at));
}

// 小王 typed over what the current box holds, the box left by Tab, the sale saved.
void typeHandlerAndSave(w_sale &w)
{
    tallyra::test::press(w.widget(), Qt::Key_A, Qt::ControlModifier);
    tallyra::test::type(w.widget(), QStringLiteral("小王"));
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
                ASSERT_TRUE(tallyra::test::waitFor(
                    [&] { return QApplication::focusWidget() == dw->editor(); }, "the caret in 商品名称"));
                ASSERT_EQ(dw->GetColumnName(), QStringLiteral("pname"));
                tallyra::test::type(w.widget(), QStringLiteral("乌龙"));
                if (way == Way::Tab) {
                    const QStringList passed = tabToWhereHandledShows(w);
                    ASSERT_FALSE(passed.isEmpty());
                    EXPECT_EQ(passed.last(), QStringLiteral("remark")) << passed.join(u' ').toStdString();
                    EXPECT_FALSE(passed.contains(QStringLiteral("deliverycmp")));
                } else {
                    if (way == Way::ClickAfterTotal) {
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
                ASSERT_TRUE(tallyra::test::waitFor([&] { return QApplication::activeWindow() == w.widget(); },
                                                   "the editor to be active"));
                tabToWhereHandledShows(w);
                typeHandlerAndSave(w);
            });
            EXPECT_EQ(boxes.count(), 0);
            EXPECT_EQ(rows(QStringLiteral("SELECT Handled, DeliveryCmp FROM Sale")),
                      QStringList{QStringLiteral("402|") + QString::fromLatin1(carrier)});
            EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE Class = 'deliverycmp'")),
                      QStringLiteral("1"));
        }
    }
}

// Two products share the name 茶叶, and nothing on screen tells them apart. A
// name typed or pasted over 商品名称 changes nothing else in the row and stands
// for the first 茶叶, unless the box shows the second already, or the sale was
// read with the second and the name is typed back after another product: then
// the sale keeps the second. Picked from the list, a product recalls its last
// price.
TEST_F(SaleEditor, AProductNameTypedKeepsTheRestOfTheRowAndItsOwnEntry)
{
    addTwoProductsNamedAlike();
    // Enough of both in stock for a new sale.
    exec(QStringLiteral(
        "INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount) VALUES "
        "(3, '2026-04-01 00:00:00', 210, 10, 5, 50), (4, '2026-04-01 00:00:00', 211, 10, 5, 50)"));
    using How = ByHand;
    const struct {
        const char *edition;
        int before; // 0: a new sale; else the product of the sale stored at 3 × 12 = 36
        How how;
        int nth;                     // picked: the first 茶叶 (0) or the second (1)
        const char *saved;           // PName|Qty|Price|Amount
        const char *other = nullptr; // entered first (its first entry, when picked), then Shift+Tab
        How away = How::Pasted;
    } cases[] = {
        {"1", 0, How::Typed, 0, "210|1.0|0.0|0.0"},
        {"1", 0, How::Pasted, 0, "210|1.0|0.0|0.0"},
        {"1", 201, How::Typed, 0, "210|3.0|12.0|36.0"},
        {"1", 211, How::Typed, 0, "211|3.0|12.0|36.0"},
        {"1", 211, How::Pasted, 0, "211|3.0|12.0|36.0"},
        {"1", 210, How::Pasted, 0, "210|3.0|12.0|36.0"},
        {"1", 201, How::Picked, 1, "211|1.0|12.0|12.0"},
        {"1", 211, How::Picked, 0, "210|1.0|9.0|9.0"},
        {"2", 211, How::Pasted, 0, "211|3.0|12.0|36.0"},
        {"2", 201, How::Typed, 0, "210|3.0|12.0|36.0"},
        {"2", 0, How::Picked, 1, "211|1.0|12.0|12.0"},
        // A change undone: another product entered, Tab, Shift+Tab, 茶叶 again.
        {"2", 211, How::Pasted, 0, "211|3.0|12.0|36.0", "乌龙", How::Pasted},
        {"1", 211, How::Typed, 0, "211|3.0|12.0|36.0", "乌龙", How::Typed},
        {"2", 211, How::Pasted, 0, "211|3.0|12.0|36.0", "新茶", How::Pasted}, // a name no entry has
        {"2", 210, How::Pasted, 0, "210|3.0|12.0|36.0", "乌龙", How::Pasted},
        {"1", 211, How::Pasted, 0, "210|1.0|9.0|9.0", "茶叶", How::Picked}, // the first picked is kept
        {"2", 0, How::Pasted, 0, "210|1.0|0.0|0.0", "乌龙", How::Pasted},
    };
    const char *hows[] = {"typed", "pasted", "picked"};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition + ", over " + std::to_string(c.before) + ", " +
                     (c.other ? std::string(c.other) + " " + hows[int(c.away)] + " and back, " : "") +
                     hows[int(c.how)] + " " + std::to_string(c.nth));
        gsversion = QString::fromLatin1(c.edition);
        // Each save remembers its price: the last prices are set again.
        exec(QStringLiteral("DELETE FROM Sale"));
        exec(QStringLiteral("DELETE FROM RecentItem WHERE pID IN (210, 211)"));
        exec(QStringLiteral(
            "INSERT INTO RecentItem (pID, col3, col4) VALUES (210, '0', '9'), (211, '0', '12')"));
        if (c.before) {
            storeSale(5, "A-1", c.before, 3, 36, "76", 36);
            exec(QStringLiteral("UPDATE Sale SET Price = 12 WHERE ID = 5"));
        }
        saveTeaEntered<w_sale>(c.before ? QStringLiteral("5") : QStringLiteral("new"),
                               {c.how, c.nth, c.other, c.away},
                               QStringLiteral("SELECT PName, Qty, Price, Amount FROM Sale"), c.saved);
    }
}

// Spaces around a name typed or pasted into a drop-down, the full-width one
// of a Chinese input method included, are no part of it: the box and the save
// find the entry of the name without them, keep the row's own entry of a
// shared name, and a new name becomes an entry without them.
TEST_F(SaleEditor, SpacesAroundANameAreNoPartOfIt)
{
    gsversion = QStringLiteral("2");
    addTwoProductsNamedAlike();
    const SpacedName others[] = {
        {"remark", " 加急", ByHand::Typed, "404", "Remark"},
        {"shippingmethod", "快递\u3000", ByHand::Pasted, "401", "ShippingMethod"},
        {"username", " 张三 ", ByHand::Pasted, "9", "ClientID"}, // the buyer's client
    };
    std::vector<SpacedName> cases = spacedProducts();
    cases.insert(cases.end(), std::begin(others), std::end(others));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " \"" + c.text + "\"" +
                     (c.how == ByHand::Typed ? " typed" : " pasted"));
        exec(QStringLiteral("DELETE FROM Sale"));
        exec(QStringLiteral("DELETE FROM DictDetail WHERE DName LIKE '%新茶%'"));
        storeSale(5, "A-1", 211, 3, 36, "76", 36);
        const int entries = dictionarySize();
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, w.dw_1, QString::fromLatin1(c.column), QString::fromUtf8(c.text), c.how));
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0);
        expectResolvedTo(QStringLiteral("SELECT %1 FROM Sale").arg(QLatin1String(c.ledgerColumn)), c.stored,
                         QStringLiteral("新茶"), entries);
    }
}

// A product whose name is made of digits is the product that shows that
// name: product 205 is named "201" (乌龙's id) and 204 "2024". A name typed
// recalls nothing, so the sale keeps its quantity and price. Digits that name
// no product are the id of the product that carries them, which recalls its
// price as a pick does. Digits no product carries, and a number written
// another way, show as typed: the save refuses the first and makes the
// second a new product, the product the screen showed.
TEST_F(SaleEditor, ANameMadeOfDigitsIsTheProductThatShowsIt)
{
    addProductsNamedByDigits();
    exec(QStringLiteral("INSERT INTO RecentItem (pID, col3, col4) VALUES (205, '0', '7'), (204, '0', '8')"));
    using How = ByHand;
    // Saved: the name of the product stored, Qty|Price|Amount.
    const ProductEntered cases[] = {
        {"201", How::Typed, 3, 12, 36, "201", "201|3.0|12.0|36.0", ""},
        {"201", How::Pasted, 3, 12, 36, "201", "201|3.0|12.0|36.0", ""},
        {"2024", How::Typed, 3, 12, 36, "2024", "2024|3.0|12.0|36.0", ""},
        {" 2024", How::Pasted, 3, 12, 36, "2024", "2024|3.0|12.0|36.0", ""},
        {"0201", How::Pasted, 1, 19.5, 19.5, "乌龙", "乌龙|1.0|19.5|19.5", ""},
        {" 202 ", How::Pasted, 3, 12, 36, "红茶", "红茶|3.0|12.0|36.0", ""},
        {"999", How::Typed, 3, 12, 36, "999", "绿茶|3.0|12.0|36.0", "商品“999”不在商品字典中。"},
        {"201.0", How::Typed, 3, 12, 36, "201.0", "201.0|3.0|12.0|36.0", ""},
    };
    for (const char *edition : {"1", "2"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string("edition ") + edition + ", \"" + c.typed + "\"");
            gsversion = QString::fromLatin1(edition);
            exec(QStringLiteral("DELETE FROM Sale"));
            exec(QStringLiteral("DELETE FROM DictDetail WHERE DName = '201.0'"));
            // Each save remembers its price: only the fixture's stay.
            exec(QStringLiteral("DELETE FROM RecentItem WHERE pID NOT IN (201, 204, 205)"));
            storeSale(5, "A-1", 206, 3, 36, "76", 36);
            exec(QStringLiteral("UPDATE Sale SET Price = 12 WHERE ID = 5"));
            ASSERT_NO_FATAL_FAILURE(saveProductEntered<w_sale>(
                c, QStringLiteral("SELECT d.DName, Qty, Price, Amount FROM Sale JOIN DictDetail d ON d.ID = "
                                  "Sale.PName")));
        }
    }
}

// A buyer whose member name is made of digits is the member that shows that
// name: 13800138000 (client 4), and "302" (client 5) beside 李四, whose entry
// is 302 (client 6). Digits that name no member are a member's id; digits no
// member carries are refused, naming the box, and the sale keeps its buyer;
// so is a name no member shows, which the sale would otherwise lose.
TEST_F(SaleEditor, ABuyerNamedWithDigitsIsTheMemberThatShowsIt)
{
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                        "(310, 'username', 3, '13800138000', ''), (311, 'username', 4, '302', '')"));
    exec(QStringLiteral("INSERT INTO Client (ID, Username) VALUES (4, 310), (5, 311), (6, 302)"));
    using How = ByHand;
    const struct {
        const char *edition;
        const char *typed;
        How how;
        const char *shown;
        const char *client;  // the stored ClientID
        const char *refused; // the save's message, "" when it saves
    } cases[] = {
        {"2", "13800138000", How::Typed, "13800138000", "4", ""},
        {"1", "13800138000", How::Pasted, "13800138000", "4", ""},
        {"2", "302", How::Typed, "302", "5", ""},
        {"1", "302", How::Pasted, "302", "5", ""},
        {"2", "0302", How::Pasted, "李四", "6", ""},
        {"2", "李四", How::Typed, "李四", "6", ""},
        {"2", "999", How::Typed, "999", "9", "买家会员名“999”不在买家会员名字典中。"},
        {"1", "999", How::Typed, "999", "9", "客户“999”不在客户字典中。"},
        {"2", "王五", How::Typed, "王五", "9", "买家会员名“王五”不在买家客户中，请先新增该客户，或从列表中选择。"},
        {"1", "王五", How::Pasted, "王五", "9", "客户“王五”不在客户资料中，请先新增该客户，或从列表中选择。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition + ", \"" + c.typed + "\"");
        gsversion = QString::fromLatin1(c.edition);
        exec(QStringLiteral("DELETE FROM Sale"));
        storeSale(5, "A-1", 201, 1, 20, "76", 20);
        exec(QStringLiteral("UPDATE Sale SET ClientID = 9 WHERE ID = 5"));
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            ASSERT_EQ(w.dw_1->displayText(QStringLiteral("username"), 1), QStringLiteral("张三"));
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, w.dw_1, QStringLiteral("username"), QString::fromUtf8(c.typed), c.how));
            EXPECT_EQ(w.dw_1->displayText(QStringLiteral("username"), 1), QString::fromUtf8(c.shown));
            w.cb_save->Click();
        });
        ASSERT_NO_FATAL_FAILURE(expectToldOnly(boxes, c.refused));
        EXPECT_EQ(one(QStringLiteral("SELECT ClientID FROM Sale")), QString::fromLatin1(c.client));
    }
}

// What is typed into a coded box stands for the entry the box shows, and
// nothing typed is dropped without a word: a number written another way
// ("76.0") is no entry's id, so it neither shows nor acts as 已付清 and
// becomes a status of its own; digits no entry carries are refused, naming
// the box and the text, and the sale stays as it was stored.
TEST_F(SaleEditor, ATextThatIsNoEntryShowsAndIsStoredAsItIs)
{
    const struct {
        const char *edition;
        const char *column;
        const char *typed;
        const char *refused; // "" when it saves
        const char *stored;  // the column's stored value: "new" for an entry named as typed
        const char *ledgerColumn;
    } cases[] = {
        {"2", "status", "76.0", "", "new", "Status"},
        {"1", "status", "76.0", "", "new", "Status"},
        {"2", "status", "999", "订单状态“999”不在订单状态字典中。", "74", "Status"},
        {"2", "shippingmethod", "999", "运送方式“999”不在运送方式字典中。", "401", "ShippingMethod"},
        {"2", "deliverycmp", "999", "物流公司“999”不在物流公司字典中。", "403", "DeliveryCmp"},
        {"2", "remark", "999", "订单备注“999”不在订单备注字典中。", "404", "Remark"},
        {"1", "handled", "999", "经手人“999”不在经手人字典中。", "402", "Handled"},
        {"1", "remark", "1e2", "", "new", "Remark"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition + ", " + c.column + " \"" + c.typed + "\"");
        gsversion = QString::fromLatin1(c.edition);
        exec(QStringLiteral("DELETE FROM Sale"));
        exec(QStringLiteral("DELETE FROM DictDetail WHERE DName = ?"),
             {pb::Value(QString::fromUtf8(c.typed))});
        // Not paid yet: 36 unpaid.
        storeSale(5, "A-1", 201, 3, 36, "74");
        exec(QStringLiteral("UPDATE Sale SET ShippingMethod = '401', DeliveryCmp = '403', Remark = '404', "
                            "Handled = '402' WHERE ID = 5"));
        const int entries = dictionarySize();
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            pb::DataWindow *dw = w.dw_1;
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, dw, QString::fromLatin1(c.column), QString::fromUtf8(c.typed), ByHand::Typed));
            EXPECT_EQ(dw->displayText(QString::fromLatin1(c.column), 1), QString::fromUtf8(c.typed));
            EXPECT_EQ(num(dw, "unpaid"), 36);
            EXPECT_EQ(num(dw, "paid"), 0);
            w.cb_save->Click();
        });
        ASSERT_NO_FATAL_FAILURE(expectToldOnly(boxes, c.refused));
        const bool added = std::string_view(c.stored) == "new";
        const QString stored = one(QStringLiteral("SELECT %1 FROM Sale").arg(QLatin1String(c.ledgerColumn)));
        if (added)
            EXPECT_EQ(one(QStringLiteral("SELECT DName FROM DictDetail WHERE ID = ") + stored),
                      QString::fromUtf8(c.typed));
        else
            EXPECT_EQ(stored, QString::fromLatin1(c.stored));
        EXPECT_EQ(dictionarySize(), entries + (added ? 1 : 0));
        EXPECT_EQ(rows(QStringLiteral("SELECT Unpaid, Paid FROM Sale")),
                  QStringList{QStringLiteral("36.0|0.0")});
    }
}

// An entry whose name is exactly what was typed wins over a look-alike that
// shows it with spaces around it: 212 is "普洱 ", stored before names were
// trimmed, 213 "普洱". A name only a look-alike shows keeps the sale's own
// entry. A new name typed with spaces around it becomes an entry without them
// in every coded box.
TEST_F(SaleEditor, AnExactNameWinsOverALookAlike)
{
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                        "(212, 'pname', 8, '普洱 ', '普洱'), (213, 'pname', 9, '普洱', '普洱')"));
    const struct {
        const char *edition;
        const char *column;
        int before; // the product of the stored sale
        const char *typed;
        ByHand how;
        const char *stored; // an id, or the name of the entry the save adds
        const char *ledgerColumn;
    } cases[] = {
        {"2", "pname", 212, "普洱", ByHand::Typed, "213", "PName"},
        {"1", "pname", 212, "普洱", ByHand::Pasted, "213", "PName"},
        {"2", "pname", 213, "普洱 ", ByHand::Pasted, "212", "PName"},
        {"2", "pname", 212, "普洱  ", ByHand::Pasted, "212", "PName"},
        {"2", "pname", 213, "\u3000普洱", ByHand::Pasted, "213", "PName"},
        {"2", "status", 201, " 已发货 ", ByHand::Pasted, "已发货", "Status"},
        {"2", "deliverycmp", 201, "\u3000中通 ", ByHand::Pasted, "中通", "DeliveryCmp"},
        {"2", "shippingmethod", 201, " EMS", ByHand::Typed, "EMS", "ShippingMethod"},
        {"2", "remark", 201, "送礼\u3000", ByHand::Pasted, "送礼", "Remark"},
        {"1", "handled", 201, " 老李 ", ByHand::Pasted, "老李", "Handled"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition + ", " + c.column + " \"" + c.typed + "\" over " +
                     std::to_string(c.before));
        gsversion = QString::fromLatin1(c.edition);
        exec(QStringLiteral("DELETE FROM Sale"));
        storeSale(5, "A-1", c.before, 1, 20, "76", 20);
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, w.dw_1, QString::fromLatin1(c.column), QString::fromUtf8(c.typed), c.how));
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0);
        expectStoredEntry(QStringLiteral("SELECT %1 FROM Sale").arg(QLatin1String(c.ledgerColumn)), c.column,
                          c.stored);
        EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE DName LIKE '%普洱%'")),
                  QStringLiteral("2"));
    }
}

// A product name shared by two products, typed back after another one, is
// the product of that name the sale last held: the second 茶叶 picked (its
// price recalled), 乌龙 entered, Shift+Tab, 茶叶 typed or pasted again.
TEST_F(SaleEditor, ANameTypedBackIsTheProductTheSaleLastHeld)
{
    addTwoProductsNamedAlike();
    exec(QStringLiteral(
        "INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount) VALUES "
        "(3, '2026-04-01 00:00:00', 210, 10, 5, 50), (4, '2026-04-01 00:00:00', 211, 10, 5, 50)"));
    exec(QStringLiteral("INSERT INTO RecentItem (pID, col3, col4) VALUES (210, '0', '9'), (211, '0', '12')"));
    const struct {
        const char *edition;
        int before; // 0: a new sale; else the product of the stored sale
        int nth;    // the 茶叶 picked first
        ByHand away, back;
        const char *saved; // PName|Price
    } cases[] = {
        {"2", 0, 1, ByHand::Typed, ByHand::Typed, "211|12.0"},
        {"1", 0, 1, ByHand::Pasted, ByHand::Pasted, "211|12.0"},
        {"2", 0, 0, ByHand::Typed, ByHand::Typed, "210|9.0"},
        {"2", 210, 1, ByHand::Typed, ByHand::Pasted, "211|12.0"},
        {"1", 211, 0, ByHand::Pasted, ByHand::Typed, "210|9.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition + ", over " + std::to_string(c.before) +
                     ", picked " + std::to_string(c.nth));
        gsversion = QString::fromLatin1(c.edition);
        exec(QStringLiteral("DELETE FROM Sale"));
        if (c.before)
            storeSale(5, "A-1", c.before, 1, 20, "76", 20);
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(c.before ? QStringLiteral("5") : QStringLiteral("new"), [&](w_sale &w) {
            ASSERT_NO_FATAL_FAILURE(pickAndTypeBack(w, w.dw_1, c.nth, c.away, c.back));
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(rows(QStringLiteral("SELECT PName, Price FROM Sale")),
                  QStringList{QString::fromLatin1(c.saved)});
    }
}

// A line break or tab inside a name is refused, naming the box, and nothing
// is stored; at the ends of a name it goes with the spaces.
TEST_F(SaleEditor, ANameWithAControlCharacterInsideIsRefused)
{
    addTwoProductsNamedAlike();
    const struct {
        const char *column;
        const char *pasted;
        const char *refused; // "" when it saves
        const char *stored;  // PName|Remark
    } cases[] = {
        {"pname", "茶\t叶", "商品不能含有换行符或制表符 !", "211|404"},
        {"pname", "茶叶\t", "", "211|404"},
        {"pname", "\t乌龙", "", "201|404"},
        {"remark", "加\t急", "订单备注不能含有换行符或制表符 !", "211|404"},
        {"remark", "送\u2028礼", "订单备注不能含有换行符或制表符 !", "211|404"},
        {"remark", "加急\t", "", "211|404"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " \"" + c.pasted + "\"");
        exec(QStringLiteral("DELETE FROM Sale"));
        storeSale(5, "A-1", 211, 1, 20, "76", 20);
        exec(QStringLiteral("UPDATE Sale SET Remark = '404' WHERE ID = 5"));
        const int entries = dictionarySize();
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            ASSERT_NO_FATAL_FAILURE(enterByHand(w, w.dw_1, QString::fromLatin1(c.column),
                                                QString::fromUtf8(c.pasted), ByHand::Pasted));
            w.cb_save->Click();
            EXPECT_EQ(w.isOpen(), c.refused[0] != 0);
        });
        ASSERT_NO_FATAL_FAILURE(expectToldOnly(boxes, c.refused));
        EXPECT_EQ(rows(QStringLiteral("SELECT PName, Remark FROM Sale")),
                  QStringList{QString::fromUtf8(c.stored)});
        EXPECT_EQ(dictionarySize(), entries);
    }
}
