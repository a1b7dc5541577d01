/*
 * Ties an flock() to a descriptor the object owns and to the path it is known by. Both makers lock
 * first and compare afterwards: the lock belongs to the open file, not its name, so only matching
 * device and inode numbers show that the name still leads to what was locked. When a check fails,
 * the local object's destructor closes the descriptor.
 */
#include "platform/runtime/HeldFile.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pb
{

HeldFile::HeldFile(HeldFile &&other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_))
{
}

HeldFile &HeldFile::operator=(HeldFile &&other) noexcept
{
    if (this != &other) {
        // Closes the descriptor held so far, which overwriting would leak along with its lock.
        release();
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

void HeldFile::release()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool HeldFile::stillAtPath() const
{
    struct stat held = {}, at = {};
    return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::lstat(QFile::encodeName(path_).constData(), &at) == 0 &&
           held.st_dev == at.st_dev && held.st_ino == at.st_ino;
}

HeldFile makeHeldFile(const QByteArray &pattern, int suffixLength, int *err)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        // mkostemps() writes over the X's, so each attempt needs a fresh copy.
        QByteArray name = pattern;
        const int fd = ::mkostemps(name.data(), suffixLength, O_CLOEXEC);
        if (fd < 0) {
            *err = errno;
            return {};
        }
        HeldFile made(fd, QFile::decodeName(name));
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && made.stillAtPath())
            return made;
    }
    *err = EAGAIN;
    return {};
}

HeldFile holdIfFree(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    HeldFile file(fd, path);
    // The type is asked again of the descriptor, as the path may have changed between lstat and
    // open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        !file.stillAtPath())
        return {};
    return file;
}

} // namespace pb
