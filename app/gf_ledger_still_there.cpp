#include "app/gf_ledger_still_there.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <utility>

#include <sys/stat.h>

#include <sqlite3.h>

#include "app/gf_setodbc_access.h"
#include "app/ledger_messages.h"
#include "app/ledger_path.h"
#include "app/ledger_schema.h"
#include "platform/db/Transaction.h"
#include "platform/runtime/MessageBox.h"

namespace
{

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity &) const = default;
};

// The file sqlca works on, as the connection opened it.
struct ConnectedFile {
    FileIdentity identity;
    QString path;     // as the driver named it
    QString realPath; // where it was then, through every link ("" when not known)
};

std::optional<ConnectedFile> &remembered()
{
    static std::optional<ConnectedFile> file;
    return file;
}

// What stands at a path: nothing, a file (with its identity), a folder, or
// something else that is no file (a device, a pipe, a socket).
struct AtPath {
    enum Kind { Nothing, File, Folder, NoFile } kind = Nothing;
    FileIdentity identity{};
};

AtPath atPath(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        return {AtPath::Folder};
    if (!S_ISREG(st.st_mode))
        return {AtPath::NoFile};
    return {AtPath::File, FileIdentity{st.st_dev, st.st_ino}};
}

// Whether the file at `path` (through links) is the one of `identity`.
bool isFileOf(const QString &path, const FileIdentity &identity)
{
    const AtPath at = atPath(path);
    return at.kind == AtPath::File && at.identity == identity;
}

// Where the file the connection works on is now, when it is no longer where
// it was opened but is still a file of the system's (renamed or moved, with
// its folder or alone): the program's own open files name it (the connection
// keeps it open); after the connection let it go, the current folder, which
// follows the shop folder it was started in when that is renamed or moved.
// "" when it is where it was, or deleted, or not found.
QString connectedFileNow()
{
    if (!remembered() || remembered()->realPath.isEmpty())
        return {};
    const ConnectedFile &connected = *remembered();
    QStringList places;
    const QDir open(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : open.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString link = open.filePath(fd);
        if (isFileOf(link, connected.identity))
            places << QFileInfo(link).symLinkTarget();
    }
    places << QDir::currentPath() + u'/' + ledgerPathInShop();
    for (const QString &place : std::as_const(places)) {
        const QString real = QFileInfo(place).canonicalFilePath();
        if (!real.isEmpty() && real != connected.realPath && isFileOf(real, connected.identity))
            return real;
    }
    return {};
}

// What is wrong at the ledger's path: the words, and where the ledger the
// connection works on is now when it was renamed or moved.
struct Wrong {
    Wrong() = default;
    Wrong(QString why, QString movedTo = {}) : why(std::move(why)), movedTo(std::move(movedTo)) {}
    QString why; // "" when nothing is
    QString movedTo;
};

// The ledger renamed or moved to `now`, the path `path` left with nothing, or
// with what `there` is: named by the shop folder when the shop folder went
// with it (dat/<name>.wdf the same below both), else by the file.
Wrong movedAway(const QString &path, const QString &now, const AtPath &there)
{
    auto native = [](const QString &p) { return QDir::toNativeSeparators(p); };
    const auto folderWas = shopFolderOfLedger(path), folderNow = shopFolderOfLedger(now);
    QString why;
    if (folderWas && folderNow)
        why = QStringLiteral(
                  "店铺文件夹 %1 在本程序运行时被改名或移到了 %2，本程序连接的帐本数据文件现在是 %3。")
                  .arg(native(*folderWas), native(*folderNow), native(now));
    else
        why = QStringLiteral("帐本数据文件 %1 在本程序运行时被改名或移到了 %2。")
                  .arg(native(path), native(now));
    switch (there.kind) {
    case AtPath::Nothing:
        break;
    case AtPath::File:
        why += QStringLiteral("现在在 %1 的是另一个文件，不是本程序连接的帐本数据文件。").arg(native(path));
        break;
    case AtPath::Folder:
    case AtPath::NoFile:
        why += QStringLiteral("%1 的位置上现在是别的东西（文件夹、设备等），不是帐本数据文件。")
                   .arg(native(path));
        break;
    }
    return {why, now};
}

// Why the ledger's path no longer holds the ledger connected to (nothing
// when it does): gone, moved or renamed, something else in its place, or
// another file.
Wrong whatIsWrongAt(const QString &path)
{
    const AtPath now = atPath(path);
    const QString file = QDir::toNativeSeparators(path);
    if (now.kind != AtPath::File || (remembered() && remembered()->identity != now.identity))
        if (const QString moved = connectedFileNow(); !moved.isEmpty())
            return movedAway(path, moved, now);
    switch (now.kind) {
    case AtPath::Nothing:
        if (QFileInfo(path).isSymLink()) {
            const BrokenLink link = brokenLinkAt(path);
            if (link.loops)
                return {QStringLiteral(
                            "帐本数据文件 %1 是一个链接，现在链接绕成了一个圈（%2），不再指向帐本数据文件。")
                            .arg(file, link.chain())};
            return {QStringLiteral("帐本数据文件 %1 是一个链接，它指向的文件 %2 已不存在（被删除或移走）。")
                        .arg(file, QDir::toNativeSeparators(link.end))};
        }
        return {QStringLiteral("帐本数据文件 %1 已不存在（被删除或移走）。").arg(file)};
    case AtPath::Folder:
        return {QStringLiteral("帐本数据文件 %1 的位置上现在是一个文件夹，不是帐本数据文件。").arg(file)};
    case AtPath::NoFile:
        return {
            QStringLiteral("帐本数据文件 %1 的位置上现在不是普通文件（而是设备、管道等），不是帐本数据文件。")
                .arg(file)};
    case AtPath::File:
        break;
    }
    // Nothing taken at connect (no login yet): an existing file is all we can ask.
    if (!remembered() || remembered()->identity == now.identity)
        return {};
    // A connection that never was on the file at this path is named with it.
    const QString connected = remembered()->path;
    if (!connected.isEmpty() && QFileInfo(connected).absoluteFilePath() != QFileInfo(path).absoluteFilePath())
        return {QStringLiteral("程序连接的数据库文件 %1 不是本店的帐本数据文件 %2。")
                    .arg(QDir::toNativeSeparators(connected), file)};
    return {QStringLiteral("帐本数据文件 %1 已被另一个文件替换。").arg(file)};
}

} // namespace

void gf_ledger_remember()
{
    // The file the connection opened, not whatever stands at the ledger's
    // path now: a connection that reached another file never passes as the
    // ledger's.
    const QList<pb::OpenedDatabase> opened = pb::sqlca().openedFiles();
    if (opened.size() == 1) {
        const pb::OpenedDatabase &file = opened.first();
        const FileIdentity identity{dev_t(file.device), ino_t(file.inode)};
        const QString real = QFileInfo(file.path).canonicalFilePath();
        remembered() = ConnectedFile{identity, file.path, isFileOf(real, identity) ? real : QString()};
        return;
    }
    // Connected to no file, or to several: no file at the path is it.
    if (pb::sqlca().isConnected()) {
        remembered() = ConnectedFile{{dev_t(0), ino_t(0)}, QString(), QString()};
        return;
    }
    remembered().reset();
}

void gf_ledger_forget()
{
    remembered().reset();
}

bool gf_ledger_remembered()
{
    return remembered().has_value();
}

bool ledgerStillThere(QString *why)
{
    const QString wrong = whatIsWrongAt(ledgerDatabasePath()).why;
    if (why)
        *why = wrong;
    return wrong.isEmpty();
}

pb::DbError connectedFileRefusal(const QString &path)
{
    // SQLite's own extended code for a database file moved or replaced.
    constexpr long kDbMoved = SQLITE_READONLY | (4 << 8);
    const Wrong wrong = whatIsWrongAt(path);
    if (wrong.why.isEmpty())
        return {};
    if (wrong.movedTo.isEmpty())
        return {pb::DbFailure::Replaced, kDbMoved, wrong.why};
    pb::DbError moved{pb::DbFailure::Moved, kDbMoved, wrong.why};
    moved.file = wrong.movedTo;
    return moved;
}

bool gf_ledger_still_there(LedgerAction action, const QString &caption)
{
    // A connection let go and refused since is made again first: the file
    // is then the one it confirmed.
    pb::DbError refused = pb::sqlca().reconnect();
    if (!refused.failed())
        refused = ledgerFileGuard(action == LedgerAction::Restore);
    if (!refused.failed())
        return true;
    pb::MessageBox(QStringLiteral("提示信息"), caption + ledgerFailureMessage(refused, action),
                   pb::Icon::StopSign);
    return false;
}

pb::DbError ledgerFileGuard(bool forWrite)
{
    const QString path = ledgerDatabasePath();
    if (const pb::DbError refused = connectedFileRefusal(path); refused.failed())
        return refused;
    if (!ledgerFileReadable(path))
        return {
            pb::DbFailure::Unreadable, SQLITE_PERM,
            QStringLiteral("帐本数据文件 %1 不可读（没有读取权限）。").arg(QDir::toNativeSeparators(path))};
    // SQLite looks for the journal before every read and writes it for every
    // save: something else in its place fails both.
    const QString journal = journalOf(path);
    if (const QString inTheWay = notAFileAt(journal); !inTheWay.isEmpty()) {
        pb::DbError failure{pb::DbFailure::CannotOpen, SQLITE_CANTOPEN,
                            QStringLiteral("%1 %2。").arg(QDir::toNativeSeparators(journal), inTheWay)};
        failure.file = QFileInfo(journal).absoluteFilePath();
        return failure;
    }
    if (!forWrite)
        return {};
    const QString readOnly = ledgerReadOnlyAt(path);
    if (readOnly.isEmpty())
        return {};
    pb::DbError failure{pb::DbFailure::ReadOnly, SQLITE_READONLY,
                        QStringLiteral("%1 不可写。").arg(QDir::toNativeSeparators(readOnly))};
    failure.file = readOnly;
    return failure;
}
