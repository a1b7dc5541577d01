/*
 * Bounds every wait by what is left of one time budget per test. startTestBound() sets the clock,
 * testTimeLeft() counts down from it, and waitBound() and loopBound() take their margins off that
 * for the waitFor family and for Deadline. Each waitFor() also leaves a note on a stack, from
 * which currentWait() reports the innermost. The clock and the notes are shared between threads,
 * so they are touched only under bound_mutex.
 */
#include "tests/support/Wait.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QProcess>
#include <QWindow>
#include <QtCore/qtestsupport_core.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <sys/wait.h>

namespace tallyra::test
{

namespace
{

using Clock = std::chrono::steady_clock;

// Read by the watchdog's thread too.
std::mutex bound_mutex;
Clock::time_point test_start = Clock::now();
bool in_test = false;
struct Note {
    std::string what;
    Clock::time_point since;
};
// Used as a stack with the innermost wait at the back, which relies on WaitingFor objects ending
// in the reverse of the order they began in.
std::vector<Note> notes;

// Left of the test's bound when a wait runs out: to kill a process waited
// for, fail and end the test before its bound; and, half of it, when an event
// loop's bound runs out.
constexpr int kFailMargin = 20000;

} // namespace

void startTestBound()
{
    const std::lock_guard<std::mutex> lock(bound_mutex);
    test_start = Clock::now();
    in_test = true;
    notes.clear();
}

void endTestBound()
{
    const std::lock_guard<std::mutex> lock(bound_mutex);
    in_test = false;
    notes.clear();
}

int testTimeLeft()
{
    const std::lock_guard<std::mutex> lock(bound_mutex);
    if (!in_test)
        return kTestBoundMs;
    const auto used =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - test_start).count();
    // Held at 0 once the bound has passed: 250000 ms used would otherwise give -10000.
    return int(std::max<long long>(0, kTestBoundMs - used));
}

WaitingFor::WaitingFor(std::string what)
{
    const std::lock_guard<std::mutex> lock(bound_mutex);
    notes.push_back({std::move(what), Clock::now()});
}

WaitingFor::~WaitingFor()
{
    const std::lock_guard<std::mutex> lock(bound_mutex);
    // Starting or ending a test clears the notes, even while a WaitingFor still lives; pop_back()
    // on an empty vector is undefined.
    if (!notes.empty())
        notes.pop_back();
}

std::string currentWait()
{
    const std::lock_guard<std::mutex> lock(bound_mutex);
    if (notes.empty())
        return {};
    // Whole seconds, cut and not rounded: 1999 ms reads as 1 s.
    const auto s =
        std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - notes.back().since).count();
    return notes.back().what + " (for " + std::to_string(s) + " s)";
}

int waitBound()
{
    // With 100000 ms used, 140000 are left: a wait gets 120000 and an event loop 130000. The lock
    // must not be held here, since testTimeLeft() takes it and the mutex is not recursive.
    return std::max(0, testTimeLeft() - kFailMargin);
}

int loopBound()
{
    return std::max(0, testTimeLeft() - kFailMargin / 2);
}

::testing::AssertionResult waitFor(const std::function<bool()> &done, const std::string &what)
{
    const WaitingFor note(what);
    const int ms = waitBound();
    if (QTest::qWaitFor(done, ms))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "waited " << ms << " ms for " << what << " in vain";
}

::testing::AssertionResult waitForActive(const QWidget *w, const std::string &what)
{
    // The application may take a window for the active one before the window
    // system has given it the keys.
    const QWidget *window = w->window();
    return waitFor(
        [window] {
            // windowHandle() is null until the widget has a native window, so it is tested before
            // use on each round.
            return QApplication::activeWindow() == window && window->windowHandle() &&
                   window->windowHandle()->isActive();
        },
        what + " to be the active window");
}

namespace
{
std::string commandOf(const QProcess &p)
{
    return (p.program() + QLatin1Char(' ') + p.arguments().join(QLatin1Char(' '))).toStdString();
}
} // namespace

::testing::AssertionResult waitForStart(QProcess &p, const std::string &what)
{
    const std::string command = commandOf(p);
    const ::testing::AssertionResult settled =
        waitFor([&] { return p.state() != QProcess::Starting; }, what + " (" + command + ") to start");
    if (!settled)
        return settled;
    // Leaving the Starting state is not enough, as a failed start does that too. A process that
    // started and has already ended still counts as started.
    if (p.state() != QProcess::Running && p.error() == QProcess::FailedToStart)
        return ::testing::AssertionFailure()
               << "could not start " << what << " (" << command << "): " << p.errorString().toStdString();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult waitForExit(QProcess &p, const std::string &what)
{
    const std::string command = commandOf(p);
    // A process that never started is also NotRunning, so the wait below would take it for one
    // that ended.
    if (p.error() == QProcess::FailedToStart)
        return ::testing::AssertionFailure()
               << "could not start " << what << " (" << command << "): " << p.errorString().toStdString();
    const ::testing::AssertionResult ended =
        waitFor([&] { return p.state() == QProcess::NotRunning; }, what + " (" + command + ") to end");
    if (ended)
        return ended;
    const QByteArray said = p.readAllStandardError();
    p.kill();
    p.waitForFinished(2000); // the kill is taken at once; this only collects the process
    return ::testing::AssertionFailure() << ended.message() << "; killed it"
                                         << (said.isEmpty() ? "" : ", after it wrote: " + said.toStdString());
}

::testing::AssertionResult waitForChild(pid_t child, int &status, const std::string &what)
{
    int error = 0;
    // waitpid() answers 0 while the child runs, its id once it is collected and -1 on an error. An
    // interrupted call is tried again; another error ends the wait too, with errno kept at once
    // because later calls may change it.
    const auto ended = [&] {
        const pid_t got = ::waitpid(child, &status, WNOHANG);
        if (got < 0 && errno == EINTR)
            return false;
        if (got < 0)
            error = errno;
        return got != 0;
    };
    const ::testing::AssertionResult waited =
        waitFor(ended, what + " (process " + std::to_string(child) + ") to end");
    // Looked at before the wait's result: an error makes the condition true, so the wait itself
    // reports success.
    if (error != 0)
        return ::testing::AssertionFailure()
               << "could not wait for " << what << " (process " << child << "): " << std::strerror(error);
    if (waited)
        return waited;
    ::kill(child, SIGKILL);
    // The kill is taken at once; this only collects the process.
    const bool collected = QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) != 0; }, 2000);
    return ::testing::AssertionFailure()
           << waited.message() << "; killed it" << (collected ? "" : ", and it was not collected");
}

namespace
{
void closeEveryWindow()
{
    // The windows are gathered first and held by QPointer, because closing one may delete or hide
    // others still in the list.
    QList<QPointer<QWidget>> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << w;
    for (const QPointer<QWidget> &w : shown) {
        if (!w || !w->isVisible())
            continue;
        if (auto *d = qobject_cast<QDialog *>(w.data()))
            d->reject();
        else
            w->close();
    }
}
} // namespace

Deadline::Deadline(std::string what, std::function<void()> release)
    : Deadline(loopBound(), std::move(what), std::move(release))
{
}

Deadline::Deadline(int ms, std::string what, std::function<void()> release)
{
    timer_.setSingleShot(true);
    // The one handler serves both timeouts, told apart by passed_. The first fails the test and
    // starts the timer again; the second aborts. With a bound of 130000 ms the program ends at
    // about 135000.
    QObject::connect(
        &timer_, &QTimer::timeout, [this, ms, what = std::move(what), release = std::move(release)] {
            if (passed_) {
                // Nothing ended the loop: the program ends rather than hang.
                std::fprintf(stderr,
                             "still waiting for %s after %d ms, and the wait did not end when released\n",
                             what.c_str(), ms + kGrace);
                std::abort();
            }
            passed_ = true;
            ADD_FAILURE() << "still waiting for " << what << " after " << ms << " ms";
            // Started before the release, so that a release which itself runs an event loop is
            // bounded as well.
            timer_.start(kGrace);
            if (release)
                release();
            else
                closeEveryWindow();
        });
    // A bound of 0, when the test's time is used up, fires as soon as the event loop runs.
    timer_.start(ms);
}

} // namespace tallyra::test
