// Two copies of the program on one ledger: the dictionary, the operators and
// the settings never write over what the other copy stored or deleted since
// they read it, and say so in the program's words.
#include <gtest/gtest.h>

#include "admin/w_dict.h"
#include "admin/w_operator.h"
#include "admin/w_sysset.h"
#include "app/globals.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/admin/AdminTest.h"

namespace
{

using tallyra::test::AdminTest;
using tallyra::test::texts;

// Each test here opens a window so that it reads the ledger, changes the same rows behind its back
// with execLedger, and then presses save or delete in the window. The order matters: the outside
// write has to fall between the window's read and its click. A clash must give -1, a message
// naming the record, and a ledger that still holds what the other copy wrote. Case tables drive
// every test, and each round first puts its rows back to a known start.
class OtherCopy : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        gsversion = QStringLiteral("1");
        gscompany = QStringLiteral("我的小店");
        gspayway = QStringLiteral("0");
    }
    // The open event is fired by hand, so the window has done its opening work before the caller
    // gets it. The caller owns the window.
    template <class W> std::unique_ptr<W> open()
    {
        auto w = std::make_unique<W>();
        w->TriggerEvent(QStringLiteral("open"));
        return w;
    }
    // The `count` messages shown end with one that starts with `told`.
    static void expectTold(const pb::ScopedMessageBoxAnswers &boxes, const QString &told, int count = 1)
    {
        // A failed ASSERT leaves only this helper, not the calling test; it keeps last() from
        // being asked when the number of boxes is wrong.
        ASSERT_EQ(boxes.count(), count);
        EXPECT_TRUE(boxes.last().text.startsWith(told)) << boxes.last().text.toStdString();
        EXPECT_FALSE(boxes.last().text.contains(QStringLiteral("Row changed")));
    }
};

// Added to a case's text to form the expected start of the message. Texts that hold kGone are
// complete already and get nothing added.
const QString kChanged = QStringLiteral("在本窗口打开之后已被另一个程序修改");
const QString kGone = QStringLiteral("要保存的记录已不存在。\n");

TEST_F(OtherCopy, TheDictionaryNeverWritesOverAnotherCopysEntries)
{
    // The second case changes Referred, which this window never edits, and is still refused: a
    // clash counts per row, not per edited column. The fourth changes another row than the one
    // edited, so both changes survive as 青苹果|大香蕉|橙子.
    const struct {
        const char *other; // on 苹果 (100, row 1) and 香蕉 (101, row 2)
        bool deletes;      // this window deletes 香蕉; else renames 苹果 to 青苹果 and saves
        const char *told;  // "" when it goes through
        const char *left;  // the products afterwards
    } cases[] = {
        {"UPDATE DictDetail SET DName = '红苹果' WHERE ID = 100", false, "保存失败!\n第1行“苹果”",
         "红苹果|香蕉|橙子"},
        {"UPDATE DictDetail SET Referred = '苹' WHERE ID = 100", false, "保存失败!\n第1行“苹果”",
         "苹果|香蕉|橙子"},
        {"DELETE FROM DictDetail WHERE ID = 100", false, "保存失败!\n要保存的记录已不存在。\n第1行“苹果”",
         "香蕉|橙子"},
        {"UPDATE DictDetail SET DName = '大香蕉' WHERE ID = 101", false, "", "青苹果|大香蕉|橙子"},
        {"UPDATE DictDetail SET DName = '大香蕉' WHERE ID = 101", true, "删除失败!\n<香蕉>",
         "苹果|大香蕉|橙子"},
        {"DELETE FROM DictDetail WHERE ID = 101", true, "删除失败!\n要保存的记录已不存在。\n<香蕉>",
         "苹果|橙子"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.other);
        // Clearing the class and inserting fixed IDs undoes the previous case and keeps ID 100 on
        // row 1 and 101 on row 2.
        execLedger(QStringLiteral("DELETE FROM DictDetail WHERE Class = 'pname'"));
        execLedger(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (100, 'pname', 1, "
                                  "'苹果'), (101, 'pname', 2, '香蕉'), (102, 'pname', 3, '橙子')"));
        auto w = open<admin::w_dict>();
        ASSERT_EQ(w->dw_list->RowCount(), 3);
        pb::ScopedMessageBoxAnswers boxes;
        // The new name is only in the window's buffer when the other copy writes, so the clash can
        // show up no earlier than the save.
        if (!c.deletes)
            w->dw_list->SetItem(1, "dname", pb::Value(QStringLiteral("青苹果")));
        execLedger(QString::fromUtf8(c.other));
        if (c.deletes) {
            w->dw_list->SetRow(2);
            // `*c.told` is the first character, zero for an empty text: "" expects 1, anything
            // else -1.
            EXPECT_EQ(w->cb_del_clicked(), *c.told ? -1 : 1);
        } else {
            EXPECT_EQ(w->cb_save_clicked(), *c.told ? -1 : 1);
        }
        // A refused delete shows two boxes, of which the refusal is the last; a refused save shows
        // only the refusal.
        const QString told = QString::fromUtf8(c.told);
        if (!told.isEmpty())
            expectTold(boxes, told.contains(kGone) ? told : told + kChanged, c.deletes ? 2 : 1);
        // The inner SELECT sorts by DCode because group_concat is given no order of its own.
        EXPECT_EQ(rows(QStringLiteral("SELECT group_concat(DName, '|') FROM (SELECT DName FROM DictDetail "
                                      "WHERE Class = 'pname' ORDER BY DCode)")),
                  QStringList{QString::fromUtf8(c.left)});
    }
}

TEST_F(OtherCopy, TheOperatorsWindowNeverWritesOverAnotherCopysOperator)
{
    // Every case here is refused. The third leaves the operator's row alone and only adds right 5,
    // so the message must name the rights (的权限) rather than the operator alone.
    const struct {
        const char *other; // on the operator 甲, with the rights 1 and 2
        bool deletes;      // this window deletes 甲; else gives it right 3 and saves
        const char *told;
        const char *left; // 甲's name and rights afterwards
    } cases[] = {
        {"UPDATE Operators SET OpName = '乙' WHERE OpName = '甲'", false, "保存数据失败!\n操作员 <甲> ",
         "乙|1,2"},
        {"UPDATE Operators SET AutoLogin = 1 WHERE OpName = '甲'", false, "保存数据失败!\n操作员 <甲> ",
         "甲|1,2"},
        {"INSERT INTO Purview (OperID, FuncId, Flag) SELECT ID, 5, 1 FROM Operators WHERE OpName = '甲'",
         false, "保存数据失败!\n操作员 <甲> 的权限", "甲|1,2,5"},
        {"DELETE FROM Operators WHERE OpName = '甲'", false,
         "保存数据失败!\n要保存的记录已不存在。\n操作员 <甲> ", "<none>"},
        {"UPDATE Operators SET OpName = '乙' WHERE OpName = '甲'", true, "删除失败!\n操作员 <甲> ", "乙|1,2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.other);
        // The rights go first, since they are found through the operators' names; once those rows
        // are gone the subquery would match nothing. 乙 is included because some cases rename 甲 to
        // it.
        execLedger(
            QStringLiteral("DELETE FROM Purview WHERE OperID IN (SELECT ID FROM Operators WHERE OpName "
                           "IN ('甲', '乙'))"));
        execLedger(QStringLiteral("DELETE FROM Operators WHERE OpName IN ('甲', '乙')"));
        auto w = open<admin::w_operator>();
        pb::ScopedMessageBoxAnswers boxes;
        // The operator is made and saved in the same window that later clashes, so the window must
        // compare with what it stored itself, not only with what it read on opening.
        w->cb_add_clicked();
        w->sle_opname->setText(QStringLiteral("甲"));
        w->dw_2_clicked(1, QStringLiteral("f_sel"));
        w->dw_2_clicked(2, QStringLiteral("f_sel"));
        ASSERT_EQ(w->cb_save_clicked(), 1);
        // Taken before the other copy acts, because afterwards the name may be 乙 or the row gone.
        const QString id = one(QStringLiteral("SELECT ID FROM Operators WHERE OpName = '甲'"));
        const int shown = boxes.count();
        execLedger(QString::fromUtf8(c.other));
        if (c.deletes) {
            // The list still shows 甲 even though the ledger already says 乙, so the row is found by
            // the old name.
            w->dw_1->SetRow(w->dw_1->Find(QStringLiteral("opname = '甲'"), 1, w->dw_1->RowCount()));
            EXPECT_EQ(w->cb_del_clicked(), -1);
        } else {
            w->dw_2_clicked(3, QStringLiteral("f_sel"));
            EXPECT_EQ(w->cb_save_clicked(), -1);
        }
        ASSERT_EQ(boxes.count(), shown + (c.deletes ? 2 : 1));
        const QString told = QString::fromUtf8(c.told);
        EXPECT_TRUE(boxes.last().text.startsWith(told.contains(kGone) ? told : told + kChanged))
            << boxes.last().text.toStdString();
        EXPECT_EQ(one(QStringLiteral(
                          "SELECT OpName || '|' || (SELECT group_concat(FuncId) FROM (SELECT FuncId "
                          "FROM Purview WHERE OperID = %1 ORDER BY FuncId)) FROM Operators WHERE ID = %1")
                          .arg(id)),
                  QString::fromUtf8(c.left) == u"<none>" ? QString() : QString::fromUtf8(c.left));
    }
}

TEST_F(OtherCopy, TheSettingsWriteOnlyWhatTheUserChanged)
{
    // The other copy sets the name to B店 in all three cases. Unless the user typed a name, the
    // save must succeed and leave B店 in place, even when it stores a changed Payway.
    const struct {
        const char *typed; // the shop name typed, null when left as shown
        bool payway;       // 启用分期付款 ticked
        const char *told;
        const char *left; // Company, Payway afterwards
    } cases[] = {
        {nullptr, false, "", "B店|0"},
        {nullptr, true, "", "B店|1"},
        {"A店", false, "保存失败 !\n“公司名称”", "B店|0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : "-");
        // Ledger and globals are reset together, so a value saved by the previous case can't pass
        // for a change in this one.
        execLedger(QStringLiteral("UPDATE Config SET F_Val = '我的小店' WHERE F_Key = 'Company'"));
        execLedger(QStringLiteral("UPDATE Config SET F_Val = '0' WHERE F_Key = 'Payway'"));
        gscompany = QStringLiteral("我的小店");
        gspayway = QStringLiteral("0");
        auto w = std::make_unique<admin::w_sysset>();
        w->TriggerEvent(QStringLiteral("open"));
        // The window must still show the old name when the other copy writes; otherwise the first
        // two cases couldn't tell a skipped field from one written back.
        ASSERT_EQ(w->sle_company->Text(), QStringLiteral("我的小店"));
        execLedger(QStringLiteral("UPDATE Config SET F_Val = 'B店' WHERE F_Key = 'Company'"));
        if (c.typed)
            w->sle_company->setText(QString::fromUtf8(c.typed));
        // Unticked matches the stored '0', so only the second case changes this setting.
        w->cbx_payway->setChecked(c.payway);
        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_EQ(w->cb_save_clicked(), *c.told ? -1 : 1);
        if (*c.told)
            expectTold(boxes, QString::fromUtf8(c.told) + kChanged);
        else
            EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("保存成功 !")});
        EXPECT_EQ(one(QStringLiteral("SELECT (SELECT F_Val FROM Config WHERE F_Key = 'Company') || '|' || "
                                     "(SELECT F_Val FROM Config WHERE F_Key = 'Payway')")),
                  QString::fromUtf8(c.left));
    }
}

} // namespace
