/*
 * Decodes colour values, handing codes above 0xFFFFFF to one replaceable resolver shared by the
 * whole process.
 */
#include "platform/runtime/ControlColor.h"

namespace pb
{

namespace
{
ControlColorResolver &resolverSlot()
{
    static ControlColorResolver r;
    return r;
}
} // namespace

void setControlColorResolver(ControlColorResolver resolver)
{
    resolverSlot() = std::move(resolver);
}

QColor controlColor(qint64 pbColor)
{
    if (pbColor < 0)
        return QColor();
    // Red is the lowest byte, so 0x0000FF gives pure red, not blue.
    if (pbColor <= 0xFFFFFF)
        return QColor(int(pbColor & 0xFF), int((pbColor >> 8) & 0xFF), int((pbColor >> 16) & 0xFF));
    if (const ControlColorResolver &r = resolverSlot())
        return r(pbColor);
    return QColor();
}

} // namespace pb
