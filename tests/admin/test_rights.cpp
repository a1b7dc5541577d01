// The rights test and the menu gating against a real ledger.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>

#include <initializer_list>

#include "admin/gfcheckgn.h"
#include "admin/hide_menu.h"
#include "admin/m_main.h"
#include "app/globals.h"
#include "platform/db/Transaction.h"
#include "platform/db/held/HeldDatabase.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/app/AppFixture.h"

namespace
{

using tallyra::test::LedgerTest;

// These tests cover access rights at three points: the lookup of an operator and function pair in
// Purview, the greying of menu items by hide_menu, and the second check when an item is clicked.
// Operators and initial data go by the login name Admin, while dictionary, backup and restore need
// rights 6, 7 and 8. The helpers write through pb::sqlca() and commit. The login lives in the
// globals gsopname and glopid, so it must be set before hide_menu runs.
class RightsTest : public LedgerTest
{
protected:
    // The login globals outlive a test, so they are saved here and put back in TearDown; otherwise
    // one test's operator would stay logged in for the next.
    void SetUp() override
    {
        LedgerTest::SetUp();
        savedName = gsopname;
        savedId = glopid;
    }
    void TearDown() override
    {
        gsopname = savedName;
        glopid = savedId;
        LedgerTest::TearDown();
    }

    // Adds an operator and answers its id.
    int32_t addOperator(const QString &name)
    {
        // The ledger assigns the id, which is read back by name, so the name should be unique. A
        // missing row gives -1.
        pb::Transaction &tr = pb::sqlca();
        EXPECT_EQ(
            tr.Execute(QStringLiteral("INSERT INTO Operators (OpName, AutoLogin) VALUES (?, 0)"), {name}), 0)
            << tr.SQLErrText.toStdString();
        const auto row = tr.SelectInto(QStringLiteral("SELECT ID FROM Operators WHERE OpName = ?"), {name});
        EXPECT_TRUE(row.hasRow());
        tr.Commit();
        return row.hasRow() ? int32_t(row.value(0).toLong()) : -1;
    }

    // Nothing here looks for an existing pair, so a second call with another flag adds a duplicate
    // row, which the gating test relies on.
    void grant(int32_t op, std::initializer_list<int> funcs, int flag = 1)
    {
        for (int f : funcs)
            EXPECT_EQ(pb::sqlca().Execute(
                          QStringLiteral("INSERT INTO Purview (OperID, FuncId, Flag) VALUES (?, ?, ?)"),
                          {pb::Value(op), pb::Value(f), pb::Value(flag)}),
                      0);
        pb::sqlca().Commit();
    }

    // Removes all rows of a pair whatever their Flag, and passes quietly when there are none.
    void revoke(int32_t op, std::initializer_list<int> funcs)
    {
        for (int f : funcs)
            pb::sqlca().Execute(QStringLiteral("DELETE FROM Purview WHERE OperID = ? AND FuncId = ?"),
                                {pb::Value(op), pb::Value(f)});
        pb::sqlca().Commit();
    }

    // Sets the globals only, without a password or a look at the ledger. Name and id need not
    // belong together, which lets a test vary one alone.
    void login(const QString &name, int32_t id)
    {
        gsopname = name;
        glopid = id;
    }

    QString savedName;
    int32_t savedId = 0;
};

const int32_t kAdmin = 1; // the built-in administrator's row

TEST_F(RightsTest, CheckFindsTheOperatorFunctionPair)
{
    const int32_t clerk = addOperator(QStringLiteral("clerk"));
    ASSERT_GT(clerk, 0);
    // With id 7 the swapped pair below would be the same as the granted one, (7, 7), and prove
    // nothing.
    ASSERT_NE(clerk, 7);
    grant(clerk, {7});
    struct Case {
        int func;
        int32_t op;
        bool expected;
    } cases[] = {
        {6, kAdmin, true}, {7, kAdmin, true},  {8, kAdmin, true},
        {1, kAdmin, true}, {9, kAdmin, false}, // no such function
        {7, clerk, true},  {6, clerk, false},  {8, clerk, false},
        {clerk, 7, false}, // function id first: the swapped pair is not a right
        {7, 999, false},   // no such operator
    };
    for (const Case &c : cases)
        EXPECT_EQ(gfcheckgn(c.func, c.op), c.expected) << "func " << c.func << " op " << c.op;
}

// `rights` and `duplicateOf` are used only for operators other than Admin, whose rows are the
// built-in ones. The last five fields are the expected Enabled() states.
struct GatingCase {
    const char *label;
    const char *name;     // operator name; "Admin" is the built-in row
    bool dropAdminRights; // withdraw Admin's rights 6, 7 and 8 first
    std::initializer_list<int> rights;
    int duplicateOf; // a second row (other Flag) for this function, 0 for none
    bool op, init, dict, backup, restore;
};

TEST_F(RightsTest, HideMenuGreysExactlyTheGatedItems)
{
    // Order matters: revoked Admin rights are not given back within the loop, so the case with the
    // shipped rights must come before the one without rows. "admin" in lower case holds 6, 7 and 8
    // yet fails the name test, which shows that case counts.
    const GatingCase cases[] = {
        {"admin with shipped rights", "Admin", false, {}, 0, true, true, true, true, true},
        {"admin without rows", "Admin", true, {}, 0, true, true, false, false, false},
        {"ordinary operator without rows", "clerk", false, {}, 0, false, false, false, false, false},
        {"other case of admin", "admin", false, {6, 7, 8}, 0, false, false, true, true, true},
        {"dictionary and restore only", "clerk", false, {6, 8}, 0, false, false, true, false, true},
        {"duplicate backup rows", "clerk", false, {7}, 7, false, false, false, true, false},
    };
    int n = 0;
    for (const GatingCase &c : cases) {
        SCOPED_TRACE(c.label);
        const QString name = QString::fromUtf8(c.name);
        int32_t id = kAdmin;
        if (name == QLatin1String("Admin")) {
            if (c.dropAdminRights)
                revoke(kAdmin, {6, 7, 8});
        } else {
            // The stored name gets a number, such as clerk1, to stay unique across cases, while
            // login below uses the plain name that the name test has to see.
            id = addOperator(name + QString::number(++n));
            grant(id, c.rights);
            // Flag 5 sets this row apart from the one granted with 1; two rows for right 7 must
            // still enable the backup.
            if (c.duplicateOf)
                grant(id, {c.duplicateOf}, 5);
        }
        login(name, id);

        admin::m_main bar(nullptr);
        hide_menu(&bar);
        admin::m_system *sys = bar.m_system;
        EXPECT_EQ(sys->m_operator->Enabled(), c.op);
        EXPECT_EQ(sys->m_initdata->Enabled(), c.init);
        EXPECT_EQ(sys->m_dict->Enabled(), c.dict);
        EXPECT_EQ(sys->m_backup->Enabled(), c.backup);
        EXPECT_EQ(sys->m_restore->Enabled(), c.restore);
        // Nothing else is touched: settings, password, quit stay enabled, nothing is hidden.
        for (admin::MenuItem *i : {sys->m_sysset, sys->m_password, sys->m_quit, sys->m_line2, sys->m_0})
            EXPECT_TRUE(i->Enabled()) << i->ClassName().toStdString();
        // m_printmodel is the one item expected to be invisible, for every operator.
        for (admin::MenuItem *i : sys->Item())
            EXPECT_EQ(i->Visible(), i != sys->m_printmodel) << i->ClassName().toStdString();
    }
}

TEST_F(RightsTest, UnreachableDatabaseLeavesOnlyTheNameTest)
{
    // Written before the connection is cut, since both helpers need it. The clerk holds all three
    // rights, so greyed items can only come from the failed read.
    const int32_t clerk = addOperator(QStringLiteral("clerk"));
    grant(clerk, {6, 7, 8});
    tallyra::test::disconnectSqlca();
    for (const auto &[name, id, nameGated] : {std::tuple{QStringLiteral("Admin"), kAdmin, true},
                                              std::tuple{QStringLiteral("clerk"), clerk, false}}) {
        login(name, id);
        admin::m_main bar(nullptr);
        // Created just before hide_menu, so the single box counted is the one told while gating,
        // even though three rights depend on the ledger.
        pb::ScopedMessageBoxAnswers boxes;
        hide_menu(&bar);
        // Rights that cannot be read are not granted, and the user is told once.
        ASSERT_EQ(boxes.count(), 1) << name.toStdString();
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("没有读出")))
            << boxes.last().text.toStdString();
        EXPECT_EQ(bar.m_system->m_operator->Enabled(), nameGated) << name.toStdString();
        EXPECT_EQ(bar.m_system->m_initdata->Enabled(), nameGated) << name.toStdString();
        EXPECT_FALSE(bar.m_system->m_dict->Enabled());
        EXPECT_FALSE(bar.m_system->m_backup->Enabled());
        EXPECT_FALSE(bar.m_system->m_restore->Enabled());
    }
}

TEST_F(RightsTest, GatedCommandsCheckTheRightAgainWhenRun)
{
    login(QStringLiteral("Admin"), kAdmin);
    admin::m_main bar(nullptr);
    hide_menu(&bar);
    admin::m_system *sys = bar.m_system;
    // The counters replace the real commands, so a refusal is seen both in the result and in a
    // command that didn't run.
    int dictRuns = 0, operatorRuns = 0;
    sys->m_dict->setCommand([&] { ++dictRuns; });
    sys->m_operator->setCommand([&] { ++operatorRuns; });
    ASSERT_TRUE(sys->m_dict->action()->isEnabled());

    EXPECT_EQ(sys->m_dict->Click(), 1);
    EXPECT_EQ(sys->m_operator->Click(), 1);

    // The right goes after the menu was gated: the command refuses now.
    revoke(kAdmin, {6});
    // hide_menu is not called again, so this refusal comes from the click's own check and not from
    // a greyed item.
    EXPECT_EQ(sys->m_dict->Click(), -1);
    // The name test is made again too.
    login(QStringLiteral("clerk"), kAdmin);
    EXPECT_EQ(sys->m_operator->Click(), -1);
    EXPECT_EQ(dictRuns, 1);
    EXPECT_EQ(operatorRuns, 1);

    // Items outside the gate pass even for this login, whose name is not Admin and whose right 6
    // is gone.
    EXPECT_TRUE(gf_menuright(QStringLiteral("m_sysset")));
    EXPECT_TRUE(gf_menuright(QStringLiteral("m_password")));
}

// A right that cannot be read refuses its command, which is told as not
// run, with why and what to do: never in the words of a list not read.
TEST_F(RightsTest, AGatedCommandUnderAnotherProgramsLockIsRefusedAndSaysWhy)
{
    login(QStringLiteral("Admin"), kAdmin);
    admin::m_main bar(nullptr);
    hide_menu(&bar);
    admin::m_system *sys = bar.m_system;
    // Each gated command has its own sentence for what was not done, which goes into the message
    // in place of %2.
    const struct {
        admin::MenuItem *item;
        const char *notRun;
    } cases[] = {
        {sys->m_dict, "本次没有打开通用字典。"},
        {sys->m_backup, "本次没有写出备份。"},
        {sys->m_restore, "本次没有恢复任何数据，帐本保持原样。"},
    };
    for (const auto &[item, notRun] : cases) {
        SCOPED_TRACE(item->ClassName().toStdString());
        // The menu was gated while the ledger was readable; an item already greyed would not show
        // what the click itself does.
        ASSERT_TRUE(item->action()->isEnabled());
        int runs = 0;
        item->setCommand([&] { ++runs; });
        // Ends any transaction this connection still has open, which could keep the other one from
        // getting its exclusive lock.
        pb::sqlca().Rollback();
        pb::HeldDatabase other(shop->ledgerPath(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(other.held());
        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_EQ(item->Click(), -1);
        EXPECT_EQ(runs, 0);
        // The right could not be read: the user learns that, once, not a silent refusal.
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
        EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
        // Only the start is compared, so details may follow. Path and sentence go in with one arg
        // call, so a % sequence in the path is not taken for a placeholder.
        EXPECT_TRUE(boxes.last().text.startsWith(
            QStringLiteral("帐本数据文件 %1 正被另一个程序占用（锁定），无法检查权限，%2\n"
                           "请关闭正在使用帐本的其他程序后再试。")
                .arg(QDir::toNativeSeparators(shop->ledgerPath()), QString::fromUtf8(notRun))))
            << boxes.last().text.toStdString();
        // This is the phrase hide_menu uses when it can't read the rights; a refused command must
        // not borrow it.
        EXPECT_FALSE(boxes.last().text.contains(QStringLiteral("没有读出"))) << boxes.last().text.toStdString();
    }
}

} // namespace
