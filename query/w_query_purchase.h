#pragma once

#include "query/w_query_frame.h"

namespace query
{

// The condition dialog of the purchase list (mode "a", d_purchase_q) and of
// the sale list (mode "b", d_sale_q): time range, product, quantity, unit
// price and amount, then paid flag and supplier, or order state and buyer,
// then preparer and remark.
class w_query_purchase : public w_query_frame
{
    Q_OBJECT
public:
    w_query_purchase();

    // The mode the dialog was opened with.
    QString isparm;

protected:
    void ue_open() override;
    void cb_ok_clicked() override;
};

} // namespace query
