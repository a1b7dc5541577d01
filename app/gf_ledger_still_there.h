#pragma once

#include <QString>

// The ledger file under the running program: sqlca keeps the file it opened,
// so a ledger deleted, moved away or replaced at its path would still answer
// reads while every write went into a file that no longer is the ledger.

// Takes the identity (device and inode) of the ledger file at its path; the
// login calls it once sqlca has connected.
void gf_ledger_remember();
// Forgets it (after a disconnect).
void gf_ledger_forget();

// Before every write and on "刷新": true when the file at the ledger's path is
// the one sqlca connected to. Otherwise tells the user that the ledger is gone
// or is another file, and answers false: the caller writes nothing.
bool gf_ledger_still_there();

// The same check without a message; `why` receives the user's text when the
// ledger is not there.
bool ledgerStillThere(QString *why = nullptr);
