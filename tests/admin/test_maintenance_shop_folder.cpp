// Backup, restore and clear work on the ledger the program's connection has
// open, in the shop folder as the system named it at the start: a folder
// whose name ends in a blank beside one of the name without it, a shop
// folder renamed under the running program (another shop made at its old
// name), a ledger replaced at its path after the login.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include "admin/data_maintenance.h"
#include "admin/test_seams.h"
#include "app/SaveTransaction.h"
#include "app/ledger_path.h"
#include "app/ledger_schema.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "tests/app/TwoShopsFixture.h"

using tallyra::test::addSales;
using tallyra::test::asInANewProcess;
using tallyra::test::forgetTheStartFolder;
using tallyra::test::md5Of;
using tallyra::test::saleIdsOf;
using tallyra::test::Startup;

namespace
{

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString ledgerIn(const QString &folder)
{
    return folder + QStringLiteral("/dat/tallyra.wdf");
}

// Shops in folders of the test's own, and a start of the program in one of
// them that comes as far as its login (the login's own connection).
class ShopFolders : public Startup
{
protected:
    void TearDown() override
    {
        stop();
        Startup::TearDown();
    }

    // A shop in `folder`, its ledger holding the sales 1 to `sales`.
    static void makeShop(const QString &folder, int sales)
    {
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/dat")));
        QString error;
        ASSERT_TRUE(createLedgerFile(ledgerIn(folder), &error)) << error.toStdString();
        ASSERT_TRUE(addSales(ledgerIn(folder), 1, sales));
    }

    void startIn(const QString &folder)
    {
        stop();
        ASSERT_TRUE(QDir::setCurrent(folder));
        forgetTheStartFolder();
        asInANewProcess();
        pb::ScopedMessageBoxAnswers boxes;
        copy = std::make_unique<appobject::tallyra>();
        copy->open(QString());
        ASSERT_TRUE(copy->startedWindow() && gbconnect && pb::sqlca().isConnected())
            << boxes.last().text.toStdString();
        ASSERT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
    }

    void stop()
    {
        if (!copy)
            return;
        if (copy->loginWindow() && pb::IsValid(copy->loginWindow()))
            pb::Close(copy->loginWindow());
        copy->close();
        copy.reset();
        gbconnect = false;
        guextfunset.reset();
        resetHaltForTesting();
        forgetTheStartFolder();
        ASSERT_TRUE(QDir::setCurrent(shop.path()));
    }

    // 备份数据 to `target`, 恢复备份 of `chosen`, 数据初始化: each confirmed.
    static int backupTo(const QString &target)
    {
        pb::ScopedFileDialogAnswers dialogs({{1, target}});
        return admin::backupData();
    }
    static int restoreFrom(const QString &chosen)
    {
        pb::ScopedFileDialogAnswers dialogs({{1, chosen}});
        return admin::restoreData();
    }
    // A sale saved through the program's save road; its failure in `told`.
    static bool saveASale(int id, QString *told = nullptr)
    {
        SaveTransaction save(pb::sqlca());
        save.exec(QStringLiteral("INSERT INTO Sale (ID, PName) VALUES (?, 1)"), {id});
        const bool saved = save.commit();
        if (told)
            *told = save.errorText();
        return saved;
    }

    // The works on the ledger a user starts: what each told, whether it went
    // through, the caption its message begins with and the words for what
    // it did not do.
    struct Work {
        const char *name;
        std::function<bool(QString &)> run; // true when it went through; what it told
        QString caption;
        QString nothingDone;
    };
    // 备份数据 to `backup`, 恢复备份 of `chosen`, 数据初始化, and a sale saved
    // (with the id `sale`).
    static QList<Work> works(const QString &backup, const QString &chosen, int sale)
    {
        auto told = [](const std::function<int()> &command) {
            return [command](QString &text) {
                pb::ScopedMessageBoxAnswers boxes;
                const int done = command();
                text = boxes.last().text;
                return done == 1;
            };
        };
        const QString notSaved = QStringLiteral("本次没有保存任何数据。");
        return {
            {"备份数据", told([=] { return backupTo(backup); }), QStringLiteral("备份失败\n"),
             QStringLiteral("本次没有写出备份。")},
            {"恢复备份", told([=] { return restoreFrom(chosen); }), QStringLiteral("恢复失败\n"),
             QStringLiteral("本次没有恢复任何数据，帐本保持原样。")},
            {"数据初始化", told([] { return admin::initData(); }), QStringLiteral("数据初始化失败 !\n"),
             notSaved},
            {"a save", [=](QString &text) { return saveASale(sale, &text); }, QString(), notSaved},
        };
    }

    std::unique_ptr<appobject::tallyra> copy;
};

// A shop in a folder whose name ends in a blank, beside a shop in the folder
// of that name without it, and alone: 备份数据 writes the shop's own sales,
// 恢复备份 puts the backup into the shop's own ledger (its old content kept
// beside it), the program then reads the restored ledger, and 数据初始化
// empties it. The neighbour's ledger keeps its bytes, and no file is made
// beside it.
TEST_F(ShopFolders, AFolderWhoseNameEndsInABlankIsBackedUpRestoredAndClearedItself)
{
    const struct {
        const char *name;
        bool neighbour;
    } cases[] = {{"beside a shop of the name without the blank", true}, {"alone", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = QDir(shop.path()).filePath(QString::fromUtf8(c.name));
        const QString other = base + QStringLiteral("/小店");
        const QString mine = other + u' ';
        if (c.neighbour)
            makeShop(other, 10);
        makeShop(mine, 5);
        ASSERT_FALSE(HasFatalFailure());
        const QByteArray otherBefore = c.neighbour ? md5Of(ledgerIn(other)) : QByteArray();
        startIn(mine);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(gscurdir, mine + u'/');

        const QString backup = base + QStringLiteral("/b.wbp");
        pb::ScopedMessageBoxAnswers boxes;
        EXPECT_EQ(backupTo(backup), 1);
        EXPECT_EQ(boxes.last().text, QStringLiteral("备份成功"));
        EXPECT_EQ(saleIdsOf(backup), QStringLiteral("1,2,3,4,5"));

        ASSERT_TRUE(saveASale(6));
        boxes.clear();
        EXPECT_EQ(restoreFrom(backup), 1);
        EXPECT_EQ(boxes.last().text, QStringLiteral("恢复成功！"));
        EXPECT_EQ(saleIdsOf(ledgerIn(mine)), QStringLiteral("1,2,3,4,5"));
        EXPECT_EQ(saleIdsOf(ledgerIn(mine) + QStringLiteral(".bak")), QStringLiteral("1,2,3,4,5,6"));
        EXPECT_EQ(pb::sqlca().SelectInto(QStringLiteral("SELECT Count(*) FROM Sale")).value(0).toLong(), 5);
        pb::sqlca().Rollback();

        boxes.clear();
        EXPECT_EQ(admin::initData(), 1);
        EXPECT_EQ(boxes.last().text, QStringLiteral("数据初始化完成,请重新登录软件!"));
        EXPECT_EQ(saleIdsOf(ledgerIn(mine)), QString());
        if (c.neighbour) {
            EXPECT_EQ(md5Of(ledgerIn(other)), otherBefore) << "the neighbour's ledger was reached";
            EXPECT_EQ(QDir(other + QStringLiteral("/dat")).entryList(QDir::Files | QDir::Hidden),
                      QStringList{QStringLiteral("tallyra.wdf")});
        }
        stop();
    }
}

// The shop folder renamed while the program runs: 备份数据, 恢复备份,
// 数据初始化 and a save are each refused naming the folder's old place and
// where it is now, with what to do, never as a read-only connection; nothing
// is read from or written to the file at the old place (another shop made
// there since), nor to the shop's own ledger. With nothing at the old place,
// the folder renamed back lets the same work go on without a restart.
TEST_F(ShopFolders, AShopFolderRenamedUnderTheProgramIsToldAsThatAndNoOtherShopIsReached)
{
    const struct {
        const char *name;
        bool newShop; // a new shop made at the old name
        std::function<QString(const QString &was, const QString &now)> todo;
    } cases[] = {
        {"a new shop made at the old name", true,
         [](const QString &was, const QString &now) {
             return QStringLiteral("请关闭本程序，然后在 %1 中重新启动本程序（%2 "
                                   "中现在是另一个帐本，本程序不会使用它）。")
                 .arg(native(now), native(was));
         }},
        {"nothing at the old name", false,
         [](const QString &was, const QString &now) {
             return QStringLiteral(
                        "请把店铺文件夹改回原来的名称、放回原处（%1）后再试；如果要在新的位置使用它，"
                        "请关闭本程序，然后在 %2 中重新启动本程序。")
                 .arg(native(was), native(now));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = QDir(shop.path()).filePath(QString::fromUtf8(c.name));
        const QString was = base + QStringLiteral("/小店");
        const QString now = base + QStringLiteral("/小店（旧）");
        makeShop(was, 5);
        ASSERT_FALSE(HasFatalFailure());
        startIn(was);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(QDir().rename(was, now));
        if (c.newShop)
            makeShop(was, 7);
        ASSERT_FALSE(HasFatalFailure());
        const QByteArray ledgerBefore = md5Of(ledgerIn(now));
        const QByteArray newShopBefore = c.newShop ? md5Of(ledgerIn(was)) : QByteArray();
        const QString backup = base + QStringLiteral("/b.wbp");
        ASSERT_TRUE(QFile::copy(ledgerIn(now), base + QStringLiteral("/chosen.wbp")));

        const QString moved = QStringLiteral("店铺文件夹 %1 在本程序运行时被改名或移到了 %2，"
                                             "本程序连接的帐本数据文件现在是 %3。")
                                  .arg(native(was), native(now), native(ledgerIn(now)));
        // What stands at the old place, said after where the ledger went.
        const QString there = c.newShop
                                  ? QStringLiteral("现在在 %1 的是另一个文件，不是本程序连接的帐本数据文件。")
                                        .arg(native(ledgerIn(was)))
                                  : QString();
        const QString todo = c.todo(was, now);
        for (const Work &work : works(backup, base + QStringLiteral("/chosen.wbp"), 100)) {
            SCOPED_TRACE(work.name);
            QString told;
            EXPECT_FALSE(work.run(told));
            EXPECT_EQ(told, work.caption + moved + there + work.nothingDone + u'\n' + todo);
            EXPECT_FALSE(QFileInfo::exists(backup));
            EXPECT_EQ(md5Of(ledgerIn(now)), ledgerBefore);
            if (c.newShop) {
                EXPECT_EQ(md5Of(ledgerIn(was)), newShopBefore) << "the new shop's ledger was reached";
                EXPECT_EQ(QDir(was + QStringLiteral("/dat")).entryList(QDir::Files | QDir::Hidden),
                          QStringList{QStringLiteral("tallyra.wdf")});
            }
        }
        if (c.newShop) {
            // A connection let go meanwhile is not made again to the new
            // shop's ledger at the old name.
            ASSERT_EQ(pb::sqlca().Disconnect(), 0);
            QString told;
            EXPECT_FALSE(saveASale(100, &told));
            EXPECT_EQ(told, moved + there + QStringLiteral("本次没有保存任何数据。\n") + todo);
            EXPECT_FALSE(pb::sqlca().isConnected());
            EXPECT_EQ(md5Of(ledgerIn(was)), newShopBefore) << "the new shop's ledger was reached";
        } else {
            // Renamed back: the program goes on, its connection unchanged.
            ASSERT_TRUE(QDir().rename(now, was));
            QString told;
            EXPECT_TRUE(saveASale(100, &told)) << told.toStdString();
            EXPECT_EQ(saleIdsOf(ledgerIn(was)), QStringLiteral("1,2,3,4,5,100"));
            pb::ScopedMessageBoxAnswers boxes;
            EXPECT_EQ(backupTo(backup), 1) << boxes.last().text.toStdString();
            EXPECT_EQ(saleIdsOf(backup), QStringLiteral("1,2,3,4,5,100"));
        }
        stop();
    }
}

// The ledger's file renamed on its own while the program runs (its folder
// stays), with nothing, another shop's ledger or a folder then at its old
// place, or moved into a folder of another name that holds a "dat" folder:
// 备份数据, 恢复备份, 数据初始化 and a save are each refused naming the file,
// where it went and what now stands at its old place, with what to do;
// nothing is read from or written to the file at the old place, nor to the
// ledger. Done as told, the same work goes on without a restart, on the
// ledger itself.
TEST_F(ShopFolders, TheLedgerFileRenamedUnderTheProgramIsToldWithWhereItWentAndWhatStandsAtItsPlace)
{
    const QString folder = QDir(shop.path()).filePath(QStringLiteral("小店"));
    const QString ledger = ledgerIn(folder);
    const QString other = QDir(shop.path()).filePath(QStringLiteral("别家"));
    makeShop(folder, 5);
    makeShop(other, 7);
    ASSERT_FALSE(HasFatalFailure());
    const QString chosen = shop.path() + QStringLiteral("/chosen.wbp");
    ASSERT_TRUE(QFile::copy(ledger, chosen));
    startIn(folder);
    ASSERT_FALSE(HasFatalFailure());
    const QString aside = ledger + QStringLiteral(".moved");
    const QString inAnotherDat = folder + QStringLiteral("/旧/dat/tallyra.wdf");
    const QString putAway = folder + QStringLiteral("/dat/放在一边");
    const QString taken = QStringLiteral("请把 %1 移到别处或改名，再把帐本数据文件 %2 放回 %1 后再试。")
                              .arg(native(ledger), native(aside));
    const struct {
        const char *name;
        QString now; // where the ledger goes
        std::function<void()> atTheOldPlace;
        QString there; // what the message says stands there
        QString todo;
        std::function<void()> done; // what the user does as told
    } cases[] = {
        {"nothing at the old place", aside, [] {}, QString(),
         QStringLiteral("请把帐本数据文件 %1 改回原来的名称、放回原处（%2）后再试。")
             .arg(native(aside), native(ledger)),
         [&] { ASSERT_TRUE(QFile::rename(aside, ledger)); }},
        {"another shop's ledger at the old place", aside,
         [&] { ASSERT_TRUE(QFile::copy(ledgerIn(other), ledger)); },
         QStringLiteral("现在在 %1 的是另一个文件，不是本程序连接的帐本数据文件。").arg(native(ledger)),
         taken,
         [&] {
             ASSERT_TRUE(QFile::rename(ledger, putAway));
             ASSERT_TRUE(QFile::rename(aside, ledger));
         }},
        {"a folder at the old place", aside, [&] { ASSERT_TRUE(QDir().mkdir(ledger)); },
         QStringLiteral("%1 的位置上现在是一个文件夹，不是帐本数据文件。").arg(native(ledger)), taken,
         [&] {
             ASSERT_TRUE(QDir().rename(ledger, putAway));
             ASSERT_TRUE(QFile::rename(aside, ledger));
         }},
        // Its name and that of the folder above it alike a ledger's in a shop
        // folder: the ledger went, the shop folder did not.
        {"moved into another folder's dat", inAnotherDat, [] {}, QString(),
         QStringLiteral("请把帐本数据文件 %1 改回原来的名称、放回原处（%2）后再试。")
             .arg(native(inAnotherDat), native(ledger)),
         [&] { ASSERT_TRUE(QFile::rename(inAnotherDat, ledger)); }},
    };
    int sale = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(c.now).absolutePath()));
        ASSERT_TRUE(QFile::rename(ledger, c.now));
        c.atTheOldPlace();
        ASSERT_FALSE(HasFatalFailure());
        const QByteArray ledgerBefore = md5Of(c.now);
        const QByteArray oldPlaceBefore = md5Of(ledger);
        const QString backup = shop.path() + QStringLiteral("/b.wbp");
        const QString moved = QStringLiteral("帐本数据文件 %1 在本程序运行时被改名或移到了 %2。")
                                  .arg(native(ledger), native(c.now));
        ++sale;
        for (const Work &work : works(backup, chosen, sale)) {
            SCOPED_TRACE(work.name);
            QString told;
            EXPECT_FALSE(work.run(told));
            EXPECT_EQ(told, work.caption + moved + c.there + work.nothingDone + u'\n' + c.todo);
            EXPECT_FALSE(QFileInfo::exists(backup));
            EXPECT_EQ(md5Of(c.now), ledgerBefore);
            EXPECT_EQ(md5Of(ledger), oldPlaceBefore) << "what stands at the old place was reached";
        }
        const QString idsBefore = saleIdsOf(c.now);
        c.done();
        ASSERT_FALSE(HasFatalFailure());
        QString told;
        EXPECT_TRUE(saveASale(sale, &told)) << told.toStdString();
        EXPECT_EQ(saleIdsOf(ledger), idsBefore + QStringLiteral(",%1").arg(sale));
        {
            pb::ScopedMessageBoxAnswers boxes;
            EXPECT_EQ(backupTo(backup), 1) << boxes.last().text.toStdString();
        }
        EXPECT_EQ(saleIdsOf(backup), saleIdsOf(ledger));
        ASSERT_TRUE(QFile::remove(backup));
        if (QFileInfo(putAway).isDir())
            EXPECT_TRUE(QDir().rmdir(putAway));
        else if (QFileInfo::exists(putAway)) {
            EXPECT_EQ(md5Of(putAway), oldPlaceBefore) << "the other shop's ledger was reached";
            EXPECT_TRUE(QFile::remove(putAway));
        }
    }
    EXPECT_EQ(saleIdsOf(ledgerIn(other)), QStringLiteral("1,2,3,4,5,6,7"));
}

// The shop folder renamed while a restore works, after it has put the backup
// in place, and a new shop made at the old name: the restore's reconnection
// does not connect to the new shop's ledger, nor is the ledger's old content
// written back into it. The new shop's ledger keeps its bytes, the program is
// not connected, and the next work tells the folder renamed.
TEST_F(ShopFolders, AShopFolderRenamedWhileARestoreWorksLeavesTheNewShopAtItsOldNameAlone)
{
    const QString was = QDir(shop.path()).filePath(QStringLiteral("小店"));
    const QString now = QDir(shop.path()).filePath(QStringLiteral("小店（旧）"));
    makeShop(was, 5);
    ASSERT_FALSE(HasFatalFailure());
    const QString chosen = shop.path() + QStringLiteral("/chosen.wbp");
    ASSERT_TRUE(QFile::copy(ledgerIn(was), chosen));
    ASSERT_TRUE(addSales(chosen, 6, 9));
    startIn(was);
    ASSERT_FALSE(HasFatalFailure());
    QByteArray newShopBefore;
    admin::setMaintenanceStepHookForTesting([&, once = true](const QString &step) mutable {
        if (step != QStringLiteral("replaced") || !std::exchange(once, false))
            return;
        ASSERT_TRUE(QDir().rename(was, now));
        makeShop(was, 7);
        newShopBefore = md5Of(ledgerIn(was));
    });
    struct Unhook {
        ~Unhook() { admin::setMaintenanceStepHookForTesting({}); }
    } unhook;
    pb::ScopedMessageBoxAnswers boxes;
    EXPECT_EQ(restoreFrom(chosen), -1);
    ASSERT_FALSE(newShopBefore.isEmpty());
    const QString moved =
        QStringLiteral("店铺文件夹 %1 在本程序运行时被改名或移到了 %2").arg(native(was), native(now));
    EXPECT_TRUE(boxes.last().text.contains(moved)) << boxes.last().text.toStdString();
    EXPECT_EQ(md5Of(ledgerIn(was)), newShopBefore) << "the new shop's ledger was reached";
    EXPECT_EQ(saleIdsOf(ledgerIn(was)), QStringLiteral("1,2,3,4,5,6,7"));
    EXPECT_FALSE(pb::sqlca().isConnected());
    QString told;
    EXPECT_FALSE(saveASale(100, &told));
    EXPECT_TRUE(told.startsWith(moved)) << told.toStdString();
    EXPECT_EQ(md5Of(ledgerIn(was)), newShopBefore);
}

// Another ledger moved onto the ledger's path after the login connected: the
// login took the identity of the file it opened, so 备份数据, 恢复备份,
// 数据初始化 and a save refuse, telling the ledger replaced at its own path;
// the file now there is neither read into a backup nor written over. What to
// do never has the program started again on that file unawares: done as told
// (the file put aside, the latest backup in its place), the program started
// again works on the backup, and the file put aside keeps its bytes.
TEST_F(ShopFolders, ALedgerReplacedAfterTheLoginIsNeitherBackedUpNorWrittenOver)
{
    const QString folder = QDir(shop.path()).filePath(QStringLiteral("小店"));
    const QString ledger = ledgerIn(folder);
    makeShop(folder, 5);
    ASSERT_FALSE(HasFatalFailure());
    const QString chosen = shop.path() + QStringLiteral("/chosen.wbp");
    ASSERT_TRUE(QFile::copy(ledger, chosen));
    startIn(folder);
    ASSERT_FALSE(HasFatalFailure());
    const QString stranger = folder + QStringLiteral("/dat/other.wdf");
    QString error;
    ASSERT_TRUE(createLedgerFile(stranger, &error)) << error.toStdString();
    ASSERT_TRUE(addSales(stranger, 1, 7));
    ASSERT_EQ(std::rename(QFile::encodeName(stranger).constData(), QFile::encodeName(ledger).constData()), 0);
    const QByteArray there = md5Of(ledger);
    const QString backup = shop.path() + QStringLiteral("/b.wbp");
    const QString replaced = QStringLiteral("帐本数据文件 %1 已被另一个文件替换。").arg(native(ledger));
    const QString todo =
        QStringLiteral("重新启动后，本程序会把现在在 %1 的文件当作本店的帐本使用：它若是本店的帐本，"
                       "请退出程序后重新启动；若不是，请先把它移到别处，把本店的帐本数据文件"
                       "（或最近的备份文件，改名为 tallyra.wdf）放到 %1，再重新启动本程序。")
            .arg(native(ledger));
    for (const Work &work : works(backup, chosen, 100)) {
        SCOPED_TRACE(work.name);
        QString told;
        EXPECT_FALSE(work.run(told));
        EXPECT_EQ(told, work.caption + QStringLiteral("帐本数据文件已被移走、删除或替换，") +
                            work.nothingDone + u'\n' + todo + QStringLiteral("\r\n\r\n详细信息：") +
                            replaced);
        EXPECT_FALSE(QFileInfo::exists(backup));
        EXPECT_EQ(md5Of(ledger), there);
        EXPECT_FALSE(QFileInfo::exists(ledger + QStringLiteral(".bak")));
    }
    // The file work under the commands refuses it too, asked on its own.
    const struct {
        const char *name;
        std::function<bool(QString *)> work;
    } files[] = {
        {"the backup's copy",
         [&](QString *e) { return admin::backupLedger(ledgerDatabasePath(), backup, e); }},
        {"the restore's replacement",
         [&](QString *e) { return admin::restoreLedger(chosen, ledgerDatabasePath(), e); }},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.name);
        QString told;
        EXPECT_FALSE(f.work(&told));
        EXPECT_EQ(told, replaced);
        EXPECT_FALSE(QFileInfo::exists(backup));
        EXPECT_EQ(md5Of(ledger), there);
        EXPECT_FALSE(QFileInfo::exists(ledger + QStringLiteral(".bak")));
    }

    // As told: the file put aside, the latest backup put in its place, the
    // program started again.
    const QString putAside = shop.path() + QStringLiteral("/other.wdf");
    ASSERT_TRUE(QFile::rename(ledger, putAside));
    ASSERT_TRUE(QFile::copy(chosen, ledger));
    startIn(folder);
    ASSERT_FALSE(HasFatalFailure());
    QString told;
    EXPECT_TRUE(saveASale(100, &told)) << told.toStdString();
    EXPECT_EQ(saleIdsOf(ledger), QStringLiteral("1,2,3,4,5,100"));
    EXPECT_EQ(md5Of(putAside), there);
}

} // namespace
