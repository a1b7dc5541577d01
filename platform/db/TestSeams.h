#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace pb
{

class Transaction;
struct FileSystemState;

// The seams through which tests watch the database layer. The program itself
// never calls them.

// Tells `observer` the Jet text of every statement of `t` before anything of it
// is done; it may end the transaction's reads (releaseReadLock). An empty one
// stops the telling.
void setStatementObserver(Transaction &t, std::function<void(const QString &jetSql)> observer);

// How many waits for another program's lock ran out since the program
// started (see LockWait.h): every failure of the transaction's driver
// classified as busy (the driver answers busy once the statement has waited
// the whole wait, so each counts as one, also a lock SQLite answered without
// waiting), and every wait of a connection the program opened with SQLite
// itself (waitForLocks) that gave up. What a user waits for an answer is made
// of these waits, each Transaction::kBusyTimeoutMs long.
long lockWaitsRanOut();

// Answers fileSystemAt() for the paths `fake` gives a state for (an absolute
// path; std::nullopt leaves a path to the system), as a disk mounted
// read-only or one with no file or block left would, where a test cannot
// make such a disk; an empty one stops it.
void setFileSystemStateForTesting(std::function<std::optional<FileSystemState>(const QString &path)> fake);

// How long each trial of an SQL function library in a child process may take
// (JetExtension.h) before it counts as one that never ends, where a test
// tries a library that never ends; 0 gives back the program's own bound.
void setJetExtensionTrialBoundForTesting(std::chrono::milliseconds bound);

} // namespace pb
