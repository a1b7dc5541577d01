#include "query/w_query_client.h"

#include "platform/datawindow/EntryNames.h"
#include "platform/datawindow/control/DataWindow.h"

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
    // A name typed that the box found as no entry is looked for as typed: one
    // that holds a mark, or that only looks like an entry's name, would find
    // nothing without a word.
    for (const char *column : {"f_username", "f_consignee"}) {
        const QString name = QString::fromLatin1(column);
        const std::optional<QString> value = text(row, name);
        if (!value || f.isAll(value) || pb::wholeNumberTyped(*value))
            continue;
        QString box = dw_1->Describe(name + QStringLiteral("_t.text"));
        while (box.endsWith(u'：') || box.endsWith(u':'))
            box.chop(1);
        const pb::NameIndex &entries = dw_1->entryNames(name);
        if (const QString told = pb::marksTold(*value); !told.isEmpty()) {
            tell(box + told + QStringLiteral("，请删去后再查询。"));
            return;
        }
        if (const QList<int> alike = entries.lookAlikes(*value); !alike.isEmpty()) {
            tell(box + pb::lookAlikeTold(*value, entries[alike.first()].display) +
                 QStringLiteral("，请从列表中选择。"));
            return;
        }
    }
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
