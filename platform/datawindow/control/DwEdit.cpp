// The current item's edit: which columns take the focus, loading and placing
// the line edit, converting and checking typed text before it is stored.
#include "platform/datawindow/control/DataWindow.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <utility>

#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DwControlUtil.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/datawindow/expr/CodeTable.h"
#include "platform/datawindow/expr/Expression.h"
#include "platform/runtime/Characters.h"
#include "platform/runtime/DisplayFormat.h"
#include "platform/runtime/EditMask.h"
#include "platform/runtime/FocusMarks.h"
#include "platform/runtime/MaskEdit.h"
#include "platform/runtime/MessageBox.h"

namespace pb
{

using dw::DwObject;
using dwctl::colorOf;
using dwctl::EntryNames;
using dwctl::entryNamesOf;
using dwctl::isYes;

// A code table on an edit alone gives typing true and otherText false: its box can be typed in,
// but a stray name is refused. A drop-down DataWindow without allowedit gives typing false, so its
// value comes from the list.
EntryNames dwctl::entryNamesOf(const DwObject &o)
{
    const bool dddw = o.props.has(QStringLiteral("dddw.name"));
    const bool ddlb =
        o.props.has(QStringLiteral("ddlb.limit")) || o.props.has(QStringLiteral("ddlb.allowedit"));
    const bool codeTable = isYes(o.props.get(QStringLiteral("edit.codetable")));
    const bool allowEdit = isYes(o.props.get(QStringLiteral("dddw.allowedit"))) ||
                           isYes(o.props.get(QStringLiteral("ddlb.allowedit")));
    EntryNames n;
    n.named = dddw || ddlb || codeTable;
    n.dropDown = dddw || ddlb;
    n.typing = !n.dropDown || allowEdit;
    n.otherText = !codeTable || allowEdit;
    return n;
}

// ------------------------------------------------------------------ columns and editing

const DwObject *DataWindow::columnObject(int column) const
{
    // Where a line holds several rows, the first copy of the column found answers for them all.
    // That does for shared properties; the place of one row's item needs columnObjectFor. Callers
    // must expect null for a column with no object in the detail band.
    for (const ObjInfo &info : objects_)
        if (info.column == column && info.band == QLatin1String("detail"))
            return &model()->objects[info.index];
    return nullptr;
}

const DwObject *DataWindow::columnObjectFor(int column, long row)
{
    if (rowsPerDetail_ <= 1)
        return columnObject(column);
    const int i = lineIndexOfRow(row);
    // The copies of a column are told apart by their place in the line: if a line starts at row 7,
    // row 8 has place 2. A row on no known line falls back to place 1.
    const int place = i < 0 ? 1 : int(row - lineAt(i).row) + 1;
    for (const ObjInfo &info : objects_)
        if (info.column == column && info.band == QLatin1String("detail") && info.rowInDetail == place)
            return &model()->objects[info.index];
    return nullptr;
}

bool DataWindow::columnEditable(int column, long row)
{
    if (!model() || readOnly() || row < 1 || row > RowCount())
        return false;
    const DwObject *o = columnObjectFor(column, row);
    if (!o)
        return false;
    // Tab values from 1 to 32765 take the focus; tabColumns and SetColumn hold to the same range,
    // so a change belongs in all three.
    const int tab = o->props.getInt(QStringLiteral("tabsequence"));
    if (tab <= 0 || tab >= 32766)
        return false;
    const ObjInfo *info = infoOf(*o);
    if (!info)
        return false;
    DwLook scratch;
    // The look is read for this row, so one column can be editable in one row and hidden or
    // protected in the next.
    const DwLook &l = lookOf(*info, row, scratch);
    if (!l.num[DwLook::Visible] || l.num[DwLook::Protect])
        return false;
    return true;
}

QList<int> DataWindow::tabColumns()
{
    QList<QPair<int, int>> order;
    for (const ObjInfo &info : objects_) {
        if (info.column <= 0 || info.band != QLatin1String("detail"))
            continue;
        const int tab = model()->objects[info.index].props.getInt(QStringLiteral("tabsequence"));
        if (tab > 0 && tab < 32766)
            order.append({tab, info.column});
    }
    // Pairs compare by tab value first and then by column number, which settles the order of
    // columns sharing a tab value.
    std::stable_sort(order.begin(), order.end());
    QList<int> cols;
    for (auto &p : order)
        if (!cols.contains(p.second)) // n-up lines hold a copy of a column per row
            cols.append(p.second);
    return cols;
}

// Walks the tab order from the column by step and answers the first column editable in the current
// row, or 0 at the end; it does not wrap round.
int DataWindow::nextTabStop(int column, int step)
{
    const QList<int> order = tabColumns();
    const long row = GetRow();
    int i = int(order.indexOf(column));
    // A column outside the order starts just beyond one end: with 3 stops, a step of 1 first tries
    // index 0 and a step of -1 first tries index 2.
    if (i < 0)
        i = step > 0 ? -1 : int(order.size());
    for (i += step; i >= 0 && i < order.size(); i += step)
        if (columnEditable(order[i], row))
            return order[i];
    return 0;
}

// Unlike SetColumn, this neither checks the column nor accepts pending text. loadEditor clears
// editDirty_, so typed text must be settled before the call or it is lost.
void DataWindow::makeColumnCurrent(int column, Qt::FocusReason reason)
{
    currentColumn_ = column;
    fire(QStringLiteral("itemfocuschanged"), {Value(GetRow()), Value(GetColumnName())});
    loadEditor(reason);
}

int DataWindow::SetColumn(const DwColumnRef &col)
{
    int c = col.number > 0 ? col.number : columnNumber(col.name);
    if (c < 1 || !model() || c > model()->columns.size())
        return -1;
    const DwObject *o = columnObject(c);
    if (!o)
        return -1;
    const int tab = o->props.getInt(QStringLiteral("tabsequence"));
    if (tab <= 0 || tab >= 32766)
        return -1;
    if (c != currentColumn_) {
        // The old item is settled while editRow_ and editColumn_ still point at it. If its text is
        // refused, the current column stays and no focus event fires.
        if (AcceptText() != 1)
            return -1;
        currentColumn_ = c;
        fire(QStringLiteral("itemfocuschanged"), {Value(GetRow()), Value(GetColumnName())});
        loadEditor();
    }
    // Reached for the column already current too, which gets the caret without events or a reload.
    offerCaret();
    return 1;
}

QString DataWindow::GetColumnName() const
{
    if (!model() || currentColumn_ < 1 || currentColumn_ > model()->columns.size())
        return QString();
    return model()->columns[currentColumn_ - 1].name;
}

bool DataWindow::editing() const
{
    return editor_ && editorActive_;
}

MaskEdit *DataWindow::editor() const
{
    return editor_;
}

QListWidget *DataWindow::dropDownList() const
{
    return dropList_;
}

// Gives the entries a column's box can stand for, kept per column, as the lookup runs for typing,
// GetText and accepting alike. A column without an object, or whose child cannot be had, gets the
// shared empty index, so callers need no null test.
const NameIndex &DataWindow::choicesOf(int column)
{
    static const NameIndex none;
    const DwObject *o = columnObject(column);
    if (!o)
        return none;
    ChoiceIndex &kept = choiceIndexes_[column];
    // The names are read again only when what they are read from changed.
    const auto keptFor = [&kept](const ChoiceIndex::Source &source,
                                 const std::function<QList<dw::CodeEntry>()> &read) -> const NameIndex & {
        // The source holds what the names were read from, so an equal source means the kept index
        // still fits and the child's rows need not be walked again. Whatever new input read()
        // comes to use must join the source, or stale names will be answered.
        if (kept.source != source) {
            kept.names = NameIndex(read());
            kept.source = source;
        }
        return kept.names;
    };
    if (o->props.has(QStringLiteral("dddw.name"))) {
        DataWindowChild *child = nullptr;
        if (GetChild(model()->columns[column - 1].name, &child) != 1 || !child || !child->model())
            return none;
        const QString dataCol = o->props.get(QStringLiteral("dddw.datacolumn"));
        const QString dispCol = o->props.get(QStringLiteral("dddw.displaycolumn"));
        // A drop-down's: the child's rows, and either object's definition.
        return keptFor(
            {child, child->rowsRevision(), child->definitionRevision(), definitionRevision(), {}}, [&] {
                QList<dw::CodeEntry> entries;
                entries.reserve(child->RowCount());
                const int data = child->columnNumber(dataCol);
                const int display = child->columnNumber(dispCol);
                for (long r = 1; r <= child->RowCount(); ++r)
                    entries.append({child->GetItemString(r, display), child->GetItemString(r, data)});
                return entries;
            });
    }
    // A code table's: its values.
    const QString values = model()->columns[column - 1].props.get(QStringLiteral("values"));
    // The null child keeps this source from equalling that of a drop-down DataWindow, should the
    // column change from one to the other.
    return keptFor({nullptr, 0, 0, definitionRevision(), values}, [&] {
        QList<dw::CodeEntry> entries;
        const auto table = CodeTable::parse(values);
        for (const auto &e : table.entries())
            entries.append({e.display, e.data});
        return entries;
    });
}

const NameIndex &DataWindow::entryNames(const QString &column)
{
    return choicesOf(model() ? columnNumber(column) : 0);
}

// True just for a drop-down DataWindow whose data column is a number; a drop-down list or code
// table answers false. entryTypedAs passes the answer on to the matching of typed text.
bool DataWindow::entriesNumbered(int column)
{
    const DwObject *o = columnObject(column);
    if (!o || !o->props.has(QStringLiteral("dddw.name")))
        return false;
    DataWindowChild *child = nullptr;
    if (GetChild(model()->columns[column - 1].name, &child) != 1 || !child || !child->model())
        return false;
    const int data = child->model()->columnIndex(o->props.get(QStringLiteral("dddw.datacolumn")));
    return data >= 0 && child->model()->columns[data].kind == dw::ColKind::Number;
}

// Finds the entry that typed text stands for, as used by the popup, GetText and AcceptText, so the
// three agree on which entry is meant. The index is negative when the text fits none.
EntryMatch DataWindow::entryTypedAs(const NameIndex &choices, long row, int column, const QString &text)
{
    // Nothing on screen tells two entries of one name apart: the name keeps
    // the item's own entry, else the last of that name the row held in this
    // edit (typed back after another one), else its entry as read.
    QList<int> preferred;
    if (row >= 1 && row <= RowCount()) {
        // Looks the value up by its text first. A number whose text matches no entry is then
        // compared by value, since the same number can be written in more than one way. Null
        // values and entries already listed are passed over.
        const auto prefer = [&](const Value &value) {
            if (value.isNull())
                return;
            int i = choices.indexOfData(value.toString());
            for (int k = 0; i < 0 && value.isNumber() && k < choices.size(); ++k)
                if (compareValues(Value(choices[k].data), value) == 0)
                    i = k;
            if (i >= 0 && !preferred.contains(i))
                preferred << i;
        };
        // The order of these calls is the order of preference: the current value, then the held
        // values from newest to oldest, then the value as read.
        prefer(GetItem(row, column));
        const auto held = held_.find({rowsOf(DwBuffer::Primary)[size_t(row - 1)], column});
        if (held != held_.end())
            for (auto v = held->second.crbegin(); v != held->second.crend(); ++v)
                prefer(*v);
        prefer(GetItem(row, column, DwBuffer::Primary, true));
    }
    return entryForText(choices, text, entriesNumbered(column), preferred);
}

// Remembers a stored value for entryTypedAs. The key is the primary buffer's own element for the
// row, not the row number, so both functions must build it the same way.
void DataWindow::noteHeld(long row, int column, const Value &value)
{
    if (row >= 1 && row <= RowCount() && !value.isNull())
        held_[{rowsOf(DwBuffer::Primary)[size_t(row - 1)], column}].append(value);
}

// Gives the text the edit starts with. The mask comes first, so that a null is shown through it as
// well; next an entry's name, and after that the plain value, with dates written year first.
QString DataWindow::editTextFor(long row, int column)
{
    const DwObject *o = columnObject(column);
    const Value v = GetItem(row, column);
    if (!o)
        return v.toString();
    const QString mask = o->props.get(QStringLiteral("editmask.mask"));
    if (!mask.isEmpty())
        return EditMask(mask, columnKindOf(model()->columns[column - 1].kind)).display(v);
    if (entryNamesOf(*o).named)
        return lookupDisplay(model()->columns[column - 1].name, row);
    if (v.isNull())
        return QString();
    if (v.type() == Value::Type::DateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.type() == Value::Type::Date)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

// Sets the one shared edit up for the current item, or puts it away where the item takes no
// typing. Either way the edit's row and column move on and editDirty_ is cleared, so pending text
// has to be accepted beforehand.
void DataWindow::loadEditor(Qt::FocusReason reason)
{
    if (!view_)
        return;
    const long row = GetRow();
    const int col = currentColumn_;
    const DwObject *o = col > 0 ? columnObjectFor(col, row) : nullptr;
    const bool plainEdit = o && !o->props.has(QStringLiteral("checkbox.on")) &&
                           !o->props.has(QStringLiteral("radiobuttons.columns"));
    // Check boxes and radio buttons end here as well: they have no line edit and change through
    // toggleCheckBox and pickRadio.
    if (!o || !plainEdit || !columnEditable(col, row)) {
        showEditor(false);
        editorActive_ = false;
        editRow_ = row;
        editColumn_ = col;
        editDirty_ = false;
        return;
    }
    // Made on first need and then reused for each item, so the filter and the connection are set
    // up once, and all that differs between items must be set anew below.
    if (!editor_) {
        editor_ = new MaskEdit(view_->viewport());
        editor_->setFrame(false);
        // The control is the Tab stop and hands the focus on to its edit; the
        // edit is none of its own, or the Tab that leaves the last item would
        // land in it again, wherever it lies in the window's focus chain.
        editor_->setFocusPolicy(Qt::ClickFocus);
        editor_->installEventFilter(view_);
        // A drop-down without typing or a display-only box shows no caret.
        markFocusWhenReadOnly(editor_);
        QObject::connect(editor_, &QLineEdit::textEdited, editor_,
                         [this](const QString &t) { editorTextEdited(t); });
    }
    // While this is set editorTextEdited returns at once, so filling the edit does not pass for
    // typing.
    loadingEditor_ = true;
    editRow_ = row;
    editColumn_ = col;
    editDirty_ = false;
    editor_->setFont(fontOf(o->props));
    // A masked item types place by place through its mask.
    const QString mask = o->props.get(QStringLiteral("editmask.mask"));
    // An item without a mask gets an empty one, which clears the mask left by the item before.
    editor_->setEditMask(mask.isEmpty() ? EditMask()
                                        : EditMask(mask, columnKindOf(model()->columns[col - 1].kind)));
    // The limit of the item's edit style (a drop-down that takes typing has
    // its own), in UTF-16 units, cut between characters; a masked item types
    // into its mask's places.
    int limit = 0;
    for (const char *style : {"edit.limit", "dddw.limit", "ddlb.limit"})
        limit = std::max(limit, o->props.getInt(QLatin1String(style)));
    setCharacterLimit(editor_, editor_->typesThroughMask() ? 0 : limit);
    editor_->setEchoMode(isYes(o->props.get(QStringLiteral("edit.password"))) ? QLineEdit::Password
                                                                              : QLineEdit::Normal);
    // A drop-down without allowedit is read only here and takes its value from the list.
    editor_->setReadOnly(isYes(o->props.get(QStringLiteral("edit.displayonly"))) || !entryNamesOf(*o).typing);
    DwLook scratch;
    const ObjInfo *info = infoOf(*o);
    const DwLook *look = info ? &lookOf(*info, row, scratch) : nullptr;
    // The edit shows the item's own colours: a display-only box keeps its
    // background and does not look as if it took typing.
    QPalette palette = view_->palette();
    // The item's colours are taken over only with background mode 2 and a background that is not
    // fully transparent. Otherwise the view's palette stays whole, text colour included.
    if (const QColor back = look && look->num[DwLook::BackgroundMode] == 2
                                ? colorOf(look->num[DwLook::BackgroundColor])
                                : QColor();
        back.isValid() && back.alpha() != 0) {
        palette.setColor(QPalette::Base, back);
        if (const QColor text = colorOf(look->num[DwLook::Color]); text.alpha() != 0)
            palette.setColor(QPalette::Text, text);
    }
    editor_->setPalette(palette);
    switch (look ? look->num[DwLook::Alignment] : 0) {
    case 1:
        editor_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case 2:
        editor_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        break;
    default:
        editor_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // The text goes in after the mask, limit and echo mode, so it meets this item's settings and
    // not those of the item before.
    editor_->setText(editTextFor(row, col));
    // Selects the text unless the property starts with "no"; an item that does not set it is
    // selected too.
    if (!o->props.get(QStringLiteral("edit.autoselect")).startsWith(QLatin1String("no"), Qt::CaseInsensitive))
        editor_->selectAll();
    loadingEditor_ = false;
    // placeEditor returns at once unless this is set. Scrolling comes before placing because
    // itemRect reads the scroll bars.
    editorActive_ = true;
    scrollColumnIntoView();
    placeEditor();
    // The edit takes the focus only from its own view, so loading an item from code does not pull
    // the focus out of another control.
    if (view_->hasFocus())
        editor_->setFocus(reason);
}

// Gives the item's box in viewport coordinates, or a null rectangle when the view, the row, its
// line or the column's object is lacking.
QRect DataWindow::itemRect(long row, const DwColumnRef &col)
{
    const int c = col.number > 0 ? col.number : columnNumber(col.name);
    const DwObject *o = view_ && row >= 1 && row <= RowCount() ? columnObjectFor(c, row) : nullptr;
    const int i = o ? lineIndexOfRow(row) : -1;
    if (i < 0)
        return QRect();
    const Line l = lineAt(i);
    // With a header of 40, a line at 100 and the view scrolled by 60, the line starts at 40 + 100
    // - 60 = 80.
    const int oy = headerPx() + l.y - view_->verticalScrollBar()->value();
    QRect r = objectRect(*o, row, -view_->horizontalScrollBar()->value(), oy);
    if (isGrid())
        r.setHeight(std::max(r.height(), l.h - (r.top() - oy) - 1));
    return r;
}

void DataWindow::placeEditor()
{
    if (!editor_ || !view_ || !editorActive_)
        return;
    const QRect r = itemRect(editRow_, editColumn_);
    // A rectangle that is not null also proves that columnObjectFor finds an object for this item,
    // which the dereference below relies on.
    if (r.isNull())
        return;
    QRect box = r.adjusted(1, 1, -1, -1);
    // The drop-down's button stays in sight beside the edit, for the mouse to open the list.
    const ObjInfo *info = infoOf(*columnObjectFor(editColumn_, editRow_));
    // For an item 100 by 20 at 0, 0 the button is 18 wide and starts at 82, so the edit ends at 81
    // instead of 98.
    if (const QRect button = info && info->dropArrow ? dwctl::dropButtonRect(r) : QRect(); !button.isNull())
        box.setRight(std::min(box.right(), button.left() - 1));
    editor_->setGeometry(box);
    const int bodyBottom = view_->viewport()->height() - footerPx();
    // The edit is hidden once its item lies wholly under the header or in the footer.
    // editorActive_ stays set, so the typed text is kept and scrolling back can show it again.
    showEditor(r.bottom() > headerPx() && r.top() < bodyBottom);
}

void DataWindow::editorTextEdited(const QString &text)
{
    if (loadingEditor_)
        return;
    const DwObject *o = columnObject(editColumn_);
    QString t = text;
    // Text typed through a mask goes on with its open places; the case setting applies to other
    // edits only.
    if (editor_->typesThroughMask()) {
        t = editor_->typedText(); // with the places not typed yet
    } else if (o) {
        const QString c = o->props.get(QStringLiteral("edit.case")).toLower();
        if (c == QLatin1String("upper"))
            t = t.toUpper();
        else if (c == QLatin1String("lower"))
            t = t.toLower();
        if (t != text) {
            // setText moves the cursor to the end, so typing in the middle of a word would jump
            // without this. It does not emit textEdited, so this function is not entered again.
            const int pos = editor_->cursorPosition();
            editor_->setText(t);
            editor_->setCursorPosition(pos);
        }
    }
    editDirty_ = true;
    fire(QStringLiteral("editchanged"), {Value(editRow_), Value(GetColumnName()), Value(t)});
}

QString DataWindow::GetText() const
{
    if (!editor_ || editColumn_ < 1)
        return QString();
    // While acceptData fires an event, the answer is the value being accepted, whatever the edit
    // shows.
    if (accepting_)
        return *accepting_;
    auto *self = const_cast<DataWindow *>(this);
    const QString text = editor_->typedText();
    const DwObject *o = self->columnObject(editColumn_);
    if (o && entryNamesOf(*o).named) {
        const NameIndex &choices = self->choicesOf(editColumn_);
        // A name that fits an entry is answered as the entry's value; other text comes back as
        // typed.
        if (const int i = self->entryTypedAs(choices, editRow_, editColumn_, text).index; i >= 0)
            return choices[i].data;
    }
    return text;
}

// Replaces the text as if typed, but fires no editchanged. The item changes when AcceptText runs,
// which needs the dirty mark set here.
int DataWindow::SetText(const QString &text)
{
    if (!editing())
        return -1;
    editor_->setText(text);
    editDirty_ = true;
    return 1;
}

// Turns text into a value of the column's type and answers whether it fits. Blank text counts as
// fitting: a string column keeps it as it is, the other kinds get null.
bool DataWindow::convertData(int column, const QString &data, Value *out) const
{
    const auto &col = model()->columns[column - 1];
    const QString t = data.trimmed();
    if (t.isEmpty()) {
        *out = col.kind == dw::ColKind::String ? Value(data) : Value();
        return true;
    }
    switch (col.kind) {
    case dw::ColKind::String:
        *out = Value(data);
        // A size of 0 or less sets no limit. The length counts UTF-16 units.
        return col.size <= 0 || data.size() <= col.size;
    case dw::ColKind::Number: {
        double d = 0;
        const bool ok = parseNumberText(t, &d);
        *out = Value(d);
        return ok;
    }
    case dw::ColKind::Date:
    case dw::ColKind::DateTime:
    case dw::ColKind::Time: {
        if (col.kind == dw::ColKind::Time) {
            QTime tm = QTime::fromString(t, QStringLiteral("H:mm:ss"));
            // The form without seconds is tried second, so both 9:05:30 and 9:05 are read.
            if (!tm.isValid())
                tm = QTime::fromString(t, QStringLiteral("H:mm"));
            *out = Value(tm);
            return tm.isValid();
        }
        qint64 packed = 0;
        bool hasTime = false;
        if (!dw::DwData::parseDateTime(t, &packed, &hasTime))
            return false;
        // The packed number is a Julian day times the 86400000 milliseconds of a day, plus the
        // time of day: a remainder of 3600000 is 01:00.
        const QDate d = QDate::fromJulianDay(packed / 86400000);
        const QTime tm = QTime::fromMSecsSinceStartOfDay(int(packed % 86400000));
        *out = col.kind == dw::ColKind::Date ? Value(d) : Value(wallClock(d, tm));
        return d.isValid();
    }
    }
    return false;
}

// Takes the pending text into the item and answers 1, or -1 if it is refused. With nothing pending
// it answers 1 without events, so callers can run it before leaving an item.
int DataWindow::AcceptText()
{
    // A handler of the accept under way may call this again; answering 1 keeps the same text from
    // being accepted within its own events.
    if (inAccept_)
        return 1;
    if (!editor_ || !editDirty_ || editColumn_ < 1 || editRow_ < 1 || editRow_ > RowCount())
        return 1;
    QString data = editor_->typedText();
    QString typed; // the text as typed, where the item stores another value for it
    const DwObject *o = columnObject(editColumn_);
    bool ok = true;
    if (o) {
        const QString mask = o->props.get(QStringLiteral("editmask.mask"));
        const EntryNames names = entryNamesOf(*o);
        if (!mask.isEmpty()) {
            EditMask em(mask, columnKindOf(model()->columns[editColumn_ - 1].kind));
            Value v;
            // The text is parsed as it stands first, and only if that fails is it put through the
            // mask's typing rules and tried again.
            if (!em.parse(data, &v) && !em.parse(em.applyTyping(data), &v)) {
                ok = false;
            } else if (v.isNull()) {
                data.clear();
            } else if (v.type() == Value::Type::DateTime) {
                data = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            } else if (v.type() == Value::Type::Date) {
                data = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            } else {
                data = v.toString();
            }
        } else if (names.named) {
            // The item stores the entry. Its handlers read a name as it was
            // typed, so a name typed is no pick from the list; digits read as
            // an entry's value reach them as that value, as a pick does.
            const NameIndex &choices = choicesOf(editColumn_);
            const EntryMatch entry = entryTypedAs(choices, editRow_, editColumn_, data);
            // With an entry named Open of value 1, typing Open stores 1 while the events read
            // Open. Typing 1 and matching by value leaves typed null, so the events read 1.
            if (entry.index >= 0) {
                if (entry.byName)
                    typed = data;
                data = choices[entry.index].data;
            }
            // Empty text passes even where other text is refused, so a box can be cleared;
            // convertData then decides what is stored.
            if (entry.index < 0 && !data.isEmpty() && !names.otherText)
                ok = false;
        }
    }
    // Passing false skips conversion and goes straight to itemerror. Nothing can then be stored,
    // and the handler's answer 3 is the one way to get 1 back.
    if (!ok)
        return acceptData(editor_->typedText(), false) ? 1 : -1;
    return acceptData(data, true, typed) ? 1 : -1;
}

// Takes a value through conversion and validation, then itemerror or itemchanged, and last the
// store. True means the edit is settled, by storing or by going back to the item's value; false
// leaves the text pending, so a later AcceptText tries it again.
bool DataWindow::acceptData(const QString &data, bool convertible, const QString &typed)
{
    // Kept as copies, since a handler may move the edit to another item while the value still
    // belongs to this one.
    const long row = editRow_;
    const int col = editColumn_;
    const QString dwo = model()->columns[col - 1].name;
    inAccept_ = true;
    // Clears inAccept_ on each way out; left set, it would make later calls of AcceptText answer 1
    // without storing.
    struct Guard {
        bool &b;
        ~Guard() { b = false; }
    } guard{inAccept_};
    // The events read the text as typed where it is given; GetText answers
    // the value the item takes while they run.
    const QString &eventData = typed.isNull() ? data : typed;
    auto fireEvent = [&](const QString &event) {
        // The outer pointer is put back afterwards, so an accept that runs inside another's event
        // leaves GetText answering rightly for the outer one.
        const QString *outer = std::exchange(accepting_, &data);
        const long answer = fire(event, {Value(row), Value(dwo), Value(eventData)});
        accepting_ = outer;
        return answer;
    };
    auto store = [&](const Value &v) {
        editDirty_ = false;
        DwEngine::SetItem(row, col, v);
        noteHeld(row, col, v);
        if (!uniform_)
            invalidateLayout();
        repaint();
        return true;
    };
    Value v;
    const bool converted = convertible && convertData(col, data, &v);
    QString message;
    // validateItem may fill in the message; a failed conversion leaves it empty, and the general
    // text below is used.
    if (!converted || !validateItem(row, col, v, data, &message)) {
        const long a = fireEvent(QStringLiteral("itemerror"));
        // Answer 1 refuses silently, 3 drops the text and reloads the item's value, 2 stores the
        // value despite the failure, and anything else shows the message and refuses.
        if (a == 1)
            return false;
        if (a == 3) {
            editDirty_ = false;
            // Cleared ahead of the guard because the accept is over: an AcceptText called during
            // the reload must not be waved through.
            inAccept_ = false;
            loadEditor();
            return true;
        }
        // Accepting anyway goes past itemchanged; text that is no value of the
        // column's type still cannot be stored.
        if (a == 2)
            return converted && store(v);
        if (message.isEmpty()) {
            // The text quoted short, so a long one keeps the box on one line,
            // with the marks that show nothing written out.
            const dw::DwColumn &c = model()->columns[col - 1];
            // The same test by which convertData refuses a string: 8 characters for a size of 5
            // get the message that names the limit.
            const bool tooLong =
                convertible && c.kind == dw::ColKind::String && c.size > 0 && data.size() > c.size;
            const QString quoted = quotedInMessage(markedText(eventData));
            message =
                tooLong
                    ? QString::fromUtf8("项目“%1”超过%2个字符，没有通过有效性检查。").arg(quoted).arg(c.size)
                    : QString::fromUtf8("项目“%1”没有通过有效性检查。").arg(quoted);
        }
        MessageBox(QString::fromUtf8("DataWindow 错误"), message, Icon::StopSign);
        return false;
    }
    const long a = fireEvent(QStringLiteral("itemchanged"));
    // Answer 1 refuses and leaves the text in the edit, 2 refuses the value but reloads the item
    // and counts as settled, and other answers store it.
    if (a == 1)
        return false;
    if (a == 2) {
        editDirty_ = false;
        inAccept_ = false;
        loadEditor();
        return true;
    }
    return store(v);
}

} // namespace pb
