/*
 * Wraps the ODBC calls that pass text to and from the driver as UTF-8, and those that make
 * connections, gather messages and run small statements. Success is judged by ok throughout, and
 * diagnostics reads its texts through fromUtf8.
 */
#include "platform/db/Odbc.h"

#include <QStringList>

#include <algorithm>
#include <locale.h>
#include <vector>

#include "platform/runtime/Characters.h"

namespace pb::odbc
{

QByteArray utf8(const QString &s)
{
    return s.toUtf8();
}

QString fromUtf8(const char *s, qsizetype n)
{
    return fromUtf8AsIs(QByteArrayView(s, n));
}

// SQL_NO_DATA is not success here; diagnostics relies on that to stop after the last record.
bool ok(SQLRETURN rc)
{
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

SQLRETURN allocConnection(SQLHENV env, SQLHDBC *dbc)
{
    // The thread's own locale, for this call only: what the rest of the
    // program formats and shows keeps the user's.
    const locale_t c = newlocale(LC_CTYPE_MASK, "C", locale_t(nullptr));
    const locale_t previous = c ? uselocale(c) : locale_t(nullptr);
    const SQLRETURN rc = SQLAllocHandle(SQL_HANDLE_DBC, env, dbc);
    // The previous locale must be back in place before the temporary one is freed, because a
    // locale in use may not be freed.
    if (c) {
        uselocale(previous);
        freelocale(c);
    }
    return rc;
}

// Reads at most 19 records, one per line. Without a record, nativeOut keeps the caller's value.
QString diagnostics(SQLSMALLINT type, SQLHANDLE h, long *nativeOut)
{
    QStringList msgs;
    bool haveNative = false;
    for (SQLSMALLINT rec = 1; rec < 20; ++rec) {
        SQLCHAR state[6] = {0};
        SQLINTEGER native = 0;
        std::vector<SQLCHAR> msg(1024, 0);
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLGetDiagRec(type, h, rec, state, &native, msg.data(), SQLSMALLINT(msg.size()), &len);
        // A longer message is read again whole, so that no character is cut.
        if (rc == SQL_SUCCESS_WITH_INFO && len >= SQLSMALLINT(msg.size()) && len < 0x7ffe) {
            msg.assign(size_t(len) + 1, 0);
            rc = SQLGetDiagRec(type, h, rec, state, &native, msg.data(), SQLSMALLINT(msg.size()), &len);
        }
        if (!ok(rc))
            break;
        if (!haveNative && nativeOut) {
            *nativeOut = native;
            haveNative = true;
        }
        const qsizetype n = std::min<qsizetype>(len, qsizetype(msg.size()) - 1);
        msgs << fromUtf8(reinterpret_cast<const char *>(msg.data()),
                         qstrnlen(reinterpret_cast<const char *>(msg.data()), size_t(n)))
                    .trimmed();
    }
    return msgs.join(QLatin1Char('\n'));
}

// The statement's result is dropped, and its handle is freed either way.
void execOwn(SQLHDBC dbc, const char *sql)
{
    SQLHSTMT st = SQL_NULL_HSTMT;
    if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)))
        return;
    SQLExecDirect(st, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql)), SQL_NTS);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
}

} // namespace pb::odbc
