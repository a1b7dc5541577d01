// Typing into the DataWindow control's items: limits and case, itemchanged and
// itemerror with their answers, masks, check boxes, radio buttons, protected and
// read-only items, edit styles and validation rules.
#include <gtest/gtest.h>

#include <QListWidget>

#include <memory>
#include <string>
#include <string_view>

#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/platform/datawindow/control/DwControlFixture.h"

using namespace dwcontroltest;

namespace
{

TEST_F(DwControl, EditLimitCaseAndItemChangedOrder)
{
    auto dw = makeGrid(3);
    Recorder rec;
    QString seenDuring;
    dw->setEvent("itemchanged", [&](const pb::EventArgs &a) {
        rec.log
            << QStringLiteral("itemchanged(%1,%2,%3)").arg(a[0].toString(), a[1].toString(), a[2].toString());
        seenDuring = dw->GetItemString(1, QStringLiteral("name"));
        return 0L;
    });
    click(dw->view()->viewport(), cell(*dw, "name", 1));
    ASSERT_TRUE(dw->editing());
    EXPECT_EQ(dw->GetColumnName(), "name");
    type(dw->editor(), "abcdefg");
    EXPECT_EQ(dw->editor()->text(), "ABCDE");
    EXPECT_EQ(dw->GetText(), "ABCDE");
    key(dw->editor(), Qt::Key_Tab);
    EXPECT_EQ(rec.log, QStringList({"itemchanged(1,name,ABCDE)"}));
    EXPECT_EQ(seenDuring, "n1");
    EXPECT_EQ(dw->GetItemString(1, QStringLiteral("name")), "ABCDE");
    EXPECT_EQ(dw->GetColumnName(), "qty");
}

TEST_F(DwControl, ItemChangedAnswersAndSetItemInside)
{
    auto dw = makeGrid(3);
    int raised = 0;
    long answer = 1;
    dw->setEvent("itemchanged", [&](const pb::EventArgs &a) {
        ++raised;
        // Setting another item here raises nothing again.
        dw->SetItem(a[0].toLong(), QStringLiteral("qty"), Value(99));
        return answer;
    });
    ASSERT_EQ(dw->SetColumn(QStringLiteral("name")), 1);
    ASSERT_TRUE(dw->editing());
    type(dw->editor(), "x");
    EXPECT_EQ(dw->AcceptText(), -1); // answer 1: rejected, focus stays
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(dw->GetItemString(1, QStringLiteral("name")), "n1");
    key(dw->editor(), Qt::Key_Down);
    EXPECT_EQ(dw->GetRow(), 1);
    EXPECT_EQ(raised, 2);
    answer = 0;
    EXPECT_EQ(dw->AcceptText(), 1);
    EXPECT_EQ(raised, 3);
    EXPECT_EQ(dw->GetItemNumber(1, QStringLiteral("qty")), 99);
    EXPECT_EQ(dw->AcceptText(), 1); // nothing typed since: no event
    EXPECT_EQ(raised, 3);
    EXPECT_EQ(dw->SetItem(1, QStringLiteral("name"), Value("zz")), 1);
    EXPECT_EQ(raised, 3);
    EXPECT_EQ(dw->GetText(), "zz");
}

TEST_F(DwControl, ItemErrorAnswers)
{
    struct Case {
        long answer;
        int expectBoxes;
        int expectAccept;
        double expectQty;
    };
    const Case cases[] = {{0, 1, -1, 5}, {1, 0, -1, 5}, {3, 0, 1, 5}};
    for (const Case &c : cases) {
        auto dw = makeGrid(1);
        boxes = 0;
        int errors = 0;
        dw->setEvent("itemerror", [&](const pb::EventArgs &a) {
            ++errors;
            EXPECT_EQ(a[2].toString(), "abc");
            return c.answer;
        });
        ASSERT_EQ(dw->SetColumn(QStringLiteral("qty")), 1);
        dw->editor()->selectAll();
        type(dw->editor(), "abc");
        EXPECT_EQ(dw->AcceptText(), c.expectAccept) << c.answer;
        EXPECT_EQ(errors, 1);
        EXPECT_EQ(boxes, c.expectBoxes) << c.answer;
        EXPECT_EQ(dw->GetItemNumber(1, QStringLiteral("qty")), c.expectQty);
    }
}

// A typed number's commas group thousands or make it no number: "12,50"
// typed with a decimal comma is not 1250.
TEST_F(DwControl, ATypedNumberReadsItsCommasOnlyAsThousands)
{
    const struct {
        const char *typed;
        int errors;
        double qty;
    } cases[] = {{"1,250", 0, 1250}, {"12,50", 1, 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        auto dw = makeGrid(1);
        int errors = 0;
        dw->setEvent("itemerror", [&](const pb::EventArgs &) {
            ++errors;
            return 1L;
        });
        ASSERT_EQ(dw->SetColumn(QStringLiteral("qty")), 1);
        dw->editor()->selectAll();
        type(dw->editor(), c.typed);
        dw->AcceptText();
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(dw->GetItemNumber(1, QStringLiteral("qty")), c.qty);
    }
}

TEST_F(DwControl, EditMaskCheckBoxAndProtect)
{
    auto dw = makeGrid(3);
    Recorder rec;
    rec.watch(*dw, {"itemchanged"});
    ASSERT_EQ(dw->SetColumn(QStringLiteral("paytime")), 1);
    EXPECT_EQ(dw->editor()->text(), "2024-03-01 10:00:00");
    dw->editor()->selectAll();
    type(dw->editor(), "20240415083005");
    EXPECT_EQ(dw->AcceptText(), 1);
    EXPECT_EQ(dw->GetItemDateTime(1, QStringLiteral("paytime")),
              pb::wallClock(QDate(2024, 4, 15), QTime(8, 30, 5)));
    EXPECT_EQ(rec.log, QStringList({"itemchanged(1,paytime,2024-04-15 08:30:05)"}));

    rec.log.clear();
    click(dw->view()->viewport(), cell(*dw, "flag", 2));
    EXPECT_EQ(dw->GetRow(), 2);
    EXPECT_EQ(rec.log, QStringList({"itemchanged(2,flag,1)"}));
    EXPECT_EQ(dw->GetItemString(2, QStringLiteral("flag")), "1");
    click(dw->view()->viewport(), cell(*dw, "flag", 2));
    EXPECT_EQ(dw->GetItemString(2, QStringLiteral("flag")), "0");

    // Row 3 has qty 200: its name is protected.
    click(dw->view()->viewport(), cell(*dw, "name", 3));
    EXPECT_EQ(dw->GetRow(), 3);
    EXPECT_FALSE(dw->editing() && dw->GetColumnName() == "name")
        << dw->GetColumnName().toStdString() << dw->GetItemNumber(3, QStringLiteral("qty"));
    // Read-only: nothing is edited.
    dw->Modify(QStringLiteral("datawindow.readonly=yes"));
    EXPECT_EQ(dw->Describe(QStringLiteral("datawindow.readonly")), "yes");
    click(dw->view()->viewport(), cell(*dw, "name", 1));
    EXPECT_FALSE(dw->editing());
}

TEST_F(DwControl, RadioButtonsPickByClick)
{
    DataWindow dw(nullptr, QStringLiteral("dw_form"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kForm)), 1);
    dw.view()->resize(500, 300);
    dw.InsertRow(0);
    dw.SetItem(1, QStringLiteral("kind"), Value("A"));
    const int x0 = pb::xUnitsToPixels(457), w = pb::xUnitsToPixels(1371);
    const int y = pb::yUnitsToPixels(460);
    struct Case {
        int third;
        const char *data;
    };
    for (const Case &c : {Case{2, "C"}, Case{1, "B"}, Case{0, "A"}}) {
        click(dw.view()->viewport(), QPoint(x0 + c.third * w / 3 + 10, y));
        EXPECT_EQ(dw.GetItemString(1, QStringLiteral("kind")), c.data);
    }
}

const char *kStyles = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=500 color="536870912" )
table(column=(type=char(10) name=pwd dbname="t.pwd" )
 column=(type=char(10) name=ro dbname="t.ro" )
 column=(type=char(10) name=city dbname="t.city" values="杭州	HZ/上海	SH/" )
 column=(type=char(10) name=town dbname="t.town" values="杭州	HZ/上海	SH/" )
 column=(type=char(20) name=kind dbname="t.kind" ) )
column(band=detail id=1 tabsequence=10 x="9" y="0" height="80" width="400" name=pwd edit.password=yes )
column(band=detail id=2 tabsequence=20 x="9" y="100" height="80" width="400" name=ro edit.displayonly=yes )
column(band=detail id=3 tabsequence=30 x="9" y="200" height="80" width="400" name=city ddlb.limit=0 ddlb.allowedit=no )
column(band=detail id=4 tabsequence=40 x="9" y="300" height="80" width="400" name=town ddlb.limit=0 ddlb.allowedit=yes )
column(band=detail id=5 tabsequence=50 x="9" y="400" height="80" width="400" name=kind dddw.name=d_kind_test dddw.displaycolumn=dname dddw.datacolumn=code dddw.allowedit=yes )
)SRD";

TEST_F(DwControl, EditStyleFlagsAndTypedText)
{
    DataWindow dw(nullptr, QStringLiteral("dw_styles"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kStyles)), 1);
    dw.view()->resize(400, 400);
    pb::DataWindowChild *child = nullptr;
    ASSERT_EQ(dw.GetChild(QStringLiteral("kind"), &child), 1);
    child->ImportString(QString::fromUtf8("K1\t零售\nK2\t批发\n"));
    dw.ImportString(QString::fromUtf8("abc\tfixed\tHZ\tHZ\tK1\n"));

    struct Case {
        const char *column;
        bool password;
        bool readOnly;
        const char *shown;
    };
    const Case cases[] = {
        {"pwd", true, false, "abc"},    {"ro", false, true, "fixed"},   {"city", false, true, "杭州"},
        {"town", false, false, "杭州"}, {"kind", false, false, "零售"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(dw.SetColumn(QString::fromUtf8(c.column)), 1) << c.column;
        ASSERT_TRUE(dw.editing()) << c.column;
        EXPECT_EQ(dw.editor()->echoMode() == QLineEdit::Password, c.password) << c.column;
        EXPECT_EQ(dw.editor()->isReadOnly(), c.readOnly) << c.column;
        EXPECT_EQ(dw.editor()->text(), QString::fromUtf8(c.shown)) << c.column;
    }
    // Typed text: a shown value stores its data, other text is kept where the
    // object allows typing.
    struct Typed {
        const char *column;
        const char *text;
        const char *stored;
    };
    const Typed typed[] = {
        {"town", "上海", "SH"}, {"town", "北京", "北京"}, {"kind", "批发", "K2"}, {"kind", "团购", "团购"}};
    for (const Typed &t : typed) {
        ASSERT_EQ(dw.SetColumn(QString::fromUtf8(t.column)), 1);
        dw.SetText(QString::fromUtf8(t.text));
        EXPECT_EQ(dw.AcceptText(), 1) << t.text;
        EXPECT_EQ(dw.GetItemString(1, QString::fromUtf8(t.column)), QString::fromUtf8(t.stored)) << t.text;
    }
}

// A quantity must be positive and typed in at most three digits; a code has
// three characters and no message of its own.
const char *kRules = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
header(height=0 color="536870912" )
detail(height=200 color="16777215" )
table(column=(type=long name=qty dbname="t.qty" validation="qty > 0 and len(gettext()) < 4" validationmsg="'数量不能是 ' + gettext()" )
 column=(type=char(10) name=code dbname="t.code" validation="len(code) = 3" )
 column=(type=datetime name=paid dbname="t.paid" validation="string(paid, 'yyyy') >= '2016'" ) )
column(band=detail id=1 tabsequence=10 border="0" color="0" x="9" y="0" height="80" width="400" name=qty background.mode="1" )
column(band=detail id=2 tabsequence=20 border="0" color="0" x="9" y="100" height="80" width="400" name=code background.mode="1" )
column(band=detail id=3 tabsequence=30 border="0" color="0" x="9" y="200" height="80" width="400" name=paid format="yyyy-mm-dd hh:mm:ss" background.mode="1" )
)SRD";

TEST_F(DwControl, ValidationRuleRefusesTypedValues)
{
    struct Case {
        const char *column;
        const char *typed;
        long answer; // of itemerror
        int accepted;
        int errors;
        int changes;
        const char *box; // null: no message box
        const char *stored;
        const char *shown; // in the edit afterwards
    };
    const Case cases[] = {
        // The rule sees the typed value under the column's name.
        {"qty", "0", 0, -1, 1, 0, "数量不能是 0", "5", "0"},
        {"qty", "0", 1, -1, 1, 0, nullptr, "5", "0"},
        {"qty", "0", 2, 1, 1, 0, nullptr, "0", "0"},
        {"qty", "0", 3, 1, 1, 0, nullptr, "5", "5"},
        // gettext() is the typed text.
        {"qty", "1234", 0, -1, 1, 0, "数量不能是 1234", "5", "1234"},
        {"code", "ab", 0, -1, 1, 0, "项目“ab”没有通过有效性检查。", "abc", "ab"},
        // The box quotes a text on one line and cut short, and tells a
        // column's width that the text is longer than.
        {"code", "a\nbc", 0, -1, 1, 0, "项目“a bc”没有通过有效性检查。", "abc", "a\nbc"},
        {"code", "abcdefghijklmnopqrstuvwxyz", 0, -1, 1, 0,
         "项目“abcdefghijklmnopqrst…”超过10个字符，没有通过有效性检查。", "abc",
         "abcdefghijklmnopqrstuvwxyz"},
        // Text that is no number fails before the rule, once, and is never stored.
        {"qty", "x", 2, -1, 1, 0, nullptr, "5", "x"},
        {"qty", "42", 0, 1, 0, 1, nullptr, "42", "42"},
        // A rule drawing the edited date-time reads the typed one, not the stored one.
        {"paid", "2017-03-04 05:06:07", 0, 1, 0, 1, nullptr, "2017-03-04 05:06:07", "2017-03-04 05:06:07"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.typed + " answer " + std::to_string(c.answer));
        DataWindow dw(nullptr, QStringLiteral("dw_rules"));
        ASSERT_EQ(dw.Create(QString::fromUtf8(kRules)), 1);
        dw.view()->resize(300, 200);
        dw.ImportString(QStringLiteral("5\tabc\t2015-01-01 00:00:00\n"));
        pb::ScopedMessageBoxAnswers boxes;
        int errors = 0, changes = 0;
        dw.setEvent("itemerror", [&](const pb::EventArgs &a) {
            ++errors;
            EXPECT_EQ(a[2].toString(), QString::fromUtf8(c.typed));
            return c.answer;
        });
        dw.setEvent("itemchanged", [&](const pb::EventArgs &) {
            ++changes;
            return 0L;
        });
        ASSERT_EQ(dw.SetColumn(QString::fromUtf8(c.column)), 1);
        dw.SetText(QString::fromUtf8(c.typed));
        EXPECT_EQ(dw.AcceptText(), c.accepted);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(changes, c.changes);
        EXPECT_EQ(boxes.count(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.box));
        }
        EXPECT_EQ(dw.GetItemString(1, QString::fromUtf8(c.column)), QString::fromUtf8(c.stored));
        EXPECT_EQ(dw.editor()->text(), QString::fromUtf8(c.shown));
    }

    // Leaving the item asks the rule too: a refused value keeps the focus.
    DataWindow dw(nullptr, QStringLiteral("dw_rules"));
    ASSERT_EQ(dw.Create(QString::fromUtf8(kRules)), 1);
    dw.ImportString(QStringLiteral("5\tabc\n"));
    dw.setEvent("itemerror", [](const pb::EventArgs &) { return 1L; });
    ASSERT_EQ(dw.SetColumn(QStringLiteral("qty")), 1);
    dw.SetText(QStringLiteral("-3"));
    key(dw.editor(), Qt::Key_Tab);
    EXPECT_EQ(dw.GetColumnName(), "qty");
    EXPECT_EQ(dw.GetItemNumber(1, QStringLiteral("qty")), 5);
}

} // namespace

// Entries that share a shown name with different data values, in each style
// that takes a name: a drop-down list with and without typing, a code table on
// a plain edit (which refuses Hangzhou by its rule), a drop-down DataWindow.
const char *kSameNames = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
detail(height=400 color="536870912" )
table(column=(type=char(10) name=town dbname="t.town" values="Hangzhou	HZ/Shanghai	SH1/Shanghai	SH2/" )
 column=(type=char(10) name=city dbname="t.city" values="Hangzhou	HZ/Shanghai	SH1/Shanghai	SH2/" )
 column=(type=char(10) name=area dbname="t.area" values="Hangzhou	HZ/Shanghai	SH1/Shanghai	SH2/" validation="area <> 'HZ'" )
 column=(type=char(10) name=kind dbname="t.kind" ) )
column(band=detail id=1 tabsequence=10 x="9" y="0" height="80" width="400" name=town ddlb.limit=0 ddlb.allowedit=yes )
column(band=detail id=2 tabsequence=20 x="9" y="100" height="80" width="400" name=city ddlb.limit=0 ddlb.allowedit=no )
column(band=detail id=3 tabsequence=30 x="9" y="200" height="80" width="400" name=area edit.codetable=yes )
column(band=detail id=4 tabsequence=40 x="9" y="300" height="80" width="400" name=kind dddw.name=d_kind_test dddw.displaycolumn=dname dddw.datacolumn=code dddw.allowedit=yes )
)SRD";

// A name typed stands for the entry the box shows when that bears the name,
// else for the entry the row was read with when that bears it (a name typed
// back after another), else for the first entry that shows it; whether the box
// is left or its list is opened over it and taken with Enter. The list opened
// over a stored value marks that value's own entry, so Enter keeps it. The
// data argument of the item's events is a name as typed, an entry taken from
// the list as its value; GetText answers the value being taken meanwhile.
TEST_F(DwControl, NameSharedByTwoEntriesIsTheItemsOwnOrTheOneReadOrTheFirst)
{
    enum How { Leave, List };
    struct Case {
        const char *column;
        const char *read;   // the value the row was read with
        const char *before; // the stored value the box opens with
        const char *typed;  // null: nothing typed
        How how;
        const char *entry;  // the value the text stands for (GetText), on leaving
        const char *stored; // the value afterwards
        const char *event;  // the one event raised, with its data and GetText
    };
    const Case cases[] = {
        {"town", "HZ", "HZ", "Shanghai", Leave, "SH1", "SH1", "itemchanged Shanghai SH1"},
        {"town", "HZ", "HZ", "Shanghai", List, nullptr, "SH1", "itemchanged SH1 SH1"},
        {"town", "HZ", "SH1", nullptr, List, nullptr, "SH1", "itemchanged SH1 SH1"},
        {"town", "HZ", "SH2", nullptr, List, nullptr, "SH2", "itemchanged SH2 SH2"},
        {"town", "HZ", "SH2", "Shanghai", Leave, "SH2", "SH2", "itemchanged Shanghai SH2"},
        {"town", "HZ", "SH2", "Shanghai", List, nullptr, "SH2", "itemchanged SH2 SH2"},
        {"town", "HZ", "SH2", "Hangzhou", Leave, "HZ", "HZ", "itemchanged Hangzhou HZ"},
        {"town", "HZ", "SH2", "Beijing", Leave, "Beijing", "Beijing", "itemchanged Beijing Beijing"},
        // Read as the second Shanghai, changed to Hangzhou, and typed back.
        {"town", "SH2", "HZ", "Shanghai", Leave, "SH2", "SH2", "itemchanged Shanghai SH2"},
        {"town", "SH2", "HZ", "Shanghai", List, nullptr, "SH2", "itemchanged SH2 SH2"},
        {"town", "SH2", "Beijing", "Shanghai", Leave, "SH2", "SH2", "itemchanged Shanghai SH2"},
        {"town", "SH2", "SH1", "Shanghai", Leave, "SH1", "SH1", "itemchanged Shanghai SH1"},
        {"city", "HZ", "SH1", nullptr, List, nullptr, "SH1", "itemchanged SH1 SH1"},
        {"city", "HZ", "SH2", nullptr, List, nullptr, "SH2", "itemchanged SH2 SH2"},
        {"area", "HZ", "HZ", "Shanghai", Leave, "SH1", "SH1", "itemchanged Shanghai SH1"},
        {"area", "HZ", "SH2", "Shanghai", Leave, "SH2", "SH2", "itemchanged Shanghai SH2"},
        {"area", "SH2", "HZ", "Shanghai", Leave, "SH2", "SH2", "itemchanged Shanghai SH2"},
        // Refused by the column's rule: the item keeps its value.
        {"area", "HZ", "SH2", "Hangzhou", Leave, "HZ", "SH2", "itemerror Hangzhou HZ"},
        {"kind", "K1", "K1", "Trade", Leave, "K2", "K2", "itemchanged Trade K2"},
        {"kind", "K1", "K1", "Trade", List, nullptr, "K2", "itemchanged K2 K2"},
        {"kind", "K1", "K2", nullptr, List, nullptr, "K2", "itemchanged K2 K2"},
        {"kind", "K1", "K3", nullptr, List, nullptr, "K3", "itemchanged K3 K3"},
        {"kind", "K1", "K3", "Trade", Leave, "K3", "K3", "itemchanged Trade K3"},
        {"kind", "K1", "K3", "Trade", List, nullptr, "K3", "itemchanged K3 K3"},
        {"kind", "K1", "K2", "Trade", Leave, "K2", "K2", "itemchanged Trade K2"},
        {"kind", "K1", "K3", "Retail", Leave, "K1", "K1", "itemchanged Retail K1"},
        {"kind", "K3", "K1", "Trade", Leave, "K3", "K3", "itemchanged Trade K3"},
        {"kind", "K3", "K1", "Trade", List, nullptr, "K3", "itemchanged K3 K3"},
    };
    for (const Case &c : cases) {
        const QString column = QString::fromUtf8(c.column);
        SCOPED_TRACE(std::string(c.column) + " read " + c.read + ", " + c.before + " " +
                     (c.typed ? c.typed : "-") + (c.how == List ? " list" : " leave"));
        DataWindow dw(nullptr, QStringLiteral("dw_same"));
        ASSERT_EQ(dw.Create(QString::fromUtf8(kSameNames)), 1);
        dw.view()->resize(400, 400);
        pb::DataWindowChild *child = nullptr;
        ASSERT_EQ(dw.GetChild(QStringLiteral("kind"), &child), 1);
        child->ImportString(QStringLiteral("K1\tRetail\nK2\tTrade\nK3\tTrade\n"));
        dw.ImportString(QStringLiteral("HZ\tHZ\tHZ\tK1\n"));
        dw.SetItem(1, column, Value(QString::fromUtf8(c.read)));
        dw.ResetUpdate(); // as read from the database
        dw.SetItem(1, column, Value(QString::fromUtf8(c.before)));
        QStringList events;
        dw.setEvent("itemchanged", [&](const pb::EventArgs &a) {
            events << QStringLiteral("itemchanged ") + a.value(2).toString() + u' ' + dw.GetText();
            return 0L;
        });
        dw.setEvent("itemerror", [&](const pb::EventArgs &a) {
            events << QStringLiteral("itemerror ") + a.value(2).toString() + u' ' + dw.GetText();
            return 1L; // refused without a message
        });
        ASSERT_EQ(dw.SetColumn(column), 1);
        if (c.typed) {
            ASSERT_FALSE(dw.editor()->isReadOnly());
            dw.editor()->selectAll();
            type(dw.editor(), QString::fromUtf8(c.typed));
            ASSERT_EQ(dw.editor()->text(), QString::fromUtf8(c.typed));
        }
        if (c.how == List) {
            key(dw.editor(), Qt::Key_F4);
            ASSERT_NE(dw.dropDownList(), nullptr);
            ASSERT_TRUE(dw.dropDownList()->isVisible());
            key(dw.dropDownList(), Qt::Key_Return);
        } else {
            EXPECT_EQ(dw.GetText().toStdString(), c.entry);
            EXPECT_EQ(dw.AcceptText(), c.entry == std::string_view(c.stored) ? 1 : -1);
        }
        EXPECT_EQ(dw.GetItemString(1, column).toStdString(), c.stored);
        EXPECT_EQ(events.join(QStringLiteral(" / ")).toStdString(), c.event);
    }
    EXPECT_EQ(boxes, 0);
}

namespace
{

// The form of the tests below, its drop-down filled, its row read with `read`
// in `column`.
std::unique_ptr<DataWindow> sameNamesForm(const QString &column, const char *read)
{
    auto dw = std::make_unique<DataWindow>(nullptr, QStringLiteral("dw_same"));
    EXPECT_EQ(dw->Create(QString::fromUtf8(kSameNames)), 1);
    dw->view()->resize(400, 400);
    pb::DataWindowChild *child = nullptr;
    EXPECT_EQ(dw->GetChild(QStringLiteral("kind"), &child), 1);
    if (child)
        child->ImportString(QStringLiteral("K1\tRetail\nK2\tTrade\nK3\tTrade\n"));
    dw->ImportString(QStringLiteral("HZ\tHZ\tHZ\tK1\n"));
    dw->SetItem(1, column, Value(QString::fromUtf8(read)));
    dw->ResetUpdate(); // as read from the database
    return dw;
}

// In the open list of the current item, the arrow keys move to the entry
// whose value is `value` and Enter takes it.
void takeFromList(DataWindow &dw, const QString &value)
{
    ASSERT_NE(dw.dropDownList(), nullptr);
    ASSERT_TRUE(dw.dropDownList()->isVisible());
    QList<QString> values;
    if (dw.GetColumnName() == u"kind")
        values = {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3")};
    else
        values = {QStringLiteral("HZ"), QStringLiteral("SH1"), QStringLiteral("SH2")};
    const int target = int(values.indexOf(value));
    ASSERT_GE(target, 0);
    QListWidget *list = dw.dropDownList();
    const auto press = [list](Qt::Key k) {
        QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(list, &e);
    };
    for (int i = 0; i < list->count() && list->currentRow() != target; ++i)
        press(list->currentRow() < target ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(list->currentRow(), target);
    press(Qt::Key_Return);
}

} // namespace

// Of two entries that show one name, the other one taken from the list is
// what the item's events read, as their data and from GetText, while the
// box shows no more than the name both bear.
TEST_F(DwControl, TheOtherOfTwoEntriesOfOneNameTakenFromTheListIsWhatTheEventsRead)
{
    const struct {
        const char *column;
        const char *before;
        const char *taken;
    } cases[] = {
        {"kind", "K2", "K3"},   {"kind", "K3", "K2"},   {"kind", "K1", "K3"},
        {"town", "SH1", "SH2"}, {"town", "SH2", "SH1"}, {"city", "SH1", "SH2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.before + " to " + c.taken);
        const QString column = QString::fromUtf8(c.column);
        auto dw = sameNamesForm(column, c.before);
        QStringList events;
        dw->setEvent("itemchanged", [&](const pb::EventArgs &a) {
            events << a.value(2).toString() + u' ' + dw->GetText();
            return 0L;
        });
        ASSERT_EQ(dw->SetColumn(column), 1);
        key(dw->editor(), Qt::Key_F4);
        ASSERT_NO_FATAL_FAILURE(takeFromList(*dw, QString::fromUtf8(c.taken)));
        EXPECT_EQ(dw->GetItemString(1, column).toStdString(), c.taken);
        EXPECT_EQ(events.join(QStringLiteral(" / ")).toStdString(), std::string(c.taken) + " " + c.taken);
    }
    EXPECT_EQ(boxes, 0);
}

// A name shared by two entries, typed back after another name, stands for
// the entry of that name the row last held in this edit, before the one it
// was read with and before the first of the name.
TEST_F(DwControl, ANameTypedBackIsTheEntryOfThatNameTheRowLastHeld)
{
    const struct {
        const char *column;
        const char *read;
        const char *steps; // "=X" takes the entry of value X from the list, else a name typed
        const char *stored;
    } cases[] = {
        {"kind", "K1", "=K3 Retail Trade", "K3"},
        {"kind", "K1", "=K3 =K2 Retail Trade", "K2"},
        {"kind", "K2", "=K3 Retail Trade", "K3"},
        {"kind", "K3", "=K2 Retail Trade", "K2"},
        {"kind", "K3", "Retail Trade", "K3"}, // nothing else held: as read
        {"kind", "K1", "Retail Trade", "K2"}, // never held one: the first
        {"town", "HZ", "=SH2 Hangzhou Shanghai", "SH2"},
        {"town", "SH2", "=SH1 Hangzhou Shanghai", "SH1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " read " + c.read + ": " + c.steps);
        const QString column = QString::fromUtf8(c.column);
        auto dw = sameNamesForm(column, c.read);
        ASSERT_EQ(dw->SetColumn(column), 1);
        for (const QString &step : QString::fromUtf8(c.steps).split(u' ')) {
            if (step.startsWith(u'=')) {
                key(dw->editor(), Qt::Key_F4);
                ASSERT_NO_FATAL_FAILURE(takeFromList(*dw, step.mid(1)));
                ASSERT_EQ(dw->GetItemString(1, column), step.mid(1));
            } else {
                dw->editor()->selectAll();
                type(dw->editor(), step);
                ASSERT_EQ(dw->AcceptText(), 1);
            }
        }
        EXPECT_EQ(dw->GetItemString(1, column).toStdString(), c.stored);
    }
    EXPECT_EQ(boxes, 0);
}
