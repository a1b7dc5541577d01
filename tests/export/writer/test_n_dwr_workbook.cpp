/*
 * Writes real .xls files through n_dwr_workbook and checks them with a separate reader, so the
 * checks rest on the file and not on the writer's own state. Formats are set up and registered for
 * an index, cells are created in layout units with that index, the row and column positions are
 * updated, and then the cells are written and the book saved. Further tests cover sheet order,
 * failed creation, the measuring window's lifetime, alignment words and refused pictures.
 */
#include "export/writer/n_dwr_workbook.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/support/XlsReader.h"

namespace
{

// The workbook's sheets as the independent reader sees them.
QJsonArray readBack(const QString &path)
{
    // A failed read is reported here with the reader's message. The caller then gets an empty
    // array, and its own check of the sheet count stops the test.
    QString error;
    const QJsonObject book = tallyra::test::dumpWorkbook(path, &error);
    EXPECT_FALSE(book.isEmpty()) << "reader failed: " << error.toStdString();
    return book.value("sheets").toArray();
}

// A sheet's cells that hold something (blank cells carry only a look).
QJsonArray filledCells(const QJsonObject &sheet)
{
    QJsonArray out;
    for (const QJsonValue &c : sheet["cells"].toArray())
        if (c.toObject()["type"].toString() != "blank")
            out.append(c);
    return out;
}

// Returns the first match. Without one it records a failure but does not stop, and the empty
// object makes the caller's later checks fail as well.
QJsonObject cellWith(const QJsonArray &cells, const QJsonValue &value)
{
    for (const QJsonValue &c : cells) {
        if (c.toObject()["value"] == value)
            return c.toObject();
    }
    ADD_FAILURE() << "no cell holds " << QJsonDocument(QJsonArray{value}).toJson().toStdString();
    return {};
}

// The hooks are free functions, so what they did is recorded in globals; the window test resets
// the counters before using them.
QObject *gLastWindow = nullptr;
int gOpened = 0;
int gClosed = 0;
// The window has no parent, so closeWindow, or a test that deletes it, must free it.
QObject *openWindow()
{
    ++gOpened;
    gLastWindow = new QObject;
    return gLastWindow;
}
void closeWindow(QObject *w)
{
    ++gClosed;
    delete w;
}

} // namespace

TEST(n_dwr_workbook, WritesCellsOfEveryTypeThatAReaderSeesAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("export.xls");
    {
        // Lives in an inner scope so that the workbook is gone before the file is read back.
        n_dwr_workbook book;
        ASSERT_EQ(book.of_create("97", path, true), 0);
        ASSERT_NE(book.handle, 0u);
        std::shared_ptr<n_dwr_worksheet> sheet = book.of_addworksheet("Sheet1");
        ASSERT_TRUE(sheet);
        sheet->setalign(sheet->handle, 0.5, 4.0);

        auto title = book.of_createformat();
        title->setnumformat(title->handle, "@");
        title->setfontname(title->handle, QString::fromUtf8("宋体"));
        title->setfontsize(title->handle, 12);
        title->setfontweight(title->handle, 700);
        title->sethalign(title->handle, title->of_str2alignment("center"));
        title->setwrap(title->handle, 1);
        // Colours carry red in the lowest byte while the reader prints red first: 255 comes back
        // as FF0000, and 65535, red plus green, as FFFF00.
        title->setfgcolor(title->handle, 255);   // red text
        title->setbgcolor(title->handle, 65535); // yellow fill
        const int32_t titleIndex = book.of_addformat(*title);
        // The same object changed and registered again: a new look for new cells only.
        title->setfontweight(title->handle, 400);
        title->setfontitalic(title->handle, 1);
        const int32_t plainIndex = book.of_addformat(*title);

        auto number = book.of_createformat();
        number->setnumformat(number->handle, "#,##0.00");
        auto date = book.of_createformat();
        date->setnumformat(date->handle, "yyyy-mm-dd");
        auto stamp = book.of_createformat();
        stamp->setnumformat(stamp->handle, "yyyy-mm-dd hh:mm:ss");
        auto clock = book.of_createformat();
        clock->setnumformat(clock->handle, "hh:mm:ss");

        // One row of five cells 400 layout units wide, a second row under it.
        EXPECT_EQ(sheet->of_create_cell(0, 400, 0, 60, QString::fromUtf8("商品名称"), titleIndex, 0), 1);
        // Each cell starts where the one before it ends, so the shared edges at 400, 800, 1200 and
        // 1600 separate five columns.
        EXPECT_EQ(sheet->of_create_cell(400, 800, 0, 60, 1234.5, book.of_addformat(*number), 0), 1);
        EXPECT_EQ(sheet->of_create_cell(800, 1200, 0, 60, QDate(2016, 3, 15), book.of_addformat(*date), 0),
                  1);
        EXPECT_EQ(sheet->of_create_cell(1200, 1600, 0, 60, QDateTime(QDate(2016, 3, 15), QTime(18, 0)),
                                        book.of_addformat(*stamp), 0),
                  1);
        EXPECT_EQ(sheet->of_create_cell(1600, 2000, 0, 60, QTime(18, 0), book.of_addformat(*clock), 0), 1);
        // Closes the row. The next cell uses 0 to 60 again and still has to land in a lower row,
        // so y values count from the last update.
        sheet->updatey(sheet->handle);
        // From 0 to 800 it covers the first two columns, which is what makes it a merged range in
        // the file.
        EXPECT_EQ(sheet->of_create_cell(0, 800, 0, 60, QString("plain"), plainIndex, 0), 1);
        sheet->updatey(sheet->handle);
        // Called once after both rows, as the columns come from the edges of all the cells, and
        // before any cell is written.
        sheet->updatex(sheet->handle);
        const int32_t count = sheet->getcellcount(sheet->handle);
        EXPECT_EQ(count, 6);
        // In slices, the last one ending past the last cell.
        for (int32_t begin = 0; begin < count; begin += 4)
            sheet->writecells(sheet->handle, begin, begin + 4, 0, true);
        EXPECT_EQ(sheet->of_set_landscape(), 1);
        // Saved after all slices are written and while the book still exists.
        EXPECT_EQ(book.save(book.handle), 1);
    }

    const QJsonArray sheets = readBack(path);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].toObject()["name"].toString(), "Sheet1");
    const QJsonArray cells = filledCells(sheets[0].toObject());
    ASSERT_EQ(cells.size(), 6);

    const QJsonObject text = cellWith(cells, QString::fromUtf8("商品名称"));
    EXPECT_EQ(text["type"].toString(), "text");
    EXPECT_EQ(text["format"].toString(), "@");
    EXPECT_EQ(text["font"].toString(), QString::fromUtf8("宋体"));
    EXPECT_EQ(text["size"].toDouble(), 12.0);
    EXPECT_EQ(text["weight"].toInt(), 700);
    EXPECT_EQ(text["halign"].toInt(), 2);
    EXPECT_EQ(text["wrap"].toInt(), 1);
    EXPECT_EQ(text["font_colour"].toString(), "FF0000");
    EXPECT_EQ(text["fill"].toString(), "FFFF00");

    const QJsonObject plain = cellWith(cells, "plain");
    EXPECT_EQ(plain["weight"].toInt(), 400);
    EXPECT_TRUE(plain["italic"].toBool());
    EXPECT_GT(plain["r"].toInt(), text["r"].toInt());
    // It spans the first two columns of its row: one merged range.
    const QJsonArray merged = sheets[0].toObject()["merged"].toArray();
    const int r = plain["r"].toInt();
    const int c = plain["c"].toInt();
    // The upper ends are exclusive: one row is r to r + 1, two columns are c to c + 2.
    EXPECT_TRUE(merged.contains(QJsonArray{r, r + 1, c, c + 2}))
        << QJsonDocument(merged).toJson().toStdString();

    const QJsonObject amount = cellWith(cells, 1234.5);
    EXPECT_EQ(amount["type"].toString(), "number");
    EXPECT_EQ(amount["format"].toString(), "#,##0.00");

    // A date is a day number and a time a fraction of a day, so 18:00 alone is 0.75 and on
    // 2016-03-15 it is 42444.75. These values are exact in binary, so they can be looked up by
    // equality.
    const struct {
        double serial;
        const char *format;
    } dates[] = {{42444, "yyyy-mm-dd"}, {42444.75, "yyyy-mm-dd hh:mm:ss"}, {0.75, "hh:mm:ss"}};
    for (const auto &d : dates) {
        const QJsonObject c = cellWith(cells, d.serial);
        EXPECT_EQ(c["type"].toString(), "date") << d.format;
        EXPECT_EQ(c["format"].toString(), d.format);
        EXPECT_EQ(c["r"].toInt(), text["r"].toInt());
    }
    // The first row's cells stand side by side from left to right.
    EXPECT_LT(text["c"].toInt(), amount["c"].toInt());
    EXPECT_LT(amount["c"].toInt(), cellWith(cells, 42444)["c"].toInt());
}

// The workbook keeps the same sheet objects it hands out, in the order they were added, and each
// sheet has its own handle.
TEST(n_dwr_workbook, SheetsAreKeptInOrderAndRefusedOnesLeftOut)
{
    QTemporaryDir dir;
    n_dwr_workbook book;
    ASSERT_EQ(book.of_create("97", dir.filePath("two.xls"), true), 0);
    auto first = book.of_addworksheet("销售");
    auto second = book.of_addworksheet("Sheet2");
    ASSERT_TRUE(first && second);
    ASSERT_EQ(book.invo_worksheets.size(), 2u);
    EXPECT_EQ(book.invo_worksheets[0], first);
    EXPECT_EQ(book.invo_worksheets[1], second);
    EXPECT_NE(first->handle, second->handle);

    // Without a workbook the library makes no sheet: null, and nothing kept.
    n_dwr_workbook empty;
    EXPECT_EQ(empty.of_addworksheet("Sheet1"), nullptr);
    EXPECT_TRUE(empty.invo_worksheets.empty());
}

// Success is 0 and other results are failures. After a failed creation the handle is 0, and the
// same object can be used for another try.
TEST(n_dwr_workbook, CreationFailuresAnswerTheLibrarysCode)
{
    QTemporaryDir dir;
    n_dwr_workbook book;
    EXPECT_NE(book.of_create("97", dir.filePath("no/such/folder/x.xls"), true), 0);
    EXPECT_EQ(book.handle, 0u);
    // The folder exists this time, so it is the version word "95" that is refused.
    EXPECT_NE(book.of_create("95", dir.filePath("x.xls"), true), 0);
    // A second creation after a good one works on the new workbook.
    EXPECT_EQ(book.of_create("97", dir.filePath("a.xls"), true), 0);
    EXPECT_EQ(book.of_create("97", dir.filePath("b.xls"), true), 0);
    EXPECT_NE(book.handle, 0u);
    EXPECT_TRUE(book.of_addworksheet("x") != nullptr);
}

TEST(n_dwr_workbook, KeepsTheMeasuringWindowOpenForItsLifetime)
{
    // Must come before the workbook is built, because its constructor opens the window and its
    // destructor closes it.
    n_dwr_workbook::setMeasureWindowHooks(openWindow, closeWindow);
    gOpened = gClosed = 0;
    {
        n_dwr_workbook book;
        EXPECT_EQ(gOpened, 1);
        EXPECT_EQ(book.ws.data(), gLastWindow);
    }
    EXPECT_EQ(gClosed, 1);
    {
        // A window that went away on its own is not closed again.
        n_dwr_workbook book;
        // ws turns null when the window is deleted elsewhere, and the destructor then skips the
        // close hook. Otherwise closeWindow would delete the object a second time.
        delete gLastWindow;
        EXPECT_TRUE(book.ws.isNull());
    }
    EXPECT_EQ(gClosed, 1);
    // The hooks are shared by all workbooks, so they are cleared here; a workbook built afterwards
    // opens no window.
    n_dwr_workbook::setMeasureWindowHooks(nullptr, nullptr);
    n_dwr_workbook none;
    EXPECT_TRUE(none.ws.isNull());
}

// Case does not matter, and null, empty and "general" give 0. Horizontal and vertical words share
// the same numbers, for example "RIGHT" and "middle" are both 1, so a code has a meaning only
// together with the setter it is passed to.
TEST(n_dwr_format, AlignmentWords)
{
    struct Case {
        QString word;
        int32_t code;
    };
    const Case cases[] = {
        {"left", 0},   {"RIGHT", 1},  {"CENTER", 2},  {"justify", 3}, {"Justified", 3}, {"Top", 0},
        {"bottom", 2}, {"middle", 1}, {"vcenter", 1}, {"", 0},        {"general", 0},   {QString(), 0},
    };
    n_dwr_format f;
    for (const Case &c : cases)
        EXPECT_EQ(f.of_str2alignment(c.word), c.code) << c.word.toStdString();
}

TEST(n_dwr_worksheet, TheLibrarySheetTakesNoPictures)
{
    QTemporaryDir dir;
    n_dwr_workbook book;
    ASSERT_EQ(book.of_create("97", dir.filePath("p.xls"), true), 0);
    auto sheet = book.of_addworksheet("Sheet1");
    ASSERT_TRUE(sheet);
    // Has to exist before the call below, so that it catches the message box whose text is
    // checked.
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(sheet->of_insert_bitmap(0, 0, dir.filePath("any.bmp")), -1);
    EXPECT_EQ(boxes.last().text, "Images are not supported yet");
}
