#pragma once

#include <QString>

namespace pb
{

// The working directory found at start, always ending in "/". Until set, the
// process's current directory at the first call.
QString StartDirectory();
// Sets it (the program calls this once at start; tests point it at a
// temporary folder). A trailing separator is added when missing.
void setStartDirectory(const QString &dir);

// A path as the program's own texts write it ("dat\tallyra.wdf",
// "src\add24.png") turned into a local path: "\" becomes "/", and a
// relative path is taken relative to StartDirectory(). Absolute paths and
// Qt resource paths (":/...") stay as they are, with "\" turned into "/".
// An empty path stays empty.
QString toLocalPath(const QString &path);

// Finds a picture or other delivered file by its name ("src\Search24.png"):
// first the file on disk under StartDirectory() (each part of the name
// matched without regard to case when the exact name is missing), then the
// resource compiled into the program (":/src/search24.png"), again without
// regard to case. Answers a path that QFile/QPixmap can open, or "" when
// neither has it.
QString findResource(const QString &name);

} // namespace pb
