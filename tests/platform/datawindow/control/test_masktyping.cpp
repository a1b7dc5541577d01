// Typing into a box with a date mask, as a user types: the window's mask
// control and a DataWindow column with an edit mask follow one set of rules,
// driven here with the window system's own mouse and keys.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"
#include "tests/support/UserInput.h"
#include "tests/support/Wait.h"

using namespace pb;
using tallyra::test::click;
using tallyra::test::clickCentre;
using tallyra::test::expectCaret;
using tallyra::test::pointOfPlace;
using tallyra::test::press;
using tallyra::test::type;
using tallyra::test::waitFor;

namespace
{

// A click of `button` with `mods` held, at `at` of `w`, through its window.
void clickWith(QWidget *w, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    QTest::mouseClick(w->window()->windowHandle(), button, mods, w->mapTo(w->window(), at));
}

// A right click at `at` of `w`, and `act` done on the context menu it opens,
// whether the menu runs an event loop of its own or not. `act` closes the menu.
void onContextMenu(QWidget *w, QPoint at, const std::function<void(QMenu *)> &act)
{
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            poll.stop();
            // The window system's news of the menu (its activation) is taken
            // while it is open, as a user's hand is never quicker than that.
            QApplication::processEvents();
            act(menu);
        }
    });
    poll.start();
    {
        // Closed in any case, so that a menu with a loop of its own cannot hold the test.
        const tallyra::test::Deadline bound("the context menu to be closed");
        clickWith(w, at, Qt::RightButton, Qt::NoModifier);
        ASSERT_TRUE(waitFor([&] { return !poll.isActive(); }, "a menu to open on the right click"));
    }
    ASSERT_TRUE(waitFor([] { return !QApplication::activePopupWidget(); }, "the menu to close"));
    // The window system hands the window back its activation, and with it the
    // focus, a moment after the menu has gone.
    ASSERT_TRUE(
        waitFor([w] { return QApplication::activeWindow() == w->window() && QApplication::focusWidget(); },
                "the window to get its focus back after the menu"));
}

// One row: a note, then a date-time and a date with edit masks, in this tab
// order, and a code typed through a text mask.
// The note stands at the right of its item, as numbers do: the edit that goes
// from it to a date changes its alignment with its text. The dates stand away
// from the form's left edge, as in the windows: a click is found in the edit
// on the item, not at the same point of the form.
const char *kDates = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=480 color="16777215" )
table(column=(type=char(20) name=note dbname="t.note" )
 column=(type=datetime name=stamp dbname="t.stamp" )
 column=(type=date name=day dbname="t.day" )
 column=(type=char(10) name=code dbname="t.code" ) )
column(band=detail id=1 alignment="1" tabsequence=10 border="5" color="0" x="9" y="10" height="88" width="600" name=note font.face="Tahoma" font.height="-10" )
column(band=detail id=2 alignment="0" tabsequence=20 border="5" color="0" x="300" y="130" height="88" width="900" format="[shortdate] [time]" name=stamp editmask.mask="yyyy-mm-dd hh:mm:ss" font.face="Tahoma" font.height="-10" )
column(band=detail id=3 alignment="0" tabsequence=30 border="5" color="0" x="600" y="250" height="88" width="600" format="[general]" name=day editmask.mask="yyyy-mm-dd" font.face="Tahoma" font.height="-10" )
column(band=detail id=4 alignment="0" tabsequence=40 border="5" color="0" x="300" y="370" height="88" width="600" name=code editmask.mask="###-###" font.face="Tahoma" font.height="-10" )
)SRD";

const QDate kStartDate(2026, 12, 17);
const QTime kStartTime(10, 20, 30);

// An edit box, the two mask controls, the list and a button, in this tab order.
class DatesWindow : public Window
{
public:
    DatesWindow()
    {
        setWindowType(WindowType::Popup);
        Resize(2400, 1400);
        sle_1 = new SingleLineEdit(this, "sle_1");
        sle_1->setGeometry(40, 20, 800, 100);
        sle_1->setTabOrder(10);
        em_stamp = new EditMaskControl(this, "em_stamp", EditMaskControl::MaskDataType::DateTime,
                                       QStringLiteral("yyyy-mm-dd hh:mm:ss"));
        em_stamp->setGeometry(40, 160, 900, 100);
        em_stamp->setTabOrder(20);
        em_day = new EditMaskControl(this, "em_day", EditMaskControl::MaskDataType::Date,
                                     QStringLiteral("yyyy-mm-dd"));
        em_day->setGeometry(40, 300, 600, 100);
        em_day->setTabOrder(30);
        dw_1 = new DataWindow(this, "dw_1");
        dw_1->setGeometry(40, 440, 1400, 600);
        dw_1->setTabOrder(40);
        cb_1 = new CommandButton(this, "cb_1", "确定");
        cb_1->setGeometry(1900, 20, 375, 104);
        cb_1->setTabOrder(50);
        cb_1->setEvent("clicked", [this](const EventArgs &) { return long(++clicks); });
        // A text that acts on a click and takes no focus, as a module of a list bar does.
        st_switch = new StaticText(this, "st_switch", "切换");
        st_switch->setGeometry(1900, 300, 375, 80);
        st_switch->setEvent("clicked", [this](const EventArgs &) {
            em_stamp->Hide();
            em_day->Hide();
            return long(++switches);
        });
        EXPECT_EQ(dw_1->Create(QString::fromUtf8(kDates)), 1);
        dw_1->InsertRow(0);
        dw_1->SetItem(1, QStringLiteral("note"), Value(QStringLiteral("n")));
        dw_1->SetItem(1, QStringLiteral("stamp"), Value(wallClock(kStartDate, kStartTime)));
        dw_1->SetItem(1, QStringLiteral("day"), Value(kStartDate));
        dw_1->SetItem(1, QStringLiteral("code"), Value(QStringLiteral("123456")));
        em_stamp->setDateTime(wallClock(kStartDate, kStartTime));
        em_day->setDate(kStartDate);
    }

    SingleLineEdit *sle_1;
    EditMaskControl *em_stamp;
    EditMaskControl *em_day;
    DataWindow *dw_1;
    CommandButton *cb_1;
    StaticText *st_switch;
    int clicks = 0;
    int switches = 0;
};

// A box typed into: one of the two mask controls, or one of the list's two masked columns.
struct Box {
    const char *name;
    bool grid;
    bool withTime;
};
const Box kBoxes[] = {
    {"em_stamp", false, true},
    {"em_day", false, false},
    {"dw_1.stamp", true, true},
    {"dw_1.day", true, false},
};

class MaskTyping : public ::testing::Test
{
protected:
    void SetUp() override { setLogicalDpiForTesting(96); }
    void TearDown() override
    {
        w.reset();
        setLogicalDpiForTesting(0);
    }
    // A window of its own for each case.
    void openWindow()
    {
        w = std::make_unique<DatesWindow>();
        ASSERT_EQ(Open(w.get()), 1);
        QApplication::processEvents();
    }

    EditMaskControl *control(const Box &b) const
    {
        return qobject_cast<EditMaskControl *>(w->control(QString::fromLatin1(b.name)));
    }
    QString column(const Box &b) const { return QString::fromLatin1(b.name).section(u'.', 1); }
    // The widget that takes the keys while the box has the focus.
    QWidget *focusOf(const Box &b) const
    {
        return b.grid ? static_cast<QWidget *>(w->dw_1->editor()) : control(b)->widget();
    }
    QLineEdit *editOf(const Box &b) const { return b.grid ? w->dw_1->editor() : control(b)->maskEdit(); }

    // A click at `place` of the box, which does not have the focus yet.
    void clickInto(const Box &b, int place)
    {
        if (!b.grid) {
            QLineEdit *edit = editOf(b);
            click(edit, pointOfPlace(edit, place));
            return;
        }
        // The edit is moved onto the item once the click makes it current:
        // where its characters will stand is read from it on the item, then it
        // goes back to the note, off this item.
        DataWindow &dw = *w->dw_1;
        ASSERT_EQ(dw.SetColumn(column(b)), 1);
        dw.editor()->repaint(); // the text laid out where it stands on the item
        const QPoint at = dw.editor()->mapTo(dw.view()->viewport(), pointOfPlace(dw.editor(), place));
        ASSERT_EQ(dw.SetColumn(QStringLiteral("note")), 1);
        clickCentre(w->sle_1->widget());
        click(dw.view()->viewport(), at);
    }

    // The box comes by Tab from the tab stop before it.
    void tabInto(const Box &b)
    {
        if (b.grid) {
            const QString before = column(b) == u"day" ? QStringLiteral("stamp") : QStringLiteral("note");
            ASSERT_EQ(w->dw_1->SetColumn(before), 1);
            w->dw_1->editor()->setFocus(Qt::MouseFocusReason);
        } else {
            (b.withTime ? w->sle_1->widget() : w->em_stamp->widget())->setFocus(Qt::MouseFocusReason);
        }
        press(w->widget(), Qt::Key_Tab);
        if (b.grid) {
            EXPECT_EQ(w->dw_1->GetColumnName(), column(b));
        }
    }

    // What the box shows (a readable text in the failure messages).
    std::string shown(const Box &b) const
    {
        return (b.grid ? w->dw_1->editor()->typedText() : control(b)->Text()).toStdString();
    }
    // The value the box holds, as "yyyy-MM-dd" (with " HH:mm:ss" for a date-time).
    std::string value(const Box &b) const
    {
        const QString format =
            b.withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd");
        if (b.grid)
            return (b.withTime ? w->dw_1->GetItemDateTime(1, column(b)).toString(format)
                               : w->dw_1->GetItemDate(1, column(b)).toString(format))
                .toStdString();
        return (b.withTime ? control(b)->dateTime().toString(format) : control(b)->date().toString(format))
            .toStdString();
    }

    // A click on the button, which leaves the box and takes what it shows.
    void leaveByTheButton(const Box &b, const std::string &expected)
    {
        clickCentre(w->cb_1->widget());
        QApplication::processEvents();
        EXPECT_EQ(w->clicks, 1) << "the button was not clicked";
        EXPECT_EQ(value(b), expected);
    }

    std::unique_ptr<DatesWindow> w;
};

TEST_F(MaskTyping, TheRulesOfTypingHoldInEveryMaskedBox)
{
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers mods = Qt::NoModifier;
    };
    const struct Case {
        const char *what;
        int clickAt; // the place clicked; -1: the box is entered by Tab
        int caretAt; // where the click puts the caret
        std::vector<Key> keys;
        const char *typed;
        const char *stamp; // shown afterwards in a date-time box
        const char *day;   // in a date box
        // A second click, after the first and before the keys, at this place.
        enum class Then { Nothing, ShiftClick, DoubleClick } then = Then::Nothing;
        int thenAt = 0;
    } cases[] = {
        {"digits fill the places from the one clicked",
         0,
         0,
         {},
         "2019",
         "2019-12-17 10:20:30",
         "2019-12-17"},
        {"the caret passes over fixed text", 3, 3, {}, "50", "2025-02-17 10:20:30", "2025-02-17"},
        {"a click before fixed text fills the place after it",
         4,
         5,
         {},
         "0",
         "2026-02-17 10:20:30",
         "2026-02-17"},
        {"a digit its place refuses and a letter are ignored",
         5,
         5,
         {},
         "4a0",
         "2026-02-17 10:20:30",
         "2026-02-17"},
        {"Backspace blanks the place before the caret, which typing fills again",
         5,
         5,
         {{Qt::Key_Backspace}},
         "7",
         "2027-12-17 10:20:30",
         "2027-12-17"},
        {"a selection typed over is filled from its start, the rest stays",
         5,
         5,
         {{Qt::Key_End, Qt::ShiftModifier}},
         "06",
         "2026-06-17 10:20:30",
         "2026-06-17"},
        {"all selected, the digits fill from the first place",
         8,
         8,
         {{Qt::Key_A, Qt::ControlModifier}},
         "20250102",
         "2025-01-02 10:20:30",
         "2025-01-02"},
        {"Home goes to the first place", 8, 8, {{Qt::Key_Home}}, "1999", "1999-12-17 10:20:30", "1999-12-17"},
        {"nothing is typed past the last place",
         8,
         8,
         {{Qt::Key_End}},
         "5",
         "2026-12-17 10:20:30",
         "2026-12-17"},
        {"Left from the end goes to the last place",
         8,
         8,
         {{Qt::Key_End}, {Qt::Key_Left}},
         "5",
         "2026-12-17 10:20:35",
         "2026-12-15"},
        {"Right passes over fixed text", 3, 3, {{Qt::Key_Right}}, "0", "2026-02-17 10:20:30", "2026-02-17"},
        {"after Tab the digits fill from the first place",
         -1,
         -1,
         {},
         "20250102",
         "2025-01-02 10:20:30",
         "2025-01-02"},
        {"a double click selects the part with the fixed text after it, which typing fills",
         3,
         3,
         {},
         "09",
         "2026-09-17 10:20:30",
         "2026-09-17",
         Case::Then::DoubleClick,
         6},
        {"Shift and a click extend the selection, which typing fills from its start",
         5,
         5,
         {},
         "0",
         "2026-02-17 10:20:30",
         "2026-02-17",
         Case::Then::ShiftClick,
         10},
    };
    for (const Box &b : kBoxes) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(b.name) + ": " + c.what);
            ScopedMessageBoxAnswers boxes;
            openWindow();
            if (c.clickAt >= 0)
                clickInto(b, c.clickAt);
            else
                tabInto(b);
            expectCaret(focusOf(b), QString::fromLatin1(b.name));
            if (c.clickAt >= 0) {
                EXPECT_FALSE(editOf(b)->hasSelectedText()) << "a click selects nothing";
                EXPECT_EQ(editOf(b)->cursorPosition(), c.caretAt);
            }
            QLineEdit *edit = editOf(b);
            if (c.then == Case::Then::ShiftClick) {
                clickWith(edit, pointOfPlace(edit, c.thenAt), Qt::LeftButton, Qt::ShiftModifier);
                EXPECT_EQ(edit->selectionStart(), c.clickAt) << "Shift and a click lost the selection";
            } else if (c.then == Case::Then::DoubleClick) {
                QTest::mouseDClick(edit->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                   edit->mapTo(edit->window(), pointOfPlace(edit, c.thenAt)));
                EXPECT_EQ(edit->selectedText().toStdString(), "12-");
            }
            for (const Key &k : c.keys)
                press(w->widget(), k.key, k.mods);
            type(w->widget(), QString::fromLatin1(c.typed));
            const std::string expected = b.withTime ? c.stamp : c.day;
            EXPECT_EQ(shown(b), expected);
            // The mask control's value is what it shows, already while it has the focus.
            if (!b.grid) {
                EXPECT_EQ(value(b), expected);
            }
            // Leaving the box takes the value.
            leaveByTheButton(b, expected);
            EXPECT_EQ(boxes.count(), 0);
            w.reset(); // while its message boxes are answered
        }
    }
}

TEST_F(MaskTyping, ADateThatIsNoDateIsToldOnLeavingAndTheFocusStays)
{
    const struct {
        int clickAt;
        bool backspace; // pressed before typing
        const char *typed;
        const char *stamp;
        const char *day;
    } cases[] = {
        {5, false, "13", "2026-13-17 10:20:30", "2026-13-17"},
        {8, false, "32", "2026-12-32 10:20:30", "2026-12-32"},
        {3, false, "5-02-29", "2025-02-29 10:20:30", "2025-02-29"},
        // A place left blank is not filled by moving the other digits along.
        {10, true, "", "2026-12-1  10:20:30", "2026-12-1 "},
    };
    for (const Box &b : kBoxes) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(b.name) + ": " + c.typed);
            ScopedMessageBoxAnswers boxes;
            openWindow();
            const std::string before = value(b);
            clickInto(b, c.clickAt);
            if (c.backspace)
                press(w->widget(), Qt::Key_Backspace);
            type(w->widget(), QString::fromLatin1(c.typed));
            const std::string typed = b.withTime ? c.stamp : c.day;
            EXPECT_EQ(shown(b), typed);
            clickCentre(w->cb_1->widget());
            QApplication::processEvents();
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title,
                      b.grid ? QStringLiteral("DataWindow 错误") : QStringLiteral("提示信息"));
            if (b.grid) {
                EXPECT_TRUE(boxes.last().text.contains(QString::fromStdString(typed)))
                    << boxes.last().text.toStdString();
            } else {
                EXPECT_EQ(boxes.last().text.toStdString(), "“" + typed + "”不是有效的日期，请重新输入。");
            }
            EXPECT_EQ(w->clicks, 0) << "the button was clicked";
            expectCaret(focusOf(b), QString::fromLatin1(b.name));
            // Neither the value nor what was typed changed.
            EXPECT_EQ(value(b), before);
            EXPECT_EQ(shown(b), typed);
            w.reset(); // while its message boxes are answered
        }
    }
}

TEST_F(MaskTyping, APlaceLeftBlankIsTakenAsTheBoxShowsIt)
{
    // What is stored is what the box shows, its fixed text left out: the
    // other characters do not move along into the blank place.
    const struct {
        int clickAt;
        Qt::Key key;
        const char *shown;
        const char *stored;
    } cases[] = {
        {2, Qt::Key_Delete, "12 -456", "12 456"},
        {1, Qt::Key_Backspace, " 23-456", " 23456"},
        {5, Qt::Key_Delete, "123-4 6", "1234 6"},
    };
    const Box code{"dw_1.code", true, false};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        ScopedMessageBoxAnswers boxes;
        openWindow();
        clickInto(code, c.clickAt);
        expectCaret(focusOf(code), QStringLiteral("code"));
        press(w->widget(), c.key);
        EXPECT_EQ(shown(code), c.shown);
        clickCentre(w->cb_1->widget());
        QApplication::processEvents();
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(w->clicks, 1);
        EXPECT_EQ(w->dw_1->GetItemString(1, QStringLiteral("code")).toStdString(), c.stored);
        w.reset(); // while its message boxes are answered
    }
}

// A paste is taken as the same characters typed from the caret (or the
// selection's start), by the same rules, in every masked box: the places it
// reaches change and the rest stays; a date written in a common form fills the
// date's places whole; a text that cannot fill the places changes nothing.
TEST_F(MaskTyping, APasteFillsTheMaskAsTypingDoes)
{
    enum class By { CtrlV, ShiftInsert, Menu };
    const struct {
        const char *what;
        int clickAt;
        bool selectAll; // Ctrl+A after the click
        By by;
        const char *pasted;
        const char *stamp; // nullptr: refused, the box shows what it showed
        const char *day;
    } cases[] = {
        {"digits over everything selected keep the time", 8, true, By::CtrlV, "20220808",
         "2022-08-08 10:20:30", "2022-08-08"},
        {"digits from the caret", 5, false, By::ShiftInsert, "0304", "2026-03-04 10:20:30", "2026-03-04"},
        {"a written date fills the date wherever the caret is", 8, false, By::CtrlV, "2021/7/5",
         "2021-07-05 10:20:30", "2021-07-05"},
        {"a date with a time", 0, true, By::Menu, "2021-07-05 08:09:10", "2021-07-05 08:09:10", "2021-07-05"},
        {"a date in Chinese", 3, false, By::Menu, "2021年7月5日", "2021-07-05 10:20:30", "2021-07-05"},
        {"a month no month can start with is refused", 5, false, By::CtrlV, "75", nullptr, nullptr},
        {"a written date with such a month is refused", 0, true, By::ShiftInsert, "2021/75/5", nullptr,
         nullptr},
        {"letters are refused", 0, false, By::Menu, "abc", nullptr, nullptr},
        {"more than the places hold is refused", 8, false, By::CtrlV, "171819202", nullptr, nullptr},
    };
    for (const Box &b : kBoxes) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(b.name) + ": " + c.what);
            ScopedMessageBoxAnswers boxes;
            openWindow();
            const std::string before = value(b);
            QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
            clickInto(b, c.clickAt);
            if (c.selectAll)
                press(w->widget(), Qt::Key_A, Qt::ControlModifier);
            QLineEdit *edit = editOf(b);
            switch (c.by) {
            case By::CtrlV:
                press(w->widget(), Qt::Key_V, Qt::ControlModifier);
                break;
            case By::ShiftInsert:
                press(w->widget(), Qt::Key_Insert, Qt::ShiftModifier);
                break;
            case By::Menu:
                onContextMenu(edit, pointOfPlace(edit, c.clickAt), [](QMenu *menu) {
                    QAction *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"));
                    ASSERT_TRUE(paste && paste->isEnabled()) << "the menu offers no paste";
                    click(menu, menu->actionGeometry(paste).center());
                });
                break;
            }
            const std::string expected = c.stamp ? (b.withTime ? c.stamp : c.day) : before;
            EXPECT_EQ(shown(b), expected);
            expectCaret(focusOf(b), QString::fromLatin1(b.name));
            // What the paste filled is the value once the box is left.
            leaveByTheButton(b, expected);
            EXPECT_EQ(boxes.count(), 0);
            w.reset(); // while its message boxes are answered
        }
    }
}

// A click that would leave a mask control holding a date that is no date is
// told once and does not act, whether what it hits takes the focus or not:
// the focus and what was typed stay, until the box holds a date.
TEST_F(MaskTyping, AClickThatWouldLeaveADateThatIsNoDateDoesNotAct)
{
    const struct {
        const char *what;
        const char *clicked;
    } targets[] = {
        {"a button, which takes the focus", "cb_1"},
        {"a text that acts on a click and takes no focus", "st_switch"},
    };
    for (const Box &b : kBoxes) {
        if (b.grid)
            continue;
        for (const auto &t : targets) {
            SCOPED_TRACE(std::string(b.name) + ": " + t.what);
            ScopedMessageBoxAnswers boxes;
            openWindow();
            clickInto(b, 5);
            type(w->widget(), QStringLiteral("13"));
            const std::string typed = shown(b);
            QWidget *target = w->control(QString::fromLatin1(t.clicked))->widget();
            clickCentre(target);
            QApplication::processEvents();
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().text.toStdString(), "“" + typed + "”不是有效的日期，请重新输入。");
            EXPECT_EQ(w->clicks + w->switches, 0) << "the click acted";
            EXPECT_TRUE(control(b)->widget()->isVisible());
            expectCaret(focusOf(b), QString::fromLatin1(b.name));
            EXPECT_EQ(shown(b), typed);
            // A second click is told again, and does not act either.
            clickCentre(target);
            QApplication::processEvents();
            EXPECT_EQ(boxes.count(), 2);
            EXPECT_EQ(w->clicks + w->switches, 0) << "the second click acted";
            // Once the box holds a date, the same click acts.
            click(editOf(b), pointOfPlace(editOf(b), 5));
            type(w->widget(), QStringLiteral("11"));
            clickCentre(target);
            QApplication::processEvents();
            EXPECT_EQ(boxes.count(), 2);
            EXPECT_EQ(w->clicks + w->switches, 1);
            EXPECT_EQ(value(b), b.withTime ? "2026-11-17 10:20:30" : "2026-11-17");
            w.reset(); // while its message boxes are answered
        }
    }
}

// A box that the program hides while it holds a date that is no date shows
// its last date again, untold: it cannot take the focus back.
TEST_F(MaskTyping, AHiddenBoxGoesBackToItsLastDate)
{
    for (const Box &b : kBoxes) {
        if (b.grid)
            continue;
        SCOPED_TRACE(b.name);
        ScopedMessageBoxAnswers boxes;
        openWindow();
        const std::string before = shown(b);
        clickInto(b, 5);
        type(w->widget(), QStringLiteral("13"));
        control(b)->Hide();
        QApplication::processEvents();
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(shown(b), before);
        EXPECT_EQ(value(b), before);
        w.reset();
    }
}

// The context menu opened on a box holding a date that is no date is no
// leaving: nothing is told, and the focus and the text stay when it closes.
TEST_F(MaskTyping, AMenuOnADateThatIsNoDateLeavesTheBoxAsItIs)
{
    for (const Box &b : kBoxes) {
        SCOPED_TRACE(b.name);
        ScopedMessageBoxAnswers boxes;
        openWindow();
        clickInto(b, 5);
        type(w->widget(), QStringLiteral("13"));
        const std::string typed = shown(b);
        onContextMenu(editOf(b), pointOfPlace(editOf(b), 5), [&](QMenu *menu) {
            EXPECT_EQ(boxes.count(), 0) << "told while the menu opened";
            press(menu, Qt::Key_Escape);
        });
        EXPECT_EQ(boxes.count(), 0);
        expectCaret(focusOf(b), QString::fromLatin1(b.name));
        EXPECT_EQ(shown(b), typed);
        w.reset();
    }
}

TEST_F(MaskTyping, TheMonthBoxStepsThePartAtTheCaret)
{
    enum class By { Up, Down, UpButton, DownButton, MenuUp, MenuDown };
    const struct {
        int clickAt;
        By by;
        const char *shown;
        QDate date;
    } cases[] = {
        {2, By::Up, "2025年03月", QDate(2025, 3, 31)},
        {2, By::Down, "2023年03月", QDate(2023, 3, 31)},
        // A month that is shorter cuts the day.
        {6, By::Down, "2024年02月", QDate(2024, 2, 29)},
        {5, By::Up, "2024年04月", QDate(2024, 4, 30)},
        // The caret after the month, at the end, steps the month.
        {7, By::Up, "2024年04月", QDate(2024, 4, 30)},
        {6, By::UpButton, "2024年04月", QDate(2024, 4, 30)},
        {1, By::DownButton, "2023年03月", QDate(2023, 3, 31)},
        // The box's context menu steps as the keys do.
        {6, By::MenuUp, "2024年04月", QDate(2024, 4, 30)},
        {2, By::MenuDown, "2023年03月", QDate(2023, 3, 31)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.clickAt) + " " + std::to_string(int(c.by)));
        Window form;
        form.setWindowType(Window::WindowType::Popup);
        form.Resize(1600, 600);
        auto *em = new EditMaskControl(&form, "em_1", EditMaskControl::MaskDataType::Date,
                                       QString::fromUtf8("yyyy年mm月"));
        em->setSpin(true);
        em->setGeometry(40, 40, 590, 108);
        em->setDate(QDate(2024, 3, 31));
        int modified = 0;
        em->setEvent("modified", [&](const EventArgs &) { return long(++modified); });
        ASSERT_EQ(Open(&form), 1);
        QApplication::processEvents();
        click(em->maskEdit(), pointOfPlace(em->maskEdit(), c.clickAt));
        const int caret = em->maskEdit()->cursorPosition();
        QAbstractSpinBox *box = em->spinBox();
        QStyleOptionSpinBox option;
        option.initFrom(box);
        option.buttonSymbols = box->buttonSymbols();
        option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxUp |
                             QStyle::SC_SpinBoxDown;
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        auto button = [&](QStyle::SubControl part) {
            return box->style()->subControlRect(QStyle::CC_SpinBox, &option, part, box).center();
        };
        switch (c.by) {
        case By::Up:
            press(form.widget(), Qt::Key_Up);
            break;
        case By::Down:
            press(form.widget(), Qt::Key_Down);
            break;
        case By::UpButton:
            click(box, button(QStyle::SC_SpinBoxUp));
            break;
        case By::DownButton:
            click(box, button(QStyle::SC_SpinBoxDown));
            break;
        case By::MenuUp:
        case By::MenuDown: {
            const QString item = c.by == By::MenuUp ? QStringLiteral("Step up") : QStringLiteral("Step down");
            onContextMenu(em->maskEdit(), pointOfPlace(em->maskEdit(), c.clickAt), [&](QMenu *menu) {
                for (QAction *a : menu->actions())
                    if (a->text().remove(u'&') == item) {
                        click(menu, menu->actionGeometry(a).center());
                        return;
                    }
                ADD_FAILURE() << "the menu has no " << item.toStdString();
            });
            break;
        }
        }
        EXPECT_EQ(em->Text().toStdString(), c.shown);
        EXPECT_EQ(em->date(), c.date);
        EXPECT_EQ(modified, 1);
        // The caret stays in its place, for the next step.
        EXPECT_EQ(em->maskEdit()->cursorPosition(), caret);
    }
}

} // namespace
