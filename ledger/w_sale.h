#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include "ledger/RecordEditor.h"
#include "platform/db/DbError.h"
#include "platform/runtime/Value.h"

// The sale editor: enters a new sale or changes one. The form d_sale_m holds
// one row; product, buyer, status, shipping method, carrier, handler and
// remark are picked from the dictionary or typed as new names, which the save
// adds to it. Choosing a product recalls its last sale price; the total
// follows quantity × price, and the paid and unpaid amounts follow the
// status: paid in full (76) pays the whole total, unpaid (74) leaves it all
// to pay, any other leaves total − paid to pay, and no sale is saved with
// more paid than its total. A new sale is proposed the next order number of
// the day and must not sell more than is in stock. With instalments on, a
// stored sale in state "75" opens the instalment window w_staging.
//
// Events by name: "open" (Message holds "new" or the sale's id), the form's
// "itemchanged" and "retrieveend", cb_staging's, cb_save's and cb_quit's
// "clicked".
class w_sale : public ledger::RecordEditor
{
    Q_OBJECT
public:
    w_sale();

    pb::CommandButton *cb_staging = nullptr;

    // The drop-down lists of the form's coded columns, each with the class of
    // its name.
    void wf_retrieve_dddw(pb::DataWindow *pdw);

    // The form's item change: 0 accepts the value, 1 refuses it and keeps
    // the focus in the field.
    long dw_1_itemchanged(long row, const QString &data);
    // After every read of the form: the instalment button follows the stored status.
    void dw_1_retrieveend();
    // Opens the instalment window for the sale on the form; what it stored
    // (the status, paid and unpaid) then shows, and every other box keeps
    // what the user typed.
    void cb_staging_clicked();

    // Opens the editor modally; the main window's opener for "w_sale".
    static QString open(const QString &parm);

    // The order number proposed for the next sale of `day`: the day as
    // "yyyyMMdd" followed by one more than the largest number that follows
    // the day's digits in the ledger, at least three digits ("001" when the
    // day has none). nullopt when the look-up failed; *error then holds the
    // failure.
    static std::optional<QString> nextOrderNo(const QDate &day, pb::DbError *error = nullptr);
    // The sequence after `largest` ("041" -> "042", "999" -> "1000"): a
    // string of digits, counted without limit of length.
    static QString nextSequence(const QString &largest);

protected:
    void ue_open() override;
    void cb_save_clicked() override;
    QString recordName(long row) const override;

private:
    // A fresh row for a new sale; `opening` also writes 0 into paid and
    // unpaid, as the opening does (the next-sale row leaves them empty).
    void newRow(bool opening);
    // The paid and unpaid amounts of the row once `total` is its new total,
    // as its status has them: paid in full pays the whole total, unpaid
    // leaves it all to pay, any other status leaves total − paid to pay.
    void splitTotal(long row, const pb::Value &total);
    // Writes the paid and unpaid amounts of `total` into the row where
    // `status` decides them (paid in full, unpaid); false for any other.
    bool setAmountsOfStatus(long row, std::optional<qint64> status, const pb::Value &total);
};
