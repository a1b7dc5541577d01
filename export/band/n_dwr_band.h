#pragma once

#include "export/field/n_dwr_band_base.h"
#include "export/field/n_dwr_cell.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace pb
{
class PowerObject;
class DwEngine;
class DataWindow;
class DataStore;
class DataWindowChild;
} // namespace pb

class n_dwr_field;
class n_dwr_rect;
class n_dwr_grid;
class n_dwr_workbook;
class n_dwr_worksheet;
class n_dwr_format;
class n_dwr_colors;
class n_dwr_progress;
class n_dwr_service_parm;
class n_dwr_nested_service_parm;
class n_cst_hash_long;
class n_dwr_band;
struct st_rect;

// Lines, rectangles and report controls are exported by libraries built on top
// of the band; each plugs its operations in here once (n_dwr_band::extensions()).
// While a part is not plugged in, controls of that kind are not exported: a
// line or rectangle registers as -1, a report control as -1.
struct n_dwr_band_extensions {
    // Creates, registers and initialises the export object of a line or of a
    // rectangle into the reference (a rectangle also gets its inner band);
    // 1, or -1 when the object could not be set up.
    std::function<int16_t(n_dwr_band &, const QString &as_name, std::shared_ptr<n_dwr_field> &anvo_field)>
        add_line;
    std::function<int16_t(n_dwr_band &, const QString &as_name, std::shared_ptr<n_dwr_field> &anvo_field)>
        add_rect;
    // A filled rectangle: whether the edges lie inside it, and registering a
    // control in its inner band.
    std::function<bool(n_dwr_field &rect, int32_t al_x1, int32_t al_y1, int32_t al_x2, int32_t al_y2)>
        rect_isinside;
    std::function<int16_t(n_dwr_field &rect, const QString &as_name, int32_t al_instance_id)> rect_add_field;
    // A report control: preparing its own export (the control keeps the
    // record), exporting its rows for one parent row (answers how far the
    // output position moved), and cancelling it.
    std::function<int16_t(n_dwr_field &report, std::unique_ptr<n_dwr_nested_service_parm> anvo_nested_parm,
                          n_dwr_service_parm *anvo_parm)>
        create_nested_service;
    std::function<int32_t(n_dwr_field &report, int32_t al_row, int32_t al_writer_row, n_dwr_grid *anvo_hgrid,
                          n_dwr_progress *apo_progress)>
        process_nested;
    std::function<void(n_dwr_field &report)> cancel_nested;
};

// One band of the exported DataWindow (or one piece of a band that the export
// cuts into pieces) during an export: what it reads, where it writes, its kind,
// height, row grid and registered controls.
//
// Ownership: the band owns its row grid, a column grid it made itself, its
// controls until of_dispose and its two handles in the workbook library. The
// requestor, workbook, sheet, options, colours, progress record, nested-report
// record and a column grid handed in are borrowed from the export service.
class n_dwr_band : public n_dwr_band_base
{
public:
    // The requestor's type value, as the run time's TypeOf numbers them.
    static constexpr int16_t requestor_none = 0;
    static constexpr int16_t requestor_other = 1;
    static constexpr int16_t requestor_datastore = 17;
    static constexpr int16_t requestor_datawindow = 18;
    static constexpr int16_t requestor_datawindowchild = 19;

    static inline const QString band_detail = QStringLiteral("1");
    static inline const QString band_header = QStringLiteral("2");
    static inline const QString band_footer = QStringLiteral("3");
    static inline const QString band_summary = QStringLiteral("4");
    static inline const QString band_groupheader = QStringLiteral("5");
    static inline const QString band_grouptrailer = QStringLiteral("6");
    static constexpr int16_t dt_column = 1;
    static constexpr int16_t dt_compute = 2;
    static constexpr int16_t dt_text = 3;
    static constexpr int16_t dt_report = 4;

    n_dwr_band();
    ~n_dwr_band() override;
    n_dwr_band(const n_dwr_band &) = delete;
    n_dwr_band &operator=(const n_dwr_band &) = delete;

    bool ib_variable_band_height = false;
    bool ib_autosize_band_height = false;
    int32_t il_row_cnt = 0;
    QString is_band_name;
    int16_t ii_group_level = 0;
    bool ib_newpage = false;
    int32_t il_ysplit_ind_from = 0;
    int32_t il_ysplit_ind_to = 0;
    bool ib_enabled = true;
    int16_t ii_fields_count = 0;
    int32_t il_groupchangerow = 1;
    int32_t il_dw_row_count = 0;
    bool ib_yield_enable = false;
    bool ib_cancel = false;
    double id_x_coef = 0;
    double id_y_coef = 0;
    double id_conv = 0;
    // Owned when the band made it (of_init), shared when copied from another band.
    std::shared_ptr<n_dwr_grid> invo_hgrid;
    n_dwr_grid *invo_parent_hgrid = nullptr;
    int32_t il_band_y = 0;
    // The column grid in use: handed in by the service, or invo_own_vgrid.
    n_dwr_grid *invo_vgrid = nullptr;
    // The band's controls, from position 1 at index 0; owned until of_dispose.
    std::vector<std::shared_ptr<n_dwr_field>> invo_fields;
    n_dwr_workbook *inv_book = nullptr;
    n_dwr_worksheet *inv_sheet = nullptr;
    n_dwr_service_parm *invo_parm = nullptr;
    n_dwr_nested_service_parm *invo_nested_parm = nullptr;
    n_dwr_colors *invo_colors = nullptr;
    int16_t ii_rows_per_detail = 1;
    int32_t il_base_x = 0;
    int32_t il_base_y = 0;
    int32_t il_subband_y = 0;
    bool ib_nested = false;
    int32_t il_x1 = -1;
    int32_t il_x2 = -1;
    bool ib_has_autosize_height_objects = false;
    n_dwr_progress *ipo_progress = nullptr;
    int16_t ii_units = 0;
    int32_t il_grid_detail_width = 0;

    // ---- life cycle
    int16_t of_register(pb::PowerObject *apo_requestor, n_dwr_workbook *anv_book, n_dwr_worksheet *anv_sheet,
                        n_dwr_service_parm *anvo_parm, n_dwr_colors *anvo_colors, int16_t ai_rows_per_detail,
                        int32_t al_base_x, int32_t al_base_y, int32_t al_subband_y);
    int16_t of_init(const QString &as_band_name, int16_t ai_band_type, int16_t ai_group_level,
                    bool ab_newpage, n_dwr_grid *anvo_vgrid);
    int16_t of_register_dynamic(pb::PowerObject *apo_requestor);
    // Lays the band out for one DataWindow row at that row's own height: the
    // band's height for the row (an autosized detail band's row height, else
    // the designed height), the band's top and bottom where the options or the
    // grid style ask for them, and each control's top and bottom (reports
    // aside), added to the row grid; the split indexes go into the band and
    // each control. Always 1; nothing changes for a height of 0 or less.
    int16_t of_dynamic_horisontal_layout(int32_t al_row);
    virtual void of_cancel();
    int32_t of_countnested() const;
    virtual void of_dispose();

    // ---- description
    // Every description request of the band goes through here.
    virtual QString of_describe(const QString &as_expr) const;
    int16_t of_check_property(const QString &as_property_name, bool &ab_is_expression, QString &as_expression,
                              QString &as_value) const;
    int32_t of_descr_bg_color() override;

    // ---- whole-band operations
    virtual void of_copyfrom(const n_dwr_band &anv_band);

    // ---- registering controls
    // Registers the control named as_name, made here; answers as the next one.
    int16_t of_add_field(const QString &as_name);
    // Registers a control of the band. anvo_field empty: the band makes the
    // control's export object (left in anvo_field); else it takes the object
    // handed in without testing it again. Answers 1 registered (or left out:
    // band disabled, invisible, width 0, skip marker), 2 taken by a filled
    // rectangle containing it, -1 refused, -3 it overlaps an automatically
    // sized report of this band piece (register the same object in a new
    // piece), any other value the failing preparation of a report's export.
    int16_t of_add_field(const QString &as_name, int32_t al_instance_id,
                         std::shared_ptr<n_dwr_field> &anvo_field);
    int16_t of_add_line(const QString &as_name, std::shared_ptr<n_dwr_field> &anvo_field);
    int16_t of_add_rect(const QString &as_name, std::shared_ptr<n_dwr_field> &anvo_field);
    // Where lines, rectangles and reports plug in; shared by every band.
    static n_dwr_band_extensions &extensions();

    // ---- rendering
    // Whether the band writes in pass al_row (1 .. row count + 1, the last the
    // closing pass), for which row, its group bookkeeping and page break.
    // Answers of_process_row's result when the band was written, else 0;
    // -1 when the sheet refused a cell (of_write_failed()).
    int16_t of_check_process_row(int32_t al_row, int32_t al_base_y, bool ab_newpage,
                                 n_dwr_progress *apo_progress);
    // Writes the band for row al_row at output position al_base_y: nested
    // reports first, then every other control as a cell, with the band
    // background filled around them. Answers the number of controls written
    // (a cancel ends the row early and answers the count so far), or -1 when
    // the sheet refused a cell: the row stops there and of_write_failed()
    // turns true.
    virtual int16_t of_process_row(int32_t al_row, int32_t al_base_y, n_dwr_progress *apo_progress);
    // The sheet refused a cell of this band; stays true.
    bool of_write_failed() const { return ib_write_failed; }
    // The workbook format of the band background in row al_row.
    int32_t of_getformat(int32_t al_row);
    // The horizontal extent of the band background.
    void of_set_bg_x(int32_t al_x1, int32_t al_x2);

    // ---- rows in detail
    // Builds the map of which row of a multi-row detail each column shows,
    // from the column lines of the DataWindow's syntax.
    void of_find_row_in_detail();

    // ---- background
    int16_t of_eval_bg_color(int32_t al_row);
    // The background area: the line at the top of the band across the background's extent.
    virtual void of_getbgrect(st_rect &ast_rect, int32_t al_row);
    // The outer bound of the background for a row written at al_base_y: -1 in
    // a field leaves that edge to the objects of the row (the band's own case).
    virtual void of_getbgbound(st_rect &ast_bound, int32_t al_row, int32_t al_base_y);
    // Decides whether the band paints its background and prepares its format.
    virtual void of_init_bg_fillers();
    void of_initbgstorage();

    // ---- read access for the band's other operations and for checks
    int16_t requestorType() const { return ipo_requestortype; }
    pb::PowerObject *requestor() const { return ipo_requestor.data(); }
    pb::DataStore *dataStoreRequestor() const;
    pb::DataWindow *dataWindowRequestor() const;
    pb::DataWindowChild *dataWindowChildRequestor() const;
    int16_t bandHeight() const { return ii_band_height; }
    const QString &bandId() const { return is_band_id; }
    int16_t processing() const { return ii_processing; }
    bool isGrid() const { return ib_grid; }
    bool trimOverlapped() const { return ib_trim_overlapped; }
    uint32_t overlappedStorage() const { return iul_oostorage; }
    uint32_t backgroundStorage() const { return iul_bg; }
    const n_cst_hash_long *rowInDetail() const { return invo_row_in_detail.get(); }
    const std::vector<std::shared_ptr<n_dwr_field>> &rects() const { return inv_rect; }
    bool hasReports() const { return ib_has_reports; }
    bool hasBackground() const { return ib_background_color; }
    bool customFormat() const { return ib_custom_format; }
    int32_t backgroundFormatIndex() const { return il_bg_format_ix; }

protected:
    // Puts report controls after all others, each group in registration order.
    int16_t of_sort_fields();
    pb::DwEngine *requestorEngine() const;

    bool ib_has_custom_renderers = false;
    bool ib_has_rectangles = false;
    uint32_t iul_bg = 0;
    bool ib_background_color = false;
    bool ib_custom_format = false;
    std::shared_ptr<n_dwr_format> inv_bg_format;
    int32_t il_bg_format_ix = 0;
    int32_t il_bg_x1 = 0;
    int32_t il_bg_x2 = 0;
    int32_t il_bg_y1 = 0;
    int32_t il_bg_y2 = 0;
    bool ib_grid = false;
    int16_t ii_processing = 0;
    // The filled and framed rectangles of the band, in registration order.
    std::vector<std::shared_ptr<n_dwr_field>> inv_rect;
    bool ib_write_failed = false;

private:
    // The height of a sheet row written for the band; nothing to do here, as
    // the workbook sizes its rows itself. 1.
    int16_t of_set_row_height(int32_t al_writer_row);

    QPointer<pb::PowerObject> ipo_requestor;
    int16_t ipo_requestortype = requestor_none;
    QPointer<pb::DataWindow> idw_requestor;
    QPointer<pb::DataStore> ids_requestor;
    QPointer<pb::DataWindowChild> idwc_requestor;
    int16_t ii_band_height = 0;
    std::shared_ptr<n_cst_hash_long> invo_row_in_detail;
    bool ib_has_reports = false;
    QString is_skip_key = QStringLiteral("ri2roz=skip");
    QString is_band_id = QStringLiteral("1");
    uint32_t iul_oostorage = 0;
    bool ib_trim_overlapped = true;
    std::unique_ptr<n_dwr_grid> invo_own_vgrid;

    // Sets the typed reference and row count for the requestor's kind; false for another kind.
    bool takeRequestor(pb::PowerObject *apo_requestor);
    // Moves a group band's change row on to its group's next change.
    void advanceGroupChange();
    // Writes one control's value as a cell; false when the sheet refused it.
    bool writeCell(n_dwr_field &field, int32_t al_row, int32_t x1, int32_t x2, int32_t y1, int32_t y2);
    // The cell writeCell fills, kept so its text buffer is reused from cell to cell.
    n_dwr_cell ic_cell;
};
