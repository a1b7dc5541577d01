#pragma once

#include "export/writer/n_xls_subroutines_v97.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <memory>

// One worksheet of a workbook that the workbook library keeps. The library
// holds the cells, the grid and the page setup; this object holds the sheet's
// handle, forwards the library's worksheet functions (callers pass `handle`
// first) and prepares values before they reach the library: dates and times
// as serial numbers, the unit coefficients, header and footer limits, and the
// picture records.
//
// Only n_dwr_workbook::of_addworksheet makes one. The library functions are
// virtual so that a test can watch what reaches the library.
class n_dwr_worksheet
{
public:
    n_dwr_worksheet();
    virtual ~n_dwr_worksheet();
    n_dwr_worksheet(const n_dwr_worksheet &) = delete;
    n_dwr_worksheet &operator=(const n_dwr_worksheet &) = delete;

    uint32_t handle = 0;
    std::unique_ptr<n_xls_subroutines_v97> invo_sub;
    const int32_t orn_landscape = 0;
    const int32_t orn_portrait = 1;

    // ---- the library's worksheet functions
    virtual int32_t addcelldouble(uint32_t ws, double value, int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                                  int32_t format, int32_t unit);
    virtual int32_t addcellstring(uint32_t ws, const QString &value, int32_t x1, int32_t x2, int32_t y1,
                                  int32_t y2, int32_t format, int32_t unit);
    // A text cell from characters that lie elsewhere (a list's rows): copied, not kept.
    virtual int32_t addcelltext(uint32_t ws, QStringView value, int32_t x1, int32_t x2, int32_t y1,
                                int32_t y2, int32_t format, int32_t unit);
    virtual int32_t addhbreak(uint32_t ws, int32_t y, int32_t unit);
    virtual int32_t updatex(uint32_t ws);
    virtual int32_t updatey(uint32_t ws);
    virtual void beginband(uint32_t ws);
    virtual void setprintgridlines(uint32_t ws, bool value);
    virtual void setscreengridlines(uint32_t ws, bool value);
    virtual int32_t endband(uint32_t ws, int32_t units);
    virtual void setalign(uint32_t ws, double x, double y);
    virtual void setunitxcoef(uint32_t ws, int32_t unit, double coef);
    virtual void setunitycoef(uint32_t ws, int32_t unit, double coef);
    virtual int32_t getcellcount(uint32_t ws);
    virtual int32_t writecells(uint32_t ws, int32_t al_begin, int32_t al_end, int32_t millisecs, bool merge);
    virtual void setcolwidth(uint32_t ws, int32_t col, double width);
    virtual void setrowheight(uint32_t ws, int32_t row, double height);
    virtual void setorientation(uint32_t ws, int32_t orientation);
    virtual void setheader(uint32_t ws, const QString &value, double height);
    virtual void setfooter(uint32_t ws, const QString &value, double height);
    virtual void setmarginleft(uint32_t ws, double value);
    virtual void setmarginright(uint32_t ws, double value);
    virtual void setmargintop(uint32_t ws, double value);
    virtual void setmarginbottom(uint32_t ws, double value);
    virtual void fillbandbackground(uint32_t ws, uint32_t bb, int32_t format, int32_t unit);
    virtual bool hasimagessupport(uint32_t ws);
    virtual void excel97_appenddata(uint32_t ws, const QByteArray &buf, int32_t len);
    virtual void excel97_appendheaderdata(uint32_t ws, const QByteArray &buf, int32_t len);
    virtual uint32_t excel97_getrowheight(uint32_t ws, int32_t al_row);
    virtual uint32_t excel97_getcolwidth(uint32_t ws, int32_t al_col);

    // ---- cells. Dates count days from 1899-12-30 (1900-01-01 is 2), times are
    // whole seconds / 86400. A null value (an invalid QDate, QTime or QDateTime)
    // reaches the library as NaN, which makes an empty formatted cell. Always 1.
    int16_t of_create_cell(int32_t ai_x1, int32_t ai_x2, int32_t ai_y1, int32_t ai_y2, const QDate &aa_value,
                           int32_t al_format, int16_t ai_units);
    int16_t of_create_cell(int32_t ai_x1, int32_t ai_x2, int32_t ai_y1, int32_t ai_y2,
                           const QDateTime &aa_value, int32_t al_format, int16_t ai_units);
    int16_t of_create_cell(int32_t ai_x1, int32_t ai_x2, int32_t ai_y1, int32_t ai_y2, double aa_value,
                           int32_t al_format, int16_t ai_units);
    int16_t of_create_cell(int32_t ai_x1, int32_t ai_x2, int32_t ai_y1, int32_t ai_y2,
                           const QString &aa_value, int32_t al_format, int16_t ai_units);
    int16_t of_create_cell(int32_t ai_x1, int32_t ai_x2, int32_t ai_y1, int32_t ai_y2, const QTime &aa_value,
                           int32_t al_format, int16_t ai_units);

    // Hands the library the coefficients of the four unit codes, x before y
    // for each code, codes in ascending order.
    void of_initunitconvertor();

    // ---- pictures: a 24-bit uncompressed bitmap placed over the cells from
    // (ai_row, ai_col), offset by ai_x/ai_y pixels and scaled. 1, or -1 with a
    // message (nothing is appended then).
    int16_t of_insert_bitmap(int32_t ai_row, int32_t ai_col, const QString &as_bitmap_filename);
    int16_t of_insert_bitmap(int32_t ai_row, int32_t ai_col, const QString &as_bitmap_filename, int32_t ai_x,
                             int32_t ai_y);
    int16_t of_insert_bitmap(int32_t ai_row, int32_t ai_col, const QString &as_bitmap_filename, int32_t ai_x,
                             int32_t ai_y, double ad_scale_width, double ad_scale_height);
    // Finds the cells a picture of that size covers and appends its object
    // record; -1 (nothing appended) when a start or end column or row has no
    // size, or the picture's extent is negative.
    int16_t of_position_image(int32_t ai_col_start, int32_t ai_row_start, int32_t ai_x1, int32_t ai_y1,
                              int32_t ai_width, int32_t ai_height);
    // Column width and row height in pixels, as the library reports them now.
    virtual uint32_t of_size_col(uint32_t ai_col);
    virtual uint32_t of_size_row(uint32_t ai_row);

    // ---- page setup. Header and footer texts must be shorter than 255 UTF-16
    // units: longer ones show a message, answer -1 and leave the sheet as it was.
    int16_t of_set_header(const QString &as_text, double ad_height);
    int16_t of_set_footer(const QString &as_text, double ad_height);
    int16_t of_set_orientation(int32_t al_orientation);
    int16_t of_set_landscape();
    int16_t of_set_portrait();
    int16_t of_set_margin_left(double ad_value);
    int16_t of_set_margin_right(double ad_value);
    int16_t of_set_margin_top(double ad_value);
    int16_t of_set_margin_bottom(double ad_value);

    // Serial numbers as the cells take them.
    static double serialOf(const QDate &d);
    static double serialOf(const QTime &t);
    static double serialOf(const QDateTime &dt);

protected:
    // Reads and checks the bitmap file and builds the picture data block.
    int16_t of_process_bitmap(const QString &as_bitmap_filename, int32_t &al_width, int32_t &al_height,
                              int32_t &al_size, QByteArray &ab_data);
    // Builds the 64-byte object record and appends it. Always 1.
    int16_t of_store_obj_picture(int32_t ai_col_start, int32_t ai_x1, int32_t ai_row_start, int32_t ai_y1,
                                 int32_t ai_col_end, int32_t ai_x2, int32_t ai_row_end, int32_t ai_y2);
};
