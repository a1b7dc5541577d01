#include <gtest/gtest.h>

#include "app/SaveTransaction.h"
#include "platform/datawindow/DataStore.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"
#include "tests/app/AppFixture.h"
#include "tests/support/HeldDatabase.h"
#include "tests/support/ScopedMessageBoxAnswers.h"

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

TEST_F(LedgerTest, AListWhoseReadFailedIsNotSavedOverTheLedger)
{
    pb::DataStore list;
    ASSERT_EQ(list.SetDataObject(QStringLiteral("d_dict")), 1);
    list.SetTransObject(&pb::sqlca());
    const QList<pb::Value> products{pb::Value(QStringLiteral("pname"))};
    auto entries = [this] {
        return tallyra::test::queryLedger(shop->ledgerPath(),
                                          QStringLiteral("SELECT DName FROM DictDetail ORDER BY ID"))
            .join(u',')
            .toStdString();
    };
    auto addCup = [&list] {
        const long row = list.InsertRow(0);
        list.SetItem(row, QStringLiteral("class"), pb::Value(QStringLiteral("pname")));
        list.SetItem(row, QStringLiteral("dcode"), pb::Value(1));
        list.SetItem(row, QStringLiteral("dname"), pb::Value(QStringLiteral("茶杯")));
    };
    const std::string before = entries();
    pb::sqlca().Rollback();
    {
        // The list's first read meets another program's lock.
        tallyra::test::HeldDatabase other(shop->ledgerPath(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.held());
        ASSERT_EQ(list.Retrieve(products), -1);
    }
    addCup();
    {
        SaveTransaction save(pb::sqlca());
        EXPECT_FALSE(save.update(list));
        EXPECT_TRUE(save.errorText().contains(QStringLiteral("列表中的数据没有读出")))
            << save.errorText().toStdString();
        EXPECT_FALSE(save.commit());
    }
    EXPECT_EQ(entries(), before);

    // Read once, the same list saves what is added to it.
    ASSERT_GE(list.Retrieve(products), 0);
    addCup();
    SaveTransaction save(pb::sqlca());
    EXPECT_TRUE(save.update(list)) << save.errorText().toStdString();
    EXPECT_TRUE(save.commit()) << save.errorText().toStdString();
    EXPECT_EQ(entries(), before + ",茶杯");
}
