// Registering a band's controls, writing one row of the band, and deciding
// in which passes of the export's row loop the band is written.

#include "export/band/n_dwr_band.h"

#include "export/band/n_dwr_grid.h"
#include "export/field/n_dwr_nested_service_parm.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/field/n_dwr_field.h"
#include "export/util/n_cst_hash_long.h"
#include "export/writer/n_dwr_worksheet.h"
#include "platform/datawindow/DwEngine.h"
#include "platform/runtime/Yield.h"
#include "platform/workbook/Workbook.h"

namespace
{

// The options a band reads when it was given none: the defaults.
const n_dwr_service_parm &optionsOf(const n_dwr_service_parm *parm)
{
    // One read-only set of defaults, made on first use and shared by all bands without options, so
    // callers need no null test.
    static const n_dwr_service_parm defaults;
    return parm ? *parm : defaults;
}

int16_t controlKind(const QString &type)
{
    if (type == QLatin1String("column"))
        return n_dwr_band::dt_column;
    if (type == QLatin1String("compute"))
        return n_dwr_band::dt_compute;
    if (type == QLatin1String("text"))
        return n_dwr_band::dt_text;
    if (type == QLatin1String("report"))
        return n_dwr_band::dt_report;
    // 0 covers lines and rectangles too; of_add_field tells those apart by their type name
    // afterwards.
    return 0;
}

} // namespace

n_dwr_band_extensions &n_dwr_band::extensions()
{
    // A local static is built on first use, so a library can plug in its operations even while
    // other statics are still being initialised.
    static n_dwr_band_extensions plugged;
    return plugged;
}

// ------------------------------------------------------------------ registering controls

int16_t n_dwr_band::of_add_field(const QString &as_name)
{
    // The object stays local, so a caller that gets -3 here cannot register it again in a new band
    // piece; use the overload with the reference for that.
    std::shared_ptr<n_dwr_field> lnv_field;
    return of_add_field(as_name, 0, lnv_field);
}

int16_t n_dwr_band::of_add_field(const QString &as_name, int32_t al_instance_id,
                                 std::shared_ptr<n_dwr_field> &anvo_field)
{
    // Answers 1 without making an object, so a caller must not take 1 as proof that anvo_field is
    // set.
    if (!ib_enabled)
        return 1;
    const n_dwr_service_parm &parm = optionsOf(invo_parm);
    // Read for a handed-in object as well, because the report step further down depends on it.
    const QString ls_type = of_describe(as_name + QStringLiteral(".type"));
    int16_t li_ret = 1;

    if (!anvo_field) {
        // Matches just the plain value 0. A visibility given as an expression passes here and is
        // decided for each row by of_get_visible in of_process_row.
        if (of_describe(as_name + QStringLiteral(".visible")) == QLatin1String("0") &&
            !parm.ib_export_invisible)
            return 1;
        if (of_describe(as_name + QStringLiteral(".width")) == QLatin1String("0"))
            return 1;
        if (of_describe(as_name + QStringLiteral(".tag")).contains(is_skip_key, Qt::CaseSensitive))
            return 1;

        const int16_t li_kind = controlKind(ls_type);
        if (li_kind == dt_report && !parm.ib_nested) {
            return -1;
        } else if (li_kind > 0) {
            anvo_field = std::make_shared<n_dwr_field>();
            anvo_field->inv_parm = invo_parm;
            anvo_field->of_setparentband(this);
            anvo_field->of_register(ipo_requestor.data(), inv_book, invo_colors, il_base_x, il_base_y,
                                    il_subband_y, ib_background_color);
            anvo_field->of_init(as_name, li_kind);
        } else if (ls_type == QLatin1String("line")) {
            li_ret = of_add_line(as_name, anvo_field);
        } else if (ls_type == QLatin1String("rectangle")) {
            li_ret = of_add_rect(as_name, anvo_field);
        } else {
            // Pictures, buttons, graphs, round rectangles, ellipses, and any
            // name the DataWindow does not know, are not exported.
            return -1;
        }
        if (li_ret < 1)
            return li_ret;
        // A plugged-in operation may answer 1 and still leave the reference empty; everything
        // below uses the object.
        if (!anvo_field)
            return -1;

        // In a grid, a control reaching past the right end of the detail columns is refused unless
        // the option keeps it. With il_base_x 0 and a detail width of 1000, a right edge of 1000
        // stays and 1001 is refused.
        if (ib_grid && anvo_field->of_get_x2() > il_base_x + il_grid_detail_width &&
            !parm.ib_always_export_grid_header)
            return -1;

        st_rect lst_rect;
        if (ib_trim_overlapped || ib_has_rectangles) {
            lst_rect.x1 = anvo_field->of_get_x1();
            lst_rect.y1 = anvo_field->of_get_y1();
            lst_rect.x2 = anvo_field->of_get_x2();
            lst_rect.y2 = anvo_field->of_get_y2();
        }

        if (ib_has_rectangles) {
            const n_dwr_band_extensions &ext = extensions();
            for (const auto &rect : inv_rect) {
                // of_add_rect has already put a new rectangle into inv_rect, so it must be skipped
                // here or it would be tested against itself.
                if (!rect || rect.get() == anvo_field.get() || !ext.rect_isinside)
                    continue;
                // The first containing rectangle in registration order takes the control. A
                // rectangle therefore has to be registered before the controls it should hold.
                if (ext.rect_isinside(*rect, lst_rect.x1, lst_rect.y1, lst_rect.x2, lst_rect.y2)) {
                    // The inner band gets the name, not the object made above, and this band does
                    // not list the control. Its answer is not passed on: the caller sees 2 either
                    // way.
                    if (ext.rect_add_field)
                        ext.rect_add_field(*rect, as_name, al_instance_id);
                    return 2;
                }
            }
        }

        if (ib_trim_overlapped) {
            // wbl::Rect takes both x edges first and then both y edges, unlike of_setrect, which
            // takes x1, y1, x2, y2. Mixing up the two orders compiles without complaint.
            wbl::Rect trimmed{lst_rect.x1, lst_rect.x2, lst_rect.y1, lst_rect.y2};
            // Negative means there is no room for the control, 0 that it fits as it is, and a
            // positive answer that its edges were trimmed and must be copied back to the object.
            const int32_t ll_rc = wbl::oo_addObject(iul_oostorage, trimmed);
            if (ll_rc < 0)
                return -1;
            if (ll_rc > 0)
                anvo_field->of_setrect(trimmed.x1, trimmed.y1, trimmed.x2, trimmed.y2);
        }

        // Touching edges are no overlap: beside a report from 100 to 500, a control from 500 to
        // 700 passes, while one from 400 to 600 answers -3. The object stays in anvo_field, with
        // any trimming applied, ready for the new piece.
        if (anvo_field->of_get_x1() < il_x2 && anvo_field->of_get_x2() > il_x1 &&
            ib_has_autosize_height_objects)
            return -3;
    }

    // Widens one common span over the autosized reports of this piece, with -1 meaning no report
    // yet. Reports at 100 to 500 and 700 to 900 give 100 to 900, so a later control at 550 to 650,
    // between them, also answers -3.
    if (anvo_field->ib_autosize_height && anvo_field->ii_dwo_type == dt_report) {
        const int32_t x1 = anvo_field->of_get_x1();
        const int32_t x2 = anvo_field->of_get_x2();
        il_x1 = il_x1 == -1 ? x1 : std::min(il_x1, x1);
        il_x2 = il_x2 == -1 ? x2 : std::max(il_x2, x2);
        ib_has_autosize_height_objects = true;
    }

    if (ls_type == QLatin1String("report")) {
        // The record is filled before the call because ownership moves away with it; lnv_nested is
        // empty afterwards.
        auto lnv_nested = std::make_unique<n_dwr_nested_service_parm>();
        lnv_nested->inv_sheet = inv_sheet;
        lnv_nested->invo_colors = invo_colors;
        lnv_nested->is_parent_band_id = is_band_id;
        lnv_nested->ipo_progress = ipo_progress;
        anvo_field->is_nested_instance_id = QString::number(al_instance_id);
        const n_dwr_band_extensions &ext = extensions();
        // Without the nested-report export the report cannot be written.
        li_ret = ext.create_nested_service
                     ? ext.create_nested_service(*anvo_field, std::move(lnv_nested), invo_parm)
                     : int16_t(-1);
    }

    // A band of fixed height refuses a control that starts below it, allowing for the rounding of
    // the row grid: with height 100 and a ratio of 4, a top of 104 is kept and 105 refused. A band
    // of variable height has no such limit.
    if (li_ret == 1 && !ib_variable_band_height) {
        const int32_t tolerance = invo_hgrid ? invo_hgrid->ii_round_ratio : 0;
        if (anvo_field->of_get_band_y1() > ii_band_height + tolerance)
            li_ret = -1;
    }

    if (li_ret == 1) {
        // The count and the list must grow together, as of_process_row visits no more than the
        // smaller of the two.
        ++ii_fields_count;
        invo_fields.resize(size_t(ii_fields_count));
        invo_fields[size_t(ii_fields_count - 1)] = anvo_field;

        // Applies to the band written once per data row, when several rows share a detail. Columns
        // missing from the map, or mapped to 0 or less, keep the object's own setting.
        if (ii_band_type == 3 && ii_rows_per_detail > 1 && invo_row_in_detail) {
            const std::optional<int32_t> row = invo_row_in_detail->of_get_value(as_name);
            if (row && *row > 0)
                anvo_field->ii_row_in_detail = int16_t(*row);
        }
        if (anvo_field->ii_dwo_type == dt_report)
            ib_has_reports = true;
    }
    return li_ret;
}

int16_t n_dwr_band::of_add_line(const QString &as_name, std::shared_ptr<n_dwr_field> &anvo_field)
{
    if (!optionsOf(invo_parm).ib_lines)
        return -1;
    // Only horizontal and vertical lines become cells; the ends are compared
    // as the DataWindow writes them.
    const QString ls_x1 = of_describe(as_name + QStringLiteral(".x1"));
    const QString ls_x2 = of_describe(as_name + QStringLiteral(".x2"));
    const QString ls_y1 = of_describe(as_name + QStringLiteral(".y1"));
    const QString ls_y2 = of_describe(as_name + QStringLiteral(".y2"));
    // A line from (10, 20) to (300, 20) passes because its y values match; one from (10, 20) to
    // (300, 40) differs in both and is refused.
    if (ls_x1 != ls_x2 && ls_y1 != ls_y2)
        return -1;
    const n_dwr_band_extensions &ext = extensions();
    if (!ext.add_line)
        return -1;
    return ext.add_line(*this, as_name, anvo_field);
}

int16_t n_dwr_band::of_add_rect(const QString &as_name, std::shared_ptr<n_dwr_field> &anvo_field)
{
    if (!optionsOf(invo_parm).ib_rectangles)
        return -1;
    const n_dwr_band_extensions &ext = extensions();
    if (!ext.add_rect)
        return -1;
    const int16_t li_ret = ext.add_rect(*this, as_name, anvo_field);
    if (li_ret == 1 && anvo_field) {
        // From now on of_process_row offers each of its controls to of_render first and holds a
        // reference to it meanwhile. inv_rect shares the object with the control list.
        ib_has_custom_renderers = true;
        inv_rect.push_back(anvo_field);
        ib_has_rectangles = true;
    }
    return li_ret;
}

// ------------------------------------------------------------------ one row

bool n_dwr_band::writeCell(n_dwr_field &field, int32_t al_row, int32_t x1, int32_t x2, int32_t y1, int32_t y2)
{
    // of_process_row treats this like a refused cell: the row ends with -1 and of_write_failed()
    // turns true.
    if (!inv_sheet)
        return false;
    const int32_t ll_format = field.of_get_format(al_row);
    // The cell is read last: its text may lie in the rows or in what the field
    // kept, and nothing runs between reading and writing it.
    n_dwr_cell &cell = ic_cell;
    field.of_getcell(al_row, cell);
    const uint32_t ws = inv_sheet->handle;
    // The library counts the cells it holds; 0 means it took none.
    const int32_t ll_rc = cell.number
                              ? inv_sheet->addcelldouble(ws, cell.value, x1, x2, y1, y2, ll_format, ii_units)
                              : inv_sheet->addcelltext(ws, cell.text, x1, x2, y1, y2, ll_format, ii_units);
    return ll_rc > 0;
}

int16_t n_dwr_band::of_process_row(int32_t al_row, int32_t al_base_y, n_dwr_progress *apo_progress)
{
    // Row 0 comes from the closing pass of an empty DataWindow, where of_check_process_row asks
    // for the row before pass 1. An empty nested report writes nothing then, while a top-level
    // export still writes the band.
    if (al_row == 0 && il_dw_row_count == 0 && ib_nested)
        return 0;

    int32_t ll_obj_written = 0;
    // The background record is restarted for each row, before any object is added to it; otherwise
    // the objects of the previous row would still count when the area is filled at the end.
    if (ib_background_color) {
        st_rect cinit;
        of_getbgrect(cinit, al_row);
        st_rect cmax{-1, -1, -1, -1};
        of_getbgbound(cmax, al_row, al_base_y);
        const wbl::Rect initmin{cinit.x1, cinit.x2, cinit.y1, cinit.y2};
        const wbl::Rect initmax{cmax.x1, cmax.x2, cmax.y1, cmax.y2};
        wbl::bb_init(iul_bg, initmin, initmax);
    }

    // Taken once, so controls registered by code that runs during this row wait for the next one.
    const size_t count = std::min(size_t(std::max<int16_t>(ii_fields_count, 0)), invo_fields.size());
    if (ib_has_reports) {
        const n_dwr_band_extensions &ext = extensions();
        for (size_t i = 0; i < count; ++i) {
            const auto &f = invo_fields[i];
            if (!f || f->ii_dwo_type != dt_report)
                continue;
            if (ext.process_nested)
                ext.process_nested(*f, al_row, al_base_y, invo_hgrid.get(), apo_progress);
            // Reports count as written without a visibility test, and the distance process_nested
            // answers is not used here.
            ++ll_obj_written;
        }
    }

    const bool lb_export_invisible = optionsOf(invo_parm).ib_export_invisible;
    bool lb_failed = false;
    // Marks the span in which a row height may be kept. ib_rowheight_known is cleared at both ends
    // and after a renderer or a yield, so that a height found earlier is not reused once other
    // code has run.
    ib_rowheight_pass = true;
    ib_rowheight_known = false;
    for (size_t i = 0; i < count; ++i) {
        // A yield or a renderer may run code that changes the list: the field is
        // then held for its cell. Otherwise nothing can, and no count is touched.
        std::shared_ptr<n_dwr_field> held;
        if (ib_yield_enable || ib_has_custom_renderers)
            held = invo_fields[i];
        n_dwr_field *const f = held ? held.get() : invo_fields[i].get();
        if (!f || f->ii_dwo_type == dt_report)
            continue;
        if (f->of_get_visible(al_row) != 1 && !lb_export_invisible)
            continue;
        ++ll_obj_written;
        const int32_t ll_x1 = f->of_get_x1(al_row);
        const int32_t ll_x2 = f->of_get_x2(al_row);
        // Only the vertical edges are shifted by the output position: a control from 8 to 24 at
        // al_base_y 200 lands at 208 to 224.
        const int32_t ll_y1 = f->of_get_y1(al_row) + al_base_y;
        const int32_t ll_y2 = f->of_get_y2(al_row) + al_base_y;
        // Done before the renderer gets its turn, so that objects which draw themselves are left
        // out of the background fill too.
        if (ib_background_color)
            wbl::bb_addObject(iul_bg, inv_sheet ? inv_sheet->handle : 0, ll_x1, ll_x2, ll_y1, ll_y2);
        // True means the control has drawn itself, and writing a cell as well would put it out
        // twice.
        if (ib_has_custom_renderers && f->of_render(inv_sheet, al_row, al_base_y, ii_units, apo_progress)) {
            ib_rowheight_known = false;
            continue;
        }
        if (!writeCell(*f, al_row, ll_x1, ll_x2, ll_y1, ll_y2)) {
            ib_write_failed = true;
            lb_failed = true;
            break;
        }
        if (ib_yield_enable) {
            // Lets waiting events run, which is how a cancel can arrive in mid-row; ib_cancel is
            // therefore tested after this.
            pb::Yield();
            ib_rowheight_known = false;
        }
        if (ib_cancel)
            break;
    }
    ib_rowheight_pass = false;
    ib_rowheight_known = false;

    // After a cancel the background is still filled around what was written; after a refused cell
    // the sheet is left alone.
    if (ib_background_color && inv_sheet && !lb_failed)
        inv_sheet->fillbandbackground(inv_sheet->handle, iul_bg, of_getformat(al_row), ii_units);
    return lb_failed ? int16_t(-1) : int16_t(ll_obj_written);
}

// ------------------------------------------------------------------ passes

void n_dwr_band::advanceGroupChange()
{
    pb::DwEngine *e = requestorEngine();
    // Searches from the row after the current change, since starting on it would find the same row
    // again. With 10 rows and groups starting at 1 and 5, the change row goes 1, 5, 11; 11 is the
    // closing pass and stands for no further change.
    const long next = e ? e->FindGroupChange(il_groupchangerow + 1, ii_group_level) : 0;
    il_groupchangerow = next > 0 ? int32_t(next) : il_dw_row_count + 1;
}

int16_t n_dwr_band::of_check_process_row(int32_t al_row, int32_t al_base_y, bool ab_newpage,
                                         n_dwr_progress *apo_progress)
{
    // A disabled band of type 2 goes on so that its change row keeps moving; it is kept from
    // writing further down.
    if (!ib_enabled && ii_band_type != 2 && ii_band_type != 3)
        return 0;
    const n_dwr_service_parm &parm = optionsOf(invo_parm);
    // The closing pass is one row past the data: a band that would show that
    // row has nothing to write.
    const bool lb_past_last = al_row > il_dw_row_count;
    int16_t li_ret = 0;

    switch (ii_band_type) {
    case 1:
        // The first pass writes this band even when there are no rows. Later pages repeat it when
        // the option asks for it, but not in the closing pass.
        if (al_row == 1 || (ab_newpage && parm.ib_group_pageheader && !lb_past_last))
            li_ret = of_process_row(al_row, al_base_y, apo_progress);
        break;
    case 2: {
        // The change row starts at 1, which is also the closing pass of an empty DataWindow; the
        // row count test keeps that from passing as a group start.
        const bool lb_change = il_groupchangerow == al_row && il_dw_row_count > 0;
        if (lb_change || ab_newpage) {
            if (ib_enabled && !lb_past_last)
                li_ret = of_process_row(al_row, al_base_y, apo_progress);
            if (lb_change)
                advanceGroupChange();
        }
        break;
    }
    case 3:
        if (il_dw_row_count >= al_row)
            li_ret = of_process_row(al_row, al_base_y, apo_progress);
        break;
    case 4: {
        // A group's end shows when the next group starts, so the band is written for the row
        // before. With groups at 1 and 5 of 10 rows, pass 5 writes row 4 and pass 11 writes row
        // 10; pass 1 has no group to close and just moves the change row on.
        const bool lb_change = il_groupchangerow == al_row;
        if (lb_change || ab_newpage) {
            if (al_row > 1 && ib_enabled)
                li_ret = of_process_row(al_row - 1, al_base_y, apo_progress);
            if (parm.ib_group_pagebreak && ib_newpage && al_row > 1 && al_row <= il_dw_row_count + 1 &&
                ab_newpage && inv_sheet)
                inv_sheet->addhbreak(inv_sheet->handle, al_base_y, ii_units);
            // Must follow the writing and depend on the change alone: a new page inside a group
            // writes the band but must not skip the group's real end.
            if (lb_change)
                advanceGroupChange();
        }
        break;
    }
    case 5:
        // Written once, in the closing pass, for the last data row: with 10 rows, pass 11 writes
        // row 10.
        if (al_row == il_dw_row_count + 1)
            li_ret = of_process_row(al_row - 1, al_base_y, apo_progress);
        break;
    case 6:
        // Closes each page as well as the export, using the last row before the break.
        if (al_row == il_dw_row_count + 1 || ab_newpage)
            li_ret = of_process_row(al_row - 1, al_base_y, apo_progress);
        break;
    default:
        break;
    }
    return li_ret;
}
