/*
 * Drives the login window against a ledger holding operators with each kind of stored password,
 * and checks who gets in, what the user is told and what is left in the globals. The fixture
 * commits its operators and disconnects before a test opens the window, because opening it makes
 * the connection and reads the operator list. Clicks then go through the window's own controls,
 * message boxes are collected instead of awaited, and a counter records each request for the main
 * window. The last two tests use neither the window nor the ledger.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QWindow>

#include "app/gfpassexpress.h"
#include "app/globals.h"
#include "app/password_hash.h"
#include "app/tallyra.h"
#include "app/w_login.h"
#include "platform/db/Transaction.h"
#include "platform/db/held/HeldDatabase.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/win/OdbcIni.h"
#include "tests/app/AppFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/LockWaits.h"
#include "tests/support/UserInput.h"

#include <QAbstractItemView>
#include <QComboBox>

namespace
{

// A test opens the window itself, so that it can first lock the ledger, remove its folder or clear
// the main window opener.
class Login : public tallyra::test::LedgerTest
{
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so it has to be looked for
        // here before the connection is used.
        if (HasFatalFailure())
            return;
        pb::Transaction &tr = pb::sqlca();
        // A null QString is stored as SQL NULL, which is how 停用 and 无密码 come to have no password.
        // The ASSERT inside leaves only the lambda, so a failed insert marks the test as failed
        // but the remaining inserts still run.
        auto add = [&tr](const QString &name, const QString &stored, const char *flag) {
            tr.Execute(QStringLiteral(
                           "INSERT INTO Operators (OpName, OpPassword, AutoLogin, Flag) VALUES (?, ?, 0, ?)"),
                       {pb::Value(name), stored.isNull() ? pb::Value() : pb::Value(stored), pb::Value(flag)});
            ASSERT_EQ(tr.SQLCode, 0) << tr.SQLErrText.toStdString();
        };
        // The order of these inserts matters: the tests expect id 3 for 张三, the first added, and
        // id 6 for 无密码, the fourth.
        add(QStringLiteral("张三"), hashPassword(QStringLiteral("Zhang3")), "0");
        add(QStringLiteral("老李"), scramblePassword(QStringLiteral("Li2024"), 3), "0");
        add(QStringLiteral("停用"), QString(), "1");
        add(QStringLiteral("无密码"), QString(), "0"); // NULL password
        // The rows must be committed before the disconnect, since the window reads them over a
        // connection of its own.
        tr.Commit();
        tallyra::test::disconnectSqlca();

        // These globals outlive a test, so they are reset here; otherwise a name left by an
        // earlier login could satisfy a later check.
        glopid = 0;
        gsopname.clear();
        gapp = &app;
        opened = 0;
        // The opener counts the call and reports success, so a login can run to its end without a
        // main window being built.
        setMainWindowOpener([this] {
            ++opened;
            return true;
        });
    }

    void TearDown() override
    {
        // The opener holds a pointer to this fixture and has to go before the fixture does. A
        // window that a test left open is closed while the ledger folder and the connection are
        // still there.
        setMainWindowOpener({});
        if (pb::IsValid(&window))
            pb::Close(&window);
        gapp = nullptr;
        LedgerTest::TearDown();
    }

    // Picks an operator, types a password and presses 确定.
    void login(const QString &name, const QString &password)
    {
        window.ddlb_login->SelectItem(window.ddlb_login->FindItem(name));
        window.sle_pass->setText(password);
        window.cb_ok->Click();
    }

    // Reads the column from the ledger file and not through the window. NULL becomes an empty
    // string, and an operator that does not exist gives an empty string too, so the two cannot be
    // told apart here.
    QString storedPassword(const QString &name)
    {
        const QStringList rows = tallyra::test::queryLedger(
            shop->ledgerPath(),
            QStringLiteral("SELECT coalesce(OpPassword, '') FROM Operators WHERE OpName = '%1'").arg(name));
        return rows.value(0);
    }

    appobject::tallyra app;
    w_login window;
    int opened = 0;
};

TEST_F(Login, OpensConnectedWithTheOperatorsWhoMayLogIn)
{
    // Set up before Open, so that a message shown while the window connects is collected as well.
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(pb::Open(&window), 1);
    EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    EXPECT_TRUE(gbconnect);
    EXPECT_TRUE(window.cb_ok->Enabled());
    QStringList items;
    // List positions start at 1. The first item is blank and is the one selected, so no operator
    // is chosen in advance; 停用 is absent because its Flag is "1".
    for (int i = 1; i <= window.ddlb_login->TotalItems(); ++i)
        items << window.ddlb_login->Text(i);
    EXPECT_EQ(items, (QStringList{"", "Admin", "张三", "老李", "无密码"}));
    EXPECT_EQ(window.ddlb_login->selectedIndex(), 1);
    EXPECT_EQ(w_login::instance(), &window);
    EXPECT_EQ(window.Title(), QString());
    EXPECT_EQ(window.st_1->Text(), QStringLiteral("系统登录"));
    // The banner above the form: d_login with one empty row and its picture.
    ASSERT_NE(window.dw_1, nullptr);
    EXPECT_EQ(window.dw_1->DataObject(), QStringLiteral("d_login"));
    EXPECT_EQ(window.dw_1->RowCount(), 1);
    EXPECT_NE(window.dw_1->Describe(QStringLiteral("DataWindow.Objects")).indexOf(QStringLiteral("p_")), -1);
}

TEST_F(Login, FrameHasATitleBarWithNeitherTitleNorControlBoxes)
{
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(pb::Open(&window), 1);
    QWidget *w = window.widget();
    const Qt::WindowFlags f = w->windowFlags();
    // The mask strips the hint bits and leaves the window type, so the hints can be checked one by
    // one below.
    EXPECT_EQ(f & Qt::WindowType_Mask, Qt::Dialog) << "a popup window";
    EXPECT_TRUE(f & Qt::CustomizeWindowHint) << "the frame is the window's own choice";
    EXPECT_TRUE(f & Qt::WindowTitleHint);
    for (Qt::WindowType off :
         {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
          Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint, Qt::FramelessWindowHint})
        EXPECT_FALSE(f & off) << std::hex << int(off);
    EXPECT_EQ(w->minimumSize(), w->maximumSize()) << "not resizable";
    // The title bar shows nothing: an empty title would make the platform
    // put the program's name there.
    ASSERT_NE(w->windowHandle(), nullptr);
    EXPECT_TRUE(w->windowHandle()->title().trimmed().isEmpty());
    EXPECT_FALSE(w->windowHandle()->title().isEmpty());
    // The blank text belongs to the native window alone; the title the program sees stays empty.
    EXPECT_EQ(window.Title(), QString());
}

TEST_F(Login, RightPasswordsLogIn)
{
    struct Case {
        QString name;
        QString typed;
        int32_t id;
    };
    const Case cases[] = {
        {"Admin", "", 1},
        {"Admin", "   ", 1},      // blanks are trimmed
        {"张三", "  Zhang3 ", 3}, // hash
        {"无密码", "", 6},        // NULL reads as no password
    };
    // The date on the status line is the run time's, not one read past it.
    const tallyra::test::FixedClock clock(QDateTime(QDate(2023, 2, 7), QTime(23, 59, 59)));
    // The same window object is opened again for each operator, which works because a successful
    // login has closed it. The counter is reset and the connection dropped so that every round
    // starts alike.
    for (const Case &c : cases) {
        pb::ScopedMessageBoxAnswers boxes;
        opened = 0;
        ASSERT_EQ(pb::Open(&window), 1);
        login(c.name, c.typed);
        EXPECT_EQ(boxes.count(), 0) << c.name.toStdString() << ": " << boxes.last().text.toStdString();
        EXPECT_EQ(opened, 1) << c.name.toStdString();
        EXPECT_EQ(gsopname, c.name);
        EXPECT_EQ(glopid, c.id);
        EXPECT_FALSE(pb::IsValid(&window)); // the login is gone once the main window is up
        EXPECT_TRUE(app.MicroHelpDefault.startsWith(QStringLiteral(" 欢迎使用 Quenmar软件") +
                                                    QString(40, u' ') + QStringLiteral("操作员:") + c.name));
        EXPECT_TRUE(app.MicroHelpDefault.endsWith(QStringLiteral(" 日期:2023年02月07日 ")))
            << app.MicroHelpDefault.toStdString();
        tallyra::test::disconnectSqlca();
    }
}

// The row starts out in the scrambled form. After one login the ledger must hold an argon2id hash
// that still verifies the same password, so the operator notices nothing.
TEST_F(Login, OldScrambledPasswordLogsInOnceAndIsUpgraded)
{
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(pb::Open(&window), 1);
    login(QStringLiteral("老李"), QStringLiteral("Li2024"));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(boxes.count(), 0);
    const QString stored = storedPassword(QStringLiteral("老李"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$"))) << stored.toStdString();
    EXPECT_EQ(verifyPassword(stored, QStringLiteral("Li2024")), PasswordCheck::Match);
}

// The count belongs to the window and not to an operator: three different names fail once each,
// and the third failure brings the other message and closes the window.
TEST_F(Login, WrongPasswordsAreCountedAndTheThirdCloses)
{
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(pb::Open(&window), 1);
    login(QStringLiteral("张三"), QStringLiteral("zhang3")); // case matters
    login(QStringLiteral("Admin"), QStringLiteral("x"));
    ASSERT_EQ(boxes.count(), 2);
    for (const pb::MessageBoxRequest &b : boxes.shown()) {
        EXPECT_EQ(b.title, QStringLiteral("提示"));
        EXPECT_EQ(b.text, QStringLiteral("密码错误! "));
    }
    EXPECT_TRUE(pb::IsValid(&window));
    EXPECT_EQ(window.sle_pass->Text(), QStringLiteral("x")); // the field keeps its text
    login(QStringLiteral("无密码"), QStringLiteral("guess"));
    EXPECT_EQ(boxes.count(), 3);
    EXPECT_EQ(boxes.last().text, QStringLiteral("已尝试登录3次，禁止登录! "));
    EXPECT_FALSE(pb::IsValid(&window));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(gsopname, QString());
}

// 无密码 logs in with the same NULL password and empty entry, so it is the Flag that keeps 停用 out.
// The refusal counts as a wrong password.
TEST_F(Login, OperatorsWhoMayNotLogInAreRefused)
{
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(pb::Open(&window), 1);
    // Even when such a name reaches the list, its empty password does not let it in.
    window.ddlb_login->AddItem(QStringLiteral("停用"));
    login(QStringLiteral("停用"), QString());
    EXPECT_EQ(boxes.last().text, QStringLiteral("密码错误! "));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(window.iitimes, 1);
}

// Two failures stay below the limit of three, and the right password on the third try is accepted
// without a further message.
TEST_F(Login, TwoWrongThenRightLogsIn)
{
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(pb::Open(&window), 1);
    login(QStringLiteral("张三"), QStringLiteral("nope1"));
    login(QStringLiteral("张三"), QStringLiteral("nope2"));
    login(QStringLiteral("张三"), QStringLiteral("Zhang3"));
    EXPECT_EQ(boxes.count(), 2);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(gsopname, QStringLiteral("张三"));
}

TEST_F(Login, NoNameChosenDoesNotCountATry)
{
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(pb::Open(&window), 1);
    // Four rounds are one more than the limit for wrong passwords, so the window would have closed
    // if a blank name were counted.
    for (int i = 0; i < 4; ++i) {
        window.ddlb_login->SelectItem(1);
        window.sle_pass->setText(QString());
        window.cb_ok->Click();
    }
    ASSERT_EQ(boxes.count(), 4);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("请选择用户名！"));
    EXPECT_EQ(window.iitimes, 0);
    EXPECT_TRUE(pb::IsValid(&window));
}

// An operator list that another program's lock kept from being read is read
// again when the user opens it or presses 确定, each time in one wait; the
// message says that it will be.
TEST_F(Login, AnOperatorListWhoseReadFailedIsReadAgainOnTheNextTry)
{
    const QStringList everyone{"", "Admin", "张三", "老李", "无密码"};
    auto items = [](w_login &w) {
        QStringList out;
        for (int i = 1; i <= w.ddlb_login->TotalItems(); ++i)
            out << w.ddlb_login->Text(i);
        return out;
    };
    struct Case {
        const char *name;
        std::function<void(w_login &)> tryAgain;
        QStringList toldOnceRead; // what the try says once the list is read
    };
    // The key and modifiers are captured by value because the returned function is called long
    // after byKey has returned. The popup is hidden again so that an open list does not stand in
    // the way of the next step.
    auto byKey = [](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        return [key, mods](w_login &w) {
            w.ddlb_login->SetFocus();
            tallyra::test::press(w.ddlb_login->comboBox(), key, mods);
            w.ddlb_login->comboBox()->hidePopup();
        };
    };
    const Case cases[] = {
        {"the list opened with the mouse",
         [](w_login &w) {
             tallyra::test::clickCentre(w.ddlb_login->comboBox());
             w.ddlb_login->comboBox()->hidePopup();
         },
         {}},
        {"the list opened with F4", byKey(Qt::Key_F4), {}},
        {"the list opened with Space", byKey(Qt::Key_Space), {}},
        {"the list opened with Alt+Down", byKey(Qt::Key_Down, Qt::AltModifier), {}},
        {"确定 pressed", [](w_login &w) { w.cb_ok->Click(); }, {QStringLiteral("请选择用户名！")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case, so the count of tries starts at 0 and no list read in an
        // earlier case is left in it.
        w_login w;
        // Held by pointer so that the lock can be released in the middle of the case while the
        // window stays open.
        auto lock = std::make_unique<pb::HeldDatabase>(shop->ledgerPath(), "BEGIN EXCLUSIVE");
        ASSERT_TRUE(lock->held());
        {
            pb::ScopedMessageBoxAnswers boxes;
            // Opening succeeds although the list could not be read; the window stays usable with
            // just the blank item.
            ASSERT_EQ(pb::Open(&w), 1);
            ASSERT_EQ(boxes.count(), 1);
            const QString told = boxes.last().text;
            EXPECT_TRUE(told.startsWith(QStringLiteral("无法读出操作员名单"))) << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("再读一次"))) << told.toStdString();
            EXPECT_TRUE(told.contains(QStringLiteral("占用（锁定）"))) << told.toStdString();
            EXPECT_EQ(items(w), QStringList{""});

            // Still held: the try is told again, after one wait only.
            const tallyra::test::LockWaits trying;
            c.tryAgain(w);
            // The counter was made after Open, so the wait of the first read is not in it.
            EXPECT_EQ(trying.count(), 1) << "lock waits of the try";
            ASSERT_EQ(boxes.count(), 2);
            EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("再读一次")))
                << boxes.last().text.toStdString();
            EXPECT_EQ(items(w), QStringList{""});
            EXPECT_EQ(w.iitimes, 0);
        }
        lock.reset();
        // A new collector, so the messages told under the lock do not mix with those of the second
        // try. Opening the list should now say nothing, while 确定 finds the blank item still
        // selected and asks for a name.
        pb::ScopedMessageBoxAnswers boxes;
        c.tryAgain(w);
        EXPECT_EQ(items(w), everyone);
        QStringList told;
        for (const pb::MessageBoxRequest &r : boxes.shown())
            told << r.text;
        EXPECT_EQ(told, c.toldOnceRead);
        EXPECT_EQ(w.iitimes, 0);
        // And the list read serves the login.
        w.ddlb_login->SelectItem(w.ddlb_login->FindItem(QStringLiteral("张三")));
        w.sle_pass->setText(QStringLiteral("Zhang3"));
        w.cb_ok->Click();
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(gsopname, QStringLiteral("张三"));
        opened = 0;
        if (pb::IsValid(&w))
            pb::Close(&w);
        tallyra::test::disconnectSqlca();
    }
}

// An empty opener means there is no main window to show. The operator's name is already set by
// then and stays set, though the login window closes.
TEST_F(Login, WithoutAMainWindowTheLoginSaysSoAndCloses)
{
    setMainWindowOpener({});
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(pb::Open(&window), 1);
    login(QStringLiteral("Admin"), QString());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("主窗口尚不可用，程序将退出。"));
    EXPECT_FALSE(pb::IsValid(&window));
    EXPECT_EQ(gsopname, QStringLiteral("Admin"));
}

TEST_F(Login, ConnectionFailureKeepsOkDisabled)
{
    // The ledger's folder has gone: the data source points nowhere.
    ASSERT_TRUE(QDir(shop->path() + QStringLiteral("/dat")).removeRecursively());
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(pb::Open(&window), 1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("连接数据错误：")));
    EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
    // Chinese first; the driver's own words only on the last line, labelled.
    const QStringList lines = boxes.last().text.split(QStringLiteral("\r\n"));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("详细信息："))) << lines.last().toStdString();
    EXPECT_TRUE(window.connectionFailed());
    // The connect password never shows.
    EXPECT_FALSE(boxes.last().text.contains(connectPassword()));
    EXPECT_FALSE(gbconnect);
    EXPECT_FALSE(window.cb_ok->Enabled());
    EXPECT_EQ(window.ddlb_login->TotalItems(), 1);
    window.cb_cancel->Click();
    EXPECT_FALSE(pb::IsValid(&window));
}

// The lowest digit comes first: 66 * 256 + 65 gives 65, "A", and then 66, "B". Zero and negative
// numbers give an empty string.
TEST(LoginWindow, FtocGivesBase256Digits)
{
    EXPECT_EQ(w_login::f_toc(0), QString());
    EXPECT_EQ(w_login::f_toc(-5), QString());
    EXPECT_EQ(w_login::f_toc(65), QStringLiteral("A"));
    EXPECT_EQ(w_login::f_toc(66 * 256 + 65), QStringLiteral("AB"));
}

// The first call under a home settles the password and later calls there return the same one; a
// second home gets a different one.
TEST(LoginWindow, ConnectPasswordIsAStableSetting)
{
    tallyra::test::TempHome home;
    const QString first = connectPassword();
    EXPECT_EQ(first.size(), 10);
    EXPECT_EQ(connectPassword(), first);
    tallyra::test::TempHome other;
    EXPECT_NE(connectPassword(), first); // drawn per installation, not built in
}

} // namespace
