/*
 * Serves two lists with one dialog: mode "b" puts the sale form in place of the purchase form, and
 * any other parameter, an empty one included, keeps the purchase form. ue_open stores the mode in
 * isparm, and cb_ok_clicked reads it again to choose columns and clauses, so it must not change
 * while the dialog is open. The ranges and days are checked before the database is asked for the
 * all id.
 */
#include "query/w_query_purchase.h"

#include "app/globals.h"
#include "platform/runtime/Message.h"

namespace query
{

w_query_purchase::w_query_purchase()
    : w_query_frame(QStringLiteral("w_query_purchase"), QStringLiteral("查询"),
                    QStringLiteral("d_purchase_q"), 1800, 1330, QRect(23, 16, 1750, 1130), 867, 1176)
{
}

void w_query_purchase::ue_open()
{
    setTitle(QStringLiteral("进货查询"));
    // The parameter is taken before the form is prepared, while the shared message object still
    // holds what the dialog was opened with.
    isparm = pb::Message().stringParm();
    const bool sale = isparm == u"b";
    if (sale) {
        // The form is swapped before prepareForm, which connects, fills and adds a row to
        // whichever form is then in place. The Modify below likewise has to reach the sale form.
        dw_1->SetDataObject(QStringLiteral("d_sale_q"));
        if (gsversion == u"1") {
            setTitle(QStringLiteral("销售查询"));
            dw_1->Modify(QStringLiteral("dealtime_t.Text = '销售时间：'"));
        } else if (gsversion == u"2") {
            setTitle(QStringLiteral("卖出查询"));
        }
    }
    const long row = prepareForm();
    const QString all = QString::fromUtf16(kAll);
    startDays(row);
    dw_1->SetItem(row, QStringLiteral("f_pname"), pb::Value(all));
    if (sale) {
        dw_1->SetItem(row, QStringLiteral("f_username"), pb::Value(all));
        dw_1->SetItem(row, QStringLiteral("f_status"), pb::Value(all));
    } else {
        // f_ispay gets no start value here; at OK a null, an empty text and "全部" all add no clause
        // for it.
        dw_1->SetItem(row, QStringLiteral("f_supplier"), pb::Value(all));
    }
    dw_1->SetItem(row, QStringLiteral("f_preparedby"), pb::Value(all));
    dw_1->SetItem(row, QStringLiteral("f_remark"), pb::Value(all));
    for (const char *c : {"f_qty1", "f_qty2", "f_price1", "f_price2", "f_amount1", "f_amount2"})
        dw_1->SetItem(row, QString::fromLatin1(c), pb::Value(0.0));
}

void w_query_purchase::cb_ok_clicked()
{
    dw_1->AcceptText();
    const long row = dw_1->GetRow();
    const Range qty{number(row, QStringLiteral("f_qty1")), number(row, QStringLiteral("f_qty2"))};
    const Range price{number(row, QStringLiteral("f_price1")), number(row, QStringLiteral("f_price2"))};
    const Range amount{number(row, QStringLiteral("f_amount1")), number(row, QStringLiteral("f_amount2"))};
    if (!rangesPass({qty, price, amount}, QStringLiteral("数量、单价、金额应大于等于0 !"),
                    QStringLiteral("数量、单价、金额的起始值应小于截止值 !")))
        return;
    const bool sale = isparm == u"b";
    bool days = false;
    QDate first, last;
    if (!readDays(row, &days, &first, &last))
        return;

    const std::optional<QString> allId = readAllId();
    if (!allId)
        return;
    QueryFilter f(*allId);
    // The prefix has no quote because the column is a number: "12" gives " and pname = 12 ", while
    // "abc" is written as 'abc'.
    f.codedKey(QStringLiteral(" and pname = "), text(row, QStringLiteral("f_pname")), QStringLiteral(" "));
    // Here the days become part of the expression, unlike the tail that w_query_analyse adds.
    if (days)
        f.days(sale ? QStringLiteral("paytime") : QStringLiteral("DealTime"), first, last);
    f.range(QStringLiteral(" and qty >= "), QStringLiteral(" and qty <= "), qty);
    if (sale)
        f.range(QStringLiteral(" and sale_price >= "), QStringLiteral(" and sale_price <= "), price);
    else
        f.range(QStringLiteral(" and price >= "), QStringLiteral(" and price <= "), price);
    f.range(QStringLiteral(" and amount >= "), QStringLiteral(" and amount <= "), amount);
    if (sale) {
        f.coded(QStringLiteral(" and status = '"), text(row, QStringLiteral("f_status")),
                QStringLiteral("' "));
        f.codedKey(QStringLiteral(" and username = "), text(row, QStringLiteral("f_username")),
                   QStringLiteral(" "));
    } else {
        // The paid flag's entry "全部" stores the empty text; the all id means
        // nothing to it.
        const auto ispay = text(row, QStringLiteral("f_ispay"));
        // coded() would also drop a flag equal to the all id, so the test is written out. append()
        // adds text as it stands, which is why the value is escaped here; "1" gives " and ispay =
        // '1' ".
        if (ispay && !ispay->isEmpty() && *ispay != QStringView(kAll))
            f.append(QStringLiteral(" and ispay = '") + escapeFilterText(*ispay) + QStringLiteral("' "));
        f.coded(QStringLiteral(" and supplier = '"), text(row, QStringLiteral("f_supplier")),
                QStringLiteral("' "));
    }
    f.coded(QStringLiteral(" and preparedby = '"), text(row, QStringLiteral("f_preparedby")),
            QStringLiteral("' "));
    // The remark is compared as a whole, like the other drop-down values, and not searched for as
    // a part.
    f.coded(QStringLiteral(" and remark = '"), text(row, QStringLiteral("f_remark")), QStringLiteral("' "));
    answer(f.text());
}

} // namespace query
