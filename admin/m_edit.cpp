/*
 * Builds an edit menu that starts invisible, with a modify and a delete entry whose toolbar
 * buttons are switched off too. Neither entry edits anything itself: its command hands an event
 * name to triggerOnParentWindow, which passes it to the window carrying the menu.
 */
#include "admin/m_edit.h"

#include "admin/m_file.h"

namespace admin
{

m_edit::m_edit(MenuItem *bar) : MenuItem(QStringLiteral("m_edit"), bar)
{
    setText(QStringLiteral(" 编辑(&E) "));
    setVisible(false);
    applyItemStyle();

    m_modify = new MenuItem(QStringLiteral("m_modify"), this);
    m_modify->setText(QStringLiteral("修改(&M)"));
    m_modify->ToolbarItemVisible = false;
    m_modify->ToolbarItemSpace = 1;
    m_modify->setMenuImage(QStringLiteral("InkEdit!"));
    m_modify->ToolbarItemName = QStringLiteral("inkedit!");
    m_modify->ToolbarItemText = QStringLiteral("修改");
    m_modify->applyItemStyle();
    // The parent window is looked up when the item is chosen, not here.
    m_modify->setCommand([this] { triggerOnParentWindow(m_modify, QStringLiteral("ue_modify")); });

    m_delete = new MenuItem(QStringLiteral("m_delete"), this);
    m_delete->setText(QStringLiteral("删除(&D)"));
    m_delete->ToolbarItemVisible = false;
    m_delete->setMenuImage(QStringLiteral("NotFound!"));
    m_delete->ToolbarItemName = QStringLiteral("notfound!");
    m_delete->ToolbarItemText = QStringLiteral("删除");
    m_delete->applyItemStyle();
    m_delete->setCommand([this] { triggerOnParentWindow(m_delete, QStringLiteral("ue_delete")); });
}

} // namespace admin
