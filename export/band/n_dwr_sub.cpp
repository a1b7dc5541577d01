/*
 * Picks the reference length for a unit code on each axis and derives conversion factors from it.
 * of_set_cur_units must run before the two conversion ratios mean anything, while the pen factors
 * take their own unit code and ignore the current one.
 */
#include "export/band/n_dwr_sub.h"

#include <QDir>

n_dwr_sub::n_dwr_sub() : n_dwr_sub(UnitCoefficients::current()) {}

n_dwr_sub::n_dwr_sub(const UnitCoefficients &c)
    : id_x_coef_0(c.x[0]), id_y_coef_0(c.y[0]), id_x_coef_1(c.x[1]), id_x_coef_2(c.x[2]), id_x_coef_3(c.x[3]),
      id_y_coef_1(c.y[1]), id_y_coef_2(c.y[2]), id_y_coef_3(c.y[3])
{
}

double n_dwr_sub::of_get_coef_x(std::optional<int> a_units) const
{
    switch (a_units.value_or(0)) {
    case 1:
        return id_x_coef_1;
    case 2:
        return id_x_coef_2;
    case 3:
        return id_x_coef_3;
    default:
        return id_x_coef_0;
    }
}

double n_dwr_sub::of_get_coef_y(std::optional<int> a_units) const
{
    switch (a_units.value_or(0)) {
    case 1:
        return id_y_coef_1;
    case 2:
        return id_y_coef_2;
    case 3:
        return id_y_coef_3;
    default:
        return id_y_coef_0;
    }
}

void n_dwr_sub::of_set_cur_units(std::optional<int> ai_units)
{
    id_cur_x_coef = of_get_coef_x(ai_units);
    id_cur_y_coef = of_get_coef_y(ai_units);
}

double n_dwr_sub::of_get_conv_x() const
{
    // With reference lengths of 8 in the current units and 32 in layout units the ratio is 0.25,
    // so 400 layout units become 100.
    return of_get_cur_coef_x() / of_get_coef_x(0);
}

double n_dwr_sub::of_get_conv_y() const
{
    // Same orientation as across, so the two ratios can be used alike; this
    // way it is 0, not a division by zero, before current units are set.
    return of_get_cur_coef_y() / of_get_coef_y(0);
}

double n_dwr_sub::of_get_pen_width_coef(std::optional<int> a_units) const
{
    // The ratio is the inverse of of_get_conv_x: it takes the code's units back to layout units
    // before the pen factor applies. For 8 against 32 that is 4 * 0.7091 = 2.8364.
    return of_get_coef_x(0) / of_get_coef_x(a_units) * id_pen_width_coef_0;
}

double n_dwr_sub::of_get_pen_height_coef(std::optional<int> a_units) const
{
    return of_get_coef_y(0) / of_get_coef_y(a_units) * id_pen_height_coef_0;
}

QString n_dwr_sub::of_gettemppath() const
{
    QString path = QDir::tempPath();
    if (path.isEmpty())
        return QString();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
