#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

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
// through the ODBC wide API with autocommit off (unless AutoCommit), adding
// LoadExt=<the program's SQL function library> when the text has no LoadExt, and
// StepAPI=1 (rows streamed as they are fetched) when it has no StepAPI,
// Timeout=kBusyTimeoutMs (how long a statement waits for a lock another
// program holds) when it has no Timeout, and SyncPragma=FULL when it has none.
// The connection text is never logged or kept. Disconnect commits pending work
// first, as the 4GL's DISCONNECT does; destroying a connected transaction rolls
// it back. Execute answers 100 for an UPDATE or DELETE that meets no row.
//
// Values read: columns of a numeric SQL type give numbers (double); columns
// declared DATETIME, DATE or TIME give QDateTime, QDate or QTime when the stored
// text reads as one, else the text; every other column gives its text; NULL
// gives a null Value. Values bound: whole numbers as integers (a text column
// stores "74", not "74.0"), other numbers as doubles, booleans as 1/0, dates as
// "yyyy-MM-dd 00:00:00", date-times as "yyyy-MM-dd HH:mm:ss", times as
// "HH:mm:ss", strings as UTF-16 text, null as NULL.
class Transaction : public PowerObject
{
    Q_OBJECT
public:
    // Longest wait, in milliseconds, for a lock held by another program.
    static constexpr int kBusyTimeoutMs = 3000;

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
    int Commit();
    int Rollback();
    bool isConnected() const;

    // Runs a statement that returns no rows (INSERT, UPDATE, DELETE, DDL).
    int Execute(const QString &jetSql, const QList<Value> &params = {});
    // SELECT ... INTO: the first row, or nullopt with SQLCode 100 (no row) or -1.
    std::optional<QList<Value>> SelectInto(const QString &jetSql, const QList<Value> &params = {});
    // A cursor over a SELECT; null with SQLCode -1 when the statement fails.
    std::unique_ptr<Cursor> Declare(const QString &jetSql, const QList<Value> &params = {});

    // The SQL text that reaches the driver for a Jet statement (for tests and logs of errors).
    static QString translate(const QString &jetSql);

private:
    int endTransaction(bool commit);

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
    // Value(QString::fromUtf8(s, n)) of a text column; `s` lasts until the next fetch.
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

// The one transaction of the program.
Transaction &sqlca();

} // namespace pb
