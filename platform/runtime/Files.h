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

} // namespace pb
