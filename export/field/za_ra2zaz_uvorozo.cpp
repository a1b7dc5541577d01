/*
 * Measures a line of text by rebuilding a control's font as a GDI font, selecting it into the
 * control's device context and asking for the text's extent. The public methods all go through
 * extent: two measure an existing control and convert the pixels to layout units, while the third
 * creates a temporary static text in the requested font and hands back plain pixels.
 */
#include "export/field/za_ra2zaz_uvorozo.h"

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Window.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"

#include <QWidget>

#include <cmath>
#include <memory>

bool za_ra2zaz_uvorozo::extent(pb::Control &a_obj, const QString &as_text, int32_t &cx, int32_t &cy) const
{
    QWidget *widget = a_obj.widget();
    if (!widget)
        return false;
    const pb::HWND lul_handle = pb::Handle(widget);
    const pb::HDC lul_hdc = pb::GetDC(lul_handle);
    // The control's own font, as the window system would hand it out.
    const QFont f = widget->font();
    // QFont reports a pixel size of -1 when its size was set in points, and the points are then
    // converted: 10 points at 96 dpi give 13.33, so the height becomes -13.
    pb::LOGFONTW lf;
    // A negative height asks for that many pixels of character height.
    lf.lfHeight = f.pixelSize() > 0 ? -f.pixelSize() : -std::lround(f.pointSizeF() * pb::logicalDpi() / 72.0);
    lf.lfWeight = a_obj.Weight();
    lf.lfItalic = f.italic() ? 1 : 0;
    lf.lfUnderline = f.underline() ? 1 : 0;
    lf.lfFaceName = a_obj.FaceName();
    const pb::HFONT lul_hfont = pb::CreateFontIndirectW(lf);
    const pb::HGDIOBJ previous = pb::SelectObject(lul_hdc, lul_hfont);
    pb::SIZE lstr_size;
    const bool ok = pb::GetTextExtentPoint32W(lul_hdc, as_text, int(as_text.size()), &lstr_size);
    // GDI objects must not be deleted while selected, so the old font goes back before the context
    // is released and the new font deleted.
    pb::SelectObject(lul_hdc, previous);
    pb::ReleaseDC(lul_handle, lul_hdc);
    pb::DeleteObject(lul_hfont);
    // The sizes are written even when the measurement failed, so a caller must test the result
    // before using them.
    cx = lstr_size.cx;
    cy = lstr_size.cy;
    return ok;
}

int16_t za_ra2zaz_uvorozo::f_gettextheight(pb::Control &a_obj, const QString &as_text) const
{
    int32_t cx = 0, cy = 0;
    if (!extent(a_obj, as_text, cx, cy))
        return -1;
    return int16_t(pb::PixelsToUnits(cy, pb::ConvertType::YPixelsToUnits));
}

int16_t za_ra2zaz_uvorozo::f_gettextwidth(pb::Control &a_obj, const QString &as_text) const
{
    int32_t cx = 0, cy = 0;
    if (!extent(a_obj, as_text, cx, cy))
        return -1;
    return int16_t(pb::PixelsToUnits(cx, pb::ConvertType::XPixelsToUnits));
}

int16_t za_ra2zaz_uvorozo::f_gettextsize(pb::Window *aw_obj, const QString &as_text,
                                         const QString &as_fontface, int16_t ai_fontsize, bool ab_bold,
                                         bool ab_italic, bool ab_underline, int16_t &ai_height,
                                         int16_t &ai_width) const
{
    // The sign is turned round for the rule below: 12 becomes -12 and is set as 12 points, -12
    // becomes 12 pixels, and 0 leaves the font's size alone.
    const int li_size = ai_fontsize * -1;
    if (!aw_obj || !pb::IsValid(aw_obj))
        return -1;
    // Opened for the measurement only; the window owns it until it goes.
    std::unique_ptr<pb::StaticText> lst_temp(new pb::StaticText(aw_obj, QStringLiteral("lst_temp")));
    lst_temp->setVisible(false);
    lst_temp->setFont(as_fontface, 0, ab_bold ? 700 : 400, ab_italic, ab_underline);
    // A text size below 0 is points; above 0 it is pixels, so a negative
    // ai_fontsize arrives as that many pixels.
    if (QWidget *widget = lst_temp->widget()) {
        QFont font = widget->font();
        if (li_size < 0)
            font.setPointSize(-li_size);
        else if (li_size > 0)
            font.setPixelSize(li_size);
        widget->setFont(font);
    }
    int32_t cx = 0, cy = 0;
    if (!extent(*lst_temp, as_text, cx, cy))
        return -1;
    // extent filled local variables, so the caller's sizes are touched only after success.
    ai_height = int16_t(cy);
    ai_width = int16_t(cx);
    return 1;
}
