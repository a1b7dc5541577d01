#pragma once

#include <QString>

#include "app/ledger_messages.h"
#include "platform/db/DbError.h"

// The ledger file under the running program: sqlca keeps the file it opened,
// so a ledger deleted, moved away or replaced at its path would still answer
// reads while every write went into a file that no longer is the ledger.

// Takes the identity (device and inode) of the ledger file at its path; the
// login calls it once sqlca has connected, a restore once it has put its
// file in place.
void gf_ledger_remember();
// Forgets it (after a disconnect).
void gf_ledger_forget();

// Before work on the ledger that is no statement (backup, restore): true when
// the file at the ledger's path is the one sqlca connected to, readable (and,
// for a restore, writable). Otherwise tells the user, after `caption`, in the words
// of `action`, and answers false: the caller writes nothing.
bool gf_ledger_still_there(LedgerAction action, const QString &caption);

// The same check without a message; `why` receives what is wrong with the
// file (the detail of the message).
bool ledgerStillThere(QString *why = nullptr);

// What sqlca asks before every statement: the ledger file must still be the
// one connected to (kind Replaced otherwise), readable (kind Unreadable
// otherwise: the connection would read on through the file it holds open)
// and, before a write, writable (kind ReadOnly otherwise). A failure of kind
// None lets the statement run.
pb::DbError ledgerFileGuard(bool forWrite);
