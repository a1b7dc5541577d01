// The edit mask of the edit-mask style: what may stand at each place of the
// field, how a value is shown through it and how typed text is read back.
#include <gtest/gtest.h>

#include <vector>

#include "platform/runtime/EditMask.h"

using pb::ColumnKind;
using pb::Value;

namespace
{

// Checks how an edit mask governs a field, by building constant pb::EditMask objects from a mask
// text and a ColumnKind and comparing what they answer with fixed expectations. Typed or pasted
// text is laid into the mask's places, the filled text is parsed into a Value, and display turns a
// Value back into text. The mask holds no field text of its own here: each call gets the text or
// value it works on and hands back a result. Most cases sit in tables, so a new rule is usually
// one more row, with the mask and text printed on failure.
const QDate kDate(2024, 3, 1);
// The hour, minute and second are all below ten, so the texts expected for this value also prove
// that each part is padded to two digits.
const QDateTime kDateTime(QDate(2024, 3, 1), QTime(9, 5, 7));

TEST(EditMask, DatesAndTimes)
{
    const pb::EditMask date(QStringLiteral("yyyy-mm-dd"), ColumnKind::Date);
    EXPECT_EQ(date.blank(), QStringLiteral("    -  -  "));
    EXPECT_EQ(date.applyTyping(QStringLiteral("20240301")), QStringLiteral("2024-03-01"));
    // Typing does not pad a part. 2024 fills places 0 to 3, the typed dash falls on the fixed dash
    // at 4, the 3 goes to place 5, and place 6 stays a space.
    EXPECT_EQ(date.applyTyping(QStringLiteral("2024-3")), QStringLiteral("2024-3 -  "));
    // A character that its place refuses is dropped without using the place up: 2 goes to place 0,
    // the letter is skipped, and 0, 2 and 4 follow in places 1 to 3.
    EXPECT_EQ(date.applyTyping(QStringLiteral("2a024")), QStringLiteral("2024-  -  "));
    EXPECT_EQ(date.display(Value(kDate)), QStringLiteral("2024-03-01"));
    EXPECT_EQ(date.display(Value()), date.blank());
    // A fixed place accepts its own character and refuses a digit. Ten places are numbered 0 to 9,
    // so 10 lies past the end and takes nothing.
    EXPECT_TRUE(date.accepts(4, u'-'));
    EXPECT_FALSE(date.accepts(4, u'1'));
    EXPECT_FALSE(date.accepts(0, u'a'));
    EXPECT_FALSE(date.accepts(10, u'1'));

    struct C {
        const char *mask;
        ColumnKind kind;
        const char *text;
        bool ok;
        // Compared only when ok is true; the refused rows carry an empty Value as filler.
        Value value;
    };
    // An untouched mask reads as a null value, but one with some parts filled is refused. Parts
    // the mask lacks get a default, so a year and month alone give the first of the month.
    // Two-digit years fall in different centuries: 24 is 2024 and 99 is 1999.
    for (const C &c : std::vector<C>{
             {"yyyy-mm-dd", ColumnKind::Date, "2024-03-01", true, Value(kDate)},
             {"yyyy-mm-dd", ColumnKind::Date, "2024-02-29", true, Value(QDate(2024, 2, 29))},
             {"yyyy-mm-dd", ColumnKind::Date, "2023-02-29", false, Value()},
             {"yyyy-mm-dd", ColumnKind::Date, "2024-13-01", false, Value()},
             {"yyyy-mm-dd", ColumnKind::Date, "    -  -  ", true, Value()},
             {"yyyy-mm-dd", ColumnKind::Date, "2024-03-  ", false, Value()},
             {"yyyy-mm-dd", ColumnKind::Date, "2024/03/01", false, Value()},
             {"yyyy-mm-dd", ColumnKind::Date, "2024-03-1", false, Value()},
             {"yyyy-mm-dd hh:mm:ss", ColumnKind::DateTime, "2024-03-01 09:05:07", true, Value(kDateTime)},
             {"yyyy-mm-dd hh:mm:ss", ColumnKind::DateTime, "2024-03-01 24:00:00", false, Value()},
             {"yyyy-mm-dd hh:mm:ss", ColumnKind::DateTime, "2024-03-01 23:60:00", false, Value()},
             {"yyyy年mm月", ColumnKind::Date, "2024年03月", true, Value(kDate)},
             {"yy-mm-dd", ColumnKind::Date, "24-03-01", true, Value(kDate)},
             {"yy-mm-dd", ColumnKind::Date, "99-03-01", true, Value(QDate(1999, 3, 1))},
             {"hh:mm", ColumnKind::Time, "23:59", true, Value(QTime(23, 59))},
         }) {
        // The masks and texts are decoded as UTF-8 because some rows hold Chinese characters, each
        // of which must count as one place.
        const pb::EditMask m(QString::fromUtf8(c.mask), c.kind);
        Value got;
        QString error;
        EXPECT_EQ(m.parse(QString::fromUtf8(c.text), &got, &error), c.ok) << c.mask << " " << c.text;
        if (c.ok) {
            EXPECT_TRUE(got == c.value)
                << c.mask << " " << c.text << " gave " << got.toString().toStdString();
        } else {
            // A refusal has to come with a message; its wording is left open.
            EXPECT_FALSE(error.isEmpty()) << c.mask << " " << c.text;
        }
    }

    // Display through a mask without a day loses the day: the 15th is shown as the month alone,
    // and reading that text back would give the 1st.
    const pb::EditMask month(QStringLiteral("yyyy年mm月"), ColumnKind::Date);
    EXPECT_EQ(month.display(Value(QDate(2024, 3, 15))), QStringLiteral("2024年03月"));
    const pb::EditMask stamp(QStringLiteral("yyyy-mm-dd hh:mm:ss"), ColumnKind::DateTime);
    EXPECT_EQ(stamp.display(Value(kDateTime)), QStringLiteral("2024-03-01 09:05:07"));
    EXPECT_EQ(stamp.applyTyping(QStringLiteral("20240301090507")), QStringLiteral("2024-03-01 09:05:07"));
}

TEST(EditMask, NumbersAndText)
{
    struct C {
        const char *mask;
        const char *text;
        bool ok;
        Value value;
    };
    // Commas may be left out, yet the mask still limits the digits: ###,##0.00 has six whole
    // places and two decimals, so 1234567 and 1234.567 are refused. Leading zeros do not count
    // towards the limit, so 000012 passes through five places as 12 while 123456 does not. Empty
    // text is null, but a lone minus is an error.
    for (const C &c : std::vector<C>{
             {"###,##0.00", "1,234.56", true, Value(1234.56)},
             {"###,##0.00", "1234.5", true, Value(1234.5)},
             {"###,##0.00", "1234.567", false, Value()},
             {"###,##0.00", "1234567", false, Value()},
             {"###,##0.00", "", true, Value()},
             {"###,##0.00", "-5", true, Value(-5)},
             {"###,##0.00", "12a", false, Value()},
             {"###,##0.00", ".5", true, Value(0.5)},
             {"###,##0.00", "-", false, Value()},
             {"#####", "12345", true, Value(12345)},
             {"#####", "000012", true, Value(12)},
             {"#####", "123456", false, Value()},
             {"#####", "1.5", false, Value()},
         }) {
        const pb::EditMask m(QString::fromUtf8(c.mask), ColumnKind::Number);
        Value got;
        // The error argument is left out here, so parse must keep working without one.
        EXPECT_EQ(m.parse(QString::fromUtf8(c.text), &got), c.ok) << c.mask << " " << c.text;
        if (c.ok) {
            EXPECT_TRUE(got == c.value)
                << c.mask << " " << c.text << " gave " << got.toString().toStdString();
        }
    }
    const pb::EditMask money(QStringLiteral("###,##0.00"), ColumnKind::Number);
    EXPECT_EQ(money.display(Value(1234.5)), QStringLiteral("1,234.50"));
    // A null number shows as empty text, unlike a null date, which shows the mask's blank form
    // with its separators.
    EXPECT_EQ(money.display(Value()), QString());
    // The letter and the second decimal point are dropped and the rest kept, which leaves 123.45.
    EXPECT_EQ(money.applyTyping(QStringLiteral("12a3.4.5")), QStringLiteral("123.45"));
    // The minus sign depends on position: it is taken at the start and refused at place 2.
    EXPECT_TRUE(money.accepts(0, u'-'));
    EXPECT_FALSE(money.accepts(2, u'-'));
    EXPECT_FALSE(money.accepts(0, u'x'));
    const pb::EditMask whole(QStringLiteral("#####"), ColumnKind::Number);
    // A mask without decimals refuses the point itself, not just the digits after it.
    EXPECT_FALSE(whole.accepts(1, u'.'));

    const pb::EditMask phone(QStringLiteral("(###)###-####"), ColumnKind::String);
    Value v;
    // An assertion that stops the test, because the next line reads the value this call fills in.
    ASSERT_TRUE(phone.parse(QStringLiteral("(021)555-1234"), &v));
    // The brackets and dash belong to the mask and are not stored. The value stays a string, so
    // the leading zero survives.
    EXPECT_EQ(v.toString(), QStringLiteral("0215551234"));
    EXPECT_FALSE(phone.parse(QStringLiteral("(02a)555-1234"), &v));
    EXPECT_EQ(phone.display(Value("0215551234")), QStringLiteral("(021)555-1234"));
    EXPECT_EQ(phone.applyTyping(QStringLiteral("021x5551234")), QStringLiteral("(021)555-1234"));
    const pb::EditMask upper(QStringLiteral("!!!"), ColumnKind::String);
    // An exclamation mark place turns what is typed into upper case.
    EXPECT_EQ(upper.applyTyping(QStringLiteral("abc")), QStringLiteral("ABC"));

    // The kind can be told from the mask itself.
    EXPECT_EQ(pb::EditMask(QStringLiteral("yyyy-mm-dd hh:mm:ss"), ColumnKind::Unknown).kind(),
              ColumnKind::DateTime);
    EXPECT_EQ(pb::EditMask(QStringLiteral("yyyy年mm月"), ColumnKind::Unknown).kind(), ColumnKind::Date);
    EXPECT_EQ(pb::EditMask(QStringLiteral("###,##0.00"), ColumnKind::Unknown).kind(), ColumnKind::Number);
    // Number signs alone do not make a number mask: with brackets around them the kind is String,
    // while ###,##0.00 above is Number.
    EXPECT_EQ(pb::EditMask(QStringLiteral("(###)###"), ColumnKind::Unknown).kind(), ColumnKind::String);
}

// The first digit of a month, day or time of day cannot start a number beyond
// its range; the month 13 and the day 32 can be typed, and are refused when
// the value is read.
TEST(EditMask, TheFirstDigitOfADatePartStaysInItsRange)
{
    const pb::EditMask stamp(QStringLiteral("yyyy-mm-dd hh:mm:ss"), ColumnKind::DateTime);
    // Where both lists are filled, they split the ten digits between them. An empty refuses list
    // means that its loop runs zero times.
    const struct {
        int pos;
        const char *takes;
        const char *refuses;
    } cases[] = {
        {0, "0123456789", ""},  {3, "0123456789", ""},  // the year
        {5, "01", "23456789"},  {6, "0123456789", ""},  // the month
        {8, "0123", "456789"},  {9, "0123456789", ""},  // the day
        {11, "012", "3456789"}, {12, "0123456789", ""}, // the hour
        {14, "012345", "6789"}, {15, "0123456789", ""}, // the minute
        {17, "012345", "6789"}, {18, "0123456789", ""}, // the second
    };
    for (const auto &c : cases) {
        for (const char *d = c.takes; *d; ++d)
            EXPECT_TRUE(stamp.accepts(c.pos, QChar::fromLatin1(*d))) << c.pos << " " << *d;
        for (const char *d = c.refuses; *d; ++d)
            EXPECT_FALSE(stamp.accepts(c.pos, QChar::fromLatin1(*d))) << c.pos << " " << *d;
    }
    // A single letter of a part is a whole part: nothing is refused there.
    const pb::EditMask shortDate(QStringLiteral("yy-m-d"), ColumnKind::Date);
    // In yy-m-d the month is place 3 and the day place 5. A 9 is a complete month or day there, so
    // the first-digit limit must not apply.
    EXPECT_TRUE(shortDate.accepts(3, u'9'));
    EXPECT_TRUE(shortDate.accepts(5, u'9'));
    // Both texts pass digit by digit, since 1 may start a month and 3 a day, and the second digit
    // is not checked against the first. Only parse sees the whole number.
    for (const char *text : {"2024-13-01 00:00:00", "2024-12-32 00:00:00"}) {
        Value v;
        EXPECT_FALSE(stamp.parse(QString::fromLatin1(text), &v)) << text;
    }
}

// Which part of a date or time each place belongs to, and which places are fixed.
TEST(EditMask, PlacesKnowTheirPartOfTheValue)
{
    using S = pb::EditMask::Section;
    const pb::EditMask month(QString::fromUtf8("yyyy年mm月"), ColumnKind::Date);
    // The mask has eight places, 0 to 7. The ninth entry asks about place 8, just past the end,
    // which must answer None and count as fixed.
    const S parts[] = {S::Year, S::Year, S::Year, S::Year, S::None, S::Month, S::Month, S::None, S::None};
    for (int pos = 0; pos < 9; ++pos) {
        EXPECT_EQ(month.sectionAt(pos), parts[pos]) << pos;
        EXPECT_EQ(month.isFixed(pos), parts[pos] == S::None) << pos;
    }
    EXPECT_TRUE(month.hasSection(S::Month));
    EXPECT_FALSE(month.hasSection(S::Day));
    const pb::EditMask stamp(QStringLiteral("yyyy-mm-dd hh:mm:ss"), ColumnKind::DateTime);
    // The letters mm stand for both month and minute, so places 6 and 15 check that the two are
    // told apart.
    EXPECT_EQ(stamp.sectionAt(6), S::Month);
    EXPECT_EQ(stamp.sectionAt(15), S::Minute);
    EXPECT_EQ(stamp.sectionAt(10), S::None);
    const pb::EditMask phone(QStringLiteral("(###)"), ColumnKind::String);
    // None does not by itself mean fixed: a phone digit belongs to no date part but can be typed
    // over. Use isFixed to learn whether a place can be edited.
    EXPECT_EQ(phone.sectionAt(1), S::None);
    EXPECT_FALSE(phone.isFixed(1));
    EXPECT_TRUE(phone.isFixed(0));
}

// A pasted text is laid into the places as if typed from a position; a date
// written in a common form fills its parts whole; a text that cannot fill the
// places is refused whole.
TEST(EditMask, APasteFillsThePlacesAsTypingDoes)
{
    // Bare digits start at the given position, skipping a fixed place, so 0304 at 4 lands like
    // 0304 at 5. A date with separators ignores the position and fills its parts, padding 7 to 07;
    // parts the mask lacks are dropped. Refusals include 20227808, whose month would start with 7,
    // and 1314151 at 11, seven digits for six places.
    const struct {
        const char *mask;
        const char *shown;
        int from;
        const char *pasted;
        const char *gives; // the shown text afterwards; nullptr: refused
    } cases[] = {
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 0, "20220808", "2022-08-08 13:14:15"},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 5, "0304", "2025-03-04 13:14:15"},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 4, "0304", "2025-03-04 13:14:15"},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 11, "08:09", "2025-01-02 08:09:15"},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 0, " 20220808\n", "2022-08-08 13:14:15"},
        // Month 13 is typed too, and told when the box is left.
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 5, "13", "2025-13-02 13:14:15"},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 0, "2021/7/5", "2021-07-05 13:14:15"},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 8, "2021-07-05", "2021-07-05 13:14:15"},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 17, "2021年7月5日", "2021-07-05 13:14:15"},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 0, "2021.7.5", "2021-07-05 13:14:15"},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 0, "2021/7/5 8:09", "2021-07-05 08:09:15"},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 0, "2021-07-05 08:09:10", "2021-07-05 08:09:10"},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 0, "2021年7月5日 8时9分10秒", "2021-07-05 08:09:10"},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 0, "2021/75/5", nullptr},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 0, "20227808", nullptr},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 5, "2", nullptr},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 0, "2021/7/5 35:00", nullptr},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 0, "abc", nullptr},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 0, "   ", nullptr},
        {"yyyy-mm-dd hh:mm:ss", "2025-01-02 13:14:15", 11, "1314151", nullptr},
        {"yyyy-mm-dd", "2025-01-02", 0, "2021/7/5 8:09", "2021-07-05"},
        {"yyyy-mm-dd", "2025-01-02", 0, "202201020", nullptr},
        {"yyyy年mm月", "2024年03月", 0, "2021/7/5", "2021年07月"},
        {"yyyy年mm月", "2024年03月", 5, "11", "2024年11月"},
        {"yyyy年mm月", "2024年03月", 0, "202111", "2021年11月"},
        {"yy-mm-dd", "24-03-01", 0, "2021/7/5", "21-07-05"},
        {"hh:mm", "10:20", 0, "2021-07-05 08:09", "08:09"},
        {"hh:mm", "10:20", 0, "2021-07-05", nullptr},
        {"(###)###-####", "(   )   -    ", 0, "0215551234", "(021)555-1234"},
        {"(###)###-####", "(   )   -    ", 0, "(021)555-1234", "(021)555-1234"},
        {"(###)###-####", "(   )   -    ", 0, "021-555-1234", nullptr},
    };
    for (const auto &c : cases) {
        const QString shown = QString::fromUtf8(c.shown);
        SCOPED_TRACE(std::string(c.mask) + " at " + std::to_string(c.from) + ": " + c.pasted);
        // The kind is left Unknown, so each row also relies on the mask being recognised from its
        // text.
        const pb::EditMask m(QString::fromUtf8(c.mask), ColumnKind::Unknown);
        QString text = shown;
        // pastePlaces changes nothing itself: it returns pairs of place and character, and the
        // caller writes them. Places it does not name keep what they showed, such as the time
        // after a date is pasted.
        for (const auto &[place, ch] : m.pastePlaces(c.from, QString::fromUtf8(c.pasted))) {
            // Checked before the write, since a place outside the text would make the indexing
            // invalid and a fixed one would overwrite a separator.
            ASSERT_TRUE(place >= 0 && place < text.size() && !m.isFixed(place)) << place;
            text[place] = ch;
        }
        EXPECT_EQ(text.toStdString(), c.gives ? c.gives : c.shown);
        // The empty result is the sign of a refusal. The text comparison alone could not tell a
        // refused paste from one that wrote the same characters again.
        EXPECT_EQ(m.pastePlaces(c.from, QString::fromUtf8(c.pasted)).isEmpty(), c.gives == nullptr);
    }
    // A number mask is typed freely: it has no places.
    EXPECT_TRUE(pb::EditMask(QStringLiteral("###,##0.00"), ColumnKind::Number)
                    .pastePlaces(0, QStringLiteral("12"))
                    .isEmpty());
}

} // namespace
