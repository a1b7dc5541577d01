// The main window's commands open the purchase and client editors, and a
// save shows at once in the main window's lists.
#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "controls/listbar/u_cst_buttonlistbar.h"
#include "ledger/w_client.h"
#include "ledger/w_purchase.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "tests/ledger/EditorFixture.h"

using tallyra::test::EditorTest;

namespace
{

// Runs the main window's add, modify and double-click commands, works the purchase or client
// editor each one opens, and checks the lists after the save. `command` installs a modal handler,
// runs the command and hands the opened editor to the test's lambda, so typing, clicking and
// checking happen before the command returns. The first two tests insert one record and then
// change that same record, so their steps depend on order. The last test opens the editors
// directly and sends them keys.
class EditorCommands : public EditorTest
{
protected:
    // Runs a main-window command; `act` gets the editor it opened and the
    // parameter it was opened with.
    template <class Editor>
    void command(const std::function<void()> &run, const std::function<void(Editor &, const QString &)> &act)
    {
        // The checks in `act` run only if a window opens; without this count, a command that
        // opened nothing would pass.
        int opened = 0;
        pb::ScopedModalHandler handler([&](pb::Window &w) {
            ++opened;
            auto *editor = qobject_cast<Editor *>(&w);
            // ASSERT leaves only the handler lambda, so a window of the wrong type skips `act` and
            // its null pointer is not dereferenced.
            ASSERT_NE(editor, nullptr) << w.ClassName().toStdString();
            act(*editor, editor->isupdate);
        });
        run();
        EXPECT_EQ(opened, 1);
    }
};

} // namespace

TEST_F(EditorCommands, PurchaseAddedFromTheListShowsInPurchasesAndStock)
{
    w_main &w = open();
    w.uo_listbar->of_selectbutton(qint32(2));
    // The client test passes `wf_button` the same caption, so the selected page decides which
    // editor opens and has to be right first.
    ASSERT_EQ(w.ilfuncno, 2);
    // Starting from an empty list makes row 1 below the purchase saved here.
    ASSERT_EQ(w.dw_purchase->RowCount(), 0);
    command<w_purchase>(
        [&] { w.wf_button(QStringLiteral("新增")); },
        [&](w_purchase &e, const QString &mode) {
            EXPECT_EQ(mode, QStringLiteral("insert"));
            ASSERT_EQ(type(e.dw_1, QStringLiteral("pname"), QStringLiteral("碧螺春")), 1);
            ASSERT_EQ(type(e.dw_1, QStringLiteral("qty"), QStringLiteral("4")), 1);
            ASSERT_EQ(type(e.dw_1, QStringLiteral("price"), QStringLiteral("25")), 1);
            e.cb_save->Click();
            // The lists were read again while the editor is still open.
            ASSERT_EQ(w.dw_purchase->RowCount(), 1);
            EXPECT_EQ(w.dw_purchase->displayText(QStringLiteral("pname"), 1), QStringLiteral("碧螺春"));
            ASSERT_EQ(w.dw_stock->RowCount(), 1);
            EXPECT_EQ(w.dw_stock->displayText(QStringLiteral("pname"), 1), QStringLiteral("碧螺春"));
            EXPECT_EQ(w.dw_stock->GetItemNumber(1, QStringLiteral("stock")), 4);
            // The insert editor is still open after its save, so it has to be closed for the
            // command to return.
            e.cb_quit->Click();
        });

    // "修改" and a double-click open the current purchase with its values.
    const std::function<void()> openers[] = {
        [&] { w.wf_button(QStringLiteral("修改")); },
        [&] { w.dw_purchase->TriggerEvent(QStringLiteral("doubleclicked")); },
    };
    // Starts away from the stored 4 and grows each pass, so a lost save cannot match: the passes
    // expect stock 5 and amount 125, then 6 and 150. Stock follows the changed quantity and is not
    // added to, which would give 9.
    double qty = 5;
    for (const auto &run : openers) {
        command<w_purchase>(run, [&](w_purchase &e, const QString &mode) {
            EXPECT_EQ(mode, QStringLiteral("update"));
            ASSERT_EQ(e.dw_1->RowCount(), 1);
            EXPECT_EQ(e.dw_1->displayText(QStringLiteral("pname"), 1), QStringLiteral("碧螺春"));
            EXPECT_EQ(e.dw_1->GetItemNumber(1, QStringLiteral("price")), 25);
            ASSERT_EQ(type(e.dw_1, QStringLiteral("qty"), QString::number(qty)), 1);
            e.cb_save->Click();
        });
        EXPECT_EQ(w.dw_stock->GetItemNumber(1, QStringLiteral("stock")), qty);
        EXPECT_EQ(w.dw_purchase->GetItemNumber(1, QStringLiteral("amount")), qty * 25);
        ++qty;
    }
}

TEST_F(EditorCommands, ClientAddedAndChangedFromTheList)
{
    w_main &w = open();
    w.uo_listbar->of_selectbutton(qint32(6));
    ASSERT_EQ(w.ilfuncno, 6);
    command<w_client>([&] { w.wf_button(QStringLiteral("新增")); },
                      [&](w_client &e, const QString &mode) {
                          EXPECT_EQ(mode, QStringLiteral("insert"));
                          ASSERT_EQ(type(e.dw_1, QStringLiteral("username"), QStringLiteral("小明")), 1);
                          ASSERT_EQ(type(e.dw_1, QStringLiteral("phone"), QStringLiteral("13800000000")), 1);
                          e.cb_save->Click();
                          ASSERT_EQ(w.dw_client->RowCount(), 1);
                          EXPECT_EQ(w.dw_client->displayText(QStringLiteral("username"), 1),
                                    QStringLiteral("小明"));
                          e.cb_quit->Click();
                      });
    const std::function<void()> openers[] = {
        [&] { w.wf_button(QStringLiteral("修改")); },
        [&] { w.dw_client->TriggerEvent(QStringLiteral("doubleclicked")); },
    };
    // Both differ from the inserted number and from each other, so each opener has to store its
    // own value: the button 111, the double-click 222.
    const QString phones[] = {QStringLiteral("111"), QStringLiteral("222")};
    for (int i = 0; i < 2; ++i) {
        command<w_client>(openers[i], [&](w_client &e, const QString &mode) {
            EXPECT_EQ(mode, QStringLiteral("update"));
            ASSERT_EQ(e.dw_1->RowCount(), 1);
            EXPECT_EQ(e.dw_1->displayText(QStringLiteral("username"), 1), QStringLiteral("小明"));
            ASSERT_EQ(type(e.dw_1, QStringLiteral("phone"), phones[i]), 1);
            e.cb_save->Click();
        });
        EXPECT_EQ(w.dw_client->GetItemString(1, QStringLiteral("phone")), phones[i]);
    }
}

namespace
{

// `sendEvent` delivers before it returns, so the event can live on the stack and the caller can
// test `isOpen` straight away.
void pressKey(pb::Window &w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w.widget(), &press);
}

} // namespace

TEST_F(EditorCommands, EnterNeverSavesAndEscLeavesWithoutAsking)
{
    pb::ScopedMessageBoxAnswers boxes;
    const auto check = [&](pb::Window &w, pb::DataWindow *dw, const char *column, const char *text) {
        // Typing first leaves an unsaved entry, so Return has something to save and Esc something
        // to ask about.
        ASSERT_EQ(type(dw, QString::fromLatin1(column), QString::fromUtf8(text)), 1);
        // The cast needs `w` to be a `RecordEditor`, as both windows passed in below are.
        EXPECT_EQ(w.cancelButton(), static_cast<ledger::RecordEditor &>(w).cb_quit);
        pressKey(w, Qt::Key_Return);
        EXPECT_TRUE(w.isOpen());
        pressKey(w, Qt::Key_Escape);
        EXPECT_FALSE(w.isOpen());
    };
    EXPECT_TRUE(drive<w_purchase>(QStringLiteral("new"), [&](w_purchase &w) {
                    check(w, w.dw_1, "pname", "乌龙");
                }).isNull());
    EXPECT_TRUE(drive<w_client>(QStringLiteral("new"), [&](w_client &w) {
                    check(w, w.dw_1, "username", "小明");
                }).isNull());
    EXPECT_EQ(boxes.count(), 0);
    // Counts cannot be negative, so a sum of 0 means each is 0: no purchase, no client and no
    // dictionary entry for either typed name.
    EXPECT_EQ(one(QStringLiteral("SELECT (SELECT Count(*) FROM Purchase) + (SELECT Count(*) FROM Client) + "
                                 "(SELECT Count(*) FROM DictDetail WHERE DName IN ('乌龙', '小明'))")),
              QStringLiteral("0"));
}
