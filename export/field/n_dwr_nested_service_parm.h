#pragma once

#include <QPointer>
#include <QString>

#include <cstdint>

namespace pb
{
class PowerObject;
}

class n_dwr_worksheet;
class n_dwr_colors;
class n_dwr_progress;
class n_dwr_grid;

// What one nested export shares with the export that holds it. Every
// reference is borrowed: the outer export owns the sheet, colours, progress
// record and grids, and outlives the nested run.
class n_dwr_nested_service_parm
{
public:
    n_dwr_worksheet *inv_sheet = nullptr;
    n_dwr_colors *invo_colors = nullptr;
    n_dwr_progress *ipo_progress = nullptr;
    n_dwr_grid *invo_global_vgrid = nullptr;
    n_dwr_grid *invo_dynamic_hgrid = nullptr;
    // The rows of the nested report that belong to the current parent row.
    QPointer<pb::PowerObject> ipo_dynamic_requestor;
    // The kind of the band holding the report, in the bands' text numbering.
    QString is_parent_band_id = QStringLiteral("1");
    int32_t il_writer_row = -1;
    int32_t il_parent_row = -1;
    // Where the report control lies in the parent: the nested export's origin.
    int32_t il_nested_x = 0;
    int32_t il_nested_y = 0;
    bool ib_multidw = false;
};
