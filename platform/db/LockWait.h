#pragma once

#include <QString>

#include "platform/db/DbError.h"

struct sqlite3;

namespace pb
{

// Every connection of the program waits for another program's lock on a
// database file as long as a statement of the transaction does
// (Transaction::kBusyTimeoutMs) before the statement fails as busy.
//
// The waits that ran out are counted here and nowhere else (lockWaitsRanOut):
// on a connection of the program's own as its wait gives up, on the
// transaction's as the driver's failure is read (driverFailure).

// Makes a connection the program opens with SQLite itself, beside the
// transaction's, wait for another program's lock that long.
void waitForLocks(sqlite3 *db);

// The failure the ODBC driver answered, from its words and the native code it
// gave, with its kind (classifyDbFailure). The driver answers busy only once
// the statement has waited the whole wait for another program's lock, so
// every failure classified as busy counts as a wait that ran out, when the
// driver answers it (one told later, at a fetch, is counted once, here).
DbError driverFailure(const QString &text, long code);

} // namespace pb
