/*
 * Fills the table of callbacks through which a band creates and uses lines, rectangles and nested
 * reports without naming their classes. The callbacks take the general field type: the two that
 * add a shape build the concrete object and set it up through setUpShape, the rectangle ones cast
 * back to n_dwr_rect, and the report ones forward to the field itself.
 */
#include "export/service/wire_export_extensions.h"

#include "export/band/n_dwr_band.h"
#include "export/band/n_dwr_service_parm.h"
#include "export/field/n_dwr_nested_service_parm.h"
#include "export/service/n_dwr_service.h"
#include "export/shapes/n_dwr_line.h"
#include "export/shapes/n_dwr_rect.h"

namespace
{

// Sets up a shape of the band as every control of the band is: the band's
// source, workbook, colours, base position and background flag; answers of_init.
int16_t setUpShape(n_dwr_band &band, n_dwr_field &shape, const QString &as_name, int16_t ai_type)
{
    // Parent and registration come before of_init, because initialising a shape already uses them:
    // a filled rectangle with a frame hands its registered workbook, colours and base position on
    // to a second rectangle there.
    shape.of_setparentband(&band);
    shape.of_register(band.requestor(), band.inv_book, band.invo_colors, band.il_base_x, band.il_base_y,
                      band.il_subband_y, band.hasBackground());
    return shape.of_init(as_name, ai_type);
}

} // namespace

void wire_export_extensions()
{
    // This must stay a reference: the assignments below have to land in the band's own table, not
    // in a local copy.
    n_dwr_band_extensions &ext = n_dwr_band::extensions();

    ext.add_line = [](n_dwr_band &band, const QString &as_name, std::shared_ptr<n_dwr_field> &anvo_field) {
        auto line = std::make_shared<n_dwr_line>();
        // The caller's pointer is set before the shape is initialised, so it holds an object even
        // when the answer is -1; the return value tells whether the shape is usable.
        anvo_field = line;
        return setUpShape(band, *line, as_name, n_dwr_field::dt_line);
    };
    ext.add_rect = [](n_dwr_band &band, const QString &as_name, std::shared_ptr<n_dwr_field> &anvo_field) {
        auto rect = std::make_shared<n_dwr_rect>();
        anvo_field = rect;
        const int16_t li_ret = setUpShape(band, *rect, as_name, n_dwr_field::dt_rect);
        // The inner band waits for a successful of_init, since of_initband chooses its background
        // by the rectangle type found there.
        if (li_ret == 1)
            rect->of_initband(&band);
        return li_ret;
    };
    // The band keeps only rectangles in its list of rectangles.
    ext.rect_isinside = [](n_dwr_field &rect, int32_t al_x1, int32_t al_y1, int32_t al_x2, int32_t al_y2) {
        auto *r = dynamic_cast<n_dwr_rect *>(&rect);
        return r && r->of_isinside(al_x1, al_y1, al_x2, al_y2);
    };
    ext.rect_add_field = [](n_dwr_field &rect, const QString &as_name, int32_t al_instance_id) {
        // A field that is not a rectangle gives a null cast and the answer -1, the same answer a
        // rectangle without an inner band gives.
        auto *r = dynamic_cast<n_dwr_rect *>(&rect);
        return r ? r->of_add_field(as_name, al_instance_id) : int16_t(-1);
    };

    // Ownership of the nested parameters moves on to the report. The factory passed along lets the
    // report obtain an n_dwr_service without having to name that class.
    ext.create_nested_service = [](n_dwr_field &report,
                                   std::unique_ptr<n_dwr_nested_service_parm> anvo_nested_parm,
                                   n_dwr_service_parm *anvo_parm) {
        return report.of_createnestedservice(std::move(anvo_nested_parm), anvo_parm,
                                             [] { return std::make_unique<n_dwr_service>(); });
    };
    ext.process_nested = [](n_dwr_field &report, int32_t al_row, int32_t al_writer_row,
                            n_dwr_grid *anvo_hgrid, n_dwr_progress *apo_progress) {
        return report.of_process_nested(al_row, al_writer_row, anvo_hgrid, apo_progress);
    };
    ext.cancel_nested = [](n_dwr_field &report) { report.of_cancel_nested(); };
}
