#pragma once

#include "query/w_query_frame.h"

namespace query
{

// The condition dialog of the client list (d_client_q): buyer and consignee
// from the dictionary, and seven texts that a client's field must contain.
class w_query_client : public w_query_frame
{
    Q_OBJECT
public:
    w_query_client();

protected:
    void ue_open() override;
    void cb_ok_clicked() override;
};

} // namespace query
