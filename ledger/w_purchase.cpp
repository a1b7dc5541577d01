/*
 * Records a purchase in one row of dw_1 and keeps its amount in step with quantity and price while
 * the user types. Opening fills the drop-downs first, then inserts a row with defaults or
 * retrieves the stored one. Each item change goes through dw_1_itemchanged, which recalls the last
 * supplier and price for a product or works out the amount. The save reads the row into locals,
 * resolves the coded ones through the dictionary, writes the record, and remembers supplier and
 * price for the next recall, all on one SaveTransaction.
 */
#include "ledger/w_purchase.h"

#include <QDateTime>

#include "app/SaveTransaction.h"
#include "app/globals.h"
#include "app/ledger_road.h"
#include "ledger/DropDowns.h"
#include "ledger/EditorForm.h"
#include "ledger/RecentItem.h"
#include "platform/datawindow/EntryNames.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Value.h"

namespace
{

// Form width and height in PBU.
constexpr int kPurchaseFormWidth = 2231;
constexpr int kPurchaseFormHeight = 760;

// Today at 00:00:00: the default day of a new row, and the save's substitute when the row holds no
// valid date.
QDateTime purchaseDay()
{
    return pb::wallClock(pb::Today(), QTime(0, 0));
}

} // namespace

w_purchase::w_purchase() : RecordEditor(QStringLiteral("w_purchase"), QStringLiteral("进货记录"))
{
    placeControls(QStringLiteral("d_purchase_m"), kPurchaseFormWidth, kPurchaseFormHeight);
    storedAs(QStringLiteral("Purchase"),
             {QStringLiteral("DealTime"), QStringLiteral("PName"), QStringLiteral("Qty"),
              QStringLiteral("Price"), QStringLiteral("Amount"), QStringLiteral("Ispay"),
              QStringLiteral("Supplier"), QStringLiteral("Handled"), QStringLiteral("Supplierno"),
              QStringLiteral("PreparedBy"), QStringLiteral("Remark")});
    // Arguments 0 and 2 are the row and the new text. The handler's result must be passed on,
    // since the control accepts or rejects the value by it.
    dw_1->setEvent(QStringLiteral("itemchanged"), [this](const pb::EventArgs &args) {
        return dw_1_itemchanged(long(args.value(0).toLong()), args.value(2).toString());
    });
}

QString w_purchase::open(const QString &parm)
{
    return openModal<w_purchase>(parm);
}

void w_purchase::wf_retrieve_dddw(pb::DataWindow *pdw)
{
    static const QStringList classes{QStringLiteral("pname"),       QStringLiteral("supplier"),
                                     QStringLiteral("client"),      QStringLiteral("remark"),
                                     QStringLiteral("status"),      QStringLiteral("shippingmethod"),
                                     QStringLiteral("deliverycmp"), QStringLiteral("handled")};
    ledger::fillDropDowns(*pdw, ledger::classesNamed(classes));
}

void w_purchase::ue_open()
{
    const QString parm = pb::Message().stringParm();
    wf_retrieve_dddw(dw_1);
    dw_1->SetTransObject(&pb::sqlca());
    if (takeMode(parm))
        newRow(true);
    else
        retrieveRecord(recordId(parm));
}

QString w_purchase::recordName(long row) const
{
    // The date is shown without its time, and all five texts go in through one arg() call, so a
    // "%" in a product name is not taken for a place to fill.
    return QStringLiteral("%1（%2“%3”，%4 %5）")
        .arg(Title(), boxName(QStringLiteral("pname")),
             pb::markedText(dw_1->displayText(QStringLiteral("pname"), row)),
             boxName(QStringLiteral("dealtime")),
             dw_1->GetItemDateTime(row, QStringLiteral("dealtime")).toString(QStringLiteral("yyyy-MM-dd")));
}

void w_purchase::newRow(bool defaults)
{
    const long row = dw_1->InsertRow(0);
    dw_1->SetItem(row, QStringLiteral("dealtime"), pb::Value(purchaseDay()));
    // True when the window opens; after a save newRow(false) leaves quantity, price and amount as
    // the inserted row has them.
    if (defaults) {
        dw_1->SetItem(row, QStringLiteral("qty"), pb::Value(1));
        dw_1->SetItem(row, QStringLiteral("price"), pb::Value(0));
        dw_1->SetItem(row, QStringLiteral("amount"), pb::Value(0));
    }
    dw_1->SetItem(row, QStringLiteral("ispay"), pb::Value(QStringLiteral("1")));
    dw_1->SetItem(row, QStringLiteral("preparedby"), pb::Value(gsopname));
    dw_1->SetColumn(QStringLiteral("pname"));
}

long w_purchase::dw_1_itemchanged(long row, const QString &data)
{
    if (row < 1)
        return 0;
    const QString column = dw_1->GetColumnName().toLower();
    if (column == u"pname") {
        // An entry picked, or its id typed, recalls; a name typed (the box
        // hands it over as typed, not as the entry it takes) recalls nothing.
        const QString entry = dw_1->GetText();
        // With the entry of id 42 picked, both texts are "42" and 42 is looked up. Where they
        // differ, or the text is no id, 0 is passed.
        const auto recent = ledger::recallRecent(data == entry ? dictIdOf(entry).value_or(0) : 0,
                                                 ledger::RecentPair::Purchase);
        if (recent) {
            // The quantity goes back to 1, so the amount equals the price: a recalled 19.9 gives 1
            // × 19.9 = 19.9.
            const pb::Decimal price = pb::Dec(recent->price);
            dw_1->SetItem(row, QStringLiteral("supplier"), pb::Value(recent->party));
            dw_1->SetItem(row, QStringLiteral("price"), pb::Value(price));
            dw_1->SetItem(row, QStringLiteral("amount"), pb::Value(price));
            dw_1->SetItem(row, QStringLiteral("qty"), pb::Value(1));
        }
        return 0;
    }
    // Exact: 3 × 19.9 is 59.7; null when the other factor is null.
    auto amountOf = [&](const pb::Value &factor, const pb::Decimal &typed) {
        return pb::Value(factor.toDecimal() * typed);
    };
    if (column == u"qty") {
        const auto qty = ledger::typedNumber(data);
        // Only a missing number and zero are turned away. A quantity of -2 passes, and at a price
        // of 19.9 makes the amount -39.8.
        if (!qty || qty->isZero()) {
            dw_1->SetItem(row, QStringLiteral("qty"), pb::Value(0));
            ledger::hint(QStringLiteral("数量不能为空或0 !"));
            return 1;
        }
        // The new quantity comes from the typed text, because the item takes the value only once
        // this handler has returned 0; the price is read from the row.
        dw_1->SetItem(row, QStringLiteral("amount"),
                      amountOf(dw_1->GetItem(row, QStringLiteral("price")), *qty));
        return 0;
    }
    if (column == u"price") {
        const auto price = ledger::typedNumber(data);
        // Unlike the quantity, a price of 0 is accepted. On a refusal the price becomes 0 while
        // the amount stays as it was.
        if (!price || price->isNegative()) {
            dw_1->SetItem(row, QStringLiteral("price"), pb::Value(0));
            ledger::hint(QStringLiteral("单价不能为空或负数 !"));
            return 1;
        }
        dw_1->SetItem(row, QStringLiteral("amount"),
                      amountOf(dw_1->GetItem(row, QStringLiteral("qty")), *price));
        return 0;
    }
    return 0;
}

void w_purchase::cb_save_clicked()
{
    const long row = rowToSave();
    if (row == 0)
        return;

    const ledger::SavedRow item(*dw_1, row);
    QString product = item.coded("pname");
    QDateTime dealtime = dw_1->GetItemDateTime(row, QStringLiteral("dealtime"));
    if (!dealtime.isValid())
        dealtime = purchaseDay();
    QString ispay = item.text("ispay");
    // An empty flag is stored as "1", the same value newRow() sets.
    if (ispay.isEmpty())
        ispay = QStringLiteral("1");
    QString supplier = item.coded("supplier");
    QString handled = item.coded("handled");
    const QString supplierno = item.text("supplierno");
    // The quantity keeps its sign, whereas a price below 0 is stored as 0: -5 becomes 0.
    const pb::Decimal qty = item.number("qty");
    const pb::Decimal price = std::max(pb::Decimal(), item.number("price"));
    // Taken as the row holds it, not worked out again from quantity and price.
    const pb::Decimal amount = item.number("amount");
    // The preparer is the current operator, also when a stored purchase is changed; the row's own
    // preparedby is not read.
    const QString preparer = gsopname;
    QString remark = item.coded("remark");

    // Refused before the transaction is opened, so nothing has to be undone.
    if (product.isEmpty()) {
        ledger::hint(QStringLiteral("商品名称不能为空 !"));
        return;
    }

    SaveTransaction save(pb::sqlca());
    checkStillAsRead(save);
    checkWrittenLength(save, row, QStringLiteral("supplierno"), 30);
    // The preparer comes from no box of the form, so its label is given here instead of a column
    // name.
    save.checkLength(QStringLiteral("制单人"), preparer, 50);
    const DropDownRefresher refresh = savingRefresher();
    product = resolveBox(save, refresh, QStringLiteral("pname"), product);
    // The three texts are handed over by address so that the look-ups can replace them; the write
    // and rememberRecent() below must therefore come after this call.
    resolveBoxes(save, refresh, {{"supplier", &supplier}, {"handled", &handled}, {"remark", &remark}});

    // The resolved product is an id in digits; toLongLong() gives 0 for a text that is no number.
    const qint64 pid = product.toLongLong();
    // Each entry names the ledger's column, its value and the form's column. PreparedBy has no
    // form column, as its value is not taken from the row.
    writeRecord(save, row,
                {{"DealTime", pb::Value(dealtime), "dealtime"},
                 {"PName", pb::Value(pid), "pname"},
                 {"Qty", pb::Value(qty), "qty"},
                 {"Price", pb::Value(price), "price"},
                 {"Amount", pb::Value(amount), "amount"},
                 {"Ispay", pb::Value(ispay), "ispay"},
                 {"Supplier", pb::Value(supplier), "supplier"},
                 {"Handled", pb::Value(handled), "handled"},
                 {"Supplierno", pb::Value(supplierno), "supplierno"},
                 {"PreparedBy", pb::Value(preparer)},
                 {"Remark", pb::Value(remark), "remark"}});
    // Runs only after a write without failure, and before finishSave(), so the remembered pair
    // belongs to the same save as the purchase. It is what recallRecent() finds when this product
    // is chosen again.
    if (save.ok())
        ledger::rememberRecent(save, pid, ledger::RecentPair::Purchase, supplier, price);
    finishSave(save, [this] { newRow(false); });
}
