// A DataWindow control that has the focus but no item taking typing (a list
// to read, a status line) shows where the focus is: a dotted frame around its
// current row where it shows, or inside the control when it has no row; an
// item without a caret (a check box, a drop-down without typing) is marked
// itself. Every mark shows on what lies under it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <memory>

#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Units.h"
#include "platform/runtime/Window.h"
#include "tests/support/OnScreen.h"
#include "tests/support/UserInput.h"

using namespace pb;
using tallyra::test::click;
using tallyra::test::clickCentre;
using tallyra::test::describe;
using tallyra::test::looks;
using tallyra::test::press;

namespace
{

// A list whose items take no typing.
const char *kReadOnlyList = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=1 )
header(height=80 color="12632256" )
detail(height=80 color="16777215" )
table(column=(type=char(20) name=name dbname="t.name" )
 column=(type=long name=qty dbname="t.qty" ) )
text(band=header alignment="0" text="名称" border="0" color="0" x="9" y="4" height="72" width="500" name=name_t )
column(band=detail id=1 alignment="0" border="0" color="0" x="9" y="0" height="80" width="500" name=name font.face="Tahoma" font.height="-10" )
column(band=detail id=2 alignment="1" border="0" color="0" x="520" y="0" height="80" width="300" name=qty font.face="Tahoma" font.height="-10" )
)SRD";

// A status line: one row taller than the control, on the button face, no
// header, no border of its own.
const char *kStatusLine = R"SRD(release 12.5;
datawindow(units=0 color=67108864 processing=0 )
header(height=0 color="536870912" )
detail(height=140 color="536870912" )
table(column=(type=char(20) name=name dbname="t.name" ) )
text(band=detail alignment="0" text="欢迎使用" border="0" color="0" x="18" y="16" height="60" width="600" name=st_1 font.face="Tahoma" font.height="-10" background.mode="1" background.color="536870912" )
)SRD";

class ListWindow : public Window
{
public:
    explicit ListWindow(const QString &rows, const char *srd = kReadOnlyList, int height = 800)
    {
        setWindowType(WindowType::Popup);
        Resize(2400, 1200);
        sle_1 = new SingleLineEdit(this, "sle_1");
        sle_1->setGeometry(40, 20, 800, 100);
        sle_1->setTabOrder(10);
        dw_1 = new DataWindow(this, "dw_1");
        dw_1->setGeometry(40, 160, 1800, height);
        dw_1->setTabOrder(20);
        EXPECT_EQ(dw_1->Create(QString::fromUtf8(srd)), 1);
        dw_1->ImportString(rows);
    }
    SingleLineEdit *sle_1;
    DataWindow *dw_1;
};

// Where two pictures of one size differ.
QRect differences(const QImage &a, const QImage &b)
{
    QRect r;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                r |= QRect(x, y, 1, 1);
    return r;
}

// The mark shows on what lies under it: its dots differ clearly in lightness
// from what they cover (light on a dark row, dark on a light one), but for
// the few on the lines that cross it.
void expectContrast(const QImage &focused, const QImage &left)
{
    int dots = 0, faint = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            if (focused.pixel(x, y) != left.pixel(x, y)) {
                ++dots;
                if (std::abs(qGray(focused.pixel(x, y)) - qGray(left.pixel(x, y))) < 100)
                    ++faint;
            }
    EXPECT_LE(faint, dots / 20) << faint << " of the mark's " << dots
                                << " dots hardly differ from what they cover";
}

// Dots of the mark in picture row `y` between the columns `left` and `right`.
int dotsAlong(const QImage &focused, const QImage &left, int y, int from, int to)
{
    int dots = 0;
    for (int x = std::max(0, from); x <= std::min(to, focused.width() - 1); ++x)
        dots += focused.pixel(x, y) != left.pixel(x, y);
    return dots;
}

} // namespace

TEST(DwFocusMark, AListWithoutTypingShowsWhereTheFocusIs)
{
    setLogicalDpiForTesting(96);
    QString many;
    for (int i = 1; i <= 40; ++i)
        many += QStringLiteral("n%1\t%1\n").arg(i);
    const struct {
        const char *what;
        QString rows;
        long current; // 0: no row
        bool selected = false;
        const char *srd = kReadOnlyList;
        int height = 800;
    } cases[] = {
        {"rows", QStringLiteral("n1\t1\nn2\t2\nn3\t3\n"), 2},
        {"no rows", QString(), 0},
        // Light on the selection's dark colour.
        {"a selected row", QStringLiteral("n1\t1\nn2\t2\nn3\t3\n"), 2, true},
        // Round the row where it shows once the list has scrolled down to it.
        {"a long list scrolled down", many, 30},
        {"a status line", QStringLiteral("n1\n"), 1, false, kStatusLine, 104},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow w(c.rows, c.srd, c.height);
        ASSERT_EQ(Open(&w), 1);
        QApplication::processEvents();
        QWidget *list = w.dw_1->view();
        QWidget *viewport = w.dw_1->view()->viewport();
        if (c.current > 1) {
            ASSERT_EQ(w.dw_1->ScrollToRow(c.current), 1);
        }
        if (c.selected)
            w.dw_1->SelectRow(c.current, true);
        // A click into the list (on the row when there is one).
        const QRect item = c.current ? w.dw_1->itemRect(c.current, QStringLiteral("name")) : QRect();
        const QPoint at =
            item.isNull() ? viewport->rect().center() : QPoint(viewport->width() / 2, item.center().y());
        click(viewport, at);
        ASSERT_EQ(QApplication::focusWidget(), list) << describe(QApplication::focusWidget());
        EXPECT_EQ(w.dw_1->GetRow(), c.current);
        const QImage clicked = looks(list);
        clickCentre(w.sle_1->widget());
        const QImage left = looks(list);
        const QRect mark = differences(clicked, left).translated(viewport->mapFrom(list, QPoint(0, 0)));
        ASSERT_FALSE(mark.isEmpty()) << "nothing shows the focus";
        expectContrast(clicked, left);
        if (c.current) {
            // Around the current row, its whole width as far as it shows.
            const QRect row =
                item.isNull() ? viewport->rect()
                              : item.adjusted(0, -yUnitsToPixels(4), 0, yUnitsToPixels(4)) & viewport->rect();
            EXPECT_GE(mark.top(), row.top() - 1);
            EXPECT_LE(mark.bottom(), row.bottom() + 1);
            EXPECT_GE(mark.width(), viewport->width() - 4);
        } else {
            EXPECT_GE(mark.width(), viewport->width() - 4);
            EXPECT_GE(mark.height(), viewport->height() - 4);
        }
        // Two dots deep along its top, where a line of single dots would
        // hardly show.
        const QRect inList = mark.translated(viewport->mapTo(list, QPoint(0, 0)));
        for (int y : {inList.top(), inList.top() + 1})
            EXPECT_GE(dotsAlong(clicked, left, y, inList.left(), inList.right()), inList.width() / 3)
                << "row " << y - inList.top() << " of the mark";
        // The Tab key brings it back.
        press(w.widget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), list) << describe(QApplication::focusWidget());
        EXPECT_EQ(looks(list), clicked);
        Close(&w);
    }
    setLogicalDpiForTesting(0);
}

namespace
{

// Forms whose second item has no caret to show the focus: a check box (the
// form itself holds the focus) and a drop-down list without typing, empty.
const char *kFormWithCheckBox = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
detail(height=400 color="16777215" )
table(column=(type=char(20) name=name dbname="t.name" )
 column=(type=char(1) values="	1/	0" name=ticked dbname="t.ticked" ) )
column(band=detail id=1 alignment="0" tabsequence=10 border="0" color="0" x="9" y="20" height="80" width="500" name=name font.face="Tahoma" font.height="-10" )
column(band=detail id=2 alignment="0" tabsequence=20 border="0" color="0" x="700" y="20" height="80" width="80" name=ticked checkbox.text="" checkbox.on="1" checkbox.off="0" font.face="Tahoma" font.height="-10" )
)SRD";

const char *kFormWithDropDown = R"SRD(release 12.5;
datawindow(units=0 color=15780518 processing=0 )
detail(height=400 color="536870912" )
table(column=(type=char(20) name=name dbname="t.name" )
 column=(type=char(10) name=paid dbname="t.paid" values="是	1/否	0/" ) )
column(band=detail id=1 alignment="0" tabsequence=10 border="5" color="0" x="40" y="20" height="88" width="500" name=name background.mode="2" background.color="16777215" font.face="Tahoma" font.height="-10" )
column(band=detail id=2 alignment="0" tabsequence=20 border="5" color="0" x="40" y="160" height="88" width="600" name=paid ddlb.limit=0 ddlb.allowedit=no ddlb.useasborder=yes background.mode="2" background.color="16777215" font.face="Tahoma" font.height="-10" )
)SRD";

} // namespace

TEST(DwFocusMark, AnItemWithoutACaretIsMarkedItself)
{
    setLogicalDpiForTesting(96);
    const struct {
        const char *what;
        const char *srd;
        const char *column;
        bool inEdit; // the focus is in the control's edit, else on the control
    } cases[] = {
        {"a check box", kFormWithCheckBox, "ticked", false},
        {"an empty drop-down list", kFormWithDropDown, "paid", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow w{QString()};
        ASSERT_EQ(w.dw_1->Create(QString::fromUtf8(c.srd)), 1);
        w.dw_1->InsertRow(0);
        ASSERT_EQ(Open(&w), 1);
        QApplication::processEvents();
        QWidget *list = w.dw_1->view();
        QWidget *viewport = w.dw_1->view()->viewport();
        click(viewport, w.dw_1->itemRect(1, QStringLiteral("name")).center());
        ASSERT_TRUE(w.dw_1->editing());
        press(w.widget(), Qt::Key_Tab);
        ASSERT_EQ(w.dw_1->GetColumnName(), QString::fromLatin1(c.column));
        ASSERT_EQ(QApplication::focusWidget(), c.inEdit ? static_cast<QWidget *>(w.dw_1->editor()) : list)
            << describe(QApplication::focusWidget());
        if (c.inEdit) {
            ASSERT_TRUE(w.dw_1->editor()->text().isEmpty());
        }
        const QImage focused = looks(list);
        clickCentre(w.sle_1->widget());
        const QImage left = looks(list);
        const QRect mark = differences(focused, left).translated(viewport->mapFrom(list, QPoint(0, 0)));
        ASSERT_FALSE(mark.isEmpty()) << "nothing shows the focus";
        expectContrast(focused, left);
        // Round the item, not the whole form.
        const QRect item = w.dw_1->itemRect(1, QString::fromLatin1(c.column));
        EXPECT_TRUE(item.adjusted(-4, -4, 4, 4).contains(mark))
            << "mark " << mark.x() << ',' << mark.y() << ' ' << mark.width() << 'x' << mark.height();
        EXPECT_GE(mark.width(), item.width() * 2 / 3);
        Close(&w);
    }
    setLogicalDpiForTesting(0);
}
