#include "admin/data_maintenance.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "admin/test_seams.h"
#include "app/SaveTransaction.h"
#include "app/gf_ledger_still_there.h"
#include "app/gf_setodbc_access.h"
#include "app/globals.h"
#include "app/ledger_connection.h"
#include "app/ledger_intact.h"
#include "app/ledger_messages.h"
#include "app/ledger_path.h"
#include "app/ledger_road.h"
#include "app/ledger_schema.h"
#include "app/password_hash.h"
#include "app/sqlite_file.h"
#include "app/tallyra.h"
#include "app/working_copy.h"
#include "platform/db/FileFault.h"
#include "platform/db/LockWait.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Builtins.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/Files.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/SystemText.h"

namespace admin
{

namespace
{

const QString kTitle = QStringLiteral("提示信息");

std::function<void(const QString &)> &stepHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

void step(const QString &name)
{
    if (stepHook())
        stepHook()(name);
}
const QString kFilter = QStringLiteral("数据文件 (*.wbp),*.wbp");

bool confirm(const QString &text)
{
    return pb::MessageBox(kTitle, text, pb::Icon::Exclamation, pb::Buttons::YesNo, 1) == 1;
}

// The reason of a failed backup or restore: a failure of the database in the
// words of its kind (damage only when the ledger file is damaged); any other
// reason as it is.
QString failureText(const QString &reason, const pb::DbError &failure, LedgerAction action)
{
    if (!failure.failed())
        return reason;
    return ledgerFailureMessage(checkLedgerOnFailure(failure, action), action);
}

// A reason of ours in the words every failure of the ledger is told in: what
// happened, that nothing was done, what to do, and the system's own words on
// the detail line.
QString toldAs(const QString &happened, LedgerAction action, const QString &todo, const QString &detail = {})
{
    return happened + QStringLiteral("，") + nothingDoneBy(action) + u'\n' + todo + detailLine(detail);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

bool samePath(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// The device and inode of what is at `path` (through links), when anything is.
std::optional<std::pair<dev_t, ino_t>> identityAt(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return std::pair(st.st_dev, st.st_ino);
}

// Whether the folder of the file at `file` takes names without regard to
// case (as a FAT stick does): the file's name with its letters' case swapped
// names the same file there.
bool folderIgnoresCase(const QString &file)
{
    const QFileInfo info(file);
    const QString name = info.fileName();
    const QString swapped = name.toUpper() != name ? name.toUpper() : name.toLower();
    if (swapped == name)
        return false;
    const auto mine = identityAt(file);
    return mine && identityAt(info.dir().filePath(swapped)) == mine;
}

// What `target` is when it is a file the ledger at `ledger` itself uses (the
// ledger, its journal, -wal or -shm, the ".bak" a restore keeps), or a name
// the program gives its working copies, in words that follow "是"; "" when
// it is none of those. The same file under another name (a link, its folder
// reached another way) counts, and so does a name that differs only in case
// in a folder that takes names without regard to case.
QString ledgersOwnFile(const QString &target, const QString &ledger)
{
    const QFileInfo at(target);
    if (isWorkingCopyName(at.fileName()))
        return QStringLiteral("本程序备份或恢复时给临时文件用的名字（这样的文件会被本程序自动删除）");
    const QString live = QFileInfo(ledger).absoluteFilePath();
    const QString journal = QStringLiteral("帐本数据文件的日志文件（本程序保存数据时使用它）");
    const struct {
        QString path;
        QString what;
    } own[] = {
        {live, QStringLiteral("正在使用的帐本数据文件")},
        {journalOf(live), journal},
        {live + QStringLiteral("-wal"), journal},
        {live + QStringLiteral("-shm"), journal},
        {keptLedgerOf(live), QStringLiteral("恢复备份时保存帐本原来内容的文件（下次恢复备份时会被替换）")},
    };
    const auto targetId = identityAt(target);
    const bool sameFolder = identityAt(at.absolutePath()) == identityAt(QFileInfo(live).absolutePath()) &&
                            identityAt(at.absolutePath()).has_value();
    const Qt::CaseSensitivity cs = folderIgnoresCase(live) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (const auto &file : own) {
        if (targetId && identityAt(file.path) == targetId)
            return file.what;
        if (sameFolder && at.fileName().compare(QFileInfo(file.path).fileName(), cs) == 0)
            return file.what;
    }
    return {};
}

// The refusal of a backup into a file the ledger itself uses.
QString ownFileRefusal(const QString &target, const QString &own)
{
    return toldAs(QStringLiteral("所选的 %1 是%2，不能写成备份文件").arg(native(target), own),
                  LedgerAction::Backup, QStringLiteral("请另选一个文件名后再试。"));
}

// The first line of a refusal of a backup chosen at a link: where it leads.
QString leadsTo(const QString &target, const pb::LinkedFile &place)
{
    if (!place.throughLink)
        return {};
    return QStringLiteral("所选的 %1 是一个链接，它指向 %2。\n").arg(native(target), native(place.file));
}

// The refusal of a backup chosen at `target` (a link followed to `place`)
// that would be written into a file the ledger at `ledger` itself uses: the
// name chosen in the ledger's own folder, or the file the link leads to;
// "" when neither is.
QString ownFileRefusalAt(const QString &target, const pb::LinkedFile &place, const QString &ledger)
{
    if (const QString own = ledgersOwnFile(target, ledger); !own.isEmpty())
        return ownFileRefusal(target, own);
    if (const QString own = place.throughLink ? ledgersOwnFile(place.file, ledger) : QString();
        !own.isEmpty())
        return ownFileRefusal(place.file, own);
    return {};
}

using sqlitefile::Db;

// A failure of the file work: the reason the user reads, and, when the
// database refused, the kind of refusal.
struct Fault {
    QString reason;
    pb::DbError db;
};

// A working copy (named by its `role`) removed or replaced by somebody else
// while the work wrote it: no failure of the database's is told with it.
Fault takenAway(const QString &path, const QString &role, LedgerAction action)
{
    Fault fault;
    fault.reason = toldAs(QStringLiteral("%1 %2 在写入途中被删除或替换了（可能是另一个程序所为）")
                              .arg(role, QDir::toNativeSeparators(path)),
                          action, QStringLiteral("请再试一次。"));
    return fault;
}

// Keeps SQLite's refusal `rc` (an extended code where there is one) with
// its text; false, for the callers to return.
bool refused(Fault *fault, int rc, const QString &text)
{
    fault->reason = text.isEmpty() ? QString::fromUtf8(sqlite3_errstr(rc)) : text;
    // With the file whose write failed, and what the system answered.
    fault->db = pb::withFileFault({pb::classifyDbFailure(rc, fault->reason), rc, fault->reason});
    return false;
}

bool refused(Fault *fault, sqlite3 *db, int rc)
{
    if (!db)
        return refused(fault, rc, QString());
    const int code = sqlite3_extended_errcode(db);
    return refused(fault, (code & 0xff) == (rc & 0xff) ? code : rc, QString::fromUtf8(sqlite3_errmsg(db)));
}

// The same for a refusal met on the file at `path` (one SQLite could not
// open or write): the failure keeps the file's path, which the message
// names.
bool refusedOn(Fault *fault, const QString &path, sqlite3 *db, int rc)
{
    refused(fault, db, rc);
    fault->db.file = QFileInfo(path).absoluteFilePath();
    return false;
}

// Whether `db`, opened at `path`, holds the file sqlca's connection
// confirmed, when `path` is the ledger's: the file at the path must be that
// file, and the one SQLite opened there (SQLite compares the two). Work on
// another file (a copy, a backup) is not asked. Refused, the failure names
// both files; nothing was read or written yet.
bool confirmedLedger(sqlite3 *db, const QString &path, Fault *fault)
{
    if (QFileInfo(path).absoluteFilePath() != QFileInfo(ledgerDatabasePath()).absoluteFilePath())
        return true;
    pb::DbError refused = connectedFileRefusal(path);
    int moved = 0;
    if (!refused.failed() && sqlite3_file_control(db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK &&
        moved)
        refused = {pb::DbFailure::Replaced, SQLITE_READONLY_DBMOVED,
                   QStringLiteral("帐本数据文件 %1 在打开时被移走或替换了。").arg(native(path))};
    if (!refused.failed())
        return true;
    fault->reason = refused.text;
    fault->db = refused;
    return false;
}

// The file change counter of a database (header bytes 24-27) as its file
// holds it now, read through the connection's own file handle: opening and
// closing the file otherwise would drop the locks the process holds on it.
std::optional<quint32> changeCounter(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return std::nullopt;
    unsigned char bytes[4] = {};
    if (file->pMethods->xRead(file, bytes, 4, 24) != SQLITE_OK)
        return std::nullopt;
    return (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | bytes[3];
}

// Puts a database that was just written into rollback-journal mode: a copy
// of a file in WAL mode says WAL in its header too.
bool keepRollbackJournalOn(sqlite3 *db, Fault *fault)
{
    QString mode;
    const int rc = setRollbackJournal(db, &mode);
    if (rc != SQLITE_ROW)
        return refused(fault, db, rc);
    if (mode.compare(QStringLiteral("delete"), Qt::CaseInsensitive) != 0) {
        fault->reason = QStringLiteral("无法把复制的帐本改为回滚日志方式（%1）。").arg(mode);
        return false;
    }
    return true;
}

// Copies the SQLite database `source` into the file `target` (which may be
// empty) with the backup interface: under a read lock, so the copy is the
// last committed state even while another connection writes, and without
// making or changing any file beside `source` (see openForReading). The copy
// keeps a rollback journal. `counter`, when asked for, receives the change
// counter of the source's state that was copied. `stepName` is the step
// after each part of the copy.
bool copyDatabase(const QString &source, const QString &target, Fault *fault, const QString &targetRole,
                  quint32 *counter = nullptr, const QString &stepName = QStringLiteral("copying"))
{
    pb::clearFileFault();
    // A failure met writing the copy (or its journal) names it by its role.
    auto failedOnCopy = [&] {
        const QString copy = QFileInfo(target).absoluteFilePath();
        if (fault->db.file == copy || fault->db.file == journalOf(copy))
            fault->db.fileRole = targetRole;
        return false;
    };
    sqlite3 *raw = nullptr;
    int rc = openForReading(source, &raw);
    Db src(raw);
    if (rc != SQLITE_OK)
        return refusedOn(fault, source, src.get(), rc);
    if (!confirmedLedger(src.get(), source, fault))
        return false;
    pb::waitForLocks(src.get());
    raw = nullptr;
    rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &raw,
                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Db dst(raw);
    if (rc != SQLITE_OK)
        return refusedOn(fault, target, dst.get(), rc);
    // A copy that fails part way is removed whole: it needs no journal, and
    // so takes no second file on its disk (should the setting fail, the copy
    // keeps its journal, as before).
    sqlite3_exec(dst.get(), "PRAGMA journal_mode = OFF", nullptr, nullptr, nullptr);
    if (counter) {
        // A read transaction holds the state whose counter is read while the
        // pages are copied.
        rc = sqlite3_exec(src.get(), "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return refused(fault, src.get(), rc);
        const std::optional<quint32> now = changeCounter(src.get());
        if (!now) {
            fault->reason = QStringLiteral("无法读取帐本文件的文件头。");
            return false;
        }
        *counter = *now;
    }
    sqlite3_backup *b = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
    if (!b)
        return refused(fault, dst.get(), sqlite3_errcode(dst.get()));
    while ((rc = sqlite3_backup_step(b, 16)) == SQLITE_OK)
        step(stepName);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        refused(fault, rc, QString());
        // Only the copy is written.
        if (fault->db.file.isEmpty() && pb::failedIo(fault->db) == pb::FailedIo::Writing)
            fault->db.file = QFileInfo(target).absoluteFilePath();
        return failedOnCopy();
    }
    if (!keepRollbackJournalOn(dst.get(), fault))
        return failedOnCopy();
    rc = sqlite3_close(dst.release());
    if (rc != SQLITE_OK) {
        refused(fault, rc, QString());
        return failedOnCopy();
    }
    return true;
}

// Removes a copy under construction with what SQLite may have left beside it.
void removeCopy(const QString &path)
{
    if (path.isEmpty())
        return;
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// What a test answers for the creation of a file beside the ledger or a
// backup (setCopyCreationHookForTesting).
std::function<int(const QString &)> &scratchHook()
{
    static std::function<int(const QString &)> hook;
    return hook;
}

// A new empty working copy of `role` in `folder`, held while it lives (see
// makeWorkingCopy); not held on failure, with errno's value in `err`. A
// folder whose owner may not write into it is not written into, as for the
// ledger, even by a superuser; `err` then holds what the system answers a
// write there (a read-only disk, a mark on the folder), else EACCES.
pb::HeldFile scratchFile(const QString &folder, CopyRole role, int *err)
{
    if (scratchHook())
        if (const int answer = scratchHook()(folder); answer != 0) {
            *err = answer;
            return {};
        }
    if (QFileInfo(folder).isDir() && !ownerMayWrite(folder)) {
        switch (writeBlockAt(folder)) {
        case WriteBlock::ReadOnlyDisk:
            *err = EROFS;
            break;
        case WriteBlock::Immutable:
        case WriteBlock::AppendOnly:
            *err = EPERM;
            break;
        case WriteBlock::None:
        case WriteBlock::Permissions:
            *err = EACCES;
            break;
        }
        return {};
    }
    return makeWorkingCopy(folder, role, err);
}

// A working copy that goes, with what SQLite left beside it, when this ends
// (or at gone()): removed while still held, so nobody else ever takes it.
struct ScratchCopy {
    pb::HeldFile file;
    const QString &path() const { return file.path(); }
    void gone()
    {
        if (file.held())
            removeCopy(file.path());
        file.release();
    }
    ~ScratchCopy() { gone(); }
};

// Why no copy could be made in `folder` (errno's value `err`), for the work
// of `action` on `file` (the backup chosen, or the ledger): a folder that
// may not be written into, or is not there, in words of ours that name it;
// a full disk and any other failure as the database's failures of those
// kinds on `file`.
Fault scratchFault(int err, const QString &folder, const QString &file, LedgerAction action)
{
    Fault fault;
    const QString system = pb::SystemErrorText(err);
    const bool backup = action == LedgerAction::Backup;
    switch (err) {
    case EACCES:
    case EPERM:
    case EROFS: {
        // What keeps the folder from being written: no permission lifts a
        // read-only disk or a mark.
        const WriteBlock block = err == EROFS ? WriteBlock::ReadOnlyDisk : writeBlockAt(folder);
        switch (block) {
        case WriteBlock::ReadOnlyDisk:
            fault.reason =
                backup
                    ? toldAs(QStringLiteral("文件夹 %1 所在的磁盘是只读的，无法在其中写出备份文件 %2")
                                 .arg(native(folder), QFileInfo(file).fileName()),
                             action, QStringLiteral("请让该磁盘可以写入，或另选一个文件夹后再试。"), system)
                    : toldAs(
                          QStringLiteral("帐本数据文件所在的磁盘是只读的，无法在文件夹 %1 中建立恢复用的副本")
                              .arg(native(folder)),
                          action, QStringLiteral("请让该磁盘可以写入（例如以可写方式重新挂载它）后再试。"),
                          system);
            return fault;
        case WriteBlock::Immutable:
        case WriteBlock::AppendOnly: {
            const bool immutable = block == WriteBlock::Immutable;
            const QString mark = immutable ? QStringLiteral("“不可更改”标记（immutable 属性）")
                                           : QStringLiteral("“只能追加”标记（append-only 属性）");
            const QString lift =
                QStringLiteral("这个标记与文件权限无关：请由系统管理员去掉它（chattr -%1 %2）")
                    .arg(immutable ? QStringLiteral("i") : QStringLiteral("a"), native(folder));
            fault.reason =
                backup
                    ? toldAs(QStringLiteral("文件夹 %1 带有%2，无法在其中写出备份文件 %3")
                                 .arg(native(folder), mark, QFileInfo(file).fileName()),
                             action, lift + QStringLiteral("，或另选一个文件夹后再试。"), system)
                    : toldAs(QStringLiteral("帐本数据文件所在的文件夹 %1 带有%2，无法在其中建立恢复用的副本")
                                 .arg(native(folder), mark),
                             action, lift + QStringLiteral("后再试。"), system);
            return fault;
        }
        case WriteBlock::None:
        case WriteBlock::Permissions:
            break;
        }
        fault.reason =
            backup ? toldAs(QStringLiteral("文件夹 %1 是只读的（不允许写入），无法在其中写出备份文件 %2")
                                .arg(native(folder), QFileInfo(file).fileName()),
                            action,
                            QStringLiteral("请修改该文件夹的权限（让它可以写入），或另选一个文件夹后再试。"),
                            system)
                   : toldAs(QStringLiteral("帐本数据文件所在的文件夹 %1 是只读的（不允许写入），"
                                           "无法在其中建立恢复用的副本")
                                .arg(native(folder)),
                            action, QStringLiteral("请修改该文件夹的权限（让它可以写入）后再试。"), system);
        return fault;
    }
    case ENOENT:
    case ENOTDIR:
        fault.reason =
            backup ? toldAs(QStringLiteral("文件夹 %1 不存在（已被删除或移走），无法在其中写出备份文件 %2")
                                .arg(native(folder), QFileInfo(file).fileName()),
                            action, QStringLiteral("请另选一个文件夹后再试。"), system)
                   : toldAs(QStringLiteral("帐本数据文件所在的文件夹 %1 已不存在（被删除或移走）")
                                .arg(native(folder)),
                            action,
                            QStringLiteral(
                                "请退出程序后重新启动（帐本文件若已不在原处，请先放回或从备份恢复）。"),
                            system);
        return fault;
    case ENOSPC:
    case EDQUOT:
        fault.db = pb::DbError{pb::DbFailure::DiskFull, SQLITE_FULL, system};
        fault.db.osError = err;
        break;
    default:
        fault.db = pb::DbError{pb::DbFailure::IoError, SQLITE_IOERR_WRITE, system};
        break;
    }
    fault.reason = system;
    fault.db.file = QFileInfo(file).absoluteFilePath();
    return fault;
}

// A ledger file holds the operators' password hashes: for the owner's eyes
// only, whatever rights the file had before.
const QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Puts `from` in place of `to` in one step, readable by the owner alone.
bool renameOver(const QString &from, const QString &to, QString *error)
{
    QFile::setPermissions(from, kOwnerOnly);
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = pb::SystemErrorText(errno);
    return false;
}

// Whether the file at `path` begins as every SQLite database does. A plain
// read: only for a file no connection of the program holds open.
bool hasDatabaseHeader(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}

// The reason for a read of the file at `path` (named `what`) that failed.
QString readErrorOn(const QString &path, const QString &what, const QString &retry)
{
    return QStringLiteral("读取%1 %2 时出错。\n")
               .arg(what, QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())) +
           retry;
}

// The refusal of a file the user chose that is no ledger of ours, saying
// what it is instead: no database at all (an empty file, another program's
// file), or a database without what the ledger holds. `missing` is the
// first table and column of the ledger's that the file lacks ("Sale.ID"),
// for a database; `detail`, when given, receives the technical words for it.
QString notOursChoice(const QString &path, const QString &what, LedgerAction action, const QString &missing,
                      QString *detail)
{
    const QString file = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString is = file + u' ' + notALedgerIs(path, missing, detail);
    return toldAs(what + QStringLiteral("不是本软件的帐本数据。") + is + QStringLiteral("，不能用来恢复"),
                  action,
                  QStringLiteral("请另选一个由本软件“备份数据”写出的备份文件（扩展名 .wbp）后再试。"));
}

// The refusal of a file the user chose that is a damaged or incomplete
// database: trying it again cannot help, another backup can.
QString damagedChoice(const QString &path, const QString &what, LedgerAction action)
{
    return toldAs(what + QStringLiteral("已损坏或不完整。%1 的内容缺了一部分或有错"
                                        "（可能没有复制完整，或者在写入、复制时出了错），不能用来恢复")
                             .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath())),
                  action, QStringLiteral("请另选一个备份文件（例如更早写出的一个）。"));
}

// Refuses a database file that is not a whole ledger of ours: `what` names
// the file in the reason, `retry` says what to do after a read error, and
// `whenGone` what to do when the file is not there (any more): nothing was
// done by `action` then. A file cut short is incomplete whatever its
// length. A failure while reading the
// file is checked once more: damage is told only when the file is damaged,
// and a read that failed (or came back wrong) once is told as a read error
// on the file. A file another program holds locked past the wait is refused
// as held: nothing is known of it then. A file the user `chosen` that is no
// ledger of ours, or damaged, is told with what it is instead, that nothing
// was done, and to choose another.
bool isWholeLedger(const QString &path, const QString &what, const QString &retry, QString *error,
                   LedgerAction action, const QString &whenGone, bool chosen = false)
{
    const QString file = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString held = what + QStringLiteral(" %1 正被另一个程序占用（锁定），无法读出。\n"
                                               "请关闭正在使用该文件的其他程序后再试。")
                                    .arg(file);
    const QString readError = readErrorOn(path, what, retry);
    auto refuse = [error](const QString &reason, const QString &detail) {
        if (error)
            *error = reason + detailLine(detail);
        return false;
    };
    const IntactRecheck checked = checkLedgerIntactTwice(path);
    const pb::FileCheckResult &found = checked.last;
    // Not damaged after all: the words of a read error, never SQLite's words
    // for damage.
    if (checked.rechecked && found.outcome != pb::FileCheck::Damaged)
        return refuse(found.outcome == pb::FileCheck::Held ? held : readError, checked.unreadDetail());
    switch (found.outcome) {
    case pb::FileCheck::NotRun:
    case pb::FileCheck::Whole:
        break;
    case pb::FileCheck::Held:
        return refuse(held, found.detail);
    case pb::FileCheck::Missing:
        return refuse(
            toldAs(what + QStringLiteral(" %1 不存在（已被删除或移走）").arg(file), action, whenGone), {});
    case pb::FileCheck::Unreadable:
        return refuse(what + QStringLiteral("不可读，请修改它的权限后再试。"), found.detail);
    case pb::FileCheck::Damaged:
        if (chosen)
            return refuse(hasDatabaseHeader(path) ? damagedChoice(path, what, action)
                                                  : notOursChoice(path, what, action, {}, nullptr),
                          found.detail);
        return refuse(what + (hasDatabaseHeader(path) ? QStringLiteral("已损坏或不完整。")
                                                      : QStringLiteral("不是本软件的帐本数据。")),
                      found.detail);
    case pb::FileCheck::Inconclusive:
        return refuse(readError, found.detail);
    }
    // A whole database: it must hold the ledger's tables.
    QString detail;
    switch (checkLedgerFile(path, &detail)) {
    case LedgerFileState::Ok:
    case LedgerFileState::ReadOnly:
        return true;
    case LedgerFileState::Busy:
        return refuse(held, detail);
    case LedgerFileState::NotLedger:
        if (chosen) {
            const QString told = notOursChoice(path, what, action, detail, &detail);
            return refuse(told, detail);
        }
        return refuse(what + QStringLiteral("不是本软件的帐本数据。"), detail);
    case LedgerFileState::Missing:
    case LedgerFileState::Unreadable:
    case LedgerFileState::DamagedReadable:
    case LedgerFileState::DamagedUnreadable:
    case LedgerFileState::LinkToNothing:
        break;
    }
    // Found whole a moment ago: this read failed.
    return refuse(readError, detail);
}

// The ".bak" an earlier restore kept, under a second name (CopyRole::Earlier)
// for as long as a restore works: start-up knows from that name that the
// ledger may have been being replaced, and a restore that fails puts the file
// back. An empty file of that name when there was none. `earlier` holds the
// file (or that empty one) while the restore works.
struct SecondName {
    pb::HeldFile earlier;
    bool hadOne = false; // a ".bak" was there
    bool made() const { return earlier.held(); }
};

// Gives the ".bak" at `kept` its second name, held: a second link to it, or,
// on a file system without those, the file moved to that name (".bak" is then
// missing until its successor is in place); where neither can be done, the
// empty file alone. Not made when no such name could be made (errno's value
// in `err`).
SecondName secondName(const QString &kept, int *err)
{
    SecondName second;
    second.earlier = scratchFile(QFileInfo(kept).absolutePath(), CopyRole::Earlier, err);
    if (!second.made() || !QFileInfo(kept).isFile())
        return second;
    pb::HeldFile bak = pb::holdIfFree(kept);
    if (!bak.held())
        return second;
    const QString name = second.earlier.path();
    const QByteArray to = QFile::encodeName(name);
    QFile::remove(name);
    if (::link(QFile::encodeName(kept).constData(), to.constData()) != 0 &&
        std::rename(QFile::encodeName(kept).constData(), to.constData()) != 0) {
        // Neither: the empty name again, which says there was none.
        second.earlier = scratchFile(QFileInfo(kept).absolutePath(), CopyRole::Earlier, err);
        return second;
    }
    bak.renamedTo(name);
    second.earlier = std::move(bak);
    second.hadOne = second.earlier.stillAtPath();
    return second;
}

// Takes the second name back when ".bak" was not replaced: the earlier file
// under its own name again (when it had been moved), nothing else left.
void dropSecondName(SecondName &second, const QString &kept)
{
    if (!second.made())
        return;
    if (second.hadOne && !QFileInfo::exists(kept))
        std::rename(QFile::encodeName(second.earlier.path()).constData(),
                    QFile::encodeName(kept).constData());
    else
        QFile::remove(second.earlier.path());
    second.earlier.release();
}

// Puts the earlier ".bak" back in place of the ledger's copy that replaced it
// (that copy goes); with none earlier, that copy goes alone.
void putEarlierBack(SecondName &second, const QString &kept)
{
    if (!second.made())
        return;
    if (second.hadOne) {
        std::rename(QFile::encodeName(second.earlier.path()).constData(),
                    QFile::encodeName(kept).constData());
    } else {
        QFile::remove(kept);
        QFile::remove(second.earlier.path());
    }
    second.earlier.release();
}

// Lets the earlier ".bak" go: the restore is done, or keeps its own ".bak".
void forgetEarlier(SecondName &second)
{
    if (second.made())
        QFile::remove(second.earlier.path());
    second.earlier.release();
}

// What became of the ledger kept as ".bak" (see replaceLedger): whether the
// copy was put there, and the earlier ".bak" under its second name.
struct KeptLedger {
    bool placed = false;
    SecondName previous;
};

// Writes the database `from` into the ledger file `live`, in place, through
// SQLite's backup interface on a connection to `live`: the connection takes
// the ledger's write lock (waiting for another program as long as a save
// does) and keeps it until every page is written, and SQLite's journal makes
// the writing one commit. So a kill at any instant leaves the old ledger or
// the new one whole (a journal left behind is rolled back at the next open),
// another program's save is never overwritten half-way, and the file keeps
// its identity (the check before every write still knows it).
// When `kept` is given, the ledger as it is replaced goes there first: a
// copy made through SQLite under a temporary name, and renamed over `kept`
// once the lock is held and the change counter shows that nothing was saved
// since the copy; else the copy is made again. `letGo` runs once before the
// lock is first taken (the copy is made before it, so a lock that another
// program holds for itself is met first while the program's own connection
// still works); false from it stops the work. `placed` receives what became
// of `kept`.
bool replaceLedger(const QString &from, const QString &live, const QString &kept, Fault *fault,
                   const std::function<bool()> &letGo = {}, KeptLedger *placed = nullptr)
{
    sqlite3 *raw = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(live).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    Db dst(raw);
    if (rc != SQLITE_OK)
        return refusedOn(fault, live, dst.get(), rc);
    if (!confirmedLedger(dst.get(), live, fault))
        return false;
    pb::waitForLocks(dst.get());
    bool letGone = !letGo;
    // A ledger left in WAL mode keeps saves in its -wal, not counted in the
    // file's header; turning it back takes it for this connection alone.
    if (headerSaysWal(dst.get())) {
        if (!letGone && !letGo())
            return false;
        letGone = true;
        if (!keepRollbackJournalOn(dst.get(), fault))
            return false;
    }
    raw = nullptr;
    rc = sqlite3_open_v2(QFile::encodeName(from).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    Db src(raw);
    if (rc != SQLITE_OK)
        return refusedOn(fault, from, src.get(), rc);

    QElapsedTimer clock;
    clock.start();
    for (int attempt = 1;; ++attempt) {
        ScratchCopy copy;
        quint32 copied = 0;
        const QString role = QStringLiteral("帐本原来内容的副本");
        if (!kept.isEmpty()) {
            const QString folder = QFileInfo(kept).absolutePath();
            int err = 0;
            copy.file = scratchFile(folder, CopyRole::Kept, &err);
            if (!copy.file.held()) {
                *fault = scratchFault(err, folder, live, LedgerAction::Restore);
                return false;
            }
            if (!copyDatabase(live, copy.path(), fault, role, &copied, QStringLiteral("keeping"))) {
                if (!copy.file.stillAtPath())
                    *fault = takenAway(copy.path(), role, LedgerAction::Restore);
                return false;
            }
        }
        if (!letGone) {
            letGone = true;
            if (!letGo())
                return false;
        }
        pb::clearFileFault();
        sqlite3_backup *b = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
        if (!b)
            return refused(fault, dst.get(), sqlite3_errcode(dst.get()));
        // No page yet: this takes the lock.
        rc = sqlite3_backup_step(b, 0);
        if (rc != SQLITE_OK) {
            sqlite3_backup_finish(b);
            return refused(fault, rc, QString());
        }
        if (!kept.isEmpty()) {
            if (changeCounter(dst.get()) != copied) {
                // Another program saved between the copy and the lock.
                sqlite3_backup_finish(b);
                copy.gone();
                if (attempt < 3 && clock.elapsed() < pb::Transaction::kBusyTimeoutMs)
                    continue;
                return refused(fault, SQLITE_BUSY, QString());
            }
            // The earlier ".bak" keeps a second name until the restore is
            // done: a restore that fails puts it back.
            int err = 0;
            SecondName previous = secondName(kept, &err);
            // Without it a start after a stop could not tell what the restore did.
            if (!previous.made()) {
                sqlite3_backup_finish(b);
                *fault = scratchFault(err, QFileInfo(kept).absolutePath(), live, LedgerAction::Restore);
                return false;
            }
            QString why;
            if (!copy.file.stillAtPath() || !renameOver(copy.path(), kept, &why)) {
                sqlite3_backup_finish(b);
                if (!copy.file.stillAtPath())
                    *fault = takenAway(copy.path(), role, LedgerAction::Restore);
                else
                    fault->reason = toldAs(QStringLiteral("无法把帐本原来的内容保存为 %1").arg(native(kept)),
                                           LedgerAction::Restore,
                                           QFileInfo(kept).isDir()
                                               ? QStringLiteral("该名称已是一个文件夹，请把它移走后再试。")
                                               : QStringLiteral("请确认帐本所在的文件夹可以写入后再试。"),
                                           why);
                dropSecondName(previous, kept);
                return false;
            }
            // Under its new name, held still; what SQLite may have left
            // beside the old one goes.
            removeCopy(copy.path());
            copy.file.release(); // ".bak" now, no working copy any more
            if (placed)
                *placed = {true, std::move(previous)};
        }
        step(QStringLiteral("swapping"));
        while ((rc = sqlite3_backup_step(b, 64)) == SQLITE_OK)
            step(QStringLiteral("replacing"));
        const int finished = sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE)
            return refused(fault, rc, QString());
        if (finished != SQLITE_OK)
            return refused(fault, finished, QString());
        return true;
    }
}

} // namespace

QString defaultBackupName(const QDate &today)
{
    return appName() + today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".wbp");
}

namespace
{

// Hands a fault to the caller's two outs.
bool failed(const Fault &fault, QString *error, pb::DbError *failure)
{
    if (error)
        *error = fault.reason;
    if (failure)
        *failure = fault.db;
    return false;
}

} // namespace

bool backupLedger(const QString &source, const QString &chosen, QString *error, pb::DbError *failure)
{
    Fault fault;
    const pb::LinkedFile place = pb::followLinks(chosen);
    if (place.err != 0) {
        fault.reason = toldAs(
            QStringLiteral("所选的 %1 是一个链接，但链接一个接一个、首尾相接，不指向任何文件，"
                           "不能写成备份文件")
                .arg(native(chosen)),
            LedgerAction::Backup, QStringLiteral("请另选一个文件名后再试。"), pb::SystemErrorText(place.err));
        return failed(fault, error, failure);
    }
    // The ledger would be written over, or the backup taken for part of it.
    if (const QString refused = ownFileRefusalAt(chosen, place, source); !refused.isEmpty()) {
        fault.reason = refused;
        return failed(fault, error, failure);
    }
    // What is written: the file a link leads to, in its own folder.
    const QString &target = place.file;
    if (const QString notFile = notAFileAt(target); !notFile.isEmpty()) {
        fault.reason = toldAs(QStringLiteral("所选的 %1 %2，不能写成备份文件").arg(native(target), notFile),
                              LedgerAction::Backup, QStringLiteral("请另选一个文件名后再试。"));
        return failed(fault, error, failure);
    }
    const QString folder = QFileInfo(target).absolutePath();
    // Named before the copy starts, so that start-up clears what a backup
    // stopped half-way leaves there.
    if (QFileInfo(folder).isDir())
        rememberBackupFolder(folder);
    removeLeftoverCopies(folder);
    int err = 0;
    ScratchCopy scratch{scratchFile(folder, CopyRole::Backup, &err)};
    if (!scratch.file.held())
        return failed(scratchFault(err, folder, target, LedgerAction::Backup), error, failure);
    if (copyDatabase(source, scratch.path(), &fault, QStringLiteral("备份文件")) &&
        isWholeLedger(scratch.path(), QStringLiteral("写出的备份"), QStringLiteral("请再试一次。"),
                      &fault.reason, LedgerAction::Backup, QStringLiteral("请再试一次。"))) {
        QString why;
        if (scratch.file.stillAtPath() && renameOver(scratch.path(), target, &why)) {
            scratch.file.release(); // the backup now
            return true;
        }
        fault.reason =
            toldAs(QStringLiteral("无法把备份写成文件 %1").arg(native(target)), LedgerAction::Backup,
                   // A folder made at the name meanwhile: no right the user can give lifts it.
                   QFileInfo(target).isDir()
                       ? QStringLiteral("该名称已是一个文件夹，请把它移走或另选一个文件名后再试。")
                       : QStringLiteral("请确认该文件可以覆盖、它所在的文件夹可以写入后再试。"),
                   why);
    }
    if (!scratch.file.stillAtPath())
        return failed(takenAway(scratch.path(), QStringLiteral("正在写出的备份"), LedgerAction::Backup),
                      error, failure);
    scratch.gone();
    // The copy under construction (or its journal) becomes the file the user chose.
    if (!fault.db.fileRole.isEmpty())
        fault.db.file = QFileInfo(target).absoluteFilePath();
    return failed(fault, error, failure);
}

bool restoreLedger(const QString &picked, const QString &live, QString *error, pb::DbError *failure,
                   QString *left)
{
    Fault fault;
    // A link is read as the file it leads to, with what lies beside that
    // file (its journal, its -wal), as SQLite reads it.
    const pb::LinkedFile place = pb::followLinks(picked);
    const QString backup = place.err == 0 ? place.file : picked;
    if (left)
        left->clear();
    // A reason of ours: no failure of the database is told with it.
    auto failWith = [&](const QString &reason) {
        fault.reason = reason;
        fault.db = {};
        return failed(fault, error, failure);
    };
    if (samePath(backup, live))
        return failWith(QStringLiteral("所选文件就是正在使用的帐本。"));
    if (const QString notFile = notAFileAt(backup); !notFile.isEmpty())
        return failWith(toldAs(QStringLiteral("所选的 %1 %2，不是备份文件").arg(native(backup), notFile),
                               LedgerAction::Restore,
                               QStringLiteral("请选择一个备份文件（扩展名 .wbp）后再试。")));
    // SQLite opens the journal beside a file before it reads the file: a pipe
    // there would hold the open until something writes into it, and anything
    // else but a file keeps the file from being read.
    const QString journal = journalOf(backup);
    if (const QString inTheWay = notAFileAt(journal); !inTheWay.isEmpty())
        return failWith(toldAs(
            QStringLiteral("所选文件 %1 的日志文件位置 %2 上%3，在它被移走之前读不出所选文件")
                .arg(native(backup), native(journal), inTheWay),
            LedgerAction::Restore,
            QStringLiteral("请把 %1 移到别处或改名后再试，或另选一个备份文件。").arg(native(journal))));
    // What an earlier restore stopped half-way left beside the ledger goes
    // first (once no save is left unfinished beside the ledger, which would
    // make the ledger read wrong).
    const QString folder = QFileInfo(live).absolutePath();
    if (unfinishedSaveBeside(live).isEmpty())
        finishInterruptedRestore(live);
    removeLeftoverCopies(folder);
    // Such a file is not whole without what lies beside it, and reading it
    // as SQLite would play that part back into it (or refuse).
    const QString pending = unfinishedSaveBeside(backup);
    if (!pending.isEmpty())
        return failWith(QStringLiteral("所选文件正处在一次未完成的保存之中（旁边有它的日志文件 %1），"
                                       "现在不能用它恢复。\n"
                                       "请先让保存它的程序正常结束，或选择另一个备份文件。")
                            .arg(QDir::toNativeSeparators(pending)));
    QString why;
    const QString chosen = QStringLiteral("所选文件");
    const QString retryChosen = QStringLiteral("请再试一次，或选择另一个备份文件。");
    const QString pickAnother = QStringLiteral("请另选一个备份文件后再试。");
    if (!isWholeLedger(backup, chosen, retryChosen, &why, LedgerAction::Restore, pickAnother, true))
        return failWith(why);

    // The copy is made and checked beside the live file first; the ledger
    // itself is only touched by the replacement.
    int err = 0;
    ScratchCopy scratch{scratchFile(folder, CopyRole::Restored, &err)};
    if (!scratch.file.held())
        return failed(scratchFault(err, folder, live, LedgerAction::Restore), error, failure);
    const QString copyRole = QStringLiteral("恢复用的副本");
    // Removed or replaced by somebody else: that is what went wrong.
    auto takenFromUs = [&] {
        if (scratch.file.stillAtPath())
            return false;
        failed(takenAway(scratch.path(), copyRole, LedgerAction::Restore), error, failure);
        return true;
    };
    // A copy that failed as it read the chosen file, or that came out
    // damaged, may be a read that failed once: the chosen file decides, as
    // before the copy.
    auto copyFailed = [&](const QString &detail) {
        if (takenFromUs())
            return false;
        if (isWholeLedger(backup, chosen, retryChosen, &why, LedgerAction::Restore, pickAnother, true))
            why = readErrorOn(backup, chosen, retryChosen) + detailLine(detail);
        return failWith(why);
    };
    if (!copyDatabase(backup, scratch.path(), &fault, copyRole)) {
        if (takenFromUs())
            return false;
        // Only a read of the chosen file is its failure.
        if (pb::failedIo(fault.db) != pb::FailedIo::Reading)
            return failed(fault, error, failure);
        // SQLite's words for damage only once a check found the file damaged.
        return copyFailed(fault.db.kind == pb::DbFailure::Damaged
                              ? QStringLiteral("读取出错（SQLite 代码 %1）").arg(fault.db.code)
                              : fault.reason);
    }
    if (!isWholeLedger(scratch.path(), QStringLiteral("复制的帐本"), QStringLiteral("请再试一次。"), &why,
                       LedgerAction::Restore, QStringLiteral("请再试一次。")))
        return copyFailed(QString());
    if (upgradeScrambledPasswords(scratch.path(), &why) < 0)
        return takenFromUs() ? false : failWith(why);

    // The program's connection holds nothing while the ledger is replaced,
    // and is made again by the one road to the ledger (connectLedger). A data
    // source that another copy of the program or a hand has pointed at
    // another file since the login is put back first, or the restore is
    // refused now, before anything is changed.
    pb::Transaction &tr = pb::sqlca();
    const bool wasConnected = tr.isConnected();
    if (wasConnected)
        if (const QString refused = ledgerRegistrationRefusal(LedgerAction::Restore); !refused.isEmpty())
            return failWith(refused);
    bool disconnected = false;
    QString refusal;
    auto reconnect = [&]() {
        if (!disconnected)
            return true;
        refusal = connectLedger(LedgerAction::Restore);
        disconnected = !refusal.isEmpty();
        return !disconnected;
    };
    // What the user is told of a connection that could not be made again:
    // the next work connects it again (reconnectLedger) once the cause is
    // gone, which the refusal `why` (where nothing else told it) tells.
    auto noConnection = [&](bool why) {
        if (!disconnected)
            return QString();
        gbconnect = false;
        return QStringLiteral("\n程序没能重新连接帐本，现在没有连接帐本；下一次操作时程序会再连接它。") +
               (why ? QStringLiteral("\n") + refusal : QString());
    };
    auto letGo = [&]() {
        if (!wasConnected)
            return true;
        const bool let = tr.Disconnect() == 0;
        // The connection is gone whatever the commit before it answered.
        disconnected = !tr.isConnected();
        if (!let) {
            fault.reason = tr.SQLErrText;
            reconnect();
        }
        return let;
    };

    const QString kept = keptLedgerOf(live);
    KeptLedger placed;
    if (!replaceLedger(scratch.path(), live, kept, &fault, letGo, &placed)) {
        if (placed.placed) {
            // The ledger as it was before is in ".bak" now. With nothing of
            // the replacement left beside the ledger, the ledger is that
            // state: the earlier ".bak" goes back. Else ".bak" stays, named.
            if (unfinishedSaveBeside(live).isEmpty()) {
                putEarlierBack(placed.previous, kept);
            } else {
                forgetEarlier(placed.previous);
                if (left)
                    *left = QStringLiteral("帐本在这次恢复之前的内容已另存为 %1。").arg(native(kept));
            }
        }
        reconnect();
        const QString lost = noConnection(true);
        if (left && !lost.isEmpty())
            *left = left->isEmpty() ? lost.mid(1) : *left + lost;
        if (takenFromUs())
            return false;
        return failed(fault, error, failure);
    }
    step(QStringLiteral("replaced"));
    QFile::setPermissions(live, kOwnerOnly);
    if (!reconnect()) {
        // The old ledger goes back in place, and the program works on it again.
        Fault back;
        const bool putBack = replaceLedger(kept, live, QString(), &back);
        if (putBack)
            putEarlierBack(placed.previous, kept);
        disconnected = true;
        const QString first = refusal;
        reconnect();
        // A ledger moved with its folder has its ".bak" beside it there.
        const pb::DbError moved = connectedFileRefusal(live);
        const QString keptAt = moved.kind == pb::DbFailure::Moved ? keptLedgerOf(moved.file) : kept;
        // Why the program is not connected now, else why it was not then;
        // what became of the ledger, which the refusal does not know; and
        // whether the program works on it again.
        return failWith((disconnected ? refusal : first) +
                        (putBack
                             ? QStringLiteral("\n帐本仍是这次恢复之前的内容：恢复时它已换成所选备份的内容，"
                                              "因为没能重新连接，又换回了原来的内容。")
                             : QStringLiteral("\n帐本现在是所选备份的内容，它这次恢复之前的内容保存在 %1。")
                                   .arg(native(keptAt))) +
                        (disconnected ? noConnection(false) : QStringLiteral("\n程序已重新连接帐本。")));
    }
    // The copy of the backup goes before the earlier ".bak": start-up, after
    // a restore stopped in between, knows from that order that the ledger
    // was replaced.
    scratch.gone();
    forgetEarlier(placed.previous);
    return true;
}

void setMaintenanceStepHookForTesting(std::function<void(const QString &)> hook)
{
    stepHook() = std::move(hook);
}

void setCopyCreationHookForTesting(std::function<int(const QString &)> hook)
{
    scratchHook() = std::move(hook);
}

int initData()
{
    if (!confirm(QStringLiteral("数据初始化，将把所有业务数据清除，是否继续？")))
        return 0;
    static const char *const statements[] = {
        "DELETE FROM Client",
        // The order states and "全部" are fixed rows that sales and the query
        // forms rely on: they stay.
        "DELETE FROM DictDetail WHERE Class <> 'status' AND Class <> 'All'",
        "DELETE FROM Operators where Opname <> 'Admin' and Opname <> '全部'",
        // Rights of operators that no longer exist.
        "DELETE FROM Purview WHERE OperID NOT IN (SELECT ID FROM Operators)",
        "DELETE FROM Purchase",
        "DELETE FROM RecentItem",
        "DELETE FROM Sale",
        "DELETE FROM Staging",
    };
    SaveTransaction st(pb::sqlca());
    for (const char *sql : statements)
        if (!st.exec(QString::fromUtf8(sql)))
            break;
    if (!st.commit()) {
        st.showFailure(QStringLiteral("数据初始化失败 !"));
        return -1;
    }
    pb::MessageBox(kTitle, QStringLiteral("数据初始化完成,请重新登录软件!"));
    return 1;
}

int backupData()
{
    QString path = defaultBackupName(pb::Today());
    QString name;
    if (pb::GetFileSaveName(QStringLiteral("备份数据"), path, name, QStringLiteral("wbp"), kFilter) != 1)
        return 0;
    // A failure of a backup chosen at a link says where the link leads first.
    const pb::LinkedFile place = pb::followLinks(path);
    const QString failedAt =
        QStringLiteral("备份失败\n") + (place.err != 0 ? QString() : leadsTo(path, place));
    // Refused before the user is asked whether to replace it.
    if (const QString refused = ownFileRefusalAt(path, place, ledgerDatabasePath()); !refused.isEmpty()) {
        pb::MessageBox(kTitle, failedAt + refused, pb::Icon::StopSign);
        return -1;
    }
    // A folder of that name is no file to replace: the backup refuses it.
    if (QFileInfo(place.file).isFile() && !confirm(QStringLiteral("文件已存在，是否覆盖原有文件？")))
        return 0;
    if (!gf_ledger_still_there(LedgerAction::Backup, QStringLiteral("备份失败\n")))
        return -1;
    QString error;
    pb::DbError failure;
    if (!backupLedger(ledgerDatabasePath(), path, &error, &failure)) {
        pb::MessageBox(kTitle, failedAt + failureText(error, failure, LedgerAction::Backup),
                       pb::Icon::StopSign);
        return -1;
    }
    pb::MessageBox(kTitle, QStringLiteral("备份成功"));
    return 1;
}

int restoreData()
{
    QString path;
    QString name;
    if (pb::GetFileOpenName(QStringLiteral("恢复备份"), path, name, QStringLiteral("wbp"), kFilter) != 1)
        return 0;
    if (!QFileInfo::exists(path))
        return 0;
    if (!confirm(QStringLiteral("恢复备份，将把数据恢复为之前备份的数据，是否继续？")))
        return 0;
    if (!gf_ledger_still_there(LedgerAction::Restore, QStringLiteral("恢复失败\n")))
        return -1;
    QString error;
    pb::DbError failure;
    QString left;
    if (!restoreLedger(path, ledgerDatabasePath(), &error, &failure, &left)) {
        pb::MessageBox(kTitle,
                       QStringLiteral("恢复失败\n") + failureText(error, failure, LedgerAction::Restore) +
                           (left.isEmpty() ? QString() : QStringLiteral("\n") + left),
                       pb::Icon::StopSign);
        return -1;
    }
    pb::MessageBox(kTitle, QStringLiteral("恢复成功！"));
    return 1;
}

} // namespace admin
