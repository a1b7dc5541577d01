#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/datawindow/DwEngine.h"
#include "platform/datawindow/EntryNames.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/MaskEdit.h"

class QPainter;
class QLineEdit;
class QListWidget;
class QAbstractScrollArea;

namespace pb
{

class DwView;
class DwEventRelay;

// What a graph object of a DataWindow shows: categories along the axis, one
// value per category and series.
struct DwGraphData {
    QStringList categories;
    QStringList series; // one unnamed series when the object names none
    // values[series][category]
    QList<QList<double>> values;
};

// An object's look as the control draws it: each property the drawing reads,
// resolved from the object's source and the defaults of its kind's property
// schema (the ones Describe answers). Numbers, colours and flags in `num`.
struct DwLook {
    enum Slot : uint8_t {
        X,
        Y,
        Width,
        Height,
        X1,
        Y1,
        X2,
        Y2,
        Visible,
        Color,
        BackgroundMode,
        BackgroundColor,
        PenColor,
        PenWidth,
        PenStyle,
        BrushHatch,
        BrushColor,
        Alignment,
        Border,
        Protect,
        NumberCount,
        Text = NumberCount,
        Format,
        Filename,
        SlotCount
    };
    qint64 num[NumberCount] = {};
    QString text;
    QString format;
    QString filename;
    // The property a slot holds ("brush.hatch").
    static const char *propertyName(int slot);
};

// Parts of a graph found under a point (ObjectAtPointer).
enum class GrObjectType { TypeGraph = 0, TypeTitle = 1, TypeData = 2, TypeCategory = 3, TypeLegend = 4 };

// The visual DataWindow control: an engine that draws itself.
//
// It renders the bands of its object at their PBU positions (grid, tabular and
// freeform presentations, graphs), keeps a current row and column, scrolls,
// edits the current item with the column's edit style and raises these events
// by name (arguments in this order; dwo is the object's name as text):
//   clicked, doubleclicked, rbuttondown, mousemove (xpos, ypos, row, dwo)
//   itemchanged, itemerror, editchanged (row, dwo, data)
//   itemfocuschanged (row, dwo)
//   rowfocuschanging (currentrow, newrow), rowfocuschanged (currentrow)
//   buttonclicked (row, actionreturncode, dwo)
//   retrievestart, retrieveend (rowcount), dberror, updatestart, updateend
//   other (the Qt event type number)
// Answers as the 4GL's: itemchanged 1 rejects the value and keeps the focus,
// 2 rejects the value and lets the focus go; itemerror 0 refuses with a
// message, 1 refuses silently, 3 restores the old value and lets the focus go
// (text that is no value of the column's type is never stored), 2 accepts a
// value that its column's validation rule refused; clicked 1 keeps the row.
//
// Focus: the control's edit takes the keys whenever the control has the focus
// and its current item takes typing. What is typed is accepted (as a Tab would
// accept it) when the focus leaves the control for another control or window,
// and before a script changes rows under it (InsertRow, DeleteRow, SetRow,
// Retrieve, Reset, Filter, Sort, imports; the script goes on even when the
// value is refused, which its message has said). A value refused on leaving
// keeps the focus in its item, and the click that tried to leave does
// nothing. An item a script
// makes current with SetRow, SetColumn or ScrollToRow takes the caret when the
// focus is in the control already, or on the button whose click runs the
// script. The current item is scrolled into view across as well as down.
//
// Tab: a column takes typing when its tab order is above 0 and it is shown
// and not protected in the current row (the row's expressions); a drop-down
// opens on Alt+Down or F4, Space ticks a check box. The control that gets the
// focus (Tab, Backtab, a click on no column) gives it to the current column
// if that takes typing, else to the first that does (Backtab: the last); Tab
// and Backtab skip the others, also while the control itself holds the focus,
// and leave from the last or first column for the next or previous control.
// A control none of whose columns takes typing holds the focus round its
// current row. A display-only or drop-down item that holds the focus shows
// its own colours and a dotted frame, having no caret.
//
// A typed value passes, in this order, the edit style's check (itemerror), the
// column's validation rule (itemerror; the box shows the rule's message) and
// itemchanged before it is stored. A name typed into a drop-down or a code
// table is stored as its entry's value, while the data argument of
// itemchanged and itemerror holds the text as typed; an entry picked from the
// list, or digits read as an entry's value, reach them as that value.
// GetText answers the value the item takes: while the events run, the value
// being accepted (the entry's, for a name typed or an entry picked); else,
// for the text in an edit without a mask, the value leaving the box would
// store (a masked edit answers its text as typed, places not typed
// included, which leaving the box checks and converts).
//
// Which entry a text in a drop-down or code table stands for (entryForText):
// first the entry that shows it as its name: exactly as typed, else the text
// without the spaces, tabs and line breaks around it exactly, else the same
// name by Unicode's reading (its NFKC_Casefold form, marks that show nothing
// left out; see NameIndex::named); of several such entries the item's current one, else the
// last of them the row held in this edit, else the one the row was read
// with, else the first in the list's order. A text that names no entry
// and is made of digits alone stands, in a drop-down DataWindow whose data
// column is a number, for the entry that carries that number. Any other text
// is stored as typed (a code table on an edit without allowedit refuses it),
// and the item shows it as it is: a value shows an entry's name only where
// it is that entry's value, in the same reading.
//
// With rows_per_detail=N a detail line shows N consecutive rows side by side:
// an object of the detail band written with row_in_detail=k shows the line's
// k-th row (the others its first), so each copy of a column is its own object
// with its own place.
//
// A report object draws its nested DataWindow object in its rectangle with the
// rows of the parent row (read with the nest arguments), or the rows of its
// child when the parent was not retrieved; height.autosize lets it grow.
class DataWindow : public Control, public DwEngine
{
    Q_OBJECT
public:
    DataWindow(Window *window, const QString &name);
    ~DataWindow() override;

    DwView *view() const;
    // The control's scroll bars and border, as designed on the window.
    void setHScrollBar(bool on);
    void setVScrollBar(bool on);
    void setBorder(bool on);

    // ---- engine functions that also move, repaint or raise events ----
    long Retrieve(const QList<Value> &args = {}) override;
    int SetRow(long row) override;
    int ScrollToRow(long row);
    long InsertRow(long row) override;
    int DeleteRow(long row) override;
    int Reset() override;
    int SetItem(long row, const DwColumnRef &col, const Value &value,
                DwBuffer buffer = DwBuffer::Primary) override;
    int Filter() override;
    int Sort() override;
    long ImportFile(const QString &fileName, long startRow = 1, long endRow = 0, long startColumn = 1,
                    long endColumn = 0, long dwStartColumn = 1) override;
    long ImportString(const QString &text, long startRow = 1, long endRow = 0, long startColumn = 1,
                      long endColumn = 0, long dwStartColumn = 1) override;
    QString Modify(const QString &modification) override;

    // ---- selection, column, edit ----
    int SelectRow(long row, bool select);
    bool IsSelected(long row) const;
    long GetSelectedRow(long afterRow) const;
    int SetColumn(const DwColumnRef &col);
    int GetColumn() const { return currentColumn_; }
    QString GetColumnName() const;
    // The value the current item takes for its edit's text: an entry's value
    // for its name or its number (see above the class), else the text (a
    // masked item's as typed, not yet checked); while itemchanged or
    // itemerror run, the value being accepted.
    QString GetText() const;
    int SetText(const QString &text);
    // The entries of the drop-down or code table of `column` (the current
    // rows of its drop-down), their names read by the rule above; empty for
    // a column without entries.
    const NameIndex &entryNames(const QString &column);
    // Checks the edit's text and puts it into the item (itemerror, itemchanged).
    int AcceptText();
    // The edit of the current item when it takes typing, else the control's widget.
    QWidget *focusTarget() const override;
    void SetRedraw(bool on);
    // "name<TAB>row" of the object under the pointer, "" when none.
    QString GetObjectAtPointer() const;
    long GetRowAtPoint(const QPoint &viewportPos) const;

    // Height of a detail row in PBU, text wrapped with the real font metrics when
    // the row sizes itself to its text (rowheight() in expressions answers it too).
    long rowHeightUnits(long row);

    // ---- graphs ----
    DwGraphData graphData(const QString &graph);
    GrObjectType ObjectAtPointer(const QString &graph, int &series, int &dataPoint) const;
    // The same for a point of the viewport.
    GrObjectType ObjectAtPoint(const QString &graph, const QPoint &viewportPos, int &series,
                               int &dataPoint) const;
    QString CategoryName(const QString &graph, int category);
    QString SeriesName(const QString &graph, int series);
    double GetData(const QString &graph, int series, int dataPoint);
    int SeriesCount(const QString &graph);
    int CategoryCount(const QString &graph);

    // ---- for the view ----
    // A control whose last Retrieve failed and that holds no row shows its
    // header and, in place of rows, totals and graphs, this note (nothing when
    // it is empty): an unread list never looks like an empty one.
    static void setNotReadNote(const QString &note);
    void paintTo(QPainter &p, const QRect &viewportRect);
    // The font of an object (face substitution, points to pixels).
    static QFont fontOf(const dw::DwProps &props);
    bool editing() const;
    MaskEdit *editor() const;
    // Where the item of `col` in `row` is drawn, in viewport pixels as now
    // scrolled; null when the row or the column is not shown.
    QRect itemRect(long row, const DwColumnRef &col);
    QListWidget *dropDownList() const;
    // Opens the current item's drop-down list (F4 or Alt+Down do it too).
    bool openDropDown();
    // The value the drawing uses for property `name` of object `object` in
    // `row`, from the object's resolved look; "" for a property it does not draw.
    QString lookValue(const QString &object, const QString &name, long row);

protected:
    void objectChanged() override;
    void propertiesChanged() override;
    void rowsReplaced() override;
    long measuredRowHeight(long row) override;

private:
    friend class DwView;
    friend class DwEventRelay;

    enum class LineKind : uint8_t { Detail, GroupHeader, GroupTrailer, Summary };
    struct Line {
        LineKind kind;
        uint8_t level;
        int row;      // a detail line's first row
        int y;        // px from the top of the scrolled content
        int h;        // px
        int span = 1; // rows a detail line shows (rows_per_detail, fewer at a group's end)
    };
    // A property of the look that carries a row expression: evaluated per row.
    struct LookExpr {
        uint8_t slot;
        dw::DwPropType type;
        QString raw; // "default<TAB>expression"
    };
    struct ObjInfo {
        int index;    // into model()->objects
        QString band; // lower case
        QString name;
        dw::DwObjectKind kind = dw::DwObjectKind::Other;
        int column = 0;      // 1-based column number for column objects
        int rowInDetail = 1; // which row of an n-up detail line the object shows
        bool ownRow = false; // placed for that row (row_in_detail written)
        QFont font;
        DwLook look; // resolved once per object change
        std::vector<LookExpr> exprs;
        bool heightAutosize = false;
        bool checkBox = false;
        bool dropArrow = false; // a drop-down showing its arrow button
        bool radio = false;
        bool password = false;
        bool autoVScroll = false;
    };
    struct Hit {
        int lineIndex = -1;
        QString band;
        long row = 0;
        int object = -1; // index into model()->objects
        QRect objRect;   // viewport px
    };

    // layout
    void rebuildObjects();
    void invalidateLayout();
    void ensureLayout();
    int bandHeightPx(const QString &band) const;
    int lineCount();
    Line lineAt(int i);
    int lineIndexAtY(int contentY);
    int lineIndexOfRow(long row);
    int contentHeight();
    int contentWidth() const;
    int headerPx() const;
    int footerPx() const;
    int measureDetailPx(long firstRow, int span);
    int detailLines() const;
    bool isGrid() const;
    bool graphStyle() const;
    bool rowSelected(long row) const;

    // painting
    // The control's own colour, under everything it draws.
    QColor controlColor() const;
    // What a row shows under its items: the selection, else the detail
    // band's colour in the row, else the control's.
    QColor rowColor(long row);
    // span > 0 for a detail line of that many rows.
    void paintNotRead(QPainter &p, const QRect &vr, int ox, int hp);
    void paintBand(QPainter &p, const QString &band, long row, int ox, int oy, int h, int span = 0);
    void paintObject(QPainter &p, const ObjInfo &info, long row, int ox, int oy, bool selected, int bandH);
    void paintGraph(QPainter &p, const dw::DwObject &o, const QRect &r);
    void paintReport(QPainter &p, const ObjInfo &info, long row, QRect r, int bandBottom, int border);
    DataWindow *reportView(const dw::DwObject &o, long row);
    // Full height in px of a nested report in a parent row, remembered per
    // parent row while the nested rows stay as read.
    int reportHeightPx(const ObjInfo &info, long row);
    // Header, every line and footer, unscrolled.
    int fullHeightPx();
    struct GraphGeom;
    GraphGeom graphGeometry(const dw::DwObject &o, const QRect &r, const DwGraphData &d) const;
    QRect graphRect(const dw::DwObject &o) const;
    QRect objectRect(const dw::DwObject &o, long row, int ox, int oy) const;
    static QRect lookRect(const DwLook &look, int ox, int oy);

    // looks (DwLook.cpp)
    void resolveLook(ObjInfo &info, const dw::DwObject &o);
    // The look in a row: the resolved one, or a copy in *scratch with the
    // row's expressions evaluated.
    const DwLook &lookOf(const ObjInfo &info, long row, DwLook &scratch);
    const ObjInfo *infoOf(const dw::DwObject &o) const;

    // interaction
    Hit hitTest(const QPoint &vp);
    QString dwoName(const Hit &h) const;
    long fire(const QString &event, const EventArgs &args = {});
    bool changeRowByUser(long row);
    bool setCurrentRowInternal(long row, bool raise);
    bool columnEditable(int column, long row);
    const dw::DwObject *columnObject(int column) const;
    // The copy of a column's object that shows `row` (n-up lines hold several).
    const dw::DwObject *columnObjectFor(int column, long row);
    // The columns with a tab order, in that order.
    QList<int> tabColumns();
    // The column after `column` in tab order (step 1; before it: -1) that
    // takes typing in the current row; from the first (or the last) when
    // `column` has no tab order; 0 when none does.
    int nextTabStop(int column, int step);
    void makeColumnCurrent(int column, Qt::FocusReason reason);
    // Tab and Backtab inside the form; false when they leave it.
    bool moveColumn(int step);
    void mousePress(QMouseEvent *e);
    void mouseDouble(QMouseEvent *e);
    void mouseMove(QMouseEvent *e);
    void mouseRelease(QMouseEvent *e);
    bool keyPress(QKeyEvent *e);
    void updateScrollBars();
    void scrollRowIntoView(long row);
    void scrollColumnIntoView();
    void placeEditor();
    // Loads the current item into the edit; the edit takes the focus for
    // `reason` when the control has it.
    void loadEditor(Qt::FocusReason reason = Qt::OtherFocusReason);
    // Shows or hides the edit; the focus stays in the control either way.
    void showEditor(bool on);
    // The view took the focus: the edit takes it when the item takes typing.
    void focusEntered(Qt::FocusReason reason);
    // The form gets the focus: the current column keeps it when it takes
    // typing, else the first that does (step -1: the last).
    void enterColumn(int step, Qt::FocusReason reason);
    // The edit lost the focus; outside the control, what was typed is accepted.
    void editFocusLeft(Qt::FocusReason reason);
    // Tab past the last item: what was typed is taken and the focus goes back
    // to the control, for the Tab to go on to the next control. False when
    // the value was refused: the focus stays.
    bool leaveByTab();
    // A script made an item current: its edit takes the caret where it may.
    void offerCaret();
    void editorTextEdited(const QString &text);
    // Checks and stores `data`; the data argument of itemerror and
    // itemchanged is `typed` where it is given (a name typed for an entry,
    // stored as the entry's value).
    bool acceptData(const QString &data, bool convertible, const QString &typed = QString());
    // Runs an import, then lays out, repaints and makes the first row current.
    long imported(const std::function<long()> &import);
    bool convertData(int column, const QString &data, Value *out) const;
    QString editTextFor(long row, int column);
    // The entries of a drop-down or code table item, their names read once
    // and kept until the drop-down's rows or either definition change.
    const NameIndex &choicesOf(int column);
    // Whether the item is a drop-down DataWindow whose entries' values are
    // numbers (ids).
    bool entriesNumbered(int column);
    // The entry a text in the box stands for, on leaving it as in the list
    // opened over it, by the rule above the class; index -1 when none.
    EntryMatch entryTypedAs(const NameIndex &choices, long row, int column, const QString &text);
    // Notes that the item took `value` from its box in this edit of the row.
    void noteHeld(long row, int column, const Value &value);
    void pickFromDropDown(int index);
    void toggleCheckBox(long row, int column);
    void pickRadio(long row, int column, const QPoint &vp, const QRect &r);
    void relayRetrieveEnd(const EventArgs &args);
    void repaint();

    QPointer<DwView> view_;
    std::unique_ptr<DwEventRelay> relay_;
    QList<ObjInfo> objects_;
    QHash<QString, QList<int>> bandObjects_; // band -> indexes of objects_
    std::vector<int> infoOfModel_;           // model object index -> objects_ index
    int rowsPerDetail_ = 1;                  // rows side by side in a detail line
    // x span (PBU) of the detail objects of each row of an n-up line, for clicks between them
    std::vector<std::pair<int, int>> slotSpans_;
    // Renderers of nested reports, by model object index.
    std::map<int, std::unique_ptr<DataWindow>> reportViews_;
    // Measured heights (px) of nested reports: (model object index, physical parent row) -> px.
    std::map<std::pair<int, int>, int> reportHeights_;
    quint64 reportGeneration_ = 0; // nestedGeneration() the heights belong to
    bool nestedView_ = false;      // a hidden control drawing a nested report for its parent
    int paintWidth_ = 0;           // px of the area being painted
    int contentW_ = 0;             // contentWidth(), found once a paint
    bool measuring_ = false;       // the lines are being laid out
    bool layoutValid_ = false;
    bool uniform_ = true;
    int detailPx_ = 0;
    long layoutRows_ = -1;
    std::vector<Line> lines_;
    int contentH_ = 0;
    bool redraw_ = true;
    QSet<int> selected_; // physical rows
    int currentColumn_ = 0;
    QPointer<MaskEdit> editor_;
    QPointer<QListWidget> dropList_;
    long editRow_ = 0;
    int editColumn_ = 0;
    bool editDirty_ = false;
    bool editorActive_ = false; // the current item has a line edit
    bool inAccept_ = false;
    const QString *accepting_ = nullptr; // the value itemchanged or itemerror is raised for
    // The values each item took from its box since its row was read or
    // inserted, by physical row and column, oldest first: a name shared by
    // several entries typed back stands for the one the row last held.
    std::map<std::pair<int, int>, QList<Value>> held_;
    bool loadingEditor_ = false;
    bool movingFocus_ = false; // the control moves the focus between its own widgets
    QList<dw::CodeEntry> dropChoices_;
    // The names of each item's entries, by column, with what they were read from.
    struct ChoiceIndex {
        struct Source {
            const DwEngine *child = nullptr;
            quint64 rows = 0, childDefinition = 0, definition = 0;
            QString values; // a code table's
            bool operator==(const Source &) const = default;
        };
        Source source;
        NameIndex names;
    };
    std::map<int, ChoiceIndex> choiceIndexes_;
    // grid column resizing
    int resizeObject_ = -1;
    int resizeStartX_ = 0;
    int resizeStartW_ = 0;
    QHash<int, long> autoHeights_; // row -> px for autosizing rows
    std::vector<int> gridXs_;      // px, unscrolled
    QPoint lastMouse_;             // viewport px, for ObjectAtPointer
};

} // namespace pb
