#pragma once

#include "app/StoredRows.h"

#include <QPointer>

#include "platform/runtime/Controls.h"
#include "platform/runtime/Window.h"

namespace admin
{

// The shop settings (edition, shop name, instalments) from table Config. A
// save writes the three rows in one transaction; only once it is committed
// do the program's globals take the new values and the main window show the
// new shop name in its title and status bar. A response window.
class w_sysset : public pb::Window
{
    Q_OBJECT
public:
    // `mainWindow` is the window whose title and status bar show the shop
    // name (the main window; null in a test without one).
    explicit w_sysset(pb::PowerObject *mainWindow = nullptr);

    pb::StaticText *st_1;
    pb::DropDownListBox *ddlb_version;
    pb::StaticText *st_2;
    pb::SingleLineEdit *sle_company;
    pb::CheckBox *cbx_payway;
    pb::CommandButton *cb_save;
    pb::CommandButton *cb_exit;

    // The edition chosen here, "1" or "2" ("" until chosen).
    QString isversion;

    // "保存": 1 when saved (the window has closed), -1 otherwise.
    int cb_save_clicked();

private:
    void ue_open();
    QPointer<pb::PowerObject> mainWindow_;
    // What the window showed when it opened, and what the ledger held of
    // the settings then: a save writes only what the user changed, and never
    // over what another program stored since.
    QString shownVersion_;
    QString shownCompany_;
    bool shownPayway_ = false;
    StoredRows stored_{QStringLiteral("Config"), {QStringLiteral("F_Val")}, QStringLiteral("F_Key")};
    bool storedRead_ = false;
};

// Shows the shop name gscompany in the main window: its title and the unit
// cell st_3 of its status bar dw_status_bar.
void showCompanyOnMainWindow(pb::PowerObject *mainWindow);

} // namespace admin
