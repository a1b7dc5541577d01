/*
 * Collects cells in a storage that the workbook library keeps, then reads them back one at a time
 * for output. The constructor creates the storage and sets its unit coefficients, the destructor
 * frees it, and iul_cellstorage is the handle that ties the calls together. The of_create_cell
 * overloads put values in, of_initdata works out rows and columns, and of_write_cell fetches one
 * stored cell and passes it to of_write and, for a block, to of_merge_cells. The thin library
 * functions stand between these methods and wbl, so a derived class can step in there.
 */
#include "export/writer/n_xls_worksheet.h"

#include "export/writer/module_path.h"
#include "export/writer/n_dwr_worksheet.h"
#include "platform/workbook/Workbook.h"

n_xls_worksheet::n_xls_worksheet() : invo_sub(std::make_unique<n_xls_subroutines_v97>())
{
    // The library is part of the program; the store and its coefficients come
    // before the first cell.
    of_loadlibrary(QStringLiteral("re2vov.dll"));
    // Must precede of_initunitconvertor, which passes this handle with each coefficient.
    iul_cellstorage = create_cell_storage();
    of_initunitconvertor();
}

n_xls_worksheet::~n_xls_worksheet()
{
    // Handle 0 stands for no storage, so there is nothing to free then.
    if (iul_cellstorage != 0) {
        free_cell_storage(iul_cellstorage);
        iul_cellstorage = 0;
    }
}

// ---------------------------------------------------------------- library functions
// Called from the constructor and destructor too, where they are not yet (no
// longer) overridden: those calls always reach the library.

int32_t n_xls_worksheet::add_cell_double(uint32_t storage, double value, int32_t x1, int32_t x2, int32_t y1,
                                         int32_t y2, int32_t format, int32_t unit)
{
    return wbl::add_cell_double(storage, value, x1, x2, y1, y2, format, unit);
}
int32_t n_xls_worksheet::add_cell_string(uint32_t storage, const QString &value, int32_t x1, int32_t x2,
                                         int32_t y1, int32_t y2, int32_t format, int32_t unit)
{
    return wbl::add_cell_string(storage, value, x1, x2, y1, y2, format, unit);
}
int32_t n_xls_worksheet::add_h_break(uint32_t storage, int32_t y, int32_t unit)
{
    return wbl::add_h_break(storage, y, unit);
}
// The fields are copied both ways: the caller's valuesize goes in (of_write_cell sends -1), and
// whatever the library leaves there comes out, even when the answer is negative.
int32_t n_xls_worksheet::get_cell_info(uint32_t storage, int32_t ix, cell_info &info)
{
    wbl::CellInfo i;
    i.valuetype = info.valuetype;
    i.valuesize = info.valuesize;
    const int32_t r = wbl::get_cell_info(storage, ix, i);
    info.valuetype = i.valuetype;
    info.valuesize = i.valuesize;
    return r;
}
// The coordinates pass through the library's own struct and are copied back whatever the result,
// so check the answer before relying on them.
int32_t n_xls_worksheet::get_cell_double(uint32_t storage, int32_t ix, double &value, int32_t &format,
                                         cell_coord &coord)
{
    wbl::CellCoord c{coord.x1, coord.x2, coord.y1, coord.y2};
    const int32_t r = wbl::get_cell_double(storage, ix, value, format, c);
    coord = {c.x1, c.x2, c.y1, c.y2};
    return r;
}
int32_t n_xls_worksheet::get_cell_string(uint32_t storage, int32_t ix, QString &value, int32_t &format,
                                         cell_coord &coord)
{
    wbl::CellCoord c{coord.x1, coord.x2, coord.y1, coord.y2};
    const int32_t r = wbl::get_cell_string(storage, ix, value, format, c);
    coord = {c.x1, c.x2, c.y1, c.y2};
    return r;
}
void n_xls_worksheet::get_y_info(uint32_t storage, int32_t &baserow, int32_t &maxrow)
{
    wbl::get_y_info(storage, baserow, maxrow);
}
void n_xls_worksheet::get_x_info(uint32_t storage, int32_t &basecol, int32_t &maxcol)
{
    wbl::get_x_info(storage, basecol, maxcol);
}
double n_xls_worksheet::get_row_height(uint32_t storage, int32_t row)
{
    return wbl::get_row_height(storage, row);
}
double n_xls_worksheet::get_col_width(uint32_t storage, int32_t col)
{
    return wbl::get_col_width(storage, col);
}
int32_t n_xls_worksheet::update_x(uint32_t storage)
{
    return wbl::update_x(storage);
}
int32_t n_xls_worksheet::update_y(uint32_t storage)
{
    return wbl::update_y(storage);
}
void n_xls_worksheet::prepare_x(uint32_t storage)
{
    wbl::prepare_x(storage);
}
void n_xls_worksheet::prepare_y(uint32_t storage)
{
    wbl::prepare_y(storage);
}
int32_t n_xls_worksheet::get_cell_count(uint32_t storage)
{
    return wbl::get_cell_count(storage);
}
void n_xls_worksheet::begin_band(uint32_t storage)
{
    wbl::begin_band(storage);
}
int32_t n_xls_worksheet::end_band(uint32_t storage, int32_t units)
{
    return wbl::end_band(storage, units);
}
uint32_t n_xls_worksheet::create_cell_storage()
{
    return wbl::create_cell_storage();
}
void n_xls_worksheet::free_cell_storage(uint32_t storage)
{
    wbl::free_cell_storage(storage);
}
void n_xls_worksheet::set_align(uint32_t storage, double x, double y)
{
    wbl::set_align(storage, x, y);
}
void n_xls_worksheet::set_unit_x_coef(uint32_t storage, int32_t unit, double coef)
{
    wbl::set_unit_x_coef(storage, unit, coef);
}
void n_xls_worksheet::set_unit_y_coef(uint32_t storage, int32_t unit, double coef)
{
    wbl::set_unit_y_coef(storage, unit, coef);
}

// ---------------------------------------------------------------- storage

QString n_xls_worksheet::of_getexedir() const
{
    return programFolder();
}

uint32_t n_xls_worksheet::of_loadlibrary(const QString &) const
{
    return 1; // linked into the program: always there
}

// Narrows the UTF-16 text to code-page bytes and widens it again; the blob overloads below use it
// so that they hand on text in the form the code page gives it.
QString n_xls_worksheet::ansiTextOf(const QByteArray &blob) const
{
    return n_cst_unicode::textFromBlob(invo_sub->to_unicode(invo_sub->to_ansi(blob)));
}

// Covers unit codes 0 to 3, x before y for each. Another call takes the coefficients current at
// that moment and sends all eight values again.
void n_xls_worksheet::of_initunitconvertor()
{
    inv_unitsub = UnitCoefficients::current();
    for (int32_t u = 0; u <= 3; ++u) {
        set_unit_x_coef(iul_cellstorage, u, inv_unitsub->coefX(u));
        set_unit_y_coef(iul_cellstorage, u, inv_unitsub->coefY(u));
    }
}

void n_xls_worksheet::of_add_y_pagebreak(int32_t al_y, int16_t ai_unit)
{
    add_h_break(iul_cellstorage, al_y, ai_unit);
}

void n_xls_worksheet::of_begin_band()
{
    begin_band(iul_cellstorage);
}

int32_t n_xls_worksheet::of_end_band(int16_t ai_units)
{
    return end_band(iul_cellstorage, ai_units);
}

int32_t n_xls_worksheet::of_get_cell_count()
{
    return get_cell_count(iul_cellstorage);
}

// The result is a UTF-16 blob again, but one that has been through the code page, the same round
// trip that ansiTextOf makes.
QByteArray n_xls_worksheet::of_get_name_unicode()
{
    // The name as code-page text first, as the conversion object takes it.
    const QByteArray ansi = invo_sub->to_ansi(n_cst_unicode::blobFromText(of_get_name()));
    return invo_sub->to_unicode(ansi);
}

// Handles rows first, then columns, and drops both results.
void n_xls_worksheet::of_initdata()
{
    of_update_y();
    of_update_x();
}

// Answers -1 for any format, so the of_create_cell overloads store -1 as the format number when
// this body runs.
int32_t n_xls_worksheet::of_xf(uint16_t, uint16_t, const n_xls_format *)
{
    return -1;
}

// The shared end of the date, date-time, time and number overloads. A null format is refused with
// -1 before the storage is touched; otherwise the answer is 1, and the library's own result is not
// passed on.
int16_t n_xls_worksheet::storeDouble(uint16_t x1, uint16_t x2, uint16_t y1, uint16_t y2, double value,
                                     const n_xls_format *format, int16_t units)
{
    if (!format)
        return -1;
    const int32_t li_xf = of_xf(65535, 65535, format);
    add_cell_double(iul_cellstorage, value, x1, x2, y1, y2, li_xf, units);
    return 1;
}

// The date becomes a day count first: 1900-01-01 is stored as 2, a plain number that needs a date
// format to show as a date.
int16_t n_xls_worksheet::of_create_cell(uint16_t ai_x1, uint16_t ai_x2, uint16_t ai_y1, uint16_t ai_y2,
                                        const QDate &aa_value, const n_xls_format *anvo_format,
                                        int16_t ai_units)
{
    return storeDouble(ai_x1, ai_x2, ai_y1, ai_y2, n_dwr_worksheet::serialOf(aa_value), anvo_format,
                       ai_units);
}

int16_t n_xls_worksheet::of_create_cell(uint16_t ai_x1, uint16_t ai_x2, uint16_t ai_y1, uint16_t ai_y2,
                                        const QDateTime &aa_value, const n_xls_format *anvo_format,
                                        int16_t ai_units)
{
    return storeDouble(ai_x1, ai_x2, ai_y1, ai_y2, n_dwr_worksheet::serialOf(aa_value), anvo_format,
                       ai_units);
}

int16_t n_xls_worksheet::of_create_cell(uint16_t ai_x1, uint16_t ai_x2, uint16_t ai_y1, uint16_t ai_y2,
                                        double aa_value, const n_xls_format *anvo_format, int16_t ai_units)
{
    return storeDouble(ai_x1, ai_x2, ai_y1, ai_y2, aa_value, anvo_format, ai_units);
}

// Text skips storeDouble because it goes in as a string cell, but a null format is refused in the
// same way, before anything is stored.
int16_t n_xls_worksheet::of_create_cell(uint16_t ai_x1, uint16_t ai_x2, uint16_t ai_y1, uint16_t ai_y2,
                                        const QString &aa_value, const n_xls_format *anvo_format,
                                        int16_t ai_units)
{
    if (!anvo_format)
        return -1;
    const int32_t li_xf = of_xf(65535, 65535, anvo_format);
    add_cell_string(iul_cellstorage, aa_value, ai_x1, ai_x2, ai_y1, ai_y2, li_xf, ai_units);
    return 1;
}

// A time is stored as a fraction of a day: 06:00:00 is 21600 / 86400 = 0.25.
int16_t n_xls_worksheet::of_create_cell(uint16_t ai_x1, uint16_t ai_x2, uint16_t ai_y1, uint16_t ai_y2,
                                        const QTime &aa_value, const n_xls_format *anvo_format,
                                        int16_t ai_units)
{
    return storeDouble(ai_x1, ai_x2, ai_y1, ai_y2, n_dwr_worksheet::serialOf(aa_value), anvo_format,
                       ai_units);
}

// ---------------------------------------------------------------- layout and output

int16_t n_xls_worksheet::of_update_x()
{
    // The column range and the widths are read after prepare_x and before update_x; each width
    // goes to of_set_column_width on the way.
    prepare_x(iul_cellstorage);
    int32_t baseCol = 0;
    // Starting from 0 and -1 gives an empty range: if the library leaves both alone, the loop does
    // not run. The last column is included, so 2 and 4 report columns 2, 3 and 4.
    int32_t maxCol = -1;
    get_x_info(iul_cellstorage, baseCol, maxCol);
    for (int32_t col = baseCol; col <= maxCol; ++col)
        of_set_column_width(col, get_col_width(iul_cellstorage, col));
    return int16_t(update_x(iul_cellstorage));
}

// Mirrors of_update_x for rows, but returns the library's answer at full width, where the column
// version narrows it to 16 bits.
int32_t n_xls_worksheet::of_update_y()
{
    prepare_y(iul_cellstorage);
    int32_t baseRow = 0;
    int32_t maxRow = -1;
    get_y_info(iul_cellstorage, baseRow, maxRow);
    for (int32_t row = baseRow; row <= maxRow; ++row)
        of_set_row_height(row, get_row_height(iul_cellstorage, row));
    return update_y(iul_cellstorage);
}

void n_xls_worksheet::of_setalign(double ad_x, double ad_y)
{
    set_align(iul_cellstorage, ad_x, ad_y);
}

// Only stores the two factors; the storage and its cells are left alone.
void n_xls_worksheet::of_set_point_to_row_zoom(double ad_x, double ad_y)
{
    id_x_zoom = ad_x;
    id_y_zoom = ad_y;
}

// Reads one stored cell, acts on its type and, if asked, spreads it over its block. Answers -1
// when the cell cannot be read or its type is unknown, with nothing passed to of_write by then;
// otherwise 1, whatever of_write and of_merge_cells answer.
int16_t n_xls_worksheet::of_write_cell(int32_t ai_cell, bool ab_merge)
{
    const int32_t index = ai_cell - 1; // callers count from 1, the store from 0
    cell_info info;
    cell_coord coord;
    int32_t li_format = 0;
    // Goes into the library with the call below; if it comes back unchanged, the text case treats
    // it as length 0.
    info.valuesize = -1;
    if (get_cell_info(iul_cellstorage, index, info) < 0)
        return -1;

    switch (info.valuetype) {
    case type_string: {
        // The string gets its length before the library fills it: a valuesize of 5 starts as five
        // blanks, a negative one as an empty string.
        QString value(std::max<int32_t>(info.valuesize, 0), QChar(' '));
        if (get_cell_string(iul_cellstorage, index, value, li_format, coord) < 0)
            return -1;
        // Rows are the y values and columns the x values, and of_write takes the row first.
        of_write(coord.y1, coord.x1, value, li_format);
        break;
    }
    case type_double: {
        double value = 0;
        if (get_cell_double(iul_cellstorage, index, value, li_format, coord) < 0)
            return -1;
        of_write(coord.y1, coord.x1, value, li_format);
        break;
    }
    // For a break, valuesize is handed on as the position of the break, not as a length, and no
    // coordinates are fetched.
    case type_hbreak:
        of_add_h_pagebreak(uint16_t(info.valuesize));
        break;
    default:
        return -1;
    }

    if (!ab_merge)
        return 1;
    // The stored end coordinates lie one past the block. With x1 = 2, x2 = 5, y1 = 3 and y2 = 4
    // this leaves columns 2 to 4 of row 3.
    coord.y2 -= 1;
    coord.x2 -= 1;
    // Both directions must be down to one cell to stop here; a block one column wide but three
    // rows high still goes on to be merged.
    if (coord.y1 >= coord.y2 && coord.x1 >= coord.x2)
        return 1;
    // Gives the remaining cells of the block empty text with the same format number. In the
    // example above these are columns 3 and 4 of row 3; column 2 is skipped because its value has
    // already gone to of_write.
    for (int32_t row = coord.y1; row <= coord.y2; ++row) {
        for (int32_t col = coord.x1; col <= coord.x2; ++col) {
            if (row == coord.y1 && col == coord.x1)
                continue;
            of_write(row, col, QString(""), li_format);
        }
    }
    // The bounds passed are inclusive, which is why the ends were lowered first: the example runs
    // from row 3, column 2 to row 3, column 4.
    of_merge_cells(uint16_t(coord.y1), uint16_t(coord.x1), uint16_t(coord.y2), uint16_t(coord.x2));
    return 1;
}

// The forms with a format number, which of_write_cell calls for text and numbers, answer 1 and
// keep nothing in this class.
int16_t n_xls_worksheet::of_write(int32_t, int32_t, const QByteArray &, int32_t)
{
    return 1;
}
int16_t n_xls_worksheet::of_write(int32_t, int32_t, double, int32_t)
{
    return 1;
}
int16_t n_xls_worksheet::of_write(int32_t, int32_t, const QString &, int32_t)
{
    return 1;
}

// Converts, then calls the overload that takes a QString, so blob and string callers end in the
// same place.
int16_t n_xls_worksheet::of_write(uint16_t ai_row, uint16_t ai_col, const QByteArray &ab_unicode_str)
{
    return of_write(ai_row, ai_col, ansiTextOf(ab_unicode_str));
}

int16_t n_xls_worksheet::of_write(uint16_t ai_row, uint16_t ai_col, const QByteArray &ab_unicode_str,
                                  const n_xls_format *anvo_format)
{
    return of_write(ai_row, ai_col, ansiTextOf(ab_unicode_str), anvo_format);
}

// The cell range goes through unchanged; only the text is converted before the QString overload
// takes over.
int16_t n_xls_worksheet::of_merge_write(uint16_t ai_first_row, uint16_t ai_first_col, uint16_t ai_last_row,
                                        uint16_t ai_last_col, const QByteArray &ab_unicode_str,
                                        const n_xls_format *anvo_format)
{
    return of_merge_write(ai_first_row, ai_first_col, ai_last_row, ai_last_col, ansiTextOf(ab_unicode_str),
                          anvo_format);
}

// Answers 1 without touching the storage; of_write_cell does not look at the result.
int16_t n_xls_worksheet::of_merge_cells(uint16_t, uint16_t, uint16_t, uint16_t)
{
    return 1;
}

// The margin passes through as given, and the answer is that of the QString overload.
int16_t n_xls_worksheet::of_set_header(const QByteArray &ab_header, double ad_margin_head)
{
    return of_set_header(ansiTextOf(ab_header), ad_margin_head);
}

int16_t n_xls_worksheet::of_set_footer(const QByteArray &ab_footer, double ad_margin_foot)
{
    return of_set_footer(ansiTextOf(ab_footer), ad_margin_foot);
}

// Receives each column's width from of_update_x, which does not examine the 0.
int16_t n_xls_worksheet::of_set_column_width(int32_t, double)
{
    return 0;
}
// The row counterpart, called by of_update_y once for each row in the range, the last one
// included.
int16_t n_xls_worksheet::of_set_row_height(int32_t, double)
{
    return 0;
}
