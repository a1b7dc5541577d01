#include "admin/data_maintenance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unistd.h>

#include "app/gf_ledger_still_there.h"
#include "app/gf_setodbc_access.h"
#include "app/globals.h"
#include "app/ledger_schema.h"
#include "app/password_hash.h"
#include "app/tallyra.h"
#include "app/SaveTransaction.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/Dialogs.h"
#include "platform/runtime/MessageBox.h"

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

QString appName()
{
    return gapp ? gapp->AppName() : QStringLiteral("tallyra");
}

bool confirm(const QString &text)
{
    return pb::MessageBox(kTitle, text, pb::Icon::Exclamation, pb::Buttons::YesNo, 1) == 1;
}

bool samePath(const QString &a, const QString &b)
{
    const QFileInfo fa(a), fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// Copies the SQLite database `source` into the file `target` (which may be
// empty) with the backup interface: page by page under a read lock, so the
// copy is the last committed state even while another connection writes.
bool copyDatabase(const QString &source, const QString &target, QString *error)
{
    sqlite3 *src = nullptr;
    sqlite3 *dst = nullptr;
    auto fail = [&](sqlite3 *db, const QString &fallback) {
        if (error)
            *error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : fallback;
        sqlite3_close(src);
        sqlite3_close(dst);
        return false;
    };
    if (sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK)
        return fail(src, QStringLiteral("无法打开帐本文件。"));
    sqlite3_busy_timeout(src, 5000);
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &dst,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        return fail(dst, QStringLiteral("无法写入目标文件。"));
    sqlite3_backup *b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b)
        return fail(dst, QString());
    int rc;
    while ((rc = sqlite3_backup_step(b, 16)) == SQLITE_OK)
        step(QStringLiteral("copying"));
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(src);
        sqlite3_close(dst);
        return false;
    }
    sqlite3_close(src);
    if (sqlite3_close(dst) != SQLITE_OK)
        return fail(dst, QStringLiteral("无法写入目标文件。"));
    return true;
}

// A new empty file in `folder` for a copy under construction; "" on failure.
QString scratchFile(const QString &folder, const QString &pattern, QString *error)
{
    QTemporaryFile tmp(QDir(folder).filePath(pattern));
    tmp.setAutoRemove(false);
    if (!tmp.open()) {
        if (error)
            *error = tmp.errorString();
        return QString();
    }
    const QString path = tmp.fileName();
    tmp.close();
    return path;
}

// Puts `from` in place of `to` in one step, with the access rights `rights`.
bool renameOver(const QString &from, const QString &to, QFileDevice::Permissions rights, QString *error)
{
    QFile::setPermissions(from, rights);
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// The rights of the file at `path`; a file that is not there yet gets the
// owner's alone (a ledger holds the operators' password hashes).
QFileDevice::Permissions rightsOf(const QString &path)
{
    return QFileInfo::exists(path) ? QFile::permissions(path)
                                   : QFileDevice::ReadOwner | QFileDevice::WriteOwner;
}

// Refuses a database file that is not a whole ledger of ours: `what` names
// the file in the reason.
bool isWholeLedger(const QString &path, const QString &what, QString *error)
{
    QString detail;
    const LedgerFileState state = checkLedgerFile(path, &detail);
    QString reason;
    if (state != LedgerFileState::Ok && state != LedgerFileState::ReadOnly)
        reason = what + QStringLiteral("不是本软件的帐本数据。");
    else if (!checkLedgerIntact(path, &detail))
        reason = what + QStringLiteral("已损坏或不完整。");
    else
        return true;
    if (error)
        *error = reason + detailLine(detail);
    return false;
}

// Keeps the file at `live` also as `kept` (a second name for the same file
// where the file system allows, else a copy). The new name is made under a
// temporary name and renamed over `kept`, so the previous `kept` goes only
// once its successor is in place.
bool keepOldFile(const QString &live, const QString &kept, QString *error)
{
    const QString folder = QFileInfo(kept).absolutePath();
    const QString scratch = scratchFile(folder, QStringLiteral(".restore-XXXXXX"), error);
    if (scratch.isEmpty())
        return false;
    QFile::remove(scratch);
    bool made = ::link(QFile::encodeName(live).constData(), QFile::encodeName(scratch).constData()) == 0;
    if (!made) {
        QFile in(live);
        made = in.copy(scratch);
        if (!made && error)
            *error = in.errorString();
    }
    if (made &&
        std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(kept).constData()) == 0) {
        // When `kept` already was a name of the live file, the rename leaves
        // both names in place.
        QFile::remove(scratch);
        return true;
    }
    if (made && error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    QFile::remove(scratch);
    return false;
}

} // namespace

QString ledgerFilePath()
{
    if (gscurdir.isEmpty())
        return ledgerDatabasePath();
    return gscurdir + QStringLiteral("dat/") + appName() + QStringLiteral(".wdf");
}

QString defaultBackupName(const QDate &today)
{
    return appName() + today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".wbp");
}

bool backupLedger(const QString &source, const QString &target, QString *error)
{
    if (samePath(source, target)) {
        if (error)
            *error = QStringLiteral("不能备份到正在使用的帐本文件。");
        return false;
    }
    const QString folder = QFileInfo(target).absolutePath();
    removeLeftoverCopies(folder);
    const QString scratch = scratchFile(folder, QStringLiteral(".backup-XXXXXX"), error);
    if (scratch.isEmpty())
        return false;
    // A backup holds the operators' password hashes: for the owner's eyes only.
    if (!copyDatabase(source, scratch, error) ||
        !isWholeLedger(scratch, QStringLiteral("写出的备份"), error) ||
        !renameOver(scratch, target, QFileDevice::ReadOwner | QFileDevice::WriteOwner, error)) {
        QFile::remove(scratch);
        return false;
    }
    return true;
}

bool restoreLedger(const QString &backup, const QString &live, QString *error)
{
    auto failWith = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (samePath(backup, live))
        return failWith(QStringLiteral("所选文件就是正在使用的帐本。"));
    if (!isWholeLedger(backup, QStringLiteral("所选文件"), error))
        return false;

    // The copy is made and checked beside the live file first, so the swap
    // itself is one rename on the same file system.
    const QString folder = QFileInfo(live).absolutePath();
    removeLeftoverCopies(folder);
    QString why;
    const QString scratch = scratchFile(folder, QStringLiteral(".restore-XXXXXX"), &why);
    if (scratch.isEmpty())
        return failWith(why);
    if (!copyDatabase(backup, scratch, &why) || !isWholeLedger(scratch, QStringLiteral("复制的帐本"), &why) ||
        upgradeScrambledPasswords(scratch, &why) < 0) {
        QFile::remove(scratch);
        return failWith(why);
    }

    pb::Transaction &tr = pb::sqlca();
    const bool wasConnected = tr.isConnected();
    if (wasConnected && tr.Disconnect() != 0) {
        QFile::remove(scratch);
        const QString reason = tr.SQLErrText;
        tr.Connect();
        return failWith(reason);
    }
    auto reconnect = [&]() { return !wasConnected || (tr.Connect() == 0 && tr.SQLCode == 0); };

    const QString kept = live + QStringLiteral(".bak");
    if (!keepOldFile(live, kept, &why)) {
        QFile::remove(scratch);
        reconnect();
        return failWith(why);
    }
    step(QStringLiteral("swapping"));
    if (!renameOver(scratch, live, rightsOf(live), &why)) {
        QFile::remove(scratch);
        reconnect();
        return failWith(why);
    }
    if (!reconnect()) {
        const QString reason = tr.SQLErrText;
        // The old ledger goes back in place, and the program works on it again.
        renameOver(kept, live, rightsOf(kept), nullptr);
        keepOldFile(live, kept, nullptr);
        if (wasConnected)
            tr.Connect();
        return failWith(reason.isEmpty() ? QStringLiteral("无法连接恢复后的帐本。") : reason);
    }
    // The restored file is now the ledger: the check before every write must
    // know it, or it would refuse all work until the program is restarted.
    if (wasConnected)
        gf_ledger_remember();
    return true;
}

void setMaintenanceStepHookForTesting(std::function<void(const QString &)> hook)
{
    stepHook() = std::move(hook);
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
    QString path = defaultBackupName(QDate::currentDate());
    QString name;
    if (pb::GetFileSaveName(QStringLiteral("备份数据"), path, name, QStringLiteral("wbp"), kFilter) != 1)
        return 0;
    if (QFileInfo::exists(path) && !confirm(QStringLiteral("文件已存在，是否覆盖原有文件？")))
        return 0;
    QString error;
    if (!backupLedger(ledgerFilePath(), path, &error)) {
        pb::MessageBox(kTitle, QStringLiteral("备份失败\n") + error, pb::Icon::StopSign);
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
    QString error;
    if (!restoreLedger(path, ledgerFilePath(), &error)) {
        pb::MessageBox(kTitle, QStringLiteral("恢复失败\n") + error, pb::Icon::StopSign);
        return -1;
    }
    pb::MessageBox(kTitle, QStringLiteral("恢复成功！"));
    return 1;
}

} // namespace admin
