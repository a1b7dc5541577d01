// The code dictionary window: classes per edition, codes of new entries,
// saves and deletes that are checked, entries in use kept.
#include <gtest/gtest.h>

#include <QApplication>
#include <QUtf8StringView>

#include <functional>

#include "admin/w_dict.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/datawindow/control/DwView.h"
#include "platform/runtime/Characters.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
#include "tests/admin/AdminTest.h"
#include "tests/support/UserInput.h"
#include "tests/support/Wait.h"

namespace
{

using tallyra::test::AdminTest;
using tallyra::test::texts;

class DictTest : public AdminTest
{
protected:
    void SetUp() override
    {
        AdminTest::SetUp();
        gsversion = QStringLiteral("1");
        execLedger(QStringLiteral(
            "INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (100, 'pname', 1, '苹果'), "
            "(101, 'pname', 2, '香蕉'), (102, 'pname', 3, '橙子'), (200, 'supplier', 1, '果园')"));
    }
    std::unique_ptr<admin::w_dict> open()
    {
        auto w = std::make_unique<admin::w_dict>();
        w->TriggerEvent(QStringLiteral("open"));
        return w;
    }
    void choose(admin::w_dict &w, const QString &caption)
    {
        w.ddlb_1->SelectItem(caption);
        w.ddlb_1_selectionchanged();
    }
    // Opens the dictionary on the products, which lists `rows` rows, puts
    // the caret into the name of row `row` by a click (0: adds a row, which
    // takes it), runs `enter`, and saves: the messages shown.
    QStringList saveRowAs(long row, const std::function<void(admin::w_dict &)> &enter, long rows)
    {
        pb::ScopedMessageBoxAnswers boxes;
        pb::ScopedModalHandler modal([&](pb::Window &window) {
            auto &w = static_cast<admin::w_dict &>(window);
            ASSERT_TRUE(tallyra::test::waitFor([&] { return QApplication::activeWindow() == w.widget(); },
                                               "the dictionary to be active"));
            ASSERT_EQ(w.dw_list->RowCount(), rows);
            if (row == 0) {
                // 增加 puts the caret into the new row's name.
                tallyra::test::clickCentre(w.cb_add->widget());
            } else {
                QWidget *vp = w.dw_list->view()->viewport();
                const QRect box = w.dw_list->itemRect(row, QStringLiteral("dname"));
                ASSERT_FALSE(box.isNull());
                tallyra::test::click(vp, QPoint(box.left() + 12, box.center().y()));
            }
            ASSERT_TRUE(tallyra::test::waitFor(
                [&] { return QApplication::focusWidget() == w.dw_list->editor(); }, "the caret in the row"));
            ASSERT_EQ(w.dw_list->GetRow(), row ? row : rows + 1);
            ASSERT_EQ(w.dw_list->GetColumnName(), QStringLiteral("dname"));
            ASSERT_NO_FATAL_FAILURE(enter(w));
            tallyra::test::clickCentre(w.cb_save->widget());
            pb::Close(&w);
        });
        admin::w_dict w;
        pb::Open(&w);
        EXPECT_EQ(modal.count(), 1);
        return texts(boxes);
    }
    QStringList saveNewRowAs(const std::function<void(admin::w_dict &)> &enter, long rows)
    {
        return saveRowAs(0, enter, rows);
    }
    // The same entering `name` (pasted, else typed key by key).
    QStringList saveNewRow(const QString &name, bool pasted, long rows)
    {
        return saveNewRowAs(
            [&](admin::w_dict &w) {
                if (pasted)
                    tallyra::test::paste(w.widget(), name);
                else
                    tallyra::test::type(w.widget(), name);
                ASSERT_EQ(w.dw_list->editor()->text(), name);
            },
            rows);
    }
    // Whether the bytes of `column` in every row of DictDetail are UTF-8.
    bool storedAsUtf8(const char *column) const
    {
        for (const QString &hex :
             rows(QStringLiteral("SELECT hex(%1) FROM DictDetail").arg(QLatin1String(column))))
            if (!QUtf8StringView(QByteArray::fromHex(hex.toLatin1())).isValidUtf8())
                return false;
        return true;
    }
    QList<long> codes(admin::w_dict &w)
    {
        QList<long> r;
        for (long row = 1; row <= w.dw_list->RowCount(); ++row)
            r << long(w.dw_list->GetItemNumber(row, "dcode"));
        return r;
    }
};

TEST_F(DictTest, ClassesFollowTheEdition)
{
    struct Case {
        const char *edition;
        QStringList captions;
    } cases[] = {
        {"1", {"商品名称", "供应商", "订单状态", "运送方式", "经手人", "备注", "客户名称", "收货人"}},
        {"2",
         {"商品名称", "供应商", "订单状态", "运送方式", "物流公司", "经手人", "备注", "买家会员名",
          "收货人"}},
        {"3", {"商品名称", "供应商", "订单状态", "运送方式", "经手人", "备注", "收货人"}},
    };
    for (const Case &c : cases) {
        gsversion = QString::fromLatin1(c.edition);
        auto w = open();
        QStringList shown;
        for (int i = 1; i <= w->ddlb_1->TotalItems(); ++i)
            shown << w->ddlb_1->Text(i);
        EXPECT_EQ(shown, c.captions) << c.edition;
        EXPECT_EQ(w->ddlb_1->Text(), QStringLiteral("商品名称"));
        EXPECT_EQ(w->isclass, QStringLiteral("pname"));
        EXPECT_EQ(w->dw_list->RowCount(), 3);
    }
    gsversion = QStringLiteral("2");
    auto w = open();
    choose(*w, QStringLiteral("买家会员名"));
    EXPECT_EQ(w->isclass, QStringLiteral("username"));
    choose(*w, QStringLiteral("物流公司"));
    EXPECT_EQ(w->isclass, QStringLiteral("deliverycmp"));
}

TEST_F(DictTest, OrderStatesAreShownButClosed)
{
    auto w = open();
    choose(*w, QStringLiteral("订单状态"));
    EXPECT_EQ(w->isclass, QStringLiteral("status"));
    EXPECT_EQ(w->dw_list->RowCount(), 3);
    EXPECT_FALSE(w->cb_add->Enabled());
    EXPECT_FALSE(w->cb_del->Enabled());
    EXPECT_FALSE(w->cb_save->Enabled());
    choose(*w, QStringLiteral("供应商"));
    EXPECT_TRUE(w->cb_add->Enabled() && w->cb_del->Enabled() && w->cb_save->Enabled());
    EXPECT_EQ(w->dw_list->RowCount(), 1);
}

TEST_F(DictTest, NewCodesFollowTheLargestCode)
{
    auto w = open();
    EXPECT_EQ(w->cb_add_clicked(), 4);
    EXPECT_EQ(w->cb_add_clicked(), 5);
    EXPECT_EQ(codes(*w), (QList<long>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(w->dw_list->IsSelected(4));
    EXPECT_TRUE(w->dw_list->IsSelected(5));
    EXPECT_EQ(w->dw_list->GetRow(), 5);
    EXPECT_EQ(w->dw_list->GetItemString(5, "class"), QStringLiteral("pname"));
    EXPECT_EQ(w->dw_list->GetColumnName(), QStringLiteral("dname"));

    // Code 2 deleted: the next entry gets 4, not a second 3.
    pb::ScopedMessageBoxAnswers boxes({1});
    auto w2 = open();
    w2->dw_list->SetRow(2);
    ASSERT_EQ(w2->cb_del_clicked(), 1);
    EXPECT_EQ(codes(*w2), (QList<long>{1, 3}));
    const long row = w2->cb_add_clicked();
    EXPECT_EQ(w2->dw_list->GetItemNumber(row, "dcode"), 4);
}

TEST_F(DictTest, EntriesAreAddedRenamedAndSaved)
{
    pb::ScopedMessageBoxAnswers boxes;
    auto w = open();
    const long row = w->cb_add_clicked();
    w->dw_list->SetItem(row, "dname", pb::Value(QStringLiteral("葡萄")));
    w->dw_list->SetItem(row, "referred", pb::Value(QStringLiteral("葡萄")));
    ASSERT_EQ(w->cb_save_clicked(), 1);
    EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(one(QStringLiteral(
                  "SELECT Class || '|' || DCode || '|' || Referred FROM DictDetail WHERE DName = '葡萄'")),
              QStringLiteral("pname|4|葡萄"));
    // The saved row has its id at once, so it can be renamed and deleted
    // without reading the list again.
    const QString id = one(QStringLiteral("SELECT ID FROM DictDetail WHERE DName = '葡萄'"));
    EXPECT_EQ(QString::number(w->dw_list->GetItem(row, "id").toLong()), id);

    w->dw_list->SetItem(row, "dname", pb::Value(QStringLiteral("提子")));
    ASSERT_EQ(w->cb_save_clicked(), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT DName FROM DictDetail WHERE ID = ") + id), QStringLiteral("提子"));
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE Class = 'pname'")),
              QStringLiteral("4"));

    // Saving with nothing changed reports success.
    boxes.clear();
    EXPECT_EQ(w->cb_save_clicked(), 1);
    EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("保存成功!")});
}

// A name typed is stored without the spaces around it (the full-width one
// included), as the forms' boxes read names, so no look-alike of an entry is
// made; a name stored before is not rewritten when another column of its row
// changes.
TEST_F(DictTest, NamesAreStoredWithoutTheSpacesAroundThem)
{
    execLedger(
        QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (103, 'pname', 4, '梨 ')"));
    pb::ScopedMessageBoxAnswers boxes;
    auto w = open();
    const long added = w->cb_add_clicked();
    w->dw_list->SetItem(added, "dname", pb::Value(QStringLiteral(" 葡萄\u3000")));
    long pear = 0;
    for (long row = 1; row <= w->dw_list->RowCount(); ++row) {
        const long id = long(w->dw_list->GetItemNumber(row, "id"));
        if (id == 100)
            w->dw_list->SetItem(row, "dname", pb::Value(QStringLiteral(" 红苹果 ")));
        if (id == 103)
            pear = row;
    }
    ASSERT_GT(pear, 0);
    w->dw_list->SetItem(pear, "referred", pb::Value(QStringLiteral("梨")));
    ASSERT_EQ(w->cb_save_clicked(), 1);
    EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(
        rows(QStringLiteral("SELECT ID, '[' || DName || ']' FROM DictDetail WHERE ID IN (100, 103) OR DName "
                            "LIKE '%葡萄%' ORDER BY DCode")),
        (QStringList{QStringLiteral("100|[红苹果]"), QStringLiteral("103|[梨 ]"),
                     one(QStringLiteral("SELECT ID FROM DictDetail WHERE DName LIKE '%葡萄%'")) +
                         QStringLiteral("|[葡萄]")}));
}

// A new or renamed entry whose name, without the spaces around it, is
// already the name of another entry of its class (as a form's box reads
// names: a look-alike included) is refused, naming the row and the name of
// that entry, and nothing is saved. Entries that share a name already (梨 and
// "梨 ", made by an older version) stay as they are: a save that does not
// rename them passes, and so does one that renames one apart.
TEST_F(DictTest, ASecondEntryOfOneNameIsRefusedNamingTheEntryThatHasIt)
{
    execLedger(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (103, 'pname', 4, '梨 "
                              "'), (104, 'pname', 5, '梨')"));
    // Rows 1 to 5: 苹果, 香蕉, 橙子, "梨 ", 梨; a new entry is row 6.
    const struct {
        const char *name;
        long row;            // the row named: 0 a new row
        const char *refusal; // "" when it saves
    } cases[] = {
        {" 苹果 ", 0, "第6行：内容“苹果”与第1行的“苹果”重名。"},
        {"香蕉\u3000", 0, "第6行：内容“香蕉”与第2行的“香蕉”重名。"},
        {"梨", 0, "第6行：内容“梨”与第5行的“梨”重名。"},
        {"梨\n", 0, "第6行：内容“梨”与第5行的“梨”重名。"},
        {"苹果", 2, "第2行：内容“苹果”与第1行的“苹果”重名。"},
        {"梨", 4, "第4行：内容“梨”与第5行的“梨”重名。"},
        {"苹果汁", 0, ""},
        {"鸭梨", 4, ""},
        {"香蕉", 2, ""}, // its own name
        {"梨\t", 5, ""}, // its own name, a look-alike beside it
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = rows(QStringLiteral("SELECT * FROM DictDetail ORDER BY ID")).join(u';');
        pb::ScopedMessageBoxAnswers boxes;
        auto w = open();
        ASSERT_EQ(w->dw_list->RowCount(), 5);
        const long row = c.row ? c.row : w->cb_add_clicked();
        w->dw_list->SetItem(row, "dname", pb::Value(QString::fromUtf8(c.name)));
        if (!*c.refusal) {
            EXPECT_EQ(w->cb_save_clicked(), 1);
            EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("保存成功!")});
            EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE DName = '%1'")
                              .arg(QString::fromUtf8(c.name).trimmed())),
                      QStringLiteral("1"));
            execLedger(QStringLiteral("DELETE FROM DictDetail WHERE ID > 104"));
            execLedger(QStringLiteral("UPDATE DictDetail SET DName = CASE ID WHEN 101 THEN '香蕉' WHEN 103 "
                                      "THEN '梨 ' ELSE DName END"));
            continue;
        }
        EXPECT_EQ(w->cb_save_clicked(), -1);
        EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("保存失败!\n") + QString::fromUtf8(c.refusal)});
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM DictDetail ORDER BY ID")).join(u';'), before);
    }

    // Two new rows of one name; the pair 梨 and "梨 " untouched while
    // another column of one of them changes; a supplier of a product's name.
    pb::ScopedMessageBoxAnswers boxes;
    auto w = open();
    w->dw_list->SetItem(w->cb_add_clicked(), "dname", pb::Value(QStringLiteral("葡萄")));
    w->dw_list->SetItem(w->cb_add_clicked(), "dname", pb::Value(QStringLiteral("葡萄 ")));
    EXPECT_EQ(w->cb_save_clicked(), -1);
    EXPECT_EQ(texts(boxes), QStringList{QStringLiteral("保存失败!\n第6行：内容“葡萄”与第7行的“葡萄”重名。")});
    boxes.clear();
    auto w2 = open();
    w2->dw_list->SetItem(4, "referred", pb::Value(QStringLiteral("梨")));
    EXPECT_EQ(w2->cb_save_clicked(), 1);
    choose(*w2, QStringLiteral("供应商"));
    w2->dw_list->SetItem(w2->cb_add_clicked(), "dname", pb::Value(QStringLiteral("苹果")));
    EXPECT_EQ(w2->cb_save_clicked(), 1);
    EXPECT_EQ(texts(boxes), (QStringList{QStringLiteral("保存成功!"), QStringLiteral("保存成功!")}));
    EXPECT_EQ(rows(QStringLiteral(
                  "SELECT ID, '[' || DName || ']', Referred FROM DictDetail WHERE ID IN (103, 104)")),
              (QStringList{QStringLiteral("103|[梨 ]|梨"), QStringLiteral("104|[梨]|<null>")}));
}

TEST_F(DictTest, EmptyReservedAndOverlongValuesAreRefused)
{
    const QString before = rows(QStringLiteral("SELECT * FROM DictDetail ORDER BY ID")).join(u';');
    struct Case {
        const char *column;
        QString value;
        QString reason;
    } cases[] = {
        {"dname", QString(), QStringLiteral("内容不能为空")},
        {"dname", QStringLiteral("   "), QStringLiteral("内容不能为空")},
        {"dname", QStringLiteral("全部"), QStringLiteral("“全部”是保留的名称")},
        {"dname", QString(201, u'长'), QStringLiteral("内容不能超过200个字符")},
        {"referred", QString(11, u'短'), QStringLiteral("简称不能超过10个字符")},
        {"dzjm", QString(21, u'z'), QStringLiteral("助记码不能超过20个字符")},
        {"dname", QStringLiteral("西\t瓜"), QStringLiteral("内容不能含有换行符或制表符")},
        {"dname", QStringLiteral("西瓜\n子"), QStringLiteral("内容不能含有换行符或制表符")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        pb::ScopedMessageBoxAnswers boxes;
        auto w = open();
        // A good new row first: it must not be saved either.
        const long good = w->cb_add_clicked();
        w->dw_list->SetItem(good, "dname", pb::Value(QStringLiteral("葡萄")));
        const long bad = w->cb_add_clicked();
        w->dw_list->SetItem(bad, "dname", pb::Value(QStringLiteral("西瓜")));
        w->dw_list->SetItem(bad, c.column, c.value.isNull() ? pb::Value() : pb::Value(c.value));
        EXPECT_EQ(w->cb_save_clicked(), -1);
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存失败!\n")));
        EXPECT_TRUE(boxes.last().text.contains(c.reason)) << boxes.last().text.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM DictDetail ORDER BY ID")).join(u';'), before);
        // The list keeps the changes for a correction.
        EXPECT_EQ(w->dw_list->RowCount(), 5);
    }
}

TEST_F(DictTest, AFailingStatementRollsTheSaveBack)
{
    refuse(QStringLiteral("no_melon"), QStringLiteral("INSERT ON DictDetail"),
           QStringLiteral("NEW.DName = '西瓜'"));
    pb::ScopedMessageBoxAnswers boxes;
    auto w = open();
    w->dw_list->SetItem(1, "dname", pb::Value(QStringLiteral("红苹果")));
    w->dw_list->SetItem(w->cb_add_clicked(), "dname", pb::Value(QStringLiteral("葡萄")));
    w->dw_list->SetItem(w->cb_add_clicked(), "dname", pb::Value(QStringLiteral("西瓜")));
    EXPECT_EQ(w->cb_save_clicked(), -1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存失败!\n")));
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("拒绝写入")));
    EXPECT_EQ(rows(QStringLiteral("SELECT DName FROM DictDetail WHERE Class = 'pname' ORDER BY DCode")),
              (QStringList{"苹果", "香蕉", "橙子"}));
    // Corrected, the same list saves.
    w->dw_list->SetItem(5, "dname", pb::Value(QStringLiteral("哈密瓜")));
    boxes.clear();
    EXPECT_EQ(w->cb_save_clicked(), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT DName FROM DictDetail WHERE Class = 'pname' ORDER BY DCode")),
              (QStringList{"红苹果", "香蕉", "橙子", "葡萄", "哈密瓜"}));
}

TEST_F(DictTest, EntriesInUseAreNotDeleted)
{
    struct Case {
        const char *use;
        const char *caption;
        long row;
    } cases[] = {
        {"INSERT INTO Sale (ID, PName) VALUES (1, 101)", "商品名称", 2},
        {"INSERT INTO Purchase (ID, PName) VALUES (1, 102)", "商品名称", 3},
        {"INSERT INTO RecentItem (pID, col1) VALUES (100, '200')", "商品名称", 1},
        {"INSERT INTO Purchase (ID, PName, Supplier) VALUES (2, NULL, '200')", "供应商", 1},
        {"INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (300, 'username', 1, '小王');"
         "INSERT INTO Client (ID, Username) VALUES (1, 300)",
         "客户名称", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.use);
        execLedger(QString::fromUtf8(c.use));
        auto w = open();
        choose(*w, QString::fromUtf8(c.caption));
        const QString before = rows(QStringLiteral("SELECT ID FROM DictDetail ORDER BY ID")).join(u',');
        w->dw_list->SetRow(c.row);
        pb::ScopedMessageBoxAnswers boxes({1, 1});
        EXPECT_EQ(w->cb_del_clicked(), -1);
        EXPECT_TRUE(boxes.last().text.endsWith(QStringLiteral("正在使用中，不能删除!")))
            << boxes.last().text.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT ID FROM DictDetail ORDER BY ID")).join(u','), before);
    }
    // An entry nothing uses goes.
    execLedger(QStringLiteral("DELETE FROM Sale; DELETE FROM Purchase; DELETE FROM RecentItem"));
    auto w = open();
    w->dw_list->SetRow(2);
    pb::ScopedMessageBoxAnswers boxes({1});
    EXPECT_EQ(w->cb_del_clicked(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("确定要删除 <香蕉> ?"));
    EXPECT_EQ(boxes.last().defaultButton, 2);
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE ID = 101")), QStringLiteral("0"));
}

TEST_F(DictTest, DeleteWithoutNameOrAnswerDoesNothing)
{
    pb::ScopedMessageBoxAnswers boxes({2, 2});
    auto w = open();
    w->dw_list->SetRow(1);
    EXPECT_EQ(w->cb_del_clicked(), 0); // Cancel
    EXPECT_EQ(boxes.count(), 1);
    const long row = w->cb_add_clicked();
    w->dw_list->SetItem(row, "dname", pb::Value(QStringLiteral("葡萄")));
    w->dw_list->SetRow(row);
    EXPECT_EQ(w->cb_del_clicked(), 0); // Cancel
    EXPECT_EQ(boxes.count(), 2);
    EXPECT_EQ(w->dw_list->RowCount(), 4);
    // An empty list has no current row.
    choose(*w, QStringLiteral("备注"));
    ASSERT_EQ(w->dw_list->RowCount(), 0);
    EXPECT_EQ(w->cb_del_clicked(), 0);
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail")), QStringLiteral("8"));
}

TEST_F(DictTest, AnUnsavedRowLeavesTheListAndTheOtherEditsStay)
{
    pb::ScopedMessageBoxAnswers boxes({1});
    auto w = open();
    w->dw_list->SetItem(1, "dname", pb::Value(QStringLiteral("红苹果")));
    const long empty = w->cb_add_clicked();
    const long named = w->cb_add_clicked();
    w->dw_list->SetItem(named, "dname", pb::Value(QStringLiteral("葡萄")));
    // Without a name: nothing to ask about.
    w->dw_list->SetRow(empty);
    EXPECT_EQ(w->cb_del_clicked(), 1);
    EXPECT_EQ(boxes.count(), 0);
    ASSERT_EQ(w->dw_list->RowCount(), 4);
    // With a name: asked first.
    w->dw_list->SetRow(4);
    EXPECT_EQ(w->cb_del_clicked(), 1);
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("确定要删除 <葡萄> ?"));
    EXPECT_EQ(w->dw_list->RowCount(), 3);
    // Neither was stored, and the list saves with the edit that stayed.
    EXPECT_EQ(w->cb_save_clicked(), 1);
    EXPECT_EQ(rows(QStringLiteral("SELECT DName FROM DictDetail WHERE Class = 'pname' ORDER BY DCode")),
              (QStringList{"红苹果", "香蕉", "橙子"}));
}

TEST_F(DictTest, AFailingDeleteIsReported)
{
    refuse(QStringLiteral("keep"), QStringLiteral("DELETE ON DictDetail"));
    pb::ScopedMessageBoxAnswers boxes({1});
    auto w = open();
    w->dw_list->SetRow(1);
    EXPECT_EQ(w->cb_del_clicked(), -1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("删除失败!\n")));
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE ID = 100")), QStringLiteral("1"));
}

} // namespace

// A name pasted or typed into a new row that shows as another entry's name
// shows is refused, naming the row and that entry (of two, the one listed
// first): a mark that shows nothing, a no-break space, full-width brackets,
// another letter case. A name with such a mark is refused showing where it
// is; a no-break space in a new name is stored as the space it shows.
// Nothing is saved with a refusal.
TEST_F(DictTest, ANameThatShowsAsAnotherEntryIsRefused)
{
    execLedger(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES "
                              "(103, 'pname', 4, '白 茶'), (104, 'pname', 5, '红茶(特级)'), "
                              "(105, 'pname', 7, 'abc'), (106, 'pname', 6, 'Abc')"));
    // Rows 1 to 7: 苹果, 香蕉, 橙子, 白 茶, 红茶(特级), Abc, abc; a new entry is row 8.
    const struct {
        const char16_t *entered;
        bool pasted; // else typed key by key
        const char16_t *told;
        const char16_t *stored; // the new entry's name; null: none
    } cases[] = {
        {u"苹果\u200B", true,
         u"保存失败!\n第8行：内容“苹果<U+200B>”含有看不见的字符（引号中以 <U+200B> 标出），请删去后再保存。",
         nullptr},
        {u"\uFEFF西瓜\u00AD", true,
         u"保存失败!\n第8行：内容“<U+FEFF>西瓜<U+00AD>”含有看不见的字符（引号中以 <U+FEFF>、<U+00AD> "
         u"标出），请删去后再保存。",
         nullptr},
        {u"白\u00A0茶", false, u"保存失败!\n第8行：内容“白 茶”与第4行的“白 茶”重名。", nullptr},
        {u"红茶（特级）", false, u"保存失败!\n第8行：内容“红茶（特级）”与第5行的“红茶(特级)”重名。", nullptr},
        {u"ABC", false, u"保存失败!\n第8行：内容“ABC”与第6行的“Abc”重名。", nullptr},
        {u"绿\u00A0茶", true, u"保存成功!", u"绿 茶"},
    };
    for (const auto &c : cases) {
        const QString entered = QStringView(c.entered).toString();
        SCOPED_TRACE(("\"" + entered + "\"").toStdString());
        execLedger(QStringLiteral("DELETE FROM DictDetail WHERE ID > 106"));
        const QString before = rows(QStringLiteral("SELECT * FROM DictDetail ORDER BY ID")).join(u';');
        EXPECT_EQ(saveNewRow(entered, c.pasted, 7), QStringList{QStringView(c.told).toString()});
        if (!c.stored) {
            EXPECT_EQ(rows(QStringLiteral("SELECT * FROM DictDetail ORDER BY ID")).join(u';'), before);
            continue;
        }
        EXPECT_EQ(rows(QStringLiteral("SELECT DName FROM DictDetail WHERE ID > 106")),
                  QStringList{QStringView(c.stored).toString()});
    }
}

// A name pasted into a new row that only looks like another entry's name
// (a Cyrillic е, a Greek Τ, a hyphen of another kind, an accent that a
// Chinese character does not take) is refused, naming that entry's row and
// each character that differs; so is a name with a selector after no emoji
// or with a mark that turns its direction, shown where it is. A wholly
// Cyrillic name and emoji sequences are saved as typed.
TEST_F(DictTest, ANameThatLooksLikeAnotherEntryIsRefusedAndAnEmojiIsSavedAsTyped)
{
    execLedger(
        QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES "
                       "(103, 'pname', 4, 'Tea'), (104, 'pname', 5, 'A-1'), (105, 'pname', 6, '红茶'), "
                       "(106, 'pname', 7, '\U0001F469\U0001F4BB茶')"));
    // Rows 1 to 7: 苹果, 香蕉, 橙子, Tea, A-1, 红茶, the emoji unjoined; a new entry is row 8.
    const struct {
        const char16_t *entered;
        const char16_t *told;
        bool saved;
    } cases[] = {
        {u"T\u0435a",
         u"保存失败!\n第8行：内容“T\u0435a”与第4行的“Tea”看起来一样，但字符不同：U+0435 CYRILLIC SMALL "
         u"LETTER IE（“Tea”中为 U+0065 LATIN SMALL LETTER E），请改正后再保存。",
         false},
        {u"\u03A4ea",
         u"保存失败!\n第8行：内容“\u03A4ea”与第4行的“Tea”看起来一样，但字符不同：U+03A4 GREEK CAPITAL LETTER "
         u"TAU（“Tea”中为 U+0054 LATIN CAPITAL LETTER T），请改正后再保存。",
         false},
        {u"A\u20101",
         u"保存失败!\n第8行：内容“A\u20101”与第5行的“A-1”看起来一样，但字符不同：U+2010 HYPHEN（“A-1”中为 "
         u"U+002D HYPHEN-MINUS），请改正后再保存。",
         false},
        {u"红茶\u0301",
         u"保存失败!\n第8行：内容“红茶\u0301”与第6行的“红茶”看起来一样，但字符不同：多出 U+0301 COMBINING "
         u"ACUTE ACCENT，请改正后再保存。",
         false},
        {u"红茶\uFE0F",
         u"保存失败!\n第8行：内容“红茶<U+FE0F>”含有看不见的字符（引号中以 <U+FE0F> 标出），请删去后再保存。",
         false},
        {u"\u202E红茶",
         u"保存失败!\n第8行：内容“<U+202E>红茶”含有改变文字方向的字符（引号中以 <U+202E> "
         u"标出），请删去后再保存。",
         false},
        {u"ｔｅａ", u"保存失败!\n第8行：内容“ｔｅａ”与第4行的“Tea”重名。", false},
        {u"\u0427\u0430\u0439", u"保存成功!", true},
        {u"\U0001F469\u200D\U0001F4BB茶", u"保存成功!", true},
        {u"\u2615\uFE0F茶", u"保存成功!", true},
    };
    for (const auto &c : cases) {
        const QString entered = QStringView(c.entered).toString();
        SCOPED_TRACE(("\"" + entered + "\"").toStdString());
        execLedger(QStringLiteral("DELETE FROM DictDetail WHERE ID > 106"));
        const QString before = rows(QStringLiteral("SELECT * FROM DictDetail ORDER BY ID")).join(u';');
        EXPECT_EQ(saveNewRow(entered, true, 7), QStringList{QStringView(c.told).toString()});
        if (c.saved) {
            EXPECT_EQ(rows(QStringLiteral("SELECT DName FROM DictDetail WHERE ID > 106")),
                      QStringList{entered});
        } else {
            EXPECT_EQ(rows(QStringLiteral("SELECT * FROM DictDetail ORDER BY ID")).join(u';'), before);
        }
    }
}

// A name pasted, or typed and its last character handed over by an input
// method, that goes beyond the 200 units the name takes keeps the whole
// characters that fit: an emoji, a family of three, a flag or a letter with
// its accent at its end is left out whole, never in part, and what is stored
// is UTF-8. The same 199 letters typed again then name that entry: a second
// one is refused.
TEST_F(DictTest, ANameBeyondItsLimitKeepsTheWholeCharactersThatFit)
{
    const QString letters(199, u'a');
    const QString endings[] = {
        QStringLiteral("\U0001F44D"),
        QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
        QStringLiteral("\U0001F1E8\U0001F1F3"),
        QStringLiteral("e\u0301"),
    };
    for (const QString &ending : endings) {
        for (const bool pasted : {true, false}) {
            SCOPED_TRACE((ending + (pasted ? " pasted" : " typed")).toStdString());
            execLedger(QStringLiteral("DELETE FROM DictDetail WHERE ID > 200"));
            EXPECT_EQ(saveNewRowAs(
                          [&](admin::w_dict &w) {
                              if (pasted) {
                                  tallyra::test::paste(w.widget(), letters + ending);
                              } else {
                                  tallyra::test::type(w.widget(), letters);
                                  tallyra::test::commit(ending);
                              }
                              EXPECT_EQ(w.dw_list->editor()->text(), letters);
                          },
                          3),
                      QStringList{QStringLiteral("保存成功!")});
            EXPECT_EQ(rows(QStringLiteral("SELECT DName FROM DictDetail WHERE ID > 200")),
                      QStringList{letters});
            EXPECT_TRUE(storedAsUtf8("DName"));
        }
    }
    EXPECT_EQ(saveNewRow(letters, false, 4),
              QStringList{QStringLiteral("保存失败!\n第5行：内容“%1”与第4行的“%1”重名。").arg(letters)});
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE Class = 'pname'")),
              QStringLiteral("4"));
}

// A text with half of a surrogate pair, or a NUL, pasted into any box of a
// new row or over the name of a stored one, is refused naming the row and the
// column's heading and showing where it stands, before anything else is said
// of the name; nothing is saved.
TEST_F(DictTest, AHalfCharacterPastedIntoABoxIsRefusedNamingIt)
{
    const QString half = QStringLiteral("茶") + QChar(char16_t(0xD83D));
    const QString nul = QStringLiteral("茶") + QChar(u'\0') + QStringLiteral("叶");
    const QString before = rows(QStringLiteral("SELECT * FROM DictDetail ORDER BY ID")).join(u';');
    const struct {
        long row; // 0: a new row, row 4
        int tabs; // from the name: 0 内容, 1 简称, 2 助记码
        QString pasted;
        const char16_t *told;
    } cases[] = {
        {0, 0, half,
         u"保存失败!\n第4行：内容“茶<U+D83D>”含有残缺的字符（引号中以 <U+D83D> 标出），请删去后再保存。"},
        {0, 1, half,
         u"保存失败!\n第4行：简称“茶<U+D83D>”含有残缺的字符（引号中以 <U+D83D> 标出），请删去后再保存。"},
        {0, 2, half,
         u"保存失败!\n第4行：助记码“茶<U+D83D>”含有残缺的字符（引号中以 <U+D83D> 标出），请删去后再保存。"},
        {2, 0, half,
         u"保存失败!\n第2行：内容“茶<U+D83D>”含有残缺的字符（引号中以 <U+D83D> 标出），请删去后再保存。"},
        // Beside a mark that shows nothing, which is told only after it.
        {0, 0, half + u'\u200B',
         u"保存失败!\n第4行：内容“茶<U+D83D>\u200B”含有残缺的字符（引号中以 <U+D83D> "
         u"标出），请删去后再保存。"},
        {0, 1, nul,
         u"保存失败!\n第4行：简称“茶<U+0000>叶”含有空字符（引号中以 <U+0000> 标出），请删去后再保存。"},
        // Each of them twice: each told once.
        {0, 0, half + nul + half + QChar(u'\0'),
         u"保存失败!\n第4行：内容“茶<U+D83D>茶<U+0000>叶茶<U+D83D><U+0000>”含有残缺的字符和空字符（引号中以 "
         u"<U+D83D>、<U+0000> 标出），请删去后再保存。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(("row " + QString::number(c.row) + " tab " + QString::number(c.tabs) + " " +
                      pb::loneSurrogatesWritten(c.pasted))
                         .toStdString());
        EXPECT_EQ(saveRowAs(
                      c.row,
                      [&](admin::w_dict &w) {
                          if (c.tabs > 0)
                              tallyra::test::type(w.widget(), QStringLiteral("tea"));
                          for (int k = 0; k < c.tabs; ++k)
                              tallyra::test::press(w.widget(), Qt::Key_Tab);
                          tallyra::test::press(w.widget(), Qt::Key_A, Qt::ControlModifier);
                          tallyra::test::paste(w.widget(), c.pasted);
                          EXPECT_EQ(w.dw_list->editor()->text(), c.pasted);
                      },
                      3),
                  QStringList{QStringView(c.told).toString()});
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM DictDetail ORDER BY ID")).join(u';'), before);
    }
}

// An entry stored with a NUL in its 助记码 (in a ledger restored from a
// backup that another program wrote, say) is renamed by typing over its
// name: the save sends the name alone, which is whole, and the 助记码 keeps
// the bytes stored, whatever of them the list shows.
TEST_F(DictTest, AnEntryStoredWithANulIsRenamedAndKeepsWhatItHolds)
{
    execLedger(QStringLiteral("UPDATE DictDetail SET DZJM = 'xj' || char(0) || 'j' WHERE ID = 101"));
    EXPECT_EQ(saveRowAs(
                  2,
                  [&](admin::w_dict &w) {
                      tallyra::test::press(w.widget(), Qt::Key_A, Qt::ControlModifier);
                      tallyra::test::commit(QStringLiteral("芭蕉"));
                      EXPECT_EQ(w.dw_list->editor()->text(), QStringLiteral("芭蕉"));
                  },
                  3),
              QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(rows(QStringLiteral("SELECT DName, hex(DZJM) FROM DictDetail WHERE ID = 101")),
              QStringList{QStringLiteral("芭蕉|786A006A")});
}

// A name pasted into a new row that begins with a combining mark, with
// nothing before it to go onto, is refused showing the mark; an emoji drawn
// as text beside the entry drawn as emoji is that entry's name; a name that
// Unicode reads as "全部" (a compatibility form of 全) is the reserved name;
// a Thai or Devanagari name that differs from an entry by a vowel sign is a
// name of its own. A long name with a mark is quoted around the mark.
TEST_F(DictTest, ANameIsReadByUnicodeAndQuotedAroundWhatIsRefused)
{
    execLedger(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES "
                              "(103, 'pname', 4, '\u2615\uFE0F茶'), (104, 'pname', 5, '\u0E01\u0E19'), "
                              "(105, 'pname', 6, '\u0915\u0932'), (106, 'pname', 7, 'Tea')"));
    // Rows 1 to 7: 苹果, 香蕉, 橙子, ☕️茶, กน, कल, Tea; a new entry is row 8.
    const struct {
        QString entered;
        QString told;
        bool saved;
    } cases[] = {
        {QStringLiteral("\u0301新品"),
         QStringLiteral(
             "保存失败!\n第8行：内容“<U+0301>新品”以组合符号开头，前面没有可与之组合的字符（引号中以 "
             "<U+0301> 标出），请删去后再保存。"),
         false},
        {QStringLiteral("\u2615\uFE0E茶"),
         QStringLiteral("保存失败!\n第8行：内容“\u2615\uFE0E茶”与第4行的“\u2615\uFE0F茶”重名。"), false},
        {QStringLiteral("\uFA72部"), QStringLiteral("保存失败!\n第8行：“全部”是保留的名称。"), false},
        {QStringLiteral("\u0E01\u0E34\u0E19"), QStringLiteral("保存成功!"), true},
        {QStringLiteral("\u0915\u0941\u0932"), QStringLiteral("保存成功!"), true},
        {QString(190, u'a') + u'\u200B' + QString(9, u'b'),
         QStringLiteral("保存失败!\n第8行：内容“…%1<U+200B>%2”含有看不见的字符（引号中以 <U+200B> "
                        "标出），请删去后再保存。")
             .arg(QString(22, u'a'), QString(9, u'b')),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(("\"" + c.entered + "\"").toStdString());
        execLedger(QStringLiteral("DELETE FROM DictDetail WHERE ID > 106"));
        const QString before = rows(QStringLiteral("SELECT * FROM DictDetail ORDER BY ID")).join(u';');
        EXPECT_EQ(saveNewRow(c.entered, true, 7), QStringList{c.told});
        if (c.saved)
            EXPECT_EQ(rows(QStringLiteral("SELECT DName FROM DictDetail WHERE ID > 106")),
                      QStringList{c.entered});
        else
            EXPECT_EQ(rows(QStringLiteral("SELECT * FROM DictDetail ORDER BY ID")).join(u';'), before);
    }
}
