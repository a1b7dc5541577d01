// The analysis of the exported DataWindow into the list of band objects, and
// the cutting of one band into pieces below reports that grow with their content.
#include "export/service/n_dwr_service.h"

#include "export/band/n_dwr_band.h"
#include "export/field/n_dwr_nested_service_parm.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/band/n_dwr_sub.h"
#include "export/field/dw_numbers.h"
#include "export/field/n_dwr_field.h"
#include "export/format/n_dwr_string.h"
#include "platform/datawindow/DataStore.h"

#include <algorithm>

// Turns the requestor's description into invo_bands, the list the row loop later walks in order.
// of_analyse_dw fixes the origin and the row step, of_addbands picks the bands the options allow,
// and of_splitband sorts each band's objects by their top and hands them to pieces made by
// of_createband. Pieces that receive no field are left out. While objects are placed, il_bg_x2
// grows to the rightmost edge, which is then given to the listed bands. The unit converter, sheet
// and grid must already be set, because each piece is built with them.
int n_dwr_service::of_analyse_dw(int16_t ai_percent_of_analyse)
{
    if (ib_nested && invo_nested_parm) {
        il_base_x = invo_nested_parm->il_nested_x;
        il_base_y = invo_nested_parm->il_nested_y;
    }
    if (ib_show_progress && !ib_nested)
        of_show_progress(0);

    // The row loop advances by this number and leastDetailRows divides by it, so anything below 1,
    // such as an answer that is not a number, becomes 1; a step of 0 would never end the loop.
    ii_rows_per_detail = dw_numbers::toInteger(of_describe(QStringLiteral("DataWindow.rows_per_detail")));
    if (ii_rows_per_detail < 1)
        ii_rows_per_detail = 1;

    const int li_ret = of_addbands();
    if (li_ret == 1 && ib_show_progress && !ib_nested)
        of_show_progress(ai_percent_of_analyse);
    // Left off for a top-level export, which settles its rows after each band; a nested run turns
    // it on itself at the start of of_process_work.
    ib_defer_update_y = false;
    return li_ret;
}

int n_dwr_service::of_addbands()
{
    const int16_t n = of_groupcount();
    // Measured before any band is made, because of_createband copies the width into each piece.
    if (ib_grid)
        il_grid_width = of_find_grid_detail_width();

    QStringList bandNames;
    n_dwr_string().of_stringtoarray(of_describe(QStringLiteral("datawindow.bands")), QStringLiteral("\t"), bandNames);

    const n_dwr_service_parm defaults;
    const n_dwr_service_parm &parm = invo_parm ? *invo_parm : defaults;

    // The order of the calls from here on is the order of writing within a pass. With two groups
    // it is trailer.2, trailer.1, footer, header, header.1, header.2, detail, summary, so the
    // groups that end are closed, innermost first, before new ones open.
    if (parm.ib_group_trailer) {
        for (int16_t level = n; level >= 1; --level)
            of_addband(QStringLiteral("trailer.") + QString::number(level), 4, level);
    }
    if (parm.ib_footer)
        of_addband(QStringLiteral("footer"), 6, 0);
    for (const QString &name : bandNames) {
        // Takes "header" and other names that start with it but have no dot next; "header.1" is a
        // group header and is added by level below.
        if (name.left(6) == QLatin1String("header") && name.left(7) != QLatin1String("header.") && parm.ib_header)
            of_addband(name, 1, 0);
    }
    if (parm.ib_group_header) {
        for (int16_t level = 1; level <= n; ++level)
            of_addband(QStringLiteral("header.") + QString::number(level), 2, level);
    }
    if (parm.ib_detail)
        of_addband(QStringLiteral("detail"), 3, 0);
    if (parm.ib_summary)
        of_addband(QStringLiteral("summary"), 5, 0);

    // One background range for every band: from the origin to the rightmost object.
    for (int i = 0; i < ii_band_count && i < int(invo_bands.size()); ++i) {
        // Must wait until the last band is split, since any object of any band can still push
        // il_bg_x2 further right.
        if (invo_bands[size_t(i)])
            invo_bands[size_t(i)]->of_set_bg_x(il_base_x, il_bg_x2);
    }
    if (ib_show_progress)
        of_set_yield(true);
    return 1;
}

int n_dwr_service::of_addband(const QString &as_band_name, int16_t ai_band_type, int16_t ai_group_level)
{
    return of_splitband(as_band_name, ai_band_type, ai_group_level);
}

// Builds one piece in two steps, of_register and then of_init, and answers null when either
// refuses, so a caller never holds a half-prepared band.
std::shared_ptr<n_dwr_band> n_dwr_service::of_createband(const QString &as_band_name, int16_t ai_band_type,
                                                         int16_t ai_group_level, int32_t al_subband_y)
{
    auto band = std::make_shared<n_dwr_band>();
    band->id_x_coef = invo_sub->of_get_cur_coef_x();
    band->id_y_coef = invo_sub->of_get_cur_coef_y();
    band->id_conv = invo_sub->of_get_conv_x();
    band->ii_units = ii_units;
    band->ib_nested = ib_nested;
    band->ipo_progress = ipo_progress;
    band->invo_nested_parm = invo_nested_parm;
    band->il_grid_detail_width = il_grid_width;

    // Every piece starts at the band's top (base y 0); the piece's own origin
    // is its distance below that top.
    if (band->of_register(ipo_requestor.data(), inv_book, inv_sheet, invo_parm, invo_colors, ii_rows_per_detail,
                          il_base_x, 0, al_subband_y) != 1)
        return nullptr;

    bool newpage = false;
    // Levels count from 1 and the list from 0, so level 2 reads entry 1. Level 0, used for bands
    // outside the groups, keeps false.
    if (ai_group_level > 0 && size_t(ai_group_level) <= ib_group_newpage.size())
        newpage = ib_group_newpage[size_t(ai_group_level - 1)];
    if (band->of_init(as_band_name, ai_band_type, ai_group_level, newpage, invo_global_vgrid) != 1)
        return nullptr;
    return band;
}

// Finds the first listed piece with the name; a band that was split has several, and the topmost
// comes first. On -1 the caller's pointer is left as it was.
int n_dwr_service::of_getband(const QString &as_bandname, std::shared_ptr<n_dwr_band> &anvo_band) const
{
    QString name = as_bandname;
    const bool foreground = !invo_parm || invo_parm->ib_foreground;
    const bool background = !invo_parm || invo_parm->ib_background;
    // The foreground and background layers have no entry of their own in the list and are answered
    // with the header band, unless the options switch them off. Without an options record both
    // count as on.
    if (name == QLatin1String("foreground")) {
        if (!foreground)
            return -1;
        name = QStringLiteral("header");
    }
    if (name == QLatin1String("background")) {
        if (!background)
            return -1;
        name = QStringLiteral("header");
    }
    for (int i = 0; i < ii_band_count && i < int(invo_bands.size()); ++i) {
        if (invo_bands[size_t(i)] && invo_bands[size_t(i)]->is_band_name == name) {
            anvo_band = invo_bands[size_t(i)];
            return 1;
        }
    }
    return -1;
}

int n_dwr_service::of_splitband(const QString &as_band_name, int16_t ai_band_type, int16_t ai_group_level)
{
    // Fills the lists read below; il_objectcount starts at -1, and the loop would find no objects
    // without this.
    of_cache_metadata();

    // A height of 0 means nothing to show, and skipping such a band is no failure. An autosize
    // band is kept even at height 0, as its content can make it grow.
    if (of_describe(QStringLiteral("datawindow.") + as_band_name + QStringLiteral(".height.autosize")) !=
        QLatin1String("yes")) {
        if (of_describe(QStringLiteral("datawindow.") + as_band_name + QStringLiteral(".height")) == QLatin1String("0"))
            return 1;
    }

    // The band's objects in ascending order of their top for row 1.
    pb::DataStore sorter;
    sorter.SetDataObject(QStringLiteral("v_er2udo_rodova_duda"));
    QString unused;
    for (int32_t i = 0; i < il_objectcount; ++i) {
        if (is_object_band[size_t(i)] != as_band_name)
            continue;
        const long row = sorter.InsertRow(0);
        // The cache position is stored counting from 1, so that after sorting each row still leads
        // back to its object through index - 1.
        sorter.SetItem(row, QStringLiteral("index"), pb::Value(long(i + 1)));
        sorter.SetItem(row, QStringLiteral("sort_key"),
                       pb::Value(long(of_describe_expr(is_object[size_t(i)] + QStringLiteral(".y"), 1, unused))));
    }
    // Ascending tops matter: an object below a growing report has to be offered after that report,
    // or the piece could not tell that it must be cut.
    sorter.SetSort(QStringLiteral("sort_key a"));
    sorter.Sort();

    std::vector<std::shared_ptr<n_dwr_band>> pieces;
    int32_t subbandY = 0;
    std::shared_ptr<n_dwr_band> current = of_createband(as_band_name, ai_band_type, ai_group_level, subbandY);
    // A band object that could not be made ends this band's work: nothing is
    // offered to it and it never enters the list.
    if (current) {
        pieces.push_back(current);
        for (long row = 1; row <= sorter.RowCount(); ++row) {
            const int32_t index = int32_t(sorter.GetItemNumber(row, QStringLiteral("index")));
            if (index < 1 || index > il_objectcount)
                continue;
            const QString &name = is_object[size_t(index - 1)];
            const int32_t nestedId = il_object_nested_id[size_t(index - 1)];
            std::shared_ptr<n_dwr_field> field;
            const int16_t answer = current->of_add_field(name, nestedId, field);
            // -2 ends the handing out for this band; the pieces filled so far are still listed
            // below.
            if (answer == -2)
                break;
            if (answer == -3 && field) {
                // The object lies below a growing report of this piece: it opens the next piece.
                subbandY += field->of_get_band_y1();
                // Only the last piece of a band keeps the page-break flag; of_is_newpage needs
                // just one piece that carries it.
                current->ib_newpage = false;
                current = of_createband(as_band_name, ai_band_type, ai_group_level, subbandY);
                if (!current)
                    break;
                pieces.push_back(current);
                // The field already made is moved to the new piece and told its origin first.
                // Origins add up: a cut at 120 and another 80 below that piece's top put the third
                // piece at 200.
                field->of_setsubbandy(subbandY);
                current->of_add_field(name, nestedId, field);
            }
            if (field)
                il_bg_x2 = std::max(il_bg_x2, field->of_get_x2());
        }
    }

    for (const std::shared_ptr<n_dwr_band> &piece : pieces) {
        if (piece->invo_fields.empty())
            continue;
        // Cuts the list to the counted bands before appending, so the new piece's index equals the
        // old count: with a count of 3 it becomes entry 3 and the count 4.
        invo_bands.resize(size_t(ii_band_count));
        invo_bands.push_back(piece);
        ++ii_band_count;
    }
    return 1;
}
