/*
 * Keeps one message object, made on first use, and stores a parameter in the field its type
 * selects, after clearing everything an earlier message left.
 */
#include "platform/runtime/Message.h"

namespace pb
{

void MessageObject::reset()
{
    StringParm.reset();
    DoubleParm = 0.0;
    LongParm = 0;
    WordParm = 0;
    PowerObjectParm = nullptr;
}

void MessageObject::setParm(const Value &parm)
{
    reset();
    // A number 0 leaves the same state as a null.
    switch (parm.type()) {
    case Value::Type::Null:
        break;
    case Value::Type::Number:
    case Value::Type::Boolean:
        DoubleParm = parm.toDouble();
        break;
    default:
        StringParm = parm.toString();
        break;
    }
}

void MessageObject::setParm(QObject *object)
{
    reset();
    PowerObjectParm = object;
}

MessageObject &Message()
{
    static MessageObject m;
    return m;
}

} // namespace pb
