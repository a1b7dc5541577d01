#pragma once

#include <QString>

#include <optional>

#include "platform/runtime/Decimal.h"

namespace pb
{
class DataWindow;
class DwEngine;
} // namespace pb

namespace ledger
{

// What every record editor's save does with its form before and after the
// database work, so that each editor reads one way.

// Puts the text still being typed into the form: the form's own checks and
// the editor's item-changed handling run. False when the value was refused
// (the form has kept the focus there); the save then stops.
bool acceptTyped(pb::DataWindow &form);

// A text item as the saves store it: blank (no value, empty, spaces only)
// becomes "", any other text stays exactly as typed.
QString itemText(pb::DwEngine &form, long row, const QString &column);

// A coded item (an entry's id, or a name typed) as the saves resolve it:
// blank is "", anything else as the box holds it, so that the save reads a
// name as the box does (gf_checkvalue: "红茶 " is the entry of exactly that
// name before one named 红茶; a new name is stored trimmed).
QString codedText(pb::DwEngine &form, long row, const QString &column);

// One row of a form as a save reads it, by column name.
class SavedRow
{
public:
    SavedRow(pb::DwEngine &form, long row) : form_(form), row_(row) {}
    // The column as itemText reads it.
    QString text(const char *column) const;
    // The column as codedText reads it.
    QString coded(const char *column) const;
    // The column as an exact decimal; null is 0.
    pb::Decimal number(const char *column) const;

private:
    pb::DwEngine &form_;
    long row_;
};

// True for text that is empty or spaces only.
bool isBlank(const QString &text);

// A number typed into a field as the form reads it ("1,000" included), as
// an exact decimal (text that is no number is 0); nullopt when nothing was
// typed.
std::optional<pb::Decimal> typedNumber(const QString &data);

// A number item of the form as an exact decimal; nullopt for null.
std::optional<pb::Decimal> itemDecimal(pb::DwEngine &form, long row, const QString &column);

// A hint to the user in the editors' wording: "提示信息", OK only.
void hint(const QString &text);

// Tells the main window that a record was saved, so it reads its lists
// again ("ue_afteradd"); nothing when it is not open.
void afterAdd();

} // namespace ledger
