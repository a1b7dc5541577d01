#pragma once

#include "export/field/n_dwr_service_parm_base.h"

#include <QString>

#include <cstdint>

// The options of one export run. The export entry keeps every default; the
// fields are public so a caller can tune a run before handing the record to
// the service. Kept beside the bands because they read it and the service is
// built on top of them.
class n_dwr_service_parm : public n_dwr_service_parm_base
{
public:
    // Controls of a band are trimmed against each other as they are registered.
    bool ib_trim_overlapped = true;
    // When on, a band's top and bottom always become sheet row boundaries.
    bool ib_keep_band_height = false;
    // Controls that are invisible are exported too, and written in rows where they are hidden.
    bool ib_export_invisible = false;
    // Report controls are exported as nested reports; off, registration refuses them.
    bool ib_nested = true;
    // In a grid, controls lying beyond the detail width are exported too.
    bool ib_always_export_grid_header = true;
    // Line and rectangle controls are exported only when these are set.
    bool ib_lines = false;
    bool ib_rectangles = false;
    // The page header is written again on every new page.
    bool ib_group_pageheader = true;
    // Trailers of new-page groups add a horizontal page break.
    bool ib_group_pagebreak = false;
    // ---- which bands and layers are exported
    bool ib_header = true;
    // Controls of the foreground and background layers go with the header band.
    bool ib_foreground = true;
    bool ib_background = true;
    bool ib_detail = true;
    bool ib_summary = true;
    bool ib_footer = true;
    bool ib_group_header = true;
    bool ib_group_trailer = true;

    // ---- the run and the sheet
    bool ib_show_progress = true;
    // Finishing the sheet switches its printed and screen grid lines off.
    bool ib_hide_grid = false;
    // Workbook format handed to the workbook when the file is created.
    QString is_version = QStringLiteral("97");
    QString is_sheet_name = QStringLiteral("Sheet1");
    // The sheet's minimum column width and row height.
    double id_min_width = 0.5;
    double id_min_height = 4.0;
    // Report controls met while the service lists the DataWindow's objects.
    int32_t il_nested_instance_count = 0;
    int16_t ii_nested_extract_method = 1;

    // ---- the title row
    QString is_title_text;
    QString is_title_font = QStringLiteral("Arial");
    int32_t il_title_font_family = 0;
    int32_t il_title_font_charset = 0;
    int32_t il_title_font_size = 10;
    uint32_t il_title_fg_color = 33554432;
    uint32_t il_title_bg_color = 1073741824;
    QString is_title_text_align = QStringLiteral("center");
    QString is_title_align = QStringLiteral("left");
    bool ib_title_font_bold = true;
    bool ib_title_font_underline = false;
    bool ib_title_font_italic = false;
    int32_t il_title_height = 100;
    int32_t il_title_width = 2800;
    int32_t il_title_separator_height = 100;
};
