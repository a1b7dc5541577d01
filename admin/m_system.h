#pragma once

#include "admin/MenuItem.h"

namespace admin
{

// The system-management menu: the settings, dictionary, operators and
// password windows, data initialisation, backup and restore, and the exit.
// The five gated items check the operator's right again each time they are
// chosen.
class m_system : public MenuItem
{
    Q_OBJECT
public:
    explicit m_system(MenuItem *bar);

    MenuItem *m_sysset;
    MenuItem *m_dict;
    MenuItem *m_printmodel;
    MenuItem *m_operator;
    MenuItem *m_password;
    MenuItem *m_line2;
    MenuItem *m_initdata;
    MenuItem *m_backup;
    MenuItem *m_restore;
    MenuItem *m_0;
    MenuItem *m_quit;
};

} // namespace admin
