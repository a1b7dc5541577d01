#include "export/field/n_dwr_nested_service_parm.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/service/n_dwr_progress.h"
#include "export/service/n_dwr_service.h"
#include "export/writer/n_dwr_format.h"
#include "export/writer/n_dwr_workbook.h"
#include "export/writer/n_dwr_worksheet.h"
#include "platform/datawindow/DataStore.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Window.h"

#include <cmath>
#include <memory>

// Several DataWindows side by side and line below line in one sheet. Each
// one is written by a nested service of its own that shares this service's
// sheet, colours and progress record; this service only places them and
// finishes the sheet at the end.

namespace
{

// What stands as this service's own DataWindow: one long column, one row,
// nothing to write. It lets the ordinary creation check pass and make the file.
// Its one row is inserted once it is made.
const QString kPlaceholderSource =
    QStringLiteral("release 5;\n"
                   "datawindow(units=0 timer_interval=0 color=1073741824 processing=0 )\n"
                   "summary(height=0 color=\"536870912\" )\n"
                   "footer(height=0 color=\"536870912\" )\n"
                   "detail(height=32 color=\"536870912\" )\n"
                   "table(column=(type=long updatewhereclause=yes name=a dbname=\"a\" ) )\n");

} // namespace

int n_dwr_service::of_create_multidw(n_dwr_workbook *anv_book, const QString &as_filename,
                                     n_dwr_service_parm *anvo_parm)
{
    // The placeholder lives with the service: the finishing stage still asks
    // it for its print settings.
    auto *lds_dummy = new pb::DataStore(this);
    int li_ret = lds_dummy->Create(kPlaceholderSource);
    if (li_ret == 1 && lds_dummy->InsertRow(0) < 1)
        li_ret = -1;
    if (li_ret == 1) {
        ib_multidw = true;
        li_ret = of_create(lds_dummy, anv_book, as_filename, anvo_parm, nullptr);
    }
    if (li_ret == 1)
        li_ret = of_process();
    return li_ret;
}

int n_dwr_service::of_export_to_current_sheet(pb::PowerObject *apo_requestor)
{
    ipo_multidw_requestor = apo_requestor;
    ib_multidw_progress = true;
    return of_process();
}

int n_dwr_service::of_process_multidw()
{
    int li_ret = 0;
    n_dwr_nested_service_parm lnv_parm;
    lnv_parm.inv_sheet = inv_sheet;
    lnv_parm.invo_colors = invo_colors;
    lnv_parm.ipo_progress = ib_show_progress ? ipo_progress : nullptr;
    // The DataWindows of the sheet share its column grid, as a nested
    // report shares its parent's.
    lnv_parm.invo_global_vgrid = invo_global_vgrid;
    lnv_parm.il_nested_x = il_multidw_base_x;
    lnv_parm.il_nested_y = 0;
    lnv_parm.il_writer_row = 1;
    lnv_parm.il_parent_row = 1;
    lnv_parm.ipo_dynamic_requestor = ipo_multidw_requestor;
    lnv_parm.ib_multidw = true;

    auto lnv_service = std::make_unique<n_dwr_service>();
    li_ret = lnv_service->of_create(ipo_multidw_requestor.data(), inv_book,
                                    QStringLiteral(":not applicable:"), invo_parm, &lnv_parm);

    if (ib_show_progress && ipo_progress) {
        ipo_progress->il_percent_of_analyse = 5;
        if (ib_modemultisheet && ipo_progress->iw_progress && invo_parm) {
            if (pb::Control *title = ipo_progress->iw_progress->control(QStringLiteral("st_title")))
                title->setText(QStringLiteral("Sheet \"%1\"").arg(invo_parm->is_sheet_name));
        }
        ipo_progress->il_progress_rown = lnv_service->of_rowcount();
        ipo_progress->il_percent_of_process = 100;
        ipo_progress->il_change_progress_each =
            roundedShare(ipo_progress->il_progress_rown, ipo_progress->il_percent_of_process);
        ipo_progress->il_progress_row = 1;
    }
    ipo_multidw_service = lnv_service.get();
    if (li_ret == 1)
        li_ret = lnv_service->of_analyse_dw(0);
    if (li_ret == 1 && !ib_cancel)
        li_ret = lnv_service->of_process_work();
    ipo_multidw_service = nullptr;
    if (ib_cancel)
        li_ret = -1;
    if (li_ret == 1) {
        il_multidw_base_x = lnv_service->of_get_bg_x2();
        ii_units = lnv_service->ii_units;
    }
    if (ib_show_progress)
        of_close_progress();
    return li_ret;
}

int n_dwr_service::of_multidw_add_hspacer(int32_t al_width)
{
    il_multidw_base_x = il_multidw_base_x + al_width;
    return 1;
}

int n_dwr_service::of_multidw_endln()
{
    if (inv_sheet)
        inv_sheet->updatey(inv_sheet->handle);
    il_last_multidw_base_x = il_multidw_base_x;
    il_multidw_base_x = 0;
    return 1;
}

int n_dwr_service::of_multidw_add_vspacer(int32_t al_height)
{
    of_multidw_endln();
    if (inv_book && inv_sheet) {
        const std::shared_ptr<n_dwr_format> lnv_format = inv_book->of_createformat();
        const int32_t ll_format_ix = inv_book->of_addformat(*lnv_format);
        // As wide as the line above, or a narrow strip after an empty line.
        if (il_last_multidw_base_x < 1)
            il_last_multidw_base_x = 100;
        inv_sheet->of_create_cell(0, il_last_multidw_base_x, 0, al_height, QString(), ll_format_ix, ii_units);
    }
    of_multidw_endln();
    return 1;
}

int n_dwr_service::of_store_multidw()
{
    of_multidw_endln();
    of_finish_work();
    if (ib_show_progress)
        of_close_progress();
    return 1;
}
