// The client editor: its modes and the edition's wording, the buyer and
// consignee checks of its save, and what the save stores.
#include <gtest/gtest.h>

#include "app/globals.h"
#include "ledger/w_client.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/db/held/HeldDatabase.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/ledger/EditorFixture.h"

using tallyra::test::EditorTest;

namespace
{

class ClientEditor : public EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral(
            "INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES "
            "(301, 'username', 1, '张三'), (302, 'consignee', 1, '李四'), (303, 'pname', 1, '乌龙')"));
    }
    QString driveClient(const QString &parm, const std::function<void(w_client &)> &act)
    {
        return drive<w_client>(parm, act);
    }
    QString dictCount() { return one(QStringLiteral("SELECT Count(*) FROM DictDetail")); }
};

} // namespace

TEST_F(ClientEditor, ModeAndEditionWording)
{
    const struct {
        const char *version;
        const char *parm;
        const char *title, *label, *button;
        long rows;
    } cases[] = {
        {"1", "new", "客户资料", "客户名称：", "新增(&A)", 1},
        {"2", "new", "买家客户", "买家会员名：", "新增(&A)", 1},
        {"", "new", "买家客户", "买家会员名：", "新增(&A)", 1},
        {"2", "42", "买家客户", "买家会员名：", "保存(&S)", 0},
        {"1", "x", "客户资料", "客户名称：", "保存(&S)", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.version) + "/" + c.parm);
        gsversion = QString::fromLatin1(c.version);
        driveClient(QString::fromLatin1(c.parm), [&](w_client &w) {
            EXPECT_EQ(w.Title(), QString::fromUtf8(c.title));
            EXPECT_EQ(w.dw_1->Describe(QStringLiteral("username_t.Text")), QString::fromUtf8(c.label));
            EXPECT_EQ(w.cb_save->Text(), QString::fromUtf8(c.button));
            EXPECT_EQ(w.dw_1->RowCount(), c.rows);
            if (c.rows) {
                EXPECT_EQ(w.dw_1->GetColumnName(), QStringLiteral("username"));
                // Each of the two lists holds its own class.
                for (const char *col : {"username", "consignee"}) {
                    pb::DataWindowChild *child = nullptr;
                    ASSERT_EQ(w.dw_1->GetChild(QString::fromLatin1(col), &child), 1);
                    ASSERT_EQ(child->RowCount(), 1);
                }
            }
        });
    }
}

TEST_F(ClientEditor, BuyerAndConsigneeChecks)
{
    struct Case {
        const char *buyer, *consignee;
        const char *message;  // "" when saved
        const char *username; // stored: an id, or "new" for a new entry's id
        const char *stored;   // stored consignee, or "new"
    };
    const Case cases[] = {
        {"", "", "买家会员名不能为空 !", "", ""},
        {"   ", "李四", "买家会员名不能为空 !", "", ""},
        {"301", "", "", "301", ""},         // the id of a buyer entry
        {"张三", "李四", "", "301", "302"}, // names that the dictionary holds
        {"999", "", "买家会员名不能为数字 !", "", ""},
        {"302", "", "买家会员名不能为数字 !", "", ""}, // a consignee's id is no buyer
        {"王五", "", "", "new", ""},
        {"赵六", "888", "收货人不能为数字 !", "", ""}, // refused after both look-ups: nothing added
        {"孙七", "周八", "", "new", "new"},
        {"301.5", "", "", "new", ""}, // a number that is no whole number is a name
        // Spaces around a name or an id, the full-width one included, are no part of it.
        {" 张三\u3000", "李四 ", "", "301", "302"},
        {"\u3000王五 ", " 周八", "", "new", "new"},
        {" 301 ", "", "", "301", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.buyer) + "/" + c.consignee);
        exec(QStringLiteral("DELETE FROM Client"));
        exec(QStringLiteral("DELETE FROM DictDetail WHERE ID > 303"));
        pb::ScopedMessageBoxAnswers boxes;
        driveClient(QStringLiteral("new"), [&](w_client &w) {
            w.dw_1->SetItem(1, QStringLiteral("username"), pb::Value(QString::fromUtf8(c.buyer)));
            w.dw_1->SetItem(1, QStringLiteral("consignee"), pb::Value(QString::fromUtf8(c.consignee)));
            w.cb_save->Click();
            EXPECT_TRUE(w.isOpen());
            if (*c.message) { // the form keeps what was typed
                EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("username")), QString::fromUtf8(c.buyer));
                // The lists offer no entry that went with the rollback.
                for (const char *column : {"username", "consignee"}) {
                    pb::DataWindowChild *child = nullptr;
                    ASSERT_EQ(w.dw_1->GetChild(QString::fromLatin1(column), &child), 1);
                    for (long r = 1; r <= child->RowCount(); ++r)
                        EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE ID = %1")
                                          .arg(child->GetItemNumber(r, QStringLiteral("id")))),
                                  QStringLiteral("1"))
                            << column << " "
                            << child->GetItemString(r, QStringLiteral("dname")).toStdString();
                }
            }
        });
        pb::sqlca().Commit(); // nothing the refused save left may become permanent
        if (*c.message) {
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.message));
            EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Client")), QStringLiteral("0"));
            EXPECT_EQ(dictCount(), QStringLiteral("7"));
            continue;
        }
        EXPECT_EQ(boxes.count(), 0);
        auto expected = [&](const char *v, const char *name) {
            return QLatin1String(v) == u"new"
                       ? one(QStringLiteral("SELECT ID FROM DictDetail WHERE DName = '%1'")
                                 .arg(QString::fromUtf8(name).trimmed()))
                       : QString::fromUtf8(v);
        };
        EXPECT_EQ(one(QStringLiteral("SELECT Username || '|' || Consignee FROM Client")),
                  expected(c.username, c.buyer) + u'|' + expected(c.stored, c.consignee));
    }
}

TEST_F(ClientEditor, DigitsTypedWhileAnotherProgramLocksTheLedgerAreToldAsTheLock)
{
    pb::ScopedMessageBoxAnswers boxes;
    driveClient(QStringLiteral("new"), [&](w_client &w) {
        w.dw_1->SetItem(1, QStringLiteral("username"), pb::Value(QStringLiteral("999")));
        {
            pb::HeldDatabase other(shop->ledgerPath(), "BEGIN EXCLUSIVE");
            ASSERT_TRUE(other.held());
            w.cb_save->Click();
        }
        EXPECT_TRUE(w.isOpen());
        EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("username")), QStringLiteral("999"));
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !")))
            << boxes.last().text.toStdString();
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("占用（锁定）")))
            << boxes.last().text.toStdString();
        // Once the lock is gone, the same digits are what they are: no buyer.
        w.cb_save->Click();
        ASSERT_EQ(boxes.count(), 2);
        EXPECT_EQ(boxes.last().text, QStringLiteral("买家会员名不能为数字 !"));
    });
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Client")), QStringLiteral("0"));
    EXPECT_EQ(dictCount(), QStringLiteral("7"));
}

TEST_F(ClientEditor, NewClientStoresBlankFieldsAsEmptyTextAndKeepsTypedText)
{
    exec(QStringLiteral("INSERT INTO Client (ID, Username) VALUES (4, '301')"));
    driveClient(QStringLiteral("new"), [&](w_client &w) {
        pb::DataWindow *dw = w.dw_1;
        ASSERT_EQ(type(dw, QStringLiteral("username"), QStringLiteral("O'Neil")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("address"), QStringLiteral("  北京路 1号 ")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("qq"), QStringLiteral("   ")), 1);
        ASSERT_EQ(type(dw, QStringLiteral("clientremark"), QStringLiteral("it's \"fine\"")), 1);
        w.cb_save->Click();
        // A fresh empty row for the next client, the buyer field current.
        ASSERT_EQ(dw->RowCount(), 1);
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("username")), QString());
        EXPECT_EQ(dw->GetItemString(1, QStringLiteral("address")), QString());
        EXPECT_EQ(dw->GetColumnName(), QStringLiteral("username"));
        EXPECT_TRUE(w.isOpen());
    });
    const QString buyer =
        one(QStringLiteral("SELECT ID FROM DictDetail WHERE Class = 'username' AND DName = 'O''Neil'"));
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, Username, Consignee, QQ, Address, Tel, Phone, Alipay, Email, "
                                  "ClientRemark, ClientClass FROM Client WHERE ID = 5")),
              QStringList{QStringLiteral("5|%1|||  北京路 1号 |||||it's \"fine\"|<null>").arg(buyer)});
    // Blank fields are empty text, not missing values.
    EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Client WHERE ID = 5 AND QQ = '' AND Tel = '' AND "
                                 "Consignee = '' AND Email = ''")),
              QStringLiteral("1"));
}

TEST_F(ClientEditor, FirstClientOfAnEmptyTableGetsIdOne)
{
    driveClient(QStringLiteral("new"), [&](w_client &w) {
        w.dw_1->SetItem(1, QStringLiteral("username"), pb::Value("301"));
        w.cb_save->Click();
    });
    EXPECT_EQ(one(QStringLiteral("SELECT ID FROM Client")), QStringLiteral("1"));
}

TEST_F(ClientEditor, ChangeClosesWithOkAndAClientDeletedMeanwhileIsTold)
{
    const struct {
        bool deleteFirst;
        const char *answer;
        const char *told; // what the one message says, nothing when empty
    } cases[] = {{false, "ok", ""},
                 {true, "", "保存数据失败 !\n要保存的记录已不存在。\n买家客户（买家会员名“张三”）"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.deleteFirst);
        exec(QStringLiteral("DELETE FROM Client"));
        exec(
            QStringLiteral("INSERT INTO Client (ID, ClientClass, Username, Consignee, Tel) VALUES (3, 'VIP', "
                           "301, '302', '123')"));
        const int entries = dictionarySize();
        pb::ScopedMessageBoxAnswers boxes;
        const QString answer = driveClient(QStringLiteral("3"), [&](w_client &w) {
            ASSERT_EQ(w.dw_1->RowCount(), 1);
            EXPECT_EQ(w.dw_1->displayText(QStringLiteral("username"), 1), QStringLiteral("张三"));
            ASSERT_EQ(type(w.dw_1, QStringLiteral("tel"), QStringLiteral("456")), 1);
            // A new name in a box: the refused save adds no entry.
            ASSERT_EQ(type(w.dw_1, QStringLiteral("consignee"), QStringLiteral("新收货人")), 1);
            if (c.deleteFirst)
                exec(QStringLiteral("DELETE FROM Client"));
            w.cb_save->Click();
            EXPECT_EQ(w.isOpen(), c.deleteFirst);
            // What was typed stays for the user.
            EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("tel")), QStringLiteral("456"));
        });
        EXPECT_EQ(answer, QString::fromLatin1(c.answer));
        if (*c.told) {
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_TRUE(boxes.last().text.startsWith(QString::fromUtf8(c.told)))
                << boxes.last().text.toStdString();
            EXPECT_EQ(dictionarySize(), entries);
            EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Client")), QStringLiteral("0"));
        } else {
            EXPECT_EQ(boxes.count(), 0);
            EXPECT_EQ(one(QStringLiteral("SELECT Tel FROM Client WHERE ID = 3")), QStringLiteral("456"));
        }
    }
}

TEST_F(ClientEditor, ChangeKeepsTheClientClass)
{
    exec(QStringLiteral("INSERT INTO Client (ID, ClientClass, Username, Consignee, Tel) VALUES (3, 'VIP', "
                        "301, '302', '123')"));
    driveClient(QStringLiteral("3"), [&](w_client &w) {
        ASSERT_EQ(type(w.dw_1, QStringLiteral("consignee"), QString()), 1);
        w.cb_save->Click();
    });
    EXPECT_EQ(one(QStringLiteral("SELECT ClientClass, Username, Consignee, Tel FROM Client")),
              QStringLiteral("VIP|301||123"));
}

TEST_F(ClientEditor, FailuresRollBackTheLookUpsAndKeepTheForm)
{
    struct Case {
        const char *name;
        const char *trigger;
        const char *reason;
        QString address;
    };
    const Case cases[] = {
        {"insert refused",
         "CREATE TRIGGER t BEFORE INSERT ON Client BEGIN SELECT RAISE(ABORT, 'client refused'); END",
         "client refused", QStringLiteral("x")},
        {"buyer entry refused",
         "CREATE TRIGGER t BEFORE INSERT ON DictDetail WHEN NEW.Class = 'username' "
         "BEGIN SELECT RAISE(ABORT, 'buyer refused'); END",
         "buyer refused", QStringLiteral("x")},
        {"address too long", "CREATE TRIGGER t BEFORE INSERT ON Operators BEGIN SELECT 1; END",
         "收货地址不能超过255个字符", QString(300, u'路')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        onFile(c.trigger);
        pb::ScopedMessageBoxAnswers boxes;
        driveClient(QStringLiteral("new"), [&](w_client &w) {
            w.dw_1->SetItem(1, QStringLiteral("username"), pb::Value("新买家"));
            w.dw_1->SetItem(1, QStringLiteral("consignee"), pb::Value("新收货人"));
            w.dw_1->SetItem(1, QStringLiteral("address"), pb::Value(c.address));
            w.cb_save->Click();
            EXPECT_TRUE(w.isOpen());
            EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("username")), QStringLiteral("新买家"));
        });
        pb::sqlca().Commit();
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !")));
        EXPECT_TRUE(boxes.last().text.contains(QString::fromUtf8(c.reason)))
            << boxes.last().text.toStdString();
        EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM Client")), QStringLiteral("0"));
        EXPECT_EQ(dictCount(), QStringLiteral("7"));
        onFile("DROP TRIGGER t");
    }
}

TEST_F(ClientEditor, ASaveWithoutARowIsRefusedAndCancelAnswersNothing)
{
    pb::ScopedMessageBoxAnswers boxes;
    const QString answer = driveClient(QStringLiteral("0"), [&](w_client &w) {
        w.cb_save->Click();
        EXPECT_TRUE(w.isOpen());
        w.cb_quit->Click();
    });
    EXPECT_TRUE(answer.isNull());
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("没有要保存的记录 !"));
}

TEST_F(ClientEditor, ACommitTheDatabaseRefusesIsAFailureAndKeepsTheForm)
{
    exec(QStringLiteral("INSERT INTO Client (ID, Username) VALUES (4, '301')"));
    refuseCommitsOf(QStringLiteral("Client"));
    if (HasFatalFailure())
        return;

    const QString before = rows(QStringLiteral("SELECT * FROM Client")).join(u';');
    const QString dictionary = dictCount();
    for (const char *parm : {"new", "4"}) {
        SCOPED_TRACE(parm);
        pb::ScopedMessageBoxAnswers boxes;
        QString answer = driveClient(QString::fromLatin1(parm), [&](w_client &w) {
            w.dw_1->SetItem(1, QStringLiteral("username"), pb::Value(QStringLiteral("王五")));
            ASSERT_EQ(type(w.dw_1, QStringLiteral("qq"), QStringLiteral("12345")), 1);
            w.cb_save->Click();
            EXPECT_TRUE(w.isOpen());
            EXPECT_EQ(w.dw_1->RowCount(), 1);
            EXPECT_EQ(w.dw_1->GetItemString(1, QStringLiteral("qq")), QStringLiteral("12345"));
        });
        EXPECT_TRUE(answer.isNull());
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_TRUE(boxes.last().text.startsWith(QStringLiteral("保存数据失败 !")))
            << boxes.last().text.toStdString();
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("FOREIGN KEY")))
            << boxes.last().text.toStdString();
        EXPECT_EQ(rows(QStringLiteral("SELECT * FROM Client")).join(u';'), before);
        EXPECT_EQ(dictCount(), dictionary);
    }
    // Nothing is left pending: with the rule met, the same save goes through.
    onFile("INSERT INTO Known VALUES (4)");
    EXPECT_EQ(driveClient(QStringLiteral("4"),
                          [&](w_client &w) {
                              ASSERT_EQ(type(w.dw_1, QStringLiteral("qq"), QStringLiteral("777")), 1);
                              w.cb_save->Click();
                          }),
              QStringLiteral("ok"));
    EXPECT_EQ(one(QStringLiteral("SELECT QQ FROM Client WHERE ID = 4")), QStringLiteral("777"));
}

// A member name made of digits, typed or pasted into 买家会员名, is the member
// that shows it: "2" (entry 310) beside 王二, whose entry is 2, and
// 13800138000 (entry 311). Digits that name no member are a member's id;
// digits no member carries are refused as before; a name with a tab inside is
// refused, naming the box.
TEST_F(ClientEditor, AMemberNameMadeOfDigitsIsTheMemberThatShowsIt)
{
    exec(QStringLiteral(
        "INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES "
        "(2, 'username', 2, '王二'), (310, 'username', 3, '2'), (311, 'username', 4, '13800138000')"));
    const struct {
        const char *edition;
        const char *typed;
        ByHand how;
        const char *shown;
        const char *stored;  // Username
        const char *refused; // "" when saved
    } cases[] = {
        {"2", "2", ByHand::Typed, "2", "310", ""},
        {"1", "2", ByHand::Pasted, "2", "310", ""},
        {"2", "13800138000", ByHand::Typed, "13800138000", "311", ""},
        {"2", " 13800138000 ", ByHand::Pasted, "13800138000", "311", ""},
        {"2", "02", ByHand::Pasted, "王二", "2", ""},
        {"2", "999", ByHand::Typed, "999", "", "买家会员名不能为数字 !"},
        {"2", "王\t五", ByHand::Pasted, "王\t五", "", "买家会员名不能含有换行符或制表符 !"},
        {"1", "王\t五", ByHand::Pasted, "王\t五", "", "客户名称不能含有换行符或制表符 !"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition + ", \"" + c.typed + "\"");
        gsversion = QString::fromLatin1(c.edition);
        exec(QStringLiteral("DELETE FROM Client"));
        const QString entries = dictCount();
        pb::ScopedMessageBoxAnswers boxes;
        driveClient(QStringLiteral("new"), [&](w_client &w) {
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, w.dw_1, QStringLiteral("username"), QString::fromUtf8(c.typed), c.how));
            EXPECT_EQ(w.dw_1->displayText(QStringLiteral("username"), 1), QString::fromUtf8(c.shown));
            w.cb_save->Click();
        });
        ASSERT_NO_FATAL_FAILURE(expectToldOnly(boxes, c.refused));
        EXPECT_EQ(rows(QStringLiteral("SELECT Username FROM Client")),
                  c.refused[0] ? QStringList() : QStringList{QString::fromLatin1(c.stored)});
        EXPECT_EQ(dictCount(), entries);
    }
}

// A buyer or consignee entered with stray spaces, a tab or a line break
// around it is the entry of exactly that name, in both editions, whether a
// look-alike stored before names were trimmed ("张三 ") is listed before it
// or after it; the look-alike's own name keeps the look-alike.
TEST_F(ClientEditor, ANameWithStraySpacesIsTheEntryOfExactlyThatName)
{
    const LookAlikeBox boxes[] = {
        {"username", "张三", 301, 300, 306},
        {"consignee", "李四", 302, 299, 307},
    };
    // The client holds other entries, so the box's own entry decides nothing.
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES "
                        "(308, 'username', 2, '王五'), (309, 'consignee', 2, '赵六')"));
    for (const char *edition : {"1", "2"}) {
        for (const LookAlikeBox &b : boxes) {
            SCOPED_TRACE(std::string("edition ") + edition);
            gsversion = QString::fromLatin1(edition);
            expectStrayFormsFindTheExactEntry<w_client>(
                b, QStringLiteral("SELECT %1 FROM Client").arg(QLatin1String(b.column)), [&] {
                    exec(QStringLiteral("DELETE FROM Client"));
                    exec(QStringLiteral("INSERT INTO Client (ID, ClientClass, Username, Consignee, Address) "
                                        "VALUES (5, '1', 308, '309', '杭州')"));
                });
        }
    }
}

// A text longer than a box of the client takes, pasted into it, is refused
// with the box and its limit named in the editors' words, the box as each
// edition shows it, and the text quoted short on one line; nothing is stored.
TEST_F(ClientEditor, ATextLongerThanItsBoxIsToldNamingTheBoxAndItsLimit)
{
    const struct {
        const char *edition, *column;
        QString text;
        QString told;
    } cases[] = {
        {"2", "username", QString(256, u'张'),
         QStringLiteral("买家会员名不能超过255个字符：") + QString(10, u'张') + u'…'},
        {"1", "username", QString(256, u'张'),
         QStringLiteral("客户名称不能超过255个字符：") + QString(10, u'张') + u'…'},
        {"2", "consignee", QStringLiteral("李四\r\n") + QString(300, u'四'),
         QStringLiteral("收货人不能超过255个字符：李四  ") + QString(7, u'四') + u'…'},
        {"1", "qq", QString(31, u'8'), QStringLiteral("QQ不能超过30个字符：") + QString(20, u'8') + u'…'},
        {"2", "email", QString(51, u'm'),
         QStringLiteral("Email不能超过50个字符：") + QString(20, u'm') + u'…'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition);
        gsversion = QString::fromLatin1(c.edition);
        ASSERT_NO_FATAL_FAILURE(expectTooLongTold<w_client>(c.column, c.text, c.told));
    }
}

// A buyer or consignee that shows on screen as an entry's name shows is that
// entry, in both editions: a mark that shows nothing is no part of it, a
// no-break space is a space, full-width brackets are brackets, and of two
// entries that differ in letter case only the one listed first is taken. A
// new name with such a mark is refused, showing where it is.
TEST_F(ClientEditor, ANameThatShowsAsAnEntryIsThatEntry)
{
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES "
                        "(308, 'username', 2, '王五'), (309, 'consignee', 2, '赵六')"));
    const struct {
        const char *edition, *column, *box;
    } cases[] = {
        {"2", "username", "买家会员名"},
        {"1", "username", "客户名称"},
        {"2", "consignee", "收货人"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition);
        gsversion = QString::fromLatin1(c.edition);
        expectShownAlikesFindTheirEntry<w_client>(
            c.column, QString::fromUtf8(c.box),
            QStringLiteral("SELECT DName FROM DictDetail WHERE ID = (SELECT %1 FROM Client)")
                .arg(QLatin1String(c.column)),
            [&] {
                exec(QStringLiteral("DELETE FROM Client"));
                exec(QStringLiteral("INSERT INTO Client (ID, ClientClass, Username, Consignee, Address) "
                                    "VALUES (5, '1', 308, '309', '杭州')"));
            });
    }
}

// A new member or consignee that is an emoji sequence (joined, or with its
// presentation selector) or wholly Cyrillic is stored as typed, beside
// entries that show otherwise.
TEST_F(ClientEditor, ANewNameIsStoredAsTyped)
{
    gsversion = QStringLiteral("2");
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES "
                        "(308, 'username', 2, '王五'), (309, 'consignee', 2, '赵六')"));
    for (const char *column : {"username", "consignee"})
        expectNewNamesStoredAsTyped<w_client>(
            column,
            QStringLiteral("SELECT DName FROM DictDetail WHERE ID = (SELECT %1 FROM Client)")
                .arg(QLatin1String(column)),
            [&] {
                exec(QStringLiteral("DELETE FROM Client"));
                exec(QStringLiteral("INSERT INTO Client (ID, ClientClass, Username, Consignee, Address) "
                                    "VALUES (5, '1', 308, '309', '杭州')"));
            });
}

// The QQ and e-mail boxes take as many characters as their ledger columns
// hold, and their save stores them whole, in a new client and in a change;
// one more is told.
TEST_F(ClientEditor, QqAndEmailAreStoredUpToTheirLimits)
{
    const struct {
        const char *column, *dbColumn;
        QString text;
    } cases[] = {
        {"qq", "QQ", QString(30, u'8')},
        {"email", "Email", QString(49, u'm') + u'邮'},
    };
    for (const auto &c : cases) {
        for (const char *parm : {"new", "3"}) {
            SCOPED_TRACE(std::string(c.column) + " " + parm);
            exec(QStringLiteral("DELETE FROM Client"));
            exec(QStringLiteral("INSERT INTO Client (ID, Username) VALUES (3, 301)"));
            pb::ScopedMessageBoxAnswers boxes;
            driveClient(QLatin1String(parm), [&](w_client &w) {
                if (std::string_view(parm) == "new") {
                    ASSERT_EQ(type(w.dw_1, QStringLiteral("username"), QStringLiteral("301")), 1);
                }
                ASSERT_EQ(type(w.dw_1, QLatin1String(c.column), c.text), 1);
                w.cb_save->Click();
            });
            EXPECT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
            EXPECT_EQ(
                one(QStringLiteral("SELECT %1 FROM Client ORDER BY ID DESC").arg(QLatin1String(c.dbColumn))),
                c.text);
        }
    }
}
