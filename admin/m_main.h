#pragma once

#include <QPointer>

#include "admin/MenuItem.h"
#include "admin/m_edit.h"
#include "admin/m_file.h"
#include "admin/m_help.h"
#include "admin/m_query.h"
#include "admin/m_system.h"
#include "admin/m_tool.h"

class QMenuBar;
class QWidget;

namespace admin
{

// The main window's menu bar: File, Edit, System, Tools, Query and Help, of
// which File, Edit and Query are hidden. The window that owns it creates it
// first thing, passing itself; the menu reaches the window only through its
// events by name ("ue_select", "ue_help", ...) and closes it for the exit
// commands when it is a pb::Window. The bar registers itself in the global
// m_main while it lives.
class m_main : public MenuItem
{
    Q_OBJECT
public:
    explicit m_main(pb::PowerObject *parentWindow);
    ~m_main() override;

    admin::m_file *m_file;
    admin::m_edit *m_edit;
    admin::m_system *m_system;
    admin::m_tool *m_tool;
    admin::m_query *m_query;
    admin::m_help *m_help;

    // A Qt menu bar showing the six menus (the hidden ones stay hidden),
    // styled with the item style; the window installs it and owns it
    // (QMainWindow::setMenuBar). The menus themselves belong to this object.
    QMenuBar *menuBar(QWidget *parent = nullptr);
};

} // namespace admin

// The menu bar of the open main window, or null.
extern QPointer<admin::m_main> m_main;
