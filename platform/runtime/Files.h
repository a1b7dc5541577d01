#pragma once

#include <QString>

namespace pb
{

// File functions with the 4GL's answers. Every name passes through
// toLocalPath(), so "dat\tallyra.wdf" means the file under the start folder.

// True when a file (not a folder) of that name exists.
bool FileExists(const QString &name);
// Copies a file. Answers 1 on success, -1 when the source cannot be read,
// -2 when the target cannot be written (also when it exists and replace is
// false). The copy is written beside the target without a name and takes
// the target's name only when complete, so a failed copy never damages an
// existing target nor leaves a file of its own.
int FileCopy(const QString &source, const QString &target, bool replace = false);
// Deletes a file; true when it is gone.
bool FileDelete(const QString &name);
// Moves (renames) a file: 1 on success, -1 for no source, -2 when the target
// cannot be written or exists.
int FileMove(const QString &source, const QString &target);
bool DirectoryExists(const QString &name);
// Creates the folder (and missing parents): 1, or -1 when it could not.
int CreateDirectory(const QString &name);
// Removes an empty folder: 1, or -1.
int RemoveDirectory(const QString &name);
// Length in bytes, or -1 when there is no such file.
qint64 FileLength(const QString &name);
// Changes the process's current folder: 1, or -1. (Reading it is
// GetCurrentDirectory of the Windows-function layer.)
int ChangeDirectory(const QString &name);

// The file a path leads to: a symbolic link there, or a chain of them, is
// followed to its end, so that a file written "at" a link replaces (or makes,
// for a link to nothing yet) the file it points to and the link stays. Each
// link is read as the system reads it: a relative one from the folder the link
// really lies in, which a reading of the path alone ("..") gets wrong behind a
// linked folder. The file is named in its folder's real path when that folder
// is there. `err` is ELOOP for links that lead round (or more of them in a row
// than the system follows); `file` is the path itself when it is no link.
struct LinkedFile {
    QString file;
    bool throughLink = false;
    int err = 0;
};
LinkedFile followLinks(const QString &path);

} // namespace pb
