#include "platform/db/DbError.h"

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
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbFailure::Damaged;
    case SQLITE_FULL:
        return DbFailure::DiskFull;
    case SQLITE_IOERR:
        return DbFailure::IoError;
    default:
        break;
    }
    // The driver does not always pass SQLite's code on; its text carries
    // SQLite's own words for the code.
    if (says(text, SQLITE_BUSY) || says(text, SQLITE_LOCKED))
        return DbFailure::Busy;
    if (says(text, SQLITE_READONLY))
        return DbFailure::ReadOnly;
    if (says(text, SQLITE_CORRUPT) || says(text, SQLITE_NOTADB))
        return DbFailure::Damaged;
    if (says(text, SQLITE_FULL))
        return DbFailure::DiskFull;
    if (says(text, SQLITE_IOERR))
        return DbFailure::IoError;
    return DbFailure::Other;
}

DbError confirmDamage(const DbError &error, const std::function<FileCheck()> &checkFile)
{
    if (error.kind != DbFailure::Damaged || !checkFile)
        return error;
    const FileCheck found = checkFile();
    if (found == FileCheck::Damaged)
        return error;
    // The driver's own words for the code say damage; the code it gave stays
    // for whoever looks into the failure.
    const QString words = error.code > 0 ? QStringLiteral("读取出错（SQLite 代码 %1）").arg(error.code)
                                         : QStringLiteral("读取出错");
    if (found == FileCheck::Held)
        return {DbFailure::Busy, SQLITE_BUSY, words};
    return {DbFailure::IoError, SQLITE_IOERR, words};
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
