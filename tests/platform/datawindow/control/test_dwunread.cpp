// A list whose read failed never looks like an empty one: it shows its header
// and, in place of rows and totals, the note that it was not read. A list
// that holds no row for any other reason shows no such note.
#include <gtest/gtest.h>

#include <functional>

#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/support/DrawnTexts.h"

using pb::DataWindow;
using tallyra::test::DrawnTexts;

namespace
{

const char *kList = R"SRD(release 12.5;
datawindow(units=0 color=16777215 processing=1 )
header(height=80 color="12632256" )
summary(height=80 color="16777215" )
detail(height=80 color="16777215" )
table(column=(type=char(20) name=name dbname="t.name" )
 column=(type=long name=qty dbname="t.qty" )
 retrieve="SELECT name, qty FROM t" )
text(band=header alignment="0" text="名称" border="0" color="0" x="9" y="4" height="72" width="500" name=name_t )
text(band=header alignment="0" text="数量" border="0" color="0" x="520" y="4" height="72" width="300" name=qty_t )
column(band=detail id=1 alignment="0" border="0" color="0" x="9" y="0" height="80" width="500" name=name )
column(band=detail id=2 alignment="1" border="0" color="0" x="520" y="0" height="80" width="300" name=qty )
text(band=summary alignment="0" text="合计" border="0" color="0" x="9" y="0" height="80" width="500" name=total_t )
compute(band=summary alignment="1" expression="sum(qty for all)" border="0" color="0" x="520" y="0" height="80" width="300" format="0" name=c_total )
)SRD";

const QString kNote = QStringLiteral("数据没有读出，请稍后刷新。");

class DwUnread : public ::testing::Test
{
protected:
    void SetUp() override { DataWindow::setNotReadNote(kNote); }
    void TearDown() override { DataWindow::setNotReadNote(QString()); }
};

TEST_F(DwUnread, OnlyAListWhoseReadFailedShowsTheNoteAndItsHeaderStays)
{
    const struct {
        const char *what;
        std::function<void(DataWindow &)> make;
        bool notRead;
    } cases[] = {
        {"a list never read", [](DataWindow &) {}, false},
        {"a list emptied", [](DataWindow &d) { d.Reset(); }, false},
        {"a list whose rows were all deleted",
         [](DataWindow &d) {
             d.ImportString(QStringLiteral("a\t1\n"));
             d.DeleteRow(1);
         },
         false},
        // No transaction to read through: the read fails.
        {"a list whose read failed", [](DataWindow &d) { EXPECT_EQ(d.Retrieve(), -1); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pb::ScopedMessageBoxAnswers boxes;
        DataWindow dw(nullptr, QStringLiteral("dw_list"));
        ASSERT_EQ(dw.Create(QString::fromUtf8(kList)), 1);
        dw.view()->resize(500, 300);
        c.make(dw);
        ASSERT_EQ(dw.RowCount(), 0);
        ASSERT_EQ(dw.retrieveFailed(), c.notRead);
        const DrawnTexts shown(dw);
        // The header names the list either way.
        EXPECT_TRUE(shown.contains(QStringLiteral("名称")) && shown.contains(QStringLiteral("数量")))
            << shown.joined().toStdString();
        EXPECT_EQ(shown.contains(kNote), c.notRead) << shown.joined().toStdString();
        // An empty list read totals nothing; an unread one shows no total at all.
        EXPECT_EQ(shown.contains(QStringLiteral("合计")), !c.notRead) << shown.joined().toStdString();
    }
}

} // namespace
