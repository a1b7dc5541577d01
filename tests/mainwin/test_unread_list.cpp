// A list of the main window whose read failed after a good one: neither
// shown nor exported nor deleted from as if the ledger held nothing.
#include <gtest/gtest.h>

#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "platform/runtime/MessageBox.h"
#include "tests/mainwin/MainFixture.h"
#include "tests/support/HeldDatabase.h"
#include "tests/support/UnreadList.h"

namespace tallyra::test
{

TEST_F(MainTest, ASalesListWhoseReadFailedIsNeitherShownNorExportedNorDeletedFromAsEmpty)
{
    pb::Transaction &t = pb::sqlca();
    ASSERT_EQ(t.Execute(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                                       "(201, 'pname', 1, '茶叶', '茶叶')")),
              0);
    ASSERT_EQ(
        t.Execute(QStringLiteral("INSERT INTO Sale (ID, OrderNo, PName, Qty, Price, Amount, PayTime) VALUES "
                                 "(1, 'a', 201, 1, 50, 50, '2026-01-05 10:00:00'), "
                                 "(2, 'b', 201, 2, 12.5, 25, '2026-01-06 10:00:00')")),
        0);
    t.Commit();
    const QStringList totals{QStringLiteral("3"), QStringLiteral("75.00")};
    w_main &w = open();
    expectListRead(*w.dw_sale, 2, totals);

    auto lock = std::make_unique<HeldDatabase>(shop->ledgerPath(), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(lock->held());
    {
        pb::ScopedMessageBoxAnswers boxes;
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("占用（锁定）")))
            << boxes.last().text.toStdString();
    }
    expectListNotRead(w, *w.dw_sale, totals);
    {
        // No row was read, so none is offered for deletion.
        pb::ScopedMessageBoxAnswers boxes;
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("删除"));
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    }

    lock.reset();
    pb::ScopedMessageBoxAnswers boxes;
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
    EXPECT_EQ(boxes.count(), 0);
    expectListRead(*w.dw_sale, 2, totals);
    EXPECT_EQ(queryLedger(shop->ledgerPath(), QStringLiteral("SELECT Count(*) FROM Sale")),
              QStringList{QStringLiteral("2")});
}

TEST_F(MainTest, RefreshOnTheChartReadsAPieWhoseReadFailedAgain)
{
    w_main &w = open();
    w.uo_listbar->of_selectbutton(5);
    ASSERT_EQ(w.ilfuncno, 5);
    auto lock = std::make_unique<HeldDatabase>(shop->ledgerPath(), "BEGIN EXCLUSIVE");
    ASSERT_TRUE(lock->held());
    {
        pb::ScopedMessageBoxAnswers boxes;
        // A click on the chart reads the pie for all months.
        w.dw_report_clicked();
        w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
        EXPECT_EQ(boxes.count(), 2);
    }
    ASSERT_TRUE(w.dw_pie->retrieveFailed());
    ASSERT_TRUE(w.dw_report->retrieveFailed());

    lock.reset();
    pb::ScopedMessageBoxAnswers boxes;
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_FALSE(w.dw_report->retrieveFailed());
    EXPECT_FALSE(w.dw_pie->retrieveFailed());
}

} // namespace tallyra::test
