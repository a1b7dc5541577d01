/*
 * Builds the help menu, whose two entries work differently: the first sends "ue_help" to the
 * window that carries the menu, the second opens the about box itself and needs no parent window.
 */
#include "admin/m_help.h"

#include "admin/m_file.h"
#include "admin/w_about.h"

namespace admin
{

m_help::m_help(MenuItem *bar) : MenuItem(QStringLiteral("m_help"), bar)
{
    setText(QStringLiteral(" 帮助(&H) "));
    applyItemStyle();

    m_contents = new MenuItem(QStringLiteral("m_contents"), this);
    m_contents->setText(QStringLiteral("帮助(&H)"));
    m_contents->ToolbarItemText = QStringLiteral("帮助");
    m_contents->ToolbarItemSpace = 1;
    m_contents->applyItemStyle();
    m_contents->setCommand([this] { triggerOnParentWindow(m_contents, QStringLiteral("ue_help")); });

    m_about = new MenuItem(QStringLiteral("m_about"), this);
    m_about->setText(QStringLiteral("关于(&A)"));
    m_about->applyItemStyle();
    m_about->setCommand([] {
        // A response window: Open returns once it has closed.
        w_about about;
        // The box is a local of the command, so each choice builds a new one.
        pb::Open(&about);
    });
}

} // namespace admin
