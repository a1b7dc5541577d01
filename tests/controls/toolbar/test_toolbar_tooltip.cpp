/*
 * Checks the tooltip object: packing a position into one number, cutting texts to a length, and
 * keeping a list of tools by window and id. The packing and cutting tests call static functions
 * with tables of cases. The tool tests register widgets, then change, look up and remove them
 * through the id that of_addtool returned.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "controls/toolbar/n_cst_tooltip.h"
#include "platform/gdi/Window.h"
#include "platform/runtime/MessageBox.h"

TEST(ToolbarTooltip, PositionPacksLowWordsOfXAndY)
{
    const struct {
        int x, y;
        // The low 16 bits of y go into the high word and those of x into the low word. So x = -1
        // gives 65535 without touching y, and x = 70000 wraps to 70000 - 65536 = 4464.
        qint32 packed;
    } cases[] = {
        {10, 20, 20 * 65536 + 10}, {-1, 0, 65535}, {0, -1, qint32(0xFFFF0000u)}, {70000, 1, 65536 + 4464}};
    for (const auto &c : cases) {
        EXPECT_EQ(n_cst_tooltip::packTipPosition(c.x, c.y), c.packed) << c.x << "," << c.y;
        n_cst_tooltip tip;
        tip.of_settipposition(c.x, c.y);
        EXPECT_EQ(tip.lastTrackPosition(), c.packed);
    }
}

TEST(ToolbarTooltip, TextsAreCutOnCharacters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units, one character
    // The limit counts characters, not UTF-16 units: 254 letters and one emoji are 256 units but
    // 255 characters, so only the "b" is cut. Cutting by units would split the emoji's surrogate
    // pair.
    const struct {
        QString text;
        int limit;
        QString expected;
    } cases[] = {
        {QString(300, QChar(0x5BFC)), 255, QString(255, QChar(0x5BFC))},
        {QString(254, 'a') + emoji + "b", 255, QString(254, 'a') + emoji},
        {QString(119, 'a') + emoji + emoji, 120, QString(119, 'a') + emoji},
        {"short", 120, "short"},
        {"", 120, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(n_cst_tooltip::firstCharacters(c.text, c.limit), c.expected) << c.text.size();
}

TEST(ToolbarTooltip, ToolsTakeTheirTextsAndRectangles)
{
    QWidget w;
    w.resize(100, 30);
    n_cst_tooltip tip;
    const int id = tip.of_addtool(&w, QString(300, QChar(0x65B0)), n_cst_tooltip::ttf_subclass);
    ASSERT_EQ(id, 1);
    const pb::HWND h = pb::Handle(&w);
    ASSERT_NE(tip.tool(h, id), nullptr);
    EXPECT_EQ(tip.tool(h, id)->text.size(), n_cst_tooltip::addTextLimit);
    // (99, 29) is the last pixel of the 100x30 widget, so the tool covers the whole of it until a
    // rectangle is set.
    EXPECT_EQ(tip.tipAt(&w, QPoint(99, 29)).size(), 120);
    tip.of_settiptext(&w, id, QString(300, QChar(0x65B0)));
    EXPECT_EQ(tip.tool(h, id)->text.size(), n_cst_tooltip::changeTextLimit);
    tip.of_updatetiprect(&w, id, 0, 0, 0, 0);
    EXPECT_TRUE(tip.tipAt(&w, QPoint(0, 0)).isEmpty());
    // The numbers are left, top, right and bottom, with the right edge outside: x = 10 hits and x
    // = 20 misses.
    tip.of_updatetiprect(&w, id, 10, 0, 20, 30);
    EXPECT_TRUE(tip.tipAt(&w, QPoint(9, 5)).isEmpty());
    EXPECT_FALSE(tip.tipAt(&w, QPoint(10, 5)).isEmpty());
    EXPECT_TRUE(tip.tipAt(&w, QPoint(20, 5)).isEmpty());
    // Removing an id that was never given out still answers 1.
    EXPECT_EQ(tip.of_removetool(&w, 99), 1);
    EXPECT_EQ(tip.of_removetool(&w, id), 1);
    EXPECT_EQ(tip.tool(h, id), nullptr);
}

TEST(ToolbarTooltip, IdsRunOnPastARefusedTool)
{
    QStringList shown;
    pb::setMessageBoxHandler([&](const pb::MessageBoxRequest &r) {
        shown << r.title + ":" + r.text;
        return 1;
    });
    QWidget a, b;
    n_cst_tooltip tip;
    EXPECT_EQ(tip.of_addtool(&a, "a", 16), 1);
    EXPECT_EQ(tip.of_addtool(static_cast<QWidget *>(nullptr), "x", 16), -1);
    // The refused null widget has used up id 2, so the next tool gets 3.
    EXPECT_EQ(tip.of_addtool(&b, "b", 16), 3);
    // By handle: a window registered before answers its id again.
    EXPECT_EQ(tip.of_addtool(pb::Handle(&b), "b again", 16), 3);
    // Unlike the call by handle, the call by widget registers a window again under a new id.
    EXPECT_EQ(tip.of_addtool(&a, "a twice", 16), 4);
    // The handler holds a reference to the local list shown, so it must be gone before the test
    // returns.
    pb::setMessageBoxHandler(nullptr);
    EXPECT_EQ(shown, QStringList({"Error:Cannot register object in the toolwindow control!"}));
}
