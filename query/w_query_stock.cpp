/*
 * Builds the filter of the stock list from a product and four number ranges. Opening sets "全部" and
 * zeros, which add no clause, so OK on an untouched form answers plain "1=1". OK checks the ranges
 * before it reads the all id, and either failure keeps the dialog open.
 */
#include "query/w_query_stock.h"

namespace query
{

namespace
{

// Boxes stand in pairs, the start at 2 * i and the end at 2 * i + 1: i = 2 reads stock1 and stock2
// and goes with names[2], "Stock". Both lists must keep the same order.
const char *const kRangeColumns[] = {"pqty1",  "pqty2",  "sqty1",   "sqty2",
                                     "stock1", "stock2", "amount1", "amount2"};

} // namespace

w_query_stock::w_query_stock()
    : w_query_frame(QStringLiteral("w_query_stock"), QStringLiteral("库存余量查询"),
                    QStringLiteral("d_stock_q"), 1800, 860, QRect(23, 16, 1750, 650), 867, 706)
{
}

void w_query_stock::ue_open()
{
    const long row = prepareForm();
    dw_1->SetItem(row, QStringLiteral("f_pname"), pb::Value(QString::fromUtf16(kAll)));
    for (const char *c : kRangeColumns)
        dw_1->SetItem(row, QString::fromLatin1(c), pb::Value(0.0));
}

void w_query_stock::cb_ok_clicked()
{
    dw_1->AcceptText();
    const long row = dw_1->GetRow();
    Range r[4];
    for (int i = 0; i < 4; ++i)
        r[i] = {number(row, QString::fromLatin1(kRangeColumns[2 * i])),
                number(row, QString::fromLatin1(kRangeColumns[2 * i + 1]))};
    if (!rangesPass({r[0], r[1], r[2], r[3]},
                    QStringLiteral("进货数量、销售数量、库存余量、库存金额应大于等于0 !"),
                    QStringLiteral("进货数量、销售数量、库存余量、库存金额的起始值应小于截止值 !")))
        return;
    const std::optional<QString> allId = readAllId();
    if (!allId)
        return;
    QueryFilter f(*allId);
    f.coded(QStringLiteral(" AND Pname = '"), text(row, QStringLiteral("f_pname")), QStringLiteral("' "));
    const char *const names[] = {"Pqty", "Sqty", "Stock", "Amount"};
    for (int i = 0; i < 4; ++i) {
        const QString name = QString::fromLatin1(names[i]);
        f.range(QStringLiteral(" AND %1 >= ").arg(name), QStringLiteral(" AND %1 <= ").arg(name), r[i]);
    }
    answer(f.text());
}

} // namespace query
