#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <unistd.h>

#include "app/SaveTransaction.h"
#include "app/gf_ledger_still_there.h"
#include "app/ledger_schema.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ScopedMessageBoxAnswers.h"
#include "platform/win/OdbcIni.h"
#include "tests/app/AppFixture.h"

using tallyra::test::connectSqlca;
using tallyra::test::disconnectSqlca;
using tallyra::test::LedgerTest;

namespace
{

// A ledger reached through a symbolic link at its path, whose link stops
// leading to it while the program runs: a save is refused and tells the user
// what became of the link, naming the link and where it leads now; never as
// a ledger that is simply gone. A link turned elsewhere while the ledger is
// still where it pointed is put back as told, and the save goes on.
TEST_F(LedgerTest, ALedgerLinkThatStopsLeadingToItIsToldForWhatItIsNow)
{
    const QString link = shop->ledgerPath();
    const QString elsewhere = QDir(shop->path()).filePath(QStringLiteral("别处/tallyra.wdf"));
    const QString other = QFileInfo(link).absolutePath() + QStringLiteral("/other.wdf");
    auto native = [](const QString &path) { return QDir::toNativeSeparators(path); };
    auto symlink = [](const QString &target, const QString &at) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()), 0);
    };
    const QString caption = QStringLiteral("保存失败！\n");
    // A link turned to `now` while the ledger stays where it led, now
    // leading round in a circle (`chain`).
    auto turned = [&](const QString &now, const QString &chain) {
        return caption +
               QStringLiteral("帐本数据文件 %1 是一个链接，它在本程序运行时被改为指向 %2（原来指向 %3）。"
                              "本程序连接的帐本数据文件仍在 %3；现在 %1 的链接绕成了一个圈（%4），"
                              "不再指向任何文件。本次没有保存任何数据。\n"
                              "请让链接 %1 重新指向 %3，然后再试，不必重新启动本程序。")
                   .arg(native(link), native(now), native(elsewhere), chain);
    };
    const struct {
        const char *name;
        std::function<void()> change;
        QString told;
        bool putBack; // what to do puts the link back as it was
    } cases[] = {
        {"its file is gone", [&] { ASSERT_TRUE(QFile::remove(elsewhere)); },
         caption + QStringLiteral(
                       "帐本数据文件已被移走、删除或替换，本次没有保存任何数据。\n"
                       "请退出程序后重新启动（帐本文件若已不在原处，请先放回或从备份恢复）。\r\n\r\n"
                       "详细信息：帐本数据文件 %1 是一个链接，它指向的文件 %2 已不存在（被删除或移走）。")
                       .arg(native(link), native(elsewhere)),
         false},
        {"it now leads to another file",
         [&] {
             ASSERT_TRUE(QFile::remove(link));
             QString error;
             ASSERT_TRUE(createLedgerFile(other, &error)) << error.toStdString();
             symlink(other, link);
         },
         caption +
             QStringLiteral("帐本数据文件 %1 是一个链接，它在本程序运行时被改为指向 %2（原来指向 %3）。"
                            "本程序连接的帐本数据文件仍在 %3；%1 现在通到另一个文件 %2，"
                            "那不是本程序连接的帐本数据文件，本程序不会使用它。本次没有保存任何数据。\n"
                            "请让链接 %1 重新指向 %3，然后再试，不必重新启动本程序。"
                            "链接改回之前请不要重新启动本程序：重新启动的程序会把 %2 当作本店的帐本使用。")
                 .arg(native(link), native(other), native(elsewhere)),
         true},
        // Nothing of the ledger is left to lead to: the link is put back
        // first, or a start again takes the other file for the ledger.
        {"its file is gone and it now leads to another file",
         [&] {
             ASSERT_TRUE(QFile::remove(elsewhere));
             ASSERT_TRUE(QFile::remove(link));
             QString error;
             ASSERT_TRUE(createLedgerFile(other, &error)) << error.toStdString();
             symlink(other, link);
         },
         caption + QStringLiteral(
                       "帐本数据文件已被移走、删除或替换，本次没有保存任何数据。\n"
                       "请让链接 %1 重新指向 %3，然后重新启动本程序（帐本数据文件若已不在原处，"
                       "请先放回或从备份恢复）。"
                       "链接改回之前请不要重新启动本程序：重新启动的程序会把 %2 当作本店的帐本使用。\r\n\r\n"
                       "详细信息：帐本数据文件 %1 是一个链接，它在本程序运行时被改为指向 %2（原来指向 %3）。"
                       "%1 现在通到另一个文件 %2，那不是本程序连接的帐本数据文件，本程序不会使用它。")
                       .arg(native(link), native(other), native(elsewhere)),
         false},
        // The link as it was: the file it leads to is another one now.
        {"the file it leads to replaced by another",
         [&] {
             QString error;
             ASSERT_TRUE(createLedgerFile(other, &error)) << error.toStdString();
             ASSERT_TRUE(QFile::remove(elsewhere));
             ASSERT_TRUE(QFile::rename(other, elsewhere));
         },
         caption +
             QStringLiteral("帐本数据文件已被移走、删除或替换，本次没有保存任何数据。\n"
                            "重新启动后，本程序会把现在在 %1 的文件当作本店的帐本使用：它若是本店的帐本，"
                            "请退出程序后重新启动；若不是，请先把它移到别处，把本店的帐本数据文件"
                            "（或最近的备份文件，改名为 tallyra.wdf）放到 %1，再重新启动本程序。\r\n\r\n"
                            "详细信息：帐本数据文件 %1 已被另一个文件替换。")
                 .arg(native(link)),
         false},
        {"it now leads to itself",
         [&] {
             ASSERT_TRUE(QFile::remove(link));
             symlink(link, link);
         },
         turned(link, QStringLiteral("%1 → %1").arg(native(link))), true},
        {"it now leads to a link that leads back to it",
         [&] {
             ASSERT_TRUE(QFile::remove(link));
             symlink(other, link);
             symlink(link, other);
         },
         turned(other, QStringLiteral("%1 → %2 → %1").arg(native(link), native(other))), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The ledger moved elsewhere, a link in its place, and the program connected through it.
        disconnectSqlca();
        QFile::remove(link);
        QFile::remove(other);
        QFile::remove(elsewhere);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(elsewhere).absolutePath()));
        QString error;
        ASSERT_TRUE(createLedgerFile(elsewhere, &error)) << error.toStdString();
        symlink(elsewhere, link);
        ASSERT_EQ(connectSqlca(), 0) << pb::sqlca().SQLErrText.toStdString();
        gf_ledger_remember();
        ASSERT_TRUE(ledgerStillThere());

        c.change();
        ASSERT_FALSE(HasFatalFailure());
        auto save = [] {
            pb::ScopedMessageBoxAnswers boxes;
            SaveTransaction save(pb::sqlca());
            save.exec(QStringLiteral("INSERT INTO Client (ID, UserName) VALUES (1, 2)"));
            if (save.commit())
                return QString();
            save.showFailure(QStringLiteral("保存失败！"));
            return boxes.count() == 1 ? boxes.last().text : QStringLiteral("%1 messages").arg(boxes.count());
        };
        EXPECT_EQ(save(), c.told);
        if (!c.putBack)
            continue;
        // As told.
        ASSERT_TRUE(QFile::remove(link));
        QFile::remove(other);
        symlink(elsewhere, link);
        EXPECT_EQ(save(), QString());
        EXPECT_EQ(tallyra::test::queryLedger(elsewhere, QStringLiteral("SELECT Count(*) FROM Client")),
                  QStringList{"1"});
    }
}

// The check before every statement knows the ledger by the file the
// connection opened, never by what stands at the ledger's path: a connection
// that reached another file (the data source pointed elsewhere behind the
// program's back) has every save refused, naming both files as what they
// are (the path never led to the other file, so nothing is to be put back
// there), and the other file is not written.
TEST_F(LedgerTest, AConnectionToAnotherFileThanTheLedgerHasEverySaveRefused)
{
    const QString other = QDir(shop->path()).filePath(QStringLiteral("另一家/dat/tallyra.wdf"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(other).absolutePath()));
    QString error;
    ASSERT_TRUE(createLedgerFile(other, &error)) << error.toStdString();
    disconnectSqlca();
    ASSERT_TRUE(pb::odbcini::updateDsn(QStringLiteral("tallyra_db"), {{QStringLiteral("Database"), other}}));
    ASSERT_EQ(connectSqlca(), 0) << pb::sqlca().SQLErrText.toStdString();
    gf_ledger_remember();
    QString why;
    EXPECT_FALSE(ledgerStillThere(&why));
    pb::ScopedMessageBoxAnswers boxes;
    {
        SaveTransaction save(pb::sqlca());
        EXPECT_FALSE(save.exec(QStringLiteral("INSERT INTO Client (ID, UserName) VALUES (1, 2)")));
        save.showFailure(QStringLiteral("保存失败！"));
    }
    ASSERT_EQ(boxes.count(), 1);
    const QString ledger = QDir::toNativeSeparators(shop->ledgerPath());
    EXPECT_EQ(boxes.last().text,
              QStringLiteral("保存失败！\n帐本数据文件已被移走、删除或替换，本次没有保存任何数据。\n"
                             "重新启动后，本程序会把现在在 %1 的文件当作本店的帐本使用：它若是本店的帐本，"
                             "请退出程序后重新启动；若不是，请先把它移到别处，把本店的帐本数据文件"
                             "（或最近的备份文件，改名为 tallyra.wdf）放到 %1，再重新启动本程序。\r\n\r\n"
                             "详细信息：程序连接的数据库文件 %2 不是本店的帐本数据文件 %1。")
                  .arg(ledger, QDir::toNativeSeparators(other)));
    EXPECT_EQ(tallyra::test::queryLedger(other, QStringLiteral("SELECT Count(*) FROM Client")),
              QStringList{"0"});
}

} // namespace
