#pragma once

#include "admin/MenuItem.h"

namespace admin
{

// The hidden File menu: one command per list of the main window, which asks
// the window to switch lists through its event "ue_select", and exit.
class m_file : public MenuItem
{
    Q_OBJECT
public:
    explicit m_file(MenuItem *bar);

    MenuItem *m_purchase;
    MenuItem *m_sale;
    MenuItem *m_stock;
    MenuItem *m_analyse;
    MenuItem *m_report;
    MenuItem *m_line1;
    MenuItem *m_exit;
};

// Closes the window that carries the menu, when it is a window.
void closeParentWindow(const MenuItem *item);
// Triggers an event by name, without arguments, on the menu's window.
void triggerOnParentWindow(const MenuItem *item, const QString &event);

} // namespace admin
