#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sqlite3.h>

#include <cstring>
#include <functional>

namespace tallyra::test
{

// A layer under SQLite for as long as it lives: every database connection
// opened meanwhile (the program's own through the driver included) reads its
// files through it, so a test can make reads of a file fail, or learn when a
// connection starts to wait for another program's lock (SQLite sleeps then).
// One at a time.
class SqliteFaults
{
public:
    enum class Fault {
        ReadError, // the disk answers an error (SQLite's I/O error)
        Garbage    // the disk answers bytes that are not what the file holds
    };

    SqliteFaults()
    {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "tallyra_test_faults";
        vfs_.szOsFile = int(sizeof(File)) + base_->szOsFile;
        vfs_.pAppData = this;
        vfs_.xOpen = &SqliteFaults::open;
        vfs_.xSleep = &SqliteFaults::sleep;
        instance() = this;
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~SqliteFaults()
    {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(base_, 1);
        instance() = nullptr;
    }
    SqliteFaults(const SqliteFaults &) = delete;
    SqliteFaults &operator=(const SqliteFaults &) = delete;

    // The next `count` reads of the database file at `path` past its first
    // page answer `fault`.
    void failReads(const QString &path, Fault fault, int count = 1)
    {
        failPath_ = QFileInfo(path).absoluteFilePath();
        fault_ = fault;
        failures_ = count;
    }
    int failuresLeft() const { return failures_; }
    // Called each time a connection sleeps while it waits for a lock.
    void onSleep(std::function<void()> f) { onSleep_ = std::move(f); }
    // Called with the absolute path of each main database file a connection
    // opens, before it is opened.
    void onOpen(std::function<void(const QString &)> f) { onOpen_ = std::move(f); }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file *real;
        const char *mainDb; // the name of a main database file (SQLite keeps it until xClose)
    };

    static SqliteFaults *&instance()
    {
        static SqliteFaults *s = nullptr;
        return s;
    }
    static sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }

    static int open(sqlite3_vfs *vfs, const char *name, sqlite3_file *f, int flags, int *outFlags)
    {
        auto *self = static_cast<SqliteFaults *>(vfs->pAppData);
        auto *file = reinterpret_cast<File *>(f);
        file->real = reinterpret_cast<sqlite3_file *>(file + 1);
        file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) ? name : nullptr;
        if (file->mainDb && self->onOpen_)
            self->onOpen_(QFileInfo(QString::fromUtf8(name)).absoluteFilePath());
        const int rc = self->base_->xOpen(self->base_, name, file->real, flags, outFlags);
        if (!file->real->pMethods) {
            f->pMethods = nullptr;
            return rc;
        }
        self->methods_ = *file->real->pMethods;
        self->methods_.xClose = [](sqlite3_file *f) {
            const int rc = real(f)->pMethods->xClose(real(f));
            f->pMethods = nullptr;
            return rc;
        };
        self->methods_.xRead = &SqliteFaults::read;
        self->methods_.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
            return real(f)->pMethods->xWrite(real(f), b, n, o);
        };
        self->methods_.xTruncate = [](sqlite3_file *f, sqlite3_int64 n) {
            return real(f)->pMethods->xTruncate(real(f), n);
        };
        self->methods_.xSync = [](sqlite3_file *f, int flags) {
            return real(f)->pMethods->xSync(real(f), flags);
        };
        self->methods_.xFileSize = [](sqlite3_file *f, sqlite3_int64 *n) {
            return real(f)->pMethods->xFileSize(real(f), n);
        };
        self->methods_.xLock = [](sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); };
        self->methods_.xUnlock = [](sqlite3_file *f, int l) {
            return real(f)->pMethods->xUnlock(real(f), l);
        };
        self->methods_.xCheckReservedLock = [](sqlite3_file *f, int *out) {
            return real(f)->pMethods->xCheckReservedLock(real(f), out);
        };
        self->methods_.xFileControl = [](sqlite3_file *f, int op, void *arg) {
            return real(f)->pMethods->xFileControl(real(f), op, arg);
        };
        self->methods_.xSectorSize = [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); };
        self->methods_.xDeviceCharacteristics = [](sqlite3_file *f) {
            return real(f)->pMethods->xDeviceCharacteristics(real(f));
        };
        if (self->methods_.iVersion >= 2) {
            self->methods_.xShmMap = [](sqlite3_file *f, int pg, int sz, int ext, void volatile **p) {
                return real(f)->pMethods->xShmMap(real(f), pg, sz, ext, p);
            };
            self->methods_.xShmLock = [](sqlite3_file *f, int o, int n, int fl) {
                return real(f)->pMethods->xShmLock(real(f), o, n, fl);
            };
            self->methods_.xShmBarrier = [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); };
            self->methods_.xShmUnmap = [](sqlite3_file *f, int del) {
                return real(f)->pMethods->xShmUnmap(real(f), del);
            };
        }
        if (self->methods_.iVersion >= 3) {
            self->methods_.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
                return real(f)->pMethods->xFetch(real(f), o, n, p);
            };
            self->methods_.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) {
                return real(f)->pMethods->xUnfetch(real(f), o, p);
            };
        }
        f->pMethods = &self->methods_;
        return rc;
    }

    static int read(sqlite3_file *f, void *buf, int n, sqlite3_int64 offset)
    {
        SqliteFaults *self = instance();
        auto *file = reinterpret_cast<File *>(f);
        // Past the header and the first page, where the file's pages of rows lie.
        if (self && self->failures_ > 0 && offset >= 4096 && file->mainDb &&
            QFileInfo(QString::fromUtf8(file->mainDb)).absoluteFilePath() == self->failPath_) {
            --self->failures_;
            if (self->fault_ == Fault::ReadError)
                return SQLITE_IOERR_READ;
            const int rc = real(f)->pMethods->xRead(real(f), buf, n, offset);
            std::memset(buf, 0x5a, size_t(n));
            return rc;
        }
        return real(f)->pMethods->xRead(real(f), buf, n, offset);
    }

    static int sleep(sqlite3_vfs *vfs, int microseconds)
    {
        auto *self = static_cast<SqliteFaults *>(vfs->pAppData);
        if (self->onSleep_)
            self->onSleep_();
        return self->base_->xSleep(self->base_, microseconds);
    }

    sqlite3_vfs *base_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
    QString failPath_;
    Fault fault_ = Fault::ReadError;
    int failures_ = 0;
    std::function<void()> onSleep_;
    std::function<void(const QString &)> onOpen_;
};

} // namespace tallyra::test
