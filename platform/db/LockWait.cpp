#include "platform/db/LockWait.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <iterator>

#include "platform/db/FileFault.h"
#include "platform/db/TestSeams.h"
#include "platform/db/Transaction.h"

namespace pb
{

namespace
{

std::atomic<long> ranOut{0};

void countWaitRanOut()
{
    ranOut.fetch_add(1, std::memory_order_relaxed);
}

// SQLite calls this again and again while one statement waits for a lock,
// `count` telling how often it has before for the same wait. As SQLite's own
// wait does, it counts the time waited from the sleeps it asked for.
int waitWhileHeld(void *, int count)
{
    // Short sleeps first: a lock held for a moment costs a moment.
    constexpr int kStepsMs[] = {1, 2, 5, 10, 25, 50, 100};
    auto stepMs = [&](int i) {
        return kStepsMs[std::min<std::size_t>(std::size_t(i), std::size(kStepsMs) - 1)];
    };
    int waitedMs = 0;
    for (int i = 0; i < count && waitedMs < Transaction::kBusyTimeoutMs; ++i)
        waitedMs += stepMs(i);
    const int leftMs = Transaction::kBusyTimeoutMs - waitedMs;
    if (leftMs <= 0) {
        countWaitRanOut();
        return 0;
    }
    sqlite3_sleep(std::min(stepMs(count), leftMs));
    return 1;
}

} // namespace

void waitForLocks(sqlite3 *db)
{
    sqlite3_busy_handler(db, waitWhileHeld, nullptr);
}

DbError driverFailure(const QString &text, long code)
{
    // The file whose work failed, and the system's answer, as far as the
    // layer under the driver's connection saw them.
    const DbError failure = withFileFault({classifyDbFailure(code, text), code, text});
    if (failure.kind == DbFailure::Busy)
        countWaitRanOut();
    return failure;
}

long lockWaitsRanOut()
{
    return ranOut.load(std::memory_order_relaxed);
}

} // namespace pb
