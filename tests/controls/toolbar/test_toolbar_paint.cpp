#include <gtest/gtest.h>

#include "ToolbarFixture.h"

using S = u_cst_toolbarstrip;

namespace
{

bool near(QColor a, QColor b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string rgb(QColor c)
{
    return std::to_string(c.red()) + "," + std::to_string(c.green()) + "," + std::to_string(c.blue());
}

} // namespace

// Item 1 spans x 2-24, y 3-24: its border runs on columns 1 and 23, rows 2
// and 23; the picture covers x 4-19, y 5-20; (21, 21) shows the background.
TEST(ToolbarPaint, StateLooksInTheClassicTheme)
{
    // Idle, the item shows the strip's own gradient: BACKGROUND1 (245,244,242) on the
    // top row to BACKGROUND2 (213,210,202) on the bottom one (row 25), with no border.
    const QColor idleRow12(230, 228, 223), idleRow21(218, 215, 208);
    const struct {
        const char *what;
        std::function<void(ToolbarFixture &)> act;
        QColor fill;   // background at (21, 21)
        QColor border; // at (1, 12) and (23, 12)
    } cases[] = {
        {"idle", [](ToolbarFixture &) {}, idleRow21, idleRow12},
        {"hovered", [](ToolbarFixture &f) { f.move(13, 13); }, rgbOf(S::colorOf(S::classic, "HIGHLIGHT1")),
         rgbOf(S::colorOf(S::classic, "HIGHLIGHTBORDER"))},
        {"pressed",
         [](ToolbarFixture &f) {
             f.move(13, 13);
             f.press(13, 13);
         },
         rgbOf(S::colorOf(S::classic, "SELECTED1")), rgbOf(S::colorOf(S::classic, "HIGHLIGHTBORDER"))},
        {"toggled", [](ToolbarFixture &f) { f.strip->of_toggle(1); },
         rgbOf(S::colorOf(S::classic, "HIGHLIGHT1")), rgbOf(S::colorOf(S::classic, "HIGHLIGHTBORDER"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ToolbarFixture f;
        f.strip->of_additem("A", f.picture("p.png"));
        c.act(f);
        const QImage img = f.shot();
        EXPECT_TRUE(near(img.pixelColor(21, 21), c.fill)) << rgb(img.pixelColor(21, 21));
        EXPECT_TRUE(near(img.pixelColor(1, 12), c.border)) << rgb(img.pixelColor(1, 12));
        EXPECT_TRUE(near(img.pixelColor(23, 12), c.border)) << rgb(img.pixelColor(23, 12));
        // The picture lies on top; its transparent corner shows what is under it.
        EXPECT_EQ(img.pixelColor(10, 10), QColor(Qt::red));
        EXPECT_NE(img.pixelColor(4, 5), QColor(192, 192, 192));
    }
}

TEST(ToolbarPaint, DisabledItemIsGreyedAndSeparatorIsEtched)
{
    ToolbarFixture f(1500, 104);
    f.strip->of_additem("A", f.picture("p.png"));
    f.strip->of_addseparator();
    f.strip->of_additem("Disabled", f.picture("q.png"));
    f.strip->of_displaytext(3, true);
    f.strip->of_setenabled(3, false);
    const QImage img = f.shot();
    if (qEnvironmentVariableIsSet("TOOLBAR_DUMP"))
        img.scaled(img.size() * 8).save(qEnvironmentVariable("TOOLBAR_DUMP"));
    // Separator line on column 26 from row 6 to 19, its white twin on column 27.
    for (int y : {6, 12, 18}) { // the end point itself is not drawn
        EXPECT_TRUE(near(img.pixelColor(26, y), rgbOf(S::colorOf(S::classic, "SEPARATOR"))))
            << rgb(img.pixelColor(26, y));
        EXPECT_EQ(img.pixelColor(27, y), QColor(Qt::white));
    }
    // The disabled picture is blended with grey, not drawn as it is.
    const toolbaritem &d = f.item(3);
    ASSERT_FALSE(d.hidden);
    const QColor pic = img.pixelColor(d.paintregion[0].px + 8, d.paintregion[0].py + 8);
    EXPECT_NE(pic, QColor(Qt::red));
    EXPECT_GT(pic.green(), 20) << rgb(pic);
    // The caption is drawn in grey 100: its darkest pixel is that grey, not black.
    QColor darkest(Qt::white);
    const int textLeft = d.paintregion[0].px + 5 + d.imagesize;
    for (int y = d.paintregion[0].py; y < d.paintregion[2].py; ++y)
        for (int x = textLeft; x < d.paintregion[2].px; ++x)
            if (img.pixelColor(x, y).lightness() < darkest.lightness())
                darkest = img.pixelColor(x, y);
    EXPECT_TRUE(near(darkest, QColor(100, 100, 100), 12)) << rgb(darkest);
    // Disabled items take no hover look.
    f.move(d.paintregion[0].px + 12, 13);
    EXPECT_EQ(f.item(3).backcolor1, -1);
}
