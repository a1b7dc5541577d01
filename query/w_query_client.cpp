#include "query/w_query_client.h"

namespace query
{

w_query_client::w_query_client()
    : w_query_frame(QStringLiteral("w_query_client"), QStringLiteral("买家客户查询"),
                    QStringLiteral("d_client_q"), 2555, 1632, QRect(46, 40, 2446, 1280), 1289, 1376, 375, 120)
{
}

void w_query_client::ue_open()
{
    const long row = prepareForm();
    dw_1->SetColumn(QStringLiteral("f_username"));
    dw_1->SetItem(row, QStringLiteral("f_username"), pb::Value(QString::fromUtf16(kAll)));
    dw_1->SetItem(row, QStringLiteral("f_consignee"), pb::Value(QString::fromUtf16(kAll)));
}

void w_query_client::cb_ok_clicked()
{
    // A value the form refuses keeps the focus in its box: answering without
    // it would show the whole list as if it had been found.
    if (dw_1->AcceptText() != 1)
        return;
    const long row = dw_1->GetRow();
    const std::optional<QString> allId = readAllId();
    if (!allId)
        return;
    QueryFilter f(*allId);
    f.coded(QStringLiteral(" AND UserName = '"), text(row, QStringLiteral("f_username")),
            QStringLiteral("' "));
    f.coded(QStringLiteral(" AND Consignee = '"), text(row, QStringLiteral("f_consignee")),
            QStringLiteral("' "));
    const char *const texts[][2] = {{"f_qq", "QQ"},
                                    {"f_address", "Address"},
                                    {"f_tel", "Tel"},
                                    {"f_phone", "Phone"},
                                    {"f_alipay", "Alipay"},
                                    {"f_email", "Email"},
                                    {"f_clientremark", "ClientRemark"}};
    for (const auto &t : texts)
        f.contains(QStringLiteral(" AND %1 like '%").arg(QString::fromLatin1(t[1])),
                   text(row, QString::fromLatin1(t[0])));
    answer(f.text());
}

} // namespace query
