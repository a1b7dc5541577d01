#pragma once

#include "platform/runtime/Controls.h"
#include "platform/runtime/Window.h"

namespace admin
{

// The logged-in operator changes its own password: the old one is checked
// against what the ledger stores, the new one is stored as a fresh hash.
// A response window; it closes after a change or on "取消".
class w_password : public pb::Window
{
    Q_OBJECT
public:
    w_password();

    pb::SingleLineEdit *sle_oldpassword;
    pb::SingleLineEdit *sle_password;
    pb::SingleLineEdit *sle_password1;
    pb::CommandButton *cb_cancel;
    pb::CommandButton *cb_ok;
    pb::StaticText *st_2;
    pb::StaticText *st_1;
    pb::StaticText *st_3;
    pb::GroupBox *gb_1;

    // "确认": the checks in their order, then the update. 1 when the password
    // was changed (the window has closed), -1 otherwise.
    int cb_ok_clicked();
};

} // namespace admin
