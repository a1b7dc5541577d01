#include "query/wf_retrieve_dddw.h"

#include <QStringList>

#include "ledger/DropDowns.h"
#include "platform/datawindow/control/DataWindow.h"

namespace query
{

void wf_retrieve_dddw(pb::DataWindow *pdw)
{
    static const QStringList classes{QStringLiteral("pname"),    QStringLiteral("supplier"),
                                     QStringLiteral("username"), QStringLiteral("status"),
                                     QStringLiteral("remark"),   QStringLiteral("consignee")};
    // The condition columns are the class's name behind a two-character prefix;
    // the cut is blind to what the two characters are.
    ledger::fillDropDowns(*pdw, [](const QString &column) {
        const QString cls = column.mid(2);
        return classes.contains(cls) ? cls : QString();
    });
}

} // namespace query
