#pragma once

#include "admin/MenuItem.h"

namespace admin
{

// The tools menu: starts the calculator and the text editor.
class m_tool : public MenuItem
{
    Q_OBJECT
public:
    explicit m_tool(MenuItem *bar);

    MenuItem *m_calculator;
    MenuItem *m_notepad;
};

} // namespace admin
