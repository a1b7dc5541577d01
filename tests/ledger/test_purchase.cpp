// The purchase editor: its two modes, the recall of a product's last supplier
// and price, the amount arithmetic, and its save.
#include <QDateTime>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "ledger/w_purchase.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/ledger/EditorFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/WallClock.h"

using tallyra::test::EditorTest;
using tallyra::test::readsOnTheClock;

namespace
{

const QDate kToday(2026, 5, 3);

class PurchaseEditor : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                            "(201, 'pname', 1, '乌龙', '乌龙'), (202, 'pname', 2, '红茶', '红茶'), "
                            "(7, 'supplier', 1, '茶农', ''), (8, 'supplier', 2, '茶厂', ''), "
                            "(9, 'handled', 1, '小王', ''), (10, 'remark', 1, '赠品', '')"));
        exec(QStringLiteral("INSERT INTO RecentItem (pID, col1, col2) VALUES (201, '7', '12.5')"));
        // The run time's clock, which the dates of new purchases follow.
        clock = std::make_unique<tallyra::test::FixedClock>(QDateTime(kToday, QTime(14, 7, 9)));
    }
    void TearDown() override
    {
        clock.reset();
        EditorTest::TearDown();
    }
    std::unique_ptr<tallyra::test::FixedClock> clock;

    QString drivePurchase(const QString &parm, const std::function<void(w_purchase &)> &act)
    {
        return drive<w_purchase>(parm, act);
    }
};

double num(pb::DataWindow *dw, const char *column)
{
    return dw->GetItemNumber(1, QString::fromLatin1(column));
}

} // namespace

TEST_F(PurchaseEditor, NewModeOpensOneRowWithTheDefaults)
{
    bool seen = false;
    const QString answer = drivePurchase(QStringLiteral("new"), [&](w_purchase &w) {
        seen = true;
        pb::DataWindow *dw = w.dw_1;
        EXPECT_EQ(w.Title(), QStringLiteral("进货记录"));
        EXPECT_EQ(w.isupdate, QStringLiteral("insert"));
        EXPECT_EQ(w.cb_save->Text(), QStringLiteral("新增(&A)"));
        ASSERT_EQ(dw->RowCount(), 1);
        EXPECT_TRUE(readsOnTheClock(dw->GetItemDateTime(1, QStringLiteral("dealtime")), kToday));
        EXPECT_EQ(num(dw, "qty"), 1);
        EXPECT_EQ(num(dw, "price"), 0);
        EXPECT_EQ(num(dw, "amount"), 0);
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("ispay")), QStringLiteral("1"));
        EXPECT_EQ(dw->displayText(QStringLiteral("ispay"), 1), QStringLiteral("是"));
        EXPECT_EQ(dw->displayText(QStringLiteral("price"), 1), QStringLiteral("0.00"));
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("preparedby")), QStringLiteral("Admin"));
        EXPECT_EQ(dw->GetColumnName(), QStringLiteral("pname"));
        // Each list holds its own class only, ordered by code.
        const struct {
            const char *column;
            QStringList names;
        } lists[] = {{"pname", {QStringLiteral("乌龙"), QStringLiteral("红茶")}},
                     {"supplier", {QStringLiteral("茶农"), QStringLiteral("茶厂")}},
                     {"handled", {QStringLiteral("小王")}},
                     {"remark", {QStringLiteral("赠品")}}};
        for (const auto &l : lists) {
            pb::DataWindowChild *child = nullptr;
            ASSERT_EQ(dw->GetChild(QString::fromLatin1(l.column), &child), 1);
            QStringList names;
            for (long r = 1; r <= child->RowCount(); ++r)
                names << child->GetItemString(r, QStringLiteral("dname"));
            EXPECT_EQ(names, l.names) << l.column;
        }
        // The preparer cannot be edited.
        ASSERT_EQ(dw->SetColumn(QStringLiteral("preparedby")), 1);
        ASSERT_NE(dw->editor(), nullptr);
        EXPECT_TRUE(dw->editor()->isReadOnly());
    });
    EXPECT_TRUE(seen);
    EXPECT_TRUE(answer.isNull());
}

TEST_F(PurchaseEditor, ChangeModeShowsTheStoredPurchaseWithoutDefaults)
{
    exec(QStringLiteral(
        "INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, Supplier, Handled, "
        "Supplierno, PreparedBy, Remark) VALUES (5, '2024-03-01 10:20:30', 202, 4, 2.5, 10, '0', "
        "'8', '9', 'NO-1', 'Bob', '10')"));
    const struct {
        const char *parm;
        long rows;
    } cases[] = {{"5", 1}, {"6", 0}, {"abc", 0}, {"", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.parm);
        drivePurchase(QString::fromLatin1(c.parm), [&](w_purchase &w) {
            EXPECT_EQ(w.isupdate, QStringLiteral("update"));
            EXPECT_EQ(w.cb_save->Text(), QStringLiteral("保存(&S)"));
            EXPECT_EQ(w.Title(), QStringLiteral("进货记录"));
            ASSERT_EQ(w.dw_1->RowCount(), c.rows);
            if (c.rows == 0)
                return;
            pb::DataWindow *dw = w.dw_1;
            EXPECT_EQ(dw->displayText(QStringLiteral("pname"), 1), QStringLiteral("红茶"));
            EXPECT_EQ(dw->displayText(QStringLiteral("supplier"), 1), QStringLiteral("茶厂"));
            EXPECT_EQ(dw->displayText(QStringLiteral("ispay"), 1), QStringLiteral("否"));
            EXPECT_EQ(num(dw, "qty"), 4);
            EXPECT_EQ(dw->GetItemString(1, QStringLiteral("preparedby")), QStringLiteral("Bob"));
            EXPECT_TRUE(readsOnTheClock(dw->GetItemDateTime(1, QStringLiteral("dealtime")), QDate(2024, 3, 1),
                                        QTime(10, 20, 30)));
        });
    }
}

TEST_F(PurchaseEditor, QuantityAndPriceWorkOutTheAmount)
{
    struct Step {
        const char *column;
        const char *text;
        int result; // AcceptText: 1 taken, -1 refused
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        double qty, price, amount;
        int messages;
    };
    const Case cases[] = {
        {"3 x 2.5", {{"qty", "3", 1}, {"price", "2.5", 1}}, 3, 2.5, 7.5, 0},
        {"then price 4", {{"qty", "3", 1}, {"price", "2.5", 1}, {"price", "4", 1}}, 3, 4, 12, 0},
        {"quantity 0 refused", {{"qty", "3", 1}, {"price", "4", 1}, {"qty", "0", -1}}, 0, 4, 12, 1},
        {"empty quantity refused", {{"price", "4", 1}, {"qty", "", -1}}, 0, 4, 4, 1},
        {"negative quantity taken", {{"price", "4", 1}, {"qty", "-2", 1}}, -2, 4, -8, 0},
        {"negative price refused", {{"qty", "3", 1}, {"price", "-1", -1}}, 3, 0, 0, 1},
        {"price 0 taken", {{"qty", "3", 1}, {"price", "2", 1}, {"price", "0", 1}}, 3, 0, 0, 0},
        {"typed amount kept", {{"qty", "3", 1}, {"price", "2", 1}, {"amount", "99", 1}}, 3, 2, 99, 0},
        {"thousands separator", {{"price", "2", 1}, {"qty", "1,000", 1}}, 1000, 2, 2000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pb::ScopedMessageBoxAnswers boxes;
        drivePurchase(QStringLiteral("new"), [&](w_purchase &w) {
            for (const Step &s : c.steps)
                EXPECT_EQ(type(w.dw_1, QString::fromLatin1(s.column), QString::fromLatin1(s.text)), s.result)
                    << s.column << "=" << s.text;
            EXPECT_EQ(num(w.dw_1, "qty"), c.qty);
            EXPECT_EQ(num(w.dw_1, "price"), c.price);
            EXPECT_EQ(num(w.dw_1, "amount"), c.amount);
            if (c.steps.back().result == -1) { // the focus stays in the refused field
                EXPECT_EQ(w.dw_1->GetColumnName(), QString::fromLatin1(c.steps.back().column));
            }
        });
        EXPECT_EQ(boxes.count(), c.messages);
    }
}

TEST_F(PurchaseEditor, ChoosingAProductRecallsItsLastSupplierAndPrice)
{
    enum How { Picked, Typed };
    const struct {
        const char *product; // as typed or picked (the name shown)
        How how;
        const char *supplier;
        double qty, price, amount;
    } cases[] = {
        {"乌龙", Picked, "7", 1, 12.5, 12.5}, // remembered: supplier 7 at 12.5, whatever was typed
        {"红茶", Picked, "", 5, 3, 15},       // nothing remembered: nothing changes
        {"乌龙", Typed, "", 5, 3, 15},        // a name typed instead of picked: nothing changes
        {"新茶叶", Typed, "", 5, 3, 15},      // a new name: nothing changes
        {"201.5", Typed, "", 5, 3, 15},       // a number that is no id is a name
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.product) + (c.how == Picked ? " picked" : " typed"));
        drivePurchase(QStringLiteral("new"), [&](w_purchase &w) {
            ASSERT_EQ(type(w.dw_1, QStringLiteral("qty"), QStringLiteral("5")), 1);
            ASSERT_EQ(type(w.dw_1, QStringLiteral("price"), QStringLiteral("3")), 1);
            const QString product = QString::fromUtf8(c.product);
            ASSERT_EQ(c.how == Picked ? pick(w.dw_1, QStringLiteral("pname"), product)
                                      : type(w.dw_1, QStringLiteral("pname"), product),
                      1);
            EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("supplier")), QString::fromUtf8(c.supplier));
            EXPECT_EQ(num(w.dw_1, "qty"), c.qty);
            EXPECT_EQ(num(w.dw_1, "price"), c.price);
            EXPECT_EQ(num(w.dw_1, "amount"), c.amount);
            if (QString::fromUtf8(c.supplier) == u"7") {
                EXPECT_EQ(w.dw_1->displayText(QStringLiteral("amount"), 1), QStringLiteral("12.50"));
            }
        });
    }
}

TEST_F(PurchaseEditor, NewPurchaseOfANewProductIsStoredAndRemembered)
{
    int saves = 0;
    const QString answer = drivePurchase(QStringLiteral("new"), [&](w_purchase &w) {
        pb::DataWindow *dw = w.dw_1;
        ASSERT_EQ(type(dw, QStringLiteral("pname"), QStringLiteral("云南普洱茶饼")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("supplier"), QStringLiteral("勐海茶厂")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("qty"), QStringLiteral("3")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("price"), QStringLiteral("19.9")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("supplierno"), QStringLiteral("O'Brien's #1")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("remark"), QStringLiteral("赠品")), 1); // picked by its name
        w.cb_save->Click();
        ++saves;
        // The editor stays open with a fresh row for the next purchase.
        EXPECT_TRUE(w.isOpen());
        ASSERT_EQ(dw->RowCount(), 1);
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("pname")), QString());
        EXPECT_TRUE(readsOnTheClock(dw->GetItemDateTime(1, QStringLiteral("dealtime")), kToday));
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("ispay")), QStringLiteral("1"));
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("preparedby")), QStringLiteral("Admin"));
        EXPECT_TRUE(dw->GetItem(1, QStringLiteral("qty")).isNull());
        EXPECT_EQ(dw->GetColumnName(), QStringLiteral("pname"));
        // The new product is in the list now, and a second purchase of it picked there recalls it.
        ASSERT_EQ(pick(dw, QStringLiteral("pname"), QStringLiteral("云南普洱茶饼")), 1);
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("supplier")),
                  one(QStringLiteral("SELECT ID FROM DictDetail WHERE DName = '勐海茶厂'")));
        EXPECT_EQ(num(dw, "price"), 19.9);
        w.cb_save->Click();
        ++saves;
    });
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(answer.isNull());
    const QString product =
        one(QStringLiteral("SELECT ID FROM DictDetail WHERE Class = 'pname' AND DName = '云南普洱茶饼'"));
    const QString supplier =
        one(QStringLiteral("SELECT ID FROM DictDetail WHERE Class = 'supplier' AND DName = '勐海茶厂'"));
    EXPECT_EQ(one(QStringLiteral("SELECT Referred FROM DictDetail WHERE ID = %1").arg(product)),
              QStringLiteral("普洱茶饼").prepend(u'南'));
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, DealTime, PName, Qty, Price, Amount, Ispay, Supplier, Handled, "
                                  "Supplierno, PreparedBy, Remark FROM Purchase ORDER BY ID")),
              (QStringList{QStringLiteral("1|%1 00:00:00|%2|3.0|19.9|59.7|1|%3||O'Brien's #1|Admin|10")
                               .arg(kToday.toString(Qt::ISODate), product, supplier),
                           QStringLiteral("2|%1 00:00:00|%2|1.0|19.9|19.9|1|%3|||Admin|")
                               .arg(kToday.toString(Qt::ISODate), product, supplier)}));
    EXPECT_EQ(rows(QStringLiteral("SELECT col1, col2 FROM RecentItem WHERE pID = %1").arg(product)),
              QStringList{QStringLiteral("%1|19.9").arg(supplier)});
}

TEST_F(PurchaseEditor, SaveCompletesMissingValuesAndRefusesAnEmptyProduct)
{
    struct Case {
        const char *name;
        std::function<void(pb::DataWindow *)> fill;
        const char *message; // "" when saved
        const char *stored;  // DealTime|Qty|Price|Amount|Ispay|Supplier when saved
    };
    const QString day = kToday.toString(Qt::ISODate);
    const Case cases[] = {
        {"no product", [](pb::DataWindow *) {}, "商品名称不能为空 !", ""},
        {"spaces", [](pb::DataWindow *dw) { dw->SetItem(1, QStringLiteral("pname"), pb::Value("   ")); },
         "商品名称不能为空 !", ""},
        {"negative price stored as 0",
         [](pb::DataWindow *dw) {
             dw->SetItem(1, QStringLiteral("pname"), pb::Value("201"));
             dw->SetItem(1, QStringLiteral("price"), pb::Value(-3));
             dw->SetItem(1, QStringLiteral("qty"), pb::Value(-2));
             dw->SetItem(1, QStringLiteral("amount"), pb::Value(6));
         },
         "", "|-2.0|0.0|6.0|1|"},
        {"empty flag, time and numbers",
         [](pb::DataWindow *dw) {
             dw->SetItem(1, QStringLiteral("pname"), pb::Value("202"));
             dw->SetItem(1, QStringLiteral("ispay"), pb::Value());
             dw->SetItem(1, QStringLiteral("dealtime"), pb::Value());
             for (const char *c : {"qty", "price", "amount"})
                 dw->SetItem(1, QString::fromLatin1(c), pb::Value());
         },
         "", "00:00:00|0.0|0.0|0.0|1|"},
        {"a supplier's id no supplier carries",
         [](pb::DataWindow *dw) {
             dw->SetItem(1, QStringLiteral("pname"), pb::Value("202"));
             dw->SetItem(1, QStringLiteral("supplier"), pb::Value("999"));
         },
         "保存数据失败 !\n供应商“999”不在供应商字典中。", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM Purchase"));
        pb::ScopedMessageBoxAnswers boxes;
        drivePurchase(QStringLiteral("new"), [&](w_purchase &w) {
            c.fill(w.dw_1);
            w.cb_save->Click();
        });
        if (*c.message) {
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.message));
            EXPECT_EQ(boxes.last().title, QStringLiteral("提示信息"));
            EXPECT_TRUE(rows(QStringLiteral("SELECT ID FROM Purchase")).isEmpty());
        } else {
            EXPECT_EQ(boxes.count(), 0);
            const QString row =
                one(QStringLiteral("SELECT DealTime, Qty, Price, Amount, Ispay, Supplier FROM Purchase"));
            EXPECT_TRUE(row.endsWith(QString::fromUtf8(c.stored)) && row.startsWith(day))
                << row.toStdString();
        }
    }
}

TEST_F(PurchaseEditor, ANumberThatIsNoWholeNumberIsAName)
{
    // 201 is a product and 7 a supplier: "201.5" and "7.5" are neither.
    pb::ScopedMessageBoxAnswers boxes;
    drivePurchase(QStringLiteral("new"), [&](w_purchase &w) {
        w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("201.5")));
        w.dw_1->SetItem(1, QStringLiteral("supplier"), pb::Value(QStringLiteral("7.5")));
        w.cb_save->Click();
    });
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(
        rows(QStringLiteral("SELECT p.Class || '=' || p.DName, s.Class || '=' || s.DName FROM Purchase, "
                            "DictDetail p, DictDetail s WHERE p.ID = Purchase.PName AND s.ID = "
                            "CAST(Purchase.Supplier AS INTEGER)")),
        QStringList{QStringLiteral("pname=201.5|supplier=7.5")});
}

TEST_F(PurchaseEditor, ACommitTheDatabaseRefusesIsAFailureAndKeepsTheForm)
{
    refuseCommitsOf(QStringLiteral("Purchase"));
    if (HasFatalFailure())
        return;
    pb::ScopedMessageBoxAnswers boxes;
    drivePurchase(QStringLiteral("new"), [&](w_purchase &w) {
        w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("202")));
        ASSERT_EQ(type(w.dw_1, QStringLiteral("supplier"), QStringLiteral("新茶园")), 1);
        w.cb_save->Click();
        EXPECT_TRUE(w.isOpen());
        EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("pname")), QStringLiteral("202"));
        EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("supplier")), QStringLiteral("新茶园"));
    });
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !")))
        << boxes.last().text.toStdString();
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("FOREIGN KEY"))) << boxes.last().text.toStdString();
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Purchase")), QStringLiteral("0"));
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE DName = '新茶园'")),
              QStringLiteral("0"));
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM RecentItem WHERE pID = 202")), QStringLiteral("0"));
}

TEST_F(PurchaseEditor, AFailingStatementTakesBackTheWholeSaveAndKeepsTheForm)
{
    // Each trigger makes one statement of the save fail; every one of them
    // leaves no purchase, no remembered price and no new dictionary entry.
    const char *triggers[] = {
        "CREATE TRIGGER t BEFORE INSERT ON Purchase BEGIN SELECT RAISE(ABORT, 'purchase refused'); END",
        "CREATE TRIGGER t BEFORE INSERT ON RecentItem BEGIN SELECT RAISE(ABORT, 'recent refused'); END",
        "CREATE TRIGGER t BEFORE INSERT ON DictDetail WHEN NEW.Class = 'remark' "
        "BEGIN SELECT RAISE(ABORT, 'remark refused'); END",
    };
    const char *reasons[] = {"purchase refused", "recent refused", "remark refused"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(reasons[i]);
        onFile(triggers[i]);
        pb::ScopedMessageBoxAnswers boxes;
        drivePurchase(QStringLiteral("new"), [&](w_purchase &w) {
            ASSERT_EQ(type(w.dw_1, QStringLiteral("pname"), QStringLiteral("白茶")), 1);
            ASSERT_EQ(type(w.dw_1, QStringLiteral("supplier"), QStringLiteral("新供应商")), 1);
            ASSERT_EQ(type(w.dw_1, QStringLiteral("remark"), QStringLiteral("新备注")), 1);
            w.cb_save->Click();
            EXPECT_TRUE(w.isOpen());
            // The form keeps what was typed, not the ids the save looked up.
            EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("pname")), QStringLiteral("白茶"));
            EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("supplier")), QStringLiteral("新供应商"));
            // The product list no longer offers the entry that went with the rollback.
            pb::DataWindowChild *child = nullptr;
            ASSERT_EQ(w.dw_1->GetChild(QStringLiteral("pname"), &child), 1);
            EXPECT_EQ(child->RowCount(), 2);
        });
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !")));
        EXPECT_TRUE(boxes.last().text.contains(QString::fromLatin1(reasons[i])))
            << boxes.last().text.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM Purchase")), QStringList{QStringLiteral("0")});
        EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM RecentItem")), QStringList{QStringLiteral("1")});
        EXPECT_EQ(rows(QStringLiteral(
                      "SELECT Count(*) FROM DictDetail WHERE DName IN ('白茶', '新供应商', '新备注')")),
                  QStringList{QStringLiteral("0")});
        onFile("DROP TRIGGER t");
    }
}

TEST_F(PurchaseEditor, ValuesTheLedgerCannotHoldAreRefusedWithAMessage)
{
    struct Case {
        const char *name;
        const char *column;
        QString value;
        bool typed; // typed (the form refuses) or already in the row (the save refuses)
        const char *message;
    };
    const Case cases[] = {
        {"300-character product typed", "pname", QString(300, u'茶'), true,
         "商品不能超过255个字符：茶茶茶茶茶茶茶茶茶茶…"},
        {"300-character product in the row", "pname", QString(300, u'茶'), false, "名称不能超过255个字符"},
        {"long supplier document number", "supplierno", QString(31, u'9'), false,
         "供应商单号不能超过30个字符"},
        {"digits that are no product", "pname", QStringLiteral("2024"), false, "商品“2024”不在商品字典中"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        pb::ScopedMessageBoxAnswers boxes;
        drivePurchase(QStringLiteral("new"), [&](w_purchase &w) {
            if (QLatin1String(c.column) != u"pname")
                w.dw_1->SetItem(1, QStringLiteral("pname"), pb::Value("201"));
            if (c.typed) {
                EXPECT_EQ(type(w.dw_1, QString::fromLatin1(c.column), c.value), -1);
            } else {
                w.dw_1->SetItem(1, QString::fromLatin1(c.column), pb::Value(c.value));
            }
            w.cb_save->Click();
        });
        ASSERT_GE(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.contains(QString::fromUtf8(c.message)))
            << boxes.last().text.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM Purchase")), QStringList{QStringLiteral("0")});
        EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE Class = 'pname'")),
                  QStringList{QStringLiteral("2")});
    }
}

TEST_F(PurchaseEditor, ChangeIsStoredByTheSavingOperatorAndCloses)
{
    exec(QStringLiteral(
        "INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, Supplier, Handled, "
        "Supplierno, PreparedBy, Remark) VALUES (5, '2024-03-01 10:20:30', 202, 4, 2.5, 10, '0', "
        "'8', '9', 'NO-1', 'Bob', '10'), (6, '2024-03-02 00:00:00', 201, 1, 1, 1, '1', '', '', '', "
        "'Bob', '')"));
    gsopname = QStringLiteral("Carol");
    bool closed = false;
    const QString answer = drivePurchase(QStringLiteral("5"), [&](w_purchase &w) {
        ASSERT_EQ(type(w.dw_1, QStringLiteral("qty"), QStringLiteral("6")), 1);
        w.cb_save->Click();
        closed = !w.isOpen();
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(answer.isNull());
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, DealTime, PName, Qty, Price, Amount, Ispay, Supplier, Handled, "
                                  "Supplierno, PreparedBy, Remark FROM Purchase ORDER BY ID")),
              (QStringList{QStringLiteral("5|2024-03-01 10:20:30|202|6.0|2.5|15.0|0|8|9|NO-1|Carol|10"),
                           QStringLiteral("6|2024-03-02 00:00:00|201|1.0|1.0|1.0|1||||Bob|")}));
    EXPECT_EQ(rows(QStringLiteral("SELECT col1, col2 FROM RecentItem WHERE pID = 202")),
              QStringList{QStringLiteral("8|2.5")});
}

TEST_F(PurchaseEditor, ASaveWithoutARowIsRefused)
{
    pb::ScopedMessageBoxAnswers boxes;
    drivePurchase(QStringLiteral("77"), [&](w_purchase &w) {
        ASSERT_EQ(w.dw_1->RowCount(), 0);
        w.cb_save->Click();
        EXPECT_TRUE(w.isOpen());
    });
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("没有要保存的记录 !"));
    EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM Purchase")), QStringList{QStringLiteral("0")});
}

TEST_F(PurchaseEditor, CancelLeavesWithoutSavingOrAsking)
{
    pb::ScopedMessageBoxAnswers boxes;
    const QString answer = drivePurchase(QStringLiteral("new"), [&](w_purchase &w) {
        ASSERT_EQ(type(w.dw_1, QStringLiteral("pname"), QStringLiteral("乌龙")), 1);
        w.cb_quit->Click();
        EXPECT_FALSE(w.isOpen());
    });
    EXPECT_TRUE(answer.isNull());
    EXPECT_EQ(boxes.count(), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT Count(*) FROM Purchase")), QStringList{QStringLiteral("0")});
}

TEST_F(PurchaseEditor, TheAmountIsTheExactDecimalProduct)
{
    // In binary 3 × 19.9 is 59.699999999999996 and 7.1 × 3 is 21.299999999999997.
    const struct {
        const char *first, *firstText, *second, *secondText;
        const char *amount;
    } cases[] = {
        {"qty", "3", "price", "19.9", "59.7"},
        {"price", "19.9", "qty", "3", "59.7"},
        {"qty", "7.1", "price", "3", "21.3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.firstText + ", " + c.second + " " + c.secondText);
        exec(QStringLiteral("DELETE FROM Purchase"));
        drivePurchase(QStringLiteral("new"), [&](w_purchase &w) {
            pb::DataWindow *dw = w.dw_1;
            ASSERT_EQ(type(dw, QStringLiteral("pname"), QStringLiteral("红茶")), 1);
            ASSERT_EQ(type(dw, QString::fromLatin1(c.first), QString::fromLatin1(c.firstText)), 1);
            ASSERT_EQ(type(dw, QString::fromLatin1(c.second), QString::fromLatin1(c.secondText)), 1);
            EXPECT_EQ(dw->GetItem(1, QStringLiteral("amount")).toString(), QString::fromLatin1(c.amount));
            w.cb_save->Click();
        });
        EXPECT_EQ(one(QStringLiteral("SELECT Amount = %1, printf('%.17g', Amount) = printf('%.17g', %1) FROM "
                                     "Purchase")
                          .arg(QString::fromLatin1(c.amount))),
                  QStringLiteral("1|1"));
    }
}

// Two products share the name 茶叶, and nothing on screen tells them apart. A
// name typed or pasted over 商品名称 changes nothing else in the row and stands
// for the first 茶叶, unless the box shows the second already, or the purchase
// was read with the second and the name is typed back after another product:
// then the purchase keeps the second. Picked from the list, a product recalls
// its last supplier and price.
TEST_F(PurchaseEditor, AProductNameTypedKeepsTheRestOfTheRowAndItsOwnEntry)
{
    addTwoProductsNamedAlike();
    using How = ByHand;
    const struct {
        int before; // 0: a new purchase; else the product of the purchase stored at 3 × 12 = 36
        How how;
        int nth;                     // picked: the first 茶叶 (0) or the second (1)
        const char *saved;           // PName|Qty|Price|Amount|Supplier
        const char *other = nullptr; // entered first (its first entry, when picked), then Shift+Tab
        How away = How::Pasted;
    } cases[] = {
        {0, How::Typed, 0, "210|1.0|0.0|0.0|"},
        {0, How::Pasted, 0, "210|1.0|0.0|0.0|"},
        {201, How::Typed, 0, "210|3.0|12.0|36.0|"},
        {211, How::Typed, 0, "211|3.0|12.0|36.0|"},
        {211, How::Pasted, 0, "211|3.0|12.0|36.0|"},
        {210, How::Typed, 0, "210|3.0|12.0|36.0|"},
        {201, How::Picked, 1, "211|1.0|12.0|12.0|8"},
        {211, How::Picked, 0, "210|1.0|9.0|9.0|7"},
        {0, How::Picked, 1, "211|1.0|12.0|12.0|8"},
        // A change undone: another product entered, Tab, Shift+Tab, 茶叶 again.
        {211, How::Pasted, 0, "211|3.0|12.0|36.0|", "乌龙", How::Pasted},
        {211, How::Typed, 0, "211|3.0|12.0|36.0|", "乌龙", How::Typed},
        {211, How::Pasted, 0, "211|3.0|12.0|36.0|", "新茶", How::Pasted}, // a name no entry has
        {210, How::Pasted, 0, "210|3.0|12.0|36.0|", "乌龙", How::Pasted},
        {211, How::Pasted, 0, "210|1.0|9.0|9.0|7", "茶叶", How::Picked}, // the first picked is kept
        {0, How::Pasted, 0, "210|1.0|0.0|0.0|", "乌龙", How::Pasted},
    };
    const char *hows[] = {"typed", "pasted", "picked"};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("over ") + std::to_string(c.before) + ", " +
                     (c.other ? std::string(c.other) + " " + hows[int(c.away)] + " and back, " : "") +
                     hows[int(c.how)] + " " + std::to_string(c.nth));
        // Each save remembers its supplier and price: the last ones are set again.
        exec(QStringLiteral("DELETE FROM Purchase"));
        exec(QStringLiteral("DELETE FROM RecentItem WHERE pID IN (210, 211)"));
        exec(QStringLiteral(
            "INSERT INTO RecentItem (pID, col1, col2) VALUES (210, '7', '9'), (211, '8', '12')"));
        if (c.before)
            exec(QStringLiteral(
                     "INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, Supplier) "
                     "VALUES (5, '2026-04-01 00:00:00', ?, 3, 12, 36, '1', '')"),
                 {pb::Value(c.before)});
        saveTeaEntered<w_purchase>(
            c.before ? QStringLiteral("5") : QStringLiteral("new"), {c.how, c.nth, c.other, c.away},
            QStringLiteral("SELECT PName, Qty, Price, Amount, Supplier FROM Purchase"), c.saved);
    }
}

// Spaces around a name typed or pasted into a drop-down, the full-width one
// of a Chinese input method included, are no part of it: the box and the save
// find the entry of the name without them, keep the row's own entry of a
// shared name, and a new name becomes an entry without them.
TEST_F(PurchaseEditor, SpacesAroundANameAreNoPartOfIt)
{
    addTwoProductsNamedAlike();
    const SpacedName others[] = {
        {"supplier", " 茶厂", ByHand::Typed, "8", "Supplier"},
        {"handled", "小王\u3000", ByHand::Pasted, "9", "Handled"},
        {"remark", " 赠品 ", ByHand::Pasted, "10", "Remark"},
    };
    std::vector<SpacedName> cases = spacedProducts();
    cases.insert(cases.end(), std::begin(others), std::end(others));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " \"" + c.text + "\"" +
                     (c.how == ByHand::Typed ? " typed" : " pasted"));
        exec(QStringLiteral("DELETE FROM Purchase"));
        exec(QStringLiteral("DELETE FROM DictDetail WHERE DName LIKE '%新茶%'"));
        exec(QStringLiteral("INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, Supplier) "
                            "VALUES (5, '2026-04-01 00:00:00', 211, 3, 12, 36, '1', '')"));
        const int entries = dictionarySize();
        pb::ScopedMessageBoxAnswers boxes;
        drivePurchase(QStringLiteral("5"), [&](w_purchase &w) {
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, w.dw_1, QString::fromLatin1(c.column), QString::fromUtf8(c.text), c.how));
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0);
        expectResolvedTo(QStringLiteral("SELECT %1 FROM Purchase").arg(QLatin1String(c.ledgerColumn)),
                         c.stored, QStringLiteral("新茶"), entries);
    }
}

// A product whose name is made of digits is the product that shows that
// name: product 205 is named "201" (乌龙's id) and 204 "2024"; a name typed
// recalls nothing. Digits that name no product are the id of the product that
// carries them, which recalls its supplier and price as a pick does. Digits
// no product carries are refused; a number written another way shows as typed
// and becomes a product of its own.
TEST_F(PurchaseEditor, ANameMadeOfDigitsIsTheProductThatShowsIt)
{
    addProductsNamedByDigits();
    exec(QStringLiteral("INSERT INTO RecentItem (pID, col1, col2) VALUES (205, '8', '7'), (204, '8', '8')"));
    using How = ByHand;
    const struct {
        ProductEntered entered; // saved: the name of the product stored, Qty|Price|Amount|Supplier
        const char *supplier;   // after leaving the box
    } cases[] = {
        {{"201", How::Typed, 3, 12, 36, "201", "201|3.0|12.0|36.0|", ""}, ""},
        {{"201", How::Pasted, 3, 12, 36, "201", "201|3.0|12.0|36.0|", ""}, ""},
        {{"2024", How::Typed, 3, 12, 36, "2024", "2024|3.0|12.0|36.0|", ""}, ""},
        {{"0201", How::Pasted, 1, 12.5, 12.5, "乌龙", "乌龙|1.0|12.5|12.5|7", ""}, "7"},
        {{" 202 ", How::Pasted, 3, 12, 36, "红茶", "红茶|3.0|12.0|36.0|", ""}, ""},
        {{"999", How::Typed, 3, 12, 36, "999", "绿茶|3.0|12.0|36.0|", "商品“999”不在商品字典中。"}, ""},
        {{"201.0", How::Typed, 3, 12, 36, "201.0", "201.0|3.0|12.0|36.0|", ""}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("\"") + c.entered.typed + "\"");
        exec(QStringLiteral("DELETE FROM Purchase"));
        exec(QStringLiteral("DELETE FROM DictDetail WHERE DName = '201.0'"));
        exec(QStringLiteral("INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, Supplier) "
                            "VALUES (5, '2026-04-01 00:00:00', 206, 3, 12, 36, '1', '')"));
        ASSERT_NO_FATAL_FAILURE(saveProductEntered<w_purchase>(
            c.entered,
            QStringLiteral(
                "SELECT d.DName, Qty, Price, Amount, Supplier FROM Purchase JOIN DictDetail d ON d.ID = "
                "Purchase.PName"),
            [&](pb::DataWindow *dw) {
                EXPECT_EQ(dw->GetItemString(1, QStringLiteral("supplier")), QString::fromUtf8(c.supplier));
            }));
    }
}

// A supplier, handler or remark typed as digits is the entry that shows them
// as its name (supplier 12 is named "7", beside 茶农's 7), else the entry
// that carries them; digits no entry carries are refused, naming the box, and
// the purchase stays as it was.
TEST_F(PurchaseEditor, CodedBoxesTakeANameMadeOfDigitsAndRefuseDigitsNoEntryCarries)
{
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                        "(12, 'supplier', 3, '7', '')"));
    const struct {
        const char *column;
        const char *typed;
        const char *stored; // Supplier|Handled|Remark
        const char *refused;
    } cases[] = {
        {"supplier", "7", "12|9|10", ""},
        {"supplier", "07", "7|9|10", ""},
        {"supplier", "999", "8|9|10", "供应商“999”不在供应商字典中。"},
        {"handled", "999", "8|9|10", "经手人“999”不在经手人字典中。"},
        {"remark", "999", "8|9|10", "备注“999”不在备注字典中。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " \"" + c.typed + "\"");
        exec(QStringLiteral("DELETE FROM Purchase"));
        exec(QStringLiteral(
            "INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, Supplier, "
            "Handled, Remark) VALUES (5, '2026-04-01 00:00:00', 201, 3, 12, 36, '1', '8', '9', "
            "'10')"));
        pb::ScopedMessageBoxAnswers boxes;
        drivePurchase(QStringLiteral("5"), [&](w_purchase &w) {
            ASSERT_NO_FATAL_FAILURE(enterByHand(w, w.dw_1, QString::fromLatin1(c.column),
                                                QString::fromUtf8(c.typed), ByHand::Typed));
            w.cb_save->Click();
        });
        ASSERT_NO_FATAL_FAILURE(expectToldOnly(boxes, c.refused));
        EXPECT_EQ(rows(QStringLiteral("SELECT Supplier, Handled, Remark FROM Purchase")),
                  QStringList{QString::fromLatin1(c.stored)});
    }
}

// An entry whose name is exactly what was typed wins over a look-alike that
// shows it with spaces around it (212 "普洱 ", 213 "普洱"), and so does the
// name typed with stray spaces; a new name typed with spaces around it
// becomes an entry without them in every coded box.
TEST_F(PurchaseEditor, AnExactNameWinsOverALookAlike)
{
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                        "(212, 'pname', 8, '普洱 ', '普洱'), (213, 'pname', 9, '普洱', '普洱')"));
    const struct {
        const char *column;
        int before; // the product of the stored purchase
        const char *typed;
        ByHand how;
        const char *stored; // an id, or the name of the entry the save adds
        const char *ledgerColumn;
    } cases[] = {
        {"pname", 212, "普洱", ByHand::Typed, "213", "PName"},
        {"pname", 213, "普洱 ", ByHand::Pasted, "212", "PName"},
        {"pname", 212, "普洱　", ByHand::Pasted, "213", "PName"},
        {"supplier", 201, " 新茶厂 ", ByHand::Pasted, "新茶厂", "Supplier"},
        {"handled", 201, "　老李", ByHand::Pasted, "老李", "Handled"},
        {"remark", 201, "样品 ", ByHand::Typed, "样品", "Remark"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " \"" + c.typed + "\" over " + std::to_string(c.before));
        exec(QStringLiteral("DELETE FROM Purchase"));
        exec(QStringLiteral("INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, Supplier) "
                            "VALUES (5, '2026-04-01 00:00:00', ?, 3, 12, 36, '1', '')"),
             {pb::Value(c.before)});
        pb::ScopedMessageBoxAnswers boxes;
        drivePurchase(QStringLiteral("5"), [&](w_purchase &w) {
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, w.dw_1, QString::fromLatin1(c.column), QString::fromUtf8(c.typed), c.how));
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0);
        expectStoredEntry(QStringLiteral("SELECT %1 FROM Purchase").arg(QLatin1String(c.ledgerColumn)),
                          c.column, c.stored);
        EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE DName LIKE '%普洱%'")),
                  QStringLiteral("2"));
    }
}

// A name entered with stray spaces, a tab or a line break around it is the
// entry of exactly that name in every coded box of the purchase, whether a
// look-alike stored before names were trimmed ("供应商甲 ", 399, before
// 供应商甲, 400) is listed before that entry or after it; the look-alike's own
// name keeps the look-alike. Full-width digits typed beside the product
// "2024" are that product, and no new one is made.
TEST_F(PurchaseEditor, ANameWithStraySpacesIsTheEntryOfExactlyThatName)
{
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                        "(400, 'supplier', 5, '供应商甲', '')"));
    const struct {
        LookAlikeBox box;
        const char *ledgerColumn;
    } cases[] = {
        {{"pname", "红茶", 202, 200, 209}, "PName"},
        {{"supplier", "供应商甲", 400, 399, 401}, "Supplier"},
        {{"handled", "小王", 9, 5, 509}, "Handled"},
        {{"remark", "赠品", 10, 6, 510}, "Remark"},
    };
    for (const auto &c : cases)
        expectStrayFormsFindTheExactEntry<w_purchase>(
            c.box, QStringLiteral("SELECT %1 FROM Purchase").arg(QLatin1String(c.ledgerColumn)), [&] {
                exec(QStringLiteral("DELETE FROM Purchase"));
                exec(QStringLiteral("INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, "
                                    "Supplier) VALUES (5, '2026-04-01 00:00:00', 201, 3, 12, 36, '1', '7')"));
            });

    addProductsNamedByDigits();
    exec(QStringLiteral("DELETE FROM Purchase"));
    exec(QStringLiteral("INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, Supplier) "
                        "VALUES (5, '2026-04-01 00:00:00', 201, 3, 12, 36, '1', '7')"));
    const int entries = dictionarySize();
    ASSERT_NO_FATAL_FAILURE(saveProductEntered<w_purchase>(
        {"２０２４", ByHand::Typed, 3, 12, 36, "2024", "204|3.0|12.0|36.0", ""},
        QStringLiteral("SELECT PName, Qty, Price, Amount FROM Purchase")));
    EXPECT_EQ(dictionarySize(), entries);
}

// A product name shared by two products, typed back after another one, is
// the product of that name the purchase last held.
TEST_F(PurchaseEditor, ANameTypedBackIsTheProductThePurchaseLastHeld)
{
    addTwoProductsNamedAlike();
    exec(QStringLiteral("INSERT INTO RecentItem (pID, col1, col2) VALUES (210, '7', '9'), (211, '8', '12')"));
    const struct {
        int before; // 0: a new purchase; else the product of the stored purchase
        int nth;    // the 茶叶 picked first
        ByHand away, back;
        const char *saved; // PName|Price|Supplier
    } cases[] = {
        {0, 1, ByHand::Typed, ByHand::Typed, "211|12.0|8"},
        {0, 1, ByHand::Pasted, ByHand::Pasted, "211|12.0|8"},
        {0, 0, ByHand::Typed, ByHand::Pasted, "210|9.0|7"},
        {210, 1, ByHand::Typed, ByHand::Typed, "211|12.0|8"},
        {211, 0, ByHand::Pasted, ByHand::Typed, "210|9.0|7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("over ") + std::to_string(c.before) + ", picked " + std::to_string(c.nth));
        exec(QStringLiteral("DELETE FROM Purchase"));
        if (c.before)
            exec(QStringLiteral("INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, "
                                "Supplier) VALUES (5, '2026-04-01 00:00:00', ?, 1, 1, 1, '1', '')"),
                 {pb::Value(c.before)});
        pb::ScopedMessageBoxAnswers boxes;
        drivePurchase(c.before ? QStringLiteral("5") : QStringLiteral("new"), [&](w_purchase &w) {
            ASSERT_NO_FATAL_FAILURE(pickAndTypeBack(w, w.dw_1, c.nth, c.away, c.back));
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(rows(QStringLiteral("SELECT PName, Price, Supplier FROM Purchase")),
                  QStringList{QString::fromLatin1(c.saved)});
    }
}

// A line break or tab inside a name is refused, naming the box, and nothing
// is stored; at the ends of a name it goes with the spaces.
TEST_F(PurchaseEditor, ANameWithAControlCharacterInsideIsRefused)
{
    addTwoProductsNamedAlike();
    const struct {
        const char *column;
        const char *pasted;
        const char *refused; // "" when it saves
        const char *stored;  // PName|Supplier
    } cases[] = {
        {"pname", "茶\t叶", "商品不能含有换行符或制表符 !", "211|8"},
        {"pname", "茶叶\t", "", "211|8"},
        {"supplier", "茶\t厂", "供应商不能含有换行符或制表符 !", "211|8"},
        {"supplier", "\t茶农", "", "211|7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " \"" + c.pasted + "\"");
        exec(QStringLiteral("DELETE FROM Purchase"));
        exec(QStringLiteral("INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, Supplier) "
                            "VALUES (5, '2026-04-01 00:00:00', 211, 3, 12, 36, '1', '8')"));
        const int entries = dictionarySize();
        pb::ScopedMessageBoxAnswers boxes;
        drivePurchase(QStringLiteral("5"), [&](w_purchase &w) {
            ASSERT_NO_FATAL_FAILURE(enterByHand(w, w.dw_1, QString::fromLatin1(c.column),
                                                QString::fromUtf8(c.pasted), ByHand::Pasted));
            w.cb_save->Click();
            EXPECT_EQ(w.isOpen(), c.refused[0] != 0);
        });
        ASSERT_NO_FATAL_FAILURE(expectToldOnly(boxes, c.refused));
        EXPECT_EQ(rows(QStringLiteral("SELECT PName, Supplier FROM Purchase")),
                  QStringList{QString::fromUtf8(c.stored)});
        EXPECT_EQ(dictionarySize(), entries);
    }
}

// A text longer than a box of the purchase takes, pasted into it, is refused
// with the box and its limit named in the editors' words and the text quoted
// short on one line, its marks that show nothing written out; nothing is
// stored.
TEST_F(PurchaseEditor, ATextLongerThanItsBoxIsToldNamingTheBoxAndItsLimit)
{
    const struct {
        const char *column;
        QString text;
        QString told;
    } cases[] = {
        {"pname", QString(300, u'茶'), QStringLiteral("商品不能超过255个字符：") + QString(10, u'茶') + u'…'},
        {"supplier", QStringLiteral("茶厂\t") + QString(260, u'厂'),
         QStringLiteral("供应商不能超过255个字符：茶厂 ") + QString(7, u'厂') + u'…'},
        {"remark", QString(256, u'样'),
         QStringLiteral("备注不能超过255个字符：") + QString(10, u'样') + u'…'},
        // A mark that shows nothing is shown where it stands.
        {"remark", QStringLiteral("\u200B") + QString(256, u'样'),
         QStringLiteral("备注不能超过255个字符：<U+200B>") + QString(6, u'样') + u'…'},
    };
    for (const auto &c : cases)
        ASSERT_NO_FATAL_FAILURE(expectTooLongTold<w_purchase>(c.column, c.text, c.told));
}

// A name that shows on screen as an entry's name shows is that entry in every
// coded box of the purchase: a mark that shows nothing is no part of it, a
// no-break space is a space, full-width brackets are brackets, and of two
// entries that differ in letter case only the one listed first is taken. A
// new name with such a mark is refused, showing where it is.
TEST_F(PurchaseEditor, ANameThatShowsAsAnEntryIsThatEntry)
{
    const struct {
        const char *column, *box, *ledgerColumn;
    } cases[] = {
        {"pname", "商品", "PName"},
        {"supplier", "供应商", "Supplier"},
        {"handled", "经手人", "Handled"},
        {"remark", "备注", "Remark"},
    };
    for (const auto &c : cases)
        expectShownAlikesFindTheirEntry<w_purchase>(
            c.column, QString::fromUtf8(c.box),
            QStringLiteral("SELECT DName FROM DictDetail WHERE ID = (SELECT %1 FROM Purchase)")
                .arg(QLatin1String(c.ledgerColumn)),
            [&] {
                exec(QStringLiteral("DELETE FROM Purchase"));
                exec(
                    QStringLiteral("INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, "
                                   "Supplier, Handled, Remark) VALUES (5, '2026-04-01 00:00:00', 201, 3, 12, "
                                   "36, '1', '7', '9', '10')"));
            });
}

// A new name that is an emoji sequence (joined, or with its presentation
// selector) or wholly Cyrillic is stored as typed in the purchase's boxes,
// the supplier's included, beside entries that show otherwise.
TEST_F(PurchaseEditor, ANewNameIsStoredAsTyped)
{
    const struct {
        const char *column, *ledgerColumn;
    } cases[] = {{"pname", "PName"}, {"supplier", "Supplier"}};
    for (const auto &c : cases)
        expectNewNamesStoredAsTyped<w_purchase>(
            c.column,
            QStringLiteral("SELECT DName FROM DictDetail WHERE ID = (SELECT %1 FROM Purchase)")
                .arg(QLatin1String(c.ledgerColumn)),
            [&] {
                exec(QStringLiteral("DELETE FROM Purchase"));
                exec(QStringLiteral("INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount, Ispay, "
                                    "Supplier) VALUES (5, '2026-04-01 00:00:00', 201, 3, 12, 36, '1', '7')"));
            });
}
