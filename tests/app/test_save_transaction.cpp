#include <gtest/gtest.h>

#include "app/SaveTransaction.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"
#include "tests/app/AppFixture.h"

using tallyra::test::LedgerTest;

namespace
{

long clients()
{
    return pb::sqlca().SelectInto(QStringLiteral("SELECT Count(*) FROM Client")).value(0).toLong();
}

const QString kInsert = QStringLiteral("INSERT INTO Client (ID, UserName) VALUES (?, ?)");

} // namespace

TEST_F(LedgerTest, EveryWayOutButCommitLeavesNothingPending)
{
    // Each way the save can end after its first statement; only the last keeps the row.
    enum class End { FailedStatement, Refusal, LeftScope, Commit };
    const struct {
        End end;
        long kept;
    } cases[] = {{End::FailedStatement, 0}, {End::Refusal, 0}, {End::LeftScope, 0}, {End::Commit, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.end));
        {
            SaveTransaction save(pb::sqlca());
            ASSERT_TRUE(save.exec(kInsert, {pb::Value(long(1)), pb::Value(QStringLiteral("甲"))}));
            switch (c.end) {
            case End::FailedStatement:
                EXPECT_FALSE(save.exec(QStringLiteral("INSERT INTO NoSuchTable (X) VALUES (1)")));
                EXPECT_FALSE(save.errorText().isEmpty());
                // Nothing runs after a failure, and the commit refuses.
                EXPECT_FALSE(save.exec(kInsert, {pb::Value(long(2)), pb::Value(QStringLiteral("乙"))}));
                EXPECT_FALSE(save.commit());
                break;
            case End::Refusal:
                EXPECT_FALSE(save.refuse(QStringLiteral("商品名称不能为空!")));
                EXPECT_EQ(save.errorText(), QStringLiteral("商品名称不能为空!"));
                EXPECT_FALSE(save.commit());
                break;
            case End::LeftScope:
                break;
            case End::Commit:
                EXPECT_TRUE(save.commit());
                EXPECT_TRUE(save.committed());
                break;
            }
        }
        // Whatever was pending is gone: a commit now adds nothing that the save left.
        pb::sqlca().Commit();
        EXPECT_EQ(clients(), c.kept);
        pb::sqlca().Execute(QStringLiteral("DELETE FROM Client"));
        pb::sqlca().Commit();
    }
}

TEST_F(LedgerTest, UpdateThatMustMeetItsRowFailsWhenTheRowIsGone)
{
    SaveTransaction save(pb::sqlca());
    EXPECT_TRUE(save.exec(QStringLiteral("UPDATE Client SET UserName = ? WHERE ID = ?"),
                          {pb::Value(QStringLiteral("x")), pb::Value(long(9))}));
    EXPECT_FALSE(save.exec(QStringLiteral("UPDATE Client SET UserName = ? WHERE ID = ?"),
                           {pb::Value(QStringLiteral("x")), pb::Value(long(9))}, true));
    EXPECT_FALSE(save.ok());
}

TEST_F(LedgerTest, FailureIsShownWithTheDatabaseReason)
{
    pb::ScopedMessageBoxAnswers boxes;
    SaveTransaction save(pb::sqlca());
    save.exec(QStringLiteral("INSERT INTO NoSuchTable (X) VALUES (1)"));
    save.showFailure();
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !\n")));
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("NoSuchTable"), Qt::CaseInsensitive));
    EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
}
