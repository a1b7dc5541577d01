#pragma once

#include "export/field/n_dwr_field.h"

#include <QString>

#include <cstdint>
#include <memory>

class n_dwr_sub;

// What a line and a rectangle share: the thickness of their pen, the fixed
// look of their cells (no value, Arial, no alignment) with a fill colour
// taken from the pen or brush, and the steps of their initialisation.
//
// The pen thickness for a row, across and down, reads the control's
// ".pen.width" (in the DataWindow's units) and scales it by the unit
// converter's pen coefficient, cut toward zero. Each direction keeps its own
// value/marker pair: "-" not read yet, "" a constant held in the value, any
// other text the expression to evaluate for every row.
class n_dwr_shape : public n_dwr_field
{
public:
    n_dwr_shape();
    ~n_dwr_shape() override;

    // Valid once the shape's of_init answered 1.
    int32_t of_get_pen_height(int32_t al_row);
    int32_t of_get_pen_width(int32_t al_row);

    pb::Value of_getvalue(int32_t al_row) override;
    QString of_get_item_coltype() override;

    int32_t of_descr_alignment2() override { return 0; }
    int32_t of_descr_color2() override { return 1073741824; }
    int32_t of_descr_font_charset() override { return 0; }
    int16_t of_descr_font_escapement() override { return 0; }
    QString of_descr_font_face() override { return QStringLiteral("Arial"); }
    int32_t of_descr_font_family() override { return 2; }
    bool of_descr_font_italic() override { return false; }
    int16_t of_descr_font_underline() override { return 0; }
    bool of_descr_font_weight() override { return false; }
    int16_t of_descr_font_weight2() override { return 400; }
    QString of_descr_numformat() override { return QStringLiteral("[General]"); }

    // ---- read access
    bool penReady() const { return inv_sub != nullptr; }
    int32_t units() const { return ii_units; }

protected:
    int16_t of_get_column_display_type() override { return cdt_text; }

    // Takes the source's row count; false for a source of no DataWindow kind.
    bool of_take_row_count();
    // Makes the unit converter for the DataWindow's units.
    void of_init_units();
    // The colour of a pen or brush property, leaving its expression state in
    // the background-colour flags; the window background when it is no number.
    int32_t of_descr_fill_color(const QString &as_property);
    // The static cell format, filled with of_descr_bg_color2. A line also takes
    // the border steps of a text cell: a control border gives style 1, a grid
    // DataWindow style 7 (when both apply, 7 stays). Registered at once unless
    // a property is an expression. Always 1.
    int16_t of_set_shape_format(bool ab_border_steps);

    int32_t il_cached_pen_width = -1;
    QString is_expr_pen_width = QStringLiteral("-");
    int32_t il_cached_pen_height = -1;
    QString is_expr_pen_height = QStringLiteral("-");
    std::unique_ptr<n_dwr_sub> inv_sub;
    int32_t ii_units = 0;

private:
    int32_t penThickness(int32_t row, int32_t &cached, QString &marker, bool across);
};
