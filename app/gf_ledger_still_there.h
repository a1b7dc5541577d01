#pragma once

#include <QString>

#include <optional>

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
// Whether an identity is taken: the program has connected to the ledger
// since it started (the connection may have been let go since).
bool gf_ledger_remembered();

// Before work on the ledger that is no statement (backup, restore): true when
// the file at the ledger's path is the one sqlca connected to, readable (and,
// for a restore, writable); a connection let go and refused since is made
// again first (pb::Transaction::reconnect). Otherwise tells the user, after
// `caption`, in the words of `action`, and answers false: the caller reads and
// writes nothing.
bool gf_ledger_still_there(LedgerAction action, const QString &caption);

// A link on the ledger's path that is not as it was when sqlca connected:
// turned to another place, standing where a folder (or the file) was, or
// gone where there was one. Paths are absolute.
struct LedgerLinkChange {
    QString link;    // its place on the ledger's path
    QString target;  // where it points now; "" when it is no link now
    QString was;     // where it pointed then; "" when it was no link then
    QString reached; // where the ledger's path led then: the file connected to
};
// The first such link along the ledger's path, from the root; nullopt when
// each is as it was, or the program has not connected.
std::optional<LedgerLinkChange> ledgerLinkChange();

// Where the shop folder that held the ledger connected to is now, when it
// was renamed or moved with the ledger in it and the ledger is at `now`;
// nullopt when the ledger went without it.
std::optional<QString> shopFolderMovedWith(const QString &now);

// Whether the file at `path` is the one sqlca's connection confirmed (any
// file there while none was confirmed yet), for work on it outside sqlca (a
// backup reads it, a restore writes it) and for the check before every
// statement: kind None when it is; kind Moved when the connection's file is
// still a file of the system's but the path no longer leads to it (it was
// renamed or moved, with its folder or alone, or a link on the path was
// changed), `file` naming where it is now; kind Replaced when it is gone, or
// another file is there; the words name both places, and what the path leads
// to now.
pb::DbError connectedFileRefusal(const QString &path);

// The same check without a message; `why` receives what is wrong with the
// file (the detail of the message).
bool ledgerStillThere(QString *why = nullptr);

// What sqlca asks before every statement: the ledger file must still be the
// one connected to (kind Replaced otherwise), readable (kind Unreadable
// otherwise: the connection would read on through the file it holds open)
// and, before a write, writable (kind ReadOnly otherwise). A failure of kind
// None lets the statement run.
pb::DbError ledgerFileGuard(bool forWrite);
