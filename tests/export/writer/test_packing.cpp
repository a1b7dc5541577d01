/*
 * Checks how n_xls_subroutines_v97 turns numbers and text into bytes, and the sizing rules of the
 * n_cst_unicode conversions. Text travels as UTF-16 blobs: utf16 makes one from a QString, to_ansi
 * encodes it, to_unicode decodes the bytes and textFromBlob gives a QString again. Packing errors
 * are told by message box, so those tests hold a ScopedMessageBoxAnswers and count what it caught.
 */
#include "export/writer/n_xls_subroutines_v97.h"

#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"

#include <gtest/gtest.h>

namespace
{

// Takes ints so that values above 0x7F need no cast, and keeps zero bytes, at which a plain string
// literal would end.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

QByteArray utf16(const QString &s)
{
    return n_cst_unicode::blobFromText(s);
}

} // namespace

TEST(n_xls_subroutines, PacksUnsignedValuesLeastSignificantByteFirst)
{
    struct Case {
        char code;
        uint32_t value;
        QByteArray expected;
    };
    // The code sets the width: one byte for c and C, two for v, four for V. Higher bytes are
    // dropped without a message: 300 is 256 + 44, so C leaves 0x2C, and 65536 as v leaves two
    // zeros.
    const Case cases[] = {
        {'v', 258u, bytes({0x02, 0x01})},
        {'V', 258u, bytes({0x02, 0x01, 0x00, 0x00})},
        {'V', 4294967295u, bytes({0xFF, 0xFF, 0xFF, 0xFF})},
        {'V', 0x12345678u, bytes({0x78, 0x56, 0x34, 0x12})},
        {'v', 65536u, bytes({0x00, 0x00})},
        {'C', 300u, bytes({0x2C})},
        {'c', 4294967295u, bytes({0xFF})},
    };
    pb::ScopedMessageBoxAnswers boxes;
    n_xls_subroutines_v97 sub;
    for (const Case &c : cases)
        EXPECT_EQ(sub.of_pack(c.code, c.value), c.expected) << c.code << " " << c.value;
    EXPECT_EQ(boxes.count(), 0);
}

TEST(n_xls_subroutines, PacksDoublesAsIeeeBytes)
{
    pb::ScopedMessageBoxAnswers boxes;
    n_xls_subroutines_v97 sub;
    // 1.0 is 3FF0000000000000 in hex and -2.5 is C004000000000000; both are stored with the lowest
    // byte first.
    EXPECT_EQ(sub.of_pack('d', 1.0), bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(sub.of_pack('d', -2.5), bytes({0, 0, 0, 0, 0, 0, 0x04, 0xC0}));
    EXPECT_EQ(boxes.count(), 0);
}

TEST(n_xls_subroutines, WrongCodesShowOneErrorEach)
{
    pb::ScopedMessageBoxAnswers boxes;
    n_xls_subroutines_v97 sub;

    // The answer to a wrong code depends on the overload: eight zero bytes for a double, nothing
    // at all for an unsigned value. The box count runs on through the whole test.
    EXPECT_EQ(sub.of_pack('D', 1.0), QByteArray(8, '\0'));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, "Error");
    EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
    EXPECT_EQ(boxes.last().text, "Invalid argument type in of_pack('D', double)");

    EXPECT_EQ(sub.of_pack('x', 5u), QByteArray());
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.last().text, "Invalid argument type in of_pack('x', ulong)");

    // Codes are case-sensitive: "d" is no unsigned code, "V" no double code.
    EXPECT_EQ(sub.of_pack('d', 5u), QByteArray());
    // The type of the argument selects the overload, 5.0 the double one and 5u the unsigned one,
    // so a letter valid in one is still wrong in the other.
    EXPECT_EQ(sub.of_pack('V', 5.0), QByteArray(8, '\0'));
    EXPECT_EQ(boxes.count(), 4);
}

TEST(n_xls_subroutines, LineBreaksBecomeSingleLineFeeds)
{
    struct Case {
        QString in, out;
    };
    // Carriage returns in front of a line feed merge into it, so "\r\r\n" is one break. In "\n\r"
    // the line feed comes first and the return counts as a break of its own, which gives two.
    const Case cases[] = {
        {"a\r\nb", "a\nb"}, {"a\rb", "a\nb"},         {"a\r\r\nb", "a\nb"}, {"a\n\rb", "a\n\nb"},
        {"", ""},           {"a\r\n\r\nb", "a\n\nb"}, {"\r", "\n"},
    };
    n_xls_subroutines_v97 sub;
    for (const Case &c : cases)
        EXPECT_EQ(sub.of_str2xls(c.in), c.out);
    // A null and an empty QString compare equal, so only isNull shows that null stays null.
    EXPECT_TRUE(sub.of_str2xls(QString()).isNull());
}

TEST(n_xls_subroutines, CodePagesRoundTripTheirOwnCharacters)
{
    struct Case {
        uint16_t codepage;
        QString text;
        QByteArray encoded;
    };
    const Case cases[] = {
        {936, QString::fromUtf8("中文报表"), bytes({0xD6, 0xD0, 0xCE, 0xC4, 0xB1, 0xA8, 0xB1, 0xED})},
        {0, QString::fromUtf8("销售"), bytes({0xCF, 0xFA, 0xCA, 0xDB})}, // the ANSI code page: 936
        {950, QString::fromUtf8("繁體"), bytes({0xC1, 0x63, 0xC5, 0xE9})},
        {932, QString::fromUtf8("日本"), bytes({0x93, 0xFA, 0x96, 0x7B})},
        {949, QString::fromUtf8("한국"), bytes({0xC7, 0xD1, 0xB1, 0xB9})},
        {1251, QString::fromUtf8("Привет"), bytes({0xCF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2})},
        {866, QString::fromUtf8("Мир"), bytes({0x8C, 0xA8, 0xE0})},
        {1252, QString::fromUtf8("café"), bytes({'c', 'a', 'f', 0xE9})},
        {65001, QString::fromUtf8("价"), bytes({0xE4, 0xBB, 0xB7})},
    };
    n_xls_subroutines_v97 sub;
    for (const Case &c : cases) {
        // The bytes are checked against the table and then decoded again, so an error in either
        // direction shows, and with it the code page concerned.
        const QByteArray ansi = sub.to_ansi(utf16(c.text), c.codepage);
        EXPECT_EQ(ansi, c.encoded) << c.codepage;
        EXPECT_EQ(n_cst_unicode::textFromBlob(sub.to_unicode(ansi, c.codepage)), c.text) << c.codepage;
    }
    // Without a code page the ANSI one is meant.
    EXPECT_EQ(sub.to_ansi(utf16(QString::fromUtf8("中"))), bytes({0xD6, 0xD0}));
    EXPECT_EQ(n_cst_unicode::textFromBlob(sub.to_unicode(bytes({0xD6, 0xD0}))), QString::fromUtf8("中"));
}

TEST(n_xls_subroutines, CharactersACodePageLacksBecomeTheDefaultCharacter)
{
    n_xls_subroutines_v97 sub;
    const QByteArray mixed = utf16(QString::fromUtf8("a中b"));
    EXPECT_EQ(sub.to_ansi(mixed, 1252), QByteArray("a?b"));
    // The third argument replaces the question mark used by default.
    EXPECT_EQ(sub.to_ansi(mixed, 1252, '#'), QByteArray("a#b"));
    // A character outside the basic plane (a surrogate pair) counts once.
    EXPECT_EQ(sub.to_ansi(utf16(QString::fromUtf8("x\U0001F600y")), 936), QByteArray("x?y"));
    // Bytes that are no character of the code page become U+FFFD.
    EXPECT_EQ(n_cst_unicode::textFromBlob(sub.to_unicode(bytes({'a', 0x81}), 936)),
              QString("a") + QChar(0xFFFD));
}

TEST(n_xls_subroutines, EmptyOddAndRefusedInput)
{
    n_xls_subroutines_v97 sub;
    EXPECT_EQ(sub.to_ansi(QByteArray()), QByteArray());
    EXPECT_EQ(sub.to_unicode(QByteArray()), QByteArray());
    // A last odd byte is ignored: 5 bytes are 2 units.
    QByteArray odd = utf16("ab");
    odd.append('\x63');
    EXPECT_EQ(sub.to_ansi(odd, 1252), QByteArray("ab"));
    // A code page nobody knows converts nothing.
    EXPECT_EQ(sub.to_ansi(utf16("ab"), 12345), QByteArray());
    // A refused code page gives the same empty result as empty input; the result alone does not
    // tell them apart.
    EXPECT_EQ(sub.to_unicode(QByteArray("ab"), 12345), QByteArray());
}

TEST(n_cst_unicode, SizingCallsAnswerTheLengthNeeded)
{
    n_cst_unicode uc;
    QByteArray none;
    const QByteArray gbk = bytes({0xD6, 0xD0, 'x'});
    // A destination size of 0 asks for the length only. The source length is in bytes here, three
    // bytes making two characters, but in UTF-16 units for widechartomultibyte below, where a
    // 4-byte blob is passed as 2.
    EXPECT_EQ(uc.multibytetowidechar(936, 0, gbk, int32_t(gbk.size()), none, 0), 2u);
    EXPECT_EQ(uc.widechartomultibyte(936, 0, utf16(QString::fromUtf8("中x")), 2, none, 0, 0, nullptr), 3u);
    // A buffer too small takes nothing.
    QByteArray small(2, ' ');
    // Three bytes are needed and two offered: the answer is 0 and not the part that would fit.
    EXPECT_EQ(uc.widechartomultibyte(936, 0, utf16(QString::fromUtf8("中x")), 2, small, 2, '?', nullptr), 0u);
    EXPECT_EQ(small, QByteArray(2, ' '));
    bool used = false;
    // The buffer is given its full size beforehand, and used starts as false, so true can only
    // come from the call.
    QByteArray buffer(3, ' ');
    EXPECT_EQ(uc.widechartomultibyte(1252, 0, utf16(QString::fromUtf8("a中b")), 3, buffer, 3, '?', &used),
              3u);
    EXPECT_TRUE(used);
}
