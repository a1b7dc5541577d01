#pragma once

#include <QString>
#include <QStringList>

namespace pb
{

// The run time's context keyword service: the values of an environment
// variable, split at the path-list separator, as GetContextKeywords answers
// them. "TEMP" (and "TMP") name the system's temporary folder: the variable
// when it is set, else the folder the system uses for temporary files
// (TMPDIR, or /tmp). Answers the number of values.
int GetContextKeywords(const QString &keyword, QStringList &values);

// The running program's instance handle as a number: it keeps apart the
// temporary files of two programs running at once.
qint64 ApplicationHandle();

} // namespace pb
