#pragma once

namespace admin
{
class m_main;
}

// Greys the system-management commands that the logged-in operator may not
// use (items are disabled, never hidden; nothing is shown). The main window
// calls it once while it opens; the commands check again when they run.
void hide_menu(admin::m_main *menu);
