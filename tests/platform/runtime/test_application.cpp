/*
 * Runs the application's event loop and checks when it ends by itself: after the last window
 * closes, or at once when the open event leaves none open. The open handler gets the argument of
 * run, and the log shows the order of events. Each test sets a Deadline that calls halt, so that a
 * loop which does not end is stopped.
 */
#include <gtest/gtest.h>

#include <QTimer>

#include "platform/runtime/Application.h"
#include "platform/runtime/Window.h"
#include "tests/support/Wait.h"

using namespace pb;

TEST(Application, RunsUntilTheLastWindowCloses)
{
    Application app("tallyra");
    Window login, mainWin;
    QStringList log;
    app.setEvent("open", [&](const EventArgs &a) {
        log << "open:" + a.value(0).toString();
        Open(&login);
        // The login gives way to the main window in one step.
        QTimer::singleShot(0, [&] {
            // The main window opens before the login closes, so there is no moment without an open
            // window.
            Open(&mainWin);
            Close(&login);
            QTimer::singleShot(0, [&] {
                log << (IsValid(&mainWin) ? "main still open" : "main closed");
                Close(&mainWin);
            });
        });
        return 0L;
    });
    app.setEvent("close", [&](const EventArgs &) {
        log << "close";
        return 0L;
    });
    EXPECT_EQ(app.AppName(), "tallyra");
    EXPECT_EQ(Application::instance(), &app);
    tallyra::test::Deadline bound("the program to end with its last window", [&] { app.halt(); });
    EXPECT_EQ(app.run("ignored"), 0);
    EXPECT_EQ(log, QStringList({"open:ignored", "main still open", "close"}));
}

TEST(Application, NoWindowEndsAtOnce)
{
    Application app("tallyra");
    int closes = 0;
    app.setEvent("close", [&](const EventArgs &) { return long(++closes); });
    tallyra::test::Deadline bound("the program without a window to end", [&] { app.halt(); });
    // The close handler returns 1 here, yet run still answers 0.
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(closes, 1);
}

TEST(Application, WindowClosedDuringOpenEventEndsTheProgram)
{
    Application app("tallyra");
    Window w;
    app.setEvent("open", [&](const EventArgs &) {
        Open(&w);
        Close(&w);
        return 0L;
    });
    tallyra::test::Deadline bound("the program to end with its window", [&] { app.halt(); });
    EXPECT_EQ(app.run(), 0);
    EXPECT_FALSE(IsValid(&w));
}
