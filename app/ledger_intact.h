#pragma once

#include <QString>

#include "platform/db/DbError.h"

// Whether a ledger file (or a backup of one) is whole: read through under
// SQLite's lock, as long as its header says, passing SQLite's own check.

// How thoroughly checkLedgerIntact reads a file: SQLite's full integrity
// check, or its quick check (every page read, without the comparison of each
// index with its table), fast enough to run before a failure is told.
enum class IntactCheck { Full, Quick };

// Whether the database file at `path` is whole: as long as its header's page
// count times its page size, and passing SQLite's integrity check, all read
// under SQLite's shared lock (so another program's save is never seen
// half-written). A file cut short or garbled passes checkLedgerFile() as long
// as its first pages are sound. Missing and Unreadable name the file; Held
// says another program kept the file locked past a connection's wait (nothing
// is known of it then); Inconclusive, that it could not be read through (a read
// error, a save left unfinished beside it), with the reason; Damaged, what is
// wrong.
pb::FileCheckResult checkLedgerIntact(const QString &path, IntactCheck depth = IntactCheck::Full);

// What checkLedgerIntact found when it was asked once more: a read that
// failed, or came back wrong, once is no damage.
struct IntactRecheck {
    pb::FileCheckResult first; // what the first check found
    pb::FileCheckResult last;  // what the second found; the first's when there was none
    bool rechecked = false;
    // The words of the last check that could not read the file through (""
    // when every check read it through).
    QString unreadDetail() const;
};

// Checks the file at `path` (checkLedgerIntact) and, when the check found it
// damaged or could not read it through, once more.
IntactRecheck checkLedgerIntactTwice(const QString &path, IntactCheck depth = IntactCheck::Full);
