#pragma once

#include <QString>

// The program's folder as the writer objects look for their library: the
// module's path up to, not including, its last separator ("\" or "/"), or "."
// when the path holds none.
QString folderOfModulePath(const QString &modulePath);

// folderOfModulePath of the running program's file ("." before the
// application object exists).
QString programFolder();
