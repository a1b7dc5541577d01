// The row loop of an export and the finishing of its sheet.
#include "export/service/n_dwr_service.h"

#include "export/band/n_dwr_band.h"
#include "export/field/n_dwr_field.h"
#include "export/field/n_dwr_nested_service_parm.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/service/n_dwr_progress.h"
#include "export/writer/n_dwr_worksheet.h"
#include "platform/workbook/Workbook.h"

#include <cmath>

// Runs the export pass by pass and finishes the sheet. of_process_work analyses a top-level
// requestor, then offers the current row to each band in list order, carrying the vertical
// position from band to band; of_finish_work writes the gathered cells at the end. A nested run
// shares the parent's sheet and progress record, leaves the finishing to the parent and reports
// its end position through the nested options record. Cancelling or a refused write stops both
// loops and sets ib_failed, on which of_close depends.
bool n_dwr_service::of_is_newpage(int32_t al_row)
{
    bool lb_newpage = false;
    for (int i = 0; i < ii_band_count && i < int(invo_bands.size()); ++i) {
        const n_dwr_band *band = invo_bands[size_t(i)].get();
        // Row 1 never counts as a new page, as nothing stands before it.
        if (band && band->ii_band_type == 2 && band->il_groupchangerow == al_row && al_row > 1 && band->ib_newpage)
            lb_newpage = true;
    }
    return lb_newpage;
}

int n_dwr_service::of_set_yield(bool ab_yield_status)
{
    for (int i = 0; i < ii_band_count && i < int(invo_bands.size()); ++i) {
        if (invo_bands[size_t(i)])
            invo_bands[size_t(i)]->ib_yield_enable = ab_yield_status;
    }
    return 1;
}

// One control that is certain to take a row in each pass is enough. The result must not be too
// high, or a list that fits would be refused, so every doubtful control is passed over.
int32_t n_dwr_service::leastDetailRows()
{
    const bool exportInvisible = invo_parm && invo_parm->ib_export_invisible;
    for (int i = 0; i < ii_band_count && i < int(invo_bands.size()); ++i) {
        const n_dwr_band *band = invo_bands[size_t(i)].get();
        if (!band || band->ii_band_type != 3)
            continue;
        for (const std::shared_ptr<n_dwr_field> &f : band->invo_fields) {
            // A control for a later row of the pass is not counted: with 10 rows at 3 per pass,
            // the last pass holds row 10 alone.
            if (!f || f->ii_row_in_detail > 1 ||
                (f->ii_dwo_type != n_dwr_field::dt_column && f->ii_dwo_type != n_dwr_field::dt_compute &&
                 f->ii_dwo_type != n_dwr_field::dt_text))
                continue;
            // Each pass's cells start below the rows before them: a control whose
            // top lies at or below the top of its band takes a new row in every pass.
            QString expr;
            const int32_t y = of_describe_expr(f->is_dwo_name + QStringLiteral(".y"), 1, expr);
            // A top given by an expression can differ from row to row, so its value for row 1
            // proves nothing about the others.
            if (!expr.isEmpty() || y < band->il_subband_y)
                continue;
            if (!exportInvisible &&
                (of_describe_expr(f->is_dwo_name + QStringLiteral(".visible"), 1, expr) != 1 ||
                 !expr.isEmpty()))
                continue;
            // Rounds up to whole passes: 10 rows at 3 per pass give (10 + 2) / 3 = 4.
            return (il_rowcount + ii_rows_per_detail - 1) / ii_rows_per_detail;
        }
    }
    return 0;
}

int n_dwr_service::of_process_work()
{
    // The requestor has to be taken from the nested options record before of_rowcount, which would
    // otherwise count the rows of the one registered earlier.
    if (ib_nested && invo_nested_parm) {
        of_register_dynamic(invo_nested_parm->ipo_dynamic_requestor.data());
        ipo_progress = invo_nested_parm->ipo_progress;
        ib_defer_update_y = true;
    }
    il_rowcount = of_rowcount();
    // One pass more than there are rows gives the bands a closing pass after the last row; an
    // empty requestor still gets this one.
    const int32_t ll_dw_row_cnt = il_rowcount + 1;
    // Progress is reported only through a record that exists.
    const bool lb_progress = ib_show_progress && ipo_progress;

    int li_ret = 1;
    if (!ib_nested) {
        if (lb_progress) {
            ipo_progress->il_percent_of_analyse = 5;
            if (ib_modemultisheet)
                showSheetTitle();
        }
        li_ret = of_analyse_dw(lb_progress ? int16_t(ipo_progress->il_percent_of_analyse) : int16_t(0));
        if (li_ret != 1)
            return li_ret;
        // A list with more rows than the sheet holds is refused before its rows
        // are laid out, not after all of them were.
        if (!ib_multidw && wbl::ws_hasRoomForRows(inv_sheet->handle, leastDetailRows()) != 1) {
            failWith(writeFailureText());
            if (ib_show_progress)
                of_close_progress();
            return -1;
        }
        if (lb_progress) {
            // Each nested run adds its weight to the progress when it ends, so the total includes
            // it: 100 rows and 2 nested runs of weight 50 make 101 + 100 = 201.
            ipo_progress->il_progress_rown = ll_dw_row_cnt + of_countnested() * il_nested_weight;
            ipo_progress->il_percent_of_process = 70;
            ipo_progress->il_change_progress_each =
                roundedShare(ipo_progress->il_progress_rown, ipo_progress->il_percent_of_process);
            ipo_progress->il_progress_row = 1;
        }
        of_store_header();
    }
    // The sheet's own DataWindow is only a placeholder here; nested services write the real ones
    // and of_store_multidw finishes the sheet.
    if (ib_multidw)
        return 1;

    int32_t ll_dw_row = 1;
    int32_t ll_row_y = il_base_y;
    // A report's rows start where its parent's row is being written; a
    // DataWindow of a multi-DataWindow sheet starts at the top of the line.
    if (ib_nested && invo_nested_parm && !invo_nested_parm->ib_multidw && invo_nested_parm->il_writer_row > 0)
        ll_row_y += invo_nested_parm->il_writer_row;
    while (ll_dw_row <= ll_dw_row_cnt) {
        // Asked once before the bands run, so that all of them get the same answer for this pass.
        const bool lb_newpage = of_is_newpage(ll_dw_row);
        for (int i = 0; i < ii_band_count && i < int(invo_bands.size()); ++i) {
            n_dwr_band *band = invo_bands[size_t(i)].get();
            if (!band)
                continue;
            if (ib_defer_update_y)
                inv_sheet->beginband(inv_sheet->handle);
            const int32_t ll_obj_written = band->of_check_process_row(ll_dw_row, ll_row_y, lb_newpage, ipo_progress);
            if (band->of_write_failed()) {
                // A nested export hands its failure to the band that holds it.
                if (ib_nested)
                    ib_failed = true;
                else
                    failWith(writeFailureText());
                li_ret = -1;
                break;
            }
            // Checked after each band, so a cancel takes effect within a pass; a write failure is
            // handled first and keeps its message.
            if (ib_cancel) {
                li_ret = -1;
                break;
            }
            // A top-level export settles the rows after each band, so the next band starts again
            // at 0. A nested one leaves them open, takes the end position from endband, and moves
            // down only if the band wrote something.
            if (!ib_defer_update_y) {
                inv_sheet->updatey(inv_sheet->handle);
                ll_row_y = 0;
            } else {
                const int32_t next = inv_sheet->endband(inv_sheet->handle, ii_units);
                if (ll_obj_written > 0)
                    ll_row_y = next;
            }
        }
        // The breaks above leave only the band loop; this one ends the row loop.
        if (li_ret != 1)
            break;

        if (lb_progress) {
            n_dwr_progress &p = *ipo_progress;
            p.il_cur_change_progress += 1;
            // The bar is redrawn only after this many passes, not on each one.
            if (p.il_cur_change_progress >= p.il_change_progress_each) {
                int32_t li_progress = 0;
                if (!ib_nested) {
                    // The product is formed in 64 bits: 40,000,000 rows times 70 no longer fits in
                    // 32.
                    li_progress = roundedShare(double(int64_t(p.il_progress_row) * p.il_percent_of_process),
                                               p.il_progress_rown);
                } else {
                    // A nested run counts as a fraction of its weight on top of the parent's rows:
                    // pass 5 of 10 at weight 50 adds 25, so a parent at 100 stands at 125.
                    const double done =
                        p.il_progress_row + double(int64_t(ll_dw_row) * il_nested_weight) / ll_dw_row_cnt;
                    li_progress = roundedShare(done * p.il_percent_of_process, p.il_progress_rown);
                }
                of_show_progress(int16_t(p.il_percent_of_analyse + li_progress));
                p.il_cur_change_progress = 0;
            }
        }

        // With 10 rows at 3 per pass the passes start at 1, 4, 7 and 10; the next step, 13, is
        // pulled back to 11, and 14 then ends the loop.
        ll_dw_row += ii_rows_per_detail;
        if (!ib_nested && lb_progress)
            ipo_progress->il_progress_row += ii_rows_per_detail;
        // A step past the closing pass is pulled back onto it: the closing pass is made once.
        if (ii_rows_per_detail > 1 && ll_dw_row > ll_dw_row_cnt && ll_dw_row - ii_rows_per_detail < ll_dw_row_cnt)
            ll_dw_row = ll_dw_row_cnt;
    }

    // A nested run's cells lie in the parent's sheet and are written when the parent finishes.
    if (!ib_nested && li_ret == 1 && of_finish_work() != 1)
        li_ret = -1;
    if (ib_nested && li_ret == 1) {
        // Puts the bands' group-change row back to the first row, so that another run of this
        // service starts its groups afresh.
        for (const std::shared_ptr<n_dwr_band> &band : invo_bands) {
            if (band)
                band->il_groupchangerow = 1;
        }
    }
    if (ib_show_progress && !ib_nested)
        of_close_progress();
    if (ib_nested && invo_nested_parm) {
        // Where the rows ended, so the report control can tell how far they reached.
        invo_nested_parm->il_writer_row = ll_row_y;
        if (lb_progress)
            ipo_progress->il_progress_row += il_nested_weight;
    }
    if (li_ret != 1)
        ib_failed = true;
    return li_ret;
}

int n_dwr_service::of_finish_work()
{
    const uint32_t ws = inv_sheet->handle;
    // Rows and columns are settled before the cells are counted and written.
    inv_sheet->updatey(ws);
    inv_sheet->updatex(ws);
    const int32_t li_celln = inv_sheet->getcellcount(ws);

    // The writer answers -1 when a cell lies past the file format's limits.
    bool written = true;
    if (!ib_show_progress || !ipo_progress) {
        written = inv_sheet->writecells(ws, 0, li_celln, 0, ib_enable_merge_cells) >= 0;
    } else {
        n_dwr_progress &p = *ipo_progress;
        p.il_progress_rown = li_celln;
        p.il_percent_of_process = 25;
        // With few cells the share can round to 0, and a step of 0 would keep the loop below on
        // the same cell; hence at least 1.
        p.il_change_progress_each = std::max<int32_t>(1, roundedShare(li_celln, 25));
        p.il_cur_change_progress = 0;
        for (int32_t li_cell = 0; li_cell < li_celln; li_cell += p.il_change_progress_each) {
            if (inv_sheet->writecells(ws, li_cell, li_cell + p.il_change_progress_each, 0, ib_enable_merge_cells) < 0) {
                written = false;
                break;
            }
            const int32_t li_progress =
                roundedShare(double(int64_t(li_cell) * p.il_percent_of_process), p.il_progress_rown);
            // Analysis and rows took 5 and 70 percent, so writing starts at 75: cell 400 of 1000
            // shows 10 + 75 = 85.
            of_show_progress(int16_t(li_progress + 75));
            p.il_cur_change_progress = 0;
        }
    }
    if (!written) {
        failWith(writeFailureText());
        return -1;
    }

    if (invo_parm && invo_parm->ib_hide_grid) {
        inv_sheet->setprintgridlines(ws, false);
        inv_sheet->setscreengridlines(ws, false);
    }
    // Any answer other than 1 or 2 leaves the sheet's orientation as it is.
    const QString orientation = of_describe(QStringLiteral("DataWindow.Print.Orientation"));
    if (orientation == QLatin1String("1"))
        inv_sheet->of_set_landscape();
    else if (orientation == QLatin1String("2"))
        inv_sheet->of_set_portrait();
    return 1;
}
