#include <gtest/gtest.h>

#include <QStringView>

#include <sqlite3.h>

#include "platform/db/Transaction.h"
#include "tests/platform/db/TransactionFixture.h"
#include "tests/support/InLocale.h"

using tallyra::test::fileRows;
using tallyra::test::TransactionTest;

// Text through the driver: what is stored is the text's UTF-8 and what comes
// back is the text, in every language setting; text that is no Unicode never
// gets there.
namespace
{

class TransactionText : public TransactionTest
{
protected:
    QString ledger() const { return dir.filePath(QStringLiteral("tallyra.wdf")); }

    // The bytes of a column as the file holds them, in hex, past the driver.
    QStringList storedHex(const char *column, const char *table = "DictDetail")
    {
        const QByteArray sql = QByteArray("SELECT hex(") + column + ") FROM " + table + " ORDER BY ID";
        return fileRows(ledger(), sql.constData());
    }

    // Writes `bytes` as the text of DictDetail row `id`'s DName, past the
    // driver, as another program (or an older version of this one) may have.
    void storeRawBytes(int id, const QByteArray &bytes)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(ledger()).constData(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO DictDetail (ID, Class, DName) VALUES (?, 'pname', ?)",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_int(st, 1, id);
        sqlite3_bind_text(st, 2, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
};

QString hexOf(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toHex().toUpper());
}

// The texts a shop stores: Chinese names, an emoji and an emoji sequence (UTF-16
// pairs, four bytes each in UTF-8), marks, and plain letters.
const QStringList kTexts = {
    QStringLiteral("乌龙茶"),       QStringLiteral("西湖龙井 特级"),
    QStringLiteral("a👍b"),          QStringLiteral("👨‍👩‍👧"),
    QStringLiteral("Crème brûlée"), QStringLiteral("plain"),
};

TEST_F(TransactionText, TextIsStoredAsItsUtf8AndReadBackWhole)
{
    for (int i = 0; i < kTexts.size(); ++i)
        ASSERT_EQ(
            t.Execute("INSERT INTO DictDetail (ID, Class, DName) VALUES (?, 'pname', ?)", {i + 1, kTexts[i]}),
            0)
            << t.SQLErrText.toStdString();
    // A text written in the statement itself.
    ASSERT_EQ(t.Execute("INSERT INTO DictDetail (ID, Class, DName) VALUES (100, '类别', '红茶🍵')"), 0)
        << t.SQLErrText.toStdString();
    ASSERT_EQ(t.Commit(), 0);
    QStringList expected;
    for (const QString &text : kTexts)
        expected << hexOf(text);
    expected << hexOf(QStringLiteral("红茶🍵"));
    EXPECT_EQ(storedHex("DName"), expected);
    EXPECT_EQ(storedHex("Class").last(), hexOf(QStringLiteral("类别")));

    const auto rows = all("SELECT DName, Class FROM DictDetail ORDER BY ID");
    ASSERT_EQ(rows.size(), kTexts.size() + 1);
    for (int i = 0; i < kTexts.size(); ++i)
        EXPECT_EQ(rows[i][0].toString(), kTexts[i]) << i;
    EXPECT_EQ(rows.last()[0].toString(), QStringLiteral("红茶🍵"));
    EXPECT_EQ(rows.last()[1].toString(), QStringLiteral("类别"));
    // A bound text finds its row, and a text of the statement its own.
    for (const QString &text : kTexts)
        EXPECT_EQ(all("SELECT COUNT(*) FROM DictDetail WHERE DName = ?", {text}).value(0).value(0),
                  pb::Value(1.0))
            << text.toStdString();
    EXPECT_EQ(all("SELECT ID FROM DictDetail WHERE Class = '类别' AND DName = '红茶🍵'").value(0).value(0),
              pb::Value(100.0));
}

// A column's name longer than the first buffer it is read into comes whole
// too (the driver cuts it to the buffer without a word).
TEST_F(TransactionText, ColumnNamesAndTheDatabaseReasonReadAsWritten)
{
    ASSERT_EQ(t.Execute("INSERT INTO DictDetail (ID, Class, DName) VALUES (1, 'pname', '乌龙')"), 0);
    const QString longName = QString(400, QChar(0x540D)) + QStringLiteral("尾");
    auto c =
        t.Declare("SELECT DName AS 名称, ID AS \"编号 👍\", Class AS \"" + longName + "\" FROM DictDetail");
    ASSERT_TRUE(c) << t.SQLErrText.toStdString();
    EXPECT_EQ(c->columnNames(), QStringList({QStringLiteral("名称"), QStringLiteral("编号 👍"), longName}));
    c->Close();
    EXPECT_EQ(t.Execute("SELECT * FROM 货品表👍"), -1);
    EXPECT_EQ(t.SQLCode, -1);
    EXPECT_TRUE(t.SQLErrText.contains(QStringLiteral("货品表👍"))) << t.SQLErrText.toStdString();
}

// A text that begins with U+FEFF (which a reader of UTF-8 may take for a
// byte order mark and drop) comes back with it by every road the driver
// hands text over: a short value, a long one read in pieces, a text in a
// date-time column, and a column's name. (The database's reason always
// starts with the driver's own "[SQLite]".)
TEST_F(TransactionText, ATextBeginningWithU_FEFFReadsWithIt)
{
    const QString name = QStringLiteral("\uFEFF张三");
    const QString twice = QStringLiteral("\uFEFF\uFEFF李四");
    const QString longName = QStringLiteral("\uFEFF") + QString(3000, QChar(0x8336));
    const QStringList names = {name, twice, longName};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_EQ(
            t.Execute("INSERT INTO DictDetail (ID, Class, DName) VALUES (?, 'pname', ?)", {i + 1, names[i]}),
            0)
            << t.SQLErrText.toStdString();
    ASSERT_EQ(t.Execute("INSERT INTO Sale (ID, PayTime) VALUES (1, ?)", {name}), 0)
        << t.SQLErrText.toStdString();
    ASSERT_EQ(t.Commit(), 0);
    EXPECT_EQ(storedHex("DName"), QStringList({hexOf(name), hexOf(twice), hexOf(longName)}));

    const auto rows = all("SELECT DName FROM DictDetail ORDER BY ID");
    ASSERT_EQ(rows.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_TRUE(rows[i][0].toString() == names[i])
            << i << ": " << rows[i][0].toString().left(8).toStdString();
    EXPECT_EQ(all("SELECT PayTime FROM Sale").value(0).value(0), pb::Value(name));

    auto c = t.Declare("SELECT DName AS \"" + name + "\" FROM DictDetail");
    ASSERT_TRUE(c) << t.SQLErrText.toStdString();
    EXPECT_EQ(c->columnNames(), QStringList{name});
    c->Close();
}

// The driver hands a long text over in pieces of a fixed size: a character
// whose bytes fall on both sides of a cut is joined before it is read. Texts
// of one, two and three-byte offsets meet every place a cut can fall.
TEST_F(TransactionText, ATextReadInPiecesIsJoinedBeforeItIsRead)
{
    QString tea;
    for (int i = 0; i < 4000; ++i)
        tea += i % 7 == 3 ? QStringLiteral("🍵") : QString(QChar(0x8336 + i % 50));
    const QStringList texts = {tea, QStringLiteral("a") + tea, QStringLiteral("ab") + tea,
                               QStringLiteral("abc") + tea};
    for (int i = 0; i < texts.size(); ++i)
        ASSERT_EQ(
            t.Execute("INSERT INTO DictDetail (ID, Class, DName) VALUES (?, 'pname', ?)", {i + 1, texts[i]}),
            0)
            << t.SQLErrText.toStdString();
    const auto rows = all("SELECT DName FROM DictDetail ORDER BY ID");
    ASSERT_EQ(rows.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(rows[i][0].toString().size(), texts[i].size()) << i;
        EXPECT_TRUE(rows[i][0].toString() == texts[i]) << i;
    }
}

// Bytes that are no UTF-8 (half of a character, a surrogate written as UTF-8,
// a stray byte) in a stored row, short or long enough to come in pieces: the
// row reads, each such place as U+FFFD, and the text around it as stored.
TEST_F(TransactionText, BytesThatAreNoUtf8ReadAsReplacementCharacters)
{
    const QByteArray longTail = QString(3000, QChar(0x8336)).toUtf8();
    const struct {
        QByteArray bytes;
        QString before, after;
    } cases[] = {
        {QByteArray("a\xED\xA0\xBD"), QStringLiteral("a"), QString()},
        {QByteArray("\xF0\x9F\x91") + "茶", QString(), QStringLiteral("茶")},
        {QByteArray("x\xFFy"), QStringLiteral("x"), QStringLiteral("y")},
        {QByteArray("ab\xED\xA0\x80") + longTail, QStringLiteral("ab"), QString::fromUtf8(longTail)},
    };
    ASSERT_EQ(t.Commit(), 0);
    for (int i = 0; i < int(std::size(cases)); ++i)
        storeRawBytes(i + 1, cases[i].bytes);
    const auto rows = all("SELECT DName FROM DictDetail ORDER BY ID");
    ASSERT_EQ(rows.size(), int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString read = rows[i][0].toString();
        EXPECT_TRUE(read.startsWith(cases[i].before)) << i;
        EXPECT_TRUE(read.endsWith(cases[i].after)) << i;
        const QString middle =
            read.mid(cases[i].before.size(), read.size() - cases[i].before.size() - cases[i].after.size());
        EXPECT_FALSE(middle.isEmpty()) << i;
        EXPECT_EQ(middle, QString(middle.size(), QChar::ReplacementCharacter)) << i;
        EXPECT_TRUE(QStringView(read).isValidUtf16()) << i;
    }
}

// Half of a surrogate pair is no character, and the driver would cut a text
// at a NUL: a statement holding either, in its text or in a value, fails
// before anything of it reaches the database, saying what and where (the
// place counted in characters, the text around it parted between them); the
// transaction goes on as before it.
TEST_F(TransactionText, AnUnpairedSurrogateOrANulIsNeverSent)
{
    const QChar high(char16_t(0xD83D)), low(char16_t(0xDC4D)), nul(u'\0');
    const QString thumbs = QStringLiteral("👍").repeated(15);
    const char *unicode = "is not valid Unicode text (an unpaired surrogate <U+D";
    const char *cut = "holds a NUL character, at which the driver would cut it short (a NUL <U+0000>";
    // Which text it is: the statement's own, or its values counted from 1.
    const char *own = "The statement ";
    const char *first = "Value 1 of the statement ";
    const char *second = "Value 2 of the statement ";
    const struct {
        QString sql;
        QList<pb::Value> values;
        const char *why;
        const char *shown;
        const char *which;
    } cases[] = {
        {"INSERT INTO DictDetail (ID, Class, DName) VALUES (2, 'pname', ?)",
         {QString(199, u'a') + high},
         unicode,
         "<U+D83D> at character 200",
         first},
        {"INSERT INTO DictDetail (ID, Class, DName) VALUES (2, 'pname', ?)",
         {QStringLiteral("茶") + low + QStringLiteral("叶")},
         unicode,
         "<U+DC4D> at character 2: \"茶<U+DC4D>叶\"",
         first},
        {"INSERT INTO DictDetail (ID, Class, DName) VALUES (2, ?, ?)",
         {QStringLiteral("pname"), QString(low) + high},
         unicode,
         "\"<U+DC4D><U+D83D>\"",
         second},
        {"INSERT INTO DictDetail (ID, Class, DName) VALUES (2, 'pname', '" + QString(high) + "')",
         {},
         unicode,
         "<U+D83D>",
         own},
        {"UPDATE DictDetail SET DName = ? WHERE ID = 1", {QString(u'\xD800')}, unicode, "<U+D800>", first},
        {"SELECT ID FROM DictDetail WHERE DName = ?",
         {QStringLiteral("x") + high},
         unicode,
         "<U+D83D>",
         first},
        {"INSERT INTO DictDetail (ID, Class, DName) VALUES (2, 'pname', ?)",
         {thumbs + u'x' + high},
         unicode,
         "<U+D83D> at character 17: \"…👍👍👍👍👍👍👍👍👍👍x<U+D83D>\"",
         first},
        {"INSERT INTO DictDetail (ID, Class, DName) VALUES (2, 'pname', ?)",
         {QStringLiteral("A") + nul + QStringLiteral("B")},
         cut,
         "<U+0000> at character 2: \"A<U+0000>B\"",
         first},
        {"INSERT INTO DictDetail (ID, Class, DName) VALUES (2, ?, ?)",
         {QStringLiteral("pname"), QString(nul)},
         cut,
         "<U+0000> at character 1: \"<U+0000>\"",
         second},
        {"INSERT INTO DictDetail (ID, Class, DName) VALUES (2, 'pname', 'A" + QString(nul) + "B')",
         {},
         cut,
         "'pname', 'A<U+0000>B')\"",
         own},
        {"UPDATE DictDetail SET DName = ? WHERE ID = 1",
         {QStringLiteral("茶") + nul + high},
         cut,
         "\"茶<U+0000><U+D83D>\"",
         first},
    };
    ASSERT_EQ(t.Execute("INSERT INTO DictDetail (ID, Class, DName) VALUES (1, 'pname', '👍')"), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        if (c.sql.startsWith(QLatin1String("SELECT"))) {
            EXPECT_FALSE(t.Declare(c.sql, c.values));
        } else {
            EXPECT_EQ(t.Execute(c.sql, c.values), -1);
        }
        EXPECT_EQ(t.SQLCode, -1);
        EXPECT_TRUE(t.SQLErrText.contains(QLatin1String(c.why))) << t.SQLErrText.toStdString();
        EXPECT_TRUE(t.SQLErrText.contains(QString::fromUtf8(c.shown))) << t.SQLErrText.toStdString();
        EXPECT_TRUE(t.SQLErrText.startsWith(QLatin1String(c.which))) << t.SQLErrText.toStdString();
        // What the transaction had written stays, and it goes on.
        EXPECT_TRUE(t.pendingWrites());
    }
    ASSERT_EQ(t.Commit(), 0) << t.SQLErrText.toStdString();
    EXPECT_EQ(storedHex("DName"), QStringList{hexOf(QStringLiteral("👍"))});
}

// The same texts, written and read in each language setting a machine may
// have (the tests above, run again in a child in each).
class TextInEveryLocale : public ::testing::TestWithParam<const char *>
{
};

TEST_P(TextInEveryLocale, StoresAndReadsTheSame)
{
    if (tallyra::test::inLocaleChild())
        GTEST_SKIP() << "runs in the test program's first process only";
    EXPECT_TRUE(tallyra::test::testsPassInLocale(QStringLiteral("TransactionText.*"), GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Locales, TextInEveryLocale,
                         ::testing::Values(nullptr, "C", "zh_CN.GB18030", "zh_CN.UTF-8"),
                         tallyra::test::localeTestName);

} // namespace
