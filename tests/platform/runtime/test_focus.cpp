// The focus as windows keep it: the Tab sequence by tab order (0 out of it,
// yet a click still gives the focus), the focus a window opens with, and a
// maximised window restored to its own size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <functional>

#include "platform/runtime/Controls.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"
#include "tests/support/UserInput.h"

using namespace pb;
using tallyra::test::click;
using tallyra::test::clickCentre;
using tallyra::test::expectCaret;
using tallyra::test::press;
using tallyra::test::type;

namespace
{

struct Dpi96 {
    Dpi96() { setLogicalDpiForTesting(96); }
    ~Dpi96() { setLogicalDpiForTesting(0); }
};

// Three edits one under the other, a button and a text, each with its tab order.
class Form : public Window
{
public:
    explicit Form(const std::function<void(Form &)> &onOpen = {})
    {
        setWindowType(WindowType::Popup);
        Resize(1600, 800);
        auto edit = [this](const char *name, int y, int tab) {
            auto *e = new SingleLineEdit(this, name);
            e->setGeometry(40, y, 800, 100);
            e->setTabOrder(tab);
            return e;
        };
        e_top = edit("e_top", 40, 30);
        e_none = edit("e_none", 180, 0);
        e_first = edit("e_first", 320, 20);
        button = new CommandButton(this, "cb_1", "确定");
        button->setGeometry(1000, 40, 375, 104);
        button->setTabOrder(40);
        label = new StaticText(this, "st_1", "说明");
        label->setGeometry(1000, 320, 375, 80);
        label->setTabOrder(50);
        setEvent("open", [this, onOpen](const EventArgs &) {
            if (onOpen)
                onOpen(*this);
            return 0L;
        });
    }
    SingleLineEdit *e_top, *e_none, *e_first;
    CommandButton *button;
    StaticText *label;
};

QWidget *focus()
{
    return QApplication::focusWidget();
}

} // namespace

TEST(Focus, TabOrderZeroLeavesTheTabSequenceButAClickStillTypes)
{
    Dpi96 dpi;
    Form w;
    ASSERT_EQ(Open(&w), 1);
    QApplication::processEvents();
    // Tab goes by the numbers, past the edit without one and past the text.
    EXPECT_EQ(focus(), w.e_first->widget());
    const QList<QWidget *> sequence{w.e_top->widget(), w.button->widget(), w.e_first->widget()};
    for (QWidget *next : sequence) {
        press(w.widget(), Qt::Key_Tab);
        EXPECT_EQ(focus(), next) << tallyra::test::describe(focus());
    }
    EXPECT_EQ(w.label->widget()->focusPolicy(), Qt::NoFocus);
    // A click gives the edit without a tab order the focus and the keys.
    clickCentre(w.e_none->widget());
    expectCaret(w.e_none->widget(), "e_none");
    type(w.widget(), "42");
    EXPECT_EQ(w.e_none->Text(), "42");
    // A click on the text takes the focus nowhere.
    clickCentre(w.label->widget());
    EXPECT_EQ(focus(), w.e_none->widget());
    Close(&w);
}

TEST(Focus, AWindowOpensWithTheFocusItsOpenEventChoseOrTheFirstInTabOrder)
{
    Dpi96 dpi;
    const struct {
        const char *what;
        std::function<void(Form &)> open;
        const char *focused;
    } cases[] = {
        {"nothing chosen", {}, "e_first"},
        {"the script's choice", [](Form &f) { f.e_top->SetFocus(); }, "e_top"},
        {"the last of two choices", [](Form &f) { f.e_top->SetFocus(), f.button->SetFocus(); }, "cb_1"},
        {"the first hidden", [](Form &f) { f.e_first->Hide(); }, "e_top"},
        {"the first disabled", [](Form &f) { f.e_first->setEnabled(false); }, "e_top"},
        {"a choice hidden since", [](Form &f) { f.e_top->SetFocus(), f.e_top->Hide(); }, "e_first"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Form w(c.open);
        ASSERT_EQ(Open(&w), 1);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), w.widget());
        ASSERT_NE(w.control(c.focused), nullptr);
        EXPECT_EQ(focus(), w.control(c.focused)->widget()) << tallyra::test::describe(focus());
        Close(&w);
    }
    // Opened again, it chooses again: an earlier choice is not kept.
    bool choose = true;
    Form w([&](Form &f) {
        if (choose)
            f.e_top->SetFocus();
    });
    Open(&w);
    Close(&w);
    choose = false;
    Open(&w);
    QApplication::processEvents();
    EXPECT_EQ(focus(), w.e_first->widget());
    Close(&w);
}

TEST(Focus, AMaximisedWindowRestoresToItsOwnSizeWhollyOnTheScreen)
{
    Dpi96 dpi;
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        int width, height; // PBU
        bool center;
        QPoint at; // PBU, where it was placed when not centred
    } cases[] = {{1600, 800, true, {}}, {1600, 800, false, {320, 200}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at.x());
        Window w;
        w.setCenter(c.center);
        w.Resize(c.width, c.height);
        w.Move(c.at.x(), c.at.y());
        w.setWindowState(Window::WindowState::Maximized);
        ASSERT_EQ(Open(&w), 1);
        QApplication::processEvents();
        EXPECT_EQ(w.windowState(), Window::WindowState::Maximized);
        // The restore box.
        w.setWindowState(Window::WindowState::Normal);
        QApplication::processEvents();
        const QRect r = w.widget()->frameGeometry();
        EXPECT_EQ(w.widget()->size(), QSize(xUnitsToPixels(c.width), yUnitsToPixels(c.height)));
        EXPECT_TRUE(screen.contains(r))
            << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " in " << screen.x() << ","
            << screen.y() << " " << screen.width() << "x" << screen.height();
        if (c.center) {
            EXPECT_EQ(r.center(), screen.center());
        } else {
            EXPECT_EQ(w.widget()->pos(), QPoint(xUnitsToPixels(c.at.x()), yUnitsToPixels(c.at.y())));
        }
        // Sized by the user since, it keeps its size through another restore.
        w.widget()->resize(300, 200);
        QApplication::processEvents();
        EXPECT_EQ(w.widget()->size(), QSize(300, 200));
        Close(&w);
    }
}
