/*
 * Builds controls in a window and checks both sides of them: what the 4GL reads back, such as
 * units, positions from 1 and result codes, and what the Qt widget shows. Key events, clicks and
 * Qt signals stand for the user; a text or selection set by the program must raise no event. DPI,
 * colour hook, start directory and time zone belong to the whole process, so a test that changes
 * one puts it back.
 */
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>

#include "platform/runtime/ControlColor.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/DisplayFormat.h"
#include "platform/runtime/MaskEdit.h"
#include "platform/runtime/Paths.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"
#include "tests/support/InZone.h"
#include "tests/support/WallClock.h"

using namespace pb;
using tallyra::test::readsOnTheClock;

namespace
{
// Holds the DPI at 96 for one scope, so that pixel results do not depend on the screen. The
// destructor puts it back even when a failed assertion leaves the test early.
struct Dpi96 {
    Dpi96() { setLogicalDpiForTesting(96); }
    ~Dpi96() { setLogicalDpiForTesting(0); }
};
} // namespace

TEST(Controls, PlacedInUnitsWithFont)
{
    Dpi96 dpi;
    Window w;
    auto *st = new StaticText(&w, "st_1", "系统登录");
    st->setGeometry(37, 8, 366, 76);
    st->setFont("微软雅黑", 11, 700);
    // The expected pixels fit 7/32 of a pixel for a unit across and 1/4 down: 366 * 7 / 32 is
    // about 80, and 76 / 4 is 19.
    EXPECT_EQ(st->widget()->geometry(), QRect(8, 2, 80, 19));
    // Several unit values share one pixel, so the program must get back the units it set.
    EXPECT_EQ(st->X(), 37);
    EXPECT_EQ(st->Width(), 366);
    EXPECT_EQ(st->TextSize(), 11);
    EXPECT_EQ(st->Weight(), 700);
    // A control is found by name in any letter case.
    EXPECT_EQ(w.control("ST_1"), st);
    EXPECT_EQ(w.controls().size(), 1);
    st->setFont("宋体", -9); // the 4GL's negative size means points too
    EXPECT_EQ(st->TextSize(), 9);
}

TEST(Controls, ColoursResolveThroughTheHook)
{
    Window w;
    auto *st = new StaticText(&w, "st_2", "x");
    st->setTextColor(255); // plain red
    EXPECT_EQ(st->widget()->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // 33554432 is 0x2000000, above the 24 bits of a plain colour, so it takes the hook to give it
    // one.
    setControlColorResolver([](qint64 c) { return c == 33554432 ? QColor(1, 2, 3) : QColor(); });
    st->setTextColor(33554432);
    EXPECT_EQ(st->widget()->palette().color(QPalette::WindowText), QColor(1, 2, 3));
    // The hook is global and is cleared for later tests; without it the same number has no colour.
    setControlColorResolver(nullptr);
    EXPECT_FALSE(controlColor(33554432).isValid());
    // The low byte is red and the third is blue, the reverse of Qt's order: 0xF3F2F2 gives red F2,
    // green F2 and blue F3.
    EXPECT_EQ(controlColor(0x00F3F2F2 & 0xFFFFFF), QColor(0xF2, 0xF2, 0xF3));
}

TEST(Controls, SingleLineEditPasswordLimitAndModified)
{
    Window w;
    auto *sle = new SingleLineEdit(&w, "sle_password");
    sle->setPassword(true);
    sle->setLimit(30);
    EXPECT_TRUE(sle->Password());
    EXPECT_EQ(sle->lineEdit()->echoMode(), QLineEdit::Password);
    int modified = 0, edits = 0;
    sle->setEvent("modified", [&](const EventArgs &) { return long(++modified); });
    sle->setEvent("editchanged", [&](const EventArgs &) { return long(++edits); });
    sle->setText(QString(40, 'b')); // the program's text is held to the limit too, and is no edit
    EXPECT_EQ(sle->Text().size(), 30);
    EXPECT_EQ(edits, 0);
    sle->setText("");
    // The ten keys past the limit change nothing, so they must not raise editchanged either.
    for (int i = 0; i < 40; ++i) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QApplication::sendEvent(sle->widget(), &key);
    }
    EXPECT_EQ(sle->Text().size(), 30); // typing stops at the limit
    EXPECT_EQ(edits, 30);
    // Qt can emit this signal on Return and again when the focus leaves, so modified has to depend
    // on a change and not on the signal alone.
    emit sle->lineEdit()->editingFinished();
    emit sle->lineEdit()->editingFinished(); // no change since: no second event
    EXPECT_EQ(modified, 1);
    sle->setText("hello");
    // Positions count from 1, and the answer is the number of characters selected.
    EXPECT_EQ(sle->SelectText(2, 3), 3);
    EXPECT_EQ(sle->SelectedText(), "ell");
}

TEST(Controls, CommandButtonClickRespectsEnabled)
{
    Window w;
    auto *cb = new CommandButton(&w, "cb_ok", "确定");
    int clicks = 0;
    cb->setEvent("clicked", [&](const EventArgs &) { return long(++clicks); });
    cb->Click();
    // Click runs the handler as a user's click would, so it has to respect the disabled state too.
    cb->setEnabled(false);
    cb->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(cb->Enabled());
}

TEST(Controls, DropDownListBoxShowsOneLineOfItsDesignedHeight)
{
    // The designed height counts the dropped-down list: the closed box must
    // not cover the controls below it (the login's password field).
    Dpi96 dpi;
    Window w;
    auto *ddlb = new DropDownListBox(&w, "ddlb_login");
    ddlb->setGeometry(891, 768, 809, 476);
    const QRect r = ddlb->widget()->geometry();
    EXPECT_EQ(r.topLeft(), QPoint(195, 192));
    EXPECT_EQ(r.width(), 177);
    // At 4 units to a pixel, 476 units are 119 pixels: the box would reach from 192 down to 311,
    // over the field that starts at 227.
    EXPECT_LT(r.height(), 40);
    EXPECT_LT(r.bottom(), 908 / 4); // above the password field at y 908
    EXPECT_EQ(ddlb->Height(), 476); // the 4GL still reads the designed height
}

TEST(Controls, DropDownListBoxPositionsAndSelection)
{
    Window w;
    auto *ddlb = new DropDownListBox(&w, "ddlb_login");
    // An empty text is an item like the others and takes a position.
    EXPECT_EQ(ddlb->AddItem(""), 1);
    EXPECT_EQ(ddlb->AddItem("Admin"), 2);
    EXPECT_EQ(ddlb->AddItem("张三"), 3);
    EXPECT_EQ(ddlb->TotalItems(), 3);
    EXPECT_EQ(ddlb->selectedIndex(), 0); // adding selects nothing
    EXPECT_EQ(ddlb->Text(), "");
    // Text() is empty for no selection and for this empty item alike; selectedIndex tells them
    // apart.
    EXPECT_EQ(ddlb->SelectItem(1), 1);
    EXPECT_EQ(ddlb->Text(), "");
    EXPECT_EQ(ddlb->SelectItem("adm", 0), 2); // begins-with, any case
    EXPECT_EQ(ddlb->Text(), "Admin");
    // A text that is not found clears the selection and answers 0, while a position out of range
    // answers -1.
    EXPECT_EQ(ddlb->SelectItem("nobody", 0), 0);
    EXPECT_EQ(ddlb->selectedIndex(), 0);
    EXPECT_EQ(ddlb->SelectItem(4), -1);
    EXPECT_EQ(ddlb->Text(3), "张三");
    EXPECT_EQ(ddlb->Text(9), "");
    EXPECT_EQ(ddlb->FindItem("张", 0), 3);
    // Not found is -1 here, where SelectItem answers 0, and the search does not start over at the
    // top.
    EXPECT_EQ(ddlb->FindItem("Admin", 2), -1); // search starts after position 2
    // The answer is the number of items left, and the later items move up by one.
    EXPECT_EQ(ddlb->DeleteItem(1), 2);
    EXPECT_EQ(ddlb->DeleteItem(5), -1);

    QList<long> changes;
    ddlb->setEvent("selectionchanged", [&](const EventArgs &a) {
        changes << long(a.value(0).toLong());
        return 0L;
    });
    ddlb->SelectItem(2); // the program's selection raises no event
    // Qt emits activated when the user chooses. Its rows count from 0, so row 0 reaches the
    // handler as position 1.
    emit ddlb->comboBox()->activated(0);
    EXPECT_EQ(changes, QList<long>({1}));

    ddlb->setText("张三");
    // The text selects its item, which stands at 2 since the empty item before it was deleted.
    EXPECT_EQ(ddlb->selectedIndex(), 2);
    ddlb->setText("月");
    EXPECT_EQ(ddlb->Text(), ""); // choice-only list: no such item
    // With editing allowed the text stands by itself and needs no item in the list.
    ddlb->setAllowEdit(true);
    ddlb->setText("月");
    EXPECT_EQ(ddlb->Text(), "月");
    EXPECT_EQ(ddlb->Reset(), 1);
    EXPECT_EQ(ddlb->TotalItems(), 0);
}

TEST(Controls, SortedListInsertsInOrder)
{
    Window w;
    auto *ddlb = new DropDownListBox(&w, "ddlb_1");
    ddlb->setSorted(true);
    ddlb->AddItem("b");
    // The answer is the place after sorting, not the end of the list: "a" goes before "b" and gets
    // 1.
    EXPECT_EQ(ddlb->AddItem("a"), 1);
    EXPECT_EQ(ddlb->AddItem("c"), 3);
    EXPECT_EQ(ddlb->Text(2), "b");
}

TEST(Controls, CheckBoxAndRadioGroupsByGroupBox)
{
    Window w;
    auto *cbx = new CheckBox(&w, "cbx_payway", "启用分期付款");
    cbx->setLeftText(true);
    int clicked = 0;
    cbx->setEvent("clicked", [&](const EventArgs &) { return long(++clicked); });
    cbx->checkBox()->click();
    EXPECT_TRUE(cbx->Checked());
    EXPECT_EQ(clicked, 1);

    auto *gb = new GroupBox(&w, "gb_1", "");
    // All three radio buttons have the window as parent; what differs is their place. The first
    // two lie inside this box of 1000 by 1000 units, the third at 2000 lies outside, so it keeps
    // its mark when the others change.
    gb->setGeometry(0, 0, 1000, 1000);
    auto *r1 = new RadioButton(&w, "rb_1", "one");
    auto *r2 = new RadioButton(&w, "rb_2", "two");
    auto *r3 = new RadioButton(&w, "rb_3", "outside");
    r1->setGeometry(100, 100, 300, 80);
    r2->setGeometry(100, 300, 300, 80);
    r3->setGeometry(2000, 100, 300, 80);
    r3->setChecked(true);
    r1->setChecked(true);
    r2->radioButton()->click();
    EXPECT_FALSE(r1->Checked());
    EXPECT_TRUE(r2->Checked());
    EXPECT_TRUE(r3->Checked()); // another group
    r2->radioButton()->click(); // a click on the checked one keeps it
    EXPECT_TRUE(r2->Checked());
}

TEST(Controls, PictureFoundWithoutRegardToCase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("src"));
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(dir.filePath("src/search24.png")));
    // Relative picture names start from this directory, which is global, so the old one is kept
    // for the end of the test.
    const QString oldStart = StartDirectory();
    setStartDirectory(dir.path());
    Window w;
    auto *p = new Picture(&w, "p_1");
    // The name has a backslash and a capital S, while the file is src/search24.png; a file system
    // that minds case would not find it by the name as given.
    EXPECT_EQ(p->setPictureName("src\\Search24.png"), 1);
    EXPECT_EQ(p->label()->pixmap().size(), QSize(4, 3));
    EXPECT_EQ(p->setPictureName("src\\missing.png"), -1);
    // A failed load also takes the old picture away.
    EXPECT_TRUE(p->label()->pixmap().isNull());
    setStartDirectory(oldStart);
}

TEST(Controls, ProgressBarRangeAndSteps)
{
    Window w;
    auto *bar = new HProgressBar(&w, "uo_prog");
    EXPECT_EQ(bar->SetRange(1, 100), 1);
    // An empty range is refused and the old one stays: the positions below are still held between
    // 1 and 100.
    EXPECT_EQ(bar->SetRange(5, 5), -1);
    bar->SetPosition(150);
    EXPECT_EQ(bar->Position(), 100);
    bar->SetPosition(-3);
    EXPECT_EQ(bar->Position(), 1);
    bar->setStep(40);
    // From the lowest position, 1, one step of 40 gives 41.
    bar->StepIt();
    EXPECT_EQ(bar->Position(), 41);
}

TEST(Controls, TabOrderFollowsTheNumbersAndSkipsZero)
{
    Window w;
    auto *e1 = new SingleLineEdit(&w, "e1");
    auto *e2 = new SingleLineEdit(&w, "e2");
    auto *label = new StaticText(&w, "st", "x");
    auto *e3 = new SingleLineEdit(&w, "e3");
    e1->setTabOrder(30);
    e2->setTabOrder(10);
    e3->setTabOrder(20);
    // By number the order is e2 (10), e3 (20), e1 (30) and back to e2, whatever order the boxes
    // were made in.
    w.applyTabOrder();
    // Tab moves to the next widget in the chain that takes focus.
    auto nextStop = [](QWidget *from) {
        QWidget *n = from->nextInFocusChain();
        // Widgets that take no focus still stand in Qt's chain, so they are passed over. The chain
        // is a ring, and the loop ends because the boxes do take focus.
        while (n->focusPolicy() == Qt::NoFocus)
            n = n->nextInFocusChain();
        return n;
    };
    EXPECT_EQ(nextStop(e2->widget()), e3->widget());
    EXPECT_EQ(nextStop(e3->widget()), e1->widget());
    EXPECT_EQ(nextStop(e1->widget()), e2->widget());
    EXPECT_EQ(label->widget()->focusPolicy(), Qt::NoFocus);
}

TEST(Controls, EditMaskShowsDatesThroughTheMask)
{
    Window w;
    auto *em = new EditMaskControl(&w, "em_1", EditMaskControl::MaskDataType::Date, "yyyy年mm月");
    em->setSpin(true);
    int modified = 0;
    em->setEvent("modified", [&](const EventArgs &) { return long(++modified); });
    em->setText("2024-01-01");
    // The mask shows no day, yet the value behind it is a full date.
    EXPECT_EQ(em->date(), QDate(2024, 1, 1));
    EXPECT_EQ(em->Text(), QString::fromUtf8("2024年01月"));
    em->setText("not a date"); // keeps the value
    EXPECT_EQ(em->date(), QDate(2024, 1, 1));
    EXPECT_EQ(modified, 0);   // the program's changes raise no event
    em->spinBox()->stepBy(1); // the caret stands after the month
    EXPECT_EQ(em->date(), QDate(2024, 2, 1));
    EXPECT_EQ(em->Text(), QString::fromUtf8("2024年02月"));
    // A step of the spin box stands for the user, so it raises modified where setText did not.
    EXPECT_EQ(modified, 1);

    auto *dt =
        new EditMaskControl(&w, "em_dt", EditMaskControl::MaskDataType::DateTime, "yyyy-mm-dd hh:mm:ss");
    dt->setText("2024-03-01 0:01:01");
    // The hour given as one digit is filled to the two places of the mask.
    EXPECT_EQ(dt->Text(), "2024-03-01 00:01:01");
    EXPECT_TRUE(readsOnTheClock(dt->dateTime(), QDate(2024, 3, 1), QTime(0, 1, 1)));
}

// A date-time box shows the clock reading it is given in any zone, also an
// hour a summer-time change skips or repeats there.
TEST(Controls, EditMaskShowsDateTimesAsTheClockReadsInAnyZone)
{
    // A null array means TZ was not set, which is not the same as set but empty, so the end of the
    // test treats the two apart.
    const QByteArray oldTz = qgetenv("TZ");
    for (const char *zone : {"America/New_York", "Europe/Berlin"}) {
        qputenv("TZ", zone);
        // The C library may go on using the old zone until tzset reads TZ again.
        tzset();
        Window w;
        auto *dt =
            new EditMaskControl(&w, "em_dt", EditMaskControl::MaskDataType::DateTime, "yyyy-mm-dd hh:mm:ss");
        // In 2024 New York skips 2:30 on 10 March and repeats 1:30 on 3 November; Berlin skips
        // 2:30 on 31 March and repeats it on 27 October. A skipped time read as a local moment
        // would move by an hour. The July row is an ordinary time.
        for (const char *text : {"2024-03-10 02:30:00", "2024-11-03 01:30:00", "2024-03-31 02:30:00",
                                 "2024-10-27 02:30:00", "2024-07-01 12:00:00"}) {
            SCOPED_TRACE(std::string(zone) + ": " + text);
            dt->setText(QString::fromUtf8(text));
            EXPECT_EQ(dt->Text(), QString::fromUtf8(text));
            dt->setDateTime(QDateTime(QDate(2024, 7, 1), QTime(9, 15))); // the program's own local date-time
            EXPECT_EQ(dt->Text(), "2024-07-01 09:15:00");
        }
    }
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

// A time box keeps its time on 1 January 1900. Where that day's first minutes
// were no local time (the Cocos Islands set their clocks from local mean time
// forward at that midnight), every time typed still shows.
TEST(Controls, TimeBoxShowsEveryTimeOfTheDayInAnyZone)
{
    const tallyra::test::InZone cocos("Indian/Cocos");
    Window w;
    auto *t = new EditMaskControl(&w, "em_t", EditMaskControl::MaskDataType::Time, "hh:mm:ss");
    // The two times at the start of the day are the ones at risk; the others reach to its last
    // second.
    for (const char *text : {"12:34:56", "00:01:00", "00:00:00", "23:59:59"}) {
        SCOPED_TRACE(text);
        t->setText(QString::fromLatin1(text));
        EXPECT_EQ(t->Text().toStdString(), text);
        EXPECT_TRUE(
            readsOnTheClock(t->dateTime(), QDate(1900, 1, 1), QTime::fromString(QString::fromLatin1(text))));
    }
}

// Typing over a selection that starts on fixed text fills the first place after
// it, as typing at the caret passes over fixed text: a mask that starts with
// fixed text, all selected, and a selection the program made.
TEST(MaskEdit, TypingOverASelectionFromFixedTextFillsThePlaceAfterIt)
{
    const struct {
        const char *mask;
        ColumnKind kind;
        Value value;
        // These positions count from 0, as Qt's do: in "2026-12-17" start 4 and length 3 cover
        // "-12", so "09" has to land in the month and not on the hyphen.
        int start, length; // the selection; -1: Ctrl+A
        const char *typed;
        const char *gives;
    } cases[] = {
        {"(###)###-####", ColumnKind::String, Value(QString()), -1, 0, "0215551234", "(021)555-1234"},
        {"yyyy-mm-dd", ColumnKind::Date, Value(QDate(2026, 12, 17)), 4, 3, "09", "2026-09-17"},
        {"yyyy年mm月", ColumnKind::Date, Value(QDate(2026, 12, 17)), 4, 3, "09", "2026年09月"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        MaskEdit edit;
        edit.setEditMask(EditMask(QString::fromUtf8(c.mask), c.kind));
        edit.showValue(c.value);
        if (c.start < 0)
            QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        else
            edit.setSelection(c.start, c.length);
        // Guards the row itself: with a selection that starts on an open place, the typing below
        // would prove nothing.
        ASSERT_TRUE(edit.editMask().isFixed(edit.selectionStart()));
        // In the telephone mask the first 0 goes to the place after the opening bracket, and the
        // later digits pass over ")" and "-" by themselves.
        QTest::keyClicks(&edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit.typedText().toStdString(), c.gives);
    }
}
