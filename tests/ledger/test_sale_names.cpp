// The sale editor's coded boxes: which entry a name typed, pasted or picked
// stands for, and what the save stores for it.
#include <gtest/gtest.h>

#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/ledger/SaleFixture.h"
#include "tests/support/MessageBoxOnScreen.h"

using tallyra::test::MessageBoxesOnScreen;
using tallyra::test::num;
using tallyra::test::SaleEditor;

// Two products share the name 茶叶, and nothing on screen tells them apart. A
// name typed or pasted over 商品名称 changes nothing else in the row and stands
// for the first 茶叶, unless the box shows the second already, or the sale was
// read with the second and the name is typed back after another product: then
// the sale keeps the second. Picked from the list, a product recalls its last
// price.
TEST_F(SaleEditor, AProductNameTypedKeepsTheRestOfTheRowAndItsOwnEntry)
{
    addTwoProductsNamedAlike();
    // Enough of both in stock for a new sale.
    exec(QStringLiteral(
        "INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount) VALUES "
        "(3, '2026-04-01 00:00:00', 210, 10, 5, 50), (4, '2026-04-01 00:00:00', 211, 10, 5, 50)"));
    using How = ByHand;
    const struct {
        const char *edition;
        int before; // 0: a new sale; else the product of the sale stored at 3 × 12 = 36
        How how;
        int nth;                     // picked: the first 茶叶 (0) or the second (1)
        const char *saved;           // PName|Qty|Price|Amount
        const char *other = nullptr; // entered first (its first entry, when picked), then Shift+Tab
        How away = How::Pasted;
    } cases[] = {
        {"1", 0, How::Typed, 0, "210|1.0|0.0|0.0"},
        {"1", 0, How::Pasted, 0, "210|1.0|0.0|0.0"},
        {"1", 201, How::Typed, 0, "210|3.0|12.0|36.0"},
        {"1", 211, How::Typed, 0, "211|3.0|12.0|36.0"},
        {"1", 211, How::Pasted, 0, "211|3.0|12.0|36.0"},
        {"1", 210, How::Pasted, 0, "210|3.0|12.0|36.0"},
        {"1", 201, How::Picked, 1, "211|1.0|12.0|12.0"},
        {"1", 211, How::Picked, 0, "210|1.0|9.0|9.0"},
        {"2", 211, How::Pasted, 0, "211|3.0|12.0|36.0"},
        {"2", 201, How::Typed, 0, "210|3.0|12.0|36.0"},
        {"2", 0, How::Picked, 1, "211|1.0|12.0|12.0"},
        // A change undone: another product entered, Tab, Shift+Tab, 茶叶 again.
        {"2", 211, How::Pasted, 0, "211|3.0|12.0|36.0", "乌龙", How::Pasted},
        {"1", 211, How::Typed, 0, "211|3.0|12.0|36.0", "乌龙", How::Typed},
        {"2", 211, How::Pasted, 0, "211|3.0|12.0|36.0", "新茶", How::Pasted}, // a name no entry has
        {"2", 210, How::Pasted, 0, "210|3.0|12.0|36.0", "乌龙", How::Pasted},
        {"1", 211, How::Pasted, 0, "210|1.0|9.0|9.0", "茶叶", How::Picked}, // the first picked is kept
        {"2", 0, How::Pasted, 0, "210|1.0|0.0|0.0", "乌龙", How::Pasted},
    };
    const char *hows[] = {"typed", "pasted", "picked"};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition + ", over " + std::to_string(c.before) + ", " +
                     (c.other ? std::string(c.other) + " " + hows[int(c.away)] + " and back, " : "") +
                     hows[int(c.how)] + " " + std::to_string(c.nth));
        gsversion = QString::fromLatin1(c.edition);
        // Each save remembers its price: the last prices are set again.
        exec(QStringLiteral("DELETE FROM Sale"));
        exec(QStringLiteral("DELETE FROM RecentItem WHERE pID IN (210, 211)"));
        exec(QStringLiteral(
            "INSERT INTO RecentItem (pID, col3, col4) VALUES (210, '0', '9'), (211, '0', '12')"));
        if (c.before) {
            storeSale(5, "A-1", c.before, 3, 36, "76", 36);
            exec(QStringLiteral("UPDATE Sale SET Price = 12 WHERE ID = 5"));
        }
        saveTeaEntered<w_sale>(c.before ? QStringLiteral("5") : QStringLiteral("new"),
                               {c.how, c.nth, c.other, c.away},
                               QStringLiteral("SELECT PName, Qty, Price, Amount FROM Sale"), c.saved);
    }
}

// Spaces around a name typed or pasted into a drop-down, the full-width one
// of a Chinese input method included, are no part of it: the box and the save
// find the entry of the name without them, keep the row's own entry of a
// shared name, and a new name becomes an entry without them.
TEST_F(SaleEditor, SpacesAroundANameAreNoPartOfIt)
{
    gsversion = QStringLiteral("2");
    addTwoProductsNamedAlike();
    const SpacedName others[] = {
        {"remark", " 加急", ByHand::Typed, "404", "Remark"},
        {"shippingmethod", "快递\u3000", ByHand::Pasted, "401", "ShippingMethod"},
        {"username", " 张三 ", ByHand::Pasted, "9", "ClientID"}, // the buyer's client
    };
    std::vector<SpacedName> cases = spacedProducts();
    cases.insert(cases.end(), std::begin(others), std::end(others));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " \"" + c.text + "\"" +
                     (c.how == ByHand::Typed ? " typed" : " pasted"));
        exec(QStringLiteral("DELETE FROM Sale"));
        exec(QStringLiteral("DELETE FROM DictDetail WHERE DName LIKE '%新茶%'"));
        storeSale(5, "A-1", 211, 3, 36, "76", 36);
        const int entries = dictionarySize();
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, w.dw_1, QString::fromLatin1(c.column), QString::fromUtf8(c.text), c.how));
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0);
        expectResolvedTo(QStringLiteral("SELECT %1 FROM Sale").arg(QLatin1String(c.ledgerColumn)), c.stored,
                         QStringLiteral("新茶"), entries);
    }
}

// A product whose name is made of digits is the product that shows that
// name: product 205 is named "201" (乌龙's id) and 204 "2024". A name typed
// recalls nothing, so the sale keeps its quantity and price. Digits that name
// no product are the id of the product that carries them, which recalls its
// price as a pick does. Digits no product carries, and a number written
// another way, show as typed: the save refuses the first and makes the
// second a new product, the product the screen showed.
TEST_F(SaleEditor, ANameMadeOfDigitsIsTheProductThatShowsIt)
{
    addProductsNamedByDigits();
    exec(QStringLiteral("INSERT INTO RecentItem (pID, col3, col4) VALUES (205, '0', '7'), (204, '0', '8')"));
    using How = ByHand;
    // Saved: the name of the product stored, Qty|Price|Amount.
    const ProductEntered cases[] = {
        {"201", How::Typed, 3, 12, 36, "201", "201|3.0|12.0|36.0", ""},
        {"201", How::Pasted, 3, 12, 36, "201", "201|3.0|12.0|36.0", ""},
        {"2024", How::Typed, 3, 12, 36, "2024", "2024|3.0|12.0|36.0", ""},
        {" 2024", How::Pasted, 3, 12, 36, "2024", "2024|3.0|12.0|36.0", ""},
        {"0201", How::Pasted, 1, 19.5, 19.5, "乌龙", "乌龙|1.0|19.5|19.5", ""},
        {" 202 ", How::Pasted, 3, 12, 36, "红茶", "红茶|3.0|12.0|36.0", ""},
        {"999", How::Typed, 3, 12, 36, "999", "绿茶|3.0|12.0|36.0", "商品“999”不在商品字典中。"},
        {" 999 ", How::Pasted, 3, 12, 36, " 999 ", "绿茶|3.0|12.0|36.0", "商品“999”不在商品字典中。"},
        {"201.0", How::Typed, 3, 12, 36, "201.0", "201.0|3.0|12.0|36.0", ""},
    };
    for (const char *edition : {"1", "2"}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string("edition ") + edition + ", \"" + c.typed + "\"");
            gsversion = QString::fromLatin1(edition);
            exec(QStringLiteral("DELETE FROM Sale"));
            exec(QStringLiteral("DELETE FROM DictDetail WHERE DName = '201.0'"));
            // Each save remembers its price: only the fixture's stay.
            exec(QStringLiteral("DELETE FROM RecentItem WHERE pID NOT IN (201, 204, 205)"));
            storeSale(5, "A-1", 206, 3, 36, "76", 36);
            exec(QStringLiteral("UPDATE Sale SET Price = 12 WHERE ID = 5"));
            ASSERT_NO_FATAL_FAILURE(saveProductEntered<w_sale>(
                c, QStringLiteral("SELECT d.DName, Qty, Price, Amount FROM Sale JOIN DictDetail d ON d.ID = "
                                  "Sale.PName")));
        }
    }
}

// A buyer whose member name is made of digits is the member that shows that
// name: 13800138000 (client 4), and "302" (client 5) beside 李四, whose entry
// is 302 (client 6). Digits that name no member are a member's id; digits no
// member carries are refused, naming the box, and the sale keeps its buyer;
// so is a name no member shows, which the sale would otherwise lose.
TEST_F(SaleEditor, ABuyerNamedWithDigitsIsTheMemberThatShowsIt)
{
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                        "(310, 'username', 3, '13800138000', ''), (311, 'username', 4, '302', '')"));
    exec(QStringLiteral("INSERT INTO Client (ID, Username) VALUES (4, 310), (5, 311), (6, 302)"));
    using How = ByHand;
    const struct {
        const char *edition;
        const char *typed;
        How how;
        const char *shown;
        const char *client;  // the stored ClientID
        const char *refused; // the save's message, "" when it saves
    } cases[] = {
        {"2", "13800138000", How::Typed, "13800138000", "4", ""},
        {"1", "13800138000", How::Pasted, "13800138000", "4", ""},
        {"2", "302", How::Typed, "302", "5", ""},
        {"1", "302", How::Pasted, "302", "5", ""},
        {"2", "0302", How::Pasted, "李四", "6", ""},
        {"2", "李四", How::Typed, "李四", "6", ""},
        {"2", "999", How::Typed, "999", "9", "买家会员名“999”不在买家会员名字典中。"},
        {"1", "999", How::Typed, "999", "9", "客户“999”不在客户字典中。"},
        {"2", " 999 ", How::Pasted, " 999 ", "9", "买家会员名“999”不在买家会员名字典中。"},
        {"1", " 王五 ", How::Pasted, " 王五 ", "9",
         "客户“王五”不在客户资料中，请先新增该客户，或从列表中选择。"},
        {"2", "王五", How::Typed, "王五", "9",
         "买家会员名“王五”不在买家客户中，请先新增该客户，或从列表中选择。"},
        {"1", "王五", How::Pasted, "王五", "9", "客户“王五”不在客户资料中，请先新增该客户，或从列表中选择。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition + ", \"" + c.typed + "\"");
        gsversion = QString::fromLatin1(c.edition);
        exec(QStringLiteral("DELETE FROM Sale"));
        storeSale(5, "A-1", 201, 1, 20, "76", 20);
        exec(QStringLiteral("UPDATE Sale SET ClientID = 9 WHERE ID = 5"));
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            ASSERT_EQ(w.dw_1->displayText(QStringLiteral("username"), 1), QStringLiteral("张三"));
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, w.dw_1, QStringLiteral("username"), QString::fromUtf8(c.typed), c.how));
            EXPECT_EQ(w.dw_1->displayText(QStringLiteral("username"), 1), QString::fromUtf8(c.shown));
            w.cb_save->Click();
        });
        ASSERT_NO_FATAL_FAILURE(expectToldOnly(boxes, c.refused));
        EXPECT_EQ(one(QStringLiteral("SELECT ClientID FROM Sale")), QString::fromLatin1(c.client));
    }
}

// What is typed into a coded box stands for the entry the box shows, and
// nothing typed is dropped without a word: a number written another way
// ("76.0") is no entry's id, so it neither shows nor acts as 已付清 and
// becomes a status of its own; digits no entry carries are refused, naming
// the box and the text, and the sale stays as it was stored.
TEST_F(SaleEditor, ATextThatIsNoEntryShowsAndIsStoredAsItIs)
{
    const struct {
        const char *edition;
        const char *column;
        const char *typed;
        const char *refused; // "" when it saves
        const char *stored;  // the column's stored value: "new" for an entry named as typed
        const char *ledgerColumn;
    } cases[] = {
        {"2", "status", "76.0", "", "new", "Status"},
        {"1", "status", "76.0", "", "new", "Status"},
        {"2", "status", "999", "订单状态“999”不在订单状态字典中。", "74", "Status"},
        {"2", "shippingmethod", "999", "运送方式“999”不在运送方式字典中。", "401", "ShippingMethod"},
        {"2", "deliverycmp", "999", "物流公司“999”不在物流公司字典中。", "403", "DeliveryCmp"},
        {"2", "remark", "999", "订单备注“999”不在订单备注字典中。", "404", "Remark"},
        {"1", "handled", "999", "经手人“999”不在经手人字典中。", "402", "Handled"},
        {"1", "remark", "1e2", "", "new", "Remark"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition + ", " + c.column + " \"" + c.typed + "\"");
        gsversion = QString::fromLatin1(c.edition);
        exec(QStringLiteral("DELETE FROM Sale"));
        exec(QStringLiteral("DELETE FROM DictDetail WHERE DName = ?"),
             {pb::Value(QString::fromUtf8(c.typed))});
        // Not paid yet: 36 unpaid.
        storeSale(5, "A-1", 201, 3, 36, "74");
        exec(QStringLiteral("UPDATE Sale SET ShippingMethod = '401', DeliveryCmp = '403', Remark = '404', "
                            "Handled = '402' WHERE ID = 5"));
        const int entries = dictionarySize();
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            pb::DataWindow *dw = w.dw_1;
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, dw, QString::fromLatin1(c.column), QString::fromUtf8(c.typed), ByHand::Typed));
            EXPECT_EQ(dw->displayText(QString::fromLatin1(c.column), 1), QString::fromUtf8(c.typed));
            EXPECT_EQ(num(dw, "unpaid"), 36);
            EXPECT_EQ(num(dw, "paid"), 0);
            w.cb_save->Click();
        });
        ASSERT_NO_FATAL_FAILURE(expectToldOnly(boxes, c.refused));
        const bool added = std::string_view(c.stored) == "new";
        const QString stored = one(QStringLiteral("SELECT %1 FROM Sale").arg(QLatin1String(c.ledgerColumn)));
        if (added)
            EXPECT_EQ(one(QStringLiteral("SELECT DName FROM DictDetail WHERE ID = ") + stored),
                      QString::fromUtf8(c.typed));
        else
            EXPECT_EQ(stored, QString::fromLatin1(c.stored));
        EXPECT_EQ(dictionarySize(), entries + (added ? 1 : 0));
        EXPECT_EQ(rows(QStringLiteral("SELECT Unpaid, Paid FROM Sale")),
                  QStringList{QStringLiteral("36.0|0.0")});
    }
}

// An entry whose name is exactly what was typed wins over a look-alike that
// shows it with spaces around it: 212 is "普洱 ", stored before names were
// trimmed, 213 "普洱"; so does the name typed with stray spaces, whatever the
// sale held. A new name typed with spaces around it becomes an entry without
// them in every coded box.
TEST_F(SaleEditor, AnExactNameWinsOverALookAlike)
{
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                        "(212, 'pname', 8, '普洱 ', '普洱'), (213, 'pname', 9, '普洱', '普洱')"));
    const struct {
        const char *edition;
        const char *column;
        int before; // the product of the stored sale
        const char *typed;
        ByHand how;
        const char *stored; // an id, or the name of the entry the save adds
        const char *ledgerColumn;
    } cases[] = {
        {"2", "pname", 212, "普洱", ByHand::Typed, "213", "PName"},
        {"1", "pname", 212, "普洱", ByHand::Pasted, "213", "PName"},
        {"2", "pname", 213, "普洱 ", ByHand::Pasted, "212", "PName"},
        {"2", "pname", 212, "普洱  ", ByHand::Pasted, "213", "PName"},
        {"2", "pname", 213, "\u3000普洱", ByHand::Pasted, "213", "PName"},
        {"2", "status", 201, " 已发货 ", ByHand::Pasted, "已发货", "Status"},
        {"2", "deliverycmp", 201, "\u3000中通 ", ByHand::Pasted, "中通", "DeliveryCmp"},
        {"2", "shippingmethod", 201, " EMS", ByHand::Typed, "EMS", "ShippingMethod"},
        {"2", "remark", 201, "送礼\u3000", ByHand::Pasted, "送礼", "Remark"},
        {"1", "handled", 201, " 老李 ", ByHand::Pasted, "老李", "Handled"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition + ", " + c.column + " \"" + c.typed + "\" over " +
                     std::to_string(c.before));
        gsversion = QString::fromLatin1(c.edition);
        exec(QStringLiteral("DELETE FROM Sale"));
        storeSale(5, "A-1", c.before, 1, 20, "76", 20);
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, w.dw_1, QString::fromLatin1(c.column), QString::fromUtf8(c.typed), c.how));
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0);
        expectStoredEntry(QStringLiteral("SELECT %1 FROM Sale").arg(QLatin1String(c.ledgerColumn)), c.column,
                          c.stored);
        EXPECT_EQ(one(QStringLiteral("SELECT Count(*) FROM DictDetail WHERE DName LIKE '%普洱%'")),
                  QStringLiteral("2"));
    }
}

// A product name shared by two products, typed back after another one, is
// the product of that name the sale last held: the second 茶叶 picked (its
// price recalled), 乌龙 entered, Shift+Tab, 茶叶 typed or pasted again.
TEST_F(SaleEditor, ANameTypedBackIsTheProductTheSaleLastHeld)
{
    addTwoProductsNamedAlike();
    exec(QStringLiteral(
        "INSERT INTO Purchase (ID, DealTime, PName, Qty, Price, Amount) VALUES "
        "(3, '2026-04-01 00:00:00', 210, 10, 5, 50), (4, '2026-04-01 00:00:00', 211, 10, 5, 50)"));
    exec(QStringLiteral("INSERT INTO RecentItem (pID, col3, col4) VALUES (210, '0', '9'), (211, '0', '12')"));
    const struct {
        const char *edition;
        int before; // 0: a new sale; else the product of the stored sale
        int nth;    // the 茶叶 picked first
        ByHand away, back;
        const char *saved; // PName|Price
    } cases[] = {
        {"2", 0, 1, ByHand::Typed, ByHand::Typed, "211|12.0"},
        {"1", 0, 1, ByHand::Pasted, ByHand::Pasted, "211|12.0"},
        {"2", 0, 0, ByHand::Typed, ByHand::Typed, "210|9.0"},
        {"2", 210, 1, ByHand::Typed, ByHand::Pasted, "211|12.0"},
        {"1", 211, 0, ByHand::Pasted, ByHand::Typed, "210|9.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition + ", over " + std::to_string(c.before) +
                     ", picked " + std::to_string(c.nth));
        gsversion = QString::fromLatin1(c.edition);
        exec(QStringLiteral("DELETE FROM Sale"));
        if (c.before)
            storeSale(5, "A-1", c.before, 1, 20, "76", 20);
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(c.before ? QStringLiteral("5") : QStringLiteral("new"), [&](w_sale &w) {
            ASSERT_NO_FATAL_FAILURE(pickAndTypeBack(w, w.dw_1, c.nth, c.away, c.back));
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(rows(QStringLiteral("SELECT PName, Price FROM Sale")),
                  QStringList{QString::fromLatin1(c.saved)});
    }
}

// A line break or tab inside a name is refused, naming the box, and nothing
// is stored; at the ends of a name it goes with the spaces.
TEST_F(SaleEditor, ANameWithAControlCharacterInsideIsRefused)
{
    addTwoProductsNamedAlike();
    const struct {
        const char *column;
        const char *pasted;
        const char *refused; // "" when it saves
        const char *stored;  // PName|Remark
    } cases[] = {
        {"pname", "茶\t叶", "商品不能含有换行符或制表符 !", "211|404"},
        {"pname", "茶叶\t", "", "211|404"},
        {"pname", "\t乌龙", "", "201|404"},
        {"remark", "加\t急", "订单备注不能含有换行符或制表符 !", "211|404"},
        {"remark", "送\u2028礼", "订单备注不能含有换行符或制表符 !", "211|404"},
        {"remark", "加急\t", "", "211|404"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " \"" + c.pasted + "\"");
        exec(QStringLiteral("DELETE FROM Sale"));
        storeSale(5, "A-1", 211, 1, 20, "76", 20);
        exec(QStringLiteral("UPDATE Sale SET Remark = '404' WHERE ID = 5"));
        const int entries = dictionarySize();
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            ASSERT_NO_FATAL_FAILURE(enterByHand(w, w.dw_1, QString::fromLatin1(c.column),
                                                QString::fromUtf8(c.pasted), ByHand::Pasted));
            w.cb_save->Click();
            EXPECT_EQ(w.isOpen(), c.refused[0] != 0);
        });
        ASSERT_NO_FATAL_FAILURE(expectToldOnly(boxes, c.refused));
        EXPECT_EQ(rows(QStringLiteral("SELECT PName, Remark FROM Sale")),
                  QStringList{QString::fromUtf8(c.stored)});
        EXPECT_EQ(dictionarySize(), entries);
    }
}

// A name entered with stray spaces, a tab or a line break around it is the
// entry of exactly that name in every coded box of the sale, in both
// editions, whether a look-alike stored before names were trimmed ("红茶 ")
// is listed before that entry or after it; the look-alike's own name keeps the
// look-alike. Full-width digits typed beside the product "2024" are that
// product, and no new one is made.
TEST_F(SaleEditor, ANameWithStraySpacesIsTheEntryOfExactlyThatName)
{
    // The clients of the look-alikes of 张三.
    exec(QStringLiteral("INSERT INTO Client (ID, Username) VALUES (20, 300), (21, 306)"));
    const auto clientOf = [](int member) {
        return QString::number(member == 301 ? 9 : member == 300 ? 20 : 21);
    };
    const struct {
        const char *edition;
        LookAlikeBox box;
        const char *ledgerColumn;
    } cases[] = {
        {"2", {"pname", "红茶", 202, 200, 209}, "PName"},
        {"1", {"pname", "红茶", 202, 200, 209}, "PName"},
        {"2", {"username", "张三", 301, 300, 306}, "ClientID"},
        {"1", {"username", "张三", 301, 300, 306}, "ClientID"},
        {"2", {"status", "交易成功", 405, 390, 505}, "Status"},
        {"2", {"deliverycmp", "顺丰", 403, 391, 503}, "DeliveryCmp"},
        {"2", {"shippingmethod", "快递", 401, 392, 501}, "ShippingMethod"},
        {"1", {"shippingmethod", "快递", 401, 392, 501}, "ShippingMethod"},
        {"2", {"remark", "加急", 404, 393, 504}, "Remark"},
        {"1", {"handled", "小王", 402, 394, 502}, "Handled"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition);
        gsversion = QString::fromLatin1(c.edition);
        const bool buyer = std::string_view(c.box.column) == "username";
        expectStrayFormsFindTheExactEntry<w_sale>(
            c.box, QStringLiteral("SELECT %1 FROM Sale").arg(QLatin1String(c.ledgerColumn)),
            [&] {
                exec(QStringLiteral("DELETE FROM Sale"));
                storeSale(5, "A-1", 201, 1, 20, "76", 20);
            },
            buyer ? std::function<QString(int)>(clientOf) : std::function<QString(int)>());
    }

    addProductsNamedByDigits();
    for (const char *edition : {"1", "2"}) {
        SCOPED_TRACE(std::string("edition ") + edition);
        gsversion = QString::fromLatin1(edition);
        exec(QStringLiteral("DELETE FROM Sale"));
        storeSale(5, "A-1", 201, 3, 36, "76", 36);
        exec(QStringLiteral("UPDATE Sale SET Price = 12 WHERE ID = 5"));
        const int entries = dictionarySize();
        ASSERT_NO_FATAL_FAILURE(saveProductEntered<w_sale>(
            {"２０２４", ByHand::Typed, 3, 12, 36, "2024", "204|3.0|12.0|36.0", ""},
            QStringLiteral("SELECT PName, Qty, Price, Amount FROM Sale")));
        EXPECT_EQ(dictionarySize(), entries);
    }
}

// A name that shows on screen as an entry's name shows is that entry in every
// coded box of the sale, in both editions: a mark that shows nothing is no
// part of it, a no-break space is a space, full-width brackets are brackets,
// and of two entries that differ in letter case only the one listed first is
// taken. A new name with such a mark is refused, showing where it is.
TEST_F(SaleEditor, ANameThatShowsAsAnEntryIsThatEntry)
{
    const struct {
        const char *edition, *column, *box;
        const char *ledgerColumn; // null: the buyer, through the sale's client
    } cases[] = {
        {"2", "pname", "商品", "PName"},
        {"1", "pname", "商品", "PName"},
        {"2", "username", "买家会员名", nullptr},
        {"1", "username", "客户", nullptr},
        {"2", "status", "订单状态", "Status"},
        {"2", "shippingmethod", "运送方式", "ShippingMethod"},
        {"2", "deliverycmp", "物流公司", "DeliveryCmp"},
        {"2", "remark", "订单备注", "Remark"},
        {"1", "handled", "经手人", "Handled"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("edition ") + c.edition);
        gsversion = QString::fromLatin1(c.edition);
        const QString named =
            c.ledgerColumn
                ? QStringLiteral("SELECT DName FROM DictDetail WHERE ID = (SELECT %1 FROM Sale)")
                      .arg(QLatin1String(c.ledgerColumn))
                : QStringLiteral("SELECT DName FROM DictDetail WHERE ID = (SELECT Username FROM Client WHERE "
                                 "ID = (SELECT ClientID FROM Sale))");
        expectShownAlikesFindTheirEntry<w_sale>(c.column, QString::fromUtf8(c.box), named, [&] {
            exec(QStringLiteral("DELETE FROM Sale"));
            storeSale(5, "A-1", 201, 1, 20, "76", 20);
            exec(QStringLiteral("UPDATE Sale SET ClientID = 9, ShippingMethod = '401', DeliveryCmp = '403', "
                                "Remark = '404', Handled = '402' WHERE ID = 5"));
            // A client for every member.
            exec(QStringLiteral("INSERT OR IGNORE INTO Client (ID, Username) SELECT ID + 1000, ID FROM "
                                "DictDetail WHERE Class = 'username'"));
        });
    }
}

// A new name that is an emoji sequence (joined, or with its presentation
// selector) or wholly Cyrillic is stored as typed in the sale's boxes, beside
// entries that show otherwise.
TEST_F(SaleEditor, ANewNameIsStoredAsTyped)
{
    gsversion = QStringLiteral("2");
    const struct {
        const char *column, *ledgerColumn;
    } cases[] = {{"pname", "PName"}, {"remark", "Remark"}, {"deliverycmp", "DeliveryCmp"}};
    for (const auto &c : cases)
        expectNewNamesStoredAsTyped<w_sale>(
            c.column,
            QStringLiteral("SELECT DName FROM DictDetail WHERE ID = (SELECT %1 FROM Sale)")
                .arg(QLatin1String(c.ledgerColumn)),
            [&] {
                exec(QStringLiteral("DELETE FROM Sale"));
                storeSale(5, "A-1", 201, 1, 20, "76", 20);
            });
}

// Of two products of one name and one code, "Ａ茶" (3) and "A茶" (8), the
// list shows the lower id first: a name typed that is neither exactly is the
// first, in both editions; each exact name is its own.
TEST_F(SaleEditor, OfTwoEntriesOfOneNameAndCodeTheFirstShownIsTaken)
{
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES "
                        "(8, 'pname', 9, 'A茶', 'A茶'), (3, 'pname', 9, 'Ａ茶', 'Ａ茶')"));
    const struct {
        const char *edition;
        const char16_t *typed;
        ByHand how;
        const char *product;
    } cases[] = {
        {"2", u"a茶", ByHand::Typed, "3"},   {"1", u"a茶", ByHand::Pasted, "3"},
        {"2", u"ａ茶", ByHand::Pasted, "3"}, {"1", u"A茶", ByHand::Typed, "8"},
        {"2", u"Ａ茶", ByHand::Pasted, "3"},
    };
    for (const auto &c : cases) {
        const QString typed = QStringView(c.typed).toString();
        SCOPED_TRACE(std::string("edition ") + c.edition + ", \"" + typed.toStdString() + "\"");
        gsversion = QString::fromLatin1(c.edition);
        exec(QStringLiteral("DELETE FROM Sale"));
        storeSale(5, "A-1", 201, 1, 20, "76", 20);
        const int entries = dictionarySize();
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            ASSERT_NO_FATAL_FAILURE(enterByHand(w, w.dw_1, QStringLiteral("pname"), typed, c.how));
            w.cb_save->Click();
        });
        EXPECT_EQ(boxes.count(), 0);
        EXPECT_EQ(one(QStringLiteral("SELECT PName FROM Sale")), QString::fromLatin1(c.product));
        EXPECT_EQ(dictionarySize(), entries);
    }
}

// A long product name refused for a mark, or for looking like a product of
// as long a name, is quoted around what the refusal points at: in the real
// message box, on the screen, the mark's code and the character that differs
// stand inside the box's text, whatever the name holds, Latin letters that
// no line may break or Chinese characters.
TEST_F(SaleEditor, ALongNameRefusedShowsWhatItPointsAtOnScreen)
{
    gsversion = QStringLiteral("2");
    const QString teas = QStringLiteral("Tea").repeated(84);
    exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (250, 'pname', 5, "
                        "?, '')"),
         {pb::Value(teas)});
    const struct {
        QString pasted;
        QString pointedAt;
        const char *told; // how the message begins
    } cases[] = {
        {QString(240, u'a') + u'\u200B' + QString(10, u'b'), QStringLiteral("<U+200B>"),
         "保存数据失败 !\n商品“…"},
        {QString(240, u'茶') + u'\u200B' + QString(10, u'叶'), QStringLiteral("<U+200B>"),
         "保存数据失败 !\n商品“…"},
        {QStringLiteral("\u0301") + QString(250, u'a'), QStringLiteral("<U+0301>"),
         "保存数据失败 !\n商品“<U+0301>"},
        {QStringLiteral("Tea").repeated(80) + QStringLiteral("T\u0435a") + QStringLiteral("Tea").repeated(3),
         QStringLiteral("T\u0435a"), "保存数据失败 !\n商品“…"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pointedAt.toStdString());
        exec(QStringLiteral("DELETE FROM Sale"));
        storeSale(5, "A-1", 201, 1, 20, "76", 20);
        const int entries = dictionarySize();
        MessageBoxesOnScreen boxes(c.pointedAt);
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            ASSERT_NO_FATAL_FAILURE(
                enterByHand(w, w.dw_1, QStringLiteral("pname"), c.pasted, ByHand::Pasted));
            w.cb_save->Click();
            EXPECT_TRUE(w.isOpen());
        });
        ASSERT_EQ(boxes.shown().size(), 1);
        const auto &shown = boxes.shown().first();
        EXPECT_TRUE(shown.request.text.startsWith(QString::fromUtf8(c.told)))
            << shown.request.text.toStdString();
        EXPECT_TRUE(shown.found) << shown.request.text.toStdString();
        EXPECT_TRUE(shown.inside) << "ends at " << shown.right << " of " << shown.width << ": "
                                  << shown.request.text.toStdString();
        EXPECT_EQ(dictionarySize(), entries);
        EXPECT_EQ(one(QStringLiteral("SELECT PName FROM Sale")), QStringLiteral("201"));
    }
}

// Each mark that turns the direction, pasted after 红茶 into the product box,
// is refused, showing the mark; the sale keeps its product and no product is
// added.
TEST_F(SaleEditor, EachMarkThatTurnsTheDirectionIsRefused)
{
    for (const char16_t mark : {u'\u202A', u'\u202B', u'\u202C', u'\u202D', u'\u202E', u'\u2066', u'\u2067',
                                u'\u2068', u'\u2069'}) {
        const QString code = QStringLiteral("<U+%1>").arg(uint(mark), 4, 16).toUpper();
        SCOPED_TRACE(code.toStdString());
        exec(QStringLiteral("DELETE FROM Sale"));
        storeSale(5, "A-1", 201, 1, 20, "76", 20);
        const int entries = dictionarySize();
        pb::ScopedMessageBoxAnswers boxes;
        driveSale(QStringLiteral("5"), [&](w_sale &w) {
            ASSERT_NO_FATAL_FAILURE(enterByHand(w, w.dw_1, QStringLiteral("pname"),
                                                QStringLiteral("红茶") + QChar(mark), ByHand::Pasted));
            w.cb_save->Click();
        });
        ASSERT_EQ(boxes.count(), 1);
        EXPECT_EQ(boxes.last().text,
                  QStringLiteral("保存数据失败 !\n商品“红茶%1”含有改变文字方向的字符（引号中以 %1 "
                                 "标出），请删去后再保存 !")
                      .arg(code));
        EXPECT_EQ(one(QStringLiteral("SELECT PName FROM Sale")), QStringLiteral("201"));
        EXPECT_EQ(dictionarySize(), entries);
    }
}
