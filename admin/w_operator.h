#pragma once

#include <optional>

#include "app/StoredRows.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Window.h"

class SaveTransaction;

namespace admin
{

// The operators and their rights, kept by the administrator. The list on the
// left shows the operators; the form on the right the current one's name,
// its auto-login setting and a tick per grantable function. A save writes
// the operator row and replaces its rights in one checked transaction.
// Names are unique (the save finds its row again by name), and "Admin" can
// neither be renamed nor deleted. A response window.
class w_operator : public pb::Window
{
    Q_OBJECT
public:
    w_operator();

    pb::DataWindow *dw_1;
    pb::StaticText *st_2;
    pb::CommandButton *cb_add;
    pb::CommandButton *cb_del;
    pb::CommandButton *cb_save;
    pb::CommandButton *cb_exit;
    pb::StaticText *st_1;
    pb::SingleLineEdit *sle_opname;
    pb::CheckBox *cbx_2;
    pb::CheckBox *cbx_1;
    pb::DataWindow *dw_2;
    pb::DataWindow *dw_purview;

    // The operator the form shows (null for an empty row of "增加", 0 while
    // a new operator is entered).
    std::optional<long> ilid = 0L;
    // The list row to bring back after a reload (0: none).
    long ilrow = 0;
    // A save inserts instead of updating.
    bool ibnew = false;
    // A reload of the list after a save is running.
    bool ibsave = false;
    // The rights of the operator on the form were read whole (a save would
    // otherwise take away what could not be read).
    bool rightsRead_ = true;

    void cb_add_clicked();
    // 1 saved, -1 refused or failed.
    int cb_save_clicked();
    // 1 deleted, 0 nothing to do or declined, -1 refused or failed.
    int cb_del_clicked();

    // The handlers of the lists and of "全选".
    void dw_1_rowfocuschanged(long currentrow);
    void dw_1_retrieveend();
    void dw_2_clicked(long row, const QString &dwo);
    void cbx_1_clicked();

private:
    void ue_open();
    // Reads the functions and the rights of the operator on the form.
    void showRights(const pb::Value &nameValue, const QString &name);
    // Ticks "全选" when every function is ticked (none in an empty grid).
    void showAllTicked();
    // Reads what the ledger holds of operator `id` and its rights (on
    // `st` when given, else on sqlca), to tell at the save whether another
    // program changed them since.
    bool readStored(long id, SaveTransaction *st = nullptr);
    // Refuses on `st` a save or delete of the operator on the form that
    // another program deleted, or changed (its name, its direct login or its
    // rights) since the form read it; `what` names it.
    bool checkStillAsRead(SaveTransaction &st, long id, const QString &what);

    StoredRows storedOperator_{QStringLiteral("Operators"),
                               {QStringLiteral("OpName"), QStringLiteral("AutoLogin")}};
    StoredRows storedRights_{QStringLiteral("Purview"),
                             {QStringLiteral("OperID"), QStringLiteral("FuncId"), QStringLiteral("Flag")},
                             QStringLiteral("rowid")};
    bool storedRead_ = false;
    // The name of the operator on the form, as read.
    QString shownName_;
};

} // namespace admin
