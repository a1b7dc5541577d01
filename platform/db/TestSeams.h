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

} // namespace pb
