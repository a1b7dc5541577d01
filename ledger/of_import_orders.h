#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "platform/runtime/Builtins.h"

namespace pb
{
class DwEngine;
}

class SaveTransaction;

namespace ledger
{

// What "导入(&I)" of the order import does with the two boxes of its window.
struct ImportOptions {
    // "存在相同记录时覆盖": an order whose number the ledger already holds
    // overwrites that sale and its client's details; cleared, it is skipped.
    bool overwrite = true;
    // "无进货记录时，自动生成单价为 0 的进货记录": a product without any
    // purchase gets one placeholder purchase of 100 at price 0.
    bool placeholderPurchase = true;
    // The operator, written as the preparer of every record.
    QString preparedBy;
    // The day that stands for an empty payment time (at 00:00:00), and whose
    // year dates the placeholder purchases: the run time's today.
    QDate today = pb::Today();
};

struct ImportCounts {
    long added = 0;       // new sales
    long overwritten = 0; // sales already in the ledger, written again
    long skipped = 0;     // sales already in the ledger, left alone
    long ignored = 0;     // orders in a state that is not imported
    long firstIgnoredRow = 0;
    QString firstIgnoredState;
    // Orders whose state reads as no Chinese words at all (the report was
    // read in an encoding it is not in), not imported; the first of them.
    long unreadable = 0;
    long firstUnreadableRow = 0;
    QString firstUnreadableState;
};

// Turns the rows of an order list (the 32 columns of d_sale_import) into
// clients, placeholder purchases, dictionary entries and sales on `save`, and
// commits. Only orders "交易成功" and "卖家已发货，等待买家确认" are taken. An
// order number is the key: one order is one sale, however often a report is
// imported. Answers true after the commit; on false nothing of the run is
// kept and save.errorText() tells why (the database's text, or the list row
// that cannot be imported).
bool of_import_orders(pb::DwEngine &rows, const ImportOptions &options, SaveTransaction &save,
                      ImportCounts &counts);

// The order states whose orders the run takes, exactly as the report writes
// them.
QStringList importedStates();

// The message after a run: "已导入 n 条订单记录!" and the other counts.
QString importCountText(const ImportCounts &counts);

} // namespace ledger
