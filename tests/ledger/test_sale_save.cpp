// The sale editor's save: the stock test, what is stored and remembered, the
// next sale offered, refusals and failures.
#include <gtest/gtest.h>

#include "platform/datawindow/DataWindowChild.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "tests/ledger/SaleFixture.h"
#include "tests/support/WallClock.h"

using tallyra::test::kDay;
using tallyra::test::num;
using tallyra::test::readsOnTheClock;
using tallyra::test::SaleEditor;

// Stock left is what was bought of a product minus what was sold. Every case opens a new sale,
// sets product and quantity and clicks save. A refusal must show one message with the quantity
// left and add no row. A saved case adds exactly one row, which is deleted again so that the next
// case meets the same stock.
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
    // Product 201 has 10 - 7 = 3 left, so 3 is saved and 4 refused. Nothing of 202 was bought, so
    // 1 is refused with 0 left while 0 still passes. Product 203 is oversold, and its message
    // shows 5 - 7 = -2 rather than 0.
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
        // The four sales stored above stay in the table, so the cases compare with this count
        // instead of a fixed number.
        const QString before = one(QStringLiteral("SELECT Count(*) FROM Sale"));
        // Made anew for each case, so count() covers the messages of this case alone.
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("new"), [&](w_sale &w) {
            w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QString::fromLatin1(c.product)));
            w.dw_1->SetItem(1, QStringLiteral("qty"), pb::Value(pb::Dec(QString::fromLatin1(c.qty))));
            w.cb_save->Click();
            // Checked on a refusal only: after a successful save the same form already shows the
            // next, empty sale.
            if (*c.left) { // the form keeps what was entered
                EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("pname")), QString::fromLatin1(c.product));
            }
        });
        if (*c.left) {
            // Must be fatal, because last() below needs a recorded message to read.
            ASSERT_EQ(boxes.count(), 1);
            // The whole text is compared, so a remainder printed with binary noise, such as
            // 2.9000000000000004 for 2.9, fails here.
            EXPECT_EQ(boxes.last().text,
                      QStringLiteral("当前商品的剩余数量为:　%1 ,请检查 !").arg(QString::fromLatin1(c.left)));
            EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
            EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Sale")), before);
        } else {
            EXPECT_EQ(boxes.count(), 0);
            EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Sale")), QString::number(before.toInt() + 1));
            // Takes back the sale just stored and keeps 1 to 4. Without this the first case would
            // use up the last 3 of product 201, and the second would be told 0 left instead of 3.
            exec(QStringLiteral("DELETE FROM Sale WHERE ID > 4"));
        }
    }
    // A change of a stored sale is not tested against the stock.
    driveSale(QStringLiteral("1"), [&](w_sale &w) {
        // 50 is far more than the 10 bought, so this save can go through only if the stock test is
        // skipped for a stored sale.
        ASSERT_EQ(type(w.dw_1, QStringLiteral("qty"), QStringLiteral("50")), 1);
        w.cb_save->Click();
    });
    EXPECT_EQ(one(QStringLiteral("SELECT Qty FROM Sale WHERE ID = 1")), QStringLiteral("50.0"));
}

// The typed product and remark are both new names that a save would add to the dictionary. The
// stock test refuses the sale, so neither name may stay behind, in the table or in the drop-down.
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
        // The drop-down still lists the two products it had, while the field itself keeps the
        // typed name, so the user can correct the sale without typing it again.
        EXPECT_EQ(child->RowCount(), 2);
        EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("pname")), QStringLiteral("白毫银针"));
    });
    ASSERT_EQ(boxes.count(), 1);
    // A product that was never bought has 0 left, and the quantity the form proposes by itself is
    // already more than that.
    EXPECT_EQ(boxes.last().text, QStringLiteral("当前商品的剩余数量为:　0 ,请检查 !"));
    // Nothing pending either: a later commit on the connection keeps nothing.
    pb::sqlca().Commit();
    // Looks for both new names, as the remark could be left behind just as well as the product.
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE DName IN ('白毫银针', '新备注')")),
              QStringLiteral("0"));
}

// A product of blanks counts as empty, and digits are taken as a product key only if the
// dictionary has that product. Each refusal shows one message, leaves the editor open and stores
// nothing.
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
            // Quantity 0 passes the stock test even with nothing left, so the message expected
            // here is the product check's own.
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

// Saves two sales in one editor session, the first filled in by names, the second with a product
// key and no buyer. The rows are compared only after the editor is done, which shows that nothing
// of the first sale leaks into the second.
TEST_F(SaleEditor, NewSaleIsStoredRememberedAndTheNextOneOffered)
{
    // With instalments on, a new sale is stored as unpaid: Unpaid takes the whole amount, Paid is
    // 0 and the status is the unpaid one. The test with "0" below covers the other setting.
    gspayway = QStringLiteral("1");
    // An ASSERT that fails inside the lambda leaves only the lambda. The counter, checked
    // afterwards, proves that both saves were reached.
    int saves = 0;
    driveSale(QStringLiteral("new"), [&](w_sale &w) {
        pb::DataWindow *dw = w.dw_1;
        // The recalled price is not typed anywhere in this test; it gives the first row its amount
        // of 2 x 19.5 = 39.0.
        ASSERT_EQ(pick(dw, QStringLiteral("pname"), QStringLiteral("乌龙")), 1); // recalls 19.5
        ASSERT_EQ(type(dw, QStringLiteral("qty"), QStringLiteral("2")), 1);
        // A name that belongs to a client: the row stores that client's ID, 9, and not the text.
        ASSERT_EQ(type(dw, QStringLiteral("username"), QStringLiteral("张三")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("shippingmethod"), QStringLiteral("平邮")), 1); // a new name
        ASSERT_EQ(type(dw, QStringLiteral("deliverycmp"), QStringLiteral("顺丰")), 1);
        // The apostrophe has to arrive in the row unchanged; put unescaped into an SQL literal it
        // would end the text early and break the statement.
        ASSERT_EQ(type(dw, QStringLiteral("deliveryno"), QStringLiteral("SF'001")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("remark"), QStringLiteral("加急")), 1);
        // An emptied payment time on an unpaid sale is stored as 1900-01-01 00:00:01, one second
        // off the proposed value that the second sale keeps.
        dw->SetItem(1, QStringLiteral("paytime"), pb::Value());
        w.cb_save->Click();
        ++saves;
        EXPECT_TRUE(w.isOpen());
        // The next sale: next number, quantity 1, nothing else carried over.
        ASSERT_EQ(dw->RowCount(), 1);
        // An order number is the day followed by a three-digit counter. The sale just saved took
        // 001, so the form must offer 002.
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("orderno")), kDay + QStringLiteral("002"));
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("pname")), QString());
        EXPECT_EQ(num(dw, "qty"), 1);
        EXPECT_EQ(num(dw, "price"), 0);
        EXPECT_EQ(num(dw, "amount"), 0);
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("status")), QStringLiteral("未付款"));
        EXPECT_TRUE(readsOnTheClock(dw->GetItemDateTime(1, QStringLiteral("paytime")), QDate(1900, 1, 1)));
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("preparedby")), QStringLiteral("Admin"));
        // The cursor waits in the product field, ready for the next entry.
        EXPECT_EQ(dw->GetColumnName(), QStringLiteral("pname"));
        // A second sale without a buyer, of the last 8.
        dw->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("201")));
        ASSERT_EQ(type(dw, QStringLiteral("price"), QStringLiteral("18")), 1);
        // 10 bought minus the 2 just saved leaves 8, so this quantity sits exactly on the limit
        // and must pass. The amount becomes 8 x 18 = 144.
        ASSERT_EQ(type(dw, QStringLiteral("qty"), QStringLiteral("8")), 1);
        w.cb_save->Click();
        ++saves;
    });
    EXPECT_EQ(saves, 2);
    // The form shows the status as text, 未付款, while the row stores this dictionary key.
    const QString unpaidStatus = QStringLiteral("74");
    // The save itself created this entry, so its key isn't known beforehand and has to be looked
    // up for the expected row.
    const QString post =
        one(QStringLiteral("SELECT ID FROM DictDetail WHERE Class = 'shippingmethod' AND DName = '平邮'"));
    // A sale without a buyer gets ClientID 0, and fields left blank are stored as empty text, not
    // as NULL, which rows() would print as <null>. The known delivery company and remark come back
    // as their existing keys, 403 and 404.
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
    // The last save wins: the second sale's buyer 0 and price 18 replace the 9 and 19.5 remembered
    // before.
    EXPECT_EQ(rows(QStringLiteral("SELECT col3, col4 FROM RecentItem WHERE pID = 201")),
              QStringList{QStringLiteral("0|18")});
}

// With instalments off a sale is complete as soon as it is saved. An emptied payment time becomes
// the day of the sale at midnight, and an entered one is kept to the second.
TEST_F(SaleEditor, PaymentTimeAndStatusWithoutInstalments)
{
    gspayway = QStringLiteral("0");
    driveSale(QStringLiteral("new"), [&](w_sale &w) {
        w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("202")));
        // Nothing of product 202 is in stock, so only quantity 0 gets past the stock test.
        w.dw_1->SetItem(1, QStringLiteral("qty"), pb::Value(0));
        w.dw_1->SetItem(1, QStringLiteral("paytime"), pb::Value());
        w.cb_save->Click();
        // The first save has put a fresh sale into the same form, so all three fields have to be
        // set again.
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
    // The new row fills only the sale pair, col3 and col4, with no buyer and price 0. The purchase
    // pair, col1 and col2, stays NULL.
    EXPECT_EQ(rows(QStringLiteral("SELECT col1, col2, col3, col4 FROM RecentItem WHERE pID = 202")),
              QStringList{QStringLiteral("<null>|<null>|0|0")});
}

// One save writes to Sale, RecentItem and DictDetail. Each round makes a different one of these
// writes fail and expects the same result: no sale, the old remembered pair, no new names, and a
// form that still holds the input.
TEST_F(SaleEditor, AFailingStatementTakesBackTheWholeSaveAndKeepsTheForm)
{
    // RAISE(ABORT) undoes only the statement that fired the trigger. What the transaction did
    // earlier stays pending, so the save itself has to roll it back. The third trigger lets the
    // new shipping method in and stops only the remark.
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
            // Two new names, so that a dictionary entry added before the failing statement would
            // show up if it were left behind.
            ASSERT_EQ(type(w.dw_1, QStringLiteral("shippingmethod"), QStringLiteral("新方式")), 1);
            ASSERT_EQ(type(w.dw_1, QStringLiteral("remark"), QStringLiteral("新备注")), 1);
            w.cb_save->Click();
            EXPECT_TRUE(w.isOpen());
            EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("remark")), QStringLiteral("新备注"));
            pb::DataWindowChild *child = nullptr;
            ASSERT_EQ(w.dw_1->GetChild(QStringLiteral("shippingmethod"), &child), 1);
            // The drop-down keeps its single entry; the name refused with the save must not be
            // offered as if it existed.
            EXPECT_EQ(child->RowCount(), 1);
        });
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !")));
        // After the program's own opening words the message has to carry the database's reason,
        // which tells the three rounds apart.
        EXPECT_TRUE(boxes.last().text.contains(QString::fromLatin1(reasons[i])))
            << boxes.last().text.toStdString();
        EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Sale")), QStringLiteral("0"));
        // Client 9 and price 19.5 are the values from before the save, so an update that had
        // already run was undone.
        EXPECT_EQ(rows(QStringLiteral("SELECT col3, col4 FROM RecentItem WHERE pID = 201")),
                  QStringList{QStringLiteral("9|19.5")});
        // Entry 405 exists from the start and is left out of the count; a second 交易成功 added by the
        // failed save would be found.
        EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE DName IN ('新方式', '新备注', "
                                     "'交易成功') AND ID <> 405")),
                  QStringLiteral("0"));
        // Every round creates its trigger under the same name t, so the next CREATE TRIGGER would
        // fail if this one stayed.
        onFile("DROP TRIGGER t");
    }
}

// Here the commit is what fails, not a statement before it. SQLite checks a deferred foreign key
// only at COMMIT, so a save must not count as done, clear the form or refresh its lists until the
// commit has succeeded.
TEST_F(SaleEditor, ACommitTheDatabaseRefusesIsAFailureAndKeepsTheForm)
{
    refuseCommitsOf(QStringLiteral("Sale"));
    // A fatal failure inside the helper returns only from the helper, so the test has to stop by
    // itself.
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
        // The new remark must not appear in the list, although its insert may have succeeded
        // before the commit was refused.
        EXPECT_EQ(child->RowCount(), 1);
    });
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !")))
        << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("FOREIGN KEY"))) << boxes.last().text.toStdString();
    // A COMMIT refused for a deferred key leaves the transaction open with its changes pending, so
    // they are gone only once it has been rolled back.
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Sale")), QStringLiteral("0"));
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE DName = '新备注'")),
              QStringLiteral("0"));
    EXPECT_EQ(rows(QStringLiteral("SELECT col3, col4 FROM RecentItem WHERE pID = 201")),
              QStringList{QStringLiteral("9|19.5")});
}

// Saving a stored sale rewrites it in place, puts the current operator into PreparedBy and closes
// the editor, whereas saving a new sale keeps the editor open for the next one.
TEST_F(SaleEditor, ChangeIsStoredByTheSavingOperatorAndCloses)
{
    storeSale(5, "A-1", 201, 1, 20, "76", 20);
    gsopname = QStringLiteral("Carol");
    // Read inside the lambda, where the window is certain to exist, and checked after driveSale
    // has returned.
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
    // The sale was paid in full at 20. The new price makes the total 1 x 25 = 25, Paid rises to 25
    // and Unpaid stays 0. The buyer without a client is stored as ClientID 0.
    EXPECT_EQ(
        rows(QStringLiteral("SELECT OrderNo, ClientID, Qty, Price, Amount, Unpaid, Paid, Status, PayTime, "
                            "PreparedBy FROM Sale")),
        // Paid in full: the paid amount follows the new total.
        QStringList{QStringLiteral("A-1|0|1.0|25.0|25.0|0.0|25.0|76|2026-04-05 10:00:00|Carol")});
    // A change updates the remembered pair just as a new sale does, here to no buyer and price 25.
    EXPECT_EQ(rows(QStringLiteral("SELECT col3, col4 FROM RecentItem WHERE pID = 201")),
              QStringList{QStringLiteral("0|25")});
}

// Member name 301 leads to two clients, so looking the client up again from the name could move
// the sale from 12 to 9. The stored client has to stay as long as it still carries the chosen
// name.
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
        // Every case starts from the same stored sale, so a change saved by one case can't help
        // the next.
        exec(QStringLiteral("DELETE FROM Sale"));
        storeSale(5, "A-1", 201, 1, 20, "76", 20);
        exec(QStringLiteral("UPDATE Sale SET ClientID = 12 WHERE ID = 5"));
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("username")), QStringLiteral("301"));
            // An unrelated change that shows whether the save went through: SF200 is in the row
            // after a save, and NULL is still there after a refusal.
            ASSERT_EQ(type(w.dw_1, QStringLiteral("deliveryno"), QStringLiteral("SF200")), 1);
            if (c.buyer)
                w.dw_1->SetItem(1, QStringLiteral("username"), pb::Value(QString::fromLatin1(c.buyer)));
            w.cb_save->Click();
            // A save closes the editor and a refusal leaves it open, so the window must be open
            // exactly when a message is expected.
            EXPECT_EQ(w.isOpen(), *c.refused != '\0');
        });
        ASSERT_NO_FATAL_FAILURE(expectToldOnly(boxes, c.refused));
        EXPECT_EQ(rows(QStringLiteral("SELECT ClientID, DeliveryNo FROM Sale")),
                  QStringList{QStringLiteral("%1|%2").arg(QString::fromLatin1(c.client),
                                                          *c.refused ? QStringLiteral("<null>")
                                                                     : QStringLiteral("SF200"))});
    }
}

// Named as the window labels the box, in either edition.
TEST_F(SaleEditor, TooLongTextsAreRefusedBeforeAnythingIsStored)
{
    // Each length is one above its limit: 31 for 30, 21 for 20, 201 for 200. The same column has
    // another label in edition "1", and the message must use the label the user sees.
    const struct {
        const char *edition; // "": as the fixture leaves it, the form's own labels
        const char *column;
        int length;
        const char *message;
    } cases[] = {{"", "orderno", 31, "订单编号不能超过30个字符"},
                 {"", "deliveryno", 21, "物流单号不能超过20个字符"},
                 {"", "comments", 201, "买家留言不能超过200个字符"},
                 {"1", "orderno", 31, "送货单号不能超过30个字符"},
                 {"1", "deliveryno", 21, "送货日期不能超过20个字符"},
                 {"1", "comments", 201, "客户备注不能超过200个字符"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " in edition \"" + c.edition + "\"");
        // Set before the editor opens, so that the form is built with the labels of this edition.
        gsversion = QString::fromLatin1(c.edition);
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("new"), [&](w_sale &w) {
            // A valid product with stock left, so the length is the only thing to refuse.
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

// Adds a sale through the main window and follows it into the sale, stock and analysis lists, then
// opens it again for a change.
TEST_F(SaleEditor, SaleAddedFromTheListShowsInEveryList)
{
    w_main &w = open();
    ASSERT_EQ(w.ilfuncno, 1);
    // The checks in the handler run only if a window opens. The count proves that exactly one did.
    int opened = 0;
    {
        // The inner block ends this handler before the second one is installed for the change.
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
            // Saving a new sale leaves the editor open with the next one, so it has to be closed
            // here before wf_button can return.
            e->cb_quit->Click();
        });
        w.wf_button(QStringLiteral("新增"));
    }
    EXPECT_EQ(opened, 1);
    ASSERT_EQ(w.dw_stock->RowCount(), 1);
    // 10 bought minus the 3 just sold.
    EXPECT_EQ(w.dw_stock->GetItemNumber(1, QStringLiteral("stock")), 7);
    ASSERT_EQ(w.dw_analyse->RowCount(), 1);
    EXPECT_EQ(w.dw_analyse->GetItemNumber(1, QStringLiteral("sqty")), 3);
    // "修改" opens the current sale.
    pb::ScopedModalHandler handler([&](pb::Window &win) {
        auto *e = qobject_cast<w_sale *>(&win);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->isupdate, QStringLiteral("update"));
        // Number 001 is the saved sale; 002 would be the one the editor merely offered.
        EXPECT_EQ(e->dw_1->GetItemString(1, QStringLiteral("orderno")), kDay + QStringLiteral("001"));
    });
    w.wf_button(QStringLiteral("修改"));
}

// A click on save has to take in the text still in the edit box first. If it saved the row as it
// stands, the -4 would be passed over without a word.
TEST_F(SaleEditor, AValueStillBeingTypedIsCheckedBeforeTheSave)
{
    pb::ScopedMessageBoxAnswers boxes;
    driveSale(QStringLiteral("new"), [&](w_sale &w) {
        w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("201")));
        ASSERT_EQ(w.dw_1->SetColumn(QStringLiteral("qty")), 1);
        w.dw_1->SetText(QStringLiteral("-4")); // not yet taken into the row
        w.cb_save->Click();
        EXPECT_TRUE(w.isOpen());
        // The cursor stays on the refused field, and the row holds 0 rather than the typed -4.
        EXPECT_EQ(w.dw_1->GetColumnName(), QStringLiteral("qty"));
        EXPECT_EQ(num(w.dw_1, "qty"), 0);
    });
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Sale")), QStringLiteral("0"));
}

// A text longer than a box of the sale takes, pasted into it, is refused with
// the box and its limit named in the editors' words, the box as each edition
// shows it, and the text quoted short on one line; nothing is stored.
TEST_F(SaleEditor, ATextLongerThanItsBoxIsToldNamingTheBoxAndItsLimit)
{
    const QString tea(300, u'茶');
    // 7 characters with the line break plus 250 make 257, just over the limit of 255.
    const QString lines = QStringLiteral("第一行\n第二行") + QString(250, u'好');
    // The quoted text is cut at 20 columns, a Chinese character counting as two: 10 of 茶 or 20 of
    // a. In the text with two lines the break becomes a space, so 6 characters and the space take
    // 13 columns. Three more make 19, and a fourth would pass 20.
    const struct {
        const char *edition, *payway, *column;
        QString text;
        QString told;
    } cases[] = {
        {"2", "0", "pname", tea, QStringLiteral("商品不能超过255个字符：") + QString(10, u'茶') + u'…'},
        {"1", "1", "pname", tea, QStringLiteral("商品不能超过255个字符：") + QString(10, u'茶') + u'…'},
        {"2", "0", "username", QString(256, u'a'),
         QStringLiteral("买家会员名不能超过255个字符：") + QString(20, u'a') + u'…'},
        {"1", "0", "username", QString(256, u'a'),
         QStringLiteral("客户不能超过255个字符：") + QString(20, u'a') + u'…'},
        {"2", "1", "status", QString(256, u'付'),
         QStringLiteral("订单状态不能超过255个字符：") + QString(10, u'付') + u'…'},
        {"2", "0", "remark", lines,
         QStringLiteral("订单备注不能超过255个字符：第一行 第二行") + QString(3, u'好') + u'…'},
        {"1", "0", "handled", QString(256, u'王'),
         QStringLiteral("经手人不能超过255个字符：") + QString(10, u'王') + u'…'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition + ", instalments " + c.payway);
        // Edition and instalment setting are both set before the editor is opened, since the label
        // in the message depends on the form shown: username is 买家会员名 in edition "2" and 客户 in
        // "1".
        gsversion = QString::fromLatin1(c.edition);
        gspayway = QString::fromLatin1(c.payway);
        ASSERT_NO_FATAL_FAILURE(expectTooLongTold<w_sale>(c.column, c.text, c.told));
    }
}
