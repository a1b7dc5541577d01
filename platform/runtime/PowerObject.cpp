/*
 * Keeps event handlers in a table under lower-cased names and runs them at once or through the
 * event queue; an unknown name answers -1 either way.
 */
#include "platform/runtime/PowerObject.h"

#include <QMetaObject>
#include <QPointer>

namespace pb {

PowerObject::PowerObject(QObject *parent) : QObject(parent) {}
PowerObject::~PowerObject() = default;

void PowerObject::setEvent(const QString &name, EventHandler handler)
{
    events_.insert(name.toLower(), std::move(handler));
}

bool PowerObject::hasEvent(const QString &name) const { return events_.contains(name.toLower()); }

long PowerObject::TriggerEvent(const QString &name, const EventArgs &args)
{
    auto it = events_.constFind(name.toLower());
    if (it == events_.constEnd())
        return -1;
    // Copy: the handler may replace itself while it runs.
    EventHandler h = it.value();
    // An event registered with a null handler counts as present and answers 0, not -1.
    return h ? h(args) : 0;
}

int PowerObject::PostEvent(const QString &name, const EventArgs &args)
{
    if (!hasEvent(name))
        return -1;
    QPointer<PowerObject> self(this);
    // The queued call looks the name up again, so a handler replaced in the meantime runs in its
    // new form; its result is dropped.
    QMetaObject::invokeMethod(
        this,
        [self, name, args]() {
            if (self)
                self->TriggerEvent(name, args);
        },
        Qt::QueuedConnection);
    return 1;
}

} // namespace pb
