#pragma once

namespace pb
{

// Conversions between the 4GL's layout units (PBU) and screen pixels.
//
// At 96 dpi one pixel is 32/7 PBU across and 4 PBU down. At another logical
// dpi the pixel count scales by dpi/96, so a window laid out in PBU keeps its
// physical size. The logical dpi is read from the primary screen; without a
// screen (or before the application exists) it is 96.
//
// Results round to the nearest whole number, halves away from zero
// (UnitsToPixels(16, XUnitsToPixels) is 3.5 -> 4; -16 -> -4).
enum class ConvertType { XUnitsToPixels, YUnitsToPixels, XPixelsToUnits, YPixelsToUnits };

// Converts PBU to pixels. Only the XUnitsToPixels/YUnitsToPixels kinds are
// meaningful here; a pixel-to-unit kind converts the other way, as if
// PixelsToUnits had been called.
int UnitsToPixels(long units, ConvertType type);
// Converts pixels to PBU. Only XPixelsToUnits/YPixelsToUnits are meaningful;
// a unit-to-pixel kind converts the other way.
int PixelsToUnits(long pixels, ConvertType type);

// Shorthands used by the controls.
inline int xUnitsToPixels(long u)
{
    return UnitsToPixels(u, ConvertType::XUnitsToPixels);
}
inline int yUnitsToPixels(long u)
{
    return UnitsToPixels(u, ConvertType::YUnitsToPixels);
}
inline int xPixelsToUnits(long p)
{
    return PixelsToUnits(p, ConvertType::XPixelsToUnits);
}
inline int yPixelsToUnits(long p)
{
    return PixelsToUnits(p, ConvertType::YPixelsToUnits);
}

// The logical dpi in use (the screen's, or the one a test forces).
double logicalDpi();

} // namespace pb
