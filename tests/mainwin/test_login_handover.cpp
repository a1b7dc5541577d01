#include <gtest/gtest.h>

#include "app/w_login.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "tests/mainwin/MainFixture.h"

using tallyra::test::MainTest;

// Logging in as Admin with the empty password opens the main window through
// the opener this library registers; the main window closes the login.
TEST_F(MainTest, LoginOpensTheMainWindowWhichClosesTheLogin)
{
    ASSERT_TRUE(hasMainWindowOpener());
    pb::sqlca().Execute(QStringLiteral("INSERT INTO Client (ID, UserName) VALUES (1, 'Alice')"));
    pb::sqlca().Commit();
    tallyra::test::disconnectSqlca();
    gsopname.clear();

    w_login login;
    ASSERT_EQ(pb::Open(&login), 1);
    login.ddlb_login->SelectItem(login.ddlb_login->FindItem(QStringLiteral("Admin")));
    login.sle_pass->setText(QString());
    login.cb_ok->Click();

    std::unique_ptr<w_main> main(w_main::instance());
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isOpen());
    EXPECT_FALSE(login.isOpen());
    EXPECT_EQ(gsopname, QStringLiteral("Admin"));
    EXPECT_EQ(main->dw_client->RowCount(), 1);
    EXPECT_EQ(main->dw_status_bar->Describe(QStringLiteral("st_2.Text")), QStringLiteral("操作员:Admin"));
    EXPECT_EQ(main->Title(), QStringLiteral("我的小店－帐本软件"));
    pb::Close(main.get());
}
