// Typing into a box with a date mask, as a user types: the window's mask
// control and a DataWindow column with an edit mask follow one set of rules,
// driven here with the window system's own mouse and keys.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <memory>
#include <string>
#include <vector>

#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"
#include "tests/support/UserInput.h"

using namespace pb;
using tallyra::test::click;
using tallyra::test::clickCentre;
using tallyra::test::expectCaret;
using tallyra::test::pointOfPlace;
using tallyra::test::press;
using tallyra::test::type;

namespace
{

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
    int clicks = 0;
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
            clickCentre(w->cb_1->widget());
            QApplication::processEvents();
            EXPECT_EQ(w->clicks, 1);
            EXPECT_EQ(value(b), expected);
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
            EXPECT_TRUE(boxes.last().text.contains(QString::fromStdString(typed)))
                << boxes.last().text.toStdString();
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

TEST_F(MaskTyping, TheMonthBoxStepsThePartAtTheCaret)
{
    enum class By { Up, Down, UpButton, DownButton };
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
        }
        EXPECT_EQ(em->Text().toStdString(), c.shown);
        EXPECT_EQ(em->date(), c.date);
        EXPECT_EQ(modified, 1);
        // The caret stays in its place, for the next step.
        EXPECT_EQ(em->maskEdit()->cursorPosition(), caret);
    }
}

} // namespace
