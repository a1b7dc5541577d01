// Test entry point: one QApplication for the whole program (widgets need it),
// offscreen unless the caller chose a platform, with a private HOME, and no
// message box that a test did not ask for.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/runtime/MessageBox.h"
#include "tests/support/TempHome.h"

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
class UnexpectedMessageBoxesFail : public ::testing::EmptyTestEventListener
{
    void OnTestSuiteStart(const ::testing::TestSuite &) override
    {
        pb::setMessageBoxHandler(unexpectedMessageBox);
    }
    void OnTestStart(const ::testing::TestInfo &) override { pb::setMessageBoxHandler(unexpectedMessageBox); }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tallyra::test::TempHome home; // before QApplication, which reads HOME-based paths
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    pb::setMessageBoxHandler(unexpectedMessageBox);
    ::testing::UnitTest::GetInstance()->listeners().Append(new UnexpectedMessageBoxesFail);
    return RUN_ALL_TESTS();
}
