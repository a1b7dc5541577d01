/*
 * Declares a worksheet that works in two halves. Cells go in through of_create_cell with a
 * rectangle and a unit code, and are kept behind the handle in iul_cellstorage; of_write_cell
 * takes them out again by number and passes them to the virtual write functions by row and column.
 * The store is reached through virtual functions that take the handle as their first argument, so
 * a derived class can stand in for it. Many of the public overloads are inline, leave their
 * arguments unnamed and return a constant, so what a caller passes to those has no effect.
 */
#pragma once

#include "export/writer/n_xls_format.h"
#include "export/writer/n_xls_subroutines_v97.h"
#include "export/writer/unit_coefficients.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <memory>
#include <optional>

// Worksheet of the older writer family. Cells go, with their rectangles in a
// unit code and a format index, to a cell store that the workbook library
// keeps; the store lays them out on a grid and the object reads them back into
// its write operations. Those keep the interface of a worksheet writer but
// answer fixed results and write nothing.
//
// The constructor makes the cell store and hands it the unit coefficients, so
// the object is ready for cells at once; the destructor frees the store.
// The library functions are virtual so that a test can play the store.
class n_xls_worksheet
{
public:
    // The order is both x values, then both y values, as in of_create_cell. The write functions
    // take the row first, so the pairs change places on the way: a block in row 3 over columns 1
    // to 4 reads 1, 4, 3, 3 here and 3, 1, 3, 4 in of_merge_write.
    struct cell_coord {
        int32_t x1 = 0;
        int32_t x2 = 0;
        int32_t y1 = 0;
        int32_t y2 = 0;
    };
    // Filled in by get_cell_info. A fresh object has valuetype 0, which equals type_none, so it
    // names no kind of value until the store has written to it.
    struct cell_info {
        int32_t valuetype = 0;
        int32_t valuesize = 0;
    };

    // While this constructor runs, virtual calls reach this class's own functions and not those of
    // a derived class; that is how C++ treats an object whose derived part does not exist yet.
    n_xls_worksheet();
    virtual ~n_xls_worksheet();
    // The object owns a plain numeric store handle that its destructor frees. A copy would hold
    // the same number and free the same store a second time, so copying and assigning are both
    // ruled out.
    n_xls_worksheet(const n_xls_worksheet &) = delete;
    n_xls_worksheet &operator=(const n_xls_worksheet &) = delete;

    // of_get_name does not read this field; it returns a constant whatever name is set here.
    QString is_worksheetname;
    // Owned by this object and destroyed with it. It is empty until something is assigned, so test
    // it before use.
    std::unique_ptr<n_xls_subroutines_v97> invo_sub;

    // ---- cell storage
    void of_add_y_pagebreak(int32_t al_y, int16_t ai_unit);
    // No unit code is passed here; it is given to of_end_band, when the band is closed.
    void of_begin_band();
    // 1 stored; -1 for a missing format (nothing stored). Every stored cell
    // carries the format index of_xf answers (-1).
    int16_t of_create_cell(uint16_t ai_x1, uint16_t ai_x2, uint16_t ai_y1, uint16_t ai_y2,
                           const QDate &aa_value, const n_xls_format *anvo_format, int16_t ai_units);
    // The store has add functions for a double and for a string but none for dates or times, so
    // such a value has to become one of those two before it can be stored.
    int16_t of_create_cell(uint16_t ai_x1, uint16_t ai_x2, uint16_t ai_y1, uint16_t ai_y2,
                           const QDateTime &aa_value, const n_xls_format *anvo_format, int16_t ai_units);
    // Coordinates are 16 bits wide here although the store takes 32. A larger value is cut down in
    // the call itself: 65546 arrives as 10.
    int16_t of_create_cell(uint16_t ai_x1, uint16_t ai_x2, uint16_t ai_y1, uint16_t ai_y2, double aa_value,
                           const n_xls_format *anvo_format, int16_t ai_units);
    int16_t of_create_cell(uint16_t ai_x1, uint16_t ai_x2, uint16_t ai_y1, uint16_t ai_y2,
                           const QString &aa_value, const n_xls_format *anvo_format, int16_t ai_units);
    int16_t of_create_cell(uint16_t ai_x1, uint16_t ai_x2, uint16_t ai_y1, uint16_t ai_y2,
                           const QTime &aa_value, const n_xls_format *anvo_format, int16_t ai_units);
    int32_t of_end_band(int16_t ai_units);
    // of_write_cell numbers the cells from 1, so with a count of 3 the numbers to pass are 1, 2
    // and 3.
    int32_t of_get_cell_count();
    QByteArray of_get_name_unicode();
    void of_initdata();
    bool of_iswidepb() const { return true; }

    // ---- layout and output
    int16_t of_update_x();
    int32_t of_update_y();
    void of_setalign(double ad_x, double ad_y);
    void of_set_point_to_row_zoom(double ad_x, double ad_y);
    // Writes stored cell number ai_cell (from 1), its merged rectangle and page
    // breaks through the write operations. 1, or -1 when the store refuses it.
    int16_t of_write_cell(int32_t ai_cell, bool ab_merge);

    // ---- the worksheet interface that answers fixed results
    int16_t of_activate() { return 0; }
    // The position is dropped and nothing is recorded. of_add_y_pagebreak is the function that
    // takes a height with its unit code, the same two values add_h_break needs.
    int16_t of_add_h_pagebreak(uint16_t) { return 0; }
    int16_t of_add_v_pagebreak(uint16_t) { return 0; }
    int16_t of_center_horizontally() { return 0; }
    int16_t of_center_horizontally(bool) { return 0; }
    int16_t of_center_vertically() { return 0; }
    int16_t of_center_vertically(bool) { return 0; }
    int16_t of_fit_to_pages(uint16_t, uint16_t) { return 0; }
    int16_t of_freeze_panes(uint16_t, uint16_t, uint16_t, uint16_t) { return 0; }
    // Stays 0, like of_get_row_count, however many cells are stored, so neither can be used to
    // find out whether the sheet is empty.
    int32_t of_get_column_count() { return 0; }
    QString of_get_name() { return QString(""); }
    int32_t of_get_row_count() { return 0; }
    int16_t of_hide_gridlines(uint16_t) { return 0; }
    // The three bitmap overloads return 1 where their neighbours return 0. No picture is read or
    // placed, so the 1 says nothing about whether the file exists.
    int16_t of_insert_bitmap(uint16_t, uint16_t, const QString &) { return 1; }
    int16_t of_insert_bitmap(uint16_t, uint16_t, const QString &, uint16_t, uint16_t) { return 1; }
    int16_t of_insert_bitmap(uint16_t, uint16_t, const QString &, uint16_t, uint16_t, double, double)
    {
        return 1;
    }

    // The fourth argument picks the family of overloads: a numeric format index leads to these
    // three virtual functions with 32-bit positions, a pointer to an n_xls_format leads to the
    // 16-bit ones. Being virtual, these three let a derived class catch what is written.
    virtual int16_t of_write(int32_t ai_row, int32_t ai_col, const QByteArray &aa_value, int32_t ai_format);
    virtual int16_t of_write(int32_t ai_row, int32_t ai_col, double aa_value, int32_t ai_format);
    virtual int16_t of_write(int32_t ai_row, int32_t ai_col, const QString &aa_value, int32_t ai_format);
    int16_t of_write(uint16_t, uint16_t) { return 0; }
    // The type of the text decides what runs: a QString given to the 16-bit overloads meets an
    // inline function that returns 0, while a QByteArray comes to this one, which has its own
    // definition elsewhere.
    int16_t of_write(uint16_t ai_row, uint16_t ai_col, const QByteArray &ab_unicode_str);
    int16_t of_write(uint16_t ai_row, uint16_t ai_col, const QByteArray &ab_unicode_str,
                     const n_xls_format *anvo_format);
    int16_t of_write(uint16_t, uint16_t, const QDate &) { return 0; }
    int16_t of_write(uint16_t, uint16_t, const QDate &, const n_xls_format *) { return 0; }
    int16_t of_write(uint16_t, uint16_t, const QDateTime &) { return 0; }
    int16_t of_write(uint16_t, uint16_t, const QDateTime &, const n_xls_format *) { return 0; }
    int16_t of_write(uint16_t, uint16_t, double) { return 0; }
    int16_t of_write(uint16_t, uint16_t, double, const n_xls_format *) { return 0; }
    int16_t of_write(uint16_t, uint16_t, const n_xls_format *) { return 0; }
    int16_t of_write(uint16_t, uint16_t, const QString &) { return 0; }
    int16_t of_write(uint16_t, uint16_t, const QString &, const n_xls_format *) { return 0; }
    int16_t of_write(uint16_t, uint16_t, const QTime &) { return 0; }
    int16_t of_write(uint16_t, uint16_t, const QTime &, const n_xls_format *) { return 0; }

    int16_t of_merge_write(uint16_t, uint16_t, uint16_t, uint16_t, const n_xls_format *) { return 0; }
    // The arguments name two corners, first row and column and then last row and column, so a
    // single cell has both corners equal.
    int16_t of_merge_write(uint16_t ai_first_row, uint16_t ai_first_col, uint16_t ai_last_row,
                           uint16_t ai_last_col, const QByteArray &ab_unicode_str,
                           const n_xls_format *anvo_format);
    int16_t of_merge_write(uint16_t, uint16_t, uint16_t, uint16_t, const QDate &, const n_xls_format *)
    {
        return 0;
    }
    int16_t of_merge_write(uint16_t, uint16_t, uint16_t, uint16_t, const QDateTime &, const n_xls_format *)
    {
        return 0;
    }
    int16_t of_merge_write(uint16_t, uint16_t, uint16_t, uint16_t, double, const n_xls_format *) { return 0; }
    int16_t of_merge_write(uint16_t, uint16_t, uint16_t, uint16_t, const QString &, const n_xls_format *)
    {
        return 0;
    }
    int16_t of_merge_write(uint16_t, uint16_t, uint16_t, uint16_t, const QTime &, const n_xls_format *)
    {
        return 0;
    }

    int16_t of_print_area(uint16_t, uint16_t, uint16_t, uint16_t) { return 0; }
    int16_t of_print_row_col_headers(bool) { return 0; }
    int16_t of_protect(const QString &) { return 0; }
    int16_t of_repeat_columns(uint16_t, uint16_t) { return 0; }
    int16_t of_repeat_rows(uint16_t, uint16_t) { return 0; }
    int16_t of_select() { return 0; }
    int16_t of_set_first_sheet() { return 0; }
    int16_t of_set_header(const QString &, double) { return 0; }
    int16_t of_set_header(const QByteArray &ab_header, double ad_margin_head);
    int16_t of_set_footer(const QString &, double) { return 0; }
    int16_t of_set_footer(const QByteArray &ab_footer, double ad_margin_foot);
    int16_t of_set_landscape() { return 0; }
    int16_t of_set_portrait() { return 0; }
    int16_t of_set_margin_bottom(double) { return 0; }
    int16_t of_set_margin_left(double) { return 0; }
    int16_t of_set_margin_right(double) { return 0; }
    int16_t of_set_margin_top(double) { return 0; }
    int16_t of_set_margins(double) { return 0; }
    int16_t of_set_margins_lr(double) { return 0; }
    int16_t of_set_margins_tb(double) { return 0; }
    int16_t of_set_paper() { return 0; }
    int16_t of_set_paper(uint16_t) { return 0; }
    int16_t of_set_print_scale(uint16_t) { return 0; }
    int16_t of_set_zoom(uint16_t) { return 0; }
    int16_t of_set_selection(uint16_t, uint16_t, uint16_t, uint16_t) { return 0; }
    int16_t of_set_selection(uint16_t, uint16_t) { return 0; }
    int16_t of_thaw_panes(double, double, uint16_t, uint16_t) { return 0; }
    void of_set_merge_range(int32_t) {}
    int16_t of_set_column(uint16_t, uint16_t, double, const n_xls_format *, bool) { return 0; }
    int16_t of_set_column_format(int32_t, const n_xls_format *) { return 0; }
    int16_t of_set_column_hidden(int32_t, bool) { return 0; }
    // The type of the width chooses the overload. A call with 12.5 or 12.0 comes here, but a call
    // with the integer 12 goes to the inline overload below, which ignores it and returns 0.
    virtual int16_t of_set_column_width(int32_t al_col, double ad_width);
    int16_t of_set_column_width(int32_t, int32_t) { return 0; }
    int16_t of_set_row_format(int32_t, const n_xls_format *) { return 0; }
    // As with the column width, only a floating-point height comes here; an integer one is taken
    // by the inline overload that does nothing.
    virtual int16_t of_set_row_height(int32_t al_row, double ad_height);
    int16_t of_set_row_height(int32_t, int32_t) { return 0; }
    int16_t of_set_row_hidden(int32_t, bool) { return 0; }

protected:
    // The handle that create_cell_storage gives out and the other store functions expect as their
    // first argument. It is 0 until one has been put here.
    uint32_t iul_cellstorage = 0;
    // The codes to compare cell_info::valuetype with. A page break has a code of its own beside
    // the value kinds, so code that walks the stored entries must expect one that holds neither a
    // number nor a text.
    static constexpr int32_t type_none = 0;
    static constexpr int32_t type_double = 1;
    static constexpr int32_t type_string = 2;
    static constexpr int32_t type_blob = 3;
    static constexpr int32_t type_hbreak = 4;
    // Both zooms start at 1.0, the factor that leaves a size as it is.
    double id_x_zoom = 1.0;
    double id_y_zoom = 1.0;
    // The unit coefficients handed to the store (the conversion object's values).
    std::optional<UnitCoefficients> inv_unitsub;

    // ---- the library's cell-store functions
    virtual int32_t add_cell_double(uint32_t storage, double value, int32_t x1, int32_t x2, int32_t y1,
                                    int32_t y2, int32_t format, int32_t unit);
    virtual int32_t add_cell_string(uint32_t storage, const QString &value, int32_t x1, int32_t x2,
                                    int32_t y1, int32_t y2, int32_t format, int32_t unit);
    // Takes a height and no x, because a horizontal break cuts across the whole width of the
    // sheet.
    virtual int32_t add_h_break(uint32_t storage, int32_t y, int32_t unit);
    // Has to come before the value is read: the valuetype it reports decides between
    // get_cell_double and get_cell_string. The data comes back through the reference, which leaves
    // the return value free for a status.
    virtual int32_t get_cell_info(uint32_t storage, int32_t ix, cell_info &info);
    virtual int32_t get_cell_double(uint32_t storage, int32_t ix, double &value, int32_t &format,
                                    cell_coord &coord);
    virtual int32_t get_cell_string(uint32_t storage, int32_t ix, QString &value, int32_t &format,
                                    cell_coord &coord);
    // Returns no status, here or in get_x_info, so give both variables a value before the call.
    virtual void get_y_info(uint32_t storage, int32_t &baserow, int32_t &maxrow);
    virtual void get_x_info(uint32_t storage, int32_t &basecol, int32_t &maxcol);
    virtual double get_row_height(uint32_t storage, int32_t row);
    virtual double get_col_width(uint32_t storage, int32_t col);
    virtual int32_t update_x(uint32_t storage);
    virtual int32_t update_y(uint32_t storage);
    virtual void prepare_x(uint32_t storage);
    virtual void prepare_y(uint32_t storage);
    virtual int32_t get_cell_count(uint32_t storage);
    virtual void begin_band(uint32_t storage);
    virtual int32_t end_band(uint32_t storage, int32_t units);
    // A handle made here has to go to free_cell_storage exactly once.
    virtual uint32_t create_cell_storage();
    virtual void free_cell_storage(uint32_t storage);
    virtual void set_align(uint32_t storage, double x, double y);
    // One call sets one unit on one axis, so four unit codes over two axes take eight calls.
    virtual void set_unit_x_coef(uint32_t storage, int32_t unit, double coef);
    virtual void set_unit_y_coef(uint32_t storage, int32_t unit, double coef);

    // Hands the store the coefficients of the four unit codes, x before y.
    void of_initunitconvertor();
    // The format index of a cell: -1 for every cell and format.
    virtual int32_t of_xf(uint16_t ai_row, uint16_t ai_col, const n_xls_format *anvo_format);
    virtual int16_t of_merge_cells(uint16_t ai_first_row, uint16_t ai_first_col, uint16_t ai_last_row,
                                   uint16_t ai_last_col);

private:
    // The parameters follow of_create_cell with the value already a double, so a value that has
    // been turned into a number can be stored through it.
    int16_t storeDouble(uint16_t x1, uint16_t x2, uint16_t y1, uint16_t y2, double value,
                        const n_xls_format *format, int16_t units);
    QString of_getexedir() const;
    uint32_t of_loadlibrary(const QString &as_dll) const;
    QString ansiTextOf(const QByteArray &blob) const;
};
