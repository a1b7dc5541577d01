// Two shops on one account with shop B open: whatever another copy of the
// program or a hand does to the data source meanwhile, B's restore, clear
// and saves work on B's ledger, or are refused naming both files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "admin/data_maintenance.h"
#include "admin/test_seams.h"
#include "app/SaveTransaction.h"
#include "app/gf_setodbc_access.h"
#include "app/globals.h"
#include "app/ledger_road.h"
#include "ledger/w_sale.h"
#include "platform/datawindow/DataStore.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/runtime/Controls.h"
#include "platform/runtime/ScopedFileDialogAnswers.h"
#include "platform/runtime/ScopedModalHandler.h"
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
        startB();
        ASSERT_FALSE(HasFatalFailure());
        QString error;
        ASSERT_TRUE(admin::backupLedger(ledgerB, backup, &error)) << error.toStdString();
    }
    // Shop B started (again) and its login connected.
    void startB()
    {
        if (copy)
            closeCopy(*copy);
        enter(shopB);
        asInANewProcess();
        boxes.clear();
        copy = std::make_unique<appobject::tallyra>();
        copy->open(QString());
        ASSERT_TRUE(gbconnect && pb::sqlca().isConnected()) << boxes.last().text.toStdString();
        ASSERT_EQ(boxes.count(), 0) << boxes.last().text.toStdString();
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

// A symbolic link on shop B's ledger path (its "dat" folder, or the ledger
// file itself) turned to shop A's while B runs: 备份数据, 恢复备份,
// 数据初始化, a save and the sale editor of either edition are refused, and
// the message names the link, where it pointed, where B's ledger is and that
// the path now leads to A's ledger, which the program does not use; what to
// do puts the link back, and warns that a start before that would take A's
// ledger for B's. Done as told, the same work goes on in B without a
// restart. A's ledger keeps its bytes throughout.
TEST_F(ShopBOpen, ALinkOnTheLedgersPathTurnedToAnotherShopIsToldWithWhereItLeadsAndNoAdviceLeadsThere)
{
    const QString own = shop.path() + QStringLiteral("/B的帐本");
    const struct {
        const char *name;
        QString link;     // the link on B's ledger path
        QString was;      // what it points to: where B's ledger lies
        QString turnedTo; // A's
        QString reached;  // B's ledger
        QString words;    // how the link changed
    } cases[] = {
        {"dat a link", shopB + QStringLiteral("/dat"), own + QStringLiteral("/dat"),
         shopA + QStringLiteral("/dat"), own + QStringLiteral("/dat/tallyra.wdf"),
         QStringLiteral("帐本数据文件 %1 所经过的链接 %2 在本程序运行时被改为指向 %3（原来指向 %4）。")
             .arg(native(ledgerB), native(shopB + QStringLiteral("/dat")),
                  native(shopA + QStringLiteral("/dat")), native(own + QStringLiteral("/dat")))},
        {"the ledger a link", ledgerB, own + QStringLiteral("/tallyra.wdf"), ledgerA,
         own + QStringLiteral("/tallyra.wdf"),
         QStringLiteral("帐本数据文件 %1 是一个链接，它在本程序运行时被改为指向 %2（原来指向 %3）。")
             .arg(native(ledgerB), native(ledgerA), native(own + QStringLiteral("/tallyra.wdf")))},
    };
    auto linkTo = [](const QString &target, const QString &at) {
        QFile::remove(at);
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    };
    const QByteArray ledgerABefore = md5Of(ledgerA);
    const QString again = shop.path() + QStringLiteral("/again.wbp");
    struct EditionBack {
        QString was = gsversion;
        ~EditionBack() { gsversion = was; }
    } editionBack;
    int sale = 50;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // B's ledger where the link leads, and B started on it.
        if (copy)
            closeCopy(*copy);
        copy.reset();
        ASSERT_TRUE(QDir().mkpath(own));
        ASSERT_TRUE(QDir().rename(
            QFileInfo(c.was).fileName() == u"dat" ? shopB + QStringLiteral("/dat") : ledgerB, c.was));
        linkTo(c.was, c.link);
        ASSERT_FALSE(HasFatalFailure());
        startB();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(saveASale(++sale));
        const QString idsBefore = saleIdsOf(c.reached);

        linkTo(c.turnedTo, c.link);
        ASSERT_FALSE(HasFatalFailure());
        const QString told =
            c.words +
            QStringLiteral("本程序连接的帐本数据文件仍在 %1；%2 现在通到店铺文件夹 %3 中的帐本数据文件 %4，"
                           "那是另一个帐本，本程序不会使用它。")
                .arg(native(c.reached), native(ledgerB), native(shopA), native(ledgerA));
        const QString todo =
            QStringLiteral("请让链接 %1 重新指向 %2，然后再试，不必重新启动本程序。"
                           "链接改回之前请不要重新启动本程序：重新启动的程序会把 %3 当作本店的帐本使用。")
                .arg(native(c.link), native(c.was), native(ledgerA));
        const QString notSaved = QStringLiteral("本次没有保存任何数据。");
        auto shown = [&](const std::function<int()> &work) {
            boxes.clear();
            EXPECT_EQ(work(), -1);
            return boxes.last().text;
        };
        // The sale editor of an edition, opened on B's ledger, a new sale typed
        // and saved: what it told.
        auto saleEditor = [&](const char *edition) {
            gsversion = QString::fromLatin1(edition);
            linkTo(c.was, c.link);
            QString saved;
            pb::ScopedModalHandler handler([&](pb::Window &w) {
                linkTo(c.turnedTo, c.link);
                auto *dw = static_cast<pb::DataWindow *>(w.control(QStringLiteral("dw_1")));
                dw->SetItem(1, QStringLiteral("pname"), pb::Value(QStringLiteral("红茶")));
                dw->SetItem(1, QStringLiteral("qty"), pb::Value(1));
                boxes.clear();
                static_cast<pb::CommandButton *>(w.control(QStringLiteral("cb_save")))->Click();
                saved = boxes.count() ? boxes.shown().first().text : QString();
                pb::Close(&w);
            });
            w_sale::open(QStringLiteral("new"));
            return saved;
        };
        const struct {
            const char *name;
            std::function<QString()> work; // what it told
            QString caption;
            QString nothingDone;
        } works[] = {
            {"备份数据",
             [&] {
                 return shown([&] {
                     pb::ScopedFileDialogAnswers dialogs({{1, again}});
                     return admin::backupData();
                 });
             },
             QStringLiteral("备份失败\n"), QStringLiteral("本次没有写出备份。")},
            {"恢复备份", [&] { return shown([&] { return restoreFrom(backup, boxes); }); },
             QStringLiteral("恢复失败\n"), QStringLiteral("本次没有恢复任何数据，帐本保持原样。")},
            {"数据初始化", [&] { return shown([] { return admin::initData(); }); },
             QStringLiteral("数据初始化失败 !\n"), notSaved},
            {"a save",
             [&] {
                 return shown([&] {
                     SaveTransaction save(pb::sqlca());
                     save.exec(QStringLiteral("INSERT INTO Sale (ID, PName) VALUES (?, 1)"), {99});
                     if (save.commit())
                         return 1;
                     save.showFailure();
                     return -1;
                 });
             },
             QStringLiteral("保存数据失败 !\n"), notSaved},
            {"the sale editor, counter edition", [&] { return saleEditor("1"); },
             QStringLiteral("保存数据失败 !\n"), notSaved},
            {"the sale editor, online-shop edition", [&] { return saleEditor("2"); },
             QStringLiteral("保存数据失败 !\n"), notSaved},
        };
        for (const auto &w : works) {
            SCOPED_TRACE(w.name);
            EXPECT_EQ(w.work(), w.caption + told + w.nothingDone + u'\n' + todo);
            EXPECT_EQ(saleIdsOf(c.reached), idsBefore);
            EXPECT_FALSE(QFileInfo::exists(again));
            EXPECT_EQ(md5Of(ledgerA), ledgerABefore) << "shop A's ledger was reached";
        }

        // As told: the link put back; the program goes on, on B's ledger.
        linkTo(c.was, c.link);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(saveASale(++sale));
        EXPECT_EQ(saleIdsOf(c.reached), idsBefore + QStringLiteral(",%1").arg(sale));
        {
            pb::ScopedFileDialogAnswers dialogs({{1, again}});
            boxes.clear();
            EXPECT_EQ(admin::backupData(), 1) << boxes.last().text.toStdString();
        }
        EXPECT_EQ(saleIdsOf(again), saleIdsOf(c.reached));
        ASSERT_TRUE(QFile::remove(again));
        EXPECT_EQ(md5Of(ledgerA), ledgerABefore) << "shop A's ledger was reached";

        // B as it was, for the next case.
        closeCopy(*copy);
        copy.reset();
        ASSERT_TRUE(QFile::remove(c.link));
        ASSERT_TRUE(QDir().rename(
            c.was, QFileInfo(c.was).fileName() == u"dat" ? shopB + QStringLiteral("/dat") : ledgerB));
    }
    for (const QString &ledger : {ledgerA, ledgerB})
        EXPECT_EQ(queryLedger(ledger, QStringLiteral("PRAGMA integrity_check")), QStringList{"ok"});
}

// Shop B's "dat" folder put aside while B runs, and a link to shop A's in
// its place: every work is refused naming where B's ledger went, the link
// and that B's ledger path now leads to A's ledger. What to do removes the
// link (which leaves A's folder as it is) and puts B's folder back, never
// moves or renames what the path leads to, which is A's ledger. Done as
// told, B goes on without a restart; A's ledger keeps its bytes.
TEST_F(ShopBOpen, ADatFolderPutAsideForALinkToAnotherShopIsToldAndTheAdviceLeavesThatShopAlone)
{
    const QString dat = shopB + QStringLiteral("/dat");
    const QString aside = shopB + QStringLiteral("/dat.old");
    const QString movedTo = aside + QStringLiteral("/tallyra.wdf");
    const QByteArray ledgerABefore = md5Of(ledgerA);
    const QString again = shop.path() + QStringLiteral("/again.wbp");
    ASSERT_TRUE(saveASale(51));
    const QString idsBefore = saleIdsOf(ledgerB);
    ASSERT_TRUE(QDir().rename(dat, aside));
    ASSERT_EQ(::symlink(QFile::encodeName(shopA + QStringLiteral("/dat")).constData(),
                        QFile::encodeName(dat).constData()),
              0);
    const QString told =
        QStringLiteral("帐本数据文件 %1 在本程序运行时被改名或移到了 %2。"
                       "帐本数据文件 %1 所经过的 %3 在本程序运行时被换成了一个指向 %4 的链接。"
                       "%1 现在通到店铺文件夹 %5 中的帐本数据文件 %6，那是另一个帐本，本程序不会使用它。")
            .arg(native(ledgerB), native(movedTo), native(dat), native(shopA + QStringLiteral("/dat")),
                 native(shopA), native(ledgerA));
    const QString todo =
        QStringLiteral(
            "请删除链接 %1（删除链接不会改动它指向的 %2），再把帐本数据文件 %3 放回原处（%4）后再试。"
            "链接改回之前请不要重新启动本程序：重新启动的程序会把 %5 当作本店的帐本使用。")
            .arg(native(dat), native(shopA + QStringLiteral("/dat")), native(movedTo), native(ledgerB),
                 native(ledgerA));
    const struct {
        const char *name;
        std::function<int()> work;
        QString caption;
        QString nothingDone;
    } works[] = {
        {"备份数据",
         [&] {
             pb::ScopedFileDialogAnswers dialogs({{1, again}});
             return admin::backupData();
         },
         QStringLiteral("备份失败\n"), QStringLiteral("本次没有写出备份。")},
        {"恢复备份", [&] { return restoreFrom(backup, boxes); }, QStringLiteral("恢复失败\n"),
         QStringLiteral("本次没有恢复任何数据，帐本保持原样。")},
        {"数据初始化", [] { return admin::initData(); }, QStringLiteral("数据初始化失败 !\n"),
         QStringLiteral("本次没有保存任何数据。")},
    };
    for (const auto &w : works) {
        SCOPED_TRACE(w.name);
        boxes.clear();
        EXPECT_EQ(w.work(), -1);
        EXPECT_EQ(boxes.last().text, w.caption + told + w.nothingDone + u'\n' + todo);
        EXPECT_EQ(saleIdsOf(movedTo), idsBefore);
        EXPECT_FALSE(QFileInfo::exists(again));
        EXPECT_EQ(md5Of(ledgerA), ledgerABefore) << "shop A's ledger was reached";
    }
    // As told.
    ASSERT_TRUE(QFile::remove(dat));
    ASSERT_TRUE(QDir().rename(aside, dat));
    EXPECT_TRUE(saveASale(52));
    EXPECT_EQ(saleIdsOf(ledgerB), idsBefore + QStringLiteral(",52"));
    EXPECT_EQ(md5Of(ledgerA), ledgerABefore);
    EXPECT_TRUE(QFileInfo(shopA + QStringLiteral("/dat")).isDir());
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
    // Why the program could not connect, with the one thing to do, and how
    // the data source came to name A.
    const QString refusal =
        QStringLiteral(
            "连接数据错误：数据源设置文件 %1 中登记的数据源 tallyra_db 指向帐本数据文件 %2，"
            "不是本店的帐本数据文件 %3，而该文件是只读的，程序无法改正，不能连接帐本。\r\n"
            "程序没有改动数据源设置文件。\r\n"
            "请修改该文件的权限（让当前用户可以写入，例如用命令 chmod u+w %1），然后再试一次。\r\n"
            "（数据源 tallyra_db 在本程序启动后被改为指向 %2：可能是在另一个店铺文件夹中启动了本程序，"
            "或者有人手工改动了数据源设置文件。）")
            .arg(native(ini), native(ledgerA), native(ledgerB));
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("恢复失败\n") + refusal +
                  QStringLiteral("\n帐本仍是这次恢复之前的内容：恢复时它已换成所选备份的内容，"
                                 "因为没能重新连接，又换回了原来的内容。\n"
                                 "程序没能重新连接帐本，现在没有连接帐本；下一次操作时程序会再连接它。"));
    EXPECT_EQ(saleIdsOf(ledgerB), idsBefore);
    EXPECT_FALSE(pb::sqlca().isConnected());
    EXPECT_FALSE(gbconnect);

    const struct {
        const char *name;
        std::function<bool()> work; // true when it went through
        QString caption;            // of its message
        QString nothingDone;        // what its message says it did not do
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
         QStringLiteral("保存数据失败 !\n"), QStringLiteral("本次没有保存任何数据。"),
         idsBefore + QStringLiteral(",61")},
        {"a list's read",
         [&] {
             pb::DataStore list;
             EXPECT_EQ(list.SetDataObject(QStringLiteral("d_dict")), 1);
             list.SetTransObject(&pb::sqlca());
             return ledgerRetrieve(list, {pb::Value(QStringLiteral("pname"))});
         },
         QString(), QStringLiteral("数据没有读出，这并不表示帐本中没有这些数据。"),
         idsBefore + QStringLiteral(",61")},
        {"备份数据",
         [&] {
             pb::ScopedFileDialogAnswers dialogs({{1, again}});
             return admin::backupData() == 1;
         },
         QStringLiteral("备份失败\n"), QStringLiteral("本次没有写出备份。"),
         idsBefore + QStringLiteral(",61")},
        {"恢复备份", [&] { return restoreFrom(again, boxes) == 1; }, QStringLiteral("恢复失败\n"),
         QStringLiteral("本次没有恢复任何数据，帐本保持原样。"), idsBefore + QStringLiteral(",61")},
        {"数据初始化", [&] { return admin::initData() == 1; }, QStringLiteral("数据初始化失败 !\n"),
         QStringLiteral("本次没有保存任何数据。"), QString()},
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
        EXPECT_EQ(boxes.last().text, w.caption +
                                         QStringLiteral("程序现在没有连接帐本，重新连接也没有成功，") +
                                         w.nothingDone + u'\n' + refusal);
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
