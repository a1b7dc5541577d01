/*
 * Runs the program's event loop and ends it once no window is open. run() publishes its loop in a
 * shared slot and listens for closing windows; a close queues a check, which quits the loop if no
 * window is open by then. halt() quits through the same slot without waiting for that check.
 */
#include "platform/runtime/Application.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include "platform/runtime/Window.h"

namespace pb
{

namespace
{
QPointer<Application> &instanceSlot()
{
    static QPointer<Application> a;
    return a;
}
QEventLoop *&loopSlot()
{
    static QEventLoop *l = nullptr;
    return l;
}
} // namespace

Application::Application(const QString &appName, QObject *parent) : PowerObject(parent), appName_(appName)
{
    setClassName(appName);
    instanceSlot() = this;
}

Application::~Application()
{
    if (instanceSlot() == this)
        instanceSlot() = nullptr;
}

Application *Application::instance()
{
    return instanceSlot();
}

void Application::checkLastWindow()
{
    // Several closes in one turn share a single queued check.
    if (checkQueued_)
        return;
    checkQueued_ = true;
    QPointer<Application> self(this);
    // Queued: a window closing inside a handler that opens the next one
    // must not end the program.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->checkQueued_ = false;
        if (self->running_ && openWindows().isEmpty() && loopSlot())
            loopSlot()->quit();
    });
}

int Application::run(const QString &commandLine)
{
    if (auto *g = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        g->setQuitOnLastWindowClosed(false); // our windows decide, see checkLastWindow
    running_ = true;
    QEventLoop loop;
    QEventLoop *outer = loopSlot();
    loopSlot() = &loop;
    // Every window that closes may be the last one.
    QPointer<Application> self(this);
    setWindowClosedListener([self] {
        if (self)
            self->checkLastWindow();
    });

    TriggerEvent(QStringLiteral("open"), {Value(commandLine)});
    int code = 0;
    // halt() called from the "open" handler quits a loop that has not started yet, which has no
    // effect on a later exec(), so running_ is tested as well.
    if (!openWindows().isEmpty() && running_)
        code = loop.exec();
    setWindowClosedListener(nullptr);
    // The slot must not keep pointing at the local loop after run() returns.
    loopSlot() = outer;
    running_ = false;
    TriggerEvent(QStringLiteral("close"));
    return code;
}

void Application::halt()
{
    running_ = false;
    if (QEventLoop *l = loopSlot())
        l->quit();
}

} // namespace pb
