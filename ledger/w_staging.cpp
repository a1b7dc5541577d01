/*
 * Runs the payment list of one sale, from the id passed at opening to a single transaction that
 * stores rows and totals together. Opening keeps the sale's amount as the limit and a second
 * reading of the payment rows beside the list. Adding and deleting touch only the list. Saving
 * checks the typed amounts against the limit, compares changed and deleted rows with that second
 * reading, writes the list, and then works out paid and unpaid from the database.
 */
#include "ledger/w_staging.h"

#include <QDateTime>

#include <cmath>

#include "app/SaveTransaction.h"
#include "app/ledger_road.h"
#include "ledger/EditorForm.h"
#include "ledger/RecentItem.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Value.h"

namespace
{

const QString kStagingFace = QStringLiteral("微软雅黑");
constexpr int kMargin = 37;
constexpr int kListWidth = 2500;
constexpr int kListHeight = 1000;
constexpr int kButtonWidth = 375;
constexpr int kButtonHeight = 104;
constexpr int kButtonGap = 60;

} // namespace

w_staging::w_staging()
{
    setResponseFrame(QStringLiteral("w_staging"), QStringLiteral("分期付款"), 33355764);

    // One margin lies above the list and one between list and buttons: 1000 + 2 × 37 puts the
    // buttons at 1074, and the window is 1074 + 104 + 74 = 1252 high.
    const int buttonsY = kListHeight + 2 * kMargin;
    Resize(kListWidth + 2 * kMargin, buttonsY + kButtonHeight + 2 * kMargin);

    // Slots count from the left, 0 to 3, and the row ends flush with the list's right edge. Slot 3
    // starts at 37 + 2500 − 375 = 2162, slot 0 at 2537 − 1500 − 180 = 857. Tab order runs 20 to
    // 50, after the list's 10.
    auto button = [&](const char *name, const QString &text, int slot) {
        auto *b = new pb::CommandButton(this, QString::fromLatin1(name), text);
        // From the right: cancel, save, delete, add.
        const int x = kMargin + kListWidth - (4 - slot) * kButtonWidth - (3 - slot) * kButtonGap;
        b->setGeometry(x, buttonsY, kButtonWidth, kButtonHeight);
        b->setFont(kStagingFace, 10);
        b->setTabOrder(20 + 10 * slot);
        return b;
    };
    cb_add = button("cb_add", QStringLiteral("增加(&A)"), 0);
    cb_save = button("cb_save", QStringLiteral("保存(&S)"), 2);
    cb_del = button("cb_del", QStringLiteral("删除(&C)"), 1);
    cb_quit = button("cb_quit", QStringLiteral("取消(&C)"), 3);
    // Esc leaves without saving; it never deletes.
    cb_quit->setCancel(true);
    cb_save->setDefault(false);

    dw_list = new pb::DataWindow(this, QStringLiteral("dw_list"));
    dw_list->setGeometry(kMargin, kMargin, kListWidth, kListHeight);
    dw_list->setVScrollBar(true);
    dw_list->setHScrollBar(false);
    dw_list->SetDataObject(QStringLiteral("d_staging"));
    dw_list->setTabOrder(10);

    setEvent(QStringLiteral("open"), [this](const pb::EventArgs &) {
        ue_open();
        return 0L;
    });
    // The stored lambda outlives this call, so it holds the member pointer by value.
    auto onClick = [this](pb::CommandButton *b, void (w_staging::*handler)()) {
        b->setEvent(QStringLiteral("clicked"), [this, handler](const pb::EventArgs &) {
            (this->*handler)();
            return 0L;
        });
    };
    onClick(cb_add, &w_staging::cb_add_clicked);
    onClick(cb_del, &w_staging::cb_del_clicked);
    onClick(cb_save, &w_staging::cb_save_clicked);
    // Leaving forgets every change and asks nothing.
    cb_quit->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        pb::Close(this);
        return 0L;
    });
}

void w_staging::open(double saleId)
{
    // The window lives on the stack, so the modal call must last until it is closed. The id
    // travels as the message's number, which ue_open reads.
    w_staging window;
    pb::OpenWithParm(&window, pb::Value(saleId));
}

void w_staging::ue_open()
{
    const double parm = pb::Message().DoubleParm;
    // Converting NaN or infinity to an integer is undefined, so these become 0 and are turned away
    // below. A fraction is cut off: 12.9 opens sale 12.
    const qint64 id = std::isfinite(parm) ? qint64(std::trunc(parm)) : 0;
    if (id < 1)
        return;
    ilsaleid = id;
    const pb::RowResult row =
        pb::sqlca().SelectInto(QStringLiteral("SELECT Amount FROM Sale WHERE ID = ?"), {pb::Value(id)});
    // An amount that could not be read is no amount of 0 (no limit to pay up to).
    if (row.failed()) {
        tellLedgerReadFailure(row.error());
        return;
    }
    idamount = row.hasRow() ? row.value(0).toDecimal().value_or(pb::Decimal()) : pb::Decimal();
    // No such sale, a null amount and an amount of 0 or less all end here, before the list is
    // connected or read.
    if (!(idamount > 0))
        return;
    setTitle(QStringLiteral("分期付款 - 总金额: ") + idamount.toString());
    dw_list->SetTransObject(&pb::sqlca());
    if (!ledgerRetrieve(*dw_list, {pb::Value(id)}))
        return;
    pb::DbError error;
    if (!stored_.read(pb::sqlca(), QStringLiteral("saleid = ?"), {pb::Value(id)}, &error))
        tellLedgerReadFailure(error);
}

bool w_staging::checkPaymentsAsRead(SaveTransaction &save)
{
    // Only DataModified rows have a stored row to compare with; rows added here have none. The
    // loop ends at the first refusal.
    for (long r = 1; r <= dw_list->RowCount() && save.ok(); ++r)
        if (dw_list->GetItemStatus(r, 0) == pb::DwItemStatus::DataModified)
            stored_.checkAsRead(save, dw_list->GetItemString(r, QStringLiteral("id")),
                                QStringLiteral("第 %1 行付款记录").arg(r));
    // Deleted rows sit in a buffer of their own, numbered from 1 apart from the visible rows.
    for (long r = 1; r <= dw_list->DeletedCount() && save.ok(); ++r)
        stored_.checkAsRead(save, dw_list->GetItemString(r, QStringLiteral("id"), pb::DwBuffer::Delete),
                            QStringLiteral("您删除的一条付款记录"));
    return save.ok();
}

void w_staging::cb_add_clicked()
{
    const long row = dw_list->InsertRow(0);
    dw_list->SetItem(row, QStringLiteral("paytime"), pb::Value(pb::wallClock(pb::Today(), QTime(0, 0))));
    // The sale's id must be in the new row, or the sum by saleid in the save would miss its
    // payment.
    dw_list->SetItem(row, QStringLiteral("saleid"), pb::Value(ilsaleid));
    // The amount typed next is the new row's: it becomes current, in sight,
    // and its amount takes the caret.
    dw_list->ScrollToRow(row);
    dw_list->SetColumn(QStringLiteral("payamount"));
}

void w_staging::cb_del_clicked()
{
    const long row = dw_list->GetRow();
    // Nothing to ask about without a current row.
    if (row < 1 || row > dw_list->RowCount())
        return;
    const int answer = pb::MessageBox(QStringLiteral("提示信息"),
                                      QStringLiteral("确定删除第 %1 行分期付款记录吗 ?").arg(row),
                                      pb::Icon::Question, pb::Buttons::OKCancel, 2);
    // The row moves to the delete buffer; the database keeps it until the save.
    if (answer == 1)
        dw_list->DeleteRow(row);
}

void w_staging::cb_save_clicked()
{
    // A typed value the list refuses keeps the focus there; nothing is saved.
    if (!ledger::acceptTyped(*dw_list))
        return;
    const long rows = dw_list->RowCount();
    // Only deleted stored rows still have something to send.
    if (rows == 0 && dw_list->DeletedCount() == 0)
        return;

    // The amounts payamount_sum adds, added exactly: paid and unpaid are money.
    pb::Decimal total;
    // An empty amount counts as 0 here; new rows without one are refused further down.
    for (long r = 1; r <= rows; ++r)
        total += ledger::itemDecimal(*dw_list, r, QStringLiteral("payamount")).value_or(pb::Decimal());
    // An early check against the amount read at opening, before any transaction starts; equal to
    // the limit is allowed.
    if (total > idamount) {
        ledger::hint(QStringLiteral("累计付款金额超限!"));
        return;
    }
    for (long r = 1; r <= rows; ++r) {
        const pb::DwItemStatus st = dw_list->GetItemStatus(r, 0);
        if (st != pb::DwItemStatus::New && st != pb::DwItemStatus::NewModified)
            continue;
        const pb::Value amount = dw_list->GetItem(r, QStringLiteral("payamount"));
        // The null test must come first, because the right side dereferences the converted amount.
        if (amount.isNull() || !(*amount.toDecimal() > 0)) {
            ledger::hint(QStringLiteral("请录入第 %1 行付款金额!").arg(r));
            return;
        }
    }

    SaveTransaction save(pb::sqlca());
    // Must precede the update, which would otherwise write over another program's change before it
    // was noticed.
    checkPaymentsAsRead(save);
    save.update(*dw_list);
    // The rest is worked out from what is stored now, in exact decimals:
    // paying 59.7 on 59.7 leaves exactly 0, and payments another program
    // stored for the sale meanwhile count too.
    const pb::Decimal paid = save.sumDecimals(
        QStringLiteral("SELECT payamount FROM staging WHERE saleid = ?"), {pb::Value(ilsaleid)});
    const auto stored =
        save.selectRow(QStringLiteral("SELECT Amount FROM Sale WHERE ID = ?"), {pb::Value(ilsaleid)});
    const pb::OptDecimal amount = stored && !stored->isEmpty() ? stored->first().toDecimal() : std::nullopt;
    // Repeats the limit check on stored figures. With an amount of 100 and 80 in the list, the
    // first check passes; if another program stored 30 meanwhile, paid is 110 and the save is
    // refused.
    if (save.ok() && amount && paid > *amount)
        save.refuse(QStringLiteral("累计付款金额超限!"));
    // With an amount of 100 and payments of 40, Paid becomes 40 and Unpaid 60. The status is the
    // same when nothing is left to pay.
    save.exec(QStringLiteral("UPDATE Sale SET Status = '75', Paid = ?, Unpaid = ? WHERE ID = ?"),
              {pb::Value(paid), pb::Value(amount - pb::OptDecimal(paid)), pb::Value(ilsaleid)}, true);
    if (!save.commit()) {
        save.showFailure();
        return;
    }
    // Waits for the commit: if the row states were cleared earlier, a failed save would leave
    // unsent changes marked as stored.
    dw_list->ResetUpdate();
    saved_ = true;
    pb::Close(this);
}
