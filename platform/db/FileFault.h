#pragma once

#include <QList>
#include <QString>

#include "platform/db/DbError.h"

namespace pb
{

// SQLite answers a failed write with its own code alone ("disk I/O error"):
// which file it was writing (the database, its journal, a copy) and what the
// system answered (a read-only file system, a quota used up, a disk error)
// are lost on the way. A layer under every connection of the process (the
// ODBC driver's included) keeps them: the first write, sync, truncation or
// removal of a file that failed since the last clearFileFault(), per thread
// (each connection is used from one thread), and the making of a journal
// that failed.

enum class FileOp { None, Write, Sync, Truncate, Delete, Create };

struct FileFault {
    FileOp op = FileOp::None;
    QString file;    // absolute path
    int osError = 0; // errno, 0 when the system told none (a write cut short)
};

// Puts the layer in place, once; the database layer does it before SQLite's
// first connection (a connection keeps the layer it was opened with).
void watchFileWork();
// Forgets what failed so far, before work whose failure is to be told.
void clearFileFault();
// The first failure since the last clearFileFault() on this thread.
FileFault lastFileFault();

// `error` with the file and the system's answer of the failed file work
// behind it, when SQLite told a failure of the file (an I/O error, a full
// disk, a file that cannot be written, or one it could not make) and the
// layer saw one: the file in `file`, errno in `osError`, and for a journal
// that could not be made `fileNotMade`. A write the system refused as a read-only file
// system becomes kind ReadOnly, one over the user's quota or past the free
// space DiskFull; SQLite's code stays (it may have rolled the transaction
// back). Any other failure, or one the layer did not see, stays as it is.
DbError withFileFault(const DbError &error);

// A main database file a connection opened through the layer: the path
// SQLite opened, the file's identity (device and inode) as it was found at
// that path right after the open, and whether SQLite finds the file at that
// path to be another one now (`moved`: deleted, renamed or replaced since).
struct OpenedDatabase {
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
    bool moved = false;
};

// Keeps, while it lives, the main database files the connections of this
// thread open (an ODBC driver's at its connect included): so the caller of a
// connect learns which file the driver really opened.
class DatabaseOpens
{
public:
    DatabaseOpens();
    ~DatabaseOpens();
    DatabaseOpens(const DatabaseOpens &) = delete;
    DatabaseOpens &operator=(const DatabaseOpens &) = delete;

    // The files opened since (since the outermost of nested ones) and still
    // open, in the order opened.
    QList<OpenedDatabase> files() const;

private:
    void *previous_;
};

} // namespace pb
