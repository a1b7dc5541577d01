// Workbooks written through the library and read back by independent readers.

#include "platform/workbook/Workbook.h"
#include "tests/support/XlsReader.h"

#include <QDate>
#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using namespace wbl;
using tallyra::test::cellAt;
using tallyra::test::dumpWorkbook;

namespace
{

// These three are codes, not RGB values: each has a bit set above the low 24 bits, while a plain
// colour stays below 16777216.
constexpr quint32 kWindowText = 33554432;
constexpr quint32 kWindowBackground = 1073741824;
constexpr quint32 kTransparent = 536870912;

// A missing key or a value that is no string gives an empty string, so a wrong cell type shows up
// as a text mismatch.
QString str(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toString();
}

// A missing key or a value that is no number gives 0.
double num(const QJsonObject &o, const char *key)
{
    return o.value(QLatin1String(key)).toDouble();
}

// Serial number of a date: days from 1899-12-30.
double serial(const QDate &d)
{
    // For example 2024-03-01 gives 45352. Counting from this day agrees with the spreadsheet's
    // serials from March 1900 on, as those count a 29 February 1900 that never was.
    return double(QDate(1899, 12, 30).daysTo(d));
}

// Ranges are half open: r2 and c2 are one past the last row and column. A title over the first
// three columns of row 0 is 0, 1, 0, 3.
bool hasMerge(const QJsonObject &sheet, int r1, int r2, int c1, int c2)
{
    for (const QJsonValue &v : sheet.value(QStringLiteral("merged")).toArray()) {
        const QJsonArray m = v.toArray();
        if (m.at(0).toInt() == r1 && m.at(1).toInt() == r2 && m.at(2).toInt() == c1 && m.at(3).toInt() == c2)
            return true;
    }
    return false;
}

// A workbook of the kind the export writes: a title across three columns, a header
// row, data rows of text, amounts and dates, a page break, page setup.
class WrittenWorkbook : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite: it writes the book, reads it back and leaves
    // the results in the static members, which the tests only look at. A failed ASSERT here
    // returns early with saveResult still 0, and SetUp then stops each test that runs.
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        path = dir->filePath(QStringLiteral("销售清单.xls"));
        // Starts at -1 so that the 0 checked below proves the library has written it.
        qint32 err = -1;
        const Handle wb = g_createWorkbook(QStringLiteral("97"), path, true, err);
        ASSERT_NE(wb, 0u);
        ASSERT_EQ(err, 0);
        const Handle ws = wb_addWorksheet(wb, QStringLiteral("Sheet1"));
        ASSERT_NE(ws, 0u);
        ws_setAlign(ws, 0.5, 4.0);

        const Handle title = wb_createFormat(wb);
        fmt_setFontName(title, QStringLiteral("宋体"));
        fmt_setFontSize(title, 14);
        fmt_setFontWeight(title, 700);
        fmt_setHAlign(title, 2);
        fmt_setFgColor(title, 255);                              // red
        fmt_setBgColor(title, 0xCC + 0xFF * 256 + 0xCC * 65536); // a light green
        // Registering gives an index, and cells name their format by that index, not by the
        // handle. So a format has to be registered before the cells that use it are added.
        const qint32 titleIx = wb_addFormat(wb, title);

        const Handle head = wb_createFormat(wb);
        fmt_setFontItalic(head, 1);
        fmt_setFontUnderline(head, 1);
        fmt_setBorderStyle(head, 1);
        fmt_setWrap(head, 1);
        fmt_setVAlign(head, 0);
        // The library's alignment numbers are not those of the file: 1 here reads back as 3,
        // right, while the title's 2 reads back as 2.
        fmt_setHAlign(head, 1);
        const qint32 headIx = wb_addFormat(wb, head);

        const Handle text = wb_createFormat(wb);
        // Text and background use system colour codes here, to check that they are resolved and
        // not stored as plain colours.
        fmt_setFgColor(text, kWindowText);
        fmt_setBgColor(text, kWindowBackground);
        fmt_setBorderStyle(text, 7);
        const qint32 textIx = wb_addFormat(wb, text);
        const Handle amount = wb_createFormat(wb);
        fmt_setNumFormat(amount, QStringLiteral("#,##0.00"));
        fmt_setBgColor(amount, kTransparent);
        const qint32 amountIx = wb_addFormat(wb, amount);
        const Handle date = wb_createFormat(wb);
        fmt_setNumFormat(date, QStringLiteral("yyyy-mm-dd"));
        const qint32 dateIx = wb_addFormat(wb, date);
        const Handle turned = wb_createFormat(wb);
        fmt_setRotation(turned, 450); // tenths of a degree
        const qint32 turnedIx = wb_addFormat(wb, turned);
        const Handle turnedBack = wb_createFormat(wb);
        fmt_setRotation(turnedBack, -450);
        const qint32 turnedBackIx = wb_addFormat(wb, turnedBack);

        // Title: 30 characters wide (960 units at 32 a character), 20 points high.
        ws_addCellString(ws, QStringLiteral("销售清单"), 0, 960, 0, 102, titleIx, 0);
        // Closes the row: the cells added next count their y from 0 again, below this one. Without
        // the call the header would land on top of the title.
        ws_updateY(ws);
        ws_addCellString(ws, QStringLiteral("名称"), 0, 320, 0, 51, headIx, 0);
        ws_addCellString(ws, QStringLiteral("数量"), 320, 640, 0, 51, headIx, 0);
        ws_addCellString(ws, QStringLiteral("日期"), 640, 960, 0, 51, headIx, 0);
        ws_updateY(ws);
        // Data row i ends up in sheet row 2 + i, below the title and the header. The break is
        // asked for before the cells of i = 3 are added, so it falls at sheet row 5, ahead of that
        // row.
        for (int i = 0; i < 5; ++i) {
            if (i == 3)
                ws_addHBreak(ws, 0, 0);
            ws_addCellString(ws, QStringLiteral("商品%1").arg(i), 0, 320, 0, 51, textIx, 0);
            ws_addCellDouble(ws, 1234.5 * (i + 1), 320, 640, 0, 51, amountIx, 0);
            ws_addCellDouble(ws, serial(QDate(2024, 3, 1).addDays(i)), 640, 960, 0, 51, dateIx, 0);
            ws_updateY(ws);
        }
        ws_addCellString(ws, QStringLiteral("斜"), 0, 320, 0, 51, turnedIx, 0);
        ws_addCellString(ws, QStringLiteral("斜"), 320, 640, 0, 51, turnedBackIx, 0);
        ws_addCellDouble(ws, std::nan(""), 640, 960, 0, 51, amountIx, 0); // a null amount
        ws_updateY(ws);
        // Works out the columns from the x edges of all cells, here 0, 320, 640 and 960, which
        // make three columns. It comes before any cell is written because the write needs a column
        // for each cell.
        ws_updateX(ws);
        // The count is 22: one title, three headers, fifteen data cells and three in the last row.
        // Slices of three therefore end with 21..24, two past the end, which the library has to
        // accept.
        const qint32 count = ws_getCellCount(ws);
        for (qint32 i = 0; i < count; i += 3) // slices, the last one past the end
            ws_writeCells(ws, i, i + 3, 0, true);
        // 0 asks for landscape, as the page setup test reads it back.
        ws_setOrientation(ws, 0);
        ws_setMarginLeft(ws, 0.5);
        ws_setMarginRight(ws, 0.6);
        ws_setMarginTop(ws, 0.7);
        ws_setMarginBottom(ws, 0.8);
        ws_setHeader(ws, QStringLiteral("&C页眉"), 0.3);
        ws_setFooter(ws, QStringLiteral("第&P页"), 0.4);
        ws_setPrintGridLines(ws, true);
        ws_setScreenGridLines(ws, false);
        // Column 5 and row 20 lie outside the cells written, so their sizes can only come from
        // these explicit calls.
        ws_setColWidth(ws, 5, 12.5);
        ws_setRowHeight(ws, 20, 30);
        // The pixel sizes are asked for while the workbook still exists and kept for the tests.
        // Column 40 and row 400 have neither cells nor a size of their own, so they give the
        // defaults.
        colPixels = ws_excel97_getColWidth(ws, 0);
        rowPixels = ws_excel97_getRowHeight(ws, 0);
        defaultColPixels = ws_excel97_getColWidth(ws, 40);
        defaultRowPixels = ws_excel97_getRowHeight(ws, 400);
        // A zoom record appended raw, then bytes that are no whole record.
        QByteArray raw(8, '\0');
        // A record is a 16-bit type, a 16-bit payload length and the payload, all little-endian.
        // This one carries four bytes, the numerator 3 and the denominator 2, so the zoom reads
        // back as 150 percent.
        qToLittleEndian<quint16>(0x00A0, raw.data());
        qToLittleEndian<quint16>(4, raw.data() + 2);
        qToLittleEndian<quint16>(3, raw.data() + 4);
        qToLittleEndian<quint16>(2, raw.data() + 6);
        // The length is passed because the bytes contain a zero, where a plain C string would end.
        // The file must still read back with these bytes given, as all tests of the suite depend
        // on it.
        raw.append("\x01\x02\x30\x00\x05", 5);
        ws_excel97_appendData(ws, raw, qint32(raw.size()));
        // The result is kept and not asserted here: SetUp checks it for each test, and the handles
        // below are released either way.
        saveResult = wb_save(wb);
        wb_destroy(wb);
        for (Handle f : {title, head, text, amount, date, turned, turnedBack})
            fmt_destroyFormat(f); // after the workbook, as the export may do
        // Read only after the workbook is saved and destroyed, so the tests see what is on disk
        // and not the library's own state.
        book = dumpWorkbook(path, &readError);
    }
    // Deleting the QTemporaryDir removes the folder with the workbook. That has to wait until the
    // last test, since some tests open the file or list the folder again.
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // Runs before each test. GoogleTest builds a new fixture object every time, so the first sheet
    // is taken out of the shared book again. A failed ASSERT here keeps the test body from
    // running.
    void SetUp() override
    {
        ASSERT_EQ(saveResult, 1);
        ASSERT_FALSE(book.isEmpty()) << readError.toStdString();
        sheet = book.value(QStringLiteral("sheets")).toArray().at(0).toObject();
    }

    // A pointer, so that the folder is made and removed at set times and not during static
    // construction and destruction.
    static inline QTemporaryDir *dir = nullptr;
    static inline QString path;
    static inline QJsonObject book;
    static inline QString readError;
    static inline qint32 saveResult = 0;
    static inline quint32 colPixels = 0, rowPixels = 0, defaultColPixels = 0, defaultRowPixels = 0;
    QJsonObject sheet;
};

// The sheet's rows are the title in 0, the header in 1, the data in 2 to 6 and the turned texts
// with the null amount in 7.
TEST_F(WrittenWorkbook, CellsHoldTheirValues)
{
    EXPECT_EQ(str(sheet, "name"), QStringLiteral("Sheet1"));
    EXPECT_EQ(str(cellAt(sheet, 0, 0), "value"), QStringLiteral("销售清单"));
    EXPECT_EQ(str(cellAt(sheet, 1, 1), "value"), QStringLiteral("数量"));
    for (int i = 0; i < 5; ++i) {
        const int row = 2 + i;
        const QJsonObject name = cellAt(sheet, row, 0), amount = cellAt(sheet, row, 1),
                          day = cellAt(sheet, row, 2);
        EXPECT_EQ(str(name, "value"), QStringLiteral("商品%1").arg(i));
        EXPECT_EQ(str(amount, "type"), QStringLiteral("number"));
        EXPECT_DOUBLE_EQ(num(amount, "value"), 1234.5 * (i + 1));
        EXPECT_EQ(str(day, "type"), QStringLiteral("date")) << "a serial with a date format reads as a date";
        EXPECT_DOUBLE_EQ(num(day, "value"), serial(QDate(2024, 3, 1).addDays(i)));
    }
    // A null amount is an empty cell that keeps its format.
    EXPECT_EQ(str(cellAt(sheet, 7, 2), "type"), QStringLiteral("blank"));
    EXPECT_EQ(str(cellAt(sheet, 7, 2), "format"), QStringLiteral("#,##0.00"));
}

TEST_F(WrittenWorkbook, WideCellIsMerged)
{
    // The title is 960 units wide and the header below it splits that into three columns, so the
    // title has to be merged over them. Each other cell fits one column, which leaves a single
    // merge.
    EXPECT_TRUE(hasMerge(sheet, 0, 1, 0, 3));
    EXPECT_EQ(sheet.value(QStringLiteral("merged")).toArray().size(), 1);
    // The covered cells carry the title's format, so its fill spans the range.
    EXPECT_EQ(str(cellAt(sheet, 0, 2), "fill"), QStringLiteral("CCFFCC"));
}

TEST_F(WrittenWorkbook, FontsAndColours)
{
    const QJsonObject t = cellAt(sheet, 0, 0);
    EXPECT_EQ(str(t, "font"), QStringLiteral("宋体"));
    EXPECT_EQ(num(t, "size"), 14);
    EXPECT_EQ(num(t, "weight"), 700);
    EXPECT_EQ(str(t, "font_colour"), QStringLiteral("FF0000"));
    EXPECT_EQ(str(t, "fill"), QStringLiteral("CCFFCC"));
    EXPECT_EQ(num(t, "halign"), 2);
    const QJsonObject h = cellAt(sheet, 1, 0);
    EXPECT_TRUE(h.value(QStringLiteral("italic")).toBool());
    EXPECT_EQ(num(h, "underline"), 1);
    // The header format never sets a weight, so this is the weight of a fresh format, 400.
    EXPECT_EQ(num(h, "weight"), 400);
    EXPECT_EQ(num(h, "halign"), 3) << "right";
    EXPECT_EQ(num(h, "valign"), 0) << "top";
    EXPECT_EQ(num(h, "wrap"), 1);
    EXPECT_EQ(h.value(QStringLiteral("border")).toArray(), QJsonArray({1, 1, 1, 1}));
    // System colour codes: window text is black; the window background and the
    // transparent code leave the cell unfilled.
    const QJsonObject d = cellAt(sheet, 2, 0);
    EXPECT_EQ(str(d, "font_colour"), QStringLiteral("000000"));
    EXPECT_TRUE(d.value(QStringLiteral("fill")).isNull());
    EXPECT_EQ(d.value(QStringLiteral("border")).toArray(), QJsonArray({7, 7, 7, 7}));
    EXPECT_TRUE(cellAt(sheet, 2, 1).value(QStringLiteral("fill")).isNull());
    EXPECT_EQ(num(cellAt(sheet, 2, 1), "valign"), 2) << "a fresh format is bottom-aligned";
}

TEST_F(WrittenWorkbook, NumberFormatsAndRotation)
{
    EXPECT_EQ(str(cellAt(sheet, 2, 1), "format"), QStringLiteral("#,##0.00"));
    EXPECT_EQ(str(cellAt(sheet, 2, 2), "format"), QStringLiteral("yyyy-mm-dd"));
    // The text format sets no number format and falls back to the general one.
    EXPECT_EQ(str(cellAt(sheet, 2, 0), "format"), QStringLiteral("General"));
    EXPECT_EQ(num(cellAt(sheet, 7, 0), "rotation"), 45);
    // A turn of -450 tenths is 45 degrees clockwise, which the file stores as 90 + 45 = 135.
    EXPECT_EQ(num(cellAt(sheet, 7, 1), "rotation"), 135) << "clockwise turns are stored above 90";
}

TEST_F(WrittenWorkbook, ColumnWidthsAndRowHeights)
{
    // Widths come back in 1/256 of a character: 320 units at 32 a character are 10 characters, and
    // 10 * 256 = 2560. The explicit 12.5 gives 3200 the same way.
    const QJsonObject widths = sheet.value(QStringLiteral("col_widths")).toObject();
    for (const char *c : {"0", "1", "2"})
        EXPECT_EQ(widths.value(QLatin1String(c)).toInt(), 2560) << "ten characters, column " << c;
    EXPECT_EQ(widths.value(QStringLiteral("5")).toInt(), 3200) << "explicit width";
    // Heights come back in twentieths of a point: the title's 102 units are 20 points, so 400, and
    // a row of 51 units is half of that. The explicit 30 points give 600.
    const QJsonObject heights = sheet.value(QStringLiteral("row_heights")).toObject();
    EXPECT_EQ(heights.value(QStringLiteral("0")).toInt(), 400) << "20 points";
    EXPECT_EQ(heights.value(QStringLiteral("1")).toInt(), 200);
    EXPECT_EQ(heights.value(QStringLiteral("20")).toInt(), 600) << "explicit height";
    // Ten characters come to 70 pixels, 7 for each. The 27 for the title row agrees with 20 points
    // at 96 dots an inch, 26.67, rounded up.
    EXPECT_EQ(colPixels, 70u);
    EXPECT_EQ(rowPixels, 27u);
    EXPECT_EQ(defaultColPixels, 64u);
    EXPECT_EQ(defaultRowPixels, 17u);
}

TEST_F(WrittenWorkbook, PageSetup)
{
    // Five rows lie above the break: title, header and three data rows.
    EXPECT_EQ(sheet.value(QStringLiteral("hbreaks")).toArray(), QJsonArray({5}));
    EXPECT_TRUE(sheet.value(QStringLiteral("landscape")).toBool());
    EXPECT_DOUBLE_EQ(num(sheet, "margin_left"), 0.5);
    EXPECT_DOUBLE_EQ(num(sheet, "margin_right"), 0.6);
    EXPECT_DOUBLE_EQ(num(sheet, "margin_top"), 0.7);
    EXPECT_DOUBLE_EQ(num(sheet, "margin_bottom"), 0.8);
    EXPECT_DOUBLE_EQ(num(sheet, "header_margin"), 0.3);
    EXPECT_DOUBLE_EQ(num(sheet, "footer_margin"), 0.4);
    EXPECT_EQ(str(sheet, "header"), QStringLiteral("&C页眉"));
    EXPECT_EQ(str(sheet, "footer"), QStringLiteral("第&P页"));
    EXPECT_TRUE(sheet.value(QStringLiteral("print_grid")).toBool());
    EXPECT_FALSE(sheet.value(QStringLiteral("show_grid")).toBool());
}

TEST_F(WrittenWorkbook, AppendedRecordsLandInTheSheet)
{
    EXPECT_EQ(num(sheet, "zoom"), 150);
}

// Reads the same file with a different program, which shows that the file does not merely suit the
// first reader. The CSV holds the displayed text, so the number formats are tested as well.
TEST_F(WrittenWorkbook, SecondReaderSeesTheSameCells)
{
    QString err;
    const QStringList lines = tallyra::test::officeCsv(path, &err).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 8) << err.toStdString();
    // The two columns covered by the title's merge come out as empty fields.
    EXPECT_EQ(lines.at(0).trimmed(), QStringLiteral("销售清单,,"));
    EXPECT_EQ(lines.at(1).trimmed(), QStringLiteral("名称,数量,日期"));
    // The amount is quoted because its thousands separator is a comma.
    EXPECT_EQ(lines.at(2).trimmed(), QStringLiteral("商品0,\"1,234.50\",2024-03-01"));
    EXPECT_EQ(lines.at(6).trimmed(), QStringLiteral("商品4,\"6,172.50\",2024-03-05"));
}

TEST_F(WrittenWorkbook, NoTemporaryFileLeft)
{
    // Hidden files are listed too, so a leftover whose name starts with a dot would be found. The
    // whole list must equal the one expected name.
    const QStringList files = QDir(dir->path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, QStringList{QStringLiteral("销售清单.xls")});
}

// A small workbook written from a list of formats and cells.
struct SmallBook {
    // Members are destroyed after the destructor's body has run, so the folder still exists while
    // wb_destroy works.
    QTemporaryDir dir;
    QString path;
    Handle wb = 0, ws = 0;
    SmallBook()
    {
        path = dir.filePath(QStringLiteral("t.xls"));
        qint32 err = 0;
        wb = g_createWorkbook(QStringLiteral("97"), path, true, err);
        ws = wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    }
    ~SmallBook() { wb_destroy(wb); }
    // Finishes the book and returns what the reader finds in it. It closes the row still open, so
    // a test may leave out ws_updateY after its last cells; then it settles the columns, writes
    // all cells and saves. The order matters, as the write needs the rows and columns worked out
    // first.
    QJsonObject saveAndRead()
    {
        ws_updateY(ws);
        ws_updateX(ws);
        ws_writeCells(ws, 0, ws_getCellCount(ws), 0, true);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return one.
        EXPECT_EQ(wb_save(wb), 1) << wb_lastError(wb).toStdString();
        QString err;
        const QJsonObject b = dumpWorkbook(path, &err);
        EXPECT_FALSE(b.isEmpty()) << err.toStdString();
        return b;
    }
};

// A registered format is found again by its settings and not by its handle. Otherwise an export
// with a format for each row would add an XF for each row, and the file's table of them is
// limited.
TEST(FormatRegistration, IdenticalSettingsShareOneXf)
{
    SmallBook b;
    qint32 first = -1;
    for (int i = 0; i < 1000; ++i) {
        // A fresh format per row, as the export's per-row formats do.
        const Handle f = wb_createFormat(b.wb);
        fmt_setFontWeight(f, 700);
        fmt_setNumFormat(f, QStringLiteral("0.00"));
        const qint32 ix = wb_addFormat(b.wb, f);
        if (i == 0)
            first = ix;
        ASSERT_EQ(ix, first) << "registration " << i;
        // The format goes before the cell that uses its index is even added: the index stays valid
        // without the handle.
        fmt_destroyFormat(f);
        ws_addCellDouble(b.ws, i, 0, 320, 0, 51, ix, 0);
        ws_updateY(b.ws);
    }
    const QJsonObject book = b.saveAndRead();
    EXPECT_EQ(book.value(QStringLiteral("xf_count")).toInt(), 17) << "16 built-in XFs and one of ours";
}

// Registering takes a copy of the settings as they are at that moment. One handle changed in
// between therefore gives two indexes, and the first keeps its colour.
TEST(FormatRegistration, ChangingAFormatAfterRegistrationLeavesEarlierCells)
{
    SmallBook b;
    const Handle f = wb_createFormat(b.wb);
    fmt_setFgColor(f, 255);
    const qint32 red = wb_addFormat(b.wb, f);
    // Red is the low byte and blue the third one, so 255 * 65536 is pure blue.
    fmt_setFgColor(f, 255 * 65536);
    const qint32 blue = wb_addFormat(b.wb, f);
    EXPECT_NE(red, blue);
    fmt_setFgColor(f, 255);
    EXPECT_EQ(wb_addFormat(b.wb, f), red) << "the same settings again give the same index";
    ws_addCellString(b.ws, QStringLiteral("r"), 0, 320, 0, 51, red, 0);
    ws_addCellString(b.ws, QStringLiteral("b"), 320, 640, 0, 51, blue, 0);
    const QJsonObject sheet = b.saveAndRead().value(QStringLiteral("sheets")).toArray().at(0).toObject();
    EXPECT_EQ(str(cellAt(sheet, 0, 0), "font_colour"), QStringLiteral("FF0000"));
    EXPECT_EQ(str(cellAt(sheet, 0, 1), "font_colour"), QStringLiteral("0000FF"));
    fmt_destroyFormat(f);
}

TEST(FormatRegistration, FormatsThatDifferInOneFieldGetTheirOwnXf)
{
    // Each row changes one setting of a plain format; every row's cell must keep a
    // record of its own that carries the change.
    const struct {
        // Doubles as the text of the case's cell, so that the read-back can tell which row belongs
        // to which case.
        const char *field;
        std::function<void(Handle)> set;
        const char *key; // in the reader's view of the cell
        QJsonValue want;
    } cases[] = {
        {"number format", [](Handle f) { fmt_setNumFormat(f, QStringLiteral("0.00")); }, "format", "0.00"},
        {"font name", [](Handle f) { fmt_setFontName(f, QStringLiteral("宋体")); }, "font", "宋体"},
        {"font size", [](Handle f) { fmt_setFontSize(f, 12); }, "size", 12.0},
        {"italic", [](Handle f) { fmt_setFontItalic(f, 1); }, "italic", true},
        {"underline", [](Handle f) { fmt_setFontUnderline(f, 1); }, "underline", 1},
        {"weight", [](Handle f) { fmt_setFontWeight(f, 700); }, "weight", 700},
        {"family", [](Handle f) { fmt_setFontFamily(f, 2); }, "family", 2},
        {"charset", [](Handle f) { fmt_setFontCharset(f, 134); }, "charset", 134},
        {"shadow", [](Handle f) { fmt_setFontShadow(f, 1); }, "shadow", true},
        {"outline", [](Handle f) { fmt_setFontOutline(f, 1); }, "outline", true},
        {"text colour", [](Handle f) { fmt_setFgColor(f, 255); }, "font_colour", "FF0000"},
        {"fill", [](Handle f) { fmt_setBgColor(f, 65535); }, "fill", "FFFF00"},
        {"horizontal alignment", [](Handle f) { fmt_setHAlign(f, 2); }, "halign", 2},
        {"vertical alignment", [](Handle f) { fmt_setVAlign(f, 0); }, "valign", 0},
        {"wrap", [](Handle f) { fmt_setWrap(f, 1); }, "wrap", 1},
        {"rotation", [](Handle f) { fmt_setRotation(f, 450); }, "rotation", 45},
        {"border", [](Handle f) { fmt_setBorderStyle(f, 1); }, "border", QJsonArray{1, 1, 1, 1}},
        {"locked", [](Handle f) { fmt_setLocked(f, 0); }, "locked", false},
    };
    SmallBook b;
    const Handle plain = wb_createFormat(b.wb);
    const qint32 plainIx = wb_addFormat(b.wb, plain);
    fmt_destroyFormat(plain);
    ws_addCellString(b.ws, QStringLiteral("plain"), 0, 320, 0, 51, plainIx, 0);
    ws_updateY(b.ws);
    // Holds every index given out so far. An insert that reports false means that a case got the
    // XF of the plain format or of an earlier case, so the changed field is left out of the
    // comparison.
    std::set<qint32> indexes{plainIx};
    for (const auto &c : cases) {
        const Handle f = wb_createFormat(b.wb);
        c.set(f);
        const qint32 ix = wb_addFormat(b.wb, f);
        fmt_destroyFormat(f);
        EXPECT_TRUE(indexes.insert(ix).second) << c.field << ": shares index " << ix;
        ws_addCellString(b.ws, QString::fromUtf8(c.field), 0, 320, 0, 51, ix, 0);
        ws_updateY(b.ws);
    }
    const QJsonObject book = b.saveAndRead();
    // 16 built-in XFs, the plain one and one for each of the 18 cases make 35.
    EXPECT_EQ(num(book, "xf_count"), 16 + 1 + std::size(cases));
    const QJsonObject sheet = book.value(QStringLiteral("sheets")).toArray().at(0).toObject();
    const QJsonObject base = cellAt(sheet, 0, 0);
    ASSERT_EQ(str(base, "value"), QStringLiteral("plain"));
    // Row 0 holds the plain cell, and the cases follow in table order. The text is checked first,
    // so that a shifted row fails there and not as a wrong setting.
    int row = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const QJsonObject cell = cellAt(sheet, row++, 0);
        ASSERT_EQ(str(cell, "value"), QString::fromUtf8(c.field));
        EXPECT_NE(num(cell, "xf"), num(base, "xf"));
        EXPECT_EQ(cell.value(QLatin1String(c.key)), c.want)
            << QJsonDocument(cell).toJson(QJsonDocument::Compact).toStdString();
        // If the plain format already had the wanted value, the check above would pass even with
        // the setting ignored.
        EXPECT_NE(base.value(QLatin1String(c.key)), c.want) << "the plain format differs here";
    }
}

// No format is registered in this book, so none of these indexes is known, not even 0. Each cell
// gets XF 15, the last of the 16 built-in ones; other tests pass index 0 to ask for the default
// look.
TEST(FormatRegistration, UnknownFormatIndexesUseTheDefaultFormat)
{
    SmallBook b;
    for (qint32 ix : {0, -1, 3, 99999}) {
        ws_addCellDouble(b.ws, ix, 0, 320, 0, 51, ix, 0);
        ws_updateY(b.ws);
    }
    const QJsonObject sheet = b.saveAndRead().value(QStringLiteral("sheets")).toArray().at(0).toObject();
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(num(cellAt(sheet, r, 0), "xf"), 15) << r;
}

TEST(Palette, UsedColoursGetEntriesAndTheRestTheNearest)
{
    SmallBook b;
    // Red is in the standard palette and keeps its entry, as do black and white.
    const Handle plain = wb_createFormat(b.wb);
    // Colours are given as 0xBBGGRR, so 0x0000FF is red.
    fmt_setBgColor(plain, 0x0000FF);
    const qint32 redIx = wb_addFormat(b.wb, plain);
    fmt_destroyFormat(plain);
    // Sixty colours that the standard palette lacks; the 53 other entries are given away.
    const int n = 60;
    for (int i = 0; i < n; ++i) {
        const Handle f = wb_createFormat(b.wb);
        // Green stays 200 and blue 100, C8 and 64 in hex, and only red changes, in steps of 4: 1,
        // 5, 9 and up to 237 for i = 59. The nearest entry is thus easy to foresee.
        fmt_setBgColor(f, quint32((1 + 4 * i) + 200 * 256 + 100 * 65536));
        ws_addCellDouble(b.ws, i, 0, 320, 0, 51, wb_addFormat(b.wb, f), 0);
        ws_updateY(b.ws);
        fmt_destroyFormat(f);
    }
    // Added last but registered first: red must keep its entry although the sixty other colours
    // fill up the palette.
    ws_addCellDouble(b.ws, 0, 0, 320, 0, 51, redIx, 0);
    const QJsonObject sheet = b.saveAndRead().value(QStringLiteral("sheets")).toArray().at(0).toObject();
    for (int i = 0; i < n; ++i) {
        const QString fill = str(cellAt(sheet, i, 0), "fill");
        const int red = fill.left(2).toInt(nullptr, 16);
        EXPECT_EQ(fill.mid(2), QStringLiteral("C864"));
        // The palette has 56 entries, and red, black and white keep theirs, which leaves 53 for
        // the first colours used. The last of these has red 1 + 4 * 52 = 209. Colours 53 to 59,
        // with red from 213 to 237, all lie closest to it.
        if (i < 53)
            EXPECT_EQ(red, 1 + 4 * i) << "colour " << i << " exact";
        else
            EXPECT_EQ(red, 1 + 4 * 52) << "colour " << i << " takes the nearest entry";
    }
    EXPECT_EQ(str(cellAt(sheet, n, 0), "fill"), QStringLiteral("FF0000"));
}

// A record of this file format holds at most 8224 bytes, so the table of texts has to be split
// over continuation records. The two long texts are cut in the middle, and the many short ones put
// record ends at various places between and inside texts.
TEST(SharedStrings, LongAndManyTextsSurviveContinuationRecords)
{
    SmallBook b;
    QString longText;
    for (int i = 0; i < 9000; ++i)
        longText.append(QChar(0x4E00 + (i % 500))); // 18000 bytes: three records' worth
    QString latin(20000, QLatin1Char('x'));
    // A different last character shows that the end of the text arrives and is not cut off or
    // filled up.
    latin[19999] = QLatin1Char('!');
    ws_addCellString(b.ws, longText, 0, 320, 0, 51, 0, 0);
    ws_addCellString(b.ws, latin, 320, 640, 0, 51, 0, 0);
    ws_updateY(b.ws);
    for (int i = 0; i < 3000; ++i) {
        ws_addCellString(b.ws, QStringLiteral("行%1·文本").arg(i), 0, 320, 0, 51, 0, 0);
        ws_updateY(b.ws);
    }
    const QJsonObject sheet = b.saveAndRead().value(QStringLiteral("sheets")).toArray().at(0).toObject();
    EXPECT_EQ(str(cellAt(sheet, 0, 0), "value"), longText);
    EXPECT_EQ(str(cellAt(sheet, 0, 1), "value"), latin);
    // Every seventh text is compared, from row 1 on, since row 0 holds the two long ones.
    for (int i = 0; i < 3000; i += 7)
        EXPECT_EQ(str(cellAt(sheet, 1 + i, 0), "value"), QStringLiteral("行%1·文本").arg(i));
}

// The short record form holds a signed 30-bit whole number, from -536870912 to 536870911, which
// may also stand for hundredths. The list has values on both sides of these limits: 536870911 fits
// and 536870912 does not, and 5368709.11 fits as hundredths while 5368709.12 does not.
TEST(Numbers, RoundTripExactly)
{
    // Whole numbers, hundredths and plain doubles take different record forms; each
    // must come back bit for bit, side by side (one record for a run) or alone.
    const double values[] = {0,
                             1,
                             -1,
                             42,
                             1234.56,
                             -0.07,
                             0.1 + 0.2,
                             1e-300,
                             -2.5e300,
                             536870911,
                             536870912,
                             -536870912,
                             -536870913,
                             5368709.11,
                             5368709.12,
                             1099511627776.0,
                             3.14159265358979,
                             45000.75,
                             1.0 / 3.0,
                             -123456.78};
    SmallBook b;
    // Twenty values make four full rows of five. The count must stay a multiple of five, or the
    // last row would not be closed before the second loop and n / 5 would no longer be the row
    // where that loop starts.
    const int n = int(sizeof values / sizeof values[0]);
    for (int i = 0; i < n; ++i) {
        ws_addCellDouble(b.ws, values[i], 320 * (i % 5), 320 * (i % 5) + 320, 0, 51, 0, 0);
        if (i % 5 == 4)
            ws_updateY(b.ws);
    }
    for (int i = 0; i < n; ++i) { // alone, with text around
        ws_addCellDouble(b.ws, values[i], 0, 320, 0, 51, 0, 0);
        ws_addCellString(b.ws, QStringLiteral("x"), 320, 640, 0, 51, 0, 0);
        ws_updateY(b.ws);
    }
    const QJsonObject sheet = b.saveAndRead().value(QStringLiteral("sheets")).toArray().at(0).toObject();
    for (int i = 0; i < n; ++i) {
        // Compared with EXPECT_EQ and not with a tolerance, as a value off by its last bit counts
        // as an error here.
        EXPECT_EQ(num(cellAt(sheet, i / 5, i % 5), "value"), values[i]) << "in a run: " << values[i];
        // The lone values follow the four rows of runs, so value i is in row 4 + i.
        EXPECT_EQ(num(cellAt(sheet, n / 5 + i, 0), "value"), values[i]) << "alone: " << values[i];
    }
}

TEST(Writing, CellsAddedAfterAWriteKeepTheColumnsWritten)
{
    SmallBook b;
    ws_addCellDouble(b.ws, 1, 0, 320, 0, 51, 0, 0);
    ws_addCellDouble(b.ws, 2, 320, 640, 0, 51, 0, 0);
    ws_updateY(b.ws);
    ws_updateX(b.ws);
    // The return value is the number of cells written. This first write fixes the columns at the
    // edges 0, 320 and 640.
    EXPECT_EQ(ws_writeCells(b.ws, 0, 2, 0, true), 2);
    // New edges inside and right of the written columns.
    ws_addCellDouble(b.ws, 3, 160, 480, 0, 51, 0, 0);
    ws_addCellDouble(b.ws, 4, 640, 960, 0, 51, 0, 0);
    const QJsonObject sheet = b.saveAndRead().value(QStringLiteral("sheets")).toArray().at(0).toObject();
    // Still two columns. Value 3 starts at 160, inside the first column, and lands there. Value 4
    // starts at 640, right of the last column, and is put into that one. Both are in row 1, as the
    // first row was closed before the write.
    EXPECT_EQ(sheet.value(QStringLiteral("ncols")).toInt(), 2);
    EXPECT_EQ(num(cellAt(sheet, 0, 0), "value"), 1);
    EXPECT_EQ(num(cellAt(sheet, 0, 1), "value"), 2);
    EXPECT_EQ(num(cellAt(sheet, 1, 0), "value"), 3);
    EXPECT_EQ(num(cellAt(sheet, 1, 1), "value"), 4);
}

TEST(Pictures, SheetTakesNoPictureRecords)
{
    SmallBook b;
    EXPECT_FALSE(ws_hasImagesSupport(b.ws));
}

// Three cells of unequal width with no other edges between them give exactly three columns, so
// nothing is merged and the CSV has no empty fields.
TEST(OfficeReader, OpensTheWorkbook)
{
    SmallBook b;
    const Handle date = wb_createFormat(b.wb);
    fmt_setNumFormat(date, QStringLiteral("yyyy-mm-dd"));
    const qint32 dateIx = wb_addFormat(b.wb, date);
    fmt_destroyFormat(date);
    ws_addCellString(b.ws, QStringLiteral("客户名称"), 0, 640, 0, 51, 0, 0);
    ws_addCellDouble(b.ws, 42.25, 640, 960, 0, 51, 0, 0);
    ws_addCellDouble(b.ws, serial(QDate(2016, 3, 15)), 960, 1280, 0, 51, dateIx, 0);
    ws_updateY(b.ws);
    // The finishing steps are written out here because the file goes to the second reader, while
    // saveAndRead uses the first.
    ws_updateX(b.ws);
    ws_writeCells(b.ws, 0, ws_getCellCount(b.ws), 0, true);
    ASSERT_EQ(wb_save(b.wb), 1);
    QString err;
    const QString csv = tallyra::test::officeCsv(b.path, &err);
    ASSERT_FALSE(csv.isEmpty()) << err.toStdString();
    // Only the start is compared, so line ends after the row do not matter. The serial of
    // 2016-03-15 is 42444 and shows as a date through its format.
    EXPECT_TRUE(csv.startsWith(QStringLiteral("客户名称,42.25,2016-03-15"))) << csv.toStdString();
}

} // namespace

TEST(Writing, TwoValuesOnOneCellKeepTheFirstAndSaySo)
{
    SmallBook b;
    ws_addCellString(b.ws, QStringLiteral("先"), 0, 320, 0, 51, 0, 0);
    ws_addCellString(b.ws, QStringLiteral("后"), 0, 320, 0, 51, 0, 0);
    ws_addCellDouble(b.ws, 7, 320, 640, 0, 51, 0, 0);
    const QJsonObject sheet = b.saveAndRead().value(QStringLiteral("sheets")).toArray().at(0).toObject();
    EXPECT_EQ(str(cellAt(sheet, 0, 0), "value"), QStringLiteral("先"));
    EXPECT_EQ(num(cellAt(sheet, 0, 1), "value"), 7);
    // The message names the cell, row 0 and column 0 being A1. The save itself still returns 1,
    // which saveAndRead checks, so a caller learns of the dropped value only from wb_lastError.
    EXPECT_TRUE(wb_lastError(b.wb).contains(QStringLiteral("A1"))) << wb_lastError(b.wb).toStdString();
}

// Empty cells are placed both before and after the value, so neither order may hide the text or
// count as a clash.
TEST(Writing, EmptyCellUnderAValueIsNoClash)
{
    SmallBook b;
    ws_addCellString(b.ws, QString(), 0, 320, 0, 51, 0, 0);
    ws_addCellString(b.ws, QStringLiteral("值"), 0, 320, 0, 51, 0, 0);
    ws_addCellString(b.ws, QString(), 0, 320, 0, 51, 0, 0);
    const QJsonObject sheet = b.saveAndRead().value(QStringLiteral("sheets")).toArray().at(0).toObject();
    EXPECT_EQ(str(cellAt(sheet, 0, 0), "value"), QStringLiteral("值"));
    EXPECT_TRUE(wb_lastError(b.wb).isEmpty()) << wb_lastError(b.wb).toStdString();
}

TEST(Writing, IdenticalBandsWithAThinLastStripGetIdenticalRows)
{
    SmallBook b;
    ws_setAlign(b.ws, 0.5, 4.0);
    // Each occurrence is a row of 51 units and a strip of 5, about one point high. The strip must
    // get a row of its own every time. If one were joined to its neighbour, the later occurrences
    // would move up and the row numbers 2 * occurrence and 2 * occurrence + 1 would no longer fit.
    for (int occurrence = 0; occurrence < 3; ++occurrence) {
        ws_addCellDouble(b.ws, occurrence, 0, 320, 0, 51, 0, 0);
        ws_updateY(b.ws);
        ws_addCellString(b.ws, QStringLiteral("线%1").arg(occurrence), 0, 320, 0, 5, 0, 0);
        ws_updateY(b.ws);
    }
    const QJsonObject sheet = b.saveAndRead().value(QStringLiteral("sheets")).toArray().at(0).toObject();
    for (int occurrence = 0; occurrence < 3; ++occurrence) {
        EXPECT_EQ(num(cellAt(sheet, 2 * occurrence, 0), "value"), occurrence);
        EXPECT_EQ(str(cellAt(sheet, 2 * occurrence + 1, 0), "value"), QStringLiteral("线%1").arg(occurrence));
    }
    // Two values falling into one cell would leave a message here, so an empty one confirms that
    // no strip was joined to the row above.
    EXPECT_TRUE(wb_lastError(b.wb).isEmpty()) << wb_lastError(b.wb).toStdString();
}

TEST(WrittenCells, AValueInsideAnEarlierWideCellIsNotHiddenUnderItsMerge)
{
    // An empty filled strip across three columns, then a text on its middle
    // column: the text stays visible, so the strip is not merged; the strip's
    // other cells keep its fill.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("strip.xls"));
    qint32 err = -1;
    const Handle wb = g_createWorkbook(QStringLiteral("97"), path, true, err);
    ASSERT_NE(wb, 0u);
    const Handle ws = wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    const Handle grey = wb_createFormat(wb);
    fmt_setBgColor(grey, 0x808080);
    const qint32 greyIx = wb_addFormat(wb, grey);
    const qint32 plainIx = wb_addFormat(wb, wb_createFormat(wb));
    // The strip's edges 0 and 900 and the text's edges 300 and 600 make three columns, with the
    // text in the middle one. The strip comes first, so the write has to take cells added later
    // into account before it merges.
    ws_addCellString(ws, QString(), 0, 900, 0, 100, greyIx, 0);
    ws_addCellString(ws, QStringLiteral("中间"), 300, 600, 0, 100, plainIx, 0);
    ws_addCellString(ws, QString(), 0, 900, 200, 300, greyIx, 0); // alone: still merged
    ws_updateY(ws);
    ws_updateX(ws);
    // A negative result would mean that the write failed.
    ASSERT_GE(ws_writeCells(ws, 0, ws_getCellCount(ws), 0, true), 0);
    ASSERT_EQ(wb_save(wb), 1);
    wb_destroy(wb);

    QString error;
    const QJsonObject book = dumpWorkbook(path, &error);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    const QJsonObject sheet = book.value(QStringLiteral("sheets")).toArray().at(0).toObject();
    EXPECT_EQ(str(cellAt(sheet, 0, 1), "value"), QStringLiteral("中间"));
    EXPECT_EQ(str(cellAt(sheet, 0, 0), "fill"), QStringLiteral("808080"));
    EXPECT_EQ(str(cellAt(sheet, 0, 2), "fill"), QStringLiteral("808080"));
    EXPECT_FALSE(hasMerge(sheet, 0, 1, 0, 3));
    // The one merge left is that of the lower strip, which has no value inside it. It shows that
    // the upper strip is unmerged because of its text and not because empty cells are never
    // merged.
    EXPECT_EQ(sheet.value(QStringLiteral("merged")).toArray().size(), 1);
}
