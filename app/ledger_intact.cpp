#include "app/ledger_intact.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <functional>

#include "app/ledger_path.h"
#include "app/ledger_schema.h"
#include "app/sqlite_file.h"
#include "app/test_seams.h"

namespace
{

std::function<void(const QString &)> &intactCheckStepHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

} // namespace

pb::FileCheckResult checkLedgerIntact(const QString &path, IntactCheck depth)
{
    using pb::FileCheck;
    const QFileInfo info(path);
    const QString file = QDir::toNativeSeparators(info.absoluteFilePath());
    if (!info.exists())
        return {FileCheck::Missing, QStringLiteral("文件 %1 不存在（已被删除或移走）。").arg(file)};
    if (const QString notFile = notAFileAt(path); !notFile.isEmpty())
        return {FileCheck::Unreadable, QStringLiteral("%1 %2。").arg(file, notFile)};
    if (!ledgerFileReadable(path))
        return {FileCheck::Unreadable, QStringLiteral("文件 %1 不可读（没有读取权限）。").arg(file)};

    sqlite3 *raw = nullptr;
    int rc = openForReading(path, &raw);
    sqlitefile::Db db(raw);
    // What a refusal of SQLite says of the file: only a lock, damage and a
    // journal beside it are known for what they are; any other failure left
    // the file unread.
    auto refused = [&](int rc) -> pb::FileCheckResult {
        const int code = db ? sqlite3_extended_errcode(db.get()) : rc;
        const QString why = sqlitefile::errorText(db.get(), rc);
        if (sqlitefile::isBusy(rc))
            return {FileCheck::Held, why};
        switch (pb::classifyDbFailure(code, why)) {
        case pb::DbFailure::Damaged:
            return {FileCheck::Damaged, why};
        case pb::DbFailure::Unreadable:
            return {FileCheck::Unreadable, QStringLiteral("文件 %1 不可读（%2）。").arg(file, why)};
        default:
            break;
        }
        // SQLite looks for a journal before it reads: something else in its
        // place keeps the file from being read.
        const QString journalPlace = journalOf(info.absoluteFilePath());
        if (const QString inTheWay = notAFileAt(journalPlace); !inTheWay.isEmpty())
            return {FileCheck::Inconclusive,
                    QStringLiteral("文件 %1 的日志文件位置 %2 上%3，在它被移走之前读不出这个文件。")
                        .arg(file, QDir::toNativeSeparators(journalPlace), inTheWay)};
        // A save cut short left its journal, which a reader may not play back.
        const QString journal = unfinishedSaveBeside(info.absoluteFilePath());
        if (code == SQLITE_READONLY_ROLLBACK || !journal.isEmpty())
            return {FileCheck::Inconclusive,
                    QStringLiteral(
                        "文件 %1 旁边留有一次未完成的保存（日志文件 %2），在它被撤销之前读不出这个文件。")
                        .arg(file, QDir::toNativeSeparators(journal))};
        return {FileCheck::Inconclusive, QStringLiteral("读取文件 %1 时出错（%2）。").arg(file, why)};
    };
    if (rc != SQLITE_OK)
        return refused(rc);
    // Everything is read inside one read transaction: under SQLite's shared
    // lock, so another program's save is never seen half-written, and through
    // SQLite's own handle (closing a descriptor of our own would drop the
    // locks the process holds on the file).
    if ((rc = sqlite3_exec(db.get(), "BEGIN; PRAGMA schema_version", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return refused(rc);
    struct EndRead {
        sqlite3 *db;
        ~EndRead() { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }
    } endRead{db.get()};

    sqlite3_file *handle = nullptr;
    QByteArray header(100, '\0');
    sqlite3_int64 size = 0;
    if (sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_FILE_POINTER, &handle) != SQLITE_OK || !handle ||
        !handle->pMethods)
        return {FileCheck::Inconclusive, QStringLiteral("无法读取文件 %1 的文件头。").arg(file)};
    rc = handle->pMethods->xRead(handle, header.data(), int(header.size()), 0);
    if (intactCheckStepHook())
        intactCheckStepHook()(QStringLiteral("header read"));
    if (rc == SQLITE_OK)
        rc = handle->pMethods->xFileSize(handle, &size);
    else if (rc == SQLITE_IOERR_SHORT_READ)
        rc = SQLITE_OK; // less than a header: no database header below
    if (rc != SQLITE_OK)
        return {
            FileCheck::Inconclusive,
            QStringLiteral("读取文件 %1 时出错（%2）。").arg(file, QString::fromUtf8(sqlite3_errstr(rc)))};
    if (!sqlitefile::isDatabaseHeader(header))
        return {FileCheck::Damaged, QStringLiteral("文件头不是数据库文件头。")};
    const quint64 pageSize = sqlitefile::headerPageSize(header);
    // The header's page count holds only when it was written together with the
    // change counter (all files of SQLite 3.7 and later); else the size must at
    // least be whole pages.
    const quint64 pages = sqlitefile::bigEndian(header, 24) == sqlitefile::bigEndian(header, 92)
                              ? sqlitefile::bigEndian(header, 28)
                              : 0;
    if (pageSize < 512 || (pages > 0 ? quint64(size) != pages * pageSize : quint64(size) % pageSize != 0))
        return {FileCheck::Damaged,
                QStringLiteral("文件长度 %1 字节，而文件头记载 %2 页、每页 %3 字节：文件不完整。")
                    .arg(size)
                    .arg(pages)
                    .arg(pageSize)};

    sqlite3_stmt *stmt = nullptr;
    rc = sqlite3_prepare_v2(
        db.get(), depth == IntactCheck::Full ? "PRAGMA integrity_check(3)" : "PRAGMA quick_check(3)", -1,
        &stmt, nullptr);
    QStringList problems;
    if (rc == SQLITE_OK)
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            problems << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        return refused(rc);
    if (problems == QStringList{QStringLiteral("ok")})
        return {FileCheck::Whole, {}};
    // The check lists a page it could not read (the disk's error) among what
    // it found wrong: such a page was not read, and nothing is known of it.
    static const QRegularExpression unread(QStringLiteral("error code=(\\d+)"));
    for (const QString &problem : std::as_const(problems)) {
        const QRegularExpressionMatch m = unread.match(problem);
        const int code = m.hasMatch() ? m.captured(1).toInt() : 0;
        if ((code & 0xff) == SQLITE_IOERR || (code & 0xff) == SQLITE_NOMEM)
            return {FileCheck::Inconclusive, QStringLiteral("读取文件 %1 时出错（%2）。")
                                                 .arg(file, QString::fromUtf8(sqlite3_errstr(code)))};
    }
    return {FileCheck::Damaged, problems.join(u'\n')};
}

void setIntactCheckStepHookForTesting(std::function<void(const QString &)> hook)
{
    intactCheckStepHook() = std::move(hook);
}

QString IntactRecheck::unreadDetail() const
{
    if (last.outcome == pb::FileCheck::Inconclusive)
        return last.detail;
    return first.outcome == pb::FileCheck::Inconclusive ? first.detail : QString();
}

IntactRecheck checkLedgerIntactTwice(const QString &path, IntactCheck depth)
{
    IntactRecheck r;
    r.first = r.last = checkLedgerIntact(path, depth);
    if (r.first.outcome == pb::FileCheck::Damaged || r.first.outcome == pb::FileCheck::Inconclusive) {
        r.last = checkLedgerIntact(path, depth);
        r.rechecked = true;
    }
    return r;
}
