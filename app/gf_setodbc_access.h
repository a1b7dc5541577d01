#pragma once

#include <QString>

#include "app/ledger_messages.h"
#include "app/ledger_path.h"

// Makes sure the per-user ODBC data source "<application name>_db" exists and
// leads the driver to the ledger of the shop folder (ledgerDatabasePath):
// every value the driver (or the driver manager) reads is checked, and what
// differs is written in one replacement of the user's odbc.ini, so that a
// start stopped at any moment leaves it as it was or as it should be. A data
// source that is right is used as it is, even in a file that cannot be
// written.
// 1: the entry was missing and has been written in full.
// 0: the entry existed; it was right, or has been corrected.
// -1: no SQLite ODBC driver is installed, or the entry must change and cannot
// be written, or the file cannot be read. `why`, when given, receives the
// message for the user: what was found, naming the file (or its folder), and
// what to do; "" when nothing better than the general message is known.
// `forWhat` is when it runs: at the start (the program does not start when
// it fails), or before a connection made again at work, whose message says
// that the ledger is not connected and to try again.
int gf_setodbc_access(QString *why = nullptr, LedgerAction forWhat = LedgerAction::Start);

// Why the ledger's path in the shop folder cannot be registered and
// opened, in the user's words (the folder named, and that it is to be renamed
// or moved); "" when it can. A line break in a folder's name would cut the
// registered path at the break; a path longer than the database accepts
// cannot be opened. Nothing has been written or made when it answers.
QString ledgerPathRefusal();

// Why the ODBC driver cannot load the program's SQL function library from
// the folder the program lies in (`library`: its full path, "" when the
// program has none with it), in the user's words (the folders named, that
// nothing was changed, what to do); "" when it can. A missing library is
// told with the folders it was looked for in, a link in its place that
// leads nowhere as that; a path with ',' or longer than the driver reads can
// be handed to the driver in neither a connection text nor odbc.ini; one
// with both ';' and a line break in neither either. A file of the library's
// name that does not load, is cut short, is built for another machine, ends
// or holds the process that tries it, or lacks forms of functions the
// statements call is told with what is wrong with it.
// Nothing has been written or made when it answers.
QString programFolderRefusal(const QString &library);
