#include "app/gf_setodbc_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/globals.h"
#include "app/ledger_messages.h"
#include "app/ledger_schema.h"
#include "app/tallyra.h"
#include "platform/db/FileSystem.h"
#include "platform/db/JetExtension.h"
#include "platform/win/OdbcIni.h"
#include "platform/win/Registry.h"

namespace
{

using pb::odbcini::UserIni;
using pb::odbcini::WriteFailure;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A path as a message shows it, a line break in it marked: the message keeps
// its own lines.
QString shownMarked(const QString &path)
{
    return shown(path).replace(u'\n', QStringLiteral("↵"));
}

// What the data source says now, where it must change: the words that
// follow "数据源设置文件 … 中" in a message.
QString whatTheEntrySays(const QString &odbcname, const QString &database, const QStringList &wrong)
{
    const QString file = shown(database);
    if (!pb::odbcini::dsnExists(odbcname))
        return QStringLiteral("还没有登记帐本的数据源 %1（它应指向本店的帐本数据文件 %2）")
            .arg(odbcname, file);
    QString now;
    if (wrong.contains(QStringLiteral("Database")) &&
        pb::odbcini::readValue(odbcname, QStringLiteral("Database"), now) && !now.isEmpty())
        return QStringLiteral("登记的数据源 %1 指向帐本数据文件 %2，不是本店的帐本数据文件 %3")
            .arg(odbcname, shown(now), file);
    return QStringLiteral("登记的数据源 %1 的设置（%2）与本店的帐本数据文件 %3 不符")
        .arg(odbcname, wrong.join(QStringLiteral("、")), file);
}

// Where a link at the user's odbc.ini leads when no file is there, as the
// words that follow "是一个链接" in a message; "" when it leads to a file
// (or to nothing yet, where the file is made).
QString whereTheLinkLeads(const UserIni &ini)
{
    switch (ini.found) {
    case UserIni::Found::Folder:
        return QStringLiteral("，它指向的 %1 是一个文件夹").arg(shown(ini.path));
    case UserIni::Found::NotAFile:
        return QStringLiteral("，它指向的 %1 不是普通文件（而是设备、管道等）").arg(shown(ini.path));
    case UserIni::Found::LinkLoop: {
        QStringList chain;
        for (const QString &link : ini.links)
            chain << shown(link);
        chain << shown(ini.path);
        return QStringLiteral("，但链接绕成了一个圈（%1），没有指向任何文件")
            .arg(chain.join(QStringLiteral(" → ")));
    }
    default:
        return {};
    }
}

// What a refusal of the registration says of the program, by when it
// comes: at the start the program does not start and nothing was made; at a
// connection made again at work (a restore's) the ledger is not connected.
struct Occasion {
    QString stops; // what does not happen, after "，"
    QString again; // what to do last, after "然后"
    bool start;
};

Occasion occasionOf(LedgerAction forWhat)
{
    if (forWhat == LedgerAction::Start)
        return {QStringLiteral("不能启动"), QStringLiteral("重新启动程序"), true};
    return {QStringLiteral("不能连接帐本"), QStringLiteral("再试一次"), false};
}

// A refusal: what was found, that the program stops there, that nothing
// was changed (`untouched`: what of the files; "" for every file at the
// start, the data source's file at work: the work that connects again may
// have changed the ledger, and says so itself), and what to do.
QString refusal(const QString &found, const QString &todo, const Occasion &at, const QString &untouched = {})
{
    const QString what = !untouched.isEmpty() ? untouched
                         : at.start           ? QStringLiteral("任何文件")
                                              : QStringLiteral("数据源设置文件");
    return found + QStringLiteral("，") + at.stops + QStringLiteral("。\r\n") +
           (at.start ? QStringLiteral("程序没有建立新帐本，也没有改动") : QStringLiteral("程序没有改动")) +
           what + QStringLiteral("。\r\n") + todo + QStringLiteral("然后") + at.again + QStringLiteral("。");
}

// Why the file found at the user's odbc.ini cannot be used at all (read, or
// written where it is missing); "" when it can.
QString unusableIni(const UserIni &ini, const QString &odbcname, const QString &database, const Occasion &at)
{
    const QString file = shown(ini.path);
    const QString entry =
        QStringLiteral("帐本的数据源 %1（它应指向本店的帐本数据文件 %2）").arg(odbcname, shown(database));
    // A link that leads to no file: moving what it points to (a device, a
    // folder of someone's) is neither needed nor always possible; the link
    // is the user's to remove, and then the program makes the file there.
    if (const QString leads = whereTheLinkLeads(ini); !ini.links.isEmpty() && !leads.isEmpty()) {
        const QString link = shown(ini.links.first());
        return refusal(
            QStringLiteral("数据源设置文件 %1 是一个链接%2，程序无法在其中登记%3").arg(link, leads, entry),
            QStringLiteral("请删除这个链接 %1（程序启动时会在这个位置建立新的数据源设置文件），"
                           "或把它换成指向一个数据源设置文件的链接，")
                .arg(link),
            at);
    }
    // A device or another user's file that ODBCINI names (such as the null
    // device) is not the user's to move away: the setting is.
    struct stat st = {};
    const bool named = !qEnvironmentVariableIsEmpty("ODBCINI") &&
                       ::stat(QFile::encodeName(ini.path).constData(), &st) == 0 &&
                       (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) || st.st_uid != ::geteuid());
    const QString namedTodo =
        QStringLiteral("请把环境变量 ODBCINI 改为一个数据源设置文件的位置（或取消这个环境变量，"
                       "程序就会使用当前用户主文件夹中的 .odbc.ini），");
    switch (ini.found) {
    case UserIni::Found::File:
    case UserIni::Found::Nothing:
        return {};
    case UserIni::Found::NoFolder: {
        const bool home = QFileInfo(ini.folder) == QFileInfo(QDir::homePath()) ||
                          ini.path == QDir(QDir::homePath()).filePath(QStringLiteral(".odbc.ini"));
        const QString which = home ? QStringLiteral("（当前用户的主文件夹）") : QString();
        const bool isFile = QFileInfo(ini.folder).exists();
        return refusal(
            QStringLiteral("数据源设置文件 %1 所在的文件夹 %2 %3，程序无法在其中登记%4")
                .arg(file, shown(ini.folder) + which,
                     isFile ? QStringLiteral("不是文件夹，而是一个文件") : QStringLiteral("不存在"), entry),
            QStringLiteral("请建立文件夹 %1%2，")
                .arg(shown(ini.folder),
                     home ? QStringLiteral("（或请系统管理员为当前用户设好主文件夹）") : QString()),
            at);
    }
    case UserIni::Found::Folder:
        return refusal(
            QStringLiteral("数据源设置文件 %1 的位置上是一个文件夹，程序无法在其中登记%2").arg(file, entry),
            named ? namedTodo : QStringLiteral("请把文件夹 %1 移到别处或改名，").arg(file), at,
            QStringLiteral("这个文件夹"));
    case UserIni::Found::NotAFile:
        return refusal(QStringLiteral("数据源设置文件 %1 的位置上不是普通文件（而是设备、管道等），"
                                      "程序无法读取其中的%2")
                           .arg(file, entry),
                       named ? namedTodo : QStringLiteral("请把 %1 移到别处或改名，").arg(file), at);
    case UserIni::Found::LinkLoop:
    case UserIni::Found::Unreadable:
        return refusal(
            QStringLiteral("数据源设置文件 %1 读不出（%2），程序无法查看其中的%3")
                .arg(file,
                     ini.osError == EACCES ? QStringLiteral("没有读取权限") : systemErrorWords(ini.osError),
                     entry),
            QStringLiteral("请修改该文件的权限（让当前用户可以读写它，例如用命令 chmod u+rw %1），")
                .arg(file),
            at);
    case UserIni::Found::Malformed: {
        // A mark that editors put at the start of a file and that shows nowhere.
        const bool bom = ini.lineText.startsWith(QChar(0xFEFF));
        QString text = ini.lineText;
        text.remove(QChar(0xFEFF));
        return refusal(
            QStringLiteral("数据源设置文件 %1 的第 %2 行“%3”%4不是数据源设置的写法"
                           "（第一个“[数据源名称]”之前只能有空行和以 # 或 ; 开头的注释），"
                           "ODBC 驱动程序管理器因此读不出该文件中的任何数据源，"
                           "程序无法在其中登记%5")
                .arg(file, QString::number(ini.line), text.trimmed(),
                     bom ? QStringLiteral("（行首有一个看不见的字节顺序标记 BOM）") : QString(), entry),
            QStringLiteral("请用文本编辑器打开该文件，改正或删除这一行（或在行首加 # 使它成为注释）%1，")
                .arg(bom ? QStringLiteral("，并以不带 BOM 的方式保存") : QString()),
            at);
    }
    }
    return {};
}

// The name of the user `uid`, or the number when the system has none.
QString userName(uint uid)
{
    if (const passwd *pw = ::getpwuid(uid); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(uid);
}

// Whether the file of another user at `path` can be replaced by a new file
// of the current user's: its folder may be written, and when it is sticky
// (as the shared temporary folder is), it is the current user's own.
bool replaceableByItsFolder(const QString &path)
{
    const QFileInfo folder(QFileInfo(path).absolutePath());
    struct stat st = {};
    if (!ownerMayWrite(folder.absoluteFilePath()) ||
        ::stat(QFile::encodeName(folder.absoluteFilePath()).constData(), &st) != 0)
        return false;
    return !(st.st_mode & S_ISVTX) || st.st_uid == ::geteuid();
}

// Why the user's odbc.ini cannot be replaced now, as the rest of a message
// after what the entry says; "" when it can be.
QString unwritableIni(const UserIni &ini, const Occasion &at)
{
    const QString file = shown(ini.path);
    // No permission, owner or attribute lifts a disk mounted read-only.
    if (writeBlockAt(ini.folder) == WriteBlock::ReadOnlyDisk ||
        (ini.found == UserIni::Found::File && writeBlockAt(ini.path) == WriteBlock::ReadOnlyDisk))
        return refusal(
            QStringLiteral("，而该文件所在的文件夹 %1 位于只读的磁盘上，程序无法改正").arg(shown(ini.folder)),
            diskTroubleAdvice(DiskTrouble::ReadOnly) + QStringLiteral("，"), at);
    auto attributeWords = [](char attribute) {
        return attribute == 'i' ? QStringLiteral("不可修改") : QStringLiteral("只允许追加");
    };
    // Another user's file (one a command run as the superuser made in the
    // user's home): its permissions are not the user's to change, but in a
    // folder of the user's it is replaced as any other, the new file the
    // user's own.
    const uint owner = QFileInfo(ini.path).ownerId();
    const bool anothers = ini.found == UserIni::Found::File && owner != ::geteuid();
    if (anothers && !ownerMayWrite(ini.path) && !writeBarringAttribute(ini.path)) {
        if (replaceableByItsFolder(ini.path))
            return {};
        const QString me = userName(::geteuid());
        return refusal(
            QStringLiteral("，而该文件属于用户 %1，当前用户 %2 不能改写它，"
                           "也不能在它所在的文件夹 %3 中用新文件替换它，程序无法改正")
                .arg(userName(owner), me, shown(ini.folder)),
            QStringLiteral("请系统管理员把该文件交给当前用户（例如用命令 sudo chown %1 %2），").arg(me, file),
            at);
    }
    if (ini.found == UserIni::Found::File && !ownerMayWrite(ini.path)) {
        if (const char attribute = writeBarringAttribute(ini.path))
            return refusal(
                QStringLiteral("，而该文件带有“%1”属性，即使权限允许写入也不能改动它，程序无法改正")
                    .arg(attributeWords(attribute)),
                QStringLiteral("请去掉这个属性（例如用命令 chattr -%1 %2，需要系统管理员的权限），")
                    .arg(QChar::fromLatin1(attribute), file),
                at);
        return refusal(
            QStringLiteral("，而该文件是只读的，程序无法改正"),
            QStringLiteral("请修改该文件的权限（让当前用户可以写入，例如用命令 chmod u+w %1），").arg(file),
            at);
    }
    if (!ownerMayWrite(ini.folder)) {
        const QString folder = shown(ini.folder);
        const char attribute = writeBarringAttribute(ini.folder);
        return refusal(
            QStringLiteral("，而该文件所在的文件夹 %1 %2（程序改写该文件时要先在这个文件夹中写好新文件，"
                           "再用它替换旧文件），程序无法改正")
                .arg(folder, attribute
                                 ? QStringLiteral("带有“%1”属性，不能改动").arg(attributeWords(attribute))
                                 : QStringLiteral("不可写")),
            attribute ? QStringLiteral("请去掉这个属性（例如用命令 chattr -%1 %2，需要系统管理员的权限），")
                            .arg(QChar::fromLatin1(attribute), folder)
                      : QStringLiteral("请修改该文件夹的权限（让当前用户可以写入），"),
            at);
    }
    return {};
}

// Why the program's own settings file cannot be written where it lies,
// when the disk there is mounted read-only; "" otherwise.
QString settingsOnReadOnlyDisk(const Occasion &at)
{
    const QString file = pb::registryFilePath();
    QString place = QFileInfo(file).absolutePath();
    while (!QFileInfo::exists(place) && QFileInfo(place).absolutePath() != place)
        place = QFileInfo(place).absolutePath();
    if (writeBlockAt(place) != WriteBlock::ReadOnlyDisk)
        return {};
    return refusal(QStringLiteral("程序的设置文件 %1 所在的文件夹 %2 位于只读的磁盘上，程序无法写入它")
                       .arg(shown(file), shown(place)),
                   diskTroubleAdvice(DiskTrouble::ReadOnly) + QStringLiteral("，"), at);
}

// A write of the user's odbc.ini that failed, for the user.
QString writeFailed(const QString &iniPath, const QString &entry, const Occasion &at)
{
    const WriteFailure failure = pb::odbcini::lastWriteFailure();
    const QString file = shown(iniPath);
    QString why;
    QString todo = QStringLiteral("请确认该文件及其所在的文件夹可以写入");
    switch (failure.stage) {
    case WriteFailure::Stage::None:
        return {};
    case WriteFailure::Stage::Check:
        why = QStringLiteral("改写后读出的设置与写入的不同");
        todo = QStringLiteral("请检查该文件中数据源的设置");
        break;
    case WriteFailure::Stage::Malformed:
        why = QStringLiteral("该文件的格式有误");
        todo = QStringLiteral("请检查该文件");
        break;
    default: {
        // A new file that could not be made on a disk with room left may be
        // one file more than the disk can hold.
        const bool noFileLeft = failure.stage == WriteFailure::Stage::Create && failure.osError == ENOSPC &&
                                pb::fileSystemAt(failure.file).noInodeLeft;
        const QString words = systemErrorWords(failure.osError, noFileLeft);
        // The new file is written beside the old one; one that failed is
        // not there any more, its folder is.
        if (failure.stage == WriteFailure::Stage::Create)
            why = QStringLiteral("无法在它所在的文件夹 %1 中建立新文件：%2").arg(shown(failure.file), words);
        else if (failure.stage == WriteFailure::Stage::Write)
            why = QStringLiteral("在它所在的文件夹 %1 中写入新文件时%2").arg(shown(failure.file), words);
        else
            why = words;
        if (const std::optional<DiskTrouble> trouble = diskTroubleOf(failure.osError, noFileLeft))
            todo = diskTroubleAdvice(*trouble);
        break;
    }
    }
    return QStringLiteral("改写数据源设置文件 %1 时出错（%2），程序没能登记%3，%4。\r\n"
                          "该文件保持原样，没有被改动。\r\n"
                          "%5，然后%6。")
        .arg(file, why, entry, at.stops, todo, at.again);
}

// Of the values that differ, those that decide what the program's
// connection opens and how: the connection names the driver's other options
// itself (StepAPI, LoadExt), DBQ is read by nothing but the registration,
// and a trace file changes nothing of the ledger. In a file that cannot be
// written the others are borne with.
QStringList decidingTheConnection(const QStringList &wrong)
{
    QStringList decisive;
    for (const char *key : {"Database", "Driver", "JournalMode"})
        if (wrong.contains(QLatin1String(key)))
            decisive << QLatin1String(key);
    return decisive;
}

// The values the data source is written with at the first start; the
// driver's own (Database, Driver, StepAPI, LoadExt) come with DBQ.
struct Entry {
    QString key;
    const char *name;
    pb::RegType type;
    QString text;
    qint64 number;
};

} // namespace

QString ledgerPathRefusal()
{
    const QString database = ledgerDatabasePath();
    QString folder = shopFolder();
    if (folder.size() > 1)
        folder.chop(1);
    // odbc.ini ends a value at a line break: the registered path would name
    // another file, and the driver would open (or make) that one.
    if (folder.contains(u'\n')) {
        QString named = folder;
        const QStringList parts = folder.split(u'/');
        for (qsizetype i = parts.size() - 1; i >= 0; --i)
            if (parts.at(i).contains(u'\n')) {
                named = parts.mid(0, i + 1).join(u'/');
                break;
            }
        return QStringLiteral("程序启动时所在的文件夹 %1 的路径中有换行（换行处显示为 ↵），"
                              "数据源设置文件记不下这样的路径，程序无法使用其中的帐本数据文件，不能启动。\r\n"
                              "程序没有建立新帐本，也没有改动任何文件和数据源设置。\r\n"
                              "请将文件夹 %2 改名（名称中不要有换行），然后在改名后的文件夹中重新启动程序。")
            .arg(shownMarked(folder), shownMarked(named));
    }
    // SQLite opens no database whose path, with "-journal" after it, is
    // longer than its file layer takes; and a new ledger is made beside its
    // place first, under its name with ".XXXXXX" after it.
    const sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
    const qsizetype beside = qsizetype(std::strlen("-journal") + std::strlen(".XXXXXX"));
    const qsizetype longest = vfs ? vfs->mxPathname - beside : 0;
    const qsizetype length = QFile::encodeName(database).size();
    if (vfs && length > longest)
        return QStringLiteral(
                   "程序启动时所在的文件夹 %1 的路径太长：其中的帐本数据文件 %2 的完整路径有 %3 字节，"
                   "而帐本数据库最多只能打开 %4 字节长的路径，程序不能启动。\r\n"
                   "程序没有建立新帐本，也没有改动任何文件和数据源设置。\r\n"
                   "请把店铺文件夹移到路径较短的位置（或把上层文件夹的名称改短），"
                   "然后在那里重新启动程序。")
            .arg(shown(folder), shown(database), QString::number(length), QString::number(longest));
    return {};
}

QString programFolderRefusal(const QString &library)
{
    const QString nothing = QStringLiteral("程序没有建立新帐本，也没有改动任何文件和数据源设置。\r\n");
    if (library.isEmpty()) {
        // A link left where the library was, leading nowhere (the library
        // moved, or not copied with the link).
        if (const std::optional<pb::LinkToNothing> link = pb::jetExtensionLinkToNothing()) {
            const QString shownLink = shownMarked(link->link);
            if (link->error == ELOOP)
                return QStringLiteral("程序的函数库 %1 是一个链接，但链接绕成了一个圈，没有指向任何文件，"
                                      "程序不能启动。\r\n")
                           .arg(shownLink) +
                       nothing +
                       QStringLiteral("请用与程序一同提供的函数库 libtallyra_jetext.so 替换链接 %1，"
                                      "然后重新启动程序。")
                           .arg(shownLink);
            return QStringLiteral("程序的函数库 %1 是一个链接，而它指向的 %2 不存在，程序不能启动。\r\n")
                       .arg(shownLink, shownMarked(link->target)) +
                   nothing +
                   QStringLiteral(
                       "请把与程序一同提供的函数库 libtallyra_jetext.so 放到 %1（或用它替换链接 %2），"
                       "然后重新启动程序。")
                       .arg(shownMarked(link->target), shownLink);
        }
        // A program copied or moved without it: without the library the
        // ledger's lists and charts would fail at every statement that uses
        // a function of it.
        QStringList places;
        for (const QString &folder : pb::jetExtensionFolders())
            places << shownMarked(folder);
        return QStringLiteral("找不到程序的函数库 libtallyra_jetext.so：它应在程序所在的文件夹中，"
                              "或在其中的 bin 文件夹中，而 %1 中都没有，程序不能启动。\r\n")
                   .arg(places.join(QStringLiteral(" 和 "))) +
               nothing +
               QStringLiteral("请把与程序一同提供的函数库 libtallyra_jetext.so 放回程序所在的文件夹"
                              "（或其中的 bin 文件夹），复制或移动程序时连同它一起复制或移动，"
                              "然后重新启动程序。");
    }
    const pb::DriverRoads roads = pb::driverRoadsFor(QStringLiteral("LoadExt"), library);
    const QString folder = QFileInfo(library).absolutePath();
    const QString shownFolder = shownMarked(folder);
    const QString shownLibrary = shownMarked(library);
    if (roads.connectionString || roads.odbcIni) {
        // The driver connects even when the library does not load, and every
        // statement that uses a function of it fails then: the login among them.
        const pb::JetExtensionFault fault = pb::jetExtensionFault(library);
        if (!fault)
            return {};
        // Words of the system's or of the library's own may hold line breaks:
        // the message keeps its own lines.
        const QString reason = QString(fault.reason).replace(u'\n', QStringLiteral("↵"));
        // What a trial in a process of its own met: in the program's it would
        // have ended the start with no word, or held it for ever.
        const QString tried =
            QStringLiteral("程序的函数库 %1 已损坏：在单独的进程中试着载入、启动和卸载它时，该进程")
                .arg(shownLibrary);
        QString why;
        using Kind = pb::JetExtensionFault::Kind;
        switch (fault.kind) {
        case Kind::Unreadable:
            // Nothing is wrong with the file itself: the user may not read it.
            return QStringLiteral("程序的函数库 %1 读不出（%2），程序不能启动。\r\n")
                       .arg(shownLibrary, reason) +
                   nothing +
                   QStringLiteral("请修改文件 %1 的权限，让当前用户可以读取它（该文件不属于当前用户时，"
                                  "请系统管理员来修改），然后重新启动程序。")
                       .arg(shownLibrary);
        case Kind::NotLoaded:
            why = QStringLiteral("程序的函数库 %1 无法载入（%2），它已损坏，或不是一个函数库")
                      .arg(shownLibrary, reason);
            break;
        case Kind::CutShort:
            why = QStringLiteral("程序的函数库 %1 不完整（文件在它自己记载的内容结束之前就结束了，"
                                 "可能没有复制完），不能载入")
                      .arg(shownLibrary);
            break;
        case Kind::OtherMachine: {
            const QString built = pb::elfMachineName(fault.machine);
            why =
                QStringLiteral("程序的函数库 %1 是为另一种处理器（%2）编译的，不能在这台计算机（%3）上载入，"
                               "它不是与本程序一同提供的函数库")
                    .arg(shownLibrary,
                         built.isEmpty() ? QStringLiteral("ELF 机器编号 %1").arg(fault.machine) : built,
                         pb::thisMachineName());
            break;
        }
        case Kind::CrashesTheLoader:
            why = tried +
                  (fault.signal       ? QStringLiteral("因“%1”而终止").arg(reason)
                   : reason.isEmpty() ? QStringLiteral("意外终止")
                                      : QStringLiteral("在载入程序报错（%1）后终止").arg(reason)) +
                  QStringLiteral("，不能载入");
            break;
        case Kind::Hangs:
            why = tried + QStringLiteral("过了 %1 秒仍没有结束（可能陷入了死循环），不能载入")
                              .arg(QString::number(double(fault.waited.count()) / 1000.0));
            break;
        default: {
            // Each function once; a function it has in some forms is told
            // with the forms it lacks.
            constexpr qsizetype kNamed = 5;
            QStringList names;
            for (const pb::JetExtensionFault::Missing &m : fault.missing.mid(0, kNamed)) {
                QStringList counts;
                for (const int n : m.arguments)
                    counts << QString::number(n);
                names << (m.whole ? m.name
                                  : QStringLiteral("%1（%2 个参数的形式）").arg(m.name, counts.join(u'、')));
            }
            const QString listed = names.join(QStringLiteral("、"));
            why = QStringLiteral("程序的函数库 %1 中缺少程序要用的函数 %2，它不是与本程序一同提供的函数库")
                      .arg(shownLibrary,
                           fault.missing.size() > kNamed
                               ? QStringLiteral("%1 等共 %2 个").arg(listed).arg(fault.missing.size())
                               : listed);
        }
        }
        return why + QStringLiteral("，程序不能启动。\r\n") + nothing +
               QStringLiteral("请用与程序一同提供的函数库 libtallyra_jetext.so 替换文件 %1，"
                              "然后重新启动程序。")
                   .arg(shownLibrary);
    }
    if (roads.tooLong)
        return QStringLiteral("程序所在的文件夹 %1 的路径太长：程序的函数库 %2 的完整路径有 %3 字节，"
                              "而 ODBC 驱动程序最多只能载入 %4 字节长的路径，程序不能启动。\r\n")
                   .arg(shownFolder, shownLibrary, QString::number(library.toUtf8().size()),
                        QString::number(pb::kLongestLoadExt)) +
               nothing +
               QStringLiteral(
                   "请把程序移到路径较短的文件夹中（或把上层文件夹的名称改短），然后重新启动程序。");
    // The folder whose own name holds what cannot be carried.
    auto namedBy = [&folder](const std::function<bool(const QString &)> &holds) {
        const QStringList parts = folder.split(u'/');
        for (qsizetype i = parts.size() - 1; i >= 0; --i)
            if (holds(parts.at(i)))
                return shownMarked(parts.mid(0, i + 1).join(u'/'));
        return shown(folder);
    };
    if (roads.splitAtComma)
        return QStringLiteral(
                   "程序所在的文件夹 %1 的路径中有逗号“,”，ODBC 驱动程序会在逗号处把程序的函数库 %2 "
                   "的路径分成几段，无法载入它，程序不能启动。\r\n")
                   .arg(shownFolder, shownLibrary) +
               nothing +
               QStringLiteral("请将文件夹 %1 改名（名称中不要有逗号），或把程序移到路径中没有逗号的文件夹，"
                              "然后重新启动程序。")
                   .arg(namedBy([](const QString &name) { return name.contains(u','); }));
    // Both a ';' (the end of a value in a connection text) and a line break
    // (the end of one in odbc.ini).
    return QStringLiteral(
               "程序所在的文件夹 %1 的路径中既有分号“;”又有换行（换行处显示为 ↵），连接数据库的文字"
               "记不下分号，数据源设置文件记不下换行，程序无法让 ODBC 驱动程序载入程序的函数库 %2，"
               "不能启动。\r\n")
               .arg(shownFolder, shownLibrary) +
           nothing +
           QStringLiteral(
               "请将路径中名称带分号或换行的文件夹改名，或把程序移到别的文件夹，然后重新启动程序。");
}

int gf_setodbc_access(QString *why, LedgerAction forWhat)
{
    const Occasion at = occasionOf(forWhat);
    QString reason;
    const QString odbcname = appName() + QStringLiteral("_db");
    const QString database = ledgerDatabasePath();
    auto refuse = [&](const QString &message) {
        reason = message;
        if (why)
            *why = reason;
        return -1;
    };
    if (why)
        why->clear();

    // The data source is served by the system's SQLite ODBC driver; there is no
    // driver file of our own to install, but without that driver nothing could
    // connect, so its absence fails like a missing driver file.
    QString systempath;
    if (gapp)
        gapp->getsystemdirectory(systempath, 255);
    const QString odbcdriver = systempath + QStringLiteral("\\odbcjt32.dll");
    if (pb::odbcini::sqliteDriver().isEmpty())
        return -1;

    // What stands at the user's odbc.ini is known before anything reads it
    // through the driver manager (a pipe there would hold the read for ever).
    const UserIni ini = pb::odbcini::inspectUserIni();
    if (const QString unusable = unusableIni(ini, odbcname, database, at); !unusable.isEmpty())
        return refuse(unusable);
    const QString entry =
        QStringLiteral("帐本的数据源 %1（它应指向本店的帐本数据文件 %2）").arg(odbcname, shown(database));

    // Without odbc.ini the data source is written in full, the engine's
    // values into the program's settings file: where that cannot be written,
    // nothing is, not even the empty odbc.ini a read of it would leave. (Where
    // odbc.ini cannot be made either, that is told first, below.)
    if (ini.found == UserIni::Found::Nothing && unwritableIni(ini, at).isEmpty())
        if (const QString readOnly = settingsOnReadOnlyDisk(at); !readOnly.isEmpty())
            return refuse(readOnly);
    const QString regeditkey = QStringLiteral("HKEY_CURRENT_USER\\Software\\ODBC\\ODBC.INI\\") + odbcname;
    QString databasepath;
    if (pb::RegistryGet(regeditkey, QStringLiteral("DBQ"), databasepath) == 1) {
        // Paths on this system differ by letter case: a case-only difference is
        // another folder, so it is rewritten. Every value the driver reads is
        // checked too: DBQ is the program's, Database the one the driver opens.
        QStringList wrong = pb::odbcini::sqliteDsnDifferences(odbcname, database);
        if (databasepath != database)
            wrong.prepend(QStringLiteral("DBQ"));
        if (wrong.isEmpty())
            return 0; // right as it is, whether the file may be written or not
        if (const QString blocked = unwritableIni(ini, at); !blocked.isEmpty()) {
            const QStringList decisive = decidingTheConnection(wrong);
            if (decisive.isEmpty())
                return 0;
            return refuse(QStringLiteral("数据源设置文件 %1 中").arg(shown(ini.path)) +
                          whatTheEntrySays(odbcname, database, decisive) + blocked);
        }
        if (pb::RegistrySet(regeditkey, QStringLiteral("DBQ"), pb::RegType::String, database) != 1)
            return refuse(writeFailed(ini.path, entry, at));
        return 0;
    }

    if (const QString blocked = unwritableIni(ini, at); !blocked.isEmpty()) {
        // Without DBQ the entry is the program's no more, but one that leads the
        // driver to the ledger as it is still serves.
        const QStringList decisive = decidingTheConnection(
            pb::odbcini::sqliteDsnDifferences(odbcname, database) << QStringLiteral("DBQ"));
        if (decisive.isEmpty())
            return 0;
        return refuse(QStringLiteral("数据源设置文件 %1 中").arg(shown(ini.path)) +
                      whatTheEntrySays(odbcname, database, decisive) + blocked);
    }
    // The engine's values go into the program's settings file: where that
    // cannot be written, the data source is not written either.
    if (const QString readOnly = settingsOnReadOnlyDisk(at); !readOnly.isEmpty())
        return refuse(readOnly);
    const QString jet = regeditkey + QStringLiteral("\\Engines\\Jet");
    using pb::RegType;
    const Entry entries[] = {
        {regeditkey, "DBQ", RegType::String, database, 0},
        {regeditkey, "Description", RegType::String, odbcname, 0},
        {regeditkey, "Driver", RegType::String, odbcdriver, 0},
        {regeditkey, "DriverId", RegType::ULong, {}, 25},
        {regeditkey, "FIL", RegType::String, QStringLiteral("MS Access"), 0},
        {regeditkey, "UID", RegType::String, {}, 0},
        {regeditkey, "PWD", RegType::String, {}, 0},
        {regeditkey, "SafeTransactions", RegType::ULong, {}, 0},
        {jet, "ImplicitCommitSync", RegType::ULong, {}, 0},
        {jet, "MaxBufferSize", RegType::ULong, {}, 800},
        {jet, "PageTimeout", RegType::ULong, {}, 5},
        {jet, "Threads", RegType::ULong, {}, 3},
        {jet, "UserCommitSync", RegType::String, QStringLiteral("Yes"), 0},
    };
    // The values of each key in one write: the data source's in one
    // replacement of odbc.ini, the engine's in one of the program's registry.
    for (const QString &key : {regeditkey, jet}) {
        QList<pb::RegistryValue> values;
        for (const Entry &e : entries)
            if (e.key == key)
                values.append({QString::fromLatin1(e.name), e.type, e.text, e.number});
        if (pb::RegistrySet(key, values) != 1) {
            if (key == regeditkey)
                return refuse(writeFailed(ini.path, entry, at));
            return refuse(QStringLiteral("写入程序的设置文件 %1 时出错，程序%2。\r\n"
                                         "请确认该文件及其所在的文件夹可以写入，然后%3。")
                              .arg(shown(pb::registryFilePath()), at.stops, at.again));
        }
    }
    return 1;
}
