#include "platform/db/Transaction.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTime>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sqlucode.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "platform/db/JetSql.h"
#include "platform/win/OdbcIni.h"

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the ODBC wide API must use UTF-16 code units");

namespace pb
{

namespace
{

std::vector<SQLWCHAR> wide(const QString &s)
{
    std::vector<SQLWCHAR> w(size_t(s.size()) + 1, 0);
    for (int i = 0; i < s.size(); ++i)
        w[size_t(i)] = SQLWCHAR(s[i].unicode());
    return w;
}

QString fromWide(const SQLWCHAR *w, qsizetype n)
{
    return QString(reinterpret_cast<const QChar *>(w), n);
}

bool ok(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// The driver's messages for a handle, and the first native error code.
QString diagnostics(SQLSMALLINT type, SQLHANDLE h, long *nativeOut = nullptr)
{
    QStringList msgs;
    bool haveNative = false;
    for (SQLSMALLINT rec = 1; rec < 20; ++rec) {
        SQLWCHAR state[6] = {0};
        SQLINTEGER native = 0;
        SQLWCHAR msg[1024] = {0};
        SQLSMALLINT len = 0;
        const SQLRETURN rc =
            SQLGetDiagRecW(type, h, rec, state, &native, msg, SQLSMALLINT(std::size(msg)), &len);
        if (!ok(rc))
            break;
        if (!haveNative && nativeOut) {
            *nativeOut = native;
            haveNative = true;
        }
        msgs << fromWide(msg, std::min<qsizetype>(len, qsizetype(std::size(msg)) - 1)).trimmed();
    }
    return msgs.join(QLatin1Char('\n'));
}

// The text of ConnectString='...' in a DBParm such as "ConnectString='DSN=x;PWD=y',Other=1".
QString connectStringOf(const QString &dbparm)
{
    static const QRegularExpression re(QStringLiteral(R"(connectstring\s*=\s*(['"])(.*?)\1)"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(dbparm);
    return m.hasMatch() ? m.captured(2) : QString();
}

bool hasAttribute(const QString &cs, const QString &name)
{
    const QRegularExpression re(QStringLiteral("(^|;)\\s*") + QRegularExpression::escape(name) +
                                    QStringLiteral("\\s*="),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(cs).hasMatch();
}

bool isNumericType(SQLSMALLINT t)
{
    switch (t) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_BIT:
        return true;
    default:
        return false;
    }
}

bool isDateTimeType(SQLSMALLINT t)
{
    return t == SQL_TYPE_TIMESTAMP || t == SQL_TIMESTAMP || t == SQL_TYPE_DATE || t == SQL_DATE ||
           t == SQL_TYPE_TIME || t == SQL_TIME;
}

// Two to four ASCII digits at p as a number; -1 when any is not a digit.
template <typename Char> int digitsAt(const Char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned d = unsigned(p[i]) - unsigned('0');
        if (d > 9)
            return -1;
        v = v * 10 + int(d);
    }
    return v;
}

// The form the ledger stores, "yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd", read without
// the general parser. False for anything else, which then takes the general path.
template <typename Char> bool parseStoredDateTime(const Char *s, qsizetype n, QDate *date, QTime *time)
{
    if ((n != 19 && n != 10) || s[4] != '-' || s[7] != '-')
        return false;
    const int y = digitsAt(s, 4), mo = digitsAt(s + 5, 2), d = digitsAt(s + 8, 2);
    if (y < 0 || mo < 0 || d < 0)
        return false;
    *date = QDate(y, mo, d);
    if (!date->isValid())
        return false;
    if (n == 10) {
        *time = QTime(0, 0);
        return true;
    }
    if (s[10] != ' ' || s[13] != ':' || s[16] != ':')
        return false;
    const int h = digitsAt(s + 11, 2), mi = digitsAt(s + 14, 2), sec = digitsAt(s + 17, 2);
    if (h < 0 || mi < 0 || sec < 0)
        return false;
    *time = QTime(h, mi, sec);
    return time->isValid();
}

// Stored date-time text as a value of the column's kind; the text itself when it is none.
Value dateTimeValue(const QString &text, SQLSMALLINT type)
{
    const QString s = text.trimmed();
    if (type == SQL_TYPE_TIME || type == SQL_TIME) {
        for (const char *f : {"HH:mm:ss", "H:mm:ss", "HH:mm"}) {
            const QTime t = QTime::fromString(s, QLatin1String(f));
            if (t.isValid())
                return Value(t);
        }
        return Value(text);
    }
    for (const char *f :
         {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd H:mm:ss", "yyyy-MM-dd HH:mm",
          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd", "yyyy-M-d H:mm:ss", "yyyy-M-d"}) {
        QDateTime dt = wallClockFromString(s, QLatin1String(f));
        if (dt.isValid()) {
            if (type == SQL_TYPE_DATE || type == SQL_DATE)
                return Value(dt.date());
            return Value(dt);
        }
    }
    return Value(text);
}

// One bound parameter and the memory the driver reads it from.
struct Param {
    std::vector<SQLWCHAR> text;
    double d = 0;
    SQLBIGINT i = 0;
    SQLLEN ind = 0;
};

QString valueText(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Date:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    case Value::Type::DateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Value::Type::Time:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        return v.toString();
    }
}

// A row of Values filled by the items of one fetch.
class ValueRow final : public RowReader
{
public:
    ValueRow(QList<Value> &row, int n)
    {
        if (row.size() != n)
            row.resize(n);
        out_ = row.data();
    }
    void null(int col) override { out_[col] = Value(); }
    void number(int col, double d) override { out_[col] = Value(d); }
    void utf8(int col, const char *s, qsizetype n) override { out_[col] = Value(QString::fromUtf8(s, n)); }
    void dateTime(int col, QDate date, QTime time) override { out_[col] = Value(wallClock(date, time)); }
    void value(int col, const Value &v) override { out_[col] = v; }

private:
    Value *out_;
};

} // namespace

bool Cursor::FetchInto(RowReader &reader)
{
    QList<Value> row;
    if (!Fetch(row))
        return false;
    for (int c = 0; c < row.size(); ++c)
        reader.value(c, row.at(c));
    return true;
}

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
    DamageCheck damageCheck;
    bool dropCache = false; // a read came back wrong: the page cache may hold what the disk answered
    StatementObserver observer;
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

// A cursor over one statement handle of the connection.
class OdbcCursor : public Cursor
{
public:
    OdbcCursor(Transaction *t, SQLHSTMT st) : t_(t), st_(st)
    {
        t_->d->cursors.insert(this);
        SQLSMALLINT n = 0;
        SQLNumResultCols(st_, &n);
        for (SQLSMALLINT c = 1; c <= n; ++c) {
            SQLWCHAR name[256] = {0};
            SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(st_, c, name, SQLSMALLINT(std::size(name)), &nameLen, &type, &size, &digits,
                            &nullable);
            names_ << fromWide(name, std::min<qsizetype>(nameLen, qsizetype(std::size(name)) - 1));
            types_ << type;
            sizes_.push_back(size);
        }
        bindColumns();
    }
    ~OdbcCursor() override { Close(); }

    QStringList columnNames() const override { return names_; }

    // Reads the rows not fetched yet into memory (and a failure among them), so
    // that the statement can stop.
    void keepRest()
    {
        if (!st_ || restKept_)
            return;
        restKept_ = true;
        QList<Value> row;
        for (;;) {
            const SQLRETURN rc = fetch();
            if (rc == SQL_NO_DATA)
                break;
            if (!ok(rc) || !readRow(row)) {
                long native = -1;
                restError_ = diagnostics(SQL_HANDLE_STMT, st_, &native);
                restNative_ = native;
                restFailed_ = true;
                break;
            }
            rest_.push_back(row);
        }
        SQLFreeStmt(st_, SQL_CLOSE);
    }

    bool Fetch(QList<Value> &row) override
    {
        if (restKept_ && st_)
            return fetchKept(row);
        if (!st_) {
            t_->failWith(QStringLiteral("Cursor is not open"));
            return false;
        }
        return fetchWith([&] { return readRow(row); });
    }

    bool FetchInto(RowReader &reader) override
    {
        if (!bound_ || !st_ || restKept_)
            return Cursor::FetchInto(reader);
        return fetchWith([&] { return readBound(reader); });
    }

    void Close() override
    {
        stopStreaming();
        if (st_) {
            SQLFreeHandle(SQL_HANDLE_STMT, st_);
            st_ = SQL_NULL_HSTMT;
        }
        rest_.clear();
        if (t_)
            t_->d->cursors.remove(this);
    }

    // The connection goes away: the statement handle goes with it.
    void detach()
    {
        stopStreaming();
        if (st_)
            SQLFreeHandle(SQL_HANDLE_STMT, st_);
        st_ = SQL_NULL_HSTMT;
        rest_.clear();
    }

private:
    // One SQLFetch, the row read by `read`, and the status of the call.
    template <typename Read> bool fetchWith(Read read)
    {
        const SQLRETURN rc = fetch();
        if (rc == SQL_NO_DATA) {
            stopStreaming();
            t_->SQLCode = 100;
            t_->SQLNRows = 0;
            return false;
        }
        if (!ok(rc) || !read()) {
            failFrom(st_);
            stopStreaming();
            return false;
        }
        t_->SQLCode = 0;
        t_->SQLDBCode = 0;
        t_->SQLErrText.clear();
        t_->SQLNRows = 1;
        return true;
    }

    // One SQLFetch. Another program's lock is met where the driver first
    // runs the statement: at its execution inside a transaction, where the
    // driver waits its Timeout, finds the lock still held and runs the
    // statement once more (a second Timeout), or, for a read with autocommit
    // on, at the first fetch, where it waits once only. A first fetch that
    // meets a lock is run once more, so every statement waits as long.
    SQLRETURN fetch()
    {
        SQLRETURN rc = SQLFetch(st_);
        if (fetched_)
            return rc;
        fetched_ = true;
        if (ok(rc) || rc == SQL_NO_DATA)
            return rc;
        long native = -1;
        const QString text = diagnostics(SQL_HANDLE_STMT, st_, &native);
        if (classifyDbFailure(native, text) != DbFailure::Busy)
            return rc;
        SQLFreeStmt(st_, SQL_CLOSE);
        rc = SQLExecute(st_);
        return ok(rc) ? SQLFetch(st_) : rc;
    }

    void stopStreaming()
    {
        if (t_ && t_->d->streaming == this)
            t_->d->streaming = nullptr;
    }

    bool fetchKept(QList<Value> &row)
    {
        if (next_ < rest_.size()) {
            row = rest_[next_++];
            t_->SQLCode = 0;
            t_->SQLDBCode = 0;
            t_->SQLErrText.clear();
            t_->SQLNRows = 1;
            return true;
        }
        if (restFailed_) {
            t_->failWith(restError_, restNative_);
            return false;
        }
        t_->SQLCode = 100;
        t_->SQLNRows = 0;
        return false;
    }

    // The current row of the statement into `row`.
    bool readRow(QList<Value> &row)
    {
        if (bound_) {
            ValueRow values(row, int(types_.size()));
            return readBound(values);
        }
        QList<Value> out;
        for (int c = 0; c < types_.size(); ++c) {
            Value v;
            if (!readColumn(SQLUSMALLINT(c + 1), types_[c], v))
                return false;
            out << v;
        }
        row = out;
        return true;
    }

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
    void bindColumns()
    {
        SQLUSMALLINT ext = 0;
        SQLHDBC dbc = t_->d->dbc;
        if (!ok(SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &ext, sizeof ext, nullptr)))
            return;
        if (!(ext & SQL_GD_BOUND) || !(ext & SQL_GD_ANY_ORDER) || !(ext & SQL_GD_ANY_COLUMN))
            return;
        bindings_.resize(size_t(types_.size()));
        for (int c = 0; c < types_.size(); ++c) {
            Binding &b = bindings_[size_t(c)];
            SQLRETURN rc;
            // Declared sizes are no bound in the database: a longer value is re-read
            // whole. Text comes as UTF-8, which the driver hands over without a
            // conversion of its own; a character takes up to four bytes. Numbers come
            // as their text too (the driver's own conversion parses that same text,
            // more slowly) and are read as numbers here (readBound).
            // The driver pads the rest of a buffer with zeros on every fetch, so
            // buffers stay short: what is longer (rare) is read again whole.
            b.numeric = isNumericType(types_[c]);
            const SQLULEN bytes = b.numeric ? 40 : std::clamp<SQLULEN>(sizes_[size_t(c)] * 4, 32, 256);
            b.text.assign(size_t(bytes) + 1, 0);
            rc = SQLBindCol(st_, SQLUSMALLINT(c + 1), SQL_C_CHAR, b.text.data(), SQLLEN(b.text.size()),
                            &b.ind);
            if (!ok(rc)) {
                SQLFreeStmt(st_, SQL_UNBIND);
                bindings_.clear();
                return;
            }
        }
        bound_ = true;
    }

    // The current row of bound columns, item by item into `reader`.
    bool readBound(RowReader &reader)
    {
        const int n = int(types_.size());
        for (int c = 0; c < n; ++c) {
            const Binding &b = bindings_[size_t(c)];
            if (b.ind == SQL_NULL_DATA) {
                reader.null(c);
                continue;
            }
            const qsizetype capacity = qsizetype(b.text.size()) - 1;
            const bool cutShort = b.ind == SQL_NO_TOTAL || b.ind < 0 || qsizetype(b.ind) > capacity;
            if (b.numeric) {
                double d = 0;
                const char *s = b.text.data();
                const char *end = cutShort ? s : s + b.ind;
                const auto [stop, ec] = std::from_chars(s, end, d);
                if (cutShort || ec != std::errc() || stop != end || end == s) {
                    // Not plain number text: the driver's own conversion decides.
                    Value v;
                    if (!readColumn(SQLUSMALLINT(c + 1), types_[c], v))
                        return false;
                    reader.value(c, v);
                    continue;
                }
                reader.number(c, d);
                continue;
            }
            if (cutShort) {
                // Cut short in the buffer: read the whole value again.
                QString text;
                bool isNull = false;
                if (!readText(SQLUSMALLINT(c + 1), text, isNull))
                    return false;
                if (isNull)
                    reader.null(c);
                else if (isDateTimeType(types_[c]))
                    reader.value(c, dateTimeValue(text, types_[c]));
                else
                    reader.value(c, Value(text));
                continue;
            }
            const qsizetype len = qsizetype(b.ind);
            const SQLSMALLINT type = types_[c];
            if (isDateTimeType(type)) {
                QDate date;
                QTime time;
                if (type != SQL_TYPE_TIME && type != SQL_TIME &&
                    parseStoredDateTime(b.text.data(), len, &date, &time)) {
                    if (type == SQL_TYPE_DATE || type == SQL_DATE)
                        reader.value(c, Value(date));
                    else
                        reader.dateTime(c, date, time);
                } else {
                    reader.value(c, dateTimeValue(QString::fromUtf8(b.text.data(), len), type));
                }
                continue;
            }
            reader.utf8(c, b.text.data(), len);
        }
        return true;
    }

    void failFrom(SQLHSTMT st)
    {
        long native = -1;
        const QString text = diagnostics(SQL_HANDLE_STMT, st, &native);
        t_->failWith(text, native);
        t_->afterDriverFailure();
    }

    bool readColumn(SQLUSMALLINT col, SQLSMALLINT type, Value &out)
    {
        if (isNumericType(type)) {
            double d = 0;
            SQLLEN ind = 0;
            if (!ok(SQLGetData(st_, col, SQL_C_DOUBLE, &d, 0, &ind)))
                return false;
            out = ind == SQL_NULL_DATA ? Value() : Value(d);
            return true;
        }
        QString text;
        bool isNull = false;
        if (!readText(col, text, isNull))
            return false;
        if (isNull)
            out = Value();
        else if (isDateTimeType(type))
            out = dateTimeValue(text, type);
        else
            out = Value(text);
        return true;
    }

    bool readText(SQLUSMALLINT col, QString &text, bool &isNull)
    {
        SQLWCHAR buf[2048];
        text.clear();
        isNull = false;
        for (;;) {
            SQLLEN ind = 0;
            const SQLRETURN rc = SQLGetData(st_, col, SQL_C_WCHAR, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA)
                return true;
            if (!ok(rc))
                return false;
            if (ind == SQL_NULL_DATA) {
                isNull = true;
                return true;
            }
            const qsizetype capacity = qsizetype(std::size(buf)) - 1;
            qsizetype got = capacity;
            if (ind != SQL_NO_TOTAL && ind / qsizetype(sizeof(SQLWCHAR)) <= capacity)
                got = ind / qsizetype(sizeof(SQLWCHAR));
            text += fromWide(buf, got);
            if (rc == SQL_SUCCESS)
                return true;
            if (got < capacity)
                return true; // all of it arrived with a warning
        }
    }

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
    bool restFailed_ = false;
    QString restError_;
    long restNative_ = -1;
};

void Transaction::Impl::leaveReadMode()
{
    if (!readMode)
        return;
    if (streaming) {
        streaming->keepRest();
        streaming = nullptr;
    }
    readMode = setAutocommit(false);
}

bool Transaction::Impl::setAutocommit(bool on)
{
    SQLSetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    return autocommitOn();
}

bool Transaction::Impl::autocommitOn() const
{
    SQLUINTEGER value = SQL_AUTOCOMMIT_OFF;
    if (!ok(SQLGetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, &value, sizeof value, nullptr)))
        return true; // unknown: taken as the unsafe state
    return value == SQL_AUTOCOMMIT_ON;
}

void Transaction::Impl::resync()
{
    if (streaming) {
        streaming->keepRest();
        streaming = nullptr;
    }
    readMode = setAutocommit(false);
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st))) {
        SQLExecDirectW(st, wide(QStringLiteral("BEGIN")).data(), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, st);
    }
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    written = false;
    mustRollBack = false;
    readInTransaction = false;
}

namespace
{

// Whether SQLite may have rolled back the whole transaction on this failure
// (instead of only the failed statement).
bool mayEndTransaction(const DbError &e)
{
    switch (e.kind) {
    case DbFailure::Busy:
    case DbFailure::Damaged:
    case DbFailure::DiskFull:
    case DbFailure::IoError:
        return true;
    default:
        break;
    }
    const long primary = e.code > 0 ? e.code & 0xff : -1;
    return primary == SQLITE_NOMEM || primary == SQLITE_INTERRUPT;
}

void succeed(Transaction &t, long code = 0)
{
    t.SQLCode = code;
    t.SQLDBCode = 0;
    t.SQLErrText.clear();
}

} // namespace

Transaction::Transaction(QObject *parent) : PowerObject(parent), d(std::make_unique<Impl>())
{
    setClassName(QStringLiteral("transaction"));
}

void Transaction::failWith(const DbError &error)
{
    SQLCode = -1;
    SQLDBCode = error.code;
    SQLErrText = error.text;
    SQLNRows = 0;
    d->last = error;
    if (d->batchDepth > 0 && !d->batchFailure.failed())
        d->batchFailure = error;
}

void Transaction::failWith(const QString &text, long code)
{
    const DbError told{classifyDbFailure(code, text), code, text};
    const DbError error = confirmDamage(told, d->damageCheck);
    // The pages of a read that came back wrong may still lie in the cache.
    if (error.kind != told.kind)
        d->dropCache = true;
    failWith(error);
}

DbError Transaction::lastError() const
{
    if (SQLCode != -1)
        return {};
    if (d->last.failed() && d->last.code == SQLDBCode && d->last.text == SQLErrText)
        return d->last;
    return {classifyDbFailure(SQLDBCode, SQLErrText), SQLDBCode, SQLErrText};
}

void Transaction::setFileGuard(FileGuard guard)
{
    d->guard = std::move(guard);
}

bool Transaction::hasFileGuard() const
{
    return bool(d->guard);
}

void Transaction::setDamageCheck(DamageCheck check)
{
    d->damageCheck = std::move(check);
}

void Transaction::setStatementObserver(StatementObserver observer)
{
    d->observer = std::move(observer);
}

DbError Transaction::checkFile(bool forWrite) const
{
    return d->guard ? d->guard(forWrite) : DbError{};
}

bool Transaction::refuseAfterBatchFailure()
{
    if (d->batchDepth == 0 || !d->batchFailure.failed())
        return false;
    failWith(d->batchFailure);
    return true;
}

ReadBatch::ReadBatch(Transaction &t) : t_(t)
{
    outermost_ = t_.d->batchDepth == 0;
    if (outermost_)
        t_.d->batchFailure = {};
    ++t_.d->batchDepth;
}

ReadBatch::~ReadBatch()
{
    if (--t_.d->batchDepth == 0)
        t_.d->batchFailure = {};
}

bool ReadBatch::failed() const
{
    return t_.d->batchFailure.failed();
}

DbError ReadBatch::error() const
{
    return t_.d->batchFailure;
}

bool ReadBatch::open(const Transaction &t)
{
    return t.d->batchDepth > 0;
}

void ReadBatch::record(Transaction &t, const DbError &error)
{
    if (t.d->batchDepth > 0 && !t.d->batchFailure.failed())
        t.d->batchFailure = error.failed() ? error : DbError{DbFailure::Other, -1, error.text};
}

Transaction::~Transaction()
{
    // Work never committed is dropped, as when the program ends without DISCONNECT.
    if (d->connected) {
        SQLEndTran(SQL_HANDLE_DBC, d->dbc, SQL_ROLLBACK);
        for (OdbcCursor *c : std::as_const(d->cursors))
            c->detach();
        SQLDisconnect(d->dbc);
    }
    if (d->dbc)
        SQLFreeHandle(SQL_HANDLE_DBC, d->dbc);
    if (d->env)
        SQLFreeHandle(SQL_HANDLE_ENV, d->env);
}

bool Transaction::isConnected() const
{
    return d->connected;
}

bool Transaction::pendingWrites() const
{
    return d->written;
}

QString Transaction::translate(const QString &jetSql)
{
    return translateJet(jetSql);
}

namespace
{

// The ODBC driver calls into SQLite once per column of every row fetched. By
// default the library locks a mutex on each such call and counts every
// allocation under another lock, which costs as much as the rest of the fetch.
// The program uses each connection from one thread only, so it says so. SQLite
// takes these settings only before it starts (the first database opened, by the
// driver or by the program's own file checks): they are made before main, while
// no other thread runs. Once started the library keeps what it has, and the
// settings would fail harmlessly.
const bool kSqliteTuned = [] {
    sqlite3_config(SQLITE_CONFIG_MULTITHREAD);
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
}();

} // namespace

int Transaction::Connect()
{
    if (d->connected) {
        failWith(QStringLiteral("Transaction already connected"));
        return -1;
    }
    QString cs = connectStringOf(DBParm);
    if (cs.isEmpty()) {
        const QString dsn = !Database.isEmpty() ? Database : ServerName;
        cs = QStringLiteral("DSN=%1;UID=%2;PWD=%3").arg(dsn, LogId, LogPass);
    }
    // The function library travels with the program; naming it here keeps a data
    // source working after the program has moved.
    if (!hasAttribute(cs, QStringLiteral("LoadExt"))) {
        const QString ext = jetExtensionPath();
        if (!ext.isEmpty())
            cs += QStringLiteral(";LoadExt=") + ext;
    }
    // Rows are read from the database as they are fetched instead of being copied
    // whole at execute, also through a data source registered without the option.
    if (!hasAttribute(cs, QStringLiteral("StepAPI")))
        cs += QStringLiteral(";StepAPI=1");
    // While another program holds the database locked the driver waits
    // before a statement fails as busy; its own default is 100 s per
    // statement, with the window frozen all the while. A statement meets the
    // lock twice, each time waiting the Timeout (the driver runs it once more
    // after the first; a cursor's first fetch does too, see OdbcCursor::fetch),
    // so half the longest wait is asked for.
    if (!hasAttribute(cs, QStringLiteral("Timeout")))
        cs += QStringLiteral(";Timeout=%1").arg(kBusyTimeoutMs / 2);
    // Every commit reaches the disk before it counts as done (SQLite's full
    // durability for a rollback journal), whatever the library's default.
    if (!hasAttribute(cs, QStringLiteral("SyncPragma")))
        cs += QStringLiteral(";SyncPragma=FULL");
    if (!d->env) {
        if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &d->env))) {
            failWith(QStringLiteral("Cannot start the ODBC driver manager"));
            return -1;
        }
        SQLSetEnvAttr(d->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    if (!d->dbc && !ok(SQLAllocHandle(SQL_HANDLE_DBC, d->env, &d->dbc))) {
        long native = -1;
        failWith(diagnostics(SQL_HANDLE_ENV, d->env, &native), native);
        return -1;
    }
    std::vector<SQLWCHAR> in = wide(cs);
    SQLWCHAR outBuf[1024];
    SQLSMALLINT outLen = 0;
    // The completed connection string holds the password: it is never kept or shown.
    const SQLRETURN rc = SQLDriverConnectW(d->dbc, nullptr, in.data(), SQL_NTS, outBuf,
                                           SQLSMALLINT(std::size(outBuf)), &outLen, SQL_DRIVER_NOPROMPT);
    std::fill(in.begin(), in.end(), SQLWCHAR(0));
    std::fill(std::begin(outBuf), std::end(outBuf), SQLWCHAR(0));
    if (!ok(rc)) {
        long native = -1;
        failWith(diagnostics(SQL_HANDLE_DBC, d->dbc, &native), native);
        SQLFreeHandle(SQL_HANDLE_DBC, d->dbc);
        d->dbc = SQL_NULL_HDBC;
        return -1;
    }
    // The lists read the sales table several times as the main window opens; a
    // page cache that holds a shop's ledger (up to 32 MiB, taken as pages are read)
    // serves the later reads from memory. Only a speed setting: a failure changes
    // nothing else.
    SQLHSTMT pragma = SQL_NULL_HSTMT;
    if (ok(SQLAllocHandle(SQL_HANDLE_STMT, d->dbc, &pragma))) {
        SQLExecDirectW(pragma, wide(QStringLiteral("PRAGMA cache_size = -32768")).data(), SQL_NTS);
        SQLFreeHandle(SQL_HANDLE_STMT, pragma);
    }
    SQLSetConnectAttr(d->dbc, SQL_ATTR_AUTOCOMMIT,
                      reinterpret_cast<SQLPOINTER>(AutoCommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF), 0);
    d->connected = true;
    d->written = false;
    d->readMode = false;
    d->streaming = nullptr;
    d->mustRollBack = false;
    SQLNRows = 0;
    succeed(*this);
    return 0;
}

int Transaction::Disconnect()
{
    if (!d->connected) {
        failWith(QStringLiteral("Transaction not connected"));
        return -1;
    }
    // DISCONNECT commits the work of the transaction first. Open cursors end with
    // the connection, so none keeps its rows.
    d->streaming = nullptr;
    d->leaveReadMode();
    const SQLRETURN crc = SQLEndTran(SQL_HANDLE_DBC, d->dbc, SQL_COMMIT);
    QString commitError;
    long native = 0;
    if (!ok(crc)) {
        commitError = diagnostics(SQL_HANDLE_DBC, d->dbc, &native);
        SQLEndTran(SQL_HANDLE_DBC, d->dbc, SQL_ROLLBACK);
    }
    for (OdbcCursor *c : std::as_const(d->cursors))
        c->detach();
    d->cursors.clear();
    SQLDisconnect(d->dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, d->dbc);
    d->dbc = SQL_NULL_HDBC;
    d->connected = false;
    if (!commitError.isEmpty()) {
        failWith(commitError, native);
        return -1;
    }
    succeed(*this);
    return 0;
}

int Transaction::endTransaction(bool commit)
{
    if (!d->connected) {
        failWith(QStringLiteral("Transaction not connected"));
        return -1;
    }
    if (commit && d->mustRollBack) {
        failWith(QStringLiteral("An earlier failure ended the transaction: it can only be rolled back"));
        return -1;
    }
    if (commit && d->written && d->guard) {
        const DbError refused = d->guard(true);
        if (refused.failed()) {
            failWith(refused);
            return -1;
        }
    }
    d->leaveReadMode();
    if (!ok(SQLEndTran(SQL_HANDLE_DBC, d->dbc, commit ? SQL_COMMIT : SQL_ROLLBACK))) {
        long native = -1;
        const QString text = diagnostics(SQL_HANDLE_DBC, d->dbc, &native);
        if (commit) {
            // Still open (a lock), or already rolled back by SQLite: either
            // way nothing more of it may be committed.
            d->mustRollBack = d->written;
            failWith(text, native);
            return -1;
        }
        // SQLite had ended the transaction itself; the driver learns it here.
        d->resync();
    }
    d->written = false;
    d->mustRollBack = false;
    d->readInTransaction = false;
    SQLNRows = 0;
    succeed(*this);
    return 0;
}

void Transaction::releaseReadLock()
{
    if (!d->connected || AutoCommit || d->written || !d->readInTransaction)
        return;
    // Housekeeping between the caller's statements: their status stays.
    const long code = SQLCode, dbcode = SQLDBCode, rows = SQLNRows;
    const QString text = SQLErrText;
    const DbError last = d->last;
    endTransaction(false);
    SQLCode = code;
    SQLDBCode = dbcode;
    SQLNRows = rows;
    SQLErrText = text;
    d->last = last;
}

int Transaction::Commit()
{
    return endTransaction(true);
}

int Transaction::Rollback()
{
    return endTransaction(false);
}

void Transaction::afterDriverFailure()
{
    if (AutoCommit || d->readMode || !d->connected || !mayEndTransaction(d->last))
        return;
    if (d->written)
        d->mustRollBack = true;
    else
        d->resync();
}

void *Transaction::runStatement(const QString &jetSql, const QList<Value> &params, bool mayWrite,
                                short &rcOut)
{
    if (!d->connected) {
        failWith(QStringLiteral("Transaction not connected"));
        return SQL_NULL_HSTMT;
    }
    if (refuseAfterBatchFailure())
        return SQL_NULL_HSTMT;
    if (d->guard) {
        const DbError refused = d->guard(mayWrite);
        if (refused.failed()) {
            failWith(refused);
            return SQL_NULL_HSTMT;
        }
    }
    if (!mayWrite && !AutoCommit && !d->readMode)
        d->readInTransaction = true;
    if (mayWrite && !AutoCommit) {
        if (d->mustRollBack) {
            failWith(QStringLiteral("An earlier failure ended the transaction: it can only be rolled back"));
            return SQL_NULL_HSTMT;
        }
        // A write outside a transaction would be committed on its own.
        if (d->autocommitOn() && d->setAutocommit(false)) {
            failWith(QStringLiteral("Cannot begin a transaction"));
            return SQL_NULL_HSTMT;
        }
        d->readMode = false;
        d->written = true;
    }
    const SQLHDBC dbc = d->dbc;
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (d->dropCache) {
        // The pages of a read that came back wrong may still lie in the
        // connection's cache, where every later read would find them again:
        // SQLite lets go of the pages no statement holds.
        d->dropCache = false;
        if (ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st))) {
            SQLExecDirectW(st, wide(QStringLiteral("PRAGMA shrink_memory")).data(), SQL_NTS);
            SQLFreeHandle(SQL_HANDLE_STMT, st);
        }
        st = SQL_NULL_HSTMT;
    }
    auto failOn = [&](SQLSMALLINT type, SQLHANDLE h) -> void * {
        long native = -1;
        const QString text = diagnostics(type, h, &native);
        failWith(text, native);
        if (st)
            SQLFreeHandle(SQL_HANDLE_STMT, st);
        return nullptr;
    };
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st))) {
        st = SQL_NULL_HSTMT;
        return failOn(SQL_HANDLE_DBC, dbc);
    }
    std::vector<SQLWCHAR> sql = wide(Transaction::translate(jetSql));
    if (!ok(SQLPrepareW(st, sql.data(), SQL_NTS)))
        return failOn(SQL_HANDLE_STMT, st);
    std::vector<Param> bufs(size_t(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const Value &v = params[i];
        Param &p = bufs[size_t(i)];
        const SQLUSMALLINT n = SQLUSMALLINT(i + 1);
        SQLRETURN rc;
        if (v.isNull()) {
            p.ind = SQL_NULL_DATA;
            rc =
                SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, nullptr, 0, &p.ind);
        } else if (v.type() == Value::Type::Number || v.type() == Value::Type::Boolean) {
            const double d = v.toDouble();
            // Whole numbers go as integers, so a text column stores "74", not "74.0".
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0) {
                p.i = SQLBIGINT(d);
                rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &p.i, 0,
                                      nullptr);
            } else {
                p.d = d;
                rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &p.d, 0,
                                      nullptr);
            }
        } else {
            const QString s = valueText(v);
            p.text = wide(s);
            p.ind = SQLLEN(s.size()) * SQLLEN(sizeof(SQLWCHAR));
            rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                  SQLULEN(std::max<qsizetype>(s.size(), 1)), 0, p.text.data(), p.ind, &p.ind);
        }
        if (!ok(rc))
            return failOn(SQL_HANDLE_STMT, st);
    }
    const SQLRETURN rc = SQLExecute(st);
    rcOut = rc;
    if (!ok(rc) && rc != SQL_NO_DATA) {
        failOn(SQL_HANDLE_STMT, st);
        afterDriverFailure();
        return SQL_NULL_HSTMT;
    }
    // The parameter buffers are read during SQLExecute only; unbind before they go.
    SQLFreeStmt(st, SQL_RESET_PARAMS);
    return st;
}

namespace
{

bool isRead(const QString &sql)
{
    return sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive);
}

bool changesRows(const QString &jetSql)
{
    const QString s = jetSql.trimmed();
    return s.startsWith(QLatin1String("update"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("delete"), Qt::CaseInsensitive);
}

} // namespace

int Transaction::Execute(const QString &jetSql, const QList<Value> &params)
{
    if (d->observer)
        d->observer(jetSql);
    if (d->connected)
        d->leaveReadMode();
    SQLRETURN rc = SQL_SUCCESS;
    SQLHSTMT st = runStatement(jetSql, params, true, rc);
    if (!st)
        return -1;
    SQLLEN n = 0;
    if (rc != SQL_NO_DATA)
        SQLRowCount(st, &n);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLNRows = n < 0 ? 0 : long(n);
    // An UPDATE or DELETE that meets no row answers 100, as a fetch without a row does.
    succeed(*this, rc == SQL_NO_DATA || (SQLNRows == 0 && changesRows(jetSql)) ? 100 : 0);
    return int(SQLCode);
}

RowResult Transaction::SelectInto(const QString &jetSql, const QList<Value> &params)
{
    std::unique_ptr<Cursor> c = Declare(jetSql, params);
    if (!c)
        return RowResult::failure(lastError());
    QList<Value> row;
    const bool got = c->Fetch(row);
    const long code = SQLCode;
    const DbError failure = lastError();
    c->Close();
    if (code == -1) {
        failWith(failure);
        return RowResult::failure(failure);
    }
    succeed(*this, got ? 0 : 100);
    SQLNRows = got ? 1 : 0;
    return got ? RowResult::row(std::move(row)) : RowResult::noRow();
}

std::unique_ptr<Cursor> Transaction::Declare(const QString &jetSql, const QList<Value> &params)
{
    if (d->observer)
        d->observer(jetSql);
    // The driver streams one statement at a time, and only one without parameters.
    bool stream = false;
    const bool read = isRead(jetSql);
    if (d->connected && !AutoCommit) {
        if (!read) {
            d->leaveReadMode();
        } else if (!d->written && !d->streaming && params.isEmpty() && !d->mustRollBack &&
                   !(d->batchDepth > 0 && d->batchFailure.failed())) {
            // Nothing written since the last commit or rollback: ending the driver's
            // transaction (autocommit on commits it) loses no work. When the
            // driver cannot end it, it had lost track of it: put it back in step.
            if (!d->readMode) {
                if (ok(SQLSetConnectAttr(d->dbc, SQL_ATTR_AUTOCOMMIT,
                                         reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0)))
                    d->readMode = d->autocommitOn();
                else
                    d->resync();
            }
            stream = d->readMode;
        }
    }
    SQLRETURN rc = SQL_SUCCESS;
    SQLHSTMT st = runStatement(jetSql, params, !read, rc);
    if (!st)
        return nullptr;
    SQLNRows = 0;
    succeed(*this);
    auto cursor = std::make_unique<OdbcCursor>(this, st);
    if (stream)
        d->streaming = cursor.get();
    return cursor;
}

Transaction &sqlca()
{
    static Transaction t;
    return t;
}

} // namespace pb
