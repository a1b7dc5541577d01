#pragma once

#include "platform/datawindow/DwEngine.h"
#include "platform/runtime/PowerObject.h"

namespace pb
{

// The DataWindow inside a column's drop-down or a nested report, reached through
// GetChild. It is an engine of its own: it has its own object, transaction,
// rows, filter and sort.
class DataWindowChild : public PowerObject, public DwEngine
{
    Q_OBJECT
public:
    explicit DataWindowChild(QObject *parent = nullptr);
    ~DataWindowChild() override;
};

} // namespace pb
