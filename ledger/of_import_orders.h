#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>

#include "platform/runtime/Builtins.h"

namespace pb
{
class DwEngine;
}

class SaveTransaction;

namespace ledger
{

// The texts of a list's items that a load left null because they do not
// convert to their columns' types, by row and column name.
using UnconvertedItems = QHash<std::pair<long, QString>, QString>;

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
    // What the loads of the list's reports could not convert: a time, an
    // amount or a quantity that holds text is the order's only when the text
    // reads as one.
    UnconvertedItems unconverted;
};

struct ImportCounts {
    long added = 0;       // new sales
    long overwritten = 0; // sales the ledger held before the run, written again
    long skipped = 0;     // sales the ledger held before the run, left alone
    long repeated = 0;    // lines that repeat an earlier line of the list, taken once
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
// imported. Lines of the list with one order number are one order when they
// are alike, else the run is refused (a spreadsheet that rounded the numbers
// gave different orders one). Answers true after the commit; on false
// nothing of the run is kept and save.errorText() tells why (the database's
// text, or the list rows that cannot be imported).
bool of_import_orders(pb::DwEngine &rows, const ImportOptions &options, SaveTransaction &save,
                      ImportCounts &counts);

// The order states whose orders the run takes, exactly as the report writes
// them.
QStringList importedStates();

// The message after a run: "已导入 n 条订单记录!" and the other counts.
QString importCountText(const ImportCounts &counts);

} // namespace ledger
