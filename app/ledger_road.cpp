#include "app/ledger_road.h"

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <sqlite3.h>

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "app/gf_ledger_still_there.h"
#include "app/gf_setodbc_access.h"
#include "app/ledger_intact.h"
#include "app/ledger_schema.h"
#include "platform/datawindow/DwEngine.h"
#include "platform/datawindow/control/DataWindow.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/Window.h"

WriteBlock writeBlockAt(const QString &path)
{
    struct statvfs fs = {};
    if (::statvfs(QFile::encodeName(path).constData(), &fs) == 0 && (fs.f_flag & ST_RDONLY))
        return WriteBlock::ReadOnlyDisk;
    switch (writeBarringAttribute(path)) {
    case 'i':
        return WriteBlock::Immutable;
    case 'a':
        return WriteBlock::AppendOnly;
    default:
        break;
    }
    return QFileInfo::exists(path) && !ownerMayWrite(path) ? WriteBlock::Permissions : WriteBlock::None;
}

namespace
{

// A backup writes only into the backup file (and its journal beside it): a
// failed write, or a disk found full, is the backup's.
bool backupWriteFailed(const pb::DbError &error, LedgerAction action)
{
    return action == LedgerAction::Backup && pb::failedIo(error) == pb::FailedIo::Writing;
}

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
    return !file.isEmpty() &&
           QFileInfo(file).absoluteFilePath() ==
               QFileInfo(ledgerDatabasePath()).absoluteFilePath() + QStringLiteral("-journal");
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

QString whatHappened(const pb::DbError &error, LedgerAction action)
{
    switch (error.kind) {
    case pb::DbFailure::Busy:
        return QStringLiteral("帐本数据文件正被另一个程序占用（锁定）");
    case pb::DbFailure::Replaced:
        return QStringLiteral("帐本数据文件已被移走、删除或替换");
    case pb::DbFailure::ReadOnly: {
        // The system refused a write as one to a read-only file system.
        if (error.osError == EROFS)
            return fileWords(error) + QStringLiteral(" 所在的磁盘是只读的");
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
                   QStringLiteral(" 所在的磁盘是只读的");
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
        // The user's quota on that disk, not the disk, is used up.
        const QString full = error.osError == EDQUOT
                                 ? QStringLiteral("所在的磁盘上，当前用户的磁盘配额已用完")
                                 : QStringLiteral("所在的磁盘空间不足");
        // A backup writes only its own file; a read writes nothing but
        // SQLite's temporary files.
        if (action == LedgerAction::Backup)
            return error.file.isEmpty() ? QStringLiteral("备份文件") + full
                                        : QStringLiteral("备份文件 %1 %2").arg(failedFile(error), full);
        if (action == LedgerAction::Read)
            return error.osError == EDQUOT
                       ? QStringLiteral("当前用户的磁盘配额已用完，读取时要用的临时文件写不下")
                       : QStringLiteral("磁盘空间不足，读取时要用的临时文件写不下");
        // The disk of the file whose write failed: the ledger, its journal,
        // or a copy the work makes beside it.
        return fileWords(error) + QLatin1Char(' ') + full;
    }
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
        return QStringLiteral("请退出程序后重新启动（帐本文件若已不在原处，请先放回或从备份恢复）。");
    case pb::DbFailure::ReadOnly: {
        const QString diskTodo =
            action == LedgerAction::Backup
                ? QStringLiteral("请让该磁盘可以写入，或把备份写到另一个磁盘后再试。")
                : QStringLiteral("请让该磁盘可以写入（例如以可写方式重新挂载它）后再试。");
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
    case pb::DbFailure::DiskFull:
        if (error.osError == EDQUOT)
            return action == LedgerAction::Backup
                       ? QStringLiteral("请删除该磁盘上不再需要的文件、腾出配额，或请系统管理员提高配额，"
                                        "或把备份写到另一个磁盘后再试。")
                       : QStringLiteral(
                             "请删除该磁盘上不再需要的文件、腾出配额，或请系统管理员提高配额后再试。");
        return action == LedgerAction::Backup
                   ? QStringLiteral("请清理该磁盘、腾出空间，或把备份写到另一个磁盘后再试。")
                   : QStringLiteral("请清理该磁盘、腾出空间后再试。");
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

// What a quick check of the ledger file finds (sqlca's file check on failure).
pb::FileCheckResult quickLedgerCheck()
{
    return checkLedgerIntact(ledgerDatabasePath(), IntactCheck::Quick);
}

void showStop(const QString &text)
{
    pb::MessageBox(QStringLiteral("提示信息"), text, pb::Icon::StopSign);
}

// Between the user's actions the program holds no lock that would keep
// another program from saving: whenever the program waits for the user, a
// transaction that only read is ended.
void releaseReadLocks()
{
    pb::sqlca().releaseReadLock();
}

QMetaObject::Connection &idleRelease()
{
    static QMetaObject::Connection c;
    return c;
}

// Every window's opening: its reads run as one batch, a failure is told once,
// and a dialog that could not read what it shows closes instead of showing an
// empty ledger (or saving over what it could not see).
void runOpening(pb::Window &w, const std::function<void()> &runOpen)
{
    QPointer<pb::Window> window(&w);
    pb::DbError failure;
    bool tell = false;
    {
        pb::ReadBatch batch(pb::sqlca());
        runOpen();
        tell = batch.failed() && batch.outermost();
        failure = batch.error();
    }
    releaseReadLocks();
    if (!tell)
        return;
    const bool closes = window && window->isResponse() && pb::IsValid(window);
    showStop(ledgerFailureMessage(failure, LedgerAction::Read) +
             (closes ? QStringLiteral("\n\n窗口将关闭。") : QString()));
    if (closes)
        pb::Close(window);
}

} // namespace

QString ledgerFailureMessage(const pb::DbError &error, LedgerAction action)
{
    pb::DbError told = error;
    if (!told.failed())
        told.kind = pb::DbFailure::Other;
    QString text = whatHappened(told, action) + QStringLiteral("，") + nothingDoneBy(action);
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

void tellLedgerReadFailure(const pb::DbError &error, const QString &caption)
{
    pb::Transaction &tr = pb::sqlca();
    // An opening in progress tells its first failure itself, once.
    if (pb::ReadBatch::open(tr)) {
        pb::ReadBatch::record(tr, error);
        return;
    }
    const QString message = ledgerFailureMessage(error, LedgerAction::Read);
    showStop(caption.isEmpty() ? message : caption + QLatin1Char('\n') + message);
}

void tellEarlierReadFailure(const pb::DbError &error, const QString &caption)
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
    showStop(caption + QLatin1Char('\n') + then + detailLine(error.text));
}

pb::DbError checkLedgerOnFailure(const pb::DbError &error, LedgerAction action)
{
    if (backupWriteFailed(error, action))
        return error;
    return pb::failureAsFileFound(error, quickLedgerCheck);
}

pb::DbError dataWindowFailure(const pb::DwEngine &dw)
{
    // The transaction's failure as it was told, with what the check of the
    // file found; a failure of the DataWindow's own has only its words.
    return dw.lastDbError();
}

bool ledgerRetrieve(pb::DwEngine &dw, const QList<pb::Value> &args)
{
    if (dw.Retrieve(args) >= 0)
        return true;
    tellLedgerReadFailure(dataWindowFailure(dw));
    return false;
}

bool readTogether(const std::function<void()> &reads)
{
    pb::DbError failure;
    bool outermost = false;
    {
        pb::ReadBatch batch(pb::sqlca());
        reads();
        failure = batch.error();
        outermost = batch.outermost();
    }
    if (outermost)
        releaseReadLocks();
    if (!failure.failed())
        return true;
    tellLedgerReadFailure(failure);
    return false;
}

void openLedgerRoad()
{
    pb::sqlca().setFileGuard([](bool forWrite) { return ledgerFileGuard(forWrite); });
    pb::sqlca().setFileCheckOnFailure(quickLedgerCheck);
    // A list whose read failed says so where its rows would be.
    pb::DataWindow::setNotReadNote(nothingDoneBy(LedgerAction::Read));
    pb::setOpenEventRunner(runOpening);
    if (!idleRelease())
        if (QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance())
            idleRelease() = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, releaseReadLocks);
}

void closeLedgerRoad()
{
    pb::sqlca().setFileGuard({});
    pb::sqlca().setFileCheckOnFailure({});
    pb::setOpenEventRunner({});
    QObject::disconnect(idleRelease());
    idleRelease() = {};
}
