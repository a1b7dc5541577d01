#include "platform/db/FileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <functional>
#include <optional>

#include "platform/db/TestSeams.h"

namespace pb
{

namespace
{

std::function<std::optional<FileSystemState>(const QString &)> &fakeState()
{
    static std::function<std::optional<FileSystemState>(const QString &)> fake;
    return fake;
}

bool statOf(const QString &path, struct stat *st)
{
    return ::stat(QFile::encodeName(path).constData(), st) == 0;
}

// The path itself, or the nearest folder above it that is there.
QString nearestThere(const QString &absolute)
{
    QString path = absolute;
    struct stat st = {};
    while (!statOf(path, &st)) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            return {};
        path = parent;
    }
    return path;
}

// The folder above which the device changes: where the file system of the
// folder `path` is mounted.
QString mountPointOf(const QString &path)
{
    struct stat st = {};
    if (!statOf(path, &st))
        return {};
    const dev_t device = st.st_dev;
    QString folder = S_ISDIR(st.st_mode) ? path : QFileInfo(path).absolutePath();
    for (;;) {
        const QString parent = QFileInfo(folder).absolutePath();
        struct stat up = {};
        if (parent == folder || !statOf(parent, &up) || up.st_dev != device)
            return folder;
        folder = parent;
    }
}

} // namespace

FileSystemState fileSystemAt(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (fakeState())
        if (const std::optional<FileSystemState> fake = fakeState()(absolute))
            return *fake;
    const QString there = nearestThere(absolute);
    FileSystemState state;
    struct statvfs fs = {};
    if (there.isEmpty() || ::statvfs(QFile::encodeName(there).constData(), &fs) != 0)
        return state;
    state.known = true;
    state.readOnly = fs.f_flag & ST_RDONLY;
    // A file system that counts no files (f_files 0) has no limit of them.
    state.noInodeLeft = fs.f_files > 0 && fs.f_ffree == 0;
    state.noSpaceLeft = fs.f_blocks > 0 && fs.f_bavail == 0;
    state.mountPoint = mountPointOf(there);
    return state;
}

void setFileSystemStateForTesting(std::function<std::optional<FileSystemState>(const QString &path)> fake)
{
    fakeState() = std::move(fake);
}

} // namespace pb
