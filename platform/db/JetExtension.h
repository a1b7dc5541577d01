#pragma once

#include <QString>
#include <QStringList>

namespace pb
{

// What keeps a file from serving as the program's SQL function library: the
// driver loads whatever the data source names and, when it cannot, connects
// all the same; every statement that uses a function of it fails then.
struct JetExtensionFault {
    enum class Kind {
        None,             // it serves
        Unreadable,       // the file cannot be opened to be read
        NotLoaded,        // it is no library that loads here, or no SQLite extension
        CutShort,         // a library shorter than its own headers say: never handed to the loader
        CrashesTheLoader, // loading it ends the process that loads it (tried in one of its own)
        FunctionsMissing  // it loads, but lacks functions the statements call
    };
    Kind kind = Kind::None;
    // Unreadable: the system's words for why. NotLoaded: why, in the words of
    // the system's loader or of SQLite (the file's path before them left
    // out). CrashesTheLoader: the system's words for the signal that ended
    // the trial, or the loader's words where it ended the process itself
    // ("" when it said none). Otherwise "".
    QString reason;
    // FunctionsMissing: the functions it lacks, in their SQL names.
    QStringList missing;
    // CrashesTheLoader: the signal that ended the trial; 0 when the process
    // ended itself.
    int signal = 0;

    explicit operator bool() const { return kind != Kind::None; }
};

// Loads the library at `path` as the driver does (bound whole at once, into a
// database of its own held in memory) and checks that it holds every function
// translated statements call. Nothing of it stays loaded afterwards. A library
// cut short is told before it is loaded: the loader maps the parts its headers
// name, and the first touch of one past the file's end would end the process.
// A library whose damage lies inside (zeros, or other bytes, where its
// relocations or code were) can end the process that loads it all the same:
// it is loaded first in a child process, and only once it loaded there here.
// The last library found to serve is not tried in a child again while its
// path and bytes stay the same. A file that cannot be read is told as that.
JetExtensionFault jetExtensionFault(const QString &path);

} // namespace pb
