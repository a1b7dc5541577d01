#pragma once

#include "export/field/n_dwr_service_parm_base.h"

// The options of one export run. The export entry keeps every default; the
// fields are public so a caller can tune a run before handing the record to
// the service. Kept beside the bands because they read it and the service is
// built on top of them.
class n_dwr_service_parm : public n_dwr_service_parm_base
{
public:
    // Controls of a band are trimmed against each other as they are registered.
    bool ib_trim_overlapped = true;
    // When off, a band's top and bottom always become sheet row boundaries.
    bool ib_keep_band_height = false;
    // Controls that are invisible are exported too, and written in rows where they are hidden.
    bool ib_export_invisible = false;
    // Report controls are exported as nested reports; off, registration refuses them.
    bool ib_nested = true;
    // In a grid, controls lying beyond the detail width are exported too.
    bool ib_always_export_grid_header = true;
    // Line and rectangle controls are left out when these are set.
    bool ib_lines = false;
    bool ib_rectangles = false;
    // The page header is written again on every new page.
    bool ib_group_pageheader = true;
    // Trailers of new-page groups add a horizontal page break.
    bool ib_group_pagebreak = false;
};
