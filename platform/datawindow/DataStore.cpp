/*
 * Makes the store the target of the events its engine raises.
 */
#include "platform/datawindow/DataStore.h"

namespace pb
{

DataStore::DataStore(QObject *parent) : PowerObject(parent)
{
    setClassName(QStringLiteral("datastore"));
    setEventTarget(this);
}

DataStore::~DataStore() = default;

} // namespace pb
