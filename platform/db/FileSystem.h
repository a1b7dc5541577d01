#pragma once

#include <QString>

namespace pb
{

// What the file system that holds a path says of itself now (statvfs), for
// telling why a file on it cannot be written or made: the system's answer to
// the work itself may be lost on the way (SQLite tries a journal it cannot
// make once more for reading, and answers what that try met).
struct FileSystemState {
    bool known = false;       // the file system answered
    bool readOnly = false;    // mounted read-only
    bool noInodeLeft = false; // it counts its files, and no new one can be made
    bool noSpaceLeft = false; // no block is free for an ordinary user
    QString mountPoint;       // the folder it is mounted on (absolute), "" when not known
};

// The state of the file system of `path`; for a path where nothing is (a
// file not made yet), of its nearest folder that is there.
FileSystemState fileSystemAt(const QString &path);

} // namespace pb
