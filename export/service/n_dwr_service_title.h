#pragma once

#include <QString>

#include <cstdint>

// Where the title cell starts across the page: at the left edge, centred, or
// against the right edge by its alignment word (any letter case); a title
// wider than the page starts at the left edge. The centre is cut toward zero.
int32_t titleCellLeft(const QString &as_align, int32_t al_page_width, int32_t al_title_width);
