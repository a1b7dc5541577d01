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

    // The row height a grid detail row answered, kept for one pass of the band
    // over one row's controls: every control of the row asks it, and nothing in
    // that pass can change it. The band opens the pass and closes it (or forgets
    // the answer when something else may have run); controls fill and read it
    // only while it is open, for the same row and engine.
    bool ib_rowheight_pass = false;
    bool ib_rowheight_known = false;
    int32_t il_rowheight_row = 0;
    const void *ipo_rowheight_engine = nullptr;
    int32_t il_rowheight = 0;

    // The band's background colour (falling back on the DataWindow's), leaving
    // its expression state in the two fields above.
    virtual int32_t of_descr_bg_color() = 0;
};
