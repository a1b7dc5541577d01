#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

#include "platform/runtime/Value.h"

namespace pb {

// Arguments and answer of an event called by name.
using EventArgs = QList<Value>;
using EventHandler = std::function<long(const EventArgs &)>;

// Base of every object of the run time: an event table by name, matched
// without regard to case. Controls and windows derive from it too.
class PowerObject : public QObject {
    Q_OBJECT
public:
    explicit PowerObject(QObject *parent = nullptr);
    ~PowerObject() override;

    // Registers (or replaces) the script of an event.
    void setEvent(const QString &name, EventHandler handler);
    bool hasEvent(const QString &name) const;

    // Runs the event at once and answers its result; -1 when there is no such event.
    long TriggerEvent(const QString &name, const EventArgs &args = {});
    // Queues the event on the UI thread; answers 1, or -1 when there is no such event.
    int PostEvent(const QString &name, const EventArgs &args = {});

    QString ClassName() const { return className_; }
    void setClassName(const QString &n) { className_ = n; }

private:
    QHash<QString, EventHandler> events_;
    QString className_;
};

} // namespace pb
