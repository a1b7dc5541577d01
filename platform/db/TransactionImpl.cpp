/*
 * Takes the connection out of autocommit reads, or back into step after a failure; both paths
 * buffer the streaming cursor first, then keep in readMode what the driver reports.
 */
#include "platform/db/TransactionImpl.h"

#include "platform/db/Odbc.h"
#include "platform/db/OdbcCursor.h"

namespace pb
{

using namespace odbc;

void Transaction::Impl::leaveReadMode()
{
    if (!readMode)
        return;
    if (streaming) {
        streaming->keepRest();
        streaming = nullptr;
    }
    // Stays true if autocommit is still on, so the next call tries again.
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
    // The result is ignored: SQLite refuses BEGIN inside an open transaction, and the rollback
    // then ends that one.
    execOwn(dbc, "BEGIN");
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    written = false;
    mustRollBack = false;
    readInTransaction = false;
}

} // namespace pb
