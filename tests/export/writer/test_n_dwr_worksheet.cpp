/*
 * Checks what n_dwr_worksheet hands to the library for cells, unit coefficients, page headers,
 * footers and margins. RecordingSheet overrides the library-facing virtual calls and keeps their
 * arguments, so a test calls an of_ method and then reads cells, coefficients or calls. Tests that
 * add cells through it set handle first, because the cell overrides compare it. The arithmetic
 * behind the coefficients is tested apart, with fixed screen figures, so those expectations do not
 * depend on the machine that runs them.
 */
#include "export/writer/n_dwr_worksheet.h"
#include "export/writer/unit_coefficients.h"

#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// Records what the worksheet hands to the library instead of handing it on.
class RecordingSheet : public n_dwr_worksheet
{
public:
    // The flag text tells which of number and string holds the value. The six integers have no
    // default, so a Cell has to be built with all of its fields, as both push_back calls do.
    struct Cell {
        bool text = false;
        double number = 0;
        QString string;
        int32_t x1, x2, y1, y2, format, unit;
    };
    std::vector<Cell> cells;
    std::vector<std::tuple<char, int32_t, double>> coefficients; // 'x' or 'y', unit, value
    // Each call is kept as one line of text, so a single list comparison checks names, values and
    // order together.
    QStringList calls;

    int32_t addcelldouble(uint32_t ws, double value, int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                          int32_t format, int32_t unit) override
    {
        EXPECT_EQ(ws, handle);
        cells.push_back({false, value, {}, x1, x2, y1, y2, format, unit});
        return -99; // a failing library answer changes nothing
    }
    int32_t addcellstring(uint32_t ws, const QString &value, int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                          int32_t format, int32_t unit) override
    {
        EXPECT_EQ(ws, handle);
        cells.push_back({true, 0, value, x1, x2, y1, y2, format, unit});
        return -99;
    }
    // The handle goes unchecked here and in the setters below, so a test that adds no cells need
    // not set one.
    void setunitxcoef(uint32_t, int32_t unit, double coef) override
    {
        coefficients.emplace_back('x', unit, coef);
    }
    void setunitycoef(uint32_t, int32_t unit, double coef) override
    {
        coefficients.emplace_back('y', unit, coef);
    }
    void setheader(uint32_t, const QString &value, double height) override
    {
        // Keeps the length in UTF-16 units, not the text itself: a test can tell 254 units from
        // 255 but not one text from another.
        calls << QString("header %1 %2").arg(value.size()).arg(height);
    }
    void setfooter(uint32_t, const QString &value, double height) override
    {
        calls << QString("footer %1 %2").arg(value.size()).arg(height);
    }
    void setorientation(uint32_t, int32_t o) override { calls << QString("orientation %1").arg(o); }
    void setmarginleft(uint32_t, double v) override { calls << QString("left %1").arg(v); }
    void setmarginright(uint32_t, double v) override { calls << QString("right %1").arg(v); }
    void setmargintop(uint32_t, double v) override { calls << QString("top %1").arg(v); }
    void setmarginbottom(uint32_t, double v) override { calls << QString("bottom %1").arg(v); }
};

} // namespace

TEST(n_dwr_worksheet, DatesAndTimesBecomeSerialNumbers)
{
    struct Case {
        const char *what;
        // A function rather than a value, because QDate, QTime and QDateTime each select their own
        // overload of of_create_cell and still have to share one table.
        std::function<int16_t(n_dwr_worksheet &)> add;
        double serial;
    };
    // The inner lambdas here and below capture by copy, since they run long after the parameters
    // of the outer call are gone.
    auto date = [](int y, int m, int d) {
        return [=](n_dwr_worksheet &s) { return s.of_create_cell(0, 10, 0, 5, QDate(y, m, d), 3, 0); };
    };
    auto time = [](int h, int m, int sec, int ms) {
        return [=](n_dwr_worksheet &s) { return s.of_create_cell(0, 10, 0, 5, QTime(h, m, sec, ms), 3, 0); };
    };
    auto datetime = [](QDate d, QTime t) {
        return [=](n_dwr_worksheet &s) { return s.of_create_cell(0, 10, 0, 5, QDateTime(d, t), 3, 0); };
    };
    // Serials count real days from 1899-12-30, which is 0: 1900-01-01 is 2, and 58 days later
    // 1900-02-28 is 60. A time is its share of 86400 seconds with the milliseconds dropped, so
    // 13:30:15.75 gives 48615 / 86400. A date with a time is the sum of both, before day 0 too:
    // noon on 1899-12-29 is -1 + 0.5 = -0.5.
    const Case cases[] = {
        {"1899-12-30", date(1899, 12, 30), 0},
        {"1899-12-29", date(1899, 12, 29), -1},
        {"1900-01-01", date(1900, 1, 1), 2},
        {"1900-02-28", date(1900, 2, 28), 60},
        {"1900-03-01", date(1900, 3, 1), 61},
        {"2016-03-15", date(2016, 3, 15), 42444},
        {"00:00:00", time(0, 0, 0, 0), 0},
        {"06:00:00", time(6, 0, 0, 0), 0.25},
        {"12:00:00", time(12, 0, 0, 0), 0.5},
        {"18:00:00", time(18, 0, 0, 0), 0.75},
        {"13:30:15.75", time(13, 30, 15, 750), (13 * 3600 + 30 * 60 + 15) / 86400.0},
        {"1900-03-01 12:00", datetime(QDate(1900, 3, 1), QTime(12, 0)), 61.5},
        {"1899-12-29 12:00", datetime(QDate(1899, 12, 29), QTime(12, 0)), -0.5},
        {"2016-03-15 18:00", datetime(QDate(2016, 3, 15), QTime(18, 0)), 42444.75},
    };
    for (const Case &c : cases) {
        // A new sheet for each case, so that cells[0] is the cell of this case.
        RecordingSheet sheet;
        sheet.handle = 77;
        EXPECT_EQ(c.add(sheet), 1) << c.what;
        // ASSERT and not EXPECT, because the lines below index cells[0].
        ASSERT_EQ(sheet.cells.size(), 1u);
        EXPECT_FALSE(sheet.cells[0].text) << c.what;
        EXPECT_DOUBLE_EQ(sheet.cells[0].number, c.serial) << c.what;
    }
}

TEST(n_dwr_worksheet, CellsKeepRectangleFormatAndUnit)
{
    RecordingSheet sheet;
    sheet.handle = 5;
    // All six numbers differ, and the second cell uses another set, so two swapped arguments
    // cannot go unnoticed.
    EXPECT_EQ(sheet.of_create_cell(10, 20, 30, 40, QString("名称"), 7, 1), 1);
    EXPECT_EQ(sheet.of_create_cell(11, 21, 31, 41, 12.5, 8, 2), 1);
    ASSERT_EQ(sheet.cells.size(), 2u);
    const auto &t = sheet.cells[0];
    EXPECT_TRUE(t.text);
    EXPECT_EQ(t.string, QString("名称"));
    EXPECT_EQ(std::tuple(t.x1, t.x2, t.y1, t.y2, t.format, t.unit), std::tuple(10, 20, 30, 40, 7, 1));
    const auto &n = sheet.cells[1];
    EXPECT_FALSE(n.text);
    EXPECT_EQ(n.number, 12.5);
    EXPECT_EQ(std::tuple(n.x1, n.x2, n.y1, n.y2, n.format, n.unit), std::tuple(11, 21, 31, 41, 8, 2));

    // Null dates and times reach the library as NaN: an empty formatted cell.
    sheet.of_create_cell(0, 1, 0, 1, QDate(), 1, 0);
    sheet.of_create_cell(0, 1, 0, 1, QTime(), 1, 0);
    sheet.of_create_cell(0, 1, 0, 1, QDateTime(), 1, 0);
    ASSERT_EQ(sheet.cells.size(), 5u);
    // NaN compares unequal even to itself, so isnan is needed here. Cells 2 to 4 are the three
    // null values, after the text and the number above.
    for (size_t i = 2; i < 5; ++i)
        EXPECT_TRUE(std::isnan(sheet.cells[i].number));
}

TEST(n_dwr_worksheet, HandsEightUnitCoefficientsInOrder)
{
    RecordingSheet sheet;
    sheet.of_initunitconvertor();
    const UnitCoefficients expected = UnitCoefficients::current();
    ASSERT_EQ(sheet.coefficients.size(), 8u);
    for (int u = 0; u < 4; ++u) {
        // Each unit gives its x and then its y, so unit u sits at 2u and 2u + 1; unit 3 fills
        // places 6 and 7. The doubles are compared exactly, which holds as long as they are passed
        // on without further arithmetic.
        EXPECT_EQ(sheet.coefficients[size_t(2 * u)], std::make_tuple('x', u, expected.x[size_t(u)]));
        EXPECT_EQ(sheet.coefficients[size_t(2 * u + 1)], std::make_tuple('y', u, expected.y[size_t(u)]));
    }
    // The loop above takes its expectations from UnitCoefficients itself. These two lines pin unit
    // 0 to fixed numbers, whatever screen the test runs on.
    EXPECT_EQ(expected.x[0], 32.0);
    EXPECT_EQ(expected.y[0], 5.1);
}

TEST(UnitCoefficients, FollowTheScreenFromLayoutUnitsToCentimetres)
{
    // 100 layout units are 22 pixels across and 25 down at 96 dpi.
    const UnitCoefficients c = UnitCoefficients::fromScreen(22, 25, 96, 96);
    // Each code builds on the one before. For x: 32 * 22 / 100 = 7.04, then 7.04 * 1000 / 96 =
    // 73.33, then 73.33 * 2.54 = 186.27. For y: 5.1 * 25 / 100 = 1.275, then 13.28125, then
    // 33.734375.
    const double x[] = {32, 7.04, 73.333333333333, 186.266666666667};
    const double y[] = {5.1, 1.275, 13.28125, 33.734375};
    for (int u = 0; u < 4; ++u) {
        EXPECT_NEAR(c.x[size_t(u)], x[u], 1e-9) << u;
        EXPECT_NEAR(c.y[size_t(u)], y[u], 1e-9) << u;
    }
    // A screen that reports no dpi counts as 96.
    const UnitCoefficients zero = UnitCoefficients::fromScreen(22, 25, 0, 0);
    EXPECT_DOUBLE_EQ(zero.x[2], c.x[2]);
    EXPECT_DOUBLE_EQ(zero.y[2], c.y[2]);
    // A different dpi changes codes 2 and 3 only.
    const UnitCoefficients hi = UnitCoefficients::fromScreen(22, 25, 120, 96);
    EXPECT_DOUBLE_EQ(hi.x[1], c.x[1]);
    // 7.04 * 1000 / 120 is about 58.67, against 73.33 at 96 dpi.
    EXPECT_NEAR(hi.x[2], 7.04 * 1000 / 120, 1e-9);
    // Codes outside 0..3 use the layout-unit coefficients.
    for (int bad : {4, -1, 7}) {
        // Goes through coefX and coefY because the fallback is theirs; indexing the coefficients
        // directly with -1 would reach outside them.
        EXPECT_EQ(c.coefX(bad), 32.0);
        EXPECT_EQ(c.coefY(bad), 5.1);
    }
}

TEST(n_dwr_worksheet, HeaderAndFooterMustStayUnder255Units)
{
    struct Case {
        bool header;
        int length;
        int16_t result;
        // Empty marks a refused case. It cannot be confused with an empty header, which is
        // accepted and recorded as "header 0 0.5".
        QString call;
        QString message;
    };
    const Case cases[] = {
        {true, 254, 1, "header 254 0.5", ""},
        {true, 0, 1, "header 0 0.5", ""},
        {true, 255, -1, "", "Header string must be less than 255 characters"},
        {true, 400, -1, "", "Header string must be less than 255 characters"},
        {false, 254, 1, "footer 254 0.5", ""},
        {false, 255, -1, "", "Footer string must be less than 255 characters"},
    };
    for (const Case &c : cases) {
        // Has to exist before the setter runs, and lives for one case only, so the count starts at
        // 0 each time.
        pb::ScopedMessageBoxAnswers boxes;
        RecordingSheet sheet;
        // The character takes three bytes in UTF-8, so 254 of them are 762 bytes: a limit counted
        // in bytes would refuse the case that must pass.
        const QString text(c.length, QChar(0x8868)); // one UTF-16 unit each
        const int16_t r = c.header ? sheet.of_set_header(text, 0.5) : sheet.of_set_footer(text, 0.5);
        EXPECT_EQ(r, c.result) << c.length;
        if (c.call.isEmpty()) {
            EXPECT_TRUE(sheet.calls.isEmpty());
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, "Error");
            EXPECT_EQ(boxes.last().text, c.message);
            EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
        } else {
            EXPECT_EQ(sheet.calls, QStringList{c.call});
            EXPECT_EQ(boxes.count(), 0);
        }
    }
}

TEST(n_dwr_worksheet, OrientationAndMarginsPassUnchanged)
{
    RecordingSheet sheet;
    EXPECT_EQ(sheet.of_set_landscape(), 1);
    EXPECT_EQ(sheet.of_set_portrait(), 1);
    EXPECT_EQ(sheet.of_set_orientation(7), 1);
    EXPECT_EQ(sheet.of_set_margin_left(0.25), 1);
    EXPECT_EQ(sheet.of_set_margin_right(-3), 1);
    EXPECT_EQ(sheet.of_set_margin_top(1.5), 1);
    EXPECT_EQ(sheet.of_set_margin_bottom(2), 1);
    // Landscape is 0 and portrait 1, while 7 and -3 show that no range is enforced. The
    // parentheses around the list keep the macro from splitting it at its commas.
    EXPECT_EQ(sheet.calls, (QStringList{"orientation 0", "orientation 1", "orientation 7", "left 0.25",
                                        "right -3", "top 1.5", "bottom 2"}));
}
