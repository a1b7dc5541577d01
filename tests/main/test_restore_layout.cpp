// The main window restored from maximised lays its controls out again for its
// own size: the lists end where the status bar begins, and the status bar
// closes the work space with nothing of a list below it.
#include <QApplication>

#include <gtest/gtest.h>

#include "main/platform_setup.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Units.h"
#include "tests/mainwin/MainFixture.h"
#include "tests/support/Wait.h"

namespace tallyra::test
{

namespace
{

// The lists and the status bar as laid out for the work space's height now.
void expectListsEndAtTheStatusBar(w_main &w)
{
    const int height = w.clientWidget()->height();
    const QRect status = w.dw_status_bar->widget()->geometry();
    // Its cells (80 units high) show whole; what is left of it may reach past the edge.
    EXPECT_LE(status.top() + pb::yUnitsToPixels(80), height)
        << "the status bar (from " << status.top() << ") is cut off by the work space's edge at " << height;
    EXPECT_GE(status.bottom() + 1, height)
        << "the status bar ends at " << status.bottom() + 1 << ", above the work space's edge at " << height;
    for (pb::DataWindow *list : {w.dw_sale, w.dw_purchase, w.dw_stock, w.dw_analyse, w.dw_client}) {
        SCOPED_TRACE(list->ClassName().toStdString());
        const int bottom = list->widget()->geometry().bottom() + 1;
        EXPECT_LE(bottom, status.top()) << "the list runs under the status bar";
        EXPECT_GE(bottom, status.top() - 2) << "the list ends short of the status bar";
    }
}

} // namespace

TEST_F(MainTest, RestoredFromMaximisedTheListsEndAtTheStatusBar)
{
    installPlatformServices();
    w_main &w = open();
    QApplication::processEvents();
    ASSERT_EQ(w.windowState(), pb::Window::WindowState::Maximized);
    const int maximisedHeight = w.clientWidget()->height();
    {
        // Laid out for the maximised size first: a layout that stayed as it
        // was would not fit the restored size.
        SCOPED_TRACE("maximised");
        expectListsEndAtTheStatusBar(w);
    }
    // The restore box.
    w.setWindowState(pb::Window::WindowState::Normal);
    ASSERT_TRUE(waitFor([&] { return w.clientWidget()->height() < maximisedHeight; },
                        "the window to take its restored size"));
    // Placed once more when the platform has had its say.
    QApplication::processEvents();
    SCOPED_TRACE("restored");
    expectListsEndAtTheStatusBar(w);
}

} // namespace tallyra::test
