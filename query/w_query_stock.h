#pragma once

#include "query/w_query_frame.h"

namespace query
{

// The condition dialog of the stock list (d_stock_q): product, quantity
// purchased, quantity sold, stock on hand and stock value.
class w_query_stock : public w_query_frame
{
    Q_OBJECT
public:
    w_query_stock();

protected:
    void ue_open() override;
    void cb_ok_clicked() override;
};

} // namespace query
