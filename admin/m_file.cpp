/*
 * Turns menu choices into requests to the window that carries the menu. The five list entries come
 * from one helper and each hold a number from 1 to 5, which selectList puts into the shared
 * message object before it triggers "ue_select"; the exit entry closes the window. When there is
 * no parent window, a choice does nothing.
 */
#include "admin/m_file.h"

#include "platform/runtime/Message.h"
#include "platform/runtime/Window.h"

namespace admin
{

void closeParentWindow(const MenuItem *item)
{
    // The cast gives null for a parent that is missing or is not a pb::Window, and nothing is
    // closed then.
    if (auto *w = qobject_cast<pb::Window *>(item->ParentWindow()))
        pb::Close(w);
}

void triggerOnParentWindow(const MenuItem *item, const QString &event)
{
    if (pb::PowerObject *w = item->ParentWindow())
        w->TriggerEvent(event);
}

namespace
{

// The list switch: the window's "ue_select" reads the list number from the
// message object's word parameter.
void selectList(const MenuItem *item, int list)
{
    pb::PowerObject *w = item->ParentWindow();
    if (!w)
        return;
    // The number must be in place before the event is triggered, because the handler reads it from
    // there. Choosing the sales entry gives WordParm 2, LongParm 0 and the arguments 2 and 0.
    pb::Message().WordParm = list;
    pb::Message().LongParm = 0;
    w->TriggerEvent(QStringLiteral("ue_select"), {pb::Value(list), pb::Value(0)});
}

MenuItem *listItem(MenuItem *menu, const char *name, const QString &text, const QString &picture,
                   const QString &toolbarText, int list)
{
    MenuItem *i = new MenuItem(QString::fromLatin1(name), menu);
    i->setText(text);
    i->setMenuImage(picture);
    i->ToolbarItemName = picture;
    i->ToolbarItemText = toolbarText;
    i->applyItemStyle();
    // Captured by value, since both are locals of a call that has ended when the item is chosen.
    i->setCommand([i, list] { selectList(i, list); });
    return i;
}

} // namespace

m_file::m_file(MenuItem *bar) : MenuItem(QStringLiteral("m_file"), bar)
{
    setText(QStringLiteral("功能(&F) "));
    setVisible(false);
    applyItemStyle();

    m_purchase = listItem(this, "m_purchase", QStringLiteral("进货记录"),
                          QStringLiteral("src\\folder download.ico"), QStringLiteral("进货"), 1);
    // List 1 starts checked; selectList itself moves no check mark.
    m_purchase->setChecked(true);
    m_sale = listItem(this, "m_sale", QStringLiteral("销售记录"), QStringLiteral("src\\open.ico"),
                      QStringLiteral("销售"), 2);
    m_stock = listItem(this, "m_stock", QStringLiteral("库存余量"), QStringLiteral("src\\card edit.ico"),
                       QStringLiteral("库存"), 3);
    m_analyse = listItem(this, "m_analyse", QStringLiteral("利润分析"), QStringLiteral("src\\dollar.png"),
                         QStringLiteral("利润"), 4);
    m_report = listItem(this, "m_report", QStringLiteral("销售图表"), QStringLiteral("src\\bar chart-2.ico"),
                        QStringLiteral("图表"), 5);

    m_line1 = new MenuItem(QStringLiteral("m_line1"), this);
    m_line1->setText(QStringLiteral("-"));
    m_line1->applyItemStyle();

    m_exit = new MenuItem(QStringLiteral("m_exit"), this);
    m_exit->setText(QStringLiteral("退出(&Q)"));
    m_exit->ToolbarItemOrder = 9;
    m_exit->ToolbarItemSpace = 1;
    m_exit->setMenuImage(QStringLiteral("Exit!"));
    m_exit->ToolbarItemName = QStringLiteral("exit!");
    m_exit->ToolbarItemText = QStringLiteral("退出");
    m_exit->applyItemStyle();
    m_exit->setCommand([this] { closeParentWindow(m_exit); });
}

} // namespace admin
