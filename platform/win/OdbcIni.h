#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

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
// source `dsn`: Driver, Database, StepAPI (rows streamed as fetched) and LoadExt,
// together with `values` and in the same replacement of the file; the keys
// that would make the driver work otherwise on the program's connection
// (JournalMode, Tracefile) are taken out. False when no driver is installed or
// the write fails (lastWriteFailure).
bool writeSqliteDsn(const QString &dsn, const QString &databasePath,
                    const QList<QPair<QString, QString>> &values = {});

// The keys of the data source `dsn` that the SQLite ODBC driver (or the
// driver manager, for Driver) would read otherwise than writeSqliteDsn writes
// them for `databasePath`; empty when the data source leads the driver to
// that file as the program connects to it.
QStringList sqliteDsnDifferences(const QString &dsn, const QString &databasePath);

// Whether a data source's Driver value names the SQLite3 ODBC driver: by the
// name odbcinst.ini registers it under, or by its library.
bool namesSqliteDriver(const QString &driver);

// What stands at the user's odbc.ini, looked at without reading through the
// driver manager (which would wait forever on a pipe there, and which creates
// the file when it is missing).
struct UserIni {
    enum class Found {
        File,       // a file the driver manager can read
        Nothing,    // no file yet; its folder exists
        NoFolder,   // the folder it would be in does not exist (or is no folder)
        Folder,     // a folder stands at its path
        NotAFile,   // a device, a pipe or a socket stands at its path
        Unreadable, // a file that cannot be read (osError)
        Malformed,  // a file in which the driver manager finds no data source at all
        LinkLoop,   // links that lead round, to no file (`links`; `path` is the one met again)
    };
    Found found = Found::Nothing;
    QString path;   // the file (where the links lead when the path is a link)
    QString folder; // the folder it is in
    // The links passed from the user's odbc.ini's path on to `path`
    // (absolute), the first being that path; none when it is no link.
    QStringList links;
    int osError = 0;
    // Malformed: the line (from 1) before the file's first section that is
    // neither a section, a comment nor blank, and its text (a byte order mark
    // at its start kept as U+FEFF).
    int line = 0;
    QString lineText;
};
UserIni inspectUserIni();

// The last write of the user's odbc.ini that failed on this thread: what it
// met (the file itself; for a new file beside it that could not be made or
// written, and is not there, the folder it was to be in) and errno.
struct WriteFailure {
    enum class Stage {
        None,
        Read,      // the file as it is could not be read
        Malformed, // the file has a line before its first section the driver manager cannot read
        Create,    // the new file beside it could not be made
        Write,     // writing or syncing the new file failed
        Replace,   // the new file could not take the old one's place
        Check,     // the file written reads back otherwise
    };
    Stage stage = Stage::None;
    QString file;
    int osError = 0;
};
WriteFailure lastWriteFailure();

// Sets values of `dsn` and removes `remove` (keys of its first section, as
// the driver manager reads it; the section is made when missing), or removes
// the data source (`removeSection`), in one replacement of the user's
// odbc.ini: the new text is written to a file beside it, synced and renamed
// over it, so the file is never found half-written. Every other line (other
// data sources, comments, blank lines) is kept as it was, and so are the
// file's permissions and owner. False when it could not be done
// (lastWriteFailure); the file is then as it was.
bool updateDsn(const QString &dsn, const QList<QPair<QString, QString>> &values,
               const QStringList &remove = {}, bool removeSection = false);

// The driver manager keeps what it read of odbc.ini for a while in the
// process, whatever changed the file since; forgets it, so the next read (the
// driver's at a connect included) reads the file as it is.
void forgetCachedReads();

// While it lives, the driver manager and the drivers it loads read data
// sources from the user's odbc.ini alone: a user file the driver manager
// cannot open for appending (one made read-only) is still read, and the
// system's odbc.ini is never read in its place.
class UserDsnsOnly
{
public:
    UserDsnsOnly();
    ~UserDsnsOnly();
    UserDsnsOnly(const UserDsnsOnly &) = delete;
    UserDsnsOnly &operator=(const UserDsnsOnly &) = delete;

private:
    unsigned short old_;
};

} // namespace odbcini

// How a value can reach the SQLite ODBC driver, as the driver manager and
// the driver read them. In a connection string the driver ends a value at
// ';' and reads no braces around it; in odbc.ini the driver manager ends a
// value at a line break and takes blanks off both its ends. Of LoadExt, the
// driver splits the value at ',' into several libraries and keeps no more
// than kLongestLoadExt bytes of it, whichever way it came.
struct DriverRoads {
    bool connectionString = true;
    bool odbcIni = true;
    // What keeps LoadExt from either road.
    bool splitAtComma = false; // LoadExt: a ',' in it
    bool tooLong = false;      // LoadExt: longer than kLongestLoadExt bytes
};
inline constexpr int kLongestLoadExt = 511;
DriverRoads driverRoadsFor(const QString &key, const QString &value);

// The data source a connection string names (its DSN value); "" for none.
QString dsnOf(const QString &connectionString);

// The folders the program's SQLite function library (the extension that the
// driver loads through LoadExt) is looked for in: the program's own and the
// bin folder in it, as the program is laid out (and as the build lays it
// out). Never a folder the program was built in: a copy of the program, or
// one moved, loads the library that came with it.
QStringList jetExtensionFolders();
// Absolute path of that library in the first of those folders that holds it;
// empty when none does.
QString jetExtensionPath();
// Where none does: the first link in their place that leads to no file (what
// it names is not there, or links lead round in a circle), which the driver
// could not load either.
struct LinkToNothing {
    QString link;   // the link, as an absolute path
    QString target; // what it names, as an absolute path
    int error = 0;  // why following it fails (ENOENT, ELOOP)
};
std::optional<LinkToNothing> jetExtensionLinkToNothing();

} // namespace pb
