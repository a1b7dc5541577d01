#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/Wait.h"

namespace tallyra::test
{

// What inChildWithFileLimit answers for a child ended at the limit.
constexpr int kEndedAtTheLimit = 250;

// Runs `work` in a child process in which no file may grow past `bytes`: a
// write past it either ends the child on the spot, as a kill or a power cut
// at that instant would (nothing of the child's own runs after it), or, with
// `endAtLimit` false, fails as on a full disk (EFBIG). Answers what `work`
// answered (0 to 249), kEndedAtTheLimit, or -1 when the child could not run
// or did not end within the test's bound (which fails the test).
inline int inChildWithFileLimit(rlim_t bytes, bool endAtLimit, const std::function<int()> &work)
{
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        if (endAtLimit)
            std::signal(SIGXFSZ, [](int) { ::_exit(kEndedAtTheLimit); });
        else
            std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(work());
    }
    int status = 0;
    if (const auto ended = waitForChild(child, status, "the work under a file size limit"); !ended) {
        ADD_FAILURE() << ended.message();
        return -1;
    }
    if (!WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace tallyra::test
