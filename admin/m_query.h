#pragma once

#include "admin/MenuItem.h"

namespace admin
{

// The hidden query menu: its entries pass their command to the window by
// event name; the main window has no such events, so they change nothing.
class m_query : public MenuItem
{
    Q_OBJECT
public:
    explicit m_query(MenuItem *bar);

    MenuItem *m_find;
    MenuItem *m_filter;
    MenuItem *m_statistic;
    MenuItem *m_sort;
    MenuItem *m_export;
};

} // namespace admin
