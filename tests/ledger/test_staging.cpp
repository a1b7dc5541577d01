// The instalment window: its opening, adding and deleting payments, the
// checks of its save and what the save writes to the sale.
#include <QDateTime>

#include <gtest/gtest.h>

#include "ledger/w_staging.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "tests/ledger/EditorFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/WallClock.h"

using tallyra::test::EditorTest;
using tallyra::test::readsOnTheClock;

namespace
{

// The time of day is deliberately not midnight. A payment added at 14:07:09 is expected in the
// table as 2026-05-03 00:00:00, so a time that slipped through would show.
const QDateTime kNow(QDate(2026, 5, 3), QTime(14, 7, 9));

// Gives each test a held clock and two unpaid sales: sale 5 with an amount of 100 and sale 6 with
// an amount of 0. Tests reach the window through driveStaging and check the result in the tables
// afterwards, with sale5() for the totals.
class StagingWindow : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        // A fatal assertion in the base's SetUp only leaves that function. Without this check the
        // inserts below would still run on a ledger that was not set up.
        if (HasFatalFailure())
            return;
        clock = std::make_unique<tallyra::test::FixedClock>(kNow);
        exec(QStringLiteral(
            "INSERT INTO Sale (ID, OrderNo, PName, Qty, Price, Amount, Unpaid, Paid, Status) VALUES "
            "(5, 'A-1', 201, 1, 100, 100, 100, 0, '74'), (6, 'A-2', 201, 1, 0, 0, 0, 0, '74')"));
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the clock goes before the base's parts that were there before
        // it.
        clock.reset();
        EditorTest::TearDown();
    }
    // Opens the window with `parm` and runs `act` while it is open.
    void driveStaging(double parm, const std::function<void(w_staging &)> &act)
    {
        // The handler has to be alive when open() runs, since it is what calls `act`. The cast is
        // unchecked, so `act` must not open a modal window of another class. An ASSERT inside
        // `act` leaves only the lambda; the checks after driveStaging still run.
        pb::ScopedModalHandler handler([&](pb::Window &w) { act(static_cast<w_staging &>(w)); });
        w_staging::open(parm);
    }
    // Leaves sale 5 half paid: 30 + 20 = 50 of 100, with the sale's own columns set by hand to
    // agree. The payment of sale 6 is there to show up if a load, a total or a deletion reaches
    // beyond its own sale. Sale 5 must already exist, or the UPDATE changes nothing.
    void storePayments()
    {
        exec(QStringLiteral("INSERT INTO staging (saleid, paytime, payamount, remark) VALUES "
                            "(5, '2026-04-01 00:00:00', 30, 'first'), (5, '2026-04-15 00:00:00', 20, ''), "
                            "(6, '2026-04-15 00:00:00', 1, 'other sale')"));
        exec(QStringLiteral("UPDATE Sale SET Status = '75', Paid = 50, Unpaid = 50 WHERE ID = 5"));
    }
    QString sale5() { return one(QStringLiteral("SELECT Status, Paid, Unpaid FROM Sale WHERE ID = 5")); }
    // Adds a payment of `amount` (null when empty).
    static void add(w_staging &w, std::optional<double> amount)
    {
        w.cb_add_clicked();
        // The new row is taken to be the last one, so this holds only while the add button
        // appends. With an empty `amount` the column is left untouched, which is not the same
        // input as 0.
        const long row = w.dw_list->RowCount();
        if (amount)
            w.dw_list->SetItem(row, QStringLiteral("payamount"), pb::Value(*amount));
    }

    // Held by pointer so that it can be made after the base's SetUp and dropped before its
    // TearDown.
    std::unique_ptr<tallyra::test::FixedClock> clock;
};

} // namespace

TEST_F(StagingWindow, OpensOnTheSalesPaymentsOrLoadsNothing)
{
    // Sale 6 gets a payment here too, so its empty list in the last case comes from its amount of
    // 0 and not from a lack of payments.
    storePayments();
    const struct {
        double parm;
        const char *title;
        long rows;
    } cases[] = {
        {5, "分期付款 - 总金额: 100", 2},
        {5.9, "分期付款 - 总金额: 100", 2}, // the fraction is dropped
        {0, "分期付款", 0},
        {-5, "分期付款", 0},
        {77, "分期付款", 0}, // no such sale
        {6, "分期付款", 0},  // a sale without an amount
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.parm);
        driveStaging(c.parm, [&](w_staging &w) {
            EXPECT_EQ(w.Title(), QString::fromUtf8(c.title));
            EXPECT_EQ(w.dw_list->RowCount(), c.rows);
            // Row 1 exists only in the cases that load. The sum is 30 + 20 = 50; the payment of
            // sale 6 would make it 51.
            if (c.rows) {
                EXPECT_EQ(w.dw_list->GetItemString(1, QStringLiteral("remark")), QStringLiteral("first"));
                EXPECT_EQ(w.dw_list->GetItemNumber(1, QStringLiteral("payamount_sum")), 50);
            }
        });
    }
}

TEST_F(StagingWindow, TwoPaymentsAreStoredWithTheSalesPaidAndUnpaid)
{
    bool closed = false;
    driveStaging(5, [&](w_staging &w) {
        add(w, 30);
        EXPECT_TRUE(readsOnTheClock(w.dw_list->GetItemDateTime(1, QStringLiteral("paytime")), kNow.date()));
        EXPECT_EQ(w.dw_list->GetItemNumber(1, QStringLiteral("saleid")), 5);
        // After an add the current column is the amount, so the user can type it at once.
        EXPECT_EQ(w.dw_list->GetColumnName(), QStringLiteral("payamount"));
        // A new row's time stays editable until it is stored.
        EXPECT_EQ(w.dw_list->EvaluateText(QStringLiteral("if(isrownew(), 0, 1)"), 1), QStringLiteral("0"));
        add(w, 20.5);
        // The apostrophe would end a quoted SQL literal early, so this remark arrives whole only
        // if the save passes it on properly.
        w.dw_list->SetItem(2, QStringLiteral("remark"), pb::Value(QStringLiteral("O'Neil")));
        w.cb_save->Click();
        // Read while the window is still at hand; the reference is not used once driveStaging has
        // returned.
        closed = !w.isOpen();
    });
    EXPECT_TRUE(closed);
    // The remark that was never filled in is stored as null, not as an empty text. Ordering by id
    // gives the order in which the payments were added.
    EXPECT_EQ(rows(QStringLiteral("SELECT saleid, paytime, payamount, remark FROM staging ORDER BY id")),
              (QStringList{QStringLiteral("5|2026-05-03 00:00:00|30.0|<null>"),
                           QStringLiteral("5|2026-05-03 00:00:00|20.5|O'Neil")}));
    EXPECT_EQ(sale5(), QStringLiteral("75|50.5|49.5"));
    // Stored rows are read-only in their time, and a save without change
    // still writes the totals.
    exec(QStringLiteral("UPDATE Sale SET Amount = 80 WHERE ID = 5"));
    driveStaging(5, [&](w_staging &w) {
        ASSERT_EQ(w.dw_list->RowCount(), 2);
        EXPECT_EQ(w.dw_list->EvaluateText(QStringLiteral("if(isrownew(), 0, 1)"), 1), QStringLiteral("1"));
        w.cb_save->Click();
    });
    // Unpaid follows the amount now stored in the sale, 80 - 50.5 = 29.5, although no payment was
    // touched.
    EXPECT_EQ(sale5(), QStringLiteral("75|50.5|29.5"));
}

// The total is checked before the single rows, and the first bad row is the one named. The cases
// share one ledger: a refused save must leave the 50 paid as it was, and the case that does save
// has to stay last because it uses up the remainder.
TEST_F(StagingWindow, SaveChecksTheTotalThenEachNewRow)
{
    storePayments(); // 50 of 100 paid
    struct Case {
        const char *name;
        std::vector<std::optional<double>> added;
        const char *message; // "" when saved
    };
    // With 50 stored in rows 1 and 2, new payments start at row 3. Adding 51 makes 101 and is
    // refused; nothing and 60 make 110, so the limit is reported before the empty row 3. In the
    // third case the total is 60, row 3 holds 10, and the null in row 4 is named before the zero
    // in row 5. Adding 50 makes exactly 100, which is allowed.
    const Case cases[] = {
        {"total above the amount", {51}, "累计付款金额超限!"},
        {"over the limit before the empty row", {std::nullopt, 60}, "累计付款金额超限!"},
        {"first row without amount", {10, std::nullopt, 0}, "请录入第 4 行付款金额!"},
        {"zero amount", {0}, "请录入第 3 行付款金额!"},
        {"negative amount", {-5}, "请录入第 3 行付款金额!"},
        {"total equal to the amount", {50}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case so that the count starts at zero.
        pb::ScopedMessageBoxAnswers boxes;
        bool open = false;
        driveStaging(5, [&](w_staging &w) {
            for (const auto &a : c.added)
                add(w, a);
            w.cb_save->Click();
            open = w.isOpen();
        });
        if (*c.message) {
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.message));
            EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
            EXPECT_TRUE(open);
            // A refused save has stored none of the added rows, not even the valid ones before the
            // bad row.
            EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM staging WHERE saleid = 5")),
                      QStringLiteral("2"));
            EXPECT_EQ(sale5(), QStringLiteral("75|50.0|50.0"));
        } else {
            EXPECT_EQ(boxes.count(), 0);
            EXPECT_FALSE(open);
            EXPECT_EQ(sale5(), QStringLiteral("75|100.0|0.0"));
        }
    }
}

// An empty list can still be saved when stored payments were deleted from it. Paid goes back to 0
// and Unpaid to the full 100, while the status stays 75.
TEST_F(StagingWindow, DeletingEveryPaymentAndSavingResetsTheSale)
{
    storePayments();
    pb::ScopedMessageBoxAnswers boxes({2, 1, 1}); // Cancel first, then OK twice
    driveStaging(5, [&](w_staging &w) {
        w.dw_list->SetRow(2);
        w.cb_del_clicked();
        EXPECT_EQ(w.dw_list->RowCount(), 2); // cancelled
        // No row is set again after the cancelled question: the current row has to survive it. The
        // list goes from 2 rows to 2, then 1, then 0.
        w.cb_del_clicked();
        w.dw_list->SetRow(1);
        w.cb_del_clicked();
        ASSERT_EQ(w.dw_list->RowCount(), 0);
        w.cb_save->Click();
        EXPECT_FALSE(w.isOpen());
    });
    ASSERT_EQ(boxes.count(), 3);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("确定删除第 2 行分期付款记录吗 ?"));
    EXPECT_EQ(boxes.shown()[0].icon, pb::Icon::Question);
    EXPECT_EQ(boxes.shown()[0].buttons, pb::Buttons::OKCancel);
    // Button 2 of OK and Cancel is Cancel, so confirming the box without choosing deletes nothing.
    EXPECT_EQ(boxes.shown()[0].defaultButton, 2);
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM staging WHERE saleid = 5")), QStringLiteral("0"));
    // The one payment left is that of sale 6.
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM staging")), QStringLiteral("1"));
    EXPECT_EQ(sale5(), QStringLiteral("75|0.0|100.0"));
}

// A save with no rows and no stored payment deleted neither writes nor closes the window. That is
// the difference from an emptied list of stored payments, which is saved.
TEST_F(StagingWindow, NothingToSaveOrDeleteDoesNothing)
{
    pb::ScopedMessageBoxAnswers boxes;
    driveStaging(5, [&](w_staging &w) {
        ASSERT_EQ(w.dw_list->RowCount(), 0);
        w.cb_del_clicked(); // no current row: no question
        w.cb_save->Click(); // no rows, nothing deleted
        EXPECT_TRUE(w.isOpen());
        // A new row deleted again sends nothing either.
        add(w, 10);
        // This deletion does ask, and it is the one box counted below. The row must really go: if
        // it stayed, its 10 would be saved and the window would close.
        w.dw_list->SetRow(1);
        w.cb_del_clicked();
        w.cb_save->Click();
        EXPECT_TRUE(w.isOpen());
        w.cb_quit->Click();
        EXPECT_FALSE(w.isOpen());
    });
    EXPECT_EQ(boxes.count(), 1);
    // Status 74 shows that no totals were written, since a save sets 75.
    EXPECT_EQ(sale5(), QStringLiteral("74|0.0|100.0"));
}

// Adding and deleting change only the window's rows until the save. Two payments would also remain
// after a save here, so the totals settle it: saved, they would be 20 + 10 = 30 paid and 70
// unpaid.
TEST_F(StagingWindow, CancelForgetsEveryChange)
{
    storePayments();
    pb::ScopedMessageBoxAnswers boxes;
    driveStaging(5, [&](w_staging &w) {
        add(w, 10);
        w.dw_list->SetRow(1);
        w.cb_del_clicked();
        w.cb_quit->Click();
    });
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM staging WHERE saleid = 5")), QStringLiteral("2"));
    EXPECT_EQ(sale5(), QStringLiteral("75|50.0|50.0"));
}

// Makes the save fail once on a payment and once on the sale, so that either statement failing
// must undo the other's work. The window must also keep its pending deletion and new row, because
// the second click sends them again.
TEST_F(StagingWindow, AFailedSaveRollsBackAndCanBeTriedAgain)
{
    storePayments();
    const struct {
        const char *trigger;
        const char *reason;
    } cases[] = {
        {"CREATE TRIGGER t BEFORE INSERT ON staging BEGIN SELECT RAISE(ABORT, 'payment refused'); END",
         "payment refused"},
        {"CREATE TRIGGER t BEFORE UPDATE ON Sale BEGIN SELECT RAISE(ABORT, 'sale refused'); END",
         "sale refused"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        // Both cases name their trigger t, so it has to be dropped inside the lambda before the
        // next case creates its own.
        onFile(c.trigger);
        pb::ScopedMessageBoxAnswers boxes;
        driveStaging(5, [&](w_staging &w) {
            w.dw_list->SetRow(1);
            w.cb_del_clicked();
            add(w, 15);
            w.cb_save->Click();
            EXPECT_TRUE(w.isOpen());
            // The first box is the question about the deletion, the second the failed save.
            ASSERT_EQ(boxes.count(), 2);
            EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !")));
            EXPECT_TRUE(boxes.last().text.contains(QString::fromLatin1(c.reason)))
                << boxes.last().text.toStdString();
            // Nothing of it reached the ledger.
            EXPECT_EQ(rows(QStringLiteral("SELECT payamount FROM staging WHERE saleid = 5 ORDER BY id")),
                      (QStringList{QStringLiteral("30.0"), QStringLiteral("20.0")}));
            EXPECT_EQ(sale5(), QStringLiteral("75|50.0|50.0"));
            // Once the cause is gone the same changes go through.
            onFile("DROP TRIGGER t");
            w.cb_save->Click();
            EXPECT_FALSE(w.isOpen());
        });
        EXPECT_EQ(rows(QStringLiteral("SELECT payamount FROM staging WHERE saleid = 5 ORDER BY id")),
                  (QStringList{QStringLiteral("20.0"), QStringLiteral("15.0")}));
        // The 30 is gone and the 15 is new: 20 + 15 = 35 paid, 65 unpaid.
        EXPECT_EQ(sale5(), QStringLiteral("75|35.0|65.0"));
        // Back to the stored payments for the next case.
        exec(QStringLiteral("DELETE FROM staging"));
        storePayments();
    }
}

// The limit check has to allow for binary rounding. A bare comparison of the sum with the amount
// would refuse this save and leave the window open.
TEST_F(StagingWindow, PaymentsThatAddUpToTheAmountExactlyPass)
{
    // 0.1 + 0.2 adds up to a hair above 0.3 in binary; it is still the amount.
    exec(QStringLiteral("UPDATE Sale SET Amount = 0.3 WHERE ID = 5"));
    pb::ScopedMessageBoxAnswers boxes;
    bool closed = false;
    driveStaging(5, [&](w_staging &w) {
        add(w, 0.1);
        add(w, 0.2);
        w.cb_save->Click();
        closed = !w.isOpen();
    });
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM staging WHERE saleid = 5")), QStringLiteral("2"));
}

// A remark with half of a surrogate pair, pasted into its box, refuses the
// save naming the row and the column's heading and showing where the half
// stands; nothing is stored and the window stays open.
TEST_F(StagingWindow, AHalfCharacterPastedIntoARemarkIsRefusedNamingTheBox)
{
    pb::ScopedMessageBoxAnswers boxes;
    driveStaging(5, [&](w_staging &w) {
        add(w, 30);
        ASSERT_NO_FATAL_FAILURE(enterByHand(w, w.dw_list, QStringLiteral("remark"),
                                            QStringLiteral("首付") + QChar(char16_t(0xDC4D)),
                                            ByHand::Pasted));
        w.cb_save->Click();
        EXPECT_TRUE(w.isOpen());
    });
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("保存数据失败 !\n第1行：备注“首付<U+DC4D>”含有残缺的字符（引号中以 "
                             "<U+DC4D> 标出），请删去后再保存。"));
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM staging")), QStringLiteral("0"));
    EXPECT_EQ(sale5(), QStringLiteral("74|0.0|100.0"));
}

// Another copy stores payments of the same sale while the window is open: a
// payment it added counts in the sale's paid total (and in its limit), one it
// changed or deleted that this window changed or deleted refuses the save in
// the program's words, and nothing of the save is stored.
TEST_F(StagingWindow, AnotherCopysPaymentsAreNeverWrittenOver)
{
    // Changing the first payment to 25 gives 25 + 20 = 45. Another copy's 10 makes 55 and passes;
    // its 60 makes 105 and breaks the limit. A time moved by one millisecond already counts as a
    // change. The expected texts are only beginnings of the message.
    const struct {
        const char *other; // what the other copy stores, on payments 30 (id 1) and 20 (id 2)
        bool changeFirst;  // this window changes the first payment to 25; else deletes the second
        const char *told;  // "" when the save goes through
        const char *sale;  // Status|Paid|Unpaid afterwards
    } cases[] = {
        {"INSERT INTO staging (saleid, paytime, payamount) VALUES (5, '2026-04-20 00:00:00', 10)", true, "",
         "75|55.0|45.0"},
        {"INSERT INTO staging (saleid, paytime, payamount) VALUES (5, '2026-04-20 00:00:00', 60)", true,
         "保存数据失败 !\n累计付款金额超限!", "75|50.0|50.0"},
        {"UPDATE staging SET payamount = 35 WHERE id = 1", true,
         "保存数据失败 !\n第 1 行付款记录在本窗口打开之后已被另一个程序修改", "75|50.0|50.0"},
        {"UPDATE staging SET paytime = '2026-04-01 00:00:00.001' WHERE id = 1", true,
         "保存数据失败 !\n第 1 行付款记录在本窗口打开之后已被另一个程序修改", "75|50.0|50.0"},
        {"DELETE FROM staging WHERE id = 1", true,
         "保存数据失败 !\n要保存的记录已不存在。\n第 1 行付款记录已被另一个程序删除", "75|50.0|50.0"},
        {"DELETE FROM staging WHERE id = 2", false,
         "保存数据失败 !\n要保存的记录已不存在。\n您删除的一条付款记录已被另一个程序删除", "75|50.0|50.0"},
        {"DELETE FROM Sale WHERE ID = 5", true, "保存数据失败 !\n要保存的记录已不存在。", "<none>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.other);
        exec(QStringLiteral("DELETE FROM staging"));
        // SQLite keeps the last AUTOINCREMENT value here. Clearing it makes the ids start at 1
        // again, which the statements above rely on when they name payments 1 and 2.
        exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'staging'"));
        exec(QStringLiteral("DELETE FROM Sale WHERE ID = 5"));
        exec(QStringLiteral("INSERT INTO Sale (ID, OrderNo, PName, Qty, Price, Amount, Unpaid, Paid, Status) "
                            "VALUES (5, 'A-1', 201, 1, 100, 100, 100, 0, '74')"));
        storePayments();
        const QStringList before = rows(QStringLiteral("SELECT * FROM staging ORDER BY id"));
        QStringList left;
        // The one answer, OK, is for the deletion question in the case that deletes the second
        // payment.
        pb::ScopedMessageBoxAnswers boxes(QList<int>{1});
        driveStaging(5, [&](w_staging &w) {
            ASSERT_EQ(w.dw_list->RowCount(), 2);
            if (c.changeFirst) {
                w.dw_list->SetItem(1, QStringLiteral("payamount"), pb::Value(25));
            } else {
                w.dw_list->SetRow(2);
                w.cb_del->Click();
                ASSERT_EQ(w.dw_list->RowCount(), 1);
            }
            // Has to run after the window has loaded and changed its rows and before the save. Any
            // earlier, the window would load the other copy's values and there would be no
            // conflict.
            onFile(c.other);
            // Taken after the other copy's write: a refused save must keep that write and add
            // nothing of its own.
            left = rows(QStringLiteral("SELECT * FROM staging ORDER BY id"));
            w.cb_save->Click();
            EXPECT_EQ(w.isOpen(), *c.told != 0);
        });
        if (*c.told) {
            // The count is not fixed, because the deleting case shows its question before the
            // refusal.
            ASSERT_FALSE(boxes.count() == 0);
            EXPECT_TRUE(boxes.last().text.startsWith(QString::fromUtf8(c.told)))
                << boxes.last().text.toStdString();
            EXPECT_EQ(rows(QStringLiteral("SELECT * FROM staging ORDER BY id")), left);
        } else {
            EXPECT_NE(rows(QStringLiteral("SELECT * FROM staging ORDER BY id")), before);
        }
        EXPECT_EQ(sale5(), QLatin1String(c.sale));
    }
}
