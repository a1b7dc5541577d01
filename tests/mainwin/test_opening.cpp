/*
 * Checks what the main window does on opening: it reads the settings into globals, fills its lists
 * and writes its status bar. The rows and settings a test relies on are stored before open() runs,
 * and a fixed clock or a message box catcher has to exist by then too. The settings test goes
 * without open() and calls wf_getconfig directly on a bare window.
 */
#include <QDate>

#include <gtest/gtest.h>

#include "controls/listbar/u_cst_buttonlistbar.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/mainwin/MainFixture.h"
#include "tests/support/FixedClock.h"

using tallyra::test::MainTest;

namespace
{

struct ConfigCase {
    const char *name;
    std::optional<QString> version, company, payway;
    QString wantVersion, wantCompany, wantPayway;
};

} // namespace

TEST_F(MainTest, GetConfigAppliesDefaultsAndRejectsOddValues)
{
    // Blanks count differently per setting. Company is trimmed, so "  店  " becomes "店". Version
    // falls back to "1" when missing or all blanks, but " 2" is not accepted as "2" and gives an
    // empty string, as "3" does. Payway defaults to "0" and turns both "2" and "1 " into empty
    // strings.
    const ConfigCase cases[] = {
        {"all missing", std::nullopt, std::nullopt, std::nullopt, "1", "", "0"},
        {"blank version", QStringLiteral("   "), QStringLiteral("  店  "), QStringLiteral("1"), "1", "店",
         "1"},
        {"online", QStringLiteral("2"), QStringLiteral("小铺"), QStringLiteral("0"), "2", "小铺", "0"},
        {"odd version", QStringLiteral("3"), QStringLiteral("   "), QStringLiteral("2"), "", "", ""},
        {"padded", QStringLiteral(" 2"), QStringLiteral("x"), QStringLiteral("1 "), "", "x", ""},
    };
    for (const ConfigCase &c : cases) {
        SCOPED_TRACE(c.name);
        setConfig(QStringLiteral("Version"), c.version);
        setConfig(QStringLiteral("Company"), c.company);
        setConfig(QStringLiteral("Payway"), c.payway);
        gsversion.clear();
        gscompany.clear();
        gspayway.clear();
        window = std::make_unique<w_main>();
        // Cleared a second time so that anything the constructor wrote cannot pass for the result
        // of wf_getconfig.
        gsversion.clear();
        gscompany.clear();
        gspayway.clear();
        window->wf_getconfig();
        EXPECT_EQ(gsversion, c.wantVersion);
        EXPECT_EQ(gscompany, c.wantCompany);
        EXPECT_EQ(gspayway, c.wantPayway);
        // Destroyed here, because assigning the next make_unique would build the new window while
        // the old one still lived.
        window.reset();
    }
}

TEST_F(MainTest, OpeningRetrievesTheListsAndFillsTheStatusBar)
{
    pb::sqlca().Execute(QStringLiteral("INSERT INTO Client (ID, UserName) VALUES (1, 'Alice'), (2, 'Bob')"));
    pb::sqlca().Commit();
    setConfig(QStringLiteral("Company"), QStringLiteral("  小店 "));
    // Has to stand before open(), which takes the date range from it: 1 January of the clock's
    // year up to the clock's day.
    const tallyra::test::FixedClock clock(QDateTime(QDate(2023, 8, 9), QTime(12, 0)));
    w_main &w = open();

    EXPECT_TRUE(w.isOpen());
    EXPECT_EQ(w.Title(), QStringLiteral("小店－帐本软件"));
    EXPECT_EQ(w.dw_client->RowCount(), 2);
    EXPECT_EQ(w.dw_sale->RowCount(), 0);
    EXPECT_EQ(w.dw_sale->Describe(QStringLiteral("DataWindow.ReadOnly")), QStringLiteral("yes"));
    EXPECT_EQ(w.dw_client->Describe(QStringLiteral("DataWindow.ReadOnly")), QStringLiteral("yes"));

    EXPECT_EQ(w.dw_status_bar->RowCount(), 1);
    EXPECT_EQ(w.dw_status_bar->Describe(QStringLiteral("st_1.Text")), QStringLiteral("欢迎使用 Quenmar软件"));
    EXPECT_EQ(w.dw_status_bar->Describe(QStringLiteral("st_2.Text")), QStringLiteral("操作员:Admin"));
    EXPECT_EQ(w.dw_status_bar->Describe(QStringLiteral("st_3.Text")), QStringLiteral("单位:小店"));

    EXPECT_EQ(w.ddlb_show->Text(), QStringLiteral("全部"));
    EXPECT_EQ(w.ddlb_graph->Text(), QStringLiteral("月"));
    EXPECT_EQ(w.em_1->date(), QDate(2023, 1, 1));
    EXPECT_EQ(w.em_2->date(), QDate(2023, 8, 9));
    EXPECT_EQ(w.ilfuncno, 1);
}

TEST_F(MainTest, AListThatCannotBeReadSaysSoOnceInsteadOfLookingEmpty)
{
    // With a sale stored, a row count of 0 further down can only come from the failed read.
    pb::sqlca().Execute(QStringLiteral("INSERT INTO Sale (ID, PName) VALUES (1, 1)"));
    pb::sqlca().Commit();
    // The sales can no longer be read (as in a damaged ledger); every list
    // built on them fails.
    pb::sqlca().Execute(QStringLiteral("ALTER TABLE Sale RENAME TO SaleElsewhere"));
    pb::sqlca().Commit();
    pb::ScopedMessageBoxAnswers boxes;
    w_main &w = open();
    // One box, however many lists fail. The count runs on through the test, so the later steps
    // expect 2 and 3.
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("读取帐本数据失败")))
        << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("详细信息：")));
    EXPECT_EQ(w.dw_sale->RowCount(), 0);

    // Read again after a save, and on "刷新": each time once more.
    w.TriggerEvent(QStringLiteral("ue_afteradd"));
    EXPECT_EQ(boxes.count(), 2);
    w.wf_button(QStringLiteral("刷新"));
    EXPECT_EQ(boxes.count(), 3);
}

TEST_F(MainTest, StatusTextsWithQuotesStayWhole)
{
    w_main &w = open();
    EXPECT_EQ(w.wf_setmicrohelp(QStringLiteral("a'b"), QString(), QStringLiteral("c~d")), 1);
    // The opening leaves one row, so a count of 2 shows that the call adds a row.
    EXPECT_EQ(w.dw_status_bar->RowCount(), 2);
    EXPECT_EQ(w.dw_status_bar->Describe(QStringLiteral("st_1.Text")), QStringLiteral("a'b"));
    EXPECT_EQ(w.dw_status_bar->Describe(QStringLiteral("st_2.Text")), QString());
    EXPECT_EQ(w.dw_status_bar->Describe(QStringLiteral("st_3.Text")), QStringLiteral("c~d"));
}
