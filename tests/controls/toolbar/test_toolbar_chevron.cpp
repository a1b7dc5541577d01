/*
 * Follows toolbar items that no longer fit from the chevron's hidden list into its popup menu and
 * back to the strip as a click. The menu tests register made-up items directly, while the others
 * let a real strip overflow. A popup handler stands in for the user: it receives the finished menu
 * and may trigger an entry, return one or close the window. The handler is shared by all chevrons
 * and captures local variables by reference, so each test removes it before those go out of scope.
 */
#include <gtest/gtest.h>

#include <QMenu>

#include "ToolbarFixture.h"
#include "controls/toolbar/m_toolbarstripmenu.h"
#include "platform/gdi/Gdi.h"

namespace
{

// Hidden items by letter: a caption, '-' a separator, 'o' a hosted control,
// 'e' an item with an empty caption, 'd' a disabled item "D".
toolbaritem hiddenItem(QChar k)
{
    toolbaritem t;
    t.enabled = true;
    t.visible = true;
    t.hidden = true;
    if (k == '-') {
        t.separator = true;
        t.enabled = false;
    } else if (k == 'o') {
        // The caption is there to show that it stays out of the menu: the case "oo" expects an
        // empty one.
        t.objecttype = true;
        t.text = "ctl";
    } else if (k == 'e') {
        t.text = "";
    } else if (k == 'd') {
        t.text = "D";
        t.enabled = false;
    } else {
        t.text = QString(k);
    }
    return t;
}

// Writes a menu as one string, with a bar for each separator, so that a case can state its whole
// expected order.
QString menuText(QMenu &menu)
{
    QString s;
    for (QAction *a : menu.actions())
        s += a->isSeparator() ? QString("|") : a->text();
    return s;
}

struct ClickRecorder {
    QStringList texts;
};

} // namespace

// A hosted control adds no entry and does not end a run, so the separators in "-o-" become one
// bar. An item with an empty caption does end the run, which is why "-e-" keeps two. Separators at
// the start and end of the menu stay.
TEST(ToolbarChevron, MenuCollapsesRunsOfSeparators)
{
    const struct {
        const char *hidden;
        const char *menu;
    } cases[] = {
        {"A--B", "A|B"}, {"-A-o-B-", "|A|B|"}, {"-e-", "||"}, {"---", "|"}, {"oo", ""},
        {"", ""},        {"AA", "AA"},
    };
    for (const auto &c : cases) {
        u_cst_toolbarchevron chevron;
        for (const char *k = c.hidden; *k; ++k)
            chevron.of_registeritem(hiddenItem(QChar(*k)));
        QMenu menu;
        const int entries = chevron.of_buildmenu(menu);
        EXPECT_EQ(menuText(menu), QString(c.menu)) << c.hidden;
        // The returned count includes separators.
        EXPECT_EQ(entries, int(menu.actions().size())) << c.hidden;
    }
}

TEST(ToolbarChevron, DisabledItemsAreDisabledEntries)
{
    u_cst_toolbarchevron chevron;
    chevron.of_registeritem(hiddenItem('A'));
    chevron.of_registeritem(hiddenItem('d'));
    QMenu menu;
    chevron.of_buildmenu(menu);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_TRUE(menu.actions()[0]->isEnabled());
    EXPECT_FALSE(menu.actions()[1]->isEnabled());
}

TEST(ToolbarChevron, PopupOpensAtTheChevronsLeftEdge)
{
    // The results fit 500 - 20 = 480 across and 100 - 30 + 88 - 10 = 148 down. In the second call
    // the last argument, 10, is cancelled by that same 10.
    EXPECT_EQ(u_cst_toolbarchevron::popupPosition(500, 100, 20, 30, 88), QPoint(480, 148));
    EXPECT_EQ(u_cst_toolbarchevron::popupPosition(0, 0, 0, 0, 10), QPoint(0, 0));
}

TEST(ToolbarChevron, ChoosingAnEntryReportsTheItemsText)
{
    ToolbarFixture f;
    const QString pic = f.picture("p.png");
    for (const char *t : {"A", "B", "C", "D", "E", "F"})
        f.strip->of_additem(t, pic);
    // F is already hidden behind the chevron at this point, so the change has to reach the
    // chevron's menu as well.
    f.strip->of_setenabled("F", false);
    u_cst_toolbarchevron *c = f.strip->uo_toolbarchevron;
    ASSERT_FALSE(c->isHidden());
    QStringList offered;
    u_cst_toolbarchevron::setPopupHandler([&](QMenu &menu, const QPoint &) -> QAction * {
        for (QAction *a : menu.actions())
            offered << a->text();
        // The user picks each entry in turn: the enabled one reports, the disabled one cannot be chosen.
        for (QAction *a : menu.actions())
            a->trigger();
        // Returning no action does not undo the report: E was already reported when it was
        // triggered. Qt ignores trigger on a disabled action, so F adds nothing.
        return nullptr;
    });
    c->clicked(0, 10, 10);
    u_cst_toolbarchevron::setPopupHandler(nullptr);
    EXPECT_EQ(offered, QStringList({"E", "F"}));
    EXPECT_EQ(f.clicks, QStringList({"E"}));
    EXPECT_FALSE(c->ib_mousecaptured);
}

TEST(ToolbarChevron, WindowClosedFromTheMenuIsNotTouchedAfterwards)
{
    auto f = std::make_unique<ToolbarFixture>();
    const QString pic = f->picture("p.png");
    for (const char *t : {"A", "B", "C", "D", "E"})
        f->strip->of_additem(t, pic);
    // Becomes null when the chevron is destroyed. It is taken now because the strip can no longer
    // be asked once the window is gone.
    QPointer<u_cst_toolbarchevron> c = f->strip->uo_toolbarchevron;
    u_cst_toolbarchevron::setPopupHandler([&](QMenu &menu, const QPoint &) -> QAction * {
        // Destroys the strip and the chevron while clicked is still running, so clicked must not
        // use its own members after the handler returns. The menu is read on the next line and
        // therefore must not belong to the window.
        f->host.reset(); // the choice closes the window
        return menu.actions().value(0);
    });
    c->clicked(0, 0, 0);
    u_cst_toolbarchevron::setPopupHandler(nullptr);
    EXPECT_TRUE(c.isNull());
    // Lets events still queued for the closed window run inside this test, where a late access
    // would show.
    QCoreApplication::processEvents();
}

TEST(ToolbarChevron, GlyphPixelsByOrientation)
{
    const struct {
        int w, h;
        int x0, y0;
        bool triangleBelow;
    } cases[] = {{498, 104, 3, 6, true}, {121, 400, 4, 4, false}};
    // The wide strip has the triangle below the double chevron, the tall one to its right.
    for (const auto &c : cases) {
        ToolbarFixture f(c.w, c.h);
        u_cst_toolbarchevron *ch = f.strip->uo_toolbarchevron;
        QImage img(40, 40, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        pb::HDC dc = pb::CreateImageDC(&img);
        ch->of_drawchevron(dc);
        pb::DeleteDC(dc);
        auto black = [&](int x, int y) { return img.pixelColor(x, y) == QColor(Qt::black); };
        int count = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                count += black(x, y);
        // The total fits two chevrons of five rows with two pixels each, 20, plus a triangle of 5
        // + 3 + 1 = 9. Counting the whole image also catches stray pixels that the single checks
        // miss.
        EXPECT_EQ(count, 29);
        const int x0 = c.x0, y0 = c.y0;
        EXPECT_TRUE(black(x0, y0) && black(x0 + 1, y0) && black(x0 + 3, y0) && black(x0 + 4, y0));
        EXPECT_FALSE(black(x0 + 2, y0));
        EXPECT_TRUE(black(x0 + 2, y0 + 2) && black(x0 + 6, y0 + 2));
        if (c.triangleBelow)
            EXPECT_TRUE(black(x0 + 1, y0 + 9) && black(x0 + 5, y0 + 9) && black(x0 + 3, y0 + 11));
        else
            EXPECT_TRUE(black(16, 5) && black(20, 5) && black(18, 7));
    }
}

TEST(ToolbarChevron, MainToolbarEntryChosenFromTheMenu)
{
    ToolbarFixture f(3000, 104);
    const QString pic = f.picture("p24.png", 24);
    f.strip->of_addseparator();
    for (const char *t : {"导入", "新增", "修改", "删除"})
        f.strip->of_additem(QString::fromUtf8(t), pic);
    f.strip->of_addseparator();
    for (const char *t : {"查询", "导出", "刷新"})
        f.strip->of_additem(QString::fromUtf8(t), pic);
    f.strip->of_addseparator();
    f.strip->of_setsize(24);
    f.strip->of_displaytext(true);
    u_cst_toolbarchevron *c = f.strip->uo_toolbarchevron;
    ASSERT_TRUE(c->isHidden());
    int width = 3000;
    // Narrows the strip in steps of 20 units until two items are hidden: the closing separator and
    // the button before it. The lower limit of 300 ends the loop if nothing ever overflows, and
    // the check after it then fails.
    while (width > 300 && !(c->itoolbaritems.size() >= 2)) {
        width -= 20;
        f.strip->Resize(width, f.strip->Height());
        f.strip->of_updatepoints();
    }
    ASSERT_FALSE(c->isHidden());
    QStringList offered;
    u_cst_toolbarchevron::setPopupHandler([&](QMenu &menu, const QPoint &) -> QAction * {
        for (QAction *a : menu.actions())
            offered << (a->isSeparator() ? QString("|") : a->text());
        for (QAction *a : menu.actions())
            if (a->text() == QString::fromUtf8("刷新")) {
                a->trigger();
                // The entry is both triggered and returned, yet the strip must report the click
                // only once.
                return a;
            }
        return nullptr;
    });
    c->clicked(0, 5, 5);
    u_cst_toolbarchevron::setPopupHandler(nullptr);
    EXPECT_EQ(offered, QStringList({QString::fromUtf8("刷新"), "|"}));
    EXPECT_EQ(f.clicks, QStringList({QString::fromUtf8("刷新")}));
}
