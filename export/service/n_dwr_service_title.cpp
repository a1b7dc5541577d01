/*
 * Puts the optional title of an export at the top of the sheet, from y 0 down. of_store_header
 * builds a format from the title options, gets the cell's left edge from titleCellLeft, adds an
 * empty separator cell below when its height is above zero, and finally calls updatey on the
 * sheet. The parameters, workbook and sheet must be set beforehand; without them, or with an empty
 * title, nothing is written.
 */
#include "export/service/n_dwr_service_title.h"

#include "export/band/n_dwr_service_parm.h"
#include "export/service/n_dwr_service.h"
#include "export/writer/n_dwr_format.h"
#include "export/writer/n_dwr_workbook.h"
#include "export/writer/n_dwr_worksheet.h"

#include <algorithm>
#include <cmath>

int32_t titleCellLeft(const QString &as_align, int32_t al_page_width, int32_t al_title_width)
{
    const QString align = as_align.toLower();
    // Taking the smaller of the two widths keeps the spare room from going negative when the title
    // is wider than the page.
    const int32_t spare = al_page_width - std::min(al_page_width, al_title_width);
    // With a page of 1000 and a title of 402 the spare is 598 and the title starts at 299; a title
    // of 401 gives 299.5, which also becomes 299.
    if (align == u"center")
        return int32_t(std::trunc(double(spare) * 0.5));
    if (align == u"right")
        return spare;
    return 0;
}

void n_dwr_service::of_store_header()
{
    if (!invo_parm || invo_parm->is_title_text.isEmpty() || !inv_book || !inv_sheet)
        return;
    const n_dwr_service_parm &p = *invo_parm;

    // The title's own format: text as typed, its font, alignment and colours
    // exactly as the options hold them.
    const std::shared_ptr<n_dwr_format> lnv_format = inv_book->of_createformat();
    const uint32_t f = lnv_format->handle;
    lnv_format->setnumformat(f, QStringLiteral("@"));
    lnv_format->setfontname(f, p.is_title_font);
    lnv_format->setfontsize(f, p.il_title_font_size);
    if (p.ib_title_font_italic)
        lnv_format->setfontitalic(f, 1);
    if (p.ib_title_font_underline)
        lnv_format->setfontunderline(f, 1);
    if (p.ib_title_font_bold)
        lnv_format->setfontweight(f, 700);
    lnv_format->sethalign(f, lnv_format->of_str2alignment(p.is_title_text_align));
    lnv_format->setvalign(f, 0);
    lnv_format->setwrap(f, 1);
    lnv_format->setfgcolor(f, p.il_title_fg_color);
    lnv_format->setbgcolor(f, p.il_title_bg_color);
    lnv_format->setfontcharset(f, p.il_title_font_charset);
    lnv_format->setfontfamily(f, p.il_title_font_family);
    int32_t ll_format_ix = inv_book->of_addformat(*lnv_format);

    const int32_t ll_page_width = of_getpagewidthinpbunits();
    const int32_t ll_x1 = titleCellLeft(p.is_title_text_align, ll_page_width, p.il_title_width);
    // The right edge is not cut to the page, so a title wider than the page starts at 0 and runs
    // past it.
    const int32_t ll_x2 = ll_x1 + p.il_title_width;
    int32_t ll_y1 = 0;
    int32_t ll_y2 = ll_y1 + p.il_title_height;
    // Always PowerBuilder units, whatever units the DataWindow uses.
    inv_sheet->of_create_cell(ll_x1, ll_x2, ll_y1, ll_y2, p.is_title_text, ll_format_ix, 0);

    // The separator gets a new format with none of the title's settings, so the title's font and
    // colours do not carry into the gap. With a title height of 100 and a separator of 20, the
    // title takes 0 to 100 and the separator 100 to 120.
    if (p.il_title_separator_height > 0) {
        const std::shared_ptr<n_dwr_format> separator = inv_book->of_createformat();
        ll_format_ix = inv_book->of_addformat(*separator);
        ll_y1 = ll_y1 + p.il_title_height;
        ll_y2 = ll_y1 + p.il_title_separator_height;
        inv_sheet->of_create_cell(ll_x1, ll_x2, ll_y1, ll_y2, QString(), ll_format_ix, 0);
    }
    // What the DataWindow writes starts below the title and its separator.
    inv_sheet->updatey(inv_sheet->handle);
}
