// Test entry point: one QApplication for the whole program (widgets need it),
// offscreen unless the caller chose a platform, a private HOME for each test,
// no message box that a test did not ask for, and a bound on every test.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/support/TempHome.h"
#include "tests/support/Wait.h"

namespace
{

// A message box that no test answers would wait for a click that never comes:
// it fails the running test with what it says and is closed as Escape closes
// it (its last, cancel-like button).
int unexpectedMessageBox(const pb::MessageBoxRequest &r)
{
    ADD_FAILURE() << "unexpected message box \"" << r.title.toStdString() << "\": " << r.text.toStdString();
    return pb::buttonCount(r.buttons);
}

// Stops the program when a test runs past its bound in a call that runs no
// event loop (where the bound's own timer cannot fire): a process waited for
// without a bound, a lock, a read that never returns. It names the test and
// what the test said it was waiting for, so that the test runner's time-out
// is never the only word. The stretches around the tests (the program's
// start, a suite's set-up and tear-down between two tests, the program's end)
// have the same bound: every part of a run of the whole program is bounded on
// its own, however many tests it runs and however slowly a loaded machine
// runs them.
class Watchdog
{
public:
    Watchdog() : thread_([this] { watch(); }) {}
    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void arm(std::string test)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        test_ = std::move(test);
        due_ = std::chrono::steady_clock::now() + kAfter;
        ++round_;
        changed_.notify_all();
    }

private:
    // After the bound and its grace for an event loop to end, so that a test
    // in an event loop is failed by the bound's timer and the program goes on.
    static constexpr std::chrono::milliseconds kAfter{tallyra::test::kTestBoundMs +
                                                      tallyra::test::Deadline::kGrace + 5000};

    void watch()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!quit_) {
            if (test_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const std::string test = test_;
            const auto due = due_;
            const unsigned round = round_;
            if (changed_.wait_until(lock, due, [&] { return quit_ || round_ != round; }))
                continue;
            const std::string waiting = tallyra::test::currentWait();
            std::fflush(stdout);
            std::fprintf(stderr, "\n%s still runs %lld s after it started: stopped. It was waiting for %s.\n",
                         test.c_str(), static_cast<long long>(kAfter.count() / 1000),
                         waiting.empty() ? "nothing it named (a call that does not return)"
                                         : waiting.c_str());
            std::fflush(stderr);
            std::abort();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string test_;
    std::chrono::steady_clock::time_point due_;
    unsigned round_ = 0; // counts arms and disarms
    bool quit_ = false;
    std::thread thread_; // last: starts once the rest is ready
};

// Every test starts with that handler, whatever the test before it left;
// a test answers its boxes with pb::ScopedMessageBoxAnswers or a handler of
// its own, and one that sets a null handler gets the real dialog.
//
// And every test gets a HOME of its own, so that what one test writes there
// (settings, the registry, data sources) is never read by another, whatever
// the order the tests run in, one process or many; and a bound on the event
// loops it runs (a modal window or dialog that nothing closes), well above
// the longest test and below the test runner's own time-out.
class EachTestOnItsOwn : public ::testing::EmptyTestEventListener
{
    void OnTestProgramStart(const ::testing::UnitTest &) override
    {
        watchdog_.arm("The test program's start, before its first test,");
    }
    void OnTestSuiteStart(const ::testing::TestSuite &) override
    {
        pb::setMessageBoxHandler(unexpectedMessageBox);
    }
    void OnEnvironmentsSetUpEnd(const ::testing::UnitTest &) override
    {
        // A global set-up that skips leaves every test unrun, and the run
        // would pass having tested nothing.
        if (::testing::Test::IsSkipped())
            GTEST_FAIL() << "the global set-up skipped every test: none of them ran";
    }
    void OnTestStart(const ::testing::TestInfo &test) override
    {
        pb::setMessageBoxHandler(unexpectedMessageBox);
        home_ = std::make_unique<tallyra::test::TempHome>();
        tallyra::test::startTestBound();
        bound_ = std::make_unique<tallyra::test::Deadline>(tallyra::test::kTestBoundMs, "the test to end");
        watchdog_.arm(std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        // A test left unrun because the set-up of its suite, or of the whole
        // program, failed is told as skipped, which a test runner takes for a
        // test that may not run on this machine: it fails.
        const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
        const ::testing::TestSuite *suite = unit.current_test_suite();
        const bool suiteFailed = suite && suite->ad_hoc_test_result().Failed();
        if (test.result()->Skipped() && (suiteFailed || unit.ad_hoc_test_result().Failed()))
            ADD_FAILURE() << "not run: the set-up of "
                          << (suiteFailed ? "its test suite " + std::string(suite->name())
                                          : "the test program")
                          << " failed (above)";
        watchdog_.arm(std::string("The stretch after ") + test.test_suite_name() + "." + test.name());
        bound_.reset();
        tallyra::test::endTestBound();
        home_.reset();
    }
    void OnTestProgramEnd(const ::testing::UnitTest &) override
    {
        // The program's tear-down runs after the last of these events.
        watchdog_.arm("The test program's end, after its last test,");
    }

    std::unique_ptr<tallyra::test::TempHome> home_;
    std::unique_ptr<tallyra::test::Deadline> bound_;
    Watchdog watchdog_;
};

} // namespace

// The users' folders have names in their own language, with spaces: every
// home, shop folder and file a test makes lies in a temporary folder of this
// run whose name holds Chinese characters and a space (TMPDIR, which the
// programs a test starts inherit). It is the process's own, made afresh, so
// that runs at once never share it, and open to every user with the sticky bit
// as the system's temporary folder is, since some tests run a program as
// another user.
namespace
{
std::unique_ptr<QTemporaryDir> usersTemporaryFolder()
{
    auto dir = std::make_unique<QTemporaryDir>(
        QDir(QDir::tempPath()).filePath(QStringLiteral("张三 的文件-XXXXXX")));
    if (!dir->isValid()) {
        std::fprintf(stderr, "Cannot make the tests' temporary folder: %s\n", qPrintable(dir->errorString()));
        std::exit(2);
    }
    const QByteArray path = QFile::encodeName(dir->path());
    if (::chmod(path.constData(), S_IRWXU | S_IRWXG | S_IRWXO | S_ISVTX) != 0) {
        std::perror("Cannot open the tests' temporary folder to other users");
        std::exit(2);
    }
    qputenv("TMPDIR", path);
    return dir;
}
} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::unique_ptr<QTemporaryDir> temporary = usersTemporaryFolder();
    tallyra::test::TempHome home; // before QApplication, which reads HOME-based paths; each test has its own
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    pb::setMessageBoxHandler(unexpectedMessageBox);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EachTestOnItsOwn);
    return RUN_ALL_TESTS();
}
