// Report controls: the copy of the parent report through which a control
// reaches the nested report of each parent row, and the copy of a child
// DataWindow into a store of its own.
#include "export/field/n_dwr_field.h"

#include "export/field/n_dwr_nested_service_parm.h"
#include "export/field/n_dwr_service_base.h"

#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"

int16_t n_dwr_field::of_copy_parent_report()
{
    ids_reportdata = std::make_unique<pb::DataStore>();
    idwc_child_cache = nullptr;
    il_child_cache_row = -1;
    il_front_row = 1;

    pb::DwEngine *lpo_parent = nullptr;
    switch (ipo_requestortype) {
    case RequestorKind::DataWindow:
        lpo_parent = idw_requestor.data();
        break;
    case RequestorKind::DataStore:
        lpo_parent = ids_requestor.data();
        break;
    default:
        // A report inside a nested report is not exported: one level only.
        return -1;
    }
    if (!lpo_parent || lpo_parent->RowCount() == 0)
        return -1;
    const QString ls_dataobject = lpo_parent->DataObject();
    if (!ls_dataobject.isEmpty())
        ids_reportdata->SetDataObject(ls_dataobject);

    // The whole parent, definition and rows with every parent row's nested rows.
    QByteArray lblb_state;
    lpo_parent->GetFullState(lblb_state);
    ids_reportdata->SetFullState(lblb_state);
    // In the composite style a report control's child is the nested report of the first row.
    ids_reportdata->Modify(QStringLiteral("Datawindow.Processing=5"));

    pb::DataWindowChild *ldwc_child = nullptr;
    const int li_rc = ids_reportdata->GetChild(is_dwo_name, &ldwc_child);
    if (li_rc == 1) {
        il_child_cache_row = 1;
        idwc_child_cache = ldwc_child;
    }
    return int16_t(li_rc);
}

pb::DataWindowChild *n_dwr_field::of_nested_child(int32_t al_row)
{
    if (il_child_cache_row == al_row && idwc_child_cache)
        return idwc_child_cache.data();
    // Nothing of an earlier row is kept while this one is looked up.
    il_child_cache_row = -1;
    idwc_child_cache = nullptr;
    if (!ids_reportdata)
        return nullptr;
    // Moving the row to the front keeps the copy in step with the row numbers
    // as long as rows are asked in ascending order. A row already moved there
    // by a look-up that failed is not moved again: that would bring another
    // parent row to the front.
    if (al_row > 1 && al_row != il_front_row) {
        ids_reportdata->RowsMove(al_row, al_row, pb::DwBuffer::Primary, *ids_reportdata, 1,
                                 pb::DwBuffer::Primary);
        il_front_row = al_row;
    }
    pb::DataWindowChild *ldwc_child = nullptr;
    if (ids_reportdata->GetChild(is_dwo_name, &ldwc_child) != 1 || !ldwc_child)
        return nullptr;
    idwc_child_cache = ldwc_child;
    il_child_cache_row = al_row;
    return ldwc_child;
}

int16_t n_dwr_field::of_createnestedservice(std::unique_ptr<n_dwr_nested_service_parm> anvo_nested_parm,
                                            n_dwr_service_parm *anvo_parm, const nested_service_maker &amaker)
{
    // A service made before reads the old copy: it goes before the copy is replaced.
    inv_nestedservice.reset();
    inv_nested_service_parm = std::move(anvo_nested_parm);
    int16_t li_ret = of_copy_parent_report();
    if (li_ret != 1)
        return li_ret;
    if (!inv_nested_service_parm || !amaker)
        return -1;
    inv_nested_service_parm->il_nested_x = of_get_x1();
    inv_nested_service_parm->il_nested_y = of_get_y1();
    inv_nestedservice = amaker();
    if (!inv_nestedservice)
        return -1;
    li_ret = int16_t(inv_nestedservice->of_create(idwc_child_cache.data(), inv_book,
                                                  QStringLiteral(":not applicable:"), anvo_parm,
                                                  inv_nested_service_parm.get()));
    if (li_ret == 1)
        li_ret = int16_t(inv_nestedservice->of_analyse_dw(0));
    return li_ret;
}

int32_t n_dwr_field::of_process_nested(int32_t al_row, int32_t al_writer_row, n_dwr_grid *anvo_hgrid,
                                       n_dwr_progress *apo_progress)
{
    if (!inv_nestedservice || !inv_nested_service_parm)
        return 0;
    pb::DataWindowChild *ldwc_child = of_nested_child(al_row);
    if (!ldwc_child)
        return 0;
    n_dwr_nested_service_parm &parm = *inv_nested_service_parm;
    parm.il_writer_row = al_writer_row;
    parm.il_parent_row = al_row;
    parm.ipo_dynamic_requestor = ldwc_child;
    parm.invo_dynamic_hgrid = anvo_hgrid;
    parm.ipo_progress = apo_progress;
    if (inv_nestedservice->of_process_work() != 1)
        return 0;
    return parm.il_writer_row - al_writer_row;
}

void n_dwr_field::of_cancel_nested()
{
    if (ii_dwo_type == dt_report && inv_nestedservice)
        inv_nestedservice->of_cancel();
}

std::unique_ptr<pb::DataStore> n_dwr_field::of_dwc2ds(pb::DataWindowChild &adwc_src,
                                                      std::optional<bool> ab_copydata)
{
    auto lds_copy = std::make_unique<pb::DataStore>();
    // A crosstab describes itself in its static form, the one a store can hold.
    adwc_src.Modify(QStringLiteral("DataWindow.Crosstab.StaticMode=Yes"));
    lds_copy->Create(adwc_src.Describe(QStringLiteral("Datawindow.Syntax")));
    if (ab_copydata.value_or(false)) {
        adwc_src.RowsCopy(1, adwc_src.RowCount(), pb::DwBuffer::Primary, *lds_copy, 1, pb::DwBuffer::Primary);
        lds_copy->GroupCalc();
    }
    return lds_copy;
}
