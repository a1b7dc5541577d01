#include "platform/runtime/Yield.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

namespace pb
{

bool Yield()
{
    if (!QCoreApplication::instance())
        return false;
    QAbstractEventDispatcher *d = QThread::currentThread()->eventDispatcher();
    if (!d)
        return false;
    bool any = false;
    // One pass can deliver events that queue further ones (a posted event
    // posting another); a few passes let such chains settle.
    for (int i = 0; i < 8; ++i) {
        if (!d->processEvents(QEventLoop::AllEvents))
            break;
        any = true;
    }
    return any;
}

} // namespace pb
