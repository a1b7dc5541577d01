/*
 * Checks the places and sizes that wf_layout gives the main window's controls for a given work
 * space. Each test opens the window through the MainTest fixture, lays it out, and reads the
 * result back from the controls or, for the cells of the status bar, from Describe. One large work
 * space is checked number by number; odd, narrow and tiny ones and the resize event follow. The
 * rows below the toolbar depend on the strip's own height, so that is read after the layout and
 * before those rows are compared.
 */
#include <gtest/gtest.h>

#include "controls/listbar/u_cst_buttonlistbar.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "tests/mainwin/MainFixture.h"

using tallyra::test::MainTest;

namespace
{

struct Rect {
    int x, y, w, h;
    bool operator==(const Rect &) const = default;
};

// Lets a failed comparison print as place and size, such as 632/149 2550x1554, where gtest would
// otherwise show raw bytes.
std::ostream &operator<<(std::ostream &os, const Rect &r)
{
    return os << r.x << '/' << r.y << ' ' << r.w << 'x' << r.h;
}

Rect rectOf(const pb::Control *c)
{
    return {c->X(), c->Y(), c->Width(), c->Height()};
}

// Describe answers with text, so the number is parsed from it; an answer that is no number reads
// as 0.
int cell(pb::DataWindow *bar, const char *object, const char *property)
{
    return bar->Describe(QStringLiteral("%1.%2").arg(QLatin1String(object), QLatin1String(property))).toInt();
}

} // namespace

TEST_F(MainTest, LayoutOfAWorkSpace3200By1800)
{
    w_main &w = open();
    w.wf_layout(3200, 1800);
    // The strip sets its own height for its picture size and texts; the
    // designed 96 gives the rows below, any other height shifts them.
    const int d = w.uo_toolbar->Height() - 96;

    EXPECT_EQ(w.uo_listbar->X(), 3);
    EXPECT_EQ(w.uo_listbar->Y(), 8);
    EXPECT_EQ(w.uo_listbar->Height(), 1710);
    EXPECT_EQ(w.uo_toolbar->X(), 632);
    EXPECT_EQ(w.uo_toolbar->Y(), 8);
    EXPECT_EQ(w.uo_toolbar->Width(), 2583);
    EXPECT_EQ(w.uo_toolbar->Height(), 135); // the strip's height for 24-pixel pictures
    // A line has two end points, so here the Rect holds begin and end, not place and size.
    EXPECT_EQ((Rect{w.ln_1->BeginX(), w.ln_1->BeginY(), w.ln_1->EndX(), w.ln_1->EndY()}),
              (Rect{0, 8, 3200, 8}));
    EXPECT_FALSE(w.ln_1->Visible());

    // With the strip at 135, d is 39 and these lists start at 149. Their height carries no d, so a
    // taller strip moves their lower edge down as well.
    for (pb::Control *l : {static_cast<pb::Control *>(w.dw_sale), static_cast<pb::Control *>(w.dw_purchase),
                           static_cast<pb::Control *>(w.dw_stock), static_cast<pb::Control *>(w.dw_analyse),
                           static_cast<pb::Control *>(w.dw_client)})
        EXPECT_EQ(rectOf(l), (Rect{632, 110 + d, 2550, 1554})) << l->ClassName().toStdString();
    EXPECT_EQ(rectOf(w.gb_graph), (Rect{632, 80 + d, 2550, 1584}));
    EXPECT_EQ(rectOf(w.dw_report), (Rect{638, 410 + d, 1275, 954}));
    EXPECT_EQ(rectOf(w.st_border), (Rect{1910, 410 + d, 1275, 954}));
    EXPECT_EQ(rectOf(w.dw_pie), (Rect{2113, 420 + d, 775, 854}));

    struct At {
        pb::Control *c;
        int x, y;
    };
    for (const At &a :
         {At{w.st_mess, 2380, 48}, At{w.ddlb_show, 2710, 34}, At{w.em_1, 652, 248}, At{w.st_3, 1242, 263},
          At{w.em_2, 1393, 248}, At{w.st_4, 652, 1544 + d}, At{w.st_5, 1910, 1544 + d},
          At{w.cb_report, 2023, 248}, At{w.cb_print, 2438, 248}, At{w.st_alarm1, 2290, 48},
          At{w.sle_alarm, 2666, 40}, At{w.st_alarm2, 2914, 48}, At{w.dw_status_bar, -3, 1670 + d}}) {
        EXPECT_EQ(a.c->X(), a.x) << a.c->ClassName().toStdString();
        EXPECT_EQ(a.c->Y(), a.y) << a.c->ClassName().toStdString();
    }
    EXPECT_EQ(w.st_5->Width(), 1275);
    // Starting at -3 with a width of 3224, the bar ends at 3221 and so passes both edges of the
    // work space.
    EXPECT_EQ(w.dw_status_bar->Width(), 3224);

    struct Cell {
        const char *object;
        int x, width;
    };
    for (const Cell &c :
         {Cell{"r_1", 8, 604}, Cell{"st_1", 28, 570}, Cell{"r_2", 606, 900}, Cell{"st_2", 646, 900},
          Cell{"r_3", 1500, 940}, Cell{"st_3", 1532, 940}, Cell{"r_4", 2436, 764}, Cell{"st_4", 2452, 764}}) {
        EXPECT_EQ(cell(w.dw_status_bar, c.object, "X"), c.x) << c.object;
        EXPECT_EQ(cell(w.dw_status_bar, c.object, "Width"), c.width) << c.object;
    }
}

// From a bar width of 2141 up, the first cell gets the bar width less 2620: 2141 gives -479, 2620
// gives 0 and 3224 gives 604. One unit narrower, at 2140, it is 0. The text stays 34 narrower than
// its cell, and the next cell starts 2 after it, also when these values are negative.
TEST_F(MainTest, FirstStatusCellFollowsTheBarWidth)
{
    w_main &w = open();
    struct Case {
        int workWidth, first, r2;
    };
    // Bar width is the work space + 24: 2140, 2141, 2620 and 3224.
    for (const Case &c : {Case{2116, 0, 2}, Case{2117, -479, -477}, Case{2596, 0, 2}, Case{3200, 604, 606}}) {
        SCOPED_TRACE(c.workWidth);
        w.wf_layout(c.workWidth, 1800);
        EXPECT_EQ(cell(w.dw_status_bar, "r_1", "Width"), c.first);
        EXPECT_EQ(cell(w.dw_status_bar, "st_1", "Width"), c.first - 34);
        EXPECT_EQ(cell(w.dw_status_bar, "r_2", "X"), c.r2);
    }
}

TEST_F(MainTest, OddListWidthHalvesDownAndUntouchedControlsKeepTheirPlace)
{
    w_main &w = open();
    w.wf_layout(3201, 1800);
    EXPECT_EQ(w.dw_sale->Width(), 2551);
    // Half of 2551 is 1275.5, cut to 1275.
    EXPECT_EQ(w.dw_report->Width(), 1275);
    EXPECT_EQ(rectOf(w.st_help), (Rect{2405, 180, 494, 76}));
    EXPECT_EQ(rectOf(w.dw_button), (Rect{677, 420, 2130, 124}));
    EXPECT_EQ(rectOf(w.ddlb_graph).x, 1216);
}

TEST_F(MainTest, ResizeEventLaysOutByTheRealWorkSpace)
{
    w_main &w = open();
    w.wf_layout(2000, 1000); // something else first
    // The event carries a size of 10 by 10, which must not count: the layout has to come from the
    // window's own work space.
    w.TriggerEvent(QStringLiteral("resize"), {pb::Value(0L), pb::Value(10L), pb::Value(10L)});
    const int ww = w.WorkSpaceWidth(), wh = w.WorkSpaceHeight();
    EXPECT_EQ(w.dw_sale->Width(), ww - 650);
    EXPECT_EQ(w.dw_sale->Height(), wh - 246);
    EXPECT_EQ(w.dw_status_bar->Width(), ww + 24);
    const Rect once = rectOf(w.dw_pie);
    w.TriggerEvent(QStringLiteral("resize"), {pb::Value(0L), pb::Value(ww), pb::Value(wh)});
    EXPECT_EQ(rectOf(w.dw_pie), once);
}

TEST_F(MainTest, TinyWorkSpacePassesNegativeSizesOnAndRecovers)
{
    w_main &w = open();
    w.wf_layout(600, 200);
    // Sizes are not held at zero: 600 - 650 gives -50 and 200 - 246 gives -46. The next layout
    // starts from the work space again, not from these values.
    EXPECT_EQ(w.dw_sale->Width(), -50);
    EXPECT_EQ(w.dw_sale->Height(), -46);
    EXPECT_EQ(w.st_mess->X(), -220);
    w.wf_layout(3200, 1800);
    EXPECT_EQ(w.dw_sale->Width(), 2550);
}
