#pragma once

#include "platform/datawindow/DwEngine.h"
#include "platform/runtime/PowerObject.h"

namespace pb
{

// The non-visual DataWindow: an engine with an event table. Events raised:
// "retrievestart", "retrieveend" (row count), "dberror" (code, text, SQL,
// buffer, row), "updatestart", "updateend".
class DataStore : public PowerObject, public DwEngine
{
    Q_OBJECT
public:
    explicit DataStore(QObject *parent = nullptr);
    ~DataStore() override;
};

} // namespace pb
