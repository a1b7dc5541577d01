/*
 * Prepares one band of a DataWindow for export to a worksheet: it reads the band's settings from
 * the requesting object through Describe and turns the vertical positions of the band and its
 * fields into splits of a row grid. of_register() has to come before of_init(), which needs the
 * stored requestor, offsets and options. A band of fixed height gets its row grid in of_init();
 * one of variable height gets it in of_dynamic_horisontal_layout(), once a row's height is known.
 * of_register_dynamic() later switches the band and its fields to another requestor.
 */
#include "export/band/n_dwr_band.h"

#include "export/band/n_dwr_grid.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/field/n_dwr_field.h"
#include "export/util/n_cst_hash_long.h"
#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/workbook/Workbook.h"

namespace
{

// A description answer that carries no value.
bool isNoValue(const QString &answer)
{
    return answer.isNull() || answer.isEmpty() || answer == QLatin1String("!") ||
           answer == QLatin1String("?");
}

// A description answer as a number; whatever is not one counts as 0.
int32_t toNumber(const QString &answer)
{
    bool ok = false;
    // Fractions are cut off, so "12.9" gives 12, while "!" gives 0. A height that cannot be read
    // therefore ends up as a disabled fixed band in of_init().
    const double d = answer.trimmed().toDouble(&ok);
    return ok ? int32_t(d) : 0;
}

// A new grid whose tolerance is the base one scaled to the band's units.
std::unique_ptr<n_dwr_grid> scaledGrid(double conv)
{
    auto grid = std::make_unique<n_dwr_grid>();
    // The product is cut, not rounded: an initial ratio of 10 with a conv of 0.25 gives 2.
    grid->ii_round_ratio = int16_t(int32_t(grid->ii_round_init_ratio * conv));
    return grid;
}

} // namespace

// The flag still has its initial value here. of_register() may change it later but neither creates
// nor destroys the store, so the handle can be 0 whatever the flag says.
n_dwr_band::n_dwr_band()
{
    // Every band gets its store of overlapped objects at creation; the
    // options only decide later whether anything is put in it.
    if (ib_trim_overlapped)
        iul_oostorage = wbl::g_createOverlappedObjects();
}

n_dwr_band::~n_dwr_band()
{
    // The band owns both handles, and 0 means there is none. of_copyfrom() leaves them out, so two
    // bands never destroy the same one.
    if (iul_oostorage != 0) {
        wbl::oo_destroy(iul_oostorage);
        iul_oostorage = 0;
    }
    if (iul_bg != 0) {
        wbl::bb_destroy(iul_bg);
        iul_bg = 0;
    }
}

// ------------------------------------------------------------------ requestor

bool n_dwr_band::takeRequestor(pb::PowerObject *apo_requestor)
{
    // A null requestor and one of an unknown kind both fail, but with different type marks. The
    // row count is read once, when the requestor is accepted; later changes in the number of rows
    // are not seen until a requestor is taken again.
    if (!apo_requestor) {
        ipo_requestortype = requestor_none;
        return false;
    }
    if (auto *dw = qobject_cast<pb::DataWindow *>(apo_requestor)) {
        ipo_requestortype = requestor_datawindow;
        idw_requestor = dw;
        il_dw_row_count = int32_t(dw->RowCount());
        return true;
    }
    if (auto *ds = qobject_cast<pb::DataStore *>(apo_requestor)) {
        ipo_requestortype = requestor_datastore;
        ids_requestor = ds;
        il_dw_row_count = int32_t(ds->RowCount());
        return true;
    }
    if (auto *dwc = qobject_cast<pb::DataWindowChild *>(apo_requestor)) {
        ipo_requestortype = requestor_datawindowchild;
        idwc_requestor = dwc;
        il_dw_row_count = int32_t(dwc->RowCount());
        return true;
    }
    ipo_requestortype = requestor_other;
    return false;
}

pb::DataStore *n_dwr_band::dataStoreRequestor() const
{
    return ids_requestor.data();
}

pb::DataWindow *n_dwr_band::dataWindowRequestor() const
{
    return idw_requestor.data();
}

pb::DataWindowChild *n_dwr_band::dataWindowChildRequestor() const
{
    return idwc_requestor.data();
}

pb::DwEngine *n_dwr_band::requestorEngine() const
{
    // The type mark decides, not which pointer is set, because takeRequestor() does not clear the
    // pointers of the other kinds. The result can be null, so callers must test it.
    switch (ipo_requestortype) {
    case requestor_datawindow:
        return idw_requestor.data();
    case requestor_datastore:
        return ids_requestor.data();
    case requestor_datawindowchild:
        return idwc_requestor.data();
    default:
        return nullptr;
    }
}

// ------------------------------------------------------------------ life cycle

int16_t n_dwr_band::of_register(pb::PowerObject *apo_requestor, n_dwr_workbook *anv_book,
                                n_dwr_worksheet *anv_sheet, n_dwr_service_parm *anvo_parm,
                                n_dwr_colors *anvo_colors, int16_t ai_rows_per_detail, int32_t al_base_x,
                                int32_t al_base_y, int32_t al_subband_y)
{
    il_base_x = al_base_x;
    il_base_y = al_base_y;
    il_subband_y = al_subband_y;
    ipo_requestor = apo_requestor;
    // On failure the offsets and the raw requestor are already stored, but the book, sheet,
    // colours and options are left as they were.
    if (!takeRequestor(apo_requestor))
        return -1;
    inv_book = anv_book;
    inv_sheet = anv_sheet;
    invo_parm = anvo_parm;
    invo_colors = anvo_colors;
    ii_rows_per_detail = ai_rows_per_detail;
    // Without an options record the defaults hold.
    ib_trim_overlapped = invo_parm ? invo_parm->ib_trim_overlapped : n_dwr_service_parm().ib_trim_overlapped;
    return 1;
}

int16_t n_dwr_band::of_init(const QString &as_band_name, int16_t ai_band_type, int16_t ai_group_level,
                            bool ab_newpage, n_dwr_grid *anvo_vgrid)
{
    is_band_name = as_band_name;
    ii_band_type = ai_band_type;
    ii_group_level = ai_group_level;
    ib_newpage = ab_newpage;

    ib_autosize_band_height = of_describe(QStringLiteral("datawindow.") + is_band_name +
                                          QStringLiteral(".height.autosize")) == QLatin1String("yes");
    ii_processing = int16_t(toNumber(of_describe(QStringLiteral("datawindow.processing"))));
    ib_grid = (ii_processing == 1);
    // The flag is only raised here, never cleared, so a band already marked as variable stays
    // variable without autosize.
    if (ib_autosize_band_height)
        ib_variable_band_height = true;
    ii_dw_processing = int16_t(toNumber(of_describe(QStringLiteral("Datawindow.Processing"))));

    // A grid passed in is shared and stays the caller's, so it must outlive its use here.
    // Otherwise the band makes its own and invo_vgrid merely points to it.
    if (anvo_vgrid) {
        invo_vgrid = anvo_vgrid;
    } else {
        invo_own_vgrid = scaledGrid(id_conv);
        invo_vgrid = invo_own_vgrid.get();
    }

    if (ai_band_type == 3 && ii_rows_per_detail > 1)
        of_find_row_in_detail();

    if (!ib_variable_band_height) {
        invo_hgrid = scaledGrid(id_conv);
        ii_band_height = int16_t(
            toNumber(of_describe(QStringLiteral("datawindow.") + is_band_name + QStringLiteral(".height"))));
        // A negative base takes its share off the height: 80 with a base of -20 leaves 60, and a
        // base of -80 leaves 0, which disables the band.
        if (il_base_y < 0)
            ii_band_height = int16_t(ii_band_height + il_base_y);
        if (ii_band_height > 0) {
            ib_enabled = true;
            if (invo_parm && invo_parm->ib_keep_band_height) {
                il_ysplit_ind_from = invo_hgrid->of_add_split(0);
                il_ysplit_ind_to = invo_hgrid->of_add_split(ii_band_height);
            }
            // Rows lie between neighbouring splits, so 3 splits make 2 rows. Without splits the
            // difference is -1, which is held at 0.
            il_row_cnt = std::max<int32_t>(0, invo_hgrid->of_get_split_count() - 1);
        } else {
            ib_enabled = false;
        }
    } else {
        // No height is known yet, so the band counts as enabled and is measured later, row by row.
        ib_enabled = true;
    }

    switch (ai_band_type) {
    case 1:
        is_band_id = band_header;
        break;
    case 2:
        is_band_id = band_groupheader;
        break;
    case 3:
        is_band_id = band_detail;
        break;
    case 4:
        is_band_id = band_grouptrailer;
        break;
    case 5:
        is_band_id = band_summary;
        break;
    case 6:
        is_band_id = band_footer;
        break;
    default:
        break;
    }

    of_sort_fields();
    of_init_bg_fillers();
    return 1;
}

int16_t n_dwr_band::of_register_dynamic(pb::PowerObject *apo_requestor)
{
    ipo_requestor = apo_requestor;
    if (!takeRequestor(apo_requestor))
        return -1;
    // Both bounds are needed: of_dispose() empties the list but does not reset ii_fields_count.
    // When the requestor is refused above, the fields keep their former one.
    for (int i = 0; i < ii_fields_count && i < int(invo_fields.size()); ++i) {
        if (invo_fields[size_t(i)])
            invo_fields[size_t(i)]->of_register_dynamic(apo_requestor);
    }
    return 1;
}

int16_t n_dwr_band::of_dynamic_horisontal_layout(int32_t al_row)
{
    const bool autosized_detail = ib_variable_band_height && ii_band_type == 3;
    // An autosized detail row is as high as that row; any other band as designed.
    const QString height =
        autosized_detail
            ? of_describe(QStringLiteral("evaluate('rowheight()',") + QString::number(al_row) +
                          QLatin1Char(')'))
            : of_describe(QStringLiteral("datawindow.") + is_band_name + QStringLiteral(".height"));
    ii_band_height = int16_t(toNumber(height));
    // A row without height adds no splits and leaves the earlier split indexes as they are; this
    // still counts as success.
    if (ii_band_height <= 0)
        return 1;
    // A band of variable height made no row grid of its own at initialisation.
    if (!invo_hgrid)
        invo_hgrid = scaledGrid(id_conv);
    const bool grid_style = ii_dw_processing == 1;
    const int32_t bottom = il_base_y + ii_band_height;
    if (invo_parm && invo_parm->ib_keep_band_height) {
        il_ysplit_ind_from = invo_hgrid->of_add_split(il_base_y);
        il_ysplit_ind_to = invo_hgrid->of_add_split(bottom);
    } else if (grid_style && ib_variable_band_height) {
        // The field loop gives il_ysplit_ind_to to each cell of an autosized grid row, so the
        // bottom split must exist before the loop. Either this branch or the one above has set it
        // by then.
        il_ysplit_ind_to = invo_hgrid->of_add_split(bottom);
    }
    for (int i = 0; i < ii_fields_count && i < int(invo_fields.size()); ++i) {
        n_dwr_field *f = invo_fields[size_t(i)].get();
        if (!f || f->ii_dwo_type == dt_report)
            continue;
        // The grid's tolerance is allowed for: with a bottom of 100 and a ratio of 2, a field
        // starting at 102 is laid out and one at 103 is skipped.
        if (f->of_get_y1() > bottom + invo_hgrid->ii_round_ratio)
            continue;
        f->il_ysplit_ind_from = invo_hgrid->of_add_split(f->of_get_y1(al_row));
        // In a grid every cell of an autosized row reaches down to the row's bottom.
        f->il_ysplit_ind_to = grid_style && autosized_detail ? il_ysplit_ind_to
                                                             : invo_hgrid->of_add_split(f->of_get_y2(al_row));
    }
    return 1;
}

int16_t n_dwr_band::of_set_row_height(int32_t)
{
    return 1;
}

void n_dwr_band::of_cancel()
{
    // The band's own flag is set first; nested reports are then told through the cancel_nested
    // hook, if one is installed.
    ib_cancel = true;
    const n_dwr_band_extensions &ext = extensions();
    for (int i = 0; i < ii_fields_count && i < int(invo_fields.size()); ++i) {
        const auto &f = invo_fields[size_t(i)];
        if (f && f->ii_dwo_type == dt_report && ext.cancel_nested)
            ext.cancel_nested(*f);
    }
}

int32_t n_dwr_band::of_countnested() const
{
    int32_t n = 0;
    for (const auto &f : invo_fields) {
        if (f && f->ii_dwo_type == dt_report)
            ++n;
    }
    return n;
}

void n_dwr_band::of_dispose()
{
    // Each field is disposed of explicitly because the list holds shared pointers: clearing it
    // alone would not end a field that is also held elsewhere.
    for (const auto &f : invo_fields) {
        if (f)
            f->of_dispose();
    }
    invo_fields.clear();
}

// ------------------------------------------------------------------ description

QString n_dwr_band::of_describe(const QString &as_expr) const
{
    pb::DwEngine *e = requestorEngine();
    // Without an engine the answer is "!", which toNumber() turns into 0 and which fails the
    // comparison with "yes".
    return e ? e->Describe(as_expr) : QStringLiteral("!");
}

int16_t n_dwr_band::of_check_property(const QString &as_property_name, bool &ab_is_expression,
                                      QString &as_expression, QString &as_value) const
{
    // A leading "::" marks a complete request: "::Datawindow.Color" asks for "Datawindow.Color",
    // while plain "Color" in a band named detail asks for "Datawindow.detail.Color".
    const QString request =
        as_property_name.startsWith(QLatin1String("::"))
            ? as_property_name.mid(2)
            : QStringLiteral("Datawindow.") + is_band_name + QLatin1Char('.') + as_property_name;
    pb::DwEngine *e = requestorEngine();
    const QString answer = e ? e->Describe(request) : QString();
    // On -1 all three output arguments keep what the caller had in them.
    if (isNoValue(answer))
        return -1;
    QString value;
    // A tab separates the value from its expression, with quotes around the whole. For example,
    // "255, a tab, then if(a>1,255,0)" in quotes gives the value 255 and the expression
    // if(a>1,255,0). Without a tab only as_value is written, so the flag and the expression keep
    // their former contents.
    const qsizetype tab = answer.indexOf(QLatin1Char('\t'));
    if (tab >= 0) {
        as_expression = answer.mid(tab + 1);
        if (as_expression.endsWith(QLatin1Char('"')))
            as_expression.chop(1);
        ab_is_expression = !as_expression.trimmed().isEmpty();
        value = answer.left(tab);
        if (value.startsWith(QLatin1Char('"')))
            value.remove(0, 1);
    } else {
        value = answer;
    }
    as_value = value;
    return 1;
}

int32_t n_dwr_band::of_descr_bg_color()
{
    QString value;
    const int16_t rc = of_check_property(QStringLiteral("Color"), ib_bg_color_expr, is_bg_color_expr, value);
    bool isNumber = false;
    value.toLongLong(&isNumber);
    const bool transparent =
        !ib_bg_color_expr && (value == QLatin1String("553648127") || value == QLatin1String("536870912"));
    // The colour of the whole DataWindow steps in when the band has no answer, no numeric value,
    // or a transparent colour without an expression. If that request fails too, value still holds
    // the band's answer, and text that is not a number ends as 0 below.
    if (rc != 1 || !isNumber || transparent)
        of_check_property(QStringLiteral("::Datawindow.Color"), ib_bg_color_expr, is_bg_color_expr, value);
    bool ok = false;
    const qlonglong colour = value.toLongLong(&ok);
    return ok ? int32_t(colour) : 0;
}

// ------------------------------------------------------------------ whole band

int16_t n_dwr_band::of_sort_fields()
{
    std::vector<std::shared_ptr<n_dwr_field>> others, reports;
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const size_t n = std::min(size_t(std::max<int16_t>(ii_fields_count, 0)), invo_fields.size());
    for (size_t i = 0; i < n; ++i) {
        if (invo_fields[i] && invo_fields[i]->ii_dwo_type == dt_report)
            reports.push_back(invo_fields[i]);
        else
            others.push_back(invo_fields[i]);
    }
    size_t pos = 0;
    // Order within each group is kept, so A, R1, B, R2 with two reports R1 and R2 becomes A, B,
    // R1, R2. Empty entries travel with the ordinary fields, so exactly the first n slots are
    // refilled.
    for (auto &f : others)
        invo_fields[pos++] = std::move(f);
    for (auto &f : reports)
        invo_fields[pos++] = std::move(f);
    return 1;
}

// Copies settings and references, not contents: the fields, the two native handles and the
// ownership of a self-made column grid stay with the source.
void n_dwr_band::of_copyfrom(const n_dwr_band &anv_band)
{
    ib_variable_band_height = anv_band.ib_variable_band_height;
    ib_autosize_band_height = anv_band.ib_autosize_band_height;
    id_x_coef = anv_band.id_x_coef;
    id_y_coef = anv_band.id_y_coef;
    id_conv = anv_band.id_conv;
    ii_units = anv_band.ii_units;
    ib_nested = anv_band.ib_nested;
    ipo_progress = anv_band.ipo_progress;
    invo_nested_parm = anv_band.invo_nested_parm;
    il_grid_detail_width = anv_band.il_grid_detail_width;
    il_base_x = anv_band.il_base_x;
    il_base_y = anv_band.il_base_y;
    il_subband_y = anv_band.il_subband_y;
    ipo_requestor = anv_band.ipo_requestor;
    ipo_requestortype = anv_band.ipo_requestortype;
    idw_requestor = anv_band.idw_requestor;
    il_dw_row_count = anv_band.il_dw_row_count;
    ids_requestor = anv_band.ids_requestor;
    idwc_requestor = anv_band.idwc_requestor;
    inv_book = anv_band.inv_book;
    inv_sheet = anv_band.inv_sheet;
    invo_parm = anv_band.invo_parm;
    invo_colors = anv_band.invo_colors;
    ii_rows_per_detail = anv_band.ii_rows_per_detail;
    is_band_name = anv_band.is_band_name;
    ii_band_type = anv_band.ii_band_type;
    ii_group_level = anv_band.ii_group_level;
    ib_newpage = anv_band.ib_newpage;
    ii_processing = anv_band.ii_processing;
    ib_grid = anv_band.ib_grid;
    ii_dw_processing = anv_band.ii_dw_processing;
    // Both bands now use the same grids, so a split added through one shows up in the other. If
    // the source made its own column grid, it must outlive this copy, which gets only the pointer.
    invo_vgrid = anv_band.invo_vgrid;
    invo_hgrid = anv_band.invo_hgrid;
    ii_band_height = anv_band.ii_band_height;
    ib_enabled = anv_band.ib_enabled;
    il_row_cnt = anv_band.il_row_cnt;
    is_band_id = anv_band.is_band_id;
}
