// Test entry point: one QApplication for the whole program (widgets need it),
// offscreen unless the caller chose a platform, with a private HOME.
#include <QApplication>
#include <gtest/gtest.h>

#include "tests/support/TempHome.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tallyra::test::TempHome home; // before QApplication, which reads HOME-based paths
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
