/*
 * Looks up environment variables as lists of values and gives the process id as the program's
 * handle, keeping no state between calls.
 */
#include "platform/runtime/Context.h"

#include <QCoreApplication>
#include <QDir>

namespace pb
{

int GetContextKeywords(const QString &keyword, QStringList &values)
{
    values.clear();
    const QByteArray name = keyword.trimmed().toUpper().toLocal8Bit();
    if (name.isEmpty())
        return 0;
    const QString value = qEnvironmentVariable(name.constData());
    // A variable that is set but empty counts as unset, so TEMP still gets its fallback.
    if (!value.isEmpty()) {
        for (const QString &v : value.split(QDir::listSeparator(), Qt::SkipEmptyParts))
            values << v;
    } else if (name == "TEMP" || name == "TMP") {
        values << QDir::tempPath();
    }
    return int(values.size());
}

qint64 ApplicationHandle()
{
    return QCoreApplication::applicationPid();
}

} // namespace pb
