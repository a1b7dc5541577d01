// The DataWindow control's drop-downs: the name shown and the id stored, the
// arrow button, and the list opened by key or click.
#include <gtest/gtest.h>

#include <QListWidget>

#include "tests/platform/datawindow/control/DwControlFixture.h"

using namespace dwcontroltest;

namespace
{

TEST_F(DwControl, DropDownDataWindowShowsNameStoresId)
{
    auto dw = makeGrid(1);
    Recorder rec;
    rec.watch(*dw, {"itemchanged"});
    QImage before = shot(*dw);
    ASSERT_EQ(dw->SetColumn(QStringLiteral("pid")), 1);
    EXPECT_EQ(dw->editor()->text(), QString::fromUtf8("苹果"));
    EXPECT_TRUE(dw->editor()->isReadOnly());
    key(dw->editor(), Qt::Key_F4);
    QListWidget *list = dw->dropDownList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentRow(), 0);
    key(list, Qt::Key_Down);
    key(list, Qt::Key_Return);
    EXPECT_EQ(rec.log, QStringList({"itemchanged(1,pid,12)"}));
    EXPECT_EQ(dw->GetItemNumber(1, QStringLiteral("pid")), 12);
    EXPECT_EQ(dw->editor()->text(), QString::fromUtf8("香蕉"));
    EXPECT_EQ(dw->GetText(), "12");
}

TEST_F(DwControl, DropDownShowsItsArrowAndOpensOnAClickWhenAlreadyCurrent)
{
    auto dw = makeGrid(1);
    const int right = pb::xUnitsToPixels(2245 + 600) - 1;
    auto arrowPixel = [&](const QImage &img) { return qGray(img.pixel(right - 9, rowMid(1))); };
    EXPECT_GE(arrowPixel(shot(*dw)), 110) << "no arrow unless the column asks for it";
    ASSERT_EQ(dw->Modify(QStringLiteral("pid.dddw.useasborder=yes")), QString());
    QApplication::processEvents();
    EXPECT_LT(arrowPixel(shot(*dw)), 100) << "the arrow of the drop-down's button";

    // The item is current already: a click lands on its editor, and still opens the list.
    ASSERT_EQ(dw->SetColumn(QStringLiteral("pid")), 1);
    ASSERT_TRUE(dw->editor()->isVisible());
    click(dw->editor(), dw->editor()->rect().center());
    ASSERT_NE(dw->dropDownList(), nullptr);
    EXPECT_TRUE(dw->dropDownList()->isVisible());
}

// The current item of a drop-down keeps its button: the arrow stays drawn and a
// click on it opens the list, whether the drop-down takes typing or not. A click
// where typing is allowed, left of the button, only places the caret.
TEST_F(DwControl, CurrentDropDownKeepsItsArrowButton)
{
    for (const bool allowEdit : {false, true}) {
        SCOPED_TRACE(allowEdit ? "typing allowed" : "no typing");
        auto dw = makeGrid(1);
        ASSERT_EQ(dw->Modify(QStringLiteral("pid.dddw.useasborder=yes pid.dddw.allowedit=%1")
                                 .arg(allowEdit ? "yes" : "no")),
                  QString());
        ASSERT_EQ(dw->SetColumn(QStringLiteral("pid")), 1);
        QApplication::processEvents();
        ASSERT_TRUE(dw->editor()->isVisible());
        ASSERT_EQ(dw->editor()->isReadOnly(), !allowEdit);

        const int right = pb::xUnitsToPixels(2245 + 600) - 1;
        const QPoint arrow(right - 9, rowMid(1));
        EXPECT_LT(qGray(shot(*dw).pixel(arrow)), 100) << "the arrow is drawn while the item is current";

        // A click goes to whichever widget lies under the pointer.
        auto clickAt = [&](QPoint at) {
            QWidget *vp = dw->view()->viewport();
            QWidget *target = vp->childAt(at);
            if (!target)
                target = vp;
            click(target, target->mapFrom(vp, at));
        };
        if (allowEdit) {
            clickAt(cell(*dw, QStringLiteral("pid"), 1) - QPoint(20, 0));
            EXPECT_TRUE(!dw->dropDownList() || !dw->dropDownList()->isVisible())
                << "a click on the text of an editable drop-down opens nothing";
        }
        clickAt(arrow);
        ASSERT_NE(dw->dropDownList(), nullptr);
        EXPECT_TRUE(dw->dropDownList()->isVisible());
        EXPECT_EQ(dw->dropDownList()->count(), 2);
        EXPECT_GE(dw->dropDownList()->width(), pb::xUnitsToPixels(600) - 2) << "as wide as the item";
        dw->dropDownList()->hide();
    }
}

} // namespace
