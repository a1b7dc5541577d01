// Data initialisation: the business tables emptied in one transaction.
#include <gtest/gtest.h>

#include "tests/admin/MaintenanceFixture.h"

using namespace tallyra::test;

namespace
{

TEST_F(MaintenanceTest, InitialisationEmptiesTheBusinessTablesAndKeepsTheFixedRows)
{
    const QStringList config = rows(QStringLiteral("SELECT * FROM Config ORDER BY F_Key"));
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(admin::initData(), 1);
    EXPECT_EQ(texts(boxes), (QStringList{QStringLiteral("数据初始化，将把所有业务数据清除，是否继续？"),
                                         QStringLiteral("数据初始化完成,请重新登录软件!")}));
    EXPECT_EQ(boxes.shown().first().icon, pb::Icon::Exclamation);
    EXPECT_EQ(boxes.shown().first().buttons, pb::Buttons::YesNo);
    for (const char *t : {"Client", "Purchase", "Sale", "staging", "RecentItem"})
        EXPECT_EQ(count(t), QStringLiteral("0")) << t;
    EXPECT_EQ(rows(QStringLiteral("SELECT OpName FROM Operators ORDER BY ID")),
              (QStringList{"Admin", "全部"}));
    // The order states and "全部" stay, so sales and the query forms still work.
    EXPECT_EQ(rows(QStringLiteral("SELECT ID FROM DictDetail ORDER BY ID")),
              (QStringList{"1", "74", "75", "76"}));
    // The rights of the deleted operator go; Admin's stay.
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Purview WHERE OperID = 5")), QStringLiteral("0"));
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Purview WHERE OperID = 1")), QStringLiteral("8"));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM Config ORDER BY F_Key")), config);
    // A new sale can be entered right after.
    addSale(1);
    EXPECT_EQ(saleIds(), QStringLiteral("1"));
}

TEST_F(MaintenanceTest, InitialisationDeclinedOrFailingChangesNothing)
{
    const QString before = saleIds() + count("Client") + count("Operators") + count("DictDetail");
    {
        pb::ScopedMessageBoxAnswers boxes({2});
        EXPECT_EQ(admin::initData(), 0);
        EXPECT_EQ(boxes.count(), 1);
    }
    // The sixth table refuses: the five deletes before it are taken back.
    refuse(QStringLiteral("keep_sales"), QStringLiteral("DELETE ON Sale"));
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(admin::initData(), -1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("数据初始化失败 !\n")));
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("拒绝写入")));
    EXPECT_EQ(saleIds() + count("Client") + count("Operators") + count("DictDetail"), before);
}

} // namespace
