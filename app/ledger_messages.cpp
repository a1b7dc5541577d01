#include "app/ledger_messages.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include "app/gf_ledger_still_there.h"
#include "app/ledger_path.h"
#include "app/sqlite_file.h"
#include "platform/db/FileSystem.h"
#include "platform/runtime/SystemText.h"

QString diskTroubleWords(DiskTrouble trouble)
{
    switch (trouble) {
    case DiskTrouble::ReadOnly:
        return QStringLiteral("是只读的");
    case DiskTrouble::Full:
        return QStringLiteral("空间不足");
    case DiskTrouble::NoFileLeft:
        // A new file takes one of the files a disk can hold, which may run
        // out while there is room on it.
        return QStringLiteral("上的文件个数已达上限，不能再建立新文件（磁盘空间可能还有剩余）");
    case DiskTrouble::QuotaUsedUp:
        // The user's quota on that disk, not the disk, is used up.
        return QStringLiteral("上，当前用户的磁盘配额已用完");
    case DiskTrouble::Failing:
        return QStringLiteral("读写出错");
    }
    return {};
}

QString diskTroubleAdvice(DiskTrouble trouble)
{
    switch (trouble) {
    case DiskTrouble::ReadOnly:
        return QStringLiteral("请让该磁盘可以写入（例如以可写方式重新挂载它）");
    case DiskTrouble::Full:
        return QStringLiteral("请清理该磁盘、腾出空间");
    case DiskTrouble::NoFileLeft:
        return QStringLiteral("请删除该磁盘上不再需要的文件（每删除一个文件，就能再建立一个）");
    case DiskTrouble::QuotaUsedUp:
        return QStringLiteral("请删除该磁盘上不再需要的文件、腾出配额，或请系统管理员提高配额");
    case DiskTrouble::Failing:
        return QStringLiteral("请确认该磁盘工作正常（必要时请系统管理员检查它）");
    }
    return {};
}

std::optional<DiskTrouble> diskTroubleOf(int error, bool noFileLeft)
{
    switch (error) {
    case EROFS:
        return DiskTrouble::ReadOnly;
    case ENOSPC:
        return noFileLeft ? DiskTrouble::NoFileLeft : DiskTrouble::Full;
    case EDQUOT:
        return DiskTrouble::QuotaUsedUp;
    case EIO:
        return DiskTrouble::Failing;
    default:
        return std::nullopt;
    }
}

QString systemErrorWords(int error, bool noFileLeft)
{
    if (const std::optional<DiskTrouble> trouble = diskTroubleOf(error, noFileLeft))
        return QStringLiteral("磁盘") + diskTroubleWords(*trouble);
    switch (error) {
    case EACCES:
        return QStringLiteral("没有权限");
    case EPERM:
        return QStringLiteral("系统不允许改动它");
    default:
        return pb::SystemErrorText(error);
    }
}

// A backup writes only into the backup file (and its journal beside it): a
// failed write, or a disk found full, is the backup's.
bool backupWriteFailed(const pb::DbError &error, LedgerAction action)
{
    return action == LedgerAction::Backup && pb::failedIo(error) == pb::FailedIo::Writing;
}

namespace
{

QString ledgerFile()
{
    return QDir::toNativeSeparators(ledgerDatabasePath());
}

// The file a failure names, as the user reads it: the ledger's path when the
// failure names none (SQLite names no file, and the program's own connection
// opens only the ledger and its journal).
QString failedFile(const pb::DbError &error)
{
    return error.file.isEmpty() ? ledgerFile() : QDir::toNativeSeparators(error.file);
}

bool isLedger(const QString &file)
{
    return file.isEmpty() ||
           QFileInfo(file).absoluteFilePath() == QFileInfo(ledgerDatabasePath()).absoluteFilePath();
}

bool isLedgerJournal(const QString &file)
{
    return !file.isEmpty() && QFileInfo(file).absoluteFilePath() ==
                                  journalOf(QFileInfo(ledgerDatabasePath()).absoluteFilePath());
}

// The file a failure met, in the user's words, with its path: the ledger,
// its journal, a file whose role the work named (or that file's journal), or
// just a file.
QString fileWords(const pb::DbError &error)
{
    const QString path = failedFile(error);
    if (isLedger(error.file))
        return QStringLiteral("帐本数据文件 %1").arg(path);
    if (isLedgerJournal(error.file))
        return QStringLiteral("帐本数据文件的日志文件 %1").arg(path);
    if (!error.fileRole.isEmpty())
        return error.file.endsWith(QLatin1String("-journal"))
                   ? QStringLiteral("%1的日志文件 %2").arg(error.fileRole, path)
                   : QStringLiteral("%1 %2").arg(error.fileRole, path);
    return QStringLiteral("文件 %1").arg(path);
}

// Where a failure of kind ReadOnly met what may not be written: the file
// itself (the backup's, or the ledger), or the folder it lies in, which must
// take the file's journal. The failure's file tells; for the ledger, when the
// failure names none, what keeps the ledger from being written now.
struct ReadOnlyPlace {
    enum Kind { NotKnown, TheFile, ItsFolder } kind = NotKnown;
    QString path; // native
};

ReadOnlyPlace readOnlyPlace(const pb::DbError &error, LedgerAction action)
{
    const QString path = action == LedgerAction::Backup || !error.file.isEmpty()
                             ? error.file
                             : ledgerReadOnlyAt(ledgerDatabasePath());
    if (path.isEmpty())
        return {};
    const QString native = QDir::toNativeSeparators(path);
    if (action == LedgerAction::Backup)
        return {QFileInfo(path).isDir() ? ReadOnlyPlace::ItsFolder : ReadOnlyPlace::TheFile, native};
    if (isLedger(path))
        return {ReadOnlyPlace::TheFile, native};
    if (QFileInfo(path).absoluteFilePath() == QFileInfo(ledgerDatabasePath()).absolutePath())
        return {ReadOnlyPlace::ItsFolder, native};
    return {};
}

// What keeps the place a failure of kind ReadOnly met from being written,
// as found now: the place (native path), whether it is a folder, and the
// block. For the ledger, when SQLite named no file and nothing at its path
// is known to be read-only, the file and its folder are looked at; `known`
// is false when nothing is found there either.
struct Blocked {
    QString path;
    bool folder = false;
    WriteBlock block = WriteBlock::None;
    bool known = false;
};

Blocked readOnlyFound(const pb::DbError &error, LedgerAction action)
{
    const ReadOnlyPlace place = readOnlyPlace(error, action);
    if (place.kind != ReadOnlyPlace::NotKnown)
        return {place.path, place.kind == ReadOnlyPlace::ItsFolder, writeBlockAt(place.path), true};
    if (action != LedgerAction::Write && action != LedgerAction::Restore)
        return {};
    const QFileInfo ledger(ledgerDatabasePath());
    for (const QString &path : {ledger.absoluteFilePath(), ledger.absolutePath()})
        if (const WriteBlock block = writeBlockAt(path); block != WriteBlock::None)
            return {QDir::toNativeSeparators(path), path == ledger.absolutePath(), block, true};
    return {};
}

// A file SQLite could not make (the journal of a save or a restore), as the
// work that failed: backups and reads tell their files in words of their own.
bool notMade(const pb::DbError &error, LedgerAction action)
{
    return error.fileNotMade && !error.file.isEmpty() && action != LedgerAction::Backup &&
           action != LedgerAction::Read;
}

// The disk a file could not be made on, as found now.
pb::FileSystemState diskOf(const pb::DbError &error)
{
    return pb::fileSystemAt(error.file);
}

// A disk that can hold no more files, though it may have room, where the
// work had to make one: the journal of a save or a restore, or the file of a
// backup, made on the disk chosen.
bool noFileLeftFor(const pb::DbError &error, LedgerAction action)
{
    const bool making = notMade(error, action) ||
                        (action == LedgerAction::Backup && error.osError == ENOSPC && !error.file.isEmpty());
    return making && error.osError != EDQUOT && diskOf(error).noInodeLeft;
}

// That the file of `error` could not be made, and what is wrong with the disk
// it was to be made on (`state`), that disk named by where it is mounted.
QString notMadeOn(const pb::DbError &error, const QString &state)
{
    const QString mountPoint = diskOf(error).mountPoint;
    const QString where = mountPoint.isEmpty()
                              ? QString()
                              : QStringLiteral("（挂载在 %1）").arg(QDir::toNativeSeparators(mountPoint));
    return QStringLiteral("无法建立%1，它所在的磁盘%2%3").arg(fileWords(error), where, state);
}

QString whatHappened(const pb::DbError &error, LedgerAction action)
{
    switch (error.kind) {
    case pb::DbFailure::Busy:
        return fileWords(error) + QStringLiteral(" 正被另一个程序占用（锁定）");
    case pb::DbFailure::Replaced:
        return QStringLiteral("帐本数据文件已被移走、删除或替换");
    case pb::DbFailure::ReadOnly: {
        // The system refused a write as one to a read-only file system.
        if (error.osError == EROFS)
            return notMade(error, action) ? notMadeOn(error, diskTroubleWords(DiskTrouble::ReadOnly))
                                          : fileWords(error) + QStringLiteral(" 所在的磁盘") +
                                                diskTroubleWords(DiskTrouble::ReadOnly);
        // A backup writes to a file of the user's choice, not to the ledger.
        const bool backup = action == LedgerAction::Backup;
        const Blocked found = readOnlyFound(error, action);
        if (!found.known) {
            if (backup)
                return QStringLiteral("备份文件（或其所在文件夹）是只读的");
            if (action == LedgerAction::Write || action == LedgerAction::Restore)
                return QStringLiteral("帐本数据文件 %1 现在可以写入，但本程序与它的连接是只读的"
                                      "（连接时它不能写入）")
                    .arg(ledgerFile());
            return QStringLiteral("帐本数据文件（或其所在文件夹）是只读的");
        }
        const QString name =
            backup ? QStringLiteral("%1 %2").arg(found.folder ? QStringLiteral("备份要写入的文件夹")
                                                              : QStringLiteral("备份文件"),
                                                 found.path)
            : found.folder ? QStringLiteral("帐本数据文件 %1 所在的文件夹 %2").arg(ledgerFile(), found.path)
                           : QStringLiteral("帐本数据文件 %1").arg(found.path);
        if (found.block == WriteBlock::ReadOnlyDisk)
            return (backup ? name : QStringLiteral("帐本数据文件 %1").arg(ledgerFile())) +
                   QStringLiteral(" 所在的磁盘") + diskTroubleWords(DiskTrouble::ReadOnly);
        switch (found.block) {
        case WriteBlock::Immutable:
            return name + (found.folder ? QStringLiteral(" 带有“不可更改”标记（immutable 属性），"
                                                         "不能在其中建立或删除文件")
                                        : QStringLiteral(" 带有“不可更改”标记（immutable 属性），不能写入"));
        case WriteBlock::AppendOnly:
            return name + (found.folder ? QStringLiteral(" 带有“只能追加”标记（append-only 属性），"
                                                         "不能删除其中的文件")
                                        : QStringLiteral(" 带有“只能追加”标记（append-only 属性），"
                                                         "已有的内容不能修改"));
        case WriteBlock::None:
        case WriteBlock::Permissions:
        case WriteBlock::ReadOnlyDisk:
            break;
        }
        return name + QStringLiteral(" 是只读的");
    }
    case pb::DbFailure::Unreadable:
        return QStringLiteral("帐本数据文件不可读");
    case pb::DbFailure::Damaged:
        return QStringLiteral("帐本数据文件已损坏");
    case pb::DbFailure::DiskFull: {
        if (notMade(error, action))
            return notMadeOn(error, diskTroubleWords(error.osError == EDQUOT        ? DiskTrouble::QuotaUsedUp
                                                     : noFileLeftFor(error, action) ? DiskTrouble::NoFileLeft
                                                                                    : DiskTrouble::Full));
        if (noFileLeftFor(error, action)) {
            pb::DbError backup = error;
            backup.fileRole = QStringLiteral("备份文件");
            return notMadeOn(backup, diskTroubleWords(DiskTrouble::NoFileLeft));
        }
        // A disk found full is named by where it is mounted.
        const pb::FileSystemState disk =
            pb::fileSystemAt(error.file.isEmpty() ? ledgerDatabasePath() : error.file);
        const QString full =
            error.osError == EDQUOT
                ? QStringLiteral("所在的磁盘") + diskTroubleWords(DiskTrouble::QuotaUsedUp)
            : disk.noSpaceLeft && !disk.mountPoint.isEmpty()
                ? QStringLiteral("所在的磁盘（挂载在 %1）").arg(QDir::toNativeSeparators(disk.mountPoint)) +
                      diskTroubleWords(DiskTrouble::Full)
                : QStringLiteral("所在的磁盘") + diskTroubleWords(DiskTrouble::Full);
        // A backup writes only its own file; a read writes nothing but
        // SQLite's temporary files.
        if (action == LedgerAction::Backup)
            return error.file.isEmpty() ? QStringLiteral("备份文件") + full
                                        : QStringLiteral("备份文件 %1 %2").arg(failedFile(error), full);
        if (action == LedgerAction::Read)
            return systemErrorWords(error.osError == EDQUOT ? EDQUOT : ENOSPC) +
                   QStringLiteral("，读取时要用的临时文件写不下");
        // The disk of the file whose write failed: the ledger, its journal,
        // or a copy the work makes beside it.
        return fileWords(error) + QLatin1Char(' ') + full;
    }
    case pb::DbFailure::Moved:
        // Our own words, naming both places.
        return error.text;
    case pb::DbFailure::NotConnected:
        return QStringLiteral("程序现在没有连接帐本，重新连接也没有成功，");
    case pb::DbFailure::CannotOpen:
        if (isLedgerJournal(error.file)) {
            const QString inTheWay = notAFileAt(error.file);
            return inTheWay.isEmpty()
                       ? QStringLiteral("无法打开帐本数据文件的日志文件 %1").arg(failedFile(error))
                       : QStringLiteral("帐本数据文件的日志文件位置 %1 上%2")
                             .arg(failedFile(error), inTheWay);
        }
        return isLedger(error.file) ? QStringLiteral("无法打开帐本数据文件 %1").arg(failedFile(error))
                                    : QStringLiteral("无法打开文件 %1").arg(failedFile(error));
    case pb::DbFailure::IoError:
        if (backupWriteFailed(error, action))
            return error.file.isEmpty() ? QStringLiteral("写出备份文件时出错")
                                        : QStringLiteral("写出备份文件 %1 时出错").arg(failedFile(error));
        // A failed write whose file the layer under SQLite saw.
        if (!error.file.isEmpty() && action != LedgerAction::Read && action != LedgerAction::Backup)
            return (error.code == SQLITE_IOERR_DELETE ? QStringLiteral("删除") : QStringLiteral("写入")) +
                   fileWords(error) + QStringLiteral(" 时出错");
        return action == LedgerAction::Read || action == LedgerAction::Backup
                   ? QStringLiteral("读取帐本数据文件时出错")
                   : QStringLiteral("读写帐本数据文件时出错");
    case pb::DbFailure::None:
    case pb::DbFailure::Other:
        break;
    }
    switch (action) {
    case LedgerAction::Read:
        return QStringLiteral("读取帐本数据失败");
    case LedgerAction::Write:
        return QStringLiteral("数据库拒绝了这次保存");
    case LedgerAction::Backup:
    case LedgerAction::Restore:
    case LedgerAction::Start:
        break;
    }
    return QStringLiteral("数据库出错");
}

} // namespace

QString nothingDoneBy(LedgerAction action)
{
    switch (action) {
    case LedgerAction::Read:
        return QStringLiteral("数据没有读出，这并不表示帐本中没有这些数据。");
    case LedgerAction::Write:
        break;
    case LedgerAction::Backup:
        return QStringLiteral("本次没有写出备份。");
    case LedgerAction::Restore:
        return QStringLiteral("本次没有恢复任何数据，帐本保持原样。");
    case LedgerAction::Start:
        return QStringLiteral("数据没有读出，帐本保持原样，程序不能启动。");
    }
    return QStringLiteral("本次没有保存任何数据。");
}

namespace
{

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// How a link on the ledger's path is put back as it was when the program
// connected, as the words after "请".
QString putLinkBack(const LedgerLinkChange &link)
{
    if (link.was.isEmpty())
        return QStringLiteral("删除链接 %1（删除链接不会改动它指向的 %2）")
            .arg(native(link.link), native(link.target));
    if (link.target.isEmpty())
        return QStringLiteral("把 %1 移到别处或改名，再在原处建立指向 %2 的链接")
            .arg(native(link.link), native(link.was));
    return QStringLiteral("让链接 %1 重新指向 %2").arg(native(link.link), native(link.was));
}

// While a changed link on the ledger's path leads to a file, the program
// started again would take that file for the ledger.
QString notBeforeTheLinkIsBack()
{
    const QFileInfo there(ledgerDatabasePath());
    if (!there.isFile())
        return {};
    return QStringLiteral("链接改回之前请不要重新启动本程序：重新启动的程序会把 %1 当作本店的帐本使用。")
        .arg(native(there.canonicalFilePath()));
}

// What to do about a ledger that the ledger's path no longer leads to while
// the program runs, and is at `now` (the connection's file): put back what
// changed (the file's name or place, its folder's, or a link on the path),
// which needs no restart; a shop folder with another shop made at its old
// name is the user's to keep, and the program is started where its own
// folder is now. Nothing of it leads the program to another file unawares.
QString whatToDoAboutAMove(const QString &now)
{
    const QString ledger = ledgerDatabasePath();
    const QFileInfo there(ledger);
    const bool taken = there.exists() || there.isSymLink();
    if (const auto link = ledgerLinkChange()) {
        if (now == link->reached)
            return QStringLiteral("请%1，然后再试，不必重新启动本程序。").arg(putLinkBack(*link)) +
                   notBeforeTheLinkIsBack();
        return QStringLiteral("请%1，再把帐本数据文件 %2 放回原处（%3）后再试。")
                   .arg(putLinkBack(*link), native(now), native(ledger)) +
               notBeforeTheLinkIsBack();
    }
    const auto folderWas = shopFolderOfLedger(ledger);
    if (const auto folderNow = shopFolderMovedWith(now); folderWas && folderNow) {
        const QString was = native(*folderWas);
        const QString restart =
            QStringLiteral("请关闭本程序，然后在 %1 中重新启动本程序").arg(native(*folderNow));
        if (taken)
            return restart + QStringLiteral("（%1 中现在是另一个帐本，本程序不会使用它）。").arg(was);
        return QStringLiteral("请把店铺文件夹改回原来的名称、放回原处（%1）后再试；如果要在新的位置使用它，")
                   .arg(was) +
               restart + QStringLiteral("。");
    }
    if (taken)
        return QStringLiteral("请把 %1 移到别处或改名，再把帐本数据文件 %2 放回 %1 后再试。")
            .arg(native(ledger), native(now));
    return QStringLiteral("请把帐本数据文件 %1 改回原来的名称、放回原处（%2）后再试。")
        .arg(native(now), native(ledger));
}

// What to do about a ledger that is gone from the ledger's path, or another
// file in its place: a program started again takes whatever file the path
// leads to for the ledger, so that is never the advice while another file
// is there unawares.
QString whatToDoAboutAReplacement()
{
    const QString ledger = ledgerDatabasePath();
    if (const auto link = ledgerLinkChange())
        return QStringLiteral("请%1，然后重新启动本程序（帐本数据文件若已不在原处，请先放回或从备份恢复）。")
                   .arg(putLinkBack(*link)) +
               notBeforeTheLinkIsBack();
    if (QFileInfo(ledger).isFile())
        return QStringLiteral("重新启动后，本程序会把现在在 %1 的文件当作本店的帐本使用：它若是本店的帐本，"
                              "请退出程序后重新启动；若不是，请先把它移到别处，把本店的帐本数据文件"
                              "（或最近的备份文件，改名为 %2）放到 %1，再重新启动本程序。")
            .arg(native(ledger), QFileInfo(ledger).fileName());
    return QStringLiteral("请退出程序后重新启动（帐本文件若已不在原处，请先放回或从备份恢复）。");
}

// What to do, and only what the failure and the check of the file bear out:
// "checked" only after a check that found the file whole, the way to the
// backups only for a file found damaged.
QString whatToDo(const pb::DbError &error, LedgerAction action)
{
    switch (error.kind) {
    case pb::DbFailure::Busy:
        return action == LedgerAction::Start
                   ? QStringLiteral("请关闭正在使用帐本的其他程序后重新启动本程序。")
                   : QStringLiteral("请关闭正在使用帐本的其他程序后再试。");
    case pb::DbFailure::Replaced:
        return whatToDoAboutAReplacement();
    case pb::DbFailure::Moved:
        return whatToDoAboutAMove(error.file);
    case pb::DbFailure::NotConnected:
        // Why the connection could not be made, with what to do about it.
        return error.text;
    case pb::DbFailure::ReadOnly: {
        const QString diskTodo = action == LedgerAction::Backup
                                     ? QStringLiteral("请让该磁盘可以写入，或把备份写到另一个磁盘后再试。")
                                     : diskTroubleAdvice(DiskTrouble::ReadOnly) + QStringLiteral("后再试。");
        if (error.osError == EROFS)
            return diskTodo;
        const Blocked found = readOnlyFound(error, action);
        if (!found.known)
            return action == LedgerAction::Write || action == LedgerAction::Restore
                       ? QStringLiteral("请退出程序后重新启动，再试一次。")
                       : QStringLiteral("请修改文件权限后再试。");
        switch (found.block) {
        case WriteBlock::ReadOnlyDisk:
            return diskTodo;
        case WriteBlock::Immutable:
        case WriteBlock::AppendOnly:
            return QStringLiteral("这个标记与文件权限无关：请由系统管理员去掉它（chattr -%1 %2）后再试。")
                .arg(found.block == WriteBlock::Immutable ? QStringLiteral("i") : QStringLiteral("a"),
                     found.path);
        case WriteBlock::None:
        case WriteBlock::Permissions:
            break;
        }
        if (!found.folder)
            return QStringLiteral("请修改该文件的权限（让它可以写入）后再试。");
        return action == LedgerAction::Backup
                   ? QStringLiteral("请修改该文件夹的权限（让它可以写入），或另选一个文件夹后再试。")
                   : QStringLiteral("保存时要在这个文件夹中建立日志文件：请修改它的权限（让它可以写入）"
                                    "后再试。");
    }
    case pb::DbFailure::Unreadable:
        return QStringLiteral("请修改帐本数据文件的权限（让它可以读写）后再试。");
    case pb::DbFailure::Damaged: {
        const QString folder = rememberedBackupFolder();
        return folder.isEmpty()
                   ? QStringLiteral("请从备份恢复（系统管理 → 恢复备份）。")
                   : QStringLiteral("请从备份恢复（系统管理 → 恢复备份；最近一次备份写在文件夹 %1 中）。")
                         .arg(QDir::toNativeSeparators(folder));
    }
    case pb::DbFailure::DiskFull: {
        const QString advice = diskTroubleAdvice(noFileLeftFor(error, action) ? DiskTrouble::NoFileLeft
                                                 : error.osError == EDQUOT    ? DiskTrouble::QuotaUsedUp
                                                                              : DiskTrouble::Full);
        return action == LedgerAction::Backup ? advice + QStringLiteral("，或把备份写到另一个磁盘后再试。")
                                              : advice + QStringLiteral("后再试。");
    }
    case pb::DbFailure::CannotOpen:
        if (isLedgerJournal(error.file) && !notAFileAt(error.file).isEmpty())
            return QStringLiteral("读写帐本时要在这个位置建立日志文件：请把 %1 移到别处或改名后再试。")
                .arg(failedFile(error));
        return QStringLiteral("请确认该文件及其所在的文件夹都在原处、可以读写后再试。");
    case pb::DbFailure::IoError:
        // The backup's disk first: the ledger was only read.
        if (backupWriteFailed(error, action))
            return QStringLiteral("请确认备份所在的磁盘工作正常后再试一次。");
        switch (error.checked) {
        case pb::FileCheck::Whole:
            return QStringLiteral("经检查，帐本数据文件本身完好，请再试一次。");
        case pb::FileCheck::Inconclusive:
            return QStringLiteral("未能检查帐本数据文件是否完好：") + error.checkDetail +
                   QStringLiteral("\n请确认帐本所在的磁盘工作正常后再试一次。");
        default:
            break;
        }
        return QStringLiteral("请再试一次。");
    case pb::DbFailure::None:
    case pb::DbFailure::Other:
        break;
    }
    return {};
}

} // namespace

namespace
{

// What happened, `done` (what the work did, "" for nothing said), what to do
// and the database's own words.
QString failureMessage(const pb::DbError &error, LedgerAction action, const QString &done)
{
    pb::DbError told = error;
    if (!told.failed())
        told.kind = pb::DbFailure::Other;
    // Failures told in words of ours alone, with nothing of the database's.
    if (told.kind == pb::DbFailure::Moved || told.kind == pb::DbFailure::NotConnected)
        return whatHappened(told, action) + done + u'\n' + whatToDo(told, action);
    QString text =
        whatHappened(told, action) + (done.isEmpty() ? QStringLiteral("。") : QStringLiteral("，") + done);
    const QString todo = whatToDo(told, action);
    if (!todo.isEmpty())
        text += QLatin1Char('\n') + todo;
    text += detailLine(error.text);
    // What the check of the file found, beside the failure it checked (a
    // file not read through says so in what to do).
    if (told.checked != pb::FileCheck::Inconclusive && !told.checkDetail.isEmpty())
        text += QStringLiteral("\r\n检查发现：") + told.checkDetail;
    return text;
}

} // namespace

QString ledgerFailureMessage(const pb::DbError &error, LedgerAction action)
{
    return failureMessage(error, action, nothingDoneBy(action));
}

QString rightNotReadMessage(const pb::DbError &error, const QString &notDone)
{
    return failureMessage(error, LedgerAction::Read, QStringLiteral("无法检查权限，") + notDone);
}

QString ledgerConnectionFailureMessage(const pb::DbError &error)
{
    return failureMessage(error, LedgerAction::Read, QString());
}

QString earlierReadFailureMessage(const pb::DbError &error, const QString &caption)
{
    const pb::DbFailure kind = error.failed() ? error.kind : pb::DbFailure::Other;
    QString then;
    switch (kind) {
    case pb::DbFailure::IoError:
        then = QStringLiteral("上次读取帐本数据文件时出错。");
        break;
    case pb::DbFailure::None:
    case pb::DbFailure::Other:
        then = QStringLiteral("上次读取帐本数据失败。");
        break;
    default:
        then =
            QStringLiteral("上次读取时，") + whatHappened(error, LedgerAction::Read) + QStringLiteral("。");
        break;
    }
    return caption + QLatin1Char('\n') + then + detailLine(error.text);
}

QString detailLine(const QString &detail)
{
    if (detail.trimmed().isEmpty())
        return QString();
    return QStringLiteral("\r\n\r\n详细信息：") + detail.trimmed();
}

namespace
{

// The ledger's tables in the shop's words.
QString tableLabel(const QString &table)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("sale"), QStringLiteral("销售记录")},
        {QStringLiteral("purchase"), QStringLiteral("进货记录")},
        {QStringLiteral("client"), QStringLiteral("客户资料")},
        {QStringLiteral("staging"), QStringLiteral("分期付款记录")},
        {QStringLiteral("dictdetail"), QStringLiteral("通用字典")},
        {QStringLiteral("config"), QStringLiteral("系统设置")},
        {QStringLiteral("operators"), QStringLiteral("操作员名单")},
        {QStringLiteral("purview"), QStringLiteral("操作员权限")},
        {QStringLiteral("func"), QStringLiteral("功能列表")},
        {QStringLiteral("recentitem"), QStringLiteral("最近交易记录")},
    };
    return labels.value(table.toLower(), table);
}

// The tables of the ledger's that the database file at `path` holds.
QStringList ledgerTablesIn(const QString &path)
{
    sqlite3 *raw = nullptr;
    const int rc = openForReading(path, &raw);
    sqlitefile::Db db(raw);
    QStringList found;
    if (rc != SQLITE_OK)
        return found;
    for (const QString &table : ledgerTableNames()) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray name = table.toUtf8();
        if (sqlite3_prepare_v2(db.get(),
                               "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                               -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_bind_text(stmt, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            found << table;
        sqlite3_finalize(stmt);
    }
    return found;
}

} // namespace

QString notALedgerIs(const QString &path, const QString &missing, QString *detail)
{
    if (missing.isEmpty())
        return QFileInfo(path).size() == 0 ? QStringLiteral("是一个空文件（0 字节）")
                                           : QStringLiteral("不是数据库文件（可能是其他软件的文件）");
    const QString table = missing.section(u'.', 0, 0);
    const QString column = missing.section(u'.', 1);
    const QStringList there = ledgerTablesIn(path);
    if (there.isEmpty()) {
        if (detail)
            *detail = QStringLiteral("文件中没有帐本的数据表（%1 等）")
                          .arg(ledgerTableNames().mid(0, 3).join(u'、'));
        return QStringLiteral(
            "是一个数据库文件，但其中没有本软件帐本的任何数据（没有销售、进货、客户等记录），"
            "可能是其他软件的数据库");
    }
    if (!there.contains(table, Qt::CaseInsensitive)) {
        if (detail)
            *detail = QStringLiteral("缺少数据表 %1").arg(table);
        return QStringLiteral("是一个数据库文件，但缺少帐本的“%1”（数据表 %2），可能是其他软件的数据库，"
                              "或者是不完整的帐本")
            .arg(tableLabel(table), table);
    }
    if (detail)
        *detail = QStringLiteral("数据表 %1 缺少列 %2").arg(table, column);
    return QStringLiteral("是一个数据库文件，但其中帐本的“%1”（数据表 %2）缺少“%3”一栏，"
                          "可能是其他软件或其他版本的软件写出的文件")
        .arg(tableLabel(table), table, column);
}

QString ledgerFileMessage(LedgerFileState state, const QString &path, const QString &detail)
{
    const QString file = QDir::toNativeSeparators(path);
    // Where the user's backups went, when a backup was written on this computer.
    const QString folder = rememberedBackupFolder();
    const QString backups =
        folder.isEmpty()
            ? QString()
            : QStringLiteral("最近一次备份写在文件夹 %1 中").arg(QDir::toNativeSeparators(folder));
    // The way to a backup while the program cannot start: by hand.
    auto putBackupInPlace = [&] {
        return QStringLiteral("请用最近的备份恢复：先把该文件改名保留，再把最近的备份文件（扩展名 .wbp%1）"
                              "复制到原处并改名为 %2，然后重新启动程序。")
            .arg(backups.isEmpty() ? QString() : QStringLiteral("；") + backups, QFileInfo(path).fileName());
    };
    QString text;
    // The words after 详细信息: the database's, or in place of them.
    QString technical = detail;
    switch (state) {
    case LedgerFileState::Ok:
        return {};
    case LedgerFileState::Missing:
        text = QStringLiteral("找不到帐本数据文件 %1 ！").arg(file);
        break;
    case LedgerFileState::NotLedger: {
        // A database names the first table and column of the ledger's it
        // lacks ("Sale.ID"); what that means is said in the shop's words.
        static const QRegularExpression lacking(QStringLiteral("^\\w+\\.\\w+$"));
        const bool database = QFileInfo(path).size() > 0 && lacking.match(detail).hasMatch();
        technical = database ? QString() : detail;
        const QString is = notALedgerIs(path, database ? detail : QString(), &technical);
        if (QFileInfo(path).size() == 0)
            technical.clear();
        // The restore is a command of the program, which does not start on it.
        text = QStringLiteral("文件 %1 不是本软件的帐本数据文件：它%2。程序不能使用它，不能启动。\r\n"
                              "如果它是一个损坏了的帐本，%3\r\n"
                              "如果不需要其中的数据，也可以把它移走，然后重新启动程序以建立新帐本。")
                   .arg(file, is, putBackupInPlace());
        break;
    }
    case LedgerFileState::ReadOnly: {
        // No permission or attribute lifts a disk mounted read-only.
        if (writeBlockAt(path) == WriteBlock::ReadOnlyDisk) {
            text = QStringLiteral("帐本数据文件 %1 所在的磁盘%2，数据无法保存。\r\n%3后重新启动程序。")
                       .arg(file, diskTroubleWords(DiskTrouble::ReadOnly),
                            diskTroubleAdvice(DiskTrouble::ReadOnly));
            break;
        }
        const QString place = ledgerReadOnlyAt(path);
        const bool folder = !place.isEmpty() && place != QFileInfo(path).absoluteFilePath();
        if (folder)
            text = QStringLiteral("帐本数据文件 %1 所在的文件夹 %2 是只读的，数据无法保存"
                                  "（保存时要在这个文件夹中建立日志文件）。\r\n")
                       .arg(file, QDir::toNativeSeparators(place));
        else
            text = QStringLiteral("帐本数据文件 %1 是只读的，数据无法保存。\r\n").arg(file);
        // Its permissions may allow writing: then they are not what to change.
        if (const char attribute = place.isEmpty() ? 0 : writeBarringAttribute(place))
            text += QStringLiteral("该%1带有“%2”属性，即使权限允许写入也不能改动它。"
                                   "请去掉这个属性（例如用命令 chattr -%3 %4）后重新启动程序。")
                        .arg(folder ? QStringLiteral("文件夹") : QStringLiteral("文件"),
                             attribute == 'i' ? QStringLiteral("不可修改") : QStringLiteral("只允许追加"),
                             QChar::fromLatin1(attribute), QDir::toNativeSeparators(place));
        else
            text += folder ? QStringLiteral("请修改该文件夹的权限（让它可以写入）后重新启动程序。")
                           : QStringLiteral("请修改该文件的权限（让它可以写入）后重新启动程序。");
        break;
    }
    case LedgerFileState::LinkToNothing:
        // A link that leads back to a link: there is no place to put the ledger back.
        if (const BrokenLink link = brokenLinkAt(path); link.loops)
            text = QStringLiteral("帐本数据文件 %1 是一个链接，但链接绕成了一个圈（%2），"
                                  "没有指向任何文件，程序不能启动。\r\n"
                                  "程序没有建立新帐本，也没有改动任何文件。\r\n"
                                  "请删除这个链接，把帐本数据文件放在 %1（或让这个链接指向帐本数据文件"
                                  "现在的位置）后重新启动程序。")
                       .arg(file, link.chain());
        else
            text = QStringLiteral("帐本数据文件 %1 是一个链接，它指向的文件 %2 不存在（已被删除或移走），"
                                  "程序不能启动。\r\n"
                                  "程序没有建立新帐本，也没有改动任何文件。\r\n"
                                  "请把帐本数据文件放回 %2（或让这个链接指向帐本数据文件现在的位置）后"
                                  "重新启动程序。")
                       .arg(file, QDir::toNativeSeparators(link.end));
        break;
    case LedgerFileState::Unreadable:
        text = QStringLiteral("无法打开帐本数据文件 %1 ！").arg(file);
        break;
    case LedgerFileState::DamagedReadable:
        text = QStringLiteral("帐本数据文件 %1 已损坏，部分数据可能读不出或不正确。\r\n"
                              "请尽快用最近的备份恢复（登录后选择 系统管理 → 恢复备份%2）。")
                   .arg(file, backups.isEmpty() ? QString() : QStringLiteral("，") + backups);
        break;
    case LedgerFileState::DamagedUnreadable:
        text = QStringLiteral("帐本数据文件 %1 已损坏（文件不完整或内容错乱），其中的数据读不出，"
                              "程序不能启动。\r\n")
                   .arg(file) +
               putBackupInPlace();
        break;
    case LedgerFileState::Busy:
        return ledgerFailureMessage({pb::DbFailure::Busy, SQLITE_BUSY, detail}, LedgerAction::Start);
    }
    return text + detailLine(technical);
}

namespace
{

// The user's words for a rollback journal start-up did not play back.
QString journalSetAsideMessage(const QString &path, const JournalRecovery &r)
{
    const QString file = QDir::toNativeSeparators(path);
    const QString kept = QDir::toNativeSeparators(r.setAsideAs);
    const QString journal = QFileInfo(r.journal).fileName();
    if (r.ledgerMissing)
        return QStringLiteral("找不到帐本数据文件 %1 ，它旁边却还留有一次未完成保存的日志文件。\r\n"
                              "程序没有使用该日志文件，已将它改名为 %2 保留，并将建立新的帐本。\r\n"
                              "如果原来的帐本文件被移到了别处，请退出程序，把帐本文件放回原处，"
                              "并把日志文件改回原名 %3 后再启动程序。")
            .arg(file, kept, journal);
    return QStringLiteral("帐本数据文件 %1 旁边留有一次未完成保存的日志文件，但它不属于现在的帐本文件"
                          "（帐本文件可能被替换过）。\r\n"
                          "为免损坏帐本，程序没有使用该日志文件，已将它改名为 %2 保留。")
               .arg(file, kept) +
           detailLine(r.detail);
}

} // namespace

QString journalRecoveryMessage(const QString &path, const JournalRecovery &journal)
{
    switch (journal.outcome) {
    case JournalRecovery::Nothing:
    case JournalRecovery::RolledBack:
        break;
    case JournalRecovery::SetAside:
        return journalSetAsideMessage(path, journal);
    case JournalRecovery::CannotSetAside:
        return QStringLiteral("帐本数据文件 %1 旁边的日志文件 %2 不属于它，但无法改名保留，程序不能启动。\r\n"
                              "请把该日志文件移到别处后再启动程序。")
                   .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(journal.journal)) +
               detailLine(journal.detail);
    case JournalRecovery::Failed:
        return ledgerFileMessage(LedgerFileState::Unreadable, path, journal.detail);
    case JournalRecovery::Busy:
        return ledgerFileMessage(LedgerFileState::Busy, path, journal.detail);
    case JournalRecovery::Unreadable:
        return QStringLiteral("帐本数据文件 %1 旁边的日志文件 %2 读不出来，程序不能启动。\r\n"
                              "这个日志文件记着一次没有完成的保存，要先读出它、把帐本恢复到那次保存之前，"
                              "帐本才能打开。\r\n"
                              "请修改该日志文件的权限（让本程序可以读写它）后重新启动程序。"
                              "不要删除它：删除后帐本会停在那次保存的中途。")
                   .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(journal.journal)) +
               detailLine(journal.detail);
    case JournalRecovery::NotAFile:
        return QStringLiteral("帐本数据文件 %1 的日志文件位置 %2 上%3，帐本因此无法读写，程序不能启动。\r\n"
                              "程序没有改动帐本，也没有改动 %2。\r\n"
                              "读写帐本时要在这个位置建立日志文件：请把 %2 移到别处或改名后重新启动程序。")
            .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(journal.journal),
                 notAFileAt(journal.journal));
    }
    return {};
}

QString ledgerPathNotAFileMessage(const QString &path, const QString &inTheWay)
{
    return QStringLiteral("帐本数据文件 %1 的位置上%2，不是帐本数据文件，程序不能启动。\r\n"
                          "程序没有建立新帐本，也没有改动任何文件。\r\n"
                          "请把 %1 移到别处或改名，再把帐本数据文件放回这个位置，"
                          "然后重新启动程序。")
        .arg(QDir::toNativeSeparators(path), inTheWay);
}

QString ledgerNotCreatedMessage(const QString &error)
{
    return QStringLiteral("建立帐本数据文件失败！") + detailLine(error);
}

QString ledgerCheckInconclusiveMessage(const QString &path, const QString &detail)
{
    return QStringLiteral("检查帐本数据文件 %1 时没能读完它，未能查明它是否完好。\r\n"
                          "请确认帐本所在的磁盘工作正常。")
               .arg(QDir::toNativeSeparators(path)) +
           detailLine(detail);
}
