// The operators window: the form follows the current operator, the rights
// grid, and saves and deletes that are checked statement by statement.
#include <gtest/gtest.h>

#include "admin/w_operator.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/admin/AdminTest.h"

namespace
{

using tallyra::test::AdminTest;
using tallyra::test::texts;

class OperatorTest : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        w = std::make_unique<admin::w_operator>();
        w->TriggerEvent(QStringLiteral("open"));
    }
    void TearDown() override
    {
        w.reset();
        AdminTest::TearDown();
    }

    QList<int> ticks() const
    {
        QList<int> r;
        for (long row = 1; row <= w->dw_2->RowCount(); ++row)
            r << int(w->dw_2->GetItemNumber(row, "f_sel"));
        return r;
    }
    void tick(long row) { w->dw_2_clicked(row, QStringLiteral("f_sel")); }
    // Enters a new operator with the given ticks and saves it.
    int addOperator(const QString &name, std::initializer_list<long> funcs, bool autologin = false)
    {
        w->cb_add_clicked();
        w->sle_opname->setText(name);
        w->cbx_2->setChecked(autologin);
        for (long f : funcs)
            tick(f);
        return w->cb_save_clicked();
    }
    long operatorCount() const { return one(QStringLiteral("SELECT Count(*) FROM Operators")).toLong(); }

    std::unique_ptr<admin::w_operator> w;
};

TEST_F(OperatorTest, OpenShowsAdminWithEveryFunctionTickedAndLocked)
{
    ASSERT_EQ(w->dw_1->RowCount(), 1); // "全部" is no operator
    EXPECT_EQ(w->sle_opname->Text(), QStringLiteral("Admin"));
    EXPECT_FALSE(w->sle_opname->Enabled());
    EXPECT_FALSE(w->cb_del->Enabled());
    EXPECT_TRUE(w->cbx_1->Checked());
    EXPECT_FALSE(w->cbx_1->Enabled());
    EXPECT_EQ(ticks(), QList<int>(8, 1));
    EXPECT_EQ(w->ilid, 1L);
    // The administrator's ticks can't be changed by clicks.
    tick(2);
    EXPECT_EQ(ticks(), QList<int>(8, 1));
}

TEST_F(OperatorTest, NewOperatorIsSavedWithItsRightsAndShownAgain)
{
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(addOperator(QStringLiteral("  收银员 "), {1, 3}, true), 1);
    EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("保存成功!")});

    const QString id = one(QStringLiteral("SELECT ID FROM Operators WHERE OpName = '收银员'"));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(one(QStringLiteral("SELECT OpName || '|' || AutoLogin || '|' || Flag || '|' || "
                                 "Coalesce(OpPassword, '') FROM Operators WHERE ID = ") +
                  id),
              QStringLiteral("收银员|1|0|"));
    EXPECT_EQ(
        rows(QStringLiteral("SELECT FuncId, Flag FROM Purview WHERE OperID = %1 ORDER BY FuncId").arg(id)),
        (QStringList{"1|1", "3|1"}));

    // The re-read list makes the entered row current and shows it.
    EXPECT_FALSE(w->ibnew);
    EXPECT_EQ(w->dw_1->RowCount(), 2);
    EXPECT_EQ(w->dw_1->GetRow(), 2);
    EXPECT_TRUE(w->dw_1->IsSelected(2));
    EXPECT_EQ(w->sle_opname->Text(), QStringLiteral("收银员"));
    EXPECT_TRUE(w->cb_del->Enabled());
    EXPECT_EQ(ticks(), (QList<int>{1, 0, 1, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(w->cbx_1->Checked());
}

TEST_F(OperatorTest, GridTicksFollowClicksAndSelectAll)
{
    w->cb_add_clicked();
    EXPECT_EQ(ticks(), QList<int>(8, 0));
    // Only the tick cell counts.
    w->dw_2_clicked(1, QStringLiteral("funcname"));
    w->dw_2_clicked(1, QStringLiteral("f_sel_t"));
    EXPECT_EQ(ticks(), QList<int>(8, 0));
    for (long r = 1; r <= 7; ++r)
        tick(r);
    EXPECT_FALSE(w->cbx_1->Checked());
    tick(8); // the last unticked one
    EXPECT_TRUE(w->cbx_1->Checked());
    tick(4);
    EXPECT_FALSE(w->cbx_1->Checked());

    w->cbx_1->setChecked(true);
    w->cbx_1_clicked();
    EXPECT_EQ(ticks(), QList<int>(8, 1));
    w->cbx_1->setChecked(false);
    w->cbx_1_clicked();
    EXPECT_EQ(ticks(), QList<int>(8, 0));
}

TEST_F(OperatorTest, ChoosingAnOperatorLoadsItsRights)
{
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(addOperator(QStringLiteral("甲"), {2, 6, 8}), 1);
    ASSERT_EQ(addOperator(QStringLiteral("乙"), {}), 1);
    ASSERT_EQ(w->dw_1->RowCount(), 3);

    w->dw_1->SetRow(2);
    EXPECT_EQ(w->sle_opname->Text(), QStringLiteral("甲"));
    EXPECT_EQ(ticks(), (QList<int>{0, 1, 0, 0, 0, 1, 0, 1}));
    w->dw_1->SetRow(3);
    EXPECT_EQ(w->sle_opname->Text(), QStringLiteral("乙"));
    EXPECT_EQ(ticks(), QList<int>(8, 0));
    EXPECT_FALSE(w->cbx_1->Checked());

    // While a save reloads the list, a change of row does nothing.
    w->ibsave = true;
    w->dw_1->SetRow(2);
    EXPECT_EQ(w->sle_opname->Text(), QStringLiteral("乙"));
    w->ibsave = false;
}

TEST_F(OperatorTest, RenameKeepsTheRowAndReplacesTheRights)
{
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(addOperator(QStringLiteral("甲"), {1, 2}), 1);
    const QString id = one(QStringLiteral("SELECT ID FROM Operators WHERE OpName = '甲'"));
    w->sle_opname->setText(QStringLiteral("丙"));
    tick(1);
    tick(5);
    ASSERT_EQ(w->cb_save_clicked(), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT OpName FROM Operators WHERE ID = ") + id), QStringLiteral("丙"));
    EXPECT_EQ(rows(QStringLiteral("SELECT FuncId FROM Purview WHERE OperID = %1 ORDER BY FuncId").arg(id)),
              (QStringList{"2", "5"}));
    EXPECT_EQ(operatorCount(), 3);
}

TEST_F(OperatorTest, NamesThatAreEmptyTakenOrTooLongAreRefused)
{
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(addOperator(QStringLiteral("收银员"), {1}), 1);
    const long before = operatorCount();
    const QString purview = rows(QStringLiteral("SELECT * FROM Purview ORDER BY OperID, FuncId")).join(u';');
    struct Case {
        QString name;
        QString message; // the start of the message shown
    } cases[] = {
        {QStringLiteral("   "), QStringLiteral("请录入操作员!")},
        {QStringLiteral("Admin"), QStringLiteral("保存数据失败!\n操作员 <Admin> 已存在")},
        {QStringLiteral("admin"), QStringLiteral("保存数据失败!\n操作员 <admin> 已存在")},
        {QStringLiteral("全部"), QStringLiteral("保存数据失败!\n操作员 <全部> 已存在")},
        {QStringLiteral(" 收银员"), QStringLiteral("保存数据失败!\n操作员 <收银员> 已存在")},
        {QString(51, u'长'), QStringLiteral("保存数据失败!\n操作员名称不能超过50个字符")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        boxes.clear();
        w->cb_add_clicked();
        w->sle_opname->setText(c.name);
        tick(2);
        EXPECT_EQ(w->cb_save_clicked(), -1);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.startsWith(c.message)) << boxes.last().text.toStdString();
        // Nothing written; the entry stays for a correction.
        EXPECT_EQ(operatorCount(), before);
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM Purview ORDER BY OperID, FuncId")).join(u';'), purview);
        EXPECT_TRUE(w->ibnew);
        EXPECT_EQ(w->sle_opname->Text(), c.name);
    }
    // Renaming an operator to a name another one holds is refused too.
    w->ibnew = false;
    w->dw_1->SetRow(1);
    w->dw_1->SetRow(2);
    ASSERT_EQ(w->sle_opname->Text(), QStringLiteral("收银员"));
    w->sle_opname->setText(QStringLiteral("Admin"));
    boxes.clear();
    EXPECT_EQ(w->cb_save_clicked(), -1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败!\n操作员 <Admin> 已存在")));
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Operators WHERE OpName = '收银员'")),
              QStringLiteral("1"));
}

TEST_F(OperatorTest, AFailingStatementRollsTheWholeSaveBack)
{
    // The rights of the new operator can't be written: the operator row
    // that was inserted before goes too, and no success is reported.
    refuse(QStringLiteral("no_rights"), QStringLiteral("INSERT ON Purview"));
    pb::ScopedMessageBoxAnswers boxes;
    const long before = operatorCount();
    EXPECT_EQ(addOperator(QStringLiteral("收银员"), {1, 2}), -1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败!\n")))
        << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("拒绝写入")));
    EXPECT_EQ(operatorCount(), before);
    EXPECT_TRUE(w->ibnew);
    EXPECT_EQ(w->ilid, 0L);

    // Once the cause is gone, saving again works.
    execLedger(QStringLiteral("DROP TRIGGER no_rights"));
    boxes.clear();
    EXPECT_EQ(w->cb_save_clicked(), 1);
    EXPECT_EQ(operatorCount(), before + 1);

    // A failing update of an existing operator's row: its rights stay too.
    const QString id = one(QStringLiteral("SELECT ID FROM Operators WHERE OpName = '收银员'"));
    refuse(QStringLiteral("no_update"), QStringLiteral("UPDATE ON Operators"));
    w->sle_opname->setText(QStringLiteral("收银员2"));
    tick(7);
    boxes.clear();
    EXPECT_EQ(w->cb_save_clicked(), -1);
    EXPECT_EQ(one(QStringLiteral("SELECT OpName FROM Operators WHERE ID = ") + id), QStringLiteral("收银员"));
    EXPECT_EQ(rows(QStringLiteral("SELECT FuncId FROM Purview WHERE OperID = %1 ORDER BY FuncId").arg(id)),
              (QStringList{"1", "2"}));
}

TEST_F(OperatorTest, DeleteAsksThenRemovesTheOperatorAndItsRights)
{
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(addOperator(QStringLiteral("收银员"), {1, 2}), 1);
    const QString id = one(QStringLiteral("SELECT ID FROM Operators WHERE OpName = '收银员'"));
    ASSERT_EQ(w->dw_1->GetRow(), 2);

    boxes.clear();
    boxes.push(2); // Cancel
    EXPECT_EQ(w->cb_del_clicked(), 0);
    EXPECT_EQ(boxes.last().text, QStringLiteral("确定要删除操作员 <收银员> ?"));
    EXPECT_EQ(boxes.last().icon, pb::Icon::Question);
    EXPECT_EQ(boxes.last().buttons, pb::Buttons::OKCancel);
    EXPECT_EQ(boxes.last().defaultButton, 2);
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Operators WHERE ID = ") + id), QStringLiteral("1"));

    boxes.push(1);
    EXPECT_EQ(w->cb_del_clicked(), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Operators WHERE ID = ") + id), QStringLiteral("0"));
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Purview WHERE OperID = ") + id), QStringLiteral("0"));
    // The first operator is shown again.
    EXPECT_EQ(w->dw_1->RowCount(), 1);
    EXPECT_EQ(w->sle_opname->Text(), QStringLiteral("Admin"));
}

TEST_F(OperatorTest, AdminAndEmptyRowsAreNeverDeleted)
{
    pb::ScopedMessageBoxAnswers boxes;
    // After "增加" the button is enabled whatever row is current.
    w->cb_add_clicked();
    ASSERT_TRUE(w->cb_del->Enabled());
    // The empty row: nothing asked, nothing deleted.
    w->dw_1->SetRow(2);
    EXPECT_EQ(w->cb_del_clicked(), 0);
    EXPECT_EQ(boxes.count(), 0);
    // "Admin": refused with a message, before any question.
    w->dw_1->SetRow(1);
    EXPECT_EQ(w->cb_del_clicked(), -1);
    EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("系统管理员 Admin 不能删除!")});
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Operators WHERE OpName = 'Admin'")),
              QStringLiteral("1"));
}

TEST_F(OperatorTest, AddTwiceStoresOneOperator)
{
    pb::ScopedMessageBoxAnswers boxes;
    w->cb_add_clicked();
    w->cb_add_clicked();
    EXPECT_EQ(w->dw_1->RowCount(), 3);
    EXPECT_EQ(w->ilrow, 3);
    w->sle_opname->setText(QStringLiteral("甲"));
    ASSERT_EQ(w->cb_save_clicked(), 1);
    EXPECT_EQ(w->dw_1->RowCount(), 2);
    EXPECT_EQ(operatorCount(), 3);
}

} // namespace

namespace
{

// A name that shows as another operator's (its letters in full width, a
// mark that shows nothing, a selector after no emoji) or only looks like it
// (a Cyrillic А) or turns its direction is refused, so that the login never
// lists two operators that look the same; nothing is written. An emoji
// sequence is part of a name, saved as typed.
TEST_F(OperatorTest, ANameThatShowsOrLooksLikeAnotherOperatorsIsRefused)
{
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(addOperator(QStringLiteral("收银员"), {1}), 1);
    const struct {
        const char16_t *name;
        const char16_t *told; // null: saved
    } cases[] = {
        {u"Admin\u200B", u"保存数据失败!\n操作员名称“Admin<U+200B>”含有看不见的字符（引号中以 <U+200B> "
                         u"标出），请删去后再保存。"},
        {u"收银员\uFE0F", u"保存数据失败!\n操作员名称“收银员<U+FE0F>”含有看不见的字符（引号中以 <U+FE0F> "
                          u"标出），请删去后再保存。"},
        {u"\u202EAdmin", u"保存数据失败!\n操作员名称“<U+202E>Admin”含有改变文字方向的字符（引号中以 <U+202E> "
                         u"标出），请删去后再保存。"},
        {u"Ａｄｍｉｎ", u"保存数据失败!\n操作员 <Ａｄｍｉｎ> 已存在（已有的是 <Admin>），请换一个名称。"},
        {u"\u0410dmin", u"保存数据失败!\n操作员名称“\u0410dmin”与已有的“Admin”看起来一样，但字符不同：U+0410 "
                        u"CYRILLIC CAPITAL "
                        u"LETTER A（“Admin”中为 U+0041 LATIN CAPITAL LETTER A），请换一个名称。"},
        {u"收银员\u2615\uFE0F", nullptr},
    };
    for (const auto &c : cases) {
        const QString name = QStringView(c.name).toString();
        SCOPED_TRACE(name.toStdString());
        const long before = operatorCount();
        boxes.clear();
        w->cb_add_clicked();
        w->sle_opname->setText(name);
        if (!c.told) {
            EXPECT_EQ(w->cb_save_clicked(), 1);
            EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("保存成功!")});
            EXPECT_EQ(rows(QStringLiteral("SELECT OpName FROM Operators WHERE ID > 2 ORDER BY ID")),
                      (QStringList{QStringLiteral("收银员"), name}));
            continue;
        }
        EXPECT_EQ(w->cb_save_clicked(), -1);
        EXPECT_EQ(texts(boxes), QStringList{QStringView(c.told).toString()});
        EXPECT_EQ(operatorCount(), before);
    }
    // A name kept as it is saves again whatever another operator is named.
    w->dw_1->SetRow(1);
    w->dw_1->SetRow(2);
    ASSERT_EQ(w->sle_opname->Text(), QStringLiteral("收银员"));
    boxes.clear();
    EXPECT_EQ(w->cb_save_clicked(), 1);
}

// A name with half of a surrogate pair, or a NUL (at which the driver would
// cut it), pasted into the name box of a new operator, is refused naming the
// box and showing where it stands; nothing is saved.
TEST_F(OperatorTest, AHalfCharacterPastedIntoTheNameIsRefusedNamingTheBox)
{
    const struct {
        QString pasted;
        const char16_t *told;
    } cases[] = {
        {QStringLiteral("收银") + QChar(char16_t(0xD83D)),
         u"保存数据失败!\n操作员“收银<U+D83D>”含有残缺的字符（引号中以 <U+D83D> 标出），请删去后再保存。"},
        {QStringLiteral("收") + QChar(u'\0') + QStringLiteral("银"),
         u"保存数据失败!\n操作员“收<U+0000>银”含有空字符（引号中以 <U+0000> 标出），请删去后再保存。"},
    };
    const QString before = rows(QStringLiteral("SELECT * FROM Operators ORDER BY ID")).join(u';');
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringView(c.told).toString().toStdString());
        pb::ScopedMessageBoxAnswers boxes;
        admin::w_operator dlg;
        tallyra::test::whileOpen(dlg, [&] {
            tallyra::test::clickCentre(dlg.cb_add->widget());
            tallyra::test::pasteInto(dlg.sle_opname, c.pasted);
            EXPECT_EQ(dlg.sle_opname->Text(), c.pasted);
            tallyra::test::clickCentre(dlg.cb_save->widget());
        });
        EXPECT_EQ(texts(boxes), QStringList{QStringView(c.told).toString()});
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM Operators ORDER BY ID")).join(u';'), before);
    }
}

// An operator stored before with a name whose bytes are no UTF-8 shows it
// with the replacement character. A save of its rights and its auto-login,
// the name left as shown, keeps those bytes; the name changed by typing, or
// a new operator named by a paste, is stored as the box holds it, the
// replacement character and all, with the rights ticked.
TEST_F(OperatorTest, ANameStoredWithBrokenBytesIsKeptOnlyWhileItIsLeftAsShown)
{
    const QString broken = QStringLiteral("CAST(X'E694B6EDA0BD' AS TEXT)");
    const QString kept = QStringLiteral("E694B6EDA0BD");
    execLedger(QStringLiteral("INSERT INTO Operators (ID, OpName, AutoLogin, Flag) VALUES (9, %1, 0, '0')")
                   .arg(broken));
    enum class Name { Left, TypedAfter, NewPasted };
    const struct {
        Name how;
        const char16_t *entered;
    } cases[] = {
        {Name::Left, u""},
        {Name::TypedAfter, u"2"},
        {Name::NewPasted, u"收\uFFFD员"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.how));
        execLedger(QStringLiteral("DELETE FROM Operators WHERE ID > 9; DELETE FROM Purview WHERE OperID = 9; "
                                  "UPDATE Operators SET OpName = %1, AutoLogin = 0 WHERE ID = 9")
                       .arg(broken));
        const QString entered = QStringView(c.entered).toString();
        QString name;
        pb::ScopedMessageBoxAnswers boxes;
        admin::w_operator dlg;
        tallyra::test::whileOpen(dlg, [&] {
            ASSERT_EQ(dlg.dw_1->RowCount(), 2);
            dlg.dw_1->SetRow(2);
            EXPECT_TRUE(dlg.sle_opname->Text().startsWith(QStringLiteral("收\uFFFD")))
                << dlg.sle_opname->Text().toStdString();
            if (c.how == Name::NewPasted) {
                tallyra::test::clickCentre(dlg.cb_add->widget());
                tallyra::test::pasteInto(dlg.sle_opname, entered);
            } else if (c.how == Name::TypedAfter) {
                tallyra::test::clickCentre(dlg.sle_opname->widget());
                tallyra::test::press(dlg.sle_opname->widget(), Qt::Key_End);
                tallyra::test::type(dlg.sle_opname->widget(), entered);
            }
            name = dlg.sle_opname->Text();
            tallyra::test::clickCentre(dlg.cbx_2->widget());
            dlg.dw_2_clicked(3, QStringLiteral("f_sel"));
            tallyra::test::clickCentre(dlg.cb_save->widget());
        });
        EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("保存成功!")});
        const QString typed = QString::fromLatin1(name.toUtf8().toHex().toUpper());
        EXPECT_EQ(rows(QStringLiteral("SELECT ID, hex(OpName), AutoLogin FROM Operators WHERE ID >= 9")),
                  (c.how == Name::NewPasted
                       ? QStringList{"9|" + kept + "|0", "10|" + typed + "|1"}
                       : QStringList{"9|" + (c.how == Name::Left ? kept : typed) + "|1"}));
        EXPECT_EQ(rows(QStringLiteral("SELECT OperID, FuncId FROM Purview WHERE OperID > 1")),
                  QStringList{c.how == Name::NewPasted ? QStringLiteral("10|3") : QStringLiteral("9|3")});
    }
}

// An operator whose name another program stored as bytes (a BLOB) rather
// than as text shows as those bytes written out ("X'E694…'"), and the login,
// which finds the operator by the name shown, as text, never finds it. A save
// with the name left as shown stores it as the text shown, nothing of the
// bytes lost, with the rights and auto-login ticked: the name shown then
// finds the operator.
TEST_F(OperatorTest, ANameStoredAsBytesIsSavedAsItIsShown)
{
    execLedger(QStringLiteral("INSERT INTO Operators (ID, OpName, AutoLogin, Flag) "
                              "VALUES (9, CAST('收银员' AS BLOB), 0, '0')"));
    const QString shown = QStringLiteral("X'E694B6E993B6E59198'");
    // As the login finds the operator chosen.
    const QString byName = QStringLiteral("SELECT ID FROM Operators WHERE OpName = '%1' AND Flag = '0'")
                               .arg(QString(shown).replace(u'\'', QStringLiteral("''")));
    ASSERT_EQ(rows(byName), QStringList());
    pb::ScopedMessageBoxAnswers boxes;
    admin::w_operator dlg;
    tallyra::test::whileOpen(dlg, [&] {
        ASSERT_EQ(dlg.dw_1->RowCount(), 2);
        dlg.dw_1->SetRow(2);
        EXPECT_EQ(dlg.sle_opname->Text(), shown);
        tallyra::test::clickCentre(dlg.cbx_2->widget());
        dlg.dw_2_clicked(3, QStringLiteral("f_sel"));
        tallyra::test::clickCentre(dlg.cb_save->widget());
    });
    EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(
        rows(QStringLiteral("SELECT ID, typeof(OpName), OpName, AutoLogin FROM Operators WHERE ID >= 9")),
        QStringList{QStringLiteral("9|text|") + shown + QStringLiteral("|1")});
    EXPECT_EQ(rows(byName), QStringList{QStringLiteral("9")});
    EXPECT_EQ(rows(QStringLiteral("SELECT OperID, FuncId FROM Purview WHERE OperID > 1")),
              QStringList{QStringLiteral("9|3")});
}

// An operator renamed is read as a new name is: to a name that only looks
// like another operator's (a Cyrillic А for the A of Admin), or that holds a
// mark that shows nothing, or begins with a combining mark, it is refused,
// and keeps its name. So is a new operator that begins with a combining mark.
TEST_F(OperatorTest, ARenamedOperatorIsReadAsANewNameIs)
{
    pb::ScopedMessageBoxAnswers boxes;
    ASSERT_EQ(addOperator(QStringLiteral("李四"), {1}), 1);
    const QString id = one(QStringLiteral("SELECT ID FROM Operators WHERE OpName = '李四'"));
    const struct {
        const char16_t *name;
        const char16_t *told;
    } cases[] = {
        {u"\u0410dmin",
         u"保存数据失败!\n操作员名称“\u0410dmin”与已有的“Admin”看起来一样，但字符不同：U+0410 "
         u"CYRILLIC CAPITAL LETTER A（“Admin”中为 U+0041 LATIN CAPITAL LETTER A），请换一个名称。"},
        {u"李四\u200B", u"保存数据失败!\n操作员名称“李四<U+200B>”含有看不见的字符（引号中以 <U+200B> "
                        u"标出），请删去后再保存。"},
        {u"\u0301李四",
         u"保存数据失败!\n操作员名称“<U+0301>李四”以组合符号开头，前面没有可与之组合的字符（引号中以 "
         u"<U+0301> 标出），请删去后再保存。"},
    };
    for (const bool renamed : {true, false}) {
        for (const auto &c : cases) {
            const QString name = QStringView(c.name).toString();
            SCOPED_TRACE((renamed ? "renamed to \"" : "new \"") + name.toStdString() + "\"");
            boxes.clear();
            if (renamed) {
                w->dw_1->SetRow(1);
                w->dw_1->SetRow(2);
                ASSERT_EQ(w->sle_opname->Text(), QStringLiteral("李四"));
                ASSERT_FALSE(w->ibnew);
            } else {
                w->cb_add_clicked();
            }
            w->sle_opname->setText(name);
            EXPECT_EQ(w->cb_save_clicked(), -1);
            EXPECT_EQ(texts(boxes), QStringList{QStringView(c.told).toString()});
            EXPECT_EQ(rows(QStringLiteral("SELECT ID, OpName FROM Operators WHERE ID > 2 ORDER BY ID")),
                      QStringList{id + QStringLiteral("|李四")});
        }
    }
}

} // namespace
