#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "platform/runtime/Value.h"

namespace pb
{

// What kind of failure a statement met: the program tells each kind in words
// of its own, with the database's text as the detail.
enum class DbFailure {
    None,
    Busy,     // another program holds the database locked
    ReadOnly, // the file (or its folder) cannot be written
    Replaced, // the file at the database's path is no longer the one connected to
    Damaged,  // the file is garbled, cut short or no database at all
    DiskFull, // no room left for the database or its journal
    IoError,  // reading or writing the file failed this once; the file is whole
    Other
};

// A failure: its kind, SQLite's code when the driver passed it on (-1 when
// not), and the database's own words.
struct DbError {
    DbFailure kind = DbFailure::None;
    long code = 0;
    QString text;

    bool failed() const { return kind != DbFailure::None; }
};

// The kind of a failure from SQLite's (extended) code and the driver's text;
// the text decides when the driver did not pass SQLite's code on. SQLite's
// I/O error is IoError; its words for a damaged file say Damaged, which the
// program keeps only once the file is found damaged (confirmDamage).
DbFailure classifyDbFailure(long code, const QString &text);

// What a check of the database file found.
enum class FileCheck {
    Damaged,
    Whole,
    Held // another program held the file locked through the check: nothing is known of it
};

// SQLite tells a read that failed part-way (an I/O error of the disk, a page
// that came back wrong once) as a damaged file, so the file decides: a failure
// of kind Damaged stays one when `checkFile` finds the file damaged. On a
// whole file it was a read that failed this once: kind IoError, SQLite's code
// for an I/O error, and words that name a read error with the code the driver
// gave, never damage. A file another program held through the check is told as
// held (kind Busy), in the same words. Every other failure, and any failure
// without a check, stays as it is.
DbError confirmDamage(const DbError &error, const std::function<FileCheck()> &checkFile);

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
