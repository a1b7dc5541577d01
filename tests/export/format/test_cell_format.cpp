// A control's cell format read from its description: property checks,
// alignment, colours, fonts, regional money and number formats.
#include "export/field/n_dwr_field.h"
#include "export/field/test_seams.h"
#include "export/writer/n_dwr_colors.h"
#include "export/writer/n_dwr_format.h"
#include "export/writer/n_dwr_workbook.h"
#include "export/writer/n_dwr_worksheet.h"
#include "export/writer/n_xls_format.h"
#include "platform/datawindow/DataStore.h"
#include "platform/runtime/DisplayFormat.h"
#include "platform/win/Registry.h"

#include <gtest/gtest.h>

#include "tests/export/field/FieldFixture.h"
#include "tests/support/XlsReader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

using tallyra::test::ScriptedField;

namespace
{

// A format that records what its setters were given.
class RecordingFormat : public n_dwr_format
{
public:
    // One entry per setter call, in call order, so comparing the whole list also proves that
    // nothing else was set. The format handle is dropped, and destroyformat leaves no entry, so
    // releasing a format cannot disturb an expected list.
    QStringList calls;
    void setnumformat(uint32_t, const QString &v) override { calls << "num " + v; }
    void setfontname(uint32_t, const QString &v) override { calls << "face " + v; }
    void setfontsize(uint32_t, int32_t v) override { calls << QString("size %1").arg(v); }
    void setfontitalic(uint32_t, int32_t v) override { calls << QString("italic %1").arg(v); }
    void setfontunderline(uint32_t, int32_t v) override { calls << QString("underline %1").arg(v); }
    void setfontweight(uint32_t, int32_t v) override { calls << QString("weight %1").arg(v); }
    void sethalign(uint32_t, int32_t v) override { calls << QString("halign %1").arg(v); }
    void setfgcolor(uint32_t, uint32_t v) override { calls << QString("fg %1").arg(v); }
    void setbgcolor(uint32_t, uint32_t v) override { calls << QString("bg %1").arg(v); }
    void setrotation(uint32_t, int32_t v) override { calls << QString("rotation %1").arg(v); }
    void destroyformat(uint32_t) override {}
};

// A format of the older writer that records what its setters were given.
class RecordingLegacyFormat : public n_xls_format
{
public:
    // Same idea as in RecordingFormat, but these setters have no handle and the alignment arrives
    // as a word, not a number. The entry names differ too: "color" here is "fg" there, and "font"
    // is "face".
    QStringList calls;
    int16_t of_set_align(const QString &v) override { return record("align " + v); }
    int16_t of_set_num_format(const QString &v) override { return record("num " + v); }
    int16_t of_set_color(int32_t v) override { return record(QString("color %1").arg(v)); }
    int16_t of_set_bg_color(int32_t v) override { return record(QString("bg %1").arg(v)); }
    int16_t of_set_font(const QString &v) override { return record("font " + v); }
    int16_t of_set_size(int16_t v) override { return record(QString("size %1").arg(v)); }
    // A bool goes through arg() as an integer, so the entry reads "italic 1" or "italic 0", never
    // "true" or "false". The same holds for bold.
    int16_t of_set_italic(bool v) override { return record(QString("italic %1").arg(v)); }
    int16_t of_set_underline(int16_t v) override { return record(QString("underline %1").arg(v)); }
    int16_t of_set_bold(bool v) override { return record(QString("bold %1").arg(v)); }

private:
    // Gives 0 for every setter, so the 1 and -1 that the tests expect come from the field's own
    // methods and are not passed through from the format.
    int16_t record(const QString &call)
    {
        calls << call;
        return 0;
    }
};

// A colour table whose system colours are all one known colour.
class FixedSystemColours : public n_dwr_colors
{
public:
    // The index is ignored: any system colour a field looks up becomes 0x123456, so the results do
    // not depend on the desktop's colours.
    uint32_t getsyscolor(int16_t) const override { return 0x123456; }
};

// A parent band with a settable background that counts how often it is asked. The count lets a
// test tell a field that used its own colour from one that consulted the band and happened to get
// the same number.
struct Band : n_dwr_band_base {
    int32_t colour = 0;
    int asked = 0;
    int32_t of_descr_bg_color() override
    {
        ++asked;
        return colour;
    }
};

// Registry key of the user's regional settings. The tests write values here that differ from the
// run time's forms, so a format taken from the registry would show up in the result.
const QString kInternational = "HKEY_CURRENT_USER\\Control Panel\\International";

} // namespace

// ---------------------------------------------------------------- property check

TEST(CellFormatProperty, AnswersSplitIntoValueAndExpression)
{
    pb::DataStore ds;
    struct Case {
        QString name;
        QString request;
        QString answer;
        int16_t result;
        QString value;
        bool flag;
        QString expr;
    };
    // A name is asked as "c." plus the name, while a leading "::" is cut off and the rest asked as
    // it stands. Quotes are removed only when a tab is present, and the split is at the first tab,
    // so "1\ta\tb" gives "1" and "a\tb". Blanks after the tab come back as text but do not raise
    // the flag. The answers "!", "?" and empty are failures.
    const QList<Case> cases = {
        {"Font.Face", "c.Font.Face", "Arial", 1, "Arial", false, "old"},
        {"::Datawindow.Color", "Datawindow.Color", "255", 1, "255", false, "old"},
        {"Color", "c.Color", "\"0\tif(x>0,1,0)\"", 1, "0", true, "if(x>0,1,0)"},
        {"Color", "c.Color", "\"5\t   \"", 1, "5", false, "   "},
        {"Color", "c.Color", "\tabc", 1, "", true, "abc"},
        {"Color", "c.Color", "\"1\ta\tb\"", 1, "1", true, "a\tb"},
        {"Color", "c.Color", "\"quoted\"", 1, "\"quoted\"", false, "old"},
        {"Color", "c.Color", "!", -1, "keep", false, "old"},
        {"Color", "c.Color", "?", -1, "keep", false, "old"},
        {"Color", "c.Color", "", -1, "keep", false, "old"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        ScriptedField f(ds);
        f.answers[c.request] = c.answer;
        bool flag = false;
        // The seeds show which outputs were written: "old" must survive when there is no tab, and
        // "keep" must survive when the check fails.
        QString expr = "old", value = "keep";
        EXPECT_EQ(f.of_check_property(c.name, flag, expr, value), c.result);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(expr, c.expr);
        // Exactly one request per check; a second Describe for the same property would fail here.
        EXPECT_EQ(f.requests, QStringList{c.request});
    }
    // A field with no data store attached must report -1 and leave the caller's value alone
    // instead of asking for anything.
    n_dwr_field unbound;
    bool flag = false;
    QString expr, value = "keep";
    EXPECT_EQ(unbound.of_check_property("Color", flag, expr, value), -1);
    EXPECT_EQ(value, "keep");
}

// ---------------------------------------------------------------- alignment

TEST(CellFormatAlignment, NumbersAndWords)
{
    pb::DataStore ds;
    struct Case {
        QString answer;
        QString coltype;
        int32_t number;
        QString word;
    };
    // With "!" the column type decides: "n" goes right, "s" and "d" go left. The two readers part
    // on text that is no number: "x" on a number column gives 0 from of_descr_alignment2 but
    // "right" from of_descr_alignment. For an expression, the part before the tab counts, here 1.
    const QList<Case> cases = {
        {"0", "n", 0, "left"},      {"1", "s", 1, "right"}, {"2", "n", 2, "center"},
        {"3", "s", 3, "justified"}, {"!", "n", 1, "right"}, {"!", "s", 0, "left"},
        {"!", "d", 0, "left"},      {"x", "n", 0, "right"}, {"\"1\tif(a,0,2)\"", "s", 1, "right"},
    };
    for (const Case &c : cases) {
        ScriptedField f(ds);
        f.answers["c.alignment"] = c.answer;
        f.is_coltype = c.coltype;
        EXPECT_EQ(f.of_descr_alignment2(), c.number) << c.answer.toStdString();
        EXPECT_EQ(f.of_descr_alignment(), c.word) << c.answer.toStdString();
    }
}

TEST(CellFormatAlignment, ExpressionIsEvaluatedAtTheRowTheCellShows)
{
    pb::DataStore ds;
    // The second argument is the row count, so row 11, which this test needs, is at first just
    // past the end.
    ScriptedField f(ds, 10);
    f.answers = {{"c.alignment", "\"1\tif(a=\"x\",0,2)\""}, {"evaluate(\"if(a=\"x\",0,2)\", 11)", " 2 "}};
    // Describing comes first because it takes the expression out of the answer; of_eval_alignment
    // then evaluates that text for a row.
    EXPECT_EQ(f.of_descr_alignment2(), 1);
    EXPECT_TRUE(f.ib_alignment_expr);
    auto format = std::make_shared<RecordingFormat>();
    f.inv_format = format;
    // The cell shows row 10 + 2 - 1 = 11, which is the row named in the scripted evaluate request.
    f.ii_row_in_detail = 2;
    // Row 11 exceeds the 10 rows, so the call fails before the format is touched. With the count
    // raised to 11 the same call succeeds, and " 2 " is read as 2 despite its blanks.
    EXPECT_EQ(f.of_eval_alignment(10), -1);
    EXPECT_TRUE(format->calls.isEmpty());
    f.il_dw_row_count = 11;
    EXPECT_EQ(f.of_eval_alignment(10), 1);
    EXPECT_EQ(format->calls, QStringList{"halign 2"});
}

TEST(CellFormatAlignment, OlderFormatTakesTheWordOfTheRowsAlignment)
{
    pb::DataStore ds;
    struct Case {
        QString answer;
        QString coltype;
        int32_t rows;
        int16_t result;
        QString call; // empty: nothing set
    };
    // The row's answer is turned into a word. Answers that are no known alignment fall back on the
    // column type: "!" on "n" gives right, "x" on "s" and "7" on "d" give left. In the last case
    // there are 10 rows but row 11 is wanted, so nothing is set.
    const QList<Case> cases = {
        {" 0 ", "n", 11, 1, "align left"}, {"1", "s", 11, 1, "align right"},
        {"2", "n", 11, 1, "align center"}, {"3", "s", 11, 1, "align justified"},
        {"!", "n", 11, 1, "align right"},  {"x", "s", 11, 1, "align left"},
        {"7", "d", 11, 1, "align left"},   {"1", "s", 10, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString() + " " + c.coltype.toStdString());
        ScriptedField f(ds, c.rows);
        f.is_coltype = c.coltype;
        // The expression is put in directly, without a describing call, so this test covers
        // evaluation alone.
        f.is_alignment_expr = "if(a=\"x\",0,2)";
        f.ii_row_in_detail = 2;
        f.answers = {{"evaluate(\"if(a=\"x\",0,2)\", 11)", c.answer}};
        RecordingLegacyFormat format;
        EXPECT_EQ(f.of_eval_alignment(format, 10), c.result);
        EXPECT_EQ(format.calls, c.call.isEmpty() ? QStringList() : QStringList{c.call});
    }
}

// ---------------------------------------------------------------- colours

TEST(CellFormatColours, TextAndBackground)
{
    pb::DataStore ds;
    struct Case {
        bool bandBg;
        QHash<QString, QString> answers;
        int32_t bandColour;
        int32_t fg;
        int32_t bg;
        bool bgExpr;
        int bandAsked;
    };
    const QHash<QString, QString> dwColour = {{"Datawindow.Color", "12632256"}};
    // Takes its argument by value, so the window colour is added to a copy. Each case thus has a
    // Datawindow.Color to fall back on.
    auto with = [&](QHash<QString, QString> a) {
        a.insert(dwColour);
        return a;
    };
    // Without the band option, mode 1 gives 1073741824 whatever the colour says, and mode 0 gives
    // the colour itself. With the option, an ordinary colour still wins, but 536870912 hands over
    // to the band, giving 5. The same value with an expression stays, because the row decides
    // later. A band colour of 553648127, or a control without a background colour, ends at the
    // window's 12632256.
    const QList<Case> cases = {
        {false, with({{"c.Color", "255"}}), 0, 255, 1073741824, false, 0},
        {false, with({{"c.Background.Mode", "1"}, {"c.Background.Color", "255"}}), 0, 0, 1073741824, false,
         0},
        {false, with({{"c.Background.Mode", "0"}, {"c.Background.Color", "536870912"}}), 0, 0, 536870912,
         false, 0},
        {false, with({{"c.Background.Mode", "0"}, {"c.Background.Color", "\"255\tif(a,1,2)\""}}), 0, 0, 255,
         true, 0},
        {true, with({{"c.Background.Mode", "0"}, {"c.Background.Color", "16777215"}}), 5, 0, 16777215, false,
         0},
        {true, with({{"c.Background.Mode", "0"}, {"c.Background.Color", "536870912"}}), 5, 0, 5, false, 1},
        {true, with({{"c.Background.Mode", "0"}, {"c.Background.Color", "\"536870912\tif(a,1,2)\""}}), 5, 0,
         536870912, true, 0},
        {true, with({{"c.Background.Mode", "1"}, {"c.Background.Color", "255"}}), 553648127, 0, 12632256,
         false, 1},
        {true, with({{"c.Background.Mode", "0"}}), 5, 0, 12632256, false, 1},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(i++);
        ScriptedField f(ds);
        f.answers = c.answers;
        Band band;
        band.colour = c.bandColour;
        f.of_setparentband(&band);
        f.of_use_band_bg(c.bandBg);
        EXPECT_EQ(f.of_descr_color2(), c.fg);
        EXPECT_EQ(f.of_descr_bg_color2(), c.bg);
        EXPECT_EQ(f.ib_bg_color_expr, c.bgExpr);
        // The band must be asked at most once, and not at all when the control's own colour or
        // expression settles the matter.
        EXPECT_EQ(band.asked, c.bandAsked);
    }
}

// The newer format takes plain colour values here, not palette indexes.
TEST(CellFormatColours, ExpressionsPerRow)
{
    pb::DataStore ds;
    ScriptedField f(ds, 10);
    f.is_color_expr = "c1";
    f.is_bg_color_expr = "c2";
    f.answers = {{"evaluate(\"c1\", 11)", "255"}, {"evaluate(\"c2\", 11)", "!"}};
    auto format = std::make_shared<RecordingFormat>();
    f.inv_format = format;
    f.ii_row_in_detail = 2;
    // Row 10 + 2 - 1 = 11 is past the 10 rows, so this call leaves no entry; the list checked at
    // the end starts with the later "fg 255".
    EXPECT_EQ(f.of_eval_color(10), -1);
    f.il_dw_row_count = 11;
    EXPECT_EQ(f.of_eval_color(10), 1);
    // "!" is not a failure for the background on this path: it sets 0 and returns 1. The overload
    // for the older format returns -1 for an answer that is no number.
    EXPECT_EQ(f.of_eval_bg_color(10), 1);
    EXPECT_EQ(format->calls, QStringList({"fg 255", "bg 0"}));
}

TEST(CellFormatColours, OlderFormatTakesPaletteIndexes)
{
    pb::DataStore ds;
    // The first distinct colour of a table gets index 63; the window
    // background code, taken as it is, 65.
    enum Op { DescrColor, DescrBg, EvalColor, EvalBg, SetColor, SetBg };
    struct Case {
        Op op;
        QHash<QString, QString> answers;
        int32_t rows;
        int16_t result;
        QString call; // empty: nothing set
    };
    const QString row = "evaluate(\"e\", 3)";
    // Three families of methods with different failure rules. The describing ones return the
    // palette index itself, or -1. The evaluating ones return 1 or -1 and set nothing on failure.
    // The setting ones return 1 in every case here, even for a negative colour or a row past the
    // end, so for them only the recorded call shows whether something was set.
    const QList<Case> cases = {
        {DescrColor, {{"c.Color", "255"}}, 5, 63, ""},
        {DescrColor, {{"c.Color", "!"}}, 5, -1, ""},
        {DescrColor, {{"c.Color", "red"}}, 5, -1, ""},
        {DescrBg, {{"c.Background.Mode", "0"}, {"c.Background.Color", "255"}}, 5, 63, ""},
        {DescrBg, {{"c.Background.Mode", "1"}, {"c.Background.Color", "255"}}, 5, -1, ""},
        {DescrBg, {{"c.Background.Mode", "0"}}, 5, -1, ""},
        {EvalColor, {{row, "255"}}, 5, 1, "color 63"},
        {EvalColor, {{row, "1073741824"}}, 5, 1, "color 63"}, // resolved to the system colour first
        {EvalColor, {{row, "!"}}, 5, -1, ""},
        {EvalColor, {{row, "255"}}, 2, -1, ""},
        {EvalBg, {{row, "255"}}, 5, 1, "bg 63"},
        {EvalBg, {{row, "x"}}, 5, -1, ""},
        {SetColor, {{row, "255"}}, 5, 1, "color 63"},
        {SetColor, {{row, "1073741824"}}, 5, 1, "color 65"}, // the code itself
        {SetColor, {{row, "-5"}}, 5, 1, ""},
        {SetColor, {{row, "0"}}, 5, 1, "color 63"}, // black is a colour too
        {SetColor, {{row, "!"}}, 5, 1, "color 63"}, // no number: 0
        {SetColor, {{row, "255"}}, 2, 1, ""},
        {SetBg, {{row, "255"}}, 5, 1, "bg 63"},
        {SetBg, {{row, "1073741824"}}, 5, 1, "bg 65"},
        {SetBg, {{row, "0"}}, 5, 1, "bg 63"},
        {SetBg, {{row, "x"}}, 5, 1, "bg 63"},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(i++);
        ScriptedField f(ds, c.rows);
        // A new table for each case, since indexes are handed out as colours arrive; with a shared
        // table the second distinct colour would no longer get 63.
        FixedSystemColours colours;
        f.invo_colors = &colours;
        f.answers = c.answers;
        // Both expressions get the same text, so one scripted answer serves whichever method the
        // case picks. The describing cases do not need it.
        f.is_color_expr = f.is_bg_color_expr = "e";
        RecordingLegacyFormat format;
        int16_t result = 0;
        switch (c.op) {
        case DescrColor:
            result = f.of_descr_color();
            break;
        case DescrBg:
            result = f.of_descr_bg_color();
            break;
        case EvalColor:
            result = f.of_eval_color(format, 3);
            break;
        case EvalBg:
            result = f.of_eval_bg_color(format, 3);
            break;
        case SetColor:
            result = f.of_set_color(format, 3);
            break;
        case SetBg:
            result = f.of_set_bg_color(format, 3);
            break;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(format.calls, c.call.isEmpty() ? QStringList() : QStringList{c.call});
    }
}

// ---------------------------------------------------------------- fonts

TEST(CellFormatFont, DescribedFont)
{
    pb::DataStore ds;
    struct Case {
        QString property;
        QString answer;
        QString result; // what the reader gives, as text
    };
    // Defaults apply to "!" and to text that is no number: height 10, weight 400, rotation 0.
    // Height and weight lose their sign, but the rotation keeps it. Bold means exactly 700, so 800
    // is not bold. For italic, "yes" in any of the tested spellings or "1" counts, while "true"
    // does not.
    const QList<Case> cases = {
        {"Font.Face", "!", "Arial"},
        {"Font.Face", "宋体", "宋体"},
        {"Font.Height", "-10", "10"},
        {"Font.Height", "12", "12"},
        {"Font.Height", "abc", "10"},
        {"Font.Height", "!", "10"},
        {"font.weight", "700", "700/1"},
        {"font.weight", "800", "800/0"},
        {"font.weight", "-700", "700/1"},
        {"font.weight", "!", "400/0"},
        {"Font.Italic", "Yes", "1"},
        {"Font.Italic", "YES", "1"},
        {"Font.Italic", "1", "1"},
        {"Font.Italic", "0", "0"},
        {"Font.Italic", "no", "0"},
        {"Font.Italic", "true", "0"},
        {"font.underline", "yes", "1"},
        {"font.underline", "0", "0"},
        {"font.underline", "!", "0"},
        // The rotation is handed on in tenths of a degree.
        {"font.escapement", "900", "900"},
        {"font.escapement", "2700", "2700"},
        {"font.escapement", "-450", "-450"},
        {"font.escapement", "x", "0"},
        {"font.escapement", "!", "0"},
        {"Font.Charset", "134", "134"},
        {"Font.Charset", "!", "0"},
        {"Font.Family", "2", "2"},
    };
    for (const Case &c : cases) {
        ScriptedField f(ds);
        f.answers["c." + c.property] = c.answer;
        QString got;
        // Each property goes to its own reader and the result is turned into text, so that one
        // table can hold them all. For the weight, both readers are joined: "700/1" is the number
        // 700 and bold.
        if (c.property == "Font.Face")
            got = f.of_descr_font_face();
        else if (c.property == "Font.Height")
            got = QString::number(f.of_descr_font_height());
        else if (c.property == "font.weight")
            got = QString("%1/%2").arg(f.of_descr_font_weight2()).arg(f.of_descr_font_weight() ? 1 : 0);
        else if (c.property == "Font.Italic")
            got = f.of_descr_font_italic() ? "1" : "0";
        else if (c.property == "font.underline")
            got = QString::number(f.of_descr_font_underline());
        else if (c.property == "font.escapement")
            got = QString::number(f.of_descr_font_escapement());
        else if (c.property == "Font.Charset")
            got = QString::number(f.of_descr_font_charset());
        else
            got = QString::number(f.of_descr_font_family());
        EXPECT_EQ(got, c.result) << c.property.toStdString() << " " << c.answer.toStdString();
    }
}

TEST(CellFormatFont, ExpressionsPerRow)
{
    pb::DataStore ds;
    // Three rows, so rows 1 and 2 can be evaluated while row 4 lies past the end.
    ScriptedField f(ds, 3);
    f.is_font_face_expr = "face";
    f.is_font_height_expr = "h";
    f.is_font_weight_expr = "w";
    f.is_font_italic_expr = "i";
    f.is_font_underline_expr = "u";
    f.is_font_escapement_expr = "e";
    // Only the requests this test makes are scripted. Row 1 has a blank font name and a weight
    // that is no number, to show that the two are treated differently.
    f.answers = {{"evaluate(\"face\", 1)", "   "},     {"evaluate(\"h\", 1)", "-12"},
                 {"evaluate(\"w\", 1)", "bold"},       {"evaluate(\"i\", 1)", "Yes"},
                 {"evaluate(\"u\", 1)", "0"},          {"evaluate(\"e\", 1)", "900"},
                 {"evaluate(\"face\", 2)", " Tahoma "}};
    auto format = std::make_shared<RecordingFormat>();
    f.inv_format = format;
    // A blank name is refused, since there is no font to set. On row 2 " Tahoma " is accepted and
    // trimmed.
    EXPECT_EQ(f.of_eval_font_face(1), -1);
    EXPECT_EQ(f.of_eval_font_height(1), 1);
    // "bold" is no number, so the weight falls back to 400 and the call still succeeds.
    EXPECT_EQ(f.of_eval_font_weight(1), 1);
    EXPECT_EQ(f.of_eval_font_italic(1), 1);
    EXPECT_EQ(f.of_eval_font_underline(1), 1);
    EXPECT_EQ(f.of_eval_font_escapement(1), 1);
    EXPECT_EQ(f.of_eval_font_face(2), 1);
    EXPECT_EQ(f.of_eval_font_height(4), -1);
    // Seven calls were made for rows 1 and 2 and one for row 4, but there are six entries: the
    // blank name and the row past the end left none.
    EXPECT_EQ(format->calls, QStringList({"size 12", "weight 400", "italic 1", "underline 0", "rotation 900",
                                          "face Tahoma"}));
}

TEST(CellFormatFont, OlderFormatTakesTheRowsFont)
{
    pb::DataStore ds;
    enum Op { Face, Height, Italic, Underline, Weight };
    struct Case {
        Op op;
        QString answer;
        int32_t rows;
        int16_t result;
        QString call; // empty: nothing set
    };
    // Height is stricter here than when described: "abc" gives -1 and sets nothing, where the
    // describing reader gives 10. Weight is lenient: text that is no number sets "bold 0" and
    // returns 1. The sign of "-700" is dropped, so it is bold. Row 3 with 2 rows fails for the
    // methods tried that way.
    const QList<Case> cases = {
        {Face, " Tahoma ", 5, 1, "font Tahoma"},
        {Face, "   ", 5, -1, ""},
        {Face, "Tahoma", 2, -1, ""},
        {Height, "-12", 5, 1, "size 12"},
        {Height, "abc", 5, -1, ""},
        {Height, "12", 2, -1, ""},
        {Italic, "Yes", 5, 1, "italic 1"},
        {Italic, "true", 5, 1, "italic 0"},
        {Italic, "1", 2, -1, ""},
        {Underline, "1", 5, 1, "underline 1"},
        {Underline, "no", 5, 1, "underline 0"},
        {Weight, "700", 5, 1, "bold 1"},
        {Weight, "-700", 5, 1, "bold 1"},
        {Weight, "800", 5, 1, "bold 0"},
        {Weight, "bold", 5, 1, "bold 0"},
        {Weight, "700", 2, -1, ""},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(i++);
        ScriptedField f(ds, c.rows);
        // All five expressions share one text, so the single answer for row 3 reaches whichever
        // method the case selects.
        f.is_font_face_expr = f.is_font_height_expr = f.is_font_italic_expr = f.is_font_underline_expr =
            f.is_font_weight_expr = "e";
        f.answers = {{"evaluate(\"e\", 3)", c.answer}};
        RecordingLegacyFormat format;
        int16_t result = 0;
        switch (c.op) {
        case Face:
            result = f.of_eval_font_face(format, 3);
            break;
        case Height:
            result = f.of_eval_font_height(format, 3);
            break;
        case Italic:
            result = f.of_eval_font_italic(format, 3);
            break;
        case Underline:
            result = f.of_eval_font_underline(format, 3);
            break;
        case Weight:
            result = f.of_eval_font_weight(format, 3);
            break;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(format.calls, c.call.isEmpty() ? QStringList() : QStringList{c.call});
    }
}

// ---------------------------------------------------------------- regional money

// The money format is the one the list shows "[currency]" with, whatever the
// machine's locale says; its signs beyond ASCII are quoted for the workbook.
TEST(CellFormatCurrency, ReadFromTheListsRegionalSettings)
{
    pb::DataStore ds;
    ScriptedField f(ds);
    // The registry says "$" while the forms below say "€"; the result must follow the forms.
    ASSERT_EQ(pb::RegistrySet(kInternational, "sCurrency", "$"), 1);
    ASSERT_EQ(pb::RegistrySet(kInternational, "iCurrency", "0"), 1);
    // The forms are shared by the whole process, so they are kept for restoring. No ASSERT stands
    // between the change and the restore; a failed one would leave the test early and leave the
    // euro form to later tests.
    const pb::RegionalFormats saved = pb::regionalFormats();
    pb::RegionalFormats forms = saved;
    forms.currency = "#.##0.00 €;-#.##0.00 €";
    pb::setRegionalFormats(forms);
    EXPECT_EQ(f.of_get_system_currency_format(), "#.##0.00 \"€\";-#.##0.00 \"€\"");
    pb::setRegionalFormats(saved);
    // The same field gives a new answer after the restore, so this method reads the forms at each
    // call, unlike of_change_format, which keeps the values it read first.
    EXPECT_EQ(f.of_get_system_currency_format(), "\"¥\"#,##0.00;\"¥\"-#,##0.00");
}

// ---------------------------------------------------------------- number formats

namespace
{

// The regional values pinned to the forms a system without settings gives,
// unless the test names another.
class NumberFormats : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before pinning, so TearDown can put back whatever the process held.
        saved_ = pb::regionalFormats();
        pb::RegionalFormats pinned;
        pinned.shortDate = "dd.MM.yyyy";
        pinned.longDate = "dd MMMM yyyy";
        pinned.time = "HH:mm";
        pinned.currency = "$#,##0.00;($#,##0.00)";
        pb::setRegionalFormats(pinned);
        // The conversion keeps regional values once read. Without this reset, a test could still
        // see the forms of the test that ran before it.
        resetSystemFormatsForTesting();
    }
    void TearDown() override
    {
        // Restore first, then reset, so that the next reader picks up the restored forms and not
        // the pinned ones.
        pb::setRegionalFormats(saved_);
        resetSystemFormatsForTesting();
    }
    // Sets one of the forms the list shows the bracketed names with.
    static void regional(QString pb::RegionalFormats::*form, const QString &value)
    {
        // Changes one form on a copy of the current set and writes the set back, so the other
        // pinned forms stay. It does not reset the kept values: call it before the first
        // conversion of a test, or reset afterwards.
        pb::RegionalFormats forms = pb::regionalFormats();
        forms.*form = value;
        pb::setRegionalFormats(forms);
    }

private:
    pb::RegionalFormats saved_;
};

} // namespace

TEST_F(NumberFormats, DisplayFormatsBecomeWorkbookFormats)
{
    pb::DataStore ds;
    struct Case {
        QString format;
        QString coltype; // also the control's type class
        QString expected;
    };
    // Names in brackets match in any letter case, and a "[currency]" takes the part of the money
    // form for its own section: the second one gives "($#,##0.00)". Single quotes become double
    // quotes and letters in them are lowered, so 'EUR' becomes "eur". Empty sections vanish, as
    // "0;;0.0" shows. A number keeps at most three sections here, and a date only its first. Empty
    // or blank text passes unchanged.
    const QList<Case> cases = {
        {"[General]", "n", "General"},
        {"[General]", "s", "General"},
        {"[General]", "d", "dd.MM.yyyy"},
        {"[General]", "dt", "dd.MM.yyyy"},
        {"[SHORTDATE] [Time]", "dt", "dd.MM.yyyy HH:mm"},
        {"[longdate]", "d", "dd MMMM yyyy"},
        {"[date]", "d", "dd.MM.yyyy"},
        {"#,##0.00;(#,##0.00);'-';'null'", "n", "#,##0.00;(#,##0.00);\"-\""},
        {"dd/mm/yyyy;'none'", "d", "dd/mm/yyyy"},
        {"@@@@", "s", "General"},
        {"[currency]", "n", "$#,##0.00"},
        {"[currency];[currency]", "n", "$#,##0.00;($#,##0.00)"},
        {"[Currency];[RED][Currency];0", "n", "$#,##0.00;[red]($#,##0.00);0"},
        {"#,##0 'EUR'", "n", "#,##0 \"eur\""},
        {"0;;0.0", "n", "0;0.0"},
        {";#,##0", "n", "#,##0"},
        {"#,##0.00;", "n", "#,##0.00"},
        {"", "n", ""},
        {"   ", "n", "   "},
        // A ";" inside quotes belongs to its section.
        {"0 'a;b';0", "n", "0 \"a;b\";0"},
    };
    for (const Case &c : cases) {
        ScriptedField f(ds);
        f.is_coltype = c.coltype;
        // A copy, because of_change_format writes its result into the text it is given; both the
        // return value and this variable are checked.
        QString format = c.format;
        EXPECT_EQ(f.of_change_format(format, c.coltype), c.expected) << c.format.toStdString();
        EXPECT_EQ(format, c.expected) << "the caller's text holds the result";
    }
}

TEST_F(NumberFormats, RegionalTimeAndLargeTexts)
{
    // Set before the first conversion, as the time form would otherwise already be kept. The "tt"
    // of this form must come out as "AM/PM".
    regional(&pb::RegionalFormats::time, "h:mm:ss tt");
    pb::DataStore ds;
    ScriptedField t(ds);
    t.is_coltype = "t";
    QString format = "[General]";
    EXPECT_EQ(t.of_change_format(format, "t"), "h:mm:ss AM/PM");

    ScriptedField large(ds);
    large.is_coltype = "s";
    // A text column of size 300 gets General as long as ib_use_general_for_large_cols stays on.
    // With the flag off, "@@@" gives an empty format, whereas the column in the table above gets
    // General for "@@@@".
    large.ii_colsize = 300;
    format = "[General]";
    EXPECT_EQ(large.of_change_format(format, "s"), "General");
    large.ib_use_general_for_large_cols = false;
    format = "@@@";
    EXPECT_EQ(large.of_change_format(format, "s"), "");

    ScriptedField compute(ds);
    // A computed field that yields text has no use for a number format, so "#,##0" turns into
    // General.
    compute.ii_dwo_type = n_dwr_field::dt_compute;
    compute.is_coltype = "s";
    format = "#,##0";
    EXPECT_EQ(compute.of_change_format(format, "s"), "General");
}

TEST_F(NumberFormats, RegionalValuesAreReadOncePerRun)
{
    regional(&pb::RegionalFormats::shortDate, "yyyy/MM/dd");
    pb::DataStore ds;
    ScriptedField f(ds);
    f.is_coltype = "d";
    QString format = "[date]";
    EXPECT_EQ(f.of_change_format(format, "d"), "yyyy/MM/dd");
    // This change comes after the first read and must have no effect: the second conversion still
    // gives "yyyy/MM/dd". Only a reset makes a new form visible.
    regional(&pb::RegionalFormats::shortDate, "dd-MM-yy");
    format = "[date]";
    EXPECT_EQ(f.of_change_format(format, "d"), "yyyy/MM/dd");
}

// The list shows the bracketed names with the run time's forms; the machine's
// regional values (here one with a stray time zone) do not reach the cell.
TEST_F(NumberFormats, NamedFormsFollowTheListNotTheMachine)
{
    // All three registry values differ from the forms set below, so a result that followed the
    // machine would match none of the expected texts.
    ASSERT_EQ(pb::RegistrySet(kInternational, "sShortDate", "d MMM yyyy"), 1);
    ASSERT_EQ(pb::RegistrySet(kInternational, "sTimeFormat", "HH:mm:ss t"), 1);
    ASSERT_EQ(pb::RegistrySet(kInternational, "sLongDate", "dddd, d MMMM yyyy"), 1);
    regional(&pb::RegionalFormats::shortDate, "yyyy-mm-dd");
    regional(&pb::RegionalFormats::time, "hh:mm:ss");
    regional(&pb::RegionalFormats::longDate, "yyyy年m月d日");
    pb::DataStore ds;
    // Signs beyond ASCII are quoted one by one, so each of the three date signs gets its own pair
    // of quotes. On a "dt" column "[General]" means the short date without a time.
    const QList<QPair<QString, QString>> cases = {
        {"[shortdate] [time]", "yyyy-mm-dd hh:mm:ss"},
        {"[General]", "yyyy-mm-dd"},
        {"[longdate]", "yyyy\"年\"m\"月\"d\"日\""},
        {"[date] [time]", "yyyy-mm-dd hh:mm:ss"},
    };
    for (const auto &c : cases) {
        // Makes every case read the forms anew, so that no case passes merely on values kept by
        // the one before it.
        resetSystemFormatsForTesting();
        ScriptedField f(ds);
        f.is_coltype = "dt";
        QString format = c.first;
        EXPECT_EQ(f.of_change_format(format, "dt"), c.second) << c.first.toStdString();
    }
}

TEST_F(NumberFormats, ExpressionFormatPerRow)
{
    pb::DataStore ds;
    ScriptedField f(ds, 2);
    f.is_coltype = "n";
    // The part before the tab is the fixed format and the part after it the expression. The two
    // evaluate answers give row 1 a format and row 2 an empty text.
    f.answers = {{"c.Format", "\"#,##0\tif(a,'0.00','')\""},
                 {"evaluate(\"if(a,'0.00','')\", 1)", "0.00"},
                 {"evaluate(\"if(a,'0.00','')\", 2)", ""}};
    // Needed before the evaluations below, since it takes the expression from the description.
    EXPECT_EQ(f.of_descr_numformat(), "#,##0");
    EXPECT_TRUE(f.ib_format_expr);
    auto format = std::make_shared<RecordingFormat>();
    f.inv_format = format;
    EXPECT_EQ(f.of_eval_numformat(1), 1);
    // An empty answer still succeeds: for a number column it sets General. Row 3 is past the 2
    // rows, so it fails without an entry.
    EXPECT_EQ(f.of_eval_numformat(2), 1);
    EXPECT_EQ(f.of_eval_numformat(3), -1);
    EXPECT_EQ(format->calls, QStringList({"num 0.00", "num General"}));
}

TEST_F(NumberFormats, OlderFormatTakesTheRowsConvertedFormat)
{
    pb::DataStore ds;
    struct Case {
        QString coltype;
        QString answer;
        int32_t row;
        int16_t result;
        QString call; // empty: nothing set
    };
    // The answer is trimmed and converted before it is set, so the fourth section is dropped and
    // "[currency]" becomes "$#,##0.00". An empty answer acts like "[General]": General for "n",
    // the short date for "d". That differs from of_change_format, which leaves an empty text
    // empty.
    const QList<Case> cases = {
        {"n", " 0.00 ", 1, 1, "num 0.00"},
        {"n", "", 1, 1, "num General"},
        {"d", "", 1, 1, "num dd.MM.yyyy"},
        {"n", "#,##0;(#,##0);'-';x", 1, 1, "num #,##0;(#,##0);\"-\""},
        {"n", "[currency]", 1, 1, "num $#,##0.00"},
        {"n", "0.00", 3, -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        ScriptedField f(ds, 2);
        f.is_coltype = c.coltype;
        f.is_format_expr = "e";
        // The request is built from the case's row, so the row 3 case does have an answer waiting;
        // it fails because of the row count of 2, not for want of an answer.
        f.answers = {{QString("evaluate(\"e\", %1)").arg(c.row), c.answer}};
        RecordingLegacyFormat format;
        EXPECT_EQ(f.of_eval_numformat(format, c.row), c.result);
        EXPECT_EQ(format.calls, c.call.isEmpty() ? QStringList() : QStringList{c.call});
        // The format passed in is used directly; the field's own format pointer must stay unset on
        // this path.
        EXPECT_EQ(f.inv_format, nullptr);
    }
}

// ---------------------------------------------------------------- read back from a workbook

TEST_F(NumberFormats, CellsCarryTheLookOfTheirControls)
{
    pb::DataStore ds;
    QString error;
    ASSERT_EQ(ds.Create(tallyra::test::sampleSyntax(), &error), 1) << error.toStdString();
    const QList<QList<pb::Value>> rows = {{1, "a", 10.5, "1"}, {2, "b", -4.25, "2"}};
    for (const auto &r : rows) {
        // InsertRow(0) appends and returns the new row's number. Columns count from 1, hence c + 1
        // below.
        const long row = ds.InsertRow(0);
        for (int c = 0; c < r.size(); ++c)
            ds.SetItem(row, c + 1, r.at(c));
    }

    QTemporaryDir dir;
    const QString path = dir.filePath("look.xls");
    {
        // The book and the sheet live only in this block, so both are released before the file is
        // opened for reading.
        auto book = std::make_shared<n_dwr_workbook>();
        ASSERT_EQ(book->of_create("97", path, true), 0);
        auto sheet = book->of_addworksheet("Sheet1");
        ASSERT_TRUE(sheet);
        // One text and two columns. The other columns stay out, which also keeps their values from
        // clashing with the keys used for the lookup below.
        const QList<QPair<QString, int16_t>> controls = {{"t_title", n_dwr_field::dt_text},
                                                         {"id", n_dwr_field::dt_column},
                                                         {"amount", n_dwr_field::dt_column}};
        int32_t x = 0;
        for (const auto &c : controls) {
            // The field ends with its loop pass, before the cells are written. Cells therefore
            // refer to their look by the index from of_get_format, and the book must hold the
            // formats until it is saved.
            n_dwr_field f;
            // The store and the book have to be attached before of_init, which takes up the named
            // control.
            ASSERT_EQ(f.of_register(&ds, book.get(), nullptr, 0, 0, 0, false), 1);
            ASSERT_EQ(f.of_init(c.first, c.second), 1);
            for (int32_t r = 1; r <= 2; ++r) {
                const pb::Value v = f.of_getvalue(r);
                const int32_t y = r * 100;
                // Numbers go in as double so that the number format applies to them; anything else
                // is written as text.
                if (v.isNumber())
                    sheet->of_create_cell(x, x + 300, y, y + 80, v.toDouble(), f.of_get_format(r), 0);
                else
                    sheet->of_create_cell(x, x + 300, y, y + 80, v.toString(), f.of_get_format(r), 0);
            }
            // Cells are 300 wide at steps of 400, and 80 high at steps of 100, so neighbours
            // neither touch nor overlap.
            x += 400;
        }
        // Keep this order: both updates come before writecells, which is given the range from 0 to
        // the cell count, and save comes last.
        sheet->updatey(sheet->handle);
        sheet->updatex(sheet->handle);
        sheet->writecells(sheet->handle, 0, sheet->getcellcount(sheet->handle), 0, true);
        ASSERT_EQ(book->save(book->handle), 1);
    }

    QString readError;
    const QJsonObject dump = tallyra::test::dumpWorkbook(path, &readError);
    ASSERT_FALSE(dump.isEmpty()) << readError.toStdString();
    QHash<QString, QJsonObject> byValue;
    // Cells are found by their value, not their position, so the test does not depend on how
    // coordinates become rows and columns. The title occurs once per data row under the same key,
    // and the last one stays.
    for (const QJsonValue &c : dump["sheets"].toArray().at(0).toObject()["cells"].toArray()) {
        const QJsonObject cell = c.toObject();
        const QJsonValue v = cell["value"];
        byValue[v.isString() ? v.toString() : QString::number(v.toDouble())] = cell;
    }

    const QJsonObject title = byValue.value("Total \"all\"");
    ASSERT_FALSE(title.isEmpty());
    EXPECT_EQ(title["font"].toString(), "Arial");
    EXPECT_EQ(title["size"].toDouble(), 12.0);
    EXPECT_EQ(title["weight"].toInt(), 700);
    EXPECT_TRUE(title["italic"].toBool());
    // Centre is 2 both in the field's numbers and in the file's; right, by contrast, is 1 in the
    // field and 3 in the file.
    EXPECT_EQ(title["halign"].toInt(), 2);
    EXPECT_EQ(title["wrap"].toInt(), 1);
    EXPECT_EQ(title["rotation"].toInt(), 90);

    // "2" is the id of the second data row; a number is turned into text for the key, so 2.0 is
    // found as "2".
    const QJsonObject id = byValue.value("2");
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(id["font"].toString(), "Tahoma");
    EXPECT_EQ(id["size"].toDouble(), 10.0);
    EXPECT_EQ(id["halign"].toInt(), 3); // right, in the file's numbering
    EXPECT_EQ(id["format"].toString(), "General");
    EXPECT_EQ(id["font_colour"].toString(), "FF0000");
    EXPECT_EQ(id["fill"].toString(), "FFFFFF");
    EXPECT_EQ(id["border"].toArray().at(0).toInt(), 1);

    // The text colour is an expression: red for the negative amount only.
    const QJsonObject positive = byValue.value("10.5"), negative = byValue.value("-4.25");
    ASSERT_FALSE(positive.isEmpty());
    ASSERT_FALSE(negative.isEmpty());
    EXPECT_EQ(positive["format"].toString(), "#,##0.00");
    EXPECT_EQ(negative["format"].toString(), "#,##0.00");
    EXPECT_EQ(positive["font_colour"].toString(), "000000");
    // A field colour holds red in its lowest byte, so pure red is 255 there, while the reader
    // spells the colour with red first.
    EXPECT_EQ(negative["font_colour"].toString(), "FF0000");
}

TEST(CellFormatPerRow, CustomFormatsAreRegisteredPerRowWithinTheRows)
{
    pb::DataStore ds;
    QTemporaryDir dir;
    // Declared before the fields that point to it, so it is still there when they are destroyed;
    // it also goes before the temporary directory does.
    n_dwr_workbook book;
    ASSERT_EQ(book.of_create("97", dir.filePath("rows.xls"), true), 0);
    ScriptedField custom(ds, 3);
    custom.inv_book = &book;
    // Row 1 has no scripted answer, because with the offset set below the first cell shows row 2.
    custom.answers = {{"c.Color", "\"0\tif(a,255,0)\""},
                      {"evaluate(\"if(a,255,0)\", 2)", "255"},
                      {"evaluate(\"if(a,255,0)\", 3)", "65280"}};
    ASSERT_EQ(custom.of_setformat(), 1);
    EXPECT_TRUE(custom.ib_custom_format);
    // With an expression present, of_setformat registers no common format, and the index stays 0.
    EXPECT_EQ(custom.il_format_ix, 0);
    // The offset turns cell rows 1 and 2 into data rows 2 and 3, with colours 255 and 65280. Cell
    // row 3 would need data row 4, past the 3 rows, so it gets 0, which stands for no format.
    custom.ii_row_in_detail = 2;
    const int32_t first = custom.of_get_format(1);
    const int32_t second = custom.of_get_format(2);
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second) << "each row registers its own colour";
    EXPECT_TRUE(custom.requests.contains("evaluate(\"if(a,255,0)\", 3)"));
    EXPECT_EQ(custom.of_get_format(3), 0) << "the band row shows no data row here";

    ScriptedField plain(ds, 3);
    plain.inv_book = &book;
    plain.answers = {{"c.Color", "255"}};
    // A fixed colour needs no evaluation, so one format is registered here and its index kept.
    ASSERT_EQ(plain.of_setformat(), 1);
    EXPECT_FALSE(plain.ib_custom_format);
    EXPECT_GT(plain.il_format_ix, 0);
    // Row 4 is past the 3 rows and still gets the common index: the row check matters only for
    // formats made per row.
    for (int32_t row : {1, 2, 4})
        EXPECT_EQ(plain.of_get_format(row), plain.il_format_ix);
}
