/*
 * Paints a button bar, its scroll arrow and the painter behind them into images in memory and
 * checks single pixels. The fixture builds a bar of six buttons whose pictures differ in colour,
 * so a wrong picture shows up as a wrong colour. Rendering the bar also computes the button
 * outlines, so a test renders first and only then asks for an outline or a spot derived from it.
 * The ListbarDrawButtons tests go without a bar and hand of_drawbuttons outlines of their own,
 * which lets them choose exact edge positions.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/gdi/ImageList.h"
#include "tests/controls/listbar/ListbarFixture.h"
#include "tests/controls/paint/PaintSurface.h"

using namespace listbar_test;
using Bar = u_cst_buttonlistbar;

namespace
{

const QColor white(255, 255, 255);
const QColor grey128(128, 128, 128);

// All three channels must be low, so the pure picture colours, white and the 128 grey do not
// count. The limit of 90 lets the softened edge pixels of black text count as ink too.
bool isDark(QColor c)
{
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

// Six buttons in the classic theme, as the main window makes them.
class ListbarPaint : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse, so the dpi setting and the picture
    // folder are in place before the bar exists and outlast it.
    Dpi96 dpi;
    PictureFolder pics;
    Bar bar{nullptr, barWidthUnits, barHeightUnits};

    void SetUp() override
    {
        bar.of_setsize(36);
        bar.of_settheme(Bar::classic);
        const QColor colours[] = {Qt::red, Qt::blue, Qt::green, Qt::cyan, Qt::magenta, Qt::yellow};
        int i = 0;
        for (const char *c : {"Sales", "Purchases", "Stock", "Profit", "Chart", "Clients"}) {
            const QString pic = pics.add(QStringLiteral("p%1").arg(i), colours[i]);
            bar.of_additem(QString::fromLatin1(c), pic);
            ++i;
        }
    }
    // Positions count from 1 while the list counts from 0. The corners run top left, top right,
    // bottom right, bottom left, so [0].py is the top edge and [3].py the bottom. There is no
    // range check, and the corners are there only once a layout has run.
    const QList<point> &outline(int pos) const { return bar.ist_buttons[pos - 1].ast_point; }
    // A spot inside the button, clear of its picture and caption.
    QPoint plainSpot(int pos) const { return {outline(pos)[0].px + 6, outline(pos)[3].py - 3}; }
};

} // namespace

TEST_F(ListbarPaint, PaintLaysOutOnceAndDrawsTheClassicLooks)
{
    QImage img = rendered(bar);
    EXPECT_FALSE(bar.ib_dirty) << "the paint ran the pending layout";
    ASSERT_EQ(outline(1).size(), 4);
    EXPECT_EQ(img.pixelColor(0, 200), grey128) << "border";
    EXPECT_EQ(img.pixelColor(5, 200), white) << "plain white background";

    // Selection and hover change after the layout is done, so the second image must pick them up
    // without any change to the buttons themselves.
    bar.of_selectbutton(1);
    bar.of_mouseover(2);
    img = rendered(bar);
    const struct {
        int pos;
        QColor fill;
        bool framed;
        const char *look;
    } cases[] = {
        {1, colourOf(14210516), true, "selected"},
        {2, colourOf(13811126), true, "hovered"},
        {3, white, false, "plain"},
        {4, white, false, "plain"},
    };
    for (const auto &c : cases) {
        const QPoint spot = plainSpot(c.pos);
        EXPECT_EQ(img.pixelColor(spot), c.fill) << c.look << " " << c.pos;
        const int midY = (outline(c.pos)[0].py + outline(c.pos)[3].py) / 2;
        // The frame lies one pixel outside the outline, hence px - 1. It is sampled at half
        // height, well away from the corners.
        EXPECT_EQ(img.pixelColor(outline(c.pos)[0].px - 1, midY), c.framed ? grey128 : white)
            << c.look << " frame " << c.pos;
    }
    // A button that is both hovered and selected has a third fill of its own, so neither state
    // simply hides the other. Button 2 must fall back to white in the same paint.
    bar.of_mouseover(1);
    img = rendered(bar);
    EXPECT_EQ(img.pixelColor(plainSpot(1)), colourOf(11899525)) << "hovered and selected";
    EXPECT_EQ(img.pixelColor(plainSpot(2)), white) << "the hover moved on";
}

TEST_F(ListbarPaint, PicturesAndCaptionsSitInTheirTiles)
{
    QImage img = rendered(bar);
    const QColor colours[] = {Qt::red, Qt::blue, Qt::green, Qt::cyan, Qt::magenta, Qt::yellow};
    for (int pos = 1; pos <= 4; ++pos) {
        const QList<point> &o = outline(pos);
        // The 36 pixel picture is centred by taking half the tile width less 18, and the cast cuts
        // the fraction. A tile from 0 to 151 gives 75.5 - 18 = 57.5, so the picture starts at 57.
        const int imageX = int(o[0].px + (o[1].px - o[0].px) * 0.5 - 18);
        const int imageY = o[0].py + 4;
        EXPECT_EQ(img.pixelColor(imageX + 18, imageY + 18), colours[pos - 1]) << "picture of " << pos;
        EXPECT_EQ(img.pixelColor(imageX + 1, imageY + 1), white) << "its transparent border";
        // The caption lies under the picture, inside the tile.
        int ink = 0;
        // Starts on the first row below the picture and stops short of the bottom edge, so only
        // caption pixels can be counted.
        for (int y = imageY + 36; y < o[3].py; ++y)
            for (int x = o[0].px; x < o[1].px; ++x)
                ink += isDark(img.pixelColor(x, y));
        EXPECT_GT(ink, 10) << "caption of " << pos << " is drawn, not clipped away";
    }
}

TEST_F(ListbarPaint, DisabledButtonsAreGreyed)
{
    bar.of_setenabled(2, false);
    QImage img = rendered(bar);
    // Must come after the render, which computes the outline.
    const QList<point> &o = outline(2);
    int black = 0, grey = 0;
    // 40 skips the 4 pixel gap above the picture and its 36 rows, which leaves the caption area.
    for (int y = o[0].py + 40; y < o[3].py; ++y)
        for (int x = o[0].px; x < o[1].px; ++x) {
            const QColor c = img.pixelColor(x, y);
            black += isDark(c) && c.red() < 50;
            // Takes neutral greys around 128. Softened edges of a black caption could fall in this
            // range too, so the count proves grey text only together with the check that no black
            // was found.
            grey += c.red() >= 90 && c.red() <= 140 && c.red() == c.green() && c.green() == c.blue();
        }
    EXPECT_EQ(black, 0) << "no black caption ink";
    EXPECT_GT(grey, 5) << "grey caption ink";
    const int cx = (o[0].px + o[1].px) / 2;
    const QColor picture = img.pixelColor(cx, o[0].py + 4 + 18);
    EXPECT_NE(picture, QColor(Qt::blue)) << "the picture is blended";
    // Pure blue has no red at all, so any red here comes from blending with a lighter colour.
    EXPECT_GT(picture.red(), 0);
}

TEST_F(ListbarPaint, ScrollArrowLooksAndGlyph)
{
    u_cst_buttonlistbarscroll &arrow = *bar.uo_scrolldown;
    arrow.Resize(699, 36);
    // 349 is half of the 699 units set above, cut to a whole number. At 96 dpi that is 76.3
    // pixels, so c is 76.
    const int c = pb::xUnitsToPixels(349);
    const struct {
        bool up;
        int row, from, to;
    } rows[] = {
        {true, 2, c - 1, c - 1},  {true, 3, c - 2, c},      {true, 4, c - 3, c + 1}, {true, 5, c - 4, c + 2},
        {false, 2, c - 2, c + 4}, {false, 3, c - 1, c + 3}, {false, 4, c, c + 2},    {false, 5, c + 1, c + 1},
    };
    for (bool captured : {false, true}) {
        // The flag is set directly, so only the look changes: no mouse event runs and no scroll
        // starts.
        arrow.ib_mousecaptured = captured;
        for (bool up : {true, false}) {
            arrow.ib_arrowup = up;
            const QImage img = rendered(arrow);
            EXPECT_EQ(img.pixelColor(10, 5), colourOf(captured ? 13811126 : 13160660)) << "fill";
            EXPECT_EQ(img.pixelColor(0, 5), colourOf(captured ? 6956042 : 8421504)) << "border";
            for (const auto &r : rows) {
                if (r.up != up)
                    continue;
                // Goes one pixel past each end, so a row that is too wide fails as well as one
                // that is too narrow.
                for (int x = r.from - 1; x <= r.to + 1; ++x) {
                    const bool inGlyph = x >= r.from && x <= r.to;
                    EXPECT_EQ(img.pixelColor(x, r.row) == QColor(0, 0, 0), inGlyph)
                        << (up ? "up" : "down") << " row " << r.row << " x " << x;
                }
            }
        }
    }
    // The loop ends with the flag set by hand, so it is put back before the fixture destroys the
    // bar.
    arrow.ib_mousecaptured = false;
}

TEST(ListbarArrow, SetArrowAndHoverCapture)
{
    u_cst_buttonlistbarscroll arrow;
    // Only the exact lower case words switch the arrow. Any other text still returns 1 but keeps
    // the direction, so each row depends on the one before: "UP" after "down" stays down.
    const struct {
        QString text;
        bool up;
    } steps[] = {{QStringLiteral("up"), true},
                 {QStringLiteral("Down"), true},
                 {QStringLiteral("down"), false},
                 {QStringLiteral("UP"), false},
                 {QString(), false},
                 {QStringLiteral("up"), true}};
    for (const auto &s : steps) {
        EXPECT_EQ(arrow.of_setarrow(s.text), 1);
        EXPECT_EQ(arrow.ib_arrowup, s.up) << s.text.toStdString();
    }

    int entered = 0, left = 0;
    arrow.events().setEvent(QStringLiteral("mouseenter"),
                            [&](const pb::EventArgs &) { return long(++entered); });
    arrow.events().setEvent(QStringLiteral("mouseleave"),
                            [&](const pb::EventArgs &) { return long(++left); });
    // The far edge still belongs to the arrow, so a move to exactly Width and Height keeps the
    // capture and one unit more loses it. Moves within the arrow raise no second mouseenter.
    const struct {
        int x, y;
        bool captured;
        int entered, left;
    } moves[] = {
        {5, 5, true, 1, 0},
        {10, 10, true, 1, 0},
        {arrow.Width(), arrow.Height(), true, 1, 0},
        {arrow.Width() + 1, 5, false, 1, 1},
        {5, 5, true, 2, 1},
        {-1, 5, false, 2, 2},
    };
    for (const auto &m : moves) {
        arrow.mousemove(0, m.x, m.y);
        EXPECT_EQ(arrow.of_ismousecaptured(), m.captured) << m.x << "," << m.y;
        // Checked before the posted events are delivered, because mouseenter is raised during the
        // move itself while mouseleave arrives later through the event queue.
        EXPECT_EQ(entered, m.entered);
        QCoreApplication::sendPostedEvents(); // the posted mouseleave
        EXPECT_EQ(left, m.left);
    }
    // The last move already gave up the capture, so there is nothing to release. Taking it twice
    // fails the second time in the same way.
    EXPECT_EQ(arrow.of_releasemouse(), -1);
    EXPECT_EQ(arrow.of_capturemouse(), 1);
    EXPECT_EQ(arrow.of_capturemouse(), -1);
    // Hiding releases the capture taken just above and posts the third mouseleave, which is
    // counted only after the queue has run.
    arrow.Hide();
    EXPECT_FALSE(arrow.of_ismousecaptured()) << "a hidden arrow keeps no capture";
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(left, 3);
}

TEST(ListbarDrawButtons, ButtonsWhollyAboveOrBelowAreLeftOut)
{
    Dpi96 dpi;
    const auto list = pb::ImageList_Create(24, 24, pb::ILC_COLOR32, 0, 1);
    QImage solid(24, 24, QImage::Format_RGB32);
    solid.fill(Qt::blue);
    const pb::HBITMAP bm = pb::CreateBitmapFromImage(solid);
    // The picture stays drawable after the bitmap is deleted, so the bitmap can go as soon as it
    // has been added.
    pb::ImageList_Add(list, bm, 0);
    pb::DeleteObject(bm);
    // The bar is 60 pixels high; the surface is taller, so a picture drawn
    // below the bar's height still shows.
    const struct {
        int top, bottom;
        bool painted;
        const char *what;
    } cases[] = {
        {-5, 0, true, "ends on the top edge"},
        {-6, -1, false, "ends above the bar"},
        {60, 90, true, "starts on the bottom edge"},
        {61, 91, false, "starts below the bar"},
        {20, 50, true, "inside"},
    };
    for (const auto &c : cases) {
        PaintSurface s(100, 100, Qt::white);
        n_cst_buttonlistbar_gradient p;
        p.of_sethdc(qint32(s.dc));
        buttons b;
        b.ab_enabled = true;
        // Pictures count from 1, so this is the only one in the list.
        b.al_image = 1;
        b.ast_point = {point{10, c.top}, point{90, c.top}, point{90, c.bottom}, point{10, c.bottom}};
        EXPECT_EQ(p.of_drawbuttons(&s.control, {b}, 0, qint32(list), false, 24, 60, 1), 1);
        EXPECT_EQ(s.inked(Qt::white).isValid(), c.painted) << c.what;
    }
    pb::ImageList_Destroy(list);
}

TEST(ListbarDrawButtons, HighlightReleasesItsObjectsAndEmptyArraysDrawNothing)
{
    Dpi96 dpi;
    PaintSurface s(100, 60, Qt::white);
    n_cst_buttonlistbar_gradient p;
    p.of_sethdc(qint32(s.dc));
    EXPECT_EQ(p.of_drawbuttons(&s.control, {}, 0, 0, false, 24, 60, 1), 1);
    EXPECT_FALSE(s.inked(Qt::white).isValid());

    buttons b;
    b.ab_enabled = true;
    b.ab_mouseover = true;
    b.al_backcolor1 = qint32(pb::RGB(0, 200, 0));
    b.al_backcolor2 = qint32(pb::RGB(0, 0, 200));
    b.ast_point = {point{10, 10}, point{90, 10}, point{90, 50}, point{10, 50}};
    // Taken after the painter has its surface, so the later comparison covers just what the
    // drawing call creates.
    const int live = pb::LiveObjectCount();
    p.of_drawbuttons(&s.control, {b}, qint32(pb::RGB(255, 0, 0)), 0, false, 24, 60, 2);
    EXPECT_EQ(pb::LiveObjectCount(), live) << "pen and region released";
    // The outline starts at x 10 and the frame lies one pixel outside it.
    EXPECT_EQ(s.at(9, 30), QColor(255, 0, 0)) << "the rounded frame";
    const QColor top = s.at(50, 11), bottom = s.at(50, 48);
    // The samples lie just inside the top and bottom edges, where the blend is close to one pure
    // colour. The limit of 150 against a full 200 leaves room for the steps of the gradient.
    EXPECT_GT(top.green(), 150);
    EXPECT_GT(bottom.blue(), 150) << "a vertical gradient between the two colours";
    EXPECT_EQ(s.at(50, 55), QColor(Qt::white)) << "nothing outside the button";
}

TEST(ListbarDrawButtons, PicturePositionsCutTowardZero)
{
    Dpi96 dpi;
    const auto list24 = pb::ImageList_Create(24, 24, pb::ILC_COLOR32, 0, 1);
    const auto list16 = pb::ImageList_Create(16, 16, pb::ILC_COLOR32, 0, 1);
    for (auto [list, size] : {std::pair{list24, 24}, std::pair{list16, 16}}) {
        QImage solid(size, size, QImage::Format_RGB32);
        solid.fill(Qt::blue);
        const pb::HBITMAP bm = pb::CreateBitmapFromImage(solid);
        pb::ImageList_Add(list, bm, 0);
        pb::DeleteObject(bm);
    }
    auto plain = [](int l, int t, int r, int b) {
        buttons x;
        x.ab_enabled = true;
        x.al_image = 1;
        x.ast_point = {point{l, t}, point{r, t}, point{r, b}, point{l, b}};
        return x;
    };
    // Button style centres across the tile: 151 / 2 - 12 = 63.5. List style centres down it: a
    // height of 39 gives 19.5 - 8 = 11.5, and a height of 25 gives 12.5 - 8 = 4.5. The cut applies
    // to the whole sum, as the negative case shows: -20 + 4.5 = -15.5 gives -15, where rounding
    // down would give -16.
    const struct {
        buttons b;
        qint32 list, size;
        int style;
        int x, y;
        const char *what;
    } cases[] = {
        {plain(0, 0, 151, 60), qint32(list24), 24, 1, 63, 4, "button style: 63.5 gives 63"},
        {plain(0, -10, 160, 29), qint32(list16), 16, 2, 2, 1, "list style: -10 + 11.5 gives 1"},
        {plain(0, -20, 160, 5), qint32(list16), 16, 2, 2, -15, "list style: -15.5 gives -15"},
    };
    for (const auto &c : cases) {
        PaintSurface s(200, 80, Qt::white);
        n_cst_buttonlistbar_gradient p;
        p.of_sethdc(qint32(s.dc));
        p.of_drawbuttons(&s.control, {c.b}, 0, c.list, false, c.size, 80, c.style);
        const QColor blueC(Qt::blue);
        // A picture may start above the surface. At y -15 its 16 rows end on row 0, so that is the
        // one row left to sample.
        const int top = std::max(c.y, 0);
        // Each edge is probed by a pair of pixels, one just inside and one just outside, so a
        // shift of a single pixel in either direction fails.
        EXPECT_EQ(s.at(c.x, top), blueC) << c.what;
        EXPECT_NE(s.at(c.x - 1, top), blueC) << c.what;
        EXPECT_EQ(s.at(c.x + c.size - 1, top), blueC) << c.what;
        EXPECT_NE(s.at(c.x + c.size, top), blueC) << c.what;
        EXPECT_EQ(s.at(c.x, c.y + c.size - 1), blueC) << c.what;
        EXPECT_NE(s.at(c.x, c.y + c.size), blueC) << c.what;
    }
    pb::ImageList_Destroy(list24);
    pb::ImageList_Destroy(list16);
}
