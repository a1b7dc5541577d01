#pragma once

#include <QDateTime>

#include "platform/runtime/Builtins.h"
#include "platform/runtime/TestSeams.h"

namespace tallyra::test
{

// Holds the run time's clock at one moment for its lifetime, so a result that
// shows today's date does not change under a test that runs across midnight.
class FixedClock
{
public:
    explicit FixedClock(const QDateTime &now) { pb::setNowForTesting(now); }
    ~FixedClock() { pb::setNowForTesting(QDateTime()); }
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;
};

} // namespace tallyra::test
