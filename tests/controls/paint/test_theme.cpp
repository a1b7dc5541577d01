/*
 * Pins the colour arithmetic of n_cst_theme and the way it tells Windows versions apart. The
 * colour tests compare exact channel values, because the painter's backgrounds are built from
 * these functions and a change in rounding would alter them. The version tests call versionCode
 * directly with made-up systems, then replace the environment through a test seam to see what
 * whole objects report.
 */
#include <gtest/gtest.h>

#include "controls/paint/TestSeams.h"
#include "controls/paint/n_cst_theme.h"
#include "platform/gdi/GdiTypes.h"

using pb::RGB;

namespace
{
qint32 rgbl(int r, int g, int b)
{
    return qint32(RGB(r, g, b));
}
} // namespace

TEST(ThemeColours, LightenDarkenAndMix)
{
    // An integer amount moves each channel by amount / 255 of the way to white or black and
    // rounds: 200 lightened by 50 is 200 + 55 * 50 / 255 = 210.8, so 211. A factor cuts the
    // fraction off instead: 100 with 0.5 is 177.5, so 177. of_midcolor adds 70 percent of the
    // first colour to 30 percent of the second, each rounded by itself, so the order of its
    // arguments matters.
    n_cst_theme t;
    struct Case {
        const char *what;
        qint32 got, expected;
    };
    const Case cases[] = {
        {"lighten 90 black", t.of_lightencolor(qint32(90), 0), rgbl(90, 90, 90)},
        {"lighten 50", t.of_lightencolor(qint32(50), rgbl(200, 100, 50)), rgbl(211, 130, 90)},
        {"lighten 0", t.of_lightencolor(qint32(0), rgbl(12, 34, 56)), rgbl(12, 34, 56)},
        {"lighten 255", t.of_lightencolor(qint32(255), rgbl(12, 34, 56)), 16777215},
        {"darken 90", t.of_darkencolor(90, rgbl(200, 100, 50)), rgbl(129, 65, 32)},
        {"darken 50 white", t.of_darkencolor(50, 16777215), rgbl(205, 205, 205)},
        {"darken 255", t.of_darkencolor(255, rgbl(1, 2, 3)), 0},
        {"factor 0.5 black", t.of_lightencolor(0.5, 0), rgbl(127, 127, 127)},
        {"factor 0.5", t.of_lightencolor(0.5, rgbl(100, 0, 255)), rgbl(177, 127, 255)},
        {"factor 0.2 black", t.of_lightencolor(0.2, 0), rgbl(51, 51, 51)},
        {"darken xp white", t.of_darkencolorxp(16777215), rgbl(179, 179, 179)},
        {"darken xp", t.of_darkencolorxp(rgbl(200, 100, 50)), rgbl(140, 70, 35)},
        {"mid red blue", t.of_midcolor(rgbl(255, 0, 0), rgbl(0, 0, 255)), rgbl(179, 0, 77)},
        {"mid blue red", t.of_midcolor(rgbl(0, 0, 255), rgbl(255, 0, 0)), rgbl(77, 0, 179)},
        {"mid white black", t.of_midcolor(16777215, 0), rgbl(179, 179, 179)},
        {"mid black white", t.of_midcolor(0, 16777215), rgbl(77, 77, 77)},
        // 179 + 77 = 256 in every channel: held at 255, not carried into the next channel.
        {"mid white white", t.of_midcolor(16777215, 16777215), 16777215},
        {"mid red red", t.of_midcolor(rgbl(255, 0, 0), rgbl(255, 0, 0)), rgbl(255, 0, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(ThemeColours, LowerFillOfTheOriginalVistaLook)
{
    // The solid lower part mixes the inner colour twice: 255 -> 233, 100 -> 91, 0 -> 0.
    n_cst_theme t;
    // For 100 the first mix with black gives 70, and the second gives 70 + 21 = 91. For 255 the
    // steps are 179 and 179 + 54 = 233.
    qint32 inner = rgbl(255, 100, 0);
    qint32 c1 = t.of_midcolor(inner, 0);
    EXPECT_EQ(t.of_midcolor(inner, c1), rgbl(233, 91, 0));
}

TEST(ThemeVersion, DecisionTable)
{
    struct Case {
        bool nt;
        int major, minor, code;
    };
    // On the NT line, 5.0, 5.1 and 6.0 have codes of their own, other minors of 5 and 6 give
    // windowselse, and majors 4 and 10 give windowsnt. Off that line, 4.0 and 4.3 both count as
    // windows95, while 4.7 matches nothing.
    const Case cases[] = {
        {true, 5, 0, n_cst_theme::windows2000},  {true, 5, 1, n_cst_theme::windowsxp},
        {true, 5, 2, n_cst_theme::windowselse},  {true, 6, 0, n_cst_theme::windowsvista},
        {true, 6, 1, n_cst_theme::windowselse},  {true, 4, 0, n_cst_theme::windowsnt},
        {true, 10, 0, n_cst_theme::windowsnt},   {false, 4, 0, n_cst_theme::windows95},
        {false, 4, 3, n_cst_theme::windows95},   {false, 3, 1, n_cst_theme::windows31},
        {false, 4, 10, n_cst_theme::windows98},  {false, 4, 90, n_cst_theme::windowsme},
        {false, 4, 7, n_cst_theme::windowselse},
    };
    for (const Case &c : cases)
        EXPECT_EQ(n_cst_theme::versionCode({c.nt, c.major, c.minor}), c.code) << c.major << "." << c.minor;
}

TEST(ThemeVersion, ThemedOnlyOnXpWithStylesOn)
{
    // Without a replaced environment the object reports neither XP nor Vista, an empty theme name
    // and colour 0.
    n_cst_theme here;
    EXPECT_FALSE(here.of_iswindowsxp());
    EXPECT_FALSE(here.of_iswindowsvista());
    EXPECT_FALSE(here.of_isappthemed());
    EXPECT_TRUE(here.of_getcurrenttheme().isEmpty());
    EXPECT_EQ(here.of_getcolor(1, 1, 3821), 0);

    const n_cst_theme::Environment xp{true, 5, 1};
    // The seam takes a pointer, so the structure has to outlive its use. The object is created
    // after the switch so that it sees the new environment from the start.
    setThemeEnvironmentForTesting(&xp);
    n_cst_theme onXp;
    EXPECT_TRUE(onXp.of_iswindowsxp());
    EXPECT_FALSE(onXp.of_isappthemed()); // the classic look: no visual styles
    const n_cst_theme::Environment vista{true, 6, 0};
    setThemeEnvironmentForTesting(&vista);
    n_cst_theme onVista;
    EXPECT_TRUE(onVista.of_iswindowsvista());
    EXPECT_FALSE(onVista.of_isappthemed());
    // Ends the replacement, which would otherwise carry over into later tests and point at a local
    // variable that is gone.
    setThemeEnvironmentForTesting(nullptr);
}
