// Texts with characters outside the basic plane (emoji in buyers' nicknames): every
// character reaches the reader whole, wherever the shared strings' records end.

#include "platform/workbook/Workbook.h"
#include "tests/support/XlsReader.h"

#include <QHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

using namespace wbl;
using tallyra::test::cellAt;
using tallyra::test::dumpWorkbook;
using tallyra::test::dumpWorkbookValues;

namespace
{

const QString kGrin = QStringLiteral("\U0001F600"); // 😀, a surrogate pair

// Writes the texts column by column, `perColumn` to a column, into a workbook at
// `path`; false with `error` set when it is not saved.
bool writeBook(const QString &path, const QStringList &texts, int perColumn, QString *error)
{
    qint32 code = 0;
    const Handle wb = g_createWorkbook(QStringLiteral("97"), path, true, code);
    const Handle ws = wb_addWorksheet(wb, QStringLiteral("Sheet1"));
    const int columns = (int(texts.size()) + perColumn - 1) / perColumn;
    for (int r = 0; r < perColumn; ++r) {
        for (int c = 0; c < columns; ++c) {
            const int i = c * perColumn + r;
            if (i < texts.size())
                ws_addCellString(ws, texts.at(i), 320 * c, 320 * c + 320, 0, 51, 0, 0);
        }
        ws_updateY(ws);
    }
    ws_updateX(ws);
    ws_writeCells(ws, 0, ws_getCellCount(ws), 0, true);
    const qint32 saved = wb_save(wb);
    const QString lastError = wb_lastError(wb);
    wb_destroy(wb);
    if (saved != 1)
        *error = QStringLiteral("not saved: ") + lastError;
    return saved == 1;
}

// Writes the texts as writeBook does and reads back what xlrd finds: (row,
// column) to text. Empty when the file does not open. Readers also take a
// string whose header ends a record, but the format wants its first whole
// character in the same record: that is held too.
QHash<QPair<int, int>, QString> writeAndRead(const QStringList &texts, int perColumn, QString *error)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xls"));
    QHash<QPair<int, int>, QString> found;
    if (!writeBook(path, texts, perColumn, error))
        return found;
    const QJsonObject book = dumpWorkbookValues(path, error);
    EXPECT_EQ(book.value(QStringLiteral("sst_headers_apart")).toArray(), QJsonArray())
        << "shared strings whose header ends a record";
    const QJsonObject sheet = book.value(QStringLiteral("sheets")).toArray().at(0).toObject();
    for (const QJsonValue &v : sheet.value(QStringLiteral("cells")).toArray()) {
        const QJsonObject cell = v.toObject();
        found.insert({cell.value(QStringLiteral("r")).toInt(), cell.value(QStringLiteral("c")).toInt()},
                     cell.value(QStringLiteral("value")).toString());
    }
    return found;
}

// For every k, the pairs of the 3,000 texts fall on other places of the records.
class NicknamesWithEmoji : public ::testing::TestWithParam<int>
{
};

TEST_P(NicknamesWithEmoji, ReadBackEqual)
{
    const int k = GetParam();
    QStringList texts;
    for (int n = 0; n < 3000; ++n)
        texts << QStringLiteral("买家") + QString(k, QLatin1Char('x')) + kGrin + QString::number(n);
    QString error;
    const auto found = writeAndRead(texts, int(texts.size()), &error);
    ASSERT_EQ(found.size(), texts.size()) << error.toStdString();
    for (int n = 0; n < texts.size(); ++n)
        ASSERT_EQ(found.value({n, 0}), texts.at(n)) << "row " << n;
}

INSTANTIATE_TEST_SUITE_P(Workbook, NicknamesWithEmoji, ::testing::Range(0, 8));

// The same nicknames, every k in a column of its own, read back equal by
// LibreOffice too, the second independent reader of the workbooks.
TEST(NicknamesWithEmojiInOffice, ReadBackEqual)
{
    QStringList texts;
    for (int k = 0; k < 8; ++k)
        for (int n = 0; n < 3000; ++n)
            texts << QStringLiteral("买家") + QString(k, QLatin1Char('x')) + kGrin + QString::number(n);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xls"));
    QString error;
    ASSERT_TRUE(writeBook(path, texts, 3000, &error)) << error.toStdString();
    const QString csv = tallyra::test::officeCsv(path, &error);
    ASSERT_FALSE(csv.isEmpty()) << error.toStdString();
    const QStringList lines = csv.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3000);
    for (int n = 0; n < 3000; ++n) {
        const QStringList cells = lines.at(n).trimmed().split(QLatin1Char(','));
        ASSERT_EQ(cells.size(), 8) << "row " << n;
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(cells.at(k), texts.at(k * 3000 + n)) << "row " << n << ", k " << k;
    }
}

// A cell holds 32,767 units; a longer text is cut between two characters.
TEST(LongText, CutOnACharacterBoundary)
{
    struct Case {
        QString text;
        QString kept;
    };
    const QString c32766(32766, QLatin1Char('c'));
    const QString c32765(32765, QLatin1Char('c'));
    const Case cases[] = {
        {c32766 + kGrin, c32766},                               // the pair would be cut in half
        {c32765 + kGrin, c32765 + kGrin},                       // ends on the last unit: whole
        {c32765 + kGrin + QStringLiteral("z"), c32765 + kGrin}, // cut right after the pair
        {QString(32767, QChar(0x4E2D)) + kGrin, QString(32767, QChar(0x4E2D))},
    };
    QStringList texts;
    for (const Case &c : cases)
        texts << c.text;
    QString error;
    const auto found = writeAndRead(texts, int(texts.size()), &error);
    ASSERT_EQ(found.size(), texts.size()) << error.toStdString();
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(found.value({i, 0}), cases[i].kept) << "case " << i;
}

// Names and texts that the file bounds are cut between two characters: an emoji
// across the limit is left out whole, and xlrd (which refuses a workbook with
// half a character in any of them) reads what is left.
TEST(NamesAndTextsAtTheirLimits, CutBetweenTwoCharacters)
{
    const QString x26(26, QLatin1Char('x')), x30(30, QLatin1Char('x')), x254(254, QLatin1Char('x'));
    // One number cell in the format of `face` and `numFormat`.
    const auto cellIn = [](Handle wb, Handle ws, const QString &face, const QString &numFormat) {
        const Handle f = wb_createFormat(wb);
        if (!face.isEmpty())
            fmt_setFontName(f, face);
        if (!numFormat.isEmpty())
            fmt_setNumFormat(f, numFormat);
        ws_addCellDouble(ws, 1, 0, 320, 0, 51, wb_addFormat(wb, f), 0);
        fmt_destroyFormat(f);
    };
    const auto sheet = [](const QJsonObject &book, int i) {
        return book.value(QStringLiteral("sheets")).toArray().at(i).toObject();
    };
    const struct {
        const char *what;
        std::function<void(Handle wb, Handle ws)> write; // on the first sheet, named "s"
        std::function<QString(const QJsonObject &book)> read;
        QString expected;
    } cases[] = {
        {"sheet name (31)", [&](Handle wb, Handle) { wb_addWorksheet(wb, x30 + kGrin); },
         [&](const QJsonObject &b) { return sheet(b, 1).value(QStringLiteral("name")).toString(); }, x30},
        {"second sheet of one name (27 and the number)",
         [&](Handle wb, Handle) {
             wb_addWorksheet(wb, x26 + kGrin + QStringLiteral("yz"));
             wb_addWorksheet(wb, x26 + kGrin + QStringLiteral("yz"));
         },
         [&](const QJsonObject &b) { return sheet(b, 2).value(QStringLiteral("name")).toString(); },
         x26 + QStringLiteral(" (2)")},
        {"font name (31)", [&](Handle wb, Handle ws) { cellIn(wb, ws, x30 + kGrin, QString()); },
         [&](const QJsonObject &b) {
             return cellAt(sheet(b, 0), 0, 0).value(QStringLiteral("font")).toString();
         },
         x30},
        {"number format (255)", [&](Handle wb, Handle ws) { cellIn(wb, ws, QString(), x254 + kGrin); },
         [&](const QJsonObject &b) {
             return cellAt(sheet(b, 0), 0, 0).value(QStringLiteral("format")).toString();
         },
         x254},
        {"header (255)", [&](Handle, Handle ws) { ws_setHeader(ws, x254 + kGrin, 0.5); },
         [&](const QJsonObject &b) { return sheet(b, 0).value(QStringLiteral("header")).toString(); }, x254},
        {"footer (255)", [&](Handle, Handle ws) { ws_setFooter(ws, x254 + kGrin, 0.5); },
         [&](const QJsonObject &b) { return sheet(b, 0).value(QStringLiteral("footer")).toString(); }, x254},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.xls"));
        qint32 code = 0;
        const Handle wb = g_createWorkbook(QStringLiteral("97"), path, true, code);
        const Handle ws = wb_addWorksheet(wb, QStringLiteral("s"));
        c.write(wb, ws);
        ws_updateY(ws);
        ws_updateX(ws);
        ws_writeCells(ws, 0, ws_getCellCount(ws), 0, true);
        ASSERT_EQ(wb_save(wb), 1) << wb_lastError(wb).toStdString();
        wb_destroy(wb);
        QString error;
        const QJsonObject book = dumpWorkbook(path, &error);
        ASSERT_FALSE(book.isEmpty()) << error.toStdString();
        EXPECT_EQ(c.read(book), c.expected);
    }
}

TEST(ManyTexts, MixedChineseAndEmojiReadBackEqual)
{
    // Chinese characters, emoji from two blocks, a few Latin letters, of lengths
    // that put the records' ends everywhere; more texts than 16 bits count, so
    // that their numbers in the shared strings pass 65,535. The reader reads
    // the values alone, a few seconds' work, waited for as long as the test
    // may run.
    QRandomGenerator random(20240301);
    const char32_t emoji[] = {0x1F600, 0x1F60D, 0x1F389, 0x1F4E6, 0x1F69A, 0x1F9E7, 0x1FA77, 0x2764};
    QStringList texts;
    for (int i = 0; i < 70000; ++i) {
        QString t;
        const int length = 1 + int(random.bounded(24));
        for (int j = 0; j < length; ++j) {
            const quint32 pick = random.bounded(10);
            if (pick < 5)
                t.append(QChar(char16_t(0x4E00 + random.bounded(0x5000))));
            else if (pick < 9)
                t.append(QString::fromUcs4(&emoji[random.bounded(quint32(std::size(emoji)))], 1));
            else
                t.append(QLatin1Char(char('a' + random.bounded(26))));
        }
        texts << t + QString::number(i);
    }
    QString error;
    const int perColumn = 35000; // a sheet holds 65,536 rows
    const auto found = writeAndRead(texts, perColumn, &error);
    ASSERT_EQ(found.size(), texts.size()) << error.toStdString();
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_EQ(found.value({i % perColumn, i / perColumn}), texts.at(i)) << "text " << i;
}

} // namespace
