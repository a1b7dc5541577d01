#include "platform/db/DbError.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <utility>

namespace pb
{

namespace
{

bool says(const QString &text, int code)
{
    return text.contains(QLatin1String(sqlite3_errstr(code)), Qt::CaseInsensitive);
}

// Whether a failure's words carry SQLite's code `code`: the driver ends each
// of its messages with the code in brackets ("database is locked (5)"), the
// program's own words with "（SQLite 代码 5）". Digits elsewhere (a page, a
// file's name) are no code.
bool carriesCode(const QString &text, long code)
{
    static const QRegularExpression re(QStringLiteral("(?:\\(|（SQLite 代码 )(\\d+)[)）]\\s*$"),
                                       QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(text); it.hasNext();) {
        bool ok = false;
        if (it.next().capturedView(1).toLong(&ok) == code && ok)
            return true;
    }
    return false;
}

} // namespace

DbFailure classifyDbFailure(long code, const QString &text)
{
    // SQLite's extended code for a file moved, deleted or replaced under an
    // open connection.
    constexpr long kReadOnlyDbMoved = SQLITE_READONLY | (4 << 8);
    if (code == kReadOnlyDbMoved)
        return DbFailure::Replaced;
    switch (code > 0 ? code & 0xff : -1) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbFailure::Busy;
    case SQLITE_READONLY:
        return DbFailure::ReadOnly;
    case SQLITE_PERM:
        return DbFailure::Unreadable;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbFailure::Damaged;
    case SQLITE_FULL:
        return DbFailure::DiskFull;
    case SQLITE_IOERR:
        return DbFailure::IoError;
    case SQLITE_CANTOPEN:
        return DbFailure::CannotOpen;
    default:
        break;
    }
    // The driver does not always pass SQLite's code on; its text carries
    // SQLite's own words for the code.
    if (says(text, SQLITE_BUSY) || says(text, SQLITE_LOCKED))
        return DbFailure::Busy;
    if (says(text, SQLITE_READONLY))
        return DbFailure::ReadOnly;
    if (says(text, SQLITE_PERM))
        return DbFailure::Unreadable;
    if (says(text, SQLITE_CORRUPT) || says(text, SQLITE_NOTADB))
        return DbFailure::Damaged;
    if (says(text, SQLITE_FULL))
        return DbFailure::DiskFull;
    if (says(text, SQLITE_IOERR))
        return DbFailure::IoError;
    if (says(text, SQLITE_CANTOPEN))
        return DbFailure::CannotOpen;
    return DbFailure::Other;
}

bool isWriteError(long code)
{
    switch (code) {
    case SQLITE_IOERR_WRITE:
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC:
    case SQLITE_IOERR_TRUNCATE:
        return true;
    default:
        return false;
    }
}

FailedIo failedIo(const DbError &error)
{
    switch (error.kind) {
    case DbFailure::Damaged:
        return FailedIo::Reading;
    case DbFailure::DiskFull:
        return FailedIo::Writing;
    case DbFailure::IoError:
        if (isWriteError(error.code))
            return FailedIo::Writing;
        switch (error.code) {
        case SQLITE_IOERR:
        case SQLITE_IOERR_READ:
        case SQLITE_IOERR_SHORT_READ:
            return FailedIo::Reading;
        default:
            return FailedIo::Unknown;
        }
    default:
        return FailedIo::Unknown;
    }
}

DbError failureAsFileFound(const DbError &error, const std::function<FileCheckResult()> &checkFile)
{
    if ((error.kind != DbFailure::Damaged && error.kind != DbFailure::IoError) ||
        error.checked != FileCheck::NotRun || !checkFile)
        return error;
    const FileCheckResult found = checkFile();
    if (found.outcome == FileCheck::NotRun)
        return error;
    DbError told = error;
    told.checked = found.outcome;
    told.checkDetail = found.detail;
    // A failure SQLite called damage, on a file not found damaged: the
    // driver's words say damage, the code it gave stays for whoever looks
    // into the failure.
    if (error.kind == DbFailure::Damaged && found.outcome != FileCheck::Damaged) {
        told.code = SQLITE_IOERR;
        told.text = error.code > 0 ? QStringLiteral("读取出错（SQLite 代码 %1）").arg(error.code)
                                   : QStringLiteral("读取出错");
    }
    // Told under the code of what the check found: the failure's own code
    // stays in its words.
    auto keepCode = [&] {
        if (error.code > 0 && !carriesCode(told.text, error.code))
            told.text += QStringLiteral("（SQLite 代码 %1）").arg(error.code);
    };
    switch (found.outcome) {
    case FileCheck::Damaged:
        told.kind = DbFailure::Damaged;
        if (error.kind != DbFailure::Damaged)
            told.code = SQLITE_CORRUPT;
        break;
    case FileCheck::Whole:
    case FileCheck::Inconclusive:
        told.kind = DbFailure::IoError;
        break;
    case FileCheck::Held:
        // A write the system refused is no lock: it stays the write error,
        // and the check, kept from reading the file, learnt nothing of it.
        if (failedIo(error) == FailedIo::Writing) {
            told.checked = FileCheck::Inconclusive;
            told.checkDetail = QStringLiteral("它正被另一个程序占用（锁定），读不出来。");
            break;
        }
        told.kind = DbFailure::Busy;
        keepCode();
        told.code = SQLITE_BUSY;
        told.checkDetail =
            QStringLiteral("%1 (%2)").arg(QString::fromUtf8(sqlite3_errstr(SQLITE_BUSY))).arg(SQLITE_BUSY);
        break;
    case FileCheck::Missing:
        told.kind = DbFailure::Replaced;
        keepCode();
        told.code = SQLITE_READONLY_DBMOVED;
        break;
    case FileCheck::Unreadable:
        told.kind = DbFailure::Unreadable;
        keepCode();
        told.code = SQLITE_PERM;
        break;
    case FileCheck::NotRun:
        break;
    }
    return told;
}

RowResult RowResult::row(QList<Value> values)
{
    RowResult r;
    r.state_ = State::Row;
    r.values_ = std::move(values);
    return r;
}

RowResult RowResult::noRow()
{
    return RowResult();
}

RowResult RowResult::failure(DbError error)
{
    RowResult r;
    r.state_ = State::Failed;
    if (!error.failed())
        error.kind = DbFailure::Other;
    r.error_ = std::move(error);
    return r;
}

} // namespace pb
