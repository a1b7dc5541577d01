/*
 * Builds a query menu that starts invisible and whose entries do no work of their own. queryItem
 * ties each entry to an event name, which goes through triggerOnParentWindow to the window
 * carrying the menu; the constructor then adds the toolbar settings.
 */
#include "admin/m_query.h"

#include "admin/m_file.h"

namespace admin
{

namespace
{

// Leaves the styling to the caller, who applies it once the item's other settings are made.
MenuItem *queryItem(MenuItem *menu, const char *name, const QString &text, const char *event)
{
    MenuItem *i = new MenuItem(QString::fromLatin1(name), menu);
    i->setText(text);
    // Made a QString here so that the command keeps its own copy of the name, not the pointer.
    const QString ev = QString::fromLatin1(event);
    i->setCommand([i, ev] { triggerOnParentWindow(i, ev); });
    return i;
}

} // namespace

m_query::m_query(MenuItem *bar) : MenuItem(QStringLiteral("m_query"), bar)
{
    setVisible(false);
    setText(QStringLiteral("查询统计(&S)"));
    applyItemStyle();

    m_find = queryItem(this, "m_find", QStringLiteral("查找收据(&Q)"), "ue_find");
    m_find->ToolbarItemVisible = false;
    m_find->ToolbarItemName = QStringLiteral("browseclasses!");
    m_find->ToolbarItemText = QStringLiteral("查找");
    m_find->setMenuImage(QStringLiteral("BrowseClasses!"));
    m_find->applyItemStyle();

    m_filter = queryItem(this, "m_filter", QStringLiteral("过滤收据(&F)"), "ue_filter");
    m_filter->ToolbarItemVisible = false;
    m_filter->ToolbarItemName = QStringLiteral("src\\filter.bmp");
    m_filter->setMenuImage(QStringLiteral("src\\filter.bmp"));
    m_filter->applyItemStyle();

    m_statistic = queryItem(this, "m_statistic", QStringLiteral("统计分析(&T)"), "ue_statistic");
    m_statistic->ToolbarItemVisible = false;
    m_statistic->ToolbarItemName = QStringLiteral("custom073!");
    m_statistic->setMenuImage(QStringLiteral("Custom073!"));
    m_statistic->applyItemStyle();

    m_sort = queryItem(this, "m_sort", QStringLiteral("排序(&S)"), "ue_sort");
    // Hidden itself, so it stays out of sight even if the menu is shown; the other four only give
    // up their toolbar buttons.
    m_sort->setVisible(false);
    m_sort->applyItemStyle();

    m_export = queryItem(this, "m_export", QStringLiteral("导出Excel(&X)"), "ue_export");
    m_export->ToolbarItemVisible = false;
    m_export->ToolbarItemName = QStringLiteral("src\\EXCEL.ICO");
    m_export->applyItemStyle();
}

} // namespace admin
