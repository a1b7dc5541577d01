#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <optional>

#include "platform/runtime/Value.h"

namespace pb
{

// The global message object: carries a window's opening parameter in and a
// response window's answer out. OpenWithParm and CloseWithReturn fill it;
// a response window closed without an answer leaves every field cleared,
// so StringParm is null (std::nullopt), the numbers 0 and no object.
struct MessageObject {
    std::optional<QString> StringParm;
    double DoubleParm = 0.0;
    qint64 LongParm = 0;
    qint64 WordParm = 0;
    QPointer<QObject> PowerObjectParm;

    // Clears every field.
    void reset();
    // Clears every field, then stores the value: text (and dates, times,
    // date-times as their text) in StringParm, numbers and booleans (1/0) in
    // DoubleParm; a null value leaves everything cleared.
    void setParm(const Value &parm);
    // Clears every field, then stores the object in PowerObjectParm.
    void setParm(QObject *object);
    // StringParm, or "" when it is null.
    QString stringParm() const { return StringParm.value_or(QString()); }
};

// The one message object of the program.
MessageObject &Message();

} // namespace pb
