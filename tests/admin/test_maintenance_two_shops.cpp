// Two shops on one account with shop B open: whatever another copy of the
// program or a hand does to the data source meanwhile, B's restore, clear
// and saves work on B's ledger, or are refused naming both files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>

#include <sys/stat.h>

#include "admin/data_maintenance.h"
#include "admin/test_seams.h"
#include "app/SaveTransaction.h"
#include "app/gf_setodbc_access.h"
#include "app/ledger_road.h"
#include "platform/datawindow/DataStore.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/win/OdbcIni.h"
#include "tests/app/TwoShopsFixture.h"

using tallyra::test::asInANewProcess;
using tallyra::test::md5Of;
using tallyra::test::queryLedger;
using tallyra::test::saleIdsOf;
using tallyra::test::TwoShops;

namespace
{

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString registeredDatabase()
{
    QString database;
    pb::odbcini::readValue(QStringLiteral("tallyra_db"), QStringLiteral("Database"), database);
    return database;
}

// Shop B started and its login connected; a backup of B's ledger as it was
// then (sales 1 to 5).
class ShopBOpen : public TwoShops
{
protected:
    void SetUp() override
    {
        TwoShops::SetUp();
        enter(shopB);
        asInANewProcess();
        copy = std::make_unique<appobject::tallyra>();
        copy->open(QString());
        ASSERT_TRUE(gbconnect && pb::sqlca().isConnected()) << boxes.last().text.toStdString();
        ASSERT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
        QString error;
        ASSERT_TRUE(admin::backupLedger(ledgerB, backup, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        setConnectStepHookForTesting({});
        admin::setMaintenanceStepHookForTesting({});
        QFile::setPermissions(pb::odbcini::userIniPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (copy)
            closeCopy(*copy);
        TwoShops::TearDown();
    }

    // Another copy of the program started in shop A from another session:
    // its start registers the data source for A's ledger.
    void aCopyStartsInA()
    {
        // That copy's start folder is A.
        const QString mine = gscurdir;
        gscurdir = shopA + u'/';
        EXPECT_EQ(gf_setodbc_access(), 0);
        gscurdir = mine;
        ASSERT_EQ(registeredDatabase(), ledgerA);
    }
    // The data source edited by hand to name A's ledger.
    void aHandNamesA()
    {
        ASSERT_TRUE(
            pb::odbcini::updateDsn(QStringLiteral("tallyra_db"), {{QStringLiteral("DBQ"), ledgerA},
                                                                  {QStringLiteral("Database"), ledgerA}}));
        ASSERT_EQ(registeredDatabase(), ledgerA);
    }

    // A sale saved through the program's connection; true when it was.
    static bool saveASale(int id)
    {
        pb::Transaction &tr = pb::sqlca();
        const bool saved =
            tr.Execute(QStringLiteral("INSERT INTO Sale (ID, PName) VALUES (?, 1)"), {id}) == 0 &&
            tr.Commit() == 0;
        if (!saved)
            tr.Rollback();
        return saved;
    }
    // Whether the program's connection works on B's ledger file itself.
    bool connectedToB() const
    {
        const QList<pb::OpenedDatabase> opened = pb::sqlca().openedFiles();
        struct stat st = {};
        return pb::sqlca().isConnected() && opened.size() == 1 &&
               ::stat(QFile::encodeName(ledgerB).constData(), &st) == 0 &&
               opened.first().inode == quint64(st.st_ino) && opened.first().device == quint64(st.st_dev);
    }
    static int restoreFrom(const QString &path, pb::ScopedMessageBoxAnswers &told)
    {
        told.clear();
        pb::ScopedFileDialogAnswers dialogs({{1, path}});
        return admin::restoreData();
    }

    pb::ScopedMessageBoxAnswers boxes;
    std::unique_ptr<appobject::tallyra> copy;
    const QString backup = shop.path() + QStringLiteral("/b.wbp");
};

// The data source pointed at shop A by a second copy's start or by a hand:
// 恢复备份 in B puts it back, restores B and works on B from then on; a sale
// saved lands in B, and 数据初始化 clears B. A's ledger keeps its bytes.
TEST_F(ShopBOpen, ARestoreAfterTheDataSourceWasPointedAtAnotherShopWorksOnTheShopsOwnLedger)
{
    const struct {
        const char *name;
        std::function<void()> points;
    } cases[] = {
        {"a second copy started in A", [&] { aCopyStartsInA(); }},
        {"a hand edit naming A", [&] { aHandNamesA(); }},
    };
    const QByteArray ledgerABefore = md5Of(ledgerA);
    int sale = 50;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(saveASale(++sale));
        c.points();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(restoreFrom(backup, boxes), 1);
        EXPECT_EQ(boxes.last().text, QStringLiteral("恢复成功！"));
        EXPECT_EQ(registeredDatabase(), ledgerB);
        EXPECT_TRUE(connectedToB());
        EXPECT_EQ(saleIdsOf(ledgerB), QStringLiteral("1,2,3,4,5"));
        EXPECT_TRUE(saveASale(++sale));
        EXPECT_EQ(saleIdsOf(ledgerB), QStringLiteral("1,2,3,4,5,%1").arg(sale));
        EXPECT_EQ(md5Of(ledgerA), ledgerABefore) << "the restore or the sale reached shop A's ledger";
    }
    // The clear after it, with the data source pointed at A once more.
    aHandNamesA();
    boxes.clear();
    EXPECT_EQ(admin::initData(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("数据初始化完成,请重新登录软件!"));
    EXPECT_EQ(saleIdsOf(ledgerB), QString());
    EXPECT_EQ(md5Of(ledgerA), ledgerABefore) << "the clear emptied shop A's ledger";
    for (const QString &ledger : {ledgerA, ledgerB})
        EXPECT_EQ(queryLedger(ledger, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
}

// Where the data source cannot be put back, or leads to another file at the
// very connect, the restore is refused naming both files: B's ledger is as it
// was before the command (put back where it had been replaced), the program
// works on B again, and A's ledger keeps its bytes.
TEST_F(ShopBOpen, ARestoreThatCannotReachTheShopsOwnLedgerIsRefusedNamingBothFiles)
{
    const QString ini = pb::odbcini::userIniPath();
    const struct {
        const char *name;
        std::function<void()> before;
        std::function<void()> after;
        QStringList says; // beside both files, in the words of work going on
    } cases[] = {
        {"the data source names A in a file made read-only",
         [&] {
             aHandNamesA();
             ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::ReadOwner));
         },
         [&] {
             ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
             EXPECT_EQ(gf_setodbc_access(), 0);
         },
         {QStringLiteral("只读"), QStringLiteral("不能连接帐本"), QStringLiteral("然后再试一次")}},
        {"the data source pointed at A between its check and the connect",
         [&] {
             setConnectStepHookForTesting([&, once = true](const QString &step) mutable {
                 if (step == QStringLiteral("connecting") && std::exchange(once, false))
                     aHandNamesA();
             });
         },
         [&] { setConnectStepHookForTesting({}); },
         {QStringLiteral("请再试一次"), QStringLiteral("帐本仍是这次恢复之前的内容")}},
    };
    const QByteArray ledgerABefore = md5Of(ledgerA);
    int sale = 50;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(saveASale(++sale));
        const QString idsBefore = saleIdsOf(ledgerB);
        c.before();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(restoreFrom(backup, boxes), -1);
        const QString told = boxes.last().text;
        EXPECT_TRUE(told.startsWith(QStringLiteral("恢复失败\n"))) << told.toStdString();
        for (const QString &file : {native(ledgerA), native(ledgerB)})
            EXPECT_TRUE(told.contains(file)) << file.toStdString() << " not in " << told.toStdString();
        for (const QString &words : c.says)
            EXPECT_TRUE(told.contains(words)) << words.toStdString() << " not in " << told.toStdString();
        EXPECT_FALSE(told.contains(QStringLiteral("启动程序"))) << told.toStdString();
        c.after();
        EXPECT_EQ(saleIdsOf(ledgerB), idsBefore);
        EXPECT_TRUE(connectedToB());
        EXPECT_TRUE(saveASale(++sale));
        EXPECT_EQ(saleIdsOf(ledgerB), idsBefore + QStringLiteral(",%1").arg(sale));
        EXPECT_EQ(md5Of(ledgerA), ledgerABefore);
    }
    for (const QString &ledger : {ledgerA, ledgerB})
        EXPECT_EQ(queryLedger(ledger, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
}

// The data source pointed at shop A in a file made read-only while a restore
// in B has put the backup in place: its reconnection is refused. The message
// names both files, says what became of B's ledger (it holds what it held
// before the restore: it was replaced and put back) and gives one thing to
// do, which works: every later work that finds the program not connected
// connects again, and while the cause stays it names that cause, never a
// transaction that is not connected. Once the file may be written, each of
// the save road, a list's read, 备份数据, 恢复备份 and 数据初始化 goes on
// with B's ledger without a restart; A's ledger keeps its bytes throughout.
TEST_F(ShopBOpen, ARefusedReconnectionSaysWhatBecameOfTheLedgerAndTheNextWorkConnectsOnceTheCauseIsGone)
{
    const QString ini = pb::odbcini::userIniPath();
    const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    auto pointedAtAReadOnly = [&] {
        aHandNamesA();
        ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::ReadOwner));
    };
    const QByteArray ledgerABefore = md5Of(ledgerA);
    const QString again = shop.path() + QStringLiteral("/again.wbp");
    ASSERT_TRUE(saveASale(51));
    const QString idsBefore = saleIdsOf(ledgerB);
    admin::setMaintenanceStepHookForTesting([&, once = true](const QString &step) mutable {
        if (step == QStringLiteral("replaced") && std::exchange(once, false))
            pointedAtAReadOnly();
    });
    EXPECT_EQ(restoreFrom(backup, boxes), -1);
    admin::setMaintenanceStepHookForTesting({});
    const QString told = boxes.last().text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("恢复失败\n连接数据错误："))) << told.toStdString();
    for (const QString &words :
         {native(ledgerA), native(ledgerB), QStringLiteral("被改为指向"), QStringLiteral("只读"),
          QStringLiteral("不能连接帐本"), QStringLiteral("然后再试一次"),
          QStringLiteral("帐本仍是这次恢复之前的内容"), QStringLiteral("现在没有连接帐本")})
        EXPECT_TRUE(told.contains(words)) << words.toStdString() << " not in " << told.toStdString();
    for (const char *never : {"不能启动", "启动程序", "程序没有改动任何文件", "请关闭程序"})
        EXPECT_FALSE(told.contains(QString::fromUtf8(never))) << never << " in " << told.toStdString();
    EXPECT_EQ(told.count(QStringLiteral("再试")), 1) << told.toStdString();
    EXPECT_EQ(saleIdsOf(ledgerB), idsBefore);
    EXPECT_FALSE(pb::sqlca().isConnected());
    EXPECT_FALSE(gbconnect);

    const struct {
        const char *name;
        std::function<bool()> work; // true when it went through
        QString caption;            // of its message
        QString idsAfter;           // B's sales once it went through
    } works[] = {
        {"a save",
         [&] {
             SaveTransaction save(pb::sqlca());
             save.exec(QStringLiteral("INSERT INTO Sale (ID, PName) VALUES (?, 1)"), {61});
             if (save.commit())
                 return true;
             save.showFailure();
             return false;
         },
         QStringLiteral("保存数据失败 !\n"), idsBefore + QStringLiteral(",61")},
        {"a list's read",
         [&] {
             pb::DataStore list;
             EXPECT_EQ(list.SetDataObject(QStringLiteral("d_dict")), 1);
             list.SetTransObject(&pb::sqlca());
             return ledgerRetrieve(list, {pb::Value(QStringLiteral("pname"))});
         },
         QString(), idsBefore + QStringLiteral(",61")},
        {"备份数据",
         [&] {
             pb::ScopedFileDialogAnswers dialogs({{1, again}});
             return admin::backupData() == 1;
         },
         QStringLiteral("备份失败\n"), idsBefore + QStringLiteral(",61")},
        {"恢复备份", [&] { return restoreFrom(again, boxes) == 1; }, QStringLiteral("恢复失败\n"),
         idsBefore + QStringLiteral(",61")},
        {"数据初始化", [&] { return admin::initData() == 1; }, QStringLiteral("数据初始化失败 !\n"),
         QString()},
    };
    bool first = true;
    for (const auto &w : works) {
        SCOPED_TRACE(w.name);
        // As the refused reconnection left it.
        if (!std::exchange(first, false)) {
            pointedAtAReadOnly();
            ASSERT_EQ(pb::sqlca().Disconnect(), 0);
            gbconnect = false;
        }
        ASSERT_FALSE(HasFatalFailure());
        const QString idsNow = saleIdsOf(ledgerB);
        const QByteArray backupNow = md5Of(backup);
        const bool backedUp = QFileInfo::exists(again);
        boxes.clear();
        EXPECT_FALSE(w.work());
        const QString cause = boxes.last().text;
        EXPECT_TRUE(
            cause.startsWith(w.caption + QStringLiteral("程序现在没有连接帐本，重新连接也没有成功，")))
            << cause.toStdString();
        for (const QString &words : {native(ledgerA), native(ledgerB), QStringLiteral("只读"),
                                     QStringLiteral("不能连接帐本"), QStringLiteral("然后再试一次")})
            EXPECT_TRUE(cause.contains(words)) << words.toStdString() << " not in " << cause.toStdString();
        EXPECT_FALSE(cause.contains(QStringLiteral("not connected"), Qt::CaseInsensitive))
            << cause.toStdString();
        EXPECT_FALSE(pb::sqlca().isConnected());
        EXPECT_EQ(saleIdsOf(ledgerB), idsNow);
        EXPECT_EQ(md5Of(backup), backupNow);
        EXPECT_EQ(QFileInfo::exists(again), backedUp);

        // The cause gone, the same work goes on.
        ASSERT_TRUE(QFile::setPermissions(ini, writable));
        boxes.clear();
        EXPECT_TRUE(w.work()) << boxes.last().text.toStdString();
        EXPECT_TRUE(connectedToB());
        EXPECT_TRUE(gbconnect);
        EXPECT_EQ(registeredDatabase(), ledgerB);
        EXPECT_EQ(saleIdsOf(ledgerB), w.idsAfter);
        EXPECT_EQ(md5Of(ledgerA), ledgerABefore) << "shop A's ledger was reached";
    }
    EXPECT_EQ(saleIdsOf(again), idsBefore + QStringLiteral(",61"));
    for (const QString &ledger : {ledgerA, ledgerB})
        EXPECT_EQ(queryLedger(ledger, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
}

} // namespace
