#include "platform/db/OdbcCursor.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <sqlext.h>

#include <algorithm>
#include <charconv>
#include <iterator>

#include "platform/db/FileFault.h"
#include "platform/db/LockWait.h"
#include "platform/db/Odbc.h"
#include "platform/db/TransactionImpl.h"

namespace pb
{

using namespace odbc;

namespace
{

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
    void utf8(int col, const char *s, qsizetype n) override { out_[col] = Value(fromUtf8(s, n)); }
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

OdbcCursor::OdbcCursor(Transaction *t, SQLHSTMT st) : t_(t), st_(st)
{
    t_->d->cursors.insert(this);
    SQLSMALLINT n = 0;
    SQLNumResultCols(st_, &n);
    for (SQLSMALLINT c = 1; c <= n; ++c) {
        std::vector<SQLCHAR> name(256, 0);
        SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        for (;;) {
            const SQLRETURN rc = SQLDescribeCol(st_, c, name.data(), SQLSMALLINT(name.size()), &nameLen,
                                                &type, &size, &digits, &nullable);
            // A longer name is read again whole, so that no character is cut.
            // The SQLite driver cuts it to the buffer without a word and
            // answers the length it gave: one that fills the buffer may be
            // longer.
            qsizetype wanted = 0;
            if (rc == SQL_SUCCESS_WITH_INFO && nameLen >= SQLSMALLINT(name.size()))
                wanted = qsizetype(nameLen) + 1;
            else if (ok(rc) && nameLen == SQLSMALLINT(name.size() - 1))
                wanted = qsizetype(name.size()) * 4;
            if (wanted == 0 || name.size() >= 0x7fff)
                break;
            name.assign(size_t(std::min<qsizetype>(wanted, 0x7fff)), 0);
        }
        const qsizetype n = std::clamp<qsizetype>(nameLen, 0, qsizetype(name.size()) - 1);
        names_ << fromUtf8(reinterpret_cast<const char *>(name.data()), n);
        types_ << type;
        sizes_.push_back(size);
    }
    bindColumns();
}

template <typename Read> bool OdbcCursor::fetchWith(Read read)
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

void OdbcCursor::keepRest()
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
            const QString text = diagnostics(SQL_HANDLE_STMT, st_, &native);
            // Told at the fetch that reaches it; the driver answered now.
            restFailure_ = driverFailure(text, native);
            break;
        }
        rest_.push_back(row);
    }
    SQLFreeStmt(st_, SQL_CLOSE);
}

bool OdbcCursor::Fetch(QList<Value> &row)
{
    if (restKept_ && st_)
        return fetchKept(row);
    if (!st_) {
        t_->failWith(QStringLiteral("Cursor is not open"));
        return false;
    }
    return fetchWith([&] { return readRow(row); });
}

bool OdbcCursor::FetchInto(RowReader &reader)
{
    if (!bound_ || !st_ || restKept_)
        return Cursor::FetchInto(reader);
    return fetchWith([&] { return readBound(reader); });
}

void OdbcCursor::Close()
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

void OdbcCursor::detach()
{
    stopStreaming();
    if (st_)
        SQLFreeHandle(SQL_HANDLE_STMT, st_);
    st_ = SQL_NULL_HSTMT;
    rest_.clear();
}

SQLRETURN OdbcCursor::fetch()
{
    clearFileFault();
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

void OdbcCursor::stopStreaming()
{
    if (t_ && t_->d->streaming == this)
        t_->d->streaming = nullptr;
}

bool OdbcCursor::fetchKept(QList<Value> &row)
{
    if (next_ < rest_.size()) {
        row = rest_[next_++];
        t_->SQLCode = 0;
        t_->SQLDBCode = 0;
        t_->SQLErrText.clear();
        t_->SQLNRows = 1;
        return true;
    }
    if (restFailure_.failed()) {
        t_->failFromDriver(restFailure_);
        return false;
    }
    t_->SQLCode = 100;
    t_->SQLNRows = 0;
    return false;
}

bool OdbcCursor::readRow(QList<Value> &row)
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

void OdbcCursor::bindColumns()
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
        rc = SQLBindCol(st_, SQLUSMALLINT(c + 1), SQL_C_CHAR, b.text.data(), SQLLEN(b.text.size()), &b.ind);
        if (!ok(rc)) {
            SQLFreeStmt(st_, SQL_UNBIND);
            bindings_.clear();
            return;
        }
    }
    bound_ = true;
}

bool OdbcCursor::readBound(RowReader &reader)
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
                reader.value(c, dateTimeValue(fromUtf8(b.text.data(), len), type));
            }
            continue;
        }
        reader.utf8(c, b.text.data(), len);
    }
    return true;
}

void OdbcCursor::failFrom(SQLHSTMT st)
{
    t_->failFromDriver(SQL_HANDLE_STMT, st);
    t_->afterDriverFailure();
}

bool OdbcCursor::readColumn(SQLUSMALLINT col, SQLSMALLINT type, Value &out)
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

bool OdbcCursor::readText(SQLUSMALLINT col, QString &text, bool &isNull)
{
    // The bytes of every piece first: a character may be cut between two.
    char buf[4096];
    QByteArray bytes;
    text.clear();
    isNull = false;
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(st_, col, SQL_C_CHAR, buf, sizeof buf, &ind);
        if (rc == SQL_NO_DATA)
            break;
        if (!ok(rc))
            return false;
        if (ind == SQL_NULL_DATA) {
            isNull = true;
            return true;
        }
        // Each piece but the last fills the buffer up to its terminating zero.
        const qsizetype capacity = qsizetype(sizeof buf) - 1;
        qsizetype got = capacity;
        if (ind != SQL_NO_TOTAL && ind >= 0 && ind <= capacity)
            got = qsizetype(ind);
        bytes.append(buf, got);
        if (rc == SQL_SUCCESS || got < capacity)
            break; // all of it arrived (the last piece may come with a warning)
    }
    text = fromUtf8(bytes.constData(), bytes.size());
    return true;
}

} // namespace pb
