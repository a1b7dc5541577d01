/*
 * Turns the choice of a menu entry into a click on the strip: triggered runs clicked(), which
 * passes on the entry's text.
 */
#include "controls/toolbar/m_toolbarstripmenu.h"

#include "controls/toolbar/u_cst_toolbarstrip.h"

m_toolbarstripmenu::m_toolbarstripmenu(QObject *parent) : QAction(parent)
{
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setText(QStringLiteral("m_toolbarstripmenu"));
    connect(this, &QAction::triggered, this, [this] { clicked(); });
}

void m_toolbarstripmenu::clicked()
{
    if (iuo_parent)
        iuo_parent->ue_buttonclicked(text());
}
