// The system menu reaches each administration window and command.
#include <gtest/gtest.h>

#include "admin/hide_menu.h"
#include "admin/m_main.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "platform/runtime/Window.h"
#include "tests/admin/AdminTest.h"

namespace
{

using tallyra::test::AdminTest;

// Adds nothing to AdminTest; it only gives these tests a suite name of their own.
class SystemMenuTest : public AdminTest
{
};

TEST_F(SystemMenuTest, EveryItemOpensItsWindow)
{
    admin::m_main bar(nullptr);
    hide_menu(&bar);
    admin::m_system *sys = bar.m_system;
    struct Case {
        admin::MenuItem *item;
        const char *window;
        const char *title;
    } cases[] = {
        {sys->m_sysset, "w_sysset", "系统设置"},
        {sys->m_dict, "w_dict", "通用字典"},
        {sys->m_operator, "w_operator", "操作员"},
        {sys->m_password, "w_password", "修改密码"},
    };
    for (const Case &c : cases) {
        QStringList opened;
        // Takes the place of the user for each window the click opens: notes its class and title,
        // then closes it so that none is left over for the next item.
        pb::ScopedModalHandler modal([&](pb::Window &w) {
            opened << w.ClassName() + QLatin1Char('|') + w.Title();
            pb::Close(&w);
        });
        EXPECT_EQ(c.item->Click(), 1);
        // Comparing the whole list also proves that the click opened exactly one window.
        EXPECT_EQ(opened,
                  QStringList{QString::fromUtf8(c.window) + QLatin1Char('|') + QString::fromUtf8(c.title)});
    }
}

TEST_F(SystemMenuTest, MaintenanceItemsRunTheirCommands)
{
    admin::m_main bar(nullptr);
    hide_menu(&bar);
    admin::m_system *sys = bar.m_system;
    pb::ScopedFileDialogAnswers dialogs; // every dialog cancelled
    // The answer 2 declines the question whether to go on with clearing the data.
    pb::ScopedMessageBoxAnswers boxes({2});
    EXPECT_EQ(sys->m_initdata->Click(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("数据初始化，将把所有业务数据清除，是否继续？"));
    EXPECT_EQ(sys->m_backup->Click(), 1);
    EXPECT_EQ(sys->m_restore->Click(), 1);
    // Must stop the test on failure, because the two lines below index into the list of dialogs.
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.shown().at(0).title, QStringLiteral("备份数据"));
    EXPECT_EQ(dialogs.shown().at(1).title, QStringLiteral("恢复备份"));
    // The four rows are still there, so neither the declined initialisation nor the cancelled
    // restore touched them.
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail")), QStringLiteral("4"));
}

} // namespace
