// A backup chosen at a symbolic link: written where the link leads, the link
// left as it is, or refused saying why.
#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/admin/MaintenanceFixture.h"
#include "tests/support/FileDialogDriver.h"
#include "tests/support/PermissionsKept.h"
#include "tests/support/ScratchDisk.h"
#include "tests/support/SystemWords.h"

using namespace tallyra::test;

namespace
{

// What a link holds, as the system reads it.
QByteArray linkText(const QString &link)
{
    char buf[4096];
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), buf, sizeof buf);
    return n < 0 ? QByteArray() : QByteArray(buf, n);
}

bool makeLink(const QString &to, const QString &at)
{
    return ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0;
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Every name in a folder, links that lead to nothing included.
QStringList namesIn(const QString &folder)
{
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Working copies left in a folder.
QStringList scratchIn(const QString &folder)
{
    return filesIn(folder).filter(QStringLiteral(".backup-"));
}

class BackupLinkTest : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        for (const char *name : {"bk", "real"})
            ASSERT_TRUE(QDir().mkpath(at(name)));
        // An older backup the links lead to, with another sale than the ledger's.
        QString error;
        ASSERT_TRUE(admin::backupLedger(ledger(), at("real/old.wbp"), &error)) << error.toStdString();
        addSale(2);
        older = fileBytes(at("real/old.wbp"));
    }
    QString at(const char *path) const { return QDir(shop->path()).filePath(QString::fromUtf8(path)); }

    QByteArray older;
};

// 备份数据 onto a link writes the backup into the file the link leads to,
// through any chain of links and as the system reads a relative link (from
// the folder the link really lies in), or makes that file when the link
// leads to nothing yet in a folder that is there. Replacing a file asks
// first. The link stays as it was, nothing else is written anywhere, and
// 备份成功 is true of the file the link leads to.
TEST_F(BackupLinkTest, ABackupOntoALinkIsWrittenWhereTheLinkLeads)
{
    // A name of 255 bytes, the most a folder takes.
    const QString longest = QString(81, QChar(0x5907)) + QString(8, u'x') + QStringLiteral(".wbp");
    ASSERT_EQ(QFile::encodeName(longest).size(), 255);
    const struct {
        const char *name;
        std::function<QString()> chosen; // makes the links, answers the one chosen
        QString leadsTo;                 // the file written
        bool existed;                    // so the user is asked to replace it
    } cases[] = {
        {"a link to an older backup in another folder",
         [&] {
             EXPECT_TRUE(makeLink(QStringLiteral("../real/old.wbp"), at("bk/lf.wbp")));
             return at("bk/lf.wbp");
         },
         at("real/old.wbp"), true},
        {"a chain of links",
         [&] {
             EXPECT_TRUE(writeBytes(at("real/end.wbp"), "an older backup"));
             EXPECT_TRUE(makeLink(QStringLiteral("../real/end.wbp"), at("bk/mid.wbp")));
             EXPECT_TRUE(makeLink(at("bk/mid.wbp"), at("bk/first.wbp")));
             return at("bk/first.wbp");
         },
         at("real/end.wbp"), true},
        {"a link to nothing yet, in a folder that is there",
         [&] {
             EXPECT_TRUE(makeLink(QStringLiteral("../real/new.wbp"), at("bk/new.wbp")));
             return at("bk/new.wbp");
         },
         at("real/new.wbp"), false},
        {"a relative link in a folder reached through a link",
         [&] {
             // "../y.wbp" of the folder deep/inner, not of the folder "via" is in.
             EXPECT_TRUE(QDir().mkpath(at("deep/inner")));
             EXPECT_TRUE(makeLink(at("deep/inner"), at("via")));
             EXPECT_TRUE(makeLink(QStringLiteral("../y.wbp"), at("deep/inner/x.wbp")));
             return at("via/x.wbp");
         },
         at("deep/y.wbp"), false},
        {"a link to a name of 255 bytes",
         [&] {
             EXPECT_TRUE(writeBytes(at("real/") + longest, "an older backup"));
             EXPECT_TRUE(makeLink(QStringLiteral("../real/") + longest, at("bk/long.wbp")));
             return at("bk/long.wbp");
         },
         at("real/") + longest, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chosen = c.chosen();
        const QByteArray link = linkText(chosen);
        const QStringList linkFolder = namesIn(QFileInfo(chosen).absolutePath());
        pb::ScopedFileDialogAnswers dialogs({{1, chosen}});
        pb::ScopedMessageBoxAnswers boxes({1});
        EXPECT_EQ(admin::backupData(), 1) << boxes.last().text.toStdString();
        QStringList asked;
        if (c.existed)
            asked << QStringLiteral("文件已存在，是否覆盖原有文件？");
        EXPECT_EQ(texts(boxes), asked << QStringLiteral("备份成功"));
        EXPECT_TRUE(QFileInfo(chosen).isSymLink());
        EXPECT_EQ(linkText(chosen), link);
        EXPECT_EQ(namesIn(QFileInfo(chosen).absolutePath()), linkFolder);
        ASSERT_TRUE(whole(c.leadsTo));
        EXPECT_EQ(saleIdsIn(c.leadsTo), QStringLiteral("1,2"));
        EXPECT_EQ(rightsOf(c.leadsTo), kOwnerOnly);
        EXPECT_EQ(scratchIn(QFileInfo(c.leadsTo).absolutePath()), QStringList());
    }
    // Nothing where a reading of the relative link by its path alone would lead.
    EXPECT_FALSE(QFileInfo::exists(at("y.wbp")));
}

// The link typed into 备份数据's own dialog, as a user types it: the backup
// goes where the link leads, the link stays.
TEST_F(BackupLinkTest, ALinkTypedIntoTheDialogIsWrittenWhereItLeads)
{
    ASSERT_TRUE(makeLink(QStringLiteral("../real/old.wbp"), at("bk/lf.wbp")));
    pb::setFileDialogHandler(nullptr);
    pb::ScopedMessageBoxAnswers boxes({1});
    EXPECT_EQ(driveFileDialog([] { return admin::backupData(); },
                              [&](QFileDialog &d) {
                                  ASSERT_NO_FATAL_FAILURE(enterName(d, at("bk/lf.wbp")));
                                  press(d.window(), Qt::Key_Return);
                              }),
              1);
    EXPECT_EQ(texts(boxes),
              (QStringList{QStringLiteral("文件已存在，是否覆盖原有文件？"), QStringLiteral("备份成功")}));
    EXPECT_EQ(linkText(at("bk/lf.wbp")), QByteArray("../real/old.wbp"));
    EXPECT_EQ(namesIn(at("bk")), QStringList{QStringLiteral("lf.wbp")});
    ASSERT_TRUE(whole(at("real/old.wbp")));
    EXPECT_EQ(saleIdsIn(at("real/old.wbp")), QStringLiteral("1,2"));
}

// A link whose file cannot be written is refused, saying that the chosen name
// is a link and where it leads, and why that file cannot be written: a
// read-only folder, a folder that is not there, links that lead round, a file
// the ledger itself uses (or a name the program gives its own working
// copies), refused before the user is asked whether to replace it. Nothing
// is written, the link stays, 备份成功 is never said.
TEST_F(BackupLinkTest, ABackupOntoALinkThatCannotBeWrittenThereIsRefused)
{
    const QString dat = QFileInfo(ledger()).absolutePath();
    const QString journal = dat + QStringLiteral("/tallyra.wdf-journal");
    auto leads = [&](const QString &link, const QString &file) {
        return QStringLiteral("备份失败\n所选的 %1 是一个链接，它指向 %2。\n")
            .arg(native(link), native(file));
    };
    std::optional<PermissionsKept> writableAgain;
    const QString ask = QStringLiteral("文件已存在，是否覆盖原有文件？");
    const struct {
        const char *name;
        std::function<QString()> chosen;
        QString says; // the message begins so
        bool asked;   // whether to replace the file it leads to
    } cases[] = {
        {"a link to a file in a read-only folder",
         [&] {
             EXPECT_TRUE(QDir().mkpath(at("ro")));
             EXPECT_TRUE(writeBytes(at("ro/old.wbp"), "an older backup"));
             writableAgain.emplace(at("ro"));
             EXPECT_TRUE(QFile::setPermissions(at("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
             EXPECT_TRUE(makeLink(QStringLiteral("../ro/old.wbp"), at("bk/ro.wbp")));
             return at("bk/ro.wbp");
         },
         leads(at("bk/ro.wbp"), at("ro/old.wbp")) +
             QStringLiteral(
                 "文件夹 %1 是只读的（不允许写入），无法在其中写出备份文件 old.wbp，本次没有写出备份。\n"
                 "请修改该文件夹的权限（让它可以写入），或另选一个文件夹后再试。")
                 .arg(native(at("ro"))),
         true},
        {"a link into a folder that is not there",
         [&] {
             EXPECT_TRUE(makeLink(QStringLiteral("../nowhere/x.wbp"), at("bk/gone.wbp")));
             return at("bk/gone.wbp");
         },
         leads(at("bk/gone.wbp"), at("nowhere/x.wbp")) +
             QStringLiteral(
                 "文件夹 %1 不存在（已被删除或移走），无法在其中写出备份文件 x.wbp，本次没有写出备份。\n"
                 "请另选一个文件夹后再试。")
                 .arg(native(at("nowhere"))),
         false},
        {"links that lead round",
         [&] {
             EXPECT_TRUE(makeLink(QStringLiteral("loop2.wbp"), at("bk/loop1.wbp")));
             EXPECT_TRUE(makeLink(QStringLiteral("loop1.wbp"), at("bk/loop2.wbp")));
             return at("bk/loop1.wbp");
         },
         QStringLiteral("备份失败\n所选的 %1 是一个链接，但链接一个接一个、首尾相接，不指向任何文件，"
                        "不能写成备份文件，本次没有写出备份。\n请另选一个文件名后再试。\r\n\r\n详细信息：")
                 .arg(native(at("bk/loop1.wbp"))) +
             systemWords(ELOOP),
         false},
        {"a link to the ledger's journal, not there now",
         [&] {
             EXPECT_TRUE(makeLink(journal, at("bk/j.wbp")));
             return at("bk/j.wbp");
         },
         leads(at("bk/j.wbp"), journal) +
             QStringLiteral("所选的 %1 是帐本数据文件的日志文件（本程序保存数据时使用它），不能写成备份文件，"
                            "本次没有写出备份。\n请另选一个文件名后再试。")
                 .arg(native(journal)),
         false},
        {"a link to a file named as the program's working copies",
         [&] {
             EXPECT_TRUE(writeBytes(at("real/.backup-Ab12Cd"), "a backup under construction"));
             EXPECT_TRUE(makeLink(QStringLiteral("../real/.backup-Ab12Cd"), at("bk/wc.wbp")));
             return at("bk/wc.wbp");
         },
         leads(at("bk/wc.wbp"), at("real/.backup-Ab12Cd")) +
             QStringLiteral(
                 "所选的 %1 是本程序备份或恢复时给临时文件用的名字（这样的文件会被本程序自动删除），"
                 "不能写成备份文件，本次没有写出备份。\n请另选一个文件名后再试。")
                 .arg(native(at("real/.backup-Ab12Cd"))),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString chosen = c.chosen();
        const QByteArray link = linkText(chosen);
        const QMap<QString, QByteArray> linkFolder = folderBytes(at("bk"));
        const QMap<QString, QByteArray> realFolder = folderBytes(at("real"));
        const QMap<QString, QByteArray> ledgerFolder = folderBytes(dat);
        pb::ScopedFileDialogAnswers dialogs({{1, chosen}});
        pb::ScopedMessageBoxAnswers boxes({1});
        EXPECT_EQ(admin::backupData(), -1);
        const QString told = boxes.last().text;
        EXPECT_TRUE(told.startsWith(c.says)) << told.toStdString();
        EXPECT_EQ(texts(boxes).startsWith(ask), c.asked);
        EXPECT_EQ(boxes.count(), c.asked ? 2 : 1);
        EXPECT_EQ(boxes.last().icon, pb::Icon::StopSign);
        EXPECT_FALSE(texts(boxes).contains(QStringLiteral("备份成功")));
        EXPECT_EQ(linkText(chosen), link);
        EXPECT_EQ(folderBytes(at("bk")), linkFolder);
        EXPECT_EQ(folderBytes(at("real")), realFolder);
        EXPECT_EQ(folderBytes(dat), ledgerFolder);
    }
    EXPECT_EQ(fileBytes(at("ro/old.wbp")), QByteArray("an older backup"));
    EXPECT_EQ(filesIn(at("ro")), QStringList{QStringLiteral("old.wbp")});
    EXPECT_FALSE(QFileInfo::exists(at("nowhere")));
}

// A backup onto a disk mounted read-only, chosen by its name or by a link to
// an older backup there: the system's reason is told, nothing reaches that
// disk, the link stays.
TEST_F(BackupLinkTest, ABackupOntoAReadOnlyDiskIsRefusedWithTheSystemsReason)
{
    const QString stick = at("stick");
    const QString onStick = stick + QStringLiteral("/old.wbp");
    ASSERT_TRUE(QDir().mkpath(stick));
    ScratchDisk disk(stick, QStringLiteral("size=1m"));
    if (!disk.made())
        GTEST_SKIP() << "no disk can be mounted here (" << disk.why().toStdString()
                     << "): a superuser where mounts may be made can";
    ASSERT_TRUE(QFile::copy(at("real/old.wbp"), onStick));
    ASSERT_TRUE(disk.remount(true)) << disk.why().toStdString();
    ASSERT_TRUE(makeLink(onStick, at("bk/lf.wbp")));
    const QString refused =
        QStringLiteral("文件夹 %1 所在的磁盘是只读的，无法在其中写出备份文件 old.wbp，本次没有写出备份。\n"
                       "请让该磁盘可以写入，或另选一个文件夹后再试。\r\n\r\n详细信息：")
            .arg(native(stick)) +
        systemWords(EROFS);
    const struct {
        const char *name;
        QString chosen;
        QString says;
    } cases[] = {
        {"the file on the disk chosen", onStick, QStringLiteral("备份失败\n") + refused},
        {"a link to it chosen", at("bk/lf.wbp"),
         QStringLiteral("备份失败\n所选的 %1 是一个链接，它指向 %2。\n")
                 .arg(native(at("bk/lf.wbp")), native(onStick)) +
             refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        pb::ScopedFileDialogAnswers dialogs({{1, c.chosen}});
        pb::ScopedMessageBoxAnswers boxes({1});
        EXPECT_EQ(admin::backupData(), -1);
        EXPECT_EQ(texts(boxes), (QStringList{QStringLiteral("文件已存在，是否覆盖原有文件？"), c.says}));
        EXPECT_TRUE(QFileInfo(at("bk/lf.wbp")).isSymLink());
        EXPECT_EQ(namesIn(at("bk")), QStringList{QStringLiteral("lf.wbp")});
        EXPECT_EQ(namesIn(stick), QStringList{QStringLiteral("old.wbp")});
        EXPECT_EQ(fileBytes(onStick), older);
    }
}

} // namespace
