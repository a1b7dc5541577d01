/*
 * Checks the bar's colour tables and theme choice, then the state a new bar starts with and how
 * its scroll arrows and parent window are worked out. A theme is set by number or by name and kept
 * in il_currenttheme, which later colour lookups by name depend on. The object tests work on a
 * bar's public fields directly, and those that deal in sizes fix the dpi before building the bar.
 * Expected values are written out as plain numbers, so they do not lean on the code under test.
 */
#include <gtest/gtest.h>

#include "tests/controls/listbar/ListbarFixture.h"

using namespace listbar_test;
using Bar = u_cst_buttonlistbar;

namespace
{

// One row per colour name, with a column per theme. The fallback column is what the default theme
// gives, which is 0 except for the two hover colours.
struct ColorCase {
    const char *name;
    qint32 blue, silver, olive, classic, fallback;
};

// Packs a colour with red in the lowest byte, then green, then blue. White is 255 + 256 * 255 +
// 65536 * 255 = 16777215, which still fits a signed 32-bit number.
constexpr qint32 rgb(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

// The table written out as numbers, so a slip in either the bar's table or
// this one shows.
const ColorCase colorCases[] = {
    {"BORDER", 11897452, 9531248, 4487779, 8421504, 0},
    {"ITEMBORDER", 9713668, 9531248, 4487779, 8421504, 0},
    {"HOVER1", 14483455, 14483455, 14483455, 13811126, 16777215},
    {"HOVER2", 6013175, 6013175, 6013175, 13811126, 16777215},
    {"BACKGROUND1", 15114618, 13945028, 11393484, 16777215, 0},
    {"BACKGROUND2", 14054755, 13153201, 8699301, 16777215, 0},
    {"HOVERSELECTED1", 557032, 557032, 557032, 11899525, 0},
    {"HOVERSELECTED2", 8182775, 8182775, 8182775, 11899525, 0},
    {"SELECTED1", 8182775, 9758459, 9758459, 14210516, 0},
    {"SELECTED2", 1414894, 1414894, 1414894, 14210516, 0},
    {"ITEMTEXT", 0, 0, 0, 0, 0},
    {"SCROLLBAR", 15779753, 13877440, 10474693, 13160660, 0},
    {"SCROLLBARSELECTED", 12775167, 12775167, 12775167, 13811126, 0},
    {"SCROLLBARBORDER", 12164479, 11709605, 8370596, 8421504, 0},
    {"SCROLLBARSELECTEDBORDER", 8388608, 7293771, 3693887, 6956042, 0},
};

} // namespace

TEST(ListbarColors, EveryNameUnderEveryTheme)
{
    Bar bar;
    for (const ColorCase &c : colorCases) {
        const QString name = QString::fromLatin1(c.name);
        // The last pair is a number that names no theme: setting it still answers 1, but colour
        // lookups then give 0, even for the hover colours that the default theme makes white.
        const std::pair<qint32, qint32> themes[] = {{Bar::blue, c.blue},         {Bar::silver, c.silver},
                                                    {Bar::olive, c.olive},       {Bar::classic, c.classic},
                                                    {Bar::default_, c.fallback}, {12345, 0}};
        for (auto [theme, expected] : themes) {
            EXPECT_EQ(bar.of_settheme(theme), 1);
            EXPECT_EQ(bar.of_getcolor(name), expected) << c.name << " theme " << theme;
        }
    }
    // Spot checks against the components, written the other way round.
    EXPECT_EQ(Bar::colorOf(QStringLiteral("SCROLLBARSELECTEDBORDER"), Bar::classic), rgb(10, 36, 106));
    EXPECT_EQ(Bar::colorOf(QStringLiteral("SELECTED1"), Bar::blue), rgb(247, 219, 124));
}

// An unknown name gives 0, which is also black and the true value of ITEMTEXT, so a caller cannot
// tell a misspelt name from a black colour by the result. A name must match whole: "SELECTED"
// alone finds nothing.
TEST(ListbarColors, NamesMatchWithoutRegardToCaseButBlanksCount)
{
    const struct {
        QString name;
        qint32 expected;
    } cases[] = {
        {QStringLiteral("selected1"), 14210516},
        {QStringLiteral("SeLeCtEd1"), 14210516},
        {QStringLiteral(" SELECTED1"), 0},
        {QStringLiteral("SELECTED1 "), 0},
        {QString(), 0},
        {QStringLiteral(""), 0},
        {QStringLiteral("SELECTED"), 0},
        {QStringLiteral("scrollbarborder"), 8421504},
    };
    Bar bar;
    // The theme has to be set first, since the same name gives a different number under another
    // theme.
    bar.of_settheme(Bar::classic);
    for (const auto &c : cases)
        EXPECT_EQ(bar.of_getcolor(c.name), c.expected) << c.name.toStdString();
}

// A name that is not recognised, including an empty one or one with a leading blank, selects
// classic. "default" is a known name of its own and stores 0.
TEST(ListbarColors, ThemeByName)
{
    const struct {
        QString name;
        qint32 theme;
    } cases[] = {
        {QStringLiteral("BLUE"), Bar::blue},     {QStringLiteral("silver"), Bar::silver},
        {QStringLiteral("olive"), Bar::olive},   {QStringLiteral("Classic"), Bar::classic},
        {QStringLiteral("default"), 0},          {QStringLiteral("purple"), Bar::classic},
        {QStringLiteral(" BLUE"), Bar::classic}, {QString(), Bar::classic},
    };
    Bar bar;
    for (const auto &c : cases) {
        bar.of_settheme(Bar::olive == c.theme ? Bar::blue : Bar::olive); // start from another theme
        // Cleared after the starting theme is set, so the flag checked below can only come from
        // the call by name.
        bar.ib_dirty = false;
        EXPECT_EQ(bar.of_settheme(c.name), 1);
        EXPECT_EQ(bar.il_currenttheme, c.theme) << c.name.toStdString();
        EXPECT_TRUE(bar.ib_dirty);
    }
}

// themeForStyle takes its inputs as arguments, so combinations that cannot occur on this machine
// can be tried. With themed and xp set, the colour hint picks the theme and an unknown hint means
// classic; without themed, the same hint is ignored. The vista case gives blue with a hint of 0.
TEST(ListbarColors, ConstructorThemeFromTheVisualStyle)
{
    const struct {
        bool themed, xp, vista;
        qint32 hint, expected;
    } cases[] = {
        {true, true, false, 15029248, Bar::blue}, {true, true, false, 12493732, Bar::silver},
        {true, true, false, 8829098, Bar::olive}, {true, true, false, 0, Bar::classic},
        {true, true, false, 123, Bar::classic},   {false, true, false, 15029248, Bar::classic},
        {false, false, true, 0, Bar::blue},       {false, false, false, 0, Bar::classic},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Bar::themeForStyle(c.themed, c.xp, c.vista, c.hint), c.expected)
            << c.themed << c.xp << c.vista << " " << c.hint;
    // This platform has no visual styles: a new bar starts classic.
    Bar bar;
    EXPECT_EQ(bar.il_currenttheme, Bar::classic);
}

// A bar taller than wide is vertical; a square one counts as horizontal. Code that resizes a bar
// cannot use that to change its layout direction.
TEST(ListbarObject, OrientationIsFixedAtConstruction)
{
    Dpi96 dpi;
    const struct {
        int w, h;
        qint32 orientation;
    } cases[] = {{617, 1476, Bar::vertical}, {600, 600, Bar::horizontal}, {900, 200, Bar::horizontal}};
    for (const auto &c : cases) {
        Bar bar(nullptr, c.w, c.h);
        EXPECT_EQ(bar.il_currentorientation, c.orientation) << c.w << "x" << c.h;
        // Swaps the proportions: 617 x 1476 becomes 2952 x 308, a shape that would have been
        // horizontal at construction.
        bar.Resize(c.h * 2, c.w / 2);
        EXPECT_EQ(bar.il_currentorientation, c.orientation);
    }
}

// The starting offset of 20 is also the resting position that the upper arrow is judged against.
TEST(ListbarObject, NewBarAndArrowPlacement)
{
    Dpi96 dpi;
    Bar bar(nullptr, barWidthUnits, barHeightUnits);
    EXPECT_EQ(bar.il_y, 20);
    EXPECT_EQ(bar.il_currentsize, 24);
    EXPECT_EQ(bar.il_currentstyle, Bar::button);
    EXPECT_EQ(bar.il_speed, 10);
    EXPECT_FALSE(bar.uo_scrollup->Visible());
    EXPECT_FALSE(bar.uo_scrolldown->Visible());
    EXPECT_TRUE(bar.uo_scrollup->ib_arrowup);
    EXPECT_FALSE(bar.uo_scrolldown->ib_arrowup);

    bar.Resize(800, 1200);
    EXPECT_EQ(bar.uo_scrollup->Width(), 800);
    EXPECT_EQ(bar.uo_scrolldown->Width(), 800);
    EXPECT_EQ(bar.uo_scrollup->Y(), 0);
    EXPECT_EQ(bar.uo_scrolldown->Height(), 36);
    // The lower arrow sits flush with the bottom edge, so its top is the bar height less its own
    // 36 units: 1164.
    EXPECT_EQ(bar.uo_scrolldown->Y(), 1200 - 36);
}

// The offset is stored as given, without clamping. Below 20 the upper arrow shows, above the bar
// height of 1476 the lower one does, and both limits themselves show none.
TEST(ListbarObject, ReorganizeDecidesTheArrowsFromTheOffset)
{
    Dpi96 dpi;
    const struct {
        qint32 y;
        bool up, down;
    } cases[] = {
        {20, false, false}, {19, true, false}, {-40, true, false}, {1477, false, true}, {1476, false, false}};
    Bar bar(nullptr, barWidthUnits, barHeightUnits);
    for (const auto &c : cases) {
        // Reset on each round, or the flag left by the previous offset would hide a call that does
        // not mark the bar dirty.
        bar.ib_dirty = false;
        EXPECT_EQ(bar.of_reorganize(c.y), 1);
        EXPECT_EQ(bar.il_y, c.y);
        EXPECT_EQ(bar.uo_scrollup->Visible(), c.up) << c.y;
        EXPECT_EQ(bar.uo_scrolldown->Visible(), c.down) << c.y;
        EXPECT_TRUE(bar.ib_dirty);
    }
}

TEST(ListbarObject, ParentWindowIsFoundThroughNestedControls)
{
    QWidget window;
    QWidget panel(&window);
    // Created with new because the panel owns it as its Qt parent and deletes it. The panel is
    // destroyed before the window, being declared after it.
    auto *bar = new Bar(&panel);
    EXPECT_EQ(bar->of_getparentwindow(), &window);
    EXPECT_EQ(bar->iw_parent, &window);
    Bar orphan;
    // A bar without a parent answers null, so callers have to check the result.
    EXPECT_EQ(orphan.of_getparentwindow(), nullptr);
}
