#pragma once

#include <QString>

#include <cstdint>

namespace pb
{
class Control;
class Window;
} // namespace pb

// Measures one line of text in a control's font on the control's device
// context. Keeps nothing between calls.
class za_ra2zaz_uvorozo
{
public:
    // The height, or the width, of `as_text` in the current font of `a_obj`,
    // in layout units; -1 when the measurement fails.
    int16_t f_gettextheight(pb::Control &a_obj, const QString &as_text) const;
    int16_t f_gettextwidth(pb::Control &a_obj, const QString &as_text) const;
    // The height and width in pixels of `as_text` in the font given, measured on a
    // static text opened on `aw_obj` for the purpose: 1, or -1 (sizes unchanged).
    int16_t f_gettextsize(pb::Window *aw_obj, const QString &as_text, const QString &as_fontface,
                          int16_t ai_fontsize, bool ab_bold, bool ab_italic, bool ab_underline,
                          int16_t &ai_height, int16_t &ai_width) const;

private:
    // The extent in pixels, or false.
    bool extent(pb::Control &a_obj, const QString &as_text, int32_t &cx, int32_t &cy) const;
};
