#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <sql.h>

#include <vector>

#include "platform/db/Transaction.h"

namespace pb
{

// A cursor over one statement handle of the connection: the rows the driver
// fetches, read into values of the columns' kinds (see Transaction).
class OdbcCursor : public Cursor
{
public:
    OdbcCursor(Transaction *t, SQLHSTMT st);
    ~OdbcCursor() override { Close(); }

    QStringList columnNames() const override { return names_; }

    // Reads the rows not fetched yet into memory (and a failure among them), so
    // that the statement can stop.
    void keepRest();

    bool Fetch(QList<Value> &row) override;
    bool FetchInto(RowReader &reader) override;
    void Close() override;

    // The connection goes away: the statement handle goes with it.
    void detach();

private:
    // One SQLFetch, the row read by `read`, and the status of the call.
    template <typename Read> bool fetchWith(Read read);

    // One SQLFetch. Another program's lock is met where the driver first
    // runs the statement: at its execution inside a transaction, where the
    // driver waits its Timeout, finds the lock still held and runs the
    // statement once more (a second Timeout), or, for a read with autocommit
    // on, at the first fetch, where it waits once only. A first fetch that
    // meets a lock is run once more, so every statement waits as long.
    SQLRETURN fetch();
    void stopStreaming();
    bool fetchKept(QList<Value> &row);

    // The current row of the statement into `row`.
    bool readRow(QList<Value> &row);

    // One bound column: where the driver leaves the value of the current row.
    struct Binding {
        bool numeric = false;
        std::vector<char> text; // UTF-8: capacity in bytes plus the terminator
        SQLLEN ind = 0;
    };

    // Binds every column once, so a fetch needs one driver call per row instead of
    // one per column. Text longer than its buffer is read again whole with
    // SQLGetData, which the driver must allow on bound columns; when it does not,
    // columns are read one by one as before.
    void bindColumns();

    // The current row of bound columns, item by item into `reader`.
    bool readBound(RowReader &reader);
    void failFrom(SQLHSTMT st);
    bool readColumn(SQLUSMALLINT col, SQLSMALLINT type, Value &out);
    bool readText(SQLUSMALLINT col, QString &text, bool &isNull);

    Transaction *t_;
    SQLHSTMT st_;
    bool fetched_ = false; // a fetch ran: the statement has been stepped
    QStringList names_;
    QList<SQLSMALLINT> types_;
    std::vector<SQLULEN> sizes_;
    std::vector<Binding> bindings_;
    bool bound_ = false;
    // Rows read ahead when the statement had to stop (see Transaction::Impl).
    bool restKept_ = false;
    QList<QList<Value>> rest_;
    qsizetype next_ = 0;
    DbError restFailure_; // the driver's failure met reading ahead (kind None without one)
};

} // namespace pb
