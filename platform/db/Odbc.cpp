#include "platform/db/Odbc.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "the ODBC wide API must use UTF-16 code units");

namespace pb::odbc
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

QString diagnostics(SQLSMALLINT type, SQLHANDLE h, long *nativeOut)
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

} // namespace pb::odbc
