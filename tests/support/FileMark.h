#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tallyra::test
{

// Sets one of a file's (or folder's) attributes of the file system for as
// long as it lives: the ones no permission lifts (chattr's FS_IMMUTABLE_FL,
// FS_APPEND_FL). Setting them takes a superuser's right and a file system
// that keeps them; set() says whether it worked.
class FileMark
{
public:
    FileMark(const QString &path, int flag) : path_(path), flag_(flag) { set_ = change(true); }
    ~FileMark()
    {
        if (set_)
            change(false);
    }
    FileMark(const FileMark &) = delete;
    FileMark &operator=(const FileMark &) = delete;
    bool set() const { return set_; }

private:
    bool change(bool on)
    {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? flags | flag_ : flags & ~flag_;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    const QString path_;
    const int flag_;
    bool set_ = false;
};

} // namespace tallyra::test
