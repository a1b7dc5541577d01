#pragma once

#include <QString>
#include <QStringList>

namespace pb
{

// User data sources of unixODBC (the user's odbc.ini: $ODBCINI, else ~/.odbc.ini),
// read and written through the driver manager's own configuration functions.
namespace odbcini
{

// Path of the user's odbc.ini as unixODBC resolves it.
QString userIniPath();

bool dsnExists(const QString &dsn);
QStringList dsnNames();
QStringList valueNames(const QString &dsn);
// Reads a value; false when the data source or value is missing.
bool readValue(const QString &dsn, const QString &name, QString &value);
bool writeValue(const QString &dsn, const QString &name, const QString &value);
bool removeValue(const QString &dsn, const QString &name);
bool removeDsn(const QString &dsn);

// The installed SQLite3 ODBC driver: the name under which odbcinst.ini registers
// it (e.g. "SQLite3"), or the library's absolute path when it is installed but
// not registered; empty when neither is found.
QString sqliteDriver();

// Writes what the SQLite ODBC driver needs to open `databasePath` through the data
// source `dsn`: Driver, Database, StepAPI (rows streamed as fetched) and LoadExt.
// False when no driver is installed or a write fails.
bool writeSqliteDsn(const QString &dsn, const QString &databasePath);

} // namespace odbcini

// Absolute path of the program's SQLite function library (the extension that the
// driver loads through LoadExt): beside the program first, then where the build put
// it; empty when it is found in neither place.
QString jetExtensionPath();

} // namespace pb
