#pragma once

#include "ledger/RecordEditor.h"

// The client editor: records a new buyer or changes one. The buyer and the
// consignee are picked from the dictionary or typed as new names; the other
// fields are free text. The counter edition calls the window "客户资料" and
// the buyer "客户名称：".
//
// Events by name: "open" (Message holds "new" or the client's id), cb_save's
// and cb_quit's "clicked". After a saved change the window answers "ok".
class w_client : public ledger::RecordEditor
{
    Q_OBJECT
public:
    w_client();

    // The client editor's drop-down filler: buyer and consignee lists.
    void wf_retrieve_dddw(pb::DataWindow *pdw);

    // Opens the editor modally; the main window's opener for "w_client".
    static QString open(const QString &parm);

protected:
    void ue_open() override;
    void cb_save_clicked() override;
    QString recordName(long row) const override;

private:
    void newRow();
};
