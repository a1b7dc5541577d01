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
    Ok,         // a ledger we can read and write
    Missing,    // no file at that path
    NotLedger,  // not a database, or a database without the ledger's tables
    ReadOnly,   // a ledger that cannot be written (file or folder)
    Unreadable, // exists but cannot be opened (no permission, I/O error)
    Damaged     // a ledger cut short or garbled (checkLedgerIntact)
};

// Looks at a ledger file without changing it. `detail` receives the database's
// own explanation when there is one.
LedgerFileState checkLedgerFile(const QString &path, QString *detail = nullptr);

// Rolls a ledger back to its last committed state when a save was cut short
// (the program killed, the power gone) and left its rollback journal beside
// it: SQLite does that on the first read of a connection that may write,
// while a read-only one refuses to read at all. Nothing happens without a
// journal or when the file or its folder cannot be written (the check then
// tells the user). False with `detail` when the roll-back failed.
bool recoverLedgerJournal(const QString &path, QString *detail = nullptr);

// True when the database file at `path` is whole: as long as its header's page
// count times its page size, and passing SQLite's full integrity check. A file
// cut short or garbled passes checkLedgerFile() as long as its first pages are
// sound. `detail` receives what is wrong.
bool checkLedgerIntact(const QString &path, QString *detail = nullptr);

// Removes from `folder` what an interrupted backup or restore of ours left
// behind: the copies ".backup-XXXXXX" and ".restore-XXXXXX", each with its
// -journal, -wal and -shm files.
void removeLeftoverCopies(const QString &folder);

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
