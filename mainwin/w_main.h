#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

#include "platform/runtime/Window.h"

namespace pb
{
class CommandButton;
class DataWindow;
class DropDownListBox;
class EditMaskControl;
class GroupBox;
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
// "ue_afteradd" (reads the lists again).
class w_main : public pb::Window
{
    Q_OBJECT
public:
    explicit w_main(QObject *parent = nullptr);
    ~w_main() override;

    // The main window while it exists, or null.
    static w_main *instance();

    // How a record editor opens: modally, with "new" or the record's id as
    // text; it answers what it closed with ("ok" after a saved change), or a
    // null text when it closed without an answer. The editors register
    // themselves for their module (1 sales, 2 purchases, 6 clients).
    using RecordEditor = std::function<QString(const QString &parm)>;
    static void setRecordEditor(int module, RecordEditor editor);

    // Current module: 1 sales, 2 purchases, 3 stock, 4 profit analysis,
    // 5 sales chart, 6 clients.
    int32_t ilfuncno = 1;
    // Row of the last record opened from a list; restored after each read.
    int32_t ilprerow = 0;
    // Toolbar item numbers kept when the toolbar was filled; 0 names no item.
    int32_t il_sep1 = 0, il_import = 0, il_new = 0, il_edit = 0, il_del = 0, il_sep2 = 0, il_query = 0,
            il_export = 0, il_refresh = 0;

    // Controls in creation order.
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

    admin::m_main *menu() const { return menu_; }

    // Reads the edition, the shop name and the instalment switch from Config
    // into gsversion, gscompany and gspayway.
    void wf_getconfig();
    // Writes the message, operator and unit cells of the status bar.
    int wf_setmicrohelp(const QString &ps_mess1, const QString &ps_mess2, const QString &ps_mess3);
    // Runs a toolbar command by its text: "刷新" reads the current list again,
    // "删除" deletes the current record; the other commands are only reported
    // through commandRequested.
    void wf_button(const QString &ps_button);
    // "删除": after confirmation deletes the current sale (with its
    // instalments), purchase or client in one transaction and reads the
    // lists again; a failure is rolled back and its message shown.
    void wf_delete();
    // Fills the drop-down children of the list's coded columns from the
    // dictionary, each with the class named as its column.
    void wf_retrieve_dddw(pb::DataWindow *pdw);
    // Brings module `index` to the front and shows the controls and toolbar
    // items that belong to it.
    void wf_select(int index);
    // Places every control for a work space of the given size (PBU).
    void wf_layout(int workWidth, int workHeight);
    // After a record was saved: reads the current sales, purchase or client
    // list again and, for sales and purchases, the lists that depend on it.
    void ue_afteradd();
    // The display range box: narrows the sales or purchase list to all rows,
    // the last 20, this month's or today's.
    void ddlb_show_selectionchanged();
    // The stock alarm threshold was edited: applies it to every stock row.
    void ue_enchange();

signals:
    void commandRequested(const QString &command);

private:
    void createControls();
    void listbarConstructor();
    void toolbarConstructor();
    void ue_open();
    void bindList(pb::DataWindow *dw);
    void restoreRow(pb::DataWindow *dw);
    void listDoubleClicked(pb::DataWindow *dw, int module);
    void setStatusObject(const QString &object, const QString &text);

    admin::m_main *menu_ = nullptr;
};
