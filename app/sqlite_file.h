#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

#include <memory>

#include "platform/db/DbError.h"

// Small pieces for the program's own look at SQLite database files (the
// ledger, a backup, a journal): a connection that closes itself, SQLite's
// words for a failure, and the fields of a database file's header.
namespace sqlitefile
{

struct DbCloser {
    void operator()(sqlite3 *db) const { sqlite3_close(db); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;

// SQLite's words for the failure `rc` of `db` (its message), or for the code
// alone when there is no connection.
inline QString errorText(sqlite3 *db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

inline bool isBusy(int rc)
{
    return pb::classifyDbFailure(rc, {}) == pb::DbFailure::Busy;
}

// The unsigned number of `size` bytes at `at`, most significant first, as the
// file format stores its numbers.
inline quint32 bigEndian(const QByteArray &bytes, qsizetype at, int size = 4)
{
    quint32 v = 0;
    for (int i = 0; i < size; ++i)
        v = (v << 8) | quint8(bytes.at(at + i));
    return v;
}

// The page size a database header gives (1 stands for 65536).
inline quint32 headerPageSize(const QByteArray &header)
{
    const quint32 v = bigEndian(header, 16, 2);
    return v == 1 ? 65536 : v;
}

inline bool isDatabaseHeader(const QByteArray &header)
{
    return header.size() >= 100 && header.startsWith(QByteArrayLiteral("SQLite format 3\0"));
}

} // namespace sqlitefile
