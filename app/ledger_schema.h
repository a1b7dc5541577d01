#pragma once

#include <QString>
#include <QStringList>

#include "platform/db/DbError.h"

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
    // A ledger cut short or garbled (it fails checkLedgerIntact) whose tables
    // still read: the program opens it, so that the user can reach the restore.
    DamagedReadable,
    // A database file cut short or garbled so that its tables cannot be read:
    // the program cannot start on it.
    DamagedUnreadable,
    Busy, // another program holds it locked longer than a connection waits
    // A symbolic link at that path whose file is not there, or whose links
    // loop (brokenLinkAt): no missing ledger, which would be made anew, but
    // one the link lost.
    LinkToNothing
};

// Looks at a ledger file without changing it, waiting for another program's
// lock as the program's connection does. `detail` receives the database's own
// explanation when there is one.
LedgerFileState checkLedgerFile(const QString &path, QString *detail = nullptr);

// What start-up did with the rollback journal ("<ledger>-journal") it found.
struct JournalRecovery {
    enum Outcome {
        Nothing,        // no journal that SQLite would play back, or the ledger cannot be written
        RolledBack,     // the ledger's own journal: the cut-short save was taken back
        SetAside,       // a journal without its ledger, or one the ledger does not own: renamed
        CannotSetAside, // such a journal, which could not be renamed (`detail` says why)
        Failed,         // the roll-back failed (`detail` says why)
        Busy,           // the ledger stayed locked (its owner still writing): left as it is
        Unreadable,     // the journal the roll-back must read could not be opened: both left as they are
        // A folder (or a device) stands where the journal goes: SQLite can
        // neither read the ledger nor save to it; both left as they are.
        NotAFile
    };
    Outcome outcome = Nothing;
    bool ledgerMissing = false; // SetAside, CannotSetAside: there was no ledger at all
    QString journal;            // the journal's path
    QString setAsideAs;         // SetAside: its new path
    QString detail;             // SetAside: why it is not the ledger's; failures: the reason
};

// Rolls a ledger back to its last committed state when a save was cut short
// (the program killed, the power gone) and left its rollback journal beside
// it: SQLite does that on the first read of a connection that may write,
// while a read-only one refuses to read at all. A journal is played only into
// the file it was written for: one whose ledger is missing, or that cannot
// belong to the file now at the ledger's path (journalBelongsToFile), is
// renamed to "<ledger>-journal.<date-time>" and kept, before any connection
// could play it into the wrong file. The ledger of a journal whose owner is
// still writing is locked: the roll-back waits for it as a connection waits,
// and leaves both files as they are when the owner keeps it (Busy). Nothing
// happens without a journal or when the file or its folder cannot be written
// (the check then tells the user). Call it before anything connects to the
// ledger.
JournalRecovery recoverLedgerJournal(const QString &path);

// True when the rollback journal at `journal` can be the journal of a save of
// the database file at `path`; `why` (our words) says why not. A journal
// SQLite would not play back (empty, never synced, no valid header) belongs
// to any file: playing it changes nothing.
bool journalBelongsToFile(const QString &journal, const QString &path, QString *why = nullptr);

// The file beside the database at `path` that still holds part of a save: a
// rollback journal SQLite would play back (not empty, its first byte not
// zero), or, for a file in WAL mode, a -wal that is not empty. "" when there
// is none: the file alone is the whole database.
QString unfinishedSaveBeside(const QString &path);

// True when the header of the database file at `path` says WAL mode (file
// format bytes 18 and 19 are 2). It opens the file: not for a file the
// program has open through SQLite (closing a descriptor drops the locks the
// process holds on the file); headerSaysWal() asks such a connection.
bool isWalFile(const QString &path);
bool headerSaysWal(struct sqlite3 *db);

// Opens the SQLite database file at `path` for reading only, without making
// or changing any file beside it: a file in rollback-journal mode is opened
// as usual (a reader takes SQLite's shared lock and never writes a journal);
// one in WAL mode, for which SQLite would make -wal and -shm files, is read
// as an immutable file, its main file alone, unless its -wal holds saves
// (the file alone is not the database then). SQLite's result code; `*db` is
// set in every case and must be closed with sqlite3_close(). Also for the
// ledger while the program is connected: it opens no descriptor of its own.
// The connection waits for another program's lock as the program's own
// connection does (Transaction::kBusyTimeoutMs).
int openForReading(const QString &path, struct sqlite3 **db);

// Sets the database of `db` to rollback-journal mode ("PRAGMA
// journal_mode=DELETE"): SQLite's answer to the step (SQLITE_ROW when it
// ran), and the mode the database is in afterwards in `mode`.
int setRollbackJournal(struct sqlite3 *db, QString *mode);

// Whether the ledger at `path` may be written: the owner's write bit decides
// even for a superuser, who could write anyway (a ledger made read-only on
// purpose is not written behind the user's back), and the folder must take
// SQLite's journal beside the file, by the same rule.
bool ledgerFileWritable(const QString &path);

// What keeps the ledger at `path` from being written (ledgerFileWritable):
// the file's own absolute path, or its folder's; "" when it may be written.
QString ledgerReadOnlyAt(const QString &path);

// What keeps the file or folder at `path` from being written, as the system
// shows it now: the file system it lies on is mounted read-only, it carries
// a mark no permission lifts (its immutable or append-only attribute), its
// permissions (ownerMayWrite), or nothing found. In that order: the first
// found is what the user must change.
enum class WriteBlock { None, ReadOnlyDisk, Immutable, AppendOnly, Permissions };
WriteBlock writeBlockAt(const QString &path);

// Whether the owner's write bit of the file or folder at `path` is set and
// the program may write there, and no attribute bars it
// (writeBarringAttribute).
bool ownerMayWrite(const QString &path);

// The attribute of the file system that keeps the file or folder at `path`
// from being changed whatever its permissions say, by the letter chattr
// gives it: 'i' (immutable) or 'a' (append only); 0 for none.
char writeBarringAttribute(const QString &path);

// Where the symbolic link at `path` leads when no file is at its end: the
// links passed from `path` on (absolute paths), and what ends them: the path
// where nothing is, or the first link met a second time (`loops`; so also for
// more links in a row than the system follows).
struct BrokenLink {
    QStringList links;
    QString end;
    bool loops = false;
    // The links and their end in a row: "a → b → a".
    QString chain() const;
};
BrokenLink brokenLinkAt(const QString &path);

// What stands at `path` when it is neither a file nor nothing, in words that
// follow the path in a message ("是一个文件夹", or that it is no ordinary
// file); "" otherwise.
QString notAFileAt(const QString &path);

// Whether the ledger at `path` is a file that may be read: the owner's read
// bit decides even for a superuser, as for writing.
bool ledgerFileReadable(const QString &path);

// Puts the ledger at `path` back into rollback-journal mode when its header
// says WAL (so it was left by an earlier version's restore): SQLite first
// moves what the -wal holds into the file. True when the ledger is in
// rollback-journal mode afterwards; `detail` receives the reason otherwise.
bool keepRollbackJournal(const QString &path, QString *detail = nullptr);

// Removes from `folder` what an interrupted backup or restore of ours left
// behind: the copies ".backup-XXXXXX" and ".restore-XXXXXX", each with its
// -journal, -wal and -shm files.
void removeLeftoverCopies(const QString &folder);

// The folder the last backup was written into, kept in the registry: a backup
// names its folder before it starts, so that start-up can remove what a
// backup stopped half-way (the program killed, the power gone) left there.
void rememberBackupFolder(const QString &folder);
QString rememberedBackupFolder();

// Creates a new ledger at `path` (its folder is created when missing). The file
// is built under a temporary name and renamed into place, so a failure never
// leaves a half-made ledger behind. False with `error` set on failure, and when
// a file already exists at `path`.
bool createLedgerFile(const QString &path, QString *error = nullptr);
