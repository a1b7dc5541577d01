#pragma once

// Waits with a bound: a test that waits for something that never comes fails
// within the bound, saying what it waited for, instead of hanging.

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tallyra::test
{

// Runs the event loop until `done` holds, for at most `ms` milliseconds:
//   ASSERT_TRUE(waitFor([&] { return list->isVisible(); }, 5000, "the list to show"));
::testing::AssertionResult waitFor(const std::function<bool()> &done, int ms, const std::string &what);

// A bound on an event loop that the code under test runs (a modal dialog's, a
// response window's, the program's) while it lives. When `ms` pass first, the
// running test fails naming `what`, and `release` ends the loop; without one,
// every dialog shown is rejected and every other window shown is closed. A
// loop that still runs a few seconds later ends the program.
class Deadline
{
public:
    Deadline(int ms, std::string what, std::function<void()> release = {});
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

    bool passed() const { return passed_; }

private:
    static constexpr int kGrace = 5000;
    QTimer timer_;
    bool passed_ = false;
};

} // namespace tallyra::test
