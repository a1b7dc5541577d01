#pragma once

#include <QString>
#include <QStringList>

// The ledger database: a SQLite file holding the ten tables of the shop with the
// rows the program relies on. Date-times are stored as "YYYY-MM-DD HH:MM:SS" text,
// amounts as REAL, texts compare without regard to case (as the program's SQL
// expects), and the ids the database makes are INTEGER PRIMARY KEY AUTOINCREMENT
// so a deleted id is never handed out again.

// The SQL that builds an empty ledger with its fixed rows, statement by statement.
QStringList ledgerSchemaStatements();

// The ten table names, in the order they are created.
QStringList ledgerTableNames();

enum class LedgerFileState {
    Ok,        // a ledger we can read and write
    Missing,   // no file at that path
    NotLedger, // not a database, or a database without the ledger's tables
    ReadOnly,  // a ledger that cannot be written (file or folder)
    Unreadable // exists but cannot be opened (no permission, I/O error)
};

// Looks at a ledger file without changing it. `detail` receives the database's
// own explanation when there is one.
LedgerFileState checkLedgerFile(const QString &path, QString *detail = nullptr);

// Creates a new ledger at `path` (its folder is created when missing). The file
// is built under a temporary name and renamed into place, so a failure never
// leaves a half-made ledger behind. False with `error` set on failure, and when
// a file already exists at `path`.
bool createLedgerFile(const QString &path, QString *error = nullptr);

// The database's own explanation of a failure (often English) as the last
// line of a message, after a Chinese label; "" for none.
QString detailLine(const QString &detail);

// The message shown to the user for a ledger file in `state` (not for Ok);
// the database's explanation, when there is one, follows on its own line.
QString ledgerFileMessage(LedgerFileState state, const QString &path, const QString &detail = {});
