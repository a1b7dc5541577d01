/*
 * Pins down how a grid of integer split values behaves, using GoogleTest. Values go in through
 * of_add_split, which either merges one into an existing split within the tolerance or stores it
 * under the next 1-based index. Lookups then work either by that index, which stays fixed, or by
 * position in ascending value order, which shifts as smaller values arrive. The tests build a
 * small grid, query it and compare the results with hand-worked numbers, including the answers for
 * missing splits.
 */
#include "export/band/n_dwr_grid.h"

#include <gtest/gtest.h>

namespace
{

// The tolerance is set before the first add because each add compares against the value current at
// that moment. Values that merge get no index, so later indices can lag behind the list.
n_dwr_grid gridOf(std::initializer_list<int32_t> values, int16_t tolerance = 15)
{
    n_dwr_grid g;
    g.ii_round_ratio = tolerance;
    for (int32_t v : values)
        g.of_add_split(v);
    return g;
}

} // namespace

TEST(n_dwr_grid, FirstSplitOfAnEmptyGrid)
{
    n_dwr_grid g;
    EXPECT_EQ(g.ii_round_init_ratio, 15);
    EXPECT_EQ(g.ii_round_ratio, 15);
    EXPECT_EQ(g.of_add_split(42), 1);
    EXPECT_EQ(g.of_get_split_count(), 1);
    EXPECT_EQ(g.il_splitter_ind_ord, std::vector<int32_t>({1}));
}

TEST(n_dwr_grid, ValuesCloserThanTheToleranceMerge)
{
    struct Case {
        int32_t value;
        int32_t index;
        int16_t count;
    };
    // One split at 100, tolerance 15: the test is strict.
    const Case cases[] = {
        {100, 1, 1}, {114, 1, 1}, {86, 1, 1}, {115, 2, 2}, {85, 2, 2}, {-100, 2, 2},
    };
    // A fresh grid for each case keeps an added split, such as 115, from catching a later value.
    for (const Case &c : cases) {
        n_dwr_grid g = gridOf({100});
        EXPECT_EQ(g.of_add_split(c.value), c.index) << c.value;
        EXPECT_EQ(g.of_get_split_count(), c.count) << c.value;
        // A merged value never moves the split it falls on.
        EXPECT_EQ(g.of_get_split_value(1), 100) << c.value;
    }
}

TEST(n_dwr_grid, EarliestSplitWinsOverANearerOne)
{
    // 12 is 8 away from 20 but 12 away from 0, and the lower index still wins. 35 is exactly 15
    // from 20, so the strict test finds nothing.
    n_dwr_grid g = gridOf({0, 20});
    EXPECT_EQ(g.of_add_split(12), 1);
    EXPECT_EQ(g.of_find_split(12), 1);
    EXPECT_EQ(g.of_find_split(35), -1);
    EXPECT_EQ(g.of_get_split_count(), 2);
}

TEST(n_dwr_grid, IndicesStayWhilePositionsFollowTheValues)
{
    n_dwr_grid g;
    EXPECT_EQ(g.of_add_split(300), 1);
    EXPECT_EQ(g.of_add_split(0), 2);
    EXPECT_EQ(g.of_add_split(120), 3);
    EXPECT_EQ(g.il_splitter, std::vector<int32_t>({300, 0, 120}));
    // Read as indices in ascending value order: split 2 (0), split 3 (120), split 1 (300). Split 1
    // therefore sits at position 3.
    EXPECT_EQ(g.il_splitter_ind_ord, std::vector<int32_t>({2, 3, 1}));
    EXPECT_EQ(g.of_get_split_pos(1), 3);
    EXPECT_EQ(g.of_get_split_pos(2), 1);
    EXPECT_EQ(g.of_get_split_pos(4), 0);
    EXPECT_EQ(g.of_get_split_ind_ord(1), 2);
    EXPECT_EQ(g.of_debug_get_values_string(), " 0 120 300");
    EXPECT_EQ(g.of_find_min_split(), 2);
    EXPECT_EQ(g.of_find_max_split(), 1);

    // Intervals count by position, not index: 1 runs from 0 to 120, 2 from 120 to 300. Position 3
    // has no right-hand neighbour.
    const struct {
        int32_t interval;
        int32_t width;
    } widths[] = {{0, -1}, {1, 120}, {2, 180}, {3, -1}, {-1, -1}};
    for (const auto &w : widths)
        EXPECT_EQ(g.of_get_col_width(w.interval), w.width) << w.interval;
}

TEST(n_dwr_grid, SpansBetweenSplits)
{
    // Splits by index: 1 = 300, 2 = 0, 3 = 120.
    const n_dwr_grid g = gridOf({300, 0, 120});
    struct Case {
        int32_t start, stop;
        int result;
        int32_t pos;
        int16_t merge;
        int16_t between;
    };
    // Values no case yields, so a failed call is shown to leave both outputs alone.
    const int32_t untouchedPos = 77;
    const int16_t untouchedMerge = 55;
    // The merge output is one less than the intervals spanned: 0 to 300 covers two and gives 1,
    // while a span from a split to itself gives -1 and still succeeds.
    const Case cases[] = {
        {2, 1, 1, 1, 1, 2},                           // 0 to 300: two intervals
        {2, 3, 1, 1, 0, 1},                           // 0 to 120: one interval
        {3, 3, 1, 2, -1, 0},                          // the same split
        {1, 2, -1, untouchedPos, untouchedMerge, -1}, // stop before start
        {4, 1, -1, untouchedPos, untouchedMerge, -1}, // no split 4
        {2, 4, -1, untouchedPos, untouchedMerge, -1},
    };
    for (const Case &c : cases) {
        int32_t pos = untouchedPos;
        int16_t merge = untouchedMerge;
        EXPECT_EQ(g.of_get_pos(c.start, c.stop, pos, merge), c.result) << c.start << "->" << c.stop;
        EXPECT_EQ(pos, c.pos) << c.start << "->" << c.stop;
        EXPECT_EQ(merge, c.merge) << c.start << "->" << c.stop;
        EXPECT_EQ(g.of_get_splits_between(c.start, c.stop), c.between) << c.start << "->" << c.stop;
    }
}

TEST(n_dwr_grid, WithoutToleranceEqualValuesKeepTheirOrder)
{
    // No distance is below 0, so even an equal value becomes a new split and of_find_split misses
    // it. Among equals, the maximum is the lowest index.
    n_dwr_grid g = gridOf({50}, 0);
    EXPECT_EQ(g.of_add_split(50), 2);
    EXPECT_EQ(g.of_add_split(10), 3);
    EXPECT_EQ(g.il_splitter_ind_ord, std::vector<int32_t>({3, 1, 2}));
    EXPECT_EQ(g.of_find_max_split(), 1);
    EXPECT_EQ(g.of_find_split(50), -1);
}

TEST(n_dwr_grid, AToleranceChangeAppliesFromThenOn)
{
    n_dwr_grid g = gridOf({0, 10}, 5);
    g.ii_round_ratio = 15;
    // Both splits stay although they now lie within the tolerance.
    EXPECT_EQ(g.of_get_split_count(), 2);
    // 14 is within 15 of split 1, which is tried first; 24 is too far from 0 but 14 from 10.
    EXPECT_EQ(g.of_add_split(14), 1);
    EXPECT_EQ(g.of_add_split(24), 2);
}

TEST(n_dwr_grid, ValuesFromABase)
{
    const n_dwr_grid g = gridOf({50, 10, 30});
    std::vector<int32_t> values{99, 99, 99, 99};
    // Results keep index order and are relative to the base: 50 gives 30, 10 lies below 20 and is
    // dropped, 30 gives 10. The old contents are replaced, not appended to.
    EXPECT_EQ(g.of_get_split_values(values, 20), 2);
    EXPECT_EQ(values, std::vector<int32_t>({30, 10}));
    EXPECT_EQ(g.of_get_split_values(values, 60), 0);
    EXPECT_TRUE(values.empty());
    g.of_get_split_values(values);
    EXPECT_EQ(values, std::vector<int32_t>({50, 10, 30}));
}

TEST(n_dwr_grid, EmptyGridAnswers)
{
    const n_dwr_grid g;
    EXPECT_EQ(g.of_find_max_split(), -1);
    EXPECT_EQ(g.of_find_min_split(), -1);
    EXPECT_EQ(g.of_find_split(0), -1);
    EXPECT_EQ(g.of_debug_get_values_string(), QString());
    EXPECT_EQ(g.of_get_col_width(1), -1);
    EXPECT_EQ(g.of_get_split_pos(1), 0);
    // 0 is also a legal split value, so this answer alone does not tell a missing split from one
    // at 0.
    EXPECT_EQ(g.of_get_split_value(1), 0);
    EXPECT_EQ(g.of_get_split_ind_ord(1), 0);
}

TEST(n_dwr_grid, AddsSeveralValuesFromABase)
{
    n_dwr_grid g;
    // The base is added first, giving 110, 110 and 140; the second 110 merges.
    g.of_add_splits({10, 10, 40}, 100);
    EXPECT_EQ(g.il_splitter, std::vector<int32_t>({110, 140}));
}

TEST(n_dwr_grid, ExtremeValuesDoNotOverflowTheDistance)
{
    // The distance is 4294967295, which needs more than 32 bits. Wrapped to 32 bits it would be 1,
    // and the two extremes would merge.
    n_dwr_grid g = gridOf({INT32_MAX});
    EXPECT_EQ(g.of_add_split(INT32_MIN), 2);
    EXPECT_EQ(g.of_debug_get_values_string(), " -2147483648 2147483647");
}

TEST(n_dwr_grid, ToleranceScaledToTheLayoutsUnits)
{
    struct Case {
        double conv;
        int16_t ratio;
    };
    // The product is cut, not rounded: 15 * 2.2916667 is about 34.4 and gives 34. A factor of 0
    // gives tolerance 0, with which nothing merges.
    const Case cases[] = {
        {1.0, 15},       // layout units
        {0.22, 3},       // pixels, 100 layout units = 22 pixels: 3.3 truncated
        {2.2916667, 34}, // thousandths of an inch at 96 dpi
        {0.0, 0},        // current units not set yet
    };
    for (const Case &c : cases)
        EXPECT_EQ(scaledRoundRatio(15, c.conv), c.ratio) << c.conv;
}
