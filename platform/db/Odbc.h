#pragma once

#include <QByteArray>
#include <QString>

#include <sql.h>
#include <sqlext.h>

// The calls of the ODBC API that the database layer shares: texts in and out
// of it, its success codes, and the driver's messages.
//
// The SQLite driver has no wide-character entry points: the driver manager
// turns the texts of every wide call (statements, column names, messages)
// into 8-bit text through the character set of the process's locale, and
// before a connection exists (the connection text) by keeping the low byte
// of each UTF-16 unit. The driver itself reads and writes its 8-bit texts,
// and SQL_C_CHAR values, as UTF-8 whatever the locale, and the driver
// manager hands those over untouched. So every text goes to the driver
// through the narrow calls as UTF-8 and comes back as UTF-8: the locale the
// user chose for numbers, dates and messages is never asked.
namespace pb::odbc
{

// `s` as the driver reads it: UTF-8, with a terminating zero.
QByteArray utf8(const QString &s);
// `n` bytes the driver gave (UTF-8) as the text stored, a U+FEFF at its
// start included; a byte sequence that is not UTF-8 reads as U+FFFD.
QString fromUtf8(const char *s, qsizetype n);
// Whether a call succeeded (with or without information).
bool ok(SQLRETURN rc);
// A connection handle of `env`, made so that the driver manager hands the
// driver's texts over as the driver gave them. The driver manager keeps
// the driver's messages in its own list, turned from the locale's character
// set to UTF-16 and back by conversions that it chooses for the connection
// when the handle is made; made under the C locale's character set, each
// conversion meets a byte it cannot convert and copies the bytes one to one
// instead, so a message comes back byte for byte in every locale.
SQLRETURN allocConnection(SQLHENV env, SQLHDBC *dbc);
// The driver's messages for a handle, and the first native error code.
QString diagnostics(SQLSMALLINT type, SQLHANDLE h, long *nativeOut = nullptr);
// Runs a statement of the layer's own on `dbc`, answering nothing (a setting
// whose failure changes nothing else).
void execOwn(SQLHDBC dbc, const char *sql);

} // namespace pb::odbc
