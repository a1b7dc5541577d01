#include "ledger/EditorForm.h"

#include "mainwin/w_main.h"
#include "platform/datawindow/control/DataWindow.h"

namespace ledger
{

bool acceptTyped(pb::DataWindow &form)
{
    return form.AcceptText() == 1;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString itemText(pb::DwEngine &form, long row, const QString &column)
{
    const pb::Value v = form.GetItem(row, column);
    if (v.isNull())
        return {};
    const QString text = v.toString();
    return isBlank(text) ? QString() : text;
}

void afterAdd()
{
    if (w_main *w = w_main::instance())
        w->TriggerEvent(QStringLiteral("ue_afteradd"));
}

} // namespace ledger
