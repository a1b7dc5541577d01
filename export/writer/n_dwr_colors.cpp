/*
 * Resolves colour codes in two steps: a code in the top byte is first rewritten as a system colour
 * constant, then anything with the top bit set is looked up through getsyscolor. Palette colours
 * are kept as keys of the inherited list, and a key's position alone gives its index, so keys must
 * keep their places during an export.
 */
#include "export/writer/n_dwr_colors.h"

#include "export/writer/n_xls_workbook.h"
#include "platform/win/SysColor.h"

uint32_t n_dwr_colors::getsyscolor(int16_t index) const
{
    return pb::GetSysColor(index);
}

std::optional<int32_t> n_dwr_colors::of_get_color(std::optional<int32_t> al_color) const
{
    if (!al_color)
        return std::nullopt;
    int32_t color = *al_color;
    // A signed comparison: flagged codes (top bit set) skip straight to the next step.
    if (color > 16777216) {
        // 33554432 / 16777216 is 2, so the colour becomes clwindowtext and the test below looks up
        // index 8.
        switch (color / 16777216) {
        case 64:
            color = int32_t(clwindow);
            break;
        case 2:
            color = int32_t(clwindowtext);
            break;
        case 4:
            color = int32_t(clbtnface);
            break;
        case 16:
            color = int32_t(clappworkspace);
            break;
        case 8:
            return int32_t(getsyscolor(int16_t(uint16_t(color & 0xFFFF))));
        default:
            break;
        }
    }
    if (uint32_t(color) >= cldelta)
        return int32_t(getsyscolor(int16_t(uint16_t((uint32_t(color) - cldelta) & 0xFFFF))));
    return color;
}

int16_t n_dwr_colors::of_get_custom_color_index(int32_t al_color)
{
    if (al_color / 16777216 == 64)
        return 65;
    uint32_t k = of_find_key(uint32_t(al_color));
    if (k != 0)
        return int16_t(64 - int32_t(k));
    if (of_get_keys_count() > 55)
        return -1;
    k = of_add_key(uint32_t(al_color));
    // Red is the lowest byte: 65535 gives red 255, green 255, blue 0.
    const auto red = int16_t(al_color % 256);
    const auto green = int16_t((al_color / 256) % 256);
    const auto blue = int16_t((al_color / 65536) % 256);
    if (invo_writer)
        invo_writer->of_set_custom_color(int16_t(64 - int32_t(k)), red, green, blue);
    return int16_t(64 - int32_t(k));
}
