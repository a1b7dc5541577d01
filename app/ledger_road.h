#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "app/ledger_messages.h"
#include "platform/db/DbError.h"
#include "platform/runtime/Value.h"

namespace pb
{
class DwEngine;
}

// The one road of the ledger: how every window reads it, and what the user is
// told when a read or a write fails. A failed read is told, never taken for
// "no such row" or an empty list.

// Tells the user that a read of the ledger failed, after `caption` when one is
// given. While a window opens (its reads run as one ReadBatch) the opening
// tells the failure instead, once, when its reads are done.
void tellLedgerReadFailure(const pb::DbError &error, const QString &caption = {});

// Tells the user that a command did not run because the operator's right to
// it could not be read: why, then `notDone` (rightNotReadMessage).
void tellRightNotRead(const pb::DbError &error, const QString &notDone);

// Tells the user that work on a list stopped because the list's last read
// failed: `caption` (what did not happen), then why that read failed, in the
// past: the failure may be gone by now, and the list is read again by 刷新.
void tellEarlierReadFailure(const pb::DbError &error, const QString &caption);

// The failure of a DataWindow's last Retrieve or Update.
pb::DbError dataWindowFailure(const pb::DwEngine &dw);

// A failure of another connection to the ledger (a backup's, a restore's) that
// SQLite tells as damage or as an I/O error, told as far as a check
// of the ledger file (checkLedgerIntact, quick) bears it out: damage only on a
// file found damaged, "checked and whole" only on a file found whole, a hold,
// a missing or an unreadable file for what they are, and a file that could
// not be read through as such (pb::failureAsFileFound). A backup's failed
// write is the backup file's, never the ledger's: it stays as it is. sqlca
// does the same for its statements once the road is in place.
pb::DbError checkLedgerOnFailure(const pb::DbError &error, LedgerAction action);

// Retrieves `dw` through the transaction it is bound to. A failure is told
// (tellLedgerReadFailure) and answers false: the caller stops, and never goes
// on as if the list were empty.
bool ledgerRetrieve(pb::DwEngine &dw, const QList<pb::Value> &args = {});

// Runs `reads` as one batch (ReadBatch): after the first failure the rest fail
// at once, and the failure is told once when they are done. False when a read
// failed.
bool readTogether(const std::function<void()> &reads);

// Puts the road in place once sqlca has connected to the ledger (the login
// does, beside gf_ledger_remember): a statement that finds sqlca not
// connected connects it again first (reconnectLedger); every statement on sqlca first checks
// that the ledger file is still the one it connected to, and writable for a
// write; a failure SQLite tells as damage or as an I/O error is checked
// against the file (checkLedgerOnFailure); every window's opening reads run as one ReadBatch,
// whose failure is told once, after which a dialog closes (the main window
// stays, its lists read again on 刷新).
void openLedgerRoad();
// Takes the checks off sqlca again (after a disconnect).
void closeLedgerRoad();
