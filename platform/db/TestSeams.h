#pragma once

#include <QString>

#include <functional>

namespace pb
{

class Transaction;

// The seams through which tests watch the database layer. The program itself
// never calls them.

// Tells `observer` the Jet text of every statement of `t` before anything of it
// is done; it may end the transaction's reads (releaseReadLock). An empty one
// stops the telling.
void setStatementObserver(Transaction &t, std::function<void(const QString &jetSql)> observer);

// How many statements, since the program started, waited the longest wait
// for another program's lock (Transaction::kBusyTimeoutMs) and failed as busy:
// on the transaction's connection, or on one the program opened with SQLite
// itself (waitForLocks). What a user waits for an answer is made of these.
long lockWaitsRanOut();

} // namespace pb
