/*
 * Checks the conversion between pixels and layout units at several screen densities. At 96 dpi, 32
 * units across make 7 pixels and 4 units down make 1, and both scale with dpi / 96. The dpi
 * override is state the tests share, so those that set one do it through a guard that puts it back
 * to 0, which means the screen's own dpi.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"

using pb::ConvertType;

namespace
{
// Restores 0, not the value it found, so guards must not be nested: the end of the inner one would
// drop the outer one's override.
struct DpiGuard {
    explicit DpiGuard(double dpi) { pb::setLogicalDpiForTesting(dpi); }
    ~DpiGuard() { pb::setLogicalDpiForTesting(0); }
};
} // namespace

TEST(Units, UnitsToPixelsRoundsToNearestAt96Dpi)
{
    DpiGuard g(96);
    const struct {
        long units;
        ConvertType type;
        int pixels;
    } cases[] = {
        {0, ConvertType::XUnitsToPixels, 0},      {32, ConvertType::XUnitsToPixels, 7},
        {64, ConvertType::XUnitsToPixels, 14},    {16, ConvertType::XUnitsToPixels, 4}, // 3.5 rounds up
        {-16, ConvertType::XUnitsToPixels, -4},   // halves away from zero
        {9, ConvertType::XUnitsToPixels, 2},      // 1.97
        {3000, ConvertType::XUnitsToPixels, 656}, // 656.25
        {4, ConvertType::YUnitsToPixels, 1},      {6, ConvertType::YUnitsToPixels, 2}, // 1.5
        {5, ConvertType::YUnitsToPixels, 1},      {1000, ConvertType::YUnitsToPixels, 250},
        {-6, ConvertType::YUnitsToPixels, -2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pb::UnitsToPixels(c.units, c.type), c.pixels) << c.units << " type " << int(c.type);
}

// The inverse factors are 32 / 7 and 4: 100 pixels across give 457.14, hence 457, and -1 gives
// -4.57, which rounds to -5 instead of being cut to -4.
TEST(Units, PixelsToUnitsRoundsToNearestAt96Dpi)
{
    DpiGuard g(96);
    const struct {
        long pixels;
        ConvertType type;
        int units;
    } cases[] = {
        {7, ConvertType::XPixelsToUnits, 32},    {1, ConvertType::XPixelsToUnits, 5}, // 4.57
        {2, ConvertType::XPixelsToUnits, 9},                                          // 9.14
        {100, ConvertType::XPixelsToUnits, 457}, {-1, ConvertType::XPixelsToUnits, -5},
        {1, ConvertType::YPixelsToUnits, 4},     {250, ConvertType::YPixelsToUnits, 1000},
        {0, ConvertType::YPixelsToUnits, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pb::PixelsToUnits(c.pixels, c.type), c.units) << c.pixels << " type " << int(c.type);
}

TEST(Units, ScalesWithLogicalDpi)
{
    const struct {
        double dpi;
        long units;
        ConvertType type;
        int pixels;
    } cases[] = {
        {120, 32, ConvertType::XUnitsToPixels, 9},   // 7 * 1.25 = 8.75
        {120, 100, ConvertType::YUnitsToPixels, 31}, // 25 * 1.25 = 31.25
        {144, 64, ConvertType::XUnitsToPixels, 21},  // 14 * 1.5
        {144, 4, ConvertType::YUnitsToPixels, 2},    // 1.5
        {192, 32, ConvertType::XUnitsToPixels, 14},
    };
    for (const auto &c : cases) {
        // Made anew for each row, so the override is back at 0 before the next row sets its own.
        DpiGuard g(c.dpi);
        EXPECT_EQ(pb::UnitsToPixels(c.units, c.type), c.pixels) << c.dpi << " " << c.units;
    }
    DpiGuard g(192);
    // At twice the dpi a pixel is worth half the units: 14 * 32 / 7 / 2 = 32.
    EXPECT_EQ(pb::PixelsToUnits(14, ConvertType::XPixelsToUnits), 32);
    EXPECT_EQ(pb::PixelsToUnits(2, ConvertType::YPixelsToUnits), 4);
}

TEST(Units, WithoutOverrideUsesScreenDpi)
{
    pb::setLogicalDpiForTesting(0);
    // The offscreen screen of the tests reports a positive dpi; conversions follow it.
    const double dpi = pb::logicalDpi();
    ASSERT_GT(dpi, 0.0);
    // 3200 units are exactly 700 pixels at 96 dpi, so only the screen's scale can bring in a
    // fraction.
    EXPECT_EQ(pb::UnitsToPixels(3200, ConvertType::XUnitsToPixels), int(std::lround(700 * dpi / 96.0)));
}

TEST(Units, RoundTripStaysWithinOneStep)
{
    DpiGuard g(96);
    // A unit across is 7 / 32 of a pixel, so rounding to a whole unit moves a position by at most
    // 0.11 pixel, too little to land on another one: 1 pixel becomes 5 units, then 1.09, then 1
    // again.
    for (long px = 0; px < 400; ++px) {
        EXPECT_EQ(pb::UnitsToPixels(pb::PixelsToUnits(px, ConvertType::XPixelsToUnits),
                                    ConvertType::XUnitsToPixels),
                  px);
        EXPECT_EQ(pb::UnitsToPixels(pb::PixelsToUnits(px, ConvertType::YPixelsToUnits),
                                    ConvertType::YUnitsToPixels),
                  px);
    }
}
