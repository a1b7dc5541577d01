#pragma once

#include "platform/runtime/Window.h"

#include <QPointer>
#include <QString>

#include <cstdint>

namespace pb
{
class DataWindow;
class StaticText;
} // namespace pb

// The hidden window in which the export measures text: the DataWindow dw_sys
// lays a text out wrapped at a width in a font and answers the height of its
// one row; the static text st_temp is measured for one line. A workbook opens
// one for its lifetime (installed as the workbook's measuring window hooks).
class w_sys : public pb::Window
{
    Q_OBJECT
public:
    w_sys();
    ~w_sys() override;

    QPointer<pb::DataWindow> dw_sys;
    QPointer<pb::StaticText> st_temp;

    // The height in layout units, whole pixels, plus 7, of `str` wrapped at
    // `ai_col_width` layout units in the font given.
    int32_t of_measure(int16_t ai_col_width, const QString &str, const QString &font_name, bool font_italic,
                       bool font_underline, int16_t font_weight, int16_t font_size);

    // Makes every workbook open one of these while it lives.
    static void of_install();

    // A horizontal length in DataWindow units `units` (0 layout units, 1 pixels,
    // 2 thousandths of an inch, 3 thousandths of a centimetre) in layout units, and a
    // vertical length in layout units back in `units`.
    static int32_t toLayoutUnitsX(int32_t value, int units);
    static int32_t fromLayoutUnitsY(int32_t value, int units);
};
