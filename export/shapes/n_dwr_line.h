#pragma once

#include "export/shapes/n_dwr_shape.h"

// A horizontal or vertical line control of the exported DataWindow. The band
// registers, places and writes it like any control: an empty text cell over
// the box that holds both end points, widened by half the pen on every side,
// in a format filled with the pen colour. It shows in a row unless its pen
// style there is "no pen" (5).
//
// Each axis is read once, on the first edge question of either end: both
// ends are described for that row, the smaller becomes end 1, and each end
// then stays a constant or an expression evaluated per row.
class n_dwr_line : public n_dwr_shape
{
public:
    n_dwr_line();
    ~n_dwr_line() override;

    // as_dwo_name with dt_line; 1 when the line is ready, else -1.
    int16_t of_init(const QString &as_dwo_name, int16_t ai_dwo_type) override;
    int16_t of_get_visible(int32_t al_row) override;
    int16_t of_setformat() override;
    // The pen colour.
    int32_t of_descr_bg_color2() override;

    // ---- extent: the forms without a row are those for row 1
    int32_t of_get_x1() override;
    int32_t of_get_x1(int32_t al_row) override;
    int32_t of_get_x2() override;
    int32_t of_get_x2(int32_t al_row) override;
    int32_t of_get_y1() override;
    int32_t of_get_y1(int32_t al_row) override;
    int32_t of_get_y2() override;
    int32_t of_get_y2(int32_t al_row) override;
    int32_t of_get_width(int32_t al_row) override;
    int32_t of_get_height(int32_t al_row) override;

private:
    // Reads both ends of an axis for a row and puts the smaller at end 1.
    void readAxisX(int32_t row);
    void readAxisY(int32_t row);
    // An edge for a row: side -1 for end 1 (half the pen off), +1 for end 2.
    int32_t edgeX(int32_t row, int32_t &cached, QString &marker, double side);
    int32_t edgeY(int32_t row, int32_t &cached, QString &marker, double side);
};
