/*
 * Measures the height of wrapped text by laying it out in a one-row DataWindow and asking for that
 * row's height, and converts lengths between DataWindow units and layout units. A static
 * initializer registers an open and a close function with the workbook class, and the measuring
 * window is created and destroyed through that pair. Each measurement sets the width, font and
 * text anew before it asks for the height, so the properties must be written before the Describe
 * call.
 */
#include "export/field/w_sys.h"

#include "export/writer/n_dwr_workbook.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Units.h"

#include <algorithm>
#include <cmath>
#include <limits>

w_sys::w_sys()
{
    setVisible(false);
    setTitle(QStringLiteral("Untitled"));
    setBackColor(67108864);
    Resize(2784, 772);
    dw_sys = new pb::DataWindow(this, QStringLiteral("dw_sys"));
    dw_sys->setGeometry(0, 20, 2629, 604);
    dw_sys->setTabOrder(10);
    dw_sys->SetDataObject(QStringLiteral("dw_sys"));
    st_temp = new pb::StaticText(this, QStringLiteral("st_temp"), QStringLiteral("0"));
    st_temp->setGeometry(1015, 208, 247, 76);
    st_temp->setVisible(false);
    st_temp->setEnabled(false);
    st_temp->setFont(QStringLiteral("Arial"), -10, 400);
    // The open event's one row, there from the start since the window never shows.
    if (dw_sys->RowCount() == 0)
        dw_sys->InsertRow(0);
}

w_sys::~w_sys() = default;

namespace
{

// The measured height is held in 16 bits. A text taller than that holds (a
// long text wrapped in a narrow column) gets the largest height it can hold
// rather than a number wrapped round into a negative one.
int16_t heightOf16(double height)
{
    // The negated comparison also catches NaN, which fails every comparison and would otherwise
    // reach the integer cast.
    if (!(height > 0))
        return 0;
    return int16_t(std::min(height, double(std::numeric_limits<int16_t>::max())));
}

} // namespace

int32_t w_sys::of_measure(int16_t ai_col_width, const QString &str, const QString &font_name,
                          bool font_italic, bool font_underline, int16_t font_weight, int16_t font_size)
{
    // Without the control the answer is the one a text of height 0 gets: 0 plus 7.
    if (!dw_sys)
        return 7;
    pb::DataWindow &dw = *dw_sys;
    dw.SetObjectProperty(QStringLiteral("str_col.height"), QStringLiteral("0"));
    dw.SetObjectProperty(QStringLiteral("str_col.width"), QString::number(ai_col_width));
    dw.SetObjectProperty(QStringLiteral("DataWindow.detail.height"), QStringLiteral("0"));
    dw.SetObjectProperty(QStringLiteral("str_col.font.face"), font_name);
    dw.SetObjectProperty(QStringLiteral("str_col.font.italic"),
                         font_italic ? QStringLiteral("1") : QStringLiteral("0"));
    dw.SetObjectProperty(QStringLiteral("str_col.font.underline"),
                         font_underline ? QStringLiteral("1") : QStringLiteral("0"));
    dw.SetObjectProperty(QStringLiteral("str_col.font.weight"), QString::number(font_weight));
    // The sign of the size is dropped and a negative height is set, so 10 and -10 both give "-10".
    dw.SetObjectProperty(QStringLiteral("str_col.font.height"), QString::number(-std::abs(int(font_size))));
    // SetItem and the rowheight expression below both address row 1, so that row must exist first.
    if (dw.RowCount() == 0)
        dw.InsertRow(0);
    dw.SetItem(1, QStringLiteral("str_col"), pb::Value(str));
    bool ok = false;
    const QString answer = dw.Describe(QStringLiteral("evaluate('rowheight()', 1)"));
    double height = answer.trimmed().toDouble(&ok);
    if (!ok)
        height = 0;
    int16_t ret = heightOf16(height);
    // Going to pixels and back leaves a height that is a whole number of pixels. The result is
    // clamped again because the way back may round upwards.
    ret = heightOf16(pb::PixelsToUnits(pb::UnitsToPixels(ret, pb::ConvertType::YUnitsToPixels),
                                       pb::ConvertType::YPixelsToUnits));
    // The sum is formed as an int, so even the largest height, 32767, gives 32774 without
    // wrapping.
    return ret + 7;
}

namespace
{

QObject *openMeasureWindow()
{
    auto *w = new w_sys;
    return w;
}

void closeMeasureWindow(QObject *w)
{
    delete w;
}

// Every program that uses the control objects gets the measuring window.
const bool installed = (w_sys::of_install(), true);

} // namespace

void w_sys::of_install()
{
    n_dwr_workbook::setMeasureWindowHooks(&openMeasureWindow, &closeMeasureWindow);
}

int32_t w_sys::toLayoutUnitsX(int32_t value, int units)
{
    // At 96 dpi, 500 thousandths of an inch and 1270 thousandths of a centimetre both come to 48
    // pixels, which are then turned into layout units.
    const double dpi = pb::logicalDpi();
    switch (units) {
    case 1:
        return pb::PixelsToUnits(value, pb::ConvertType::XPixelsToUnits);
    case 2:
        return pb::PixelsToUnits(std::lround(value * dpi / 1000.0), pb::ConvertType::XPixelsToUnits);
    case 3:
        return pb::PixelsToUnits(std::lround(value * dpi / 2540.0), pb::ConvertType::XPixelsToUnits);
    default:
        return value;
    }
}

int32_t w_sys::fromLayoutUnitsY(int32_t value, int units)
{
    const double dpi = pb::logicalDpi();
    // The length is rounded to whole pixels first, so units 2 and 3 are only as fine as one pixel:
    // at 96 dpi, 48 pixels give 500 or 1270.
    const int px = pb::UnitsToPixels(value, pb::ConvertType::YUnitsToPixels);
    switch (units) {
    case 1:
        return px;
    case 2:
        return int32_t(std::lround(px * 1000.0 / dpi));
    case 3:
        return int32_t(std::lround(px * 2540.0 / dpi));
    default:
        return value;
    }
}
