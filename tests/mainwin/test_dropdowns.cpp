/*
 * Adds dictionary entries to the ledger, opens the main window and compares the row counts of the
 * lists' drop-downs with what the dictionary holds. Further entries added while the window is open
 * then show which actions refill a drop-down. Entries are committed before the step that is
 * expected to read them.
 */
#include <gtest/gtest.h>

#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/mainwin/MainFixture.h"

using tallyra::test::MainTest;

namespace
{

long childRows(pb::DataWindow *dw, const QString &column)
{
    pb::DataWindowChild *child = nullptr;
    // A missing child gives -1, which no count can equal, so it is not mistaken for an empty
    // drop-down.
    if (dw->GetChild(column, &child) != 1 || !child)
        return -1;
    return child->RowCount();
}

long classSize(const QString &ledger, const QString &cls)
{
    return tallyra::test::queryLedger(
               ledger, QStringLiteral("SELECT count(*) FROM DictDetail WHERE Class = '%1'").arg(cls))
        .value(0)
        .toLong();
}

} // namespace

TEST_F(MainTest, CodedColumnsGetTheirDictionaryClassAndRefreshPicksUpNewEntries)
{
    pb::sqlca().Execute(
        QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) "
                       "VALUES (900, 'pname', 1, '茶叶', ''), (901, 'pname', 2, '茶杯', '')"));
    pb::sqlca().Commit();
    pb::ScopedMessageBoxAnswers boxes;
    w_main &w = open();
    EXPECT_EQ(boxes.count(), 0);

    const long status = classSize(shop->ledgerPath(), QStringLiteral("status"));
    // With no status entries the next comparison could pass as 0 against 0.
    ASSERT_GT(status, 0);
    EXPECT_EQ(childRows(w.dw_sale, QStringLiteral("status")), status);
    EXPECT_EQ(childRows(w.dw_sale, QStringLiteral("pname")), 2);
    EXPECT_EQ(childRows(w.dw_stock, QStringLiteral("pname")), 2);

    pb::sqlca().Execute(QStringLiteral(
        "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (902, 'pname', 3, '茶壶', '')"));
    pb::sqlca().Commit();
    // Reading a list leaves its drop-downs as they were ...
    w.dw_stock->Retrieve();
    EXPECT_EQ(childRows(w.dw_stock, QStringLiteral("pname")), 2);
    // ... the refresh command fills the current list's again, and only those.
    w.uo_toolbar->ue_buttonclicked(QStringLiteral("刷新"));
    // No other list was selected after opening, so the refresh acts on the sales list: 3 there,
    // still 2 for stock.
    EXPECT_EQ(childRows(w.dw_sale, QStringLiteral("pname")), 3);
    EXPECT_EQ(childRows(w.dw_stock, QStringLiteral("pname")), 2);
    EXPECT_EQ(boxes.count(), 0);
}
