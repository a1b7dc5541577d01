#pragma once

#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <functional>

namespace tallyra::test
{

// For as long as it lives, the system answers the making of chosen files
// (an open that would create them) with an error, as a disk mounted
// read-only (EROFS), one with no file or block left (ENOSPC) or a used-up
// quota (EDQUOT) would: SQLite's own file layer makes the call (its open,
// through the system-call table SQLite keeps for such tests), on every
// connection of the process, the program's own through the driver included.
// An open of a file that is there, or one that does not create, goes
// through, as it would on such a disk. One at a time.
class CreateErrors
{
public:
    CreateErrors()
    {
        unix_ = sqlite3_vfs_find("unix");
        previous_ = unix_ ? unix_->xGetSystemCall(unix_, "open") : nullptr;
        instance() = this;
        if (previous_)
            unix_->xSetSystemCall(unix_, "open", reinterpret_cast<sqlite3_syscall_ptr>(&CreateErrors::open));
    }
    ~CreateErrors()
    {
        if (previous_)
            unix_->xSetSystemCall(unix_, "open", previous_);
        instance() = nullptr;
    }
    CreateErrors(const CreateErrors &) = delete;
    CreateErrors &operator=(const CreateErrors &) = delete;

    bool inPlace() const { return previous_ != nullptr; }

    // The making of the files whose absolute path `which` accepts answers
    // errno `error`, until `count` of them have failed.
    void fail(std::function<bool(const QString &path)> which, int error, int count = 1 << 30)
    {
        which_ = std::move(which);
        error_ = error;
        count_ = count;
        failed_ = 0;
    }
    void stop() { count_ = 0; }
    // How many makings failed since the last fail().
    int failed() const { return failed_; }

private:
    using Open = int (*)(const char *, int, int);

    static CreateErrors *&instance()
    {
        static CreateErrors *s = nullptr;
        return s;
    }

    static int open(const char *path, int flags, int mode)
    {
        CreateErrors *self = instance();
        if (self && self->count_ > 0 && self->which_ && (flags & O_CREAT) &&
            !QFileInfo::exists(QString::fromUtf8(path)) &&
            self->which_(QFileInfo(QString::fromUtf8(path)).absoluteFilePath())) {
            --self->count_;
            ++self->failed_;
            errno = self->error_;
            return -1;
        }
        return reinterpret_cast<Open>(self ? self->previous_ : nullptr)(path, flags, mode);
    }

    sqlite3_vfs *unix_ = nullptr;
    sqlite3_syscall_ptr previous_ = nullptr;
    std::function<bool(const QString &)> which_;
    int error_ = EROFS;
    int count_ = 0;
    int failed_ = 0;
};

} // namespace tallyra::test
