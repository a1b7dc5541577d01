#pragma once

#include <QString>

// Makes sure the per-user ODBC data source "<application name>_db" exists and
// points at dat/<application name>.wdf under the current directory.
// 1: the entry was missing and has been written in full.
// 0: the entry existed; its database path matched, or has been corrected.
// -1: no SQLite ODBC driver is installed, or a write failed.
int gf_setodbc_access();

// The database file the data source must point at, for the current directory.
QString ledgerDatabasePath();
