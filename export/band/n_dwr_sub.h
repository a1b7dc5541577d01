#pragma once

#include <QString>

#include <optional>

#include "export/writer/unit_coefficients.h"

// The export's unit converter. A DataWindow measures in one of four unit
// codes (0 layout units, 1 pixels, 2 thousandths of an inch, 3 thousandths of
// a centimetre); for each code and axis this holds one reference length, 32
// layout units across and 5.1 down, expressed in that code. The coefficients
// are the ones the worksheet hands the workbook library, so the bands' sizes
// and the sheet's conversion agree.
class n_dwr_sub
{
public:
    // Measured on the current screen.
    n_dwr_sub();
    // From given coefficients (another screen, or a test's).
    explicit n_dwr_sub(const UnitCoefficients &coefficients);

    double id_x_coef_0 = 32.0;
    double id_y_coef_0 = 5.1;
    double id_x_coef_1 = 0, id_x_coef_2 = 0, id_x_coef_3 = 0;
    double id_y_coef_1 = 0, id_y_coef_2 = 0, id_y_coef_3 = 0;
    // The current code's pair; 0 until of_set_cur_units.
    double id_cur_x_coef = 0;
    double id_cur_y_coef = 0;
    double id_pen_width_coef_0 = 0.7091;
    double id_pen_height_coef_0 = 0.8421;

    // The coefficient of a code; codes outside 0..3 and null give the layout-unit one.
    double of_get_coef_x(std::optional<int> a_units) const;
    double of_get_coef_y(std::optional<int> a_units) const;
    // Current units per layout unit, across.
    double of_get_conv_x() const;
    // Current units per layout unit, down (0 before current units are set).
    double of_get_conv_y() const;
    double of_get_cur_coef_x() const { return id_cur_x_coef; }
    double of_get_cur_coef_y() const { return id_cur_y_coef; }
    // Factors that turn a pen width given in the code's units into the sheet's pen thickness.
    double of_get_pen_height_coef(std::optional<int> a_units) const;
    double of_get_pen_width_coef(std::optional<int> a_units) const;
    // The temporary folder, ending in a separator; "" when there is none.
    QString of_gettemppath() const;
    void of_set_cur_units(std::optional<int> ai_units);
};
