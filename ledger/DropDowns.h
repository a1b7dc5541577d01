#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "app/gf_checkvalue.h"

namespace pb
{
class DwEngine;
}

namespace ledger
{

// The dictionary class a column of a form draws its drop-down from, or ""
// for a column that has none.
using ClassOfColumn = std::function<QString(const QString &column)>;

// The usual mapping of the editors: a column named like one of `classes`
// (exactly, lower case) takes the class of its own name.
ClassOfColumn classesNamed(const QStringList &classes);

// Fills the drop-down list of every coded column of `form`, in column order:
// the column's child is bound to sqlca and retrieved with its class as the
// one argument. A coded column without a child is reported ("获取帮助数据错误!")
// and passed over; the other lists are still filled.
void fillDropDowns(pb::DwEngine &form, const ClassOfColumn &classOf);

// What gf_checkvalue calls after it added an entry: fills again the
// drop-down of the form's column named after the class.
DropDownRefresher dropDownRefresher(pb::DwEngine &form);

} // namespace ledger
