#pragma once

#include <QString>

#include <cstdint>

// What a control object reads of the band that holds it. The band layout's
// n_dwr_band derives from this, so the control library does not depend on the
// band library that is built on top of it.
class n_dwr_band_base
{
public:
    virtual ~n_dwr_band_base() = default;

    // The presentation style of the exported DataWindow (1 = grid).
    int16_t ii_dw_processing = 0;
    // 1 header, 2 group header, 3 detail, 4 group trailer, 5 summary, 6 footer.
    int16_t ii_band_type = 0;
    // Whether the colour of_descr_bg_color answered last is an expression, and its text.
    bool ib_bg_color_expr = false;
    QString is_bg_color_expr;

    // The band's background colour (falling back on the DataWindow's), leaving
    // its expression state in the two fields above.
    virtual int32_t of_descr_bg_color() = 0;
};
