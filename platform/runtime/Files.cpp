/*
 * Turns names into local paths and answers file and folder requests with small result codes, using
 * Qt for ordinary work and POSIX calls for symbolic links. The functions that take a name convert
 * it themselves, and an empty converted path counts as failure. Copying goes through a StagedFile,
 * which gets the target's name only at commit. followLinks stands apart: it takes its path as
 * given, without conversion, and reports trouble in its result.
 */
#include "platform/runtime/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/runtime/Paths.h"
#include "platform/runtime/StagedFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace pb
{

bool FileExists(const QString &name)
{
    const QString p = toLocalPath(name);
    if (p.isEmpty())
        return false;
    QFileInfo fi(p);
    return fi.exists() && !fi.isDir();
}

int FileCopy(const QString &source, const QString &target, bool replace)
{
    const QString src = toLocalPath(source);
    const QString dst = toLocalPath(target);
    QFile in(src);
    if (src.isEmpty() || QFileInfo(src).isDir() || !in.open(QIODevice::ReadOnly))
        return -1;
    if (dst.isEmpty() || QFileInfo(dst).isDir())
        return -2;
    if (!replace && QFileInfo::exists(dst))
        return -2;
    // A missing target has an empty canonical path, so it cannot match the source, which is open
    // by now. With `replace` false a copy onto itself never gets here: the existing target has
    // already answered -2.
    if (QFileInfo(src).canonicalFilePath() == QFileInfo(dst).canonicalFilePath())
        return 1; // copying a file onto itself leaves it as it is
    // Named only when whole, whatever the length of the name the folder takes.
    StagedFile out(dst, replace ? StagedFile::Mode::Replace : StagedFile::Mode::CreateOnly);
    if (!out.open())
        return -2;
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0)
            return -1; // the partial copy goes with `out`
        if (n == 0)
            break;
        if (std::fwrite(buffer, 1, size_t(n), out.stream()) != size_t(n))
            return -2;
    }
    return out.commit() ? 1 : -2;
}

bool FileDelete(const QString &name)
{
    const QString p = toLocalPath(name);
    if (p.isEmpty() || QFileInfo(p).isDir())
        return false;
    return QFile::remove(p);
}

int FileMove(const QString &source, const QString &target)
{
    const QString src = toLocalPath(source);
    const QString dst = toLocalPath(target);
    // Takes the unconverted name, since FileExists converts it; a folder as source also answers
    // -1.
    if (!FileExists(source))
        return -1;
    if (dst.isEmpty() || QFileInfo::exists(dst))
        return -2;
    return QFile::rename(src, dst) ? 1 : -2;
}

bool DirectoryExists(const QString &name)
{
    const QString p = toLocalPath(name);
    return !p.isEmpty() && QFileInfo(p).isDir();
}

int CreateDirectory(const QString &name)
{
    const QString p = toLocalPath(name);
    if (p.isEmpty())
        return -1;
    return QDir().mkpath(p) ? 1 : -1;
}

int RemoveDirectory(const QString &name)
{
    const QString p = toLocalPath(name);
    if (p.isEmpty())
        return -1;
    return QDir().rmdir(p) ? 1 : -1;
}

qint64 FileLength(const QString &name)
{
    if (!FileExists(name))
        return -1;
    return QFileInfo(toLocalPath(name)).size();
}

int ChangeDirectory(const QString &name)
{
    const QString p = toLocalPath(name);
    return !p.isEmpty() && QDir::setCurrent(p) ? 1 : -1;
}

LinkedFile followLinks(const QString &path)
{
    // The system gives up after 40 links in a row.
    constexpr int kMostLinks = 40;
    LinkedFile place{path};
    QByteArray at = QFile::encodeName(path);
    for (int links = 0;; ++links) {
        struct stat st = {};
        if (::lstat(at.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        // Tested only once another link is found: a chain of exactly 40 ends normally, the 41st
        // gives ELOOP, with `file` still the path passed in.
        if (links == kMostLinks) {
            place.err = ELOOP;
            return place;
        }
        // One byte more than the link's reported length, so a result that fills the buffer shows
        // the link has grown since lstat. A reported length of 0 falls back to PATH_MAX.
        QByteArray to(qsizetype(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
        const ssize_t n = ::readlink(at.constData(), to.data(), size_t(to.size()));
        if (n < 0 || n >= to.size())
            break; // changed under us: taken as it stands
        to.truncate(n);
        // Relative to the link's own folder: "/a/link" holding "b" becomes "/a/b". A bare "link"
        // has no slash, so the prefix is empty.
        if (!to.startsWith('/'))
            to.prepend(at.left(at.lastIndexOf('/') + 1));
        at = to;
        place.throughLink = true;
    }
    if (!place.throughLink)
        return place;
    const qsizetype slash = at.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : at.left(slash);
    // Only the folder is resolved, because the last name may not exist yet; if that fails, the
    // folder stays as spelled.
    if (char *real = ::realpath(folder.constData(), nullptr)) {
        const QByteArray realFolder(real);
        std::free(real);
        at = realFolder + (realFolder.endsWith('/') ? "" : "/") + at.mid(slash + 1);
    }
    place.file = QFile::decodeName(at);
    return place;
}

} // namespace pb
