/*
 * Draws a rectangle control as cells: a frame of four strips, a fill, or both, with the controls
 * inside it written by an inner band. of_init derives the rectangle type from brush and pen, and
 * nearly everything later depends on that type. of_initband must follow it to create the inner
 * band, after which of_add_field can place controls and of_render can write a row. A filled
 * rectangle with a frame delegates the frame to a second n_dwr_rect, held in inv_border, and keeps
 * the fill for itself.
 */
#include "export/shapes/n_dwr_rect.h"

#include "export/field/dw_numbers.h"
#include "export/shapes/n_dwr_rect_band.h"
#include "export/writer/n_dwr_worksheet.h"

using namespace dw_numbers;

n_dwr_rect::n_dwr_rect() = default;
n_dwr_rect::~n_dwr_rect() = default;

int16_t n_dwr_rect::of_init(const QString &as_dwo_name, int16_t ai_dwo_type)
{
    int16_t result = 1;
    is_dwo_name = as_dwo_name;
    ii_dwo_type = ai_dwo_type;
    is_coltype = QStringLiteral("s");
    is_text = QString(QLatin1String(""));

    if (!of_take_row_count())
        result = -1;

    if (result == 1) {
        // Brush and pen decide what is drawn: a visible pen without a solid brush gives a frame, a
        // solid brush gives a fill with or without a frame, and neither leaves nothing to draw, so
        // the answer is -1.
        if (ii_dwo_type == dt_rect) {
            // A hatch or style that is no number counts as 0: not solid, not invisible.
            const int16_t hatch = toInteger(of_describe(is_dwo_name + QStringLiteral(".brush.hatch")));
            const int16_t style = toInteger(of_describe(is_dwo_name + QStringLiteral(".pen.style")));
            if (hatch != bh_solid && style != ps_invisible) {
                il_rect_type = rt_only_border;
            } else if (hatch == bh_solid && style != ps_invisible) {
                il_rect_type = rt_solid_with_border;
                // The frame is a second rectangle over the same control. Its type dt_rect_border
                // leads to the frame-only branch below, which creates no further border, so the
                // nesting ends after one level. It is registered with this object's own values,
                // which must therefore be in place before of_init.
                inv_border = std::make_shared<n_dwr_rect>();
                inv_border->of_register(ipo_requestor, inv_book, invo_colors, il_base_x, il_base_y,
                                        il_subband_y, ib_band_bg);
                inv_border->of_init(is_dwo_name, dt_rect_border);
            } else if (hatch == bh_solid && style == ps_invisible) {
                il_rect_type = rt_solid_no_border;
            } else {
                result = -1;
            }
        } else if (ii_dwo_type == dt_rect_border) {
            il_rect_type = rt_only_border;
        } else {
            result = -1;
        }
    }
    if (result == 1) {
        ii_column_display_type = of_get_column_display_type();
        result = of_setformat();
    }
    if (result == 1)
        of_init_units();
    return result;
}

int16_t n_dwr_rect::of_initband(n_dwr_band *anv_parent_band)
{
    inv_band = std::make_shared<n_dwr_rect_band>();
    inv_band->of_setparent(this);
    if (anv_parent_band)
        inv_band->of_copyfrom(*anv_parent_band);
    // A frame-only rectangle gets no background fillers, so whatever lies behind it is not covered
    // by a fill of its own.
    if (il_rect_type == rt_solid_no_border || il_rect_type == rt_solid_with_border)
        inv_band->of_init_bg_fillers();
    return 1;
}

bool n_dwr_rect::of_isinside(int32_t al_x1, int32_t al_y1, int32_t al_x2, int32_t al_y2)
{
    const int32_t left = of_get_x1();
    const int32_t right = of_get_x2();
    const int32_t top = of_get_y1();
    const int32_t bottom = of_get_y2();
    // Touching edges count as inside, so a control with exactly the rectangle's bounds belongs to
    // it.
    return al_x1 >= left && al_x2 <= right && al_y1 >= top && al_y2 <= bottom;
}

int16_t n_dwr_rect::of_add_field(const QString &as_name, int32_t al_instance_id)
{
    // The created field is dropped here because the caller needs just the result code. Before
    // of_initband has run, or after of_dispose, there is no inner band and the answer is -1.
    std::shared_ptr<n_dwr_field> f;
    return inv_band ? inv_band->of_add_field(as_name, al_instance_id, f) : int16_t(-1);
}

bool n_dwr_rect::of_render(n_dwr_worksheet *anv_sheet, int32_t al_row, int32_t al_base_y, int32_t al_units,
                           n_dwr_progress *apo_progress)
{
    // The frame object goes first and draws the four strips; this object's type then skips the
    // strip code below and goes on to the fill and the contents.
    if (il_rect_type == rt_solid_with_border && inv_border)
        inv_border->of_render(anv_sheet, al_row, al_base_y, al_units, apo_progress);

    const int32_t x1 = of_get_x1(al_row);
    const int32_t x2 = of_get_x2(al_row);
    const int32_t y1 = al_base_y + of_get_y1(al_row);
    const int32_t y2 = al_base_y + of_get_y2(al_row);
    const int32_t penWidth = of_get_pen_width(al_row);
    const int32_t penHeight = of_get_pen_height(al_row);
    const int32_t format = of_get_format(al_row);

    // For a box from 0 to 100 across and 0 to 50 down, with a pen 4 wide and 3 high, the top strip
    // covers y 0 to 3 and the bottom one 47 to 50. The sides run from 3 to 47, at x 0 to 4 and 96
    // to 100, so no two strips overlap.
    if (il_rect_type == rt_only_border && anv_sheet) {
        const QString empty(QLatin1String(""));
        const int16_t units = int16_t(al_units);
        // The top and bottom strips span the whole width and hold the corners.
        anv_sheet->of_create_cell(x1, x2, y1, y1 + penHeight, empty, format, units);
        anv_sheet->of_create_cell(x1, x2, y2 - penHeight, y2, empty, format, units);
        anv_sheet->of_create_cell(x1, x1 + penWidth, y1 + penHeight, y2 - penHeight, empty, format, units);
        anv_sheet->of_create_cell(x2 - penWidth, x2, y1 + penHeight, y2 - penHeight, empty, format, units);
    }

    // The controls inside are written by the inner band over its fill; an
    // empty inner band only lays the fill.
    if (inv_band) {
        if (inv_band->ii_fields_count > 0)
            inv_band->of_process_row(al_row, al_base_y, apo_progress);
        else
            inv_band->of_process_fill(al_row, al_base_y);
    }
    return true;
}

void n_dwr_rect::of_getbgrect(st_rect &ast_rect, int32_t al_row)
{
    const int32_t x1 = of_get_x1(al_row);
    const int32_t x2 = of_get_x2(al_row);
    const int32_t y1 = of_get_y1(al_row);
    const int32_t y2 = of_get_y2(al_row);
    const int32_t penWidth = of_get_pen_width(al_row);
    const int32_t penHeight = of_get_pen_height(al_row);
    // The edges of a framed rectangle already lie half a pen outside the control, so going in by a
    // whole pen reaches the inner side of the frame. A control at x 100 with a pen of 4 has its
    // edge at 98 and its background from 102. If neither case applies, the caller's rectangle
    // stays as it was.
    if (hasFrame()) {
        ast_rect.x1 = x1 + penWidth;
        ast_rect.x2 = x2 - penWidth;
        ast_rect.y1 = y1 + penHeight;
        ast_rect.y2 = y2 - penHeight;
    } else if (il_rect_type == rt_solid_no_border) {
        ast_rect.x1 = x1;
        ast_rect.x2 = x2;
        ast_rect.y1 = y1;
        ast_rect.y2 = y2;
    }
}

int16_t n_dwr_rect::of_register_dynamic(pb::PowerObject *apo_requestor)
{
    n_dwr_field::of_register_dynamic(apo_requestor);
    // The border and the inner band are registered separately from this object, so a new requestor
    // has to be passed on to both.
    if (il_rect_type == rt_solid_with_border && inv_border)
        inv_border->of_register_dynamic(apo_requestor);
    if (inv_band)
        inv_band->of_register_dynamic(apo_requestor);
    return 1;
}

void n_dwr_rect::of_dispose()
{
    // After this the rectangle writes no contents or fill, as of_render skips a missing inner
    // band.
    inv_band.reset();
    inv_border.reset();
}

// ------------------------------------------------------------------ geometry

int32_t n_dwr_rect::of_get_x1(int32_t al_row)
{
    const int32_t left = n_dwr_field::of_get_x1(al_row);
    // Half the pen lies outside the control, and the result is cut toward zero: a left edge of 100
    // with a pen of 5 gives 97.5, so 97.
    return hasFrame() ? int32_t(double(left) - double(of_get_pen_width(al_row)) * 0.5) : left;
}

int32_t n_dwr_rect::of_get_y1(int32_t al_row)
{
    const int32_t top = n_dwr_field::of_get_y1(al_row);
    return hasFrame() ? int32_t(double(top) - double(of_get_pen_height(al_row)) * 0.5) : top;
}

int32_t n_dwr_rect::of_get_width(int32_t al_row)
{
    const int32_t width = n_dwr_field::of_get_width(al_row);
    // A whole pen is added because half of it sticks out on either side: 200 with a pen of 5
    // becomes 205.
    return hasFrame() ? width + of_get_pen_width(al_row) : width;
}

int32_t n_dwr_rect::of_get_height(int32_t al_row)
{
    const int32_t height = n_dwr_field::of_get_height(al_row);
    return hasFrame() ? height + of_get_pen_height(al_row) : height;
}

// ------------------------------------------------------------------ value and format

int16_t n_dwr_rect::of_setformat()
{
    return of_set_shape_format(false);
}

int32_t n_dwr_rect::of_descr_bg_color2()
{
    // A filled rectangle takes the brush colour even when it has a frame; the pen colour then
    // comes from inv_border, whose own type is frame-only.
    return of_descr_fill_color(il_rect_type == rt_only_border ? QStringLiteral("Pen.Color")
                                                              : QStringLiteral("Brush.Color"));
}
