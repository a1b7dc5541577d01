#pragma once

#include <QString>

#include <functional>

#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Window.h"

namespace pb
{
class CommandButton;
class DropDownListBox;
class SingleLineEdit;
class StaticText;
} // namespace pb

// The login window: connects sqlca to the ledger, lists the operators who may
// log in, checks the password and hands over to the main window. Three wrong
// passwords close it.
class w_login : public pb::Window
{
    Q_OBJECT
public:
    explicit w_login(QObject *parent = nullptr);
    ~w_login() override;

    // The open login window, or null (the main window closes it when it opens).
    static w_login *instance();

    pb::StaticText *st_4 = nullptr;
    pb::SingleLineEdit *sle_pass = nullptr;
    pb::DropDownListBox *ddlb_login = nullptr;
    pb::StaticText *st_3 = nullptr;
    pb::StaticText *st_2 = nullptr;
    pb::StaticText *st_1 = nullptr;
    pb::CommandButton *cb_ok = nullptr;
    pb::CommandButton *cb_cancel = nullptr;
    pb::DataWindow *dw_1 = nullptr; // the banner (d_login)

    // Wrong passwords typed since the window opened.
    int iitimes = 0;

    // The last opening could not connect to the ledger.
    bool connectionFailed() const { return connectionFailed_; }

    // Base-256 digits of al_1, lowest first, as characters; "" below 1.
    static QString f_toc(int32_t al_1);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool connectionFailed_ = false;
    // The last read of the operator list failed: it is read again when the
    // user opens the list or presses 确定.
    bool operatorsUnread_ = false;
    void ue_open();
    void cb_ok_clicked();
    // Fills the list with the operators who may log in; a read that fails is
    // told (the list stays empty, to be read again). False when it failed.
    bool readOperators();
};

// The main window registers how it is opened after a successful login; the
// opener answers whether the main window opened. Without one, the login says
// that the main window is not available and closes.
using MainWindowOpener = std::function<bool()>;
void setMainWindowOpener(MainWindowOpener opener);
bool hasMainWindowOpener();

// The password sqlca gives the data source: a setting of the program, created
// with a random value the first time it is needed.
QString connectPassword();
// Where that setting lives in the program's registry.
QString connectPasswordKey();
