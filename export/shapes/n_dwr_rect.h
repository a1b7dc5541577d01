#pragma once

#include "export/shapes/n_dwr_shape.h"

#include <memory>

class n_dwr_band;
class n_dwr_rect_band;

// A rectangle control of the exported DataWindow, decided once from its brush
// and pen: a solid area without a frame (1), a solid area with a frame (2) or a
// frame only (3); a rectangle with neither a solid brush nor a visible pen is
// not exported (of_init answers -1).
//
// A frame is four cells, one per side, as thick as the pen and filled with
// the pen colour; a solid rectangle holds a second, frame-only rectangle (the
// border object) for them. The solid area is the background of the
// rectangle's inner band, in the brush colour; controls lying inside the
// rectangle are written by that band on top of it. The rectangle writes
// itself: of_render answers true, and the band writes no value cell for it.
//
// With a frame the edges move out by half the pen and the extent grows by the
// whole pen, so the frame is drawn centred on the control's outline.
class n_dwr_rect : public n_dwr_shape
{
public:
    static constexpr int32_t rt_solid_no_border = 1;
    static constexpr int32_t rt_solid_with_border = 2;
    static constexpr int32_t rt_only_border = 3;
    static constexpr int16_t bh_solid = 6;
    static constexpr int16_t bh_transparent = 7;
    static constexpr int16_t ps_invisible = 5;
    static constexpr int16_t ps_solid = 6;

    n_dwr_rect();
    ~n_dwr_rect() override;

    // as_dwo_name with dt_rect for a control of a band, dt_rect_border for a border object.
    int16_t of_init(const QString &as_dwo_name, int16_t ai_dwo_type) override;
    // Creates the inner band from the band holding the rectangle; a solid
    // rectangle's band gets its background. Always 1.
    int16_t of_initband(n_dwr_band *anv_parent_band);
    // Whether a control with these edges lies wholly inside (edges included).
    bool of_isinside(int32_t al_x1, int32_t al_y1, int32_t al_x2, int32_t al_y2);
    // Registers a control lying inside with the inner band: the band's answer,
    // -1 without an inner band.
    int16_t of_add_field(const QString &as_name, int32_t al_instance_id);

    bool of_render(n_dwr_worksheet *anv_sheet, int32_t al_row, int32_t al_base_y, int32_t al_units,
                   n_dwr_progress *apo_progress) override;
    // The area the inner band fills: inside the frame, or the whole rectangle without one.
    void of_getbgrect(st_rect &ast_rect, int32_t al_row) override;
    // The new source reaches the border object and the controls inside too.
    int16_t of_register_dynamic(pb::PowerObject *apo_requestor) override;
    void of_dispose() override;

    int32_t of_get_x1(int32_t al_row) override;
    int32_t of_get_y1(int32_t al_row) override;
    int32_t of_get_width(int32_t al_row) override;
    int32_t of_get_height(int32_t al_row) override;
    using n_dwr_field::of_get_x1;
    using n_dwr_field::of_get_y1;

    int16_t of_setformat() override;
    // The brush colour, or the pen colour of a frame-only rectangle.
    int32_t of_descr_bg_color2() override;

    // ---- read access
    int32_t rectType() const { return il_rect_type; }
    n_dwr_rect *border() const { return inv_border.get(); }
    n_dwr_rect_band *innerBand() const { return inv_band.get(); }

protected:
    int32_t il_rect_type = 0;
    std::shared_ptr<n_dwr_rect> inv_border;
    std::shared_ptr<n_dwr_rect_band> inv_band;

private:
    bool hasFrame() const { return il_rect_type == rt_only_border || il_rect_type == rt_solid_with_border; }
};
