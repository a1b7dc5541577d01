#pragma once

#include "admin/MenuItem.h"

namespace admin
{

// The system-management menu. Its items that open the settings, dictionary,
// operators and password windows and run data initialisation, backup and
// restore get their commands from the code that builds those windows and
// commands (setCommand); until then they show greyed. The five gated items
// check the operator's right again each time they are chosen.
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
