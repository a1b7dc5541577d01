/*
 * Checks how colour codes are resolved, how palette places are handed out, and the list of
 * unsigned keys. Codes for system colours are compared with what GetSysColor reports at run time,
 * so no fixed colour values are assumed. The palette tests give n_dwr_colors a workbook that
 * records each entry, which shows both the index returned and what was sent on. The list counts
 * positions from 1 and uses 0 for "not found".
 */
#include "export/writer/n_dwr_colors.h"
#include "export/writer/n_xls_workbook.h"

#include "platform/win/SysColor.h"

#include <gtest/gtest.h>

namespace
{

// A legacy workbook that remembers the palette entries it is given.
class PaletteBook : public n_xls_workbook
{
public:
    // One entry per call, in call order: index, red, green, blue.
    std::vector<std::array<int16_t, 4>> colors;
    int16_t of_set_custom_color(int16_t i, int16_t r, int16_t g, int16_t b) override
    {
        colors.push_back({i, r, g, b});
        return n_xls_workbook::of_set_custom_color(i, r, g, b);
    }
};

// Cast to the signed type that of_get_color works with, so the two compare directly.
int32_t sys(int index)
{
    return int32_t(pb::GetSysColor(index));
}

} // namespace

TEST(n_dwr_colors, SystemColourCodesResolveToTheCurrentColours)
{
    // The table must tell the colours apart for the cases below to mean anything.
    ASSERT_NE(sys(pb::COLOR_WINDOW), sys(pb::COLOR_WINDOWTEXT));
    ASSERT_NE(sys(pb::COLOR_BTNFACE), sys(pb::COLOR_WINDOW));
    ASSERT_NE(sys(pb::COLOR_HIGHLIGHT), sys(pb::COLOR_WINDOW));

    struct Case {
        int32_t in;
        int32_t out;
    };
    // In hex the pattern shows: 33554432 is 0x02000000 and 50331647 is 0x02FFFFFF, and both give
    // the window text colour, so the low 24 bits do not count there. After 0x08000000 or
    // 0x80000000 the low part is the system colour's index, such as 13 for the highlight. Codes
    // from 0x20000000 to 0x20FFFFFF are tested at both ends and come back unchanged.
    const Case cases[] = {
        {255, 255},
        {0, 0},
        {16777215, 16777215},
        {16777216, 16777216},
        {16777217, 16777217},
        {33554432, sys(pb::COLOR_WINDOWTEXT)},
        {50331647, sys(pb::COLOR_WINDOWTEXT)},
        {67108864, sys(pb::COLOR_BTNFACE)},
        {268435456, sys(pb::COLOR_APPWORKSPACE)},
        {1073741824, sys(pb::COLOR_WINDOW)},
        {134217728 + 13, sys(pb::COLOR_HIGHLIGHT)},
        {134217728 + 15, sys(pb::COLOR_BTNFACE)},
        {536870912, 536870912},
        {553648127, 553648127},
        {int32_t(2147483653u), sys(pb::COLOR_WINDOW)},
        {int32_t(2147483648u + 13), sys(pb::COLOR_HIGHLIGHT)},
    };
    n_dwr_colors colors;
    for (const Case &c : cases)
        EXPECT_EQ(colors.of_get_color(c.in), c.out) << c.in;
    EXPECT_EQ(colors.of_get_color(std::nullopt), std::nullopt);
}

TEST(n_dwr_colors, CustomPaletteIndexesCountDownFrom63)
{
    PaletteBook book;
    n_dwr_colors colors;
    // Has to be set before the first colour is asked for, since a new colour is sent to the book
    // when it gets its index.
    colors.invo_writer = &book;

    EXPECT_EQ(colors.of_get_custom_color_index(0x00336699), 63);
    EXPECT_EQ(colors.of_get_custom_color_index(0x00336699), 63);
    EXPECT_EQ(colors.of_get_custom_color_index(255), 62);
    // The code for the window colour gets the fixed index 65 and uses up neither a key nor a
    // palette entry.
    EXPECT_EQ(colors.of_get_custom_color_index(1073741824), 65);
    EXPECT_EQ(colors.of_get_keys_count(), 2u);
    ASSERT_EQ(book.colors.size(), 2u);
    // Red sits in the lowest byte: 0x00336699 splits into 0x99, 0x66, 0x33.
    EXPECT_EQ(book.colors[0], (std::array<int16_t, 4>{63, 0x99, 0x66, 0x33}));
    EXPECT_EQ(book.colors[1], (std::array<int16_t, 4>{62, 255, 0, 0}));

    // 54 new colours on top of the two above fill all 56 places, from 63 down to 8.
    for (int32_t c = 1; c <= 54; ++c)
        colors.of_get_custom_color_index(c * 1000);
    EXPECT_EQ(colors.of_get_keys_count(), 56u);
    EXPECT_EQ(colors.of_get_custom_color_index(54 * 1000), 8);
    // A full palette answers -1 and stores nothing, so callers must handle that value.
    EXPECT_EQ(colors.of_get_custom_color_index(12345678), -1);
    EXPECT_EQ(colors.of_get_keys_count(), 56u);
    EXPECT_EQ(book.colors.size(), 56u);
    // Known colours keep their places after the palette is full.
    EXPECT_EQ(colors.of_get_custom_color_index(255), 62);
}

TEST(n_dwr_colors, WithoutAWorkbookColoursStillGetTheirPlaces)
{
    n_dwr_colors colors;
    EXPECT_EQ(colors.of_get_custom_color_index(10), 63);
    EXPECT_EQ(colors.of_get_custom_color_index(20), 62);
    EXPECT_EQ(colors.of_get_custom_color_index(10), 63);
}

// Adding answers the new key's position. A null key adds nothing and answers 0, and reading
// outside 1 to the count gives null.
TEST(n_associated_ulong_srv, AddsFindsAndSortsKeys)
{
    n_associated_ulong_srv list;
    EXPECT_EQ(list.of_add_key(4u), 1u);
    EXPECT_EQ(list.of_add_key(2u), 2u);
    EXPECT_EQ(list.of_add_key(7u), 3u);
    EXPECT_EQ(list.of_add_key(2u), 4u); // duplicates are added
    EXPECT_EQ(list.of_add_key(std::nullopt), 0u);
    EXPECT_EQ(list.of_get_keys_count(), 4u);

    // Position 2 holds the first of the two copies; the search for the smallest key below takes
    // the last.
    EXPECT_EQ(list.of_find_key(2u), 2u);
    EXPECT_EQ(list.of_get_key_index(7u), 3u);
    EXPECT_EQ(list.of_find_key(9u), 0u);
    EXPECT_EQ(list.of_find_key(std::nullopt), 0u);
    EXPECT_EQ(list.of_get_key(1), 4u);
    EXPECT_EQ(list.of_get_key(5), std::nullopt);
    EXPECT_EQ(list.of_get_key(0), std::nullopt);
}

namespace
{
// Makes of_get_index_min_key callable from the test.
class OpenList : public n_associated_ulong_srv
{
public:
    using n_associated_ulong_srv::of_get_index_min_key;
};
std::vector<uint32_t> keysOf(const n_associated_ulong_srv &l)
{
    std::vector<uint32_t> keys;
    for (uint32_t p = 1; p <= l.of_get_keys_count(); ++p)
        keys.push_back(*l.of_get_key(p));
    return keys;
}
} // namespace

// The argument is a lower limit for the key, not a position: among 4, 2, 7, 2 the smallest key
// from 3 up is 4, at position 1. From 8 up there is none, hence 0.
TEST(n_associated_ulong_srv, SmallestKeyFromAStartTakesTheLastCopy)
{
    OpenList list;
    for (uint32_t k : {4u, 2u, 7u, 2u})
        list.of_add_key(k);
    EXPECT_EQ(list.of_get_index_min_key(1), 4u);
    EXPECT_EQ(list.of_get_index_min_key(3), 1u);
    EXPECT_EQ(list.of_get_index_min_key(8), 0u);
    // The largest 32-bit value must still be found, which a search starting from it as "nothing
    // yet" would miss.
    list.of_add_key(4294967295u);
    EXPECT_EQ(list.of_get_index_min_key(4294967295u), 5u);
}

// Sorting also drops duplicates, so the count shrinks: 5, 3, 5, 9 leaves three keys. An empty list
// also answers 1.
TEST(n_associated_ulong_srv, SortingKeepsEachDistinctKeyOnceAscending)
{
    struct Case {
        std::vector<uint32_t> in, out;
    };
    const Case cases[] = {
        {{5, 3, 5, 9}, {3, 5, 9}},
        {{}, {}},
        {{4294967295u, 0, 4294967295u, 17}, {0, 17, 4294967295u}},
    };
    for (const Case &c : cases) {
        n_associated_ulong_srv list;
        for (uint32_t k : c.in)
            list.of_add_key(k);
        EXPECT_EQ(list.of_sort_keys(), 1);
        EXPECT_EQ(keysOf(list), c.out);
        EXPECT_EQ(list.of_get_keys_count(), c.out.size());
    }
}
