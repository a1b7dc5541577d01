#pragma once

#include "query/w_query_frame.h"

namespace query
{

// The condition dialog of the profit analysis (d_analyse_q): product and six
// ranges, and a range of payment days handed back after ";;" as
// "yyyy-mm-dd,yyyy-mm-dd" when its box is ticked.
class w_query_analyse : public w_query_frame
{
    Q_OBJECT
public:
    w_query_analyse();

protected:
    void ue_open() override;
    void cb_ok_clicked() override;
};

} // namespace query
