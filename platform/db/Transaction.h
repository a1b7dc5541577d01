#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "platform/db/DbError.h"
#include "platform/db/FileFault.h"
#include "platform/runtime/PowerObject.h"
#include "platform/runtime/Value.h"

namespace pb
{

class Cursor;

// The transaction object: one ODBC connection with the 4GL's properties and
// status fields. Statements are Jet SQL; they pass the Jet translator before
// they reach the driver. Outside values are always bound (`?` placeholders).
// After every call SQLCode is 0 (success), 100 (no row) or -1 (error, with
// SQLErrText and SQLDBCode), and SQLNRows counts the rows affected or fetched.
//
// Connect opens DBParm's ConnectString (else "DSN=<Database>;UID=<LogId>;PWD=<LogPass>")
// as UTF-8 through the ODBC narrow API with autocommit off (unless AutoCommit), adding
// LoadExt=<the program's SQL function library> when the text has no LoadExt
// (a library whose path the text cannot carry, one with ';', must be the one
// the data source the text names gives; a path no road carries fails the
// connect, see driverRoadsFor), and StepAPI=1 (rows streamed as they are fetched) when it has no StepAPI,
// Timeout=kBusyTimeoutMs / 2 (every statement meets a lock twice, so each one,
// a read on its own or any statement in a transaction, waits kBusyTimeoutMs for
// a lock another program holds) when it has no Timeout, SyncPragma=FULL
// when it has none, and the driver's defaults for its switches NoTXN,
// NoWCHAR, ShortNames, LongNames, FKSupport, BigInt and JDConv when it has
// them not (a data source's values never decide them). A data source
// named by DSN is read from the user's odbc.ini alone, as the file is at the
// connect (odbcini::UserDsnsOnly, odbcini::forgetCachedReads).
// The connection text is never logged or kept. Disconnect commits pending work
// first, as the 4GL's DISCONNECT does; destroying a connected transaction rolls
// it back. Execute answers 100 for an UPDATE or DELETE that meets no row.
//
// Failures: lastError() tells the kind of the last failure (a lock held by
// another program, a file that cannot be written, ...). A failure that SQLite
// may have answered by rolling back the whole transaction (a full disk, a
// lock, a damaged file) leaves the transaction unusable: later writes and a
// commit fail until Rollback, so the statements after it can never be
// committed one by one. Rollback always brings the connection back to the
// state a new transaction starts from, also when the driver had lost track of
// it. While a ReadBatch is open, the first failure ends the batch (see there).
// A file guard, when set, is asked before every statement reaches the driver.
// A failure that SQLite tells as a damaged file or an I/O error is told as far
// as the file check on failure, when set, bears it out (failureAsFileFound: damage only
// on a file found damaged; on a whole file a read error, kind IoError,
// SQLDBCode SQLITE_IOERR, SQLErrText naming a read error). A statement of a
// transaction that has written is checked only once the transaction has
// ended (checkFileOnFailure): until the rollback the connection may itself hold
// the file locked, and the check would meet its own lock.
//
// Values read: columns of a numeric SQL type give numbers (double); columns
// declared DATETIME, DATE or TIME give QDateTime, QDate or QTime when the stored
// text reads as one, else the text; every other column gives its text; NULL
// gives a null Value. Values bound: whole numbers as integers (a text column
// stores "74", not "74.0"), other numbers as doubles, booleans as 1/0, dates as
// "yyyy-MM-dd 00:00:00", date-times as "yyyy-MM-dd HH:mm:ss", times as
// "HH:mm:ss", strings as UTF-8 text, null as NULL. A statement whose text, or
// a text value of which, holds an unpaired surrogate (no Unicode character)
// fails before anything of it reaches the driver (SQLCode -1, SQLErrText
// naming the value and the surrogate as <U+XXXX>).
class Transaction : public PowerObject
{
    Q_OBJECT
public:
    // Longest wait, in milliseconds, for a lock held by another program.
    static constexpr int kBusyTimeoutMs = 3000;

    // Asked before every statement, commit included, with whether it may
    // write; a failure it answers stops the statement before the driver sees
    // it (the database file replaced or made read-only under the program).
    using FileGuard = std::function<DbError(bool forWrite)>;
    // Asked when a statement fails as if the database file were damaged or
    // could not be read or written: what the file is like (failureAsFileFound).
    using FileCheckOnFailure = std::function<FileCheckResult()>;
    // Asked when work finds the transaction not connected (its connection
    // was let go, and connecting it again was refused since): connects it
    // again the program's own way; kind None once connected, else why it
    // could not, as the user is to be told.
    using Reconnect = std::function<DbError()>;

    explicit Transaction(QObject *parent = nullptr);
    ~Transaction() override;

    // Connection properties as the 4GL names them.
    QString DBMS;
    QString Database;
    QString LogId;
    QString LogPass;
    QString ServerName;
    QString DBParm; // e.g. "ConnectString='DSN=tallyra_db;UID=;PWD=...'"
    bool AutoCommit = false;

    // Status of the last call.
    long SQLCode = 0;
    long SQLDBCode = 0;
    long SQLNRows = 0;
    QString SQLErrText;

    int Connect();
    int Disconnect();
    // The database files the driver opened at the last Connect (its main
    // database; none for one in memory or in a temporary file), each as the
    // file system told it then; empty while not connected.
    QList<OpenedDatabase> openedFiles() const;
    int Commit();
    int Rollback();
    bool isConnected() const;
    // Whether anything but a read was sent since the last commit or rollback.
    bool pendingWrites() const;
    // Ends a transaction that holds only reads: the driver keeps a read lock
    // on the file for reads made with values until its transaction ends, and
    // a lock kept between the user's actions stops other programs' saves.
    // Nothing happens while anything is written and not yet committed. The
    // status of the last call (SQLCode, SQLErrText, ...) stays as it was.
    void releaseReadLock();

    // Runs a statement that returns no rows (INSERT, UPDATE, DELETE, DDL).
    int Execute(const QString &jetSql, const QList<Value> &params = {});
    // SELECT ... INTO: the first row, no row (SQLCode 100) or a failure (-1).
    RowResult SelectInto(const QString &jetSql, const QList<Value> &params = {});
    // A cursor over a SELECT; null with SQLCode -1 when the statement fails.
    std::unique_ptr<Cursor> Declare(const QString &jetSql, const QList<Value> &params = {});

    // The SQL text that reaches the driver for a Jet statement (for tests and logs of errors).
    static QString translate(const QString &jetSql);

    // The last call's failure with its kind; kind None when it succeeded.
    DbError lastError() const;

    void setFileGuard(FileGuard guard);
    bool hasFileGuard() const;
    void setFileCheckOnFailure(FileCheckOnFailure check);
    // A statement (Execute, SelectInto, Declare) or checkFile that finds the
    // transaction not connected asks `reconnect` first, and fails with its
    // answer when it could not connect (without it: "Transaction not
    // connected"). Inside a ReadBatch that failed, nothing is asked again.
    void setReconnect(Reconnect reconnect);
    // Connects again through the reconnect hook when not connected: kind None
    // when connected (already, or now) or when there is no hook; else why not.
    DbError reconnect();
    // Runs the file check on failure for a failure of this connection, once
    // the caller's transaction has ended: the failure as far as the file bears
    // it out (failureAsFileFound).
    DbError checkFileOnFailure(const DbError &error);
    // Asks the file guard now (kind None without one), for work that must be
    // refused before its first statement; not connected, it connects again
    // first (see setReconnect).
    DbError checkFile(bool forWrite);

private:
    friend class ReadBatch;
    int endTransaction(bool commit);
    // Records a failure as it is told (the file guard's, the batch's, one
    // told already).
    void failWith(const DbError &error);
    // A failure in the transaction's own words, with no answer of the driver
    // behind it (no code).
    void failWith(const QString &text);
    // A failure the driver answered to a call on `handle` (of ODBC handle
    // type `type`): its words and code, read through driverFailure.
    void failFromDriver(short type, void *handle);
    // A failure the driver answered (driverFailure), told as far as the file
    // bears it out.
    void failFromDriver(const DbError &failure);
    bool refuseAfterBatchFailure();
    // Before a statement: true when connected (again, through the reconnect
    // hook); else false with the failure set.
    bool connectedForStatement();
    // After a failure of the driver: keeps a transaction SQLite may have ended
    // from going on statement by statement.
    void afterDriverFailure();
    // Prepares, binds and runs a statement: its statement handle, or null with
    // the failure set. `rcOut` receives the driver's answer to the execution.
    void *runStatement(const QString &jetSql, const QList<Value> &params, bool mayWrite, short &rcOut);

    struct Impl;
    std::unique_ptr<Impl> d;
    friend class Cursor;
    friend class OdbcCursor;
};

// Takes the items of one fetched row as the driver leaves them, so that a reader
// keeping rows in its own form (the DataWindow) needs no Value per item. Each
// item arrives through exactly one call, in column order; what each call stands
// for is the Value Fetch would give.
class RowReader
{
public:
    virtual ~RowReader() = default;
    // Value() (NULL).
    virtual void null(int col) = 0;
    // Value(d) of a numeric column.
    virtual void number(int col, double d) = 0;
    // Value(odbc::fromUtf8(s, n)) of a text column (a U+FEFF at its start kept);
    // `s` lasts until the next fetch.
    virtual void utf8(int col, const char *s, qsizetype n) = 0;
    // Value(wallClock(date, time)) of a date-time column, as stored.
    virtual void dateTime(int col, QDate date, QTime time) = 0;
    // Any other item.
    virtual void value(int col, const Value &v) = 0;
};

// Rows of a SELECT, fetched one by one.
class Cursor
{
public:
    virtual ~Cursor() = default;
    // Column names and count of the result set.
    virtual QStringList columnNames() const = 0;
    // Next row into `row`: true, or false at the end (SQLCode 100) or on error (-1).
    virtual bool Fetch(QList<Value> &row) = 0;
    // Next row handed item by item to `reader`; answers and status as Fetch.
    virtual bool FetchInto(RowReader &reader);
    virtual void Close() = 0;
};

// A batch of reads that answers as one: while it is open, the first failure of
// a statement on its transaction ends the batch, and every later statement
// fails at once with that same failure instead of reaching the database (and
// waiting out another program's lock once more). Batches nest: an inner one
// shares the failure of the outermost. When the outermost closes, statements
// run as before.
class ReadBatch
{
public:
    explicit ReadBatch(Transaction &t);
    ~ReadBatch();
    ReadBatch(const ReadBatch &) = delete;
    ReadBatch &operator=(const ReadBatch &) = delete;

    bool failed() const;
    // The failure that ended the batch (kind None while none did).
    DbError error() const;
    // True for the batch that opened first, the one that tells the failure.
    bool outermost() const { return outermost_; }
    // Whether a batch is open on `t`.
    static bool open(const Transaction &t);
    // Ends the open batch of `t` with a failure met outside its statements
    // (nothing happens without an open batch, or when it already failed).
    static void record(Transaction &t, const DbError &error);

private:
    Transaction &t_;
    bool outermost_ = false;
};

// The one transaction of the program.
Transaction &sqlca();

} // namespace pb
