#include "query/wf_retrieve_dddw.h"

#include <QStringList>

#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"

namespace query
{

void wf_retrieve_dddw(pb::DataWindow *pdw)
{
    static const QStringList classes{QStringLiteral("pname"),    QStringLiteral("supplier"),
                                     QStringLiteral("username"), QStringLiteral("status"),
                                     QStringLiteral("remark"),   QStringLiteral("consignee")};
    const int count = pdw->Describe(QStringLiteral("DataWindow.Column.Count")).toInt();
    for (int i = 1; i <= count; ++i) {
        const QString name = pdw->Describe(QStringLiteral("#%1.name").arg(i));
        // The cut is blind to what the two characters are.
        const QString cls = name.mid(2);
        if (!classes.contains(cls))
            continue;
        pb::DataWindowChild *child = nullptr;
        if (pdw->GetChild(name, &child) != 1 || !child) {
            pb::MessageBox(QStringLiteral("提示信息"), QStringLiteral("获取帮助数据错误!"));
            continue;
        }
        child->SetTransObject(&pb::sqlca());
        child->Retrieve({pb::Value(cls)});
    }
}

} // namespace query
