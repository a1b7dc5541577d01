#pragma once

#include "ledger/RecordEditor.h"

// The purchase editor: records a new purchase of goods, or changes one. The
// form d_purchase_m holds one row; product, supplier, person in charge and
// remark are picked from the dictionary or typed as new names, which the save
// adds to it. Choosing a product recalls its last supplier and price; the
// amount follows quantity × price as they are typed.
//
// Events by name: "open" (Message holds "new" or the purchase's id), the
// form's "itemchanged", cb_save's and cb_quit's "clicked".
class w_purchase : public ledger::RecordEditor
{
    Q_OBJECT
public:
    w_purchase();

    // The purchase editor's drop-down filler: the lists of the coded columns
    // of `pdw`, each with the class of its name.
    void wf_retrieve_dddw(pb::DataWindow *pdw);

    // The form's item change: 0 accepts the value, 1 rejects it and keeps
    // the focus in the field.
    long dw_1_itemchanged(long row, const QString &data);

    // Opens the editor modally; the main window's opener for "w_purchase".
    static QString open(const QString &parm);

protected:
    void ue_open() override;
    void cb_save_clicked() override;
    QString recordName(long row) const override;

private:
    // A fresh row for the next purchase; `defaults` also sets quantity 1 and
    // price and amount 0, as the window's opening does.
    void newRow(bool defaults);
};
