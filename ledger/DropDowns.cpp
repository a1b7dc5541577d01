/*
 * Connects the child lists of a form's columns to the database and fills them, either in one pass
 * over the form or singly after an entry was added. Both ways end in retrieveChild, which sets the
 * transaction before it retrieves.
 */
#include "ledger/DropDowns.h"

#include "app/ledger_road.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/DwEngine.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"

namespace ledger
{

namespace
{

// A list that could not be read is told (ledgerRetrieve), never shown as an
// empty dictionary.
void retrieveChild(pb::DataWindowChild *child, const QString &dictClass)
{
    child->SetTransObject(&pb::sqlca());
    ledgerRetrieve(*child, {pb::Value(dictClass)});
}

void fillEach(pb::DwEngine &form, const ClassOfColumn &classOf)
{
    const int count = form.Describe(QStringLiteral("DataWindow.Column.Count")).toInt();
    // Columns are addressed by number from 1, as in "#1.name".
    for (int i = 1; i <= count; ++i) {
        const QString name = form.Describe(QStringLiteral("#%1.name").arg(i));
        const QString dictClass = classOf ? classOf(name) : QString();
        if (dictClass.isEmpty())
            continue;
        pb::DataWindowChild *child = nullptr;
        if (form.GetChild(name, &child) != 1 || !child) {
            pb::MessageBox(QStringLiteral("提示信息"), QStringLiteral("获取帮助数据错误!"));
            continue;
        }
        retrieveChild(child, dictClass);
    }
}

} // namespace

ClassOfColumn classesNamed(const QStringList &classes)
{
    // The list is captured by copy, so the mapping outlives the argument.
    return [classes](const QString &column) { return classes.contains(column) ? column : QString(); };
}

void fillDropDowns(pb::DwEngine &form, const ClassOfColumn &classOf)
{
    // One wait for another program's lock, and one message, for all the lists.
    readTogether([&] { fillEach(form, classOf); });
}

DropDownRefresher dropDownRefresher(pb::DwEngine &form)
{
    // The form is captured by reference and must outlive the refresher. The column name doubles as
    // the dictionary class, and a form without that column is passed over silently.
    return [&form](const QString &column) {
        pb::DataWindowChild *child = nullptr;
        if (form.GetChild(column, &child) == 1 && child)
            retrieveChild(child, column);
    };
}

} // namespace ledger
