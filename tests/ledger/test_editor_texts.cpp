// Texts in the record editors' boxes as Unicode has them: a limit keeps the
// whole characters that fit, a text with half of a surrogate pair or a NUL
// is refused naming its box, a short name ends at a character, and a text stored before
// with bytes that are no UTF-8 stays as stored unless its box is changed, as
// does every text whose box is left as it was read.
#include <gtest/gtest.h>

#include <QKeySequence>
#include <QUtf8StringView>

#include <functional>

#include "ledger/w_client.h"
#include "ledger/w_purchase.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/ledger/SaleFixture.h"

namespace
{

using tallyra::test::SaleEditor;

enum class Editor { Sale, Purchase, Client };

const QString kThumb = QStringLiteral("\U0001F44D");
const QString kFamily = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");

class EditorTexts : public SaleEditor
{
protected:
    // The online-shop edition, where every box of the sale shows.
    void SetUp() override
    {
        SaleEditor::SetUp();
        gsversion = QStringLiteral("2");
    }
    // Opens `editor` with `parm` and runs `act` while it is open.
    void run(Editor editor, const QString &parm, const std::function<void(ledger::RecordEditor &)> &act)
    {
        switch (editor) {
        case Editor::Sale:
            drive<w_sale>(parm, [&](w_sale &w) { act(w); });
            break;
        case Editor::Purchase:
            drive<w_purchase>(parm, [&](w_purchase &w) { act(w); });
            break;
        case Editor::Client:
            drive<w_client>(parm, [&](w_client &w) { act(w); });
            break;
        }
    }
    // In a new record, what the save needs first: the product 乌龙, or the
    // buyer 张三, typed as the number of its entry.
    void enterWhatIsNeeded(Editor editor, ledger::RecordEditor &w, const QString &except)
    {
        const QString column =
            editor == Editor::Client ? QStringLiteral("username") : QStringLiteral("pname");
        if (column == except)
            return;
        const QString entry = editor == Editor::Client ? QStringLiteral("301") : QStringLiteral("201");
        ASSERT_NO_FATAL_FAILURE(enterByHand(w, w.dw_1, column, entry, ByHand::Typed));
    }
    // Stores, as SQL expressions give them, sale 1 with its order number and
    // comments, the supplier's number of purchase 1 and the address of
    // client 9.
    void storeTexts(const QString &orderNo, const QString &comments, const QString &supplierNo,
                    const QString &address)
    {
        exec(QStringLiteral(
                 "INSERT INTO Sale (ID, OrderNo, ClientID, PName, Qty, Price, Amount, Unpaid, Paid, "
                 "Status, PayTime, Comments) VALUES (1, %1, 0, 201, 1, 1, 1, 0, 1, '76', "
                 "'2026-04-05 10:00:00', %2)")
                 .arg(orderNo, comments));
        exec(QStringLiteral("UPDATE Purchase SET Supplierno = %1 WHERE ID = 1").arg(supplierNo));
        exec(QStringLiteral("UPDATE Client SET Address = %1 WHERE ID = 9").arg(address));
    }
    // Whether the bytes of `column` in every row of `table` are UTF-8.
    bool storedAsUtf8(const QString &table, const QString &column)
    {
        for (const QString &hex : rows(QStringLiteral("SELECT hex(%1) FROM %2").arg(column, table)))
            if (!QUtf8StringView(QByteArray::fromHex(hex.toLatin1())).isValidUtf8())
                return false;
        return true;
    }
    QStringList everything()
    {
        return rows(QStringLiteral("SELECT (SELECT Count(*) FROM Sale), (SELECT Count(*) FROM Purchase), "
                                   "(SELECT Count(*) FROM Client), (SELECT Count(*) FROM DictDetail)"));
    }
};

// Half of a surrogate pair, or a NUL (at which the driver would cut the
// text), pasted into a box, a text box or a drop-down that takes typing,
// refuses the save naming the box as the window labels it and showing where
// it stands; nothing is stored.
TEST_F(EditorTexts, AHalfCharacterPastedIntoABoxIsRefusedNamingTheBox)
{
    const QString half = QStringLiteral("茶") + QChar(char16_t(0xD83D));
    const QString halfTold = QStringLiteral("“茶<U+D83D>”含有残缺的字符（引号中以 <U+D83D> 标出）");
    const QString nul = QStringLiteral("茶") + QChar(u'\0') + QStringLiteral("叶");
    const QString nulTold = QStringLiteral("“茶<U+0000>叶”含有空字符（引号中以 <U+0000> 标出）");
    const struct {
        Editor editor;
        const char *column;
        const char16_t *box;
        const QString &pasted, &told;
    } cases[] = {
        {Editor::Sale, "pname", u"商品", half, halfTold},
        {Editor::Sale, "orderno", u"订单编号", half, halfTold},
        {Editor::Sale, "username", u"买家会员名", half, halfTold},
        {Editor::Sale, "comments", u"买家留言", half, halfTold},
        {Editor::Sale, "deliverycmp", u"物流公司", half, halfTold}, // the form's last column
        {Editor::Purchase, "pname", u"商品", half, halfTold},
        {Editor::Purchase, "supplier", u"供应商", half, halfTold},
        {Editor::Purchase, "supplierno", u"供应商单号", half, halfTold},
        {Editor::Purchase, "remark", u"备注", half, halfTold}, // the form's last column
        {Editor::Client, "username", u"买家会员名", half, halfTold},
        {Editor::Client, "consignee", u"收货人", half, halfTold},
        {Editor::Client, "address", u"收货地址", half, halfTold},
        {Editor::Client, "email", u"Email", half, halfTold}, // the form's last column
        {Editor::Sale, "comments", u"买家留言", nul, nulTold},
        {Editor::Purchase, "supplierno", u"供应商单号", nul, nulTold},
        {Editor::Client, "address", u"收货地址", nul, nulTold},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        const QStringList before = everything();
        pb::ScopedMessageBoxAnswers boxes;
        run(c.editor, QStringLiteral("new"), [&](ledger::RecordEditor &w) {
            ASSERT_NO_FATAL_FAILURE(enterWhatIsNeeded(c.editor, w, QLatin1String(c.column)));
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, w.dw_1, QLatin1String(c.column), c.pasted, ByHand::Pasted));
            w.cb_save->Click();
            EXPECT_TRUE(w.isOpen());
        });
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
        EXPECT_EQ(boxes.last().text,
                  QStringView(c.box).toString() + c.told + QStringLiteral("，请删去后再保存 !"));
        EXPECT_EQ(everything(), before);
    }
}

// A text pasted into a box with a limit keeps the whole characters that fit:
// an emoji one unit beyond is left out whole, and what is stored is UTF-8.
TEST_F(EditorTexts, ABoxLimitKeepsTheWholeCharactersThatFit)
{
    const struct {
        Editor editor;
        const char *column, *table, *dbColumn;
        int limit;
    } cases[] = {
        {Editor::Sale, "comments", "Sale", "Comments", 200},
        {Editor::Sale, "orderno", "Sale", "OrderNo", 30},
        {Editor::Sale, "deliveryno", "Sale", "DeliveryNo", 20},
        {Editor::Purchase, "supplierno", "Purchase", "Supplierno", 30},
        {Editor::Client, "address", "Client", "Address", 255},
        {Editor::Client, "tel", "Client", "Tel", 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        const QString kept(c.limit - 1, u'8');
        pb::ScopedMessageBoxAnswers boxes;
        run(c.editor, QStringLiteral("new"), [&](ledger::RecordEditor &w) {
            ASSERT_NO_FATAL_FAILURE(enterWhatIsNeeded(c.editor, w, QString()));
            ASSERT_NO_FATAL_FAILURE(clickIntoBox(w, w.dw_1, QLatin1String(c.column)));
            tallyra::test::press(w.widget(), Qt::Key_A, Qt::ControlModifier);
            tallyra::test::paste(w.widget(), kept + kThumb);
            EXPECT_EQ(w.dw_1->editor()->text(), kept);
            tallyra::test::press(w.widget(), Qt::Key_Tab);
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        EXPECT_EQ(one(QStringLiteral("SELECT %1 FROM %2 ORDER BY ID DESC LIMIT 1")
                          .arg(QLatin1String(c.dbColumn), QLatin1String(c.table))),
                  kept);
        EXPECT_TRUE(storedAsUtf8(QLatin1String(c.table), QLatin1String(c.dbColumn)));
    }
}

// A new product's short name is the last five units of its name from a
// character on: never half of an emoji, nor an accent without its letter.
TEST_F(EditorTexts, AShortNameBeginsAtACharacter)
{
    const struct {
        QString name;
        QString referred;
    } cases[] = {
        {QStringLiteral("茶") + kThumb + kThumb + kThumb, kThumb + kThumb},
        {QStringLiteral("茶") + kFamily, QString()},
        {QStringLiteral("茶e\u0301abcd"), QStringLiteral("abcd")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        pb::ScopedMessageBoxAnswers boxes;
        run(Editor::Purchase, QStringLiteral("new"), [&](ledger::RecordEditor &w) {
            ASSERT_NO_FATAL_FAILURE(enterByHand(w, w.dw_1, QStringLiteral("pname"), c.name, ByHand::Pasted));
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT Referred FROM DictDetail WHERE Class = 'pname' AND ID > 202")),
                  QStringList{c.referred});
        EXPECT_TRUE(storedAsUtf8(QStringLiteral("DictDetail"), QStringLiteral("Referred")));
        exec(QStringLiteral("DELETE FROM Purchase WHERE PName > 202"));
        exec(QStringLiteral("DELETE FROM RecentItem WHERE pID > 202"));
        exec(QStringLiteral("DELETE FROM DictDetail WHERE Class = 'pname' AND ID > 202"));
    }
}

// A record stored before with a text whose bytes are no UTF-8 (half of an
// emoji) opens with the replacement character in its box. Saved after a
// change of another box, the text keeps its stored bytes; after a change of
// its own box, typed over or typed after, it holds what the box holds, the
// replacement character and all.
TEST_F(EditorTexts, ATextStoredWithBrokenBytesStaysAsStoredUnlessItsBoxChanges)
{
    const QString broken = QStringLiteral("CAST(X'E88CB6EDA0BD' AS TEXT)");
    storeTexts(broken, broken, broken, broken);
    enum class Typed { Over, After };
    const struct {
        Editor editor;
        const char *id, *column, *table, *dbColumn;
        const char *changed; // the box "12" is typed into
        Typed how;
        const char *stored; // hex of what dbColumn holds after the save; null: what the box holds
    } cases[] = {
        {Editor::Sale, "1", "comments", "Sale", "Comments", "deliveryno", Typed::Over, "E88CB6EDA0BD"},
        {Editor::Sale, "1", "orderno", "Sale", "OrderNo", "deliveryno", Typed::Over, "E88CB6EDA0BD"},
        {Editor::Purchase, "1", "supplierno", "Purchase", "Supplierno", "qty", Typed::Over, "E88CB6EDA0BD"},
        {Editor::Client, "9", "address", "Client", "Address", "tel", Typed::Over, "E88CB6EDA0BD"},
        {Editor::Sale, "1", "comments", "Sale", "Comments", "comments", Typed::After, nullptr},
        {Editor::Purchase, "1", "supplierno", "Purchase", "Supplierno", "supplierno", Typed::After, nullptr},
        {Editor::Sale, "1", "comments", "Sale", "Comments", "comments", Typed::Over, "3132"},
        {Editor::Client, "9", "address", "Client", "Address", "address", Typed::Over, "3132"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + (c.how == Typed::Over ? " after " : " after typing after ") +
                     c.changed);
        pb::ScopedMessageBoxAnswers boxes;
        QString held;
        run(c.editor, QLatin1String(c.id), [&](ledger::RecordEditor &w) {
            const QString shown = w.dw_1->GetItemString(1, c.column);
            EXPECT_TRUE(shown.startsWith(QStringLiteral("茶\uFFFD"))) << shown.toStdString();
            if (c.how == Typed::Over) {
                ASSERT_NO_FATAL_FAILURE(
                    enterByHand(w, w.dw_1, QLatin1String(c.changed), QStringLiteral("12"), ByHand::Typed));
            } else {
                ASSERT_NO_FATAL_FAILURE(clickIntoBox(w, w.dw_1, QLatin1String(c.changed)));
                tallyra::test::press(w.widget(), Qt::Key_End);
                tallyra::test::type(w.widget(), QStringLiteral("12"));
                EXPECT_EQ(w.dw_1->editor()->text(), shown + QStringLiteral("12"));
                tallyra::test::press(w.widget(), Qt::Key_Tab);
            }
            held = w.dw_1->GetItemString(1, c.column);
            w.cb_save->Click();
            EXPECT_FALSE(w.isOpen());
        });
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        EXPECT_EQ(one(QStringLiteral("SELECT hex(%1) FROM %2 WHERE ID = %3")
                          .arg(QLatin1String(c.dbColumn), QLatin1String(c.table), QLatin1String(c.id))),
                  c.stored ? QString::fromLatin1(c.stored)
                           : QString::fromLatin1(held.toUtf8().toHex().toUpper()));
    }
}

// A record stored with a text its box cannot show as stored (the driver
// hands a text over up to a NUL; spaces alone show as an empty box) keeps
// those bytes when another box is changed and saved.
TEST_F(EditorTexts, ATextWhoseBoxIsLeftAsReadKeepsTheBytesStored)
{
    storeTexts(QStringLiteral("'A1'"), QStringLiteral("'ab' || char(0) || 'cd'"),
               QStringLiteral("'x' || char(0) || 'y'"), QStringLiteral("'   '"));
    const struct {
        Editor editor;
        const char *id, *table, *dbColumn;
        const char *changed; // the box "12" is typed into
        const char *stored;  // hex of what dbColumn holds before and after the save
    } cases[] = {
        {Editor::Sale, "1", "Sale", "Comments", "deliveryno", "6162006364"},
        {Editor::Purchase, "1", "Purchase", "Supplierno", "qty", "780079"},
        {Editor::Client, "9", "Client", "Address", "tel", "202020"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.dbColumn);
        const QString stored =
            QStringLiteral("SELECT hex(%1) FROM %2 WHERE ID = %3")
                .arg(QLatin1String(c.dbColumn), QLatin1String(c.table), QLatin1String(c.id));
        ASSERT_EQ(one(stored), QLatin1String(c.stored));
        pb::ScopedMessageBoxAnswers boxes;
        run(c.editor, QLatin1String(c.id), [&](ledger::RecordEditor &w) {
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, w.dw_1, QLatin1String(c.changed), QStringLiteral("12"), ByHand::Typed));
            w.cb_save->Click();
            EXPECT_FALSE(w.isOpen());
        });
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        EXPECT_EQ(one(stored), QLatin1String(c.stored));
    }
}

} // namespace

namespace
{

// A record stored with texts longer than their boxes take (written so by
// another program, or before the boxes had their limits) is saved after
// another box is changed: a box left as read is not written, so what it
// holds is not refused, and stays as stored.
TEST_F(EditorTexts, ATooLongTextInABoxLeftAsReadDoesNotStopTheSave)
{
    storeTexts(QStringLiteral("printf('%.40c', '7')"), QStringLiteral("printf('%.250c', 'x')"),
               QStringLiteral("printf('%.40c', '5')"), QStringLiteral("'路'"));
    exec(QStringLiteral("UPDATE Client SET ClientRemark = printf('%.300c', 'r') WHERE ID = 9"));
    const struct {
        Editor editor;
        const char *id, *table;
        const char *kept;    // the long texts, as SQL reads them
        int length;          // how long those are together
        const char *changed; // the box "3" is typed into
        const char *written, *stored; // its column in the ledger, and what that holds after the save
    } cases[] = {
        {Editor::Sale, "1", "Sale", "OrderNo || Comments", 290, "qty", "Qty", "3.0"},
        {Editor::Purchase, "1", "Purchase", "Supplierno", 40, "qty", "Qty", "3.0"},
        {Editor::Client, "9", "Client", "ClientRemark", 300, "address", "Address", "3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        const auto read = [&](const QString &what) {
            return one(QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3")
                           .arg(what, QLatin1String(c.table), QLatin1String(c.id)));
        };
        const QString before = read(QLatin1String(c.kept));
        ASSERT_EQ(before.size(), c.length);
        pb::ScopedMessageBoxAnswers boxes;
        run(c.editor, QLatin1String(c.id), [&](ledger::RecordEditor &w) {
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, w.dw_1, QLatin1String(c.changed), QStringLiteral("3"), ByHand::Typed));
            w.cb_save->Click();
            EXPECT_FALSE(w.isOpen());
        });
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        EXPECT_EQ(read(QLatin1String(c.written)), QLatin1String(c.stored));
        EXPECT_EQ(read(QLatin1String(c.kept)), before);
    }
}

// A key pressed with Alt, Ctrl or Meta held types nothing into a box of an
// editor, a text box or a drop-down that takes typing, where no button
// answers to it (Alt+X, Alt+Q and, in a change, Alt+A typed "xqa" into
// 买家留言, and a save stored it). Alt+S still saves, and the record keeps
// what it held.
TEST_F(EditorTexts, AKeyWithAltCtrlOrMetaHeldTypesNothingIntoAnEditorsBox)
{
    storeTexts(QStringLiteral("'A1'"), QStringLiteral("'留言'"), QStringLiteral("'S1'"),
               QStringLiteral("'地址'"));
    exec(QStringLiteral("UPDATE Sale SET Remark = '404' WHERE ID = 1"));
    exec(QStringLiteral("UPDATE Client SET ClientRemark = '备注' WHERE ID = 9"));
    const struct {
        Editor editor;
        const char *id, *column, *table, *dbColumn;
        const char *stored; // what dbColumn holds before and after
    } cases[] = {
        {Editor::Sale, "1", "comments", "Sale", "Comments", "留言"},
        {Editor::Sale, "1", "orderno", "Sale", "OrderNo", "A1"},
        {Editor::Sale, "1", "remark", "Sale", "Remark", "404"},
        {Editor::Purchase, "1", "supplierno", "Purchase", "Supplierno", "S1"},
        {Editor::Client, "9", "clientremark", "Client", "ClientRemark", "备注"},
        {Editor::Client, "9", "username", "Client", "Username", "301"},
    };
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers held;
    } keys[] = {
        {Qt::Key_X, Qt::AltModifier},
        {Qt::Key_Q, Qt::AltModifier},
        {Qt::Key_A, Qt::AltModifier},
        {Qt::Key_5, Qt::AltModifier},
        {Qt::Key_X, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_X, Qt::MetaModifier},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        const QString stored = QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3")
                                   .arg(QLatin1String(c.dbColumn), QLatin1String(c.table), QLatin1String(c.id));
        ASSERT_EQ(one(stored), QString::fromUtf8(c.stored));
        pb::ScopedMessageBoxAnswers boxes;
        run(c.editor, QLatin1String(c.id), [&](ledger::RecordEditor &w) {
            ASSERT_NO_FATAL_FAILURE(clickIntoBox(w, w.dw_1, QLatin1String(c.column)));
            const QString shown = w.dw_1->editor()->text();
            for (const auto &k : keys) {
                tallyra::test::press(w.widget(), k.key, k.held);
                EXPECT_EQ(w.dw_1->editor()->text(), shown)
                    << QKeySequence(k.key | k.held).toString().toStdString();
            }
            EXPECT_EQ(w.dw_1->GetColumnName(), QLatin1String(c.column));
            tallyra::test::press(w.widget(), Qt::Key_S, Qt::AltModifier);
            EXPECT_TRUE(tallyra::test::waitFor([&] { return !w.isOpen(); }, "Alt+S to save and close"));
        });
        EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        EXPECT_EQ(one(stored), QString::fromUtf8(c.stored));
    }
}

} // namespace
