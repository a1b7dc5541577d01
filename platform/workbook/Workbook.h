#pragma once

// The workbook library: workbooks, sheets and cell formats behind handles, written
// as an Excel 97 workbook (BIFF8 records in an OLE2 compound file).
//
// Handles are 32-bit unsigned numbers, 0 meaning none; a handle of the wrong kind or
// one already released is ignored (functions answer 0, -1 or nothing). Format indexes
// are 32-bit signed. Text crosses as QString (UTF-16). All calls come from one thread.
//
// Lengths travel with a unit code: 0 PowerBuilder units, 1 pixels, 2 thousandths of an
// inch, 3 thousandths of a centimetre. Each sheet (and each cell store) gets one
// horizontal and one vertical coefficient per code: the number of that unit in one
// "column measure" across (the width of one character of the default font, the unit
// of column widths) and in one "row measure" down (one point, the unit of row
// heights). A length L in unit u is L / coef(u) measures.
//
// Geometry of a sheet: cells are rectangles. x counts from the sheet's left edge; y
// counts from the top of the sheet's current strip. ws_updateY closes the strip (its
// row pass), so later cells lie below every cell added before. ws_updateX (the column
// pass) turns all horizontal edges into columns. Edges closer than the minimum width
// (height) of ws_setAlign fall into one column (row) edge. ws_writeCells then puts the
// cells on the grid, merging a cell that spans several columns or rows when asked.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace wbl
{

using Handle = quint32;

// A rectangle as the band passes it: both horizontal edges first (16 bytes).
struct Rect {
    qint32 x1 = 0;
    qint32 x2 = 0;
    qint32 y1 = 0;
    qint32 y2 = 0;
};

// ---------------------------------------------------------------- workbook

// Error codes that g_createWorkbook sets (0 is success).
enum CreateError : qint32 {
    CreateOk = 0,
    CreateBadFormat = 1,   // only "97" (an Excel 97 workbook) is made
    CreateFileExists = 2,  // the file exists and ab_overwrite is false
    CreateNoFolder = 3,    // the target folder does not exist
    CreateNotWritable = 4, // no file can be written in the target folder
    CreateBadName = 5,     // empty file name
};

// Makes a workbook of kind `format` ("97") to be written to `file` by wb_save. Nothing
// is written yet: the folder is only checked for writability. Answers the handle, or
// 0 with `errorCode` set.
Handle g_createWorkbook(const QString &format, const QString &file, bool overwrite, qint32 &errorCode);

// Why the last g_createWorkbook failed, in words for the user: for a folder that
// takes no file, the system's own reason. "" after a success.
QString g_createFailure();

// Adds a sheet; answers its handle, 0 on failure (bad workbook, or 255 sheets
// already). The name is made valid for the file: characters that sheet names cannot
// hold become "_", it is cut to 31 characters, an empty one becomes "Sheet<n>", and
// one that another sheet has (without regard to case) gets " (2)", " (3)", ...
Handle wb_addWorksheet(Handle wb, const QString &sheetName);

// Writes the file: first without a name in the target's folder, which it gets only
// when whole, so a failed or interrupted save leaves no file of its own and an
// existing file intact. Any name the folder takes will do; through a link, the file
// the link points to is written. Answers 1 on success, -1 on failure (see
// wb_lastError, which then names the file and the system's reason).
qint32 wb_save(Handle wb);

// Releases the workbook and its sheets. Formats made for it stay valid handles until
// fmt_destroyFormat (which may come after this call).
void wb_destroy(Handle wb);

// A new format of the workbook, with the defaults (Arial 10, general alignment,
// bottom, no wrap, automatic colours, no fill, no border, "General", locked).
Handle wb_createFormat(Handle wb);

// Registers the format's current settings; answers the index that cells take. Equal
// settings share one index (one XF record). Past the file format's limit of distinct
// cell formats the answer is the default index and wb_save fails with an error.
qint32 wb_addFormat(Handle wb, Handle format);

// The text of the last error of the workbook (limits, failed save), "" when none.
QString wb_lastError(Handle wb);

// ---------------------------------------------------------------- cell formats
// Colours: red + 256*green + 65536*blue, or the 4GL's system-colour codes (resolved to
// the current system colours); 536870912 and 553648127 are transparent (no fill / the
// automatic text colour); 1073741824 (window background) as a fill means no fill.
// The file holds 56 palette colours. When saving, each colour the workbook uses keeps
// the standard palette entry that has it exactly; the others, in the order the formats
// were registered, take the place of entries no used colour needs (the standard
// palette's duplicates first; black and white always stay). Past 56 colours a colour
// shows as the nearest palette entry.

void fmt_setNumFormat(Handle f, const QString &format); // "" or "General": general
void fmt_setFontName(Handle f, const QString &face);
void fmt_setFontSize(Handle f, qint32 points);         // <= 0 ignored
void fmt_setFontItalic(Handle f, qint32 value);        // 1 italic
void fmt_setFontUnderline(Handle f, qint32 value);     // 1 underlined
void fmt_setFontWeight(Handle f, qint32 weight);       // 100..900, 400 normal, 700 bold
void fmt_setHAlign(Handle f, qint32 value);            // 0 left, 1 right, 2 center, 3 justify
void fmt_setVAlign(Handle f, qint32 value);            // 0 top, 1 middle, 2 bottom
void fmt_setTextAlign(Handle f, const QString &value); // "left", "center", "top", ...
void fmt_setWrap(Handle f, qint32 value);              // 1 wraps
void fmt_setFgColor(Handle f, quint32 color);          // text colour
void fmt_setBgColor(Handle f, quint32 color);          // fill colour
void fmt_setBorderStyle(Handle f, qint32 style); // line style of all four sides: 0 none, 1 thin, 7 hair, ...
void fmt_setFontFamily(Handle f, qint32 family);
void fmt_setFontCharset(Handle f, qint32 charset);
void fmt_setFontShadow(Handle f, qint32 value);
void fmt_setFontOutline(Handle f, qint32 value);
void fmt_setRotation(Handle f, qint32 tenths); // tenths of a degree counter-clockwise; -900..900
void fmt_destroyFormat(Handle f);
void fmt_setLocked(Handle f, qint32 value);

// ---------------------------------------------------------------- worksheets

// Cells. A NaN value (how a null number or date arrives) makes an empty formatted cell.
// The results count the cells added so far (0 for a bad handle).
qint32 ws_addCellDouble(Handle ws, double value, qint32 x1, qint32 x2, qint32 y1, qint32 y2, qint32 format,
                        qint32 unit);
qint32 ws_addCellString(Handle ws, const QString &value, qint32 x1, qint32 x2, qint32 y1, qint32 y2,
                        qint32 format, qint32 unit);
// The same for text that lies elsewhere (it is copied; nothing of it is kept).
qint32 ws_addCellText(Handle ws, QStringView value, qint32 x1, qint32 x2, qint32 y1, qint32 y2, qint32 format,
                      qint32 unit);
// A horizontal page break at height y of the current strip. Answers 1, 0 for a bad handle.
qint32 ws_addHBreak(Handle ws, qint32 y, qint32 unit);

// Column pass; answers the number of columns.
qint32 ws_updateX(Handle ws);
// Row pass over the cells added since the previous one; answers the number of rows.
qint32 ws_updateY(Handle ws);
// A band occurrence; ws_endBand answers the bottom of its cells (in `units`, measured
// from the top of the current strip): the height at which the next occurrence starts.
void ws_beginBand(Handle ws);
qint32 ws_endBand(Handle ws, qint32 units);

void ws_setPrintGridLines(Handle ws, bool value);  // default false
void ws_setScreenGridLines(Handle ws, bool value); // default true
// Minimum column width (column measures) and row height (row measures, points).
void ws_setAlign(Handle ws, double x, double y);
void ws_setUnitXCoef(Handle ws, qint32 unit, double coef);
void ws_setUnitYCoef(Handle ws, qint32 unit, double coef);
qint32 ws_getCellCount(Handle ws);
// Whether `rows` more rows fit below the rows laid out: 1 when they do; 0 when not (or
// for a bad handle), and the error is then kept as for a cell past the last row.
qint32 ws_hasRoomForRows(Handle ws, qint64 rows);
// Writes cells [begin, end) (from 0; end may lie past the last cell). Answers the
// number written, or -1 when a cell lies outside the sheet's limits (65536 rows,
// 256 columns): the error is kept and wb_save then fails.
qint32 ws_writeCells(Handle ws, qint32 begin, qint32 end, qint32 millisecs, bool merge);
// Explicit sizes win over the passes: width in column measures, height in points.
void ws_setColWidth(Handle ws, qint32 col, double width);
void ws_setRowHeight(Handle ws, qint32 row, double height);
void ws_setOrientation(Handle ws, qint32 orientation); // 0 landscape, 1 portrait
// Header and footer text (at most 255 characters; longer text is cut) and their
// distance from the page edge in inches.
void ws_setHeader(Handle ws, const QString &value, double height);
void ws_setFooter(Handle ws, const QString &value, double height);
// Page margins in inches.
void ws_setMarginLeft(Handle ws, double value);
void ws_setMarginRight(Handle ws, double value);
void ws_setMarginTop(Handle ws, double value);
void ws_setMarginBottom(Handle ws, double value);
// Fills the band occurrence held by `bb` around its objects with empty cells of
// `format`; the rectangles in `bb` are in unit `unit`.
void ws_fillBandBackground(Handle ws, Handle bb, qint32 format, qint32 unit);
// False: the picture records of the worksheet object (an older object-record layout)
// would not make a valid Excel 97 file, so the sheet takes no pictures.
bool ws_hasImagesSupport(Handle ws);
// Appends whole records (4-byte headers included) to the sheet's records: after the
// cells (appendData) or after the page setup (appendHeaderData). Bytes that do not
// form whole records are dropped; records longer than the format allows are split
// into continuation records.
void ws_excel97_appendData(Handle ws, const QByteArray &buf, qint32 len);
void ws_excel97_appendHeaderData(Handle ws, const QByteArray &buf, qint32 len);
// Current size in pixels of a row (column), from 0; positive also for rows and
// columns never sized.
quint32 ws_excel97_getRowHeight(Handle ws, qint32 row);
quint32 ws_excel97_getColWidth(Handle ws, qint32 col);

// ---------------------------------------------------------------- cell store
// A sheet's cell store without a file: cells by rectangle, laid out on a grid and read
// back. Rectangles read back are grid cells: x counts columns, y rows, x2 and y2 lie
// just past the cell.

enum CellType : qint32 { CellNone = 0, CellDouble = 1, CellString = 2, CellBlob = 3, CellHBreak = 4 };
struct CellInfo {
    qint32 valuetype = CellNone;
    qint32 valuesize = 0; // text length, or the row of a page break
};
struct CellCoord {
    qint32 x1 = 0;
    qint32 x2 = 0;
    qint32 y1 = 0;
    qint32 y2 = 0;
};

Handle create_cell_storage();
void free_cell_storage(Handle storage);
qint32 add_cell_double(Handle storage, double value, qint32 x1, qint32 x2, qint32 y1, qint32 y2,
                       qint32 format, qint32 unit);
qint32 add_cell_string(Handle storage, const QString &value, qint32 x1, qint32 x2, qint32 y1, qint32 y2,
                       qint32 format, qint32 unit);
qint32 add_h_break(Handle storage, qint32 y, qint32 unit);
// Cells are numbered from 0; each answers 1, or -1 for a bad handle, index or type.
qint32 get_cell_info(Handle storage, qint32 ix, CellInfo &info);
qint32 get_cell_double(Handle storage, qint32 ix, double &value, qint32 &format, CellCoord &coord);
qint32 get_cell_string(Handle storage, qint32 ix, QString &value, qint32 &format, CellCoord &coord);
qint32 get_cell_count(Handle storage);
// First and last column (row) of the grid; last < first when there is none.
void get_x_info(Handle storage, qint32 &basecol, qint32 &maxcol);
void get_y_info(Handle storage, qint32 &baserow, qint32 &maxrow);
double get_row_height(Handle storage, qint32 row); // points
double get_col_width(Handle storage, qint32 col);  // column measures
// prepare_* lays out the grid (columns of all cells; rows of the current strip);
// update_* ends the pass (update_y closes the strip) and answers the column (row) count.
void prepare_x(Handle storage);
void prepare_y(Handle storage);
qint32 update_x(Handle storage);
qint32 update_y(Handle storage);
void begin_band(Handle storage);
qint32 end_band(Handle storage, qint32 units);
void set_align(Handle storage, double x, double y);
void set_unit_x_coef(Handle storage, qint32 unit, double coef);
void set_unit_y_coef(Handle storage, qint32 unit, double coef);

// ---------------------------------------------------------------- band helpers

// Store of overlapped objects: each new rectangle is trimmed against those stored
// before. Answers 1 when the rectangle was trimmed (`c` holds the new one), 0 when it
// is kept as it is (no overlap, or an overlap that no trimming removes sensibly, such
// as one object lying wholly over another), -1 for a bad handle.
Handle g_createOverlappedObjects();
qint32 oo_addObject(Handle inst, Rect &c);
void oo_destroy(Handle inst);

// Band background: bb_init starts an occurrence with its background area (`initmin`;
// a line at the band's top across the background's x range) and an optional outer
// bound (`initmax`, -1 for none); bb_addObject registers the rectangles of the
// occurrence's objects; ws_fillBandBackground fills the rest of the area.
Handle g_createBandBackground();
void bb_init(Handle inst, const Rect &initmin, const Rect &initmax);
void bb_clear(Handle inst);
void bb_addObject(Handle bandinst, Handle wsinst, qint32 x1, qint32 x2, qint32 y1, qint32 y2);
void bb_destroy(Handle inst);

} // namespace wbl
