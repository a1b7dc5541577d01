// The drop-down list.
#include "platform/runtime/Controls.h"

#include <QComboBox>
#include <QLineEdit>

namespace pb
{

// The Qt combo box is created here and becomes the control's widget. Qt counts items from 0 and
// the program from 1, so the methods below convert at their borders, with 0 standing for no
// selection.
DropDownListBox::DropDownListBox(Window *window, const QString &name)
    : Control(window, name, new QComboBox(parentWidgetOf(window)))
{
    QComboBox *c = comboBox();
    // Without this, Enter in an editable box would add the typed text to the list.
    c->setInsertPolicy(QComboBox::NoInsert);
    // Qt emits activated only for a choice made by the user, so selecting from code raises no
    // selectionchanged.
    connect(c, &QComboBox::activated, this,
            [this](int index) { TriggerEvent(QStringLiteral("selectionchanged"), {index + 1}); });
    // Qt reports edit text changes made by code as well. The methods below hold selecting_ true
    // while they touch the box, so that only the user's changes raise modified.
    connect(c, &QComboBox::editTextChanged, this, [this] {
        if (!selecting_ && comboBox()->isEditable())
            TriggerEvent(QStringLiteral("modified"));
    });
}

void DropDownListBox::applyGeometry()
{
    QComboBox *c = comboBox();
    if (!c)
        return;
    // A Height larger than the closed box needs does not stretch it; the size hint is the upper
    // limit.
    const int h = std::min(yUnitsToPixels(Height()), c->sizeHint().height());
    c->setGeometry(xUnitsToPixels(X()), yUnitsToPixels(Y()), xUnitsToPixels(Width()), h);
}

QComboBox *DropDownListBox::comboBox() const
{
    return qobject_cast<QComboBox *>(widget());
}

int DropDownListBox::AddItem(const QString &item)
{
    QComboBox *c = comboBox();
    if (!c)
        return -1;
    int at = c->count();
    // The scan passes equal items, so a new one lands after them: "b" added to "a", "B", "c" goes
    // to index 2 and the answer is 3.
    if (sorted_) {
        at = 0;
        while (at < c->count() && QString::compare(c->itemText(at), item, Qt::CaseInsensitive) <= 0)
            ++at;
    }
    selecting_ = true;
    // Qt selects the first item put into an empty, non-editable box by itself, so a missing
    // selection has to be restored.
    const int keep = c->currentIndex();
    c->insertItem(at, item);
    // Adding never changes what the box shows.
    if (keep < 0)
        c->setCurrentIndex(-1);
    selecting_ = false;
    return at + 1;
}

// Positions 1 to count + 1 are valid, the last of them appending. The sorted setting is not
// consulted.
int DropDownListBox::InsertItem(const QString &item, int index)
{
    QComboBox *c = comboBox();
    if (!c || index < 1 || index > c->count() + 1)
        return -1;
    selecting_ = true;
    const int keep = c->currentIndex();
    c->insertItem(index - 1, item);
    if (keep < 0)
        c->setCurrentIndex(-1);
    selecting_ = false;
    return index;
}

// Returns the number of items left, so 0 means the list is now empty and -1 that nothing was
// deleted.
int DropDownListBox::DeleteItem(int index)
{
    QComboBox *c = comboBox();
    if (!c || index < 1 || index > c->count())
        return -1;
    selecting_ = true;
    c->removeItem(index - 1);
    selecting_ = false;
    return c->count();
}

int DropDownListBox::Reset()
{
    if (!comboBox())
        return -1;
    selecting_ = true;
    comboBox()->clear();
    selecting_ = false;
    return 1;
}

int DropDownListBox::TotalItems() const
{
    return comboBox() ? comboBox()->count() : 0;
}

// Finds the first item that begins with the text, ignoring case. As start is one-based but used as
// a zero-based index, the search begins after that item: 0 looks from the first, 3 from the
// fourth. It does not wrap around.
int DropDownListBox::FindItem(const QString &text, int start) const
{
    QComboBox *c = comboBox();
    if (!c)
        return -1;
    for (int i = qMax(0, start); i < c->count(); ++i)
        if (c->itemText(i).startsWith(text, Qt::CaseInsensitive))
            return i + 1;
    return -1;
}

// A text that is not found clears the selection and gives 0.
int DropDownListBox::SelectItem(const QString &text, int start)
{
    const int found = FindItem(text, start);
    if (found < 1) {
        SelectItem(0);
        return 0;
    }
    return SelectItem(found);
}

int DropDownListBox::SelectItem(int index)
{
    QComboBox *c = comboBox();
    if (!c || index < 0 || index > c->count())
        return -1;
    selecting_ = true;
    c->setCurrentIndex(index - 1);
    if (index == 0 && c->isEditable())
        c->setEditText(QString());
    selecting_ = false;
    return index;
}

int DropDownListBox::selectedIndex() const
{
    return comboBox() ? comboBox()->currentIndex() + 1 : 0;
}

QString DropDownListBox::Text() const
{
    QComboBox *c = comboBox();
    if (!c)
        return QString();
    if (c->isEditable())
        return c->currentText();
    return c->currentIndex() >= 0 ? c->itemText(c->currentIndex()) : QString();
}

QString DropDownListBox::Text(int index) const
{
    QComboBox *c = comboBox();
    if (!c || index < 1 || index > c->count())
        return QString();
    return c->itemText(index - 1);
}

void DropDownListBox::setText(const QString &text)
{
    QComboBox *c = comboBox();
    if (!c)
        return;
    selecting_ = true;
    // MatchFixedString alone ignores case, so the second flag is needed for an exact match.
    // Without a match the index is -1 and the selection is cleared.
    const int exact = c->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    c->setCurrentIndex(exact);
    // This must follow setCurrentIndex, which writes the item's text into the edit field.
    if (c->isEditable())
        c->setEditText(text);
    selecting_ = false;
}

bool DropDownListBox::AllowEdit() const
{
    return comboBox() && comboBox()->isEditable();
}

void DropDownListBox::setAllowEdit(bool on)
{
    if (comboBox())
        comboBox()->setEditable(on);
}

void DropDownListBox::setSorted(bool on)
{
    sorted_ = on;
    if (on && comboBox()) {
        selecting_ = true;
        // Sorting moves the items, so the shown text is remembered and looked up again afterwards.
        // Switching sorting off leaves the order as it is.
        const QString current = Text();
        comboBox()->model()->sort(0);
        comboBox()->setCurrentIndex(comboBox()->findText(current));
        selecting_ = false;
    }
}

} // namespace pb
