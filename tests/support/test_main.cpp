// Test entry point: one QApplication for the whole program (widgets need it),
// offscreen unless the caller chose a platform, a private HOME for each test,
// and no message box that a test did not ask for.
#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

#include "platform/runtime/MessageBox.h"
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
    void OnTestSuiteStart(const ::testing::TestSuite &) override
    {
        pb::setMessageBoxHandler(unexpectedMessageBox);
    }
    void OnTestStart(const ::testing::TestInfo &) override
    {
        pb::setMessageBoxHandler(unexpectedMessageBox);
        home_ = std::make_unique<tallyra::test::TempHome>();
        bound_ = std::make_unique<tallyra::test::Deadline>(240000, "the test to end");
    }
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        bound_.reset();
        home_.reset();
    }

    std::unique_ptr<tallyra::test::TempHome> home_;
    std::unique_ptr<tallyra::test::Deadline> bound_;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tallyra::test::TempHome home; // before QApplication, which reads HOME-based paths; each test has its own
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    pb::setMessageBoxHandler(unexpectedMessageBox);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EachTestOnItsOwn);
    return RUN_ALL_TESTS();
}
