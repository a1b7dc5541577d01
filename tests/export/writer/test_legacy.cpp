/*
 * Pins down the workbook, format and worksheet classes through their return codes, public counters
 * and the calls they hand on. Most worksheet tests run on StoreSheet, whose overrides answer from
 * preset fields or add a line of text to a log, so a test compares that log with the calls it
 * expects, in order. Data passes through it both ways: of_create_cell ends in the add_cell
 * overrides, while of_write_cell and of_initdata read the preset cells and sizes and end in the
 * write, merge, width and height overrides. One test uses the plain worksheet with its own store,
 * and the last checks how a program path is cut to its folder.
 */
#include "export/writer/module_path.h"
#include "export/writer/n_xls_format.h"
#include "export/writer/n_xls_workbook.h"
#include "export/writer/n_xls_worksheet.h"
#include "export/writer/unit_coefficients.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{

// Text as a byte blob, to reach the overloads that take a QByteArray in place of a QString.
QByteArray utf16(const QString &s)
{
    return n_cst_unicode::blobFromText(s);
}

// A legacy worksheet whose cell store is played by the test: cells to read
// back, and a log of what the object hands on.
class StoreSheet : public n_xls_worksheet
{
public:
    // The defaults describe a cell without a value that the info call still accepts. In the cases
    // below, type 1 is a number, 2 a text, 3 a blob and 4 a page break.
    struct StoredCell {
        int32_t type = 0;
        int32_t size = 0;
        QString text;
        double number = 0;
        cell_coord coord;
        int32_t format = 0;
        int32_t infoResult = 1;
    };
    // Keyed by the store's index from 0, while of_write_cell counts cells from 1: cell 1 is
    // store[0].
    std::map<int32_t, StoredCell> store;
    QStringList log;
    // First and last index, both included: base 1 and max 2 mean columns 1 and 2. A max below the
    // base, as in these defaults, means there are none.
    int32_t baseCol = 0, maxCol = -1, baseRow = 0, maxRow = -1;

    using n_xls_worksheet::of_initunitconvertor;
    using n_xls_worksheet::of_write;

    uint32_t storage() const { return iul_cellstorage; }
    void setStorage(uint32_t s) { iul_cellstorage = s; }
    double zoomX() const { return id_x_zoom; }

protected:
    int32_t add_cell_double(uint32_t, double value, int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                            int32_t format, int32_t unit) override
    {
        // Fifteen significant digits keep a serial with a time part, such as 42444.75, whole in
        // the log.
        log << QString("double %1 %2 %3 %4 %5 %6 %7")
                   .arg(value, 0, 'g', 15)
                   .arg(x1)
                   .arg(x2)
                   .arg(y1)
                   .arg(y2)
                   .arg(format)
                   .arg(unit);
        // A result no caller would mistake for success: of_create_cell is still expected to answer
        // 1, so it does not pass this one on.
        return -5;
    }
    int32_t add_cell_string(uint32_t, const QString &value, int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                            int32_t format, int32_t unit) override
    {
        log << QString("string %1 %2 %3 %4 %5 %6 %7")
                   .arg(value)
                   .arg(x1)
                   .arg(x2)
                   .arg(y1)
                   .arg(y2)
                   .arg(format)
                   .arg(unit);
        return -5;
    }
    int32_t get_cell_info(uint32_t, int32_t ix, cell_info &info) override
    {
        // The size is logged as it comes in, before it is overwritten, which shows that the caller
        // presets it to -1.
        log << QString("info %1 %2").arg(ix).arg(info.valuesize);
        // Checked with count because operator[] would insert a default cell for an unknown index.
        // On -1 the info stays untouched.
        if (!store.count(ix))
            return -1;
        const StoredCell &c = store[ix];
        info.valuetype = c.type;
        info.valuesize = c.size;
        return c.infoResult;
    }
    int32_t get_cell_string(uint32_t, int32_t ix, QString &value, int32_t &format, cell_coord &coord) override
    {
        // Logs the length of the incoming buffer if it holds nothing but spaces, otherwise -1. A
        // text of size 5 must arrive with five spaces, so the caller has to size the buffer from
        // the info call first.
        log << QString("read buffer of %1 blanks")
                   .arg(value == QString(value.size(), QChar(' ')) ? value.size() : -1);
        const StoredCell &c = store[ix];
        value = c.text;
        format = c.format;
        coord = c.coord;
        return 1;
    }
    int32_t get_cell_double(uint32_t, int32_t ix, double &value, int32_t &format, cell_coord &coord) override
    {
        const StoredCell &c = store[ix];
        value = c.number;
        format = c.format;
        coord = c.coord;
        return 1;
    }
    void get_x_info(uint32_t, int32_t &b, int32_t &m) override { b = baseCol, m = maxCol; }
    void get_y_info(uint32_t, int32_t &b, int32_t &m) override { b = baseRow, m = maxRow; }
    // Width and height depend on the index, so a mixed-up column or row shows in the log: column 1
    // gives 11.5, row 1 gives 13.25.
    double get_col_width(uint32_t, int32_t col) override { return 10.5 + col; }
    double get_row_height(uint32_t, int32_t row) override { return 12.25 + row; }
    void prepare_x(uint32_t) override { log << "prepare_x"; }
    void prepare_y(uint32_t) override { log << "prepare_y"; }
    // Too large for 16 bits on purpose: of_update_x answers with an int16_t, and the test expects
    // the cut value.
    int32_t update_x(uint32_t) override { return 70000; }
    int32_t update_y(uint32_t) override { return -7; }
    // Built from the argument, so one number proves both directions: unit 2 must come back as
    // -102.
    int32_t end_band(uint32_t, int32_t units) override { return -100 - units; }
    int32_t get_cell_count(uint32_t) override { return -3; }
    void set_unit_x_coef(uint32_t, int32_t unit, double) override { log << QString("x %1").arg(unit); }
    void set_unit_y_coef(uint32_t, int32_t unit, double) override { log << QString("y %1").arg(unit); }
    int32_t add_h_break(uint32_t, int32_t y, int32_t unit) override
    {
        log << QString("break %1 %2").arg(y).arg(unit);
        return 0;
    }

public:
    // The write overrides end here without calling the base class. The text is quoted so that an
    // empty cell still shows in the log as ''.
    int16_t of_write(int32_t row, int32_t col, const QString &v, int32_t f) override
    {
        log << QString("write %1,%2 '%3' %4").arg(row).arg(col).arg(v).arg(f);
        return 1;
    }
    int16_t of_write(int32_t row, int32_t col, double v, int32_t f) override
    {
        log << QString("write %1,%2 %3 %4").arg(row).arg(col).arg(v).arg(f);
        return 1;
    }
    int16_t of_set_column_width(int32_t col, double w) override
    {
        log << QString("width %1 %2").arg(col).arg(w);
        return 0;
    }
    int16_t of_set_row_height(int32_t row, double h) override
    {
        log << QString("height %1 %2").arg(row).arg(h);
        return 0;
    }

protected:
    // Both corners belong to the range and count from 0: "merge 5 2 7 2" covers rows 5 to 7 of
    // column 2.
    int16_t of_merge_cells(uint16_t r1, uint16_t c1, uint16_t r2, uint16_t c2) override
    {
        log << QString("merge %1 %2 %3 %4").arg(r1).arg(c1).arg(r2).arg(c2);
        return 1;
    }
};

// A format whose key the test chooses. Two plain formats return equal keys and would share one
// index, so a second index needs a format like this.
class KeyedFormat : public n_xls_format
{
public:
    explicit KeyedFormat(QString key) : key_(std::move(key)) {}
    QString of_get_format_key() const override { return key_; }

private:
    QString key_;
};

} // namespace

TEST(n_xls_format, SettersKeepNothing)
{
    n_xls_format a, b;
    EXPECT_EQ(a.ii_xf_index, 0);
    EXPECT_EQ(a.of_get_format_key(), QString(""));
    EXPECT_EQ(a.of_get_format_key(), b.of_get_format_key());
    EXPECT_EQ(a.of_set_merge_range(), 1);
    // Several setters are overloaded by argument type, so the text, number and blob forms are each
    // called with an explicitly typed argument.
    const int16_t results[] = {
        a.of_set_align("center"),
        a.of_set_bg_color(12),
        a.of_set_bg_color(QString("red")),
        a.of_set_bold(true),
        a.of_set_border(2),
        a.of_set_color(9),
        a.of_set_font(QString("Arial")),
        a.of_set_font(utf16(QString::fromUtf8("宋体"))),
        a.of_set_italic(true),
        a.of_set_num_format(QString("0.00")),
        a.of_set_num_format(int16_t(4)),
        a.of_set_num_format(utf16("#,##0")),
        a.of_set_size(14),
        a.of_set_underline(1),
        a.of_set_merge(),
        a.of_set_text_wrap(true),
        a.of_set_rotation(90),
        a.of_set_top_color(QString("blue")),
        a.of_set_locked(false),
        a.of_set_text_justlast(),
    };
    for (int16_t r : results)
        EXPECT_EQ(r, 0);
    // Copying moves the index in neither direction: a keeps its 17 and b its 0.
    a.ii_xf_index = 17;
    EXPECT_EQ(a.of_copy(b), 0);
    EXPECT_EQ(a.ii_xf_index, 17);
    EXPECT_EQ(b.ii_xf_index, 0);
}

// A new book's counter stands at 14, so the first key gets 15 and the next new one 16. Looking up
// an unregistered key answers the index it would get. Two numbers run side by side: the index, and
// the position in the format list, which counts from 1.
TEST(n_xls_workbook, RegistersOneIndexPerFormatKey)
{
    n_xls_workbook book;
    n_xls_format first, second;
    KeyedFormat other("bold");

    EXPECT_EQ(book.of_get_xf(first), 15); // looking up registers nothing
    EXPECT_EQ(book.il_formatindex, 0);

    EXPECT_EQ(book.of_reg_format(first), 15);
    EXPECT_EQ(first.ii_xf_index, 15);
    EXPECT_EQ(book.il_formatindex, 1);
    // The book hands back the address of the caller's own object, so a registered format has to
    // live as long as the book may return it. Positions 0 and past the end give null.
    EXPECT_EQ(book.of_get_format(1), &first);
    EXPECT_EQ(book.of_get_format(2), nullptr);
    EXPECT_EQ(book.of_get_format(0), nullptr);

    // The same key through another format: the stored index, nothing stored.
    EXPECT_EQ(book.of_reg_format(second), 15);
    // A format that arrives with a known key is not updated itself; the caller has to use the
    // returned 15.
    EXPECT_EQ(second.ii_xf_index, 0);
    EXPECT_EQ(book.il_formatindex, 1);
    EXPECT_EQ(book.ii_xf_index, 15);

    EXPECT_EQ(book.of_reg_format(other), 16);
    EXPECT_EQ(book.of_get_format(2), &other);
    EXPECT_EQ(book.of_get_xf(other), 16);
    EXPECT_EQ(book.invo_formats.size(), 2u);

    // A format's own index wins over the register.
    KeyedFormat preset("italic");
    // A nonzero index short-cuts the key lookup: 20 comes straight back, and neither the counters
    // nor the key register change.
    preset.ii_xf_index = 20;
    EXPECT_EQ(book.of_get_xf(preset), 20);
    EXPECT_EQ(book.of_reg_format(preset), 20);
    EXPECT_EQ(book.il_formatindex, 2);
    EXPECT_EQ(book.ii_xf_index, 16);
    EXPECT_FALSE(book.invo_xfs->of_key_exists("italic"));
}

// These calls answer 0 or null and leave the book as constructed, so a caller must not rely on a
// returned sheet or format.
TEST(n_xls_workbook, FileSheetAndPaletteOperationsChangeNothing)
{
    n_xls_workbook book;
    EXPECT_EQ(book.of_add_worksheet(QString("Sheet1")), nullptr);
    EXPECT_EQ(book.of_add_worksheet(utf16("Sheet1")), nullptr);
    EXPECT_EQ(book.of_addworksheet(), nullptr);
    EXPECT_EQ(book.of_add_format(), nullptr);
    EXPECT_EQ(book.of_addformat(), nullptr);
    EXPECT_EQ(book.of_create("x.xls"), 0);
    EXPECT_EQ(book.of_close(), 0);
    EXPECT_EQ(book.of_set_codepage(936), 0);
    EXPECT_EQ(book.of_set_custom_color(63, 1, 2, 3), 0);
    EXPECT_EQ(book.of_set_palette_xl97(), 0);
    EXPECT_EQ(book.of_set_temp_dir("temp"), 0);
    EXPECT_TRUE(book.invo_worksheets.empty());
    EXPECT_TRUE(book.invo_formats.empty());
    EXPECT_TRUE(book.is_filename.isEmpty());
    // One below the first index handed out, which is why registration starts at 15.
    EXPECT_EQ(book.ii_xf_index, 14);
    EXPECT_EQ(book.ii_biff_version, 0x0500);
}

// Dates reach the store as day serials with the time as a fraction of a day: 2016-03-15 is 42444,
// and 18:00 on that day is 42444.75. The log order is x1, x2, y1, y2, format, unit.
TEST(n_xls_worksheet, StoresCellsWithSerialValuesAndIndexMinusOne)
{
    StoreSheet sheet;
    n_xls_format format;
    format.ii_xf_index = 33; // never consulted: every cell carries -1
    EXPECT_EQ(sheet.of_create_cell(1, 2, 3, 4, QString("abc"), &format, 0), 1);
    EXPECT_EQ(sheet.of_create_cell(1, 2, 3, 4, QDate(2016, 3, 15), &format, 1), 1);
    // The 750 milliseconds are dropped: the log expects exactly 0.5 for noon.
    EXPECT_EQ(sheet.of_create_cell(1, 2, 3, 4, QTime(12, 0, 0, 750), &format, 2), 1);
    EXPECT_EQ(sheet.of_create_cell(1, 2, 3, 4, QDateTime(QDate(2016, 3, 15), QTime(18, 0)), &format, 3), 1);
    EXPECT_EQ(sheet.of_create_cell(1, 2, 3, 4, 2.5, &format, 0), 1);
    // Without a format the cell is refused before the store is called, so six calls leave five log
    // lines.
    EXPECT_EQ(sheet.of_create_cell(1, 2, 3, 4, 2.5, nullptr, 0), -1);
    EXPECT_EQ(sheet.log,
              (QStringList{"string abc 1 2 3 4 -1 0", "double 42444 1 2 3 4 -1 1", "double 0.5 1 2 3 4 -1 2",
                           "double 42444.75 1 2 3 4 -1 3", "double 2.5 1 2 3 4 -1 0"}));
}

TEST(n_xls_worksheet, PassesStoreAnswersOnUnchanged)
{
    StoreSheet sheet;
    EXPECT_EQ(sheet.of_end_band(2), -102);
    EXPECT_EQ(sheet.of_get_cell_count(), -3);
    sheet.of_add_y_pagebreak(300, 1);
    // Sets a coefficient for each of the units 0 to 3, x before y. The log leaves out the
    // coefficient itself.
    sheet.of_initunitconvertor();
    EXPECT_EQ(sheet.log,
              (QStringList{"break 300 1", "x 0", "y 0", "x 1", "y 1", "x 2", "y 2", "x 3", "y 3"}));
    EXPECT_EQ(sheet.of_get_name(), QString(""));
    EXPECT_TRUE(sheet.of_get_name_unicode().isEmpty());
    EXPECT_EQ(sheet.of_insert_bitmap(1, 2, "a.bmp"), 1);
    EXPECT_EQ(sheet.of_activate(), 0);
    EXPECT_EQ(sheet.of_get_row_count(), 0);
}

// of_initdata handles rows before columns, and each prepare call has to come before the sizes of
// its direction are read.
TEST(n_xls_worksheet, PassesHandWidthsAndHeightsOnAsTheStoreGivesThem)
{
    StoreSheet sheet;
    sheet.baseCol = 1;
    sheet.maxCol = 2;
    sheet.baseRow = 0;
    sheet.maxRow = 1;
    // The sizes in the log stay 11.5 and 12.5 in spite of this zoom, so it is kept but not applied
    // to them.
    sheet.of_set_point_to_row_zoom(2.5, 0.5);
    sheet.of_initdata();
    EXPECT_EQ(sheet.log, (QStringList{"prepare_y", "height 0 12.25", "height 1 13.25", "prepare_x",
                                      "width 1 11.5", "width 2 12.5"}));
    EXPECT_EQ(sheet.zoomX(), 2.5);

    StoreSheet empty;
    // With max below base the prepare call still runs, but no width is set.
    empty.baseCol = 3;
    empty.maxCol = 2;
    // 70000 - 65536 = 4464 is what is left after the cut to 16 bits.
    EXPECT_EQ(empty.of_update_x(), int16_t(70000)); // the long cut to integer
    EXPECT_EQ(empty.of_update_y(), -7);
    EXPECT_EQ(empty.log, (QStringList{"prepare_x", "prepare_y"}));
}

// Runs of_write_cell over one stored cell per case and compares the result and the calls that
// follow. A cell's end coordinates are exclusive: columns 2 to 3 and rows 5 to 6 are the single
// cell in row 5, column 2.
TEST(n_xls_worksheet, ReadBackWritesMergedRectangles)
{
    struct Case {
        const char *what;
        StoreSheet::StoredCell cell;
        bool merge;
        int16_t result;
        QStringList writes; // the log after the info call
    };
    // Takes columns before rows, as cell_coord does, whereas the write log names the row first.
    // The size must match the five letters of the text, as the read buffer is checked against it.
    auto text = [](int x1, int x2, int y1, int y2) {
        StoreSheet::StoredCell c;
        c.type = 2;
        c.size = 5;
        c.text = "hello";
        c.format = 9;
        c.coord = {x1, x2, y1, y2};
        return c;
    };
    StoreSheet::StoredCell number;
    number.type = 1;
    number.number = 3.5;
    number.format = 4;
    number.coord = {2, 3, 5, 6};
    // It carries a size, yet nothing may be read or written for it; the answer is still 1.
    StoreSheet::StoredCell pageBreak;
    pageBreak.type = 4;
    pageBreak.size = 40;
    StoreSheet::StoredCell blob;
    blob.type = 3;
    StoreSheet::StoredCell none;
    // A readable text whose info call fails: the cell must not be read, and the answer is -1, not
    // the store's own -2.
    StoreSheet::StoredCell refused = text(2, 3, 5, 6);
    refused.infoResult = -2;

    // With merge on, the value goes to the top left cell, then the others get empty text in the
    // same format, row by row, and the merge comes last. Columns 2 to 5 and rows 5 to 7 give 3 x 2
    // = 6 writes and "merge 5 2 6 4". A single cell is never merged, and with merge off just the
    // first cell is written.
    const Case cases[] = {
        {"single text", text(2, 3, 5, 6), false, 1, {"read buffer of 5 blanks", "write 5,2 'hello' 9"}},
        {"tall text, no merge",
         text(2, 3, 5, 8),
         false,
         1,
         {"read buffer of 5 blanks", "write 5,2 'hello' 9"}},
        {"tall text",
         text(2, 3, 5, 8),
         true,
         1,
         {"read buffer of 5 blanks", "write 5,2 'hello' 9", "write 6,2 '' 9", "write 7,2 '' 9",
          "merge 5 2 7 2"}},
        {"single cell with merge",
         text(2, 3, 5, 6),
         true,
         1,
         {"read buffer of 5 blanks", "write 5,2 'hello' 9"}},
        {"block",
         text(2, 5, 5, 7),
         true,
         1,
         {"read buffer of 5 blanks", "write 5,2 'hello' 9", "write 5,3 '' 9", "write 5,4 '' 9",
          "write 6,2 '' 9", "write 6,3 '' 9", "write 6,4 '' 9", "merge 5 2 6 4"}},
        {"number", number, true, 1, {"write 5,2 3.5 4"}},
        {"page break", pageBreak, true, 1, {}},
        {"blob", blob, true, -1, {}},
        {"no value", none, false, -1, {}},
        {"refused", refused, true, -1, {}},
    };
    for (const Case &c : cases) {
        StoreSheet sheet;
        sheet.store[0] = c.cell;
        EXPECT_EQ(sheet.of_write_cell(1, c.merge), c.result) << c.what;
        // Stops the test here, because first() must not be called on an empty list.
        ASSERT_FALSE(sheet.log.isEmpty());
        EXPECT_EQ(sheet.log.first(), "info 0 -1") << c.what; // cell 1 is the store's 0
        EXPECT_EQ(sheet.log.mid(1), c.writes) << c.what;
    }
}

// The same path without overrides: cells go into the real store and are read back by number. Two
// cells make 1 and 2 valid, and 3 answers -1.
TEST(n_xls_worksheet, WorksWithTheLibraryCellStore)
{
    n_xls_worksheet sheet;
    n_xls_format format;
    sheet.of_setalign(0.5, 4.0);
    EXPECT_EQ(sheet.of_create_cell(0, 200, 0, 60, QString("名称"), &format, 0), 1);
    EXPECT_EQ(sheet.of_create_cell(200, 400, 0, 60, 12.5, &format, 0), 1);
    EXPECT_EQ(sheet.of_get_cell_count(), 2);
    sheet.of_initdata();
    EXPECT_EQ(sheet.of_write_cell(1, true), 1);
    EXPECT_EQ(sheet.of_write_cell(2, false), 1);
    EXPECT_EQ(sheet.of_write_cell(3, false), -1);
}

// The path is cut at its last separator, whether backslash or slash, and the separator goes too. A
// bare file name has none and gives ".", the current folder.
TEST(ModulePath, FolderOfTheProgram)
{
    EXPECT_EQ(folderOfModulePath("C:\\shop\\ledger.exe"), "C:\\shop");
    EXPECT_EQ(folderOfModulePath("ledger.exe"), ".");
    EXPECT_EQ(folderOfModulePath("/opt/tallyra/bin/tallyra"), "/opt/tallyra/bin");
    EXPECT_FALSE(programFolder().isEmpty());
}
