// The focus as windows keep it: the Tab sequence by tab order (0 out of it,
// yet a click still gives the focus), the focus a window opens with, and a
// maximised window restored to its own size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>

#include <functional>

#include "platform/runtime/Controls.h"
#include "platform/runtime/FocusMarks.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"
#include "tests/support/OnScreen.h"
#include "tests/support/UserInput.h"
#include "tests/support/Wait.h"

using namespace pb;
using tallyra::test::click;
using tallyra::test::clickCentre;
using tallyra::test::expectCaret;
using tallyra::test::looks;
using tallyra::test::press;
using tallyra::test::type;
using tallyra::test::waitFor;
using tallyra::test::waitForActive;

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
    ASSERT_TRUE(waitForActive(w.widget(), "the form"));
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
        ASSERT_TRUE(waitForActive(w.widget(), "the form"));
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
    ASSERT_TRUE(waitForActive(w.widget(), "the form opened again"));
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
        ASSERT_TRUE(waitForActive(w.widget(), "the maximised window"));
        EXPECT_EQ(w.windowState(), Window::WindowState::Maximized);
        // The restore box.
        const QRect maximised = w.widget()->geometry();
        w.setWindowState(Window::WindowState::Normal);
        ASSERT_TRUE(waitFor([&] { return w.widget()->geometry() != maximised; },
                            "the restored window to leave the place it had maximised"));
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
        ASSERT_TRUE(waitFor([&] { return w.widget()->size() == QSize(300, 200); },
                            "the window to take the size the user gave it"));
        EXPECT_EQ(w.widget()->size(), QSize(300, 200));
        Close(&w);
    }
}

namespace
{

// A window with an edit box and one control of each kind that takes the focus
// without a caret; the open event gives the focus to the one named.
class Marks : public Window
{
public:
    explicit Marks(const QString &focused)
    {
        setWindowType(WindowType::Popup);
        Resize(2000, 900);
        e_1 = new SingleLineEdit(this, "e_1");
        e_1->setGeometry(40, 40, 800, 100);
        auto *cb = new CommandButton(this, "cb_1", "保存");
        cb->setGeometry(1000, 40, 375, 104);
        auto *cbx = new CheckBox(this, "cbx_1", "启用分期付款");
        cbx->setGeometry(40, 240, 800, 80);
        auto *rb = new RadioButton(this, "rb_1", "全部");
        rb->setGeometry(40, 400, 800, 80);
        auto *ddlb = new DropDownListBox(this, "ddlb_1");
        ddlb->AddItem(QStringLiteral("实体店铺版"));
        ddlb->SelectItem(1);
        ddlb->setGeometry(1000, 240, 600, 400);
        int order = 10;
        for (Control *c : controls())
            c->setTabOrder(order += 10);
        setEvent("open", [this, focused](const EventArgs &) {
            control(focused)->SetFocus();
            return 0L;
        });
    }
    SingleLineEdit *e_1;
};

} // namespace

// A control given the focus shows a mark however the focus came: by the
// window's opening, before any key was pressed (as a dialog opens on its
// button), and by the Tab key. The control looks different once the focus
// has gone.
TEST(Focus, AFocusedControlShowsItsMarkBeforeAnyKey)
{
    Dpi96 dpi;
    useVisibleFocusMarks();
    for (const char *name : {"cb_1", "cbx_1", "rb_1", "ddlb_1"}) {
        SCOPED_TRACE(name);
        Marks w(QString::fromLatin1(name));
        ASSERT_EQ(Open(&w), 1);
        ASSERT_TRUE(waitForActive(w.widget(), "the window"));
        QWidget *c = w.control(QString::fromLatin1(name))->widget();
        ASSERT_EQ(focus(), c) << tallyra::test::describe(focus());
        const QImage opened = looks(c);
        clickCentre(w.e_1->widget());
        ASSERT_EQ(focus(), w.e_1->widget());
        const QImage left = looks(c);
        EXPECT_NE(opened, left) << "no mark when the window opened";
        // Back to it by the Tab key.
        for (int i = 0; i < 6 && focus() != c; ++i)
            press(w.widget(), Qt::Key_Tab);
        ASSERT_EQ(focus(), c) << tallyra::test::describe(focus());
        EXPECT_NE(looks(c), left) << "no mark after the Tab key";
        Close(&w);
    }
}

// Controls stacked in one place, the one in front hiding the other (as the
// lists of a main window's modules are): the Tab key passes over what nothing
// of shows, in either direction, in a dialog and in a main window alike.
TEST(Focus, TabPassesOverControlsNothingOfShows)
{
    Dpi96 dpi;
    for (const bool mainWindow : {false, true}) {
        SCOPED_TRACE(mainWindow ? "main window" : "dialog");
        Window w(mainWindow ? new QMainWindow : nullptr);
        w.Resize(1600, 800);
        auto edit = [&w](const char *name, int y, int tab) {
            auto *e = new SingleLineEdit(&w, name);
            e->setGeometry(40, y, 800, 100);
            e->setTabOrder(tab);
            // Painting all its place, as a list does: what lies under it is hidden.
            e->widget()->setAutoFillBackground(true);
            return e->widget();
        };
        QWidget *first = edit("e_first", 40, 10);
        QWidget *under = edit("e_under", 200, 20);
        QWidget *over = edit("e_over", 200, 30); // made later: in front
        QWidget *last = edit("e_last", 360, 40);
        ASSERT_EQ(Open(&w), 1);
        ASSERT_TRUE(waitForActive(w.widget(), "the window"));
        struct Step {
            Qt::Key key;
            QWidget *to;
        };
        auto walk = [&](const QList<Step> &steps) {
            for (const Step &s : steps) {
                press(w.widget(), s.key);
                EXPECT_EQ(focus(), s.to)
                    << "to " << tallyra::test::describe(s.to) << ", on " << tallyra::test::describe(focus());
            }
        };
        first->setFocus();
        walk({{Qt::Key_Tab, over},
              {Qt::Key_Tab, last},
              {Qt::Key_Tab, first},
              {Qt::Key_Backtab, last},
              {Qt::Key_Backtab, over},
              {Qt::Key_Backtab, first}});
        // The other one brought to the front.
        w.control("e_under")->BringToTop();
        walk({{Qt::Key_Tab, under}, {Qt::Key_Tab, last}, {Qt::Key_Backtab, under}, {Qt::Key_Backtab, first}});
        // Both still take the focus by a click where they show, and keep their
        // place in the Tab sequence.
        clickCentre(under);
        EXPECT_EQ(focus(), under);
        EXPECT_TRUE(over->focusPolicy() & Qt::TabFocus);
        Close(&w);
    }
}

// The Alt key alone hands the keys to the main window's menu bar (the first
// key a user presses to reach the menu after a dialog closes): the title that
// Enter or Down would open shows that it has them, and the mark follows the
// arrow keys. Leaving the bar takes the mark away.
TEST(Focus, TheMenuBarMarksTheTitleTheAltKeyChose)
{
    useVisibleFocusMarks();
    QMainWindow w;
    QMenuBar *bar = w.menuBar();
    bar->addMenu(QStringLiteral("系统管理(&S)"))->addAction(QStringLiteral("系统设置(&S)"));
    bar->addMenu(QStringLiteral("帮助(&H)"))->addAction(QStringLiteral("关于(&A)"));
    auto *edit = new QLineEdit(&w);
    w.setCentralWidget(edit);
    w.resize(400, 300);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(waitForActive(&w, "the main window"));
    edit->setFocus();
    ASSERT_TRUE(waitFor([&] { return focus() == edit; }, "the keys in the edit"));
    const QImage before = looks(bar);
    press(&w, Qt::Key_Alt);
    ASSERT_EQ(focus(), bar) << tallyra::test::describe(focus());
    ASSERT_EQ(bar->activeAction(), bar->actions().value(0));
    const QImage first = looks(bar);
    EXPECT_NE(first, before) << "no mark on the title the Alt key chose";
    press(&w, Qt::Key_Right);
    ASSERT_EQ(bar->activeAction(), bar->actions().value(1));
    const QImage second = looks(bar);
    EXPECT_NE(second, before) << "no mark on the title the Right key chose";
    EXPECT_NE(second, first);
    press(&w, Qt::Key_Escape);
    ASSERT_EQ(focus(), edit) << tallyra::test::describe(focus());
    EXPECT_EQ(looks(bar), before) << "a mark left when the keys went back";
    // The mouse over a title hands the bar no keys: no mark. The pointer
    // comes from the edit: it may stand on the title already, where the last
    // window left it, and a move to where it stands moves nothing.
    QTest::mouseMove(w.windowHandle(), edit->mapTo(&w, edit->rect().center()));
    QTest::mouseMove(w.windowHandle(), bar->mapTo(&w, bar->actionGeometry(bar->actions().value(0)).center()));
    ASSERT_TRUE(waitFor([&] { return bar->activeAction() == bar->actions().value(0); },
                        "the title under the mouse to be the bar's active one"));
    ASSERT_EQ(bar->activeAction(), bar->actions().value(0));
    EXPECT_EQ(focus(), edit) << tallyra::test::describe(focus());
    EXPECT_EQ(looks(bar), before) << "a mark on the title under the mouse";
    // Down opens the chosen title's menu, which has the keys then: the title
    // looks as it does when a click opened the menu, with no mark of its own.
    QMenu *menu = bar->actions().value(0)->menu();
    press(&w, Qt::Key_Alt);
    ASSERT_EQ(focus(), bar) << tallyra::test::describe(focus());
    press(&w, Qt::Key_Down);
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }, "the menu opened by Down"));
    const QImage openedByKey = looks(bar);
    press(menu, Qt::Key_Escape);
    press(&w, Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !menu->isVisible() && focus() == edit; },
                        "the menu closed and the keys back in the edit"));
    QTest::mouseClick(w.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      bar->mapTo(&w, bar->actionGeometry(bar->actions().value(0)).center()));
    ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }, "the menu opened by a click"));
    EXPECT_EQ(openedByKey, looks(bar)) << "the title of the open menu is marked";
    menu->close();
}

// A key pressed with Alt, Ctrl or Meta held (Ctrl and Alt together too) types
// nothing into any box, whether or not a button answers to it: Alt+X, which
// none did, typed "x" into the box with the caret. The button's mnemonic
// still clicks it, and a key with Shift, or with AltGr (the third characters
// of a keyboard), types as it did.
TEST(Focus, AKeyWithAltCtrlOrMetaHeldTypesNothingIntoABox)
{
    Dpi96 dpi;
    Window w;
    w.Resize(2400, 800);
    auto *sle = new SingleLineEdit(&w, "sle_1");
    sle->setGeometry(40, 40, 800, 100);
    auto *masked = new EditMaskControl(&w, "em_text", EditMaskControl::MaskDataType::String,
                                       QStringLiteral("xxxxxxxx"));
    masked->setGeometry(40, 180, 800, 100);
    auto *day = new EditMaskControl(&w, "em_date");
    day->setGeometry(40, 320, 800, 100);
    day->setDate(QDate(2024, 5, 6));
    auto *typedList = new DropDownListBox(&w, "ddlb_typed");
    typedList->setGeometry(40, 460, 800, 400);
    typedList->setAllowEdit(true);
    auto *pickedList = new DropDownListBox(&w, "ddlb_picked");
    pickedList->setGeometry(900, 40, 800, 400);
    for (const char *item : {"ab", "xq", "q"})
        pickedList->AddItem(QString::fromLatin1(item));
    pickedList->SelectItem(1);
    auto *save = new CommandButton(&w, "cb_save", QStringLiteral("保存(&S)"));
    save->setGeometry(900, 320, 375, 104);
    int saves = 0;
    save->setEvent("clicked", [&](const EventArgs &) { return long(++saves); });
    ASSERT_EQ(Open(&w), 1);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), w.widget());

    const struct {
        Control *box;
        const char *typed;    // typed first, key by key; null: nothing
        const char *held;     // what the box shows then
        const char *withShift; // after Shift+X; null: not tried
        const char *withAltGr; // after AltGr+Q, which types "@"; null: not tried
    } cases[] = {
        {sle, "ab", "ab", "abX", "abX@"},
        {masked, "ab", "ab", "abX", "abX@"},
        {day, nullptr, "2024-05-06", nullptr, nullptr},
        {typedList, "ab", "ab", "abX", "abX@"},
        // A list that takes no typing goes to the entry a typed letter begins.
        {pickedList, nullptr, "ab", "xq", nullptr},
    };
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers held;
    } refused[] = {
        {Qt::Key_X, Qt::AltModifier},
        {Qt::Key_Q, Qt::AltModifier},
        {Qt::Key_2, Qt::AltModifier},
        {Qt::Key_X, Qt::AltModifier | Qt::ShiftModifier},
        {Qt::Key_X, Qt::ControlModifier | Qt::AltModifier},
        {Qt::Key_X, Qt::MetaModifier},
        {Qt::Key_J, Qt::ControlModifier},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box->ClassName().toStdString());
        c.box->SetFocus();
        QApplication::processEvents();
        ASSERT_TRUE(c.box->widget()->isAncestorOf(focus()) || focus() == c.box->widget())
            << tallyra::test::describe(focus());
        if (c.typed)
            type(w.widget(), QString::fromLatin1(c.typed));
        const QString held = QString::fromLatin1(c.held);
        ASSERT_EQ(c.box->Text(), held);
        for (const auto &k : refused) {
            press(w.widget(), k.key, k.held);
            EXPECT_EQ(c.box->Text(), held) << "key " << QKeySequence(k.key | k.held).toString().toStdString();
        }
        // The button shows itself pressed a moment before it clicks.
        press(w.widget(), Qt::Key_S, Qt::AltModifier);
        EXPECT_TRUE(tallyra::test::waitFor([&] { return saves == 1; }, "Alt+S to click 保存(&S)"));
        saves = 0;
        EXPECT_EQ(c.box->Text(), held) << "Alt+S";
        c.box->SetFocus();
        QApplication::processEvents();
        if (c.withShift) {
            QTest::sendKeyEvent(QTest::Click, w.widget()->windowHandle(), Qt::Key_X, QStringLiteral("X"),
                                Qt::ShiftModifier);
            EXPECT_EQ(c.box->Text(), QLatin1String(c.withShift)) << "Shift+X";
        }
        if (c.withAltGr) {
            QTest::sendKeyEvent(QTest::Click, w.widget()->windowHandle(), Qt::Key_Q, QStringLiteral("@"),
                                Qt::GroupSwitchModifier);
            EXPECT_EQ(c.box->Text(), QLatin1String(c.withAltGr)) << "AltGr+Q";
        }
    }
    Close(&w);
}
