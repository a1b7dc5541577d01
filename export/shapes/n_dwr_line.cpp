/*
 * Turns a line control into a box that can be written as a filled cell. of_init checks the type
 * and prepares the format; after that the edge getters do the work, all passing through edgeX or
 * edgeY. These resolve an end from the cached value, an expression or a first read of the axis,
 * then add the base position and half the pen. The cached ends and their markers are shared state
 * that the first edge question on an axis changes.
 */
#include "export/shapes/n_dwr_line.h"

#include <utility>

namespace
{

constexpr int32_t ps_invisible = 5;

} // namespace

n_dwr_line::n_dwr_line() = default;
n_dwr_line::~n_dwr_line() = default;

// A step runs only while the earlier ones have succeeded: a wrong type or a failed row count skips
// the format, and the units are set up only after of_setformat has answered 1.
int16_t n_dwr_line::of_init(const QString &as_dwo_name, int16_t ai_dwo_type)
{
    int16_t result = 1;
    is_dwo_name = as_dwo_name;
    ii_dwo_type = ai_dwo_type;
    if (ii_dwo_type == dt_line) {
        is_coltype = QStringLiteral("s");
        is_text = QString(QLatin1String(""));
    } else {
        result = -1;
    }
    if (result == 1 && !of_take_row_count())
        result = -1;
    if (result == 1) {
        ii_column_display_type = of_get_column_display_type();
        result = of_setformat();
    }
    if (result == 1)
        of_init_units();
    return result;
}

int16_t n_dwr_line::of_get_visible(int32_t al_row)
{
    // The row asked for is the first of its detail group, and ii_row_in_detail counts from 1
    // within it: row 5 with position 2 looks at row 6. Beyond the last row there is nothing to
    // show.
    const int32_t row = al_row + ii_row_in_detail - 1;
    if (row > il_dw_row_count)
        return 0;
    return of_describe_expr(is_dwo_name + QStringLiteral(".pen.style"), row) == ps_invisible ? 0 : 1;
}

int16_t n_dwr_line::of_setformat()
{
    return of_set_shape_format(true);
}

int32_t n_dwr_line::of_descr_bg_color2()
{
    return of_descr_fill_color(QStringLiteral("Pen.Color"));
}

// ------------------------------------------------------------------ extent

void n_dwr_line::readAxisX(int32_t row)
{
    il_cached_x1 = of_describe_expr(is_dwo_name + QStringLiteral(".x1"), row, is_expr_x1);
    il_cached_x2 = of_describe_expr(is_dwo_name + QStringLiteral(".x2"), row, is_expr_x2);
    // The markers must change places together with the values, or an end would later be evaluated
    // with the other end's expression. Ends read as 300 and 100 become 100 and 300, and x1 then
    // answers from what was described as x2.
    if (il_cached_x1 > il_cached_x2) {
        std::swap(il_cached_x1, il_cached_x2);
        std::swap(is_expr_x1, is_expr_x2);
    }
}

void n_dwr_line::readAxisY(int32_t row)
{
    // The sub-band top comes off both ends alike, so it does not affect which is smaller. With a
    // sub-band at 200, an end at 260 is cached as 60.
    il_cached_y1 = of_describe_expr(is_dwo_name + QStringLiteral(".y1"), row, is_expr_y1) - il_subband_y;
    il_cached_y2 = of_describe_expr(is_dwo_name + QStringLiteral(".y2"), row, is_expr_y2) - il_subband_y;
    if (il_cached_y1 > il_cached_y2) {
        std::swap(il_cached_y1, il_cached_y2);
        std::swap(is_expr_y1, is_expr_y2);
    }
}

// The half pen is taken in double precision and the edge cut toward zero
// (97.5 gives 97, -1.5 gives -1).
int32_t n_dwr_line::edgeX(int32_t row, int32_t &cached, QString &marker, double side)
{
    int32_t end;
    // The marker decides the source: empty means the cached constant holds for every row, "-"
    // means the axis has not been read yet, and any other text is an expression to evaluate for
    // this row.
    if (marker.isEmpty()) {
        end = cached;
    } else if (marker != QLatin1String("-")) {
        end = of_evaluate0(marker, row);
    } else {
        // The parameter refers to the member that this read fills and may swap, so it has to be
        // looked at after the call.
        readAxisX(row);
        end = cached;
    }
    const int32_t sum = il_base_x + end;
    return int32_t(double(sum) + side * double(of_get_pen_width(row)) * 0.5);
}

int32_t n_dwr_line::edgeY(int32_t al_row, int32_t &cached, QString &marker, double side)
{
    const int32_t row = al_row + ii_row_in_detail - 1;
    // Both edges answer 0 for a row past the end, which makes the height there 0 as well.
    if (row > il_dw_row_count)
        return 0;
    // A constant end has the sub-band top taken off already; an evaluated one
    // loses it after the pen.
    int32_t sum;
    int32_t subband = 0;
    if (marker.isEmpty()) {
        sum = il_base_y + cached;
    } else if (marker != QLatin1String("-")) {
        sum = il_base_y + of_evaluate0(marker, row);
        subband = il_subband_y;
    } else {
        readAxisY(row);
        sum = il_base_y + cached;
    }
    // Both routes give the same edge. With base 0, an end at 260, a sub-band at 200 and a pen of
    // 5, the top edge is 60 - 2.5 for a constant and 260 - 2.5 - 200 for an expression; either way
    // 57.5 is cut to 57.
    return int32_t(double(sum) + side * double(of_get_pen_height(row)) * 0.5 - double(subband));
}

int32_t n_dwr_line::of_get_x1(int32_t al_row)
{
    return edgeX(al_row, il_cached_x1, is_expr_x1, -1);
}

int32_t n_dwr_line::of_get_x2(int32_t al_row)
{
    return edgeX(al_row, il_cached_x2, is_expr_x2, +1);
}

int32_t n_dwr_line::of_get_y1(int32_t al_row)
{
    return edgeY(al_row, il_cached_y1, is_expr_y1, -1);
}

int32_t n_dwr_line::of_get_y2(int32_t al_row)
{
    return edgeY(al_row, il_cached_y2, is_expr_y2, +1);
}

int32_t n_dwr_line::of_get_x1()
{
    return of_get_x1(1);
}

int32_t n_dwr_line::of_get_x2()
{
    return of_get_x2(1);
}

int32_t n_dwr_line::of_get_y1()
{
    return of_get_y1(1);
}

int32_t n_dwr_line::of_get_y2()
{
    return of_get_y2(1);
}

int32_t n_dwr_line::of_get_width(int32_t al_row)
{
    // The difference includes the pen: ends at 100 and 300 with a pen of 4 give edges 98 and 302,
    // so a width of 204.
    const int32_t right = of_get_x2(al_row);
    return right - of_get_x1(al_row);
}

int32_t n_dwr_line::of_get_height(int32_t al_row)
{
    const int32_t bottom = of_get_y2(al_row);
    return bottom - of_get_y1(al_row);
}
