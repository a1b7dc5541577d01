#include "app/ledger_schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QUrl>

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/ledger_path.h"
#include "app/sqlite_file.h"
#include "app/working_copy.h"
#include "platform/db/FileSystem.h"
#include "platform/db/LockWait.h"
#include "platform/win/Registry.h"

namespace
{

// Opens the file at `path` for reading only when it is a regular file (or a
// link to one), and never waits: an ordinary open of a pipe put in the
// ledger's place would wait until something writes into it.
bool openRegularFile(QFile &file, const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st = {};
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Swapped for a pipe in between: the open does not wait, the check after it refuses.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

struct Column {
    const char *name;
    const char *decl;
};

struct Table {
    const char *name;
    std::vector<Column> columns;
};

// Text columns compare like the program's SQL expects: without regard to case.
#define TXT(n) "VARCHAR(" #n ") COLLATE NOCASE"

// Column order matters for Purchase: the purchase list selects all its columns.
const std::vector<Table> &tables()
{
    static const std::vector<Table> t = {
        {"Sale",
         {{"ID", "INTEGER NOT NULL PRIMARY KEY"},
          {"OrderNo", TXT(30)},
          {"ClientID", "INTEGER"},
          {"PName", "INTEGER"},
          {"Qty", "REAL"},
          {"Price", "REAL"},
          {"Amount", "REAL"},
          {"Unpaid", "REAL"},
          {"Paid", "REAL"},
          {"Status", TXT(10)},
          {"Comments", TXT(200)},
          {"ShippingMethod", TXT(10)},
          {"OrderTime", "DATETIME DEFAULT (datetime('now','localtime'))"},
          {"PayTime", "DATETIME"},
          {"Handled", TXT(10)},
          {"DeliveryNo", TXT(20)},
          {"DeliveryCmp", TXT(10)},
          {"isPhoneOrder", TXT(1)},
          {"PreparedBy", TXT(50)},
          {"Remark", TXT(10)}}},
        {"Purchase",
         {{"ID", "INTEGER NOT NULL PRIMARY KEY"},
          {"DealTime", "DATETIME"},
          {"PName", "INTEGER"},
          {"Qty", "REAL"},
          {"Price", "REAL"},
          {"Amount", "REAL"},
          {"Ispay", TXT(1)},
          {"Supplier", TXT(10)},
          {"Handled", TXT(10)},
          {"Supplierno", TXT(30)},
          {"PreparedBy", TXT(50)},
          {"Remark", TXT(10)}}},
        {"Client",
         {{"ID", "INTEGER NOT NULL PRIMARY KEY"},
          {"ClientClass", TXT(10)},
          {"Username", "INTEGER"},
          {"Alipay", TXT(100)},
          {"Consignee", TXT(50)},
          {"Address", TXT(255)},
          {"Tel", TXT(20)},
          {"Phone", TXT(20)},
          {"ClientRemark", TXT(255)},
          {"QQ", TXT(30)},
          {"Email", TXT(50)}}},
        {"staging",
         {{"id", "INTEGER PRIMARY KEY AUTOINCREMENT"},
          {"saleid", "INTEGER"},
          {"paytime", "DATETIME"},
          {"payamount", "REAL"},
          {"remark", TXT(255)}}},
        {"DictDetail",
         {{"ID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
          {"Class", TXT(20)},
          {"DCode", "INTEGER"},
          {"DName", TXT(255)},
          {"DZJM", TXT(20)},
          {"Referred", TXT(10)}}},
        {"Config", {{"F_Key", TXT(50)}, {"F_Val", TXT(255)}}},
        // OpPassword holds an Argon2id hash string (about 100 characters).
        {"Operators",
         {{"ID", "INTEGER PRIMARY KEY AUTOINCREMENT"},
          {"OpName", TXT(50)},
          {"OpPassword", TXT(255)},
          {"AutoLogin", "INTEGER DEFAULT 0"},
          {"Flag", TXT(1) " DEFAULT '0'"}}},
        {"Purview", {{"OperID", "INTEGER"}, {"FuncId", "INTEGER"}, {"Flag", "INTEGER"}}},
        {"Func", {{"FuncID", "INTEGER"}, {"FuncName", TXT(50)}}},
        {"RecentItem",
         {{"pID", "INTEGER"},
          {"col1", TXT(255)},
          {"col2", TXT(255)},
          {"col3", TXT(255)},
          {"col4", TXT(255)}}},
    };
    return t;
}

#undef TXT

// Rows the program expects to find in a new ledger.
const char *const kFixedRows[] = {
    // Order states, known to the sale editor by their ids.
    "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (74, 'status', 1, '未付款', '')",
    "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (75, 'status', 2, '分期付款', '')",
    "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (76, 'status', 3, '已付清', '')",
    // "All" for the query drop-downs; no other row may be named 全部.
    "INSERT INTO DictDetail (ID, Class, DCode, DName, Referred) VALUES (1, 'All', 1, '全部', '')",
    "INSERT INTO Config (F_Key, F_Val) VALUES ('Version', '1')",
    "INSERT INTO Config (F_Key, F_Val) VALUES ('Company', '我的小店')",
    "INSERT INTO Config (F_Key, F_Val) VALUES ('Payway', '0')",
    // Admin starts without a password; 全部 only serves the operator drop-down
    // (its Flag keeps it out of the login list and puts it first there).
    "INSERT INTO Operators (ID, OpName, OpPassword, AutoLogin, Flag) VALUES (1, 'Admin', '', 0, '0')",
    "INSERT INTO Operators (ID, OpName, OpPassword, AutoLogin, Flag) VALUES (2, '全部', '', 0, '1')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (1, '销售记录')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (2, '进货记录')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (3, '客户资料')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (4, '库存查询')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (5, '利润分析')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (6, '数据字典')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (7, '数据备份')",
    "INSERT INTO Func (FuncID, FuncName) VALUES (8, '数据恢复')",
    // The administrator holds every right at delivery (the dictionary, backup and
    // restore commands need their rows for Admin too).
    "INSERT INTO Purview (OperID, FuncId, Flag) SELECT 1, FuncID, 1 FROM Func",
};

// What a failed read of a ledger file says about it: a file that is no
// database at all is no ledger; one that says it is a database and cannot be
// read is damaged.
LedgerFileState stateOfFailure(int rc)
{
    switch (pb::classifyDbFailure(rc, {})) {
    case pb::DbFailure::Busy:
        return LedgerFileState::Busy;
    case pb::DbFailure::Damaged:
        return (rc & 0xff) == SQLITE_NOTADB ? LedgerFileState::NotLedger : LedgerFileState::DamagedUnreadable;
    default:
        return LedgerFileState::Unreadable;
    }
}

} // namespace

QStringList ledgerTableNames()
{
    QStringList names;
    for (const Table &t : tables())
        names << QString::fromLatin1(t.name);
    return names;
}

QStringList ledgerSchemaStatements()
{
    QStringList out;
    for (const Table &t : tables()) {
        QStringList cols;
        for (const Column &c : t.columns)
            cols << QStringLiteral("%1 %2").arg(QString::fromLatin1(c.name), QString::fromLatin1(c.decl));
        out << QStringLiteral("CREATE TABLE %1 (%2)")
                   .arg(QString::fromLatin1(t.name), cols.join(QStringLiteral(", ")));
    }
    for (const char *row : kFixedRows)
        out << QString::fromUtf8(row);
    return out;
}

LedgerFileState checkLedgerFile(const QString &path, QString *detail)
{
    const QFileInfo info(path);
    if (!info.exists())
        return info.isSymLink() ? LedgerFileState::LinkToNothing : LedgerFileState::Missing;
    if (!info.isFile() || !info.isReadable())
        return LedgerFileState::Unreadable;

    sqlite3 *raw = nullptr;
    int rc = openForReading(info.absoluteFilePath(), &raw);
    sqlitefile::Db db(raw);
    if (rc != SQLITE_OK) {
        if (detail)
            *detail = sqlitefile::errorText(raw, rc);
        return stateOfFailure(rc);
    }

    // Every table with every column the program uses must be there.
    for (const Table &t : tables()) {
        sqlite3_stmt *stmt = nullptr;
        const QByteArray sql =
            QStringLiteral("PRAGMA table_info(%1)").arg(QString::fromLatin1(t.name)).toUtf8();
        rc = sqlite3_prepare_v2(db.get(), sql.constData(), -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            if (detail)
                *detail = sqlitefile::errorText(db.get(), rc);
            sqlite3_finalize(stmt);
            return stateOfFailure(rc);
        }
        QSet<QString> have;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            have.insert(
                QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 1))).toLower());
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) {
            if (detail)
                *detail = sqlitefile::errorText(db.get(), rc);
            return stateOfFailure(rc);
        }
        for (const Column &c : t.columns) {
            if (!have.contains(QString::fromLatin1(c.name).toLower())) {
                if (detail)
                    *detail =
                        QStringLiteral("%1.%2").arg(QString::fromLatin1(t.name), QString::fromLatin1(c.name));
                return LedgerFileState::NotLedger;
            }
        }
    }

    return ledgerFileWritable(path) ? LedgerFileState::Ok : LedgerFileState::ReadOnly;
}

namespace
{

bool isPowerOfTwo(quint32 v)
{
    return v != 0 && (v & (v - 1)) == 0;
}

// What playing a rollback journal back would do to a file, read the way
// SQLite reads a hot journal. The journal is a list of segments; each begins
// with a header padded to the sector size: 8 magic bytes, the number of page
// records that follow (0xFFFFFFFF: up to the end of the file), the nonce the
// records' checksums start from, the database's size in pages when the save
// began, and, in the first header only, the sector size and the page size.
// Each record is a page number, the page as it was when the save began, and a
// checksum (the nonce plus every 200th byte of the page, counted from the
// end). A hot journal is one whose first byte is not zero (SQLite writes the
// magic only once the records before it are on disk); playing it truncates
// the file to the size it had when the save began, then writes back each
// record up to the first one that does not check out.
struct JournalFacts {
    bool plays = false;   // SQLite would play it back
    quint32 pageSize = 0; // the page size it was written with (0: not recorded)
    quint32 originalPages = 0;
    // Page 1 as it was when the save began, when the save had changed it.
    std::optional<QByteArray> page1;
};

JournalFacts readJournal(QFile &journal, quint32 filePageSize)
{
    static const QByteArray magic = QByteArray::fromHex("d9d505f920a163d7");
    JournalFacts facts;
    const qint64 size = journal.size();
    const QByteArray first = journal.read(28);
    if (first.size() < 28 || !first.startsWith(magic))
        return facts; // empty, never synced, or no header: nothing is played
    const quint32 sectorSize = sqlitefile::bigEndian(first, 20);
    facts.pageSize = sqlitefile::bigEndian(first, 24);
    const quint32 pageSize = facts.pageSize ? facts.pageSize : filePageSize;
    if (pageSize < 512 || pageSize > 65536 || !isPowerOfTwo(pageSize) || sectorSize < 32 ||
        sectorSize > 65536 || !isPowerOfTwo(sectorSize) || size < qint64(sectorSize))
        return facts; // SQLite stops at such a header before touching the file
    facts.plays = true;
    facts.originalPages = sqlitefile::bigEndian(first, 16);

    const qint64 recordSize = qint64(pageSize) + 8;
    const quint32 lockPage = quint32(0x40000000 / pageSize) + 1;
    qint64 at = 0;
    while (true) {
        at = (at + sectorSize - 1) / sectorSize * sectorSize;
        if (at + sectorSize > size || !journal.seek(at))
            break;
        const QByteArray header = journal.read(20);
        if (header.size() < 20 || !header.startsWith(magic))
            break;
        quint32 records = sqlitefile::bigEndian(header, 8);
        const quint32 nonce = sqlitefile::bigEndian(header, 12);
        at += sectorSize;
        // Records not yet counted (0) are never played back; they are read
        // all the same, for a page 1 among them is still the page as it was.
        const bool counted = records != 0;
        if (records == 0 || records == 0xFFFFFFFF)
            records = quint32((size - at) / recordSize);
        for (quint32 i = 0; i < records; ++i) {
            if (!journal.seek(at))
                return facts;
            const QByteArray record = journal.read(recordSize);
            if (record.size() < recordSize)
                return facts;
            const quint32 page = sqlitefile::bigEndian(record, 0);
            if (page == 0 || page == lockPage)
                return facts;
            quint32 sum = nonce;
            for (qint64 k = qint64(pageSize) - 200; k > 0; k -= 200)
                sum += quint8(record.at(4 + k));
            if (sum != sqlitefile::bigEndian(record, 4 + pageSize))
                return facts;
            if (page == 1) {
                facts.page1 = record.mid(4, pageSize);
                return facts;
            }
            at += recordSize;
        }
        if (!counted)
            break;
    }
    return facts;
}

// Renames the journal to "<journal>.<date-time>" (with a number when that is
// taken), never over another file.
void setJournalAside(JournalRecovery &r)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = r.journal + u'.' + stamp;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = r.journal + u'.' + stamp + u'-' + QString::number(n);
    QFile file(r.journal);
    if (file.rename(target)) {
        r.outcome = JournalRecovery::SetAside;
        r.setAsideAs = target;
    } else {
        r.outcome = JournalRecovery::CannotSetAside;
        r.detail = file.errorString();
    }
}

const QString kBackupKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\tallyra\\Backup");

} // namespace

// Nothing in a journal names the file it was written for, so ownership is
// decided by what holds between a journal and the contents of its own file
// at every instant of a save, whichever instant the save was cut short at
// (and however the two files were copied or moved since):
// - the file is a database with the journal's page size;
// - SQLite writes page 1 into the file only while committing, raising the
//   change counter (bytes 24-27, repeated in bytes 92-95) by one at each
//   write. So when the journal holds page 1 as it was, the file's page 1 is
//   either still that very page, or one with a higher counter; a lower
//   counter is an older file, an equal one with other bytes another file;
// - when the journal has no page 1, the save never changed page 1, so the
//   file's header is still the one of the save's start: its page count
//   (valid when bytes 92-95 equal the counter) is the size the journal
//   recorded, and the file is at least that long (it only grows before the
//   commit).
// An older copy of this very ledger renamed into place, of the length the
// ledger had when the save began, where the save had not changed page 1,
// passes all of these: nothing in the two files tells it from the ledger.
// The times of the files are no rule: a copy of the ledger together with
// its journal is born after the journal was written, and still its own.
bool journalBelongsToFile(const QString &journal, const QString &path, QString *why)
{
    auto no = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    QFile j;
    if (!openRegularFile(j, journal) || j.size() == 0)
        return true; // nothing SQLite could play either
    QFile file;
    QByteArray page1;
    if (openRegularFile(file, path))
        page1 = file.read(100);
    const bool database = sqlitefile::isDatabaseHeader(page1);
    const JournalFacts facts = readJournal(j, database ? sqlitefile::headerPageSize(page1) : 0);
    if (!facts.plays)
        return true;
    if (!database)
        return no(QStringLiteral("帐本文件不是数据库文件。"));
    const quint32 pageSize = sqlitefile::headerPageSize(page1);
    if (facts.pageSize != 0 && facts.pageSize != pageSize)
        return no(QStringLiteral("日志按每页 %1 字节写成，帐本文件每页 %2 字节。")
                      .arg(facts.pageSize)
                      .arg(pageSize));

    const quint32 counter = sqlitefile::bigEndian(page1, 24);
    const bool counterValid = sqlitefile::bigEndian(page1, 92) == counter;
    if (facts.page1) {
        const quint32 was = sqlitefile::bigEndian(*facts.page1, 24);
        const quint32 ahead = counter - was;
        if (ahead == 0) {
            page1 += file.read(pageSize - page1.size());
            if (page1 != *facts.page1)
                return no(
                    QStringLiteral("帐本文件的修改计数与日志相同（%1），首页内容却不同。").arg(counter));
        } else if (ahead >= 0x80000000u) {
            return no(QStringLiteral("帐本文件的修改计数（%1）小于日志开始时的（%2）：帐本文件更旧。")
                          .arg(counter)
                          .arg(was));
        } else if (!counterValid) {
            return no(QStringLiteral("帐本文件的首页不是由一次保存写成的。"));
        }
        return true;
    }
    const quint32 pages = sqlitefile::bigEndian(page1, 28);
    if (counterValid && pages != facts.originalPages)
        return no(QStringLiteral("日志开始时帐本为 %1 页，帐本文件头记载 %2 页。")
                      .arg(facts.originalPages)
                      .arg(pages));
    if (file.size() < qint64(facts.originalPages) * pageSize)
        return no(QStringLiteral("日志开始时帐本为 %1 页，帐本文件只有 %2 字节。")
                      .arg(facts.originalPages)
                      .arg(file.size()));
    return true;
}

namespace
{

// A journal that is empty, or whose first byte is zero: SQLite plays nothing
// of it.
bool journalPlaysNothing(const QString &journal)
{
    QFile j;
    char first = 0;
    return openRegularFile(j, journal) && (j.size() == 0 || (j.getChar(&first) && first == 0));
}

} // namespace

JournalRecovery recoverLedgerJournal(const QString &path)
{
    JournalRecovery r;
    const QFileInfo info(path);
    r.journal = journalOf(info.absoluteFilePath());
    const QFileInfo journal(r.journal);
    if (!journal.exists())
        return r;
    // Nothing could play it back, nor write a journal there: left as it is.
    if (!notAFileAt(r.journal).isEmpty()) {
        r.outcome = JournalRecovery::NotAFile;
        return r;
    }
    if (!info.exists()) {
        // A journal that holds nothing cannot be played into a new ledger.
        if (journal.size() > 0) {
            r.ledgerMissing = true;
            setJournalAside(r);
        }
        return r;
    }
    if (!info.isFile())
        return r;
    QString why;
    if (!journalBelongsToFile(r.journal, path, &why)) {
        setJournalAside(r);
        if (r.outcome == JournalRecovery::SetAside)
            r.detail = why;
        return r;
    }
    if (!ledgerFileWritable(path))
        return r;
    sqlite3 *raw = nullptr;
    const QByteArray native = QFile::encodeName(info.absoluteFilePath());
    int rc = sqlite3_open_v2(native.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlitefile::Db db(raw);
    if (rc == SQLITE_OK) {
        pb::waitForLocks(db.get());
        rc = sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        // A journal whose owner is still writing holds the ledger locked: it
        // is waited for as a connection waits, and then left as it is. The
        // ledger itself opened: a file SQLite cannot open now is the journal.
        r.outcome = JournalRecovery::Failed;
        if (sqlitefile::isBusy(rc))
            r.outcome = JournalRecovery::Busy;
        else if ((rc & 0xff) == SQLITE_CANTOPEN && QFileInfo::exists(r.journal))
            r.outcome = JournalRecovery::Unreadable;
        r.detail = sqlitefile::errorText(db.get(), rc);
        return r;
    }
    if (!QFileInfo::exists(r.journal)) {
        r.outcome = JournalRecovery::RolledBack;
        return r;
    }
    // A journal SQLite does not play (a save stopped before its journal was
    // first written through) is never needed again. Under the ledger's write
    // lock no save of any program is writing it: it goes then.
    if (journalPlaysNothing(r.journal)) {
        sqlite3_busy_timeout(db.get(), 0);
        if (sqlite3_exec(db.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
            if (journalPlaysNothing(r.journal))
                QFile::remove(r.journal);
            sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    return r;
}

QString unfinishedSaveBeside(const QString &path)
{
    const QString journal = journalOf(path);
    QFile j;
    char first = 0;
    if (openRegularFile(j, journal) && j.getChar(&first) && first != 0)
        return journal;
    const QString wal = path + QStringLiteral("-wal");
    if (isWalFile(path) && QFileInfo(wal).size() > 0)
        return wal;
    return QString();
}

bool isWalFile(const QString &path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return false;
    const QByteArray header = file.read(100);
    return sqlitefile::isDatabaseHeader(header) && (header.at(18) == 2 || header.at(19) == 2);
}

bool headerSaysWal(sqlite3 *db)
{
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        return false;
    QByteArray header(100, '\0');
    const int rc = file->pMethods->xRead(file, header.data(), int(header.size()), 0);
    return (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ) && sqlitefile::isDatabaseHeader(header) &&
           (header.at(18) == 2 || header.at(19) == 2);
}

int openForReading(const QString &path, sqlite3 **db)
{
    // The header is read through SQLite's own descriptor: closing one of our
    // own on a file the program has open through SQLite would drop the locks
    // the process holds on it.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const int rc =
        sqlite3_open_v2(QFile::encodeName(absolute).constData(), db, SQLITE_OPEN_READONLY, nullptr);
    // With saves in its -wal, the main file alone is not the database: read
    // as SQLite reads it (for the ledger; a file chosen by the user is
    // refused before, see unfinishedSaveBeside).
    if (rc != SQLITE_OK || !headerSaysWal(*db) || QFileInfo(absolute + QStringLiteral("-wal")).size() > 0) {
        pb::waitForLocks(*db);
        return rc;
    }
    sqlite3_close(*db);
    *db = nullptr;
    const QByteArray uri = QUrl::fromLocalFile(absolute).toEncoded() + QByteArrayLiteral("?immutable=1");
    return sqlite3_open_v2(uri.constData(), db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
}

int setRollbackJournal(sqlite3 *db, QString *mode)
{
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &stmt, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW && mode)
        *mode = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return rc;
}

bool keepRollbackJournal(const QString &path, QString *detail)
{
    if (!isWalFile(path))
        return true;
    sqlite3 *raw = nullptr;
    const QByteArray native = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    int rc = sqlite3_open_v2(native.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    sqlitefile::Db db(raw);
    QString mode;
    if (rc == SQLITE_OK) {
        pb::waitForLocks(db.get());
        rc = setRollbackJournal(db.get(), &mode);
    }
    if (mode.compare(QStringLiteral("delete"), Qt::CaseInsensitive) == 0)
        return true;
    if (detail)
        *detail = rc == SQLITE_ROW || rc == SQLITE_DONE ? QStringLiteral("journal_mode=") + mode
                                                        : sqlitefile::errorText(db.get(), rc);
    return false;
}

void rememberBackupFolder(const QString &folder)
{
    const QString absolute = QDir(folder).absolutePath();
    if (rememberedBackupFolder() != absolute)
        pb::RegistrySet(kBackupKey, QStringLiteral("Folder"), pb::RegType::String, absolute);
}

QString rememberedBackupFolder()
{
    QString folder;
    return pb::RegistryGet(kBackupKey, QStringLiteral("Folder"), folder) == 1 ? folder : QString();
}

char writeBarringAttribute(const QString &path)
{
    struct statx sx = {};
    if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BASIC_STATS, &sx) != 0)
        return 0;
    const auto set = sx.stx_attributes & sx.stx_attributes_mask;
    if (set & STATX_ATTR_IMMUTABLE)
        return 'i';
    if (set & STATX_ATTR_APPEND)
        return 'a';
    return 0;
}

WriteBlock writeBlockAt(const QString &path)
{
    if (pb::fileSystemAt(path).readOnly)
        return WriteBlock::ReadOnlyDisk;
    switch (writeBarringAttribute(path)) {
    case 'i':
        return WriteBlock::Immutable;
    case 'a':
        return WriteBlock::AppendOnly;
    default:
        break;
    }
    return QFileInfo::exists(path) && !ownerMayWrite(path) ? WriteBlock::Permissions : WriteBlock::None;
}

bool ownerMayWrite(const QString &path)
{
    const QFileInfo info(path);
    // An append-only file passes the test of permissions, yet SQLite, which
    // writes in place, gets it for reading only.
    return (info.permissions() & QFileDevice::WriteOwner) && info.isWritable() &&
           writeBarringAttribute(path) == 0;
}

QString ledgerReadOnlyAt(const QString &path)
{
    const QFileInfo info(path);
    if (!ownerMayWrite(path))
        return info.absoluteFilePath();
    if (!ownerMayWrite(info.absolutePath()))
        return info.absolutePath();
    return {};
}

bool ledgerFileWritable(const QString &path)
{
    return ledgerReadOnlyAt(path).isEmpty();
}

QString notAFileAt(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isFile())
        return {};
    return info.isDir() ? QStringLiteral("是一个文件夹") : QStringLiteral("不是普通文件（而是设备、管道等）");
}

BrokenLink brokenLinkAt(const QString &path)
{
    // The system gives up after 40 links in a row.
    constexpr int kMostLinks = 40;
    BrokenLink link;
    QString at = QFileInfo(path).absoluteFilePath();
    while (QFileInfo(at).isSymLink()) {
        if (link.links.contains(at) || link.links.size() == kMostLinks) {
            link.loops = true;
            break;
        }
        link.links << at;
        at = QFileInfo(at).symLinkTarget();
    }
    link.end = at;
    return link;
}

QString BrokenLink::chain() const
{
    QStringList all = links;
    all << end;
    for (QString &path : all)
        path = QDir::toNativeSeparators(path);
    return all.join(QStringLiteral(" → "));
}

bool ledgerFileReadable(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && (info.permissions() & QFileDevice::ReadOwner) && info.isReadable();
}

void removeLeftoverCopies(const QString &folder)
{
    removeFreeWorkingCopies(folder);
}

bool createLedgerFile(const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo info(path);
    if (info.exists())
        return fail(QStringLiteral("文件已存在"));
    QDir folder = info.absoluteDir();
    if (!folder.exists() && !folder.mkpath(QStringLiteral(".")))
        return fail(QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder.absolutePath())));

    QTemporaryFile temp(folder.filePath(info.fileName() + QStringLiteral(".XXXXXX")));
    if (!temp.open())
        return fail(temp.errorString());
    temp.close();

    {
        sqlite3 *raw = nullptr;
        const QByteArray native = QFile::encodeName(temp.fileName());
        const int rc = sqlite3_open_v2(native.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        sqlitefile::Db db(raw);
        if (rc != SQLITE_OK)
            return fail(sqlitefile::errorText(raw, rc));
        QStringList statements = ledgerSchemaStatements();
        statements.prepend(QStringLiteral("BEGIN"));
        statements.append(QStringLiteral("COMMIT"));
        for (const QString &s : std::as_const(statements)) {
            char *msg = nullptr;
            if (sqlite3_exec(db.get(), s.toUtf8().constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
                const QString why = QString::fromUtf8(msg ? msg : "");
                sqlite3_free(msg);
                return fail(why);
            }
        }
    }

    if (!QFile::rename(temp.fileName(), info.absoluteFilePath()))
        return fail(QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(info.absoluteFilePath())));
    temp.setAutoRemove(false);
    return true;
}
