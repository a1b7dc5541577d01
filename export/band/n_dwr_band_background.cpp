// The band background (its colour, format and area) and the map of which row
// of a multi-row detail band each column shows.

#include "export/band/n_dwr_band.h"

#include "export/band/n_dwr_service_parm.h"
#include "export/field/dw_numbers.h"
#include "export/field/n_dwr_field.h"
#include "export/util/n_cst_hash_long.h"
#include "export/writer/n_dwr_format.h"
#include "export/writer/n_dwr_workbook.h"
#include "platform/workbook/Workbook.h"

// ------------------------------------------------------------------ background

void n_dwr_band::of_set_bg_x(int32_t al_x1, int32_t al_x2)
{
    // Kept as given: of_getbgrect does not add il_base_x, so both edges must already include it.
    il_bg_x1 = al_x1;
    il_bg_x2 = al_x2;
}

// Turns the stored top and bottom, which are relative to the band piece, into output positions:
// with il_base_y 100, il_subband_y 20 and il_bg_y1 0 the area starts at 120. The horizontal edges
// are passed on unshifted.
void n_dwr_band::of_getbgrect(st_rect &ast_rect, int32_t)
{
    ast_rect.x1 = il_bg_x1;
    ast_rect.x2 = il_bg_x2;
    ast_rect.y1 = il_base_y + il_subband_y + il_bg_y1;
    ast_rect.y2 = il_base_y + il_subband_y + il_bg_y2;
}

// Writes nothing on purpose: of_process_row fills the bound with -1 before the call, so an
// override needs to set just the edges it wants to limit.
void n_dwr_band::of_getbgbound(st_rect &, int32_t, int32_t) {}

// Needs inv_book, which it uses untested; of_init_bg_fillers calls it after ruling out a missing
// workbook.
void n_dwr_band::of_initbgstorage()
{
    iul_bg = wbl::g_createBandBackground();
    inv_bg_format = inv_book->of_createformat();
}

void n_dwr_band::of_init_bg_fillers()
{
    if (invo_parm && invo_parm->ib_background_color)
        ib_background_color = true;
    // A nested report's bands, and a band holding reports, leave the
    // background to what surrounds them.
    if (ib_background_color && ib_nested)
        ib_background_color = false;
    if (ib_background_color && of_countnested() > 0)
        ib_background_color = false;
    // Without a workbook there is no format to fill with.
    if (ib_background_color && !inv_book)
        ib_background_color = false;
    if (!ib_background_color)
        return;

    of_initbgstorage();
    // A fixed colour is final here, so its format is added to the workbook once and its index
    // reused for every row. With a colour expression no index is taken yet; of_getformat does that
    // row by row.
    inv_bg_format->setbgcolor(inv_bg_format->handle, uint32_t(of_descr_bg_color()));
    ib_custom_format = ib_bg_color_expr;
    if (!ib_custom_format)
        il_bg_format_ix = inv_book->of_addformat(*inv_bg_format);
}

// Evaluates the colour expression for one data row, for example evaluate("<expression>", 5), and
// puts the result into the shared background format. A row past the data answers -1 and leaves the
// format with the colour it had.
int16_t n_dwr_band::of_eval_bg_color(int32_t al_row)
{
    if (al_row > il_dw_row_count)
        return -1;
    const QString request = QStringLiteral("evaluate(\"") + is_bg_color_expr + QStringLiteral("\", ") +
                            QString::number(al_row) + QLatin1Char(')');
    const int32_t colour = dw_numbers::toLong(of_describe(request));
    if (inv_bg_format)
        inv_bg_format->setbgcolor(inv_bg_format->handle, uint32_t(colour));
    return 1;
}

int32_t n_dwr_band::of_getformat(int32_t al_row)
{
    if (!ib_custom_format || !inv_bg_format || !inv_book)
        return il_bg_format_ix;
    // The answer is not looked at: for a row past the data, the format is added with the colour of
    // the last evaluation.
    if (ib_bg_color_expr)
        of_eval_bg_color(al_row);
    il_bg_format_ix = inv_book->of_addformat(*inv_bg_format);
    return il_bg_format_ix;
}

// ------------------------------------------------------------------ rows in detail

namespace
{

// The text between the first `key` of the line and the next blank; false
// when either is missing.
bool valueAfter(const QString &line, const QString &key, QString &value)
{
    // In "x name=qty y" the key starts at 2 and the blank is at 10, so the value is the 3
    // characters from 7: "qty". A value that ends the line without a blank is not accepted.
    const qsizetype at = line.indexOf(key);
    if (at < 0)
        return false;
    const qsizetype end = line.indexOf(QLatin1Char(' '), at + key.size());
    if (end < 0)
        return false;
    value = line.mid(at + key.size(), end - at - key.size());
    return true;
}

} // namespace

// Run this before the controls are registered: of_add_field looks each name up once, while
// registering it. Each call starts a fresh map.
void n_dwr_band::of_find_row_in_detail()
{
    static const QString columnLine = QStringLiteral("\r\ncolumn(");
    static const QString lineBreak = QStringLiteral("\r\n");
    static const QString nameKey = QStringLiteral("name=");
    static const QString rowKey = QStringLiteral("row_in_detail=");

    const QString ls_syntax = of_describe(QStringLiteral("Datawindow.Syntax"));
    invo_row_in_detail = std::make_shared<n_cst_hash_long>();

    qsizetype start = 0;
    while (start >= 0) {
        const qsizetype found = ls_syntax.indexOf(columnLine, start);
        if (found < 0)
            break;
        // The offset steps over the line break that begins the match; searching from the match
        // itself would find that break again and give an empty line.
        const qsizetype end = ls_syntax.indexOf(lineBreak, found + 7);
        QString line;
        if (end >= 0) {
            line = ls_syntax.mid(found, end - found);
            // The next search starts on the line break, not after it, because that break is part
            // of the pattern a directly following column line must match.
            start = end;
        } else {
            line = ls_syntax.mid(found);
            start = -1;
        }

        QString ls_name, ls_row;
        if (!valueAfter(line, nameKey, ls_name) || !valueAfter(line, rowKey, ls_row))
            continue;
        const int16_t li_row = dw_numbers::toInteger(ls_row);
        invo_row_in_detail->of_set_value(ls_name, li_row);
    }
}
