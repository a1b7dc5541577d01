/*
 * Derives a folder from a file path by plain text search, without touching the disk.
 */
#include "export/writer/module_path.h"

#include <QCoreApplication>

#include <algorithm>

QString folderOfModulePath(const QString &modulePath)
{
    // A missing separator counts as -1, so the later one wins.
    const qsizetype at = std::max(modulePath.lastIndexOf(QChar('\\')), modulePath.lastIndexOf(QChar('/')));
    if (at < 0)
        return QStringLiteral(".");
    return modulePath.left(at);
}

QString programFolder()
{
    if (!QCoreApplication::instance())
        return QStringLiteral(".");
    return folderOfModulePath(QCoreApplication::applicationFilePath());
}
