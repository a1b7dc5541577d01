// Drop-down lists, check boxes and radio buttons: the item styles that pick a
// value instead of typing it.
#include "platform/datawindow/control/DataWindow.h"

#include <QLineEdit>
#include <QListWidget>

#include <algorithm>

#include "platform/datawindow/control/DwControlUtil.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/datawindow/expr/CodeTable.h"

namespace pb
{

using dw::DwObject;
using dwctl::colorOf;
using dwctl::isYes;

// Fills the popup from the same entries that typed text is matched against and opens it under the
// edit. Answers false when no edit is active or the column has no entries.
bool DataWindow::openDropDown()
{
    if (!editing())
        return false;
    const NameIndex &choices = choicesOf(editColumn_);
    // The list's rows are added from these in the same order, so a clicked row number serves
    // pickFromDropDown as the index of its entry.
    dropChoices_ = choices.entries();
    if (dropChoices_.isEmpty())
        return false;
    // The popup is made once and reused; connecting it again on a later opening would make one
    // click pick twice.
    if (!dropList_) {
        dropList_ = new QListWidget(view_);
        dropList_->setWindowFlags(Qt::Popup);
        dropList_->installEventFilter(view_);
        QObject::connect(dropList_, &QListWidget::itemClicked, dropList_,
                         [this](QListWidgetItem *it) { pickFromDropDown(dropList_->row(it)); });
    }
    dropList_->clear();
    for (const auto &c : dropChoices_)
        dropList_->addItem(c.display);
    // The entry the box stands for, taken again by Enter: the one it would
    // be on leaving the box.
    const int current = entryTypedAs(choices, editRow_, editColumn_, editor_->text()).index;
    // Text that names no entry gives index -1, which lands on the first row.
    dropList_->setCurrentRow(std::max(current, 0));
    QPoint at = editor_->mapToGlobal(QPoint(0, editor_->height()));
    // As wide as the item, its arrow button included.
    const DwObject *o = columnObjectFor(editColumn_, editRow_);
    const int itemWidth = o ? objectRect(*o, editRow_, 0, 0).width() - 2 : editor_->width();
    // Twenty pixels an entry for at most ten entries: 3 entries make a list 64 high, 25 make one
    // 204 high.
    dropList_->setGeometry(at.x(), at.y(), std::max(itemWidth, 120),
                           std::min<int>(int(dropChoices_.size()), 10) * 20 + 4);
    dropList_->show();
    dropList_->setFocus();
    return true;
}

void DataWindow::pickFromDropDown(int index)
{
    if (dropList_)
        dropList_->hide();
    if (index < 0 || index >= dropChoices_.size() || !editor_)
        return;
    editor_->setText(dropChoices_[index].display);
    // setText does not emit textEdited, so the edit is marked dirty and editchanged fired here by
    // hand.
    editDirty_ = true;
    fire(QStringLiteral("editchanged"),
         {Value(editRow_), Value(GetColumnName()), Value(dropChoices_[index].data)});
    // The entry's value is handed on rather than its name, so two entries of one name stay apart.
    // A refusal returns the focus to the edit.
    if (!acceptData(dropChoices_[index].data, true))
        editor_->setFocus();
}

void DataWindow::toggleCheckBox(long row, int column)
{
    const DwObject *o = columnObject(column);
    if (!o)
        return;
    const QString on = o->props.get(QStringLiteral("checkbox.on"));
    const QString off = o->props.get(QStringLiteral("checkbox.off"));
    // A value that is neither on nor off also turns to on.
    const QString next = GetItemString(row, column) == on ? off : on;
    // acceptData reads its target from these two fields, so they are set first.
    editRow_ = row;
    editColumn_ = column;
    acceptData(next, true);
}

void DataWindow::pickRadio(long row, int column, const QPoint &vp, const QRect &r)
{
    const DwObject *o = columnObject(column);
    if (!o)
        return;
    const auto choices = CodeTable::parse(model()->columns[column - 1].props.get(QStringLiteral("values")));
    const int cols = std::max(1, o->props.getInt(QStringLiteral("radiobuttons.columns"), 1));
    const int n = int(choices.entries().size());
    // Rounds up, so 5 entries in 2 columns take 3 rows. In a box 100 by 60 the cells are 50 by 20,
    // and a click at 60, 25 from its corner gives 1 * 2 + 1, entry 3 counted from 0.
    const int rowsN = std::max(1, (n + cols - 1) / cols);
    const int cw = std::max(1, r.width() / cols);
    const int rh = std::max(1, r.height() / rowsN);
    const int k = ((vp.y() - r.top()) / rh) * cols + (vp.x() - r.left()) / cw;
    if (k < 0 || k >= n)
        return;
    const QString data = choices.entries()[k].data;
    // Clicking the button already chosen stores nothing and fires no events.
    if (GetItemString(row, column) == data)
        return;
    editRow_ = row;
    editColumn_ = column;
    acceptData(data, true);
}

} // namespace pb
