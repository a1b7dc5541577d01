/*
 * Checks the colour functions that work on colour numbers with red in the low byte: the system
 * colour table, the resolving of colour codes, the conversions to and from QColor, and the
 * screen's DPI.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "platform/win/SysColor.h"

namespace
{

// One row of the code table: the 64-bit colour code, the 0xBBGGRR value it must resolve to, and
// whether it must count as transparent.
struct ColorCase {
    qint64 code;
    quint32 expected;
    bool transparent;
};

TEST(SysColor, TableHoldsTheClassicScheme)
{
    EXPECT_EQ(pb::GetSysColor(pb::COLOR_BTNFACE), 0xC8D0D4u); // 212,208,200
    EXPECT_EQ(pb::GetSysColor(pb::COLOR_WINDOW), 0xFFFFFFu);
    EXPECT_EQ(pb::GetSysColor(pb::COLOR_WINDOWTEXT), 0x000000u);
    EXPECT_EQ(pb::GetSysColor(pb::COLOR_HIGHLIGHT), 0x6A240Au); // 10,36,106
    EXPECT_EQ(pb::GetSysColor(pb::COLOR_BTNSHADOW), 0x808080u);
    EXPECT_EQ(pb::GetSysColor(pb::COLOR_3DHILIGHT), 0xFFFFFFu);
    EXPECT_EQ(pb::GetSysColor(pb::COLOR_INFOBK), 0xE1FFFFu); // 255,255,225
    // An index outside the table gives 0, which is also the value for black, so a caller cannot
    // tell the two apart by the result.
    EXPECT_EQ(pb::GetSysColor(-1), 0u);
    EXPECT_EQ(pb::GetSysColor(31), 0u);
}

TEST(SysColor, ResolvesTheColourCodes)
{
    const ColorCase cases[] = {
        {0, 0x000000, false},
        {255, 0x0000FF, false},      // red
        {16777215, 0xFFFFFF, false}, // white
        {8421504, 0x808080, false},
        {30520473, 30520473 - 16777216, false}, // high byte 1: low three bytes
        {33554431, 0xFFFFFF, false},
        {33554432, 0x000000, false},       // window text
        {67108864, 0xC8D0D4, false},       // button face
        {134217728 + 11, 0xC8D0D4, false}, // inactive border
        {134217728 + 16, 0x808080, false}, // button shadow
        {134217728 + 13, 0x6A240A, false}, // highlight
        {134217728 + 2, 0x6A240A, false},  // active caption
        {268435456, 0x808080, false},      // application workspace
        {1073741824, 0xFFFFFF, false},     // window background
        {536870912, 0xFFFFFF, true},
        {553648127, 0xFFFFFF, true},
    };
    for (const auto &c : cases) {
        // The flag starts as the opposite of the expected value, so a call that leaves it
        // unwritten fails the check.
        bool transparent = !c.transparent;
        EXPECT_EQ(pb::resolveColor(c.code, &transparent), c.expected) << c.code;
        EXPECT_EQ(transparent, c.transparent) << c.code;
    }
}

TEST(SysColor, QColorConversion)
{
    // The sum is 0x0180FF: red 255 in the low byte, green 128 in the middle, blue 1 on top. The
    // three different values show up swapped channels.
    const QColor c = pb::toQColor(255 + 256 * 128 + 65536 * 1);
    EXPECT_EQ(c.red(), 255);
    EXPECT_EQ(c.green(), 128);
    EXPECT_EQ(c.blue(), 1);
    EXPECT_EQ(c.alpha(), 255);
    EXPECT_EQ(pb::toQColor(536870912).alpha(), 0);
    EXPECT_EQ(pb::qColorToColorRef(QColor(1, 2, 3)), 0x030201u);
    EXPECT_EQ(pb::colorRefToQColor(0x030201u), QColor(1, 2, 3));
}

TEST(SysColor, DpiIsTheScreens)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Expected values come from the running screen, so the test holds at other scalings too. Qt
    // reports fractions, hence the rounding.
    EXPECT_EQ(pb::logicalDpiX(), qRound(screen->logicalDotsPerInchX()));
    EXPECT_EQ(pb::logicalDpiY(), qRound(screen->logicalDotsPerInchY()));
}

} // namespace
