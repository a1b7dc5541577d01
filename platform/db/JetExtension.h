#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>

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
        OtherMachine,     // a library built for another kind of processor: never handed to the loader
        CrashesTheLoader, // loading, starting or unloading it ends the process that does it
        Hangs,            // loading, starting or unloading it does not end in time
        FunctionsMissing  // it loads, but lacks forms of functions the statements call
    };
    Kind kind = Kind::None;
    // Unreadable: the system's words for why. NotLoaded: why, in the words of
    // the system's loader or of SQLite (the file's path before them left
    // out). CrashesTheLoader: the system's words for the signal that ended
    // the trial, or the words written before the process ended itself ("" when
    // it wrote none). Otherwise "".
    QString reason;
    // FunctionsMissing: each function it lacks a form of, once, in the order
    // of their SQL names.
    struct Missing {
        QString name;         // its SQL name
        QList<int> arguments; // the argument counts of the forms it lacks
        bool whole = false;   // it has no form of the function at all
    };
    QList<Missing> missing;
    // CrashesTheLoader: the signal that ended the trial; 0 when the process
    // ended itself.
    int signal = 0;
    // OtherMachine: the machine the library was built for (its ELF number).
    int machine = 0;
    // Hangs: how long each trial was given.
    std::chrono::milliseconds waited{0};

    explicit operator bool() const { return kind != Kind::None; }
};

// Checks the library at `path` as the driver will use it: loaded (bound
// whole at once), its entry point run on a database of its own held in
// memory, every form of every function that translated statements call
// looked for (each argument count), and unloaded again, its destructors run.
// All of that happens in a child process, bounded in time, so that a
// library damaged inside (zeros, or other bytes, where its relocations, its
// code or its entry point were; an entry point or a destructor that never
// returns) never reaches this process: a child that a signal ends, or that
// does not end in time, tells a damaged library (tried twice, so that a
// moment's trouble of the machine is not taken for one). Nothing of the
// library is loaded here, but where no child process can be made at all. A library cut short or built for
// another machine is told before it is tried: the loader would map parts past the file's end (and the first
// touch of one end the process), or pass over the file as if it were not there. The last library found to
// serve is not tried again while its path and bytes stay the same. A file that cannot be read is told as
// that.
JetExtensionFault jetExtensionFault(const QString &path);

// The name of an ELF machine (EM_AARCH64 is "AArch64"); "" for one this
// program knows no name of.
QString elfMachineName(int machine);

// The machine this program runs on, by the system's own name ("x86_64").
QString thisMachineName();

} // namespace pb
