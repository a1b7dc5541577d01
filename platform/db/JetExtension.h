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
        None,            // it serves
        NotLoaded,       // it is no library that loads here, or no SQLite extension
        CutShort,        // a library shorter than its own headers say: never handed to the loader
        FunctionsMissing // it loads, but lacks functions the statements call
    };
    Kind kind = Kind::None;
    // NotLoaded: why, in the words of the system's loader or of SQLite (the
    // file's path before them left out); otherwise "".
    QString reason;
    // FunctionsMissing: the functions it lacks, in their SQL names.
    QStringList missing;

    explicit operator bool() const { return kind != Kind::None; }
};

// Loads the library at `path` as the driver does (bound whole at once, into a
// database of its own held in memory) and checks that it holds every function
// translated statements call. Nothing of it stays loaded afterwards. A library
// cut short is told before it is loaded: the loader maps the parts its headers
// name, and the first touch of one past the file's end would end the process.
JetExtensionFault jetExtensionFault(const QString &path);

} // namespace pb
