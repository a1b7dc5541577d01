#pragma once

struct sqlite3;

namespace pb
{

// Every connection of the program waits for another program's lock on a
// database file as long as a statement of the transaction does
// (Transaction::kBusyTimeoutMs) before the statement fails as busy.

// Makes a connection the program opens with SQLite itself, beside the
// transaction's, wait for another program's lock that long.
void waitForLocks(sqlite3 *db);

// Notes a statement that waited that long and failed as busy: the user
// waited the whole time for nothing. The transaction notes the waits its
// driver made.
void noteLockWaitRanOut();

} // namespace pb
