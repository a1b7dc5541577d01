#include "app/working_copy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "app/ledger_path.h"
#include "app/ledger_schema.h"
#include "app/sqlite_file.h"

namespace
{

// Our names: the prefix, six letters or digits, the role's suffix, and what
// SQLite keeps beside a database file.
const QRegularExpression &ourNames()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^(\.(backup|restore)-[A-Za-z0-9]{6}(\.kept|\.earlier)?)(-journal|-wal|-shm)?$)"));
    return re;
}

const char *const kBeside[] = {"-journal", "-wal", "-shm"};

QByteArray patternOf(CopyRole role, int *suffix)
{
    switch (role) {
    case CopyRole::Backup:
        *suffix = 0;
        return QByteArrayLiteral(".backup-XXXXXX");
    case CopyRole::Restored:
        *suffix = 0;
        return QByteArrayLiteral(".restore-XXXXXX");
    case CopyRole::Kept:
        *suffix = 5;
        return QByteArrayLiteral(".restore-XXXXXX.kept");
    case CopyRole::Earlier:
        *suffix = 8;
        return QByteArrayLiteral(".restore-XXXXXX.earlier");
    }
    return {};
}

// Removes the file at `path` with what SQLite may have left beside it.
void removeWithWhatIsBeside(const QString &path)
{
    for (const char *beside : kBeside)
        QFile::remove(path + QLatin1String(beside));
    QFile::remove(path);
}

} // namespace

pb::HeldFile makeWorkingCopy(const QString &folder, CopyRole role, int *err)
{
    int suffix = 0;
    const QByteArray pattern = QFile::encodeName(QDir(folder).path()) + '/' + patternOf(role, &suffix);
    return pb::makeHeldFile(pattern, suffix, err);
}

bool isWorkingCopyName(const QString &name)
{
    return ourNames().match(name).hasMatch();
}

void removeFreeWorkingCopies(const QString &folder)
{
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = ourNames().match(name);
        if (!m.hasMatch())
            continue;
        const QString base = dir.filePath(m.captured(1));
        const bool besideIt = !m.captured(4).isEmpty();
        if (besideIt) {
            // Decided with its copy; alone, it goes once nobody holds it.
            if (QFileInfo(base).exists() || QFileInfo(base).isSymLink())
                continue;
            if (const pb::HeldFile alone = pb::holdIfFree(dir.filePath(name)); alone.held())
                QFile::remove(alone.path());
            continue;
        }
        // A restore's record: what it did is known only once the ledger's
        // journal is taken care of.
        if (m.captured(2) == QLatin1String("restore") && m.captured(3) != QLatin1String(".kept"))
            continue;
        if (const pb::HeldFile copy = pb::holdIfFree(base); copy.held())
            removeWithWhatIsBeside(base);
    }
}

namespace
{

// Whether the database file held in `other` holds what the ledger holds: the
// same length and bytes, but for the fields of the first page's header that
// count the changes to the file and to its schema and say which version of
// SQLite wrote it last (bytes 24-27, 40-43 and 92-99). So are a copy made through SQLite's backup interface
// and its source. The ledger is read under its shared lock, through SQLite's own handle (closing a descriptor
// of our own would drop the locks the process holds on it).
bool sameAsLedger(const QString &ledger, const pb::HeldFile &other)
{
    sqlite3 *raw = nullptr;
    const int rc =
        sqlite3_open_v2(QFile::encodeName(ledger).constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    sqlitefile::Db db(raw);
    if (rc != SQLITE_OK || sqlite3_exec(db.get(), "BEGIN; SELECT count(*) FROM sqlite_master", nullptr,
                                        nullptr, nullptr) != SQLITE_OK)
        return false;
    struct EndRead {
        sqlite3 *db;
        ~EndRead() { sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr); }
    } endRead{db.get()};
    sqlite3_file *handle = nullptr;
    sqlite3_int64 size = 0;
    struct stat st = {};
    if (sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_FILE_POINTER, &handle) != SQLITE_OK || !handle ||
        !handle->pMethods || handle->pMethods->xFileSize(handle, &size) != SQLITE_OK ||
        ::fstat(other.fd(), &st) != 0 || st.st_size != size || size < 100)
        return false;
    constexpr int kChunk = 1 << 20;
    QByteArray mine(kChunk, '\0'), theirs(kChunk, '\0');
    for (sqlite3_int64 at = 0; at < size; at += kChunk) {
        const int n = int(qMin<sqlite3_int64>(kChunk, size - at));
        if (handle->pMethods->xRead(handle, mine.data(), n, at) != SQLITE_OK ||
            ::pread(other.fd(), theirs.data(), n, at) != n)
            return false;
        if (at == 0)
            for (int i : {24, 25, 26, 27, 40, 41, 42, 43, 92, 93, 94, 95, 96, 97, 98, 99})
                mine[i] = theirs[i];
        if (std::memcmp(mine.constData(), theirs.constData(), n) != 0)
            return false;
    }
    return true;
}

struct StatOf {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
};

StatOf statOf(const QString &path)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size};
}

StatOf statOf(const pb::HeldFile &file)
{
    struct stat st = {};
    if (::fstat(file.fd(), &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size};
}

bool renameFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A name beside `path` that nothing has: `path` + "." + date and time.
QString freeNameBeside(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = path + u'.' + stamp;
    for (int n = 2; statOf(name).exists; ++n)
        name = path + u'.' + stamp + u'-' + QString::number(n);
    return name;
}

enum class Outcome { NotDone, Done, Unknown };

} // namespace

QString finishInterruptedRestore(const QString &ledger)
{
    const QFileInfo info(ledger);
    const QDir dat = info.absoluteDir();
    const QString live = info.absoluteFilePath();
    const QString kept = keptLedgerOf(live);
    std::vector<pb::HeldFile> restored, earlier;
    for (const QString &name : dat.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = ourNames().match(name);
        if (!m.hasMatch() || !m.captured(4).isEmpty() || m.captured(2) != QLatin1String("restore") ||
            m.captured(3) == QLatin1String(".kept"))
            continue;
        // Held: its restore is still at work.
        pb::HeldFile file = pb::holdIfFree(dat.filePath(name));
        if (file.held())
            (m.captured(3).isEmpty() ? restored : earlier).push_back(std::move(file));
    }
    if (restored.empty() && earlier.empty())
        return {};

    Outcome outcome = Outcome::NotDone;
    QString keptAside; // the earlier ".bak", kept under a name of its own
    for (pb::HeldFile &before : earlier) {
        const StatOf was = statOf(before);
        const StatOf bak = statOf(kept);
        const bool hadOne = was.size > 0;
        // ".bak" is still the earlier one (or there was none): the ledger was not touched.
        if (!bak.exists || (bak.device == was.device && bak.inode == was.inode)) {
            if (!bak.exists && hadOne)
                renameFile(before.path(), kept);
            else
                QFile::remove(before.path());
            continue;
        }
        const pb::HeldFile bakHeld = pb::holdIfFree(kept);
        if (bakHeld.held() && sameAsLedger(live, bakHeld)) {
            // Taken back, or never written: ".bak" is the ledger as it is.
            if (hadOne) {
                renameFile(before.path(), kept);
            } else {
                QFile::remove(kept);
                QFile::remove(before.path());
            }
            continue;
        }
        // The restore removes its copy of the backup only once the ledger is replaced.
        bool replaced = restored.empty();
        for (const pb::HeldFile &copy : restored)
            replaced = replaced || sameAsLedger(live, copy);
        if (replaced) {
            // As at the end of a restore: its ".bak" stays, the earlier one goes.
            QFile::remove(before.path());
            QFile::setPermissions(live, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            if (outcome == Outcome::NotDone)
                outcome = Outcome::Done;
            continue;
        }
        outcome = Outcome::Unknown;
        if (hadOne) {
            const QString aside = freeNameBeside(kept);
            if (renameFile(before.path(), aside))
                keptAside = aside;
        } else {
            QFile::remove(before.path());
        }
    }
    // The copies of the backup chosen: the backup itself is where it was.
    for (const pb::HeldFile &copy : restored)
        removeWithWhatIsBeside(copy.path());

    const QString file = QDir::toNativeSeparators(live);
    switch (outcome) {
    case Outcome::NotDone:
        return QStringLiteral("上次执行的“恢复备份”没有完成（程序在恢复途中被中断），帐本数据文件 %1 "
                              "仍是恢复之前的内容，没有改动；恢复途中留下的临时文件已删除。\r\n"
                              "如仍要恢复，请登录后重新执行“恢复备份”。")
            .arg(file);
    case Outcome::Done:
        return QStringLiteral(
                   "上次执行的“恢复备份”已经完成，但程序在结束前被中断，没能告诉您：帐本数据文件 %1 "
                   "现在是所选备份的内容。\r\n"
                   "帐本在这次恢复之前的内容另存为 %2，留作备用；确认不再需要后可以删除它。")
            .arg(file, QDir::toNativeSeparators(kept));
    case Outcome::Unknown:
        return QStringLiteral("上次执行的“恢复备份”在途中被中断，之后帐本数据文件 %1 又被改动过"
                              "（例如另一位用户在这期间使用了本软件），程序无法判断那次恢复是否已经完成，"
                              "因此没有删除任何可能还有用的文件。\r\n"
                              "帐本在那次恢复之前的内容另存为 %2%3。"
                              "请登录后核对帐本中的数据；确认不再需要后，可以删除这些文件。")
            .arg(file, QDir::toNativeSeparators(kept),
                 keptAside.isEmpty() ? QString()
                                     : QStringLiteral("，再早一次恢复之前的内容另存为 %1")
                                           .arg(QDir::toNativeSeparators(keptAside)));
    }
    return {};
}
