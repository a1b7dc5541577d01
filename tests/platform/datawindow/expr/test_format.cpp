/*
 * Checks how values are turned into display text, and how code tables map data to display text and
 * back. Most tests are tables: each row names a value, a format and a column kind, and one shared
 * helper runs them through pb::formatValue and compares text and colour. The rounding and code
 * table tests loop over small tables of their own. The regional test changes settings that the
 * other tests also rely on, so it has to put them back.
 */
#include "MemoryContext.h"

#include "platform/datawindow/expr/CodeTable.h"
#include "platform/runtime/DisplayFormat.h"

#include <gtest/gtest.h>

using pb::ColumnKind;
using pb::Value;

namespace
{

// One-digit day, month, hour, minute and second make padding visible: "d/m/yy" gives 1/3/24 where
// "mm/dd/yyyy" gives 03/01/2024.
const QDate kDate(2024, 3, 1);
const QDateTime kDateTime(QDate(2024, 3, 1), QTime(9, 5, 7));

// The column kind is part of the question, not just the value: the text "1234.5" under "#,##0.00"
// becomes 1,234.50 in a number column, while "12" stays as it is in a text column.
struct FormatCase {
    Value value;
    const char *format;
    ColumnKind kind;
    const char *text;
    qint32 color = -1; // -1: no colour expected
};

void check(const std::vector<FormatCase> &cases)
{
    // The EXPECT checks let the loop go on after a mismatch, so one run reports every wrong row;
    // the streamed format tells which row it was.
    for (const FormatCase &c : cases) {
        const pb::FormattedText got = pb::formatValue(c.value, QString::fromUtf8(c.format), c.kind);
        EXPECT_EQ(got.text, QString::fromUtf8(c.text))
            << "format " << c.format << " value " << c.value.toString().toStdString();
        // This also fails when a colour turns up that no case asked for. Zero counts as an
        // expected colour, since only negative values mean none.
        EXPECT_EQ(got.hasColor, c.color >= 0) << c.format;
        if (c.color >= 0) {
            EXPECT_EQ(got.color, c.color) << c.format;
        }
    }
}

} // namespace

TEST(ColumnFormat, Numbers)
{
    check({
        {1234.5, "#,##0.00", ColumnKind::Number, "1,234.50"},
        {1234.5, "#,##0", ColumnKind::Number, "1,235"},
        {1234567.891, "#,##0.00", ColumnKind::Number, "1,234,567.89"},
        {-1234.5, "#,##0.00", ColumnKind::Number, "-1,234.50"},
        {0, "#,##0.00", ColumnKind::Number, "0.00"},
        {-0.001, "0.00", ColumnKind::Number, "0.00"}, // no minus before a zero figure
        {2.675, "0.00", ColumnKind::Number, "2.68"},  // halves away from zero, in decimal
        {-2.5, "0", ColumnKind::Number, "-3"},
        {0.5, "#.##", ColumnKind::Number, ".5"},
        {12, "0000", ColumnKind::Number, "0012"},
        {0.256, "0.00%", ColumnKind::Number, "25.60%"},
        {0.5, "0%", ColumnKind::Number, "50%"},
        {12, "$#,##0.00", ColumnKind::Number, "$12.00"},
        {12, "#,##0 'EUR'", ColumnKind::Number, "12 EUR"},
        {12, "#,##0\"元\"", ColumnKind::Number, "12元"},
        {12.5, "[general]", ColumnKind::Number, "12.5"},
        {12.5, "[GENERAL]", ColumnKind::Number, "12.5"},
        {12, "", ColumnKind::Number, "12"},
        {12.5, "", ColumnKind::Unknown, "12.5"},
        {"1234.5", "#,##0.00", ColumnKind::Number, "1,234.50"}, // text of a number column
        {"1,234.5", "#,##0.00", ColumnKind::Number, "1,234.50"},
        {"99,50", "#,##0.00", ColumnKind::Number, "99,50"}, // a decimal comma is no grouping
        {"abc", "#,##0.00", ColumnKind::Number, "abc"},
        {true, "0", ColumnKind::Unknown, "1"},
        {5551234, "###-####", ColumnKind::Number, "555-1234"},
        {12345.678, "0.00E+00", ColumnKind::Number, "1.23E+04"},
        {0.00012, "0.0E+00", ColumnKind::Number, "1.2E-04"},
        {99999, "0.0E+0", ColumnKind::Number, "1.0E+5"},
        {1.5, "0.0??", ColumnKind::Number, "1.5  "},
        {0, "#,###", ColumnKind::Number, "0"},
    });
}

TEST(ColumnFormat, NumberSectionsAndColours)
{
    // The sections serve positive, negative, zero and null in that order. A negative section
    // brings its own sign, so -5 becomes (5.00) without a minus.
    const char *four = "#,##0.00;(#,##0.00);'-';'null'";
    // Colours are numbers with red in the low byte: [red] is 255 and [BLUE] is 255 * 65536 =
    // 16711680. A null without a fourth section shows as empty text. In "[general];[red][general]"
    // the second section has no minus of its own, so -2 shows as 2 and only the colour tells it is
    // negative.
    check({
        {5, four, ColumnKind::Number, "5.00"},
        {-5, four, ColumnKind::Number, "(5.00)"},
        {0, four, ColumnKind::Number, "-"},
        {Value(), four, ColumnKind::Number, "null"},
        {Value(), four, ColumnKind::Unknown, "null"},
        {Value(), "#,##0.00", ColumnKind::Number, ""},
        {Value(), "#,##0.00;(#,##0.00)", ColumnKind::Number, ""},
        {0, "0;;'zero'", ColumnKind::Number, "zero"},
        {-3, "0;;'zero'", ColumnKind::Number, "-3"}, // an empty negative section falls back
        {-5, "#,##0;[red]-#,##0", ColumnKind::Number, "-5", 255},
        {5, "#,##0;[red]-#,##0", ColumnKind::Number, "5"},
        {5, "[BLUE]0", ColumnKind::Number, "5", 16711680},
        {5, "[color65280]0", ColumnKind::Number, "5", 65280},
        {-2, "[general];[red][general]", ColumnKind::Number, "2", 255},
        {1234.5, "[currency]", ColumnKind::Number, "¥1,234.50"},
        {-3, "[currency]", ColumnKind::Number, "¥-3.00"},
        {7, "[currency] 'x'", ColumnKind::Number, "¥7.00 x"},
    });
}

TEST(ColumnFormat, DatesAndTimes)
{
    // "mm" is read by its place: in "yyyy-mm-dd hh:mm:ss" the first gives the month 03, the
    // second, after the hours, the minutes 05. An am/pm mark switches to the twelve-hour clock, so
    // hour 14 becomes 2 and hour 0 becomes 12. Dates have only two sections in use here, the
    // second being for null. Text that is no date comes back unchanged.
    check({
        {kDate, "yyyy-mm-dd", ColumnKind::Date, "2024-03-01"},
        {kDateTime, "yyyy-mm-dd hh:mm:ss", ColumnKind::DateTime, "2024-03-01 09:05:07"},
        {kDateTime, "[shortdate] [time]", ColumnKind::DateTime, "2024-03-01 09:05:07"},
        {kDateTime, "[SHORTDATE] [TIME]", ColumnKind::DateTime, "2024-03-01 09:05:07"},
        {kDate, "mm/dd/yyyy", ColumnKind::Date, "03/01/2024"},
        {kDate, "yyyy年mm月", ColumnKind::Date, "2024年03月"},
        {kDate, "yyyy年mm月dd日 ", ColumnKind::Date, "2024年03月01日 "},
        {kDate, "d/m/yy", ColumnKind::Date, "1/3/24"},
        {kDate, "dddd mmm d", ColumnKind::Date, "Friday Mar 1"},
        {kDate, "mmmm", ColumnKind::Date, "March"},
        {kDate, "[longdate]", ColumnKind::Date, "2024年3月1日"},
        {kDate, "[date]", ColumnKind::Date, "2024-03-01"},
        {kDate, "[general]", ColumnKind::Date, "2024-03-01"},
        {kDateTime, "[general]", ColumnKind::DateTime, "2024-03-01 09:05:07"},
        {kDateTime, "", ColumnKind::DateTime, "2024-03-01 09:05:07"},
        {QTime(14, 5), "hh:mm", ColumnKind::Time, "14:05"},
        {QTime(14, 5), "h:mm am/pm", ColumnKind::Time, "2:05 pm"},
        {QTime(0, 5), "hh:mm AM/PM", ColumnKind::Time, "12:05 AM"},
        {QTime(13, 0), "h a/p", ColumnKind::Time, "1 p"},
        {QTime(14, 5, 6), "[time]", ColumnKind::Time, "14:05:06"},
        {QTime(14, 5, 6, 250), "hh:mm:ss.fff", ColumnKind::Time, "14:05:06.250"},
        {kDate, "yyyy-mm-dd hh:mm", ColumnKind::Date, "2024-03-01 00:00"},
        {kDateTime, "'日期:' yyyy", ColumnKind::DateTime, "日期: 2024"},
        {Value(), "yyyy-mm-dd", ColumnKind::Date, ""},
        {Value(), "yyyy-mm-dd;'无'", ColumnKind::Date, "无"},
        {"2024-03-01", "yyyy年mm月dd日", ColumnKind::Date, "2024年03月01日"},
        {"2024-03-01 10:20:30", "hh:mm", ColumnKind::DateTime, "10:20"},
        {"not a date", "yyyy-mm-dd", ColumnKind::Date, "not a date"},
    });
}

TEST(ColumnFormat, Text)
{
    // Each "@" takes the next character and other signs are copied. "!@@" on "abc" gives "!", "a",
    // "b" and drops the "c"; with too few characters the places left over become spaces. A format
    // without "@" leaves the text whole.
    check({
        {"abcd", "@@@@", ColumnKind::String, "abcd"},
        {"1234567890", "(@@@) @@@-@@@@", ColumnKind::String, "(123) 456-7890"},
        {"abc", "!!!", ColumnKind::String, "abc"}, // only "@" stands for a character
        {"abc", "!@@", ColumnKind::String, "!ab"},
        {"ab", "@@@@", ColumnKind::String, "ab  "},
        {"abcdef", "@@-@@", ColumnKind::String, "ab-cd"}, // the format's shape, not the text's length
        {"abc", "[general]", ColumnKind::String, "abc"},
        {"abc", "", ColumnKind::String, "abc"},
        {"12", "#,##0.00", ColumnKind::String, "12"}, // a text column keeps its text
        {Value(), "@@@;'none'", ColumnKind::String, "none"},
        {Value(), "@@@", ColumnKind::String, ""},
        {"x", "[red]@", ColumnKind::String, "x", 255},
    });
}

TEST(ColumnFormat, RegionalNamesFollowTheSettings)
{
    // Kept as a copy, so that the call to setRegionalFormats below cannot change it too.
    const pb::RegionalFormats saved = pb::regionalFormats();
    pb::RegionalFormats s;
    s.shortDate = QStringLiteral("dd.mm.yyyy");
    s.time = QStringLiteral("hh:mm");
    s.currency = QStringLiteral("$#,##0.00;($#,##0.00)");
    pb::setRegionalFormats(s);
    // A regional format may hold sections itself: -3 takes the second one and shows ($3.00), where
    // the default settings give ¥-3.00.
    check({
        {kDateTime, "[shortdate] [time]", ColumnKind::DateTime, "01.03.2024 09:05"},
        {kDate, "[general]", ColumnKind::Date, "01.03.2024"},
        {-3, "[currency]", ColumnKind::Number, "($3.00)"},
    });
    // The checks above do not leave the test on failure, so this line is still reached. Without
    // it, later tests in the same process would see "dd.mm.yyyy" and the dollar sign.
    pb::setRegionalFormats(saved);
    EXPECT_EQ(pb::formatText(kDate, QStringLiteral("[shortdate]")), QStringLiteral("2024-03-01"));
}

TEST(ColumnFormat, RoundHalfAway)
{
    struct C {
        double x;
        int decimals;
        double expected;
    };
    // 1.005 and 2.675 are stored slightly below their decimal figures, so rounding the exact
    // binary value would go down. Negative decimals round left of the point: 1234.5678 at -2 gives
    // 1200.
    for (const C &c : std::vector<C>{{2.675, 2, 2.68},
                                     {1.005, 2, 1.01},
                                     {-1.005, 2, -1.01},
                                     {2.5, 0, 3},
                                     {-2.5, 0, -3},
                                     {1234.5678, -2, 1200},
                                     {0.125, 2, 0.13},
                                     {1e15 + 0.5, 0, 1e15 + 1}}) {
        EXPECT_DOUBLE_EQ(pb::roundHalfAwayFromZero(c.x, c.decimals), c.expected) << c.x << " @" << c.decimals;
    }
}

TEST(CodeTable, ParseAndLookUpBothWays)
{
    struct C {
        const char *values;
        QList<QPair<QString, QString>> entries;
    };
    // "~t" and a real tab both part display from data, and "~/" is a slash inside an entry rather
    // than its end. An entry without a tab serves as both display and data.
    for (const C &c : std::vector<C>{
             {"男~t1/女~t2/", {{"男", "1"}, {"女", "2"}}},
             {"男\t1/女\t2/", {{"男", "1"}, {"女", "2"}}},
             {"否~t0/是~t1/", {{"否", "0"}, {"是", "1"}}},
             {"~t0/是~t1/", {{"", "0"}, {"是", "1"}}}, // "0" shown blank
             {"a~/b~tx/", {{"a/b", "x"}}},
             {"男~t1/女~t2", {{"男", "1"}, {"女", "2"}}}, // no closing slash
             {"only/", {{"only", "only"}}},
             {"", {}},
         }) {
        const pb::CodeTable t = pb::CodeTable::parse(QString::fromUtf8(c.values));
        QList<QPair<QString, QString>> got;
        for (const auto &e : t.entries())
            got.append({e.display, e.data});
        EXPECT_EQ(got, c.entries) << c.values;
        // What is written back reads back the same.
        const pb::CodeTable again = pb::CodeTable::parse(t.toSource());
        // Entries are compared here, not source text, because different spellings, such as a
        // missing closing slash, stand for the same table.
        QList<QPair<QString, QString>> back;
        for (const auto &e : again.entries())
            back.append({e.display, e.data});
        EXPECT_EQ(back, c.entries) << c.values << " written as " << t.toSource().toStdString();
    }

    const pb::CodeTable sex = pb::CodeTable::parse(QStringLiteral("男~t1/女~t2/"));
    QString text;
    ASSERT_TRUE(sex.displayFor(Value("1"), &text));
    EXPECT_EQ(text, QStringLiteral("男"));
    ASSERT_TRUE(sex.displayFor(Value(2.0), &text)); // a number column holds 2
    EXPECT_EQ(text, QStringLiteral("女"));
    EXPECT_FALSE(sex.displayFor(Value("3"), &text));
    EXPECT_FALSE(sex.displayFor(Value(), &text));
    QString data;
    ASSERT_TRUE(sex.dataFor(QStringLiteral("女"), &data));
    EXPECT_EQ(data, QStringLiteral("2"));
    EXPECT_FALSE(sex.dataFor(QStringLiteral("其他"), &data));

    // Data values differing only in case must stay apart: a lookup ignoring case would stop at "x"
    // and answer "A".
    const pb::CodeTable names = pb::CodeTable::parse(QStringLiteral("A~tx/B~tX/"));
    ASSERT_TRUE(names.displayFor(Value("X"), &text)); // text data match exactly
    EXPECT_EQ(text, QStringLiteral("B"));
}
