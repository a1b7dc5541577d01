/*
 * Turns what a form holds into the values a save works with: blank text becomes empty, and numbers
 * become exact decimals. SavedRow only fixes the form and row and passes each read on to the free
 * functions, so both ways of reading agree.
 */
#include "ledger/EditorForm.h"

#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Window.h"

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
    // Trimming serves only the test; " a " comes back with its spaces.
    return isBlank(text) ? QString() : text;
}

QString codedText(pb::DwEngine &form, long row, const QString &column)
{
    return itemText(form, row, column);
}

QString SavedRow::text(const char *column) const
{
    return itemText(form_, row_, QString::fromLatin1(column));
}

QString SavedRow::coded(const char *column) const
{
    return codedText(form_, row_, QString::fromLatin1(column));
}

pb::Decimal SavedRow::number(const char *column) const
{
    return itemDecimal(form_, row_, QString::fromLatin1(column)).value_or(pb::Decimal());
}

std::optional<pb::Decimal> typedNumber(const QString &data)
{
    // Works on a copy, since remove changes the string. Commas go wherever they stand: "1,000"
    // gives 1000, and a lone "," counts as nothing typed.
    const QString t = QString(data).remove(u',').trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return pb::Dec(t);
}

std::optional<pb::Decimal> itemDecimal(pb::DwEngine &form, long row, const QString &column)
{
    return form.GetItem(row, column).toDecimal();
}

void hint(const QString &text)
{
    pb::MessageBox(QStringLiteral("提示信息"), text);
}

void afterAdd()
{
    // The main window by its global name: the editors sit below it.
    if (pb::Window *w = pb::openWindowNamed(QStringLiteral("w_main")))
        w->TriggerEvent(QStringLiteral("ue_afteradd"));
}

} // namespace ledger
