#pragma once

#include <QString>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <vector>

// The calls of the ODBC wide API that the database layer shares: texts in and
// out of it, its success codes, and the driver's messages.
namespace pb::odbc
{

// `s` as the API takes it: UTF-16 code units with a terminating zero.
std::vector<SQLWCHAR> wide(const QString &s);
// `n` UTF-16 code units of the API as a string.
QString fromWide(const SQLWCHAR *w, qsizetype n);
// Whether a call succeeded (with or without information).
bool ok(SQLRETURN rc);
// The driver's messages for a handle, and the first native error code.
QString diagnostics(SQLSMALLINT type, SQLHANDLE h, long *nativeOut = nullptr);

} // namespace pb::odbc
