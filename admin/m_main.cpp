/*
 * Assembles the six menus under one root item and hands their actions to a Qt menu bar on request.
 */
#include "admin/m_main.h"

#include <QMenu>
#include <QMenuBar>

QPointer<admin::m_main> m_main;

namespace admin
{

m_main::m_main(pb::PowerObject *parentWindow) : MenuItem(QStringLiteral("m_main"))
{
    ::m_main = this;
    setParentWindow(parentWindow);
    applyItemStyle();
    m_file = new admin::m_file(this);
    m_edit = new admin::m_edit(this);
    m_system = new admin::m_system(this);
    m_tool = new admin::m_tool(this);
    m_query = new admin::m_query(this);
    m_help = new admin::m_help(this);
}

m_main::~m_main()
{
    // Another bar may have registered itself since; its entry must survive the end of this one.
    if (::m_main == this)
        ::m_main = nullptr;
}

QMenuBar *m_main::menuBar(QWidget *parent)
{
    auto *bar = new QMenuBar(parent);
    bar->setObjectName(ClassName());
    styleWidget(bar);
    for (MenuItem *menu : Item())
        bar->addAction(menu->action());
    return bar;
}

} // namespace admin
