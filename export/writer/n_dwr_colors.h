#pragma once

#include "export/writer/n_associated_ulong_srv.h"

#include <cstdint>
#include <optional>

class n_xls_workbook;

// The export's colour translator. of_get_color turns the 4GL's system-colour
// codes into the current system colours and passes every other value
// unchanged; of_get_custom_color_index gives each distinct colour a place in a
// legacy workbook's custom palette (63 down to 8), registering it there the
// first time it is seen. One translator serves a whole export, shared by
// reference.
class n_dwr_colors : public n_associated_ulong_srv
{
public:
    // The legacy workbook that receives each new custom colour. While none is
    // set a new colour still gets its index; it is just not handed on.
    n_xls_workbook *invo_writer = nullptr;

    const int32_t color_scrollbar = 0;
    const int32_t color_background = 1;
    const int32_t color_activecaption = 2;
    const int32_t color_inactivecaption = 3;
    const int32_t color_menu = 4;
    const int32_t color_window = 5;
    const int32_t color_windowframe = 6;
    const int32_t color_menutext = 7;
    const int32_t color_windowtext = 8;
    const int32_t color_captiontext = 9;
    const int32_t color_activeborder = 10;
    const int32_t color_inactiveborder = 11;
    const int32_t color_appworkspace = 12;
    const int32_t color_highlight = 13;
    const int32_t color_highlighttext = 14;
    const int32_t color_btnface = 15;
    const int32_t color_btnshadow = 16;
    const int32_t color_graytext = 17;
    const int32_t color_btntext = 18;
    const int32_t color_inactivecaptiontext = 19;
    const int32_t color_btnhighlight = 20;
    const int32_t color_3ddkshadow = 21;
    const int32_t color_3dlight = 22;
    const int32_t color_infotext = 23;
    const int32_t color_infobk = 24;
    const int32_t color_hotlight = 26;
    const int32_t color_gradientactivecaption = 27;
    const int32_t color_gradientinactivecaption = 28;

    // The flag bit of a system colour named by index.
    const uint32_t cldelta = 2147483648u;
    const uint32_t clscrollbar = cldelta + 0;
    const uint32_t clbackground = cldelta + 1;
    const uint32_t clactivecaption = cldelta + 2;
    const uint32_t clinactivecaption = cldelta + 3;
    const uint32_t clmenu = cldelta + 4;
    const uint32_t clwindow = cldelta + 5;
    const uint32_t clwindowframe = cldelta + 6;
    const uint32_t clmenutext = cldelta + 7;
    const uint32_t clwindowtext = cldelta + 8;
    const uint32_t clcaptiontext = cldelta + 9;
    const uint32_t clactiveborder = cldelta + 10;
    const uint32_t clinactiveborder = cldelta + 11;
    const uint32_t clappworkspace = cldelta + 12;
    const uint32_t clhighlight = cldelta + 13;
    const uint32_t clhighlighttext = cldelta + 14;
    const uint32_t clbtnface = cldelta + 15;
    const uint32_t clbtnshadow = cldelta + 16;
    const uint32_t clgraytext = cldelta + 17;
    const uint32_t clbtntext = cldelta + 18;
    const uint32_t clinactivecaptiontext = cldelta + 19;
    const uint32_t clbtnhighlight = cldelta + 20;
    const uint32_t cl3ddkshadow = cldelta + 21;
    const uint32_t cl3dlight = cldelta + 22;
    const uint32_t clinfotext = cldelta + 23;
    const uint32_t clinfobk = cldelta + 24;

    int16_t ii_bitsperpixel = 4;

    // The RGB value of the system colour with that index (the platform's table).
    virtual uint32_t getsyscolor(int16_t index) const;

    // The plain RGB value for a colour value; null stays null.
    std::optional<int32_t> of_get_color(std::optional<int32_t> al_color) const;
    // The custom palette index for a colour: 63 for the first distinct colour,
    // down to 8 for the 56th; 65 for the window-background code; -1 when the
    // palette is full.
    int16_t of_get_custom_color_index(int32_t al_color);
};
