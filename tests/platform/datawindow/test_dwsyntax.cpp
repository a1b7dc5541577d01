/*
 * Checks that DataWindow source text turns into a DwModel and back without loss. Fixture texts go
 * through fromSyntax, and the resulting model is inspected field by field, or written out with
 * toSyntax and parsed again. Further tests look at the layout of the emitted text, at the messages
 * for malformed input, and at how DataStore::Create passes parser results on to its caller.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DwModel.h"
#include "tests/platform/datawindow/DwFixtures.h"

using pb::dw::ColKind;
using pb::dw::DwModel;

TEST(DwSyntax, ParsesBandsTableGroupsAndObjects)
{
    DwModel m;
    QString err;
    ASSERT_TRUE(DwModel::fromSyntax(dwtest::saleSyntax(), &m, &err)) << err.toStdString();
    EXPECT_EQ(m.release, "12.5");
    EXPECT_EQ(m.dw.get("processing"), "1");
    EXPECT_EQ(m.dw.get("print.orientation"), "2");
    // ASSERT rather than EXPECT, because the lines below index up to columns[7]. A wrong size ends
    // the test here instead of reading past the end.
    ASSERT_EQ(m.columns.size(), 8);
    EXPECT_EQ(m.columns[0].name, "orderno");
    EXPECT_EQ(m.columns[0].size, 30);
    EXPECT_EQ(m.columns[0].kind, ColKind::String);
    EXPECT_EQ(m.columns[3].kind, ColKind::Number);
    EXPECT_EQ(m.columns[6].kind, ColKind::DateTime);
    EXPECT_TRUE(m.columns[7].isKey());
    ASSERT_EQ(m.columns[5].codeTable().size(), 2);
    EXPECT_EQ(m.columns[5].codeTable()[1].display, "是");
    EXPECT_EQ(m.columns[5].codeTable()[1].data, "1");
    EXPECT_EQ(m.table.get("update"), "sale");
    ASSERT_EQ(m.groups.size(), 1);
    EXPECT_EQ(m.groups[0].by, QStringList{"pname"});
    EXPECT_EQ(m.groups[0].props.get("newpage"), "yes");
    // Order matters as well as content: the level 1 group wraps the detail band, with its header
    // before it and its trailer after it.
    EXPECT_EQ(m.bandNames(), (QStringList{"header", "header.1", "detail", "trailer.1", "summary", "footer"}));
    // A tilde-escaped expression becomes "default<TAB>expression".
    EXPECT_EQ(m.object("r_1")->props.get("visible"), "1\tif(currentrow() = getrow(),1,0)");
    EXPECT_EQ(m.object("t_1")->props.get("text"), "合计\tif(rowcount() > 2, \"多\", \"少\")");
    // A quoted value directly followed by the next attribute.
    EXPECT_EQ(m.object("getrow")->props.get("expression"), "getrow()");
    EXPECT_EQ(m.object("getrow")->props.get("border"), "0");
    EXPECT_EQ(m.extra.size(), 1); // htmltable kept as written
}

TEST(DwSyntax, RoundTripKeepsTheModel)
{
    const QString sources[] = {dwtest::saleSyntax(), dwtest::dddwSyntax()};
    for (const QString &src : sources) {
        DwModel a, b;
        QString err;
        ASSERT_TRUE(DwModel::fromSyntax(src, &a, &err)) << err.toStdString();
        const QString text = a.toSyntax();
        ASSERT_TRUE(DwModel::fromSyntax(text, &b, &err)) << err.toStdString() << text.toStdString();
        EXPECT_TRUE(a == b) << text.toStdString();
        // Compares the second output with the first, not with src, so toSyntax may lay text out
        // differently from the source but must then be stable.
        EXPECT_EQ(b.toSyntax(), text);
        EXPECT_EQ(a.arguments, b.arguments);
    }
}

TEST(DwSyntax, EmittedTextServesLineScans)
{
    DwModel m;
    QString err;
    ASSERT_TRUE(DwModel::fromSyntax(dwtest::saleSyntax(), &m, &err));
    m.object("qty")->props.set("row_in_detail", "2", false);
    const QString s = m.toSyntax();
    // The pattern finds a line feed whose preceding character is not a carriage return, so one
    // bare LF after any other character fails the test.
    EXPECT_FALSE(s.contains(QRegularExpression("[^\r]\n"))) << "every line ends with CRLF";
    // group clause: by=(...) list, then the new-page flag inside the clause
    int p1 = s.indexOf("group(level=1");
    ASSERT_GE(p1, 0);
    int p2 = s.indexOf("by=(", p1);
    ASSERT_GT(p2, p1);
    // p2 + 3 is the opening parenthesis of "by=(". The first ')' found from there closes the list
    // and the next one closes the group clause, so the flag must lie between "group(" and that
    // second ')'.
    p2 = s.indexOf(')', p2 + 3);
    p2 = s.indexOf(')', p2 + 1);
    EXPECT_TRUE(s.mid(p1, p2 - p1 + 1).toLower().contains("newpage=y"));
    // column lines: name=X and row_in_detail=N each followed by a blank
    int at = s.indexOf("\r\ncolumn(band=detail id=3");
    ASSERT_GE(at, 0);
    // The match starts with its own CRLF, so the search for the line's end starts at at + 7 to get
    // past it.
    QString line = s.mid(at, s.indexOf("\r\n", at + 7) - at);
    EXPECT_TRUE(line.contains("name=qty ")) << line.toStdString();
    // The trailing blank is part of the check: without it, a value such as 20 would match too.
    EXPECT_TRUE(line.contains("row_in_detail=2 ")) << line.toStdString();
    // table columns do not begin a line with "column("
    EXPECT_EQ(s.count("\r\ncolumn("), 7);
}

TEST(DwSyntax, ErrorsNameLineAndColumn)
{
    // In the third text the quote is never closed, so the ')' counts as string content and the
    // string is reported, not a missing parenthesis.
    const struct {
        const char *text;
        const char *expect;
    } cases[] = {
        {"release 12.5;\r\ndatawindow(units=0 ", "')' expected"},
        {"release 12.5;\r\ndatawindow(units=0)\r\ntext(band=header text=\"open )", "unterminated string"},
        {"release 12.5;\r\ndatawindow(units 0)", "'=' expected"},
        {"release 12.5;\r\n= (x=1)", "clause expected"},
        {"", "empty"},
    };
    for (const auto &c : cases) {
        DwModel m;
        QString err;
        EXPECT_FALSE(DwModel::fromSyntax(QString::fromUtf8(c.text), &m, &err)) << c.text;
        EXPECT_TRUE(err.contains(c.expect)) << err.toStdString();
        EXPECT_TRUE(err.startsWith("Line ")) << err.toStdString();
    }
}

TEST(DwSyntax, CreateAnswersParserErrors)
{
    pb::DataStore ds;
    QString err;
    EXPECT_EQ(ds.Create("release 12.5;\r\ndatawindow(units=0 ", &err), -1);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_FALSE(ds.hasObject());
    // Reuses the store and err from the failed call, so success must also clear the old message.
    EXPECT_EQ(ds.Create(dwtest::saleSyntax(), &err), 1);
    EXPECT_TRUE(err.isEmpty());
    EXPECT_EQ(ds.Describe("DataWindow.Column.Count"), "8");
}
