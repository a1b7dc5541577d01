// The main window restored from maximised lays its controls out again for its
// own size: the lists end where the status bar begins, and the status bar
// closes the work space with nothing of a list below it.
#include <QApplication>

#include <gtest/gtest.h>

#include "app/main/platform_setup.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Units.h"
#include "tests/mainwin/MainFixture.h"

namespace tallyra::test
{

TEST_F(MainTest, RestoredFromMaximisedTheListsEndAtTheStatusBar)
{
    installPlatformServices();
    w_main &w = open();
    QApplication::processEvents();
    ASSERT_EQ(w.windowState(), pb::Window::WindowState::Maximized);
    const int maximisedHeight = w.clientWidget()->height();
    // The restore box.
    w.setWindowState(pb::Window::WindowState::Normal);
    QApplication::processEvents();
    const int height = w.clientWidget()->height();
    ASSERT_LT(height, maximisedHeight) << "the window was not restored";
    const QRect status = w.dw_status_bar->widget()->geometry();
    // Its cells (80 units high) show whole; what is left of it may reach past the edge.
    EXPECT_LE(status.top() + pb::yUnitsToPixels(80), height);
    EXPECT_GE(status.bottom() + 1, height);
    for (pb::DataWindow *list : {w.dw_sale, w.dw_purchase, w.dw_stock, w.dw_analyse, w.dw_client}) {
        SCOPED_TRACE(list->ClassName().toStdString());
        const int bottom = list->widget()->geometry().bottom() + 1;
        EXPECT_LE(bottom, status.top());
        EXPECT_GE(bottom, status.top() - 2);
    }
}

} // namespace tallyra::test
