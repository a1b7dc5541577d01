#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <cerrno>
#include <functional>
#include <sys/types.h>
#include <unistd.h>

namespace tallyra::test
{

// For as long as it lives, the system answers SQLite's writes of chosen files
// with an error, as a failing disk (EIO), a file system mounted read-only
// (EROFS), a used-up quota (EDQUOT) or a full disk (ENOSPC) would: SQLite's
// own file layer makes the write (its pwrite64, through the system-call table
// SQLite keeps for such tests) and meets the error, on every connection of
// the process, the program's own through the driver included. One at a time.
class WriteErrors
{
public:
    WriteErrors()
    {
        unix_ = sqlite3_vfs_find("unix");
        previous_ = unix_ ? unix_->xGetSystemCall(unix_, "pwrite64") : nullptr;
        instance() = this;
        if (previous_)
            unix_->xSetSystemCall(unix_, "pwrite64",
                                  reinterpret_cast<sqlite3_syscall_ptr>(&WriteErrors::pwrite));
    }
    ~WriteErrors()
    {
        if (previous_)
            unix_->xSetSystemCall(unix_, "pwrite64", previous_);
        instance() = nullptr;
    }
    WriteErrors(const WriteErrors &) = delete;
    WriteErrors &operator=(const WriteErrors &) = delete;

    bool inPlace() const { return previous_ != nullptr; }

    // The writes of the files whose absolute path `which` accepts answer
    // errno `error`, after `skip` of them that go through, until `count`
    // have failed.
    void fail(std::function<bool(const QString &path)> which, int error, int count = 1, int skip = 0)
    {
        which_ = std::move(which);
        error_ = error;
        count_ = count;
        skip_ = skip;
        failed_ = 0;
    }
    void stop() { count_ = 0; }
    // How many writes failed since the last fail().
    int failed() const { return failed_; }
    // The file of the first write that failed since the last fail().
    const QString &firstFailedFile() const { return first_; }

private:
    using Pwrite = ssize_t (*)(int, const void *, size_t, off_t);

    static WriteErrors *&instance()
    {
        static WriteErrors *s = nullptr;
        return s;
    }

    static QString pathOf(int fd)
    {
        const QString link = QStringLiteral("/proc/self/fd/%1").arg(fd);
        return QFileInfo(link).symLinkTarget();
    }

    static ssize_t pwrite(int fd, const void *buf, size_t n, off_t offset)
    {
        WriteErrors *self = instance();
        if (self && self->count_ > 0 && self->which_) {
            const QString path = pathOf(fd);
            if (self->which_(path)) {
                if (self->skip_ > 0) {
                    --self->skip_;
                } else {
                    --self->count_;
                    if (self->failed_++ == 0)
                        self->first_ = path;
                    errno = self->error_;
                    return -1;
                }
            }
        }
        return reinterpret_cast<Pwrite>(self ? self->previous_ : nullptr)(fd, buf, n, offset);
    }

    sqlite3_vfs *unix_ = nullptr;
    sqlite3_syscall_ptr previous_ = nullptr;
    std::function<bool(const QString &)> which_;
    int error_ = EIO;
    int count_ = 0;
    int skip_ = 0;
    int failed_ = 0;
    QString first_;
};

} // namespace tallyra::test
