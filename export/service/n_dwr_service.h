#pragma once

#include "export/field/n_dwr_service_base.h"

#include <QPointer>
#include <QString>

#include <cstdint>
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

class n_dwr_band;
class n_dwr_grid;
class n_dwr_sub;
class n_dwr_workbook;
class n_dwr_worksheet;
class n_dwr_colors;
class n_dwr_progress;
class n_dwr_service_parm;
class n_dwr_nested_service_parm;
class v_ad2uri_rurizo;

// The export service: writes one DataWindow control, DataStore or
// DataWindowChild (the requestor) into one worksheet of a workbook, laid out
// as it shows on screen. A top-level export makes its own sheet, column grid,
// colours and unit converter; a nested export (a report control's rows, or
// one DataWindow of a multi-DataWindow sheet) borrows the parent's sheet,
// grid, colours and progress record through the nested options record.
//
// Calling order: of_create; only when it answered 1, of_process and then
// of_close. of_close writes the file only when the export succeeded, so a
// failed or cancelled export leaves any existing file untouched.
//
// Ownership: the service owns its unit converter, the grid and colours of a
// top-level export, its progress record and its band objects. The workbook,
// the options record and the requestor belong to the caller.
class n_dwr_service : public n_dwr_service_base
{
    Q_OBJECT
public:
    // The requestor's kind, numbered as the bands number it.
    static constexpr int16_t requestor_none = 0;
    static constexpr int16_t requestor_other = 1;
    static constexpr int16_t requestor_datastore = 17;
    static constexpr int16_t requestor_datawindow = 18;
    static constexpr int16_t requestor_datawindowchild = 19;

    // Opens the progress window modally for this service: the opener makes the
    // window, puts it into `progress.iw_progress`, opens it with the service as
    // its parameter and returns once it has closed (the window posts
    // "ue_process_work", which runs the export inside its modal loop). Without
    // an opener the export runs without a window.
    using ProgressWindowOpener = void (*)(n_dwr_service &service, n_dwr_progress &progress);
    static void setProgressWindowOpener(ProgressWindowOpener opener);
    static ProgressWindowOpener progressWindowOpener();

    explicit n_dwr_service(QObject *parent = nullptr);
    ~n_dwr_service() override;
    n_dwr_service(const n_dwr_service &) = delete;
    n_dwr_service &operator=(const n_dwr_service &) = delete;

    // ---- events
    void ue_cancel() override;
    void ue_process_work() override;

    // ---- the common service operations
    int of_analyse_dw(int16_t ai_percent_of_analyse) override;
    int of_cancel() override;
    int of_close() override;
    int of_create(pb::PowerObject *apo_requestor, n_dwr_workbook *anv_book,
                  const QString &as_filename) override;
    int of_create(pb::PowerObject *apo_requestor, n_dwr_workbook *anv_book, const QString &as_filename,
                  n_dwr_service_parm *anvo_parm, n_dwr_nested_service_parm *anvo_nested_parm) override;
    QString of_describe(const QString &as_expr) override;
    bool of_is_newpage(int32_t al_row) override;
    QString of_modify(const QString &as_expr) override;
    int of_process() override;
    int of_process_work() override;
    int of_register_dynamic(pb::PowerObject *apo_requestor) override;
    int32_t of_rowcount() override;
    int of_set_col_width() override;

    // ---- description of the requestor
    // The property's value for the row as a long, -1 when it has none;
    // as_prop_expr receives the property's expression ("" for a plain value).
    int32_t of_describe_expr(const QString &as_expr, int32_t al_row, QString &as_prop_expr);
    // The property's text for the row.
    QString of_describe_str_expr(const QString &as_expr, int32_t al_row);

    // ---- measures
    int32_t of_countnested() const;
    int32_t of_find_grid_detail_width();
    int32_t of_get_bg_x2() const { return il_bg_x2; }
    int32_t of_getpagewidthinpbunits() const { return 2800; }

    // ---- end of the work
    void of_dispose();
    // Writes the gathered cells, grid lines and orientation: 1, or -1 (after
    // a message carrying the workbook library's reason) when the cells could
    // not be written.
    int of_finish_work();
    int of_close_progress();

    // ---- the title row (defined with the title row)
    void of_store_header();

    // ---- several DataWindows in one sheet (defined with the multi-DataWindow export)
    int of_create_multidw(n_dwr_workbook *anv_book, const QString &as_filename,
                          n_dwr_service_parm *anvo_parm);
    int of_export_to_current_sheet(pb::PowerObject *apo_requestor);
    int of_multidw_add_hspacer(int32_t al_width);
    int of_multidw_add_vspacer(int32_t al_height);
    int of_multidw_endln();
    int of_process_multidw();
    int of_store_multidw();

    // True until something of this export failed or was cancelled: of_close
    // writes the file only then.
    bool of_succeeded() const { return !ib_failed; }

    // ---- read access for the export's other parts and for checks
    pb::PowerObject *requestor() const { return ipo_requestor.data(); }
    int16_t requestorType() const { return ipo_requestortype; }
    const std::vector<std::shared_ptr<n_dwr_band>> &bands() const { return invo_bands; }
    n_dwr_worksheet *sheet() const { return inv_sheet; }
    n_dwr_grid *globalVGrid() const { return invo_global_vgrid; }
    n_dwr_colors *colors() const { return invo_colors; }
    n_dwr_sub *unitConverter() const { return invo_sub.get(); }
    n_dwr_progress *progress() const { return ipo_progress; }
    const std::vector<QString> &cachedObjects() const { return is_object; }
    const std::vector<QString> &cachedObjectBands() const { return is_object_band; }
    const std::vector<int32_t> &cachedObjectNestedIds() const { return il_object_nested_id; }
    int32_t cachedObjectCount() const { return il_objectcount; }
    const std::vector<bool> &groupNewPage() const { return ib_group_newpage; }

    // ---- the export's working state and settings: the band count and the
    // sheet row being written, the progress shares of the analysis and the two
    // writing stages, the cancel flag, the sheet and multi-DataWindow modes,
    // the workbook and the options records, a nested export's origin and
    // weight, the kinds of object written (dt_*), the requestor's units, and
    // the multi-DataWindow sheet's place and grid; public where the export's
    // other classes set them
    int16_t ii_band_count = 0;
    int32_t il_cur_writer_row = 0;
    bool ib_show_progress = false;
    int16_t ii_analyse_as_rowcount = 10;
    int32_t ii_percent_of_analyse = 5;
    int32_t ii_percent_of_stage1 = 70;
    int32_t ii_percent_of_stage2 = 25;
    bool ib_cancel = false;
    bool ib_modemultisheet = false;
    bool ib_multisheet = false;
    bool ib_multidw = false;
    int16_t ii_rows_per_detail = 1;
    bool ib_enable_merge_cells = true;
    n_dwr_workbook *inv_book = nullptr;
    n_dwr_service_parm *invo_parm = nullptr;
    n_dwr_nested_service_parm *invo_nested_parm = nullptr;
    bool ib_nested = false;
    int32_t il_base_x = 0;
    int32_t il_base_y = 0;
    int32_t il_rowcount = 0;
    int32_t il_nested_weight = 50;
    static constexpr int16_t dt_column = 1;
    static constexpr int16_t dt_compute = 2;
    static constexpr int16_t dt_text = 3;
    static constexpr int16_t dt_report = 4;
    bool ib_defer_update_y = false;
    int16_t ii_units = 0;
    // Never opened: names the window that holds the sort DataWindow objects.
    v_ad2uri_rurizo *iw_dynref = nullptr;
    int32_t il_bg_x2 = 0;
    int32_t il_multidw_base_x = 0;
    int32_t il_last_multidw_base_x = 0;
    // The service writing the current DataWindow of a multi-DataWindow sheet,
    // while it writes: a cancel must reach it.
    n_dwr_service *ipo_multidw_service = nullptr;
    bool ib_multidw_progress = false;
    QPointer<pb::PowerObject> ipo_multidw_requestor;
    int32_t il_grid_width = 0;
    bool ib_grid = false;

protected:
    void of_reset_metadata_cache() override;

private:
    // ---- analysis into bands
    int of_addbands();
    int of_addband(const QString &as_band_name, int16_t ai_band_type, int16_t ai_group_level);
    std::shared_ptr<n_dwr_band> of_createband(const QString &as_band_name, int16_t ai_band_type,
                                              int16_t ai_group_level, int32_t al_subband_y);
    int of_getband(const QString &as_bandname, std::shared_ptr<n_dwr_band> &anvo_band) const;
    int of_splitband(const QString &as_band_name, int16_t ai_band_type, int16_t ai_group_level);
    void of_cache_metadata();
    int16_t of_groupcount();
    int of_set_yield(bool ab_yield_status);
    int of_show_progress(int16_t ai_progress);

    // Marks the export failed and shows the reason, titled "Error".
    void failWith(const QString &as_text);
    // Why the workbook refused cells, in the workbook library's words.
    QString writeFailureText() const;
    // The fewest sheet rows the detail band is sure to take: one a pass when a
    // control of it is written in every pass at or below the pass's top; else 0.
    int32_t leastDetailRows();
    // Multi-sheet mode: the progress window's top line names the sheet.
    void showSheetTitle();
    // Sets the typed reference and kind for a DataWindow, DataStore or
    // DataWindowChild; false (kind "other" or none) for anything else.
    bool takeRequestor(pb::PowerObject *apo_requestor);
    // The requestor's DataWindow engine for its kind; null for any other kind.
    pb::DwEngine *engine() const;

    QPointer<pb::PowerObject> ipo_requestor;
    int16_t ipo_requestortype = requestor_none;
    QPointer<pb::DataWindow> idw_requestor;
    QPointer<pb::DataStore> ids_requestor;
    QPointer<pb::DataWindowChild> idwc_requestor;

    // The progress record in use: the own one, or the parent's for a nested export.
    n_dwr_progress *ipo_progress = nullptr;
    std::unique_ptr<n_dwr_progress> iuo_own_progress;

    // In use: made here for a top-level export, the parent's for a nested one.
    n_dwr_grid *invo_global_vgrid = nullptr;
    std::unique_ptr<n_dwr_grid> iuo_own_vgrid;
    n_dwr_colors *invo_colors = nullptr;
    std::unique_ptr<n_dwr_colors> iuo_own_colors;
    n_dwr_worksheet *inv_sheet = nullptr;
    std::unique_ptr<n_dwr_sub> invo_sub;

    std::vector<bool> ib_group_newpage;
    std::vector<std::shared_ptr<n_dwr_band>> invo_bands;

    // The object cache, entry i of each describing the same object.
    std::vector<QString> is_object;
    std::vector<QString> is_object_band;
    std::vector<int32_t> il_object_nested_id;
    int32_t il_objectcount = -1;

    // Something failed (or was cancelled) since of_create.
    bool ib_failed = false;
    // What the run started by the progress window answered.
    int ii_work_result = 1;
    // The defaults, when the caller hands no options record.
    std::unique_ptr<n_dwr_service_parm> iuo_own_parm;
};
