// Lines: pen thickness, extent, visibility, value and fill format.
#include "export/shapes/n_dwr_line.h"

#include "export/band/n_dwr_sub.h"
#include "export/writer/n_dwr_workbook.h"

#include "tests/export/shapes/ShapeFixture.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tallyra::test;

namespace
{

// A line with its caches open to the test; description requests are counted,
// and answers can be put in front of the DataWindow's.
class OpenLine : public n_dwr_line
{
public:
    using n_dwr_line::il_cached_pen_height;
    using n_dwr_line::il_cached_x1;
    using n_dwr_line::il_cached_x2;
    using n_dwr_line::il_cached_y1;
    using n_dwr_line::il_cached_y2;
    using n_dwr_line::is_expr_pen_height;
    using n_dwr_line::is_expr_pen_width;
    using n_dwr_line::is_expr_x1;
    using n_dwr_line::is_expr_x2;
    using n_dwr_line::is_expr_y1;
    using n_dwr_line::is_expr_y2;

    // Keys must equal the request exactly, including case: the tests use both "l_1.pen.width" and
    // "l_1.Pen.Color".
    QHash<QString, QString> answers;
    // Mutable because of_describe is const and still has to record each request.
    mutable QStringList requests;
    QString of_describe(const QString &as_expr) const override
    {
        // Recorded before the lookup, so a request answered from the test's own table counts as
        // well.
        requests << as_expr;
        const auto it = answers.constFind(as_expr);
        return it != answers.constEnd() ? *it : n_dwr_line::of_describe(as_expr);
    }
    // Counts the requests of both directions together, since pen height is derived from the
    // pen.width property too.
    int describedPenWidth() const { return int(requests.filter(QStringLiteral(".pen.width")).size()); }
};

// Registers before initialising, because of_init refuses a line that has no source. The line works
// on the caller's store, so the store has to stay alive as long as the line is asked for rows.
std::unique_ptr<OpenLine> initLine(pb::DataStore &ds, const QString &name = QStringLiteral("l_1"),
                                   int32_t baseX = 0, int32_t baseY = 0, int32_t subbandY = 0)
{
    auto line = std::make_unique<OpenLine>();
    line->of_register(&ds, nullptr, nullptr, baseX, baseY, subbandY, false);
    EXPECT_EQ(line->of_init(name, n_dwr_field::dt_line), 1);
    return line;
}

} // namespace

// ---------------------------------------------------------------- pen thickness

TEST(ShapePen, WidthsScaleByThePenCoefficientsAndCutTowardZero)
{
    // across is the thickness of a vertical line, down that of a horizontal one.
    struct Case {
        int penWidth;
        int across;
        int down;
    };
    // 0.7091 and 0.8421 times the width, truncated.
    const QList<Case> cases = {{1, 0, 0},  {2, 1, 1},     {3, 2, 2}, {4, 2, 3}, {5, 3, 4},
                               {10, 7, 8}, {100, 70, 84}, {0, 0, 0}, {8, 5, 6}};
    // Width 5 gives 3.55 and 4.21, cut to 3 and 4; width 8 gives 5.67 and 6.74, cut to 5 and 6,
    // where rounding would give 6 and 7. Width 1 falls below one unit both ways and becomes 0.
    for (const Case &c : cases) {
        auto ds = shapeStore(lineSource("l_1", "0", "100", "500", "100", QString::number(c.penWidth)), 2);
        auto line = initLine(*ds);
        EXPECT_EQ(line->of_get_pen_width(1), c.across) << "pen width " << c.penWidth;
        EXPECT_EQ(line->of_get_pen_height(1), c.down) << "pen width " << c.penWidth;
    }
}

TEST(ShapePen, OtherUnitsScaleByTheirOwnCoefficients)
{
    // In pixels the pen coefficient is the layout-unit one over the pixel one.
    auto ds = shapeStore(lineSource("l_1", "0", "100", "500", "100", "10"), 1, 1000, "units=1 processing=0");
    auto line = initLine(*ds);
    const n_dwr_sub sub;
    EXPECT_EQ(line->units(), 1);
    // The expected value is computed from the coefficient for these units, with the same cut
    // toward zero, so no pixel figure is fixed here.
    EXPECT_EQ(line->of_get_pen_width(1), int32_t(10 * sub.of_get_pen_width_coef(1)));
    EXPECT_EQ(line->of_get_pen_height(1), int32_t(10 * sub.of_get_pen_height_coef(1)));
    EXPECT_GT(line->of_get_pen_width(1), 7); // wider than ten layout units' pen
}

TEST(ShapePen, AConstantWidthIsDescribedOncePerDirection)
{
    auto ds = shapeStore(lineSource("l_1", "0", "100", "500", "100", "10"), 3);
    auto line = initLine(*ds);
    // Drops whatever initialising asked for, so the counts below cover only the pen calls.
    line->requests.clear();
    EXPECT_EQ(line->of_get_pen_width(1), 7);
    // The expression text doubles as a state: "-" means not read yet, "" means a constant whose
    // cached value serves all rows, and any other text is evaluated per row.
    EXPECT_EQ(line->is_expr_pen_width, "");
    EXPECT_EQ(line->of_get_pen_width(3), 7);
    EXPECT_EQ(line->of_get_pen_width(2), 7);
    // Three calls for different rows led to one request, so rows 3 and 2 were answered from the
    // cache.
    EXPECT_EQ(line->describedPenWidth(), 1);
    // The height pair is read on its own, at its own first call.
    EXPECT_EQ(line->is_expr_pen_height, "-");
    EXPECT_EQ(line->il_cached_pen_height, -1);
    EXPECT_EQ(line->of_get_pen_height(2), 8);
    // The second request belongs to the height; the width's earlier reading wasn't shared with it.
    EXPECT_EQ(line->describedPenWidth(), 2);
}

TEST(ShapePen, AnExpressionIsEvaluatedForEveryRowAsked)
{
    auto ds = shapeStore(lineSource("l_1", "0", "100", "500", "100", "5~tif(id=2,10,5)"), 3);
    // Each order starts with a fresh line, so either row can be the first one read. A value kept
    // from row 1 would give 3 for row 2, where width 10 has to give 7.
    for (const QList<int> &order : QList<QList<int>>{{1, 2, 1, 2}, {2, 1, 2, 1}}) {
        auto line = initLine(*ds);
        for (int row : order)
            EXPECT_EQ(line->of_get_pen_width(row), row == 2 ? 7 : 3) << "row " << row;
        EXPECT_NE(line->is_expr_pen_width, "");
        EXPECT_NE(line->is_expr_pen_width, "-");
    }
}

TEST(ShapePen, AWidthThatIsNoNumberGivesNoThickness)
{
    auto ds = shapeStore(lineSource("l_1", "0", "100", "500", "100", "5"), 1);
    auto line = initLine(*ds);
    // Set before the first pen call, since a constant that has been read is not asked for again.
    line->answers.insert("l_1.pen.width", "wide");
    EXPECT_EQ(line->of_get_pen_width(1), 0);
    EXPECT_EQ(line->of_get_pen_height(1), 0);
}

// ---------------------------------------------------------------- extent

TEST(LineExtent, EdgesHoldBothEndsWidenedByHalfThePen)
{
    // The first five values go into the source, the next three into of_register, and the last four
    // are the expected edges of row 1.
    struct Case {
        QString x1, y1, x2, y2, pen;
        int32_t baseX, baseY, subbandY;
        int32_t left, right, top, bottom;
    };
    // Pen widths 3, 6 and 8 are 2, 4 and 5 across; 2, 5 and 6 are 1, 4 and 5 down.
    const QList<Case> cases = {
        // horizontal at y 100: pen height 5 (97.5 -> 97, 102.5 -> 102), 1, and 0
        {"0", "100", "500", "100", "6", 0, 0, 0, -2, 502, 97, 102},
        {"0", "100", "500", "100", "2", 0, 0, 0, 0, 500, 99, 100}, // -0.5 and 500.5 cut toward zero
        {"0", "100", "500", "100", "0", 0, 0, 0, 0, 500, 100, 100},
        // vertical at x 100 with pen width 4
        {"100", "0", "100", "500", "6", 0, 0, 0, 98, 102, -2, 502},
        // drawn right to left: the ends are put in order
        {"300", "10", "100", "10", "3", 0, 0, 0, 99, 301, 9, 11},
        // a point at x 1 with pen width 5: -1.5 is cut to -1, not -2
        {"1", "50", "1", "50", "8", 0, 0, 0, -1, 3, 47, 53},
        // base offsets added, the sub-band top taken off the vertical edges
        {"0", "100", "500", "100", "6", 50, 20, 10, 48, 552, 107, 112},
        // drawn bottom to top
        {"40", "300", "40", "100", "0", 0, 0, 0, 40, 40, 100, 300},
    };
    // In the case with offsets, y 100 plus base 20 less sub-band top 10 is 110, and half of pen
    // height 5 gives 107.5 and 112.5, cut to 107 and 112. The x ends take only their base: 0 + 50
    // - 2 is 48 and 500 + 50 + 2 is 552.
    for (const Case &c : cases) {
        auto ds = shapeStore(lineSource("l_1", c.x1, c.y1, c.x2, c.y2, c.pen), 2);
        auto line = initLine(*ds, "l_1", c.baseX, c.baseY, c.subbandY);
        const QString where = QString("(%1,%2)-(%3,%4) pen %5").arg(c.x1, c.y1, c.x2, c.y2, c.pen);
        EXPECT_EQ(line->of_get_x1(1), c.left) << where.toStdString();
        EXPECT_EQ(line->of_get_x2(1), c.right) << where.toStdString();
        EXPECT_EQ(line->of_get_y1(1), c.top) << where.toStdString();
        EXPECT_EQ(line->of_get_y2(1), c.bottom) << where.toStdString();
        // The width is the difference of the cut edges, not the length plus the pen. With pen
        // width 2 the edges are 0 and 500, so the width is 500, although the pen is 1 across.
        EXPECT_EQ(line->of_get_width(1), c.right - c.left);
        EXPECT_EQ(line->of_get_height(1), c.bottom - c.top);
        // The forms without a row are the forms for row 1.
        EXPECT_EQ(line->of_get_x1(), c.left);
        EXPECT_EQ(line->of_get_x2(), c.right);
        EXPECT_EQ(line->of_get_y1(), c.top);
        EXPECT_EQ(line->of_get_y2(), c.bottom);
    }
}

TEST(LineExtent, EndsDrawnBackwardsAreExchangedWithTheirExpressionStates)
{
    auto ds = shapeStore(lineSource("l_1", "300", "10", "100", "10", "3"), 2);
    auto line = initLine(*ds);
    EXPECT_EQ(line->of_get_x2(1), 301); // either end starts the reading
    // The cached ends are already in order but not yet widened; half the pen, 1 here, is applied
    // when an edge is returned, which turns 300 into 301.
    EXPECT_EQ(line->il_cached_x1, 100);
    EXPECT_EQ(line->il_cached_x2, 300);
    EXPECT_EQ(line->is_expr_x1, "");
    EXPECT_EQ(line->is_expr_x2, "");

    // A constant x1 of 500 and an expression x2 that gives 200 for the row read first.
    auto mixed = shapeStore(lineSource("l_2", "500", "10", "200~tif(id=1,200,700)", "10", "3"), 2);
    auto open = initLine(*mixed, "l_2");
    // Row 1 evaluates to 200, less half the pen is 199. As 200 lies left of the constant 500, the
    // two ends change places.
    EXPECT_EQ(open->of_get_x1(1), 199);
    // The expression text moves along with its value, and the constant's empty state goes to x2.
    // If only the numbers were exchanged, later rows would evaluate the wrong end.
    EXPECT_EQ(open->is_expr_x1, "if(id=1,200,700)");
    EXPECT_EQ(open->is_expr_x2, "");
    EXPECT_EQ(open->il_cached_x2, 500);
    // Later rows follow the expression, even past the other end.
    EXPECT_EQ(open->of_get_x1(2), 699);
    // The constant 500 plus half the pen. The exchange settled at row 1 isn't repeated for row 2,
    // so the left edge of 699 may lie beyond this right edge.
    EXPECT_EQ(open->of_get_x2(2), 501);
}

TEST(LineExtent, AConstantAxisIsDescribedOnce)
{
    auto ds = shapeStore(lineSource("l_1", "0", "100", "500", "100", "0"), 3);
    auto line = initLine(*ds);
    line->requests.clear();
    for (int row = 1; row <= 3; ++row) {
        line->of_get_x1(row);
        line->of_get_x2(row);
        line->of_get_y1(row);
        line->of_get_y2(row);
    }
    // The pattern is anchored to the end of the request, so it picks x1, x2, y1 and y2 and ignores
    // pen requests. Twelve calls must give four matches, one for each coordinate.
    EXPECT_EQ(line->requests.filter(QRegularExpression("\\.[xy][12]$")).size(), 4)
        << line->requests.join(", ").toStdString();
}

TEST(LineExtent, VerticalEdgesOfARowPastTheLastAreZeroAndReadNothing)
{
    auto ds = shapeStore(lineSource("l_1", "0", "100", "500", "100", "0"), 10);
    auto line = initLine(*ds);
    // The second line of a detail stands for the row after the one asked: row 10 would mean row 11
    // of 10 and gives 0, while row 9 means row 10 and gives its real edge.
    line->ii_row_in_detail = 2;
    line->requests.clear();
    EXPECT_EQ(line->of_get_y1(10), 0);
    EXPECT_EQ(line->of_get_y2(10), 0);
    // The row check comes before the reading, so the vertical pair is still unread and a later
    // valid row can read it normally.
    EXPECT_EQ(line->is_expr_y1, "-");
    EXPECT_TRUE(line->requests.isEmpty());
    EXPECT_EQ(line->of_get_x1(10), 0); // the horizontal pair is not shifted
    EXPECT_EQ(line->is_expr_x1, "");
    EXPECT_EQ(line->of_get_y1(9), 100);

    // Without rows even row 1 is past the last, so the vertical edges are 0 while the horizontal
    // ones are still read from the source.
    auto empty = shapeStore(lineSource("l_1", "0", "100", "500", "100", "0"), 0);
    auto none = initLine(*empty);
    EXPECT_EQ(none->of_get_y1(), 0);
    EXPECT_EQ(none->of_get_y2(), 0);
    EXPECT_EQ(none->of_get_x2(), 500);
}

TEST(LineExtent, ACoordinateThatIsNoNumberCountsAsMinusOne)
{
    auto ds = shapeStore(lineSource("l_1", "0", "100", "500", "100", "0"), 2);
    auto line = initLine(*ds, "l_1", 0, 0, 10);
    line->answers.insert("l_1.y1", "?");
    // The -1 is treated like any coordinate and has the sub-band top of 10 taken off, which gives
    // -11. The valid y2 becomes 100 - 10 = 90, and a pen of width 0 widens neither.
    EXPECT_EQ(line->of_get_y1(1), -11);
    // The cache holds the vertical end with the sub-band top already taken off, so that offset
    // must not be applied again when reading it.
    EXPECT_EQ(line->il_cached_y1, -11);
    EXPECT_EQ(line->of_get_y2(1), 90);
}

// ---------------------------------------------------------------- the line object

TEST(Line, InitialisesOnlyAsALineOfAKnownSource)
{
    auto ds = shapeStore(lineSource("l_1", "0", "100", "500", "100", "5"), 4);
    OpenLine wrongType;
    wrongType.of_register(ds.get(), nullptr, nullptr, 0, 0, 0, false);
    // A mark that shows whether the refused call touched the field: a successful of_init sets "s".
    wrongType.is_coltype = "n";
    EXPECT_EQ(wrongType.of_init("l_1", n_dwr_field::dt_rect), -1);
    EXPECT_EQ(wrongType.is_coltype, "n");
    EXPECT_FALSE(wrongType.penReady());

    // The type is right here, so the refusal comes from the lack of a source alone.
    OpenLine unregistered;
    EXPECT_EQ(unregistered.of_init("l_1", n_dwr_field::dt_line), -1);
    EXPECT_FALSE(unregistered.penReady());

    auto line = initLine(*ds);
    EXPECT_EQ(line->is_coltype, "s");
    EXPECT_EQ(line->il_dw_row_count, 4);
    EXPECT_TRUE(line->penReady());
    // A line has no data of its own; its value reads as empty text and its column type as a
    // string.
    EXPECT_EQ(line->of_getvalue(3).toString(), "");
    EXPECT_EQ(line->of_get_item_coltype(), "s");
}

TEST(Line, ShowsInARowUnlessItsPenIsNone)
{
    // rowInDetail is the position of the line within a detail that shows several rows side by side
    // or below each other.
    struct Case {
        QString style;
        int16_t rowInDetail;
        QList<int16_t> visible; // rows 1..10
    };
    const QList<Case> cases = {
        {"0", 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"5", 1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"0~tif(id=3 or id=4,5,2)", 1, {1, 1, 0, 0, 1, 1, 1, 1, 1, 1}},
        // the second line of a two-row detail shows the next row, none past the last
        {"0~tif(id=3 or id=4,5,2)", 2, {1, 0, 0, 1, 1, 1, 1, 1, 1, 0}},
    };
    for (const Case &c : cases) {
        auto ds = shapeStore(lineSource("l_1", "0", "100", "500", "100", "5")
                                 .replace("pen.style=\"0\"", "pen.style=\"" + c.style + "\""),
                             10);
        auto line = initLine(*ds);
        line->ii_row_in_detail = c.rowInDetail;
        for (int row = 1; row <= 10; ++row)
            EXPECT_EQ(line->of_get_visible(row), c.visible.at(row - 1))
                << c.style.toStdString() << " row " << row << " of detail line " << c.rowInDetail;
    }
}

TEST(Line, FillsWithItsPenColour)
{
    struct Case {
        QString answer;
        int32_t colour;
        bool expression;
    };
    // A plain number is taken as it is, answers that are no number give the fallback 1073741824,
    // and a quoted answer with a tab is recognised as an expression.
    const QList<Case> cases = {{"255", 255, false},
                               {"!", 1073741824, false},
                               {"red", 1073741824, false},
                               {"\"0\tif(id=1,255,0)\"", 0, true}};
    auto ds = shapeStore(lineSource("l_1", "0", "100", "500", "100", "5"), 2);
    for (const Case &c : cases) {
        // A new line for each case keeps the expression flag of one case from reaching the next;
        // the store can be shared because it is only read.
        OpenLine line;
        line.of_register(ds.get(), nullptr, nullptr, 0, 0, 0, false);
        // of_init isn't called here, so the name is set by hand; the request for the pen colour is
        // built from it and must match the key below.
        line.is_dwo_name = "l_1";
        line.answers.insert("l_1.Pen.Color", c.answer);
        EXPECT_EQ(line.of_descr_bg_color2(), c.colour) << c.answer.toStdString();
        EXPECT_EQ(line.ib_bg_color_expr, c.expression) << c.answer.toStdString();
    }
}
