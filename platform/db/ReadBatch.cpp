/*
 * Keeps the first failure met while read batches, which may nest, are open on a transaction, so
 * that later statements fail at once with that error.
 */
#include "platform/db/Transaction.h"

#include "platform/db/TransactionImpl.h"

namespace pb
{

bool Transaction::refuseAfterBatchFailure()
{
    if (d->batchDepth == 0 || !d->batchFailure.failed())
        return false;
    failWith(d->batchFailure);
    return true;
}

ReadBatch::ReadBatch(Transaction &t) : t_(t)
{
    outermost_ = t_.d->batchDepth == 0;
    if (outermost_)
        t_.d->batchFailure = {};
    ++t_.d->batchDepth;
}

ReadBatch::~ReadBatch()
{
    // A failure in an inner batch outlives it, so the enclosing batch still sees it.
    if (--t_.d->batchDepth == 0)
        t_.d->batchFailure = {};
}

bool ReadBatch::failed() const
{
    return t_.d->batchFailure.failed();
}

DbError ReadBatch::error() const
{
    return t_.d->batchFailure;
}

bool ReadBatch::open(const Transaction &t)
{
    return t.d->batchDepth > 0;
}

void ReadBatch::record(Transaction &t, const DbError &error)
{
    // An error that names no failure is kept as Other, or failed() would miss it.
    if (t.d->batchDepth > 0 && !t.d->batchFailure.failed())
        t.d->batchFailure = error.failed() ? error : DbError{DbFailure::Other, -1, error.text};
}

} // namespace pb
