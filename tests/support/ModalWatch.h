#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

#include "tests/support/Wait.h"

namespace tallyra::test
{

// Runs `open`, which brings up a modal window and returns once it has closed
// (a real dialog, message box or response window, not one answered through a
// seam). Once that window shows and takes the keys, `meet` is called with it
// from inside its own event loop, and must close it. `what` names the wait in
// the message of a test that is stopped at its bound.
inline void whenModalShows(const std::function<void()> &open, const std::function<void(QWidget *)> &meet,
                           const std::string &what)
{
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *top = QApplication::activeModalWidget();
        if (!top || !top->isVisible() || !top->isActiveWindow())
            return;
        poll.stop();
        meet(top);
    });
    poll.start();
    const Deadline bound(what);
    open();
}

} // namespace tallyra::test
