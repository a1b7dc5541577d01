#pragma once

#include "app/StoredRows.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Window.h"

class SaveTransaction;

namespace admin
{

// The code dictionary, one class at a time: entries are added, typed and
// saved through the list; a single entry is deleted with its own statement,
// unless a sale, purchase, client or remembered item still uses it.
// A response window.
class w_dict : public pb::Window
{
    Q_OBJECT
public:
    w_dict();

    pb::StaticText *st_1;
    pb::DropDownListBox *ddlb_1;
    pb::CommandButton *cb_add;
    pb::CommandButton *cb_del;
    pb::CommandButton *cb_save;
    pb::CommandButton *cb_exit;
    pb::DataWindow *dw_list;

    // The Class of the entries on show.
    QString isclass;

    // The captions of the classes and their Class values for an edition, in
    // the order the class list shows them.
    static QList<std::pair<QString, QString>> classesOf(const QString &edition);

    void ddlb_1_selectionchanged();
    // The new row's number, -1 when none was added.
    long cb_add_clicked();
    // 1 deleted, 0 nothing to do or declined, -1 refused or failed.
    int cb_del_clicked();
    // 1 saved, -1 refused or failed.
    int cb_save_clicked();

private:
    void ue_open();
    QString checkRows() const;
    // Reads the entries of the class on show, with what the ledger holds of
    // them; leaves nothing pending on the connection.
    void readList();
    // Refuses on `st` an entry the user changed or deleted that another
    // program changed or deleted since the list was read.
    bool checkRowsAsRead(SaveTransaction &st);

    StoredRows stored_{QStringLiteral("DictDetail"),
                       {QStringLiteral("Class"), QStringLiteral("DCode"), QStringLiteral("DName"),
                        QStringLiteral("DZJM"), QStringLiteral("Referred")}};
};

} // namespace admin
