#pragma once

#include <QHash>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

#include "app/StoredRows.h"
#include "app/gf_checkvalue.h"
#include "platform/runtime/Value.h"
#include "platform/runtime/Window.h"

namespace pb
{
class CommandButton;
class DataWindow;
} // namespace pb

class SaveTransaction;

namespace ledger
{

// The frame every record editor shares: a modal dialog with the form dw_1
// above the buttons cb_save and cb_quit (Esc), opened with "new" for a new
// record or the record's id as text for a change.
class RecordEditor : public pb::Window
{
    Q_OBJECT
public:
    pb::DataWindow *dw_1 = nullptr;
    pb::CommandButton *cb_save = nullptr;
    pb::CommandButton *cb_quit = nullptr;

    // "insert" for a new record, "update" for a change; set when the window opens.
    QString isupdate;
    bool isNew() const { return isupdate == u"insert"; }

    // Opens `editor` modally with `parm` and answers what it closed with
    // (null when it closed without an answer): the main window's opener.
    template <class Editor> static QString openModal(const QString &parm)
    {
        Editor editor;
        return openModal(editor, parm);
    }
    static QString openModal(pb::Window &editor, const QString &parm);

protected:
    // The dialog's frame; the editor creates its controls itself, in its own
    // order, with createForm, createSave and createQuit (or placeControls).
    RecordEditor(const QString &className, const QString &title);

    // The form dw_1 showing `dataObject`, the save button and the cancel
    // button (Esc), each at `place` (PBU).
    void createForm(const QString &dataObject, const QRect &place);
    void createSave(const QRect &place);
    void createQuit(const QRect &place);
    // The common arrangement: a form of `formWidth` × `formHeight` PBU across
    // the top, the save and cancel buttons at the lower right, the window
    // sized around them; creates dw_1, cb_save and cb_quit in this order.
    void placeControls(const QString &dataObject, int formWidth, int formHeight);

    // The mode from the opening parameter: "new" is a new record (the save
    // button reads "新增(&A)"), anything else a change ("保存(&S)"). True for new.
    bool takeMode(const QString &parm);
    // The record id a change opens with: text that is no number is 0.
    static qint32 recordId(const QString &parm);

    // The drop-down refresher for the save's dictionary look-ups; it notes
    // each list it filled again, so a failed save can fill them once more.
    DropDownRefresher savingRefresher();
    // The failure path of a save: shows "保存数据失败 !" with the reason and
    // fills again the lists that the rolled-back look-ups refreshed. The form
    // keeps what the user entered.
    void showSaveFailure(const SaveTransaction &save);
    // A refusal of the save after its look-ups: ends the transaction (new
    // dictionary entries go with it), fills their lists again and shows
    // `message`. The form keeps what was typed.
    void refuseSave(SaveTransaction &save, const QString &message);
    // The last step of a save: commits; a failure is shown (the form keeps
    // what was typed) and answers false. After a commit the main window reads
    // its lists again, and a new record's editor takes a fresh row from
    // `nextRecord` (after Reset) while a change's editor closes, with
    // `answer` when it is not null.
    bool finishSave(SaveTransaction &save, const std::function<void()> &nextRecord,
                    const QString &answer = QString());
    // How a message names the box of the form's column `column`: the text
    // of the label beside it without its colon ("商品" for the product,
    // whose label reads 商品名称). The label is the text object named after
    // the column and "_t", unless labelObjects names another.
    QString boxName(const QString &column) const;
    // The label objects of the columns whose label is named otherwise.
    QHash<QString, QString> labelObjects;
    // A name typed into the box `box` with a line break or tab inside it (at
    // its ends they go with the spaces), or with a mark (pb::marksTold: one
    // that turns its direction, one that shows nothing; a name the box found
    // as an entry holds that entry's id instead), refuses the save, naming
    // the box (and showing where the mark is). False when the save is
    // refused, or was already.
    bool checkTypedName(SaveTransaction &save, const QString &box, const QString &value);
    // The dictionary id of the coded value the form's column `dictClass`
    // holds, resolved on `save` (a new name becomes an entry, `refresh`
    // fills its list again). What the user typed is never dropped without a
    // word: a name with a control character inside, a new name that looks
    // like an entry, and, in a box the form shows, digits that are no id of
    // the class refuse the save, naming the box and the text. "" for an
    // empty value and after a refusal.
    QString resolveBox(SaveTransaction &save, const DropDownRefresher &refresh, const QString &dictClass,
                       const QString &value);
    // A coded box of the form: its column (the dictionary class) and the
    // value the save resolves in its place (null: the box is left as it is).
    struct CodedBox {
        const char *dictClass;
        QString *value;
    };
    // resolveBox for each box, in order: each value becomes its entry's id.
    void resolveBoxes(SaveTransaction &save, const DropDownRefresher &refresh,
                      std::initializer_list<CodedBox> boxes);
    // Fills again the lists that this save's look-ups refreshed: after a
    // refusal or failure their new entries went with the rollback.
    void refillRefreshedLists();
    // A column of the record a save writes: its name in the table, its
    // value, and the columns of the form's boxes it comes from ("a|b": the
    // one written when either changed); none for a value the save always
    // stamps.
    struct WrittenColumn {
        const char *column;
        pb::Value value;
        const char *box = nullptr;
    };
    // Writes the record of the form's `row` to the editor's table on `save`:
    // a new one with the table's next id, a change to the row of the form's
    // id. A change writes only what the user changed and leaves every other
    // column as stored: a box shows what was read, which need not be what is
    // stored (a real with more digits than the box shows, a time with
    // milliseconds, bytes that are no text read as U+FFFD, a text that ends at
    // a NUL for the driver), and the save never puts that over what is stored.
    void writeRecord(SaveTransaction &save, long row, const QList<WrittenColumn> &columns);
    // Whether the save writes the value of the box of `column` (or of any of
    // "a|b") in `row`: each box of a new record; in a change, only a box the
    // user changed, or the program changed for him (a total worked out).
    bool writesBox(long row, const QString &column) const;

    // The ledger table the editor's record lives in and the columns its save
    // may write; set once by the editor.
    void storedAs(const QString &table, const QStringList &columns);
    // Reads the record `id` into the form (a change's opening) with what its
    // table holds of it, to tell at the save whether another program changed
    // it since. False when a read failed (told).
    bool retrieveRecord(qint32 id);
    // The first step of a change's save, inside its transaction: a record
    // that another program deleted, or changed since the form read it, is
    // refused, naming it, before anything is looked up or written, so nothing
    // of the save stays and the form keeps what the user typed. True for a
    // new record and for a record still as read.
    bool checkStillAsRead(SaveTransaction &save);
    // Takes what the ledger now holds of `columns` of the record into the
    // form and as read: a change that another window of this program stored
    // while this one waited (the instalments), which the form shows and the
    // save does not count as another program's. The other boxes keep what
    // the user typed. False when the read failed (told).
    bool takeStored(long row, const QStringList &formColumns, const QStringList &tableColumns);
    // How the messages name the record the editor shows (its window, then
    // what the user knows it by), as it was read.
    virtual QString recordName(long row) const;
    // Refuses on `save` a text the save writes from the box of `column`
    // longer than `max` characters, the most its ledger column holds, naming
    // the box as the window labels it. A box of a change left as read is not
    // written, so what it holds is never refused. True when the text fits.
    bool checkWrittenLength(SaveTransaction &save, long row, const QString &column, int max);
    // The first step of every save: puts the text being typed into the form
    // and answers the row to save; 0 when the form refused the typed value
    // (it has kept the focus there), holds no row (the user is told there
    // is nothing to save) or holds a text with half of a surrogate pair in a
    // box (told naming the box and showing where it stands).
    long rowToSave();

    // The window's open event: Message holds the opening parameter.
    virtual void ue_open() = 0;
    // The editor's save (the clicked event of cb_save).
    virtual void cb_save_clicked() = 0;

private:
    // A text longer than the column `column` holds, typed into its box, is
    // told naming the box and the limit; true when it was.
    bool tellTooLong(const QString &column, const QString &text);

    QStringList refreshed_;
    StoredRows stored_;
    bool storedRead_ = false;
    QString readId_;
    QString readName_;
};

} // namespace ledger
