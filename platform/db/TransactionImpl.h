#pragma once

#include <QSet>

#include <sql.h>

#include "platform/db/FileFault.h"
#include "platform/db/Transaction.h"

namespace pb
{

class OdbcCursor;

// The driver streams a SELECT (StepAPI) only outside a transaction: with
// autocommit off it copies every result whole at execute. So while nothing is
// written, reads run with the driver's autocommit on; before anything else
// reaches the driver (a write, a commit, a rollback) autocommit goes off again.
// Turning it off stops the statement the driver is stepping, so that cursor
// first reads the rest of its rows into memory.
//
// The driver begins its transaction itself before the first statement after a
// commit or rollback, and keeps a flag of its own for it. When SQLite ends a
// transaction by itself (it rolls back the whole transaction on a full disk, an
// I/O error, ...), that flag stays set: the driver would then never begin
// another transaction, and every later statement would be committed on its
// own. So after such a failure the connection is put back in step at once when
// nothing was written yet (resync), else writes and commits are refused until
// the caller's rollback, which puts it back in step.
struct Transaction::Impl {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    QSet<OdbcCursor *> cursors;
    bool written = false;            // a statement other than a read since the last commit or rollback
    bool readInTransaction = false;  // a read ran in the driver's transaction (it keeps a read lock)
    bool readMode = false;           // autocommit on for reads (only when the user's AutoCommit is off)
    OdbcCursor *streaming = nullptr; // the cursor whose statement the driver steps
    bool mustRollBack = false;       // SQLite may have ended the transaction: only a rollback goes on
    DbError last;                    // the last failure, with its kind
    FileGuard guard;
    FileCheckOnFailure fileCheckOnFailure;
    Reconnect reconnect;
    bool reconnecting = false;    // the hook is at work (it connects this transaction)
    bool dropCache = false;       // a read came back wrong: the page cache may hold what the disk answered
    QList<OpenedDatabase> opened; // what the driver opened at the connect
    int batchDepth = 0;
    DbError batchFailure; // the failure that ended the open batch

    // Ends the read mode before a statement that may write, a commit or a rollback.
    void leaveReadMode();
    // Sets the driver's autocommit; answers whether it is on afterwards (the
    // driver takes the setting even when ending its transaction failed).
    bool setAutocommit(bool on);
    bool autocommitOn() const;
    // Brings the driver's idea of its transaction in step with SQLite's and
    // leaves no transaction open: "BEGIN" makes sure one is open whichever of
    // the two was right, and the rollback ends it.
    void resync();
};

} // namespace pb
