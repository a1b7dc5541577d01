// One table of display formats through both roads to the format engine: the
// run time's String() and what a DataWindow column shows.

#include "platform/datawindow/DataStore.h"
#include "platform/runtime/Builtins.h"

#include <gtest/gtest.h>

using pb::Value;

namespace
{

// Values are given by their own type and the column type separately, as only the column road uses
// the latter.
struct Case {
    Value value;
    const char *type; // the column's type in the DataWindow source
    const char *format;
    const char *shown;
};

// A DataStore with one column `c` of `type` shown through `format`, holding `v`.
QString columnShows(const Case &c)
{
    // The two-argument arg() fills both places in one pass. The format goes between double quotes
    // as it stands, so a case's format must not contain a double quote.
    const QString syntax = QStringLiteral(R"(release 12.5;
datawindow(units=0 processing=0 )
detail(height=80 )
table(column=(type=%1 updatewhereclause=yes name=c dbname="c" ) )
column(band=detail id=1 x="0" y="0" height="80" width="400" format="%2" name=c visible="1" )
)")
                               .arg(QString::fromUtf8(c.type), QString::fromUtf8(c.format));
    pb::DataStore ds;
    QString error;
    // The error text is returned as if it were the shown value, so a failed Create appears as a
    // readable mismatch in the test.
    if (ds.Create(syntax, &error) != 1)
        return QStringLiteral("(no DataWindow: %1)").arg(error);
    const long row = ds.InsertRow(0);
    // A null case skips SetItem and relies on the column of the new row being null.
    if (!c.value.isNull())
        ds.SetItem(row, "c", c.value);
    return ds.displayText(QStringLiteral("c"), row);
}

} // namespace

TEST(OneFormatCore, StringAndColumnShowTheSame)
{
    const QDateTime stamp(QDate(2024, 3, 5), QTime(14, 7, 9));
    // Digits beyond the placeholders are kept, so 1234 under "000" stays 1234. The null section is
    // the fourth for numbers but the second for text, which the last two rows check.
    const std::vector<Case> cases = {
        // the forms the lists use
        {1234.5, "real", "#,##0.00", "1,234.50"},
        {1234.5, "real", "#,##0", "1,235"},
        {-1234.5, "real", "#,##0.00", "-1,234.50"},
        {12.5, "real", "[general]", "12.5"},
        {12.5, "real", "[GENERAL]", "12.5"},
        {7, "long", "000", "007"},
        {1234, "long", "000", "1234"},
        {stamp, "datetime", "[shortdate] [time]", "2024-03-05 14:07:09"},
        {stamp, "datetime", "yyyy-mm-dd hh:mm:ss", "2024-03-05 14:07:09"},
        {stamp, "datetime", "[general]", "2024-03-05 14:07:09"},
        {QDate(2024, 3, 5), "date", "yyyy年mm月", "2024年03月"},
        {QDate(2024, 3, 5), "date", "yyyyMMdd", "20240305"},
        {QTime(14, 5), "time", "h:mm am/pm", "2:05 pm"},
        // where the two roads once answered differently
        {3, "real", "[currency]", "¥3.00"},
        {-3, "real", "[currency]", "¥-3.00"},
        {1e16, "real", "0", "10000000000000000"},
        {2.675, "real", "0.00", "2.68"},
        {-0.001, "real", "0.00", "0.00"},
        {"abcdef", "char(10)", "@@-@@", "ab-cd"},
        {"abc", "char(10)", "!@@", "!ab"},
        {"ab", "char(10)", "@@@@", "ab  "},
        {"12", "char(10)", "0.00", "12"},
        {"13912345678", "char(11)", "@@@-@@@@-@@@@", "139-1234-5678"},
        // sections
        {-5, "real", "#,##0.00;(#,##0.00)", "(5.00)"},
        {0, "real", "#,##0.00;(#,##0.00);'-'", "-"},
        {Value(), "real", "#,##0;-#,##0;0;'无'", "无"},
        {Value(), "char(10)", "@@@;'none'", "none"},
    };
    for (const Case &c : cases) {
        const QString expected = QString::fromUtf8(c.shown);
        // String() is told no column type, so the value's own type decides: "12" under "0.00" is
        // text and stays "12".
        EXPECT_EQ(pb::String(c.value, QString::fromUtf8(c.format)), expected)
            << "String() of " << c.value.toString().toStdString() << " with " << c.format;
        // Both roads are held to the same written answer rather than to each other, so an error
        // they share would still fail.
        EXPECT_EQ(columnShows(c), expected)
            << c.type << " column of " << c.value.toString().toStdString() << " with " << c.format;
    }
}
