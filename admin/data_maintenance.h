#pragma once

#include <QDate>
#include <QString>

#include "platform/db/DbError.h"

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

// Writes a consistent copy of the SQLite database `source` to `target` through
// SQLite's backup interface, also while a transaction of the program's own
// connection is open. A symbolic link at `target` (or a chain of them) stays:
// the copy goes to the file it leads to, and "the target" below is that file;
// links that lead round are refused. The copy is built under a temporary name
// in the target's folder (remembered first, see rememberBackupFolder), put in
// rollback-journal mode, checked to be a whole ledger (see checkLedgerIntact)
// and renamed into place readable by the owner alone, so an existing file is
// only replaced by a complete copy and a copy that does not check out leaves no
// file. Leftovers of interrupted copies in that folder go first (only those
// nobody works on any more). Refuses a target that is a file the ledger at
// `source` itself uses (the ledger, its journal, -wal or -shm, its ".bak",
// under any name or way that leads to them) or a name the program gives its
// working copies. False with the reason in `error`; when the database refused
// (the ledger locked by another program, the disk full, ...), `failure` tells
// the kind of refusal, else its kind is None.
bool backupLedger(const QString &source, const QString &target, QString *error,
                  pb::DbError *failure = nullptr);

// Puts the ledger in `backup` (a link followed to the file it leads to, which
// is what "the file" below means) in place of the ledger at `live`: refuses a
// file with anything but a file at its journal's place (before anything opens
// it: a pipe there would hold the open) and one in the middle of a save (see
// unfinishedSaveBeside), checks that the file is a whole ledger of ours
// (reading it without making or changing anything beside it; one that is not is
// told with what it is instead), copies it next to the live file in
// rollback-journal mode and checks the copy again, hashes the passwords it
// keeps in the old scrambled form, and disconnects sqlca. Then, holding the
// ledger's own SQLite write lock throughout, it keeps the ledger as it was in
// `live` + ".bak" and writes the copy into the live file in one SQLite
// transaction, so the file keeps its identity and a kill at any instant leaves
// the old or the new ledger whole; its working copies are held while it works,
// and their names tell the next start what a restore stopped half-way did (see
// finishInterruptedRestore). A lock another program holds is answered after the
// time a save waits for it, with nothing changed. Both the ledger and ".bak"
// end up readable by the owner alone. sqlca is connected again; when that
// fails, the old ledger is written back and connected again. False with the
// reason (and `failure`, as for backupLedger), the ledger as it was, on every
// failure. A failed restore leaves nothing of its own beside the ledger (an
// earlier ".bak" is put back), unless the replacement left part of itself
// beside the ledger (to be taken back when the ledger is next opened): then
// ".bak" keeps the ledger as it was, and `left` says so ("" otherwise).
bool restoreLedger(const QString &backup, const QString &live, QString *error, pb::DbError *failure = nullptr,
                   QString *left = nullptr);

} // namespace admin
