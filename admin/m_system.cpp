/*
 * Builds the system menu and ties its entries to windows, data maintenance and exit. The items are
 * made first and most get their commands afterwards; last, five of them get a guard that asks
 * gf_menuright by item name. A result of 1 from initialising or restoring the ledger makes the
 * parent window read its data again through "ue_readall".
 */
#include "admin/m_system.h"

#include "admin/data_maintenance.h"
#include "admin/gfcheckgn.h"
#include "admin/m_file.h"
#include "admin/w_dict.h"
#include "admin/w_operator.h"
#include "admin/w_password.h"
#include "admin/w_sysset.h"

namespace admin
{

namespace
{

MenuItem *systemItem(MenuItem *menu, const char *name, const QString &text)
{
    MenuItem *i = new MenuItem(QString::fromLatin1(name), menu);
    i->setText(text);
    i->applyItemStyle();
    return i;
}

void guardByRight(MenuItem *i)
{
    // The guard keeps the name, not the answer, so the right is looked up anew each time it runs.
    // For m_backup the name leads gf_menuright to function 7 of the logged-in operator.
    const QString name = i->ClassName();
    i->setGuard([name] { return gf_menuright(name); });
}

} // namespace

m_system::m_system(MenuItem *bar) : MenuItem(QStringLiteral("m_system"), bar)
{
    setText(QStringLiteral("系统管理(&S) "));
    applyItemStyle();

    m_sysset = systemItem(this, "m_sysset", QStringLiteral("系统设置(&S)"));
    m_dict = systemItem(this, "m_dict", QStringLiteral("通用字典(&D)"));

    m_printmodel = new MenuItem(QStringLiteral("m_printmodel"), this);
    m_printmodel->setVisible(false);
    m_printmodel->setText(QStringLiteral("打印格式(&M)"));
    m_printmodel->applyItemStyle();
    m_printmodel->setCommand([] {}); // the print-format item has no effect

    m_operator = systemItem(this, "m_operator", QStringLiteral("操作员(&U)"));
    m_password = systemItem(this, "m_password", QStringLiteral("修改密码(&P)"));
    m_line2 = systemItem(this, "m_line2", QStringLiteral("-"));
    m_initdata = systemItem(this, "m_initdata", QStringLiteral("数据初始化(&I)"));
    m_backup = systemItem(this, "m_backup", QStringLiteral("备份数据(&B)"));
    m_restore = systemItem(this, "m_restore", QStringLiteral("恢复备份(R)"));
    m_0 = systemItem(this, "m_0", QStringLiteral("-"));
    m_quit = systemItem(this, "m_quit", QStringLiteral("退出(&Q)"));
    m_quit->setCommand([this] { closeParentWindow(m_quit); });

    // The windows are response windows: each command ends when its window has closed.
    m_sysset->setCommand([this] {
        // Unlike the other windows opened here, this one is given the menu's parent window.
        w_sysset w(m_sysset->ParentWindow());
        pb::Open(&w);
    });
    m_dict->setCommand([] {
        w_dict w;
        pb::Open(&w);
    });
    m_operator->setCommand([] {
        w_operator w;
        pb::Open(&w);
    });
    m_password->setCommand([] {
        w_password w;
        pb::Open(&w);
    });
    // A ledger emptied or replaced: the window reads all it shows again, so
    // that no row it shows stands for a record the ledger no longer holds.
    m_initdata->setCommand([this] {
        // With any other result no event is sent and the window keeps what it shows.
        if (initData() == 1)
            triggerOnParentWindow(m_initdata, QStringLiteral("ue_readall"));
    });
    m_backup->setCommand([] { backupData(); });
    m_restore->setCommand([this] {
        if (restoreData() == 1)
            triggerOnParentWindow(m_restore, QStringLiteral("ue_readall"));
    });

    // These are the names gf_menuright tests; it answers true for every other name, so guarding a
    // further item here refuses nothing until a rule is added there.
    for (MenuItem *i : {m_operator, m_initdata, m_dict, m_backup, m_restore})
        guardByRight(i);
}

} // namespace admin
