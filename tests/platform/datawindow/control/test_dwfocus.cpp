// The DataWindow control and the focus, driven with the window system's own
// mouse and keys: what is typed is taken when the focus leaves the control or
// a script moves the item or changes the rows under it, an item a script makes
// current takes the caret, and the current item scrolls into view across.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>

#include <functional>
#include <memory>

#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"
#include "tests/support/UserInput.h"

using namespace pb;
using tallyra::test::click;
using tallyra::test::clickCentre;
using tallyra::test::describe;
using tallyra::test::expectCaret;
using tallyra::test::press;
using tallyra::test::type;

namespace
{

// A grid wider than its control: the note lies out of sight to the right.
const char *kList = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=1 )
header(height=80 color="12632256" )
detail(height=80 color="16777215" )
table(column=(type=char(20) name=name dbname="t.name" )
 column=(type=long name=qty dbname="t.qty" )
 column=(type=char(40) name=note dbname="t.note" ) )
text(band=header alignment="0" text="名称" border="0" color="0" x="9" y="4" height="72" width="500" name=name_t )
column(band=detail id=1 alignment="0" tabsequence=10 border="0" color="0" x="9" y="0" height="80" width="500" name=name font.face="Tahoma" font.height="-10" )
column(band=detail id=2 alignment="1" tabsequence=20 border="0" color="0" x="520" y="0" height="80" width="300" name=qty font.face="Tahoma" font.height="-10" )
column(band=detail id=3 alignment="0" tabsequence=30 border="0" color="0" x="3000" y="0" height="80" width="600" name=note font.face="Tahoma" font.height="-10" )
)SRD";

// A window with an edit box above the list and a button beside it.
class ListWindow : public Window
{
public:
    ListWindow()
    {
        setWindowType(WindowType::Popup);
        Resize(2400, 1200);
        sle_1 = new SingleLineEdit(this, "sle_1");
        sle_1->setGeometry(40, 20, 800, 100);
        sle_1->setTabOrder(10);
        dw_1 = new DataWindow(this, "dw_1");
        dw_1->setGeometry(40, 160, 1800, 800);
        dw_1->setTabOrder(20);
        cb_1 = new CommandButton(this, "cb_1", "确定");
        cb_1->setGeometry(1900, 160, 375, 104);
        cb_1->setTabOrder(30);
        EXPECT_EQ(dw_1->Create(QString::fromUtf8(kList)), 1);
        dw_1->ImportString(QStringLiteral("n1\t1\ta\nn2\t2\tb\nn3\t3\tc\n"));
        cb_1->setEvent("clicked", [this](const EventArgs &) {
            ++clicks;
            if (onClick)
                onClick();
            return 0L;
        });
        dw_1->setEvent("itemchanged", [this](const EventArgs &a) {
            changes << QStringLiteral("%1,%2,%3 (%4 rows)")
                           .arg(a[0].toString(), a[1].toString(), a[2].toString())
                           .arg(dw_1->RowCount());
            return itemchanged;
        });
    }

    // A click on the item of `column` in `row`.
    void clickItem(long row, const QString &column)
    {
        const QRect item = dw_1->itemRect(row, column);
        click(dw_1->view()->viewport(), QPoint(item.left() + 6, item.center().y()));
    }

    SingleLineEdit *sle_1;
    DataWindow *dw_1;
    CommandButton *cb_1;
    int clicks = 0;
    std::function<void()> onClick;
    long itemchanged = 0; // the answer of itemchanged
    QStringList changes;
};

class DwFocus : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setLogicalDpiForTesting(96);
        w = std::make_unique<ListWindow>();
        ASSERT_EQ(Open(w.get()), 1);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        w.reset();
        setLogicalDpiForTesting(0);
    }
    // Clicks into the name of row 1, goes on by Tab to `column` and types
    // `text` there.
    void typeInto(const QString &column, const QString &text)
    {
        w->clickItem(1, QStringLiteral("name"));
        ASSERT_TRUE(w->dw_1->editing());
        for (int i = 0; i < 3 && w->dw_1->GetColumnName() != column; ++i)
            press(w->widget(), Qt::Key_Tab);
        ASSERT_EQ(w->dw_1->GetColumnName(), column);
        expectCaret(w->dw_1->editor(), column);
        press(w->widget(), Qt::Key_A, Qt::ControlModifier);
        type(w->widget(), text);
        ASSERT_EQ(w->dw_1->editor()->text(), text);
    }
    void typeName(const QString &text) { typeInto(QStringLiteral("name"), text); }

    std::unique_ptr<ListWindow> w;
    ScopedMessageBoxAnswers boxes;
};

TEST_F(DwFocus, WhatWasTypedIsTakenWhenTheFocusLeavesTheControl)
{
    const struct {
        const char *to;
        std::function<void(ListWindow &)> leave;
        QWidget *(*focusIn)(ListWindow &);
        const char *typedInto = "name";
    } cases[] = {
        {"a button", [](ListWindow &l) { clickCentre(l.cb_1->widget()); },
         [](ListWindow &l) { return l.cb_1->widget(); }},
        {"an edit box", [](ListWindow &l) { clickCentre(l.sle_1->widget()); },
         [](ListWindow &l) { return l.sle_1->widget(); }},
        {"Tab past the last item",
         [](ListWindow &l) {
             for (int i = 0; i < 3; ++i)
                 press(l.widget(), Qt::Key_Tab);
         },
         [](ListWindow &l) { return l.cb_1->widget(); }},
        // The value typed last in a form: no other item takes it on the way out.
        {"Tab out of the last item", [](ListWindow &l) { press(l.widget(), Qt::Key_Tab); },
         [](ListWindow &l) { return l.cb_1->widget(); }, "note"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.to);
        SetUp();
        const QString column = QString::fromLatin1(c.typedInto);
        typeInto(column, QStringLiteral("ab"));
        c.leave(*w);
        QApplication::processEvents();
        EXPECT_EQ(w->changes, QStringList{QStringLiteral("1,%1,ab (3 rows)").arg(column)});
        EXPECT_EQ(w->dw_1->GetItemString(1, column), QStringLiteral("ab"));
        EXPECT_EQ(QApplication::focusWidget(), c.focusIn(*w)) << describe(QApplication::focusWidget());
    }
    // Another window taking the focus.
    SetUp();
    typeName(QStringLiteral("cd"));
    ListWindow other;
    Open(&other);
    QApplication::processEvents();
    EXPECT_EQ(w->changes, QStringList{QStringLiteral("1,name,cd (3 rows)")});
    EXPECT_EQ(w->dw_1->GetItemString(1, QStringLiteral("name")), QStringLiteral("cd"));
}

TEST_F(DwFocus, ARefusedValueKeepsTheFocusAndTheClickThatLeftDoesNothing)
{
    const struct {
        const char *by;
        const char *typedInto;
        void (*leave)(ListWindow &);
        int clicks; // of the button, once the value is taken
    } cases[] = {
        {"a click on the button", "name", [](ListWindow &l) { clickCentre(l.cb_1->widget()); }, 1},
        {"Tab out of the last item", "note", [](ListWindow &l) { press(l.widget(), Qt::Key_Tab); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.by);
        SetUp();
        const QString column = QString::fromLatin1(c.typedInto);
        const QString before = w->dw_1->GetItemString(1, column);
        w->itemchanged = 1;
        typeInto(column, QStringLiteral("xy"));
        c.leave(*w);
        QApplication::processEvents();
        EXPECT_EQ(w->clicks, 0);
        EXPECT_EQ(w->changes.size(), 1);
        expectCaret(w->dw_1->editor(), QStringLiteral("refused"));
        EXPECT_EQ(w->dw_1->GetColumnName(), column);
        EXPECT_EQ(w->dw_1->editor()->text(), QStringLiteral("xy"));
        EXPECT_EQ(w->dw_1->GetItemString(1, column), before);
        // Taken, the same way out goes through.
        w->itemchanged = 0;
        c.leave(*w);
        QApplication::processEvents();
        EXPECT_EQ(w->clicks, c.clicks);
        EXPECT_EQ(w->dw_1->GetItemString(1, column), QStringLiteral("xy"));
        EXPECT_EQ(QApplication::focusWidget(), w->cb_1->widget()) << describe(QApplication::focusWidget());
    }
}

TEST_F(DwFocus, AScriptMovingTheItemOrChangingTheRowsTakesWhatWasTypedFirst)
{
    const struct {
        const char *call;
        std::function<void(DataWindow &)> run;
        long rowTyped; // where the typed name is afterwards (0: no longer shown)
    } cases[] = {
        // A button whose script moves the column.
        {"SetColumn", [](DataWindow &d) { d.SetColumn(QStringLiteral("qty")); }, 1},
        {"InsertRow at the end", [](DataWindow &d) { d.InsertRow(0); }, 1},
        {"InsertRow before it", [](DataWindow &d) { d.InsertRow(1); }, 2},
        {"DeleteRow of another", [](DataWindow &d) { d.DeleteRow(3); }, 1},
        {"DeleteRow of its own", [](DataWindow &d) { d.DeleteRow(1); }, 0},
        {"SetRow", [](DataWindow &d) { d.SetRow(2); }, 1},
        {"ScrollToRow", [](DataWindow &d) { d.ScrollToRow(3); }, 1},
        {"Sort",
         [](DataWindow &d) {
             d.SetSort(QStringLiteral("name D"));
             d.Sort();
         },
         3},
        {"Filter",
         [](DataWindow &d) {
             d.SetFilter(QStringLiteral("qty > 1"));
             d.Filter();
         },
         0},
        {"ImportString", [](DataWindow &d) { d.ImportString(QStringLiteral("n9\t9\tz\n")); }, 1},
        {"Reset", [](DataWindow &d) { d.Reset(); }, 0},
        {"Retrieve", [](DataWindow &d) { d.Retrieve(); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        SetUp();
        typeName(QStringLiteral("a1"));
        c.run(*w->dw_1);
        // Taken while the three rows were still there.
        EXPECT_EQ(w->changes, QStringList{QStringLiteral("1,name,a1 (3 rows)")});
        if (c.rowTyped > 0) {
            EXPECT_EQ(w->dw_1->GetItemString(c.rowTyped, QStringLiteral("name")), QStringLiteral("a1"));
        }
    }
}

TEST_F(DwFocus, AnItemAScriptMakesCurrentTakesTheCaret)
{
    // A button whose script moves the list to another item.
    w->onClick = [this] {
        w->dw_1->SetRow(3);
        w->dw_1->SetColumn(QStringLiteral("qty"));
    };
    clickCentre(w->cb_1->widget());
    EXPECT_EQ(w->dw_1->GetRow(), 3);
    EXPECT_EQ(w->dw_1->GetColumnName(), QStringLiteral("qty"));
    expectCaret(w->dw_1->editor(), QStringLiteral("after the button"));
    type(w->widget(), QStringLiteral("42"));
    EXPECT_EQ(w->dw_1->editor()->text(), QStringLiteral("42"));

    // The column alone, the row staying.
    w->onClick = [this] { w->dw_1->SetColumn(QStringLiteral("name")); };
    clickCentre(w->cb_1->widget());
    EXPECT_EQ(w->dw_1->GetItemNumber(3, QStringLiteral("qty")), 42);
    expectCaret(w->dw_1->editor(), QStringLiteral("SetColumn"));
    EXPECT_EQ(w->dw_1->GetColumnName(), QStringLiteral("name"));

    // While the user types elsewhere, a script moving the row takes nothing.
    clickCentre(w->sle_1->widget());
    w->dw_1->SetRow(1);
    w->dw_1->SetColumn(QStringLiteral("qty"));
    expectCaret(w->sle_1->widget(), QStringLiteral("typing elsewhere"));

    // SetFocus puts the caret into the current item.
    w->dw_1->SetFocus();
    expectCaret(w->dw_1->editor(), QStringLiteral("SetFocus"));
    EXPECT_EQ(w->dw_1->GetColumnName(), QStringLiteral("qty"));
}

TEST_F(DwFocus, TheCurrentItemScrollsIntoViewAcross)
{
    const QRect shown = w->dw_1->view()->viewport()->rect();
    ASSERT_FALSE(shown.contains(w->dw_1->itemRect(1, QStringLiteral("note"))));
    typeName(QStringLiteral("n"));
    press(w->widget(), Qt::Key_Tab);
    press(w->widget(), Qt::Key_Tab);
    ASSERT_EQ(w->dw_1->GetColumnName(), QStringLiteral("note"));
    EXPECT_TRUE(shown.contains(w->dw_1->itemRect(1, QStringLiteral("note"))));
    expectCaret(w->dw_1->editor(), QStringLiteral("note"));
    type(w->widget(), QStringLiteral("zz"));
    EXPECT_EQ(w->dw_1->editor()->text(), QStringLiteral("zz"));
    // Back to the first: the list scrolls back.
    press(w->widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    press(w->widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(w->dw_1->GetColumnName(), QStringLiteral("name"));
    EXPECT_TRUE(shown.contains(w->dw_1->itemRect(1, QStringLiteral("name"))));
    // A script's SetColumn scrolls too.
    w->dw_1->SetColumn(QStringLiteral("note"));
    EXPECT_TRUE(shown.contains(w->dw_1->itemRect(1, QStringLiteral("note"))));
}

} // namespace
