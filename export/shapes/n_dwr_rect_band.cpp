/*
 * Supplies the filled background behind the controls of a rectangle by asking the bound parent
 * field for colour and area; it keeps no geometry of its own. The link made by of_setparent must
 * be in place before of_init_bg_fillers, which fixes the colour and the format, and before
 * of_process_fill, which writes at most one cell per call.
 */
#include "export/shapes/n_dwr_rect_band.h"

#include "export/field/n_dwr_field.h"
#include "export/writer/n_dwr_format.h"
#include "export/writer/n_dwr_workbook.h"
#include "export/writer/n_dwr_worksheet.h"
#include "platform/workbook/Workbook.h"

n_dwr_rect_band::n_dwr_rect_band() = default;
n_dwr_rect_band::~n_dwr_rect_band() = default;

void n_dwr_rect_band::of_setparent(n_dwr_field *anv_parent)
{
    inv_parent_field = anv_parent;
}

int32_t n_dwr_rect_band::of_descr_bg_color()
{
    // Unbound, the band has no colour of its own to offer: the window background.
    if (!inv_parent_field)
        return 1073741824;
    const int32_t colour = inv_parent_field->of_descr_bg_color2();
    // Copied after of_descr_bg_color2, since answering the colour may refresh the parent's
    // expression state.
    ib_bg_color_expr = inv_parent_field->ib_bg_color_expr;
    is_bg_color_expr = inv_parent_field->is_bg_color_expr;
    return colour;
}

void n_dwr_rect_band::of_getbgrect(st_rect &ast_rect, int32_t al_row)
{
    if (inv_parent_field)
        inv_parent_field->of_getbgrect(ast_rect, al_row);
}

void n_dwr_rect_band::of_getbgbound(st_rect &ast_bound, int32_t al_row, int32_t al_base_y)
{
    if (!inv_parent_field)
        return;
    st_rect area;
    inv_parent_field->of_getbgrect(area, al_row);
    // Only y is shifted: an area from y 2 to 10 with a base of 100 becomes 102 to 110.
    ast_bound = {area.x1, area.x2, area.y1 + al_base_y, area.y2 + al_base_y};
}

void n_dwr_rect_band::of_init_bg_fillers()
{
    ib_background_color = true;
    of_initbgstorage();
    if (!inv_bg_format)
        return;
    // The colour call must precede the next line: it also fills ib_bg_color_expr, which decides
    // whether one registered format is enough.
    inv_bg_format->setbgcolor(inv_bg_format->handle, uint32_t(of_descr_bg_color()));
    ib_custom_format = ib_bg_color_expr;
    if (!ib_custom_format)
        il_bg_format_ix = inv_book->of_addformat(*inv_bg_format);
}

void n_dwr_rect_band::of_dispose()
{
    inv_parent_field = nullptr;
}

int16_t n_dwr_rect_band::of_process_fill(int32_t al_row, int32_t al_base_y)
{
    if (!ib_background_color || !inv_sheet)
        return 0;
    st_rect area;
    of_getbgrect(area, al_row);
    // A frame thicker than the rectangle leaves no inside to fill.
    if (area.x2 <= area.x1 || area.y2 <= area.y1)
        return 0;
    inv_sheet->of_create_cell(area.x1, area.x2, area.y1 + al_base_y, area.y2 + al_base_y,
                              QString(QLatin1String("")), of_getformat(al_row), ii_units);
    return 1;
}
