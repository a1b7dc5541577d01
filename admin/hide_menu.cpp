#include "admin/hide_menu.h"

#include "admin/gfcheckgn.h"
#include "admin/m_main.h"
#include "app/globals.h"
#include "app/ledger_road.h"

void hide_menu(admin::m_main *menu)
{
    if (!menu || !menu->m_system)
        return;
    admin::m_system *sys = menu->m_system;
    if (gsopname != QLatin1String("Admin"))
        sys->m_operator->setEnabled(false);
    if (gsopname != QLatin1String("Admin"))
        sys->m_initdata->setEnabled(false);
    // The three rights are read together: one wait, one message, when the
    // ledger cannot be read (the items then stay grey).
    readTogether([&] {
        sys->m_dict->setEnabled(gfcheckgn(6, glopid));
        sys->m_backup->setEnabled(gfcheckgn(7, glopid));
        sys->m_restore->setEnabled(gfcheckgn(8, glopid));
    });
}
