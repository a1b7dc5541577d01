/*
 * Turns layout units into pixels and back in double arithmetic, rounding once at the end. Both
 * public conversions take the direction and the axis from the ConvertType and the scale from
 * logicalDpi(), which is asked anew each time. A forced dpi, one value for the whole process,
 * therefore applies from the next conversion on.
 */
#include "platform/runtime/Units.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <limits>

#include "platform/runtime/TestSeams.h"

namespace pb
{

namespace
{
double dpiOverride = 0.0;

int roundToInt(double v)
{
    const double r = std::round(v); // halves away from zero
    // Clamped before the cast, since converting a double outside int's range is undefined.
    if (r >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (r <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(r);
}

// PBU per pixel at 96 dpi.
constexpr double kUnitsPerPixelX = 32.0 / 7.0;
constexpr double kUnitsPerPixelY = 4.0;

bool isHorizontal(ConvertType t)
{
    return t == ConvertType::XUnitsToPixels || t == ConvertType::XPixelsToUnits;
}
} // namespace

double logicalDpi()
{
    if (dpiOverride > 0.0)
        return dpiOverride;
    // A plain QCoreApplication has no screen to ask, and without an application the cast gives
    // null; both end at 96.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QScreen *s = QGuiApplication::primaryScreen()) {
            const double dpi = s->logicalDotsPerInchX();
            if (dpi > 0.0)
                return dpi;
        }
    }
    return 96.0;
}

void setLogicalDpiForTesting(double dpi)
{
    dpiOverride = dpi > 0.0 ? dpi : 0.0;
}

// At 192 dpi, 32 units across are 32 / (32/7) = 7, times 192/96 = 14 pixels.
static double unitsToPixelsExact(long units, bool horizontal)
{
    const double perPixel = horizontal ? kUnitsPerPixelX : kUnitsPerPixelY;
    return double(units) / perPixel * (logicalDpi() / 96.0);
}

static double pixelsToUnitsExact(long pixels, bool horizontal)
{
    const double perPixel = horizontal ? kUnitsPerPixelX : kUnitsPerPixelY;
    return double(pixels) * perPixel * (96.0 / logicalDpi());
}

int UnitsToPixels(long units, ConvertType type)
{
    const bool h = isHorizontal(type);
    if (type == ConvertType::XPixelsToUnits || type == ConvertType::YPixelsToUnits)
        return roundToInt(pixelsToUnitsExact(units, h));
    return roundToInt(unitsToPixelsExact(units, h));
}

int PixelsToUnits(long pixels, ConvertType type)
{
    const bool h = isHorizontal(type);
    if (type == ConvertType::XUnitsToPixels || type == ConvertType::YUnitsToPixels)
        return roundToInt(unitsToPixelsExact(pixels, h));
    return roundToInt(pixelsToUnitsExact(pixels, h));
}

} // namespace pb
