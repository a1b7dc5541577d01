#pragma once

#include <QString>

#include <cstdint>

// The rights test: whether operator `plzgbh` (Operators.ID) holds the
// grantable function `plgnbh` (Func.FuncID), i.e. has at least one Purview row
// for the pair. Reads only. A query that fails answers false, and the user is
// told why: as a command not run when `notRun` says what the command did not
// do ("本次没有写出备份。"), else as a read that failed.
bool gfcheckgn(int32_t plgnbh, int32_t plzgbh, const QString &notRun = QString());

// Whether the logged-in operator (gsopname, glopid) may run the command of the
// system-management item `item` ("m_operator", "m_dict", ...). The operators
// and data-initialisation commands belong to "Admin" alone (exact name); the
// dictionary, backup and restore commands need functions 6, 7 and 8; every
// other item is open to all. The menu gating greys by this test once per
// login, and the commands ask it again when they run, so a right withdrawn in
// the meantime, or a command reached other than through the menu, is refused.
bool gf_menuright(const QString &item);
