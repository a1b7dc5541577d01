#pragma once

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "platform/runtime/Window.h"

namespace pb
{
class CommandButton;
class DataWindow;
class DataWindowChild;
class DropDownListBox;
class EditMaskControl;
class GroupBox;
class Line;
class SingleLineEdit;
class StaticText;
class Control;
} // namespace pb

namespace admin
{
class m_main;
}

class u_cst_buttonlistbar;
class u_cst_toolbarstrip;

// The main window: the module bar on the left, the record toolbar along the
// top, one list per module in a shared rectangle below it, the chart page and
// the status bar. It opens after a successful login and stays for the run.
//
// Events by name: "open", "resize" (the layout, from the real work space),
// "ue_afteradd" (reads the lists again), "ue_help", "ue_query", "ue_readall"
// (reads everything shown from the ledger again), "ue_select" (the list
// number as its first argument).
//
// One class, its work in a file per concern: w_main.cpp the events, the module
// switch and the toolbar's commands; w_main_controls.cpp the controls, their
// layout and wording; w_main_reads.cpp the reads; w_main_chart.cpp the chart.
class w_main : public pb::Window
{
    Q_OBJECT
public:
    explicit w_main(QObject *parent = nullptr);
    ~w_main() override;

    // The main window while it exists, or null.
    static w_main *instance();

    // How the window opens the dialogs of its commands (the record editors
    // "w_sale", "w_purchase", "w_client", the condition dialogs
    // "w_query_purchase", "w_query_stock", "w_query_analyse", "w_query_client"):
    // modally, with a text parameter (empty for none); the opener answers what
    // the dialog closed with, or a null text when it closed without an answer.
    // The program wires every opener in one place at start-up; a command whose
    // dialog is not wired tells the user so. A name that no command opens is
    // refused (answers false); an empty opener unwires the name.
    using DialogOpener = std::function<QString(const QString &parm)>;
    static bool setDialogOpener(const QString &window, DialogOpener opener);
    static DialogOpener dialogOpener(const QString &window);
    static const QStringList &dialogNames();

    // ---- state

    // Current module: 1 sales, 2 purchases, 3 stock, 4 profit analysis,
    // 5 sales chart, 6 clients.
    int32_t ilfuncno = 1;
    // The chart's data point, series and month under the pointer, for the
    // floating value text and the click that narrows the pie.
    int16_t ii_datapoint = 0;
    int16_t ii_aseries = 0;
    QString is_catevalue;
    // Toolbar item numbers kept when the toolbar was filled; 0 names no item.
    int32_t il_sep1 = 0, il_import = 0, il_new = 0, il_edit = 0, il_del = 0, il_sep2 = 0, il_query = 0,
            il_export = 0, il_refresh = 0;

    // ---- controls (w_main_controls.cpp), in creation order

    pb::StaticText *st_5 = nullptr;
    pb::StaticText *st_border = nullptr;
    pb::DataWindow *dw_client = nullptr;
    u_cst_buttonlistbar *uo_listbar = nullptr;
    pb::SingleLineEdit *sle_alarm = nullptr;
    pb::StaticText *st_alarm2 = nullptr;
    pb::StaticText *st_alarm1 = nullptr;
    pb::StaticText *st_1 = nullptr;
    pb::DropDownListBox *ddlb_graph = nullptr;
    pb::StaticText *st_2 = nullptr;
    pb::EditMaskControl *em_1 = nullptr;
    pb::StaticText *st_3 = nullptr;
    pb::EditMaskControl *em_2 = nullptr;
    pb::CommandButton *cb_report = nullptr;
    pb::CommandButton *cb_print = nullptr;
    pb::StaticText *st_help = nullptr;
    pb::DataWindow *dw_analyse = nullptr;
    pb::DataWindow *dw_stock = nullptr;
    pb::DataWindow *dw_status_bar = nullptr;
    pb::Line *ln_1 = nullptr;
    pb::DropDownListBox *ddlb_show = nullptr;
    pb::StaticText *st_mess = nullptr;
    u_cst_toolbarstrip *uo_toolbar = nullptr;
    pb::GroupBox *gb_graph = nullptr;
    pb::DataWindow *dw_purchase = nullptr;
    pb::DataWindow *dw_sale = nullptr;
    pb::DataWindow *dw_button = nullptr;
    pb::DataWindow *dw_pie = nullptr;
    pb::DataWindow *dw_report = nullptr;
    pb::StaticText *st_4 = nullptr;
    pb::DataWindow *dw_module = nullptr;
    // Where the module lists lie, while the settings are not read: the one
    // thing the work area shows then.
    pb::StaticText *st_unread = nullptr;

    admin::m_main *menu() const { return menu_; }

    // Writes the message, operator and unit cells of the status bar.
    int wf_setmicrohelp(const QString &ps_mess1, const QString &ps_mess2, const QString &ps_mess3);
    // Places every control for a work space of the given size (PBU).
    void wf_layout(int workWidth, int workHeight);

    // ---- commands and events (w_main.cpp)

    // Runs a toolbar command by its text: "新增", "修改", "删除", "查询",
    // "刷新" on the list of the current module; any other text does nothing.
    void wf_button(const QString &ps_button);
    // "删除": after confirmation deletes the current sale (with its
    // instalments), purchase or client in one transaction and reads the
    // lists again; a failure is rolled back and its message shown.
    void wf_delete();
    // Applies a condition dialog's answer to the current list: a filter that
    // begins "1=1"; for the profit analysis optionally followed by ";;" and
    // a date range "yyyy-mm-dd,yyyy-mm-dd" that narrows the sales it counts.
    void wf_query(const QString &answer);
    // The module switch of the list bar: brings module `newindex` to the
    // front and shows the controls and toolbar items that belong to it.
    void uo_listbar_selectionchanged(int newindex);
    // The list switch of the (hidden) File menu and the legacy button bar.
    void ue_select(int n);
    void wf_select(int index);
    // Opens the help file.
    void ue_help();
    // Filters a list by the text in the message object.
    void ue_query();
    // The stock alarm threshold was edited: applies it to every stock row.
    void ue_enchange();

    // ---- reads (w_main_reads.cpp)

    // Reads the edition, the shop name and the instalment switch from Config
    // into gsversion, gscompany and gspayway.
    void wf_getconfig();
    // After a record was saved: reads the current sales, purchase or client
    // list again and, for sales and purchases, the lists that depend on it.
    void ue_afteradd();
    // After the ledger was replaced or emptied under the window (a restore, a
    // data initialisation): every list with its drop-downs, the chart and
    // the pie read again, so no row shows a record the ledger no longer
    // holds under its id.
    void ue_readall();
    // The display range box: narrows the sales or purchase list to all rows,
    // the latest 20, this month's or today's.
    void ddlb_show_selectionchanged();
    // The profit analysis statement, counting the sales paid from midnight
    // of `first` to the last second of `last` (dayRangeStart/dayRangeEnd),
    // or every sale when no range is given.
    static QString profitStatement(const QDate &first = QDate(), const QDate &last = QDate());
    // Fills the drop-down children of the list's coded columns from the
    // dictionary, each with the class named as its column.
    void wf_retrieve_dddw(pb::DataWindow *pdw);
    // Narrows the drop-down children of the list's product, supplier, remark,
    // unit and bill-remark columns to their own class, without reading.
    void wf_repare_dddw(pb::DataWindow *pdw);

    // ---- chart (w_main_chart.cpp)

    // The chart's mouse move, the pointer at (xpos, ypos) of the chart: shows
    // the amount of the column under the pointer above it.
    void dw_report_mousemove(int xpos, int ypos);
    // A click on the chart: the pie of the month clicked, or of all sales.
    void dw_report_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // ---- controls (w_main_controls.cpp)

    // Makes the controls and sets them up, one group of them at a time.
    void createControls();
    void createInDesignOrder();
    void buildModuleLists();
    // The module bar, the toolbar, the status bar and the line under them.
    void buildBars();
    // The button bar and module list of the (hidden) File menu's list switch.
    void buildLegacyControls();
    void buildRangeBox();
    void buildStockAlarm();
    // The chart's grouping box and month boxes and its buttons.
    void buildChartControls();
    // The chart's frame, the chart and the pie, the amount tip and the notes.
    void buildChartPage();
    void buildUnreadPlace();
    void stackAndTabOrder();
    // What the lists do at the end of a read, on a failed read and on a
    // double-click.
    void wireListReads();
    void listbarConstructor();
    void toolbarConstructor();
    // The module bar's and the toolbar's entries for the edition read.
    void buildModuleBar();
    void buildToolbar();
    void toolbarLook();
    // The sales list's headings and columns of the counter edition.
    void salesWording();
    // The wording of the lists for the edition read.
    void editionWording();
    // The shop name in the title and the status bar, or that the settings
    // are not read.
    void showShop();
    // While the settings are not read the work area shows one plain place
    // with the note instead of any module; `on` false gives the modules back.
    void showUnreadPlace(bool on);
    void setStatusObject(const QString &object, const QString &text);
    // Shows or hides a control that may not exist.
    static void show(pb::Control *c, bool on);

    // ---- commands and events (w_main.cpp)

    pb::DataWindow *currentList() const;
    void listDoubleClicked(pb::DataWindow *dw, int module);
    // The legacy button bar's buttons and the range box for list number n
    // of the File menu.
    void legacyButtons(int n);

    // ---- reads (w_main_reads.cpp)

    void ue_open();
    // The operator's rights on the menu; remembers whether they were read.
    void readRights();
    // The lists and charts in the order the opening reads them.
    QList<pb::DataWindow *> readsInOrder() const;
    // One list or chart read: a list's drop-downs, then its rows.
    void readList(pb::DataWindow *dw);
    // The chart or the pie beside it, as against the lists.
    bool isChart(const pb::DataWindow *dw) const;
    // 刷新: in one batch, `current` and every read of the window whose last
    // try failed (the settings, the rights, each list, the chart, the pie),
    // the pie whenever the chart is read; once the settings are read, what
    // was built without them is built.
    void readWhatFailed(pb::DataWindow *current);
    // A list whose read failed shows what it could read, often nothing: the
    // user is told (each list's dberror), so an empty list is never taken for
    // empty books. Reads made together (the opening, the reads after a save,
    // a refresh) wait for a lock once and tell it once (readTogether).
    void readAfterSave();
    // Reads the lists given again, in one batch; the chart with its pie.
    void readAgain(std::initializer_list<pb::DataWindow *> lists);
    // The monthly chart, then the pie beside it for the month it shows.
    void readChart();
    void restoreRow(pb::DataWindow *dw);
    // Runs `action` on the drop-down child of each column of `pdw` named in
    // `names`; a child that cannot be had is reported and skipped.
    void forEachDropDown(pb::DataWindow *pdw, const QStringList &names,
                         const std::function<void(const QString &, pb::DataWindowChild *)> &action);

    // ---- chart (w_main_chart.cpp)

    // Takes the chart's amount tip away (pointer gone, module or size changed).
    void hideChartTip();
    void showPie(const QString &statement, const QString &title);

    admin::m_main *menu_ = nullptr;
    bool constructed_ = false;
    // The last read of the settings failed: the edition is not known.
    bool settingsUnread_ = false;
    // The last read of the operator's rights failed: the system-management
    // items they open stay grey until 刷新 reads them.
    bool rightsUnread_ = false;
    // Per list, the record id of the row last opened by a double-click: each
    // read of that list makes the record current again, wherever it now lies.
    QHash<const pb::DataWindow *, qint64> rememberedId_;
};
