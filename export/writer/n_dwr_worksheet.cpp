/*
 * Fills one sheet of a library workbook: cells, page setup and pictures. Cell values go to the
 * library either as text or as a double, with dates and times first turned into day serials by
 * serialOf. A picture takes a longer path: of_insert_bitmap has the file checked and repacked by
 * of_process_bitmap, of_position_image works out which cells it covers and has
 * of_store_obj_picture append the object record, and the image data record follows last. The calls
 * work through `handle`, which must be set before any of them is used.
 */
#include "export/writer/n_dwr_worksheet.h"

#include "export/writer/unit_coefficients.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Paths.h"
#include "platform/workbook/Workbook.h"

#include <QFile>

#include <cmath>
#include <limits>

namespace
{

// Counting from this day makes 1899-12-31 serial 1 and 1900-01-01 serial 2.
const QDate kSerialDayZero(1899, 12, 30);

// Only shows the message; the caller still has to return its own -1.
void showError(const QString &text)
{
    pb::MessageBox(QStringLiteral("Error"), text, pb::Icon::StopSign);
}

// Reads a little-endian value from the highest byte down, so the bytes 76 01 00 00 (hex) give 374.
// There is no bounds check: the caller must know that offset + 3 lies inside the data. The uint8_t
// cast keeps a byte of 0x80 or more from being sign-extended over the other bits.
int32_t readInt32(const QByteArray &data, int offset)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(data[offset + i]);
    return int32_t(v);
}

// Little-endian as well: the bytes 18 00 (hex) give 24.
uint16_t readUInt16(const QByteArray &data, int offset)
{
    return uint16_t(uint8_t(data[offset]) | uint8_t(data[offset + 1]) << 8);
}

} // namespace

// The packing helper exists from construction on, so the picture methods use invo_sub without a
// null test.
n_dwr_worksheet::n_dwr_worksheet() : invo_sub(std::make_unique<n_xls_subroutines_v97>()) {}

n_dwr_worksheet::~n_dwr_worksheet() = default;

// ---------------------------------------------------------------- library functions

int32_t n_dwr_worksheet::addcelldouble(uint32_t ws, double value, int32_t x1, int32_t x2, int32_t y1,
                                       int32_t y2, int32_t format, int32_t unit)
{
    return wbl::ws_addCellDouble(ws, value, x1, x2, y1, y2, format, unit);
}
int32_t n_dwr_worksheet::addcellstring(uint32_t ws, const QString &value, int32_t x1, int32_t x2, int32_t y1,
                                       int32_t y2, int32_t format, int32_t unit)
{
    return wbl::ws_addCellString(ws, value, x1, x2, y1, y2, format, unit);
}
int32_t n_dwr_worksheet::addcelltext(uint32_t ws, QStringView value, int32_t x1, int32_t x2, int32_t y1,
                                     int32_t y2, int32_t format, int32_t unit)
{
    return wbl::ws_addCellText(ws, value, x1, x2, y1, y2, format, unit);
}
int32_t n_dwr_worksheet::addhbreak(uint32_t ws, int32_t y, int32_t unit)
{
    return wbl::ws_addHBreak(ws, y, unit);
}
int32_t n_dwr_worksheet::updatex(uint32_t ws)
{
    return wbl::ws_updateX(ws);
}
int32_t n_dwr_worksheet::updatey(uint32_t ws)
{
    return wbl::ws_updateY(ws);
}
void n_dwr_worksheet::beginband(uint32_t ws)
{
    wbl::ws_beginBand(ws);
}
void n_dwr_worksheet::setprintgridlines(uint32_t ws, bool value)
{
    wbl::ws_setPrintGridLines(ws, value);
}
void n_dwr_worksheet::setscreengridlines(uint32_t ws, bool value)
{
    wbl::ws_setScreenGridLines(ws, value);
}
int32_t n_dwr_worksheet::endband(uint32_t ws, int32_t units)
{
    return wbl::ws_endBand(ws, units);
}
void n_dwr_worksheet::setalign(uint32_t ws, double x, double y)
{
    wbl::ws_setAlign(ws, x, y);
}
void n_dwr_worksheet::setunitxcoef(uint32_t ws, int32_t unit, double coef)
{
    wbl::ws_setUnitXCoef(ws, unit, coef);
}
void n_dwr_worksheet::setunitycoef(uint32_t ws, int32_t unit, double coef)
{
    wbl::ws_setUnitYCoef(ws, unit, coef);
}
int32_t n_dwr_worksheet::getcellcount(uint32_t ws)
{
    return wbl::ws_getCellCount(ws);
}
int32_t n_dwr_worksheet::writecells(uint32_t ws, int32_t al_begin, int32_t al_end, int32_t millisecs,
                                    bool merge)
{
    return wbl::ws_writeCells(ws, al_begin, al_end, millisecs, merge);
}
void n_dwr_worksheet::setcolwidth(uint32_t ws, int32_t col, double width)
{
    wbl::ws_setColWidth(ws, col, width);
}
void n_dwr_worksheet::setrowheight(uint32_t ws, int32_t row, double height)
{
    wbl::ws_setRowHeight(ws, row, height);
}
void n_dwr_worksheet::setorientation(uint32_t ws, int32_t orientation)
{
    wbl::ws_setOrientation(ws, orientation);
}
void n_dwr_worksheet::setheader(uint32_t ws, const QString &value, double height)
{
    wbl::ws_setHeader(ws, value, height);
}
void n_dwr_worksheet::setfooter(uint32_t ws, const QString &value, double height)
{
    wbl::ws_setFooter(ws, value, height);
}
void n_dwr_worksheet::setmarginleft(uint32_t ws, double value)
{
    wbl::ws_setMarginLeft(ws, value);
}
void n_dwr_worksheet::setmarginright(uint32_t ws, double value)
{
    wbl::ws_setMarginRight(ws, value);
}
void n_dwr_worksheet::setmargintop(uint32_t ws, double value)
{
    wbl::ws_setMarginTop(ws, value);
}
void n_dwr_worksheet::setmarginbottom(uint32_t ws, double value)
{
    wbl::ws_setMarginBottom(ws, value);
}
void n_dwr_worksheet::fillbandbackground(uint32_t ws, uint32_t bb, int32_t format, int32_t unit)
{
    wbl::ws_fillBandBackground(ws, bb, format, unit);
}
bool n_dwr_worksheet::hasimagessupport(uint32_t ws)
{
    return wbl::ws_hasImagesSupport(ws);
}
void n_dwr_worksheet::excel97_appenddata(uint32_t ws, const QByteArray &buf, int32_t len)
{
    wbl::ws_excel97_appendData(ws, buf, len);
}
void n_dwr_worksheet::excel97_appendheaderdata(uint32_t ws, const QByteArray &buf, int32_t len)
{
    wbl::ws_excel97_appendHeaderData(ws, buf, len);
}
uint32_t n_dwr_worksheet::excel97_getrowheight(uint32_t ws, int32_t al_row)
{
    return wbl::ws_excel97_getRowHeight(ws, al_row);
}
uint32_t n_dwr_worksheet::excel97_getcolwidth(uint32_t ws, int32_t al_col)
{
    return wbl::ws_excel97_getColWidth(ws, al_col);
}

// ---------------------------------------------------------------- cells

double n_dwr_worksheet::serialOf(const QDate &d)
{
    // An invalid date has no serial. NaN marks that, where 0 would pass for the day 1899-12-30.
    if (!d.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    // No day is added or taken off around February 1900: 1900-03-01 is 61.
    return double(kSerialDayZero.daysTo(d));
}

double n_dwr_worksheet::serialOf(const QTime &t)
{
    if (!t.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    // Whole seconds: a fraction of a second falls away.
    const int32_t seconds = t.hour() * 3600 + t.minute() * 60 + t.second();
    // The time becomes a fraction of a day: 18:00:00 is 64800 seconds, which gives 0.75. The
    // result stays below 1, so adding it to a date serial cannot move the day.
    return double(seconds) / 86400.0;
}

double n_dwr_worksheet::serialOf(const QDateTime &dt)
{
    if (!dt.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    // Whole days plus the day fraction: 1900-01-02 12:00 is 3 + 0.5 = 3.5. The date and time are
    // taken as the value holds them, with no time zone conversion.
    return serialOf(dt.date()) + serialOf(dt.time());
}

// The overloads differ only in how the value reaches the library. A date is written as a plain
// number, so it reads as a date only if al_format carries a date number format. The coordinates go
// in the order x1, x2, y1, y2, both horizontal ones first, and ai_units selects the coefficients
// they are measured with. The result is 1 whatever the library answers.
int16_t n_dwr_worksheet::of_create_cell(int32_t ai_x1, int32_t ai_x2, int32_t ai_y1, int32_t ai_y2,
                                        const QDate &aa_value, int32_t al_format, int16_t ai_units)
{
    addcelldouble(handle, serialOf(aa_value), ai_x1, ai_x2, ai_y1, ai_y2, al_format, ai_units);
    return 1;
}

int16_t n_dwr_worksheet::of_create_cell(int32_t ai_x1, int32_t ai_x2, int32_t ai_y1, int32_t ai_y2,
                                        const QDateTime &aa_value, int32_t al_format, int16_t ai_units)
{
    addcelldouble(handle, serialOf(aa_value), ai_x1, ai_x2, ai_y1, ai_y2, al_format, ai_units);
    return 1;
}

int16_t n_dwr_worksheet::of_create_cell(int32_t ai_x1, int32_t ai_x2, int32_t ai_y1, int32_t ai_y2,
                                        double aa_value, int32_t al_format, int16_t ai_units)
{
    addcelldouble(handle, aa_value, ai_x1, ai_x2, ai_y1, ai_y2, al_format, ai_units);
    return 1;
}

// Text is stored as a string even when it looks like a number; a caller wanting a numeric cell
// must use the double overload.
int16_t n_dwr_worksheet::of_create_cell(int32_t ai_x1, int32_t ai_x2, int32_t ai_y1, int32_t ai_y2,
                                        const QString &aa_value, int32_t al_format, int16_t ai_units)
{
    addcellstring(handle, aa_value, ai_x1, ai_x2, ai_y1, ai_y2, al_format, ai_units);
    return 1;
}

int16_t n_dwr_worksheet::of_create_cell(int32_t ai_x1, int32_t ai_x2, int32_t ai_y1, int32_t ai_y2,
                                        const QTime &aa_value, int32_t al_format, int16_t ai_units)
{
    addcelldouble(handle, serialOf(aa_value), ai_x1, ai_x2, ai_y1, ai_y2, al_format, ai_units);
    return 1;
}

// Gives the library a horizontal and a vertical coefficient for each unit code from 0 to 3, the
// codes that cells, bands and breaks pass as their unit. The values are read once here, so a later
// change of the current coefficients does not reach a sheet already set up.
void n_dwr_worksheet::of_initunitconvertor()
{
    const UnitCoefficients coef = UnitCoefficients::current();
    for (int32_t u = 0; u <= 3; ++u) {
        setunitxcoef(handle, u, coef.coefX(u));
        setunitycoef(handle, u, coef.coefY(u));
    }
}

// ---------------------------------------------------------------- page setup

int16_t n_dwr_worksheet::of_set_header(const QString &as_text, double ad_height)
{
    // The length is counted in UTF-16 units, including any formatting codes in the text: 254 pass,
    // 255 are refused. On refusal the library is not called, so the sheet keeps the header it had.
    if (as_text.size() >= 255) {
        showError(QStringLiteral("Header string must be less than 255 characters"));
        return -1;
    }
    setheader(handle, as_text, ad_height);
    return 1;
}

int16_t n_dwr_worksheet::of_set_footer(const QString &as_text, double ad_height)
{
    // Same limit as for the header, tested on the footer text alone.
    if (as_text.size() >= 255) {
        showError(QStringLiteral("Footer string must be less than 255 characters"));
        return -1;
    }
    setfooter(handle, as_text, ad_height);
    return 1;
}

// The code is handed on unchecked; of_set_landscape and of_set_portrait supply the two named
// values.
int16_t n_dwr_worksheet::of_set_orientation(int32_t al_orientation)
{
    setorientation(handle, al_orientation);
    return 1;
}

int16_t n_dwr_worksheet::of_set_landscape()
{
    return of_set_orientation(orn_landscape);
}

int16_t n_dwr_worksheet::of_set_portrait()
{
    return of_set_orientation(orn_portrait);
}

int16_t n_dwr_worksheet::of_set_margin_left(double ad_value)
{
    setmarginleft(handle, ad_value);
    return 1;
}

int16_t n_dwr_worksheet::of_set_margin_right(double ad_value)
{
    setmarginright(handle, ad_value);
    return 1;
}

int16_t n_dwr_worksheet::of_set_margin_top(double ad_value)
{
    setmargintop(handle, ad_value);
    return 1;
}

int16_t n_dwr_worksheet::of_set_margin_bottom(double ad_value)
{
    setmarginbottom(handle, ad_value);
    return 1;
}

// ---------------------------------------------------------------- pictures

int16_t n_dwr_worksheet::of_insert_bitmap(int32_t ai_row, int32_t ai_col, const QString &as_bitmap_filename)
{
    // No offset inside the cell and a scale of 1.0, which keeps the bitmap's own pixel size.
    return of_insert_bitmap(ai_row, ai_col, as_bitmap_filename, 0, 0, 1.0, 1.0);
}

int16_t n_dwr_worksheet::of_insert_bitmap(int32_t ai_row, int32_t ai_col, const QString &as_bitmap_filename,
                                          int32_t ai_x, int32_t ai_y)
{
    return of_insert_bitmap(ai_row, ai_col, as_bitmap_filename, ai_x, ai_y, 1.0, 1.0);
}

int16_t n_dwr_worksheet::of_insert_bitmap(int32_t ai_row, int32_t ai_col, const QString &as_bitmap_filename,
                                          int32_t ai_x, int32_t ai_y, double ad_scale_width,
                                          double ad_scale_height)
{
    // Tested before the file is touched, so a workbook without picture support gives this one
    // message even if the file is missing too.
    if (!hasimagessupport(handle)) {
        showError(QStringLiteral("Images are not supported yet"));
        return -1;
    }
    int32_t width = 0;
    int32_t height = 0;
    int32_t size = 0;
    QByteArray data;
    // The file is read and checked before anything is appended to the sheet. A bad bitmap
    // therefore leaves no object record without its image.
    const int16_t processed = of_process_bitmap(as_bitmap_filename, width, height, size, data);
    if (processed != 1)
        return processed;

    // Scaling changes only the area the picture covers; the pixel data is written at its original
    // size. Fractions are cut off, so a width of 101 at scale 0.5 becomes 50.
    width = int32_t(std::trunc(width * ad_scale_width));
    height = int32_t(std::trunc(height * ad_scale_height));

    // This call takes the column before the row, the reverse of this method's own parameters. On
    // success it has already appended the object record, which has to precede the image data
    // record built below.
    const int16_t placed = of_position_image(ai_col, ai_row, ai_x, ai_y, width, height);
    if (placed != 1)
        return placed;

    QByteArray record = invo_sub->of_pack('v', 0x007Fu);
    // The extra 8 bytes are the fields between this length and the data: two 16-bit values and the
    // 32-bit size. `size` already includes the 12-byte header that of_process_bitmap puts in front
    // of the pixels.
    record += invo_sub->of_pack('v', uint32_t(size) + 8u);
    record += invo_sub->of_pack('v', 9u);
    record += invo_sub->of_pack('v', 1u);
    record += invo_sub->of_pack('V', uint32_t(size));
    record += data;
    excel97_appenddata(handle, record, int32_t(record.size()));
    return 1;
}

// Accepts uncompressed 24-bit bitmaps with one plane and repacks them for the image data record.
// The size, width and height are assigned before the last checks, so after a -1 they may hold
// values from the refused file; ab_data is filled only on success.
int16_t n_dwr_worksheet::of_process_bitmap(const QString &as_bitmap_filename, int32_t &al_width,
                                           int32_t &al_height, int32_t &al_size, QByteArray &ab_data)
{
    // The program writes paths with "\"; relative ones start at the working folder.
    QFile file(pb::toLocalPath(as_bitmap_filename));
    if (!file.open(QIODevice::ReadOnly)) {
        showError(QStringLiteral("Couldn't open ") + as_bitmap_filename);
        return -1;
    }
    QByteArray data;
    for (;;) {
        // An empty piece ends the loop, at the end of the file as well as on a read error, so the
        // checks below judge whatever has arrived by then.
        const QByteArray piece = file.read(32765);
        if (piece.isEmpty())
            break;
        data += piece;
    }
    file.close();
    // An empty file is refused without a message, unlike the other failures here.
    if (data.isEmpty())
        return -1;

    // 54 bytes are the 14-byte file header plus the 40-byte info header. Requiring more than that
    // also keeps the fixed offsets read below, the last of which ends at byte 33, inside the data.
    if (data.size() <= 54) {
        showError(as_bitmap_filename + QStringLiteral(" doesn't contain enough data"));
        return -1;
    }
    // The two letters "BM" open every Windows bitmap file.
    if (uint8_t(data[0]) != 0x42 || uint8_t(data[1]) != 0x4D) {
        showError(as_bitmap_filename + QStringLiteral(" doesn't appear to to be a valid bitmap image"));
        return -1;
    }
    // Takes the file size from the header, less the 54 header bytes, plus the 12 of the new short
    // header. A 10 by 10 image has rows of 30 bytes padded to 32, so its file is 54 + 320 = 374
    // bytes and the result is 332. The 64-bit step keeps the subtraction from overflowing.
    al_size = int32_t(int64_t(readInt32(data, 2)) - 42);
    al_width = readInt32(data, 18);
    al_height = readInt32(data, 22);
    // Width and height are packed below as 16-bit values, so 65535 is the largest that fits.
    // Negative values pass these two tests.
    if (al_width > 65535) {
        showError(as_bitmap_filename + QStringLiteral(": largest image width supported is 65535"));
        return -1;
    }
    if (al_height > 65535) {
        showError(as_bitmap_filename + QStringLiteral(": largest image height supported is 65535"));
        return -1;
    }
    const uint16_t planes = readUInt16(data, 26);
    const uint16_t bitCount = readUInt16(data, 28);
    // Depth is tested before planes, so a file wrong in both is reported for its depth.
    if (bitCount != 24) {
        showError(as_bitmap_filename + QStringLiteral(" isn't a 24bit true color bitmap"));
        return -1;
    }
    if (planes != 1) {
        showError(as_bitmap_filename + QStringLiteral(": only 1 plane supported in bitmap image"));
        return -1;
    }
    // 0 is the bitmap format's code for uncompressed rows. Other codes are refused because the
    // pixel bytes are copied without being decoded.
    if (readInt32(data, 30) != 0) {
        showError(as_bitmap_filename + QStringLiteral(": compression not supported in bitmap image"));
        return -1;
    }

    // Builds the short bitmap header that replaces the 54 bytes of the file: 4 + 2 + 2 + 2 + 2 =
    // 12, the number in its first field. The pixel bytes follow unchanged, with their row order
    // and padding.
    ab_data = invo_sub->of_pack('V', 12u);
    ab_data += invo_sub->of_pack('v', uint32_t(al_width));
    ab_data += invo_sub->of_pack('v', uint32_t(al_height));
    ab_data += invo_sub->of_pack('v', 1u);
    ab_data += invo_sub->of_pack('v', 24u);
    ab_data += data.mid(54);
    return 1;
}

// Turns a start cell, an offset in it and a size into a start and an end cell with a position
// inside each. It walks over columns and then rows, taking off their sizes until the rest fits
// into one. Nothing is appended when it returns -1.
int16_t n_dwr_worksheet::of_position_image(int32_t ai_col_start, int32_t ai_row_start, int32_t ai_x1,
                                           int32_t ai_y1, int32_t ai_width, int32_t ai_height)
{
    uint16_t colEnd = uint16_t(ai_col_start);
    uint16_t rowEnd = uint16_t(ai_row_start);

    // An offset never carries over into the following cells; the comparison is
    // unsigned, so a negative offset starts at the cell's edge too.
    if (uint32_t(ai_x1) >= of_size_col(uint32_t(ai_col_start)))
        ai_x1 = 0;
    if (uint32_t(ai_y1) >= of_size_row(uint32_t(ai_row_start)))
        ai_y1 = 0;

    // The last pixel column and row, from the start cell's left and top edges.
    ai_width = ai_width + ai_x1 - 1;
    ai_height = ai_height + ai_y1 - 1;
    // A picture whose last pixel lies before its first (a negative height field,
    // or a scale that leaves nothing) covers no cell.
    if (ai_width < 0 || ai_height < 0)
        return -1;

    // Each step goes over at least a column (row) of positive size or stops at a
    // sheet of only empty ones, so the search always ends.
    for (int steps = 0; uint32_t(ai_width) >= of_size_col(colEnd); ++steps) {
        if (steps > 65535)
            return -1;
        ai_width -= int32_t(of_size_col(colEnd));
        ++colEnd;
    }
    // With rows 20 high, a height of 50 at offset 5 gives 54; two rows are taken off and 14 remain
    // in the third.
    for (int steps = 0; uint32_t(ai_height) >= of_size_row(rowEnd); ++steps) {
        if (steps > 65535)
            return -1;
        ai_height -= int32_t(of_size_row(rowEnd));
        ++rowEnd;
    }

    // Guards the divisions below. The loops stop only at a cell larger than the remainder, so it
    // is the start column or row that can still have size 0, for instance when hidden.
    if (of_size_col(uint32_t(ai_col_start)) == 0 || of_size_col(colEnd) == 0 ||
        of_size_row(uint32_t(ai_row_start)) == 0 || of_size_row(rowEnd) == 0)
        return -1;

    // Positions are stored as parts of the cell, 1024 to a column's width and 256 to a row's
    // height, cut to whole numbers. In the example above x1 is 10 / 64 * 1024 = 160 and x2 is 45 /
    // 64 * 1024 = 720; y1 is 5 / 20 * 256 = 64 and y2 is 14 / 20 * 256 = 179.2, stored as 179.
    const auto x1 = int32_t(std::trunc(double(ai_x1) / of_size_col(uint32_t(ai_col_start)) * 1024));
    const auto y1 = int32_t(std::trunc(double(ai_y1) / of_size_row(uint32_t(ai_row_start)) * 256));
    const auto x2 = int32_t(std::trunc(double(ai_width) / of_size_col(colEnd) * 1024));
    const auto y2 = int32_t(std::trunc(double(ai_height) / of_size_row(rowEnd) * 256));

    return of_store_obj_picture(ai_col_start, x1, ai_row_start, y1, colEnd, x2, rowEnd, y2);
}

// Asks the library on each call, so column widths and row heights must be set before a picture is
// placed; a later change does not alter the cells already computed for it.
uint32_t n_dwr_worksheet::of_size_col(uint32_t ai_col)
{
    return excel97_getcolwidth(handle, int32_t(ai_col));
}

uint32_t n_dwr_worksheet::of_size_row(uint32_t ai_row)
{
    return excel97_getrowheight(handle, int32_t(ai_row));
}

// Appends the record that anchors a picture to its cells. The fields have no names in the file, so
// their order and widths are the format and none can be left out, even the reserved ones.
int16_t n_dwr_worksheet::of_store_obj_picture(int32_t ai_col_start, int32_t ai_x1, int32_t ai_row_start,
                                              int32_t ai_y1, int32_t ai_col_end, int32_t ai_x2,
                                              int32_t ai_row_end, int32_t ai_y2)
{
    const n_xls_subroutines_v97 &p = *invo_sub;
    QByteArray r;
    r += p.of_pack('v', 0x005Du); // record type
    // Must equal the bytes packed after this field: 0x3C is 60, and with the type and the length
    // itself the record is 64 bytes. Adding or widening a field means changing this number too.
    r += p.of_pack('v', 0x3Cu);   // record data length
    r += p.of_pack('V', 1u);      // count of objects
    r += p.of_pack('v', 8u);      // object type: picture
    r += p.of_pack('v', 1u);      // object id
    r += p.of_pack('v', 0x0614u); // option flags
    // The start corner comes first, then the end corner, each as column, x, row, y. x counts in
    // 1/1024 of its column and y in 1/256 of its row.
    r += p.of_pack('v', uint32_t(ai_col_start));
    r += p.of_pack('v', uint32_t(ai_x1));
    r += p.of_pack('v', uint32_t(ai_row_start));
    r += p.of_pack('v', uint32_t(ai_y1));
    r += p.of_pack('v', uint32_t(ai_col_end));
    r += p.of_pack('v', uint32_t(ai_x2));
    r += p.of_pack('v', uint32_t(ai_row_end));
    r += p.of_pack('v', uint32_t(ai_y2));
    r += p.of_pack('v', 0u);    // macro formula length
    r += p.of_pack('V', 0u);    // reserved
    r += p.of_pack('v', 0u);    // reserved
    r += p.of_pack('C', 9u);    // background colour index
    r += p.of_pack('C', 9u);    // foreground colour index
    r += p.of_pack('C', 0u);    // fill pattern
    r += p.of_pack('C', 0u);    // automatic fill
    r += p.of_pack('C', 8u);    // line colour index
    r += p.of_pack('C', 0xFFu); // line style
    r += p.of_pack('C', 1u);    // line weight
    r += p.of_pack('C', 0u);    // automatic border
    r += p.of_pack('v', 0u);    // frame style
    r += p.of_pack('V', 9u);    // picture format: bitmap
    r += p.of_pack('v', 0u);    // reserved
    r += p.of_pack('v', 0u);    // picture formula length
    r += p.of_pack('v', 0u);    // reserved
    r += p.of_pack('v', 1u);    // picture option flags
    r += p.of_pack('V', 0u);    // reserved
    excel97_appenddata(handle, r, int32_t(r.size()));
    return 1;
}
