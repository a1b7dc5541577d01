#include "platform/db/FileFault.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <sys/stat.h>

#include "platform/db/FileSystem.h"
#include "platform/runtime/SystemText.h"

namespace pb
{

namespace
{

thread_local FileFault lastFault;

// A file opened through the layer: the layer's part first, SQLite's own file
// object right behind it.
struct WatchedFile {
    sqlite3_file base;
    sqlite3_file *real;
    const char *name; // SQLite keeps it until xClose; null for a temporary file
};

// A main database file opened while a DatabaseOpens lives on the thread.
struct MainOpen {
    WatchedFile *file;
    OpenedDatabase found;
};
thread_local std::vector<MainOpen> *mainOpens = nullptr;

sqlite3_vfs *underlying = nullptr;
sqlite3_vfs layer{};

sqlite3_file *realOf(sqlite3_file *f)
{
    return reinterpret_cast<WatchedFile *>(f)->real;
}

void keep(FileOp op, const char *name, int err, sqlite3_file *real = nullptr)
{
    if (lastFault.op != FileOp::None || !name)
        return;
    // SQLite keeps the system's answer of the file's last failure: the
    // surest source when it has one (errno may have moved on since).
    int last = 0;
    if (real && real->pMethods &&
        real->pMethods->xFileControl(real, SQLITE_FCNTL_LAST_ERRNO, &last) == SQLITE_OK && last != 0)
        err = last;
    lastFault.op = op;
    lastFault.file = QFileInfo(QString::fromUtf8(name)).absoluteFilePath();
    lastFault.osError = err;
}

// Runs `work` on the file SQLite opened and keeps a failure of it as `op`,
// with errno as the work left it.
template <typename Work> int watched(sqlite3_file *f, FileOp op, Work work)
{
    sqlite3_file *real = realOf(f);
    errno = 0;
    const int rc = work(real);
    const int err = errno;
    if (rc != SQLITE_OK)
        keep(op, reinterpret_cast<WatchedFile *>(f)->name, err, real);
    return rc;
}

int watchedWrite(sqlite3_file *f, const void *buf, int n, sqlite3_int64 offset)
{
    return watched(f, FileOp::Write,
                   [&](sqlite3_file *real) { return real->pMethods->xWrite(real, buf, n, offset); });
}

int watchedTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return watched(f, FileOp::Truncate,
                   [&](sqlite3_file *real) { return real->pMethods->xTruncate(real, size); });
}

int watchedSync(sqlite3_file *f, int flags)
{
    return watched(f, FileOp::Sync, [&](sqlite3_file *real) { return real->pMethods->xSync(real, flags); });
}

int watchedClose(sqlite3_file *f)
{
    if (mainOpens)
        std::erase_if(*mainOpens,
                      [f](const MainOpen &o) { return o.file == reinterpret_cast<WatchedFile *>(f); });
    sqlite3_file *real = realOf(f);
    const int rc = real->pMethods->xClose(real);
    f->pMethods = nullptr;
    return rc;
}

// The methods of a watched file, for each version of SQLite's file methods
// the underlying file has (a file without shared memory has none of those).
const sqlite3_io_methods *watchedMethods(int version)
{
    static sqlite3_io_methods tables[4];
    static std::once_flag made;
    std::call_once(made, [] {
        for (int v = 1; v <= 3; ++v) {
            sqlite3_io_methods &m = tables[v];
            m.iVersion = v;
            m.xClose = watchedClose;
            m.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
                return realOf(f)->pMethods->xRead(realOf(f), b, n, o);
            };
            m.xWrite = watchedWrite;
            m.xTruncate = watchedTruncate;
            m.xSync = watchedSync;
            m.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) {
                return realOf(f)->pMethods->xFileSize(realOf(f), size);
            };
            m.xLock = [](sqlite3_file *f, int l) { return realOf(f)->pMethods->xLock(realOf(f), l); };
            m.xUnlock = [](sqlite3_file *f, int l) { return realOf(f)->pMethods->xUnlock(realOf(f), l); };
            m.xCheckReservedLock = [](sqlite3_file *f, int *out) {
                return realOf(f)->pMethods->xCheckReservedLock(realOf(f), out);
            };
            m.xFileControl = [](sqlite3_file *f, int op, void *arg) {
                return realOf(f)->pMethods->xFileControl(realOf(f), op, arg);
            };
            m.xSectorSize = [](sqlite3_file *f) { return realOf(f)->pMethods->xSectorSize(realOf(f)); };
            m.xDeviceCharacteristics = [](sqlite3_file *f) {
                return realOf(f)->pMethods->xDeviceCharacteristics(realOf(f));
            };
            if (v >= 2) {
                m.xShmMap = [](sqlite3_file *f, int page, int size, int extend, void volatile **p) {
                    return realOf(f)->pMethods->xShmMap(realOf(f), page, size, extend, p);
                };
                m.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
                    return realOf(f)->pMethods->xShmLock(realOf(f), offset, n, flags);
                };
                m.xShmBarrier = [](sqlite3_file *f) { realOf(f)->pMethods->xShmBarrier(realOf(f)); };
                m.xShmUnmap = [](sqlite3_file *f, int deleteFlag) {
                    return realOf(f)->pMethods->xShmUnmap(realOf(f), deleteFlag);
                };
            }
            if (v >= 3) {
                m.xFetch = [](sqlite3_file *f, sqlite3_int64 offset, int n, void **p) {
                    return realOf(f)->pMethods->xFetch(realOf(f), offset, n, p);
                };
                m.xUnfetch = [](sqlite3_file *f, sqlite3_int64 offset, void *p) {
                    return realOf(f)->pMethods->xUnfetch(realOf(f), offset, p);
                };
            }
        }
    });
    return &tables[version < 1 ? 1 : version > 3 ? 3 : version];
}

// Why the file at `name` could not be made, as errno would say it; 0 when
// nothing tells, -1 when a file is there (so its making was not what
// failed). SQLite tries a file it cannot make once more for reading only, and
// keeps what that try met (no such file): the making is asked once more, as
// SQLite asks it (through the system call it makes, which a test may
// steer), and a file made now is removed again at once. What the file
// system says of itself comes first for a read-only disk (a folder's
// permissions may refuse before it), and decides where the system told no
// reason.
int whyNotMade(const char *name)
{
    using Open = int (*)(const char *, int, int);
    const auto open = reinterpret_cast<Open>(
        underlying->xGetSystemCall ? underlying->xGetSystemCall(underlying, "open") : nullptr);
    int err = 0;
    if (open) {
        errno = 0;
        const int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(name);
        } else if (errno == EEXIST) {
            return -1;
        } else {
            err = errno;
        }
    }
    const FileSystemState fs = fileSystemAt(QFileInfo(QString::fromUtf8(name)).absolutePath());
    if (fs.readOnly)
        return EROFS;
    if (err == 0 && (fs.noInodeLeft || fs.noSpaceLeft))
        return ENOSPC;
    return err;
}

int watchedOpen(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<WatchedFile *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    file->name = name;
    const int rc = underlying->xOpen(underlying, name, file->real, flags, outFlags);
    f->pMethods = file->real->pMethods ? watchedMethods(file->real->pMethods->iVersion) : nullptr;
    // A rollback journal that could not be made (a save's first write).
    if (rc != SQLITE_OK && name && lastFault.op == FileOp::None && (flags & SQLITE_OPEN_MAIN_JOURNAL) &&
        (flags & SQLITE_OPEN_CREATE))
        if (const int err = whyNotMade(name); err >= 0)
            keep(FileOp::Create, name, err);
    if (mainOpens && rc == SQLITE_OK && f->pMethods && name && (flags & SQLITE_OPEN_MAIN_DB)) {
        OpenedDatabase found;
        found.path = QString::fromUtf8(name);
        struct stat st = {};
        if (::stat(name, &st) == 0) {
            found.device = quint64(st.st_dev);
            found.inode = quint64(st.st_ino);
        } else {
            found.moved = true;
        }
        mainOpens->push_back({file, found});
    }
    return rc;
}

int watchedDelete(sqlite3_vfs *, const char *name, int syncDir)
{
    errno = 0;
    const int rc = underlying->xDelete(underlying, name, syncDir);
    const int err = errno;
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_DELETE_NOENT)
        keep(FileOp::Delete, name, err);
    return rc;
}

} // namespace

void watchFileWork()
{
    static std::once_flag placed;
    std::call_once(placed, [] {
        underlying = sqlite3_vfs_find(nullptr);
        if (!underlying)
            return;
        layer = *underlying;
        layer.zName = "tallyra_watched";
        layer.szOsFile = int(sizeof(WatchedFile)) + underlying->szOsFile;
        layer.pNext = nullptr;
        layer.xOpen = watchedOpen;
        layer.xDelete = watchedDelete;
        sqlite3_vfs_register(&layer, 1);
    });
}

void clearFileFault()
{
    lastFault = FileFault();
}

FileFault lastFileFault()
{
    return lastFault;
}

DbError withFileFault(const DbError &error)
{
    const FileFault fault = lastFileFault();
    switch (error.kind) {
    case DbFailure::IoError:
    case DbFailure::DiskFull:
    case DbFailure::ReadOnly:
        break;
    case DbFailure::CannotOpen:
        // SQLite's own words for a journal it could not make.
        if (fault.op == FileOp::Create)
            break;
        return error;
    default:
        return error;
    }
    if (fault.op == FileOp::None)
        return error;
    DbError told = error;
    told.file = fault.file;
    told.osError = fault.osError;
    told.fileNotMade = fault.op == FileOp::Create;
    // The system's own words for it, beside SQLite's.
    if (fault.osError != 0)
        told.text += QStringLiteral("\n%1: %2")
                         .arg(QDir::toNativeSeparators(fault.file), SystemErrorText(fault.osError));
    // The driver may pass on SQLite's bare code for an I/O error: the layer
    // knows which work on the file failed.
    if (told.code == SQLITE_IOERR) {
        switch (fault.op) {
        case FileOp::Write:
            told.code = SQLITE_IOERR_WRITE;
            break;
        case FileOp::Sync:
            told.code = SQLITE_IOERR_FSYNC;
            break;
        case FileOp::Truncate:
            told.code = SQLITE_IOERR_TRUNCATE;
            break;
        case FileOp::Delete:
            told.code = SQLITE_IOERR_DELETE;
            break;
        case FileOp::Create:
        case FileOp::None:
            break;
        }
    }
    switch (fault.osError) {
    case EROFS:
        told.kind = DbFailure::ReadOnly;
        break;
    case ENOSPC:
    case EDQUOT:
        told.kind = DbFailure::DiskFull;
        break;
    default:
        break;
    }
    return told;
}

// Scopes on one thread share the list the outermost made.
DatabaseOpens::DatabaseOpens() : previous_(mainOpens)
{
    if (!mainOpens)
        mainOpens = new std::vector<MainOpen>;
}

DatabaseOpens::~DatabaseOpens()
{
    if (!previous_) {
        delete mainOpens;
        mainOpens = nullptr;
    }
}

QList<OpenedDatabase> DatabaseOpens::files() const
{
    QList<OpenedDatabase> out;
    for (const MainOpen &o : *mainOpens) {
        OpenedDatabase found = o.found;
        // SQLite compares the file it holds with what is at its path now.
        int moved = 0;
        sqlite3_file *real = o.file->real;
        if (!found.moved && real->pMethods &&
            real->pMethods->xFileControl(real, SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
            found.moved = true;
        out << found;
    }
    return out;
}

} // namespace pb
