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

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A link on a path, and where it points (absolute).
struct LinkOnPath {
    QString at;
    QString target;
};

// The links on `path`, from the root: each of its folders (and its last
// part) that is a symbolic link.
QList<LinkOnPath> linksOn(const QString &path)
{
    QList<LinkOnPath> links;
    QString prefix;
    for (const QString &part : QFileInfo(path).absoluteFilePath().split(u'/', Qt::SkipEmptyParts)) {
        prefix += u'/' + part;
        const QFileInfo at(prefix);
        if (at.isSymLink())
            links.append({prefix, at.symLinkTarget()});
    }
    return links;
}

// The file sqlca works on, as the connection opened it.
struct ConnectedFile {
    FileIdentity identity{dev_t(0), ino_t(0)};
    QString path;     // as the driver named it
    QString realPath; // where it was then, through every link ("" when not known)
    // Whether the ledger's path led to it then, through the links on the
    // path then.
    bool atLedgerPath = false;
    QString ledger;
    QList<LinkOnPath> links;
    // The shop folder the ledger's path named then.
    std::optional<FileIdentity> shopFolder;
};

std::optional<ConnectedFile> &remembered()
{
    static std::optional<ConnectedFile> file;
    return file;
}

// What stands at a path: nothing, a file, a folder, or something else that
// is no file (a device, a pipe, a socket), with its identity.
struct AtPath {
    enum Kind { Nothing, File, Folder, NoFile } kind = Nothing;
    FileIdentity identity{};
};

AtPath atPath(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const FileIdentity identity{st.st_dev, st.st_ino};
    if (S_ISDIR(st.st_mode))
        return {AtPath::Folder, identity};
    if (!S_ISREG(st.st_mode))
        return {AtPath::NoFile, identity};
    return {AtPath::File, identity};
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

// The file the connection works on where it was when it was opened, reached
// then by the ledger's path; "" when it is not there.
QString connectedFileWhereItWas()
{
    if (!remembered() || !remembered()->atLedgerPath || remembered()->realPath.isEmpty() ||
        !isFileOf(remembered()->realPath, remembered()->identity))
        return {};
    return remembered()->realPath;
}

// What is wrong at the ledger's path: the words, and where the ledger the
// connection works on is now when the path no longer leads to it.
struct Wrong {
    Wrong() = default;
    Wrong(QString why, QString movedTo = {}) : why(std::move(why)), movedTo(std::move(movedTo)) {}
    QString why; // "" when nothing is
    QString movedTo;
};

// How a link on the ledger's path `path` was changed, as a sentence.
QString linkChangeWords(const QString &path, const LedgerLinkChange &link)
{
    const bool itself = link.link == QFileInfo(path).absoluteFilePath();
    const QString file = native(path);
    const QString subject = itself
                                ? QStringLiteral("帐本数据文件 %1").arg(file)
                                : QStringLiteral("帐本数据文件 %1 所经过的 %2").arg(file, native(link.link));
    if (link.was.isEmpty())
        return subject +
               QStringLiteral(" 在本程序运行时被换成了一个指向 %1 的链接。").arg(native(link.target));
    if (link.target.isEmpty())
        return subject + QStringLiteral(" 原来是一个指向 %1 的链接，在本程序运行时被换掉了，现在已不是链接。")
                             .arg(native(link.was));
    const QString turned = QStringLiteral("在本程序运行时被改为指向 %1（原来指向 %2）。")
                               .arg(native(link.target), native(link.was));
    return (itself ? QStringLiteral("帐本数据文件 %1 是一个链接，它").arg(file)
                   : QStringLiteral("帐本数据文件 %1 所经过的链接 %2 ").arg(file, native(link.link))) +
           turned;
}

// Where `path` leads now (through every link), as far as there is something:
// the file or folder there, else where its last part would be; "" when not
// even its folder is there.
QString leadsTo(const QString &path)
{
    const QFileInfo at(path);
    if (const QString real = at.canonicalFilePath(); !real.isEmpty())
        return real;
    const QString folder = QFileInfo(at.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QString() : folder + u'/' + at.fileName();
}

// What stands at the ledger's path `path` (`there`) now that it is not the
// file connected to, as a sentence: where the path leads through links, and
// what is there.
QString whatStandsAt(const QString &path, const AtPath &there)
{
    const QString file = native(path);
    const QString leads = leadsTo(path);
    const bool throughLinks = !leads.isEmpty() && leads != QFileInfo(path).absoluteFilePath();
    switch (there.kind) {
    case AtPath::File:
        if (!throughLinks)
            return QStringLiteral("现在在 %1 的是另一个文件，不是本程序连接的帐本数据文件。").arg(file);
        if (const auto shop = shopFolderOfLedger(leads))
            return QStringLiteral("%1 现在通到店铺文件夹 %2 中的帐本数据文件 %3，那是另一个帐本，"
                                  "本程序不会使用它。")
                .arg(file, native(*shop), native(leads));
        return QStringLiteral("%1 现在通到另一个文件 %2，那不是本程序连接的帐本数据文件，本程序不会使用它。")
            .arg(file, native(leads));
    case AtPath::Folder:
    case AtPath::NoFile:
        if (!throughLinks)
            return QStringLiteral("%1 的位置上现在%2，不是帐本数据文件。").arg(file, notAFileAt(path));
        return QStringLiteral("%1 现在通到的 %2 %3，不是帐本数据文件。")
            .arg(file, native(leads), notAFileAt(path));
    case AtPath::Nothing:
        break;
    }
    if (QFileInfo(path).isSymLink()) {
        if (const BrokenLink link = brokenLinkAt(path); link.loops)
            return QStringLiteral("现在 %1 的链接绕成了一个圈（%2），不再指向任何文件。")
                .arg(file, link.chain());
        return QStringLiteral("%1 现在指向的 %2 没有文件。").arg(file, native(brokenLinkAt(path).end));
    }
    if (throughLinks)
        return QStringLiteral("%1 现在通到的 %2 没有文件。").arg(file, native(leads));
    return QStringLiteral("现在 %1 没有文件。").arg(file);
}

// The ledger renamed or moved to `now`, the path `path` left with nothing, or
// with what `there` is: named by the shop folder when the shop folder went
// with it, else by the file; a link on the path changed since is told too.
Wrong movedAway(const QString &path, const QString &now, const AtPath &there)
{
    const auto folderWas = shopFolderOfLedger(path);
    const auto folderNow = shopFolderMovedWith(now);
    QString why;
    if (folderWas && folderNow)
        why = QStringLiteral(
                  "店铺文件夹 %1 在本程序运行时被改名或移到了 %2，本程序连接的帐本数据文件现在是 %3。")
                  .arg(native(*folderWas), native(*folderNow), native(now));
    else
        why = QStringLiteral("帐本数据文件 %1 在本程序运行时被改名或移到了 %2。")
                  .arg(native(path), native(now));
    if (const auto link = ledgerLinkChange())
        why += linkChangeWords(path, *link);
    if (there.kind != AtPath::Nothing)
        why += whatStandsAt(path, there);
    return {why, now};
}

// The ledger where it was, but the ledger's path `path` no longer leads to
// it: a link on the path was changed.
Wrong ledPast(const QString &path, const QString &real, const AtPath &there)
{
    const auto link = ledgerLinkChange();
    QString why = link ? linkChangeWords(path, *link)
                       : QStringLiteral("帐本数据文件 %1 在本程序运行时不再通到本程序连接的帐本数据文件。")
                             .arg(native(path));
    why += QStringLiteral("本程序连接的帐本数据文件仍在 %1；").arg(native(real)) + whatStandsAt(path, there);
    return {why, real};
}

// Why the ledger's path no longer holds the ledger connected to (nothing
// when it does): gone, moved or renamed, led elsewhere by a link, something
// else in its place, or another file.
Wrong whatIsWrongAt(const QString &path)
{
    const AtPath now = atPath(path);
    const QString file = native(path);
    if (now.kind != AtPath::File || (remembered() && remembered()->identity != now.identity)) {
        if (const QString moved = connectedFileNow(); !moved.isEmpty())
            return movedAway(path, moved, now);
        if (const QString real = connectedFileWhereItWas(); !real.isEmpty())
            return ledPast(path, real, now);
        // Gone, and a link on the path changed since: where the path leads now.
        if (const auto link = ledgerLinkChange())
            return {linkChangeWords(path, *link) + whatStandsAt(path, now)};
    }
    switch (now.kind) {
    case AtPath::Nothing:
        if (QFileInfo(path).isSymLink()) {
            const BrokenLink link = brokenLinkAt(path);
            if (link.loops)
                return {QStringLiteral(
                            "帐本数据文件 %1 是一个链接，现在链接绕成了一个圈（%2），不再指向帐本数据文件。")
                            .arg(file, link.chain())};
            return {QStringLiteral("帐本数据文件 %1 是一个链接，它指向的文件 %2 已不存在（被删除或移走）。")
                        .arg(file, native(link.end))};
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
    if (!remembered()->atLedgerPath && !connected.isEmpty())
        return {QStringLiteral("程序连接的数据库文件 %1 不是本店的帐本数据文件 %2。")
                    .arg(native(connected), file)};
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
        ConnectedFile connected;
        connected.identity = identity;
        connected.path = file.path;
        connected.realPath = isFileOf(real, identity) ? real : QString();
        connected.ledger = QFileInfo(ledgerDatabasePath()).absoluteFilePath();
        connected.atLedgerPath = isFileOf(connected.ledger, identity);
        connected.links = linksOn(connected.ledger);
        if (const auto folder = shopFolderOfLedger(connected.ledger))
            if (const AtPath shop = atPath(*folder); shop.kind == AtPath::Folder)
                connected.shopFolder = shop.identity;
        remembered() = connected;
        return;
    }
    // Connected to no file, or to several: no file at the path is it.
    if (pb::sqlca().isConnected()) {
        remembered() = ConnectedFile{};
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

std::optional<LedgerLinkChange> ledgerLinkChange()
{
    if (!remembered() || remembered()->ledger.isEmpty())
        return std::nullopt;
    const ConnectedFile &connected = *remembered();
    auto then = [&](const QString &at) {
        for (const LinkOnPath &link : connected.links)
            if (link.at == at)
                return link.target;
        return QString();
    };
    // Each part of the path as it is reached now: the first that differs
    // from then is the change; the parts after it lie elsewhere.
    QString prefix;
    for (const QString &part : connected.ledger.split(u'/', Qt::SkipEmptyParts)) {
        prefix += u'/' + part;
        const QFileInfo at(prefix);
        const QString now = at.isSymLink() ? at.symLinkTarget() : QString();
        if (const QString was = then(prefix); now != was)
            return LedgerLinkChange{prefix, now, was, connected.realPath};
    }
    return std::nullopt;
}

std::optional<QString> shopFolderMovedWith(const QString &now)
{
    const auto folder = shopFolderOfLedger(now);
    if (!folder || !remembered() || !remembered()->shopFolder)
        return std::nullopt;
    const AtPath there = atPath(*folder);
    if (there.kind != AtPath::Folder || there.identity != *remembered()->shopFolder)
        return std::nullopt;
    return folder;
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
