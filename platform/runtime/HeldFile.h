#pragma once

#include <QByteArray>
#include <QString>

#include <utility>

namespace pb
{

// A file held with an exclusive flock() on its open file for as long as this
// lives (or until release()). The system drops the lock when its holder
// ends, however it ends, so a file nobody holds is one nobody works on any
// more: what a program stopped half-way left behind, which another may
// remove. The locks are flock()'s, apart from the fcntl() locks SQLite takes
// on the same files.
class HeldFile
{
public:
    HeldFile() = default;
    HeldFile(int fd, QString path) : fd_(fd), path_(std::move(path)) {}
    HeldFile(HeldFile &&other) noexcept;
    HeldFile &operator=(HeldFile &&other) noexcept;
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;
    ~HeldFile() { release(); }

    bool held() const { return fd_ >= 0; }
    const QString &path() const { return path_; }
    int fd() const { return fd_; }
    // Whether the file's path still names the file held (it was not removed,
    // moved away or replaced meanwhile).
    bool stillAtPath() const;
    // Lets the file go (its lock with it); the file itself stays.
    void release();
    // Follows the file held to a new name it was given.
    void renamedTo(const QString &path) { path_ = path; }

private:
    int fd_ = -1;
    QString path_;
};

// A new empty file named after `pattern` (a path whose name holds "XXXXXX",
// followed by `suffixLength` more bytes), readable and writable by its owner
// alone, held. Another program clearing what nobody holds may take a new
// file before it is held: a new one is made then. Not held on failure, with
// errno's value in `err`.
HeldFile makeHeldFile(const QByteArray &pattern, int suffixLength, int *err);

// Opens the regular file at `path` (never through a link, never waiting on a
// pipe) and holds it, when nobody else holds it; not held otherwise.
HeldFile holdIfFree(const QString &path);

} // namespace pb
