// A DataWindow control that has the focus but no item taking typing (a list
// to read, a status line) shows where the focus is: a dotted frame around its
// current row, or inside the control when it has no row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <memory>

#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/Controls.h"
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

class ListWindow : public Window
{
public:
    explicit ListWindow(const QString &rows)
    {
        setWindowType(WindowType::Popup);
        Resize(2400, 1200);
        sle_1 = new SingleLineEdit(this, "sle_1");
        sle_1->setGeometry(40, 20, 800, 100);
        sle_1->setTabOrder(10);
        dw_1 = new DataWindow(this, "dw_1");
        dw_1->setGeometry(40, 160, 1800, 800);
        dw_1->setTabOrder(20);
        EXPECT_EQ(dw_1->Create(QString::fromUtf8(kReadOnlyList)), 1);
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

} // namespace

TEST(DwFocusMark, AListWithoutTypingShowsWhereTheFocusIs)
{
    setLogicalDpiForTesting(96);
    const struct {
        const char *what;
        const char *rows;
        long current; // 0: no row
    } cases[] = {{"rows", "n1\t1\nn2\t2\nn3\t3\n", 2}, {"no rows", "", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ListWindow w(QString::fromLatin1(c.rows));
        ASSERT_EQ(Open(&w), 1);
        QApplication::processEvents();
        QWidget *list = w.dw_1->view();
        QWidget *viewport = w.dw_1->view()->viewport();
        // A click into the list (on the row when there is one).
        const QPoint at = c.current ? w.dw_1->itemRect(c.current, QStringLiteral("name")).center()
                                    : viewport->rect().center();
        click(viewport, at);
        ASSERT_EQ(QApplication::focusWidget(), list) << describe(QApplication::focusWidget());
        EXPECT_EQ(w.dw_1->GetRow(), c.current);
        const QImage clicked = looks(list);
        clickCentre(w.sle_1->widget());
        const QImage left = looks(list);
        const QRect mark = differences(clicked, left).translated(viewport->mapFrom(list, QPoint(0, 0)));
        ASSERT_FALSE(mark.isEmpty()) << "nothing shows the focus";
        if (c.current) {
            // Around the current row, its whole width as far as it shows.
            const QRect row = w.dw_1->itemRect(c.current, QStringLiteral("name"));
            EXPECT_GE(mark.top(), row.top() - 1);
            EXPECT_LE(mark.bottom(), row.bottom() + 1);
            EXPECT_GE(mark.width(), viewport->width() - 4);
        } else {
            EXPECT_GE(mark.width(), viewport->width() - 4);
            EXPECT_GE(mark.height(), viewport->height() - 4);
        }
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

// A form whose second item is a check box: Tab brings the focus to it, and
// there is no edit to show a caret.
const char *kFormWithCheckBox = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=0 )
detail(height=400 color="16777215" )
table(column=(type=char(20) name=name dbname="t.name" )
 column=(type=char(1) values="	1/	0" name=ticked dbname="t.ticked" ) )
column(band=detail id=1 alignment="0" tabsequence=10 border="0" color="0" x="9" y="20" height="80" width="500" name=name font.face="Tahoma" font.height="-10" )
column(band=detail id=2 alignment="0" tabsequence=20 border="0" color="0" x="700" y="20" height="80" width="80" name=ticked checkbox.text="" checkbox.on="1" checkbox.off="0" font.face="Tahoma" font.height="-10" )
)SRD";

} // namespace

TEST(DwFocusMark, ACheckBoxItemWithTheFocusIsMarkedItself)
{
    setLogicalDpiForTesting(96);
    ListWindow w{QString()};
    ASSERT_EQ(w.dw_1->Create(QString::fromUtf8(kFormWithCheckBox)), 1);
    w.dw_1->InsertRow(0);
    ASSERT_EQ(Open(&w), 1);
    QApplication::processEvents();
    QWidget *list = w.dw_1->view();
    QWidget *viewport = w.dw_1->view()->viewport();
    click(viewport, w.dw_1->itemRect(1, QStringLiteral("name")).center());
    ASSERT_TRUE(w.dw_1->editing());
    press(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(w.dw_1->GetColumnName(), QStringLiteral("ticked"));
    ASSERT_EQ(QApplication::focusWidget(), list) << describe(QApplication::focusWidget());
    const QImage focused = looks(list);
    clickCentre(w.sle_1->widget());
    const QImage left = looks(list);
    const QRect mark = differences(focused, left).translated(viewport->mapFrom(list, QPoint(0, 0)));
    ASSERT_FALSE(mark.isEmpty()) << "nothing shows the focus";
    // Round the check box, not the whole form.
    const QRect item = w.dw_1->itemRect(1, QStringLiteral("ticked"));
    EXPECT_TRUE(item.adjusted(-4, -4, 4, 4).contains(mark))
        << "mark " << mark.x() << ',' << mark.y() << ' ' << mark.width() << 'x' << mark.height();
    EXPECT_GE(mark.width(), item.width() - 2);
    Close(&w);
    setLogicalDpiForTesting(0);
}
