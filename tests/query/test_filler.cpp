// The condition dialogs' drop-down filler on forms of its own making.
#include "platform/datawindow/DataWindowChild.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "query/wf_retrieve_dddw.h"
#include "tests/query/QueryFixture.h"

using tallyra::test::QueryTest;

namespace
{

QString column(const char *name, bool dropDown)
{
    return QStringLiteral(
               "column(band=detail id=%1 x=\"0\" y=\"0\" height=\"80\" width=\"400\" name=%2 %3 )\n")
        .arg(QStringLiteral("%1"), QString::fromLatin1(name),
             dropDown
                 ? QStringLiteral("dddw.name=d_dddw_dict_all dddw.displaycolumn=dname dddw.datacolumn=id")
                 : QStringLiteral("edit.limit=0"));
}

} // namespace

TEST_F(QueryTest, FillerReadsTheListsOfCodedColumnsAndReportsAMissingList)
{
    struct Col {
        const char *name;
        bool dropDown;
        long rows; // rows its list holds afterwards; -1: no list
    };
    const Col cols[] = {
        {"f_remark", true, 2},     // remark: gift and 全部
        {"f_supplier", false, -1}, // coded class without a list: reported
        {"pqty1", false, -1},      // "ty1": no class, left alone
        {"f_pname", true, 3},      // pname: apple, pear and 全部
        {"f_handled", true, 0},    // not a class of these dialogs: not read
    };
    QString syntax =
        QStringLiteral("release 12.5;\ndatawindow(units=0 processing=0 )\ndetail(height=100 )\ntable(");
    QString objects;
    int id = 0;
    for (const Col &c : cols) {
        syntax +=
            QStringLiteral("column=(type=char(10) name=%1 dbname=\"%1\" ) ").arg(QString::fromLatin1(c.name));
        objects += column(c.name, c.dropDown).arg(++id);
    }
    syntax += QStringLiteral(")\n") + objects;

    pb::Window window;
    pb::DataWindow dw(&window, QStringLiteral("dw_1"));
    QString error;
    ASSERT_EQ(dw.Create(syntax, &error), 1) << error.toStdString();
    dw.SetTransObject(&pb::sqlca());
    pb::ScopedMessageBoxAnswers boxes;
    query::wf_retrieve_dddw(&dw);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("获取帮助数据错误!"));
    for (const Col &c : cols) {
        SCOPED_TRACE(c.name);
        if (c.rows < 0)
            continue;
        pb::DataWindowChild *child = nullptr;
        ASSERT_EQ(dw.GetChild(QString::fromLatin1(c.name), &child), 1);
        EXPECT_EQ(child->RowCount(), c.rows);
    }
}
