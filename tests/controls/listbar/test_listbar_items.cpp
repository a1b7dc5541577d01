/*
 * Checks how buttons are added, found and changed, and how their pictures reach the image lists.
 * Adding a button appends to ist_buttons and takes the next number, and lookups by index use that
 * 1-based number while the tests reach the list itself from 0. Pictures go into four lists of
 * different sizes at once, so a button's image number holds in whichever list is current. A reset
 * empties this state and starts the numbering over. Changes show up through ib_dirty, which asks
 * for a new layout, or through the count of redraw requests.
 */
#include <gtest/gtest.h>

#include <array>

#include "platform/gdi/ImageList.h"
#include "tests/controls/listbar/ListbarFixture.h"

using namespace listbar_test;
using Bar = u_cst_buttonlistbar;

TEST(ListbarItems, NumberingStartsAtOneAndAgainAfterReset)
{
    Bar bar;
    for (qint32 i = 1; i <= 6; ++i) {
        EXPECT_EQ(bar.of_additem(QStringLiteral("b%1").arg(i), QString()), i);
        EXPECT_EQ(bar.ist_buttons.last().al_index, i);
        // The button gets an image number even though its picture name is empty, which keeps
        // button and image numbers in step.
        EXPECT_EQ(bar.ist_buttons.last().al_image, i);
        EXPECT_TRUE(bar.ist_buttons.last().ab_enabled);
        EXPECT_FALSE(bar.ist_buttons.last().ab_invalid);
    }
    EXPECT_EQ(bar.il_nextindex, 6);
    // Moved away from the resting offset, so that the 20 below proves the reset restored it.
    bar.il_y = -80;
    bar.of_reset();
    EXPECT_EQ(bar.il_y, 20);
    EXPECT_TRUE(bar.is_images.isEmpty());
    // The list is emptied along with the names; leftover images would shift the numbers of buttons
    // added later.
    EXPECT_EQ(pb::ImageList_GetImageCount(pb::HIMAGELIST(bar.il_imagelistmedium)), 0);
    EXPECT_EQ(bar.of_additem(QStringLiteral("again"), QString()), 1);
}

TEST(ListbarItems, TextLookups)
{
    Bar bar;
    bar.of_additem(QStringLiteral("Sales"), QString());
    bar.of_additem(QStringLiteral("Stock"), QString());
    // A repeated caption is accepted and gets its own number, which the first-match checks below
    // rely on.
    bar.of_additem(QStringLiteral("Stock"), QString());
    const struct {
        qint32 index;
        QString text;
    } gets[] = {{1, QStringLiteral("Sales")},
                {3, QStringLiteral("Stock")},
                {0, QString()},
                {-1, QString()},
                {4, QString()},
                {99, QString()}};
    // An index outside 1 to 3 gives an empty text, not an error, so 0, -1 and 4 are harmless to
    // ask for.
    for (const auto &g : gets)
        EXPECT_EQ(bar.of_gettext(g.index), g.text) << g.index;

    // By index, also for an index that names no button: the layout is still redone.
    bar.ib_dirty = false;
    EXPECT_EQ(bar.of_settext(7, QStringLiteral("x")), 1);
    EXPECT_TRUE(bar.ib_dirty);
    EXPECT_EQ(bar.of_settext(2, QStringLiteral("Stock on hand")), 1);
    EXPECT_EQ(bar.of_gettext(2), u"Stock on hand");

    // By caption: exact, first match only.
    bar.ib_dirty = false;
    // Matching here heeds case, so "sales" misses "Sales"; the answer is still 1, and a caller
    // cannot learn from it whether a button was found.
    EXPECT_EQ(bar.of_settext(QStringLiteral("sales"), QStringLiteral("x")), 1);
    EXPECT_EQ(bar.of_gettext(1), u"Sales");
    EXPECT_FALSE(bar.ib_dirty) << "no match asks for nothing";
    // Gives buttons 2 and 3 the same caption again, so the next call has two candidates and must
    // change only the first.
    bar.of_settext(QStringLiteral("Stock on hand"), QStringLiteral("Stock"));
    bar.of_settext(QStringLiteral("Stock"), QStringLiteral("First"));
    EXPECT_EQ(bar.of_gettext(2), u"First");
    EXPECT_EQ(bar.of_gettext(3), u"Stock");
}

// Unlike of_settext, finding a button by caption ignores case here, though a trailing blank still
// counts. Only the first match changes: with "Stock" and "stock" both present, disabling "stock"
// switches off button 2 and leaves button 3 alone.
TEST(ListbarItems, EnablingByIndexAndByCaption)
{
    Bar bar;
    bar.of_additem(QStringLiteral("Sales"), QString());
    bar.of_additem(QStringLiteral("Stock"), QString());
    bar.of_additem(QStringLiteral("stock"), QString());
    // The steps run in order on one bar, so each expected row is the state left by the steps
    // before it. Step three, for example, turns on again what step one turned off.
    const struct {
        bool byText;
        qint32 index;
        QString text;
        bool enabled;
        std::array<bool, 3> expected;
    } steps[] = {
        {false, 2, {}, false, {true, false, true}},
        {false, 7, {}, false, {true, false, true}},
        {true, 0, QStringLiteral("STOCK"), true, {true, true, true}},
        {true, 0, QStringLiteral("stock"), false, {true, false, true}},
        {true, 0, QStringLiteral("sales "), false, {true, false, true}},
        {true, 0, QStringLiteral("sales"), false, {false, false, true}},
    };
    for (const auto &s : steps) {
        const int redraws = bar.redrawRequests();
        // Both overloads answer 1 even when nothing matched, as with index 7 and "sales ".
        EXPECT_EQ(s.byText ? bar.of_setenabled(s.text, s.enabled) : bar.of_setenabled(s.index, s.enabled), 1);
        if (!s.byText) {
            EXPECT_EQ(bar.redrawRequests(), redraws + 1) << "repaints even without a match";
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(bar.ist_buttons[i].ab_enabled, s.expected[size_t(i)]) << s.text.toStdString() << i;
    }
}

// A button added without data, one given an empty value and an index that names no button give the
// same empty value, so the result does not tell these cases apart.
TEST(ListbarItems, DataStaysWithItsButton)
{
    Bar bar;
    bar.of_additem(QStringLiteral("no data"), QString());
    bar.of_additem(QStringLiteral("with data"), QString(), pb::Value(QStringLiteral("second")));
    bar.of_additem(QStringLiteral("with a number"), QString(), pb::Value(42));
    bar.of_additem(QStringLiteral("with null"), QString(), pb::Value());
    const struct {
        int index;
        pb::Value expected;
    } cases[] = {{1, pb::Value()},   {2, pb::Value(QStringLiteral("second"))},
                 {3, pb::Value(42)}, {4, pb::Value()},
                 {0, pb::Value()},   {-2, pb::Value()},
                 {5, pb::Value()},   {99, pb::Value()}};
    for (const auto &c : cases)
        EXPECT_EQ(bar.of_getdata(c.index), c.expected) << c.index;
    // Without this step, button 1 of the refilled bar could answer with data from an earlier
    // button of the same number.
    bar.of_reset();
    bar.of_additem(QStringLiteral("fresh"), QString());
    EXPECT_TRUE(bar.of_getdata(1).isNull()) << "reset drops the data too";
}

TEST(ListbarItems, PicturesInFourSizesAndBlanksForMissingFiles)
{
    // Has to exist before the buttons are added, because the picture names are relative to the
    // working directory that it sets.
    PictureFolder pics;
    const QString red = pics.add(QStringLiteral("red"), Qt::red);
    const QString green = pics.add(QStringLiteral("green"), Qt::green);
    Bar bar;
    EXPECT_EQ(bar.il_imagelistmedium, 0) << "no list until the first picture";
    EXPECT_EQ(bar.of_additem(QStringLiteral("a"), red), 1);
    EXPECT_EQ(bar.il_imagelist, bar.il_imagelistmedium);
    bar.of_additem(QStringLiteral("b"), QStringLiteral("src\\missing.png"));
    // Changing the size midway shows that a button added later still lands in the four lists, not
    // only in the current one.
    bar.of_setsize(48);
    bar.of_additem(QStringLiteral("c"), green);
    bar.of_additem(QStringLiteral("d"), red); // the same file again gets its own number
    EXPECT_EQ(bar.il_imagelist, bar.il_imagelistxlarge);
    EXPECT_EQ(bar.is_images, QStringList({red, QStringLiteral("src\\missing.png"), green, red}));
    // Pointers to members let one loop read the four handles. They are followed only after the
    // buttons are added, since the handles are 0 before that.
    const struct {
        qint32 Bar::*list;
        int size;
    } lists[] = {{&Bar::il_imagelistsmall, 16},
                 {&Bar::il_imagelistmedium, 24},
                 {&Bar::il_imagelistlarge, 36},
                 {&Bar::il_imagelistxlarge, 48}};
    for (const auto &l : lists) {
        const auto h = pb::HIMAGELIST(bar.*l.list);
        // Four images for four buttons: the missing file still takes a place, or the green picture
        // would sit at position 1 instead of 2.
        ASSERT_EQ(pb::ImageList_GetImageCount(h), 4) << l.size;
        const int mid = l.size / 2;
        const QImage first = pb::ImageList_GetImage(h, 0);
        const QImage blank = pb::ImageList_GetImage(h, 1);
        const QImage third = pb::ImageList_GetImage(h, 2);
        EXPECT_EQ(first.size(), QSize(l.size, l.size));
        EXPECT_EQ(first.pixelColor(mid, mid).rgb(), QColor(Qt::red).rgb()) << l.size;
        EXPECT_EQ(blank.pixelColor(mid, mid).alpha(), 0) << "the missing picture is a blank";
        EXPECT_EQ(third.pixelColor(mid, mid).rgb(), QColor(Qt::green).rgb()) << "keeps its place";
        // The corner lies in the border, which is 48 / 8 = 6 pixels wide in the source and about 2
        // when scaled to 16.
        EXPECT_EQ(first.pixelColor(0, 0).alpha(), 0) << "the mask colour is transparent";
    }
    // Image numbers count from 1 and list positions from 0, so number 3 is the picture read at
    // position 2 above.
    EXPECT_EQ(bar.ist_buttons[2].al_image, 3);
    EXPECT_EQ(bar.ist_buttons[3].al_image, 4);
}
