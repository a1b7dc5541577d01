/*
 * Gives the child its own class name and makes it its own event target.
 */
#include "platform/datawindow/DataWindowChild.h"

namespace pb
{

DataWindowChild::DataWindowChild(QObject *parent) : PowerObject(parent)
{
    setClassName(QStringLiteral("datawindowchild"));
    setEventTarget(this);
}

DataWindowChild::~DataWindowChild() = default;

} // namespace pb
