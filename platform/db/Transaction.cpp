#include "platform/db/Transaction.h"

#include <QHash>
#include <QRegularExpression>

#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>
#include <sqlucode.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/db/FileFault.h"
#include "platform/db/JetExtension.h"
#include "platform/db/JetSql.h"
#include "platform/db/LockWait.h"
#include "platform/db/Odbc.h"
#include "platform/db/OdbcCursor.h"
#include "platform/db/TestSeams.h"
#include "platform/db/TransactionImpl.h"
#include "platform/runtime/Characters.h"
#include "platform/win/OdbcIni.h"

namespace pb
{

using namespace odbc;

namespace
{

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

// One bound parameter and the memory the driver reads it from.
struct Param {
    QByteArray text; // UTF-8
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

// Why `s` cannot go to the driver as it is: "" when it can; else what it is
// (no valid Unicode: an unpaired surrogate; cut short by the driver: a NUL),
// the first such place (characters from 1) and the text around it, cut
// between characters, with each such unit written as <U+XXXX>.
QString unsendableIn(const QString &s)
{
    const qsizetype first = unstorableAt(s);
    if (first < 0)
        return {};
    qsizetype place = 1;
    for (qsizetype i = 0; i < first; i = characterEndAfter(s, i))
        ++place;
    // A long text is shown around the place only.
    constexpr qsizetype kAround = 20;
    const qsizetype from = characterStartAtOrBefore(s, first - kAround);
    const qsizetype to = characterEndAfter(s, first + kAround);
    const QString shown = (from > 0 ? QStringLiteral("…") : QString()) +
                          unstorableWritten(QStringView(s).sliced(from, to - from)) +
                          (to < s.size() ? QStringLiteral("…") : QString());
    const QString what = s.at(first).isNull()
                             ? QStringLiteral("holds a NUL character, at which the driver would cut it short")
                             : QStringLiteral("is not valid Unicode text");
    return QStringLiteral("%1 (%2 %3 at character %4: \"%5\")")
        .arg(what, s.at(first).isNull() ? QStringLiteral("a NUL") : QStringLiteral("an unpaired surrogate"),
             unstorableWritten(QStringView(s).sliced(first, 1)), QString::number(place), shown);
}

// Why the path of the SQL function library reaches the driver by no road.
QString whyNoRoad(const DriverRoads &roads)
{
    if (roads.splitAtComma)
        return QStringLiteral("the driver splits it at each ','");
    if (roads.tooLong)
        return QStringLiteral("the driver reads no more than %1 bytes of it").arg(kLongestLoadExt);
    if (roads.odbcIni)
        return QStringLiteral("a connection text ends it at its ';', and the data source does not name it");
    return QStringLiteral("a connection text ends it at its ';', and odbc.ini at its line break");
}

// Who watches the statements of a transaction (tests, see TestSeams.h). Never
// destroyed: a transaction that lives as long as the program (SQLCA) leaves
// it from its destructor, after the statics made later than it are gone.
QHash<const Transaction *, std::function<void(const QString &)>> &statementObservers()
{
    static auto *observers = new QHash<const Transaction *, std::function<void(const QString &)>>;
    return *observers;
}

void tellObserver(const Transaction *t, const QString &jetSql)
{
    const auto &observers = statementObservers();
    if (observers.isEmpty())
        return;
    // A copy: the observer may replace itself.
    const std::function<void(const QString &)> observer = observers.value(t);
    if (observer)
        observer(jetSql);
}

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
    // A failed write told by what the system answered (a read-only file
    // system, a quota) is SQLite's I/O error all the same.
    if (e.osError != 0)
        return true;
    const long primary = e.code > 0 ? e.code & 0xff : -1;
    return primary == SQLITE_NOMEM || primary == SQLITE_INTERRUPT || primary == SQLITE_IOERR ||
           primary == SQLITE_FULL;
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

void Transaction::failWith(const QString &text)
{
    failWith(DbError{classifyDbFailure(-1, text), -1, text});
}

void Transaction::failFromDriver(short type, void *handle)
{
    long native = -1;
    const QString text = diagnostics(SQLSMALLINT(type), SQLHANDLE(handle), &native);
    failFromDriver(driverFailure(text, native));
}

void Transaction::failFromDriver(const DbError &failure)
{
    // While the transaction has written, the connection may hold the file
    // locked itself: the file is checked once the caller has rolled back.
    failWith(d->written && !AutoCommit ? failure : checkFileOnFailure(failure));
}

DbError Transaction::checkFileOnFailure(const DbError &error)
{
    const DbError told = failureAsFileFound(error, d->fileCheckOnFailure);
    // The pages of a read that came back wrong may still lie in the cache.
    if (told.kind != error.kind)
        d->dropCache = true;
    return told;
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

void Transaction::setFileCheckOnFailure(FileCheckOnFailure check)
{
    d->fileCheckOnFailure = std::move(check);
}

void Transaction::setReconnect(Reconnect reconnect)
{
    d->reconnect = std::move(reconnect);
}

DbError Transaction::reconnect()
{
    if (d->connected || !d->reconnect || d->reconnecting)
        return {};
    d->reconnecting = true;
    const DbError refused = d->reconnect();
    d->reconnecting = false;
    if (refused.failed())
        return refused;
    // A hook that answered nothing yet did not connect has nothing better to say.
    if (!d->connected)
        return {DbFailure::Other, -1, QStringLiteral("Transaction not connected")};
    return {};
}

bool Transaction::connectedForStatement()
{
    if (d->connected)
        return true;
    // A batch that failed fails on at once, connected or not.
    if (refuseAfterBatchFailure())
        return false;
    if (const DbError refused = reconnect(); refused.failed()) {
        failWith(refused);
        return false;
    }
    if (!d->connected) {
        failWith(QStringLiteral("Transaction not connected"));
        return false;
    }
    return true;
}

DbError Transaction::checkFile(bool forWrite)
{
    if (const DbError refused = reconnect(); refused.failed())
        return refused;
    return d->guard ? d->guard(forWrite) : DbError{};
}

Transaction::~Transaction()
{
    statementObservers().remove(this);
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

QList<OpenedDatabase> Transaction::openedFiles() const
{
    return d->connected ? d->opened : QList<OpenedDatabase>();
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
    // Every connection, the driver's included, under the layer that keeps
    // which file a failed write met (FileFault.h).
    watchFileWork();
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
        const DriverRoads roads = driverRoadsFor(QStringLiteral("LoadExt"), ext);
        // Without it every statement that uses its functions would fail; and
        // the driver would load what the data source names, another copy's.
        if (ext.isEmpty()) {
            if (const std::optional<LinkToNothing> link = jetExtensionLinkToNothing()) {
                failWith(
                    link->error == ELOOP
                        ? QStringLiteral("The program's SQL function library %1 is a link that leads round "
                                         "in a circle to no file")
                              .arg(link->link)
                        : QStringLiteral("The program's SQL function library %1 is a link to %2, which does "
                                         "not exist")
                              .arg(link->link, link->target));
                return -1;
            }
            failWith(QStringLiteral("The program's SQL function library is in none of the folders it is "
                                    "looked for in: %1")
                         .arg(jetExtensionFolders().join(QStringLiteral(", "))));
            return -1;
        }
        // The driver connects all the same when the library does not load.
        if (const JetExtensionFault fault = jetExtensionFault(ext)) {
            const QString trial =
                QStringLiteral("is damaged: loading, starting and unloading it in a process of its own ");
            QString why;
            switch (fault.kind) {
            case JetExtensionFault::Kind::Unreadable:
                why = QStringLiteral("cannot be read: %1").arg(fault.reason);
                break;
            case JetExtensionFault::Kind::NotLoaded:
                why = QStringLiteral("cannot be loaded: %1").arg(fault.reason);
                break;
            case JetExtensionFault::Kind::CutShort:
                why = QStringLiteral("is cut short: the file ends before the parts its headers name");
                break;
            case JetExtensionFault::Kind::OtherMachine: {
                const QString built = elfMachineName(fault.machine);
                why = QStringLiteral("is built for another machine (%1), not for this one (%2)")
                          .arg(built.isEmpty() ? QStringLiteral("ELF machine %1").arg(fault.machine) : built,
                               thisMachineName());
                break;
            }
            case JetExtensionFault::Kind::CrashesTheLoader:
                why = trial + QStringLiteral("ended that process");
                if (fault.signal)
                    why += QStringLiteral(" with the signal \"%1\"").arg(fault.reason);
                else if (!fault.reason.isEmpty())
                    why += QStringLiteral(", the loader saying: %1").arg(fault.reason);
                break;
            case JetExtensionFault::Kind::Hangs:
                why = trial + QStringLiteral("did not end within %1 s")
                                  .arg(QString::number(double(fault.waited.count()) / 1000.0));
                break;
            default: {
                QStringList names;
                for (const JetExtensionFault::Missing &m : fault.missing) {
                    QStringList counts;
                    for (const int n : m.arguments)
                        counts << QString::number(n);
                    names << (m.whole ? m.name
                                      : QStringLiteral("%1 (with %2 arguments)")
                                            .arg(m.name, counts.join(QStringLiteral(" or "))));
                }
                why = QStringLiteral("lacks functions its statements call: %1")
                          .arg(names.join(QStringLiteral(", ")));
            }
            }
            failWith(QStringLiteral("The program's SQL function library %1 %2").arg(ext, why));
            return -1;
        }
        if (roads.connectionString) {
            cs += QStringLiteral(";LoadExt=") + ext;
        } else {
            // The driver reads the data source's value where the text names
            // none: a path with ';' gets there through odbc.ini alone.
            const QString dsn = dsnOf(cs);
            QString registered;
            const bool inDsn = roads.odbcIni && !dsn.isEmpty() &&
                               odbcini::readValue(dsn, QStringLiteral("LoadExt"), registered) &&
                               registered == ext;
            if (!inDsn) {
                failWith(
                    QStringLiteral("The path of the program's SQL function library %1 cannot be handed to "
                                   "the ODBC driver: %2")
                        .arg(ext, whyNoRoad(roads)));
                return -1;
            }
        }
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
    // What the driver would otherwise take from the data source: its defaults,
    // so that no entry of odbc.ini turns off transactions or changes how
    // values and names come back.
    static const char *const kDriverDefaults[][2] = {
        {"NoTXN", "0"},     {"NoWCHAR", "0"}, {"ShortNames", "0"}, {"LongNames", "0"},
        {"FKSupport", "0"}, {"BigInt", "0"},  {"JDConv", "0"},
    };
    for (const auto &attribute : kDriverDefaults)
        if (!hasAttribute(cs, QLatin1String(attribute[0])))
            cs += u';' + QLatin1String(attribute[0]) + u'=' + QLatin1String(attribute[1]);
    // A trace file named in the data source would get every statement with
    // the values bound to it. For an empty value the driver reads the data
    // source's, so the connection names one that keeps nothing.
    if (!hasAttribute(cs, QStringLiteral("Tracefile")))
        cs += QStringLiteral(";Tracefile=/dev/null");
    if (!d->env) {
        if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &d->env))) {
            failWith(QStringLiteral("Cannot start the ODBC driver manager"));
            return -1;
        }
        SQLSetEnvAttr(d->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    if (!d->dbc && !ok(allocConnection(d->env, &d->dbc))) {
        failFromDriver(SQL_HANDLE_ENV, d->env);
        return -1;
    }
    QByteArray in = utf8(cs);
    SQLCHAR outBuf[1024];
    SQLSMALLINT outLen = 0;
    SQLRETURN rc;
    {
        // The data source as its file says now (not as the driver manager
        // read it earlier in this process), from the user's odbc.ini alone.
        odbcini::forgetCachedReads();
        odbcini::UserDsnsOnly userDsns;
        DatabaseOpens opens;
        // The completed connection string holds the password: it is never kept or shown.
        rc = SQLDriverConnect(d->dbc, nullptr, reinterpret_cast<SQLCHAR *>(in.data()), SQL_NTS, outBuf,
                              SQLSMALLINT(std::size(outBuf)), &outLen, SQL_DRIVER_NOPROMPT);
        d->opened = ok(rc) ? opens.files() : QList<OpenedDatabase>();
    }
    std::fill(in.begin(), in.end(), '\0');
    std::fill(std::begin(outBuf), std::end(outBuf), SQLCHAR(0));
    if (!ok(rc)) {
        failFromDriver(SQL_HANDLE_DBC, d->dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, d->dbc);
        d->dbc = SQL_NULL_HDBC;
        return -1;
    }
    // The lists read the sales table several times as the main window opens; a
    // page cache that holds a shop's ledger (up to 32 MiB, taken as pages are read)
    // serves the later reads from memory. Only a speed setting: a failure changes
    // nothing else.
    execOwn(d->dbc, "PRAGMA cache_size = -32768");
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
    clearFileFault();
    const SQLRETURN crc = SQLEndTran(SQL_HANDLE_DBC, d->dbc, SQL_COMMIT);
    DbError commitError;
    if (!ok(crc)) {
        long native = 0;
        const QString text = diagnostics(SQL_HANDLE_DBC, d->dbc, &native);
        // Read before the handle goes; told once the connection is gone.
        if (!text.isEmpty())
            commitError = driverFailure(text, native);
        SQLEndTran(SQL_HANDLE_DBC, d->dbc, SQL_ROLLBACK);
    }
    for (OdbcCursor *c : std::as_const(d->cursors))
        c->detach();
    d->cursors.clear();
    SQLDisconnect(d->dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, d->dbc);
    d->dbc = SQL_NULL_HDBC;
    d->connected = false;
    if (commitError.failed()) {
        failFromDriver(commitError);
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
    clearFileFault();
    if (!ok(SQLEndTran(SQL_HANDLE_DBC, d->dbc, commit ? SQL_COMMIT : SQL_ROLLBACK))) {
        if (commit) {
            // Still open (a lock), or already rolled back by SQLite: either
            // way nothing more of it may be committed.
            d->mustRollBack = d->written;
            failFromDriver(SQL_HANDLE_DBC, d->dbc);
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
    // The driver would store a text with an unpaired surrogate as bytes
    // that are not UTF-8 (or as another character), and one with a NUL only
    // up to it: neither reaches the database.
    if (const QString why = unsendableIn(jetSql); !why.isEmpty()) {
        failWith(QStringLiteral("The statement %1, so it was not run").arg(why));
        return SQL_NULL_HSTMT;
    }
    for (qsizetype i = 0; i < params.size(); ++i) {
        const Value &v = params.at(i);
        if (v.type() != Value::Type::String)
            continue;
        if (const QString why = unsendableIn(v.toString()); !why.isEmpty()) {
            failWith(QStringLiteral("Value %1 of the statement %2, so the statement was not run")
                         .arg(QString::number(i + 1), why));
            return SQL_NULL_HSTMT;
        }
    }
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
        execOwn(dbc, "PRAGMA shrink_memory");
    }
    auto failOn = [&](SQLSMALLINT type, SQLHANDLE h) -> void * {
        failFromDriver(type, h);
        if (st)
            SQLFreeHandle(SQL_HANDLE_STMT, st);
        return nullptr;
    };
    clearFileFault();
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st))) {
        st = SQL_NULL_HSTMT;
        return failOn(SQL_HANDLE_DBC, dbc);
    }
    QByteArray sql = utf8(Transaction::translate(jetSql));
    if (!ok(SQLPrepare(st, reinterpret_cast<SQLCHAR *>(sql.data()), SQL_NTS)))
        return failOn(SQL_HANDLE_STMT, st);
    std::vector<Param> bufs(size_t(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const Value &v = params[i];
        Param &p = bufs[size_t(i)];
        const SQLUSMALLINT n = SQLUSMALLINT(i + 1);
        SQLRETURN rc;
        if (v.isNull()) {
            p.ind = SQL_NULL_DATA;
            rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &p.ind);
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
            p.text = utf8(valueText(v));
            p.ind = SQLLEN(p.text.size());
            rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                  SQLULEN(std::max<qsizetype>(p.text.size(), 1)), 0, p.text.data(), p.ind,
                                  &p.ind);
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
    tellObserver(this, jetSql);
    if (!connectedForStatement())
        return -1;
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
    tellObserver(this, jetSql);
    // The driver streams one statement at a time, and only one without parameters.
    bool stream = false;
    const bool read = isRead(jetSql);
    if (!connectedForStatement())
        return nullptr;
    if (!AutoCommit) {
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

void setStatementObserver(Transaction &t, std::function<void(const QString &jetSql)> observer)
{
    if (observer)
        statementObservers().insert(&t, std::move(observer));
    else
        statementObservers().remove(&t);
}

Transaction &sqlca()
{
    static Transaction t;
    return t;
}

} // namespace pb
