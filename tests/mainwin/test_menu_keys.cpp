// The menu bar's letters, typed as a user types them: Alt with a menu's letter
// opens that menu every time, also once a dialog or a message box has opened
// and closed over the main window.
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <functional>

#include "admin/m_main.h"
#include "admin/m_system.h"
#include "controls/toolbar/u_cst_toolbarstrip.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/MessageBox.h"
#include "tests/mainwin/MainFixture.h"
#include "tests/support/ModalWatch.h"
#include "tests/support/UserInput.h"
#include "tests/support/Wait.h"

namespace
{

using namespace tallyra::test;

// The centre of the toolbar item `text`, in the strip's own pixels.
QPoint itemCentre(const u_cst_toolbarstrip &strip, const QString &text)
{
    for (const toolbaritem &item : strip.toolbaritemsleft) {
        if (item.text != text || !item.visible || item.hidden || item.paintregion.isEmpty())
            continue;
        QPolygon outline;
        for (const point &p : item.paintregion)
            outline << QPoint(p.px, p.py);
        return outline.boundingRect().center();
    }
    ADD_FAILURE() << "the toolbar shows no item " << text.toStdString();
    return {};
}

// Alt+S typed in the main window opens 系统管理.
::testing::AssertionResult altSOpensTheSystemMenu(w_main &w)
{
    QMenu *menu = w.menu()->m_system->menu();
    press(w.widget(), Qt::Key_S, Qt::AltModifier);
    return waitFor([menu] { return QApplication::activePopupWidget() == menu; }, "Alt+S to open 系统管理");
}

// Esc closes the open menu and leaves the main window taking the keys.
::testing::AssertionResult escClosesTheMenu(w_main &w)
{
    if (QWidget *popup = QApplication::activePopupWidget())
        press(popup, Qt::Key_Escape);
    return waitFor(
        [&w] { return !QApplication::activePopupWidget() && QApplication::activeWindow() == w.widget(); },
        "Esc to close the menu");
}

// Runs `open`, which brings up a modal window; once that shows and takes the
// keys, `key` is pressed in it from inside its own event loop, as a user
// closes it. Answers the title of what showed (empty when nothing did).
QString closedWithKey(const std::function<void()> &open, Qt::Key key)
{
    QString shown;
    whenModalShows(
        open,
        [&](QWidget *top) {
            shown = top->windowTitle();
            press(top, key);
        },
        "the dialog to be closed with its key");
    return shown;
}

TEST_F(MainTest, AltSOpensTheSystemMenuAfterEachDialogAndMessageBoxClosed)
{
    pb::setMessageBoxHandler(nullptr); // the real message box, closed by its key
    // Reached by the mouse, by the menu's letters, answered with Enter or Esc.
    auto fromSystemMenu = [](Qt::Key letter) {
        return [letter](w_main &w) {
            if (altSOpensTheSystemMenu(w))
                press(QApplication::activePopupWidget(), letter);
            else
                ADD_FAILURE() << "Alt+S did not open 系统管理 to choose from";
        };
    };
    auto clickQuery = [](w_main &w) {
        click(w.uo_toolbar, itemCentre(*w.uo_toolbar, QStringLiteral("查询")));
    };
    const struct Way {
        const char *what;
        std::function<void(w_main &)> open;
        Qt::Key close;
        const char *title; // null: the edition's sale query
    } ways[] = {
        {"查询 clicked on the toolbar, closed with Esc", clickQuery, Qt::Key_Escape, nullptr},
        {"修改密码 by Alt+S P, closed with Esc", fromSystemMenu(Qt::Key_P), Qt::Key_Escape, "修改密码"},
        {"操作员 by Alt+S U, closed with Esc", fromSystemMenu(Qt::Key_U), Qt::Key_Escape, "操作员"},
        {"数据初始化's question by Alt+S I, answered with Esc", fromSystemMenu(Qt::Key_I), Qt::Key_Escape,
         "提示信息"},
        {"查询 clicked on the toolbar, closed with Enter", clickQuery, Qt::Key_Return, nullptr},
    };
    const struct {
        const char *version;
        const char *saleQuery;
    } editions[] = {{"1", "销售查询"}, {"2", "卖出查询"}};
    for (const auto &edition : editions) {
        SCOPED_TRACE(std::string("edition ") + edition.version);
        setConfig(QStringLiteral("Version"), QString::fromLatin1(edition.version));
        gsversion.clear(); // read again as the window opens
        w_main &w = open();
        ASSERT_EQ(gsversion, QString::fromLatin1(edition.version));
        ASSERT_TRUE(waitFor([&w] { return QApplication::activeWindow() == w.widget(); },
                            "the main window to take the keys"));
        clickCentre(w.dw_sale->widget());
        for (const Way &way : ways) {
            SCOPED_TRACE(way.what);
            ASSERT_TRUE(altSOpensTheSystemMenu(w));
            ASSERT_TRUE(escClosesTheMenu(w));
            EXPECT_EQ(closedWithKey([&] { way.open(w); }, way.close),
                      QString::fromUtf8(way.title ? way.title : edition.saleQuery));
            // A window manager hands the activation back to the main window
            // once the dialog has gone; offscreen there is none to do it.
            if (QGuiApplication::platformName() == QLatin1String("offscreen"))
                w.widget()->activateWindow();
            ASSERT_TRUE(waitFor(
                [&w] {
                    return !QApplication::activeModalWidget() && QApplication::activeWindow() == w.widget();
                },
                "the main window to take the keys again"));
            ASSERT_TRUE(altSOpensTheSystemMenu(w)) << "the first Alt+S after " << way.what;
            ASSERT_TRUE(escClosesTheMenu(w));
        }
        window.reset();
    }
}

} // namespace
