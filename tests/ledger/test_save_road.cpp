/*
 * Tests the steps a save is made of, run against a real ledger file. A SaveTransaction hands out
 * ids, turns names into dictionary keys, runs statements and sends DataWindow rows. The first step
 * that fails marks the whole save as failed, commit() then refuses, and what was written before is
 * taken back. Results are mostly read from the ledger file by its path, so that they show what was
 * really committed. The remembered supplier and price pairs and the filling of drop-downs are
 * tested here too.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <sqlite3.h>

#include <cmath>

#include "app/SaveTransaction.h"
#include "ledger/DropDowns.h"
#include "ledger/RecentItem.h"
#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/DataWindowChild.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "tests/app/AppFixture.h"

using tallyra::test::LedgerTest;
using tallyra::test::queryLedger;

namespace
{

// Runs SQL straight on the ledger file, outside the program's connection.
void onFile(const QString &path, const char *sql)
{
    // A second connection sees only committed data and can't write while the program's connection
    // holds a write transaction, so the tests commit or roll back before they call this.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char *err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    // SQLite allocates the error text, and the caller has to free it; a null pointer is fine here.
    sqlite3_free(err);
    sqlite3_close(db);
}

void exec(const QString &sql)
{
    pb::sqlca().Execute(sql);
    // Only -1 means an error in SQLCode; 100, no row found, is a normal outcome for some
    // statements.
    ASSERT_NE(pb::sqlca().SQLCode, -1) << pb::sqlca().SQLErrText.toStdString();
}

} // namespace

TEST_F(LedgerTest, NextIdIsOneAboveTheLargestPositiveId)
{
    // Ids of zero or below don't count: with -5 alone the next id is 1, not -4. Gaps aren't filled
    // either, so 3 and 7 give 8.
    const struct {
        const char *rows; // ids already in Purchase
        qint64 next;
    } cases[] = {{"", 1}, {"0", 1}, {"-5", 1}, {"-5,0", 1}, {"3,7", 8}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        exec(QStringLiteral("DELETE FROM Purchase"));
        for (const QString &id : QString::fromLatin1(c.rows).split(u',', Qt::SkipEmptyParts))
            exec(QStringLiteral("INSERT INTO Purchase (ID) VALUES (%1)").arg(id.toInt()));
        SaveTransaction save(pb::sqlca());
        EXPECT_EQ(save.nextId(QStringLiteral("Purchase")), c.next);
        EXPECT_TRUE(save.ok());
    }
}

// An id of 0 tells the caller that no id could be made, and ok() turns false, so a caller that
// only checks at the end still notices.
TEST_F(LedgerTest, NextIdOfAnUnreadableTableFailsTheSave)
{
    SaveTransaction save(pb::sqlca());
    EXPECT_EQ(save.nextId(QStringLiteral("NoSuchTable")), 0);
    EXPECT_FALSE(save.ok());
    EXPECT_TRUE(save.errorText().contains(QStringLiteral("NoSuchTable"), Qt::CaseInsensitive));
    // A new transaction, because the first one has already failed. A table name can't be bound as
    // a parameter, so text that is more than a name has to be refused.
    SaveTransaction other(pb::sqlca());
    EXPECT_EQ(other.nextId(QStringLiteral("Purchase; DROP TABLE Client")), 0);
    EXPECT_FALSE(other.ok());
}

TEST_F(LedgerTest, ResolveAddsInsideTheSaveAndARefusalTakesTheEntryBack)
{
    {
        SaveTransaction save(pb::sqlca());
        CheckValueStatus status{};
        const QString id = save.resolve({}, QStringLiteral("pname"), QStringLiteral("龙井茶"), &status);
        EXPECT_EQ(status, CheckValueStatus::Added);
        EXPECT_FALSE(id.isEmpty());
        // A later check refuses the save: the entry added just before goes too.
        EXPECT_FALSE(save.checkLength(QStringLiteral("供应商单号"), QString(31, u'x'), 30));
        EXPECT_EQ(save.errorText(), QStringLiteral("供应商单号不能超过30个字符。"));
    }
    // If the refused entry were still pending on the connection, this commit would write it to the
    // file and the query below would find it.
    pb::sqlca().Commit();
    EXPECT_TRUE(
        queryLedger(shop->ledgerPath(), QStringLiteral("SELECT ID FROM DictDetail WHERE DName = '龙井茶'"))
            .isEmpty());
}

// When the dictionary insert fails, resolve() returns an empty key with status Failed, and the
// database's reason becomes the error text of the save.
TEST_F(LedgerTest, ResolveFailsTheSaveWhenTheDictionaryRefusesANewName)
{
    // Ends the open transaction, which could otherwise lock the file against the second connection
    // that creates the trigger.
    pb::sqlca().Commit();
    onFile(shop->ledgerPath(), "CREATE TRIGGER refuse BEFORE INSERT ON DictDetail "
                               "BEGIN SELECT RAISE(ABORT, 'dictionary locked'); END");
    SaveTransaction save(pb::sqlca());
    CheckValueStatus status{};
    EXPECT_EQ(save.resolve({}, QStringLiteral("username"), QStringLiteral("张三"), &status), QString());
    EXPECT_EQ(status, CheckValueStatus::Failed);
    EXPECT_FALSE(save.ok());
    EXPECT_TRUE(save.errorText().contains(QStringLiteral("dictionary locked")));
    EXPECT_FALSE(save.commit());
}

TEST_F(LedgerTest, ResolveRefusesANameTooLongForTheDictionary)
{
    SaveTransaction save(pb::sqlca());
    EXPECT_EQ(save.resolve({}, QStringLiteral("pname"), QString(256, u'茶')), QString());
    EXPECT_FALSE(save.ok());
    EXPECT_TRUE(save.errorText().startsWith(QStringLiteral("名称不能超过255个字符")));
    // 255 characters are the most that fit. The limit counts characters, not bytes, as 茶 takes
    // three bytes in UTF-8.
    SaveTransaction fits(pb::sqlca());
    EXPECT_FALSE(fits.resolve({}, QStringLiteral("pname"), QString(255, u'茶')).isEmpty());
    EXPECT_TRUE(fits.commit());
}

TEST_F(LedgerTest, RecentPairIsInsertedThenUpdatedAndTheOtherPairKept)
{
    // Product 9 starts with a sale pair only, to show that saving its purchase pair leaves col3
    // and col4 alone.
    exec(QStringLiteral("INSERT INTO RecentItem (pID, col3, col4) VALUES (9, '15', '30')"));
    pb::sqlca().Commit();
    // The order matters: the first case inserts the row of product 5 and the second updates it,
    // replacing supplier 7 with an empty one. The price 0.1 must be stored as exactly that text.
    const struct {
        qint64 pid;
        QString supplier;
        double price;
        const char *row; // pID|col1|col2|col3|col4 afterwards
    } cases[] = {
        {5, "7", 12.5, "5|7|12.5|<null>|<null>"},
        {5, "", 0.1, "5||0.1|<null>|<null>"},
        {9, "8", 3, "9|8|3|15|30"},
    };
    for (const auto &c : cases) {
        SaveTransaction save(pb::sqlca());
        ASSERT_TRUE(ledger::rememberRecent(save, c.pid, ledger::RecentPair::Purchase, c.supplier,
                                           pb::Decimal::fromDouble(c.price)))
            << save.errorText().toStdString();
        ASSERT_TRUE(save.commit());
        EXPECT_EQ(
            queryLedger(shop->ledgerPath(),
                        QStringLiteral("SELECT pID, col1, col2, col3, col4 FROM RecentItem WHERE pID = %1")
                            .arg(c.pid)),
            QStringList{QString::fromUtf8(c.row)});
        const auto back = ledger::recallRecent(c.pid, ledger::RecentPair::Purchase);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->party, c.supplier);
        EXPECT_EQ(back->price.toDouble(), c.price);
    }
    const auto sale = ledger::recallRecent(9, ledger::RecentPair::Sale);
    ASSERT_TRUE(sale.has_value());
    EXPECT_EQ(sale->party, QStringLiteral("15"));
    // A product without a row gives no value at all, which differs from a remembered empty
    // supplier.
    EXPECT_FALSE(ledger::recallRecent(6, ledger::RecentPair::Purchase).has_value());
    // Three saves but two rows, since the second save of product 5 found the row already there.
    EXPECT_EQ(queryLedger(shop->ledgerPath(), QStringLiteral("SELECT Count(*) FROM RecentItem")),
              QStringList{QStringLiteral("2")});
}

TEST_F(LedgerTest, RecentPairNeedsAProductKey)
{
    SaveTransaction save(pb::sqlca());
    EXPECT_FALSE(ledger::rememberRecent(save, 0, ledger::RecentPair::Purchase, QStringLiteral("7"), 1));
    EXPECT_FALSE(save.ok());
}

TEST_F(LedgerTest, DropDownFillerRetrievesEachCodedColumnWithItsClass)
{
    // 乌龙 goes in first but has the higher DCode, so the expected order 红茶, 乌龙 shows that the list
    // is sorted by code.
    exec(QStringLiteral("INSERT INTO DictDetail (Class, DCode, DName) VALUES ('pname', 2, '乌龙'), "
                        "('pname', 1, '红茶'), ('supplier', 1, '茶农'), ('remark', 1, '赠品')"));
    pb::DataStore list;
    ASSERT_EQ(list.SetDataObject(QStringLiteral("d_purchase")), 1);
    pb::ScopedMessageBoxAnswers boxes;
    // Only the columns the mapping names are filled; "client" names no column here.
    ledger::fillDropDowns(list, ledger::classesNamed({QStringLiteral("pname"), QStringLiteral("supplier"),
                                                      QStringLiteral("client")}));
    EXPECT_EQ(boxes.count(), 0);
    // The remark list stays empty although the dictionary has an entry for it, because the mapping
    // doesn't name that column.
    const struct {
        const char *column;
        QStringList names;
    } cases[] = {{"pname", {QStringLiteral("红茶"), QStringLiteral("乌龙")}},
                 {"supplier", {QStringLiteral("茶农")}},
                 {"remark", {}}};
    for (const auto &c : cases) {
        pb::DataWindowChild *child = nullptr;
        ASSERT_EQ(list.GetChild(QString::fromLatin1(c.column), &child), 1);
        QStringList names;
        for (long r = 1; r <= child->RowCount(); ++r)
            names << child->GetItemString(r, QStringLiteral("dname"));
        EXPECT_EQ(names, c.names) << c.column;
    }
    // A coded column without a drop-down is reported and passed over.
    pb::DataStore plain;
    ASSERT_EQ(plain.SetDataObject(QStringLiteral("d_stock")), 1);
    ledger::fillDropDowns(plain,
                          [](const QString &column) { return column == u"pqty" ? column : QString(); });
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("获取帮助数据错误!"));
}

// A failed update takes the save's earlier statements back too, and the rows keep their changed
// state, so the same form can be corrected and sent again.
TEST_F(LedgerTest, DataWindowRowsGoInsideTheSaveAndStayChangedUntilItCommits)
{
    pb::DataStore form;
    ASSERT_EQ(form.SetDataObject(QStringLiteral("d_client_m")), 1);
    // Sets the table and the columns to write. Modify returns an empty string on success and an
    // error text otherwise.
    ASSERT_EQ(form.Modify(
                  QStringLiteral("datawindow.table.updatetable=\"Client\" id.update=yes alipay.update=yes")),
              QString());
    form.SetTransObject(&pb::sqlca());
    exec(QStringLiteral("INSERT INTO Client (ID, Alipay) VALUES (7, 'taken')"));
    pb::sqlca().Commit();
    const long row = form.InsertRow(0);
    form.SetItem(row, QStringLiteral("id"), pb::Value(7)); // a key already in use: the insert fails
    form.SetItem(row, QStringLiteral("alipay"), pb::Value(QStringLiteral("a@b")));
    {
        SaveTransaction save(pb::sqlca());
        // This insert succeeds by itself; client 8 missing from the file below proves it was
        // undone together with the failed update.
        ASSERT_TRUE(save.exec(QStringLiteral("INSERT INTO Client (ID, Alipay) VALUES (8, 'before')")));
        EXPECT_FALSE(save.update(form));
        EXPECT_FALSE(save.errorText().isEmpty());
        EXPECT_FALSE(save.commit());
    }
    EXPECT_EQ(queryLedger(shop->ledgerPath(), QStringLiteral("SELECT ID FROM Client ORDER BY ID")),
              QStringList{QStringLiteral("7")});
    // The same rows go again once corrected.
    EXPECT_EQ(form.ModifiedCount(), 1);
    form.SetItem(row, QStringLiteral("id"), pb::Value(9));
    SaveTransaction again(pb::sqlca());
    ASSERT_TRUE(again.update(form)) << again.errorText().toStdString();
    ASSERT_TRUE(again.commit());
    // The update flags are cleared only after the commit. Cleared earlier, a commit that fails
    // would leave rows that look saved and are never sent again.
    form.ResetUpdate();
    EXPECT_EQ(form.ModifiedCount(), 0);
    EXPECT_EQ(queryLedger(shop->ledgerPath(), QStringLiteral("SELECT ID, Alipay FROM Client ORDER BY ID")),
              (QStringList{QStringLiteral("7|taken"), QStringLiteral("9|a@b")}));
}

// A row a DataWindow sends that another program deleted since it was read
// (its UPDATE or DELETE meets no row) fails the save in the program's words,
// naming the row, never in the driver's English.
TEST_F(LedgerTest, ADataWindowRowDeletedMeanwhileIsToldInTheProgramsWords)
{
    // A changed row is named by its number in the form; a deleted one has no number any more and
    // is told as the deleted row.
    const struct {
        bool deletes;
        const char *told;
    } cases[] = {
        {false, "要保存的记录已不存在。\n第1行已被另一个程序删除"},
        {true, "要保存的记录已不存在。\n您删除的一行已被另一个程序删除"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.deletes);
        pb::DataStore form;
        ASSERT_EQ(form.SetDataObject(QStringLiteral("d_dict")), 1);
        form.SetTransObject(&pb::sqlca());
        exec(QStringLiteral("DELETE FROM DictDetail WHERE Class = 'x'"));
        exec(QStringLiteral("INSERT INTO DictDetail (ID, Class, DCode, DName) VALUES (900, 'x', 1, '甲')"));
        pb::sqlca().Commit();
        ASSERT_EQ(form.Retrieve({pb::Value(QStringLiteral("x"))}), 1);
        // Ends any transaction left open by reading the row, so the delete from the second
        // connection isn't blocked.
        pb::sqlca().Rollback();
        if (c.deletes)
            form.DeleteRow(1);
        else
            form.SetItem(1, QStringLiteral("dname"), pb::Value(QStringLiteral("乙")));
        // The form still holds the row as read, so its UPDATE or DELETE is valid SQL that touches
        // no row. The save has to notice the missing row, as the database reports no error for it.
        onFile(shop->ledgerPath(), "DELETE FROM DictDetail WHERE ID = 900");
        SaveTransaction save(pb::sqlca());
        EXPECT_FALSE(save.update(form));
        EXPECT_TRUE(save.errorText().startsWith(QString::fromUtf8(c.told))) << save.errorText().toStdString();
    }
}
