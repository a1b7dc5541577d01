#pragma once

#include <QString>

#include <cstdint>

#include "platform/runtime/PowerObject.h"

class n_dwr_workbook;
class n_dwr_service_parm;
class n_dwr_nested_service_parm;

// What every export service offers. Report controls keep their nested
// export service through this type, and the progress window reaches its
// service only through the events "ue_process_work" (posted when it opens)
// and "ue_cancel" (its Cancel button), called by name; both take no
// arguments. A descendant gives the events their work by overriding
// ue_process_work and ue_cancel, and implements every operation.
class n_dwr_service_base : public pb::PowerObject
{
    Q_OBJECT
public:
    explicit n_dwr_service_base(QObject *parent = nullptr);
    ~n_dwr_service_base() override;

    virtual void ue_cancel() {}
    virtual void ue_process_work() {}

    virtual int of_analyse_dw(int16_t ai_percent_of_analyse) = 0;
    virtual int of_cancel() = 0;
    virtual int of_close() = 0;
    // apo_requestor is the DataWindow control, DataStore or DataWindowChild to export.
    virtual int of_create(pb::PowerObject *apo_requestor, n_dwr_workbook *anv_book,
                          const QString &as_filename) = 0;
    virtual int of_create(pb::PowerObject *apo_requestor, n_dwr_workbook *anv_book,
                          const QString &as_filename, n_dwr_service_parm *anvo_parm,
                          n_dwr_nested_service_parm *anvo_nested_parm) = 0;
    virtual QString of_describe(const QString &as_expr) = 0;
    virtual bool of_is_newpage(int32_t al_row) = 0;
    virtual QString of_modify(const QString &as_expr) = 0;
    virtual int of_process() = 0;
    virtual int of_process_work() = 0;
    virtual int of_register_dynamic(pb::PowerObject *apo_requestor) = 0;
    virtual int32_t of_rowcount() = 0;
    virtual int of_set_col_width() = 0;

protected:
    virtual void of_reset_metadata_cache() = 0;
};
