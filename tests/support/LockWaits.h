#pragma once

#include "platform/db/TestSeams.h"

namespace tallyra::test
{

// The program's waits for another program's lock that ran out since this was
// made (each as long as Transaction::kBusyTimeoutMs): what the time a user
// waits for an answer under a held ledger is made of. How long the answer
// takes on the clock is left to the test's bound: a loaded machine only
// lengthens it.
class LockWaits
{
public:
    long count() const { return pb::lockWaitsRanOut() - from_; }

private:
    long from_ = pb::lockWaitsRanOut();
};

} // namespace tallyra::test
