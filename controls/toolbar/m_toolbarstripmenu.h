#pragma once

#include <QAction>
#include <QPointer>

class u_cst_toolbarstrip;

// An entry of the chevron's popup menu: choosing it reports the entry's text
// to the strip as a click on the item of that text.
class m_toolbarstripmenu : public QAction
{
    Q_OBJECT
public:
    explicit m_toolbarstripmenu(QObject *parent = nullptr);

    // Guarded: the strip can close while the menu is open.
    QPointer<u_cst_toolbarstrip> iuo_parent;

    // Raised when the user chooses the entry.
    void clicked();
};
