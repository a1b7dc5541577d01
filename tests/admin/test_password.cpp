// The password change: its rules in their order, the old password checked
// against the stored hash, the new one stored as a hash.
#include <gtest/gtest.h>

#include "admin/w_password.h"
#include "app/password_hash.h"
#include "platform/runtime/Characters.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/admin/AdminTest.h"

namespace
{

using tallyra::test::AdminTest;

class PasswordTest : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        execLedger(QStringLiteral("INSERT INTO Operators (ID, OpName, OpPassword) VALUES (7, '收银员', '%1')")
                       .arg(hashPassword(QStringLiteral("abc123"))));
        gsopname = QStringLiteral("收银员");
        glopid = 7;
    }
    QString stored() const
    {
        return one(QStringLiteral("SELECT Coalesce(OpPassword, '') FROM Operators WHERE ID = 7"));
    }
    // Types the three texts and confirms; answers the result and the boxes shown.
    int confirm(admin::w_password &w, const QString &old, const QString &pass, const QString &again,
                pb::ScopedMessageBoxAnswers &boxes)
    {
        boxes.clear();
        w.sle_oldpassword->setText(old);
        w.sle_password->setText(pass);
        w.sle_password1->setText(again);
        return w.cb_ok_clicked();
    }
};

TEST_F(PasswordTest, RulesAreCheckedInTheirOrder)
{
    const QString before = stored();
    struct Case {
        QString old, pass, again;
        QString title, message;
        const char *focus;
    } cases[] = {
        {"abc123", "", "", "提示信息", "新密码不能为空！", "sle_password"},
        {"abc123", "   ", "", "提示信息", "新密码不能为空！", "sle_password"},
        {"wrong", "1abc", "x", "提示信息", "新密码的第一个字符应为字母！", "sle_password"},
        {"wrong", "ab", "x", "提示信息", "新密码长度不能小于3位！", "sle_password"},
        // The confirmation comes before the old password.
        {"wrong", "abc", "abd", "提示信息", "确认密码和新密码不一致，请重新输入！", "sle_password1"},
        {"abc123", "Secret1", "secret1", "提示信息", "确认密码和新密码不一致，请重新输入！", "sle_password1"},
        {"wrong", "abc", " abc ", "提示信息", "原密码不正确，请重新输入！", "sle_oldpassword"},
        {"ABC123", "abc", "abc", "提示信息", "原密码不正确，请重新输入！", "sle_oldpassword"},
        // Past the window's own rules, the password rules refuse with their text.
        {"abc123", "_abc", "_abc", "提示", "口令首位字符只能是字母！", nullptr},
        {"abc123", "ab c", "ab c", "提示", "口令中只能包含字母和数字！", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        admin::w_password w;
        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_EQ(confirm(w, c.old, c.pass, c.again, boxes), -1);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, c.title);
        EXPECT_EQ(boxes.last().text, c.message);
        EXPECT_EQ(stored(), before);
        // The field to correct gets the focus; a refusal by the password rules moves none.
        const QWidget *focus = w.widget()->focusWidget();
        EXPECT_EQ(focus ? focus->objectName() : QString(), QString::fromLatin1(c.focus));
    }
}

TEST_F(PasswordTest, ANewPasswordIsStoredAsAHash)
{
    struct Case {
        QString old, pass;
    } cases[] = {
        {" abc123 ", " Abc "},      // blanks around any text don't count; 3 characters pass
        {"Abc", QString(30, u'x')}, // 30 characters pass
    };
    for (const Case &c : cases) {
        admin::w_password w;
        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_EQ(confirm(w, c.old, c.pass, c.pass.trimmed(), boxes), 1);
        EXPECT_EQ(boxes.last().text, QStringLiteral("密码修改成功！"));
        const QString hash = stored();
        EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$"))) << hash.toStdString();
        EXPECT_EQ(verifyPassword(hash, c.pass.trimmed()), PasswordCheck::Match);
        EXPECT_EQ(verifyPassword(hash, c.old.trimmed()), PasswordCheck::Mismatch);
    }
}

TEST_F(PasswordTest, AnOperatorWithoutPasswordPassesOnlyWithAnEmptyOldOne)
{
    execLedger(QStringLiteral("UPDATE Operators SET OpPassword = NULL WHERE ID = 7"));
    admin::w_password w;
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(confirm(w, QStringLiteral("x"), QStringLiteral("abc"), QStringLiteral("abc"), boxes), -1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("原密码不正确，请重新输入！"));
    EXPECT_EQ(confirm(w, QString(), QStringLiteral("abc"), QStringLiteral("abc"), boxes), 1);
    EXPECT_EQ(verifyPassword(stored(), QStringLiteral("abc")), PasswordCheck::Match);
}

TEST_F(PasswordTest, AFailedReadOrUpdateChangesNothing)
{
    const QString before = stored();
    {
        // The operator's row can't be read: the change stops with a message.
        glopid = 99;
        admin::w_password w;
        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_EQ(confirm(w, QStringLiteral("abc123"), QStringLiteral("abc"), QStringLiteral("abc"), boxes),
                  -1);
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("读取原密码失败，密码未修改！")));
        glopid = 7;
    }
    refuse(QStringLiteral("no_pass"), QStringLiteral("UPDATE ON Operators"));
    admin::w_password w;
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(confirm(w, QStringLiteral("abc123"), QStringLiteral("abc"), QStringLiteral("abc"), boxes), -1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("密码修改失败！")));
    EXPECT_EQ(stored(), before);
}

TEST_F(PasswordTest, TheFieldsTakeAtMostThirtyMaskedCharacters)
{
    admin::w_password w;
    for (pb::SingleLineEdit *e : {w.sle_oldpassword, w.sle_password, w.sle_password1}) {
        EXPECT_TRUE(e->Password());
        EXPECT_EQ(e->Limit(), 30);
    }
    EXPECT_TRUE(w.cb_ok->isDefault());
    EXPECT_TRUE(w.cb_cancel->isCancel());
}

// Half of a surrogate pair pasted into any of the three boxes is refused,
// naming the box and the place of the half, never the password; the place
// counts characters, an emoji as one, from 1 for the first. The caret goes
// back to that box and nothing is stored.
TEST_F(PasswordTest, AHalfCharacterPastedIntoABoxIsRefusedNamingTheBox)
{
    const QString before = stored();
    const QString half = QStringLiteral("ab") + QChar(char16_t(0xD83D)) + QStringLiteral("c");
    const struct {
        const char *box;
        QString pasted;
        const char16_t *told;
    } cases[] = {
        {"sle_oldpassword", half, u"原密码的第3个字符残缺（<U+D83D>），请重新输入！"},
        {"sle_password", half, u"新密码的第3个字符残缺（<U+D83D>），请重新输入！"},
        {"sle_password1", half, u"确认密码的第3个字符残缺（<U+D83D>），请重新输入！"},
        {"sle_oldpassword", QChar(char16_t(0xDC4D)) + QStringLiteral("abc123"),
         u"原密码的第1个字符残缺（<U+DC4D>），请重新输入！"},
        {"sle_password", QStringLiteral("a\U0001F44D") + QChar(char16_t(0xD83D)) + QStringLiteral("bc"),
         u"新密码的第3个字符残缺（<U+D83D>），请重新输入！"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + pb::loneSurrogatesWritten(c.pasted).toStdString());
        pb::ScopedMessageBoxAnswers boxes;
        admin::w_password w;
        tallyra::test::whileOpen(w, [&] {
            for (pb::SingleLineEdit *e : {w.sle_oldpassword, w.sle_password, w.sle_password1})
                tallyra::test::pasteInto(
                    e, e->ClassName() == QLatin1String(c.box) ? c.pasted : QStringLiteral("abc123"));
            tallyra::test::clickCentre(w.cb_ok->widget());
            EXPECT_TRUE(w.isOpen());
            EXPECT_EQ(QApplication::focusWidget(), w.control(QLatin1String(c.box))->widget());
        });
        EXPECT_EQ(tallyra::test::texts(boxes), QStringList{QStringView(c.told).toString()});
        EXPECT_EQ(stored(), before);
    }
}

} // namespace
