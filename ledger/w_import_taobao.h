#pragma once

#include "ledger/of_import_orders.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Window.h"

namespace ledger
{

// The order import of the online shop: marketplace order reports (.csv) are
// loaded into a read-only list, several reports may be gathered, and
// "导入(&I)" turns the accepted orders into sales, clients and placeholder
// purchases in one transaction. A response window; it answers nothing and
// tells the main window to read its lists again after an import.
class w_import_taobao : public pb::Window
{
    Q_OBJECT
public:
    w_import_taobao();

    pb::CheckBox *cbx_2;
    pb::CheckBox *cbx_1;
    pb::CommandButton *cb_import;
    pb::Picture *p_1;
    pb::CommandButton *cb_open;
    pb::DataWindow *dw_1;

    // "打开(&O)": one report added after the rows already listed.
    void wf_open();
    // "导入(&I)": the run; the window closes after a committed run.
    void wf_import();

private:
    // What the loads left null for want of converting, for the run to tell.
    UnconvertedItems unconverted_;
};

} // namespace ledger
