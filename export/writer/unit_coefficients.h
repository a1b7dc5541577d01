#pragma once

#include <array>
#include <cstddef>

// The coefficients the workbook library needs for the four unit codes (0 4GL
// layout units, 1 pixels, 2 thousandths of an inch, 3 thousandths of a
// centimetre): one reference length, 32 layout units across and 5.1 down,
// expressed in each unit. Codes 1 to 3 depend on the screen.
struct UnitCoefficients {
    std::array<double, 4> x{};
    std::array<double, 4> y{};

    // For unit codes outside 0..3 the layout-unit coefficient.
    double coefX(int units) const { return units >= 1 && units <= 3 ? x[size_t(units)] : x[0]; }
    double coefY(int units) const { return units >= 1 && units <= 3 ? y[size_t(units)] : y[0]; }

    // From the pixel counts of 100 layout units and the dots per inch of each
    // axis; a dpi of 0 counts as 96.
    static UnitCoefficients fromScreen(int pixelsPer100X, int pixelsPer100Y, int dpiX, int dpiY);
    // Measured on the current screen.
    static UnitCoefficients current();
};
