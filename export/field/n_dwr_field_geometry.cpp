// Where a control lies, per row and without a row, its height, and the move to
// the rectangle the workbook library's overlap resolution leaves.
#include "export/field/n_dwr_field.h"

#include "export/field/w_sys.h"
#include "export/writer/n_dwr_workbook.h"
#include "platform/datawindow/DwEngine.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/Units.h"

namespace
{

// An il_cached_y1 or il_cached_y2 equal to this counts as not yet read. Subtracting il_subband_y
// can make a real y negative, so the -1 that marks an unread x would not do here.
constexpr int32_t kNoY = -1000000000;
// The marker of a height to be read again.
const QString kHeightToRead = QStringLiteral("-");

} // namespace

// The marker decides where the value comes from: empty means a constant held in cached, "-" means
// it must be described first, and other text is an expression evaluated for each row. sub is taken
// off on both reading paths, so a described 120 with a sub of 100 is cached as 20.
int32_t n_dwr_field::readCached(const QString &property, int32_t row, int32_t &cached, QString &marker,
                                int32_t sub)
{
    if (marker.isEmpty())
        return cached;
    if (marker == QLatin1String("-")) {
        QString expr = marker;
        const int32_t v = of_describe_expr(is_dwo_name + property, row, expr);
        if (requestorEngine() == nullptr)
            return -1; // nothing read: the marker stays "-"
        // The describe call may have put an expression into expr. cached then still holds this
        // row's value, which the getters without a row go on using.
        marker = expr;
        cached = v - sub;
        return cached;
    }
    return of_evaluate0(marker, row) - sub;
}

int32_t n_dwr_field::of_get_x1(int32_t al_row)
{
    return il_base_x + readCached(QStringLiteral(".x"), al_row, il_cached_x1, is_expr_x1, 0);
}

int32_t n_dwr_field::of_get_x1()
{
    // Only an unread x is fetched, for row 1. After that the cached value stands for every row,
    // even where the position follows an expression.
    return il_cached_x1 == -1 ? of_get_x1(1) : il_base_x + il_cached_x1;
}

int32_t n_dwr_field::of_get_width(int32_t al_row)
{
    return readCached(QStringLiteral(".width"), al_row, il_cached_width, is_expr_width, 0);
}

int32_t n_dwr_field::of_get_x2(int32_t al_row)
{
    if (is_expr_x2.isEmpty())
        return il_base_x + il_cached_x2;
    // The left edge and the width are read before the marker is settled, because these reads turn
    // their own "-" markers into empty or an expression. With a base of 50, an x of 100 and a
    // width of 200 the result is 350, and 300 is cached without the base.
    const int32_t x1 = of_get_x1(al_row);
    const int32_t result = x1 + of_get_width(al_row);
    if (is_expr_x2 == QLatin1String("-")) {
        il_cached_x2 = result - il_base_x;
        // "row" is never evaluated. It is merely neither empty nor "-", which sends each later
        // call back to the sum above.
        is_expr_x2 = is_expr_x1.isEmpty() && is_expr_width.isEmpty() ? QString(QLatin1String(""))
                                                                     : QStringLiteral("row");
    }
    return result;
}

int32_t n_dwr_field::of_get_x2()
{
    return il_cached_x2 == -1 ? of_get_x2(1) : il_base_x + il_cached_x2;
}

int32_t n_dwr_field::of_get_y1(int32_t al_row)
{
    const int32_t row = displayedRow(al_row);
    // A row past the last one gives a plain 0 without il_base_y, before any marker or cached value
    // is touched.
    if (row > il_dw_row_count)
        return 0;
    return il_base_y + readCached(QStringLiteral(".y"), row, il_cached_y1, is_expr_y1, il_subband_y);
}

int32_t n_dwr_field::of_get_y1()
{
    return il_cached_y1 == kNoY ? of_get_y1(1) : il_base_y + il_cached_y1;
}

int32_t n_dwr_field::of_get_y2(int32_t al_row)
{
    const int32_t row = displayedRow(al_row);
    if (row > il_dw_row_count)
        return 0;
    if (is_expr_y2.isEmpty())
        return il_base_y + il_cached_y2;
    // of_get_y1 maps the row through displayedRow itself and so takes al_row, while of_get_height
    // does no mapping and needs the mapped row.
    const int32_t y1 = of_get_y1(al_row);
    const int32_t result = y1 + of_get_height(row);
    if (is_expr_y2 == QLatin1String("-")) {
        il_cached_y2 = result - il_base_y;
        // When of_get_height puts its marker back to "-", as it does for grid rows and autosized
        // text, the bottom edge becomes "row" and is added up again on each call.
        is_expr_y2 = is_expr_y1.isEmpty() && is_expr_height.isEmpty() ? QString(QLatin1String(""))
                                                                      : QStringLiteral("row");
    }
    return result;
}

int32_t n_dwr_field::of_get_y2()
{
    return il_cached_y2 == kNoY ? of_get_y2(1) : il_base_y + il_cached_y2;
}

// The top within the band: of_get_y1 adds il_base_y, which is taken off again here, while the
// cached value never contains it.
int32_t n_dwr_field::of_get_band_y1()
{
    return il_cached_y1 == kNoY ? of_get_y1(1) - il_base_y : il_cached_y1;
}

int32_t n_dwr_field::of_get_band_y2()
{
    return il_cached_y2 == kNoY ? of_get_y2(1) - il_base_y : il_cached_y2;
}

int16_t n_dwr_field::of_get_visible(int32_t al_row)
{
    const int32_t row = displayedRow(al_row);
    if (row > il_dw_row_count)
        return 0;
    int32_t visible = 0;
    // A kept value saves the describe call. Any expression text handed back in expr below is
    // dropped, so no marker is held for visibility.
    if (readKept(ik_visible, visible))
        return int16_t(visible);
    QString expr;
    return int16_t(describeExprKept(visibleKey(), row, expr, ik_visible));
}

void n_dwr_field::checkKeys()
{
    // The keys are rebuilt only when the control's name changes, which spares joining strings for
    // each row. The null test covers the first call, when both names may still be equal because
    // both are empty.
    if (is_keys_name == is_dwo_name && !is_key_height.isNull())
        return;
    is_keys_name = is_dwo_name;
    is_key_height = is_dwo_name + QStringLiteral(".height");
    is_key_visible = is_dwo_name + QStringLiteral(".visible");
}

const QString &n_dwr_field::heightKey()
{
    checkKeys();
    return is_key_height;
}

const QString &n_dwr_field::visibleKey()
{
    checkKeys();
    return is_key_visible;
}

void n_dwr_field::of_getbgrect(st_rect &, int32_t) {}

int32_t n_dwr_field::of_rowheight(int32_t al_row)
{
    pb::DwEngine *e = requestorEngine();
    return e ? int32_t(e->RowHeightOf(al_row)) : 0;
}

// A constant height or an expression is answered at once. Otherwise the height is described, and
// for text-like controls with merged cells it may then be replaced by the rest of the grid row or
// by the measured height of the text.
int32_t n_dwr_field::of_get_height(int32_t al_row)
{
    if (is_expr_height.isEmpty())
        return il_cached_height;
    if (!heightToRead())
        return of_evaluate0(is_expr_height, al_row);

    const bool textLike = ii_dwo_type == dt_column || ii_dwo_type == dt_compute || ii_dwo_type == dt_text;
    const bool merged = textLike && inv_parm && inv_parm->ib_enable_merge_cells;
    const bool gridRow = merged && inv_parent_band && inv_parent_band->ii_dw_processing == 1 &&
                         inv_parent_band->ii_band_type == 3 && inv_parm->ib_grid_columns_by_rowheight;
    // A grid row gives every control the height of its row, asked again for
    // each row: the constant height is read once, and the marker, which stays
    // "-" for the next row, is left alone.
    if (!gridRow || !readKept(ik_height, il_cached_height)) {
        QString expr = is_expr_height;
        il_cached_height = describeExprKept(heightKey(), al_row, expr, ik_height);
        // Without an engine the marker stays as it was, so a later call tries the read again.
        if (requestorEngine() != nullptr)
            is_expr_height = expr;
    }
    if (!merged)
        return il_cached_height;

    if (gridRow) {
        n_dwr_band_base *band = inv_parent_band;
        const void *engine = requestorEngine();
        int32_t rowHeight = 0;
        // Controls of one band ask for the same row in turn, so during a pass the band remembers
        // the last row height. It holds only for the same row and the same engine, whose pointer
        // is compared and never followed.
        if (band->ib_rowheight_pass && band->ib_rowheight_known && band->il_rowheight_row == al_row &&
            band->ipo_rowheight_engine == engine) {
            rowHeight = band->il_rowheight;
        } else {
            rowHeight = of_rowheight(al_row);
            if (band->ib_rowheight_pass) {
                band->ib_rowheight_known = true;
                band->il_rowheight_row = al_row;
                band->ipo_rowheight_engine = engine;
                band->il_rowheight = rowHeight;
            }
        }
        // The read above may have emptied the marker, and the next row would then get
        // il_cached_height instead of its own row height.
        if (!heightToRead())
            is_expr_height = kHeightToRead;
        // The control reaches from its top to the bottom of the row: a row height of 80 and a top
        // of 8 give 72.
        return rowHeight - of_get_y1();
    }
    if (ib_autosize_height) {
        const pb::Value v = of_getvalue(al_row);
        const QString text = v.isNull() ? QString() : v.toString();
        // The measuring window lays text out in layout units; a DataWindow in
        // other units has its width converted there and the height back.
        const int units = of_describe(QStringLiteral("Datawindow.Units")).toInt();
        const int32_t width = of_get_width(al_row);
        const int32_t measured = of_get_col_height_font(
            int16_t(w_sys::toLayoutUnitsX(width, units)), text, of_descr_font_face(), of_descr_font_italic(),
            of_descr_font_underline(), of_descr_font_weight2(), int16_t(of_descr_font_height()));
        // Each row has its own text, so the marker goes back to "-" and the next call measures
        // again. The measured height is not cached.
        is_expr_height = QStringLiteral("-");
        return w_sys::fromLayoutUnitsY(measured, units);
    }
    return il_cached_height;
}

int16_t n_dwr_field::of_setrect(int32_t al_x1, int32_t al_y1, int32_t al_x2, int32_t al_y2)
{
    // All six values are read before any is shifted. The reads fill the cached values, so no shift
    // is added to an unread mark, and each difference is taken from the old rectangle.
    const int32_t left = of_get_x1(1);
    const int32_t right = of_get_x2(1);
    const int32_t width = of_get_width(1);
    const int32_t top = of_get_y1(1);
    const int32_t bottom = of_get_y2(1);
    const int32_t height = of_get_height(1);
    // Both positions include il_base_x, so it cancels out: a left edge moved from 100 to 103 adds
    // 3 to the cached value.
    il_cached_x1 += al_x1 - left;
    il_cached_y1 += al_y1 - top;
    il_cached_x2 += al_x2 - right;
    il_cached_y2 += al_y2 - bottom;
    il_cached_width += (al_x2 - al_x1) - width;
    il_cached_height += (al_y2 - al_y1) - height;
    return 1;
}

int32_t n_dwr_field::of_get_col_height_font(int16_t ai_col_width, const QString &str,
                                            const QString &font_name, bool font_italic,
                                            int16_t font_underline, int16_t font_weight, int16_t font_size)
{
    w_sys *ws = inv_book ? qobject_cast<w_sys *>(inv_book->ws.data()) : nullptr;
    if (!ws)
        return 7;
    return ws->of_measure(ai_col_width, str, font_name, font_italic, font_underline != 0, font_weight,
                          font_size);
}

int32_t n_dwr_field::get_row_height_font(const QString &str, const QString &font_name, bool font_italic,
                                         int16_t font_underline, int16_t font_weight, int16_t font_size,
                                         bool fl_height)
{
    w_sys *ws = inv_book ? qobject_cast<w_sys *>(inv_book->ws.data()) : nullptr;
    int16_t ret = -1;
    if (ws && ws->st_temp) {
        // The size is passed as negative whichever sign it arrives with.
        ws->st_temp->setFont(font_name, -std::abs(int(font_size)), font_weight, font_italic,
                             font_underline != 0);
        ret =
            fl_height ? uo_app.f_gettextheight(*ws->st_temp, str) : uo_app.f_gettextwidth(*ws->st_temp, str);
    }
    // Going to pixels and back brings the measure to a whole number of pixels, on the vertical
    // scale for a height and the horizontal one for a width.
    if (fl_height)
        ret = int16_t(pb::PixelsToUnits(pb::UnitsToPixels(ret, pb::ConvertType::YUnitsToPixels),
                                        pb::ConvertType::YPixelsToUnits));
    else
        ret = int16_t(pb::PixelsToUnits(pb::UnitsToPixels(ret, pb::ConvertType::XUnitsToPixels),
                                        pb::ConvertType::XPixelsToUnits));
    return ret + 7;
}
