// Two copies of the program on one ledger: a change's save writes only the
// boxes its user changed, exactly as stored otherwise, and never writes over
// what another copy saved or deleted since the editor read the record; the
// instalment window keeps what was typed in the sale.
#include <gtest/gtest.h>

#include "ledger/w_client.h"
#include "ledger/w_purchase.h"
#include "ledger/w_staging.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "tests/ledger/SaleFixture.h"

namespace
{

using tallyra::test::num;
using tallyra::test::SaleEditor;

enum class Editor { Sale, Purchase, Client };

// Every column of each record table, read as SQLite holds it: storage type
// and bytes, a real with all its digits.
const char *const kSaleColumns[] = {"OrderNo",        "ClientID",     "PName",      "Qty",     "Price",
                                    "Amount",         "Unpaid",       "Paid",       "Status",  "Comments",
                                    "ShippingMethod", "OrderTime",    "PayTime",    "Handled", "DeliveryNo",
                                    "DeliveryCmp",    "isPhoneOrder", "PreparedBy", "Remark"};
const char *const kPurchaseColumns[] = {"DealTime", "PName",   "Qty",        "Price",      "Amount", "Ispay",
                                        "Supplier", "Handled", "Supplierno", "PreparedBy", "Remark"};
const char *const kClientColumns[] = {"ClientClass", "Username", "Alipay",       "Consignee", "Address",
                                      "Tel",         "Phone",    "ClientRemark", "QQ",        "Email"};

class OtherCopy : public SaleEditor
{
protected:
    void SetUp() override
    {
        SaleEditor::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                            "(501, 'supplier', 1, '茶园', ''), (502, 'consignee', 1, '王五', '')"));
    }

    // The records each editor opens, with what no box shows as stored: reals
    // of more digits than their boxes show, times with milliseconds.
    void storeRecords()
    {
        exec(QStringLiteral("DELETE FROM Sale"));
        exec(QStringLiteral(
            "INSERT INTO Sale (ID, OrderNo, ClientID, PName, Qty, Price, Amount, Unpaid, Paid, Status, "
            "PayTime, PreparedBy, Handled, ShippingMethod, DeliveryCmp, DeliveryNo, Comments, Remark) "
            "VALUES (5, 'A-1', 9, 201, 3.3333333333, 12.123456789012345, 40.41, 40.41, 0, '74', "
            "'2026-04-05 12:34:56.789', 'Bob', '402', '401', '403', 'DN', 'c', '404')"));
        exec(QStringLiteral("DELETE FROM Purchase WHERE ID = 1"));
        exec(QStringLiteral(
            "INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Supplier, Supplierno) "
            "VALUES (1, '2026-04-01 08:09:10.123', 201, 3.3333333333, 12.123456789012345, 40.41, "
            "'501', 'S')"));
        exec(QStringLiteral("DELETE FROM Client"));
        exec(QStringLiteral("INSERT INTO Client (ID, Username, Consignee, Tel, QQ, ClientRemark) VALUES "
                            "(9, 301, '502', '123', '1', 'r')"));
    }

    static QString parmOf(Editor e)
    {
        return e == Editor::Sale       ? QStringLiteral("5")
               : e == Editor::Purchase ? QStringLiteral("1")
                                       : QStringLiteral("9");
    }
    static QString tableOf(Editor e)
    {
        return e == Editor::Sale       ? QStringLiteral("Sale")
               : e == Editor::Purchase ? QStringLiteral("Purchase")
                                       : QStringLiteral("Client");
    }
    // The record as stored, column by column, but for `except`.
    QString stored(Editor e, const QString &except = {})
    {
        QStringList parts;
        auto add = [&](const auto &columns) {
            for (const char *c : columns)
                if (except.compare(QLatin1String(c), Qt::CaseInsensitive) != 0)
                    parts << QStringLiteral("typeof(%1) || ':' || CASE typeof(%1) WHEN 'real' THEN "
                                            "printf('%!.17g', %1) ELSE hex(%1) END")
                                 .arg(QLatin1String(c));
        };
        switch (e) {
        case Editor::Sale:
            add(kSaleColumns);
            break;
        case Editor::Purchase:
            add(kPurchaseColumns);
            break;
        case Editor::Client:
            add(kClientColumns);
            break;
        }
        return one(QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3")
                       .arg(parts.join(QStringLiteral(" || '|' || ")), tableOf(e), parmOf(e)));
    }
    void run(Editor editor, const std::function<void(ledger::RecordEditor &)> &act)
    {
        switch (editor) {
        case Editor::Sale:
            drive<w_sale>(parmOf(editor), [&](w_sale &w) { act(w); });
            break;
        case Editor::Purchase:
            drive<w_purchase>(parmOf(editor), [&](w_purchase &w) { act(w); });
            break;
        case Editor::Client:
            drive<w_client>(parmOf(editor), [&](w_client &w) { act(w); });
            break;
        }
    }
    // How the editor's messages name its record in `edition`.
    static QString nameOf(Editor e, const QString &edition)
    {
        const bool counter = edition == u"1";
        switch (e) {
        case Editor::Sale:
            return counter ? QStringLiteral("销售记录（送货单号“A-1”）")
                           : QStringLiteral("卖出记录（订单编号“A-1”）");
        case Editor::Purchase:
            return QStringLiteral("进货记录（商品“乌龙”，进货时间 2026-04-01）");
        case Editor::Client:
            return counter ? QStringLiteral("客户资料（客户名称“张三”）")
                           : QStringLiteral("买家客户（买家会员名“张三”）");
        }
        return {};
    }
};

// A change of one box stores that box alone (and the saving operator where
// the record names who prepared it): every other column keeps its storage
// type and bytes, a stored 3.3333333333 or 12:34:56.789 included, and no
// such value is taken for another copy's change.
TEST_F(OtherCopy, AChangeWritesOnlyTheBoxTheUserChanged)
{
    const struct {
        Editor editor;
        const char *box, *column, *typed;
    } cases[] = {
        {Editor::Sale, "comments", "Comments", "A-comment"},
        {Editor::Sale, "deliveryno", "DeliveryNo", "A-DN"},
        {Editor::Purchase, "supplierno", "Supplierno", "S-A"},
        {Editor::Client, "tel", "Tel", "456"},
    };
    for (const char *edition : {"1", "2"}) {
        gsversion = QLatin1String(edition);
        for (const auto &c : cases) {
            SCOPED_TRACE((QLatin1String(edition) + QStringLiteral(" ") + QLatin1String(c.box)).toStdString());
            storeRecords();
            exec(QStringLiteral("UPDATE Sale SET PreparedBy = ? WHERE ID = 5"), {pb::Value(gsopname)});
            exec(QStringLiteral("UPDATE Purchase SET PreparedBy = ? WHERE ID = 1"), {pb::Value(gsopname)});
            const QString before = stored(c.editor, QLatin1String(c.column));
            pb::ScopedMessageBoxAnswers boxes;
            run(c.editor, [&](ledger::RecordEditor &w) {
                ASSERT_EQ(type(w.dw_1, QLatin1String(c.box), QLatin1String(c.typed)), 1);
                w.cb_save->Click();
                EXPECT_FALSE(w.isOpen());
            });
            EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
            EXPECT_EQ(stored(c.editor, QLatin1String(c.column)), before);
            EXPECT_EQ(one(QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3")
                              .arg(QLatin1String(c.column), tableOf(c.editor), parmOf(c.editor))),
                      QLatin1String(c.typed));
        }
    }
}

// Between the editor's read and its save another copy changes the record
// (a box the user also changed, another box, a time by a millisecond no box
// shows) or deletes it: the save is refused naming the record, the record
// stays as the other copy left it, a new name typed adds no dictionary
// entry, and the editor stays open with what the user typed.
TEST_F(OtherCopy, ASaveNeverWritesOverAnotherCopysChangeOrDelete)
{
    const char *changed = "在本窗口打开之后已被另一个程序修改";
    const struct {
        Editor editor;
        const char *box, *typed;  // a free text the user types
        const char *coded, *name; // and a new name in a coded box
        const char *other;        // what the other copy stores meanwhile
        bool deleted;
    } cases[] = {
        {Editor::Sale, "comments", "A-comment", "remark", "新备注",
         "UPDATE Sale SET Qty = 9, Amount = 9, Unpaid = 9, DeliveryNo = 'B-DN' WHERE ID = 5", false},
        {Editor::Sale, "comments", "A-comment", "remark", "新备注",
         "UPDATE Sale SET Comments = 'B' WHERE ID = 5", false},
        {Editor::Sale, "deliveryno", "A-DN", "remark", "新备注",
         "UPDATE Sale SET PayTime = '2026-04-05 12:34:56.790' WHERE ID = 5", false},
        {Editor::Sale, "deliveryno", "A-DN", "remark", "新备注", "DELETE FROM Sale WHERE ID = 5", true},
        {Editor::Purchase, "supplierno", "S-A", "remark", "新备注",
         "UPDATE Purchase SET Qty = 9, Amount = 90 WHERE ID = 1", false},
        {Editor::Purchase, "supplierno", "S-A", "remark", "新备注", "DELETE FROM Purchase WHERE ID = 1",
         true},
        {Editor::Client, "tel", "456", "consignee", "新收货人",
         "UPDATE Client SET Consignee = '', Phone = '139' WHERE ID = 9", false},
        {Editor::Client, "tel", "456", "consignee", "新收货人", "DELETE FROM Client WHERE ID = 9", true},
    };
    for (const char *edition : {"1", "2"}) {
        gsversion = QLatin1String(edition);
        for (const auto &c : cases) {
            SCOPED_TRACE(
                (QLatin1String(edition) + QStringLiteral(" ") + QString::fromUtf8(c.other)).toStdString());
            storeRecords();
            const int entries = dictionarySize();
            QString left;
            pb::ScopedMessageBoxAnswers boxes;
            run(c.editor, [&](ledger::RecordEditor &w) {
                ASSERT_EQ(type(w.dw_1, QLatin1String(c.box), QLatin1String(c.typed)), 1);
                ASSERT_EQ(type(w.dw_1, QLatin1String(c.coded), QString::fromUtf8(c.name)), 1);
                onFile(c.other);
                left = stored(c.editor);
                w.cb_save->Click();
                EXPECT_TRUE(w.isOpen());
                EXPECT_EQ(w.dw_1->GetItemString(1, QString::fromLatin1(c.box)), QLatin1String(c.typed));
                EXPECT_EQ(w.dw_1->GetItemString(1, QString::fromLatin1(c.coded)), QString::fromUtf8(c.name));
            });
            const QString name = nameOf(c.editor, QLatin1String(edition));
            const QString told = c.deleted ? QStringLiteral("要保存的记录已不存在。\n") + name +
                                                 QStringLiteral("已被另一个程序删除")
                                           : name + QString::fromUtf8(changed);
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !\n") + told))
                << boxes.last().text.toStdString();
            EXPECT_EQ(stored(c.editor), left);
            EXPECT_EQ(dictionarySize(), entries);
        }
    }
}

// What is typed in the sale survives the instalment window; what that window
// stores (paid, unpaid, the state) shows, and the sale's save takes it as
// this program's own, not as another copy's change.
TEST_F(OtherCopy, TheInstalmentWindowKeepsWhatWasTypedInTheSale)
{
    gspayway = QStringLiteral("1");
    for (const char *edition : {"1", "2"}) {
        for (const bool pays : {false, true}) {
            gsversion = QLatin1String(edition);
            SCOPED_TRACE(
                (QLatin1String(edition) + (pays ? QStringLiteral(" paid") : QStringLiteral(" cancelled")))
                    .toStdString());
            exec(QStringLiteral("DELETE FROM staging"));
            exec(QStringLiteral("DELETE FROM Sale"));
            storeSale(5, "A-1", 201, 1, 100, "75");
            pb::ScopedMessageBoxAnswers boxes;
            pb::ScopedModalHandler handler([&](pb::Window &win) {
                if (auto *s = qobject_cast<w_staging *>(&win)) {
                    if (!pays)
                        return;
                    s->cb_add_clicked();
                    s->dw_list->SetItem(1, QStringLiteral("payamount"), pb::Value(30));
                    s->cb_save->Click();
                    return;
                }
                auto &w = static_cast<w_sale &>(win);
                ASSERT_EQ(type(w.dw_1, QStringLiteral("deliveryno"), QStringLiteral("typed")), 1);
                ASSERT_EQ(type(w.dw_1, QStringLiteral("orderno"), QStringLiteral("A-2")), 1);
                w.cb_staging->Click();
                EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("deliveryno")), QStringLiteral("typed"));
                EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("orderno")), QStringLiteral("A-2"));
                EXPECT_EQ(num(w.dw_1, "paid"), pays ? 30 : 0);
                EXPECT_EQ(num(w.dw_1, "unpaid"), pays ? 70 : 100);
                EXPECT_TRUE(w.cb_staging->Enabled());
                w.cb_save->Click();
                EXPECT_FALSE(w.isOpen());
            });
            w_sale::open(QStringLiteral("5"));
            EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
            EXPECT_EQ(one(QStringLiteral("SELECT OrderNo, DeliveryNo, Status, Paid, Unpaid FROM Sale")),
                      pays ? QStringLiteral("A-2|typed|75|30.0|70.0")
                           : QStringLiteral("A-2|typed|75|0.0|100.0"));
        }
    }
}

} // namespace
