/*
 * Computes each axis as a chain in which every coefficient comes from the one before, so the order
 * of the assignments matters.
 */
#include "export/writer/unit_coefficients.h"

#include "platform/runtime/Units.h"
#include "platform/win/SysColor.h"

UnitCoefficients UnitCoefficients::fromScreen(int pixelsPer100X, int pixelsPer100Y, int dpiX, int dpiY)
{
    if (dpiX == 0)
        dpiX = 96;
    if (dpiY == 0)
        dpiY = 96;
    UnitCoefficients c;
    // With 50 pixels per 100 units at 96 dpi, x becomes 32, 16, about 166.67 and about 423.33.
    c.x[0] = 32.0;
    c.x[1] = c.x[0] * pixelsPer100X / 100;
    c.x[2] = c.x[1] * 1000 / dpiX;
    c.x[3] = c.x[2] * 2.54;
    c.y[0] = 5.1;
    c.y[1] = c.y[0] * pixelsPer100Y / 100;
    c.y[2] = c.y[1] * 1000 / dpiY;
    c.y[3] = c.y[2] * 2.54;
    return c;
}

UnitCoefficients UnitCoefficients::current()
{
    return fromScreen(pb::UnitsToPixels(100, pb::ConvertType::XUnitsToPixels),
                      pb::UnitsToPixels(100, pb::ConvertType::YUnitsToPixels), pb::logicalDpiX(),
                      pb::logicalDpiY());
}
