#pragma once

#include "admin/MenuItem.h"

namespace admin
{

// The hidden Edit menu: modify and delete, passed to the window by event name.
class m_edit : public MenuItem
{
    Q_OBJECT
public:
    explicit m_edit(MenuItem *bar);

    MenuItem *m_modify;
    MenuItem *m_delete;
};

} // namespace admin
