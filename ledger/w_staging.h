#pragma once

#include "app/StoredRows.h"
#include "platform/runtime/Decimal.h"
#include "platform/runtime/Window.h"

class SaveTransaction;

namespace pb
{
class CommandButton;
class DataWindow;
} // namespace pb

// The instalment window of one sale: lists the sale's payments (table
// staging, form d_staging), lets the user add, change and delete them, and
// on Save stores them together with the sale's paid total, unpaid rest and
// the state "75" (paid in instalments) in one transaction. Opened modally
// by the sale editor with the sale's id as a number; it answers nothing.
//
// Events by name: "open", and "clicked" of cb_add, cb_del, cb_save, cb_quit.
class w_staging : public pb::Window
{
    Q_OBJECT
public:
    w_staging();

    pb::CommandButton *cb_add = nullptr;
    pb::CommandButton *cb_save = nullptr;
    pb::CommandButton *cb_del = nullptr;
    pb::CommandButton *cb_quit = nullptr;
    pb::DataWindow *dw_list = nullptr;

    // The sale the payments belong to, 0 until a valid id opened the window.
    qint64 ilsaleid = 0;
    // The sale's amount: the most its payments may add up to.
    pb::Decimal idamount;

    void ue_open();
    void cb_add_clicked();
    void cb_del_clicked();
    void cb_save_clicked();

    // Whether a save stored the payments (the sale's status, paid and
    // unpaid with them).
    bool saved() const { return saved_; }

    // Opens the window modally for sale `saleId`.
    static void open(double saleId);

private:
    // Refuses on `save` a payment the user changed or deleted that another
    // program changed or deleted since the list was read.
    bool checkPaymentsAsRead(SaveTransaction &save);

    StoredRows stored_{QStringLiteral("staging"),
                       {QStringLiteral("saleid"), QStringLiteral("paytime"), QStringLiteral("payamount"),
                        QStringLiteral("remark")},
                       QStringLiteral("id")};
    bool saved_ = false;
};
