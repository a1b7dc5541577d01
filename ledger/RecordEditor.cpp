/*
 * Carries a record editor from opening to saving. Opening a stored record keeps a reading of its
 * table row beside the form, and a save compares against that reading before it writes, so changes
 * made elsewhere are noticed. A save takes the row from rowToSave, resolves coded boxes to ids,
 * writes the columns and ends in finishSave. Refusals are kept in the SaveTransaction, so steps
 * test save.ok() instead of passing errors along. Lists refilled during a save are remembered,
 * because a failed save has to fill them again.
 */
#include "ledger/RecordEditor.h"

#include <QRegularExpression>

#include "app/SaveTransaction.h"
#include "app/ledger_road.h"
#include "ledger/DropDowns.h"
#include "ledger/EditorForm.h"
#include "platform/datawindow/EntryNames.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/Characters.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/MessageBox.h"

namespace ledger
{

namespace
{

const QString kFace = QStringLiteral("微软雅黑");
constexpr int kMargin = 37;
constexpr int kButtonWidth = 375;
constexpr int kButtonHeight = 104;

} // namespace

RecordEditor::RecordEditor(const QString &className, const QString &title)
{
    setResponseFrame(className, title, 33355764);
    setEvent(QStringLiteral("open"), [this](const pb::EventArgs &) {
        ue_open();
        // Named as the window shows it once open: its title and labels follow the edition.
        if (storedRead_ && dw_1 && dw_1->GetRow() >= 1)
            readName_ = recordName(dw_1->GetRow());
        return 0L;
    });
}

void RecordEditor::createForm(const QString &dataObject, const QRect &place)
{
    dw_1 = new pb::DataWindow(this, QStringLiteral("dw_1"));
    dw_1->setGeometry(place.x(), place.y(), place.width(), place.height());
    dw_1->setHScrollBar(false);
    dw_1->setVScrollBar(false);
    dw_1->setBorder(false);
    dw_1->SetDataObject(dataObject);
    dw_1->setTabOrder(10);
    // A text longer than its box takes is told in the editors' words, naming
    // the box and its limit, instead of the form's own message.
    dw_1->setEvent(QStringLiteral("itemerror"), [this](const pb::EventArgs &args) {
        // 1 keeps the form's own message away because one has been shown; 0 lets the form speak.
        return tellTooLong(args.value(1).toString(), args.value(2).toString()) ? 1L : 0L;
    });
}

bool RecordEditor::tellTooLong(const QString &column, const QString &text)
{
    // Matches a type such as "char(40)" and takes 40 as the limit. A type of another form gives no
    // match, the limit stays 0 and the function returns false.
    static const QRegularExpression width(QStringLiteral("^char\\((\\d+)\\)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = width.match(dw_1->Describe(column + QStringLiteral(".coltype")));
    const int limit = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (limit <= 0 || text.size() <= limit)
        return false;
    hint(QStringLiteral("%1不能超过%2个字符：%3")
             .arg(boxName(column))
             .arg(limit)
             .arg(pb::quotedInMessage(pb::markedText(text))));
    return true;
}

void RecordEditor::createSave(const QRect &place)
{
    cb_save = new pb::CommandButton(this, QStringLiteral("cb_save"), QStringLiteral("保存(&S)"));
    cb_save->setGeometry(place.x(), place.y(), place.width(), place.height());
    cb_save->setFont(kFace, 10);
    cb_save->setTabOrder(20);
    // Enter inside the form moves on in the form; it never saves by itself.
    cb_save->setDefault(false);
    cb_save->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        cb_save_clicked();
        return 0L;
    });
}

void RecordEditor::createQuit(const QRect &place)
{
    cb_quit = new pb::CommandButton(this, QStringLiteral("cb_quit"), QStringLiteral("取消(&C)"));
    cb_quit->setGeometry(place.x(), place.y(), place.width(), place.height());
    cb_quit->setFont(kFace, 10);
    // Makes Esc act as a click on this button.
    cb_quit->setCancel(true);
    cb_quit->setTabOrder(30);
    // Leaving asks nothing and saves nothing.
    cb_quit->setEvent(QStringLiteral("clicked"), [this](const pb::EventArgs &) {
        pb::Close(this);
        return 0L;
    });
}

void RecordEditor::placeControls(const QString &dataObject, int formWidth, int formHeight)
{
    // For a form 1500 wide and 1000 high the buttons start at 1074 and the window is 1252 high.
    // Save spans 639 to 1014 and quit 1051 to 1426, which leaves one margin between them and two
    // at the right edge.
    const int buttonsY = formHeight + 2 * kMargin;
    Resize(formWidth, buttonsY + kButtonHeight + 2 * kMargin);
    createForm(dataObject, QRect(0, 0, formWidth, formHeight + kMargin));
    createSave(
        QRect(formWidth - 2 * (kButtonWidth + kMargin) - kMargin, buttonsY, kButtonWidth, kButtonHeight));
    createQuit(QRect(formWidth - kButtonWidth - 2 * kMargin, buttonsY, kButtonWidth, kButtonHeight));
}

QString RecordEditor::openModal(pb::Window &editor, const QString &parm)
{
    pb::OpenWithParm(&editor, pb::Value(parm));
    // The answer lies in the shared message object, so it is read straight after the window
    // closes, before another window can replace it. No answer becomes an empty string.
    return pb::Message().StringParm.value_or(QString());
}

bool RecordEditor::takeMode(const QString &parm)
{
    // Any text other than exactly "new" means an update. The save button must exist by now, as its
    // label is set next.
    const bool fresh = parm == u"new";
    isupdate = fresh ? QStringLiteral("insert") : QStringLiteral("update");
    cb_save->setText(fresh ? QStringLiteral("新增(&A)") : QStringLiteral("保存(&S)"));
    return fresh;
}

qint32 RecordEditor::recordId(const QString &parm)
{
    return pb::Long(parm);
}

DropDownRefresher RecordEditor::savingRefresher()
{
    // Starts a new record of refilled lists for this save. The returned function notes each column
    // once, however often it is refilled, and holds this editor's pointer, so it must not outlive
    // the editor.
    refreshed_.clear();
    const DropDownRefresher refresh = dropDownRefresher(*dw_1);
    return [this, refresh](const QString &column) {
        refresh(column);
        if (!refreshed_.contains(column))
            refreshed_ << column;
    };
}

void RecordEditor::showSaveFailure(const SaveTransaction &save)
{
    save.showFailure();
    refillRefreshedLists();
}

void RecordEditor::refuseSave(SaveTransaction &save, const QString &message)
{
    save.refuse(message);
    // The refill comes after the refusal, so the lists are read once the save has been given up,
    // and before the hint, so they are right while the user reads it.
    refillRefreshedLists();
    hint(message);
}

bool RecordEditor::finishSave(SaveTransaction &save, const std::function<void()> &nextRecord,
                              const QString &answer)
{
    // Nothing in the window changes until the commit has succeeded; after a failure the form still
    // holds what was typed.
    if (!save.commit()) {
        showSaveFailure(save);
        return false;
    }
    if (isNew()) {
        // The form is emptied before nextRecord runs; the other way round, Reset would wipe the
        // row just prepared. A new record leaves the window open for the next one, while an update
        // closes it.
        dw_1->Reset();
        nextRecord();
        afterAdd();
    } else {
        afterAdd();
        // Null and empty differ here: a null answer closes the window plainly, and an empty one
        // that is not null is still handed back.
        if (answer.isNull())
            pb::Close(this);
        else
            pb::CloseWithReturn(this, pb::Value(answer));
    }
    return true;
}

QString RecordEditor::boxName(const QString &column) const
{
    if (column == u"pname")
        return QStringLiteral("商品");
    // The label is looked up in labelObjects first; without an entry there, column "unit" uses the
    // text of "unit_t".
    QString text =
        dw_1->Describe(labelObjects.value(column, column + QStringLiteral("_t")) + QStringLiteral(".text"));
    // Describe answers "!" for an object it does not know and "?" for a property without a value;
    // neither may appear as a box name in a message.
    if (text == u"!" || text == u"?")
        return {};
    // Takes off every trailing colon and space, so "单位： " becomes "单位".
    while (text.endsWith(u'：') || text.endsWith(u':') || text.endsWith(u' '))
        text.chop(1);
    return text;
}

bool RecordEditor::checkTypedName(SaveTransaction &save, const QString &box, const QString &value)
{
    if (!save.ok())
        return false;
    if (pb::hasControlInside(value))
        return save.refuse(QStringLiteral("%1不能含有换行符或制表符 !").arg(box));
    // A name the box did not find as an entry with a mark that shows nothing
    // would make an entry that looks like another, or like nothing at all;
    // one with a mark that turns its direction shows otherwise than it reads.
    if (const QString told = pb::marksTold(value); !told.isEmpty())
        return save.refuse(box + told + QStringLiteral("，请删去后再保存 !"));
    return true;
}

QString RecordEditor::resolveBox(SaveTransaction &save, const DropDownRefresher &refresh,
                                 const QString &dictClass, const QString &value)
{
    const QString box = boxName(dictClass);
    // A box the form hides holds what the record was stored with, which the
    // user could neither see nor mend: it is resolved as it is.
    const bool shown = !dw_1->Describe(dictClass + QStringLiteral(".visible")).startsWith(u'0');
    if (shown && !checkTypedName(save, box, value))
        return {};
    CheckValueStatus status{};
    const QString id = save.resolve(refresh, dictClass, value, &status, box);
    if (shown && status == CheckValueStatus::NoSuchId)
        save.refuse(QStringLiteral("%1“%2”不在%1字典中。").arg(box, pb::shownName(value)));
    // The id is returned even when the save has just been refused, so the caller has to look at
    // save.ok() and not at this value.
    return id;
}

void RecordEditor::resolveBoxes(SaveTransaction &save, const DropDownRefresher &refresh,
                                std::initializer_list<CodedBox> boxes)
{
    // Each text is replaced in place by its id, and an entry without a target is skipped. Once the
    // save is refused, the remaining boxes that are shown come back empty, because checkTypedName
    // stops them.
    for (const CodedBox &b : boxes)
        if (b.value)
            *b.value = resolveBox(save, refresh, QLatin1String(b.dictClass), *b.value);
}

void RecordEditor::writeRecord(SaveTransaction &save, long row, const QList<WrittenColumn> &columns)
{
    QStringList names;
    QList<pb::Value> values;
    for (const WrittenColumn &c : columns) {
        // An untouched box is left out of an UPDATE, so this save does not overwrite that column.
        // Names and values are added together and must stay in step, since the placeholders are
        // matched by position.
        if (c.box && !writesBox(row, QLatin1String(c.box)))
            continue;
        names << QLatin1String(c.column);
        values << c.value;
    }
    const QString &table = stored_.table();
    if (isNew()) {
        const qint64 id = save.nextId(table);
        // Two columns a and b give "(ID, a, b) VALUES (?, ?, ?)": one mark for the ID and one ",
        // ?" for each name.
        save.exec(
            QStringLiteral("INSERT INTO %1 (ID, %2) VALUES (?%3)")
                .arg(table, names.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(names.size())),
            QList<pb::Value>{pb::Value(id)} + values);
        return;
    }
    // Nothing changed: the record stays as stored.
    if (names.isEmpty())
        return;
    const qint64 id = dw_1->GetItem(row, QStringLiteral("id")).toLong();
    // Joining a and b gives "SET a = ?, b = ? WHERE ID = ?", so the ID has to be the last value.
    save.exec(
        QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(table, names.join(QStringLiteral(" = ?, "))),
        values + QList<pb::Value>{pb::Value(id)}, true);
}

bool RecordEditor::writesBox(long row, const QString &column) const
{
    if (isNew())
        return true;
    // The name may list several boxes, as in "a|b"; a change in one of them is enough for the
    // column to be written.
    for (const QString &box : column.split(u'|'))
        if (dw_1->GetItemStatus(row, box) != pb::DwItemStatus::NotModified)
            return true;
    return false;
}

void RecordEditor::storedAs(const QString &table, const QStringList &columns)
{
    // Has to run before retrieveRecord, which reads with the table and columns set here.
    stored_ = StoredRows(table, columns);
}

bool RecordEditor::retrieveRecord(qint32 id)
{
    // Cleared first and set only at the end, so a read that breaks off leaves an editor whose save
    // checkStillAsRead refuses.
    storedRead_ = false;
    readId_ = QString::number(id);
    pb::Transaction &tr = pb::sqlca();
    const QString where = QStringLiteral("ID = ?");
    // Read before and after the form: should another program store the
    // record in between, the older reading stands, and the save refuses.
    pb::DbError error;
    StoredRows before = stored_;
    if (!before.read(tr, where, {pb::Value(id)}, &error)) {
        tellLedgerReadFailure(error);
        return false;
    }
    if (!ledgerRetrieve(*dw_1, {pb::Value(id)}))
        return false;
    if (!stored_.read(tr, where, {pb::Value(id)}, &error)) {
        tellLedgerReadFailure(error);
        return false;
    }
    // Suppose a price was 5 in the first reading and 6 in the second: the form may show either, so
    // the 5 is kept and the comparison at save time finds the difference.
    if (stored_.changedColumns(before, readId_).size() > 0 || !stored_.holds(readId_))
        stored_ = before;
    // A form without a row still returns true here, but the flag stays false and an update cannot
    // be saved.
    storedRead_ = dw_1->RowCount() >= 1;
    return true;
}

QString RecordEditor::recordName(long) const
{
    return Title();
}

bool RecordEditor::checkStillAsRead(SaveTransaction &save)
{
    if (isNew() || !save.ok())
        return save.ok();
    if (!storedRead_)
        return save.refuse(QStringLiteral("这条记录没有读全，不能保存。请取消后重新打开这条记录。"));
    return stored_.checkAsRead(save, readId_, readName_);
}

bool RecordEditor::takeStored(long row, const QStringList &formColumns, const QStringList &tableColumns)
{
    if (!storedRead_)
        return false;
    StoredRows now(stored_.table(), stored_.columns());
    pb::RowResult values;
    const bool read = readTogether([&] {
        pb::Transaction &tr = pb::sqlca();
        if (!now.read(tr, QStringLiteral("ID = ?"), {pb::Value(readId_)}))
            return;
        // Runs only after the first read succeeded. Otherwise values stays without a row and the
        // test after the block ends the function.
        values = tr.SelectInto(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?")
                                   .arg(tableColumns.join(QStringLiteral(", ")), stored_.table()),
                               {pb::Value(readId_)});
    });
    // A record gone meanwhile is told by the save.
    if (!read || !now.holds(readId_) || !values.hasRow())
        return read;
    for (qsizetype i = 0; i < formColumns.size(); ++i) {
        // The two lists run in parallel: form column i receives table column i. Setting an item
        // marks it as changed, so the status is put back; otherwise writesBox would take the value
        // for the user's own edit.
        dw_1->SetItem(row, formColumns[i], values.value(int(i)));
        dw_1->SetItemStatus(row, formColumns[i], pb::DwBuffer::Primary, pb::DwItemStatus::NotModified);
    }
    // Moves only these columns to the new reading. The others keep the older one, so a change made
    // to them elsewhere is still found by the save.
    stored_.take(now, readId_, tableColumns);
    return true;
}

bool RecordEditor::checkWrittenLength(SaveTransaction &save, long row, const QString &column, int max)
{
    // A box that will not be written is not measured, so a long text already stored does not block
    // a save that leaves it alone.
    if (!writesBox(row, column))
        return save.ok();
    return save.checkLength(boxName(column), itemText(*dw_1, row, column), max);
}

void RecordEditor::refillRefreshedLists()
{
    // The entries those lists gained went with the rollback.
    const DropDownRefresher refresh = dropDownRefresher(*dw_1);
    // Uses a plain refresher, not the one from savingRefresher, which would write to refreshed_
    // while this loop walks it.
    for (const QString &column : std::as_const(refreshed_))
        refresh(column);
    refreshed_.clear();
}

long RecordEditor::rowToSave()
{
    // The text still being typed has to enter the form first, or the checks below would see the
    // old value. 0 tells the caller to stop, as valid rows start at 1.
    if (!acceptTyped(*dw_1))
        return 0;
    const long row = dw_1->GetRow();
    if (row < 1 || row > dw_1->RowCount()) {
        pb::MessageBox(QStringLiteral("提示信息"), QStringLiteral("没有要保存的记录 !"));
        return 0;
    }
    // A text with half of a surrogate pair or a NUL (pasted so, say) is no
    // text the ledger may keep, in whichever box of the form it stands; a
    // row read from the ledger holds none.
    const QList<pb::dw::DwColumn> &columns = dw_1->model()->columns;
    // GetItemString counts columns from 1 while the model's list counts from 0, hence the c - 1.
    for (int c = 1; c <= int(columns.size()); ++c) {
        if (columns[c - 1].kind != pb::dw::ColKind::String)
            continue;
        const QString text = dw_1->GetItemString(row, c);
        if (pb::hasUnstorable(text)) {
            hint(boxName(columns[c - 1].name) + pb::unstorableTold(text) +
                 QStringLiteral("，请删去后再保存 !"));
            return 0;
        }
    }
    return row;
}

} // namespace ledger
