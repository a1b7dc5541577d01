#pragma once

#include <QFile>
#include <QString>

#include <sys/mount.h>

#include <cerrno>

#include "platform/runtime/SystemText.h"

namespace tallyra::test
{

// A small disk of its own (tmpfs) mounted on a folder for as long as it
// lives, with the mount options given ("size=1m,nr_inodes=16"): a disk that
// can be made read-only, or run out of files, for real. Mounting takes a
// superuser's right where mounts may be made; made() says whether it
// worked, why() why not.
class ScratchDisk
{
public:
    ScratchDisk(const QString &folder, const QString &options)
        : folder_(QFile::encodeName(folder)), options_(options.toUtf8())
    {
        made_ = ::mount("tallyra-test", folder_.constData(), "tmpfs", 0, options_.constData()) == 0;
        if (!made_)
            why_ = pb::SystemErrorText(errno);
    }
    ~ScratchDisk()
    {
        if (made_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    ScratchDisk(const ScratchDisk &) = delete;
    ScratchDisk &operator=(const ScratchDisk &) = delete;

    bool made() const { return made_; }
    QString why() const { return why_; }

    // Mounts it again read-only (or writable again), as the system does
    // with a disk that fails; nothing on it may be open for writing.
    bool remount(bool readOnly)
    {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        if (::mount("tallyra-test", folder_.constData(), "tmpfs", flags, options_.constData()) == 0)
            return true;
        why_ = pb::SystemErrorText(errno);
        return false;
    }

private:
    QByteArray folder_;
    QByteArray options_;
    bool made_ = false;
    QString why_;
};

} // namespace tallyra::test
