/*
 * Drives windows through opening, closing, resizing and destruction, and checks the events and
 * results the caller sees. Parameters and answers travel through the one shared Message():
 * OpenWithParm fills it before the open event, and CloseWithReturn replaces its content for the
 * caller to read once the open call returns. For most response windows a ScopedModalHandler acts
 * in place of the modal loop; two tests clear the handler to run the real loop. Tests that compare
 * exact pixel sizes fix the dpi at 96 first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "platform/runtime/Controls.h"
#include "platform/runtime/Message.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"
#include "tests/support/Wait.h"

using namespace pb;

namespace
{
// Sizes in pixels depend on the dpi, so a test that states them holds this for its whole body; the
// end of the scope clears the override.
struct Dpi96 {
    Dpi96() { setLogicalDpiForTesting(96); }
    ~Dpi96() { setLogicalDpiForTesting(0); }
};

// A response window with an edit box, like the query dialogs: answers the
// typed text, or closes without an answer.
class AskWindow : public Window
{
public:
    AskWindow()
    {
        setWindowType(WindowType::Response);
        sle = new SingleLineEdit(this, "sle_1");
        // The parameter is copied here because the answer given at closing overwrites it in
        // Message().
        setEvent("open", [this](const EventArgs &) {
            openedWith = Message().stringParm();
            return 0L;
        });
    }
    SingleLineEdit *sle;
    QString openedWith;
};
} // namespace

TEST(Window, ResponseWindowAnswersThroughMessage)
{
    AskWindow w;
    // Runs while the window is open, between its open event and the return of OpenWithParm. The
    // cast holds because the only window opened under this handler is an AskWindow.
    ScopedModalHandler modal([](Window &win) {
        auto &ask = static_cast<AskWindow &>(win);
        EXPECT_TRUE(IsValid(&win));
        EXPECT_TRUE(win.widget()->isVisible());
        ask.sle->setText(ask.openedWith + "-answer");
        CloseWithReturn(&win, ask.sle->Text());
    });
    // The parameter goes through the open event into openedWith, from there into the edit box, and
    // comes back as the answer: "b" becomes "b-answer". The return value tells only that the
    // window opened.
    EXPECT_EQ(OpenWithParm(&w, Value("b")), 1);
    EXPECT_EQ(modal.count(), 1);
    EXPECT_EQ(w.openedWith, "b");
    ASSERT_TRUE(Message().StringParm.has_value());
    EXPECT_EQ(*Message().StringParm, "b-answer");
    EXPECT_FALSE(IsValid(&w));
    EXPECT_FALSE(w.widget()->isVisible());
}

TEST(Window, ResponseWindowClosedWithoutAnswerLeavesNull)
{
    AskWindow w;
    // Left in place on purpose: closing without an answer must clear both this and the parameter
    // "a", or a caller would take old text for an answer.
    Message().setParm(Value("stale"));
    {
        ScopedModalHandler modal([](Window &win) { Close(&win); });
        OpenWithParm(&w, Value("a"));
    }
    EXPECT_FALSE(Message().StringParm.has_value());
    // A handler that leaves the window open: Open still returns with it closed.
    {
        ScopedModalHandler modal([](Window &) {});
        Open(&w);
    }
    EXPECT_FALSE(IsValid(&w));
    EXPECT_FALSE(Message().StringParm.has_value());
}

TEST(Window, MessageCarriesKindsOfParameters)
{
    AskWindow w;
    QObject obj;
    const struct {
        Value parm;
        bool isString;
        double d;
    } cases[] = {{Value(42), false, 42.0}, {Value("x"), true, 0.0}, {Value(true), false, 1.0}};
    // Doubling tells the answer from the parameter, which sits in the same field: 42 comes back as
    // 84 and true as 2, while "x" has the number 0 and comes back as 0. The answer is a number, so
    // no string may be left after it.
    ScopedModalHandler modal([](Window &win) { CloseWithReturn(&win, Message().DoubleParm * 2); });
    for (const auto &c : cases) {
        OpenWithParm(&w, c.parm);
        EXPECT_DOUBLE_EQ(Message().DoubleParm, c.d * 2);
        EXPECT_FALSE(Message().StringParm.has_value());
    }
    // Still answered by the first handler: an object carries the number 0, and 0 doubled is 0.
    OpenWithParm(&w, &obj);
    EXPECT_EQ(Message().DoubleParm, 0.0);
    // Takes over from the handler above, which is still in scope; only this one returns the
    // object.
    ScopedModalHandler modal2([&obj](Window &win) {
        EXPECT_EQ(Message().PowerObjectParm.data(), &obj);
        CloseWithReturn(&win, &obj);
    });
    OpenWithParm(&w, &obj);
    EXPECT_EQ(Message().PowerObjectParm.data(), &obj);
}

TEST(Window, CloseQueryCanRefuseAndEventsRunInOrder)
{
    Window w;
    QStringList log;
    bool refuse = true;
    w.setEvent("open", [&](const EventArgs &) {
        log << "open";
        return 0L;
    });
    // A result of 1 refuses the closing: Close then gives -1, the window stays open and the close
    // event does not run.
    w.setEvent("closequery", [&](const EventArgs &) {
        log << "closequery";
        return refuse ? 1L : 0L;
    });
    w.setEvent("close", [&](const EventArgs &) {
        log << "close";
        return 0L;
    });
    EXPECT_EQ(Open(&w), 1);
    EXPECT_TRUE(w.widget()->isVisible());
    EXPECT_EQ(Open(&w), 1); // already open: no second open event
    EXPECT_EQ(Close(&w), -1);
    EXPECT_TRUE(IsValid(&w));
    refuse = false;
    EXPECT_EQ(Close(&w), 1);
    EXPECT_EQ(Close(&w), -1); // not open any more
    // The two closequery entries are the refused and the accepted Close. The second Open and the
    // last Close left no entry, as neither changed anything.
    EXPECT_EQ(log, QStringList({"open", "closequery", "closequery", "close"}));
    EXPECT_FALSE(openWindows().contains(&w));
}

TEST(Window, WindowClosedByItsOwnOpenEventDoesNotShow)
{
    Window w;
    w.setWindowType(Window::WindowType::Response);
    int handled = 0;
    ScopedModalHandler modal([&](Window &) { ++handled; });
    // The window is gone before the modal stage, so the handler must not run, yet Open still
    // reports 1. Entering a loop here would leave nothing on screen to end it.
    w.setEvent("open", [&](const EventArgs &) { return long(Close(&w)); });
    EXPECT_EQ(Open(&w), 1);
    EXPECT_EQ(handled, 0);
    EXPECT_FALSE(w.widget()->isVisible());
}

TEST(Window, RealModalLoopEndsWhenClosedFromPostedEvent)
{
    // The progress-window pattern: the open event posts work that runs in
    // the modal loop and closes the window at its end.
    setModalHandler(nullptr);
    Window w;
    w.setWindowType(Window::WindowType::Response);
    int steps = 0;
    w.setEvent("ue_work", [&](const EventArgs &) {
        ++steps;
        CloseWithReturn(&w, Value("done"));
        return 1L;
    });
    // Posted, not called: the work has to wait until the open event has returned and the loop
    // runs. Called directly, it would close the window before there was a loop to end.
    w.setEvent("open", [&](const EventArgs &) { return long(w.PostEvent("ue_work")); });
    // Without a bound, a loop that fails to end would hang the whole test run.
    tallyra::test::Deadline bound("the posted work to close the window");
    EXPECT_EQ(Open(&w), 1);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(Message().stringParm(), "done");
}

TEST(Window, CloseBoxAndEscapeGoThroughTheFourGlClose)
{
    Window w;
    w.setWindowType(Window::WindowType::Response);
    auto *ok = new CommandButton(&w, "cb_ok", "确定");
    auto *cancel = new CommandButton(&w, "cb_cancel", "取消");
    ok->setDefault(true);
    cancel->setCancel(true);
    int cancelled = 0;
    cancel->setEvent("clicked", [&](const EventArgs &) {
        ++cancelled;
        Close(&w);
        return 0L;
    });
    ScopedModalHandler modal([&](Window &win) {
        // Sent to the window and not to the button, so it is the window that must find the cancel
        // button and run its clicked event.
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(win.widget(), &esc);
    });
    Open(&w);
    EXPECT_EQ(cancelled, 1);
    EXPECT_FALSE(IsValid(&w));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_TRUE(cancel->isCancel());

    // The close box runs closequery/close.
    Window main;
    int closes = 0;
    // Returns 1 and the window closes all the same: unlike closequery, the close event has no say
    // in it.
    main.setEvent("close", [&](const EventArgs &) { return long(++closes); });
    Open(&main);
    main.widget()->close();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(IsValid(&main));
}

TEST(Window, GeometryInUnitsAndResizeEvent)
{
    Dpi96 dpi;
    Window w;
    w.Resize(2263, 1304);
    EXPECT_EQ(w.widget()->width(), 495); // 2263 * 7 / 32 = 495.03
    EXPECT_EQ(w.widget()->height(), 326);
    QList<EventArgs> seen;
    w.setEvent("resize", [&](const EventArgs &a) {
        seen << a;
        return 0L;
    });
    Open(&w);
    // Chosen to convert without a remainder, 3200 * 7 / 32 = 700 and 800 / 4 = 200 pixels, so the
    // units read back are exactly those set.
    w.Resize(3200, 800);
    ASSERT_FALSE(seen.isEmpty());
    // Arguments 1 and 2 are the new width and height in units. The last event is taken, since
    // opening may have sent one as well.
    EXPECT_EQ(seen.last().value(1).toLong(), 3200);
    EXPECT_EQ(seen.last().value(2).toLong(), 800);
    EXPECT_EQ(w.WorkSpaceWidth(), 3200);
    EXPECT_EQ(w.WorkSpaceHeight(), 800);
    w.setTitle("系统设置");
    EXPECT_EQ(w.Title(), "系统设置");
    w.SetRedraw(false);
    EXPECT_FALSE(w.widget()->updatesEnabled());
    w.SetRedraw(true);
    Close(&w);
}

TEST(Window, FixedSizeWindowsKeepTheirSize)
{
    Dpi96 dpi;
    Window w;
    w.setResizable(false);
    w.Resize(2825, 1704);
    Open(&w);
    // Equal minimum and maximum sizes are what hold the window fixed: 2825 * 7 / 32 = 617.97, so
    // 618, and 1704 / 4 = 426. A later Resize has to move both limits, or they would hold the old
    // size.
    EXPECT_EQ(w.widget()->minimumSize(), QSize(618, 426));
    EXPECT_EQ(w.widget()->maximumSize(), QSize(618, 426));
    w.Resize(1655, 744); // the program may still resize it
    EXPECT_EQ(w.widget()->size(), QSize(362, 186));
    Close(&w);
}

TEST(Window, DestroyedDuringModalLoopReturns)
{
    setModalHandler(nullptr);
    // On the heap because the timer deletes it, and in a QPointer, which turns null at that moment
    // and so shows that the window is gone.
    QPointer<Window> w = new Window;
    w->setWindowType(Window::WindowType::Response);
    w->setEvent("open", [&](const EventArgs &) {
        // A timer of 0 fires only once events are processed, so the window dies inside the modal
        // loop, not within its own open event. Open must then return without touching it.
        QTimer::singleShot(0, [&] { delete w.data(); });
        return 0L;
    });
    tallyra::test::Deadline bound("the modal loop to end with its window");
    EXPECT_EQ(Open(w), 1);
    EXPECT_TRUE(w.isNull());
}

TEST(Window, AdoptedMainWindowPutsControlsBelowTheMenu)
{
    Dpi96 dpi;
    auto *mw = new QMainWindow;
    mw->menuBar()->addMenu("系统管理");
    Window w(mw);
    auto *st = new StaticText(&w, "st_1", "x");
    // Controls belong to the central widget, not the main window itself, so their positions count
    // from below the menu bar.
    EXPECT_EQ(st->widget()->parentWidget(), w.clientWidget());
    EXPECT_EQ(w.clientWidget(), mw->centralWidget());
    QList<long> widths;
    w.setEvent("resize", [&](const EventArgs &a) {
        widths << long(a.value(1).toLong());
        return 0L;
    });
    Open(&w);
    w.Resize(3200, 2000);
    // Lets the main window's layout give the central widget its new size before that is measured.
    QApplication::processEvents();
    EXPECT_EQ(w.WorkSpaceWidth(), 3200);
    EXPECT_LT(w.WorkSpaceHeight(), 2000); // the menu bar takes its part
    ASSERT_FALSE(widths.isEmpty());
    EXPECT_EQ(widths.last(), 3200);
    Close(&w);
}

TEST(Window, DisabledStaticTextKeepsItsColour)
{
    Window w;
    auto *st = new StaticText(&w, "st_2", "用户名：");
    st->setEnabled(false);
    const QPalette p = st->widget()->palette();
    // Qt would by default draw disabled text in a greyed colour; here both groups must hold the
    // same one.
    EXPECT_EQ(p.color(QPalette::Disabled, QPalette::WindowText),
              p.color(QPalette::Active, QPalette::WindowText));
}

TEST(WindowLifetime, AClosedWindowNeverShowsAgainByAStrayShow)
{
    struct Case {
        const char *name;
        bool adopted; // a widget of its own (a main window) or the window's dialog
    };
    // Both kinds are tried because the widget differs: one is handed in by the caller, the other
    // is made by the window.
    for (const Case &c : {Case{"dialog", false}, Case{"adopted main window", true}}) {
        SCOPED_TRACE(c.name);
        pb::Window w(c.adopted ? new QMainWindow : nullptr);
        ASSERT_EQ(pb::Open(&w), 1);
        ASSERT_TRUE(w.widget()->isVisible());
        ASSERT_EQ(pb::Close(&w), 1);
        ASSERT_FALSE(w.widget()->isVisible());

        w.widget()->show();
        // Events are run after each attempt, so a show that takes effect late is caught too.
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.widget()->isVisible()) << "show()";
        w.widget()->setVisible(true);
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.widget()->isVisible()) << "setVisible(true)";
        w.setVisible(true);
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.widget()->isVisible()) << "the window's own visibility switch";
        w.widget()->raise();
        w.widget()->activateWindow();
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.widget()->isVisible()) << "raise and activate";
        EXPECT_FALSE(pb::IsValid(&w));

        // Opening it again is no stray show.
        ASSERT_EQ(pb::Open(&w), 1);
        // The block lasts only while the window is closed; a proper Open lifts it.
        EXPECT_TRUE(w.widget()->isVisible());
        pb::Close(&w);
    }
}
