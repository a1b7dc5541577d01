#pragma once

#include "export/field/n_dwr_band_base.h"
#include "export/field/n_dwr_cell.h"
#include "export/field/n_dwr_service_parm_base.h"
#include "export/field/za_ra2zaz_uvorozo.h"
#include "platform/runtime/Value.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace pb
{
class Expression;
class PowerObject;
class DwEngine;
struct DwItemView;
class DataWindow;
class DataStore;
class DataWindowChild;
} // namespace pb

class n_dwr_workbook;
class n_dwr_worksheet;
class n_dwr_format;
class n_xls_format;
class n_dwr_colors;
class n_dwr_service_base;
class n_dwr_service_parm;
class n_dwr_nested_service_parm;
class n_dwr_progress;
class n_dwr_grid;
class n_dwr_psr;

// A rectangle as the workbook library's overlap resolution takes it.
struct st_rect {
    int32_t x1 = 0;
    int32_t x2 = 0;
    int32_t y1 = 0;
    int32_t y2 = 0;
};
static_assert(sizeof(st_rect) == 16, "st_rect is handed to the workbook library as 16 bytes");

// The export's stand-in for one column, computed field, text or report control
// of the exported DataWindow: its place and extent per row in the DataWindow's
// units, its value per row and its cell format. Lines and rectangles derive from it.
//
// The geometry reads keep each property in a pair of a value and a marker: "-"
// not read yet, "" a constant held in the value, any other text a property that
// changes per row (for x, y, width and height its escaped expression).
class n_dwr_field
{
public:
    // The kind of the object being exported; the three DataWindow kinds are tested in this order.
    enum class RequestorKind { None, DataWindow, DataStore, DataWindowChild, Other };

    n_dwr_field();
    virtual ~n_dwr_field();
    n_dwr_field(const n_dwr_field &) = delete;
    n_dwr_field &operator=(const n_dwr_field &) = delete;

    // ---- named codes
    static constexpr int16_t dt_column = 1;
    static constexpr int16_t dt_compute = 2;
    static constexpr int16_t dt_text = 3;
    static constexpr int16_t dt_report = 4;
    static constexpr int16_t dt_line = 5;
    static constexpr int16_t dt_rect = 6;
    static constexpr int16_t dt_rect_border = 7;
    static constexpr int16_t cdt_text = 1;
    static constexpr int16_t cdt_checkbox = 2;
    static constexpr int16_t cdt_dddw = 3;
    static constexpr int16_t cdt_ddlb = 4;
    static constexpr int16_t cdt_codetable = 5;
    static constexpr int16_t cdt_report = 6;
    static inline const QString band_detail = QStringLiteral("1");
    static inline const QString band_header = QStringLiteral("2");
    static inline const QString band_footer = QStringLiteral("3");
    static inline const QString band_summary = QStringLiteral("4");
    static inline const QString band_groupheader = QStringLiteral("5");
    static inline const QString band_grouptrailer = QStringLiteral("6");

    // ---- state
    int16_t ii_dwo_type = 0;
    QString is_dwo_name;
    QString is_coltype;
    int16_t ii_colsize = 0;
    int32_t il_base_x = 0;
    int32_t il_base_y = 0;
    int32_t il_subband_y = 0;
    QString is_text;
    QPointer<pb::PowerObject> ipo_requestor;
    // The export's workbook and colour table; the export owns both.
    n_dwr_workbook *inv_book = nullptr;
    n_dwr_colors *invo_colors = nullptr;
    bool ib_color_expr = false, ib_bg_color_expr = false, ib_format_expr = false, ib_font_face_expr = false,
         ib_font_height_expr = false, ib_font_italic_expr = false, ib_font_underline_expr = false,
         ib_font_weight_expr = false, ib_font_escapement_expr = false, ib_alignment_expr = false;
    QString is_text_expr;
    QString is_color_expr, is_bg_color_expr, is_format_expr, is_font_face_expr, is_font_height_expr,
        is_font_italic_expr, is_font_underline_expr, is_font_weight_expr, is_font_escapement_expr,
        is_alignment_expr;
    bool ib_custom_format = false;
    int16_t ii_row_in_detail = 1;
    int32_t il_dw_row_count = 0;
    n_dwr_service_parm_base *inv_parm = nullptr;
    QString is_nested_instance_id;
    bool ib_autosize_height = false;
    std::shared_ptr<n_dwr_format> inv_format;
    int32_t il_format_ix = 0;
    bool ib_use_general_for_large_cols = true;
    n_dwr_band_base *inv_parent_band = nullptr;
    // Indexes in the band's row grid of the splits at the control's top and
    // bottom, as the band's row-by-row layout last set them.
    int32_t il_ysplit_ind_from = 0;
    int32_t il_ysplit_ind_to = 0;

    // The regional formats, read once per run for every control.
    static inline bool ib_system_format_cached = false;
    static inline QString is_system_date_format, is_system_shortdate_format, is_system_longdate_format,
        is_system_time_format, is_system_currency_format;
    static inline QStringList is_system_currency_format_parts;

    // ---- life cycle
    int16_t of_register(pb::PowerObject *apo_requestor, n_dwr_workbook *anv_book, n_dwr_colors *anvo_colors,
                        int32_t al_base_x, int32_t al_base_y, int32_t al_subband_y, bool ab_band_background);
    virtual int16_t of_register_dynamic(pb::PowerObject *apo_requestor);
    void of_setparentband(n_dwr_band_base *anv_band);
    int16_t of_use_band_bg(bool ab_enable);
    void of_setsubbandy(int32_t ai_subband_y);
    virtual void of_dispose();
    virtual bool of_render(n_dwr_worksheet *anv_sheet, int32_t al_row, int32_t al_base_y, int32_t al_units,
                           n_dwr_progress *apo_progress);
    int16_t of_dynamic_horisontal_layout(int32_t al_row, n_dwr_grid *anvo_hgrid);
    virtual int16_t of_init(const QString &as_dwo_name, int16_t ai_dwo_type);
    RequestorKind requestorKind() const { return ipo_requestortype; }

    // ---- report controls (n_dwr_field_nested.cpp)
    // Makes the export service of a report control; the export service's own
    // library supplies it, as this library lies below the service.
    using nested_service_maker = std::function<std::unique_ptr<n_dwr_service_base>()>;
    // Copies the parent report, takes the nested report of its first row and
    // prepares a service of its own on it (created by amaker, writing into this
    // control's workbook with the options anvo_parm and the record, which the
    // control keeps). 1 when ready; -1 for a source that is no DataWindow
    // control or store, a parent without rows or no service; else the
    // failing answer of the look-up, of_create or of_analyse_dw.
    int16_t of_createnestedservice(std::unique_ptr<n_dwr_nested_service_parm> anvo_nested_parm,
                                   n_dwr_service_parm *anvo_parm, const nested_service_maker &amaker);
    // Exports the nested rows of parent row al_row from output position
    // al_writer_row; answers how far the nested export moved the position, 0
    // when nothing was written (no service, a failed look-up, a failed export).
    int32_t of_process_nested(int32_t al_row, int32_t al_writer_row, n_dwr_grid *anvo_hgrid,
                              n_dwr_progress *apo_progress);
    // Cancels the nested export of a report control; nothing for other kinds.
    void of_cancel_nested();
    n_dwr_service_base *nestedService() const { return inv_nestedservice.get(); }
    n_dwr_nested_service_parm *nestedParm() const { return inv_nested_service_parm.get(); }

    // ---- description and evaluation
    // Every description and evaluation request of the control goes through here.
    virtual QString of_describe(const QString &as_expr) const;
    int32_t of_describe_expr(const QString &as_expr, int32_t al_row) const;
    int32_t of_describe_expr(const QString &as_expr, int32_t al_row, QString &as_prop_expr) const;
    QString of_describe_str_expr(const QString &as_expr, int32_t al_row) const;
    QString of_describe_str_expr(const QString &as_expr, int32_t al_row, QString &as_prop_expr) const;
    int32_t of_evaluate0(const QString &as_expr, int32_t al_row) const;
    QString of_evaluate_str0(const QString &as_expr, int32_t al_row) const;

    // ---- types
    virtual QString of_get_item_coltype();

    // ---- geometry
    virtual int32_t of_get_x1();
    virtual int32_t of_get_x1(int32_t al_row);
    virtual int32_t of_get_x2();
    virtual int32_t of_get_x2(int32_t al_row);
    virtual int32_t of_get_y1();
    virtual int32_t of_get_y1(int32_t al_row);
    virtual int32_t of_get_y2();
    virtual int32_t of_get_y2(int32_t al_row);
    virtual int32_t of_get_width(int32_t al_row);
    virtual int32_t of_get_height(int32_t al_row);
    // The height rowheight() gives a row of the requestor: what a grid row's
    // controls take. 0 without a requestor.
    virtual int32_t of_rowheight(int32_t al_row);
    int32_t of_get_band_y1();
    int32_t of_get_band_y2();
    virtual int16_t of_get_visible(int32_t al_row);
    virtual void of_getbgrect(st_rect &ast_rect, int32_t al_row);
    int16_t of_setrect(int32_t al_x1, int32_t al_y1, int32_t al_x2, int32_t al_y2);
    int32_t of_get_col_height_font(int16_t ai_col_width, const QString &str, const QString &font_name,
                                   bool font_italic, int16_t font_underline, int16_t font_weight,
                                   int16_t font_size);
    int32_t get_row_height_font(const QString &str, const QString &font_name, bool font_italic,
                                int16_t font_underline, int16_t font_weight, int16_t font_size,
                                bool fl_height);

    // ---- value
    virtual pb::Value of_getvalue(int32_t al_row);
    // What the band writes for a row: of_getvalue's value as a cell. A column
    // shown as it is read is taken from the rows where they lie, without a Value.
    virtual void of_getcell(int32_t al_row, n_dwr_cell &cell);
    pb::Value of_getvalue_dw(int32_t al_row);
    pb::Value of_getvalue_ds(int32_t al_row);
    pb::Value of_getvalue_dwc(int32_t al_row);

    // ---- cell format
    int16_t of_check_property(const QString &as_property_name, bool &ab_is_expression, QString &as_expression,
                              QString &as_value) const;
    virtual int16_t of_setformat();
    int32_t of_get_format(int32_t al_row);
    virtual QString of_descr_alignment();
    virtual int32_t of_descr_alignment2();
    int16_t of_eval_alignment(int32_t al_row);
    virtual int32_t of_descr_color2();
    virtual int32_t of_descr_bg_color2();
    int16_t of_eval_color(int32_t al_row);
    int16_t of_eval_bg_color(int32_t al_row);
    int32_t of_get_band_bg_color(int32_t al_row);
    virtual QString of_descr_font_face();
    virtual int32_t of_descr_font_height();
    virtual bool of_descr_font_italic();
    virtual int16_t of_descr_font_underline();
    virtual int16_t of_descr_font_weight2();
    virtual bool of_descr_font_weight();
    virtual int16_t of_descr_font_escapement();
    virtual int32_t of_descr_font_charset();
    virtual int32_t of_descr_font_family();
    int16_t of_eval_font_face(int32_t al_row);
    int16_t of_eval_font_height(int32_t al_row);
    int16_t of_eval_font_italic(int32_t al_row);
    int16_t of_eval_font_underline(int32_t al_row);
    int16_t of_eval_font_weight(int32_t al_row);
    int16_t of_eval_font_escapement(int32_t al_row);
    virtual QString of_descr_numformat();
    int16_t of_eval_numformat(int32_t al_row);

    // The same reads for the older writer's cell format: the values its setters
    // take (alignment words, palette indexes, a bold flag), from the same
    // evaluations as the forms above.
    int16_t of_eval_alignment(n_xls_format &anvo_format, int32_t al_row);
    int16_t of_eval_numformat(n_xls_format &anvo_format, int32_t al_row);
    // The palette index of the constant text or background colour; -1 when it
    // cannot be read (or the background is transparent).
    int16_t of_descr_color();
    int16_t of_descr_bg_color();
    int16_t of_eval_color(n_xls_format &anvo_format, int32_t al_row);
    int16_t of_eval_bg_color(n_xls_format &anvo_format, int32_t al_row);
    // As of_eval_color/of_eval_bg_color, but the colour's own palette index,
    // and 1 also when nothing was set.
    int16_t of_set_color(n_xls_format &a_format, int32_t al_row);
    int16_t of_set_bg_color(n_xls_format &a_format, int32_t al_row);
    int16_t of_eval_font_face(n_xls_format &anvo_format, int32_t al_row);
    int16_t of_eval_font_height(n_xls_format &anvo_format, int32_t al_row);
    int16_t of_eval_font_italic(n_xls_format &anvo_format, int32_t al_row);
    int16_t of_eval_font_underline(n_xls_format &anvo_format, int32_t al_row);
    int16_t of_eval_font_weight(n_xls_format &anvo_format, int32_t al_row);
    QString of_change_format(QString &as_format, const QString &as_type);
    QString of_get_system_currency_format();

protected:
    virtual int16_t of_get_column_display_type();
    // Fills as_id with the ids, as read, of the columns of adw that show a
    // drop-down DataWindow, in the order of its object list; 1.
    int16_t of_getdddwcolumnids(pb::DataWindowChild &adw, QStringList &as_id);

    int32_t il_cached_y1 = -1000000000;
    QString is_expr_y1 = QStringLiteral("-");
    int32_t il_cached_x1 = -1;
    QString is_expr_x1 = QStringLiteral("-");
    int32_t il_cached_height = -1;
    QString is_expr_height = QStringLiteral("-");
    int32_t il_cached_y2 = -1000000000;
    QString is_expr_y2 = QStringLiteral("-");
    int32_t il_cached_width = -1;
    QString is_expr_width = QStringLiteral("-");
    int32_t il_cached_x2 = -1;
    QString is_expr_x2 = QStringLiteral("-");

    RequestorKind ipo_requestortype = RequestorKind::None;
    QPointer<pb::DataWindow> idw_requestor;
    QPointer<pb::DataStore> ids_requestor;
    QPointer<pb::DataWindowChild> idwc_requestor;
    int16_t ii_column_display_type = 0;
    bool ib_usetrc = false;
    int32_t il_child_cache_row = -1;
    n_dwr_psr *inv_nested_data = nullptr;
    bool ib_disable_lookup_display = false;
    int32_t il_id = 0;
    QString is_parent_band_id;
    bool ib_band_bg = false;
    za_ra2zaz_uvorozo uo_app;

    // The engine behind the requestor of the registered kind; null for any other kind.
    pb::DwEngine *requestorEngine() const;

    // ---- nested reports (n_dwr_field_nested.cpp)
    // The copy of the whole parent report, definition and rows, that a report
    // control reaches its nested reports through; the nested report of the
    // copy's first row as last obtained; the parent row at the copy's front.
    std::unique_ptr<pb::DataStore> ids_reportdata;
    QPointer<pb::DataWindowChild> idwc_child_cache;
    int32_t il_front_row = 1;
    // The nested export's record, shared with its service, and the service,
    // which reads the child held by ids_reportdata: declared after both so
    // that it goes first.
    std::unique_ptr<n_dwr_nested_service_parm> inv_nested_service_parm;
    std::unique_ptr<n_dwr_service_base> inv_nestedservice;
    // Copies the parent report into ids_reportdata in the composite style and
    // obtains the nested report of its first row: 1, -1 for a source that is
    // no DataWindow control or store or has no rows, else GetChild's answer.
    int16_t of_copy_parent_report();
    // The nested report of parent row al_row (rows asked in ascending order);
    // null when the look-up fails, and then nothing is kept: the next call
    // looks up again.
    pb::DataWindowChild *of_nested_child(int32_t al_row);
    // A free-standing store with the child's definition and, when asked, a copy of its rows.
    std::unique_ptr<pb::DataStore> of_dwc2ds(pb::DataWindowChild &adwc_src, std::optional<bool> ab_copydata);

private:
    pb::Value valueFrom(pb::DwEngine &lpo_requestor, int32_t al_row);
    QString of_unquote(const QString &as_str) const;
    // The data row a band row shows for this control.
    int32_t displayedRow(int32_t al_row) const { return al_row + ii_row_in_detail - 1; }
    // The answer to an expression for the data row a band row shows; false, and
    // nothing asked, past the last row.
    bool evaluateRow(const QString &as_expr, int32_t al_row, QString &answer) const;
    // evaluateRow for a setter of the control's own format: false without one.
    bool evaluateForRow(const QString &as_expr, int32_t al_row, QString &answer) const;
    // The display format an expression gives a row, converted for the workbook.
    bool evaluateNumFormat(int32_t al_row, QString &format);
    // The palette index of a colour answer, translated through the colour table.
    int16_t paletteIndex(const QString &as_color) const;
    // The translated palette index of an expression's colour for a row; -1 past
    // the rows, for an answer that is no number, or for a colour without one.
    int16_t evalPaletteIndex(const QString &as_expr, int32_t al_row) const;
    // The palette index of the colour an expression gives a row, taken as it
    // is (not translated); 0 when there is nothing to set.
    int16_t ownPaletteIndex(const QString &as_expr, int32_t al_row) const;
    // The evaluation request of an expression for a row.
    static QString evaluateRequest(const QString &expr, int32_t row);
    // Reads a numeric property for a row through the value/marker pair.
    int32_t readCached(const QString &property, int32_t row, int32_t &cached, QString &marker, int32_t sub);

    // What the description language answers for an evaluate request of EXPR
    // (written as inside QUOTE, escapes and all) for a row, through an expression
    // parsed once per export instead of a request parsed per cell.
    QString evaluateKept(const QString &expr, int32_t row, QChar quote = QLatin1Char('"')) const;
    // Describe through what was kept: constant answers read once, evaluate
    // requests answered by prepared expressions. Answers as Describe would.
    QString describeKept(const QString &as_expr) const;
    // Forgets what was kept when the requestor or its definition changed.
    void checkKept(const pb::DwEngine &e) const;
    // The described answers of the object's constant properties, read once: the
    // export asks for them for every cell. Evaluate requests are not kept.
    mutable QHash<QString, QString> ih_described;
    // The escaped expression of a property that carries one, by the property's answer.
    mutable QHash<QString, QString> ih_described_expr;
    // Expressions prepared for evaluation by their escaped text; null for a text
    // the evaluate request would read differently (it goes through Describe).
    mutable QHash<QString, std::shared_ptr<const pb::Expression>> ih_prepared;
    // The display texts of a drop-down or code-table column by its code (a
    // number by its bits, or a text), for the rows of one export.
    mutable QHash<quint64, QString> ih_lookup_number;
    mutable QHash<QString, QString> ih_lookup_text;
    mutable const pb::DwEngine *ipo_kept_engine = nullptr;
    mutable quint64 il_kept_revision = 0;
    // A number read from a constant property (no expression), kept for the
    // requestor and definition revision it was read from: the band asks for
    // ".visible" and ".height" in every row.
    struct KeptNumber {
        const pb::DwEngine *engine = nullptr;
        quint64 revision = 0;
        int32_t value = 0;
    };
    // of_describe_expr(KEY, ROW, EXPR) through KEPT: the kept number while the
    // requestor and its definition stay, else asked and kept when the answer was
    // a constant read through the kept descriptions.
    int32_t describeExprKept(const QString &key, int32_t row, QString &expr, KeptNumber &kept) const;
    // Whether the height's marker is "-" (read it again); compared in place, as
    // a grid asks for every cell.
    bool heightToRead() const
    {
        return is_expr_height.size() == 1 && is_expr_height.at(0) == QLatin1Char('-');
    }
    // The kept number while the requestor and its definition stay; false when it must be asked.
    bool readKept(const KeptNumber &kept, int32_t &value) const;
    // Set by describeKept when its answer came from the constant descriptions.
    mutable bool ib_described_kept = false;
    mutable KeptNumber ik_visible;
    mutable KeptNumber ik_height;
    // The column a column control reads (0 for none), looked up once per definition.
    mutable KeptNumber ik_column;
    // The ".id" a text-display column reads its item by, once per definition.
    mutable KeptNumber ik_text_id;
    int columnNumberKept(const pb::DwEngine &e) const;
    // The ".id" of a text-display column, once per definition.
    int textIdKept(const pb::DwEngine &e) const;
    // of_getcell from the rows' storage; false when the general road must answer.
    bool peekCell(int32_t al_row, n_dwr_cell &cell);
    bool peekDisplay(const pb::DwEngine &e, const pb::DwItemView &item, n_dwr_cell &cell);
    // The keys "NAME.height" and "NAME.visible", asked for every cell: built
    // once per object name instead of per request.
    const QString &heightKey();
    const QString &visibleKey();
    void checkKeys();
    QString is_keys_name;
    QString is_key_height;
    QString is_key_visible;
};
