#pragma once

#include <QString>

#include "platform/runtime/PowerObject.h"

namespace pb
{

// The application object: its name, and the events "open" (argument: the
// command line) and "close". run() raises "open", then runs the event loop
// for as long as any Window is open, then raises "close". When "open" opens
// no window, run() ends at once after "close".
//
// The end is decided after the events of the moment have been handled, so
// a window may close another and open the next in one step (the login
// window giving way to the main window) without ending the program.
class Application : public PowerObject
{
    Q_OBJECT
public:
    explicit Application(const QString &appName, QObject *parent = nullptr);
    ~Application() override;

    QString AppName() const { return appName_; }
    // The text of the status line that windows show by default.
    QString MicroHelpDefault;

    // Answers the exit code of the event loop (0 normally).
    int run(const QString &commandLine = QString());
    // Ends the event loop at once (the 4GL's HALT CLOSE): "close" still runs.
    void halt();

    // The one application object (null before one is made).
    static Application *instance();

private:
    void checkLastWindow();
    QString appName_;
    bool running_ = false;
    bool checkQueued_ = false;
};

} // namespace pb
