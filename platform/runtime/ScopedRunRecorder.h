#pragma once

#include <QList>
#include <QStringList>

#include <utility>

#include "platform/runtime/Run.h"
#include "platform/runtime/TestSeams.h"

// Beside Run whose seam it holds; the tests and the benchmarks answer through it.
namespace pb
{

// While alive, records what Run would start instead of starting it, answering
// 1. Restores the previous handler when it goes.
class ScopedRunRecorder
{
public:
    ScopedRunRecorder() : previous_(runHandler())
    {
        setRunHandler([this](const QString &program, const QStringList &arguments) {
            started_.append(RunTarget{program, arguments});
            return 1;
        });
    }
    ~ScopedRunRecorder() { setRunHandler(std::move(previous_)); }
    ScopedRunRecorder(const ScopedRunRecorder &) = delete;
    ScopedRunRecorder &operator=(const ScopedRunRecorder &) = delete;

    const QList<RunTarget> &started() const { return started_; }

private:
    QList<RunTarget> started_;
    RunHandler previous_;
};

} // namespace pb
