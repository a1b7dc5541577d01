#pragma once

// The export options that a control object reads. The export's options record
// n_dwr_service_parm derives from this and adds the rest.
class n_dwr_service_parm_base
{
public:
    virtual ~n_dwr_service_parm_base() = default;

    // Cells of one control may span several grid cells; off, no height rule applies.
    bool ib_enable_merge_cells = true;
    // In a grid's detail band a control reaches down to the bottom of its row.
    bool ib_grid_columns_by_rowheight = true;
    // A font-height expression is evaluated for every row.
    bool ib_font_height_expression = true;
    // The bands fill their backgrounds themselves.
    bool ib_background_color = false;
};
