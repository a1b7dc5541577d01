// A drop-down DataWindow item that takes typing, driven with the window
// system's own keys and mouse: what is typed lands in the box, the list still
// opens by Alt+Down, F4 and its button, and on leaving the box a typed text
// that is an entry's shown name is stored as that entry's data value, any
// other text as typed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>

#include <memory>

#include "platform/datawindow/DataWindowChild.h"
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
using tallyra::test::press;
using tallyra::test::type;

namespace
{

const char *kEntries = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=1 )
detail(height=80 color="536870912" )
table(column=(type=long name=id dbname="t.id" )
 column=(type=char(30) name=dname dbname="t.dname" ) )
column(band=detail id=2 alignment="0" tabsequence=0 border="0" color="0" x="9" y="0" height="80" width="600" name=dname font.face="Tahoma" font.height="-10" background.mode="1" )
)SRD";

// `buyer` stores an entry's id as text and takes typing; `note` follows it,
// then a drop-down list that takes typing and a masked item.
const char *kForm = R"SRD(release 12.5;
datawindow(units=0 color=15780518 processing=0 )
detail(height=400 color="536870912" )
table(column=(type=char(100) name=buyer dbname="t.buyer" )
 column=(type=char(30) name=note dbname="t.note" )
 column=(type=char(30) name=town dbname="t.town" values="杭州	HZ/上海	SH/" )
 column=(type=char(10) name=phone dbname="t.phone" ) )
column(band=detail id=1 alignment="0" tabsequence=10 border="5" color="0" x="40" y="20" height="88" width="741" name=buyer dddw.name=d_entries_test dddw.displaycolumn=dname dddw.datacolumn=id dddw.percentwidth=100 dddw.lines=10 dddw.limit=0 dddw.allowedit=yes dddw.useasborder=yes dddw.case=any background.mode="2" background.color="16777215" font.face="Tahoma" font.height="-10" )
column(band=detail id=2 alignment="0" tabsequence=20 border="5" color="0" x="40" y="160" height="88" width="741" name=note edit.limit=30 edit.autoselect=yes background.mode="2" background.color="16777215" font.face="Tahoma" font.height="-10" )
column(band=detail id=3 alignment="0" tabsequence=30 border="5" color="0" x="40" y="280" height="88" width="360" name=town ddlb.limit=0 ddlb.allowedit=yes ddlb.useasborder=yes background.mode="2" background.color="16777215" font.face="Tahoma" font.height="-10" )
column(band=detail id=4 alignment="0" tabsequence=40 border="5" color="0" x="420" y="280" height="88" width="360" name=phone edit.limit=3 editmask.mask="###-####" background.mode="2" background.color="16777215" font.face="Tahoma" font.height="-10" )
)SRD";

class FormWindow : public Window
{
public:
    FormWindow()
    {
        setWindowType(WindowType::Popup);
        Resize(1800, 800);
        dw_1 = new DataWindow(this, "dw_1");
        dw_1->setGeometry(40, 20, 1000, 500);
        dw_1->setTabOrder(10);
        cb_1 = new CommandButton(this, "cb_1", "确定");
        cb_1->setGeometry(1200, 20, 375, 104);
        cb_1->setTabOrder(20);
        EXPECT_EQ(dw_1->Create(QString::fromUtf8(kForm)), 1);
        DataWindowChild *child = nullptr;
        EXPECT_EQ(dw_1->GetChild(QStringLiteral("buyer"), &child), 1);
        if (child)
            child->ImportString(QString::fromUtf8("1\t全部\n15\tO'Neil\n16\t张三\n"));
        dw_1->InsertRow(0);
        dw_1->SetItem(1, QStringLiteral("buyer"), Value(QStringLiteral("全部")));
    }

    DataWindow *dw_1;
    CommandButton *cb_1;
};

class DwDropDownTyping : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setLogicalDpiForTesting(96);
        DwEngine::setObjectLoader([](const QString &name, QString *) {
            return name.compare(u"d_entries_test", Qt::CaseInsensitive) ? QString()
                                                                        : QString::fromUtf8(kEntries);
        });
    }
    static void TearDownTestSuite()
    {
        DwEngine::setObjectLoader(nullptr);
        setLogicalDpiForTesting(0);
    }
    void SetUp() override
    {
        w = std::make_unique<FormWindow>();
        ASSERT_EQ(Open(w.get()), 1);
        QApplication::processEvents();
    }
    void TearDown() override { w.reset(); }

    DataWindow &dw() { return *w->dw_1; }
    // The item's rectangle in the form's viewport.
    QRect item(const char *column) { return dw().itemRect(1, QString::fromLatin1(column)); }
    // A click on the text of the box (left of a drop-down's button).
    void clickText(const char *column)
    {
        QWidget *vp = dw().view()->viewport();
        const QPoint at = item(column).topLeft() + QPoint(12, item(column).height() / 2);
        QWidget *target = vp->childAt(at);
        if (!target)
            target = vp;
        click(target, target->mapFrom(vp, at));
    }
    // Over the box holding the entry 全部, `text` typed key by key over the
    // whole of it; the box is not left.
    void typeOverBuyer(const char *text)
    {
        dw().SetItem(1, QStringLiteral("buyer"), Value(QStringLiteral("1")));
        clickText("buyer");
        ASSERT_EQ(QApplication::focusWidget(), dw().editor());
        press(w->widget(), Qt::Key_A, Qt::ControlModifier);
        type(w->widget(), QString::fromUtf8(text));
        ASSERT_EQ(dw().editor()->text().toStdString(), text);
    }
    QString stored() { return dw().GetItemString(1, QStringLiteral("buyer")); }
    // `typed` over the box, then Tab: the value GetText answers before the box
    // is left, the value the item holds after, and what it shows.
    void expectTypedStandsFor(const char *typed, const char *value, const char *shown)
    {
        SCOPED_TRACE(std::string("\"") + typed + "\"");
        ASSERT_NO_FATAL_FAILURE(typeOverBuyer(typed));
        EXPECT_EQ(dw().GetText().toStdString(), value);
        press(w->widget(), Qt::Key_Tab);
        EXPECT_EQ(stored().toStdString(), value);
        EXPECT_EQ(dw().displayText(QStringLiteral("buyer"), 1).toStdString(), shown);
    }
    bool listShown() { return dw().dropDownList() && dw().dropDownList()->isVisible(); }

    std::unique_ptr<FormWindow> w;
    ScopedMessageBoxAnswers boxes;
};

} // namespace

// Typed by key, the box shows the text; leaving it by Tab or by a click
// elsewhere stores a shown name as its entry's id and other text as typed.
TEST_F(DwDropDownTyping, TypedTextIsStoredAsItsEntryOrAsTyped)
{
    struct Case {
        const char *typed;
        bool leaveByClick;
        const char *stored;
        const char *shown;
    };
    const Case cases[] = {
        {"张三", false, "16", "张三"}, {"O'Neil", true, "15", "O'Neil"}, {"Kim's", false, "Kim's", "Kim's"},
        {"全部", true, "1", "全部"},   {"张", true, "张", "张"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        clickText("buyer");
        ASSERT_EQ(QApplication::focusWidget(), dw().editor());
        ASSERT_FALSE(listShown()) << "a click on the text of a box that takes typing opens nothing";
        press(w->widget(), Qt::Key_A, Qt::ControlModifier);
        type(w->widget(), QString::fromUtf8(c.typed));
        EXPECT_EQ(dw().editor()->text(), QString::fromUtf8(c.typed)) << "the box shows what was typed";
        if (c.leaveByClick)
            clickCentre(w->cb_1->widget());
        else
            press(w->widget(), Qt::Key_Tab);
        EXPECT_EQ(stored(), QString::fromUtf8(c.stored));
        EXPECT_EQ(dw().displayText(QStringLiteral("buyer"), 1), QString::fromUtf8(c.shown));
    }
    EXPECT_EQ(boxes.count(), 0);
}

// The list opens from the box that takes typing as from one that does not:
// Alt+Down, F4 and a click on its button; the entry picked is stored as its id.
TEST_F(DwDropDownTyping, TheListStillOpensByKeyAndButton)
{
    struct Case {
        const char *how;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    const Case cases[] = {{"Alt+Down", Qt::Key_Down, Qt::AltModifier},
                          {"F4", Qt::Key_F4, Qt::NoModifier},
                          {"its button", Qt::Key_unknown, Qt::NoModifier}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        dw().SetItem(1, QStringLiteral("buyer"), Value(QStringLiteral("全部")));
        clickText("buyer");
        ASSERT_EQ(QApplication::focusWidget(), dw().editor());
        if (c.key == Qt::Key_unknown) {
            const QRect r = item("buyer");
            QWidget *vp = dw().view()->viewport();
            click(vp, QPoint(r.right() - 6, r.center().y()));
        } else {
            press(w->widget(), c.key, c.mods);
        }
        ASSERT_TRUE(listShown());
        EXPECT_EQ(dw().dropDownList()->count(), 3);
        EXPECT_EQ(dw().dropDownList()->currentRow(), 0) << "the entry the box shows";
        press(dw().dropDownList(), Qt::Key_Down);
        press(dw().dropDownList(), Qt::Key_Return);
        EXPECT_FALSE(listShown());
        EXPECT_EQ(stored(), QStringLiteral("15"));
        EXPECT_EQ(dw().editor()->text(), QStringLiteral("O'Neil"));
    }
}

// Spaces around a typed name, the full-width one of a Chinese input method
// included, are no part of it: the box stands for the entry of the name
// without them, before leaving (GetText) and after.
TEST_F(DwDropDownTyping, SpacesAroundANameAreNoPartOfIt)
{
    struct Case {
        const char *typed;
        const char *stored;
        const char *shown;
    };
    const Case cases[] = {
        {"张三 ", "16", "张三"},           {"  张三", "16", "张三"}, {"张三\u3000", "16", "张三"},
        {"\u3000O'Neil ", "15", "O'Neil"}, {" 张 ", " 张 ", " 张 "}, // no entry's name: as typed
    };
    for (const Case &c : cases)
        ASSERT_NO_FATAL_FAILURE(expectTypedStandsFor(c.typed, c.stored, c.shown));
    EXPECT_EQ(boxes.count(), 0);
}

// In a drop-down whose entries' values are numbers, a text stands first for
// the entry that shows it as its name, digits included (17 is named "2024",
// 18 "16" beside 张三's 16); text made of digits that names no entry stands
// for the entry that carries that number; any other text, digits no entry
// carries or a number written otherwise ("16.0") included, is stored and
// shown as typed. The list opened over a text marks the entry it stands for.
TEST_F(DwDropDownTyping, ANameMadeOfDigitsIsItsEntrysNameBeforeAnyValue)
{
    DataWindowChild *child = nullptr;
    ASSERT_EQ(dw().GetChild(QStringLiteral("buyer"), &child), 1);
    child->ImportString(QStringLiteral("17\t2024\n18\t16\n"));
    struct Case {
        const char *typed;
        const char *stored;
        const char *shown;
        int listed; // the entry the list marks
    };
    const Case cases[] = {
        {"2024", "17", "2024", 3}, {" 2024 ", "17", "2024", 3}, {"16", "18", "16", 4},
        {"016", "16", "张三", 2},  {" 15 ", "15", "O'Neil", 1}, {"17", "17", "2024", 3},
        {"99", "99", "99", 0},     {"16.0", "16.0", "16.0", 0}, {"16.5", "16.5", "16.5", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        ASSERT_NO_FATAL_FAILURE(typeOverBuyer(c.typed));
        EXPECT_EQ(dw().GetText().toStdString(), c.stored);
        press(w->widget(), Qt::Key_F4);
        ASSERT_TRUE(listShown());
        EXPECT_EQ(dw().dropDownList()->currentRow(), c.listed);
        press(dw().dropDownList(), Qt::Key_Escape);
        ASSERT_FALSE(listShown());
        ASSERT_EQ(dw().editor()->text(), QString::fromUtf8(c.typed));
        press(w->widget(), Qt::Key_Tab);
        EXPECT_EQ(stored().toStdString(), c.stored);
        EXPECT_EQ(dw().displayText(QStringLiteral("buyer"), 1).toStdString(), c.shown);
    }
    EXPECT_EQ(boxes.count(), 0);
}

// A name exactly as an entry shows it stands for that entry before one that
// shows it with spaces around it, or with other letter case, and so does the
// name typed with spaces around it; a name that only a look-alike shows
// stands for the look-alike (one without spaces around its name first, then
// the item's own one).
TEST_F(DwDropDownTyping, AnExactNameWinsOverALookAlike)
{
    DataWindowChild *child = nullptr;
    ASSERT_EQ(dw().GetChild(QStringLiteral("buyer"), &child), 1);
    child->ImportString(QString::fromUtf8("20\t红茶 \n21\t红茶\n22\t Kim\n23\tkim\n24\tLee\n"));
    struct Case {
        const char *typed;
        const char *stored;
        const char *shown;
    };
    const Case cases[] = {
        {"红茶", "21", "红茶"},        {"红茶 ", "20", "红茶 "},
        {"红茶\u3000", "21", "红茶"}, // trimmed, exactly 红茶
        {" Kim", "22", " Kim"},        {"kim", "23", "kim"},
        {"Kim", "22", " Kim"},         {"KIM", "23", "kim"},
        {"lee", "24", "Lee"},          {"o'neil", "15", "O'Neil"},
    };
    for (const Case &c : cases)
        ASSERT_NO_FATAL_FAILURE(expectTypedStandsFor(c.typed, c.stored, c.shown));
    EXPECT_EQ(boxes.count(), 0);
}

// A limit of an edit or of a drop-down that takes typing (a drop-down
// DataWindow's, a drop-down list's) cuts what is typed, pasted or set between
// characters (an emoji sequence, a flag, a letter with its accent), in UTF-16
// units as the limit counts; the item stores what the box kept. A masked item
// holds as many characters as its mask has places, whatever limit its edit
// style had.
TEST_F(DwDropDownTyping, ALimitCutsWhatIsEnteredBetweenCharacters)
{
    enum class How { Typed, Committed, Pasted, SetByProgram };
    const QString thumb = QStringLiteral("\U0001F44D");
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString flag = QStringLiteral("\U0001F1E8\U0001F1F3");
    const struct {
        const char *what;
        QString entered;
        How how;
        QString kept;
    } cases[] = {
        {"keys up to the limit", QStringLiteral("abcdef"), How::Typed, QStringLiteral("abcdef")},
        {"a key past the limit", QStringLiteral("abcdefg"), How::Typed, QStringLiteral("abcdef")},
        {"an emoji one unit short", QStringLiteral("abcde") + thumb, How::Pasted, QStringLiteral("abcde")},
        {"an emoji from an input method", QStringLiteral("abcde") + thumb, How::Committed,
         QStringLiteral("abcde")},
        {"a family of three", QStringLiteral("ab") + family, How::Pasted, QStringLiteral("ab")},
        {"a flag", QStringLiteral("abc") + flag, How::Pasted, QStringLiteral("abc")},
        {"a letter with its accent", QStringLiteral("abcdee\u0301"), How::Pasted, QStringLiteral("abcde")},
        {"what fits", QStringLiteral("ab") + thumb + thumb, How::Pasted,
         QStringLiteral("ab") + thumb + thumb},
        {"set by the program", QStringLiteral("abcde") + thumb, How::SetByProgram, QStringLiteral("abcde")},
    };
    ASSERT_EQ(dw().Modify(QStringLiteral("note.edit.limit=6 buyer.dddw.limit=6 town.ddlb.limit=6")),
              QString());
    for (const QString &column : {QStringLiteral("note"), QStringLiteral("buyer"), QStringLiteral("town")}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(column.toStdString() + ": " + c.what);
            dw().SetItem(1, column, Value(QString()));
            clickText(qPrintable(column));
            ASSERT_EQ(QApplication::focusWidget(), dw().editor());
            ASSERT_EQ(dw().GetColumnName(), column);
            switch (c.how) {
            case How::Typed:
                type(w->widget(), c.entered);
                break;
            case How::Committed:
                tallyra::test::commit(c.entered);
                break;
            case How::Pasted:
                tallyra::test::paste(w->widget(), c.entered);
                break;
            case How::SetByProgram:
                ASSERT_EQ(dw().SetText(c.entered), 1);
                break;
            }
            EXPECT_EQ(dw().editor()->text(), c.kept);
            // Leaving the box stores what it kept.
            ASSERT_EQ(dw().AcceptText(), 1);
            EXPECT_EQ(dw().GetItemString(1, column), c.kept);
            EXPECT_TRUE(dw().GetItemString(1, column).isValidUtf16());
        }
    }
    // Every place of the mask typed, more than the limit beside it.
    dw().SetItem(1, QStringLiteral("phone"), Value(QString()));
    clickText("phone");
    ASSERT_EQ(QApplication::focusWidget(), dw().editor());
    ASSERT_EQ(dw().GetColumnName(), QStringLiteral("phone"));
    press(w->widget(), Qt::Key_Home);
    type(w->widget(), QStringLiteral("1234567"));
    EXPECT_EQ(dw().editor()->displayText(), QStringLiteral("123-4567"));
    ASSERT_EQ(dw().AcceptText(), 1);
    EXPECT_EQ(dw().GetItemString(1, QStringLiteral("phone")), QStringLiteral("1234567"));
    EXPECT_EQ(boxes.count(), 0);
}
