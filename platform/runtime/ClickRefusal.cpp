#include "platform/runtime/ClickRefusal.h"

#include <QCoreApplication>
#include <QEvent>

namespace pb
{

ClickRefusal::ClickRefusal()
{
    qApp->installEventFilter(this);
    // Gone with the event being handled, whether or not it was a press.
    deleteLater();
}

bool ClickRefusal::eventFilter(QObject *, QEvent *e)
{
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonDblClick)
        return false;
    qApp->removeEventFilter(this);
    return true;
}

} // namespace pb
