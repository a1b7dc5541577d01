#pragma once

#include "export/band/n_dwr_band.h"

#include <cstdint>

class n_dwr_field;
struct st_rect;

// The inner band of a rectangle: a band made from the band that holds the
// rectangle (of_copyfrom), which takes the controls lying inside the rectangle
// and, for a solid rectangle, lays a background in the rectangle's brush
// colour over the area inside the frame. Its colour is always the
// rectangle's (a plain colour or the rectangle's colour expression), never
// the holding band's, and its background is on even when the export's band
// backgrounds are off or the band belongs to a nested report.
//
// The rectangle owns the band; the band refers back to it until of_dispose.
class n_dwr_rect_band : public n_dwr_band
{
public:
    n_dwr_rect_band();
    ~n_dwr_rect_band() override;

    void of_setparent(n_dwr_field *anv_parent);
    // The rectangle's fill colour; takes over its expression state.
    int32_t of_descr_bg_color() override;
    // The area the background fills for a row, as the rectangle gives it.
    void of_getbgrect(st_rect &ast_rect, int32_t al_row) override;
    // The fill stays inside the frame whatever the controls inside cover.
    void of_getbgbound(st_rect &ast_bound, int32_t al_row, int32_t al_base_y) override;
    // Turns the background on, makes its storage and format in the rectangle's
    // colour and registers the format unless the colour changes per row.
    void of_init_bg_fillers() override;
    // Only breaks the link to the rectangle; the controls are not disposed.
    void of_dispose() override;

    // Lays the background for one row, its top at al_base_y: one empty cell in
    // the background format over the area inside the frame. Answers the
    // number of cells written (0 without a background).
    int16_t of_process_fill(int32_t al_row, int32_t al_base_y);

    // ---- read access
    n_dwr_field *parentField() const { return inv_parent_field; }
    bool backgroundOn() const { return ib_background_color; }
    bool customFormat() const { return ib_custom_format; }
    int32_t backgroundFormatIndex() const { return il_bg_format_ix; }

protected:
    n_dwr_field *inv_parent_field = nullptr;
};
