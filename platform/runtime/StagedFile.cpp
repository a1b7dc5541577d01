#include "platform/runtime/StagedFile.h"

#include "platform/runtime/Files.h"
#include "platform/runtime/HeldFile.h"
#include "platform/runtime/SystemText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pb
{

// The stream's writes and seeks on the file: each write whole, or its error number kept.
struct StagedFileIo {
    static ssize_t write(void *cookie, const char *buf, size_t size)
    {
        auto *f = static_cast<StagedFile *>(cookie);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(f->fd_, buf + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                f->fail(n < 0 ? errno : ENOSPC);
                return done > 0 ? ssize_t(done) : -1;
            }
            done += size_t(n);
        }
        return ssize_t(done);
    }
    static int seek(void *cookie, off64_t *offset, int whence)
    {
        auto *f = static_cast<StagedFile *>(cookie);
        const off64_t at = ::lseek64(f->fd_, *offset, whence);
        if (at < 0) {
            f->fail(errno);
            return -1;
        }
        *offset = at;
        return 0;
    }
    static int close(void *) { return 0; } // the descriptor is the file's own
};

namespace
{

const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
const QByteArray kShortStart = QByteArrayLiteral(".tallyra-");
constexpr int kShortLetters = 6;

// A short name of our own, hidden, for the time between the file's making and
// its naming; its letters from the system's own source, so that processes
// forked from one another make names of their own.
QByteArray shortName()
{
    QByteArray name = kShortStart;
    for (int i = 0; i < kShortLetters; ++i)
        name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters) - 1)];
    return name;
}

bool isShortName(const QByteArray &name)
{
    if (name.size() != kShortStart.size() + kShortLetters || !name.startsWith(kShortStart))
        return false;
    for (qsizetype i = kShortStart.size(); i < name.size(); ++i)
        if (!std::strchr(kLetters, name.at(i)))
            return false;
    return true;
}

// Removes from `folder` the files that writers ended half-way (the program
// killed, the power cut) left under a short name: those nobody holds. A
// writer holds its file from its making to its naming.
void removeStoppedFiles(const QString &folder)
{
    const QDir dir(folder);
    const QString pattern = QFile::decodeName(kShortStart) + QString(kShortLetters, u'?');
    for (const QString &name :
         dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks))
        if (isShortName(QFile::encodeName(name)))
            if (const HeldFile stopped = holdIfFree(dir.filePath(name)); stopped.held())
                QFile::remove(stopped.path());
}

// Holds the file open at `fd` for as long as it is open. False only when
// somebody else holds it already; a file system that takes no such lock
// leaves every file there unheld, to its writer and to a tidying alike.
bool hold(int fd)
{
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

bool g_namelessAllowed = true;

bool procFdUsable()
{
    return ::access("/proc/self/fd", X_OK) == 0;
}

// The rights of the file at `fd` for one that takes the place of `existing`:
// its permissions, group and (for the superuser, who alone may give it) its
// owner. Where the group cannot be given, the group's rights go down to
// everybody else's: the new file is open to nobody the old one was closed to.
void keepOwnership(int fd, const struct stat &existing)
{
    mode_t mode = existing.st_mode & 07777;
    const uid_t owner = ::geteuid() == 0 ? existing.st_uid : uid_t(-1);
    if (::fchown(fd, owner, existing.st_gid) != 0 && owner != uid_t(-1))
        ::fchown(fd, uid_t(-1), existing.st_gid);
    struct stat made;
    if (::fstat(fd, &made) != 0 || made.st_gid != existing.st_gid)
        mode = (mode & ~mode_t(S_IRWXG)) | (mode & S_IRWXG & ((mode & S_IRWXO) << 3));
    ::fchmod(fd, mode);
}

} // namespace

void StagedFile::setNamelessForTesting(bool allowed)
{
    g_namelessAllowed = allowed;
}

StagedFile::StagedFile(const QString &target, Mode mode) : target_(target), mode_(mode) {}

StagedFile::~StagedFile()
{
    discard();
}

bool StagedFile::fail(int error)
{
    if (error_ == 0)
        error_ = error != 0 ? error : EIO;
    return false;
}

QString StagedFile::reason() const
{
    return SystemErrorText(error_);
}

bool StagedFile::open()
{
    if (dirFd_ >= 0 || committed_)
        return fail(EBUSY);
    if (mode_ == Mode::Replace) {
        // The link stays; the file it points to is the one replaced.
        const LinkedFile place = followLinks(target_);
        if (place.err != 0)
            return fail(place.err);
        target_ = place.file;
    }
    const QFileInfo info(target_);
    if (info.fileName().isEmpty())
        return fail(EISDIR);
    dirFd_ = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0)
        return fail(errno);
    removeStoppedFiles(info.absolutePath());
    fd_ = g_namelessAllowed ? ::openat(dirFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666) : -1;
    unnamed_ = fd_ >= 0 && procFdUsable();
    if (fd_ >= 0 && !unnamed_) {
        ::close(fd_);
        fd_ = -1;
    }
    // Held already for the short name it may take at its naming.
    if (unnamed_)
        hold(fd_);
    // A file system without nameless files (or a system without /proc) gets a short name.
    if (!unnamed_ && !makeShortNamed()) {
        const int e = errno;
        closeAll();
        return fail(e);
    }
    const cookie_io_functions_t io{nullptr, &StagedFileIo::write, &StagedFileIo::seek, &StagedFileIo::close};
    stream_ = fopencookie(this, "w", io);
    if (!stream_) {
        const int e = errno;
        discard();
        return fail(e);
    }
    return true;
}

// Makes the file under a short name of its own, held; false with errno set.
bool StagedFile::makeShortNamed()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName_ = shortName();
        fd_ = ::openat(dirFd_, tempName_.constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            if (errno == EEXIST)
                continue;
            const int e = errno;
            tempName_.clear();
            errno = e;
            return false;
        }
        // Another writer's tidying may take the new file before it is held;
        // that tidying removes it, and a new one is made.
        struct stat made, named;
        if (hold(fd_) && ::fstat(fd_, &made) == 0 &&
            ::fstatat(dirFd_, tempName_.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            made.st_dev == named.st_dev && made.st_ino == named.st_ino)
            return true;
        ::close(fd_);
        fd_ = -1;
    }
    tempName_.clear();
    errno = EEXIST;
    return false;
}

// Links the nameless file under `name` in its folder.
bool StagedFile::linkUnder(const QByteArray &name)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd_);
    return ::linkat(AT_FDCWD, self.constData(), dirFd_, name.constData(), AT_SYMLINK_FOLLOW) == 0;
}

bool StagedFile::giveName()
{
    const QByteArray base = QFile::encodeName(QFileInfo(target_).fileName());
    if (mode_ == Mode::CreateOnly) {
        if (unnamed_)
            return linkUnder(base) || fail(errno);
        if (::renameat2(dirFd_, tempName_.constData(), dirFd_, base.constData(), RENAME_NOREPLACE) == 0) {
            tempName_.clear();
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS)
            return fail(errno);
        // A file system that cannot rename without replacing: a second link, then the first goes.
        if (::linkat(dirFd_, tempName_.constData(), dirFd_, base.constData(), 0) != 0)
            return fail(errno);
        ::unlinkat(dirFd_, tempName_.constData(), 0);
        tempName_.clear();
        return true;
    }
    // A name cannot be replaced by a link: the nameless file gets a short one first.
    for (int attempt = 0; unnamed_ && tempName_.isEmpty() && attempt < 100; ++attempt) {
        const QByteArray name = shortName();
        if (linkUnder(name))
            tempName_ = name;
        else if (errno != EEXIST)
            return fail(errno);
    }
    if (tempName_.isEmpty())
        return fail(EEXIST);
    if (::renameat(dirFd_, tempName_.constData(), dirFd_, base.constData()) != 0)
        return fail(errno); // discard() removes the short name
    tempName_.clear();
    return true;
}

bool StagedFile::commit()
{
    if (!stream_ || committed_)
        return fail(EBADF);
    if (std::fflush(stream_) != 0)
        fail(errno);
    if (error_ != 0) {
        discard();
        return false;
    }
    // The file it replaces keeps its rights; a new one has those of any new file.
    struct stat existing;
    if (mode_ == Mode::Replace && ::stat(QFile::encodeName(target_).constData(), &existing) == 0 &&
        S_ISREG(existing.st_mode))
        keepOwnership(fd_, existing);
    if (::fsync(fd_) != 0 || !giveName()) {
        fail(errno);
        discard();
        return false;
    }
    // The new name itself survives a power cut too.
    ::fsync(dirFd_);
    committed_ = true;
    closeAll();
    return true;
}

void StagedFile::discard()
{
    if (!tempName_.isEmpty() && dirFd_ >= 0)
        ::unlinkat(dirFd_, tempName_.constData(), 0);
    tempName_.clear();
    closeAll();
}

void StagedFile::closeAll()
{
    if (stream_) {
        // What the stream still holds has nowhere to go: the file is given up or written already.
        const int kept = error_;
        std::fclose(stream_);
        error_ = kept;
        stream_ = nullptr;
    }
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (dirFd_ >= 0)
        ::close(dirFd_);
    dirFd_ = -1;
}

} // namespace pb
