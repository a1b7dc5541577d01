/*
 * Exercises the item list and picture lists behind a toolbar strip: adding, removing and changing
 * items, and loading pictures. Each test builds its own fixture, calls the strip, then reads the
 * records back through item(n), which counts from 1. Items are addressed by number or by text, and
 * the two ways follow different rules: a number must lie in range, while a text is matched
 * case-sensitively for removal but without regard to case by the setters. Pictures have a
 * numbering of their own, so an item's imageindex need not equal its position in the strip.
 */
#include <gtest/gtest.h>

#include "ToolbarFixture.h"
#include "platform/gdi/ImageList.h"

using S = u_cst_toolbarstrip;

// Separators and right-hand items draw their numbers from the same sequence as left-hand items, so
// the four additions answer 1, 2, 3 and 4.
TEST(ToolbarItems, AddsNumberFromOneAndResetStartsAgain)
{
    ToolbarFixture f;
    const QString pic = f.picture("a.png");
    EXPECT_EQ(f.strip->of_additem("A", pic), 1);
    EXPECT_EQ(f.strip->of_addseparator(), 2);
    EXPECT_EQ(f.strip->of_additem("B", pic, "tip B"), 3);
    EXPECT_EQ(f.strip->of_additem("C", pic, S::right), 4);
    // This 1 is a result, not an item number; the restart shows in D getting 1 instead of 5.
    EXPECT_EQ(f.strip->of_reset(), 1);
    EXPECT_TRUE(f.strip->toolbaritemsleft.isEmpty());
    EXPECT_EQ(f.strip->of_additem("D", pic), 1);
}

TEST(ToolbarItems, AddedRecordsCarryTheirKind)
{
    ToolbarFixture f;
    const QString pic = f.picture("a.png");
    f.strip->of_additem("A", pic);
    f.strip->of_addseparator();
    f.strip->of_additem("B", pic, "tip B", S::right);
    const toolbaritem &a = f.item(1), &sep = f.item(2), &b = f.item(3);
    // With no tip argument, the item's text serves as its tip.
    EXPECT_EQ(a.tiptext, "A");
    EXPECT_EQ(a.position, 1);
    EXPECT_TRUE(a.enabled);
    EXPECT_TRUE(a.visible);
    EXPECT_FALSE(a.displaytext);
    EXPECT_EQ(a.imageindex, 1);
    EXPECT_TRUE(sep.separator);
    EXPECT_FALSE(sep.enabled);
    EXPECT_TRUE(sep.text.isEmpty());
    EXPECT_EQ(sep.imageindex, 0);
    EXPECT_EQ(b.tiptext, "tip B");
    EXPECT_EQ(b.position, 2);
    // The same file added again gets a picture number of its own, and the separator in between
    // used none, so item 3 has picture 2.
    EXPECT_EQ(b.imageindex, 2);
}

TEST(ToolbarItems, RemoveTakesEveryMatchAndShiftsTheRest)
{
    // Every row starts from A, B, C, B, D: removing "B" drops items 2 and 4 and leaves A, C, D.
    // The null row matches all five and empties the list.
    const struct {
        QString remove;
        QStringList left;
    } cases[] = {
        {"B", {"A", "C", "D"}},           {"A", {"B", "C", "B", "D"}},
        {"b", {"A", "B", "C", "B", "D"}},                  // case-sensitive
        {"X", {"A", "B", "C", "B", "D"}}, {QString(), {}}, // a null never compares as different
    };
    for (const auto &c : cases) {
        ToolbarFixture f;
        for (const char *t : {"A", "B", "C", "B", "D"})
            f.strip->of_additem(t, QString());
        // The answer is 1 even for "b" and "X", which remove nothing, so it does not tell whether
        // an item was found.
        EXPECT_EQ(f.strip->of_removeitem(c.remove), 1);
        QStringList texts;
        for (const toolbaritem &i : f.strip->toolbaritemsleft)
            texts << i.text;
        EXPECT_EQ(texts, c.left) << c.remove.toStdString();
    }
}

// The null rule also works from the item's side: "X" equals no text here, yet the item without a
// text is removed.
TEST(ToolbarItems, AnItemWithANullTextGoesWithEveryRemoval)
{
    ToolbarFixture f;
    f.strip->of_additem("A", QString());
    f.strip->of_additem(QString(), QString());
    f.strip->of_addseparator();
    EXPECT_EQ(f.strip->of_removeitem("X"), 1);
    // The separator's text is empty, not null: it stays with the set text.
    ASSERT_EQ(f.strip->toolbaritemsleft.size(), 2);
    EXPECT_EQ(f.item(1).text, "A");
    EXPECT_TRUE(f.item(2).separator);
}

TEST(ToolbarItems, PicturesKeepTheirNumbersWhenOneFailsToLoad)
{
    ToolbarFixture f;
    const QString red = f.picture("red.png", 24, Qt::red);
    const QString blue = f.picture("blue.png", 24, Qt::blue);
    EXPECT_EQ(f.strip->of_addimage(red), 1);
    // A file that cannot be loaded still takes number 2; if it did not, blue would become picture
    // 2 and the numbers would no longer follow the order of the calls.
    EXPECT_EQ(f.strip->of_addimage(f.dir.filePath("missing.png")), 2);
    EXPECT_EQ(f.strip->of_addimage(blue), 3);
    for (int size : {16, 24, 32, 48}) {
        SCOPED_TRACE(size);
        const pb::HIMAGELIST l = f.strip->imageList(size);
        ASSERT_EQ(pb::ImageList_GetImageCount(l), 3);
        // Image lists count from 0 and the strip from 1, so entry 2 is picture 3, the blue one,
        // brought from 24 pixels to this list's size.
        const QImage third = pb::ImageList_GetImage(l, 2);
        EXPECT_EQ(third.size(), QSize(size, size));
        const QColor c = third.pixelColor(size / 2, size / 2);
        EXPECT_EQ(c.blue(), 255);
        EXPECT_EQ(c.red(), 0);
        // The place held for the missing file is fully transparent at its centre, so drawing
        // picture 2 leaves that spot untouched.
        EXPECT_EQ(pb::ImageList_GetImage(l, 1).pixelColor(size / 2, size / 2).alpha(), 0);
    }
    EXPECT_EQ(f.strip->il_imagelistmedium, qint32(f.strip->imageList(24)));
}

TEST(ToolbarItems, ByTextSettersAnswerZeroWithoutAMatch)
{
    ToolbarFixture f;
    f.strip->of_additem("Save", QString());
    f.strip->of_additem("SAVE", QString());
    const struct {
        const char *what;
        // The calls run in table order on one fixture. Only the last row may change an item, so a
        // wrong match in an earlier row also shows in the checks after the loop.
        std::function<int()> call;
        int expected;
    } cases[] = {
        {"enable", [&] { return f.strip->of_setenabled("nothing", false); }, 0},
        {"image", [&] { return f.strip->of_setimage("nothing", "x.png"); }, 0},
        {"toggle", [&] { return f.strip->of_toggle("nothing"); }, 0},
        {"displaytext", [&] { return f.strip->of_displaytext("nothing", true); }, 0},
        {"settext", [&] { return f.strip->of_settext("nothing", "x"); }, 0},
        {"settip", [&] { return f.strip->of_settiptext("nothing", "x"); }, 0},
        {"visible", [&] { return f.strip->of_setvisible("nothing", false); }, 0},
        {"null", [&] { return f.strip->of_setvisible(QString(), false); }, 0},
        {"trailing blank", [&] { return f.strip->of_setvisible("save ", false); }, 0},
        {"case-blind first", [&] { return f.strip->of_setenabled("save", false); }, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
    // Only the first of two texts that differ in case was changed.
    EXPECT_FALSE(f.item(1).enabled);
    EXPECT_TRUE(f.item(2).enabled);
    // Would fail if "save " were trimmed before the comparison, since that row asks to hide the
    // item.
    EXPECT_TRUE(f.item(1).visible);
    EXPECT_EQ(f.strip->of_getimage("nothing"), "");
    EXPECT_FALSE(f.strip->of_isvisible("nothing"));
    EXPECT_FALSE(f.strip->of_isenabled("nothing"));
    EXPECT_FALSE(f.strip->of_istoggleon("nothing"));
}

// With two items the valid numbers are 1 and 2, so 3 is the first one past the end and 0 the first
// one before the start.
TEST(ToolbarItems, IndexSettersAreRangeChecked)
{
    ToolbarFixture f;
    f.strip->of_additem("A", QString());
    f.strip->of_additem("B", QString());
    for (qint32 index : {0, -1, 3, 100}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(f.strip->of_setvisible(index, false), 0);
        EXPECT_EQ(f.strip->of_setenabled(index, false), 0);
        EXPECT_EQ(f.strip->of_settext(index, "x"), 0);
        EXPECT_EQ(f.strip->of_settiptext(index, "x"), 0);
        EXPECT_EQ(f.strip->of_toggle(index), 0);
        EXPECT_EQ(f.strip->of_displaytext(index, true), 0);
    }
    ASSERT_EQ(f.strip->toolbaritemsleft.size(), 2);
    for (int i : {1, 2}) {
        EXPECT_TRUE(f.item(i).visible);
        EXPECT_TRUE(f.item(i).enabled);
        EXPECT_FALSE(f.item(i).toggle);
    }
    // In range the side argument is not read: index 1 of the left group is changed through "right".
    EXPECT_EQ(f.strip->of_setenabled(1, false, S::right), 1);
    EXPECT_FALSE(f.item(1).enabled);
    EXPECT_EQ(f.strip->of_setvisible(2, false), 1);
    EXPECT_FALSE(f.item(2).visible);
    EXPECT_EQ(f.strip->of_toggle(1), 1);
    // Two toggles cancel out: off, on, off again.
    EXPECT_EQ(f.strip->of_toggle(1), 1);
    EXPECT_FALSE(f.item(1).toggle);
}

// A change by text leaves the stored width as it was, while a change by number measures the
// caption at once.
TEST(ToolbarItems, ByTextTextChangeWaitsForTheNextLayout)
{
    ToolbarFixture f;
    f.strip->of_additem("A", QString());
    f.strip->of_displaytext(true);
    const qint32 before = f.item(1).textwidth;
    EXPECT_EQ(f.strip->of_settext("A", "A much longer caption"), 1);
    EXPECT_EQ(f.item(1).textwidth, before);
    EXPECT_EQ(f.strip->of_settext(1, "A much longer caption"), 1);
    EXPECT_GT(f.item(1).textwidth, before);
}
