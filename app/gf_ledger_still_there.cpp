#include "app/gf_ledger_still_there.h"

#include <QDir>
#include <QFile>

#include <optional>

#include <sys/stat.h>

#include <sqlite3.h>

#include "app/gf_setodbc_access.h"
#include "app/ledger_road.h"
#include "app/ledger_schema.h"
#include "platform/runtime/MessageBox.h"

namespace
{

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity &) const = default;
};

std::optional<FileIdentity> &remembered()
{
    static std::optional<FileIdentity> id;
    return id;
}

std::optional<FileIdentity> identityOf(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileIdentity{st.st_dev, st.st_ino};
}

} // namespace

void gf_ledger_remember()
{
    remembered() = identityOf(ledgerDatabasePath());
    openLedgerRoad();
}

void gf_ledger_forget()
{
    remembered().reset();
    closeLedgerRoad();
}

bool ledgerStillThere(QString *why)
{
    const QString path = ledgerDatabasePath();
    const std::optional<FileIdentity> now = identityOf(path);
    const QString file = QDir::toNativeSeparators(path);
    if (!now) {
        if (why)
            *why = QStringLiteral("帐本数据文件 %1 已不存在（被删除或移走）。").arg(file);
        return false;
    }
    // Nothing taken at connect (no login yet): an existing file is all we can ask.
    if (remembered() && *remembered() != *now) {
        if (why)
            *why = QStringLiteral("帐本数据文件 %1 已被另一个文件替换。").arg(file);
        return false;
    }
    return true;
}

bool gf_ledger_still_there(LedgerAction action, const QString &caption)
{
    const pb::DbError refused = ledgerFileGuard(action == LedgerAction::Restore);
    if (!refused.failed())
        return true;
    pb::MessageBox(QStringLiteral("提示信息"), caption + ledgerFailureMessage(refused, action),
                   pb::Icon::StopSign);
    return false;
}

pb::DbError ledgerFileGuard(bool forWrite)
{
    // SQLite's own extended code for a database file moved or replaced.
    constexpr long kDbMoved = SQLITE_READONLY | (4 << 8);
    QString why;
    if (!ledgerStillThere(&why))
        return {pb::DbFailure::Replaced, kDbMoved, why};
    if (!forWrite)
        return {};
    const QString path = ledgerDatabasePath();
    if (!ledgerFileWritable(path))
        return {pb::DbFailure::ReadOnly, SQLITE_READONLY,
                QStringLiteral("%1 不可写。").arg(QDir::toNativeSeparators(path))};
    return {};
}
