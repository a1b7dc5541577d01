#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

#include "platform/runtime/Value.h"

namespace pb
{

// What kind of failure a statement met: the program tells each kind in words
// of its own, with the database's text as the detail.
enum class DbFailure {
    None,
    Busy,         // another program holds the database locked
    ReadOnly,     // the file (or its folder) cannot be written
    Replaced,     // the file at the database's path is no longer the one connected to
    Unreadable,   // the file cannot be opened for reading (its permissions)
    Damaged,      // the file is garbled, cut short or no database at all
    DiskFull,     // no room left for the database or its journal
    IoError,      // reading or writing the file failed
    CannotOpen,   // a file (the database, its journal, a copy) could not be opened
    Moved,        // the database's path no longer leads to the file connected to (moved, renamed, or a
                  // link on the path changed): `file` is where that file is now
    NotConnected, // the connection was let go and could not be made again: the text says why
    Other
};

// What a check of the database file, made after a failure, found.
enum class FileCheck {
    NotRun,      // no check was made
    Whole,       // read through under the database's lock: whole
    Damaged,     // read through: garbled or cut short
    Held,        // another program kept it locked past the wait: nothing is known of it
    Missing,     // no file at its path
    Unreadable,  // it cannot be opened for reading
    Inconclusive // it could not be read through (a read error, a save left unfinished beside it)
};

// What a check found, and what was wrong in words for the user (naming the
// file where that matters).
struct FileCheckResult {
    FileCheck outcome = FileCheck::NotRun;
    QString detail;
};

// A failure: its kind, SQLite's code when the driver passed it on (-1 when
// not), and the database's own words; for a failure of the file itself, what
// a check of the file found afterwards.
struct DbError {
    DbError() = default;
    DbError(DbFailure kind, long code, QString text) : kind(kind), code(code), text(std::move(text)) {}

    DbFailure kind = DbFailure::None;
    long code = 0;
    QString text;
    // The file the failure met, when the work that failed knows it (one that
    // could not be opened, one that could not be written); "" otherwise.
    QString file;
    // What the system answered the failed work on `file` (errno: a read-only
    // file system, a quota used up, ...), 0 when not known.
    int osError = 0;
    // The work that failed was the making of `file` (a journal SQLite
    // could not create), not a write into it.
    bool fileNotMade = false;
    // What `file` is, in the user's words ("恢复用的副本"), when it is
    // neither the database nor its journal; "" otherwise.
    QString fileRole;
    FileCheck checked = FileCheck::NotRun;
    // What the check found, when it found anything but a whole file: its own
    // words, or for a file held through the check SQLite's words and code for
    // a lock.
    QString checkDetail;

    bool failed() const { return kind != DbFailure::None; }
};

// The kind of a failure from SQLite's (extended) code and the driver's text;
// the text decides when the driver did not pass SQLite's code on. SQLite's
// I/O error is IoError; its words for a damaged file say Damaged. The program
// keeps either only as far as a check of the file bears it out
// (failureAsFileFound).
DbFailure classifyDbFailure(long code, const QString &text);

// Whether SQLite's (extended) code names a failed write to a file (its
// write, sync or truncation) rather than a failed read.
bool isWriteError(long code);

// Which way the file work behind a failure went, as far as SQLite tells it:
// reading (its read error, a read cut short, its I/O error without detail,
// or damage: a page that read back wrong), writing (a write, sync or
// truncation that failed, or no room left on the disk), or not known.
enum class FailedIo { Unknown, Reading, Writing };
FailedIo failedIo(const DbError &error);

// SQLite tells a read that failed part-way (an I/O error of the disk, a page
// that came back wrong once) as a damaged file or as an I/O error, so the
// file decides, once, for a failure of kind Damaged or IoError not checked
// yet:
// - damaged: kind Damaged (the check's words kept for the detail);
// - whole: kind IoError, the file found whole; a failure SQLite called damage
//   gets SQLite's code for an I/O error and words that name a read error with
//   the code the driver gave, never damage;
// - held by another program through the check: kind Busy (SQLite's code for
//   a lock), SQLite's words and code for a lock kept as the check's words;
//   a failed write (FailedIo::Writing) stays as it is, checked as not read
//   through, with words saying the file was held;
// - missing: kind Replaced; unreadable: kind Unreadable (the check's words,
//   naming the file, kept);
// - not read through: kind IoError, the check's words kept; nothing is known
//   of the file.
// The failure's own words stay its text whatever the check found (SQLite's
// words for damage only on a file found damaged: else the words of a read
// error with the code the driver gave).
// Every other failure, a failure checked already, and any failure without a
// check, stay as they are.
DbError failureAsFileFound(const DbError &error, const std::function<FileCheckResult()> &checkFile);

// The answer of a read that asks for one row: a row, no row, or a failure.
// A caller must tell the three apart: a failed read is never "no such row".
class RowResult
{
public:
    static RowResult row(QList<Value> values);
    static RowResult noRow();
    static RowResult failure(DbError error);

    bool hasRow() const { return state_ == State::Row; }
    bool isNoRow() const { return state_ == State::NoRow; }
    bool failed() const { return state_ == State::Failed; }

    // The row's items (empty unless hasRow()).
    const QList<Value> &values() const { return values_; }
    // One item of the row; a null Value when there is no such item.
    Value value(int column = 0) const { return values_.value(column); }
    // The failure (kind None unless failed()).
    const DbError &error() const { return error_; }

private:
    enum class State { Row, NoRow, Failed };
    State state_ = State::NoRow;
    QList<Value> values_;
    DbError error_;
};

} // namespace pb
