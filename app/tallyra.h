#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>

#include "platform/runtime/Application.h"

class w_login;

// The namespace keeps the class apart from the project's namespace of the same name.
namespace appobject
{

// The application object. Its open event runs the start sequence and opens the
// login window; its close event disconnects from the ledger. Events by name:
// "open" (argument: the command line, ignored) and "close".
class tallyra : public pb::Application
{
    Q_OBJECT
public:
    explicit tallyra(QObject *parent = nullptr);
    ~tallyra() override;

    void open(const QString &commandline);
    void close();

    // Runs the program (open event, windows, close event) and answers the
    // process's exit code: 0, or 1 when the program could not start (start-up
    // failed, or the login could not reach the ledger).
    int run(const QString &commandline = QString());
    int exitCode() const;

    // The Windows system folder has no counterpart here: answers 0, buffer untouched.
    uint16_t getsystemdirectory(QString &lpbuffer, uint16_t usize);

    // True when the open event left a window open (the login window), so the
    // program has something to run; false when start-up ended the program.
    bool startedWindow() const { return startedWindow_; }

    w_login *loginWindow() const;

private:
    bool startedWindow_ = false;
    bool startFailed_ = false;
    QPointer<w_login> login_;
};

} // namespace appobject

// The title the main window is designed with, by which a second copy finds it.
QString productTitle();
