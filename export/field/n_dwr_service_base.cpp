#include "export/field/n_dwr_service_base.h"

n_dwr_service_base::n_dwr_service_base(QObject *parent) : pb::PowerObject(parent)
{
    // The handlers call the virtual events, so a posted or triggered event
    // reaches the descendant's work; events have no answer (0).
    setEvent(QStringLiteral("ue_cancel"), [this](const pb::EventArgs &) {
        ue_cancel();
        return 0L;
    });
    setEvent(QStringLiteral("ue_process_work"), [this](const pb::EventArgs &) {
        ue_process_work();
        return 0L;
    });
}

n_dwr_service_base::~n_dwr_service_base() = default;
