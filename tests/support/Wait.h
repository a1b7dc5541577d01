#pragma once

// Waits with a bound: a test that waits for something that never comes fails
// within the bound, saying what it waited for, instead of hanging. Every bound
// is a watchdog against a hang, never a speed target: a loaded machine only
// lengthens what is waited for, so every wait lasts as long as the test may
// (a speed target is a benchmark's, in bench/).

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/types.h>

class QProcess;
class QWidget;

namespace tallyra::test
{

// The bound of every test, from its start: its event loops end then (see
// Deadline), and a test held past it in a call that runs no event loop is
// stopped by the test program's watchdog, which names the test and what it
// was waiting for.
inline constexpr int kTestBoundMs = 240000;

// Milliseconds left of the running test's bound (kTestBoundMs outside a test).
int testTimeLeft();

// How long a wait may last from now: the running test's time left less a
// margin in which the test still fails on its own, naming what it waited for.
int waitBound();
// How long an event loop that the code under test runs may last from now
// (see Deadline): a little longer than waitBound(), so that a wait inside
// such a loop fails first, naming what it waited for.
int loopBound();

// Runs the event loop until `done` holds, for at most waitBound():
//   ASSERT_TRUE(waitFor([&] { return list->isVisible(); }, "the list to show"));
::testing::AssertionResult waitFor(const std::function<bool()> &done, const std::string &what);

// Waits, as waitFor does, for the window of `w` to be the active window, for
// the program and for the window system, which showing or activating it asks
// for; the keys and the focus the window opens with come with it. `what`
// names the window.
::testing::AssertionResult waitForActive(const QWidget *w, const std::string &what);

// Waits, as waitFor does, for a process the test started to be running; the
// failure names `what`, the command and why it did not start.
::testing::AssertionResult waitForStart(QProcess &p, const std::string &what);

// Waits, as waitFor does, for a process the test started to end. A process
// still running then is killed; the failure names `what`, the command and
// what the process wrote to its error output.
::testing::AssertionResult waitForExit(QProcess &p, const std::string &what);

// Waits, as waitFor does, for a child process the test forked to end, and
// gives its status as waitpid() tells it. A child still running then is
// killed and collected; the failure names `what`.
::testing::AssertionResult waitForChild(pid_t child, int &status, const std::string &what);

// What the running test waits for while an object of this lives; the
// watchdog names the innermost one when the test's bound passes.
class WaitingFor
{
public:
    explicit WaitingFor(std::string what);
    ~WaitingFor();
    WaitingFor(const WaitingFor &) = delete;
    WaitingFor &operator=(const WaitingFor &) = delete;
};

// The bound's clock and notes, kept by the test program's entry point.
void startTestBound();
void endTestBound();
// What the running test waits for and since how long, "" when nothing.
std::string currentWait();

// A bound on an event loop that the code under test runs (a modal dialog's, a
// response window's, the program's) while it lives. When loopBound() (or
// `ms`) passes first, the running test fails naming `what`, and `release`
// ends the loop; without one, every dialog shown is rejected and every other
// window shown is closed. A loop that still runs a few seconds later ends the
// program.
class Deadline
{
public:
    explicit Deadline(std::string what, std::function<void()> release = {});
    Deadline(int ms, std::string what, std::function<void()> release = {});
    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

    bool passed() const { return passed_; }

    // How long after the bound a loop that did not end is let run.
    static constexpr int kGrace = 5000;

private:
    QTimer timer_;
    bool passed_ = false;
};

} // namespace tallyra::test
