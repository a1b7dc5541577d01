/*
 * Checks how the toolbar strip picks its colours and theme, and how size, orientation and border
 * settings change it. The colour tests call colorOf without building a strip, while the others
 * work on a ToolbarFixture and read the strip's public state after each call. Those cases start
 * from a new fixture or from a setting made just before, so a leftover value cannot pass for a
 * result.
 */
#include <gtest/gtest.h>

#include "ToolbarFixture.h"

using S = u_cst_toolbarstrip;

namespace
{

struct ColourRow {
    const char *name;
    qint32 blue, silver, olive, classic;
};

// The spellings differ in case, and colorOf is expected to match them regardless.
const ColourRow colourTable[] = {
    {"BORDER", 11897452, 9531248, 4487779, 8421504},
    {"background1", 16706781, 16446707, 14612468, 15922421},
    {"Background2", 14854529, 11900825, 9553591, 13292245},
    {"BACKGROUND3", 15912886, 14338505, 12050133, 14673126},
    {"highlight1", 13432319, 13432063, 13432063, 13811126},
    {"HIGHLIGHT2", 9556223, 9556223, 9556223, 13811126},
    {"HighlightBorder", 8388608, 7293771, 3693887, 6956042},
    {"SELECTED1", 5149182, 5149182, 5149182, 11899525},
    {"SELECTED2", 9360383, 9360383, 9360383, 11899525},
    {"separator", 13339754, 9399662, 5800032, 10921638},
    {"CAP", 10248507, 9531248, 4487779, 8421504},
};

} // namespace

TEST(ToolbarTheme, ColourTablePerTheme)
{
    for (const ColourRow &r : colourTable) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(S::colorOf(S::blue, r.name), r.blue);
        EXPECT_EQ(S::colorOf(S::silver, r.name), r.silver);
        EXPECT_EQ(S::colorOf(S::olive, r.name), r.olive);
        EXPECT_EQ(S::colorOf(S::classic, r.name), r.classic);
        // A theme without colours of its own, be it default_ or a number that is no theme, answers
        // 0 instead of borrowing another theme's colours.
        EXPECT_EQ(S::colorOf(S::default_, r.name), 0);
        EXPECT_EQ(S::colorOf(12345, r.name), 0);
    }
}

TEST(ToolbarTheme, UnknownNamesAreBlack)
{
    // Names are matched whole, so a blank before or after BORDER makes it unknown. Empty and null
    // strings give 0 as well.
    for (const QString &name :
         {QString(" BORDER"), QString("BORDER "), QString(""), QString(), QString("RED")})
        EXPECT_EQ(S::colorOf(S::blue, name), 0) << name.toStdString();
}

TEST(ToolbarTheme, ThemeByName)
{
    ToolbarFixture f;
    const struct {
        QString name;
        qint32 theme;
    } cases[] = {
        {"olive", S::olive},     {"OLIVE", S::olive},     {"Blue", S::blue},      {"silver", S::silver},
        {"default", 0},          {"classic", S::classic}, {"olive ", S::classic}, {"", S::classic},
        {QString(), S::classic}, {"purple", S::classic},
    };
    for (const auto &c : cases) {
        // Starting from blue makes the fallback visible as a change: "olive " with its trailing
        // blank must end as classic, not stay blue, and the call still returns 1.
        f.strip->of_settheme(S::blue);
        EXPECT_EQ(f.strip->of_settheme(c.name), 1);
        EXPECT_EQ(f.strip->il_currenttheme, c.theme) << c.name.toStdString();
    }
}

TEST(ToolbarTheme, SetSizeResizesTheStripByOrientation)
{
    const struct {
        int size;
        int horizontalHeight; // 0: unchanged
        int verticalWidth;
    } cases[] = {{16, 104, 121}, {24, 135, 155}, {32, 175, 193}, {48, 235, 263}, {20, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        ToolbarFixture h(498, 104);
        ASSERT_EQ(h.strip->il_currentorientation, S::horizontal);
        // 90 is none of the expected heights. Without this step size 16 would expect the 104 the
        // strip was built with, and a call that did nothing would pass.
        h.strip->Resize(498, 90);
        EXPECT_EQ(h.strip->of_setsize(c.size), 1);
        EXPECT_EQ(h.strip->il_currentsize, c.size);
        // Size 20 has no strip height of its own: it is stored in il_currentsize, but the strip
        // stays at 90.
        EXPECT_EQ(h.strip->Height(), c.horizontalHeight ? c.horizontalHeight : 90);
        EXPECT_EQ(h.strip->Width(), 498);

        ToolbarFixture v(104, 498);
        ASSERT_EQ(v.strip->il_currentorientation, S::vertical);
        v.strip->Resize(90, 498);
        v.strip->of_setsize(c.size);
        // A vertical strip takes its new size in the width and keeps its length of 498.
        EXPECT_EQ(v.strip->Width(), c.verticalWidth ? c.verticalWidth : 90);
        EXPECT_EQ(v.strip->Height(), 498);
    }
}

TEST(ToolbarTheme, OrientationFollowsTheGivenProportions)
{
    // Only a strip wider than it is tall is horizontal, so the square 200x200 counts as vertical.
    const struct {
        int w, h, orientation;
    } cases[] = {{498, 104, S::horizontal}, {200, 200, S::vertical}, {100, 300, S::vertical}};
    for (const auto &c : cases) {
        ToolbarFixture f(c.w, c.h);
        EXPECT_EQ(f.strip->il_currentorientation, c.orientation) << c.w << "x" << c.h;
    }
}

TEST(ToolbarTheme, RaisedBorderSwitchesThePlainBorderOff)
{
    ToolbarFixture f;
    for (bool on : {true, false}) {
        // The plain border is turned on again in each round, because passing false is expected to
        // switch it off just as true does.
        f.strip->of_displayborder(true);
        EXPECT_EQ(f.strip->of_displayraisedborder(on), 1);
        EXPECT_EQ(f.strip->ib_raisedborder, on);
        EXPECT_FALSE(f.strip->ib_displayborder);
    }
}
