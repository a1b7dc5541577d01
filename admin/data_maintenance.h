#pragma once

#include <QDate>
#include <QString>

#include <functional>

// The three data maintenance commands of the system-management menu, and
// the file work under them.
namespace admin
{

// "数据初始化": after a confirmation, empties the business tables in one
// checked transaction. The operators but "Admin" and "全部" go, with their
// rights; the fixed dictionary rows (the order states and "全部") stay, so
// sales and the query forms keep working. 1 done, 0 declined, -1 failed.
int initData();
// "备份数据": asks for a .wbp file and writes a consistent copy of the
// ledger there. 1 done, 0 cancelled, -1 failed (with a message).
int backupData();
// "恢复备份": asks for a .wbp file and, once confirmed, puts it in place of
// the ledger. 1 done, 0 cancelled, -1 failed (with a message).
int restoreData();

// The ledger file the connection works on.
QString ledgerFilePath();
// The proposed backup name: application name, date "yyyy-mm-dd", ".wbp".
QString defaultBackupName(const QDate &today);

// Writes a consistent copy of the SQLite database `source` to `target`
// through SQLite's backup interface, also while a transaction of the
// program's own connection is open. The copy is built under a temporary
// name in the target's folder, checked to be a whole ledger (see
// checkLedgerIntact) and renamed into place readable by the owner alone, so
// an existing file is only replaced by a complete copy and a copy that does
// not check out leaves no file. Leftovers of interrupted copies in that
// folder go first. Refuses a target that is `source`.
bool backupLedger(const QString &source, const QString &target, QString *error);

// Puts the ledger in `backup` in place of the ledger at `live`: checks that
// the file is a whole ledger of ours, copies it next to the live file and
// checks the copy again, hashes the passwords it keeps in the old scrambled
// form, disconnects sqlca, keeps the old file as `live` + ".bak" (the
// previous ".bak" goes only once the new one is there), swaps the copy in
// with a rename and reconnects; when the reconnect fails, the old file is put
// back and connected again. False with the reason, the ledger as it was, on
// every failure.
bool restoreLedger(const QString &backup, const QString &live, QString *error);

// Called at the named steps of a backup or restore ("copying" after each part
// of a copy, "swapping" just before the restored copy replaces the ledger), so
// a test can stop the work there.
void setMaintenanceStepHookForTesting(std::function<void(const QString &)> hook);

} // namespace admin
