// The grid passes: cell edges → columns and rows, minimum sizes, strips and bands.

#include "platform/workbook/Workbook.h"

#include <gtest/gtest.h>

#include <vector>

using namespace wbl;

namespace
{

// Drives the cell store through its handle-based calls and checks the grid it derives. Cells go in
// with edges in layout units; the column pass turns the horizontal edges into column indices and
// widths, and the row pass does the same for the vertical ones. Each update_y closes a strip, so
// vertical edges start again from 0 while row numbers run on through the sheet. Bands work inside
// a strip and answer where the next one may start. Every test makes its own storage, so no grid
// state passes from one case to another.
struct Span {
    qint32 a, b;
};

// A cell store with the coefficients of a 96 dpi screen.
class Store
{
public:
    // A coefficient says how many units make one character across or one point down. With unit 0,
    // 320 / 32 = 10 characters and 51 / 5.1 = 10 points; with unit 1, the pixels, 176 / 7.04 = 25
    // characters. Setting them here has them in place before a test adds its first cell.
    Store()
    {
        h = create_cell_storage();
        const double x[4] = {32.0, 7.04, 73.3333333, 186.2666667};
        const double y[4] = {5.1, 1.275, 13.28125, 33.734375};
        for (int u = 0; u < 4; ++u) {
            set_unit_x_coef(h, u, x[u]);
            set_unit_y_coef(h, u, y[u]);
        }
    }
    ~Store() { free_cell_storage(h); }
    Handle h;
};

CellCoord coordOf(Handle h, qint32 ix)
{
    // No grid index is -9, so a coordinate the call left unset fails the caller's comparison
    // instead of passing as a plausible 0.
    CellCoord c{-9, -9, -9, -9};
    double v = 0;
    qint32 f = 0;
    EXPECT_EQ(get_cell_double(h, ix, v, f, c), 1);
    return c;
}

// Entry i of cells and entry i of columns belong to the same cell, in the order of adding and not
// from left to right. The minimum is in characters, while the edges are in the case's own unit.
struct ColumnCase {
    const char *name;
    qint32 unit;
    double minWidth;
    std::vector<Span> cells;    // horizontal edges of the cells
    std::vector<double> widths; // expected column widths (characters)
    std::vector<Span> columns;  // expected first column and the one past it, per cell
};

// GoogleTest finds this by argument lookup and prints the case name in failures, where it would
// otherwise dump the bytes of the struct.
void PrintTo(const ColumnCase &c, std::ostream *os)
{
    *os << c.name;
}

class ColumnPass : public ::testing::TestWithParam<ColumnCase>
{
};

TEST_P(ColumnPass, EdgesBecomeColumns)
{
    const ColumnCase &t = GetParam();
    Store s;
    set_align(s.h, t.minWidth, 4.0);
    for (const Span &c : t.cells)
        add_cell_double(s.h, 1.0, c.a, c.b, 0, 51, 0, t.unit);
    // The columns are already known after the preparing step: their range and widths are read
    // before update_x, which must then answer the same count.
    prepare_x(s.h);
    qint32 first = -1, last = -1;
    get_x_info(s.h, first, last);
    // The last column is inclusive, hence the + 1 below. A wrong count ends the test there, so the
    // loop does not ask for widths of columns that do not exist.
    ASSERT_EQ(first, 0);
    ASSERT_EQ(last + 1, qint32(t.widths.size())) << t.name;
    for (size_t i = 0; i < t.widths.size(); ++i)
        EXPECT_NEAR(get_col_width(s.h, qint32(i)), t.widths[i], 1e-3) << t.name << " column " << i;
    EXPECT_EQ(update_x(s.h), qint32(t.widths.size()));
    update_y(s.h);
    for (size_t i = 0; i < t.columns.size(); ++i) {
        const CellCoord c = coordOf(s.h, qint32(i));
        EXPECT_EQ(c.x1, t.columns[i].a) << t.name << " cell " << i;
        EXPECT_EQ(c.x2, t.columns[i].b) << t.name << " cell " << i;
    }
}

// The minimum of 0.5 characters is 16 units. An edge at 330 is 10 units from 320 and joins it, so
// the second cell starts in column 1; an edge at 336 is exactly 16 away and stays, leaving a
// column of 0.5 between 10 and 9.5. With a minimum of 2 characters, 64 units, even 352 joins. The
// cell from 640 to 640 has no width of its own, yet gets a column 8.43 wide.
INSTANTIATE_TEST_SUITE_P(
    Grid, ColumnPass,
    ::testing::Values(
        ColumnCase{"side by side", 0, 0.5, {{0, 320}, {320, 640}}, {10, 10}, {{0, 1}, {1, 2}}},
        ColumnCase{
            "order of adding does not matter", 0, 0.5, {{320, 640}, {0, 320}}, {10, 10}, {{1, 2}, {0, 1}}},
        ColumnCase{
            "edge closer than the minimum joins", 0, 0.5, {{0, 320}, {330, 640}}, {10, 10}, {{0, 1}, {1, 2}}},
        ColumnCase{"edge at the minimum stays apart",
                   0,
                   0.5,
                   {{0, 320}, {336, 640}},
                   {10, 0.5, 9.5},
                   {{0, 1}, {2, 3}}},
        ColumnCase{"larger minimum joins more", 0, 2.0, {{0, 320}, {352, 640}}, {10, 10}, {{0, 1}, {1, 2}}},
        ColumnCase{"a wide cell spans columns",
                   0,
                   0.5,
                   {{0, 640}, {0, 320}, {320, 640}},
                   {10, 10},
                   {{0, 2}, {0, 1}, {1, 2}}},
        ColumnCase{"pixels", 1, 0.5, {{0, 176}, {176, 352}}, {25, 25}, {{0, 1}, {1, 2}}},
        ColumnCase{"the sheet starts at the leftmost edge", 0, 0.5, {{96, 416}}, {10}, {{0, 1}}},
        ColumnCase{"thin cell at the right edge gets a column",
                   0,
                   0.5,
                   {{0, 640}, {640, 640}},
                   {20, 8.43},
                   {{0, 1}, {1, 2}}},
        ColumnCase{"reversed edges", 0, 0.5, {{320, 0}}, {10}, {{0, 1}}}),
    [](const auto &info) {
        // GoogleTest takes only letters, digits and underscores in parameter names, so "side by
        // side" becomes "side_by_side". Two case names that differ only in punctuation would
        // collide.
        std::string n = info.param.name;
        for (char &c : n)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return n;
    });

TEST(RowPass, StripsStackAndKeepGaps)
{
    Store s;
    set_align(s.h, 0.5, 4.0);
    // Strip 1: rows of 10 points (51 units at 5.1 units a point).
    add_cell_double(s.h, 1, 0, 320, 0, 51, 0, 0);
    add_cell_double(s.h, 2, 320, 640, 0, 102, 0, 0);
    EXPECT_EQ(update_y(s.h), 2);
    // Strip 2 starts below strip 1; its cell leaves a gap of 10 points above it.
    add_cell_double(s.h, 3, 0, 320, 51, 102, 0, 0);
    // The gap takes row 2 and the cell row 3. The range answered below names only the cell's row,
    // while update_y counts the gap as well and answers the total over both strips, 4.
    prepare_y(s.h);
    qint32 first = -1, last = -1;
    get_y_info(s.h, first, last);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(update_y(s.h), 4);
    const double heights[] = {10, 10, 10, 10};
    for (int r = 0; r < 4; ++r)
        EXPECT_NEAR(get_row_height(s.h, r), heights[r], 1e-6) << r;
    EXPECT_EQ(coordOf(s.h, 0).y1, 0);
    EXPECT_EQ(coordOf(s.h, 0).y2, 1);
    EXPECT_EQ(coordOf(s.h, 1).y2, 2);
    EXPECT_EQ(coordOf(s.h, 2).y1, 3);
    EXPECT_EQ(coordOf(s.h, 2).y2, 4);
}

TEST(RowPass, MinimumHeightJoinsCloseEdges)
{
    struct Case {
        double minHeight;
        qint32 bottom2; // bottom of the second cell, units
        qint32 rows;
    } cases[] = {{4.0, 61, 1}, {4.0, 72, 2}, {1.0, 61, 2}, {0.0, 52, 2}};
    // A minimum of 4 points is 20.4 units: bottoms at 51 and 61 are 10 apart and share a row, 51
    // and 72 are 21 apart and do not. At 1 point, 5.1 units, the 10 are enough for two rows, and
    // at 0 a single unit is.
    for (const Case &c : cases) {
        Store s;
        set_align(s.h, 0.5, c.minHeight);
        add_cell_double(s.h, 1, 0, 320, 0, 51, 0, 0);
        add_cell_double(s.h, 2, 320, 640, 0, c.bottom2, 0, 0);
        EXPECT_EQ(update_y(s.h), c.rows) << c.minHeight << " " << c.bottom2;
    }
}

TEST(RowPass, StripThinnerThanARowKeepsItsRowFromTheNextOccurrence)
{
    // Three occurrences of a band whose last strip (1 point) is thinner than the
    // minimum row height (4 points): each occurrence gets the same rows, and the
    // next occurrence's first row starts below the padded thin row.
    Store s;
    set_align(s.h, 0.5, 4.0);
    for (int occurrence = 0; occurrence < 3; ++occurrence) {
        add_cell_double(s.h, 10 * occurrence, 0, 320, 0, 51, 0, 0);
        update_y(s.h);
        add_cell_double(s.h, 10 * occurrence + 1, 0, 320, 0, 5, 0, 0);
        update_y(s.h);
    }
    // Even rows come from the 51 unit strips, 10 points; odd ones from the 5 unit strips, just
    // under 1 point, raised to the minimum of 4.
    for (int r = 0; r < 6; ++r)
        EXPECT_NEAR(get_row_height(s.h, r), r % 2 ? 4.0 : 10.0, 1e-6) << "row " << r;
    for (int cell = 0; cell < 6; ++cell) {
        EXPECT_EQ(coordOf(s.h, cell).y1, cell) << "cell " << cell;
        EXPECT_EQ(coordOf(s.h, cell).y2, cell + 1) << "cell " << cell;
    }
}

TEST(RowPass, PageBreakIsARowBoundary)
{
    Store s;
    add_cell_double(s.h, 1, 0, 320, 0, 51, 0, 0);
    update_y(s.h);
    add_h_break(s.h, 0, 0);
    add_cell_double(s.h, 2, 0, 320, 0, 51, 0, 0);
    update_y(s.h);
    CellInfo info;
    // The break is stored in line with the cells: it takes index 1 between the two numbers, which
    // is why the count below is 3.
    ASSERT_EQ(get_cell_info(s.h, 1, info), 1);
    EXPECT_EQ(info.valuetype, CellHBreak);
    EXPECT_EQ(info.valuesize, 1); // the break lies above the second row
    EXPECT_EQ(get_cell_count(s.h), 3);
}

TEST(Bands, EndBandAnswersTheNextTopInTheAskedUnits)
{
    Store s;
    begin_band(s.h);
    add_cell_double(s.h, 1, 0, 320, 0, 51, 0, 0);
    add_cell_double(s.h, 2, 0, 320, 10, 80, 0, 0);
    // The answer is the lowest bottom in the band, here that of the second cell, and serves as the
    // top of the next band.
    EXPECT_EQ(end_band(s.h, 0), 80);
    begin_band(s.h);
    add_cell_double(s.h, 3, 0, 320, 80, 131, 0, 0);
    EXPECT_EQ(end_band(s.h, 0), 131);
    // In pixels: 131 units are 131 / 5.1 points, 1.275 pixels each.
    begin_band(s.h);
    add_cell_double(s.h, 4, 0, 320, 131, 153, 0, 0);
    // 153 units are 30 points, and 30 * 1.275 = 38.25 rounds to 38 pixels.
    EXPECT_EQ(end_band(s.h, 1), qint32(std::lround(153 / 5.1 * 1.275)));
    // A band without cells answers the bottom of the strip so far.
    begin_band(s.h);
    EXPECT_EQ(end_band(s.h, 0), 153);
    // The row pass closes the strip: a band after it starts from 0 again.
    update_y(s.h);
    begin_band(s.h);
    add_cell_double(s.h, 5, 0, 320, 0, 51, 0, 0);
    EXPECT_EQ(end_band(s.h, 0), 51);
}

TEST(CellStore, ReadBack)
{
    Store s;
    add_cell_string(s.h, QStringLiteral("名称"), 0, 320, 0, 51, 7, 0);
    add_cell_double(s.h, 2.5, 320, 640, 0, 102, 9, 0);
    // An empty text still makes a cell: it is read back below as a string and spans both columns.
    add_cell_string(s.h, QString(), 0, 640, 102, 153, 3, 0);
    update_y(s.h);
    update_x(s.h);
    CellInfo info;
    ASSERT_EQ(get_cell_info(s.h, 0, info), 1);
    EXPECT_EQ(info.valuetype, CellString);
    // The size counts UTF-16 units, not bytes: two characters give 2.
    EXPECT_EQ(info.valuesize, 2);
    QString text;
    qint32 fmt = 0;
    CellCoord c;
    ASSERT_EQ(get_cell_string(s.h, 0, text, fmt, c), 1);
    EXPECT_EQ(text, QStringLiteral("名称"));
    EXPECT_EQ(fmt, 7);
    EXPECT_EQ(c.x1, 0);
    EXPECT_EQ(c.x2, 1);
    double v = 0;
    ASSERT_EQ(get_cell_double(s.h, 1, v, fmt, c), 1);
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(fmt, 9);
    EXPECT_EQ(c.y1, 0);
    EXPECT_EQ(c.y2, 2);
    ASSERT_EQ(get_cell_string(s.h, 2, text, fmt, c), 1);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(c.x2, 2);
    // Wrong type, index or handle.
    EXPECT_EQ(get_cell_double(s.h, 0, v, fmt, c), -1);
    // Three cells have the indices 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(get_cell_info(s.h, 3, info), -1);
    EXPECT_EQ(get_cell_info(s.h, -1, info), -1);
    EXPECT_EQ(get_cell_info(0, 0, info), -1);
}

// A freed handle answers 0 for both counting and adding, so a caller that holds one too long gets
// a plain refusal.
TEST(CellStore, FreedHandleIsIgnored)
{
    const Handle h = create_cell_storage();
    add_cell_double(h, 1, 0, 10, 0, 10, 0, 0);
    EXPECT_EQ(get_cell_count(h), 1);
    free_cell_storage(h);
    EXPECT_EQ(get_cell_count(h), 0);
    EXPECT_EQ(add_cell_double(h, 1, 0, 10, 0, 10, 0, 0), 0);
}

} // namespace
