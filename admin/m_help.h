#pragma once

#include "admin/MenuItem.h"

namespace admin
{

// The help menu: the help file (through the window's "ue_help") and the
// about box.
class m_help : public MenuItem
{
    Q_OBJECT
public:
    explicit m_help(MenuItem *bar);

    MenuItem *m_contents;
    MenuItem *m_about;
};

} // namespace admin
