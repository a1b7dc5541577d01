/*
 * Implements the common behaviour of drawn shapes: pen thickness per row, and one cell format
 * built from the shape's fixed text look and its fill colour. of_init_units has to run before a
 * thickness is asked for, because the converter it makes supplies the scale. Colour lookups leave
 * expression flags behind, and of_set_shape_format reads those flags at the end to decide whether
 * the format can be registered once.
 */
#include "export/shapes/n_dwr_shape.h"

#include "export/band/n_dwr_sub.h"
#include "export/field/dw_numbers.h"
#include "export/writer/n_dwr_format.h"
#include "export/writer/n_dwr_workbook.h"
#include "platform/datawindow/DwEngine.h"

using namespace dw_numbers;

n_dwr_shape::n_dwr_shape() = default;
n_dwr_shape::~n_dwr_shape() = default;

// ------------------------------------------------------------------ pen

int32_t n_dwr_shape::penThickness(int32_t row, int32_t &cached, QString &marker, bool across)
{
    // An empty marker means a constant was read and scaled earlier, so neither the engine nor the
    // converter is asked again.
    if (marker.isEmpty())
        return cached;
    // A missing converter gives factor 0, and a constant pen read at that moment stays cached as
    // 0.
    auto coef = [&] {
        if (!inv_sub)
            return 0.0;
        return across ? inv_sub->of_get_pen_width_coef(ii_units) : inv_sub->of_get_pen_height_coef(ii_units);
    };
    if (marker == QLatin1String("-")) {
        QString expr = marker;
        const int32_t width = of_describe_expr(is_dwo_name + QStringLiteral(".pen.width"), row, expr);
        // Without a source nothing was read: stay unread so a later call asks again.
        if (expr != QLatin1String("-"))
            marker = expr;
        // The product is cut, not rounded: a width of 3 with a coefficient of 1.5 gives 4. For an
        // expression this value serves the current call only, as later calls go to of_evaluate0.
        cached = int32_t(double(width) * coef());
        return cached;
    }
    return int32_t(double(of_evaluate0(marker, row)) * coef());
}

int32_t n_dwr_shape::of_get_pen_width(int32_t al_row)
{
    return penThickness(al_row, il_cached_pen_width, is_expr_pen_width, true);
}

int32_t n_dwr_shape::of_get_pen_height(int32_t al_row)
{
    return penThickness(al_row, il_cached_pen_height, is_expr_pen_height, false);
}

// ------------------------------------------------------------------ initialisation

bool n_dwr_shape::of_take_row_count()
{
    pb::DwEngine *source = requestorEngine();
    // il_dw_row_count keeps its former value when there is no engine.
    if (!source)
        return false;
    il_dw_row_count = int32_t(source->RowCount());
    return true;
}

void n_dwr_shape::of_init_units()
{
    ii_units = toInteger(of_describe(QStringLiteral("Datawindow.Units")));
    inv_sub = std::make_unique<n_dwr_sub>();
    inv_sub->of_set_cur_units(ii_units);
}

// ------------------------------------------------------------------ value and format

pb::Value n_dwr_shape::of_getvalue(int32_t)
{
    return pb::Value(QString(QLatin1String("")));
}

QString n_dwr_shape::of_get_item_coltype()
{
    return QStringLiteral("s");
}

int32_t n_dwr_shape::of_descr_fill_color(const QString &as_property)
{
    // This default stays when the property check fails or its text is not a number; the expression
    // flag and text are still whatever of_check_property left.
    int32_t colour = 1073741824;
    QString value;
    if (of_check_property(as_property, ib_bg_color_expr, is_bg_color_expr, value) == 1 && isNumber(value))
        colour = toLong(value);
    return colour;
}

int16_t n_dwr_shape::of_set_shape_format(bool ab_border_steps)
{
    // A shape registered without a workbook has nothing to build a format in.
    if (!inv_book)
        return 1;
    inv_format = inv_book->of_createformat();
    n_dwr_format &fmt = *inv_format;
    auto handle = [&] { return fmt.handle; };

    QString numformat = of_descr_numformat();
    if (numformat.isEmpty())
        numformat = QStringLiteral("[General]");
    fmt.setnumformat(handle(), of_change_format(numformat, is_coltype));
    fmt.setfontname(handle(), of_descr_font_face());
    fmt.setfontsize(handle(), of_descr_font_height());
    if (of_descr_font_italic())
        fmt.setfontitalic(handle(), 1);
    fmt.setfontunderline(handle(), of_descr_font_underline());
    fmt.setfontweight(handle(), of_descr_font_weight2());
    fmt.sethalign(handle(), of_descr_alignment2());
    fmt.setvalign(handle(), 0);
    if (is_coltype == QLatin1String("s"))
        fmt.setwrap(handle(), 1);
    fmt.setfgcolor(handle(), uint32_t(of_descr_color2()));
    fmt.setbgcolor(handle(), uint32_t(of_descr_bg_color2()));
    fmt.setfontcharset(handle(), of_descr_font_charset());
    fmt.setfontfamily(handle(), of_descr_font_family());
    fmt.setrotation(handle(), of_descr_font_escapement());

    if (ab_border_steps) {
        const QString border = of_describe(is_dwo_name + QStringLiteral(".Border"));
        if (isNumber(border) && toInteger(border) > 0)
            fmt.setborderstyle(handle(), 1);
        if (toInteger(of_describe(QStringLiteral("Datawindow.Processing"))) == 1)
            fmt.setborderstyle(handle(), 7);
    }

    // Read after the descr calls above, as looking a property up can set its flag. One
    // row-dependent property is enough to leave il_format_ix unassigned here, since a single
    // registered format could not serve rows that look different.
    ib_custom_format = ib_color_expr || ib_bg_color_expr || ib_alignment_expr || ib_font_face_expr ||
                       ib_font_height_expr || ib_font_italic_expr || ib_font_underline_expr ||
                       ib_font_weight_expr || ib_format_expr || ib_font_escapement_expr;
    if (!ib_custom_format)
        il_format_ix = inv_book->of_addformat(fmt);
    return 1;
}
