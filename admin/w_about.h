#pragma once

#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Window.h"

namespace admin
{

// The about box: product title and version, description, the maker's link,
// accounts and rights notice beside a tall picture with a vertical welcome
// text. A response window; "确定" or the close box ends it, nothing else.
class w_about : public pb::Window
{
    Q_OBJECT
public:
    w_about();

    // The picture strip with its vertical welcome text (d_about).
    pb::DataWindow *dw_1;

    pb::StaticText *st_1;
    pb::StaticText *st_2;
    pb::StaticText *st_6;
    pb::StaticText *shl_1;
    pb::StaticText *st_5;
    pb::StaticText *st_4;
    pb::StaticText *st_3;
    pb::CommandButton *cb_1;
    pb::CommandButton *cb_ok;

    // The address behind the maker's link.
    static QString makerSite();

    // A text laid out to read downwards: one Chinese character a line, a
    // Latin word whole on its own line, blanks as one empty line.
    static QString verticalText(const QString &text);

private:
    // Lays the strip's welcome text out downwards so that all of it shows.
    void layoutWelcome();
};

} // namespace admin
