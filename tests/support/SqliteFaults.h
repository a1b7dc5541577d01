#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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
    // page, after `skip` more that go through, answer `fault`.
    void failReads(const QString &path, Fault fault, int count = 1, int skip = 0)
    {
        failPath_ = QFileInfo(path).absoluteFilePath();
        fault_ = fault;
        failures_ = count;
        skip_ = skip;
    }
    int failuresLeft() const { return failures_; }
    // The writes of the database file at `path`, after `skip` that go
    // through, answer SQLite's I/O error (or `code`, such as SQLITE_FULL for
    // a full disk) until `count` have failed.
    void failWrites(const QString &path, int count, int skip = 0, int code = SQLITE_IOERR_WRITE)
    {
        writePath_ = QFileInfo(path).absoluteFilePath();
        writeFailures_ = count;
        writeSkip_ = skip;
        writeCode_ = code;
    }
    int writeFailuresLeft() const { return writeFailures_; }
    // Every open of the file at `path` (a database or any file beside it)
    // answers SQLite's cannot-open error, as for a file nobody may read,
    // until called with "".
    void failOpens(const QString &path)
    {
        openPath_ = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    }
    int failedOpens() const { return failedOpens_; }
    // How many reads of the database file at `path` past its first page
    // connections made since the layer was put in place.
    int readsOf(const QString &path) const { return reads_.value(QFileInfo(path).absoluteFilePath()); }
    // Waits for another program's lock pass at once: SQLite counts the time
    // it waited from the sleeps it asked for, not from the clock.
    void skipSleeps(bool skip = true) { skipSleeps_ = skip; }
    // Called before each write, truncation and sync of any file (a
    // database or its journal), with the file's name.
    void onChange(std::function<void(const QString &)> f) { onChange_ = std::move(f); }
    // Called each time a connection sleeps while it waits for a lock.
    void onSleep(std::function<void()> f) { onSleep_ = std::move(f); }
    // How long, in microseconds, the connections asked to sleep since the
    // layer was put in place (slept or not).
    long long sleepAsked() const { return sleepAsked_; }
    // Called with the absolute path of each main database file a connection
    // opens, before it is opened.
    void onOpen(std::function<void(const QString &)> f) { onOpen_ = std::move(f); }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file *real;
        const char *mainDb; // the name of a main database file (SQLite keeps it until xClose)
        const char *name;   // the name of any file (null for a temporary one)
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
        if (name && !self->openPath_.isEmpty() &&
            QFileInfo(QString::fromUtf8(name)).absoluteFilePath() == self->openPath_) {
            ++self->failedOpens_;
            f->pMethods = nullptr;
            return SQLITE_CANTOPEN;
        }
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
        file->name = name;
        self->methods_.xWrite = &SqliteFaults::write;
        self->methods_.xTruncate = [](sqlite3_file *f, sqlite3_int64 n) {
            changing(f);
            return real(f)->pMethods->xTruncate(real(f), n);
        };
        self->methods_.xSync = [](sqlite3_file *f, int flags) {
            changing(f);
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

    static QString mainDbPath(sqlite3_file *f)
    {
        const char *name = reinterpret_cast<File *>(f)->mainDb;
        return name ? QFileInfo(QString::fromUtf8(name)).absoluteFilePath() : QString();
    }

    // Whether one more may go through before the faults start.
    static bool passes(int &skip)
    {
        if (skip <= 0)
            return false;
        --skip;
        return true;
    }

    static void changing(sqlite3_file *f)
    {
        SqliteFaults *self = instance();
        const char *name = reinterpret_cast<File *>(f)->name;
        if (self && self->onChange_ && name)
            self->onChange_(QString::fromUtf8(name));
    }

    static int write(sqlite3_file *f, const void *b, int n, sqlite3_int64 o)
    {
        changing(f);
        SqliteFaults *self = instance();
        if (self && self->writeFailures_ > 0 && mainDbPath(f) == self->writePath_) {
            if (!passes(self->writeSkip_)) {
                --self->writeFailures_;
                return self->writeCode_;
            }
        }
        return real(f)->pMethods->xWrite(real(f), b, n, o);
    }

    static int read(sqlite3_file *f, void *buf, int n, sqlite3_int64 offset)
    {
        SqliteFaults *self = instance();
        // Past the header and the first page, where the file's pages of rows lie.
        const QString path = offset >= 4096 && self ? mainDbPath(f) : QString();
        if (!path.isEmpty())
            ++self->reads_[path];
        if (!path.isEmpty() && self->failures_ > 0 && path == self->failPath_ && !passes(self->skip_)) {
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
        self->sleepAsked_ += microseconds;
        if (self->onSleep_)
            self->onSleep_();
        return self->skipSleeps_ ? microseconds : self->base_->xSleep(self->base_, microseconds);
    }

    sqlite3_vfs *base_ = nullptr;
    sqlite3_vfs vfs_{};
    sqlite3_io_methods methods_{};
    QString failPath_;
    Fault fault_ = Fault::ReadError;
    int failures_ = 0;
    int skip_ = 0;
    QString writePath_;
    int writeFailures_ = 0;
    int writeSkip_ = 0;
    int writeCode_ = SQLITE_IOERR_WRITE;
    QString openPath_;
    int failedOpens_ = 0;
    QHash<QString, int> reads_;
    bool skipSleeps_ = false;
    long long sleepAsked_ = 0;
    std::function<void(const QString &)> onChange_;
    std::function<void()> onSleep_;
    std::function<void(const QString &)> onOpen_;
};

} // namespace tallyra::test
