// Tab and Backtab into and through a form, driven with the window system's
// own keys and mouse: the keyboard reaches every column that takes typing
// (a tab order above 0, shown and not protected in the current row) in tab
// order, skips the others, and leaves the form from its last or first column
// for the next or previous control of the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>

#include <functional>
#include <memory>
#include <string>

#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"
#include "tests/support/OnScreen.h"
#include "tests/support/UserInput.h"

using namespace pb;
using tallyra::test::click;
using tallyra::test::clickCentre;
using tallyra::test::describe;
using tallyra::test::expectCaret;
using tallyra::test::looks;
using tallyra::test::press;
using tallyra::test::type;

namespace
{

// One row. The column `kind` is not shown: its value decides, through the
// columns' expressions, which of them are protected or hidden in the row
// ("f" protects `first`, "p" protects `prot`, "h" hides `hid`, as an edition
// hides a column, "l" hides `last`). `zero` has tab order 0; `pick` is a
// drop-down list without typing, `tick` a check box and `shown` a
// display-only box on its own colour.
const char *kForm = R"SRD(release 12.5;
datawindow(units=0 color=15780518 processing=0 )
detail(height=900 color="536870912" )
table(column=(type=char(10) name=first dbname="t.first" )
 column=(type=char(10) name=zero dbname="t.zero" )
 column=(type=char(10) name=prot dbname="t.prot" )
 column=(type=char(10) name=hid dbname="t.hid" )
 column=(type=char(10) name=pick dbname="t.pick" values="甲	a/乙	b/" )
 column=(type=char(1) name=tick dbname="t.tick" values="	1/	0" )
 column=(type=char(10) name=last dbname="t.last" )
 column=(type=char(10) name=shown dbname="t.shown" )
 column=(type=char(1) name=kind dbname="t.kind" ) )
column(band=detail id=1 alignment="0" tabsequence=10 border="5" color="0" x="40" y="20" height="80" width="600" name=first protect="0~tif(kind='f',1,0)" background.mode="2" background.color="16777215" font.face="Tahoma" font.height="-10" )
column(band=detail id=2 alignment="0" tabsequence=0 border="5" color="0" x="700" y="20" height="80" width="600" name=zero background.mode="2" background.color="16777215" font.face="Tahoma" font.height="-10" )
column(band=detail id=3 alignment="0" tabsequence=20 border="5" color="0" x="40" y="140" height="80" width="600" name=prot protect="0~tif(kind='p',1,0)" background.mode="2" background.color="16777215" font.face="Tahoma" font.height="-10" )
column(band=detail id=4 alignment="0" tabsequence=30 border="5" color="0" x="700" y="140" height="80" width="600" name=hid visible="1~tif(kind='h',0,1)" background.mode="2" background.color="16777215" font.face="Tahoma" font.height="-10" )
column(band=detail id=5 alignment="0" tabsequence=40 border="5" color="0" x="40" y="260" height="80" width="600" name=pick ddlb.limit=0 ddlb.allowedit=no ddlb.useasborder=yes background.mode="2" background.color="16777215" font.face="Tahoma" font.height="-10" )
column(band=detail id=6 alignment="0" tabsequence=50 border="0" color="0" x="700" y="260" height="80" width="80" name=tick checkbox.text="" checkbox.on="1" checkbox.off="0" font.face="Tahoma" font.height="-10" )
column(band=detail id=7 alignment="0" tabsequence=60 border="5" color="0" x="40" y="380" height="80" width="600" name=last visible="1~tif(kind='l',0,1)" background.mode="2" background.color="16777215" font.face="Tahoma" font.height="-10" )
column(band=detail id=8 alignment="0" tabsequence=70 border="5" color="0" x="700" y="380" height="80" width="600" name=shown edit.displayonly=yes background.mode="2" background.color="12632256" font.face="Tahoma" font.height="-10" )
)SRD";

// A box before the form and a button after it, in the window's tab order.
class FormWindow : public Window
{
public:
    explicit FormWindow(const QString &kind)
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
        EXPECT_EQ(dw_1->Create(QString::fromUtf8(kForm)), 1);
        dw_1->InsertRow(0);
        dw_1->SetItem(1, QStringLiteral("tick"), Value(QStringLiteral("0")));
        dw_1->SetItem(1, QStringLiteral("shown"), Value(QStringLiteral("制单")));
        dw_1->SetItem(1, QStringLiteral("kind"), Value(kind));
    }

    // Where the keys go: a control of the window; in the form the name of
    // the current column when its edit has the focus, or when the form holds
    // the focus itself on a check box; "dw_1" for the form without either.
    QString focusName() const
    {
        QWidget *focus = QApplication::focusWidget();
        if (focus == sle_1->widget())
            return QStringLiteral("sle_1");
        if (focus == cb_1->widget())
            return QStringLiteral("cb_1");
        if (focus && focus == dw_1->editor() && dw_1->editing())
            return dw_1->GetColumnName();
        if (focus == dw_1->view())
            return dw_1->GetColumnName() == u"tick" ? QStringLiteral("tick") : QStringLiteral("dw_1");
        return QString::fromStdString(describe(focus));
    }

    SingleLineEdit *sle_1;
    DataWindow *dw_1;
    CommandButton *cb_1;
};

class DwTab : public ::testing::Test
{
protected:
    void SetUp() override { setLogicalDpiForTesting(96); }
    void TearDown() override
    {
        w.reset();
        setLogicalDpiForTesting(0);
    }
    void openWindow(const char *kind)
    {
        w = std::make_unique<FormWindow>(QString::fromLatin1(kind));
        ASSERT_EQ(Open(w.get()), 1);
        QApplication::processEvents();
    }
    // The stops of `count` presses of `key`, the one where they start first.
    QStringList walk(Qt::Key key, int count)
    {
        QStringList stops{w->focusName()};
        for (int i = 0; i < count; ++i) {
            press(w->widget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            stops << w->focusName();
        }
        return stops;
    }

    std::unique_ptr<FormWindow> w;
    ScopedMessageBoxAnswers boxes;
};

TEST_F(DwTab, TabReachesTheColumnsThatTakeTypingInTabOrder)
{
    const struct {
        const char *what;
        const char *kind;
        const char *current; // the form's current column before the walk
        bool back;           // Backtab from the button, else Tab from the box
        const char *set;     // a modification of the form before the walk
        const char *stops;
    } cases[] = {
        {"Tab from the box before", "", "first", false, "",
         "sle_1 first prot hid pick tick last shown cb_1 sle_1"},
        {"Backtab from the button after", "", "shown", true, "",
         "cb_1 shown last tick pick hid prot first sle_1 cb_1"},
        {"Tab into the form on its current column", "", "pick", false, "", "sle_1 pick tick last shown cb_1"},
        {"a column protected by its expression in this row", "p", "first", false, "",
         "sle_1 first hid pick tick last shown cb_1"},
        {"a column hidden by its expression in this row", "h", "first", false, "",
         "sle_1 first prot pick tick last shown cb_1"},
        {"the current column protected: Tab enters at the first that takes typing", "f", "first", false, "",
         "sle_1 prot hid pick tick last shown cb_1"},
        {"the current column protected: Backtab enters at the last", "f", "first", true, "",
         "cb_1 shown last tick pick hid prot sle_1"},
        {"the current column hidden: Backtab enters at the last shown", "l", "last", true, "",
         "cb_1 shown tick pick hid prot first sle_1"},
        {"a column protected by a modification", "", "first", false, "hid.protect='1'",
         "sle_1 first prot pick tick last shown cb_1"},
        // Nothing to type into: the form holds the focus round its row, and
        // the next Tab passes it on.
        {"a form that takes no typing", "", "first", false, "datawindow.readonly=yes",
         "sle_1 dw_1 cb_1 sle_1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        openWindow(c.kind);
        ASSERT_EQ(w->dw_1->SetColumn(QString::fromLatin1(c.current)), 1);
        if (*c.set) {
            ASSERT_EQ(w->dw_1->Modify(QString::fromLatin1(c.set)), QString());
        }
        (c.back ? w->cb_1 : static_cast<Control *>(w->sle_1))->widget()->setFocus(Qt::MouseFocusReason);
        const QStringList expected = QString::fromLatin1(c.stops).split(u' ');
        EXPECT_EQ(
            walk(c.back ? Qt::Key_Backtab : Qt::Key_Tab, int(expected.size()) - 1).join(u' ').toStdString(),
            c.stops);
        w.reset();
    }
}

TEST_F(DwTab, EachColumnTakesTheKeysOfItsKind)
{
    openWindow("");
    w->sle_1->widget()->setFocus(Qt::MouseFocusReason);
    press(w->widget(), Qt::Key_Tab);
    ASSERT_EQ(w->focusName(), QStringLiteral("first"));
    expectCaret(w->dw_1->editor(), QStringLiteral("first"));
    type(w->widget(), QStringLiteral("ab"));
    press(w->widget(), Qt::Key_Tab);
    press(w->widget(), Qt::Key_Tab);
    press(w->widget(), Qt::Key_Tab);
    ASSERT_EQ(w->focusName(), QStringLiteral("pick"));
    EXPECT_EQ(w->dw_1->GetItemString(1, QStringLiteral("first")), QStringLiteral("ab"));
    // Alt+Down opens the list; Down and Enter pick from it.
    press(w->widget(), Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(w->dw_1->dropDownList() && w->dw_1->dropDownList()->isVisible()) << "Alt+Down opened nothing";
    press(w->dw_1->dropDownList(), Qt::Key_Down);
    press(w->dw_1->dropDownList(), Qt::Key_Return);
    EXPECT_EQ(w->dw_1->GetItemString(1, QStringLiteral("pick")), QStringLiteral("b"));
    EXPECT_EQ(w->focusName(), QStringLiteral("pick"));
    // F4 too.
    press(w->widget(), Qt::Key_F4);
    ASSERT_TRUE(w->dw_1->dropDownList()->isVisible()) << "F4 opened nothing";
    press(w->dw_1->dropDownList(), Qt::Key_Escape);
    // Space ticks the check box, which holds the focus with the form.
    press(w->widget(), Qt::Key_Tab);
    ASSERT_EQ(w->focusName(), QStringLiteral("tick"));
    press(w->widget(), Qt::Key_Space);
    EXPECT_EQ(w->dw_1->GetItemString(1, QStringLiteral("tick")), QStringLiteral("1"));
    // Tab goes on from the form itself.
    press(w->widget(), Qt::Key_Tab);
    ASSERT_EQ(w->focusName(), QStringLiteral("last"));
    expectCaret(w->dw_1->editor(), QStringLiteral("last"));
    press(w->widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(w->focusName(), QStringLiteral("tick"));
    press(w->widget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(w->focusName(), QStringLiteral("pick"));
}

TEST_F(DwTab, AClickOnNoColumnGivesTheFocusToAColumnThatTakesTyping)
{
    const struct {
        const char *kind;
        const char *current; // made current first, while the focus is elsewhere
        const char *focus;
    } cases[] = {
        {"", "last", "last"},
        {"f", "first", "prot"},
        // The current check box keeps the focus with the form.
        {"", "tick", "tick"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.current);
        openWindow(c.kind);
        ASSERT_EQ(w->dw_1->SetColumn(QString::fromLatin1(c.current)), 1);
        clickCentre(w->cb_1->widget());
        // Below every column of the form.
        QWidget *viewport = w->dw_1->view()->viewport();
        click(viewport, QPoint(viewport->width() - 10, viewport->height() - 10));
        EXPECT_EQ(w->focusName(), QString::fromLatin1(c.focus));
        w.reset();
    }
}

TEST_F(DwTab, ADisplayOnlyBoxWithTheFocusKeepsItsColour)
{
    openWindow("");
    w->sle_1->widget()->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(w->dw_1->SetColumn(QStringLiteral("last")), 1);
    press(w->widget(), Qt::Key_Tab);
    press(w->widget(), Qt::Key_Tab);
    ASSERT_EQ(w->focusName(), QStringLiteral("shown"));
    QLineEdit *edit = w->dw_1->editor();
    EXPECT_TRUE(edit->isReadOnly());
    const QImage seen = looks(edit);
    // Away from its text, the box shows its own colour (silver), not white.
    const QColor corner = seen.pixelColor(seen.width() - 4, seen.height() / 2);
    EXPECT_EQ(corner.name().toStdString(), "#c0c0c0");
}

} // namespace
