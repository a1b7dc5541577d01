/*
 * Turns file names written with backslashes into paths Qt can open. One shared start folder, kept
 * with a trailing "/", is the base for relative names, so the two can simply be concatenated.
 * toLocalPath only rewrites the text, while findResource looks at the disk and then at the
 * compiled-in resources, both through matchParts.
 */
#include "platform/runtime/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace pb
{

namespace
{
QString &startSlot()
{
    static QString s;
    return s;
}

QString withSlash(QString d)
{
    // Converting first lets a trailing "\" count as the separator, so no second slash is added
    // after it.
    d.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!d.endsWith(QLatin1Char('/')))
        d += QLatin1Char('/');
    return d;
}

// Walks `parts` below `base`, matching each part exactly first and then
// without regard to case. Works for disk folders and resource folders alike.
QString matchParts(const QString &base, const QStringList &parts)
{
    QString current = base;
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        const QString exact = current + part;
        const bool last = i == parts.size() - 1;
        QFileInfo fi(exact);
        // The last part must be a file and each earlier one a folder; an exact name of the wrong
        // kind goes on to the caseless search.
        if (fi.exists() && (last ? fi.isFile() : fi.isDir())) {
            current = last ? exact : exact + QLatin1Char('/');
            continue;
        }
        const QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
        // Sorting by name keeps the pick the same when several entries differ only in case.
        const QStringList entries =
            dir.entryList(last ? QDir::Files : QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        QString found;
        for (const QString &e : entries)
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        if (found.isEmpty())
            return QString();
        current += last ? found : found + QLatin1Char('/');
    }
    return current;
}
} // namespace

QString StartDirectory()
{
    QString &s = startSlot();
    if (s.isEmpty())
        s = withSlash(QDir::currentPath());
    return s;
}

void setStartDirectory(const QString &dir)
{
    // withSlash would turn an empty text into "/", so empty is stored as it is and makes
    // StartDirectory() read the current directory again.
    startSlot() = dir.isEmpty() ? QString() : withSlash(dir);
}

QString toLocalPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char(':')) || QDir::isAbsolutePath(p))
        return p;
    return StartDirectory() + p;
}

QString findResource(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QString();
    QString p = name.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char(':'))) {
        const QStringList parts = p.mid(2).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        return matchParts(QStringLiteral(":/"), parts);
    }
    if (QDir::isAbsolutePath(p)) {
        const QStringList parts = p.mid(1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        return matchParts(QStringLiteral("/"), parts);
    }
    const QStringList parts = p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Disk comes first, so a file under the start folder takes the place of a compiled-in one.
    const QString onDisk = matchParts(StartDirectory(), parts);
    if (!onDisk.isEmpty())
        return onDisk;
    return matchParts(QStringLiteral(":/"), parts);
}

} // namespace pb
