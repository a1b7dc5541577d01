/*
 * Checks how a sheet takes a bitmap file: the file is validated, the cells it covers are worked
 * out, and two records are appended, first the object with its anchor and then the image data. Bmp
 * and bmpBytes build the files, the Pictures fixture writes them to a temporary folder and catches
 * the message boxes, and PictureSheet supplies the cell sizes and keeps the records. The records
 * are then read back field by field at fixed byte offsets with u16 and u32.
 */
#include "export/writer/n_dwr_worksheet.h"

#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace
{

// A sheet whose column widths and row heights the test chooses, and which keeps
// the records it is given.
class PictureSheet : public n_dwr_worksheet
{
public:
    bool images = true;
    // These sizes are the divisors behind the expected anchors: a column is 64 pixels and a row 20
    // unless cols or rows names another size. A size of 0 there makes an empty column or row.
    uint32_t defaultCol = 64;
    uint32_t defaultRow = 20;
    std::map<uint32_t, uint32_t> cols, rows;
    std::vector<QByteArray> records;

    bool hasimagessupport(uint32_t) override { return images; }
    uint32_t of_size_col(uint32_t c) override { return cols.count(c) ? cols[c] : defaultCol; }
    uint32_t of_size_row(uint32_t r) override { return rows.count(r) ? rows[r] : defaultRow; }
    void excel97_appenddata(uint32_t, const QByteArray &buf, int32_t len) override
    {
        // Keeps no more than len bytes, so the length passed along with the buffer is tested too.
        records.push_back(buf.left(len));
    }
};

// The defaults describe a bitmap that is accepted, 78 bytes long: 54 of headers and two rows of
// 12. A test changes only the fields it is about.
struct Bmp {
    int32_t width = 4;
    int32_t height = 2;
    uint16_t planes = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    std::optional<int32_t> fileSizeField; // the real length when not given
    QByteArray signature = "BM";
};

// Overwrites bytes in place, low byte first; the array must already reach past the last one
// written.
void put16(QByteArray &b, int at, uint32_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
void put32(QByteArray &b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

QByteArray bmpBytes(const Bmp &m)
{
    // Bitmap rows are padded to a multiple of four bytes: 101 pixels need 303 bytes and take 304.
    const int rowSize = (std::abs(m.width) * 3 + 3) / 4 * 4;
    // The cap keeps test files small. A picture 1 pixel wide and 65536 high would need 262144
    // bytes and gets 200000, while its header still gives the full height.
    const int pixelBytes = std::min(rowSize * std::abs(m.height), 200000);
    QByteArray b(54 + pixelBytes, '\0');
    b[0] = m.signature[0];
    b[1] = m.signature[1];
    put32(b, 2, uint32_t(m.fileSizeField.value_or(int32_t(b.size()))));
    put32(b, 10, 54);
    put32(b, 14, 40);
    put32(b, 18, uint32_t(m.width));
    put32(b, 22, uint32_t(m.height));
    put16(b, 26, m.planes);
    put16(b, 28, m.bits);
    put32(b, 30, m.compression);
    // Neighbouring bytes differ, so a copy that starts at the wrong offset does not match.
    for (int i = 54; i < b.size(); ++i)
        b[i] = char(i * 7);
    return b;
}

uint32_t u16(const QByteArray &b, int at)
{
    // Where char is signed, a byte such as 0xD0 would widen to a negative number and spoil the
    // upper bits; the cast to uint8_t prevents that.
    return uint8_t(b[at]) | uint32_t(uint8_t(b[at + 1])) << 8;
}
uint32_t u32(const QByteArray &b, int at)
{
    return u16(b, at) | u16(b, at + 2) << 16;
}

class Pictures : public ::testing::Test
{
protected:
    // Answers the full path. The file is closed when f goes out of scope, so its content is on
    // disk before a sheet reads it. A subfolder in the name must exist already.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
    pb::ScopedMessageBoxAnswers boxes;
};

} // namespace

TEST_F(Pictures, FilesAreCheckedInOrderWithOneMessage)
{
    struct Case {
        const char *name;
        std::optional<QByteArray> content; // none: no file at all
        QString messageAfterName;          // "" and !messageFirst: no message
        bool messageFirst = false;
    };
    Bmp wrongBits;
    wrongBits.bits = 8;
    wrongBits.planes = 2; // refused for its bit count only
    Bmp twoPlanes;
    twoPlanes.planes = 2;
    Bmp compressed;
    compressed.compression = 1;
    Bmp tooWide;
    tooWide.width = 65536;
    tooWide.height = 1;
    Bmp tooHigh;
    tooHigh.width = 1;
    tooHigh.height = 65536;
    Bmp notBm;
    notBm.signature = "PK";
    // One file for each reason to refuse. An empty file is refused without a message, and 54
    // bytes, the headers alone, are too few.
    const Case cases[] = {
        {"missing.bmp", std::nullopt, "Couldn't open ", true},
        {"empty.bmp", QByteArray(), ""},
        {"short.bmp", bmpBytes(Bmp{}).left(54), " doesn't contain enough data"},
        {"zip.bmp", bmpBytes(notBm), " doesn't appear to to be a valid bitmap image"},
        {"wide.bmp", bmpBytes(tooWide), ": largest image width supported is 65535"},
        {"high.bmp", bmpBytes(tooHigh), ": largest image height supported is 65535"},
        {"bits.bmp", bmpBytes(wrongBits), " isn't a 24bit true color bitmap"},
        {"planes.bmp", bmpBytes(twoPlanes), ": only 1 plane supported in bitmap image"},
        {"rle.bmp", bmpBytes(compressed), ": compression not supported in bitmap image"},
    };
    for (const Case &c : cases) {
        // The boxes belong to the fixture and last for the whole test, so each case has to start
        // its count afresh.
        boxes.clear();
        const QString path = c.content ? write(c.name, *c.content) : dir.filePath(c.name);
        PictureSheet sheet;
        EXPECT_EQ(sheet.of_insert_bitmap(0, 0, path), -1) << c.name;
        EXPECT_TRUE(sheet.records.empty()) << c.name;
        if (c.messageAfterName.isEmpty()) {
            EXPECT_EQ(boxes.count(), 0) << c.name;
            continue;
        }
        ASSERT_EQ(boxes.count(), 1) << c.name;
        EXPECT_EQ(boxes.last().title, "Error");
        EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
        EXPECT_EQ(boxes.last().text, c.messageFirst ? c.messageAfterName + path : path + c.messageAfterName)
            << c.name;
    }
}

TEST_F(Pictures, SizeLimitsAreInclusiveAndFiftyFiveBytesAreEnough)
{
    Bmp widest;
    widest.width = 65535;
    widest.height = 1;
    PictureSheet sheet;
    // With 1000 pixels a column the last pixel, 65534, falls in column 65; with 64 it would fall
    // in column 1023.
    sheet.defaultCol = 1000;
    EXPECT_EQ(sheet.of_insert_bitmap(0, 0, write("widest.bmp", bmpBytes(widest))), 1);
    EXPECT_EQ(boxes.count(), 0);

    PictureSheet small;
    // One byte of pixels is enough, although the size field in the header still says 78.
    EXPECT_EQ(small.of_insert_bitmap(0, 0, write("tiny.bmp", bmpBytes(Bmp{}).left(55))), 1);
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(Pictures, AGoodBitmapAddsAnAnchorAndItsData)
{
    Bmp m;
    m.width = 100;
    m.height = 30;
    const QByteArray file = bmpBytes(m);
    PictureSheet sheet;
    // Row 2 comes before column 1 here, whereas of_position_image takes the column first.
    EXPECT_EQ(sheet.of_insert_bitmap(2, 1, write("good.bmp", file), 10, 5), 1);
    EXPECT_EQ(boxes.count(), 0);
    ASSERT_EQ(sheet.records.size(), 2u);

    const QByteArray &obj = sheet.records[0];
    ASSERT_EQ(obj.size(), 64);
    // Offsets 14 to 28 hold the anchor. The start is 10/64 of a column in 1024ths, 160, and 5/20
    // of a row in 256ths, 64. The width ends 110 pixels from the left of column 1, so the last
    // pixel is number 45 of column 2: 45/64 * 1024 = 720. The last pixel row is number 14 of row
    // 3: 14/20 * 256 = 179, cut to a whole number. The length at offset 2 is 60, the record
    // without its first four bytes.
    const std::pair<int, uint32_t> objFields16[] = {
        {0, 0x005D}, {2, 60}, {8, 8},    {10, 1}, {12, 0x0614}, {14, 1}, {16, 160}, {18, 2},
        {20, 64},    {22, 2}, {24, 720}, {26, 3}, {28, 179},    {30, 0}, {46, 0},   {58, 1},
    };
    for (const auto &[at, value] : objFields16)
        EXPECT_EQ(u16(obj, at), value) << "offset " << at;
    EXPECT_EQ(u32(obj, 4), 1u);
    EXPECT_EQ(u32(obj, 48), 9u);
    EXPECT_EQ(obj.mid(38, 8), QByteArray("\x09\x09\x00\x00\x08\xFF\x01\x00", 8));

    const QByteArray &data = sheet.records[1];
    // The 54 bytes of file headers give way to a 12-byte one, hence 42 less. Here the file has
    // 9054 bytes, so size is 9012, the record length 9020 and the whole record 9024.
    const uint32_t size = uint32_t(file.size()) - 42;
    EXPECT_EQ(u16(data, 0), 0x007Fu);
    EXPECT_EQ(u16(data, 2), size + 8);
    EXPECT_EQ(u16(data, 4), 9u);
    EXPECT_EQ(u16(data, 6), 1u);
    EXPECT_EQ(u32(data, 8), size);
    EXPECT_EQ(u32(data, 12), 12u);
    EXPECT_EQ(u16(data, 16), 100u);
    EXPECT_EQ(u16(data, 18), 30u);
    EXPECT_EQ(u16(data, 20), 1u);
    EXPECT_EQ(u16(data, 22), 24u);
    EXPECT_EQ(data.mid(24), file.mid(54));
    EXPECT_EQ(uint32_t(data.size()), 12 + size);
}

TEST_F(Pictures, AnchoringSearchesTheEndCell)
{
    struct Case {
        const char *what;
        int32_t col, row, x, y, w, h;
        std::map<uint32_t, uint32_t> cols, rows;
        std::optional<std::array<uint32_t, 8>> anchor; // none: refused
    };
    // Anchor fields run column, offset, row, offset for the start and then for the end. An offset
    // that is negative or reaches the cell's own size counts as 0. With column 1 empty, 70 pixels
    // fill the 64 of column 0 and leave 6 for column 2, whose last pixel gives 5/64 * 1024 = 80. A
    // start in an empty cell, or a size below one pixel, is refused.
    const Case cases[] = {
        {"worked example",
         1,
         2,
         10,
         5,
         100,
         30,
         {},
         {},
         std::array<uint32_t, 8>{1, 160, 2, 64, 2, 720, 3, 179}},
        {"one pixel", 3, 4, 0, 0, 1, 1, {}, {}, std::array<uint32_t, 8>{3, 0, 4, 0, 3, 0, 4, 0}},
        {"offset past the cell", 0, 0, 64, 20, 1, 1, {}, {}, std::array<uint32_t, 8>{0, 0, 0, 0, 0, 0, 0, 0}},
        {"negative offset", 0, 0, -5, -1, 1, 1, {}, {}, std::array<uint32_t, 8>{0, 0, 0, 0, 0, 0, 0, 0}},
        {"empty column between",
         0,
         0,
         0,
         0,
         70,
         1,
         {{1, 0}},
         {},
         std::array<uint32_t, 8>{0, 0, 0, 0, 2, 80, 0, 0}},
        {"start in empty column", 1, 0, 0, 0, 5, 5, {{1, 0}}, {}, std::nullopt},
        {"start in empty row", 0, 1, 0, 0, 5, 5, {}, {{1, 0}}, std::nullopt},
        {"nothing left after scaling", 0, 0, 0, 0, 0, 5, {}, {}, std::nullopt},
        {"negative height", 0, 0, 0, 0, 5, -3, {}, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        PictureSheet sheet;
        sheet.cols = c.cols;
        sheet.rows = c.rows;
        const int16_t r = sheet.of_position_image(c.col, c.row, c.x, c.y, c.w, c.h);
        if (!c.anchor) {
            EXPECT_EQ(r, -1) << c.what;
            EXPECT_TRUE(sheet.records.empty()) << c.what;
            continue;
        }
        EXPECT_EQ(r, 1) << c.what;
        ASSERT_EQ(sheet.records.size(), 1u) << c.what;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(u16(sheet.records[0], 14 + 2 * i), (*c.anchor)[size_t(i)]) << c.what << " field " << i;
    }
}

TEST_F(Pictures, ScaleMovesOnlyTheAnchor)
{
    Bmp m;
    m.width = 101;
    m.height = 10;
    PictureSheet sheet;
    EXPECT_EQ(sheet.of_insert_bitmap(0, 0, write("scaled.bmp", bmpBytes(m)), 0, 0, 0.5, 1.0), 1);
    ASSERT_EQ(sheet.records.size(), 2u);
    // 50 pixels wide: the last pixel is at 49 of a 64-pixel column.
    EXPECT_EQ(u16(sheet.records[0], 22), 0u);
    // Half of 101 is cut to 50, which gives 784; rounding up to 51 would give 800. The data record
    // below keeps the unscaled width.
    EXPECT_EQ(u16(sheet.records[0], 24), uint32_t(49.0 / 64 * 1024));
    EXPECT_EQ(u16(sheet.records[1], 16), 101u);
}

TEST_F(Pictures, EveryPictureIsObjectOneAndSizesComeFromTheHeader)
{
    Bmp lying;
    lying.fileSizeField = 1000; // the file is shorter than it says
    PictureSheet sheet;
    const QString path = write("lying.bmp", bmpBytes(lying));
    EXPECT_EQ(sheet.of_insert_bitmap(0, 0, path), 1);
    EXPECT_EQ(sheet.of_insert_bitmap(5, 5, path), 1);
    ASSERT_EQ(sheet.records.size(), 4u);
    // Each insertion adds the object record and then the data record, so the objects are records 0
    // and 2.
    for (int i : {0, 2}) {
        EXPECT_EQ(u32(sheet.records[size_t(i)], 4), 1u);
        EXPECT_EQ(u16(sheet.records[size_t(i)], 10), 1u);
    }
    // The size field says 1000, so 1000 - 42 = 958 here, and 958 + 8 = 966 as the record length
    // below.
    EXPECT_EQ(u32(sheet.records[1], 8), 958u);
    EXPECT_EQ(u16(sheet.records[1], 2), 966u);
    EXPECT_NE(sheet.records[1].size() - 12, 958);
}

TEST_F(Pictures, ASheetWithoutPicturesRefusesBeforeOpeningTheFile)
{
    PictureSheet sheet;
    sheet.images = false;
    // The file does not exist, so opening it first would have shown the "Couldn't open" message
    // instead of this one.
    EXPECT_EQ(sheet.of_insert_bitmap(0, 0, dir.filePath("does-not-exist.bmp")), -1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, "Images are not supported yet");
    EXPECT_TRUE(sheet.records.empty());
}

TEST_F(Pictures, RelativeNamesWithBackslashesStartAtTheWorkingFolder)
{
    QDir(dir.path()).mkdir("pics");
    write("pics/logo.bmp", bmpBytes(Bmp{}));
    // The start directory is shared by the whole process. It is put back right after the
    // insertion, and the check in between is an EXPECT, so a failure there does not skip the
    // restoring.
    const QString before = pb::StartDirectory();
    pb::setStartDirectory(dir.path());
    PictureSheet sheet;
    EXPECT_EQ(sheet.of_insert_bitmap(0, 0, "pics\\logo.bmp"), 1);
    pb::setStartDirectory(before);
    EXPECT_EQ(sheet.records.size(), 2u);
    EXPECT_EQ(boxes.count(), 0);
}
