// The sale editor's entry arithmetic: the total, the paid and unpaid split
// the status decides, the recall of a product's last price, exact decimals
// and the instalments.
#include <gtest/gtest.h>

#include "ledger/w_staging.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "tests/ledger/SaleFixture.h"

using tallyra::test::isNull;
using tallyra::test::num;
using tallyra::test::SaleEditor;

// Types one value over a prepared row and checks all five columns. The total is quantity × price
// and the unpaid rest is total − paid: 1.5 × 100 = 150 with 100 paid leaves 50. An empty paid
// amount counts as nothing paid but stays empty, while an empty quantity leaves the total and the
// rest empty too.
TEST_F(SaleEditor, QuantityAndPriceWorkOutTotalAndUnpaidRest)
{
    struct Case {
        const char *name;
        std::function<void(pb::DataWindow *)> before; // values already in the row
        const char *column, *text;
        // A refused entry sets its own column to 0 and works nothing out again: quantity -1 on 2 ×
        // 5 leaves the quantity at 0 beside the old total of 10.
        int result; // AcceptText: 1 taken, -1 refused
        // The expected row after the entry, in this order; a missing value stands for a column
        // that must be null, which is not the same as 0.
        std::optional<double> qty, price, amount, unpaid, paid;
    };
    // Builds a step that fills the row with figures. The inner lambda has to copy the numbers, as
    // it runs long after this call has returned and references to the parameters would dangle.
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
            // The figures go in before the typing, because the arithmetic works from what the row
            // holds at the moment the entry is accepted.
            c.before(dw);
            EXPECT_EQ(type(dw, QString::fromLatin1(c.column), QString::fromLatin1(c.text)), c.result);
            const std::pair<const char *, std::optional<double>> expected[] = {{"qty", c.qty},
                                                                               {"price", c.price},
                                                                               {"amount", c.amount},
                                                                               {"unpaid", c.unpaid},
                                                                               {"paid", c.paid}};
            for (const auto &[col, value] : expected) {
                if (value) {
                    // Exact comparison is sound here, as the expected figures are whole numbers or
                    // halves, which a double holds without rounding.
                    EXPECT_EQ(num(dw, col), *value) << col;
                } else {
                    EXPECT_TRUE(isNull(dw, col)) << col;
                }
            }
            // After a refusal the caret must stay in the box, so that the user can correct the
            // entry.
            if (c.result == -1) {
                EXPECT_EQ(dw->GetColumnName(), QString::fromLatin1(c.column));
            }
        });
        // Refused entries are turned down silently too, without a message box.
        EXPECT_EQ(boxes.count(), 0);
    }
}

// The paid and unpaid amounts follow the stored status through every change
// of the total: a sale paid in full (76) pays its whole total, an unpaid one
// (74) leaves it all to pay, whatever it was stored with, one paid in
// instalments (75) or in any other state leaves total − paid to pay, and the
// save refuses more paid than the total, saying both. The sale is 3 × 12 =
// 36; 乌龙 picked again recalls 12.
TEST_F(SaleEditor, PaidAndUnpaidFollowTheStatusWhenTheTotalChanges)
{
    using How = ByHand;
    // Typing a quantity keeps the price and the reverse: 4 × 12 = 48, 3 × 5 = 15. Picking 乌龙 again
    // sets the quantity back to 1 at the recalled 12, so the total drops to 12. With 16 paid in
    // instalments, a total of 15 shows -1 unpaid, and the save then refuses it.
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
        // Unpaid, though the sale was stored with something paid: nothing is paid.
        {"74", 10, "qty", "4", 48, 48, 0, ""},
        {"74", 10, "price", "5", 15, 15, 0, ""},
        {"74", 10, "pname", "乌龙", 12, 12, 0, ""},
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
            // The sale gets the same id 5 in each round, so the one from the round before has to
            // go first.
            exec(QStringLiteral("DELETE FROM Sale"));
            // Each save remembers its price.
            exec(QStringLiteral("UPDATE RecentItem SET col4 = '12' WHERE pID = 201"));
            storeSale(5, "A-1", 201, 3, 36, c.status, c.paidBefore);
            // The price is not among the values given to storeSale, so it is set here to agree
            // with 3 × 12 = 36.
            exec(QStringLiteral("UPDATE Sale SET Price = 12 WHERE ID = 5"));
            // Keeps the whole row, so that a refused save can be shown to have changed no column
            // at all.
            const QStringList stored = rows(QStringLiteral("SELECT * FROM Sale"));
            pb::ScopedMessageBoxAnswers boxes;
            driveSale(QStringLiteral("5"), [&](w_sale &w) {
                pb::DataWindow *dw = w.dw_1;
                ASSERT_EQ(dw->RowCount(), 1);
                const QString column = QString::fromLatin1(c.column);
                // The product must be picked, since a typed name recalls no price. The wrapper is
                // needed because a fatal failure inside the helper returns only from the helper,
                // and the checks below would go on with an entry that was never made.
                ASSERT_NO_FATAL_FAILURE(enterByHand(w, dw, column, QString::fromUtf8(c.text),
                                                    column == u"pname" ? How::Picked : How::Typed));
                EXPECT_EQ(num(dw, "amount"), c.amount);
                EXPECT_EQ(num(dw, "unpaid"), c.unpaid);
                EXPECT_EQ(num(dw, "paid"), c.paid);
                w.cb_save->Click();
            });
            EXPECT_NO_FATAL_FAILURE(expectToldOnly(boxes, c.refused));
            // Tests the first character: the text is empty when the sale saves. A refused sale
            // must equal the row kept above, and the comparison with the new amounts is skipped.
            if (*c.refused) {
                EXPECT_EQ(rows(QStringLiteral("SELECT * FROM Sale")), stored);
                continue;
            }
            // The expected text is written with one decimal to match how the stored amounts read
            // back, such as 76|48.0|0.0|48.0.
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
TEST_F(SaleEditor, TheSaveStoresTheAmountsOfTheStatusOnceTheyChange)
{
    // Each split disagrees with its status. For 76 and 74 the status alone decides, so 12 unpaid
    // and 36 paid become 0 and 48 under 76. For 75 and 405 the paid amount is kept and the rest
    // follows from it: 48 − 36 = 12 and 48 − 8 = 40.
    const struct {
        const char *status;
        double unpaid, paid; // stored before, on a total of 48
        const char *saved;   // Status|Amount|Unpaid|Paid once the price is typed
    } cases[] = {
        {"76", 12, 36, "76|48.0|0.0|48.0"},
        {"74", 40, 8, "74|48.0|48.0|0.0"},
        {"75", 0, 36, "75|48.0|12.0|36.0"},
        {"405", 0, 8, "405|48.0|40.0|8.0"},
    };
    for (const auto &c : cases) {
        // Each split is saved twice, once untouched and once after typing a price. Only the second
        // may put the amounts right, so opening and saving an old sale does not alter its figures.
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(std::string(c.status) + (typed ? " price typed" : " saved as read"));
            exec(QStringLiteral("DELETE FROM Sale"));
            storeSale(5, "A-1", 201, 4, 48, c.status);
            // Writes the contradicting split over the stored sale directly, past the editor, which
            // would have worked it out from the status.
            exec(QStringLiteral("UPDATE Sale SET Unpaid = ?, Paid = ? WHERE ID = 5"),
                 {pb::Value(c.unpaid), pb::Value(c.paid)});
            const QString before = one(QStringLiteral("SELECT Status, Amount, Unpaid, Paid FROM Sale"));
            pb::ScopedMessageBoxAnswers boxes;
            driveSale(QStringLiteral("5"), [&](w_sale &w) {
                // 4 × 12: the same total, worked out again.
                if (typed) {
                    ASSERT_EQ(type(w.dw_1, QStringLiteral("price"), QStringLiteral("12")), 1);
                }
                w.cb_save->Click();
            });
            EXPECT_EQ(boxes.count(), 0);
            // Amounts the user left as they were shown stay as stored.
            EXPECT_EQ(one(QStringLiteral("SELECT Status, Amount, Unpaid, Paid FROM Sale")),
                      typed ? QString::fromLatin1(c.saved) : before);
        }
    }
}

// Picking a product from the list starts the line afresh with quantity 1 and the remembered price,
// while the amount already paid stays. Typing a name, known or new, leaves quantity, price and
// amounts alone.
TEST_F(SaleEditor, ChoosingAProductRecallsItsLastSalePrice)
{
    // Gives product 202 a remembered entry whose price, col4, is null. Picking it must empty the
    // price, the total and the rest instead of keeping the old 3 or showing 0.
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
            // The starting row is 5 × 3 = 15 with 2 paid and 13 left, figures that differ from
            // each recalled one, so a column that was wrongly kept or wrongly changed shows up.
            dw->SetItem(1, QStringLiteral("qty"), pb::Value(5));
            dw->SetItem(1, QStringLiteral("price"), pb::Value(3));
            dw->SetItem(1, QStringLiteral("amount"), pb::Value(15));
            dw->SetItem(1, QStringLiteral("unpaid"), pb::Value(13));
            dw->SetItem(1, QStringLiteral("paid"), pb::Value(2));
            const QString product = QString::fromUtf8(c.product);
            // Both helpers must report 1, entry accepted: a typed name that changes nothing is
            // still a valid entry and not a refusal.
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
            // The paid amount belongs to the sale and not to the product, so 乌龙 at 19.5 leaves
            // 17.5 to pay.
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
    // The sale starts with 40 of 100 paid. 未付款 and 已付清 move the whole 100 to one side, while 分期付款
    // and 交易成功 keep the split of 60 and 40 and differ only in the button.
    const struct {
        const char *status;
        double unpaid, paid;
        bool enabled;
        const char *stored; // Status|Unpaid|Paid
    } states[] = {{"未付款", 100, 0, false, "74|100.0|0.0"},
                  {"已付清", 0, 100, false, "76|0.0|100.0"},
                  {"分期付款", 60, 40, true, "75|60.0|40.0"},
                  {"交易成功", 60, 40, false, "405|60.0|40.0"}};
    // Indexed by the value of the enumerator, so the order here must be that of ByHand.
    const char *hows[] = {"typed", "pasted", "picked"};
    for (const char *payway : {"1", "0"}) {
        for (const How how : {How::Typed, How::Pasted, How::Picked}) {
            for (const auto &c : states) {
                SCOPED_TRACE(std::string("instalments ") + payway + ", " + hows[int(how)] + " " + c.status);
                gspayway = QString::fromLatin1(payway);
                // The stored sale must start again from 40 paid, because the save of the round
                // before has changed its split.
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
                    // Enabled is checked apart from visible: it follows the status under both
                    // settings, even with instalments off.
                    EXPECT_EQ(w.cb_staging->Enabled(), c.enabled);
                    // The box has to show the name although the row holds the id, for instance 未付款
                    // for 74.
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
            // Compares the text of the value, where a binary result would betray itself: 0.1 × 3
            // in doubles reads 0.30000000000000004 and not 0.3.
            EXPECT_EQ(dw->GetItem(1, QStringLiteral("amount")).toString(), QString::fromLatin1(c.amount));
            EXPECT_EQ(dw->GetItem(1, QStringLiteral("unpaid")).toString(), QString::fromLatin1(c.amount));
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0);
        // Seventeen significant digits identify a double exactly, so equal texts mean the same
        // stored number, not merely a close one. arg() fills the %1 markers and leaves %.17g
        // alone, because no digit follows its percent sign directly.
        EXPECT_EQ(one(QStringLiteral(
                          "SELECT Amount = %1, Unpaid = %1, printf('%.17g', Amount) = printf('%.17g', %1) "
                          "FROM Sale")
                          .arg(QString::fromLatin1(c.amount))),
                  QStringLiteral("1|1|1"));
    }
}

// A rest worked out in binary could leave a tiny amount unpaid on a sale that is fully paid. The
// unpaid figure is therefore compared to 17 digits, after one payment, after two that add up to
// 59.7, and after a part payment that leaves 39.8.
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
        // The payments are kept in a table of their own, so clearing the sales alone would leave
        // those of the case before.
        exec(QStringLiteral("DELETE FROM staging"));
        driveSale(QStringLiteral("new"), [&](w_sale &w) {
            ASSERT_EQ(type(w.dw_1, QStringLiteral("pname"), QStringLiteral("乌龙")), 1);
            ASSERT_EQ(type(w.dw_1, QStringLiteral("qty"), QStringLiteral("3")), 1);
            ASSERT_EQ(type(w.dw_1, QStringLiteral("price"), QStringLiteral("19.9")), 1);
            w.cb_save->Click();
        });
        // The sale was saved through the editor, so its id has to be read back before the
        // instalment window can be opened on it.
        const QString id = one(QStringLiteral("SELECT ID FROM Sale"));
        pb::ScopedMessageBoxAnswers boxes;
        {
            // The handler must be in place before open() is called, since it acts in the user's
            // stead while the modal window is up. The cast needs no check because only the
            // instalment window opens within this block.
            pb::ScopedModalHandler handler([&](pb::Window &win) {
                auto &w = static_cast<w_staging &>(win);
                for (const char *p : c.payments) {
                    // Each click appends a row, so RowCount() on the next line names the one just
                    // added. The payment is handed over as text, which keeps 19.9 a decimal
                    // instead of passing it through a double.
                    w.cb_add_clicked();
                    w.dw_list->SetItem(w.dw_list->RowCount(), QStringLiteral("payamount"),
                                       pb::Value(QString::fromLatin1(p)));
                }
                w.cb_save->Click();
            });
            w_staging::open(id.toDouble());
        }
        EXPECT_EQ(boxes.count(), 0);
        // The status is 75 in all three cases, even when the payments cover the whole sale; the
        // three comparisons each read 1 when they hold.
        EXPECT_EQ(one(QStringLiteral("SELECT Status, Paid = %1, Unpaid = %2, printf('%.17g', Unpaid) = "
                                     "printf('%.17g', %2) FROM Sale")
                          .arg(QString::fromLatin1(c.paid), QString::fromLatin1(c.unpaid))),
                  QStringLiteral("75|1|1|1"));
    }
}

// Two modal windows are nested here: the sale editor opens first, and its button opens the
// instalment window from inside the handler's own call. The handler is thus entered a second time
// before the first call has finished.
TEST_F(SaleEditor, InstalmentButtonOpensTheWindowAndShowsWhatItStored)
{
    gspayway = QStringLiteral("1");
    storeSale(5, "A-1", 201, 1, 100, "75");
    // Counts the instalment windows, because the checks inside that branch would be skipped
    // unnoticed if the button opened nothing.
    int stagingOpened = 0;
    pb::ScopedModalHandler handler([&](pb::Window &win) {
        // Tells the two windows apart by type; the cast gives null for the sale editor, which
        // falls through to the code below.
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
        // An unsaved change made before the button is pressed. It shows whether the editor takes
        // over only the new amounts afterwards or reads the whole row again and loses what was
        // typed.
        w.dw_1->SetItem(1, QStringLiteral("comments"), pb::Value(QStringLiteral("unsaved")));
        // The click returns only after the instalment window has stored its payment of 30 and
        // closed, so the checks that follow see the refreshed form: 30 paid and 100 − 30 = 70
        // still to pay.
        w.cb_staging->Click();
        // What the instalment window wrote, beside what was typed.
        EXPECT_EQ(num(w.dw_1, "paid"), 30);
        EXPECT_EQ(num(w.dw_1, "unpaid"), 70);
        EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("comments")), QStringLiteral("unsaved"));
        EXPECT_TRUE(w.cb_staging->Enabled());
    });
    w_sale::open(QStringLiteral("5"));
    EXPECT_EQ(stagingOpened, 1);
}
