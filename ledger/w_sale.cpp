#include "ledger/w_sale.h"

#include <QDateTime>

#include "app/SaveTransaction.h"
#include "app/globals.h"
#include "app/ledger_road.h"
#include "ledger/DropDowns.h"
#include "ledger/EditorForm.h"
#include "ledger/RecentItem.h"
#include "ledger/w_staging.h"
#include "platform/datawindow/EntryNames.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Value.h"

namespace
{

// The window and its controls as designed, in PBU.
constexpr int kSaleWidth = 2555;
constexpr int kSaleHeight = 1632;
const QRect kSaleForm(46, 48, 2446, 1280);
constexpr int kSaleButtonsY = 1380;
constexpr int kSaleButtonWidth = 375;
constexpr int kSaleButtonHeight = 124;
constexpr int kStagingX = 768;
constexpr int kSaveX = 1289;
constexpr int kQuitX = 1801;

// The order states the editor knows by their dictionary ids.
constexpr qint32 kUnpaid = 74;
constexpr qint32 kInstalments = 75;
constexpr qint32 kPaidInFull = 76;

// A sale not paid yet carries this payment time.
const QDateTime kNotPaid = pb::wallClock(QDate(1900, 1, 1), QTime(0, 0, 1));

QDateTime saleDay()
{
    return pb::wallClock(pb::Today(), QTime(0, 0));
}

bool instalmentsOn()
{
    return gspayway == u"1";
}

// What the status of a sale decides of its amounts, the one rule for the
// form and the save: paid in full has paid its whole total and leaves
// nothing to pay, unpaid has paid nothing and leaves it all to pay. nullopt
// for the other states (in instalments, what the instalment window wrote),
// whose paid amount stays what was paid.
struct StatusAmounts {
    pb::Value unpaid, paid;
};
std::optional<StatusAmounts> amountsOfStatus(std::optional<qint64> status, const pb::Value &total)
{
    if (status == kPaidInFull)
        return StatusAmounts{pb::Value(0), total};
    if (status == kUnpaid)
        return StatusAmounts{total, pb::Value(0)};
    return std::nullopt;
}

// The free texts the save writes as typed, with what the ledger's column
// holds at most.
struct TextLimit {
    const char *column;
    int max;
};
const TextLimit kTextLimits[] = {
    {"orderno", 30},
    {"deliveryno", 20},
    {"comments", 200},
};

} // namespace

w_sale::w_sale() : RecordEditor(QStringLiteral("w_sale"), QStringLiteral("卖出记录"))
{
    Resize(kSaleWidth, kSaleHeight);
    // The buyer's and the status's labels are not named after their columns.
    labelObjects = {{QStringLiteral("username"), QStringLiteral("client_t")},
                    {QStringLiteral("status"), QStringLiteral("ispaid_t")}};
    cb_staging = new pb::CommandButton(this, QStringLiteral("cb_staging"), QStringLiteral("分期(&F)"));
    cb_staging->setGeometry(kStagingX, kSaleButtonsY, kSaleButtonWidth, kSaleButtonHeight);
    cb_staging->setFont(QStringLiteral("微软雅黑"), 10);
    cb_staging->setTabOrder(30);
    cb_staging->setVisible(false);
    cb_staging->setEnabled(false);
    createQuit(QRect(kQuitX, kSaleButtonsY, kSaleButtonWidth, kSaleButtonHeight));
    createForm(QStringLiteral("d_sale_m"), kSaleForm);
    createSave(QRect(kSaveX, kSaleButtonsY, kSaleButtonWidth, kSaleButtonHeight));
    storedAs(QStringLiteral("Sale"),
             {QStringLiteral("PName"), QStringLiteral("OrderNo"), QStringLiteral("ClientID"),
              QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Amount"),
              QStringLiteral("Unpaid"), QStringLiteral("Paid"), QStringLiteral("Status"),
              QStringLiteral("PayTime"), QStringLiteral("PreparedBy"), QStringLiteral("Handled"),
              QStringLiteral("ShippingMethod"), QStringLiteral("DeliveryCmp"), QStringLiteral("DeliveryNo"),
              QStringLiteral("Comments"), QStringLiteral("Remark")});

    dw_1->setEvent(QStringLiteral("itemchanged"), [this](const pb::EventArgs &args) {
        return dw_1_itemchanged(long(args.value(0).toLong()), args.value(2).toString());
    });
    dw_1->setEvent(QStringLiteral("retrieveend"), [this](const pb::EventArgs &) {
        dw_1_retrieveend();
        return 0L;
    });
    cb_staging->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        cb_staging_clicked();
        return 0L;
    });
}

QString w_sale::open(const QString &parm)
{
    return openModal<w_sale>(parm);
}

void w_sale::wf_retrieve_dddw(pb::DataWindow *pdw)
{
    static const QStringList classes{QStringLiteral("pname"),      QStringLiteral("handled"),
                                     QStringLiteral("username"),   QStringLiteral("remark"),
                                     QStringLiteral("status"),     QStringLiteral("shippingmethod"),
                                     QStringLiteral("deliverycmp")};
    ledger::fillDropDowns(*pdw, ledger::classesNamed(classes));
}

QString w_sale::nextSequence(const QString &largest)
{
    QString digits = largest;
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    // Add 1 digit by digit, so no length of number overflows.
    int i = int(digits.size()) - 1;
    for (; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            break;
        }
        digits[i] = u'0';
    }
    if (i < 0)
        digits.prepend(u'1');
    return digits.rightJustified(3, u'0');
}

std::optional<QString> w_sale::nextOrderNo(const QDate &day, pb::DbError *error)
{
    const QString dayText = day.toString(QStringLiteral("yyyyMMdd"));
    pb::Transaction &tr = pb::sqlca();
    auto cursor = tr.Declare(QStringLiteral("SELECT OrderNo FROM Sale WHERE OrderNo LIKE ?"),
                             {pb::Value(dayText + u'%')});
    if (!cursor) {
        if (error)
            *error = tr.lastError();
        return std::nullopt;
    }
    // The largest number after the day's digits, compared as a number (so
    // "1000" comes after "999"); numbers with other characters do not count.
    QString largest;
    auto isLarger = [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() > b.size() : a > b;
    };
    QList<pb::Value> row;
    while (cursor->Fetch(row)) {
        if (row.isEmpty() || row.first().isNull())
            continue;
        const QString orderNo = row.first().toString();
        if (!orderNo.startsWith(dayText))
            continue;
        QString seq = orderNo.mid(dayText.size());
        if (seq.isEmpty() ||
            !std::all_of(seq.begin(), seq.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            continue;
        while (seq.size() > 1 && seq.front() == u'0')
            seq.remove(0, 1);
        if (largest.isEmpty() || isLarger(seq, largest))
            largest = seq;
    }
    const pb::DbError failure = tr.lastError();
    cursor->Close();
    if (failure.failed()) {
        if (error)
            *error = failure;
        return std::nullopt;
    }
    return dayText + (largest.isEmpty() ? QStringLiteral("001") : nextSequence(largest));
}

void w_sale::ue_open()
{
    const QString parm = pb::Message().stringParm();
    wf_retrieve_dddw(dw_1);
    dw_1->SetTransObject(&pb::sqlca());
    const bool fresh = takeMode(parm);
    if (fresh)
        newRow(true);
    else
        retrieveRecord(recordId(parm));

    if (gsversion == u"1") {
        setTitle(QStringLiteral("销售记录"));
        dw_1->Modify(QStringLiteral("orderno_t.Text = '送货单号：' client_t.Text = '客户：' "
                                    "deliveryno_t.Text = '送货日期：' comments_t.Text = '客户备注：'"));
        // 经手人 is shown over the carrier, which takes neither the focus nor
        // a click: what is typed where 经手人 shows goes into 经手人.
        dw_1->Modify(
            QStringLiteral("handled.visible = '1' handled_t.visible = '1' deliverycmp_t.visible = '0' "
                           "deliverycmp.Protect = '1'"));
    }
    if (gsversion == u"2")
        setTitle(QStringLiteral("卖出记录"));

    if (instalmentsOn()) {
        if (!fresh)
            cb_staging->setVisible(true);
        dw_1->Modify(QStringLiteral("paid_t.Visible = '1' paid.Visible = '1' unpaid_t.Visible = '1' "
                                    "unpaid.Visible = '1' comments_t.Visible = '0' comments.Visible = '0' "));
    }
}

void w_sale::newRow(bool opening)
{
    const long row = dw_1->InsertRow(0);
    pb::DbError reason;
    const auto orderNo = nextOrderNo(pb::Today(), &reason);
    if (orderNo)
        dw_1->SetItem(row, QStringLiteral("orderno"), pb::Value(*orderNo));
    dw_1->SetItem(row, QStringLiteral("qty"), pb::Value(1));
    dw_1->SetItem(row, QStringLiteral("price"), pb::Value(0));
    dw_1->SetItem(row, QStringLiteral("amount"), pb::Value(0));
    if (opening) {
        dw_1->SetItem(row, QStringLiteral("unpaid"), pb::Value(0));
        dw_1->SetItem(row, QStringLiteral("paid"), pb::Value(0));
    }
    if (instalmentsOn()) {
        // Not paid yet: the day only, as the form holds it.
        dw_1->SetItem(row, QStringLiteral("paytime"), pb::Value(pb::wallClock(kNotPaid.date(), QTime(0, 0))));
        dw_1->SetItem(row, QStringLiteral("status"), pb::Value(QStringLiteral("未付款")));
    } else {
        dw_1->SetItem(row, QStringLiteral("paytime"), pb::Value(saleDay()));
        dw_1->SetItem(row, QStringLiteral("status"), pb::Value(QStringLiteral("交易成功")));
    }
    dw_1->SetItem(row, QStringLiteral("preparedby"), pb::Value(gsopname));
    dw_1->SetColumn(QStringLiteral("pname"));
    // A number proposed twice would give two sales the same order number: the
    // field stays empty for the user to fill in.
    if (!orderNo)
        tellLedgerReadFailure(reason, QStringLiteral("无法生成订单编号，请手工填写。"));
}

bool w_sale::setAmountsOfStatus(long row, std::optional<qint64> status, const pb::Value &total)
{
    const auto amounts = amountsOfStatus(status, total);
    if (!amounts)
        return false;
    dw_1->SetItem(row, QStringLiteral("unpaid"), amounts->unpaid);
    dw_1->SetItem(row, QStringLiteral("paid"), amounts->paid);
    return true;
}

void w_sale::splitTotal(long row, const pb::Value &total)
{
    // A new sale holds its default status by name, with nothing paid yet:
    // the rest below gives what that entry would.
    if (setAmountsOfStatus(row, dictIdOf(ledger::codedText(*dw_1, row, QStringLiteral("status"))), total))
        return;
    if (total.isNull()) {
        dw_1->SetItem(row, QStringLiteral("unpaid"), pb::Value());
        return;
    }
    const auto paid = ledger::itemDecimal(*dw_1, row, QStringLiteral("paid"));
    dw_1->SetItem(row, QStringLiteral("unpaid"),
                  pb::Value(*total.toDecimal() - paid.value_or(pb::Decimal())));
}

long w_sale::dw_1_itemchanged(long row, const QString &data)
{
    if (row < 1)
        return 0;
    const QString column = dw_1->GetColumnName().toLower();
    if (column.isEmpty())
        return 0;
    if (column == u"pname") {
        // An entry picked, or its id typed, recalls; a name typed (the box
        // hands it over as typed, not as the entry it takes) recalls nothing.
        const QString entry = dw_1->GetText();
        const auto recent =
            ledger::recallRecent(data == entry ? dictIdOf(entry).value_or(0) : 0, ledger::RecentPair::Sale);
        if (recent) {
            // A remembered row without a price gives no price.
            const pb::Value price =
                recent->price.trimmed().isEmpty() ? pb::Value() : pb::Value(pb::Dec(recent->price));
            dw_1->SetItem(row, QStringLiteral("price"), price);
            dw_1->SetItem(row, QStringLiteral("amount"), price);
            dw_1->SetItem(row, QStringLiteral("qty"), pb::Value(1));
            splitTotal(row, price);
        }
        return 0;
    }
    if (column == u"qty" || column == u"price") {
        const auto typed = ledger::typedNumber(data);
        if (!typed || *typed < 0) {
            dw_1->SetItem(row, column, pb::Value(0));
            return 1;
        }
        const pb::Value other =
            dw_1->GetItem(row, column == u"qty" ? QStringLiteral("price") : QStringLiteral("qty"));
        const pb::Value total(other.toDecimal() * typed);
        dw_1->SetItem(row, QStringLiteral("amount"), total);
        splitTotal(row, total);
        return 0;
    }
    if (column == u"status") {
        cb_staging->setEnabled(false);
        // The entry the box stores, whether it was picked or its name typed;
        // a text that is no entry ("76.0") is no state.
        const auto status = dictIdOf(dw_1->GetText());
        if (status == kInstalments)
            cb_staging->setEnabled(true);
        else
            setAmountsOfStatus(row, status, dw_1->GetItem(row, QStringLiteral("amount")));
        return 0;
    }
    return 0;
}

void w_sale::dw_1_retrieveend()
{
    const long row = dw_1->GetRow();
    // A sale that is no longer there leaves the button off.
    const bool instalments =
        row >= 1 && dw_1->GetItemString(row, QStringLiteral("status")) == QString::number(kInstalments);
    cb_staging->setEnabled(instalments);
}

void w_sale::cb_staging_clicked()
{
    const long row = dw_1->GetRow();
    if (row < 1)
        return;
    const qint64 saleId = dw_1->GetItem(row, QStringLiteral("id")).toLong();
    w_staging staging;
    pb::OpenWithParm(&staging, pb::Value(double(saleId)));
    // What the instalment window stored shows; every other box keeps what
    // the user typed. A window left without saving changed nothing.
    if (!staging.saved())
        return;
    takeStored(row, {QStringLiteral("status"), QStringLiteral("paid"), QStringLiteral("unpaid")},
               {QStringLiteral("Status"), QStringLiteral("Paid"), QStringLiteral("Unpaid")});
    dw_1_retrieveend();
}

QString w_sale::recordName(long row) const
{
    return QStringLiteral("%1（%2“%3”）")
        .arg(Title(), boxName(QStringLiteral("orderno")),
             pb::markedText(dw_1->GetItemString(row, QStringLiteral("orderno"))));
}

void w_sale::cb_save_clicked()
{
    const long row = rowToSave();
    if (row == 0)
        return;

    const ledger::SavedRow item(*dw_1, row);
    // A number below 0 is 0.
    auto number = [&](const char *column) { return std::max(pb::Decimal(), item.number(column)); };
    QString spname = item.coded("pname");
    const QString sorderno = item.text("orderno");
    const QString susername = item.coded("username");
    const pb::Decimal dqty = number("qty");
    const pb::Decimal dprice = number("price");
    const pb::Decimal damount = number("amount");
    pb::Decimal dpaid = number("paid");
    QString sstatus = item.coded("status");
    QDateTime spaytime = dw_1->GetItemDateTime(row, QStringLiteral("paytime"));
    if (!spaytime.isValid())
        spaytime = instalmentsOn() ? kNotPaid : saleDay();
    const QString spreparedby = gsopname;
    QString sshippingmethod = item.coded("shippingmethod");
    QString sdeliverycmp = item.coded("deliverycmp");
    const QString sdeliveryno = item.text("deliveryno");
    const QString scomments = item.text("comments");
    QString sremark = item.coded("remark");
    QString shandled = item.coded("handled");

    if (spname.isEmpty()) {
        ledger::hint(QStringLiteral("商品名称不能为空 !"));
        return;
    }

    SaveTransaction save(pb::sqlca());
    checkStillAsRead(save);
    for (const TextLimit &l : kTextLimits)
        checkWrittenLength(save, row, QLatin1String(l.column), l.max);
    save.checkLength(QStringLiteral("制单人"), spreparedby, 50);
    const DropDownRefresher refresh = savingRefresher();
    spname = resolveBox(save, refresh, QStringLiteral("pname"), spname);
    const qint64 pid = spname.toLongLong();

    if (save.ok() && isNew()) {
        auto sumOf = [&](const char *table) {
            const pb::Decimal sum = save.sumDecimals(
                QStringLiteral("SELECT Qty FROM %1 WHERE PName = ?").arg(QLatin1String(table)),
                {pb::Value(pid)});
            return sum.isNegative() ? pb::Decimal() : sum;
        };
        const pb::Decimal dqtyin = sumOf("Purchase");
        const pb::Decimal dqtyout = sumOf("Sale");
        if (save.ok() && dqtyout + dqty > dqtyin) {
            // A refusal ends the transaction: a product this save has just
            // added to the dictionary goes with it.
            const QString message = QStringLiteral("当前商品的剩余数量为:　") +
                                    (dqtyin - dqtyout).toString() + QStringLiteral(" ,请检查 !");
            refuseSave(save, message);
            return;
        }
    }

    // The counter edition shows no carrier: a sale keeps the one it was stored with.
    resolveBoxes(save, refresh,
                 {{"status", &sstatus},
                  {"shippingmethod", &sshippingmethod},
                  {"deliverycmp", gsversion != u"1" ? &sdeliverycmp : nullptr},
                  {"remark", &sremark},
                  {"handled", &shandled}});
    // The amounts are stored as the status has them, whatever the form held:
    // a sale paid in full has nothing left to pay, and none is paid beyond
    // its total.
    if (const auto amounts = amountsOfStatus(dictIdOf(sstatus), pb::Value(damount)))
        dpaid = amounts->paid.toDecimal().value_or(pb::Decimal());
    if (save.ok() && dpaid > damount) {
        refuseSave(
            save,
            QStringLiteral("已付金额 %1 大于总金额 %2 ,请检查 !").arg(dpaid.toString(), damount.toString()));
        return;
    }
    const pb::Decimal dunpaid = damount - dpaid;

    // The buyer names a client and adds no entry: only digits (a member's id,
    // as the box holds it) are looked up, and refused when no member has it;
    // a name no member shows is refused too, or the sale would lose the buyer
    // the user typed.
    const QString buyerBox = boxName(QStringLiteral("username"));
    if (checkTypedName(save, buyerBox, susername) && dictIdOf(susername)) {
        resolveBox(save, refresh, QStringLiteral("username"), susername);
    } else if (save.ok() && !susername.isEmpty()) {
        // A name that only looks like a member's is told as such: the user
        // sees that member's name.
        const pb::NameIndex &members = dw_1->entryNames(QStringLiteral("username"));
        if (const QList<int> alike = members.lookAlikes(susername); !alike.isEmpty())
            save.refuse(buyerBox + pb::lookAlikeTold(susername, members[alike.first()].display) +
                        QStringLiteral("，请从列表中选择。"));
        else
            save.refuse(
                QStringLiteral("%1“%2”不在%3中，请先新增该客户，或从列表中选择。")
                    .arg(buyerBox, pb::shownName(susername),
                         gsversion == u"1" ? QStringLiteral("客户资料") : QStringLiteral("买家客户")));
    }
    QString sclientid;
    if (const auto buyer = susername.isEmpty() ? std::nullopt : dictIdOf(susername)) {
        // Several clients may carry one member name (one buyer, two payment
        // accounts): a stored sale keeps its own client while the name still
        // fits it, and a new one takes the first of them.
        std::optional<QList<pb::Value>> client;
        if (!isNew())
            client = save.selectRow(
                QStringLiteral("SELECT ID FROM Client WHERE Username = ? AND ID = "
                               "(SELECT ClientID FROM Sale WHERE ID = ?)"),
                {pb::Value(*buyer), pb::Value(dw_1->GetItem(row, QStringLiteral("id")).toLong())});
        if (!client)
            client = save.selectRow(QStringLiteral("SELECT ID FROM Client WHERE Username = ? ORDER BY ID"),
                                    {pb::Value(*buyer)});
        if (client && !client->first().isNull())
            sclientid = client->first().toString();
    }
    if (ledger::isBlank(sclientid))
        sclientid = QStringLiteral("0");

    // The amounts are stored together, as the save works them out, when any
    // of them changed: paid and unpaid always add up to the total.
    const char *amounts = "amount|paid|unpaid";
    writeRecord(save, row,
                {{"PName", pb::Value(pid), "pname"},
                 {"OrderNo", pb::Value(sorderno), "orderno"},
                 {"ClientID", pb::Value(sclientid.toLongLong()), "username"},
                 {"Qty", pb::Value(dqty), "qty"},
                 {"Price", pb::Value(dprice), "price"},
                 {"Amount", pb::Value(damount), amounts},
                 {"Unpaid", pb::Value(dunpaid), amounts},
                 {"Paid", pb::Value(dpaid), amounts},
                 {"Status", pb::Value(sstatus), "status"},
                 {"PayTime", pb::Value(spaytime), "paytime"},
                 {"PreparedBy", pb::Value(spreparedby)},
                 {"Handled", pb::Value(shandled), "handled"},
                 {"ShippingMethod", pb::Value(sshippingmethod), "shippingmethod"},
                 {"DeliveryCmp", pb::Value(sdeliverycmp), "deliverycmp"},
                 {"DeliveryNo", pb::Value(sdeliveryno), "deliveryno"},
                 {"Comments", pb::Value(scomments), "comments"},
                 {"Remark", pb::Value(sremark), "remark"}});
    if (save.ok())
        ledger::rememberRecent(save, pid, ledger::RecentPair::Sale, sclientid, dprice);
    finishSave(save, [this] { newRow(false); });
}
