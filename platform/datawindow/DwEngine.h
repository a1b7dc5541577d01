#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/datawindow/DwData.h"
#include "platform/datawindow/DwModel.h"
#include "platform/datawindow/TextEncoding.h"
#include "platform/datawindow/expr/Expression.h"
#include "platform/db/DbError.h"
#include "platform/runtime/DisplayFormat.h"
#include "platform/runtime/Value.h"

namespace pb
{

class PowerObject;
class Transaction;
class DataWindowChild;

// The kind a display format or an edit mask takes a column's items for.
ColumnKind columnKindOf(dw::ColKind kind);

// A column named by its number (1-based) or its name.
struct DwColumnRef {
    int number = 0;
    QString name;
    DwColumnRef(int n) : number(n) {}
    DwColumnRef(const QString &n) : name(n) {}
    DwColumnRef(const char *n) : name(QString::fromUtf8(n)) {}
};

// One item of the primary buffer where it lies, for a caller that reads many
// (an export) without a Value per item. `text` points into the rows' storage
// and is valid until the rows change.
struct DwItemView {
    bool null = true;
    dw::ColKind kind = dw::ColKind::String;
    double number = 0; // a number
    QStringView text;  // a text
    QDate date;        // a date, or a date-time's date
    QTime time;        // a time, or a date-time's time
};

// The DataWindow engine without any widget: the object (its source syntax as a
// model), the rows in their buffers, and every function of the 4GL's DataWindow
// that does not draw. pb::DataStore, pb::DataWindowChild and the visual
// pb::DataWindow control are all engines; a control draws from model() and the
// rows, and ShareData lets two engines use one set of buffers.
//
// Rows are 1-based as in the 4GL. Functions answer as the 4GL does: 1 for
// success, -1 for a failure, row numbers, counts, "" or "!" texts.
//
// The functions that change rows, the current row or the object are virtual:
// the visual control repaints and raises its events around them, and a caller
// holding only a DwEngine& reaches that too. The engine's own code calls them
// qualified (DwEngine::Sort()), so a control never runs in the middle of one.
class DwEngine
{
public:
    DwEngine();
    virtual ~DwEngine();
    DwEngine(const DwEngine &) = delete;
    DwEngine &operator=(const DwEngine &) = delete;

    // ---- the object ----
    // Loads the DataWindow object NAME ("d_sale") through the object loader.
    // An empty name removes the object. Answers 1 or -1.
    int SetDataObject(const QString &name);
    QString DataObject() const { return dataObject_; }
    // Builds the object from source text; errorText receives the parser's message.
    int Create(const QString &syntax, QString *errorText = nullptr);
    bool hasObject() const { return model_ != nullptr; }
    // The layout model that a control draws (bands, objects, PBU positions, fonts, ...).
    const dw::DwModel *model() const { return model_.get(); }

    // Finds the source text of a DataWindow object by name. The default reads
    // "dw/NAME.srd" from the working folder, then from the compiled-in resources.
    using ObjectLoader = std::function<QString(const QString &name, QString *error)>;
    static void setObjectLoader(ObjectLoader loader);
    static QString loadObjectSource(const QString &name, QString *error);

    // ---- description language ----
    QString Describe(const QString &request);
    virtual QString Modify(const QString &modification);
    // Sets one property ("st_1.Text", "DataWindow.Color") to a value taken as
    // it stands, as the 4GL's dot notation does: nothing in the value is
    // parsed, so any text can go into a text object. Answers 1, or -1 for an
    // unknown object or a read-only property.
    int SetObjectProperty(const QString &target, const QString &value);
    // Evaluates an expression for a row as Describe("Evaluate(...)") answers it.
    QString EvaluateText(const QString &expression, long row);
    // Evaluates an expression; ok false when it cannot be evaluated.
    ExprResult Evaluate(const QString &expression, long row);
    // The expression of Describe("Evaluate('TEXT', row)") parsed once from TEXT as
    // it stands between the quotes (with its ~ escapes), for a caller that
    // evaluates it for many rows with EvaluatePrepared; null when it does not parse.
    std::shared_ptr<const Expression> PrepareEvaluate(const QString &quotedText) const;
    // What Describe("Evaluate('TEXT', row)") answers for the prepared TEXT: "!" for
    // a null expression or one that cannot be evaluated.
    QString EvaluatePrepared(const Expression *expression, long row);
    // Moves whenever the object's definition changes (a new object, Modify, a set
    // property): answers a caller kept from Describe are read again when it moved.
    quint64 definitionRevision() const { return definitionRevision_; }

    // ---- database ----
    int SetTransObject(Transaction *t);
    Transaction *transObject() const { return trans_; }
    virtual long Retrieve(const QList<Value> &args = {});
    int Update(bool accept = true, bool resetFlag = true);
    int ResetUpdate();
    // The failure of the last Retrieve/Update that failed: the transaction's,
    // as it told it; one of the DataWindow's own, met without a statement
    // (no transaction, nothing to update by), has only its words, code -1.
    const DbError &lastDbError() const { return lastDbError_; }
    // Its code and words, as the dberror event got them.
    long lastDbCode() const { return lastDbError_.code; }
    QString lastDbErrText() const { return lastDbError_.text; }
    // Whether the last Retrieve failed: the rows are not what the database
    // holds, until a Retrieve goes through. A failed Retrieve keeps no row
    // (also none fetched before the failure).
    bool retrieveFailed() const { return retrieveFailed_; }
    // Whether the last Update failed on a row that was no longer as read
    // (its UPDATE or DELETE met no row): the buffer and the row number of it.
    bool updateMetNoRow() const { return updateMissed_.row > 0; }
    std::pair<DwBuffer, long> updateMissedRow() const { return {updateMissed_.buffer, updateMissed_.row}; }
    QString lastSqlSyntax() const { return lastSqlSyntax_; }

    // ---- rows ----
    virtual int Reset();
    virtual long InsertRow(long row);
    virtual int DeleteRow(long row);
    int RowsDiscard(long startRow, long endRow, DwBuffer buffer);
    long RowCount() const;
    long FilteredCount() const;
    long DeletedCount() const;
    long ModifiedCount() const;
    long GetRow() const { return currentRow_; }
    virtual int SetRow(long row);

    Value GetItem(long row, const DwColumnRef &col, DwBuffer buffer = DwBuffer::Primary,
                  bool original = false) const;
    QString GetItemString(long row, const DwColumnRef &col, DwBuffer buffer = DwBuffer::Primary,
                          bool original = false) const;
    double GetItemNumber(long row, const DwColumnRef &col, DwBuffer buffer = DwBuffer::Primary,
                         bool original = false) const;
    // The item as an exact decimal; no value for null.
    std::optional<Decimal> GetItemDecimal(long row, const DwColumnRef &col,
                                          DwBuffer buffer = DwBuffer::Primary, bool original = false) const;
    QDate GetItemDate(long row, const DwColumnRef &col, DwBuffer buffer = DwBuffer::Primary,
                      bool original = false) const;
    QDateTime GetItemDateTime(long row, const DwColumnRef &col, DwBuffer buffer = DwBuffer::Primary,
                              bool original = false) const;
    QTime GetItemTime(long row, const DwColumnRef &col, DwBuffer buffer = DwBuffer::Primary,
                      bool original = false) const;
    // What rowheight() gives a row of the primary buffer: the height a control
    // measured it with, else the detail band's designed height.
    long RowHeightOf(long row);
    // The item GetItem(row, column) reads, in place; false when there is no such
    // row of the primary buffer or no such column (1-based).
    bool PeekItem(long row, int column, DwItemView &out) const;
    // The value typed by the column: a number put into a char column reads "12".
    virtual int SetItem(long row, const DwColumnRef &col, const Value &value,
                        DwBuffer buffer = DwBuffer::Primary);

    // Row status with column 0, item status with a column.
    DwItemStatus GetItemStatus(long row, const DwColumnRef &col, DwBuffer buffer = DwBuffer::Primary) const;
    int SetItemStatus(long row, const DwColumnRef &col, DwBuffer buffer, DwItemStatus status);

    // ---- filter, sort, find, groups ----
    int SetFilter(const QString &expression);
    QString filterText() const { return filter_; }
    virtual int Filter();
    int SetSort(const QString &spec);
    QString sortText() const { return sort_; }
    virtual int Sort();
    // First row from start to end (backwards when end < start) where the
    // condition holds; 0 when none; -1 for a bad expression; -5 for bad rows.
    long Find(const QString &expression, long startRow, long endRow);
    int GroupCalc();
    // First row at or after `row` that begins a group of `level`; 0 when none; -1 on error.
    long FindGroupChange(long row, int level);

    // ---- moving rows ----
    int RowsCopy(long startRow, long endRow, DwBuffer source, DwEngine &target, long beforeRow,
                 DwBuffer targetBuffer);
    int RowsMove(long startRow, long endRow, DwBuffer source, DwEngine &target, long beforeRow,
                 DwBuffer targetBuffer);
    int ShareData(DwEngine &secondary);
    int ShareDataOff();

    // ---- children ----
    // The drop-down DataWindow of a column, or the nested report `name`: 1 and
    // *child, or -1 when there is none. A nested report's child holds the rows
    // that belong to the first row of the primary buffer.
    int GetChild(const QString &name, DataWindowChild **child);

    // ---- files and state ----
    // Comma-separated (.csv) or tab-separated (.txt) text into new rows after the
    // last, read in the one encoding the file is in (readTextFile: its
    // byte-order mark, else its header line, see setImportHeaderTitles, else
    // ICU's detector: UTF-8, GB18030, UTF-16 or UTF-32); fields in double quotes
    // may hold separators, doubled quotes and line breaks. A field that does not
    // convert to its column's type (a date: all of its text) leaves the item
    // null, and lastImportNotes() keeps its text. Answers the rows added,
    // or -1 no rows in the range, -2 empty file, -3 bad argument, -4 not text,
    // or text in an encoding not read here (lastImportNotes() names it), -5
    // cannot open, -7 read error, -8 neither .csv nor .txt, -9 a line that is
    // no valid text in the file's encoding (lastImportNotes() names both).
    // Nothing is added on a failure.
    virtual long ImportFile(const QString &fileName, long startRow = 1, long endRow = 0, long startColumn = 1,
                            long endColumn = 0, long dwStartColumn = 1);
    virtual long ImportString(const QString &text, long startRow = 1, long endRow = 0, long startColumn = 1,
                              long endColumn = 0, long dwStartColumn = 1);
    // A field that does not convert to its column's type: its item is null.
    struct UnconvertedField {
        long row = 0;   // the row it went into
        long line = 0;  // the file's line of its record
        QString column; // the column's name
        QString text;   // the field as the file holds it
    };
    // What the last ImportFile or ImportString met besides the rows it added.
    // Lines are the file's lines (1 is the first); a record that holds line
    // breaks in quotes is named by its first line.
    struct ImportNotes {
        QList<long> shortLines;   // records with fewer fields than required, left out
        QList<long> longLines;    // records with more filled fields than the header has, left out
        long recordsAfterEnd = 0; // records after the last one asked for, left out
        long invalidTextLine = 0; // the line that is no valid text (answer -9), else 0
        TextEncoding encoding = TextEncoding::Utf8; // what ImportFile read the file in
        QString foreignEncoding; // ICU's name of the encoding the file seems to be in, which
                                 // ImportFile does not read (answer -4), else ""
        // The fields left null, in the order of their rows and columns.
        QList<UnconvertedField> unconverted;
    };
    const ImportNotes &lastImportNotes() const { return importNotes_; }
    // Imports from now on take only records of at least `fields` fields (0:
    // any), and, when the records start after a header record of at least as
    // many fields, none with a filled field beyond the header's: such a record
    // was cut short or split by a separator that was not quoted, and its
    // fields would fall into the wrong columns. Blank records are passed over.
    void setImportRequiredFields(long fields) { importRequiredFields_ = fields; }
    // The titles of the header line that the files ImportFile reads from now
    // on begin with (some of them at least, by position or not): the encoding
    // in which a file's first line holds them is the file's. Only the encoding
    // is read from them; the header line is imported or not as asked.
    void setImportHeaderTitles(const QStringList &titles)
    {
        importHeaderTitles_ = QSet<QString>(titles.begin(), titles.end());
    }
    // Texts that the files ImportFile reads from now on are known to hold (a
    // report's order states): a file that reads whole as GBK and holds one of
    // them as GBK writes it is read as GBK, whatever another set the detector
    // rates likelier.
    void setImportKnownWords(const QStringList &words) { importKnownWords_ = words; }
    long GetFullState(QByteArray &blob) const;
    long SetFullState(const QByteArray &blob);
    // Saves the object with its rows, nested reports and drop-downs as a
    // report file (a structured-storage file, DwPsr.cpp gives its layout),
    // replacing an existing file. 1, or -1. SetDataObject loads such a file
    // when given its path (a name ending in ".psr").
    enum class SaveAsType { PSR };
    int SaveAs(const QString &fileName, SaveAsType type, bool colHeading = true);

    // ---- for the control ----
    // The physical rows of a buffer in display order (read-only).
    const std::vector<int> &rowsOf(DwBuffer b) const { return data_->buffer(b); }
    // Moves whenever the rows change (added, removed, put in another order or
    // buffer, an item set, the rows of another engine shared): what a caller
    // keeps of them is read again when it moved.
    quint64 rowsRevision() const;
    // Value of a property that may hold an expression ("default<TAB>expr"), for a row.
    QString propertyValue(const QString &raw, long row, const QString &band = QString());
    // The display text of a column's item (code table or drop-down display value).
    QString lookupDisplay(const QString &column, long row);
    // What a column or computed field shows in a row: the code table's or the
    // drop-down's display value, else the value through the object's display
    // format (evaluated for the row when the format is an expression).
    QString displayText(const QString &object, long row);
    // The same for an object the caller holds (no look-up by name).
    QString displayText(const dw::DwObject &object, long row);
    // The same with the object's display format already worked out for the row
    // (the drawing keeps it in the object's resolved look).
    QString displayText(const dw::DwObject &object, long row, const QString &format);
    // The rows the nested report `name` shows in parent row `row`: those read
    // with that row's nest arguments when the parent was retrieved, else the
    // report's child as GetChild gives it (rows shared by every parent row).
    // Null when there is no such report, or no rows were read for the row.
    DwEngine *nestedReport(const QString &name, long row);
    // True when the nested report `name` shows rows read for each parent row
    // (they change only with the next retrieve or state), false when it shows
    // its child's rows. An engine sharing another's rows sees that one's reports.
    bool nestedRowsPerParent(const QString &name) const;
    // Changes whenever the rows read for nested reports are replaced.
    quint64 nestedGeneration() const { return nestedGeneration_; }
    // Evaluates an expression for a row as object `object` sees it: aggregates
    // written `for graph` or `for object` cover the rows the object's Rows
    // option (its `range`) names.
    ExprResult EvaluateFor(const QString &expression, long row, const QString &object);
    // The rows (1-based, both ends included) object `object` takes by its Rows
    // option, seen from `row`: 0 every row, -1 the page, -2 the row, n its group of level n.
    RowRange objectRows(const QString &object, long row);
    // Checks a value typed into column `column` (1-based) of `row` against the
    // column's validation rule, where the column's name stands for `value` and
    // gettext() for `text`. True when the rule holds or the column has none;
    // otherwise *message receives the rule's message (empty when it has none).
    bool validateItem(long row, int column, const Value &value, const QString &text, QString *message);
    // Raised events go to this object (the DataStore, the child, the control).
    void setEventTarget(PowerObject *target) { eventTarget_ = target; }
    bool readOnly() const;

    // Number of the column `name` (1-based), 0 when none.
    int columnNumber(const QString &name) const;

protected:
    // Hook for the control: the object changed (new syntax or data object).
    virtual void objectChanged() {}
    // Hook for the control: properties of the object changed.
    virtual void propertiesChanged() {}
    // Hook for the control: the height in PBU of detail row `row` as drawn
    // (text wrapped with the real fonts), which rowheight() answers inside
    // expressions. Negative when unknown: rowheight() then gives the designed height.
    // The detail band's designed height (0 without one), read once per definition.
    int designedRowHeight() const;
    virtual long measuredRowHeight(long row)
    {
        Q_UNUSED(row);
        return -1;
    }
    // Hook for the control: the rows were replaced from outside the usual
    // calls (RowsCopy, RowsMove, ShareData, ShareDataOff, SetFullState).
    virtual void rowsReplaced() {}

private:
    friend class DwContext;
    friend class DwDescriber;

    struct Child {
        std::unique_ptr<DataWindowChild> dwc;
    };

    int setModel(std::unique_ptr<dw::DwModel> m);
    int loadReportFile(const QString &fileName);
    int resolveColumn(const DwColumnRef &c) const; // 0-based, -1 when none
    int physOf(long row, DwBuffer b) const;        // -1 when out of range
    // The item as scripts and expressions read it: a decimal column's number as
    // the exact decimal it stands for.
    Value itemValue(int phys, int col, bool original = false) const;
    long raise(const QString &event, const QList<Value> &args = {});
    // Keeps the failure of the statement `sql` (the transaction's last one)
    // and tells it through the dberror event.
    void dbError(const QString &sql, long row, DwBuffer buffer);
    // Keeps `failure` and tells it through the dberror event.
    void dbError(const DbError &failure, const QString &sql, long row, DwBuffer buffer);
    std::shared_ptr<const Expression> expression(const QString &text, QString *error = nullptr) const;
    void invalidate();
    const std::vector<int> &groupStarts(int level);
    void autoRetrieveChildren();
    QString displayFor(int col, const Value &v);
    // What column c (0-based) shows in a row through its object o (may be null).
    QString columnDisplay(const dw::DwObject *o, int c, long row, const QString &format);
    Child *childFor(const QString &name, bool create);
    void retrieveNested();
    void applyFilter(bool keepOrder);
    bool sortRows(std::vector<int> &rows, const QList<SortKey> &keys, QString *error);
    long importRows(const QList<QStringList> &records, const QList<long> &lines, long startRow, long endRow,
                    long startColumn, long endColumn, long dwStartColumn);
    int moveRows(long startRow, long endRow, DwBuffer source, DwEngine &target, long beforeRow,
                 DwBuffer targetBuffer, bool move);
    // Tells every engine that shows this engine's rows that they were replaced.
    void notifyRowsReplaced();

    // Describe/Modify internals (Describe.cpp, Modify.cpp)
    QString describeOne(const QString &key);
    QString describeDataWindow(const QString &path);
    QString describeObject(const QString &objName, const QString &path);
    QString modifyOne(const QString &stmt, QString *error);
    QString setProperty(const QString &target, const QString &value);
    QString evaluateKey(const QString &inside);

    std::unique_ptr<dw::DwModel> model_;
    QString dataObject_;
    std::shared_ptr<dw::DwData> data_;
    Transaction *trans_ = nullptr;
    PowerObject *eventTarget_ = nullptr;
    QString filter_;
    QString sort_;
    long currentRow_ = 0;
    DbError lastDbError_;
    bool retrieveFailed_ = false;
    struct {
        DwBuffer buffer = DwBuffer::Primary;
        long row = 0;
    } updateMissed_;
    ImportNotes importNotes_;
    long importRequiredFields_ = 0;
    QSet<QString> importHeaderTitles_;
    QStringList importKnownWords_;
    QString lastSqlSyntax_;
    DwEngine *sharePrimary_ = nullptr;         // the engine whose data this one shares
    std::vector<DwEngine *> shareSecondaries_; // engines sharing this one's data

    mutable QHash<QString, std::shared_ptr<const Expression>> exprCache_;
    quint64 definitionRevision_ = 0;
    // The detail band's designed height, which rowheight() gives for every row
    // a control has not measured, and the revision it was read at.
    mutable int designedRowHeight_ = 0;
    mutable quint64 designedRowHeightRevision_ = ~quint64(0);
    mutable QHash<AggregateKey, Value> aggCache_;
    mutable quint64 aggVersion_ = 0;
    std::map<int, std::vector<int>> groupStarts_;
    quint64 groupVersion_ = 0;
    std::map<QString, std::unique_ptr<Child>> children_;
    // Rows of each nested report (name, lower case) for each physical parent row,
    // as the child's full state.
    std::map<QString, std::map<int, QByteArray>> nested_;
    // Engines made from nested_ for the parent rows drawn so far (by name, physical row).
    std::map<QString, std::map<int, std::unique_ptr<DataWindowChild>>> nestedShown_;
    quint64 nestedGeneration_ = 0;
    QHash<QString, QString> computes_; // compute name (lower case) -> expression
    mutable int evalDepth_ = 0;
    static ObjectLoader loader_;
};

} // namespace pb
